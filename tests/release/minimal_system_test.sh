#!/bin/sh
# Loads the plug-in in a minimal Debian system: debootstrap's minbase variant plus libx11-6 and
# libgl1, nothing else. The system is made once per machine (debian_system.sh says where) and
# kept for later runs (it is made again only when it is missing or was left unfinished). The
# host program, the CLAP file and the VST3 bundle are copied in, and under chroot:
#   MODE run:     the host loads the plug-in through both faces and checks the note it sends;
#   MODE resolve: the system's own loader binds every symbol of the module (ldd -r), for
#                 systems older than the one the host program was built on.
#
# usage: minimal_system_test.sh SUITE MODE HOST CLAP_FILE VST3_BUNDLE
# Needs root (for debootstrap and chroot) and debootstrap; exits 77 (skipped) without them.
set -eu
[ $# -eq 5 ] || { echo "usage: $0 SUITE run|resolve HOST CLAP_FILE VST3_BUNDLE" >&2; exit 2; }
suite=$1 mode=$2 host=$3 clap=$4 bundle=$5
. "$(dirname "$0")/debian_system.sh"

case "$mode" in
run | resolve) ;;
*) echo "FAIL: MODE must be run or resolve"; exit 2 ;;
esac
need_root_and_debootstrap
chroot=$(command -v chroot)

root="$system_cache/minimal-systems/$suite"
lock_system_cache "$root.lock"
debian_system "$root" "$suite" libx11-6,libgl1

vst3_arch="Contents/x86_64-linux/Hummerlin.so"
[ -f "$bundle/$vst3_arch" ] || { echo "FAIL: no $vst3_arch in $bundle"; exit 1; }
work="$root/hummerlin-test"
rm -rf -- "$work"
mkdir -p -- "$work"
trap 'rm -rf -- "$work"' EXIT
cp -- "$host" "$work/minimal_host"
cp -- "$clap" "$work/Hummerlin.clap"
cp -R -- "$bundle" "$work/Hummerlin.vst3"

echo "in $suite ($(cat "$root/etc/debian_version")):"
status=0
if [ "$mode" = run ]; then
    env -i PATH=/usr/bin:/bin LANG=C "$chroot" "$root" /hummerlin-test/minimal_host \
        /hummerlin-test/Hummerlin.clap "/hummerlin-test/Hummerlin.vst3/$vst3_arch" || status=$?
else
    for module in Hummerlin.clap "Hummerlin.vst3/$vst3_arch"; do
        if out=$(env -i PATH=/usr/bin:/bin LANG=C "$chroot" "$root" ldd -r "/hummerlin-test/$module" 2>&1) &&
            ! printf '%s\n' "$out" | grep -Eq 'not found|undefined symbol'; then
            echo "$module: every symbol resolves"
        else
            printf '%s\n' "$out"
            echo "FAIL: $module does not load here"
            status=1
        fi
    done
fi
exit $status
