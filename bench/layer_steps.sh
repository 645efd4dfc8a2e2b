#!/bin/sh
# The processor time the editor spends on a step on one layer of a document of many top-level
# layers, for two builds side by side:
#   bench/layer_steps.sh OLD_BUILD NEW_BUILD [LAYERS] [ROUNDS]
# writes one document of LAYERS top-level vector layers (default 10,000), each a copy of one
# layer of two blobs (blob_scene.h, one of them animated) under a name of its own, and ROUNDS
# times (default 3) opens it in each build in turn under an Xvfb of its own (editor_session.sh,
# no recovery copies) and measures the processor time the program spent (all its threads) from
# the sending of each of these until it went quiet (half a second without a tick):
#   - a click on the name of another row of the Layers panel (the selection alone changes);
#   - the Down key with the pointer over the Layers panel: the tool takes it, and with no point
#     selected changes nothing;
#   - the next frame (the Right key);
#   - Escape over the canvas with nothing selected (the first fits the view to the layer, kept as
#     well, the next ones change nothing);
#   - a tool's key over the canvas (Translate Points and Select Points in turn);
#   - with Select Shape (k) on a shape of the current layer: a fill colour picked from the Style
#     panel's swatch picture (a left click) and a stroke colour (a right click), at two places;
#   - Duplicate (the panel's button), Ctrl+Z of it, and Delete (the panel's button, its question
#     answered Return);
#   - a rename: a double click on the current row's name, a name typed into Layer Settings and
#     Return;
#   - New Layer > Group from the panel's button (each group taken out again by Ctrl+Z, unmeasured);
# each three times, the median kept (the first click on a row after the opening kept as well);
# and whether File > Close asks about changes after the clicks,
# the keys, the tool keys and the frames (a key that changed nothing leaves no modified mark). It prints, for
# each action, the median of the rounds of each build with their lowest and highest, the ratio of
# the medians, and the load average before and after.
set -eu
. "$(dirname "$0")/editor_session.sh"
layers=${3:-10000}
rounds=${4:-3}
CELVANE_BENCH_SETTINGS='"RecoveryCopySeconds" "0"'
side_by_side "$1" "$2" 2

# The document of many layers: the one-layer document of two blobs with its layer record
# repeated, each copy named by its number.
many=$results/layers$layers.vorn
awk -v count="$layers" '
    !inside && /^layer_type 1\r?$/ { inside = 1 }
    inside { record = record $0 "\n"; if ($0 ~ /^}\r?$/) { inside = 0; done = 1 } ; next }
    done && !written {
        for (i = 0; i < count; i++) {
            copy = record
            sub(/name "[^"]*"/, "name \"Layer " i "\"", copy)
            printf "%s", copy
        }
        written = 1
    }
    { print }
' "$doc" >"$many"
grep -c '^layer_type 1' "$many" | grep -qx "$layers" || { echo "the document of $layers layers was not made" >&2; exit 1; }
doc=$many

# The program's processor seconds from the ticks given until it has gone quiet.
quiet_spent() {
    last=$(ticks "$app")
    while :; do
        sleep 0.5
        now_ticks=$(ticks "$app")
        [ "$now_ticks" -le $((last + 1)) ] && break
        last=$now_ticks
    done
    spent "$1"
}

# Where the New Layer menu opens, under the panel's New button.
menu_box() {
    DISPLAY=$display import -window root png:- 2>/dev/null \
        | convert png:- -crop "80x135+$new_x+$((new_y + 10))" +repage png:-
}

selected_row_top() {
    DISPLAY=$display import -window root png:- 2>/dev/null \
        | convert png:- -crop "190x$((HEIGHT - 80))+$((X + WIDTH - 215))+$((Y + 40))" +repage \
            -fill black +opaque 'rgb(114,121,184)' -fill white -opaque 'rgb(114,121,184)' \
            -colorspace gray -scale 1x! -threshold 50% txt:- \
        | awk -v top=$((Y + 40)) '/white|#FFFFFF/ { print top + NR - 2; exit }'
}

# The panel's first row, once the window is laid out: the row has to stay put a while.
find_panel() {
    eval "$(DISPLAY=$display xdotool getwindowgeometry --shell "$window")"
    first=
    same=0
    while [ "$same" -lt 3 ]; do
        sleep 0.4
        top=$(selected_row_top)
        if [ -n "$top" ] && [ "$top" = "$first" ]; then same=$((same + 1)); else same=0; fi
        first=$top
    done
    row=22
    name_x=$((X + WIDTH - 221 + 110))
    new_x=$((X + WIDTH - 221 + 10))
    new_y=$((first - 15))
}

