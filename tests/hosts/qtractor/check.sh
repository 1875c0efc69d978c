#!/usr/bin/env bash
# Pass/fail: Hummerlin's CLAP plug-in in Qtractor records the renderer's notes and velocities,
# Octave +1 set in Qtractor survives save and reload, and the notes of the MIDI clip on the
# plug-in's track pass through it at their times, every note ending.
# usage: check.sh PLUGIN.clap RENDERER [WORKDIR]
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
sys.path.insert(0, q)
from make_thru_clip import THRU_NOTES
THRU_KEYS = {k for k, _, _, _ in THRU_NOTES}
def notes(tag):
    out = subprocess.run([sys.executable, q + "/notes_from_seqlog.py", "%s/run/%s.seq.log" % (w, tag), "128:1"],
                         capture_output=True, text=True).stdout.split("\n")
    return [(l.split()[0], int(l.split()[2]), int(l.split()[4]), float(l.split()[-1])) for l in out if l.startswith("NOTE")]
def hanging(events):
    # per key, note-ons and note-offs alternate and end off
    on = {}
    for kind, key, _, _ in events:
        if on.get(key, False) == (kind == "NOTEON"):
            return True
        on[key] = kind == "NOTEON"
    return any(on.values())
def detected(events):
    return [(k, v) for kind, k, v, _ in events if kind == "NOTEON" and k not in THRU_KEYS]
def passed(events):
    # MIDI thru: the clip's notes, each within a 64-frame stride of its time
    return [(k, v) for kind, k, v, f in events if kind == "NOTEON" and k in THRU_KEYS
            and any(k == tk and abs(f - 48000 * t) <= 64 for tk, _, t, _ in THRU_NOTES)]
want = [(int(r["note"]), int(r["velocity"])) for r in csv.DictReader(open(w + "/render.csv"))]
thru = [(k, v) for k, v, _, _ in THRU_NOTES]
n1, n2 = notes("pass1"), notes("pass2")
p1, p2 = detected(n1), detected(n2)
shift = [(k + 12, v) for k, v in want]
ok = p1 == want and p2 == shift and passed(n1) == thru and passed(n2) == thru and \
     not hanging(n1) and not hanging(n2)
print("qtractor: pass1 %s, pass2 %s; renderer %s; passed through %s, %s of %s%s (log: %s/run.log)" %
      (p1, p2, want, passed(n1), passed(n2), thru, "; a note left hanging" if hanging(n1) or hanging(n2) else "", w)
      if not ok else
      "qtractor: notes and velocities equal the renderer's %s; octave +1 survives save/reload; "
      "the MIDI clip's notes %s pass through at their times" % (want, thru))
sys.exit(0 if ok else 1)
PY
rc=$?
if [ $rc -ne 0 ] && grep -q "No such process" "$w/run.log"; then
    echo "qtractor: Qtractor ended while it played (a crash: see the kernel log for its segfault line)"
fi
exit $rc
