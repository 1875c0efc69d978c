#!/bin/sh
# Makes the Linux release archive with CPack, checks what it holds, and installs it into a
# temporary home as a user would: ./install.sh, the hosts' scanners find the plug-in (when
# installed), a second install replaces the first, files that are not Hummerlin's (a user's
# wrapper script among them) are never replaced or removed, ./install.sh --uninstall leaves
# the home as it was however $HOME is spelled, never removes the home itself, and unwritable
# folders are refused before anything changes.
#
# usage: archive_install_test.sh CPACK CPACK_CONFIG VERSION ARDOUR_SCAN QTRACTOR_SCAN
set -u
[ $# -eq 5 ] || { echo "usage: $0 CPACK CPACK_CONFIG VERSION ARDOUR_SCAN QTRACTOR_SCAN" >&2; exit 2; }
cpack=$1 config=$2 version=$3 ardour_scan=$4 qtractor_scan=$5
name="Hummerlin-$version-linux-x86_64"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failed=0
fail() { echo "FAIL: $1"; failed=1; }
finish() {
    [ $failed -eq 0 ] || exit 1
    echo "ok"
    exit 0
}

"$cpack" --config "$config" -B "$work/packages" >"$work/cpack.log" 2>&1 ||
    { cat "$work/cpack.log"; echo "FAIL: cpack"; exit 1; }
archive="$work/packages/$name.tar.gz"
[ -f "$archive" ] || { ls -l "$work/packages"; echo "FAIL: no $name.tar.gz"; exit 1; }
(cd "$work/packages" && sha256sum -c SHA256SUMS) || fail "SHA256SUMS does not check"

contents=$(tar tzf "$archive" | sed 's,/$,,' | sort | paste -sd ' ' -)
want=$(printf '%s\n' "$name/CHANGELOG.md" "$name/Hummerlin.clap" "$name/Hummerlin.vst3" \
    "$name/Hummerlin.vst3/Contents" "$name/Hummerlin.vst3/Contents/x86_64-linux" \
    "$name/Hummerlin.vst3/Contents/x86_64-linux/Hummerlin.so" "$name/LICENSE" \
    "$name/README.md" "$name/THIRD-PARTY-NOTICES.txt" "$name/hummerlin-render" "$name/install.sh" | sort | paste -sd ' ' -)
[ "$contents" = "$want" ] || fail "archive holds: $contents"
mkdir "$work/unpacked"
tar xzf "$archive" -C "$work/unpacked" || { echo "FAIL: cannot unpack"; exit 1; }
installer="$work/unpacked/$name/install.sh"
grep -q "SPDX-License-Identifier: GPL-3.0-or-later" "$installer" || fail "install.sh lacks SPDX"
grep -q "GNU GENERAL PUBLIC LICENSE" "$work/unpacked/$name/LICENSE" || fail "LICENSE is not the GPL"

# As a user: a home with a plug-in of someone else's already in ~/.clap.
home="$work/home"
mkdir -p "$home/.clap"
echo "another plug-in" >"$home/.clap/Other.clap"
before=$(cd "$home" && find . | sort)
run() { env -i HOME="$home" PATH=/usr/bin:/bin sh "$installer" "$@"; }

run >"$work/install.log" 2>&1 || { cat "$work/install.log"; fail "install.sh failed"; finish; }
clap="$home/.clap/Hummerlin.clap"
bundle="$home/.vst3/Hummerlin.vst3"
render="$home/.local/bin/hummerlin-render"
for f in "$clap" "$bundle/Contents/x86_64-linux/Hummerlin.so" "$render"; do
    [ -f "$f" ] || fail "not installed: $f"
done
got=$("$render" --version)
[ "$got" = "hummerlin-render $version" ] || fail "installed renderer says '$got'"

for scan in "$ardour_scan $bundle" "$qtractor_scan $clap"; do
    # shellcheck disable=SC2086 # the script and its argument
    sh $scan >"$work/scan.log" 2>&1
    case $? in
    0) echo "scanner found it: ${scan%% *}" ;;
    77) echo "scanner not installed, skipped: ${scan%% *}" ;;
    *) cat "$work/scan.log"; fail "scanner failed: ${scan%% *}" ;;
    esac
done

run >"$work/reinstall.log" 2>&1 || { cat "$work/reinstall.log"; fail "a second install failed"; }

run --uninstall >"$work/uninstall.log" 2>&1 || { cat "$work/uninstall.log"; fail "uninstall failed"; }
after=$(cd "$home" && find . | sort)
[ "$after" = "$before" ] || fail "uninstall left the home changed: $(echo "$after" | paste -sd ' ' -)"
[ "$(cat "$home/.clap/Other.clap")" = "another plug-in" ] || fail "the other plug-in was touched"

# Refusals: a foreign file or a symbolic link where a Hummerlin file would go; nothing changes.
for setup in foreign link; do
    home="$work/home-$setup"
    mkdir -p "$home/.local/bin"
    echo "#!/bin/sh" >"$work/elsewhere"
    if [ $setup = foreign ]; then
        echo "somebody else's program" >"$home/.local/bin/hummerlin-render"
    else
        ln -s "$work/elsewhere" "$home/.local/bin/hummerlin-render"
    fi
    before=$(cd "$home" && find . | sort)
    if run >"$work/refuse.log" 2>&1; then
        fail "install.sh replaced a $setup file"
    fi
    grep -q "not replacing it" "$work/refuse.log" || { cat "$work/refuse.log"; fail "no reason given ($setup)"; }
    after=$(cd "$home" && find . | sort)
    [ "$after" = "$before" ] || fail "a refused install ($setup) changed the home"
    [ "$(cat "$work/elsewhere")" = "#!/bin/sh" ] || fail "wrote through the link"
