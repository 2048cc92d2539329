#!/usr/bin/env bash
# Makes the movies of many seeds to tape on the held clock and prints every frame of each tape
# that differs from its movie (a line per run of such frames), then how many seeds differ.
#   scripts/tape-seeds.sh [build folder] [first seed] [last seed] [jobs]
# Defaults: build, 1, 300, 4. The seeds are shared out among the jobs. Every seed of the range runs
# whatever the load (no time limit of the test main); a seed whose process ended while making it is
# named, counted as differing, and the seeds after it run in a new process.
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
# One job's seeds: where its process ends before its last seed (a crash), the seed it was making
# is named and the job goes on from the seed after it.
run_job() {
    local from=$1 to=$2 file=$3 last_done
    while ((from <= to)); do
        KAVLO_TEST_TIMEOUT=0 KAVLO_TAPE_SEEDS=$from-$to KAVLO_MODULE_LIST=$PWD/kavlo-test-modules.txt \
            "$tests" --gtest_filter='TapeMovies.GeneratedMoviesAreOnTheTapeFrameForFrame' >>"$file" 2>&1 && return
        last_done=$(grep -oE '^seed [0-9]+:' "$file" | tr -dc '0-9\n' | sort -n | tail -1)
        ((${last_done:-0} >= from)) || last_done=$((from - 1))
        ((last_done >= to)) && return
        echo "seed $((last_done + 1)): the process ended while making it" >>"$file"
        from=$((last_done + 2))
    done
}
for ((j = 0; j < jobs; j++)); do
    from=$((first + j * per))
    to=$((from + per - 1))
    ((to > last)) && to=$last
    ((from > last)) && break
    run_job "$from" "$to" "$out/$j.txt" &
done
wait
cat "$out"/*.txt | grep -E '^(seed|movie|recorded|the run|the box|  )' || true
ran=$(cat "$out"/*.txt | grep -oE '^seed [0-9]+:' | tr -dc '0-9\n' | sort -n | uniq)
exact=$(cat "$out"/*.txt | grep -c '^seed.* exact$' || true)
missing=()
for ((s = first; s <= last; s++)); do
    grep -qx "$s" <<<"$ran" || missing+=("$s")
done
if ((${#missing[@]})); then
    echo "seeds that did not run (their process ended first): ${missing[*]}"
    grep -hE 'Failure|signal|time limit|Sanitizer' "$out"/*.txt | head -20 || true
fi
echo "$((count - exact)) of $count seeds differ"
