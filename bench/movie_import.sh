#!/bin/sh
# Opening a document that holds a long movie, against ffprobe counting the same movie's pictures:
#   bench/movie_import.sh BUILD_DIR [MOVIE...]
# Without movies given, three are made by ffmpeg's test sources, each of CELVANE_MOVIE_SECONDS
# (600 unless set) of 720p with sound: MPEG-2 in a transport stream and in a program stream, and
# MPEG-4 part 2 with B-frames in an AVI file (named .mpg and .avi: the program takes movies by
# their names). The making takes minutes; CELVANE_MOVIE_KEEP names a folder to keep them in and
# to take them from next time. Each document is opened in celvane under an Xvfb of its own; from
# the moment its window shows, the pointer moves over it every 100 ms and each move is timed
# from its sending until the program takes it (CELVANE_INPUT_ECHO). Printed per movie: the longest the window did
# not answer, the time to the first picture on the canvas (the canvas centre no longer its empty
# colour) and to the full count (CELVANE_MOVIE_ECHO), each from the window showing, with the
# processor time the program spent until the count (all its threads); and the wall and
# processor time `ffprobe -count_frames` takes on the file; and, in that time, the longest the
# interface thread went without looking at its events by its own processor time
# (CELVANE_QUEUE_ECHO: what the program itself kept the window from answering, however busy the
# machine), with what the pump had handed out before it and the clock's time of that stretch.
# The load average is printed first: compare builds at the same load. With CELVANE_MOVIE_WAY=open
# each movie is opened itself, as File > Open opens a movie into a document made around it,
# instead of a document holding it; with CELVANE_MOVIE_WAY=import it comes into a new document
# through File > Import > Movie... and its chooser, and the times run from the chooser's Return.
set -eu
. "$(dirname "$0")/editor_session.sh"
build=$(cd "$1" && pwd)
shift
base=$(mktemp -d)
app=
server=
trap 'kill $app $server 2>/dev/null || true; rm -rf "$base"' EXIT
seconds=${CELVANE_MOVIE_SECONDS:-600}
keep=${CELVANE_MOVIE_KEEP:-$base}
mkdir -p "$keep"

# make NAME FFMPEG-ARGUMENTS...: the movie of that name in the keeping folder, made when missing.
make_movie() {
    target=$keep/$1
    shift
    if [ ! -s "$target" ]; then
        ffmpeg -nostdin -v error -y -f lavfi -i testsrc=size=1280x720:rate=25 \
            -f lavfi -i sine=frequency=440:sample_rate=48000 -t "$seconds" "$@" "$target"
    fi
    echo "$target"
}

