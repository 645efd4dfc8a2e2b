#!/bin/sh
# Lists a GoogleTest program's tests and writes a CTest file that runs them in batches: each
# suite in groups of at most BATCH tests, one process per group. A sanitizer build spends about
# a second of CPU starting and leak-checking each process, which on a small machine costs more
# than most tests themselves.
#   gtest_batches.sh EXE OUT LABEL FIXTURE WORKDIR BATCH
set -eu
exe=$1 out=$2 label=$3 fixture=$4 workdir=$5 batch=$6
list=$out.list
if ! (cd "$workdir" && "$exe" --gtest_list_tests) >"$list"; then
  echo "gtest_batches: $exe --gtest_list_tests failed" >&2
  exit 1
fi
awk -v exe="$exe" -v label="$label" -v fixture="$fixture" -v workdir="$workdir" -v batch="$batch" '
function flush(   k, name) {
  if (count == 0)
    return
  part++
  name = suite
  if (total[suite] > batch)
    name = name "#" part
  printf "add_test([==[%s]==] [==[%s]==] [==[--gtest_filter=%s]==])\n", name, exe, filter
  printf "set_tests_properties([==[%s]==] PROPERTIES LABELS [==[%s]==] WORKING_DIRECTORY [==[%s]==]", name, label, workdir
  if (fixture != "")
    printf " FIXTURES_REQUIRED [==[%s]==]", fixture
  printf ")\n"
  count = 0
  filter = ""
}
# First pass: the number of tests in each suite, so a suite that fits one batch keeps its name.
NR == FNR {
  if ($0 ~ /^[^ ]/) { s = $1; sub(/\.$/, "", s) }
  else if ($0 ~ /^  / && $1 !~ /^DISABLED_/ && s !~ /^DISABLED_/) total[s]++
  next
}
/^[^ ]/ { flush(); suite = $1; sub(/\.$/, "", suite); part = 0; next }
/^  / {
  if ($1 ~ /^DISABLED_/ || suite ~ /^DISABLED_/)
    next
  filter = filter (count ? ":" : "") suite "." $1
  if (++count == batch)
    flush()
}
END { flush() }
' "$list" "$list" >"$out.tmp"
mv "$out.tmp" "$out"
rm -f "$list"
