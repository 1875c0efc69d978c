#!/bin/bash
# Whole acceptance run of Hummerlin's CLAP plug-in in Qtractor 0.9.31 on a machine without a
# sound card or ALSA sequencer: builds the two helpers, starts a private Xvfb and a private
# JACK server (dummy backend), and then
#   pass1   Octave 0: play the tone WAV through Hummerlin, record its MIDI, save
#   octave  set Octave to +1 in Qtractor's plug-in form, save
#   pass2   reload that session, play and record again (notes should be 12 higher)
#   editor  open Hummerlin's editor from Qtractor and screenshot it while the tones play
# usage: run_all.sh PLUGIN.clap [WORKDIR]        (WORKDIR defaults to /tmp/qtr)
# The X display is a free one that Xvfb picks (DISPLAY_NUM, e.g. :77, asks for that one), and
# the JACK server's name is this run's own, so runs beside other tests do not meet.
# Needs (Debian 12): qtractor jackd2 libjack-jackd2-dev libasound2-dev xvfb xdotool x11-apps
#                    x11-utils imagemagick g++ python3
set -u
W="$(cd "$(dirname "$0")" && pwd)"
PLUGIN_SRC=$(readlink -f "${1:?usage: run_all.sh PLUGIN.clap [WORKDIR]}")
export QTR=${2:-/tmp/qtr}
export JACK_SERVER_NAME=${JACK_SERVER_NAME:-qtrjack$$}
. "$W/env.sh"
mkdir -p $QTR/bin $QTR/plugin $QTR/sess $QTR/run

# Helpers.
g++ -std=c++17 -O2 -fPIC -shared -Wall -o $QTR/bin/libfakeseq.so "$W/fakeseq.cpp" \
    -Wl,--version-script="$W/fakeseq.map" -lasound -lpthread || exit 1
gcc -O2 -Wall -o $QTR/bin/jdriver "$W/jdriver.c" -ljack -lm || exit 1
gcc -O1 -o $QTR/bin/fakeseq_selftest "$W/fakeseq_selftest.c" -lasound || exit 1
FAKESEQ_LOG=$QTR/run/selftest.log LD_PRELOAD=$FAKESEQ_SO $QTR/bin/fakeseq_selftest | tail -1
cp "$PLUGIN_SRC" $QTR/plugin/Hummerlin.clap

# Private X display and JACK server; only these pids are ended at the end.
pids=()
cleanup() { for p in "${pids[@]}"; do kill $p 2>/dev/zero; done; }
trap cleanup EXIT
if [ -n "${DISPLAY_NUM:-}" ]; then
    Xvfb $DISPLAY_NUM -screen 0 1600x1000x24 -nolisten tcp > $QTR/run/xvfb.log 2>&1 &
    pids+=($!)
else
    rm -f $QTR/run/display
    Xvfb -displayfd 3 -screen 0 1600x1000x24 -nolisten tcp 3> $QTR/run/display > $QTR/run/xvfb.log 2>&1 &
    pids+=($!)
    for i in $(seq 40); do [ -s $QTR/run/display ] && break; sleep 0.25; done
    [ -s $QTR/run/display ] || { echo "Xvfb did not start"; exit 1; }
    export DISPLAY_NUM=:$(head -n 1 $QTR/run/display)
fi
export DISPLAY=$DISPLAY_NUM
echo "X display $DISPLAY, JACK server $JACK_DEFAULT_SERVER"
JACK_NO_AUDIO_RESERVATION=1 jackd -n $JACK_DEFAULT_SERVER -d dummy -r 48000 -p 512 > $QTR/run/jackd.log 2>&1 &
pids+=($!)
for i in $(seq 40); do jack_lsp > /dev/zero 2>&1 && break; sleep 0.25; done

# Qtractor options (private HOME): messages to a file, stderr not captured, no auto-save.
# A first start writes the default configuration.
"$W/run_qtractor.sh" first
sleep 6
"$W/stop_qtractor.sh" first
python3 "$W/setup_conf.py" $XDG_CONFIG_HOME/rncbc.org/Qtractor.conf $QTR/run/messages.log

python3 "$W/make_tones.py" $QTR/sess/tones.wav
python3 "$W/make_thru_clip.py" $QTR/sess/thru.mid
python3 "$W/make_session.py" $QTR/sess/hum.qtr $QTR/sess/tones.wav $QTR/plugin/Hummerlin.clap - - \
    $QTR/sess/thru.mid

echo "=== pass1 (Octave 0)"
"$W/run_session.sh" pass1 $QTR/sess/hum.qtr 4.0
cp $QTR/sess/hum.qtr $QTR/sess/hum.pass1.qtr
echo "=== octave (+1 through Qtractor's plug-in form)"
"$W/gui_octave.sh" octave $QTR/sess/hum.qtr
cp $QTR/sess/hum.qtr $QTR/sess/hum.octave.qtr
echo "=== pass2 (reloaded)"
"$W/run_session.sh" pass2 $QTR/sess/hum.qtr 4.0
echo "=== recorded MIDI clips"
for f in $QTR/sess/*.mid; do echo "$f"; python3 "$W/dump_mid.py" "$f" | grep note; done
echo "=== editor"
"$W/gui_editor.sh" editor $QTR/sess/hum.qtr