if [ $# -eq 0 ]; then
    set -- \
        "$(make_movie transport.mpg -c:v mpeg2video -q:v 4 -g 12 -bf 2 -c:a mp2 -b:a 192k -f mpegts)" \
        "$(make_movie program.mpg -c:v mpeg2video -q:v 4 -g 12 -bf 2 -c:a mp2 -b:a 192k -f mpeg)" \
        "$(make_movie mpeg4.avi -c:v mpeg4 -q:v 4 -g 12 -bf 2 -c:a mp3 -b:a 192k -f avi)"
fi

# The processor seconds a process has spent so far, all its threads.
cpu_of() {
    awk -v hz="$(getconf CLK_TCK)" '{ printf "%.2f", ($14 + $15) / hz }' "/proc/$1/stat"
}

# The canvas shows a picture of the test source where it has a strong colour: the empty canvas
# and its frame are greys. Only that pixel is asked of the server: a grab of the whole screen
# (ImageMagick's import) holds the X server for hundreds of milliseconds on a busy machine, and
# the program, whose every drawing waits for the server, would be measured as not answering.
# The system's Python, without its site packages: it starts fastest.
pixel() {
    DISPLAY=$display /usr/bin/python3 -I -S -c '
import ctypes, sys
x = ctypes.CDLL("libX11.so.6")
x.XOpenDisplay.restype = ctypes.c_void_p
x.XOpenDisplay.argtypes = [ctypes.c_char_p]
x.XDefaultRootWindow.restype = ctypes.c_ulong
x.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
x.XGetImage.restype = ctypes.c_void_p
x.XGetImage.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_int, ctypes.c_uint,
                        ctypes.c_uint, ctypes.c_ulong, ctypes.c_int]
x.XGetPixel.restype = ctypes.c_ulong
x.XGetPixel.argtypes = [ctypes.c_void_p, ctypes.c_int, ctypes.c_int]
d = x.XOpenDisplay(None)
image = x.XGetImage(d, x.XDefaultRootWindow(d), int(sys.argv[1]), int(sys.argv[2]), 1, 1, 0xFFFFFFFF, 2)
p = x.XGetPixel(image, 0, 0) if image else 0
print(p >> 16 & 255, p >> 8 & 255, p & 255)
' "$1" "$2" 2>/dev/null
}
coloured() {
    pixel 700 300 \
        | awk '{ lo = $1; hi = $1; for (i = 2; i <= 3; i++) { if ($i < lo) lo = $i; if ($i > hi) hi = $i }
                 exit !(hi - lo > 60) }'
}
# True once the program has echoed a move it took since the last call: read by the shell itself
# from the echo file held open on descriptor 3, so that the waiting starts no process but the
# sleep between looks (on a busy machine each process started costs more than the program does).
move_taken() {
    while read -r line <&3; do
        [ "$line" = move ] && return 0
    done
    return 1
}

# File > Import > Movie... in the window shown, the movie given to the chooser; prints the time
# of the chooser's Return. The menus stand where the program's menu font puts them on the
# scenarios' screen: the Import submenu heads with the import commands when the application
# folder has no library. A click the program was not ready for is tried again.
import_by_menu() {
    eval "$(DISPLAY=$display xdotool getwindowgeometry --shell "$window")"
    while ! has_window "Select Movie"; do
        DISPLAY=$display xdotool mousemove $((X + 15)) $((Y + 10)) click 1
        sleep 0.3
        DISPLAY=$display xdotool mousemove $((X + 50)) $((Y + 175))
        sleep 0.5
        DISPLAY=$display xdotool mousemove $((X + 300)) $((Y + 175)) mousemove $((X + 312)) $((Y + 206))
        sleep 0.3
        DISPLAY=$display xdotool click 1
        for _ in 1 2 3 4 5 6 7 8 9 10; do
            has_window "Select Movie" && break
            sleep 0.2
        done
        has_window "Select Movie" || DISPLAY=$display xdotool key Escape
    done
    focus "Select Movie"
    tap ctrl+a
    type_text "$1"
    # The chooser closes on the key's press.
    DISPLAY=$display xdotool key Return
    now
}

