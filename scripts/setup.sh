#!/usr/bin/env bash
# Installs the Debian packages that are missing. dpkg is asked once about all of them, apt only for
# what is absent, so a second run costs next to nothing. Without root, prints the command to run and
# fails.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
wanted=()
while read -r pkg _; do
  pkg=${pkg%%#*}
  [ -n "$pkg" ] && wanted+=("$pkg")
done < "$here/packages.txt"
# One query for the whole list: "name status" for every package dpkg knows (an unknown one is only
# missing from the answer; dpkg complains about it on stderr and fails, which is no error here).
installed=$(dpkg-query -W -f='${Package} ${db:Status-Status}\n' "${wanted[@]}" 2>/dev/null |
            awk '$2 == "installed" { print $1 }' || true)
declare -A have=()
while read -r pkg; do
  [ -n "$pkg" ] && have[$pkg]=1
done <<< "$installed"
missing=()
for pkg in "${wanted[@]}"; do
  [ -n "${have[$pkg]:-}" ] || missing+=("$pkg")
done
[ ${#missing[@]} -eq 0 ] && exit 0
if [ "$(id -u)" -ne 0 ]; then
  echo "Missing packages. Run as root:" >&2
  echo "  apt-get install -y ${missing[*]}" >&2
  exit 1
fi
echo "Installing: ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
if ! apt-get install -y --no-install-recommends "${missing[@]}"; then
  apt-get update
  apt-get install -y --no-install-recommends "${missing[@]}"
fi
