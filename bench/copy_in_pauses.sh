#!/bin/sh
# How long after the first of a run of drags the recovery copy is on disk when the user pauses
# only briefly between them, for two builds side by side:
#   bench/copy_in_pauses.sh OLD_BUILD NEW_BUILD [SHAPES] [SECONDS] [LONGEST_PAUSE]
# Each build opens a document of SHAPES blobs (default 30,000; blob_scene.h) under an Xvfb of its
# own (editor_session.sh), copies every 30 seconds, every point selected under Translate Points,
# and drags (a press, a 5-pixel move, the release, until taken) with pauses of 0.5 to
# LONGEST_PAUSE seconds (default 4; the same pseudo-random ones for both) until the copy's note is in the folder of copies or
# SECONDS (default 150) have passed. It prints the seconds from the first drag to the note, the
# program's processor seconds over the same, and the drags made meanwhile, with the load average
# before and after.
# CELVANE_BENCH_BUSY=N runs N busy loops beside each session (as a render or a build would); by
# default twice the processors, which with the program's own threads makes a machine about three
# times busier than them (0 for a quiet one).
set -eu
. "$(dirname "$0")/editor_session.sh"
side_by_side "$1" "$2" "${3:-30000}"
busy=
trap 'kill $busy $app $server 2>/dev/null || true; rm -rf "$work" "$results"' EXIT
limit=${4:-150}
longest=${5:-4}
loops=${CELVANE_BENCH_BUSY:-$((2 * $(nproc)))}
copies="$work/config/Drelmor/Celvane Pomra/Recovered"
kept() { ls "$copies" 2>/dev/null | grep -q '\.note$'; }

session() {
    rm -rf "$work/home" "$work/config"
    cp "$doc" "$work/blobs$shapes.vorn"
    CELVANE_BENCH_SETTINGS='"RecoveryCopySeconds" "30"' start_editor "$2" "$work/blobs$shapes.vorn" "$display"
    at_canvas_middle
    settle
    start_busy_loops "$loops"
    tap ctrl+a
    tap t
    settle
    start=$(now)
    cpu=$(ticks "$app")
    drags=0
    pause=1
    while ! kept; do
        elapsed=$(echo "$(now) - $start" | bc)
        [ "$(echo "$elapsed > $limit" | bc)" = 1 ] && break
        drag_once
        drags=$((drags + 1))
        # The same pauses for both builds, from a fixed sequence; the copy is looked for meanwhile.
        pause=$(awk -v n="$drags" -v l="$longest" 'BEGIN { srand(n); printf "%d", 10 * (0.5 + (l - 0.5) * rand()) }')
        while [ "$pause" -gt 0 ] && ! kept; do
            sleep 0.1
            pause=$((pause - 1))
        done
    done
    if kept; then
        echo "| $2 | $(echo "$(now) - $start" | bc | cut -c1-6) s | $(spent "$cpu") s | $drags | $(load) |"
    else
        echo "| $2 | none in $limit s | $(spent "$cpu") s | $drags | $(load) |"
    fi
    [ -n "$busy" ] && kill $busy 2>/dev/null || true
    kill "$app" "$server" 2>/dev/null || true
    wait "$app" "$server" 2>/dev/null || true
    app=
    server=
}

echo "$shapes shapes, copies every 30 s, drags with pauses of 0.5-$longest s, $loops busy loops beside; load average $load_before before"
echo "| build | first drag to the copy on disk | program's processor time | drags meanwhile | load average at the end |"
echo "|---|---|---|---|---|"
session old "$old_build"
session new "$new_build"
echo "load average after: $(load)"
