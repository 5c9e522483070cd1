#!/usr/bin/env bash
# Renews the references the sound and picture tests compare with, for a change that means to alter
# the sound or the look: tests/references/sound/ (the reference renders, FLAC) and
# tests/references/editor/ (the editor's pictures, one of them the README's). Builds the renderer of
# the references and the tests, prints case by case how this build differs from what is stored (for
# a render the residual's peak and RMS and the change in level, for a picture how many pixels differ
# and by how much), and only then rewrites the references.
#
# Usage: scripts/update-references.sh [--check]
#   --check   print the differences and rewrite nothing
#
# A commit that renews references says in its message why the sound or the look changed.
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="$root/build"
check=0
case "${1:-}" in
    --check) check=1 ;;
    "") ;;
    *)
        echo "usage: scripts/update-references.sh [--check]" >&2
        exit 2
        ;;
esac

"$root/scripts/setup.sh"
"$root/scripts/build.sh" "$build" ambrel-reference-renders ambrel-tests >/dev/null

renders="$build/tests/ambrel-reference-renders"
sound="$root/tests/references/sound"

# The picture tests print one line per picture ("editor/NAME.png: ..."); with
# AMBREL_RENEW_REFERENCES=1 they write this build's pictures as the references.
pictures() {
    local run=("$build/tests/ambrel-tests" --gtest_filter='States/ReferencePicture.*')
    if [ -z "${DISPLAY:-}" ]; then
        run=(xvfb-run -a -s "-screen 0 1280x1024x24" "${run[@]}")
    fi
    "${run[@]}" 2>&1 | grep '^editor/' || true
}

echo "== The sound: this build against tests/references/sound/ =="
"$renders" compare "$sound" || true
echo
echo "== The pictures: this build against tests/references/editor/ =="
AMBREL_RENEW_REFERENCES=0 pictures

if ((check)); then
    exit 0
fi

echo
echo "== Writing this build's renders and pictures as the references =="
"$renders" write "$sound" >/dev/null
AMBREL_RENEW_REFERENCES=1 pictures >/dev/null
git -C "$root" status --short -- tests/references
echo "Say in the commit message why the sound or the look changed."
