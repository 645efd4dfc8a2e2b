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
# The swatch is found by the Style panel's red on a screenshot, as the first-animation scenario
# finds it.
set -eu
. "$(dirname "$0")/editor_session.sh"
shapes=$2
tries=${3:-3}
# The clicks below are placed for the panels of this screen.
CELVANE_BENCH_SCREEN=1280x1024x24
open_blobs "$1" "$shapes" ":$((150 + $$ % 100))"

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
# The canvas of a fresh home at 1280 x 1024 spans about 112..1046 by 76..740: a click in its
# middle lands on shapes, one in its lower left corner, outside the frame, on none.
cx=580
cy=410
ex=130
ey=725
# The red swatch: the reddest spot of the panels right of the canvas.
red=$(convert "$shot" -crop 230x1024+1050+0 +repage -fuzz 6% \
    -fill white -opaque 'rgb(255,0,0)' -fill black +opaque white -format '%@' info:)
red_w=${red%%x*}
rest=${red#*x}
red_h=${rest%%+*}
rest=${rest#*+}
sx=$((1050 + ${rest%%+*} + 1))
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
