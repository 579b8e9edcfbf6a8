#!/usr/bin/env bash
# Shows that two builds read and write every sample drawing alike: kitdump --json of each
# drawing, and for each DWG the copies kitsave writes in every version (and, with --render,
# the kitrender picture), compared byte for byte between the tools of the two builds.
#   scripts/compare_builds.sh OLD_TOOLS NEW_TOOLS [--render] [FIXTURES]
# OLD_TOOLS and NEW_TOOLS are folders holding kitdump and kitsave (and kitrender), e.g. a
# build's tools/ folder. Exits non-zero when any output differs.
set -uo pipefail
if [[ $# -lt 2 ]]; then
  sed -n '2,7p' "$0"
  exit 2
fi
old="$(cd "$1" && pwd)"
new="$(cd "$2" && pwd)"
shift 2
render=0
if [[ "${1:-}" == "--render" ]]; then
  render=1
  shift
fi
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
fixtures="${1:-$root/../shared/fixtures}"
if [[ ! -d "$fixtures/drawings" ]]; then
  echo "no sample drawings under $fixtures"
  exit 2
fi
export QT_QPA_PLATFORM=offscreen
work="$(mktemp -d)"
export XDG_RUNTIME_DIR="$work"
trap 'rm -rf "$work"' EXIT

same=0
differ=0
# Runs one tool of both builds; the outputs (files and standard output and error, exit
# status included) must match.
compare() {
  local what="$1" tool="$2" out="$3"
  shift 3
  local side
  for side in old new; do
    local dir="$old"
    [[ $side == new ]] && dir="$new"
    local args=("$@")
    args=("${args[@]//@OUT@/$work/$side.$out}")
    rm -f "$work/$side.$out"
    "$dir/$tool" "${args[@]}" >"$work/$side.stdout" 2>"$work/$side.stderr"
    echo "exit $?" >>"$work/$side.stdout"
    sed -i "s|$work/$side\.|OUT.|g" "$work/$side.stdout" "$work/$side.stderr"
  done
  if cmp -s "$work/old.stdout" "$work/new.stdout" && cmp -s "$work/old.stderr" "$work/new.stderr" &&
     { [[ ! -e "$work/old.$out" && ! -e "$work/new.$out" ]] || cmp -s "$work/old.$out" "$work/new.$out"; }; then
    same=$((same + 1))
  else
    differ=$((differ + 1))
    echo "DIFFERS: $what"
  fi
}

while IFS= read -r -d '' f; do
  rel="${f#"$fixtures"/}"
  compare "kitdump --json $rel" kitdump none "$f" --json
  if [[ "$f" == *.dwg ]]; then
    for v in 2010 2007 2004 2000 R14; do
      compare "kitsave $rel $v" kitsave dwg "$f" @OUT@ --version "$v"
    done
  fi
  if [[ $render == 1 ]]; then
    compare "kitrender $rel" kitrender png "$f" -o @OUT@ --size 800x600
  fi
done < <(find "$fixtures/drawings" -type f \( -iname '*.dwg' -o -iname '*.dxf' \) -print0 | sort -z)

echo "$same outputs identical, $differ differ"
[[ $differ == 0 ]]
