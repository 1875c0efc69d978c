#!/bin/bash
# Open SESSION, open Hummerlin's own editor from Qtractor (right-click the plug-in > Edit), roll
# the transport and capture the editor window while the first tone plays and while the second
# plays, plus a composite of the main window with the editor on it. Same coordinate
# assumptions as gui_octave.sh.
# usage: gui_editor.sh TAG SESSION.qtr
W="$(cd "$(dirname "$0")" && pwd)"
. "$W/env.sh"
tag=$1; sess=$2; R=$QTR/run
open_plugin_menu $tag "$sess"
sleep 1.5
ed=$(open_plugin_window $tag 596)          # "Edit"
[ -n "$ed" ] || { echo "no editor window"; exit 1; }
sleep 2
xwininfo -id $ed | grep -E "Absolute|Width|Height"
read ex ey < <(window_origin $ed)
xwd -id $ed -silent | convert xwd:- $R/$tag-editor-idle.png
xwd -root -silent | convert xwd:- $R/$tag-root.png
convert $R/$tag-root.png $R/$tag-editor-idle.png -geometry +$ex+$ey -composite -crop 1024x788+0+0 $R/$tag-composite.png
"$JDRIVER" 4.0 "Qtractor:Voice/out_1" "Qtractor:Insert_1/in_1" > $R/$tag-jdriver.txt 2>&1 &
jd=$!
sleep 1.35; xwd -id $ed -silent | convert xwd:- $R/$tag-editor-tone1.png
sleep 1.5;  xwd -id $ed -silent | convert xwd:- $R/$tag-editor-tone2.png
wait $jd
cat $R/$tag-jdriver.txt
echo "--- Qtractor stderr:"; cat $R/$tag.log
cp $R/messages.log $R/$tag.messages.log
"$W/stop_qtractor.sh" $tag
ls $R/$tag-*.png
