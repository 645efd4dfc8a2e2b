#!/bin/sh
# How long the editor stays deaf after its window shows, on a document of many shapes:
#   bench/editor_answers.sh BUILD_DIR SHAPES
# writes a document of that many blobs (blob_scene.h, through bench_open_document), opens it in
# celvane under an Xvfb of its own and, from the moment its window shows, moves the pointer over
# the window every 100 ms until the program has taken a move (it echoes every input it takes,
# CELVANE_INPUT_ECHO): the seconds until then are the figure. A second move must then be taken
# within a second, so that a program that took one input between two long jobs does not count.
set -eu
build=$(cd "$1" && pwd)
shapes=$2
work=$(mktemp -d)
trap 'kill $app $server 2>/dev/null || true; rm -rf "$work"' EXIT
doc="$work/blobs$shapes.vorn"
CELVANE_OPEN_BLOBS_DOC="$doc" CELVANE_OPEN_BLOBS_COUNT="$shapes" \
    "$build/bench/bench_open_document" --benchmark_filter=Blobs >/dev/null
display=:$((90 + $$ % 100))
Xvfb "$display" -screen 0 1280x1024x24 -nolisten tcp >/dev/null 2>&1 &
server=$!
sleep 1
mkdir -p "$work/home" "$work/config/Drelmor/Celvane Pomra"
printf '"VornVersion" "20090526"\n"WelcomeScreen" "FALSE"\n"LibraryWnd_Open" "FALSE"\n' \
    >"$work/config/Drelmor/Celvane Pomra/Celvane Pomra6.0.user.settings"
echo=$work/input.log
: >"$echo"
DISPLAY=$display HOME=$work/home XDG_CONFIG_HOME=$work/config SDL_AUDIODRIVER=dummy \
    CELVANE_INPUT_ECHO=$echo "$build/app/celvane" "$doc" >"$work/out.txt" 2>&1 &
app=$!
now() { date +%s.%N; }
title="blobs$shapes.vorn - Celvane"
until DISPLAY=$display xdotool search --onlyvisible --name "^$title\$" >/dev/null 2>&1; do sleep 0.05; done
shown=$(now)
window=$(DISPLAY=$display xdotool search --onlyvisible --name "^$title\$" | head -1)
taken() { grep -c '^move$' "$echo" || true; }
step=0
while [ "$(taken)" -eq 0 ]; do
    step=$((step + 1))
    DISPLAY=$display xdotool mousemove --window "$window" $((300 + step % 2 * 20)) 300
    sleep 0.1
done
answered=$(now)
before=$(taken)
DISPLAY=$display xdotool mousemove --window "$window" 500 500
sleep 1
again=$(taken)
echo "$shapes shapes: the first input taken $(echo "$answered - $shown" | bc) s after the window showed;" \
    "$( [ "$again" -gt "$before" ] && echo "the next within a second" || echo "the next NOT within a second")"
