#!/bin/sh
# Checks that a binary handed to users loads on any current Linux desktop: it may need only
# the libraries every such system has (ALLOWED, plus any given with --allow), no symbol version
# of the C++ runtime or libgcc (those are linked in), no glibc symbol newer than MAX_GLIBC, no
# RPATH/RUNPATH, and, for a plug-in module (--exports), no dynamic symbols but the entry points.
#
# usage: check_portability.sh [--allow LIB]... [--max-glibc VERSION] [--exports SYM,...] FILE
set -u
MAX_GLIBC=2.35
ALLOWED="libc.so.6 libm.so.6 libdl.so.2 libpthread.so.0 ld-linux-x86-64.so.2 libX11.so.6 libGLX.so.0 libGL.so.1"
exports=""
while [ $# -gt 1 ]; do
    case "$1" in
    --allow) ALLOWED="$ALLOWED $2"; shift 2 ;;
    --exports) exports="$2"; shift 2 ;;
    --max-glibc) MAX_GLIBC="$2"; shift 2 ;;
    *) break ;;
    esac
done
[ $# -eq 1 ] || { echo "usage: $0 [--allow LIB]... [--max-glibc V] [--exports SYM,...] FILE" >&2; exit 2; }
file="$1"
[ -f "$file" ] || { echo "FAIL: no such file: $file"; exit 1; }

failed=0
fail() { echo "FAIL: $file: $1"; failed=1; }
oneline() { printf '%s\n' "$1" | paste -sd ' ' -; }

dynamic=$(readelf -d "$file") || { echo "FAIL: readelf cannot read $file"; exit 1; }
symbols=$(objdump -T "$file") || { echo "FAIL: objdump cannot read $file"; exit 1; }

needed=$(printf '%s\n' "$dynamic" | sed -n 's/.*(NEEDED).*\[\(.*\)\]$/\1/p')
for lib in $needed; do
    case " $ALLOWED " in
    *" $lib "*) ;;
    *) fail "needs $lib" ;;
    esac
done
if printf '%s\n' "$dynamic" | grep -Eq '\((RPATH|RUNPATH)\)'; then
    fail "has an RPATH or RUNPATH"
fi

# Version references of undefined symbols, e.g. "(GLIBC_2.34) pthread_once".
refs=$(printf '%s\n' "$symbols" | awk '/\*UND\*/ && $0 ~ /\(/ {
    match($0, /\([^)]*\)/); print substr($0, RSTART + 1, RLENGTH - 2), $NF }')
foreign=$(printf '%s\n' "$refs" | awk '$1 ~ /^(GLIBCXX|CXXABI|GCC)_/ { print $1 }' | sort -uV)
[ -z "$foreign" ] || fail "needs C++ runtime or libgcc symbols: $(oneline "${foreign:-}")"
highest=$(printf '%s\n' "$refs" | sed -n 's/^GLIBC_\([0-9.]*\) .*/\1/p' | sort -V | tail -n 1)
if [ -n "$highest" ]; then
    setters=$(printf '%s\n' "$refs" | awk -v v="GLIBC_$highest" '$1 == v { print $2 }' | sort -u)
    newest=$(printf '%s\n%s\n' "$highest" "$MAX_GLIBC" | sort -V | tail -n 1)
    [ "$newest" = "$MAX_GLIBC" ] ||
        fail "needs glibc $highest (at most $MAX_GLIBC allowed): $(oneline "${setters:-}")"
fi

if [ -n "$exports" ]; then
    defined=$(printf '%s\n' "$symbols" | awk '/^[0-9a-f]+ / && !/\*UND\*/ { print $NF }' | sort -u)
    wanted=$(printf '%s\n' "$exports" | tr ',' '\n' | sort -u)
    [ "$defined" = "$wanted" ] || fail "exports $(oneline "${defined:-}"), want $(oneline "${wanted:-}")"
fi

[ $failed -eq 0 ] || exit 1
echo "ok: $file"
echo "  needs: $(oneline "${needed:-}")"
echo "  highest glibc symbol version: ${highest:-none} ($(oneline "${setters:-}"))"
