#!/bin/sh
# Playback of a document of many shapes in the program:
#   bench/playback_rate.sh BUILD_DIR SHAPES [SECONDS]
# writes a document of that many blobs (blob_scene.h, through bench_open_document: 24 frames at
# 24 fps), opens it in celvane under an Xvfb of its own, steps to frame 1 and taps the space bar
# to play. After a second of playing it watches SECONDS (default 10) more and prints the frames
# shown per second (CELVANE_FRAME_ECHO), the rate playback itself measured, the pushes to the
# screen per shown frame, and the processor time of the program (and of the X server) as a share
# of one core (/proc/PID/stat, all threads).
set -eu
. "$(dirname "$0")/editor_session.sh"
shapes=$2
seconds=${3:-10}
open_blobs "$1" "$shapes" ":$((190 + $$ % 100))"

tap Right
tap space
until [ -s "$frames" ]; do sleep 0.1; done
sleep 1

# The processor time of the program, and of the X server that takes its pushes.
shown() { wc -l <"$frames"; }
pushes() { tail -n 1 "$frames" | awk '{ print $3 }'; }
t0=$(now); c0=$(ticks $app); x0=$(ticks $server); f0=$(shown); p0=$(pushes)
sleep "$seconds"
t1=$(now); c1=$(ticks $app); x1=$(ticks $server); f1=$(shown); p1=$(pushes)
rate=$(tail -n 1 "$frames" | awk '{ print $2 }')
hz=$(getconf CLK_TCK)
echo "$shapes shapes, ${seconds} s of playback:" \
    "$(echo "scale=1; ($f1 - $f0) / ($t1 - $t0)" | bc) frames shown per second," \
    "measured rate $rate fps," \
    "$(echo "scale=2; ($p1 - $p0) / ($f1 - $f0)" | bc) pushes per shown frame," \
    "CPU $(echo "scale=1; 100 * ($c1 - $c0) / $hz / ($t1 - $t0)" | bc) % of one core" \
    "(X server $(echo "scale=1; 100 * ($x1 - $x0) / $hz / ($t1 - $t0)" | bc) %)"
