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
# Every file and folder it makes is written to a manifest, and --uninstall removes exactly
# those. It never replaces anything that is not a Hummerlin file, and never writes through a
# symbolic link.
set -eu
umask 022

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

if [ "$system" -eq 1 ]; then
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
    clap_dir=$HOME/.clap
    vst3_dir=$HOME/.vst3
    bin_dir=$HOME/.local/bin
    manifest_dir=$HOME/.local/share/hummerlin
fi
manifest=$manifest_dir/install-manifest

# The marker a Hummerlin binary carries: the CLAP id in the module, the program name in the
# renderer.
MODULE_MARK=com.quillbarrowfern.hummerlin
RENDER_MARK=hummerlin-render

carries() { # FILE MARK: a regular file (not a link) holding MARK
    [ -f "$1" ] && [ ! -L "$1" ] && grep -qaF -- "$2" "$1"
}
is_bundle() { # DIR: a real Hummerlin.vst3 folder, with no links inside
    [ -d "$1" ] && [ ! -L "$1" ] &&
        carries "$1/Contents/x86_64-linux/Hummerlin.so" "$MODULE_MARK" &&
        [ -z "$(find "$1" -type l -print | head -n 1)" ]
}
is_ours() { # KIND PATH
    case "$1" in
    clap) carries "$2" "$MODULE_MARK" ;;
    render) carries "$2" "$RENDER_MARK" ;;
    bundle) is_bundle "$2" ;;
    *) return 1 ;;
    esac
}

# One manifest line per thing made: "dir PATH", or "KIND PATH" for an installed file.
record() {
    if ! grep -qxF -- "$1 $2" "$manifest" 2>/dev/null; then
        printf '%s %s\n' "$1" "$2" >>"$manifest"
    fi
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
    for kind in clap bundle render; do
        dest=$(destination_of "$kind")
        if [ -L "$dest" ]; then
            die "$dest is a symbolic link: not replacing it"
        fi
        if [ -e "$dest" ] && ! is_ours "$kind" "$dest"; then
            die "$dest exists and is not a Hummerlin file: not replacing it"
        fi
    done
    if [ -L "$manifest" ] || { [ -e "$manifest" ] && [ ! -f "$manifest" ]; }; then
        die "$manifest is not a regular file"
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

# A folder this mode installs to, or one of the parents made for them (such as ~/.local).
is_install_dir() {
    case "$1" in
    *"/../"* | *"/./"* | */.. | */.) return 1 ;;
    esac
    for install_dir in "$clap_dir" "$vst3_dir" "$bin_dir" "$manifest_dir"; do
        case "$install_dir" in
        "$1" | "$1"/*) return 0 ;;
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
    # Files first, then the folders made for them, deepest first.
    while IFS= read -r line; do
        kind=${line%% *}
        path=${line#* }
        [ "$kind" != dir ] || continue
        if [ "$path" != "$(destination_of "$kind")" ]; then
            echo "skipped $path: not where install.sh puts files" >&2
        elif [ -L "$path" ] || { [ -e "$path" ] && ! is_ours "$kind" "$path"; }; then
            echo "kept $path: no longer a Hummerlin file" >&2
        elif [ -e "$path" ]; then
            rm -rf -- "$path"
            echo "removed $path"
        fi
    done <"$manifest"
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
