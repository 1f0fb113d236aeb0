#!/usr/bin/env bash
# Sets up the machine and runs every test: first all of them in a build with
# AddressSanitizer and UndefinedBehaviorSanitizer (build-asan, clang), then the programs
# that run the player's real threads again under ThreadSanitizer (build-tsan, GCC),
# then the test programs without a display in a Release build (clang) whose library
# sources are compiled one by one (build-plain), then each fuzz target briefly
# (build-fuzz, clang). The builds treat warnings as errors: the library and the
# threaded tests have both compilers' warnings. The later passes are built while the
# first pass's tests run.
#
# A pass that fails does not stop the others: every pass runs, and the run ends
# with the list of what failed and the line "test.sh: N passed, N failed" (the
# checks, the test programs of both ctest passes and the fuzz targets counted
# one each); the exit status is non-zero when anything failed.
set -uo pipefail
cd "$(dirname "$0")"

./scripts/install-deps.sh --fuzz --format || exit 1

# CANTAVO_JOBS caps the parallel jobs where several checkouts share one machine.
jobs="${CANTAVO_JOBS:-$(nproc)}"
# The compiler cache (install-deps.sh installs ccache; the builds use it when found)
# serves a fresh clone in another folder too: paths are hashed relative to the
# folder that holds the clone, and the working folder is left out of the hash of a
# build with debug information (a cached object then names the source files where
# they were first compiled). A configured base folder is kept.
if [ -z "${CCACHE_BASEDIR:-}" ] && [ -z "$(ccache -k base_dir 2>/dev/null)" ]; then
  CCACHE_BASEDIR="$(dirname "$PWD")"
  export CCACHE_BASEDIR
fi
export CCACHE_NOHASHDIR="${CCACHE_NOHASHDIR:-1}"
export QT_QPA_PLATFORM=offscreen
# The audio fixtures the tests make with ffmpeg are made once for the whole run
# (every pass) and copied after that: ffmpeg takes seconds to start here.
export CANTAVO_FIXTURE_CACHE="${CANTAVO_FIXTURE_CACHE:-$PWD/build-fixtures}"
# The builds compile their sources in batches of 16 (unity builds; the plain
# pass all but the library's): each batch reads Qt's headers once instead of
# sixteen times, which keeps the whole run within reach of a two-core machine.
unity=(-DCMAKE_UNITY_BUILD=ON -DCMAKE_UNITY_BUILD_BATCH_SIZE=16)

passed=0
failures=()

# Runs one step that is counted as one check: "NAME" then the command.
check() {
  local name="$1"
  shift
  if "$@"; then
    passed=$((passed + 1))
  else
    failures+=("$name")
  fi
}

