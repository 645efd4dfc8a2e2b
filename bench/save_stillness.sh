#!/bin/sh
# How Ctrl+S of a large document looks from outside, for two builds side by side:
#   bench/save_stillness.sh OLD_BUILD NEW_BUILD [SHAPES] [ROUNDS] [touched]
# writes one document of SHAPES blobs (default 43,000, about 100 MB; blob_scene.h, through the first build's
# bench_open_document), and ROUNDS times (default 3) opens a copy of it in each build in turn under
# an Xvfb of its own (editor_session.sh), presses Ctrl+S and, until the file is in its place,
# takes screenshots one after the other: it prints the longest stretch the screen went without a
# change (from the key), the seconds until the file was in its place and the program took a move
# sent after it, and the program's processor time (all its threads) over the same span. With
# `touched`, the file's times are renewed before the key (its bytes stay): the save cannot take the
# file for the one it read without reading it. The medians of the rounds of each build, with their
# lowest and highest, the ratio of the medians, and the load average before and after.
set -eu
. "$(dirname "$0")/editor_session.sh"
CELVANE_BENCH_SCREEN=${CELVANE_BENCH_SCREEN:-1280x800x24}
side_by_side "$1" "$2" "${3:-43000}"
rounds=${4:-3}
mode=${5:-}
echo "document: $(stat -c %s "$doc") bytes" >&2

shot() { DISPLAY=$display import -window root rgb:- 2>/dev/null | md5sum | cut -d' ' -f1; }
stamp() { stat -c '%i %z %s' "$1"; }

session() {
    label=$1
    rm -rf "$work/home" "$work/config"
    copy=$work/large.vorn
    cp "$doc" "$copy"
    # Older than any file system's clock grain by the time the document is open.
    touch -d '-1 minute' "$copy"
    CELVANE_BENCH_SETTINGS='"RecoveryCopySeconds" "0"' start_editor "$2" "$copy" "$display"
    at_canvas_middle
    settle
    [ "$mode" != touched ] || touch "$copy"
    saved_at=$(stamp "$copy")
    before=$(shot)
    t0=$(ticks "$app")
    moves=$(count move)
    sent=$(now)
    x key ctrl+s mousemove $cx $((cy + 1))
    changed_at=$sent
    longest=0
    while [ "$(stamp "$copy")" = "$saved_at" ]; do
        seen=$(shot)
        at=$(now)
        if [ "$seen" != "$before" ]; then
            before=$seen
            changed_at=$at
        fi
        longest=$(echo "if ($at - $changed_at > $longest) $at - $changed_at else $longest" | bc)
    done
    done_at=$(taken move "$moves")
    spent "$t0" >>"$results/$label.cpu"
    echo "$done_at - $sent" | bc >>"$results/$label.wall"
    echo "$longest" >>"$results/$label.still"
    stop_editor
}

each_round "$rounds"

echo "$shapes shapes ($(stat -c %s "$doc") bytes${mode:+, file touched before the key}), median of $rounds rounds;" \
    "load average $load_before before, $(load) after"
echo "| Ctrl+S | $old_build | $new_build | new/old |"
echo "|---|---|---|---|"
table_row "longest still screen" still " s"
table_row "until saved and answering (wall)" wall " s"
table_row "processor time (all threads)" cpu " s"
