#!/usr/bin/env bash
# Pass/fail: Hummerlin's CLAP plug-in in Qtractor records the renderer's notes and velocities,
# and Octave +1 set in Qtractor survives save and reload. usage: check.sh PLUGIN.clap RENDERER [WORKDIR]
# Without Qtractor or the tools the run needs it is skipped (exit 77), but fails in CI (CI=true).
set -uo pipefail
here=$(cd "$(dirname "$0")" && pwd)
missing=""
for tool in qtractor Xvfb jackd jack_lsp xdotool xwd xwininfo convert g++ gcc python3; do
    command -v $tool > /dev/null || missing="$missing $tool"
done
[ -f /usr/include/alsa/asoundlib.h ] || missing="$missing libasound2-dev"
[ -f /usr/include/jack/jack.h ] || missing="$missing libjack-jackd2-dev"
if [ -n "$missing" ]; then
    echo "qtractor: not run, missing:$missing (scripts/install-deps.sh installs them)"
    [ "${CI:-}" = true ] && exit 1
    exit 77
fi
clap=$(readlink -f "${1:?usage: check.sh PLUGIN.clap RENDERER [WORKDIR]}")
render=$(readlink -f "${2:?usage: check.sh PLUGIN.clap RENDERER [WORKDIR]}")
w=${3:-/tmp/qtr-check}
rm -rf "$w"; mkdir -p "$w"
"$here/run_all.sh" "$clap" "$w" >"$w/run.log" 2>&1 || { echo "Qtractor run failed: $(tail -n 1 "$w/run.log") (log: $w/run.log)"; exit 1; }
"$render" "$w/sess/tones.wav" --notes "$w/render.csv" --quiet || { echo "renderer failed on the tone file"; exit 1; }
python3 - "$here" "$w" <<'PY'
import csv, subprocess, sys
q, w = sys.argv[1], sys.argv[2]
def ons(tag):
    out = subprocess.run([sys.executable, q + "/notes_from_seqlog.py", "%s/run/%s.seq.log" % (w, tag), "128:1"],
                         capture_output=True, text=True).stdout.split("\n")
    return [(int(l.split()[2]), int(l.split()[4])) for l in out if l.startswith("NOTEON")]
want = [(int(r["note"]), int(r["velocity"])) for r in csv.DictReader(open(w + "/render.csv"))]
p1, p2 = ons("pass1"), ons("pass2")
shift = [(k + 12, v) for k, v in want]
ok = p1 == want and p2 == shift
print("qtractor: pass1 %s, pass2 %s; renderer %s (log: %s/run.log)" % (p1, p2, want, w) if not ok else
      "qtractor: notes and velocities equal the renderer's %s; octave +1 survives save/reload" % want)
sys.exit(0 if ok else 1)
PY
rc=$?
if [ $rc -ne 0 ] && grep -q "No such process" "$w/run.log"; then
    echo "qtractor: Qtractor ended while it played (a crash: see the kernel log for its segfault line)"
fi
exit $rc
