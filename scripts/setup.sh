#!/usr/bin/env bash
# Installs the Debian packages listed in scripts/packages.txt that are missing.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
list="${1:-$here/packages.txt}"
missing=()
while read -r pkg; do
  [[ -z "$pkg" || "$pkg" == \#* ]] && continue
  dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q "install ok installed" || missing+=("$pkg")
done < "$list"
if ((${#missing[@]})); then
  SUDO=""
  [[ $(id -u) -ne 0 ]] && SUDO="sudo"
  echo "Installing: ${missing[*]}"
  $SUDO apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

# The independent DWG reader the tests run as a black box (tests/oracle), from npm. Left
# out where node is missing; the tests then skip.
oracle="$here/../tests/oracle"
if command -v npm >/dev/null 2>&1 && [[ ! -f "$oracle/node_modules/.package-lock.json" || "$oracle/package-lock.json" -nt "$oracle/node_modules/.package-lock.json" ]]; then
  (cd "$oracle" && npm ci --no-audit --no-fund --loglevel=error) || echo "note: npm ci in tests/oracle failed; the independent reader's checks will skip"
fi
