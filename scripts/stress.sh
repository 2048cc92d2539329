#!/usr/bin/env bash
# The whole test suite three times at twice the machine's cores, with a CPU hog beside it (one busy
# loop per core), so that every thread, timer and window of the tests runs late and out of turn. Run it
# before resolving any issue that adds threads, timers or windows.
#
#   scripts/stress.sh [JOBS] [BUILD_DIR] [ROUNDS]
#
# JOBS defaults to twice the cores, BUILD_DIR to build (built first, as `make build` does), ROUNDS to 3.
# Every round runs to its end; the failing entries of each are listed, and the script fails if any
# round had one.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
cores=$(nproc)
jobs=${1:-$((2 * cores))}
build=${2:-build}
rounds=${3:-3}
cd "$here"
make --no-print-directory build BUILD="$build"

hogs=()
stop_hogs() {
  local pid
  for pid in "${hogs[@]}"; do
    kill "$pid" 2>/dev/null || true
  done
  for pid in "${hogs[@]}"; do
    wait "$pid" 2>/dev/null || true
  done
  hogs=()
}
trap stop_hogs EXIT
for ((i = 0; i < cores; i++)); do
  bash -c 'while :; do :; done' &
  hogs+=($!)
done
echo "stress: $rounds rounds of the suite at -j$jobs, beside $cores busy loops"

failed=0
logs=$build/stress
mkdir -p "$logs"
for ((round = 1; round <= rounds; round++)); do
  start=$(date +%s)
  rc=0
  (cd "$build" && ctest -j "$jobs" --output-on-failure --timeout 900) >"$logs/round$round.log" 2>&1 || rc=$?
  summary=$(grep -E '^[0-9]+% tests passed' "$logs/round$round.log" || echo "no summary (ctest exit $rc)")
  echo "round $round: $summary in $(($(date +%s) - start)) s"
  if [ "$rc" -ne 0 ]; then
    failed=1
    sed -n '/^The following tests FAILED:/,$p' "$logs/round$round.log"
    echo "(whole output: $logs/round$round.log)"
  fi
done
stop_hogs
if [ "$failed" -ne 0 ]; then
  echo "stress: FAILED"
  exit 1
fi
echo "stress: $rounds rounds green"