# Runs ctest in the build folder $1 with the arguments after it, and counts its
# test programs: the failed ones are named from ctest's own list of them.
ctest_pass() {
  local build="$1" pass="$2"
  shift 2
  local failed_log="$build/Testing/Temporary/LastTestsFailed.log"
  rm -f "$failed_log"
  local total
  total=$(cd "$build" && ctest -N "$@" | sed -n 's/^Total Tests: //p')
  (cd "$build" && ctest --output-on-failure -j "$jobs" "$@")
  local status=$?
  local failed=()
  if [ -f "$failed_log" ]; then
    mapfile -t failed < <(sed 's/^[0-9]*://' "$failed_log")
  fi
  if [ "$status" -ne 0 ] && [ ${#failed[@]} -eq 0 ]; then
    failed=("ctest in $build (status $status)")
  fi
  for t in "${failed[@]}"; do failures+=("$pass: $t"); done
  passed=$((passed + ${total:-0} - ${#failed[@]}))
  [ "$passed" -ge 0 ] || passed=0
}

# Each pass says how long it took, to see where the run's time goes.
took() {
  echo "test.sh: the $1 pass took $(((SECONDS - $2) / 60)) min $(((SECONDS - $2) % 60)) s"
}

# The folders' includes run one way, and every source keeps the code style.
check "layers (scripts/layers.sh)" ./scripts/layers.sh
check "format (scripts/format.sh --check)" ./scripts/format.sh --check

# A build folder made by a compiler other than the one named (the end of its path) is
# made afresh: CMake would drop every option given with the change of compiler.
made_by() {
  if [ -f "$1/CMakeCache.txt" ] &&
    ! grep -q "^CMAKE_CXX_COMPILER:[A-Z]*=.*$2\$" "$1/CMakeCache.txt"; then
    rm -rf "$1"
  fi
}

# The builds of the later passes. Each returns the build's status.
# The threaded tests' programs only (label "threads"), under ThreadSanitizer.
tsan=build-tsan
build_tsan() {
  cmake -S . -B "$tsan" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DCANTAVO_TSAN=ON \
    -DCANTAVO_WERROR=ON -DCANTAVO_TESTS=ON "${unity[@]}" >/dev/null &&
    cmake --build "$tsan" --target thread_tests -j "$jobs"
}
# The test programs without a display again, in a Release build as a developer or
# a packager makes it: the system library static and its sources compiled one by one
# (the tests' own sources stay batched: all of a program's own files are linked
# anyway). A program then links only the library's files it calls into, so a file
# whose static initializer does work the program needs is missing here, where the
# batches (and the shared library of the sanitizer builds) would hide it. This build
# uses clang: it compiles the library's sources one by one in half the time GCC takes.
plain=build-plain
build_plain() {
  made_by "$plain" 'clang++'
  cmake -S . -B "$plain" -G Ninja -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
    -DCMAKE_BUILD_TYPE=Release -DCANTAVO_WERROR=ON \
    -DCANTAVO_TESTS=ON "${unity[@]}" -DCANTAVO_LIB_UNITY=OFF >/dev/null &&
    cmake --build "$plain" --target unit_tests -j "$jobs"
}
# Every fuzz target, built with clang.
build_fuzz() {
  CANTAVO_JOBS="$jobs" ./scripts/fuzz.sh --build-only
}
# Every test, under AddressSanitizer and UndefinedBehaviorSanitizer, built with clang: it
# compiles these unoptimised sources in half the time GCC takes. GCC's warnings, a second
# opinion, are had on the library and the threaded tests in the ThreadSanitizer pass.
started=$SECONDS
build=build-asan
made_by "$build" 'clang++'
# The benchmarks are built too (not run), so that they stay free of warnings.
cmake -S . -B "$build" -G Ninja -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
  -DCMAKE_BUILD_TYPE=Debug -DCANTAVO_SANITIZE=ON \
  -DCANTAVO_WERROR=ON -DCANTAVO_TESTS=ON -DCANTAVO_BENCH=ON "${unity[@]}" >/dev/null &&
  cmake --build "$build" -j "$jobs"
asan_built=$?

asan_tests() {
  [ "$asan_built" -eq 0 ] || return 0
  ASAN_OPTIONS="detect_leaks=0:abort_on_error=0:strict_string_checks=1" \
    UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1" \
    ctest_pass "$build" asan "$@"
}
[ "$asan_built" -eq 0 ] || failures+=("asan: the build")

# The tests that listen to the program's sound as it plays run first, alone on the
# machine: a build beside them, at however low a priority, now and then held the program
# or the sound server off past what they allow on a shared machine, and they heard it.
listening='^(test_desktop_sound|test_media_listening)$'
asan_tests -R "$listening"

# The later passes' builds go on meanwhile, at the lowest priority: the tests mostly
# wait (for the program's windows, its sound, its files), and these builds take the
# processors the tests leave idle; a test's own work comes first. Each build's output
# is kept and shown with its pass.
later=$(mktemp -d)
(
  renice -n 19 -p "$BASHPID" >/dev/null
  ionice -c 2 -n 7 -p "$BASHPID" 2>/dev/null
  for pass in tsan plain fuzz; do
    "build_$pass" >"$later/$pass.log" 2>&1
    echo $? >"$later/$pass.status"
  done
) &
later_pid=$!

asan_tests -E "$listening"
took asan "$started"
started=$SECONDS
wait "$later_pid"
took "later builds' remaining" "$started"

# Shows a later pass's build output (whole when it failed, its last lines when it
# built) and says whether it built.
built() {
  if [ "$(cat "$later/$1.status" 2>/dev/null)" = 0 ]; then
    tail -n 3 "$later/$1.log"
    return 0
  fi
  cat "$later/$1.log"
  return 1
}

# The threaded tests, under ThreadSanitizer. tests/tsan.supp silences reports
# inside libraries that are not instrumented (Qt, FFmpeg); a report in our own
# code fails the run.
started=$SECONDS
if built tsan; then
  TSAN_OPTIONS="suppressions=$PWD/tests/tsan.supp:second_deadlock_stack=1:halt_on_error=0" \
    ctest_pass "$tsan" tsan -L threads
else
  failures+=("tsan: the build")
fi
took tsan "$started"

# The test programs without a display, in the Release build.
started=$SECONDS
if built plain; then
  ctest_pass "$plain" plain -LE desktop
else
  failures+=("plain: the build")
fi
took plain "$started"

# Every fuzz target, run for a few seconds on its seeds, so that none of them
# stops building or crashes unnoticed. The script runs every target and names
# each that failed in a line "fuzz.sh: TARGET failed".
started=$SECONDS
built fuzz || true
fuzz_log=$(mktemp)
FUZZ_SECONDS="${FUZZ_SECONDS:-5}" CANTAVO_JOBS="$jobs" ./scripts/fuzz.sh 2>&1 | tee "$fuzz_log"
fuzz_status=${PIPESTATUS[0]}
fuzz_passed=$(grep -c '^fuzz_[a-z_]*: ' "$fuzz_log")
passed=$((passed + fuzz_passed))
mapfile -t fuzz_failed < <(sed -n 's/^fuzz\.sh: \(fuzz_[a-z_]*\) failed.*/\1/p' "$fuzz_log")
for t in "${fuzz_failed[@]}"; do failures+=("fuzz: $t"); done
if [ "$fuzz_status" -ne 0 ] && [ ${#fuzz_failed[@]} -eq 0 ]; then
  failures+=("fuzz: scripts/fuzz.sh (status $fuzz_status)")
fi
rm -f "$fuzz_log"
rm -rf "$later"
took fuzz "$started"

echo
if [ ${#failures[@]} -gt 0 ]; then
  echo "test.sh: failed:"
  printf '  %s\n' "${failures[@]}"
fi
echo "test.sh: $passed passed, ${#failures[@]} failed"
[ ${#failures[@]} -eq 0 ]
