#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Runs shellcheck (warnings and errors) on every shell script the repository
# keeps: the files named *.sh, .ci/run and the other files that start with a
# shell's #! line. Prints each finding and fails if there is one.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$root"
command -v shellcheck >/dev/null || { echo "check-shell: shellcheck is missing (package shellcheck)" >&2; exit 1; }
scripts=()
while IFS= read -r file; do
    [ -f "$file" ] || continue
    case $file in
        *.sh) scripts+=("$file") ;;
        *) if head -n 1 -- "$file" | grep -qE '^#!(/usr)?/bin/(env )?(ba|da)?sh\b'; then scripts+=("$file"); fi ;;
    esac
done < <(git ls-files)
if [ ${#scripts[@]} -eq 0 ]; then
    echo "check-shell: no scripts found (not a git checkout?)" >&2
    exit 1
fi
if ! shellcheck -S warning -- "${scripts[@]}"; then
    echo "check-shell: shellcheck found the faults above" >&2
    exit 1
fi
echo "check-shell: ${#scripts[@]} scripts clean"
