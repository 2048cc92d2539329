#!/usr/bin/env bash
# Runs each fuzz target for a short while (FUZZ_SECONDS, default 20) on its seed corpus, every
# target even when one fails; the run fails when any target found something.
# A target stops at the first undefined behaviour, leak or out-of-memory: no allocation may go
# beyond what its input can justify (FUZZ_MALLOC_MB per allocation, FUZZ_RSS_MB in all).
# Per-target libFuzzer flags, one a line, live in fuzz/<target>.options.
# FUZZ_TARGETS (names separated by blanks) runs only those targets.
set -uo pipefail
build=${1:-build-fuzz}
seconds=${FUZZ_SECONDS:-20}
malloc_mb=${FUZZ_MALLOC_MB:-256}
rss_mb=${FUZZ_RSS_MB:-2048}
root=$(mktemp -d)
trap 'rm -rf "$root"' EXIT
export KAVLO_ROOT=$root
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-halt_on_error=1:print_stacktrace=1}
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1}
export LSAN_OPTIONS=${LSAN_OPTIONS:-suppressions=$(pwd)/scripts/lsan.supp:print_suppressions=0}
here=$(pwd)
artifacts="$here/$build/fuzz-artifacts"
mkdir -p "$artifacts"
failed=()
for f in $(find "$build/fuzz" -maxdepth 1 -type f -executable -name 'fuzz_*' | sort); do
  name=$(basename "$f")
  if [ -n "${FUZZ_TARGETS:-}" ] && [[ " $FUZZ_TARGETS " != *" $name "* ]]; then
    continue
  fi
  corpus="$root/corpus-$name"
  mkdir -p "$corpus"
  [ -d "fuzz/corpus/${name#fuzz_}" ] && cp -r "fuzz/corpus/${name#fuzz_}/." "$corpus/"
  options=()
  if [ -f "fuzz/$name.options" ]; then
    while read -r line; do
      [[ -z "$line" || "$line" == \#* ]] || options+=("$line")
    done < "fuzz/$name.options"
  fi
  echo "== $name ${options[*]}"
  if ! "$f" -max_total_time="$seconds" -malloc_limit_mb="$malloc_mb" -rss_limit_mb="$rss_mb" \
      -artifact_prefix="$artifacts/$name-" "${options[@]}" "$corpus"; then
    failed+=("$name")
  fi
done
if [ ${#failed[@]} -gt 0 ]; then
  echo "fuzz targets that found a fault: ${failed[*]} (inputs in $artifacts)"
  exit 1
fi
