# What the benchmarks that drive the program under Xvfb share; sourced, not run:
#   . "$(dirname "$0")/editor_session.sh"
#   blobs_document BUILD_DIR SHAPES DOC   writes a document of that many blobs (blob_scene.h,
#                                         through bench_open_document: 24 frames at 24 fps)
#   start_editor BUILD_DIR DOC DISPLAY    starts an Xvfb of its own on DISPLAY (its screen
#                                         CELVANE_BENCH_SCREEN, 1920x1080x24 unless set) and
#                                         celvane on the document (a new one when DOC is empty)
#                                         in a fresh home, waits for its
#                                         window (titled by the document's name, or by
#                                         CELVANE_BENCH_TITLE) and focuses it; sets app, server, window, input
#                                         (the file CELVANE_INPUT_ECHO fills) and frames
#                                         (CELVANE_FRAME_ECHO); CELVANE_BENCH_SETTINGS, when
#                                         set, is added to the fresh home's settings file, e.g.
#                                         '"RecoveryCopySeconds" "0"' for no recovery copies
#   open_blobs BUILD_DIR SHAPES DISPLAY   both of the above in a folder `work` of its own, which
#                                         goes, with app and server, when the script exits; sets
#                                         build (the absolute BUILD_DIR) and doc as well
#   tap KEY                               sends a key once the one before it was taken
#   has_window, wait_window, focus TITLE  whether a window of that title shows, the wait for
#                                         it, and focusing it
#   type_text TEXT                        types into the focused window a character at a time
#   close_document DOC                    File > Close (Ctrl+W) of the document's window, its
#                                         question about changes answered Don't Save; waits until
#                                         the window no longer shows the document
#   open_document DOC                     File > Open (Ctrl+O) in the window left without a
#                                         document, the path typed into the chooser; waits for
#                                         the document's window and sets window
#   now, ticks PID                        the time, and a process's processor ticks
#   rss                                   the program's resident memory in kilobytes
#   median                                the median of the numbers on standard input
#   stop_editor                           ends the program and its Xvfb and forgets them
#   side_by_side OLD NEW SHAPES           the start of a benchmark of two builds: sets old_build
#                                         and new_build (absolute), shapes, display
#                                         (CELVANE_BENCH_DISPLAY_NUMBER, or one of this process's
#                                         own), the folders work and results (which go, with app
#                                         and server, when the script exits), doc (a document of
#                                         SHAPES blobs in results), hz, load_before, and the
#                                         helpers load and spent TICKS (the program's processor
#                                         seconds since the ticks given)
#   each_round ROUNDS                     then runs `session old OLD` and `session new NEW` in
#                                         turn, ROUNDS times, the function `session` the
#                                         benchmark's own (each appends its figures to
#                                         $results/LABEL.ACTION)
#   spread FILE                           the median of the file's numbers, with the lowest and
#                                         highest after it
#   table_row TEXT ACTION [UNIT]          a row of the side-by-side table: TEXT, the spread of
#                                         each build's figures for ACTION (UNIT after each) and
#                                         the ratio of their medians
# and, on the canvas's middle (cx, cy, set by at_canvas_middle once the window is shown):
#   settle                                waits until whatever was sent has been taken
#   press                                 a press on the middle, handled
#   drag_once                             a press, a move of a few pixels and the release, taken
#   key_time KEY                          prints the seconds from the key's sending until the
#                                         program takes a move sent right after it

blobs_document() {
    CELVANE_OPEN_BLOBS_DOC="$3" CELVANE_OPEN_BLOBS_COUNT="$2" \
        "$1/bench/bench_open_document" --benchmark_filter=Blobs >/dev/null 2>&1
}

