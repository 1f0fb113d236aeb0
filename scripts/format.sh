#!/usr/bin/env bash
# Formats our C++ sources with the style in .clang-format (Debian's clang-format).
# Usage: format.sh          rewrite the files in place
#        format.sh --check  change nothing; list the files that are not formatted and fail
set -euo pipefail
cd "$(dirname "$0")/.."

./scripts/install-deps.sh --format

mapfile -t files < <(git ls-files -- 'src/*.cpp' 'src/*.h' 'tests/*.cpp' 'tests/*.h' \
  'bench/*.cpp' 'bench/*.h' 'tools/*.cpp' 'tools/*.h' 'fuzz/*.cpp' 'fuzz/*.h')
if [ ${#files[@]} -eq 0 ]; then
  exit 0
fi

if [ "${1:-}" != "--check" ]; then
  printf '%s\0' "${files[@]}" | xargs -0 -n 16 -P "$(nproc)" clang-format -i --style=file
  exit 0
fi

# One line per file that would change. Each clang-format run checks many files
# (a run per file spent most of the check starting clang-format); it names every
# file that would change in its messages ("FILE:LINE:COL: error: ...").
unformatted="$(printf '%s\0' "${files[@]}" | xargs -0 -n 64 -P "$(nproc)" \
  clang-format --dry-run -Werror --style=file 2>&1 |
  sed -n 's/^\(.*\):[0-9]*:[0-9]*: error: .*/\1/p' | sort -u)" || true
if [ -n "$unformatted" ]; then
  echo "$unformatted"
  exit 1
fi
