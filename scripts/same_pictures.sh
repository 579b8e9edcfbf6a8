#!/usr/bin/env bash
# Renders every fixture drawing with two builds of kitrender and compares the PNG files
# byte for byte: model space and the layouts most drawings have, sharp and smooth.
#   scripts/same_pictures.sh OLD_KITRENDER NEW_KITRENDER [FIXTURES_DIR]
# Prints one line per picture that differs and a summary; exits 1 when any differs.
set -uo pipefail
old="$1" new="$2"
fixtures="${3:-/work/shared/fixtures/drawings}"
if [[ ! -d "$fixtures" ]]; then echo "no fixtures at $fixtures: skipped"; exit 0; fi
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
same=0 differ=0 failed=0
while IFS= read -r -d '' f; do
  # Model space, then the usual paper layouts (a drawing without one fails in both builds).
  for layout in "" Layout1 Layout2; do
    for smooth in "" --smooth; do
      args=(--size 1200x800)
      [[ -n "$layout" ]] && args+=(--layout "$layout")
      [[ -n "$smooth" ]] && args+=("$smooth")
      timeout 120 "$old" "$f" -o "$work/a.png" "${args[@]}" >/dev/null 2>&1; ra=$?
      timeout 120 "$new" "$f" -o "$work/b.png" "${args[@]}" >/dev/null 2>&1; rb=$?
      if [[ $ra -ne $rb ]]; then
        echo "exit codes differ ($ra, $rb): $f ${args[*]}"; differ=$((differ + 1))
      elif [[ $ra -ne 0 ]]; then
        failed=$((failed + 1))
      elif cmp -s "$work/a.png" "$work/b.png"; then
        same=$((same + 1))
      else
        echo "differs: $f ${args[*]}"; differ=$((differ + 1))
      fi
    done
  done
done < <(find "$fixtures" -type f \( -iname '*.dwg' -o -iname '*.dxf' \) -print0 | sort -z)
echo "same: $same, differ: $differ, not drawn by either: $failed"
[[ $differ -eq 0 ]]
