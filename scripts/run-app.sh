#!/usr/bin/env bash
# Installs what is missing, builds the standalone app and launches it.
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
"$root/scripts/setup.sh"
"$root/scripts/build.sh" "$root/build" Ambrel_Standalone

app="$root/build/Ambrel_artefacts/Release/Standalone/Ambrel"
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
    echo "No display found: running Ambrel on a virtual one (xvfb-run)."
    exec xvfb-run -a "$app" "$@"
fi
exec "$app" "$@"
