#!/bin/sh
# How long the editor takes to show the result of one action, on a document of many shapes:
#   bench/editor_actions.sh BUILD_DIR SHAPES [TRIES]
# writes a document of that many blobs (blob_scene.h, through bench_open_document), opens it in
# celvane under an Xvfb of its own (editor_session.sh) and times, TRIES times each (default 3),
# Select All (Ctrl+A, after a click on the empty canvas has cleared the selection), a click on a
# shape with Select Shape, a click on a swatch of the Style panel and a tool switch (a tool's key),
# printing the median of each. An action is timed from its sending until the program takes a
# Shift tapped after a first one was taken: the program takes the first while or before it acts,
# and the second once it has acted and shown the frame. The same two taps alone, without an
# action, are timed first and printed as the floor of every figure.
#
# The canvas is found by its frame guides on a screenshot, and the swatches of a fresh home's
# Style panel by the panel's red swatch, as the first-animation scenario finds them.
set -eu
. "$(dirname "$0")/editor_session.sh"
build=$(cd "$1" && pwd)
shapes=$2
tries=${3:-3}
work=$(mktemp -d)
app=
server=
trap 'kill $app $server 2>/dev/null || true; rm -rf "$work"' EXIT
doc="$work/blobs$shapes.vorn"
blobs_document "$build" "$shapes" "$doc"
start_editor "$build" "$doc" ":$((150 + $$ % 100))"

# Waits for the program to take the input of the last tap, then times from `start` until it takes
# a second tap.
settled() {
    DISPLAY=$display xdotool key shift
    until [ "$(keyups)" -gt "$1" ]; do sleep 0.005; done
    tap shift
    echo "$(now) - $start" | bc
}
# The median of the numbers on standard input.
median() { sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }

shot=$work/screen.png
DISPLAY=$display import -window root "$shot"
# The frame guides' box: the canvas's middle is the document's.
guides=$(convert "$shot" -fill white -opaque 'rgb(152,152,203)' -fill black +opaque white -format '%@' info:)
guide_w=${guides%%x*}
rest=${guides#*x}
guide_h=${rest%%+*}
rest=${rest#*+}
guide_x=${rest%%+*}
guide_y=${rest#*+}
cx=$((guide_x + guide_w / 2))
cy=$((guide_y + guide_h / 2))
# Outside the frame, inside the canvas: no shape there.
ex=$((guide_x + 4))
ey=$((guide_y + guide_h + 12))
# The red swatch: the reddest spot right of the canvas.
red=$(convert "$shot" -crop "$((1280 - guide_x - guide_w))x1024+$((guide_x + guide_w))+0" +repage -fuzz 6% \
    -fill white -opaque 'rgb(255,0,0)' -fill black +opaque white -format '%@' info:)
red_w=${red%%x*}
rest=${red#*x}
red_h=${rest%%+*}
rest=${rest#*+}
sx=$((guide_x + guide_w + ${rest%%+*} + 1))
sy=$((${rest#*+} + red_h / 2))
[ "$red_w" -gt 0 ] || { echo "no red swatch on the screen" >&2; exit 1; }

click() {
    DISPLAY=$display xdotool mousemove "$1" "$2" click 1
}
downs() { grep -c '^down$' "$input" || true; }
# A click, and the wait until the program took its press.
click_taken() {
    before=$(downs)
    click "$1" "$2"
    until [ "$(downs)" -gt "$before" ]; do sleep 0.005; done
}

floor=$(for i in $(seq "$tries"); do
    taps=$(keyups)
    start=$(now)
    settled "$taps"
done | median)

tap s
select_all=$(for i in $(seq "$tries"); do
    click_taken "$ex" "$ey"
    tap shift
    taps=$(keyups)
    start=$(now)
    DISPLAY=$display xdotool key ctrl+a
    settled $((taps + 2))
done | median)

tap k
select_shape=$(for i in $(seq "$tries"); do
    taps=$(keyups)
    start=$(now)
    click $((cx + i * 7)) $((cy + i * 5))
    settled "$taps"
done | median)

swatch=$(for i in $(seq "$tries"); do
    taps=$(keyups)
    start=$(now)
    click "$sx" "$sy"
    settled "$taps"
done | median)

tool=$(for i in $(seq "$tries"); do
    for key in t s; do
        taps=$(keyups)
        start=$(now)
        DISPLAY=$display xdotool key "$key"
        settled $((taps + 1))
    done
done | median)

echo "$shapes shapes, median of $tries: Select All $select_all s, a click with Select Shape $select_shape s," \
    "a swatch click $swatch s, a tool switch $tool s (two taps alone $floor s)"