side_by_side() {
    old_build=$(cd "$1" && pwd)
    new_build=$(cd "$2" && pwd)
    shapes=$3
    display=":${CELVANE_BENCH_DISPLAY_NUMBER:-$((450 + $$ % 100))}"
    work=$(mktemp -d)
    results=$(mktemp -d)
    app=
    server=
    trap 'kill $app $server 2>/dev/null || true; rm -rf "$work" "$results"' EXIT
    doc="$results/blobs$shapes.vorn"
    blobs_document "$old_build" "$shapes" "$doc"
    hz=$(getconf CLK_TCK)
    load_before=$(load)
}
load() { cut -d' ' -f1-3 /proc/loadavg; }
spent() { echo "scale=2; ($(ticks "$app") - $1) / $hz" | bc; }

each_round() {
    round=0
    while [ "$round" -lt "$1" ]; do
        session old "$old_build"
        session new "$new_build"
        round=$((round + 1))
    done
}

spread() { echo "$(median <"$1") ($(sort -n "$1" | head -1)-$(sort -n "$1" | tail -1))"; }
table_row() {
    o=$(median <"$results/old.$2")
    n=$(median <"$results/new.$2")
    ratio=$(echo "scale=2; $n / $o" | bc 2>/dev/null || echo -)
    unit=${3:-}
    printf '| %s | %s%s | %s%s | %sx |\n' "$1" "$(spread "$results/old.$2")" "$unit" "$(spread "$results/new.$2")" "$unit" "$ratio"
}

start_editor() {
    display=$3
    Xvfb "$display" -screen 0 "${CELVANE_BENCH_SCREEN:-1920x1080x24}" -nolisten tcp >/dev/null 2>&1 &
    server=$!
    until DISPLAY=$display xdpyinfo >/dev/null 2>&1; do sleep 0.1; done
    mkdir -p "$work/home" "$work/config/Drelmor/Celvane Pomra"
    printf '"VornVersion" "20090526"\n"WelcomeScreen" "FALSE"\n"LibraryWnd_Open" "FALSE"\n' \
        >"$work/config/Drelmor/Celvane Pomra/Celvane Pomra6.0.user.settings"
    if [ -n "${CELVANE_BENCH_SETTINGS:-}" ]; then
        printf '%s\n' "$CELVANE_BENCH_SETTINGS" >>"$work/config/Drelmor/Celvane Pomra/Celvane Pomra6.0.user.settings"
    fi
    input=$work/input.log
    frames=$work/frames.log
    : >"$input"
    : >"$frames"
    DISPLAY=$display HOME=$work/home XDG_CONFIG_HOME=$work/config SDL_AUDIODRIVER=dummy \
        CELVANE_INPUT_ECHO=$input CELVANE_FRAME_ECHO=$frames "$1/app/celvane" ${2:+"$2"} >"$work/out.txt" 2>&1 &
    app=$!
    title="${CELVANE_BENCH_TITLE:-$(basename "$2")} - Celvane"
    until DISPLAY=$display xdotool search --onlyvisible --name "^$title\$" >/dev/null 2>&1; do sleep 0.1; done
    window=$(DISPLAY=$display xdotool search --onlyvisible --name "^$title\$" | head -1)
    DISPLAY=$display xdotool windowfocus --sync "$window" 2>/dev/null || true
}

open_blobs() {
    build=$(cd "$1" && pwd)
    work=$(mktemp -d)
    app=
    server=
    trap 'kill $app $server 2>/dev/null || true; rm -rf "$work"' EXIT
    doc="$work/blobs$2.vorn"
    blobs_document "$build" "$2" "$doc"
    start_editor "$build" "$doc" "$3"
}

keyups() { grep -c '^keyup$' "$input" || true; }
tap() {
    before=$(keyups)
    DISPLAY=$display xdotool key "$1"
    until [ "$(keyups)" -gt "$before" ]; do sleep 0.05; done
}

