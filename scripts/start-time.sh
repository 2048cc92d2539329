#!/usr/bin/env bash
# Start time of the editor: `make run` twice in a row, and the second start's time until the editor
# is ready beside the editor's own start time (the program started directly). Ready means the
# start-up has written its last lines (the player's graph) to the message log. Runs on $DISPLAY, or
# on a private Xvfb when there is none; uses a machine root of its own.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-build}
work=$(mktemp -d)
xvfb=""
cleanup() {
  [ -n "$xvfb" ] && kill "$xvfb" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
if [ -z "${DISPLAY:-}" ]; then
  command -v Xvfb >/dev/null || { echo "No display and no Xvfb." >&2; exit 1; }
  exec 3<> "$work/display"
  Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp >/dev/null 2>&1 &
  xvfb=$!
  for _ in $(seq 1 200); do [ -s "$work/display" ] && break; sleep 0.05; done
  export DISPLAY=":$(head -n1 "$work/display")"
fi
export KAVLO_ROOT="$work/root"
log="$KAVLO_ROOT/drive_c/PROGRAM FILES/KAVLO 400/Message.log"

# Seconds from starting the command until the editor is ready; the editor is closed afterwards.
time_to_ready() {
  rm -f "$log"
  local start end pid
  start=$(date +%s.%N)
  setsid "$@" > "$work/out" 2>&1 &
  pid=$!
  for _ in $(seq 1 3000); do
    grep -q "Audio Renderer" "$log" 2>/dev/null && break
    kill -0 "$pid" 2>/dev/null || { cat "$work/out" >&2; echo "the editor ended early" >&2; exit 1; }
    sleep 0.01
  done
  end=$(date +%s.%N)
  kill -- "-$pid" 2>/dev/null || true
  wait "$pid" 2>/dev/null || true
  echo "$end - $start" | bc
}

cd "$here"
make --no-print-directory build-run BUILD="$build" >/dev/null
"$build/platform/root/kavlo-root" >/dev/null
alone=$(time_to_ready "$build/editor/app/Kavlo400")
first=$(time_to_ready make --no-print-directory run BUILD="$build")
second=$(time_to_ready make --no-print-directory run BUILD="$build")
printf 'editor started directly: %.2f s\n' "$alone"
printf 'make run, first:         %.2f s\n' "$first"
printf 'make run, second:        %.2f s (%.2f s more than the editor alone)\n' "$second" "$(echo "$second - $alone" | bc)"
