#!/usr/bin/env bash
# Checks the tracked C++ sources against .clang-format without changing them; lists each file that differs and
# fails when any does. With --fix it formats them in place instead.
set -euo pipefail
cd "$(dirname "$0")/.."
mapfile -t files < <(git ls-files '*.cpp' '*.h')
if [ "${1:-}" = "--fix" ]; then
  clang-format -i --style=file "${files[@]}"
  exit 0
fi
clang-format --dry-run -Werror --style=file "${files[@]}"
