#!/usr/bin/env bash
# Runs every benchmark program of the build.
set -euo pipefail
build=${1:-build-bench}
root=$(mktemp -d)
trap 'rm -rf "$root"' EXIT
export KAVLO_ROOT=$root
for b in $(find "$build/bench" -maxdepth 1 -type f -executable -name 'bench_*' | sort); do
  echo "== $(basename "$b")"
  "$b"
done
