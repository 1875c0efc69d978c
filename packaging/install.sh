#!/bin/sh
# SPDX-License-Identifier: GPL-3.0-or-later
# Installs Hummerlin from this unpacked archive where Linux hosts look for plug-ins.
#
#   ./install.sh                 just for you: ~/.clap, ~/.vst3 and ~/.local/bin
#   sudo ./install.sh --system   for everyone: /usr/local/lib/clap, /usr/local/lib/vst3 and
#                                /usr/local/bin
#   ./install.sh --uninstall     removes what an earlier ./install.sh put in place
#                                (with --system: what sudo ./install.sh --system did)
#
# Every file and folder it makes is written to a manifest, with each file's checksum, and
# --uninstall removes exactly those, as long as they are still what was installed. It never
# replaces anything that is not a Hummerlin file, never writes through a symbolic link, and
# checks that it can write every destination before it changes anything.
set -eu
umask 022
unset CDPATH

usage() {
    echo "usage: $0 [--system] [--uninstall]" >&2
    exit 2
}
die() {
    echo "install.sh: $*" >&2
    exit 1
}

system=0
uninstall=0
for arg in "$@"; do
    case "$arg" in
    --system) system=1 ;;
    --uninstall) uninstall=1 ;;
    -h | --help)
        sed -n '3,13p' "$0" | sed 's/^# \{0,1\}//'
        exit 0
        ;;
    *) usage ;;
    esac
done

command -v sha256sum >/dev/null 2>&1 || die "sha256sum is missing (it comes with coreutils)"

if [ "$system" -eq 1 ]; then
    root_dir=/usr/local
    clap_dir=/usr/local/lib/clap
    vst3_dir=/usr/local/lib/vst3
    bin_dir=/usr/local/bin
    manifest_dir=/usr/local/share/hummerlin
