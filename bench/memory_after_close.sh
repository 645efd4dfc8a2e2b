#!/bin/sh
# The memory a closed document leaves behind, for two builds side by side:
#   bench/memory_after_close.sh OLD_BUILD NEW_BUILD [SHAPES] [SMALL] [DRAGS]
# writes documents of SHAPES (default 30,000) and SMALL (default 1,000) blobs (blob_scene.h,
# through the first build's bench_open_document) and, for each build under an Xvfb of its own
# (editor_session.sh):
#   - starts the program on the large document, selects every point, picks Translate Points,
#     makes DRAGS (default 20) drags of every point, saves with Ctrl+S, closes with Ctrl+W and
#     opens the small document with Ctrl+O; reads the resident memory CELVANE_BENCH_SETTLE
#     seconds (default 15) after the small one is shown;
#   - starts the program afresh on the small document alone and reads its resident memory as
#     long after.
# It prints both figures of each build, their ratio, and the load average before and after.
# Recovery copies are on as a fresh home has them; CELVANE_BENCH_SETTINGS='"RecoveryCopySeconds" "0"'
# measures without them; CELVANE_BENCH_DISPLAY picks the X display (":5NN" unless set).
set -eu
. "$(dirname "$0")/editor_session.sh"
old_build=$(cd "$1" && pwd)
new_build=$(cd "$2" && pwd)
shapes=${3:-30000}
small=${4:-1000}
drags=${5:-20}
settle_seconds=${CELVANE_BENCH_SETTLE:-15}
display=${CELVANE_BENCH_DISPLAY:-":$((550 + $$ % 100))"}
work=$(mktemp -d)
docs=$(mktemp -d)
app=
server=
trap 'kill $app $server 2>/dev/null || true; rm -rf "$work" "$docs"' EXIT
large_doc="$docs/blobs$shapes.vorn"
small_doc="$docs/small$small.vorn"
blobs_document "$old_build" "$shapes" "$large_doc"
blobs_document "$old_build" "$small" "$small_doc"
load() { cut -d' ' -f1-3 /proc/loadavg; }
load_before=$(load)
mb() { echo "scale=1; $1 / 1024" | bc; }
settled_rss() {
    settle
    sleep "$settle_seconds"
    rss
}
stop_editor() {
    kill "$app" "$server" 2>/dev/null || true
    wait "$app" "$server" 2>/dev/null || true
    app=
    server=
}

# The resident memory (closed) of the small document opened after the large one was edited and
# closed.
after_close() {
    rm -rf "$work/home" "$work/config"
    copy=$work/blobs$shapes.vorn
    cp "$large_doc" "$copy"
    start_editor "$1" "$copy" "$display"
    at_canvas_middle
    settle
    tap ctrl+a
    tap t
    settle
    n=0
    while [ "$n" -lt "$drags" ]; do
        drag_once
        n=$((n + 1))
    done
    saved_at=$(stat -c %i.%Y "$copy")
    key_time ctrl+s >/dev/null
    [ "$(stat -c %i.%Y "$copy")" != "$saved_at" ] || { echo "Ctrl+S wrote nothing" >&2; exit 1; }
    # Saved, the document closes without a question and leaves the window untitled by it.
    close_document "$copy"
    open_document "$small_doc"
    at_canvas_middle
    closed=$(settled_rss)
    stop_editor
}

# The resident memory (alone) of a fresh program on the small document.
fresh() {
    rm -rf "$work/home" "$work/config"
    start_editor "$1" "$small_doc" "$display"
    at_canvas_middle
    alone=$(settled_rss)
    stop_editor
}

row() {
    after_close "$1"
    fresh "$1"
    echo "| $1 | $(mb "$closed") MB | $(mb "$alone") MB | $(echo "scale=2; $closed / $alone" | bc)x |"
}
echo "$small shapes opened after $shapes shapes were dragged $drags times, saved and closed," \
    "resident memory $settle_seconds s after the opening${CELVANE_BENCH_SETTINGS:+ ($CELVANE_BENCH_SETTINGS)}"
echo "| build | after the close | fresh start | ratio |"
echo "|---|---|---|---|"
row "$old_build"
row "$new_build"
echo "load average $load_before before, $(load) after"
