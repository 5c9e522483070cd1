#!/usr/bin/env bash
# Fails when a C++ file of the project's own differs from what clang-format makes of it (the style
# is .clang-format at the root). Lists every file that differs; `clang-format -i FILE` mends it.
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$root"

mapfile -d '' files < <(find source tests tools benchmarks fuzz packaging -type f \( -name '*.cpp' -o -name '*.h' \) -print0 | sort -z)

if ! clang-format --dry-run --Werror "${files[@]}"; then
    echo "Formatting differs from .clang-format in the files above: run clang-format -i on them." >&2
    exit 1
fi
