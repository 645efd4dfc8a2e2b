#!/bin/sh
# The processor time the editor spends on each action on a document of many shapes, for two
# builds side by side:
#   bench/action_work.sh OLD_BUILD NEW_BUILD [SHAPES] [ROUNDS]
# writes one document of SHAPES blobs (default 30,000; blob_scene.h, through the first build's
# bench_open_document), and ROUNDS times (default 5: one build's rounds differ by tenths of a
# second on a busy machine) opens it in each build in turn under an
# Xvfb of its own (editor_session.sh), selects every point, picks Translate Points and measures
# the processor time the program spent (all its threads) on
#   - one motion step: a press, one 5-pixel move and the release, until the release is taken;
#   - a drag of every point: 30 moves at 60 Hz and the release, until the release is taken;
#   - Ctrl+Z of that drag and Ctrl+Shift+Z after it, until a move sent after the key is taken;
#     these three each tried three times, the median kept;
#   - the writing of the document by Ctrl+S (over a copy of its own), which Save As does under
#     a new name, until a move sent after the key is taken;
# and counts the levels the undo history keeps after 20 more one-step drags: the Ctrl+Z that
# change the canvas's picture. It prints, for each action, the median of the rounds of each
# build with their lowest and highest, the ratio of the medians, each round's figures, and the
# load average before and after.
set -eu
. "$(dirname "$0")/editor_session.sh"
# The ticks that `spent` counts from are kept in t0: the session helpers use `before` for counts
# of their own.
side_by_side "$1" "$2" "${3:-30000}"
rounds=${4:-5}

# A signature of the canvas's middle as shown now, once whatever was sent has been taken.
canvas_picture() {
    settle
    sleep 0.3
    DISPLAY=$display import -window root png:- 2>/dev/null \
        | convert png:- -crop 600x400+$((cx - 300))+$((cy - 200)) +repage -format '%#' info:
}

# One session of the build: appends a figure per action to $results/LABEL.ACTION.
session() {
    label=$1
    rm -rf "$work/home" "$work/config"
    # A copy of its own, which the session's save writes over.
    copy=$work/blobs$shapes.vorn
    cp "$doc" "$copy"
    start_editor "$2" "$copy" "$display"
    at_canvas_middle
    settle
    tap ctrl+a
    tap t
    settle
    : >"$work/step"
    : >"$work/drag"
    : >"$work/undo"
    : >"$work/redo"
    for try in 1 2 3; do
        t0=$(ticks "$app")
        drag_once
        spent "$t0" >>"$work/step"

        t0=$(ticks "$app")
        press
        ups=$(count up)
        moves=""
        k=1
        while [ "$k" -le 30 ]; do
            moves="$moves mousemove $((cx - k * 4)) $((cy - k * 2)) sleep 0.0167"
            k=$((k + 1))
        done
        # shellcheck disable=SC2086
        x $moves mouseup 1
        taken up "$ups" >/dev/null
        spent "$t0" >>"$work/drag"
        settle

        t0=$(ticks "$app")
        key_time ctrl+z >/dev/null
        spent "$t0" >>"$work/undo"
        t0=$(ticks "$app")
        key_time ctrl+shift+z >/dev/null
        spent "$t0" >>"$work/redo"
    done
    for action in step drag undo redo; do
        median <"$work/$action" >>"$results/$label.$action"
    done

    # Ctrl+S writes the document over its copy as Save As writes it under a new name.
    saved_at=$(stat -c %i.%Y "$copy")
    t0=$(ticks "$app")
    key_time ctrl+s >/dev/null
    spent "$t0" >>"$results/$label.save"
    [ "$(stat -c %i.%Y "$copy")" != "$saved_at" ] || { echo "$label: Ctrl+S wrote nothing" >&2; exit 1; }

    n=0
    while [ "$n" -lt 20 ]; do
        drag_once
        n=$((n + 1))
    done
    levels=0
    shown=$(canvas_picture)
    while [ "$levels" -lt 40 ]; do
        key_time ctrl+z >/dev/null
        now_shown=$(canvas_picture)
        if [ "$now_shown" = "$shown" ]; then
            # A picture drawn late is no level missing.
            sleep 1
            now_shown=$(canvas_picture)
            [ "$now_shown" = "$shown" ] && break
        fi
        shown=$now_shown
        levels=$((levels + 1))
    done
    echo "$levels" >>"$results/$label.levels"

    stop_editor
}

each_round "$rounds"

range() { sort -n "$1" | tr '\n' ' '; }
echo "$shapes shapes, processor time of the program (all threads), median of $rounds rounds;" \
    "load average $load_before before, $(load) after"
echo "| action | $old_build | $new_build | new/old |"
echo "|---|---|---|---|"
table_row "Ctrl+Z" undo " s"
table_row "Ctrl+Shift+Z" redo " s"
table_row "one motion step (press, one 5-px move)" step " s"
table_row "drag of every point (30 moves)" drag " s"
table_row "Save (Ctrl+S, the writing Save As does)" save " s"
table_row "undo levels kept after 20 drags" levels
for action in undo redo step drag save levels; do
    echo "  $action rounds: old $(range "$results/old.$action")| new $(range "$results/new.$action")"
done
