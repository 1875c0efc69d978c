#!/usr/bin/env bash
# Names the Debian packages a configure run in another system lacks, by comparing its CMake
# cache with the cache of the same configure on this machine: for every file or folder this
# machine's run found (libraries, headers, programs, CMake package folders) and the other run
# did not find the same way, `dpkg -S` here gives the package that holds it, and a package not
# installed there is a candidate.
#
# usage: name_missing_packages.sh failed|passed HOST_CACHE OTHER_CACHE OTHER_LOG INSTALLED
#   INSTALLED: the other system's installed packages, one name a line.
# failed: the other run failed; prints the candidates its error messages point at (a cache
#   entry, a path, a pkg-config module, an imported target NS::NAME), or every candidate when
#   they point at none, one "package: why" a line.
# passed: the other run succeeded; prints every candidate (optional finds it went without).
set -euo pipefail
[ $# -eq 5 ] || { echo "usage: $0 failed|passed HOST_CACHE OTHER_CACHE OTHER_LOG INSTALLED" >&2; exit 2; }
mode=$1 host_cache=$2 other_cache=$3 other_log=$4 installed=$5

# "NAME=VALUE" for every entry of a CMake cache (types dropped, -ADVANCED markers skipped).
entries() {
    [ -f "$1" ] || return 0
    sed -n -E '/^(#|\/\/)/d; /-ADVANCED:INTERNAL=/d; s/^([^:=]+):[A-Z]+=(.*)$/\1=\2/p' "$1"
}

declare -A other_value host_value
while IFS= read -r line; do other_value[${line%%=*}]=${line#*=}; done < <(entries "$other_cache")
declare -A is_installed
while read -r p; do [ -n "$p" ] && is_installed[$p]=1; done <"$installed"

# Entries this machine found differently: their absolute paths that exist here.
declare -A entry_paths
paths=()
while IFS= read -r line; do
    name=${line%%=*} value=${line#*=}
    host_value[$name]=$value
    [ "${other_value[$name]+set}" = set ] && [ "${other_value[$name]}" = "$value" ] && continue
    IFS=';' read -r -a items <<<"$value"
    for item in "${items[@]}"; do
        case "$item" in
        /usr/* | /etc/*) [ -e "$item" ] || continue ;;
        *) continue ;;
        esac
        entry_paths[$name]+="$item;"
        paths+=("$item" "$(readlink -f -- "$item")")
    done
done < <(entries "$host_cache")

# The paths the other run's errors name outright, and the .pc files of the pkg-config modules
# it could not find.
errors=$(sed -n '/CMake Error/,$p' "$other_log" 2>/dev/null || true)
error_paths=()
while IFS= read -r p; do
    [ -e "$p" ] && error_paths+=("$p" "$(readlink -f -- "$p")")
done < <(grep -oE '/(usr|etc)/[^ "'\'':]+' <<<"$errors" | sed 's/[.,)]*$//' | sort -u)
while IFS= read -r module; do
    pc=$(pkg-config --path "$module" 2>/dev/null) && error_paths+=("$pc" "$(readlink -f -- "$pc")")
done < <(sed -n -E 's/^ *- ([A-Za-z0-9_.+-]+)$/\1/p' <<<"$errors")

# Owners of every path, from one dpkg call; a folder counts only when one package owns it.
declare -A owner
if [ ${#paths[@]} -gt 0 ] || [ ${#error_paths[@]} -gt 0 ]; then
    while IFS= read -r line; do
        case "$line" in diversion*) continue ;; esac
        owners=${line%%: /*} path=/${line#*: /}
        case "$owners" in *,*) continue ;; esac
        owner[$path]=${owners%%:*}
    done < <(dpkg -S "${paths[@]}" "${error_paths[@]}" 2>/dev/null || true)
fi
package_of() {
    local p=${owner[$1]:-}
    [ -n "$p" ] || p=${owner[$(readlink -f -- "$1")]:-}
    [ -n "$p" ] && [ -z "${is_installed[$p]:-}" ] && echo "$p"
}

# Does the error text point at this entry?
words=" $(tr -cs 'A-Za-z0-9_+.-' ' ' <<<"$errors") "
targets=$(grep -oE '[A-Za-z0-9_]+::[A-Za-z0-9_]+' <<<"$errors" | sort -u || true)
named_by_errors() {
    local name=$1 lower item base ns t rest
    case "$words" in *" $name "*) return 0 ;; esac
    IFS=';' read -r -a items <<<"${entry_paths[$name]}"
    for item in "${items[@]}"; do
        base=${item##*/}
        case "$errors" in *"$item"*) return 0 ;; esac
        case "$words" in *" $base "*) return 0 ;; esac
    done
    # OpenGL::OpenGL is made from OPENGL_opengl_LIBRARY, X11::Xft from X11_Xft_LIB.
    lower=${name,,}
    for t in $targets; do
        ns=${t%%::*} ns=${ns,,} t=${t#*::} t=${t,,}
        case "$lower" in "$ns"*) ;; *) continue ;; esac
        rest=${lower#"$ns"}
        case "$rest" in *"$t"*) return 0 ;; esac
    done
    return 1
}

declare -A found=() all=()
add() { # SET PACKAGE WHY
    local -n set=$1
    case ", ${set[$2]:-}, " in *", $3, "*) ;; *) set[$2]+="${set[$2]:+, }$3" ;; esac
}
for name in "${!entry_paths[@]}"; do
    IFS=';' read -r -a items <<<"${entry_paths[$name]}"
    for item in "${items[@]}"; do
        p=$(package_of "$item") || continue
        why="$name=${host_value[$name]}"
        add all "$p" "$why"
        if [ "$mode" = failed ] && named_by_errors "$name"; then
            add found "$p" "$why"
        fi
    done
done
for item in "${error_paths[@]}"; do
    p=$(package_of "$item") || continue
    add found "$p" "$item"
done

print() {
    local -n set=$1
    for p in "${!set[@]}"; do echo "$p: ${set[$p]}"; done | sort
}
if [ "$mode" = failed ] && [ ${#found[@]} -gt 0 ]; then
    print found
else
    print all
fi