measure() {
    movie=$(cd "$(dirname "$1")" && pwd)/$(basename "$1")
    work=$base/run
    rm -rf "$work"
    mkdir -p "$work"
    probe0=$(now)
    /usr/bin/time -f '%U %S' -o "$work/probe.time" ffprobe -v quiet -select_streams v:0 -count_frames \
        -show_entries stream=nb_read_frames -of default=nw=1:nk=1 "$movie" >"$work/probe.out"
    probe=$(echo "$(now) - $probe0" | bc)
    probeCpu=$(awk '{ printf "%.2f", $1 + $2 }' "$work/probe.time")
    pictures=$(head -1 "$work/probe.out")

    doc=$work/movie.vorn
    printf 'application/x-vnd.qv_vorndoc\nversion 19\ndimensions 1280 720\nframe_range 1 24\nfps 25\n' >"$doc"
    printf 'layer_type 2\n{\nname "movie"\nimage "%s"\n}\n' "$movie" >>"$doc"
    unset CELVANE_BENCH_TITLE CELVANE_APP_FOLDER
    if [ "${CELVANE_MOVIE_WAY:-}" = open ]; then
        doc=$movie
        CELVANE_BENCH_TITLE=$(basename "${movie%.*}").celv
        export CELVANE_BENCH_TITLE
    elif [ "${CELVANE_MOVIE_WAY:-}" = import ]; then
        doc=
        CELVANE_BENCH_TITLE=Untitled.celv
        CELVANE_APP_FOLDER=$work/app
        export CELVANE_BENCH_TITLE CELVANE_APP_FOLDER
        mkdir -p "$work/app"
        for entry in "$build/app"/*; do
            [ "$(basename "$entry")" = Library ] || ln -s "$entry" "$work/app/"
        done
    fi
    counts=$work/counts.log
    : >"$counts"
    export CELVANE_MOVIE_ECHO=$counts
    stretches=$work/stretches.log
    : >"$stretches"
    export CELVANE_QUEUE_ECHO=$stretches
    # The screen of the scenarios, whose canvas shows the movie's picture over (700, 300).
    export CELVANE_BENCH_SCREEN=1280x1024x24
    start0=$(now)
    start_editor "$build" "$doc" ":$((150 + $$ % 100))"
    if [ -n "$doc" ]; then
        shown=$(now)
    else
        shown=$(import_by_menu "$movie")
    fi
    shownCpu=$(cpu_of "$app")
    # Only what is handled from the window's showing (or the import) on; the program appends to
    # the file.
    : >"$stretches"

    # One move at a time, each to another point, timed from xdotool having sent it until the
    # program takes it: the longest of those waits is the longest the window did not answer (to
    # within the 20 ms the wait polls at; xdotool's own start is left out, as no part of it).
    exec 3<"$input"
    while move_taken; do :; done
    step=0
    longest=0
    first=
    counted=
    countedCpu=
    # A program that never says it counted (one without the echo) is watched for 300 s at most.
    while { [ -z "$counted" ] || [ -z "$first" ]; } && [ "$(echo "$(now) - $shown < 300" | bc)" -eq 1 ]; do
        step=$((step + 1))
        DISPLAY=$display xdotool mousemove --window "$window" $((300 + step % 40 * 5)) 300
        sent=$(now)
        until move_taken; do sleep 0.02; done
        waited=$(echo "$(now) - $sent" | bc)
        longest=$(echo "if ($waited > $longest) $waited else $longest" | bc)
        if [ -z "$first" ] && coloured; then
            first=$(echo "$(now) - $shown" | bc)
        fi
        if [ -z "$counted" ] && [ -s "$counts" ]; then
            counted=$(echo "$(now) - $shown" | bc)
            countedCpu=$(echo "$(cpu_of "$app") - $shownCpu" | bc)
        fi
        sleep 0.1
    done
    # KIND CPU_MS WALL_MS per stretch of 50 ms or more.
    busiest=$(sort -k2,2 -g -r "$stretches" | head -1)
    busiest=${busiest:-"none 0 0"}
    longestStretch=$(sort -k3,3 -g -r "$stretches" | head -1)
    longestStretch=${longestStretch:-"none 0 0"}
    echo "$(basename "$movie"): $pictures pictures ($(sed -n 's/^counted //p' "$counts" | head -1) counted)," \
        "window shown $(echo "$shown - $start0" | bc) s after the start;" \
        "from then: longest without answering $longest s, first picture ${first:-none} s," \
        "full count ${counted:-unknown} s (processor ${countedCpu:-unknown} s);" \
        "ffprobe -count_frames $probe s (processor $probeCpu s);" \
        "interface thread: longest stretch $(echo "$busiest" | awk '{ printf "%.3f s of its processor (%s, %.3f s by the clock)", $2 / 1000, $1, $3 / 1000 }')," \
        "longest by the clock $(echo "$longestStretch" | awk '{ printf "%.3f s (%s, %.3f s of its processor)", $3 / 1000, $1, $2 / 1000 }')"
    exec 3<&-
    kill "$app" "$server" 2>/dev/null || true
    wait "$app" "$server" 2>/dev/null || true
    app=
    server=
}

echo "load average: $(cut -d ' ' -f 1-3 /proc/loadavg)"
for movie in "$@"; do
    measure "$movie"
done
