#!/bin/sh
# The processor time the editor spends on Ctrl+S of a document of many shapes, for two builds
# side by side:
#   bench/save_work.sh OLD_BUILD NEW_BUILD [SHAPES] [ROUNDS]
# writes one document of SHAPES blobs (default 30,000; blob_scene.h, through the first build's
# bench_open_document), and ROUNDS times (default 5) opens a copy of it in each build in turn under
# an Xvfb of its own (editor_session.sh) and measures the processor time the program spent (all
# its threads) on Ctrl+S, until a move sent after the key is taken: the writing of the file and
# what a save adds to it (the look at the file it replaces, the record of what it wrote). Each
# session saves three times, the median kept. It prints the median of the rounds of each build
# with their lowest and highest, the ratio of the medians, and the load average before and after.
set -eu
. "$(dirname "$0")/editor_session.sh"
side_by_side "$1" "$2" "${3:-30000}"
rounds=${4:-5}

session() {
    label=$1
    rm -rf "$work/home" "$work/config"
    copy=$work/blobs$shapes.vorn
    cp "$doc" "$copy"
    CELVANE_BENCH_SETTINGS='"RecoveryCopySeconds" "0"' start_editor "$2" "$copy" "$display"
    at_canvas_middle
    settle
    : >"$work/save"
    for try in 1 2 3; do
        saved_at=$(stat -c %i.%Y.%s "$copy")
        t0=$(ticks "$app")
        key_time ctrl+s >/dev/null
        spent "$t0" >>"$work/save"
        [ "$(stat -c %i.%Y.%s "$copy")" != "$saved_at" ] || [ "$try" -gt 1 ] \
            || { echo "$label: Ctrl+S wrote nothing" >&2; exit 1; }
    done
    median <"$work/save" >>"$results/$label.save"
    stop_editor
}

each_round "$rounds"

echo "$shapes shapes, processor time of the program (all threads), median of $rounds rounds;" \
    "load average $load_before before, $(load) after"
echo "| action | $old_build | $new_build | new/old |"
echo "|---|---|---|---|"
table_row "Save (Ctrl+S)" save " s"
echo "  rounds: old $(sort -n "$results/old.save" | tr '\n' ' ')| new $(sort -n "$results/new.save" | tr '\n' ' ')"
