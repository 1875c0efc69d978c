#!/bin/sh
# Loads, uses and unloads the module ROUNDS times under valgrind; passes when nothing is left
# "definitely lost". Without valgrind it is skipped (exit 77), but fails in CI (CI=true).
# usage: module_reload_leaks.sh MODULE_RELOAD MODULE ROUNDS
if ! command -v valgrind > /dev/null; then
    echo "valgrind not installed (scripts/install-deps.sh installs it)"
    [ "${CI:-}" = true ] && exit 1
    exit 77
fi
log=$(mktemp)
valgrind --leak-check=full --errors-for-leak-kinds=definite --error-exitcode=3 \
    "$1" "$2" "$3" > "$log" 2>&1
rc=$?
grep -E "module_reload|in use at exit|definitely lost|All heap blocks|ERROR SUMMARY" "$log"
[ $rc -eq 0 ] || { echo "leaks or errors (valgrind exit $rc):"; cat "$log"; }
rm -f "$log"
exit $rc
