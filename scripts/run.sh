#!/usr/bin/env bash
# Lays out the user's machine root and starts the editor. The build is brought up to date first,
# unless nothing in the source tree changed since the last build this script made: then the editor
# starts at once, without the build tool's checks (re-globbing, re-configuring).
set -euo pipefail
build=${1:-build}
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
  make --no-print-directory -C "$here" build BUILD="$build"
  touch "$stamp"
fi
root=$("$build/platform/root/kavlo-root")
echo "Machine root: $root"
if [ -x "$build/editor/app/Kavlo400" ]; then
  exec "$build/editor/app/Kavlo400"
fi
echo "The editor is not built yet; it would start as C:\\PROGRAM FILES\\KAVLO 400\\Kavlo400.exe in this root."
