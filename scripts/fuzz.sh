#!/usr/bin/env bash
# Runs each fuzz target for a short while (FUZZ_SECONDS, default 20) on its seed corpus.
set -euo pipefail
build=${1:-build-fuzz}
seconds=${FUZZ_SECONDS:-20}
root=$(mktemp -d)
trap 'rm -rf "$root"' EXIT
export KAVLO_ROOT=$root
for f in $(find "$build/fuzz" -maxdepth 1 -type f -executable -name 'fuzz_*' | sort); do
  name=$(basename "$f")
  corpus="$root/corpus-$name"
  mkdir -p "$corpus"
  [ -d "fuzz/corpus/${name#fuzz_}" ] && cp -r "fuzz/corpus/${name#fuzz_}/." "$corpus/"
  echo "== $name"
  "$f" -max_total_time="$seconds" "$corpus"
done
