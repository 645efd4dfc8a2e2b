#!/bin/sh
# How long the editor stays deaf after its window shows, on a document of many shapes or layers:
#   bench/editor_answers.sh BUILD_DIR SHAPES
#   bench/editor_answers.sh BUILD_DIR LAYERS layers
# writes a document of that many blobs (blob_scene.h, through bench_open_document), or of that
# many empty top-level vector layers, opens it in celvane under an Xvfb of its own and, from the
# moment its window shows, moves the pointer over the window until it takes the moves as they
# come (it echoes every input it takes, CELVANE_INPUT_ECHO). CELVANE_ANSWERS_WRAP, when set, is
# put before the program's command (a profiler, say).
set -eu
build=$(cd "$1" && pwd)
count=$2
kind=${3:-shapes}
work=$(mktemp -d)
app=
server=
trap 'kill $app $server 2>/dev/null || true; rm -rf "$work"' EXIT
if [ "$kind" = layers ]; then
    name=layers$count
    doc="$work/$name.vorn"
    {
        printf 'application/x-vnd.qv_vorndoc\nversion 19\ndimensions 64 48\nframe_range 1 24\nfps 24\n'
        awk -v n="$count" 'BEGIN { for (i = 0; i < n; i++) printf "layer_type 1\n{\nname \"L%d\"\n}\n", i }'
    } >"$doc"
else
    name=blobs$count
    doc="$work/$name.vorn"
    CELVANE_OPEN_BLOBS_DOC="$doc" CELVANE_OPEN_BLOBS_COUNT="$count" \
        "$build/bench/bench_open_document" --benchmark_filter=Blobs >/dev/null
fi
display=:$((90 + $$ % 100))
Xvfb "$display" -screen 0 1280x1024x24 -nolisten tcp >/dev/null 2>&1 &
server=$!
sleep 1
mkdir -p "$work/home" "$work/config/Drelmor/Celvane Pomra"
printf '"VornVersion" "20090526"\n"WelcomeScreen" "FALSE"\n"LibraryWnd_Open" "FALSE"\n' \
    >"$work/config/Drelmor/Celvane Pomra/Celvane Pomra6.0.user.settings"
echo=$work/input.log
: >"$echo"
DISPLAY=$display HOME=$work/home XDG_CONFIG_HOME=$work/config SDL_AUDIODRIVER=dummy \
    CELVANE_INPUT_ECHO=$echo ${CELVANE_ANSWERS_WRAP:-} "$build/app/celvane" "$doc" >"$work/out.txt" 2>&1 &
app=$!
now() { date +%s.%N; }
title="$name.vorn - Celvane"
until DISPLAY=$display xdotool search --onlyvisible --name "^$title\$" >/dev/null 2>&1; do sleep 0.05; done
shown=$(now)
window=$(DISPLAY=$display xdotool search --onlyvisible --name "^$title\$" | head -1)
taken() { grep -c '^move$' "$echo" || true; }
# A move every 100 ms, each to another point; the program answers once it takes two moves in a
# row within 300 ms of their sending: the figure runs from the window showing to the first of
# them.
step=0
prompt=0
while [ "$prompt" -lt 2 ]; do
    step=$((step + 1))
    before=$(taken)
    sent=$(now)
    DISPLAY=$display xdotool mousemove --window "$window" $((300 + step % 40 * 5)) 300
    waited=0
    while [ "$(taken)" -le "$before" ] && [ "$waited" -lt 3 ]; do
        sleep 0.1
        waited=$((waited + 1))
    done
    if [ "$(taken)" -gt "$before" ]; then
        [ "$prompt" -eq 0 ] && answered=$sent
        prompt=$((prompt + 1))
    else
        prompt=0
    fi
done
echo "$count $kind: answers input $(echo "$answered - $shown" | bc) s after the window showed"