done
if run --uninstall >"$work/refuse.log" 2>&1; then
    fail "--uninstall without an install succeeded"
fi
if sh "$installer" --help >/dev/full 2>/dev/null; then
    fail "install.sh --help into a full disk succeeded"
fi

# A user's own script under the renderer's name, mentioning it: neither replaced by an
# install nor removed by an uninstall after it took the installed renderer's place.
home="$work/home-wrapper"
mkdir -p "$home/.local/bin"
wrapper=$(printf '#!/bin/sh\nexec /opt/hummerlin/hummerlin-render "$@"\n')
printf '%s\n' "$wrapper" >"$home/.local/bin/hummerlin-render"
if run >"$work/wrapper.log" 2>&1; then
    fail "install.sh replaced a script that mentions hummerlin-render"
fi
grep -q "not replacing it" "$work/wrapper.log" || { cat "$work/wrapper.log"; fail "no reason given (wrapper)"; }
rm "$home/.local/bin/hummerlin-render"
run >"$work/wrapper.log" 2>&1 || { cat "$work/wrapper.log"; fail "install beside no wrapper failed"; }
printf '%s\n' "$wrapper" >"$home/.local/bin/hummerlin-render"
run --uninstall >"$work/wrapper.log" 2>&1 || { cat "$work/wrapper.log"; fail "uninstall with a wrapper failed"; }
[ "$(cat "$home/.local/bin/hummerlin-render")" = "$wrapper" ] || fail "uninstall removed the user's wrapper"
[ ! -e "$home/.clap/Hummerlin.clap" ] || fail "uninstall with a wrapper left the plug-in"

# The home spelled differently at uninstall time than at install time: through a symbolic
# link, with a trailing slash. The same files are Hummerlin's and are removed.
home="$work/home-spelled"
mkdir "$home"
ln -s home-spelled "$work/home-alias"
for spelling in "$work/home-alias" "$home/" "$work/home-alias/"; do
    run >"$work/spelled.log" 2>&1 || { cat "$work/spelled.log"; fail "install failed ($spelling)"; }
    env -i HOME="$spelling" PATH=/usr/bin:/bin sh "$installer" --uninstall >"$work/spelled.log" 2>&1 ||
        { cat "$work/spelled.log"; fail "uninstall as HOME=$spelling failed"; }
    left=$(cd "$home" && find . | paste -sd ' ' -)
    [ "$left" = "." ] || fail "uninstall as HOME=$spelling left: $left"
done

# A manifest changed to name the home and its parent as folders the installer made: the home
# stays, although it is empty.
home="$work/home-tampered"
mkdir "$home"
run >"$work/tampered.log" 2>&1 || { cat "$work/tampered.log"; fail "install failed (tampered)"; }
printf 'dir %s\ndir %s\n' "$home" "$work" >>"$home/.local/share/hummerlin/install-manifest"
run --uninstall >"$work/tampered.log" 2>&1 || { cat "$work/tampered.log"; fail "uninstall failed (tampered)"; }
[ -d "$home" ] || fail "uninstall removed the home named in a tampered manifest"

# Folders that cannot be written. Root writes anywhere, so as root these runs go as nobody,
# in homes of its own.
as_user=""
if [ "$(id -u)" -eq 0 ]; then
    as_user="setpriv --reuid=65534 --regid=65534 --clear-groups"
    chmod 755 "$work"
fi
user_run() { # HOME ARGS...
    run_home=$1
    shift
    # shellcheck disable=SC2086 # the command that drops root, when there is one
    $as_user env -i HOME="$run_home" PATH=/usr/bin:/bin sh "$installer" "$@"
}
user_home() { # HOME [FOLDER]: a home, with FOLDER in it, of the user that runs the installer
    mkdir -p "$1/${2:-}"
    [ -z "$as_user" ] || chown -R 65534:65534 "$1"
}

# A read-only ~/.vst3: a clear refusal before anything changes.
home="$work/home-readonly"
user_home "$home" .vst3
chmod 555 "$home/.vst3"
before=$(cd "$home" && find . | sort)
if user_run "$home" >"$work/readonly.log" 2>&1; then
    fail "install.sh succeeded into a read-only ~/.vst3"
fi
grep -q "cannot write in $home/.vst3 (permission denied): nothing was installed" "$work/readonly.log" ||
    { cat "$work/readonly.log"; fail "no clear refusal for a read-only ~/.vst3"; }
after=$(cd "$home" && find . | sort)
[ "$after" = "$before" ] || fail "a refused install (read-only ~/.vst3) changed the home: $after"

# A file that cannot be removed keeps the manifest, and a later uninstall finishes the job.
home="$work/home-stuck"
user_home "$home"
user_run "$home" >"$work/stuck.log" 2>&1 || { cat "$work/stuck.log"; fail "install failed (stuck)"; }
chmod 555 "$home/.clap"
if user_run "$home" --uninstall >"$work/stuck.log" 2>&1; then
    fail "uninstall succeeded while a file stayed"
fi
grep -q "Hummerlin.clap" "$home/.local/share/hummerlin/install-manifest" 2>/dev/null ||
    { cat "$work/stuck.log"; fail "the manifest went while a listed file stayed"; }
chmod 755 "$home/.clap"
user_run "$home" --uninstall >"$work/stuck.log" 2>&1 || { cat "$work/stuck.log"; fail "the second uninstall failed"; }
left=$(cd "$home" && find . | paste -sd ' ' -)
[ "$left" = "." ] || fail "the second uninstall left: $left"
finish
