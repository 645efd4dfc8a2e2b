#!/bin/sh
# What opening a document of many layers costs in the program, beside what reading it costs, for
# two builds side by side:
#   bench/open_in_window.sh OLD_BUILD NEW_BUILD [TRIES]
# The documents are bench_many_layers' (10,000 top-level vector layers, and as many as make
# 100 MB), made by NEW_BUILD's. Each build's celvane opens each under an Xvfb of its own
# (editor_session.sh) from the command line; once its window shows, the program's processor
# time is read when it has stayed the same for two seconds (the panels filled and the first
# picture drawn). The same start on a document of one layer is taken off, so the figure is what
# the document's opening costs: it is printed beside the processor time bench_many_layers spends
# reading the document as the program does (median of TRIES, default 3), with the load average.
set -eu
. "$(dirname "$0")/editor_session.sh"
tries=${3:-3}
side_by_side "$1" "$2" 1
docs=$results/docs
mkdir -p "$docs"
CELVANE_MANY_LAYERS_KEEP=$docs "$new_build/bench/bench_many_layers" \
    --benchmark_filter='BM_OpenManyLayers' --benchmark_format=csv >"$results/read.csv" 2>/dev/null
# A document of one layer: the thousand's with its first layer alone (a layer's record ends at the
# first brace that starts a line).
one=$docs/one.celv
awk 'state == 0 { print; if ($0 ~ /^layer_type 1/) state = 1; next }
     state == 1 { print; if ($0 ~ /^}\r?$/) state = 2; next }
     state == 2 { if ($0 ~ /^layer_type 1/) state = 3; else { print; state = 4 }; next }
     state == 3 { if ($0 ~ /^}\r?$/) state = 2; next }
     { print }' "$docs/layers-1000.celv" >"$one"
# The processor time of reading, in seconds, from bench_many_layers' line for that argument.
reading() { grep "BM_OpenManyLayers/$1/" "$results/read.csv" | cut -d, -f4 | awk '{ printf "%.2f", $1 / 1000 }'; }

# The program's processor seconds once it has opened the document and gone quiet.
opened() {
    start_editor "$1" "$2" "$display"
    last=-1
    same=0
    looks=0
    # Two seconds without a tick, a few minutes at most.
    while [ "$same" -lt 4 ] && [ "$looks" -lt 600 ]; do
        t=$(ticks "$app")
        if [ "$t" = "$last" ]; then same=$((same + 1)); else same=0; fi
        last=$t
        looks=$((looks + 1))
        sleep 0.5
    done
    echo "scale=2; $last / $hz" | bc
    kill "$app" "$server" 2>/dev/null || true
    wait "$app" "$server" 2>/dev/null || true
    app=
    server=
    rm -rf "$work/home" "$work/config"
}
medianof() {
    i=0
    while [ "$i" -lt "$tries" ]; do
        opened "$1" "$2"
        i=$((i + 1))
    done | median
}

echo "Opening against reading, processor seconds (median of $tries); load average $load_before before"
echo "| document | reading | build | start with it | start with one layer | opening |"
echo "|---|---|---|---|---|---|"
for size in 10000 100MB; do
    arg=$size
    [ "$size" = 100MB ] && arg=-100
    for build in "$old_build" "$new_build"; do
        base=$(medianof "$build" "$one")
        with=$(medianof "$build" "$docs/layers-$size.celv")
        echo "| $size layers | $(reading "$arg") | $build | $with | $base | $(echo "$with - $base" | bc) |"
    done
done
echo "load average after: $(load)"
