#!/bin/sh
# Start-up with a settings file of many entries:
#   bench/settings_startup.sh BUILD_DIR ENTRIES [LIMIT_SECONDS]
# writes a user settings file of ENTRIES short entries ("k0" "v", about 14 bytes each: 100,000
# make 1.4 MB) beside the entries a first run leaves, starts celvane on it under an Xvfb of its
# own and prints the seconds until its main window showed (beside the same with no extra entries),
# then quits it with Ctrl+Q and prints the seconds the quit took (the settings written back). A
# start that takes longer than LIMIT_SECONDS (default 120) is given up and said so.
set -eu
. "$(dirname "$0")/editor_session.sh"
build=$(cd "$1" && pwd)
entries=$2
limit=${3:-120}
work=$(mktemp -d)
app=
server=
trap 'kill $app $server 2>/dev/null || true; rm -rf "$work"' EXIT
display=":$((170 + $$ % 100))"
Xvfb "$display" -screen 0 1280x1024x24 -nolisten tcp >/dev/null 2>&1 &
server=$!
until DISPLAY=$display xdpyinfo >/dev/null 2>&1; do sleep 0.1; done

# The seconds from the start to the main window (empty when it did not show within the limit),
# then those of Ctrl+Q to the program's end.
start_with() {
    rm -rf "$work/home" "$work/config"
    mkdir -p "$work/home" "$work/config/Drelmor/Celvane Pomra"
    settings="$work/config/Drelmor/Celvane Pomra/Celvane Pomra6.0.user.settings"
    printf '"VornVersion"\t"20090526"\n"WelcomeScreen"\t"FALSE"\n"LibraryWnd_Open"\t"FALSE"\n' >"$settings"
    awk -v n="$1" 'BEGIN { for (i = 0; i < n; i++) printf "\"k%d\"\t\"v\"\n", i }' >>"$settings"
    t0=$(now)
    DISPLAY=$display HOME=$work/home XDG_CONFIG_HOME=$work/config SDL_AUDIODRIVER=dummy \
        "$build/app/celvane" >"$work/out.txt" 2>&1 &
    app=$!
    shown=
    while [ -z "$shown" ]; do
        if DISPLAY=$display xdotool search --onlyvisible --name '^Untitled.celv - Celvane$' >/dev/null 2>&1; then
            shown=$(echo "$(now) - $t0" | bc)
        elif [ "$(echo "$(now) - $t0 > $limit" | bc)" = 1 ]; then
            kill -9 $app; wait $app 2>/dev/null || true; app=
            echo "$1 entries: no window after $limit s"
            return
        else
            sleep 0.05
        fi
    done
    window=$(DISPLAY=$display xdotool search --onlyvisible --name '^Untitled.celv - Celvane$' | head -1)
    t1=$(now)
    DISPLAY=$display xdotool windowfocus --sync "$window" key ctrl+q 2>/dev/null || true
    wait $app || true
    app=
    echo "$1 entries: window after $shown s, quit in $(echo "$(now) - $t1" | bc) s," \
        "settings file $(wc -c <"$settings") bytes"
}

start_with 0
start_with "$entries"
