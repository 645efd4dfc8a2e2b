#!/usr/bin/env bash
# Installs what is missing, builds with AddressSanitizer and
# UndefinedBehaviorSanitizer, and runs every test.
set -euo pipefail
cd "$(dirname "$0")"
tools/install-deps.sh test

build=${CELVANE_TEST_BUILD:-build-test}
jobs=$(nproc)
# Line tables are all a sanitizer report needs; full debug information would make the build of
# the tests about a third slower, and optimising the tests' own sources (not the code they test)
# more than twice as slow. Unit tests run a few cases per process (CELVANE_TEST_BATCH).
# A compiler cache, where one is installed, makes a rebuild of unchanged sources a copy.
# Paths below the clone are hashed relative to it and the build folder's own path not at all, so a
# fresh clone of a commit built before (CI's) takes every object from the cache.
launcher=()
if command -v ccache >/dev/null 2>&1; then
  launcher=(-DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
  export CCACHE_BASEDIR="$PWD" CCACHE_NOHASHDIR=1 CCACHE_SLOPPINESS=file_macro,time_macros
  export CCACHE_MAXSIZE=${CCACHE_MAXSIZE:-30G}
fi
cmake -S . -B "$build" -G Ninja "${launcher[@]}" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCELVANE_SANITIZE=ON \
      -DCELVANE_TESTS=ON -DCELVANE_BENCH=ON -DCELVANE_TEST_BATCH=ON -DCELVANE_TEST_CODE_FLAGS=-O0 \
      -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O2 -g1 -DNDEBUG" -DCMAKE_C_FLAGS_RELWITHDEBINFO="-O2 -g1 -DNDEBUG"
cmake --build "$build" -j "$jobs"

export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
export SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy
cd "$build"
# The scenarios under Xvfb spend most of their time waiting for the window: they run beside the
# unit tests, each on its own display, so a small machine's processors stay busy.
scenarios=$(( jobs / 2 > 2 ? jobs / 2 : 2 ))
ctest --output-on-failure -L e2e -j "$scenarios" "$@" >e2e.log 2>&1 &
e2e=$!
status=0
ctest --output-on-failure -LE e2e -j "$jobs" "$@" || status=$?
wait "$e2e" || status=$?
echo "---- scenarios under Xvfb ----"
cat e2e.log
[ "$status" -eq 0 ]

# The release build ./run.sh makes, once, with warnings as errors: the optimiser sees other code
# than the sanitizer build does, and the first command a newcomer runs should print no warning.
cmake -S "$OLDPWD" -B "$OLDPWD/build-release-check" -G Ninja "${launcher[@]}" -DCMAKE_BUILD_TYPE=Release \
      -DCELVANE_TESTS=OFF -DCELVANE_WERROR=ON >/dev/null
cmake --build "$OLDPWD/build-release-check" -j "$jobs"

# The image readers under libFuzzer (clang-14), a few seconds each, in a build of their own.
"$OLDPWD/tests/fuzz/run.sh" "$PWD/fuzz"
