#!/usr/bin/env bash
# The tape on the real clock: makes the holiday movie (and, with SEEDS=a-b, generated movies)
# to tape through the make-tape panel's path over the bench's simulated decks and box on the
# platform's real clock, reads every recorded frame back and compares it with the movie, at three
# loads (idle; one busy process per core; four per core), with and without the right to real-time
# scheduling (capsh --drop=cap_sys_nice). Prints a line per run and the table:
#   load, real-time right, runs, exact runs, frames misplaced, repeated, skipped, recorded before
#   the movie (totals over the runs), and how many runs made the same tape as the first.
#   scripts/tape-real-clock.sh [build folder] [runs per case]
# LOADS="1 4" and RIGHTS="no" run only those cases.
# The first run's tape is kept for decktape in a machine root of its own (printed at the end).
set -euo pipefail
build=${1:-build}
runs=${2:-10}
cores=$(nproc)
cd "$build"
tests=$PWD/editor/output/editor_output_tests
decktape=$PWD/tools/decktape/decktape
[ -x "$tests" ] || { echo "no $build/editor/output/editor_output_tests: build it first" >&2; exit 2; }
keep=$(mktemp -d /tmp/tape-real-clock.XXXXXX)
busy=()
stop_load() {
    for pid in "${busy[@]:-}"; do
        [ -n "$pid" ] && kill "$pid" 2>/dev/null || true
    done
    busy=()
}
trap stop_load EXIT
start_load() {
    local n=$1
    for ((i = 0; i < n; i++)); do
        (while :; do :; done) &
        busy+=($!)
    done
}
run_once() {
    local rt=$1 keepdir=$2
    local env=(KAVLO_TAPE_REAL_CLOCK=1 KAVLO_MODULE_LIST=$PWD/kavlo-test-modules.txt KAVLO_TEST_TIMEOUT=0)
    [ -n "${SEEDS:-}" ] && env+=(KAVLO_TAPE_SEEDS=$SEEDS)
    [ -n "$keepdir" ] && env+=(KAVLO_TAPE_KEEP=$keepdir)
    local cmd="env ${env[*]} $tests --gtest_filter=TapeMovies.OnTheRealClock"
    if [ "$rt" = yes ]; then
        bash -c "$cmd" 2>&1
    else
        capsh --drop=cap_sys_nice -- -c "$cmd" 2>&1
    fi
}
table=()
for load in ${LOADS:-0 1 4}; do
    for rt in ${RIGHTS:-yes no}; do
        stop_load
        start_load $((load * cores))
        exact=0 mis=0 rep=0 skip=0 bef=0 same=0 first_digest=""
        for ((r = 1; r <= runs; r++)); do
            keepdir=""
            [ "$load" = 0 ] && [ "$rt" = yes ] && [ "$r" = 1 ] && keepdir=$keep
            out=$(run_once "$rt" "$keepdir" || true)
            lines=$(echo "$out" | grep '^TABLE' || echo "TABLE none: no result")
            echo "load $load/core rt=$rt run $r: $lines"
            echo "$out" | awk '/^the run ended early/ { n = 8 } n > 0 { print; n--; next } /^movie|^recorded|^the run:/' |
                head -14 | sed 's/^/    /' || true
            while read -r line; do
                m=$(echo "$line" | sed -n 's/.*misplaced \([0-9]*\).*/\1/p')
                p=$(echo "$line" | sed -n 's/.*repeated \([0-9]*\).*/\1/p')
                k=$(echo "$line" | sed -n 's/.*skipped \([0-9]*\).*/\1/p')
                b=$(echo "$line" | sed -n 's/.*before \([0-9]*\).*/\1/p')
                d=$(echo "$line" | sed -n 's/.*digest \([0-9a-f]*\).*/\1/p')
                [ -z "$m" ] && { m=999; p=0; k=0; b=0; }
                mis=$((mis + m)) rep=$((rep + p)) skip=$((skip + k)) bef=$((bef + b))
                if [ "$m" = 0 ] && [ "$p" = 0 ] && [ "$k" = 0 ] && [ "$b" = 0 ] && ! echo "$line" | grep -q 'not completed'; then
                    exact=$((exact + 1))
                fi
                [ -z "$first_digest" ] && first_digest=$d
                [ "$d" = "$first_digest" ] && same=$((same + 1))
            done <<<"$lines"
        done
        stop_load
        table+=("$(printf '%-9s %-4s %4d %5d %9d %8d %7d %6d %9d' "$load/core" "$rt" "$runs" "$exact" "$mis" "$rep" "$skip" "$bef" "$same")")
    done
done
echo
echo "load      rt   runs exact misplaced repeated skipped before same-tape"
printf '%s\n' "${table[@]}"
echo
echo "the first idle run's tape, read back by decktape (machine root $keep):"
"$decktape" --root "$keep" list blank || true
