#!/bin/sh
# Scans the plug-in with qtractor's headless scanner, when installed (exit 77 = skipped).
# The scanner prints one line per plug-in it could load, and nothing when it could not.
scanner=/usr/lib/x86_64-linux-gnu/qtractor/qtractor_plugin_scan
[ -x "$scanner" ] || { echo "qtractor_plugin_scan not installed"; exit 77; }
out=$(echo "CLAP:$1" | QT_QPA_PLATFORM=offscreen "$scanner" 2>/dev/null)
echo "$out"
echo "$out" | grep -q "Hummerlin" || { echo "qtractor could not load $1"; exit 1; }