has_window() { DISPLAY=$display xdotool search --onlyvisible --name "^$1\$" >/dev/null 2>&1; }
wait_window() { until has_window "$1"; do sleep 0.1; done; }
focus() { DISPLAY=$display xdotool search --onlyvisible --name "^$1\$" windowfocus --sync >/dev/null 2>&1 || true; }
keydowns() { grep -c '^keydown$' "$input" || true; }
# Types the text into the focused window a character at a time, each once the program took it.
type_text() {
    rest=$1
    while [ -n "$rest" ]; do
        c=$(printf '%s' "$rest" | cut -c1)
        rest=$(printf '%s' "$rest" | cut -c2-)
        before=$(keydowns)
        DISPLAY=$display xdotool type -- "$c"
        until [ "$(keydowns)" -gt "$before" ]; do sleep 0.01; done
    done
}

close_document() {
    closing="$(basename "$1") - Celvane"
    DISPLAY=$display xdotool key ctrl+w
    until ! has_window "$closing" || has_window "Celvane Pomra"; do sleep 0.1; done
    if has_window "$closing"; then
        focus "Celvane Pomra"
        DISPLAY=$display xdotool key n
    fi
    until ! has_window "$closing"; do sleep 0.1; done
}

open_document() {
    focus "Celvane Pomra"
    DISPLAY=$display xdotool key ctrl+o
    wait_window Open
    focus Open
    tap ctrl+a
    type_text "$1"
    # The chooser closes on the key's press: its release is the canvas's, or nobody's.
    DISPLAY=$display xdotool key Return
    opened="$(basename "$1") - Celvane"
    wait_window "$opened"
    window=$(DISPLAY=$display xdotool search --onlyvisible --name "^$opened\$" | head -1)
}

now() { date +%s.%N; }
# Processor time in clock ticks (user and system of all threads).
ticks() { awk '{ print $14 + $15 }' "/proc/$1/stat"; }

rss() { awk '/^VmRSS/ { print $2 }' "/proc/$app/status"; }
stop_editor() {
    kill "$app" "$server" 2>/dev/null || true
    wait "$app" "$server" 2>/dev/null || true
    app=
    server=
}
# Starts N loops that each keep a processor busy; their process ids go into $busy.
start_busy_loops() {
    busy=
    i=0
    while [ "$i" -lt "$1" ]; do
        sh -c 'while :; do :; done' &
        busy="$busy $!"
        i=$((i + 1))
    done
}
median() { sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }

at_canvas_middle() {
    eval "$(DISPLAY=$display xdotool getwindowgeometry --shell "$window")"
    cx=$((X + WIDTH / 2))
    cy=$((Y + HEIGHT / 2))
}

x() { DISPLAY=$display xdotool "$@"; }
count() { grep -c "^$1\$" "$input" || true; }
# Waits until more than N lines of the kind were taken; prints the time it saw them.
taken() {
    until [ "$(count "$1")" -gt "$2" ]; do sleep 0.005; done
    now
}
# Whatever was sent has been taken: a one-pixel move is, once the program got to it.
settle() {
    before=$(count move)
    x mousemove $cx $((cy + 1)) mousemove $cx $cy
    taken move $((before + 1)) >/dev/null
}

# A press on the middle, handled: a move of a pixel is taken after it.
press() {
    downs=$(count down)
    moves=$(count move)
    x mousemove $cx $cy mousedown 1
    taken down "$downs" >/dev/null
    x mousemove $((cx + 1)) $cy
    taken move "$moves" >/dev/null
}

drag_once() {
    press
    ups=$(count up)
    moves=$(count move)
    x mousemove $((cx + 5)) $((cy + 3))
    taken move "$moves" >/dev/null
    x mouseup 1
    taken up "$ups" >/dev/null
    settle
}

# The time a key takes: from its sending to the taking of a move sent right after it.
key_time() {
    before=$(count move)
    sent=$(now)
    x key "$1" mousemove $cx $((cy + 1))
    done_at=$(taken move "$before")
    x mousemove $cx $cy
    taken move $((before + 1)) >/dev/null
    echo "$done_at - $sent" | bc
}
