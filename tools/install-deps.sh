#!/usr/bin/env bash
# Installs the Debian packages that building, running and testing need,
# and only those that are missing.
#   tools/install-deps.sh run    packages to build and run
#   tools/install-deps.sh test   the same plus the test tools
# Lua is built from Debian's own source package with our patch (scripting/lua): its source is
# fetched once into $lua_src_root.
set -euo pipefail

lua_src_root=/usr/local/src/celvane
lua_src_package=lua5.1
lua_src_version=5.1.5-9
lua_src_dir=$lua_src_root/lua5.1-5.1.5

run_pkgs=(
  build-essential cmake ninja-build pkg-config
  libfreetype-dev libfontconfig-dev fonts-dejavu-core
  libjpeg62-turbo-dev libpng-dev
  libagg-dev
  libsdl2-dev libx11-dev libxi-dev
  libtolua++5.1-dev dpkg-dev
  libavformat-dev libavcodec-dev libavutil-dev libswscale-dev libswresample-dev
  libsndfile1-dev portaudio19-dev
  xdg-utils
  ghostscript
  # Process colours of drawings go through Ghostscript's own CMYK profile (libgs-common).
  liblcms2-dev libgs-common
)
test_pkgs=(
  libgtest-dev libgmock-dev libbenchmark-dev ccache
  imagemagick clang-14 libclang-rt-14-dev
  xvfb xauth xdotool xclip openbox wmctrl desktop-file-utils shared-mime-info
  lua5.1 ffmpeg nodejs
  gnuplot-nox python3-cairo
  python3-matplotlib poppler-utils fig2dev graphviz ps2eps groff plotutils pstoedit
  jgraph texlive-binaries texlive-base texlive-metapost
  # The two drawing programs are the largest of the EPS writers (some 70 s and 110 s to install
  # on a fresh machine); the tests that need them pass over them when they are missing.
  inkscape libreoffice-draw-nogui
)

want=("${run_pkgs[@]}")
if [ "${1:-run}" = test ]; then
  want+=("${test_pkgs[@]}")
  # npm judges the SWF output from outside; a nodejs that brings its own npm conflicts with
  # Debian's package, so that one is asked for only when the command is missing.
  if ! command -v npm >/dev/null 2>&1; then
    want+=(npm)
  fi
fi

missing=()
for p in "${want[@]}"; do
  status=$(dpkg-query -W -f='${Status}' "$p" 2>/dev/null || true)
  if [ "$status" != "install ok installed" ]; then
    missing+=("$p")
  fi
done

sudo_cmd=()
if [ "$(id -u)" -ne 0 ]; then
  sudo_cmd=(sudo)
fi
export DEBIAN_FRONTEND=noninteractive
# Another install running beside this one (a second checkout's tests) holds the package locks for
# a while, and apt-get update does not wait for its lock: try again rather than fail.
apt_retrying() {
  local try errors
  errors=$(mktemp)
  for try in $(seq 60); do
    if "${sudo_cmd[@]}" apt-get -o DPkg::Lock::Timeout=600 "$@" 2>"$errors"; then
      cat "$errors" >&2
      rm -f "$errors"
      return 0
    fi
    cat "$errors" >&2
    grep -q "Could not get lock" "$errors" || break
    echo "apt-get $1: another install holds the lock (try $try); trying again in 15 s" >&2
    sleep 15
  done
  rm -f "$errors"
  return 1
}

updated=no
if [ ${#missing[@]} -gt 0 ]; then
  echo "Installing: ${missing[*]}"
  apt_retrying update
  updated=yes
  apt_retrying install -y --no-install-recommends "${missing[@]}"
fi

# Debian's source of Lua, unpacked with Debian's patches applied; done once, marked by a stamp.
if [ ! -f "$lua_src_dir/.celvane-$lua_src_version" ]; then
  echo "Fetching the source of $lua_src_package $lua_src_version into $lua_src_dir"
  # The source entries of the same archive the packages come from.
  src_list=/etc/apt/sources.list.d/celvane-deb-src.sources
  if [ ! -f "$src_list" ]; then
    if [ -f /etc/apt/sources.list.d/debian.sources ]; then
      sed 's/^Types: deb$/Types: deb-src/' /etc/apt/sources.list.d/debian.sources | "${sudo_cmd[@]}" tee "$src_list" >/dev/null
    else
      printf 'Types: deb-src\nURIs: http://deb.debian.org/debian\nSuites: bookworm\nComponents: main\nSigned-By: /usr/share/keyrings/debian-archive-keyring.gpg\n' \
        | "${sudo_cmd[@]}" tee "$src_list" >/dev/null
    fi
    updated=no
  fi
  if [ "$updated" = no ]; then
    apt_retrying update
  fi
  fetch=$(mktemp -d)
  (cd "$fetch" && apt-get source --only-source "$lua_src_package=$lua_src_version")
  "${sudo_cmd[@]}" mkdir -p "$lua_src_root"
  "${sudo_cmd[@]}" rm -rf "$lua_src_dir"
  "${sudo_cmd[@]}" mv "$fetch/lua5.1-5.1.5" "$lua_src_dir"
  "${sudo_cmd[@]}" chmod -R a+rX "$lua_src_dir"
  "${sudo_cmd[@]}" touch "$lua_src_dir/.celvane-$lua_src_version"
  rm -rf "$fetch"
fi
