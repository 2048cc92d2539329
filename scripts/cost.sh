#!/usr/bin/env bash
# What a cold first `make run` and a cold `make test` cost: the CPU-seconds (user + system) and peak
# memory of a cold build with the compiler cache off, in two steps as a newcomer meets them (first
# what `make run` builds, the target kavlo_run; then the rest, tests included, as `make test` after
# it builds), and of one run of the whole test suite, in a throwaway build folder; then the estimates
# for a two-core machine (all CPU-seconds shared by two cores).
#
#   scripts/cost.sh [JOBS] [BUILD_DIR]
#
# JOBS (default 3) is the parallelism of the build and of ctest. BUILD_DIR (default a new temporary
# folder) must not hold a build: the build is cold. The folder is removed afterwards unless it was
# given or KEEP=1 is set.
#
# CPU-seconds are the kernel's accounting of every process the build or ctest waited for, so a busy
# machine changes the wall time, not them (much). Peak memory is the most the whole process tree held
# at once (sampled twice a second) and the largest single process (compiler, linker or test program).
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
jobs=${1:-3}
build=${2:-}
keep=${KEEP:-0}
if [ -z "$build" ]; then
  build=$(mktemp -d "${TMPDIR:-/tmp}/kavlo-cost.XXXXXX")
else
  keep=1
  if [ -e "$build/build.ninja" ] || [ -e "$build/CMakeCache.txt" ]; then
    echo "cost.sh: $build already holds a build; give an empty folder" >&2
    exit 2
  fi
  mkdir -p "$build"
  build=$(cd "$build" && pwd)
fi
[ "$keep" = 1 ] || trap 'rm -rf "$build"' EXIT
"$here/scripts/setup.sh"

export CCACHE_DISABLE=1
log=$build/cost-logs
mkdir -p "$log"

# measure NAME COMMAND...: runs the command under GNU time and a sampler of the tree's resident memory;
# writes NAME.time (user sys maxrss-kB wall) and NAME.peak (kB).
measure() {
  local name=$1; shift
  /usr/bin/time -o "$log/$name.time" -f '%U %S %M %e' "$@" &
  local pid=$! peak=0 rss
  while kill -0 "$pid" 2>/dev/null; do
    # Resident memory of every descendant of the timed command, added up.
    rss=$(ps -e -o pid=,ppid=,rss= | awk -v root="$pid" '
      { parent[$1] = $2; mem[$1] = $3 }
      END {
        total = 0
        for (p in parent) {
          q = p
          for (depth = 0; depth < 64 && q != "" && q != 0 && q != 1; depth++) {
            if (q == root) { total += mem[p]; break }
            q = parent[q]
          }
        }
        print total
      }')
    [ "$rss" -gt "$peak" ] && peak=$rss
    sleep 0.5
  done
  local rc=0
  wait "$pid" || rc=$?
  echo "$peak" > "$log/$name.peak"
  return $rc
}

echo "== cold build of what make run needs in $build (-j$jobs, ccache off)"
measure run bash -c "cmake -S '$here' -B '$build' -G Ninja -DCMAKE_BUILD_TYPE=Release >'$log/configure.log' &&
  cmake --build '$build' -j '$jobs' --target kavlo_run >'$log/run-build.log'" ||
  { tail -40 "$log/run-build.log" >&2; exit 1; }
run_steps=$(sed -n 's/^\[[0-9]*\/\([0-9]*\)\].*/\1/p' "$log/run-build.log" | tail -1)
echo "== the rest of the build (-j$jobs, ccache off)"
measure build bash -c "cmake --build '$build' -j '$jobs' >'$log/build.log'" || { tail -40 "$log/build.log" >&2; exit 1; }
all_steps=$(( ${run_steps:-0} + $(sed -n 's/^\[[0-9]*\/\([0-9]*\)\].*/\1/p' "$log/build.log" | tail -1) ))

echo "== one test run (ctest -j$jobs)"
test_rc=0
measure test bash -c "cd '$build' && ctest -j '$jobs' --timeout 600 >'$log/test.log' 2>&1" || test_rc=$?
tail -3 "$log/test.log"
# The failed tests' output, before ctest -N below starts a new log.
cp "$build/Testing/Temporary/LastTest.log" "$log/LastTest.log" 2>/dev/null || true
count=$(cd "$build" && ctest -N | awk '/^Total Tests:/ {print $3}')
cases=$(cd "$build" && find . -maxdepth 4 -name '*_tests' -type f -perm -u+x -print0 |
          while IFS= read -r -d '' t; do "$t" --gtest_list_tests 2>/dev/null | grep -c '^  ' || true; done |
          awk '{s += $1} END {print s}')

report() {
  local name=$1 label=$2
  read -r user sys maxrss wall < <(tail -1 "$log/$name.time")
  local peak; peak=$(cat "$log/$name.peak")
  awk -v l="$label" -v u="$user" -v s="$sys" -v m="$maxrss" -v p="$peak" -v w="$wall" 'BEGIN {
    printf "%-10s %8.0f CPU-s (user %.0f, sys %.0f)  wall %6.0f s  peak %5.0f MiB together, %4.0f MiB largest process\n",
      l, u + s, u, s, w, p / 1024, m / 1024 }'
}
echo
echo "== cost (-j$jobs, ccache off; $count ctest entries running $cases tests)"
report run "make run"
report build "the rest"
report test "tests"
# GNU time puts "Command exited with non-zero status N" before the figures when a test failed.
read -r ru rs _ _ < <(tail -1 "$log/run.time")
read -r bu bs _ _ < <(tail -1 "$log/build.time")
read -r tu ts _ _ < <(tail -1 "$log/test.time")
awk -v ru="$ru" -v rs="$rs" -v bu="$bu" -v bs="$bs" -v tu="$tu" -v ts="$ts" -v rn="$run_steps" -v an="$all_steps" 'BEGIN {
  run = ru + rs; build = run + bu + bs; total = build + tu + ts
  printf "build steps: %d for the first make run, %d in all\n", rn, an
  printf "two cores: about %.0f minutes for a cold first make run (%.0f CPU-s over 2 cores)\n", run / 120, run
  printf "two cores: about %.0f minutes for a cold make test (%.0f CPU-s: build %.0f, tests %.0f)\n",
    total / 120, total, build, tu + ts }'
if [ "$test_rc" -ne 0 ]; then
  echo "some tests failed: see $log/test.log and $log/LastTest.log" >&2
  [ "$keep" = 1 ] || { cp "$log/test.log" "${TMPDIR:-/tmp}/kavlo-cost-test.log"; echo "(kept as ${TMPDIR:-/tmp}/kavlo-cost-test.log)" >&2; }
  exit 1
fi
