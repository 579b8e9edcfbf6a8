#!/usr/bin/env bash
# Sets up, builds (warnings are errors) and runs every test. Exits non-zero on any failure.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$root"
"$root/scripts/build.sh" -DZARVIK_WERROR=ON
if [[ ! -d "$root/../shared/fixtures" ]]; then
  echo "note: ../shared/fixtures is absent; tests that need sample files will skip"
fi
export QT_QPA_PLATFORM=offscreen
cd build
ctest --output-on-failure -j "$(nproc)" --timeout 600
