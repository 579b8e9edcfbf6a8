#!/usr/bin/env bash
# Builds the libFuzzer targets with clang + ASan/UBSan into build-fuzz/ and runs one.
#   scripts/fuzz.sh TARGET [SECONDS] [SEED_DIR...]
# ZARVIK_JOBS sets the build's parallel jobs (default: every core), as for scripts/build.sh.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
target="${1:?usage: scripts/fuzz.sh TARGET [SECONDS] [SEED_DIR...]}"
seconds="${2:-60}"
shift $(( $# >= 2 ? 2 : 1 ))
cd "$root"
if [[ ! -f build-fuzz/build.ninja ]]; then
  CC=clang CXX=clang++ cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DZARVIK_FUZZ=ON
fi
cmake --build build-fuzz --target "$target" -j "${ZARVIK_JOBS:-$(nproc)}"
corpus="fuzz-out/$target/corpus"
mkdir -p "$corpus" "fuzz-out/$target/crashes"
UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1 ASAN_OPTIONS=detect_leaks=1 \
  "build-fuzz/fuzz/$target" -max_total_time="$seconds" -rss_limit_mb=2048 -timeout=10 \
  -artifact_prefix="fuzz-out/$target/crashes/" "$corpus" "$@"
