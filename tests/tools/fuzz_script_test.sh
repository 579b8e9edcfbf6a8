#!/usr/bin/env bash
# scripts/fuzz.sh as a user runs it, with cmake and the fuzz target stood in for: the build's
# parallel jobs follow ZARVIK_JOBS (as scripts/build.sh does) and default to every core.
#   fuzz_script_test.sh PATH/TO/scripts/fuzz.sh
set -euo pipefail
script="${1:?usage: fuzz_script_test.sh FUZZ_SH}"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/root/scripts" "$work/root/build-fuzz/fuzz" "$work/bin"
cp "$script" "$work/root/scripts/fuzz.sh"
touch "$work/root/build-fuzz/build.ninja"
# cmake records its arguments; the target only says it ran.
cat > "$work/bin/cmake" <<'STUB'
#!/usr/bin/env bash
printf '%s\n' "$*" >> "$CMAKE_LOG"
STUB
printf '#!/usr/bin/env bash\necho ran >> "$CMAKE_LOG"\n' > "$work/root/build-fuzz/fuzz/fuzz_dxf"
chmod +x "$work/bin/cmake" "$work/root/build-fuzz/fuzz/fuzz_dxf"

fail=0
check() {  # ZARVIK_JOBS value ("" for unset), the -j expected
  local jobs="$1" want="$2" log="$work/log.$RANDOM"
  if [[ -n "$jobs" ]]; then
    CMAKE_LOG="$log" PATH="$work/bin:$PATH" ZARVIK_JOBS="$jobs" bash "$work/root/scripts/fuzz.sh" fuzz_dxf 1 >/dev/null
  else
    (unset ZARVIK_JOBS; CMAKE_LOG="$log" PATH="$work/bin:$PATH" bash "$work/root/scripts/fuzz.sh" fuzz_dxf 1 >/dev/null)
  fi
  local build
  build="$(grep -- '--build' "$log" || true)"
  if [[ "$build" != *"--target fuzz_dxf -j $want"* ]]; then
    echo "ZARVIK_JOBS='$jobs': expected -j $want, cmake was given: $build"
    fail=1
  fi
  if ! grep -qx ran "$log"; then
    echo "ZARVIK_JOBS='$jobs': the fuzz target did not run"
    fail=1
  fi
}
check 2 2
check 1 1
check "" "$(nproc)"
exit "$fail"
