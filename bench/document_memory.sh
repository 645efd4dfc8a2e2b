#!/bin/sh
# The memory a large document holds and gives back, and how long its first undo takes:
#   bench/document_memory.sh BUILD_DIR [SHAPES] [SMALL] [TRIES]
# writes documents of SHAPES (default 30,000) and SMALL (default 1,000) blobs (blob_scene.h,
# through bench_open_document), opens the large one in celvane under an Xvfb of its own
# (editor_session.sh) and prints
#   - the program's resident memory CELVANE_BENCH_SETTLE seconds (default 15) after the
#     document was shown;
#   - the first Ctrl+Z since the opening, and the median of the TRIES (default 5) after it, each
#     undoing a drag of every point with Translate Points, timed from the key's sending to the
#     taking of a move sent right after it, and the processor time the program took meanwhile
#     (all its threads), which a busy machine stretches less;
#   - with CELVANE_BENCH_KEPT_DRAGS (default 0) drags of every point more, kept in the history,
#     the resident memory as long after File > Close has closed the large document, with none
#     open, and after File > Open has opened the small one in the same program, beside that of a
#     fresh program that opened only the small one.
# Run it as it stands and with MALLOC_ARENA_MAX=1, which the program inherits: the figures are
# the program's own, whatever number of heaps the C library keeps.
set -eu
. "$(dirname "$0")/editor_session.sh"
shapes=${2:-30000}
small=${3:-1000}
tries=${4:-5}
kept_drags=${CELVANE_BENCH_KEPT_DRAGS:-0}
settle_seconds=${CELVANE_BENCH_SETTLE:-15}
open_blobs "$1" "$shapes" ":$((330 + $$ % 100))"
small_doc="$work/small$small.vorn"
blobs_document "$build" "$small" "$small_doc"

mb() { echo "scale=1; $1 / 1024" | bc; }
# The resident memory once the shown document has had the settling time.
settled_rss() {
    settle
    sleep "$settle_seconds"
    rss
}

at_canvas_middle
rss_large=$(settled_rss)

tap ctrl+a
tap t
settle
: >"$work/undo"
: >"$work/undo_cpu"
hz=$(getconf CLK_TCK)
i=0
while [ "$i" -le "$tries" ]; do
    drag_once
    before_ticks=$(ticks "$app")
    key_time ctrl+z >>"$work/undo"
    echo "scale=2; ($(ticks "$app") - $before_ticks) / $hz" | bc >>"$work/undo_cpu"
    i=$((i + 1))
done
first_undo=$(head -n 1 "$work/undo")
later_undo=$(tail -n +2 "$work/undo" | median)
first_cpu=$(head -n 1 "$work/undo_cpu")
later_cpu=$(tail -n +2 "$work/undo_cpu" | median)

i=0
while [ "$i" -lt "$kept_drags" ]; do
    drag_once
    i=$((i + 1))
done

# File > Close asks about the drags, then leaves the window without a document, titled as the
# alert is.
close_document "$doc"
sleep "$settle_seconds"
rss_closed=$(rss)

open_document "$small_doc"
at_canvas_middle
rss_after=$(settled_rss)

# A fresh program, in a fresh home, on the small document alone.
kill "$app" "$server" 2>/dev/null || true
wait "$app" "$server" 2>/dev/null || true
rm -rf "$work/home" "$work/config"
start_editor "$build" "$small_doc" "$display"
at_canvas_middle
rss_fresh=$(settled_rss)

echo "${MALLOC_ARENA_MAX:+MALLOC_ARENA_MAX=$MALLOC_ARENA_MAX: }$shapes shapes:" \
    "resident memory $(mb "$rss_large") MB ${settle_seconds} s after the opening," \
    "first Ctrl+Z $first_undo s (processor $first_cpu s), later ones $later_undo s (processor $later_cpu s," \
    "median of $tries);" \
    "with $kept_drags drags kept, none open after it $(mb "$rss_closed") MB," \
    "$small shapes opened after it $(mb "$rss_after") MB, from a fresh start $(mb "$rss_fresh") MB" \
    "(x $(echo "scale=2; $rss_after / $rss_fresh" | bc))"
