#!/usr/bin/env bash
# Configures and builds into build/ (Ninja, RelWithDebInfo). Arguments are CMake options
# (e.g. -DZARVIK_WERROR=ON); given, they are applied to an existing build folder too.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$root"
"$root/scripts/setup.sh"
export CCACHE_DIR="${CCACHE_DIR:-$HOME/.cache/zarvik-ccache}"
export CCACHE_BASEDIR="$root"
if [[ ! -f build/build.ninja || $# -gt 0 ]]; then
  cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo "$@"
fi
cmake --build build -j "${ZARVIK_JOBS:-$(nproc)}"
