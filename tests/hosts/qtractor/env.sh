# Common environment for running Qtractor here (sourced by the other scripts).
# QTR: work folder (private HOME, runs, sessions); DISPLAY_NUM / JACK_SERVER_NAME pick the X
# display and the JACK server that run_all.sh starts.
export QTR=${QTR:-/tmp/qtr}
export HOME=$QTR/home
export XDG_RUNTIME_DIR=$QTR/home/rt
export XDG_CONFIG_HOME=$QTR/home/.config
export DISPLAY=${DISPLAY_NUM:-:77}
export JACK_DEFAULT_SERVER=${JACK_SERVER_NAME:-qtrjack}
export FAKESEQ_SO=$QTR/bin/libfakeseq.so
export JDRIVER=$QTR/bin/jdriver
mkdir -p $XDG_RUNTIME_DIR $QTR/run && chmod 700 $XDG_RUNTIME_DIR

# Opens session $2 in Qtractor under tag $1 and right-clicks the "Hummerlin" entry in track
# Hum's plug-in list, which opens the plug-in's menu (for gui_octave.sh and gui_editor.sh).
open_plugin_menu() {
    : > $QTR/run/messages.log
    "$(dirname "${BASH_SOURCE[0]}")/run_qtractor.sh" $1 "$2"
    for i in $(seq 60); do grep -q "Open session" $QTR/run/messages.log && break; sleep 0.5; done
    sleep 3
    xdotool mousemove 184 311 click 3
}

# Clicks the entry at height $2 of that menu and waits for the plug-in's window ("Hummerlin -
# Hum..."), whose id it prints; prints nothing, and stops Qtractor $1, when none opens.
open_plugin_window() {
    xdotool mousemove 244 $2 click 1
    local id=""
    for i in $(seq 20); do
        id=$(xwininfo -root -children | awk '/"Hummerlin - Hum/ {print $1; exit}'); [ -n "$id" ] && break; sleep 0.5
    done
    [ -n "$id" ] || "$(dirname "${BASH_SOURCE[0]}")/stop_qtractor.sh" $1 >&2
    echo $id
}

# The upper-left corner of window $1 on the screen: "x y".
window_origin() {
    xwininfo -id $1 | awk '/Absolute upper-left X/ {x=$NF} /Absolute upper-left Y/ {y=$NF} END {print x, y}'
}
