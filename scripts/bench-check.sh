#!/usr/bin/env bash
# Runs the headline benchmarks once, briefly (their own comparison rounds only, no Google Benchmark
# table), and prints each figure beside the goal that scripts/bench-goals.txt records for it.
# Run by hand before resolving a performance issue; not part of CI (a busy machine moves the
# figures). Usage: scripts/bench-check.sh [build folder, default build-bench] [program ...]
# Exits 1 when a figure misses its goal or cannot be read, 0 otherwise.
set -uo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=${1:-build-bench}
shift || true
only=" $* "
goals="$here/bench-goals.txt"
root=$(mktemp -d)
outs=$(mktemp -d)
trap 'rm -rf "$root" "$outs"' EXIT
export KAVLO_ROOT=$root

trim() { sed -E 's/^[[:space:]]+|[[:space:]]+$//g' <<<"$1"; }

echo "load: $(uptime | sed -E 's/.*load average: //')"
printf '%-62s %10s %10s  %s\n' "what" "figure" "goal" "result"
status=0
while IFS='|' read -r program line figure goal what; do
    program=$(trim "$program")
    [[ -z "$program" || "$program" == \#* ]] && continue
    [[ "$only" != "  " && "$only" != *" $program "* ]] && continue
    line=$(trim "$line"); figure=$(trim "$figure"); goal=$(trim "$goal"); what=$(trim "$what")
    out="$outs/$program.txt"
    if [[ ! -f "$out" ]]; then
        if [[ -x "$build/bench/$program" ]]; then
            "$build/bench/$program" --benchmark_filter='^$' </dev/null >"$out" 2>&1 || echo "(exit $?)" >>"$out"
        else
            echo "(not built)" >"$out"
        fi
    fi
    found=$(grep -E -m1 -- "$line" "$out")
    value=$(sed -E -n "s/.*${figure//\//\\/}.*/\1/p" <<<"$found" | head -1)
    op=${goal%% *}
    limit=${goal##* }
    if [[ -z "$value" && "$found" == *"not on this processor"* ]]; then
        result="not run (not on this processor)"
    elif [[ -z "$value" ]]; then
        result="NO FIGURE ($(tail -1 "$out"))"
        status=1
    elif [[ "$goal" == "-" ]]; then
        result="figure only"
    elif awk -v v="$value" -v l="$limit" -v op="$op" 'BEGIN { exit !((op == "<=") ? v <= l : v >= l) }'; then
        result="ok"
    else
        result="MISSED"
        status=1
    fi
    printf '%-62s %10s %10s  %s\n' "$what" "${value:--}" "$goal" "$result"
done <"$goals"
exit $status
