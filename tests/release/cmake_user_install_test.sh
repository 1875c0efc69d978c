#!/bin/sh
# `cmake --install` of a per-user build installs into the home of whoever runs it, read at
# install time: run with another HOME (and a DESTDIR, so that nothing reaches a real home),
# the plug-in lands in that home's ~/.clap and ~/.vst3 and nowhere else. Without a usable
# HOME it refuses and installs nothing.
#
# usage: cmake_user_install_test.sh CMAKE BUILD_DIR
set -u
[ $# -eq 2 ] || { echo "usage: $0 CMAKE BUILD_DIR" >&2; exit 2; }
cmake=$1 build=$2

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failed=0
fail() { echo "FAIL: $1"; failed=1; }

home="$work/someone"
mkdir "$home"
env HOME="$home" DESTDIR="$work/dest" "$cmake" --install "$build" >"$work/install.log" 2>&1 ||
    { cat "$work/install.log"; fail "cmake --install failed"; }
got=$(cd "$work/dest" && find . -type f | sort | paste -sd ' ' -)
want=".$home/.clap/Hummerlin.clap .$home/.vst3/Hummerlin.vst3/Contents/x86_64-linux/Hummerlin.so"
[ "$got" = "$want" ] || fail "installed: $got (wanted: $want)"

if env HOME=relative/home DESTDIR="$work/dest-relative" "$cmake" --install "$build" \
    >"$work/relative.log" 2>&1; then
    fail "cmake --install with a relative HOME succeeded"
fi
grep -q "HOME is not an absolute path" "$work/relative.log" ||
    { cat "$work/relative.log"; fail "no reason given for a relative HOME"; }
[ ! -e "$work/dest-relative" ] || fail "a refused install wrote files"

[ $failed -eq 0 ] || exit 1
echo "ok"
