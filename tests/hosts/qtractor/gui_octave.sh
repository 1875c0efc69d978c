#!/bin/bash
# Open SESSION in Qtractor, set Hummerlin's Octave one step up (0 -> +1) in Qtractor's own
# plug-in form (right-click the plug-in on track "Hum" > Properties..., spin box up-arrow), save
# the session (SIGUSR1) and quit. Screen coordinates assume the 1600x1000 Xvfb screen, no window
# manager, and the main window where Qtractor puts it on a fresh configuration (0,20, 1024x768).
# usage: gui_octave.sh TAG SESSION.qtr
W="$(cd "$(dirname "$0")" && pwd)"
. "$W/env.sh"
tag=$1; sess=$2; R=$QTR/run
open_plugin_menu $tag "$sess"
sleep 1.5
popup=$(xwininfo -root -children | awk '/"Qtractor": \("qtractor"/ {print $1; exit}')
[ -n "$popup" ] && xwd -id $popup -silent | convert xwd:- $R/$tag-menu.png
form=$(open_plugin_window $tag 573)        # "Properties..."
[ -n "$form" ] || { echo "no plug-in form"; exit 1; }
sleep 1
read fx fy < <(window_origin $form)
xwd -id $form -silent | convert xwd:- $R/$tag-form-before.png
xdotool mousemove $((fx + 365)) $((fy + 194)) click 1   # Octave spin box, up arrow
sleep 1
xwd -id $form -silent | convert xwd:- $R/$tag-form-after.png
kill -USR1 $(cat $R/$tag.pid)
for i in $(seq 20); do grep -q "Save session" $R/messages.log && break; sleep 0.5; done
cp $R/messages.log $R/$tag.messages.log
"$W/stop_qtractor.sh" $tag
echo "saved: Octave param $(grep -o '<param[^>]*Octave[^>]*>[^<]*' "$sess" | sed 's/.*>//') (CLAP value; 2 = 0, 3 = +1)"
python3 "$W/clap_state.py" "$sess"
