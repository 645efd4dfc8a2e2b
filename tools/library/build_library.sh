#!/bin/sh
# Makes the content library in data/Library again: every document is built by one of the menu
# scripts beside this file, run by script_harness on a new document, and its thumbnail (a PNG of
# the same name, 128 pixels on its longer side) is rendered by render_frames.
# usage: tools/library/build_library.sh BUILD_DIR   (a build with -DCELVANE_TESTS=ON)
set -eu
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
build=$(cd "${1:?usage: build_library.sh BUILD_DIR}" && pwd)
harness=$build/tests/script_api/script_harness
render=$build/tests/lib_vorn/render_frames
app=$(mktemp -d)
trap 'rm -rf "$app"' EXIT
mkdir -p "$app/scripts/utility" "$app/scripts/menu/Library" "$app/scripts/tool"
cp "$root"/data/scripts/utility/*.lua "$here/library_art.lua" "$app/scripts/utility/"
cp "$here"/menu/*.lua "$app/scripts/menu/Library/"
: > "$app/scripts/tool/_tool_list.txt"
library=$root/data/Library
rm -rf "$library"
# Folder | menu label | thumbnail frame | thumbnail width x height
while IFS='|' read -r folder label frame size; do
    mkdir -p "$library/$folder"
    document=$library/$folder/$label.celv
    "$harness" --app "$app" --menu "$label" --save "$document" > "$app/console.txt" || {
        cat "$app/console.txt" >&2
        exit 1
    }
    "$render" "$document" "$frame" "$frame" "$app/thumb.png" ${size%x*} ${size#*x} > /dev/null
    mv "$app"/thumb*.png "$library/$folder/$label.png"
done <<LIST
Characters|Stick Kid|6|128x128
Characters|Blob|1|128x128
Props|Ball|1|128x128
Props|Tree|1|96x128
Props|Crate|1|128x128
Backgrounds|Meadow|1|128x96
Backgrounds|Night Town|1|128x96
LIST
