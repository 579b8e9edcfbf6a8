#!/usr/bin/env bash
# Sets up, builds and starts the viewer with the files given. Without a display it runs under Xvfb.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
"$root/scripts/build.sh"
if [[ -z "${DISPLAY:-}" && -z "${WAYLAND_DISPLAY:-}" && -z "${QT_QPA_PLATFORM:-}" ]]; then
  exec xvfb-run -a -s "-screen 0 1600x1000x24" "$root/build/zarvik" "$@"
fi
exec "$root/build/zarvik" "$@"
