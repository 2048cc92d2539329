#!/usr/bin/env bash
# Makes the movies of many seeds to tape on the held clock and prints every frame of each tape
# that differs from its movie (a line per run of such frames), then how many seeds differ.
#   scripts/tape-seeds.sh [build folder] [first seed] [last seed] [jobs]
# Defaults: build, 1, 300, 4. The seeds are shared out among the jobs.
set -euo pipefail
build=${1:-build}
first=${2:-1}
last=${3:-300}
jobs=${4:-4}
cd "$build"
tests=./editor/output/editor_output_tests
[ -x "$tests" ] || { echo "no $build/editor/output/editor_output_tests: build it first" >&2; exit 2; }
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
count=$((last - first + 1))
per=$(((count + jobs - 1) / jobs))
for ((j = 0; j < jobs; j++)); do
    from=$((first + j * per))
    to=$((from + per - 1))
    ((to > last)) && to=$last
    ((from > last)) && break
    KAVLO_TAPE_SEEDS=$from-$to KAVLO_MODULE_LIST=$PWD/kavlo-test-modules.txt \
        "$tests" --gtest_filter='TapeMovies.GeneratedMoviesAreOnTheTapeFrameForFrame' >"$out/$j.txt" 2>&1 &
done
wait
cat "$out"/*.txt | grep -E '^(seed|movie|recorded|the run|the box|  )' || true
differ=$(cat "$out"/*.txt | grep -c '^seed' || true)
exact=$(cat "$out"/*.txt | grep -c '^seed.* exact$' || true)
echo "$((differ - exact)) of $differ seeds differ"
