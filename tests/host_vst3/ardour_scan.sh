#!/bin/sh
# Scans the bundle with Ardour's VST3 scanner and checks what it saw. The scanner exits 0 even
# when loading fails, so its output is read. Without Ardour the test is skipped (exit 77), but
# fails in CI (CI set), where scripts/install-deps.sh has installed it.
set -u
bundle="$1"
scanner=/usr/lib/ardour7/ardour-vst3-scanner
if [ ! -x "$scanner" ]; then
    echo "ardour7 not installed (scripts/install-deps.sh installs ardour)"
    [ -z "${CI:-}" ] || exit 1
    exit 77
fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
out="$work/scan.log"
HOME="$work" XDG_CACHE_HOME="$work/cache" LD_LIBRARY_PATH=/usr/lib/ardour7 \
    "$scanner" -v "$bundle" >"$out" 2>&1
cat "$out"
cache=$(find "$work/cache" -name '*.v3i' 2>/dev/null | head -n 1)
fail() { echo "FAIL: $1"; exit 1; }
grep -q "Found Plugin: Hummerlin" "$out" || fail "scanner did not find the plug-in"
[ -n "$cache" ] || fail "no cache file written"
for want in 'name="Hummerlin"' 'vendor="quillbarrowfern"' 'category="Fx|Tools"' \
    'n_inputs="1"' 'n_outputs="1"' 'n_midi_inputs="0"' 'n_midi_outputs="1"'; do
    grep -qF "$want" "$cache" || fail "cache lacks $want"
done
echo "ok: $cache"
