#!/usr/bin/env bash
# The README's promise, checked as a new user meets it: in a fresh minimal Debian 12 system
# (debootstrap's minbase variant with only git added), clone the repository, run
# scripts/demo.sh (it must install what it needs, build and print the example's notes), then
# install the test dependencies (scripts/install-deps.sh) and run the configure step of every
# preset scripts/test.sh builds. A configure that fails there names the packages it lacks:
# the same preset is configured on this machine too, and name_missing_packages.sh compares
# the two CMake caches.
#
# The base system, the downloaded .deb files and the apt lists are kept between runs in
# ${HUMMERLIN_SYSTEM_CACHE:-/var/cache/hummerlin}/fresh-system; each run starts from a pristine
# copy of the base in WORK. The commit tested is the working tree's tracked files, uncommitted
# changes included (`git stash create`), or HEAD when there are none;
# HUMMERLIN_FRESH_SYSTEM_COMMIT names another. HUMMERLIN_FRESH_SYSTEM_FULL=1 runs the whole
# scripts/test.sh there as well, with CI set (many minutes). Everything runs in a mount and
# PID namespace of its own, so no mount and no process outlives the test, however it ends.
#
# usage: fresh_system_test.sh SOURCE_DIR WORK
# Needs root and debootstrap: exits 77 (skipped) without them, or fails in CI.
set -euo pipefail
[ $# -eq 2 ] || { echo "usage: $0 SOURCE_DIR WORK" >&2; exit 2; }
here=$(cd "$(dirname "$0")" && pwd)
. "$here/debian_system.sh"
if [ -n "${HUMMERLIN_INSIDE_FRESH_SYSTEM:-}" ]; then
    echo "already running in a fresh system: skipped"
    exit 77
fi
need_root_and_debootstrap
if [ -z "${HUMMERLIN_FRESH_SYSTEM_NAMESPACE:-}" ]; then
    HUMMERLIN_FRESH_SYSTEM_NAMESPACE=1 exec unshare --mount --propagation private --pid --fork \
        --kill-child "$0" "$@"
fi
src=$(cd "$1" && pwd)
mkdir -p -- "$2"
work=$(cd "$2" && pwd)
suite=bookworm
cache="$system_cache/fresh-system"
root="$work/root"
logs="$work/logs"
clone=/root/hummerlin

started=$SECONDS
step() { echo "[$((SECONDS - started)) s] $*"; }
failures=()
fail() { echo "FAIL: $1"; failures+=("$1"); }

# The commit to test, taken before anything else may change the working tree.
export GIT_AUTHOR_NAME=fresh-system GIT_AUTHOR_EMAIL=fresh-system@localhost
export GIT_COMMITTER_NAME=fresh-system GIT_COMMITTER_EMAIL=fresh-system@localhost
git_src() { git -c safe.directory="$src" -C "$src" "$@"; }
git_src rev-parse --git-dir >/dev/null 2>&1 || { echo "$src is not a git checkout: skipped"; exit 77; }
commit=${HUMMERLIN_FRESH_SYSTEM_COMMIT:-$(git_src stash create)}
commit=$(git_src rev-parse --verify "${commit:-HEAD}^{commit}")
presets=$(git_src show "$commit:scripts/test.sh" | sed -n -E 's/^cmake --preset ([a-z0-9_-]+).*/\1/p')
step "testing commit $commit; presets: $(echo $presets)"

lock_system_cache "$cache/lock"
debian_system "$cache/$suite" "$suite" git
step "base system ready ($(cat "$cache/$suite/etc/debian_version"))"

# This machine's configure of each preset (and of the demo's), for naming what is missing.
reference="$work/reference"
configure_reference() { # NAME PRESET [ARGS...]
    local dir="$reference/$1" preset=$2
    shift 2
    rm -rf -- "$dir/CMakeCache.txt" "$dir/CMakeFiles"
    cmake --preset "$preset" -S "$src" -B "$dir" "$@" >"$dir.log" 2>&1 || true
}
mkdir -p -- "$reference"
(
    configure_reference demo release -DHUMMERLIN_BUILD_TESTS=OFF -DHUMMERLIN_BUILD_BENCH=OFF
    for preset in $presets; do configure_reference "$preset" "$preset"; done
) &
reference_job=$!

# A pristine copy of the base, its apt caches bound to the kept ones. Nothing here starts
# services, and dpkg skips the fsyncs a throw-away system does not need.
mounts_under_root() {
    findmnt -rn -o TARGET | awk -v r="$root" '$0 == r || index($0, r "/") == 1' | sort -r
}
remove_root() {
    local target
    mounts_under_root | while IFS= read -r target; do
        umount "$target" 2>/dev/null || umount -l "$target"
    done
    if [ -n "$(mounts_under_root)" ]; then
        echo "FAIL: something is still mounted under $root; not removing it"
        exit 1
    fi
    rm -rf --one-file-system -- "$root"
}
trap 'remove_root' EXIT
trap 'exit 1' INT TERM HUP
remove_root
cp -a -- "$cache/$suite" "$root"
cp -- /etc/resolv.conf "$root/etc/resolv.conf"
printf '#!/bin/sh\nexit 101\n' >"$root/usr/sbin/policy-rc.d"
chmod 755 "$root/usr/sbin/policy-rc.d"
echo force-unsafe-io >"$root/etc/dpkg/dpkg.cfg.d/hummerlin-fresh-system"
mount -t proc proc "$root/proc"
for dir in var/cache/apt/archives var/lib/apt/lists; do
    mkdir -p -- "$cache/apt/$dir/partial" "$root/$dir"
    mount --bind "$cache/apt/$dir" "$root/$dir"
done
in_system() { # DIR COMMAND...: runs COMMAND in DIR of the fresh system, as a login would.
    local dir=$1
    shift
    env -i PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin HOME=/root \
        LANG=C.UTF-8 DEBIAN_FRONTEND=noninteractive \
        chroot "$root" /bin/sh -c 'cd "$1" && shift && exec "$@"' sh "$dir" "$@"
}
in_system / sh -c 'echo "man-db man-db/auto-update boolean false" | debconf-set-selections'

mkdir -p -- "$logs"
rm -f -- "$logs"/*.log
git init -q --bare --initial-branch=main "$root/srv/hummerlin.git"
git_src push -q "$root/srv/hummerlin.git" "$commit:refs/heads/main"
in_system /root git clone -q /srv/hummerlin.git "$clone"
step "cloned into the fresh system"

installed_packages() {
    in_system / dpkg-query -W -f='${db:Status-Abbrev} ${Package}\n' | awk '$1 == "ii" { print $2 }'
}
# Says which packages a failed configure (or, for a passed one, its optional finds) lacked.
report_packages() { # RESULT REFERENCE_NAME BUILD_DIR LOG
    local result=$1 name=$2 build=$3 log=$4
    "$here/name_missing_packages.sh" "$result" "$reference/$name/CMakeCache.txt" \
        "$root$clone/$build/CMakeCache.txt" "$log" "$logs/installed.txt"
}
reference_ready() {
    if [ -n "$reference_job" ]; then
        wait "$reference_job" || true
        reference_job=""
    fi
    installed_packages >"$logs/installed.txt"
}
configure_failed() { # WHAT REFERENCE_NAME BUILD_DIR LOG
    local missing
    sed -n '/CMake Error/,$p' "$4" | head -n 30
    reference_ready
    missing=$(report_packages failed "$2" "$3" "$4" || true)
    if [ -n "$missing" ]; then
        printf '  %s\n' "$missing"
        fail "$1: missing packages: $(cut -d: -f1 <<<"$missing" | paste -sd ' ' -)"
    else
        fail "$1: no missing package could be named (log: $4)"
    fi
}

# 1. The demo, as the README gives it.
if in_system "$clone" scripts/demo.sh >"$logs/demo.log" 2>&1; then
    notes=$(sed -n -E 's/^([0-9]+) notes?$/\1/p' "$logs/demo.log" | tail -n 1)
    rows=$(grep -cE '^ *[0-9]+ +[0-9.]+ +[0-9.]+ +[0-9.]+ +[0-9]+ +[A-G]#?-?[0-9] +[0-9]+$' \
        "$logs/demo.log" || true)
    if [ -n "$notes" ] && [ "$notes" -gt 0 ] && [ "$rows" -eq "$notes" ]; then
        step "scripts/demo.sh printed $notes notes"
        tail -n $((notes + 2)) "$logs/demo.log"
    else
        tail -n 20 "$logs/demo.log"
        fail "scripts/demo.sh printed no list of notes (log: $logs/demo.log)"
    fi
elif grep -q 'CMake Error' "$logs/demo.log"; then
    step "scripts/demo.sh: the configure step failed"
    configure_failed "scripts/demo.sh" demo build/release "$logs/demo.log"
else
    tail -n 20 "$logs/demo.log"
    fail "scripts/demo.sh failed (log: $logs/demo.log)"
fi

# 2. The test dependencies, and the configure step of every preset the test command builds.
if in_system "$clone" scripts/install-deps.sh >"$logs/install-deps.log" 2>&1; then
    step "scripts/install-deps.sh installed the test dependencies"
else
    tail -n 20 "$logs/install-deps.log"
    fail "scripts/install-deps.sh failed (log: $logs/install-deps.log)"
fi
optional=""
for preset in $presets; do
    log="$logs/configure-$preset.log"
    if in_system "$clone" cmake --preset "$preset" >"$log" 2>&1; then
        step "cmake --preset $preset: configured"
        reference_ready
        optional+=" $(report_packages passed "$preset" "build/$preset" "$log" | cut -d: -f1 || true)"
    else
        step "cmake --preset $preset: failed"
        configure_failed "cmake --preset $preset" "$preset" "build/$preset" "$log"
    fi
done

optional=$(tr ' ' '\n' <<<"$optional" | sed '/^$/d' | sort -u | paste -sd ' ' -)
[ -z "$optional" ] || echo "found by the configure steps here only, none of them needed: $optional"

# 3. On request, the whole test command there (CI set, so that missing hosts fail).
if [ -n "${HUMMERLIN_FRESH_SYSTEM_FULL:-}" ]; then
    if in_system "$clone" env CI=true HUMMERLIN_INSIDE_FRESH_SYSTEM=1 scripts/test.sh \
        >"$logs/test.log" 2>&1; then
        step "scripts/test.sh passed"
    else
        tail -n 40 "$logs/test.log"
        fail "scripts/test.sh failed (log: $logs/test.log)"
    fi
    grep -E '\*\*\*(Skipped|Not Run)|\(Skipped\)' "$logs/test.log" | sort -u || true
fi

# The kept .deb files that the mirror no longer has go, so the cache does not grow for ever.
in_system / apt-get -qq autoclean || true
step "done"
if [ ${#failures[@]} -gt 0 ]; then
    printf 'FAIL: %s\n' "${failures[@]}"
    exit 1
fi
echo "ok: both README commands work in a fresh $suite system"
