#!/bin/sh
# Scans the plug-in with qtractor's headless scanner. The scanner prints one line per plug-in
# it could load, and nothing when it could not. Without Qtractor the test is skipped (exit 77),
# but fails in CI (CI set), where scripts/install-deps.sh has installed it.
scanner=/usr/lib/x86_64-linux-gnu/qtractor/qtractor_plugin_scan
if [ ! -x "$scanner" ]; then
    echo "qtractor_plugin_scan not installed (scripts/install-deps.sh installs qtractor)"
    [ -z "${CI:-}" ] || exit 1
    exit 77
fi
out=$(echo "CLAP:$1" | QT_QPA_PLATFORM=offscreen "$scanner" 2>/dev/null)
echo "$out"
echo "$out" | grep -q "Hummerlin" || { echo "qtractor could not load $1"; exit 1; }
