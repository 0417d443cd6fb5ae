#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Checks that every C++ file the repository keeps is as clang-format (with
# .clang-format) would write it. Prints each place that differs and fails if
# there is one; clang-format -i FILE... mends them.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$root"
command -v clang-format >/dev/null || { echo "check-format: clang-format is missing (package clang-format)" >&2; exit 1; }
mapfile -t files < <(git ls-files -- '*.cpp' '*.hpp' '*.h' '*.cc')
if [ ${#files[@]} -eq 0 ]; then
    echo "check-format: no C++ files found (not a git checkout?)" >&2
    exit 1
fi
if ! clang-format --dry-run --Werror -- "${files[@]}"; then
    echo "check-format: the files above are not formatted; clang-format -i FILE... mends them" >&2
    exit 1
fi
echo "check-format: ${#files[@]} files formatted"
