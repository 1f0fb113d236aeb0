#!/usr/bin/env bash
# Formats our C++ sources with the style in .clang-format (Debian's clang-format).
# Usage: format.sh          rewrite the files in place
#        format.sh --check  change nothing; list the files that are not formatted and fail
set -euo pipefail
cd "$(dirname "$0")/.."

./scripts/install-deps.sh --format

mode=(-i)
if [ "${1:-}" = "--check" ]; then
  mode=(--dry-run -Werror)
fi

mapfile -t files < <(git ls-files -- 'src/*.cpp' 'src/*.h' 'tests/*.cpp' 'tests/*.h' \
  'bench/*.cpp' 'bench/*.h' 'tools/*.cpp' 'tools/*.h' 'fuzz/*.cpp' 'fuzz/*.h')
if [ ${#files[@]} -eq 0 ]; then
  exit 0
fi

if [ "${mode[0]}" = "-i" ]; then
  clang-format -i --style=file "${files[@]}"
  exit 0
fi

status=0
for f in "${files[@]}"; do
  if ! clang-format "${mode[@]}" --style=file "$f" >/dev/null 2>&1; then
    echo "$f"
    status=1
  fi
done
exit "$status"
