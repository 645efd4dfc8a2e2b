#!/bin/sh
# How long the program takes to end at the system's request (SIGTERM) while the recovery copy of a
# large changed document is being written, and the processor time it spends meanwhile, for two
# builds side by side:
#   bench/quit_while_copying.sh OLD_BUILD NEW_BUILD [SHAPES] [TRIES]
# Each build opens a document of SHAPES blobs (default 30,000, a file of about 70 MB;
# blob_scene.h) under an Xvfb of its own (editor_session.sh), copies every 2 seconds, every point
# selected under Translate Points; a drag changes it, and once that change's copy is being written
# (its hidden file shows in the folder of copies) the signal is sent. It prints the median of TRIES
# (default 3) of the seconds from the signal to the program's end and of its processor seconds
# over the same, whether a copy holding the change was left, and the load average before and
# after. CELVANE_BENCH_BUSY=N runs N busy loops beside each session (0 by default).
set -eu
. "$(dirname "$0")/editor_session.sh"
side_by_side "$1" "$2" "${3:-30000}"
tries=${4:-3}
busy=
trap 'kill $busy $app $server 2>/dev/null || true; rm -rf "$work" "$results"' EXIT
loops=${CELVANE_BENCH_BUSY:-0}
copies="$work/config/Drelmor/Celvane Pomra/Recovered"
writing() { ls -a "$copies" 2>/dev/null | grep -q '\.tmp$'; }

# One try: LABEL BUILD appends the seconds to $results/LABEL.end and the processor seconds to
# $results/LABEL.cpu.
session() {
    rm -rf "$work/home" "$work/config"
    cp "$doc" "$work/blobs$shapes.vorn"
    CELVANE_BENCH_SETTINGS='"RecoveryCopySeconds" "2"' start_editor "$2" "$work/blobs$shapes.vorn" "$display"
    at_canvas_middle
    settle
    tap ctrl+a
    tap t
    settle
    drag_once
    waited=0
    until writing; do
        sleep 0.01
        waited=$((waited + 1))
        [ "$waited" -lt 30000 ] || { echo "$1: no copy was written" >&2; exit 1; }
    done
    start_busy_loops "$loops"
    t0=$(ticks "$app")
    start=$(now)
    kill -TERM "$app"
    # The ticks of a process that has ended are gone with it: the last ones read before.
    last=$t0
    while kill -0 "$app" 2>/dev/null; do
        last=$(ticks "$app" 2>/dev/null || echo "$last")
        sleep 0.05
    done
    echo "$(now) - $start" | bc >>"$results/$1.end"
    echo "scale=2; ($last - $t0) / $hz" | bc >>"$results/$1.cpu"
    if ls "$copies" 2>/dev/null | grep -q '\.note$'; then echo kept >>"$results/$1.kept"; else echo lost >>"$results/$1.kept"; fi
    [ -n "$busy" ] && kill $busy 2>/dev/null || true
    busy=
    wait "$app" 2>/dev/null || true
    kill "$server" 2>/dev/null || true
    wait "$server" 2>/dev/null || true
    app=
    server=
}

each_round "$tries"
echo "$shapes shapes, SIGTERM while the copy is written, $loops busy loops beside, median of $tries;" \
    "load average $load_before before, $(load) after"
echo "| figure | $old_build | $new_build | new/old |"
echo "|---|---|---|---|"
table_row "signal to the end" end " s"
table_row "program's processor time" cpu " s"
echo "copies left: old $(sort "$results/old.kept" | uniq -c | tr '\n' ' '), new $(sort "$results/new.kept" | uniq -c | tr '\n' ' ')"
