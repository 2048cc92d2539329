#!/usr/bin/env bash
# Lays out the user's machine root and starts the editor. What the programs need (the target
# kavlo_run, not the tests) is brought up to date first, unless nothing in the source tree changed
# since the last build this script made: then the editor starts at once, without the build tool's
# checks (re-globbing, re-configuring).
set -euo pipefail
build=${1:-build}
program=${2:-Kavlo400}
here=$(cd "$(dirname "$0")/.." && pwd)
stamp="$build/.run-stamp"
fresh=0
if [ -f "$stamp" ] && [ -f "$build/build.ninja" ] && [ "$stamp" -nt "$build/build.ninja" ]; then
  # Any file or folder (a folder changes when a file comes or goes) newer than the stamp?
  abs=$(cd "$build" && pwd)
  changed=$(cd "$here" && find . \( -path ./.git -o -path './build*' -o -path "$abs" \) -prune -o \
    -newer "$abs/.run-stamp" -print -quit 2>/dev/null || true)
  [ -z "$changed" ] && fresh=1
fi
if [ "$fresh" -eq 0 ]; then
  if [ ! -x "$build/editor/app/Kavlo400" ]; then
    echo "Building the editor, the title designer and what they load (not the tests); the first time"
    echo "takes about 5½ minutes on two cores."
  fi
  # Stamped as of the build's start: a file changed while it ran is seen next time.
  mkdir -p "$build"
  touch "$stamp.new"
  make --no-print-directory -C "$here" build-run BUILD="$build"
  # A configure at the build's start rewrote build.ninja: that is part of this build.
  [ "$build/build.ninja" -nt "$stamp.new" ] && touch -r "$build/build.ninja" "$stamp.new"
  mv -f "$stamp.new" "$stamp"
fi
root=$("$build/platform/root/kavlo-root")
echo "Machine root: $root"
case "$program" in
  TitleVexa) binary="$build/titler/app/TitleVexa" ;;
  Kavlo400) binary="$build/editor/app/Kavlo400" ;;
  *) echo "Unknown program $program (Kavlo400 or TitleVexa)." >&2; exit 2 ;;
esac
if [ -x "$binary" ]; then
  exec "$binary"
fi
echo "$program is not built yet; it would start as C:\\PROGRAM FILES\\KAVLO 400\\$program.exe in this root."
