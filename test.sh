#!/usr/bin/env bash
# Sets up the machine and runs every test: first all of them in a build with
# AddressSanitizer and UndefinedBehaviorSanitizer (build-asan), then the programs
# that run the player's real threads again under ThreadSanitizer (build-tsan),
# then each fuzz target briefly (build-fuzz, clang). The builds treat warnings
# as errors.
set -euo pipefail
cd "$(dirname "$0")"

./scripts/install-deps.sh --fuzz --format

# The folders' includes run one way, and every source keeps the code style.
./scripts/layers.sh
./scripts/format.sh --check

# CANTAVO_JOBS caps the parallel jobs where several checkouts share one machine.
jobs="${CANTAVO_JOBS:-$(nproc)}"
export QT_QPA_PLATFORM=offscreen

# Every test, under AddressSanitizer and UndefinedBehaviorSanitizer.
build=build-asan
# The benchmarks are built too (not run), so that they stay free of warnings.
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DCANTAVO_SANITIZE=ON \
  -DCANTAVO_WERROR=ON -DCANTAVO_TESTS=ON -DCANTAVO_BENCH=ON >/dev/null
cmake --build "$build" -j "$jobs"
(
  export ASAN_OPTIONS="detect_leaks=0:abort_on_error=0:strict_string_checks=1"
  export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
  cd "$build"
  ctest --output-on-failure -j "$jobs"
)

# The threaded tests (label "threads"), under ThreadSanitizer. Only those programs
# are built here. tests/tsan.supp silences reports inside libraries that are not
# instrumented (Qt, FFmpeg); a report in our own code fails the run.
tsan=build-tsan
cmake -S . -B "$tsan" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DCANTAVO_TSAN=ON \
  -DCANTAVO_WERROR=ON -DCANTAVO_TESTS=ON >/dev/null
cmake --build "$tsan" --target thread_tests -j "$jobs"
(
  export TSAN_OPTIONS="suppressions=$PWD/tests/tsan.supp:second_deadlock_stack=1:halt_on_error=0"
  cd "$tsan"
  ctest --output-on-failure -j "$jobs" -L threads
)

# Every fuzz target, built with clang and run for a few seconds on its seeds,
# so that none of them stops building or crashes unnoticed.
FUZZ_SECONDS="${FUZZ_SECONDS:-5}" CANTAVO_JOBS="$jobs" ./scripts/fuzz.sh
