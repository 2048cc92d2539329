#!/usr/bin/env bash
# Lays out the user's machine root and starts the editor (once it is built).
set -euo pipefail
build=${1:-build}
root=$("$build/platform/root/kavlo-root")
echo "Machine root: $root"
if [ -x "$build/editor/app/Kavlo400" ]; then
  exec "$build/editor/app/Kavlo400"
fi
echo "The editor is not built yet; it would start as C:\\PROGRAM FILES\\KAVLO 400\\Kavlo400.exe in this root."