else
    case "${HOME:-}" in
    /*) ;;
    *) die "HOME is not set to an absolute path" ;;
    esac
    case "$HOME" in
    *"
"*) die "HOME holds a line break" ;;
    esac
    # One spelling of the home whatever $HOME says (a trailing slash, a symbolic link), so
    # that paths recorded at install time compare equal at uninstall time.
    root_dir=$HOME
    while [ "$root_dir" != / ] && [ "${root_dir%/}" != "$root_dir" ]; do
        root_dir=${root_dir%/}
    done
    if [ -d "$root_dir" ]; then
        root_dir=$(cd -P -- "$root_dir" && pwd -P)
    fi
    [ "$root_dir" != / ] || die "HOME is the root folder"
    clap_dir=$root_dir/.clap
    vst3_dir=$root_dir/.vst3
    bin_dir=$root_dir/.local/bin
    manifest_dir=$root_dir/.local/share/hummerlin
fi
manifest=$manifest_dir/install-manifest

# The markers a Hummerlin binary carries besides being a program (ELF): the CLAP id in the
# module, the start of its usage text in the renderer. A script that merely mentions
# hummerlin-render carries neither.
MODULE_MARK=com.quillbarrowfern.hummerlin
RENDER_MARK="Usage: hummerlin-render INPUT"

sum_of() { # FILE: its SHA-256, read from standard input so that no file name is quoted
    sha256sum <"$1" | cut -d' ' -f1
}
payload_of() { # KIND PATH: the file whose checksum stands for it (a bundle: its module)
    case "$1" in
    bundle) echo "$2/Contents/x86_64-linux/Hummerlin.so" ;;
    *) echo "$2" ;;
    esac
}
recorded_sum() { # KIND PATH: the checksum the manifest holds for it, if any
    [ -f "$manifest" ] || return 0
    K="$1" P="$2" awk '
        $1 == ENVIRON["K"] && length($2) == 64 {
            sum = $2; path = $0; sub(/^[^ ]* [^ ]* /, "", path)
            if (path == ENVIRON["P"]) print sum
        }' "$manifest" | tail -n 1
}
plain_file() { # FILE: a regular file, not a link
    [ -f "$1" ] && [ ! -L "$1" ]
}
well_formed() { # KIND PATH: the right type of thing, with no links anywhere in it
    case "$1" in
    bundle) [ -d "$2" ] && [ ! -L "$2" ] && plain_file "$(payload_of bundle "$2")" &&
        [ -z "$(find "$2" -type l -print | head -n 1)" ] ;;
    *) plain_file "$2" ;;
    esac
}
installed_here() { # KIND PATH: still exactly what this installer wrote there
    well_formed "$1" "$2" || return 1
    sum=$(recorded_sum "$1" "$2")
    [ -n "$sum" ] && [ "$(sum_of "$(payload_of "$1" "$2")")" = "$sum" ]
}
hummerlin_binary() { # KIND PATH: a Hummerlin program file from elsewhere (an earlier copy)
    well_formed "$1" "$2" || return 1
    file=$(payload_of "$1" "$2")
    [ "$(head -c 4 -- "$file" | tr -d '\000')" = "$(printf '\177ELF')" ] || return 1
    case "$1" in
    render) grep -qaF -- "$RENDER_MARK" "$file" ;;
    *) grep -qaF -- "$MODULE_MARK" "$file" ;;
    esac
}
is_ours() { # KIND PATH: may be replaced by an install
    installed_here "$1" "$2" || hummerlin_binary "$1" "$2"
}

# The manifest: "dir PATH" for each folder made, "KIND SHA256 PATH" for each file installed.
# A file's line replaces any earlier one for the same path; the manifest itself is rewritten
# through a temporary file, so it is never seen half written.
record() {
    if [ "$1" = dir ]; then
        grep -qxF -- "dir $2" "$manifest" 2>/dev/null || printf 'dir %s\n' "$2" >>"$manifest"
        return 0
    fi
    K="$1" P="$2" awk '
        { path = $0; sub(/^[^ ]* [^ ]* /, "", path) }
        !($1 == ENVIRON["K"] && path == ENVIRON["P"]) { print }' "$manifest" >"$manifest.new"
    printf '%s %s %s\n' "$1" "$(sum_of "$(payload_of "$1" "$2")")" "$2" >>"$manifest.new"
    mv -f -- "$manifest.new" "$manifest"
}

# Makes DIR and any missing parents, noting each one made (parents first).
make_dir() {
    if [ -d "$1" ]; then
        return 0
    fi
    if [ -e "$1" ] || [ -L "$1" ]; then
        die "$1 exists and is not a folder"
    fi
    make_dir "$(dirname -- "$1")"
    mkdir -- "$1"
    made_dirs="$made_dirs
$1"
}

# One program file of the archive (kind, folder, name): copied under a temporary name in the
# folder, then renamed into place, so a host scanning meanwhile never sees half a file.
install_program() {
    tmp=$(mktemp -- "$2/.$3.XXXXXX")
    cp -- "$here/$3" "$tmp"
    chmod 755 -- "$tmp"
    mv -f -- "$tmp" "$2/$3"
    tmp=""
    record "$1" "$2/$3"
}

install_all() {
    here=$(cd -- "$(dirname -- "$0")" && pwd)
    for f in Hummerlin.clap hummerlin-render Hummerlin.vst3/Contents/x86_64-linux/Hummerlin.so; do
        [ -f "$here/$f" ] || die "$here/$f is missing: run install.sh from the unpacked archive"
    done
    if [ "$system" -eq 1 ] && [ "$(id -u)" -ne 0 ]; then
        die "--system installs into /usr/local: run it as root (sudo $0 --system)"
    fi

    # Check everything before changing anything.
    if [ -L "$manifest" ] || { [ -e "$manifest" ] && [ ! -f "$manifest" ]; }; then
        die "$manifest is not a regular file"
    fi
    for kind in clap bundle render; do
        dest=$(destination_of "$kind")
        if [ -L "$dest" ]; then
            die "$dest is a symbolic link: not replacing it"
        fi
        if [ -e "$dest" ] && ! is_ours "$kind" "$dest"; then
            die "$dest exists and is not a Hummerlin file: not replacing it"
        fi
    done
    # Each destination folder, or the nearest one that exists (where the rest is made), must
    # take new files; so must an earlier bundle, which is replaced as a whole.
    for d in "$manifest_dir" "$clap_dir" "$vst3_dir" "$bin_dir"; do
        existing=$d
        while [ ! -e "$existing" ] && [ ! -L "$existing" ]; do
            existing=$(dirname -- "$existing")
        done
        [ -d "$existing" ] || die "$existing exists and is not a folder: nothing was installed"
        if [ ! -w "$existing" ] || [ ! -x "$existing" ]; then
            die "cannot write in $existing (permission denied): nothing was installed"
        fi
    done
    bundle=$(destination_of bundle)
    if [ -d "$bundle" ] && [ -n "$(find "$bundle" -type d ! -writable -print | head -n 1)" ]; then
        die "cannot replace $bundle (permission denied): nothing was installed"
    fi
    if [ -e "$manifest" ] && [ ! -w "$manifest" ]; then
        die "cannot write $manifest (permission denied): nothing was installed"
    fi

    made_dirs=""
    for d in "$manifest_dir" "$clap_dir" "$vst3_dir" "$bin_dir"; do
        make_dir "$d"
    done
    touch -- "$manifest"
    printf '%s\n' "$made_dirs" | while IFS= read -r d; do
        [ -z "$d" ] || record dir "$d"
    done

    # Each file is copied under a temporary name in its folder, then renamed into place; a
    # temporary left by a failed step is removed on the way out.
    trap 'if [ -n "${tmp:-}" ]; then rm -rf -- "$tmp"; fi' EXIT
    install_program clap "$clap_dir" Hummerlin.clap
    install_program render "$bin_dir" hummerlin-render

    tmp=$(mktemp -d -- "$vst3_dir/.Hummerlin.vst3.XXXXXX")
    cp -R -- "$here/Hummerlin.vst3" "$tmp/Hummerlin.vst3"
    chmod -R u=rwX,go=rX -- "$tmp/Hummerlin.vst3"
    if [ -e "$vst3_dir/Hummerlin.vst3" ]; then
        rm -rf -- "$vst3_dir/Hummerlin.vst3"
    fi
    mv -- "$tmp/Hummerlin.vst3" "$vst3_dir/Hummerlin.vst3"
    rmdir -- "$tmp"
    tmp=""
    record bundle "$vst3_dir/Hummerlin.vst3"

    echo "Installed Hummerlin:"
    echo "  CLAP:     $clap_dir/Hummerlin.clap"
    echo "  VST3:     $vst3_dir/Hummerlin.vst3"
    echo "  renderer: $bin_dir/hummerlin-render"
    if ! "$bin_dir/hummerlin-render" --version >/dev/null 2>&1; then
        echo "(hummerlin-render needs libsndfile: install the package libsndfile1 on Debian or"
        echo " Ubuntu, libsndfile on Fedora or Arch; the plug-in does not need it)"
    fi
    if [ "$system" -eq 0 ]; then
        case ":${PATH:-}:" in
        *":$bin_dir:"*) ;;
        *) echo "($bin_dir is not on your PATH: add it to run hummerlin-render by name)" ;;
        esac
    fi
    echo "Rescan plug-ins in your DAW. To remove: $0 --uninstall$([ "$system" -eq 1 ] && echo ' --system')"
}

# Where each kind of file goes; a manifest line naming any other path is not acted on.
destination_of() {
    case "$1" in
    clap) echo "$clap_dir/Hummerlin.clap" ;;
    bundle) echo "$vst3_dir/Hummerlin.vst3" ;;
    render) echo "$bin_dir/hummerlin-render" ;;
    *) echo "" ;;
    esac
}

# PATH with its folder's links, "." and ".." resolved, so that two spellings of one place
# compare equal; as given when the folder is gone.
resolved() {
    if folder=$(cd -P -- "$(dirname -- "$1")" 2>/dev/null && pwd -P); then
        printf '%s/%s\n' "${folder%/}" "$(basename -- "$1")"
    else
        printf '%s\n' "$1"
    fi
}

# A folder this mode installs to, or one made for them between it and the root of the
# install (such as ~/.local): never the root itself (the home), nor anything outside it.
is_install_dir() {
    case "$1" in
    *"/../"* | *"/./"* | */.. | */.) return 1 ;;
    esac
    real=$(resolved "$1")
    root=$(resolved "$root_dir")
    for install_dir in "$clap_dir" "$vst3_dir" "$bin_dir" "$manifest_dir"; do
        install_dir=$(resolved "$install_dir")
        case "$install_dir" in
        "$real" | "$real"/*) ;;
        *) continue ;;
        esac
        case "$real" in
        "$root"/?*) return 0 ;;
        esac
    done
    return 1
}

uninstall_all() {
    if [ ! -f "$manifest" ] || [ -L "$manifest" ]; then
        die "nothing to uninstall (no $manifest)"
    fi
    if [ "$system" -eq 1 ] && [ "$(id -u)" -ne 0 ]; then
        die "run it as root (sudo $0 --system --uninstall)"
    fi
    # Files first, then the folders made for them, deepest first. A file that is still ours
    # and stays (it could not be removed, or it is not where this mode installs) keeps its
    # line, and the manifest is kept while any line is left.
    left=""
    while IFS= read -r line; do
        kind=${line%% *}
        rest=${line#* }
        [ "$kind" != dir ] || continue
        sum=${rest%% *}
        path=${rest#* }
        if [ ${#sum} -ne 64 ] || [ "$sum" = "$rest" ]; then
            path=$rest # a line without a checksum, from an earlier installer
        fi
        if [ ! -e "$path" ] && [ ! -L "$path" ]; then
            continue
        fi
        if ! installed_here "$kind" "$path" && { [ ${#sum} -eq 64 ] || ! hummerlin_binary "$kind" "$path"; }; then
            echo "kept $path: not the file install.sh put there" >&2
        elif [ "$(resolved "$path")" != "$(resolved "$(destination_of "$kind")")" ]; then
            echo "kept $path: not where install.sh puts files for this user" >&2
            left="$left$line
"
        elif rm -rf -- "$path"; then
            echo "removed $path"
        else
            echo "kept $path: it could not be removed" >&2
            left="$left$line
"
        fi
    done <"$manifest"
    if [ -n "$left" ]; then
        { grep '^dir ' "$manifest" || true; printf '%s' "$left"; } >"$manifest.new"
        mv -f -- "$manifest.new" "$manifest"
        die "not all of Hummerlin was removed; what is left is listed in $manifest"
    fi
    dirs=$(sed -n 's/^dir //p' "$manifest" | awk '{ print length($0) " " $0 }' | sort -rn |
        cut -d' ' -f2-)
    rm -f -- "$manifest"
    printf '%s\n' "$dirs" | while IFS= read -r d; do
        if [ -n "$d" ] && is_install_dir "$d" && [ -d "$d" ] && [ ! -L "$d" ]; then
            if rmdir -- "$d" 2>/dev/null; then
                echo "removed $d/"
            fi
        fi
    done
    echo "Hummerlin is uninstalled."
}

if [ "$uninstall" -eq 1 ]; then
    uninstall_all
else
    install_all
fi
