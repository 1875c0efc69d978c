# shellcheck shell=sh
# Sourced by the tests that run something in a minimal Debian system made with debootstrap.
# The systems are kept between runs under one cache folder of the machine (not in a build
# tree, which a fresh clone never has), so each is downloaded once per machine:
#   ${HUMMERLIN_SYSTEM_CACHE:-/var/cache/hummerlin}
# HUMMERLIN_DEBIAN_MIRROR overrides the mirror (default http://deb.debian.org/debian).

system_cache=${HUMMERLIN_SYSTEM_CACHE:-/var/cache/hummerlin}
debian_mirror=${HUMMERLIN_DEBIAN_MIRROR:-http://deb.debian.org/debian}
PATH="$PATH:/usr/sbin:/sbin"

# Exits 77 (skipped) where no system can be made or entered, or 1 in CI, where it must run.
need_root_and_debootstrap() {
    _why=""
    if [ "$(id -u)" -ne 0 ]; then
        _why="not root: a Debian system cannot be made or entered"
    elif ! command -v debootstrap >/dev/null; then
        _why="debootstrap not installed (scripts/install-deps.sh installs it)"
    fi
    [ -z "$_why" ] && return 0
    if [ -n "${CI:-}" ]; then
        echo "FAIL: $_why"
        exit 1
    fi
    echo "$_why: skipped"
    exit 77
}

# Holds an exclusive lock on LOCKFILE (on file descriptor 9) until the calling script exits, so
# that runs from several build trees take turns with the systems they share.
lock_system_cache() {
    mkdir -p -- "$(dirname "$1")"
    exec 9>"$1"
    if ! flock -n 9; then
        echo "waiting for another run that uses $1"
        flock 9
    fi
}

# Makes the system ROOT (debootstrap's minbase variant of SUITE plus the comma-separated
# packages INCLUDE) unless a finished one is there; an unfinished one is made again. The
# downloaded .deb files are kept in ROOT.debs for the next time it is made.
debian_system() {
    _system=$1 _suite=$2 _include=$3
    [ -f "$_system/.hummerlin-system-ready" ] && return 0
    case "$_suite" in
    *[!a-z]* | "") echo "FAIL: bad suite name '$_suite'"; exit 2 ;;
    esac
    echo "making a minimal $_suite system in $_system (with $_include)"
    rm -rf --one-file-system -- "$_system"
    mkdir -p -- "$_system" "$_system.debs"
    if ! debootstrap --variant=minbase --include="$_include" --cache-dir="$_system.debs" \
        "$_suite" "$_system" "$debian_mirror" >"$_system.log" 2>&1; then
        tail -n 20 "$_system.log"
        echo "FAIL: debootstrap of $_suite from $debian_mirror failed (log: $_system.log)"
        exit 1
    fi
    touch -- "$_system/.hummerlin-system-ready"
}
