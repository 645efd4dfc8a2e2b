#!/bin/sh
# The processor time the program spends on one motion step (a press, one 5-pixel move and the
# release, until the release is taken) on a document of SHAPES blobs, every point selected under
# Translate Points, for two builds side by side:
#   bench/copy_meets_step.sh OLD_BUILD NEW_BUILD [SHAPES] [TRIES]
# with recovery copies off, and meeting a copy: copies every 2 seconds, the step sent once a drag
# before it has made a copy due and that copy's file is being written (its hidden file shows in
# the folder of copies), and the copy let end before the next try. Each build opens the document
# (default 30,000 blobs; blob_scene.h) once per setting under an Xvfb of its own
# (editor_session.sh) and tries TRIES times (default 3); it prints the median of each, the ratio
# of meeting to off, and the load average before and after. CELVANE_BENCH_BUSY=N runs N busy loops
# beside each session (0 by default), as a render or a build would.
set -eu
. "$(dirname "$0")/editor_session.sh"
side_by_side "$1" "$2" "${3:-30000}"
tries=${4:-3}
loops=${CELVANE_BENCH_BUSY:-0}
busy=
trap 'kill $busy $app $server 2>/dev/null || true; rm -rf "$work" "$results"' EXIT
copies="$work/config/Drelmor/Celvane Pomra/Recovered"
writing() { ls -a "$copies" 2>/dev/null | grep -q '\.tmp$'; }

# One session: LABEL BUILD SECONDS appends the median step to $results/LABEL.
session() {
    rm -rf "$work/home" "$work/config"
    cp "$doc" "$work/blobs$shapes.vorn"
    CELVANE_BENCH_SETTINGS="\"RecoveryCopySeconds\" \"$3\"" start_editor "$2" "$work/blobs$shapes.vorn" "$display"
    at_canvas_middle
    settle
    tap ctrl+a
    tap t
    settle
    start_busy_loops "$loops"
    : >"$work/steps"
    n=0
    while [ "$n" -lt "$tries" ]; do
        if [ "$3" != 0 ]; then
            # A change, then the wait, hands off, until its copy is being written.
            drag_once
            waited=0
            until writing; do
                sleep 0.01
                waited=$((waited + 1))
                [ "$waited" -lt 12000 ] || { echo "$1: no copy was written" >&2; exit 1; }
            done
        fi
        t0=$(ticks "$app")
        drag_once
        spent "$t0" >>"$work/steps"
        while writing; do sleep 0.05; done
        n=$((n + 1))
    done
    median <"$work/steps" >>"$results/$1"
    echo "  $1: $(sort -n "$work/steps" | tr '\n' ' ')" >>"$results/rounds"
    [ -n "$busy" ] && kill $busy 2>/dev/null || true
    busy=
    kill "$app" "$server" 2>/dev/null || true
    wait "$app" "$server" 2>/dev/null || true
    app=
    server=
}

session old.off "$old_build" 0
session old.copy "$old_build" 2
session new.off "$new_build" 0
session new.copy "$new_build" 2

ratio() { echo "scale=2; $(cat "$results/$1") / $(cat "$results/$2")" | bc 2>/dev/null || echo -; }
echo "$shapes shapes, processor time of the program (all threads) for one motion step, median of" \
    "$tries, $loops busy loops beside; load average $load_before before, $(load) after"
echo "| build | copies off | meeting a copy | meeting/off |"
echo "|---|---|---|---|"
echo "| $old_build | $(cat "$results/old.off") s | $(cat "$results/old.copy") s | $(ratio old.copy old.off)x |"
echo "| $new_build | $(cat "$results/new.off") s | $(cat "$results/new.copy") s | $(ratio new.copy new.off)x |"
cat "$results/rounds"
