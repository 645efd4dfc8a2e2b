#!/bin/sh
# How far the canvas falls behind a hand dragging with Translate Points, and how long an undo and
# a redo of that drag take, on a document of many shapes:
#   bench/drag_lag.sh BUILD_DIR SHAPES [TRIES]
# writes a document of that many blobs (blob_scene.h, through bench_open_document), opens it in
# celvane under an Xvfb of its own (editor_session.sh), selects every point and picks Translate Points. Each try then
# presses in the middle of the window and
#   - moves once and releases: "one motion step" runs from the taking of the move to the taking
#     of the release (the program takes it only once the move was handled and drawn);
#   - moves 30 times at 60 Hz and releases: "canvas behind" runs from the last move's sending to
#     the taking of the release;
# and then Ctrl+Z, Ctrl+Shift+Z and, once the history is undone, a Ctrl+Z with nothing left to
# undo are each timed from the key's sending to the taking of a one-pixel move sent right after.
# The program echoes every input it takes (CELVANE_INPUT_ECHO). It prints the median of TRIES
# (default 3) of each figure, the first try's Ctrl+Z alone (the first undo since the opening),
# the program's resident memory once it has opened the document and its growth per drag.
set -eu
. "$(dirname "$0")/editor_session.sh"
shapes=$2
tries=${3:-3}
open_blobs "$1" "$shapes" ":$((290 + $$ % 100))"
at_canvas_middle

# The program answers moves once the document is shown.
settle
tap ctrl+a
tap t
settle

: >"$work/step"
: >"$work/behind"
: >"$work/undo"
: >"$work/redo"
: >"$work/empty"
rss0=$(rss)
drags=0
i=0
while [ "$i" -lt "$tries" ]; do
    i=$((i + 1))
    press
    ups=$(count up)
    moves=$(count move)
    x mousemove $((cx + 5)) $((cy + 3))
    started=$(taken move "$moves")
    x mouseup 1
    done_at=$(taken up "$ups")
    echo "$done_at - $started" | bc >>"$work/step"
    settle

    press
    ups=$(count up)
    # Thirty moves 1/60 s apart, in one run of the sender.
    moves=""
    k=1
    while [ "$k" -le 30 ]; do
        moves="$moves mousemove $((cx - k * 4)) $((cy - k * 2)) sleep 0.0167"
        k=$((k + 1))
    done
    # shellcheck disable=SC2086
    x $moves
    sent=$(now)
    x mouseup 1
    done_at=$(taken up "$ups")
    echo "$done_at - $sent" | bc >>"$work/behind"
    settle
    drags=$((drags + 2))

    key_time ctrl+z >>"$work/undo"
    key_time ctrl+shift+z >>"$work/redo"
done
rss1=$(rss)
# Every level undone, then one undo more.
n=0
while [ "$n" -lt $((drags + 2)) ]; do
    key_time ctrl+z >/dev/null
    n=$((n + 1))
done
key_time ctrl+z >>"$work/empty"

echo "$shapes shapes, median of $tries:" \
    "one motion step $(median <"$work/step") s," \
    "canvas behind after 30 moves at 60 Hz $(median <"$work/behind") s," \
    "Ctrl+Z $(median <"$work/undo") s (the first $(head -n 1 "$work/undo") s)," \
    "Ctrl+Shift+Z $(median <"$work/redo") s," \
    "Ctrl+Z with nothing to undo $(median <"$work/empty") s," \
    "resident memory $(echo "scale=1; $rss0 / 1024" | bc) MB once opened," \
    "$(echo "scale=1; ($rss1 - $rss0) / 1024 / $drags" | bc) MB more per drag"
