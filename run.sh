#!/usr/bin/env bash
# Sets up the machine, builds the program (Release) and starts it.
set -euo pipefail
cd "$(dirname "$0")"

./scripts/install-deps.sh

cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release -DCANTAVO_TESTS=OFF >/dev/null
cmake --build build -j "$(nproc)"

exec ./build/cantavo "$@"
