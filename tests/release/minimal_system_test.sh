#!/bin/sh
# Loads the plug-in in a minimal Debian system: debootstrap's minbase variant plus libx11-6 and
# libgl1, nothing else. The system is made once under ROOTS and kept for later runs (it is made
# again only when it is missing or was left unfinished). The host program, the CLAP file and
# the VST3 bundle are copied in, and under chroot:
#   MODE run:     the host loads the plug-in through both faces and checks the note it sends;
#   MODE resolve: the system's own loader binds every symbol of the module (ldd -r), for
#                 systems older than the one the host program was built on.
#
# usage: minimal_system_test.sh ROOTS SUITE MODE HOST CLAP_FILE VST3_BUNDLE
# Needs root (for debootstrap and chroot) and debootstrap; exits 77 (skipped) without them.
# HUMMERLIN_DEBIAN_MIRROR overrides the mirror (default http://deb.debian.org/debian).
set -eu
[ $# -eq 6 ] || { echo "usage: $0 ROOTS SUITE run|resolve HOST CLAP_FILE VST3_BUNDLE" >&2; exit 2; }
roots=$1 suite=$2 mode=$3 host=$4 clap=$5 bundle=$6
mirror=${HUMMERLIN_DEBIAN_MIRROR:-http://deb.debian.org/debian}

case "$suite" in
*[!a-z]* | "") echo "FAIL: bad suite name '$suite'"; exit 2 ;;
esac
case "$mode" in
run | resolve) ;;
*) echo "FAIL: MODE must be run or resolve"; exit 2 ;;
esac
case "$roots" in
/*) ;;
*) echo "FAIL: ROOTS must be an absolute path"; exit 2 ;;
esac
if [ "$(id -u)" -ne 0 ]; then
    echo "not root: the minimal system cannot be made or entered; skipped"
    exit 77
fi
PATH="$PATH:/usr/sbin:/sbin"
debootstrap=$(command -v debootstrap || true)
[ -n "$debootstrap" ] || { echo "debootstrap not installed: skipped"; exit 77; }
chroot=$(command -v chroot)

root="$roots/$suite"
ready="$root/.hummerlin-system-ready"
if [ ! -f "$ready" ]; then
    echo "making a minimal $suite system in $root"
    rm -rf -- "$root"
    mkdir -p -- "$roots"
    if ! "$debootstrap" --variant=minbase --include=libx11-6,libgl1 "$suite" "$root" "$mirror" \
        >"$roots/$suite-debootstrap.log" 2>&1; then
        tail -n 20 "$roots/$suite-debootstrap.log"
        echo "FAIL: debootstrap of $suite from $mirror failed (log: $roots/$suite-debootstrap.log)"
        exit 1
    fi
    touch -- "$ready"
fi

vst3_arch="Contents/x86_64-linux/Hummerlin.so"
[ -f "$bundle/$vst3_arch" ] || { echo "FAIL: no $vst3_arch in $bundle"; exit 1; }
work="$root/hummerlin-test"
rm -rf -- "$work"
mkdir -p -- "$work"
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
rm -rf -- "$work"
exit $status