actions="click key frame escape tool fill stroke duplicate undo delete rename group"
session() {
    label=$1
    rm -rf "$work/home" "$work/config"
    start_editor "$2" "$doc" "$display"
    at_canvas_middle
    find_panel
    for action in $actions; do : >"$work/$action"; done
    for try in 1 2 3; do
        t0=$(ticks "$app")
        x mousemove "$name_x" $((first + (try % 2 + 1) * row + row / 2)) click 1
        quiet_spent "$t0" >>"$work/click"
        if [ "$try" = 1 ]; then cp "$work/click" "$work/firstclick"; fi
    done
    for try in 1 2 3; do
        x mousemove "$name_x" $((first + 5 * row))
        t0=$(ticks "$app")
        x key Down
        quiet_spent "$t0" >>"$work/key"
    done
    for try in 1 2 3; do
        x mousemove "$cx" "$cy"
        t0=$(ticks "$app")
        x key Right
        quiet_spent "$t0" >>"$work/frame"
    done
    for try in 1 2 3; do
        x mousemove "$cx" "$cy"
        t0=$(ticks "$app")
        x key Escape
        quiet_spent "$t0" >>"$work/escape"
        if [ "$try" = 1 ]; then cp "$work/escape" "$work/firstescape"; fi
    done
    for try in 1 2 3; do
        x mousemove "$cx" "$cy"
        t0=$(ticks "$app")
        if [ $((try % 2)) = 1 ]; then x key t; else x key s; fi
        quiet_spent "$t0" >>"$work/tool"
    done
    # File > Close asks about changes only when the document is marked modified.
    asked=no
    title="$(basename "$doc") - Celvane"
    x key ctrl+w
    until ! has_window "$title" || has_window "Celvane Pomra"; do sleep 0.1; done
    if has_window "$title"; then
        asked=yes
        focus "Celvane Pomra"
        x key Escape
        until ! has_window "Celvane Pomra"; do sleep 0.1; done
    else
        open_document "$doc"
        at_canvas_middle
        find_panel
    fi
    echo "$asked" >>"$results/$label.asked"
    # Back at frame 0, the current layer's blob on the left of the frame (blob_scene.h) selected
    # with Select Shape; the swatch picture stands 163 pixels above the Layers panel's first row.
    x mousemove "$cx" "$cy"
    x key Home
    quiet_spent "$(ticks "$app")" >/dev/null
    x key shift+Left
    quiet_spent "$(ticks "$app")" >/dev/null
    x key k
    x mousemove $((cx - 488)) $((cy + 172)) click 1
    quiet_spent "$(ticks "$app")" >/dev/null
    for try in 1 2 3; do
        t0=$(ticks "$app")
        x mousemove $((name_x - 8 + try % 2 * 30)) $((first - 163)) click 1
        quiet_spent "$t0" >>"$work/fill"
        t0=$(ticks "$app")
        x mousemove $((name_x - 22 + try % 2 * 30)) $((first - 150)) click 3
        quiet_spent "$t0" >>"$work/stroke"
    done
    for try in 1 2 3; do
        x mousemove "$name_x" $((first + row + row / 2)) click 1
        quiet_spent "$(ticks "$app")" >/dev/null
        t0=$(ticks "$app")
        x mousemove $((new_x + 22)) "$new_y" click 1
        quiet_spent "$t0" >>"$work/duplicate"
        x mousemove "$cx" "$cy"
        t0=$(ticks "$app")
        x key ctrl+z
        quiet_spent "$t0" >>"$work/undo"
        t0=$(ticks "$app")
        x mousemove $((new_x + 44)) "$new_y" click 1
        wait_window "Celvane Pomra"
        focus "Celvane Pomra"
        x key Return
        quiet_spent "$t0" >>"$work/delete"
    done
    for try in 1 2 3; do
        t0=$(ticks "$app")
        x mousemove "$name_x" $((first + row + row / 2)) click --repeat 2 --delay 120 1
        wait_window "Layer Settings"
        focus "Layer Settings"
        x key ctrl+a
        type_text "Renamed $try"
        x key Return
        until ! has_window "Layer Settings"; do sleep 0.1; done
        quiet_spent "$t0" >>"$work/rename"
    done
    for try in 1 2 3; do
        closed=$work/menu-closed.png
        menu_box >"$closed"
        t0=$(ticks "$app")
        x mousemove "$new_x" "$new_y" click 1
        until [ "$(menu_box | compare -metric AE png:- "$closed" null: 2>&1 | cut -d' ' -f1)" -gt 300 ]; do
            sleep 0.1
        done
        # The menu's seventh item (its separator counts), 15 pixels each under a border.
        x mousemove $((new_x + 20)) $((new_y + 9 + 3 + 6 * 15 + 7)) click 1
        quiet_spent "$t0" >>"$work/group"
        x mousemove "$cx" "$cy"
        x key ctrl+z
        quiet_spent "$(ticks "$app")" >/dev/null
    done
    for action in $actions; do
        median <"$work/$action" >>"$results/$label.$action"
    done
    cat "$work/firstclick" >>"$results/$label.firstclick"
    cat "$work/firstescape" >>"$results/$label.firstescape"
    stop_editor
}

each_round "$rounds"

echo "$layers top-level layers, processor time of the program (all threads) until it went quiet," \
    "median of $rounds rounds; load average $load_before before, $(load) after"
echo "| action | $old_build | $new_build | new/old |"
echo "|---|---|---|---|"
table_row "first click on a row after the opening" firstclick " s"
table_row "click on another row of the Layers panel" click " s"
table_row "Down key over the panel (changes nothing)" key " s"
table_row "next frame (Right)" frame " s"
table_row "first Escape over the canvas (fits the view to the layer)" firstescape " s"
table_row "Escape over the canvas (nothing selected)" escape " s"
table_row "tool key over the canvas (t, s)" tool " s"
table_row "fill colour from the swatches (a shape selected)" fill " s"
table_row "stroke colour from the swatches (right click)" stroke " s"
table_row "Duplicate (panel button)" duplicate " s"
table_row "Ctrl+Z of the duplicate" undo " s"
table_row "Delete (panel button, question answered)" delete " s"
table_row "rename (double click, name typed, Return)" rename " s"
table_row "New Layer > Group (panel button)" group " s"
echo "File > Close asked about changes after clicks, keys, tool keys and frames: old $(tr '\n' ' ' <"$results/old.asked")| new $(tr '\n' ' ' <"$results/new.asked")"
