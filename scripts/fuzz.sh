#!/usr/bin/env bash
# Builds the libFuzzer targets with clang (ASan + UBSan) in build-fuzz/ and
# runs each on its seed corpus:
#   fuzz_tags      the tag reader (ID3v2, ID3v1, MPEG-4), seeds made with ffmpeg
#   fuzz_playlist  the playlist document reader (index.xml)
#   fuzz_settings  the older settings file's importer (settings.txt)
#   fuzz_drops     the music application's drag data ("itun")
#   fuzz_oldplaylist  the version-1 playlist conversion (records and the document)
# Usage: fuzz.sh [--build-only] [target...] (default: all); --build-only builds the
# targets and runs none. FUZZ_SECONDS sets each target's
# run time (default 60); CANTAVO_JOBS caps the parallel build jobs. A crash
# leaves its input as build-fuzz/<target>-crash-* and makes this script fail,
# after the other targets have run: each failed one is named in a line
# "fuzz.sh: TARGET failed".
set -euo pipefail
cd "$(dirname "$0")/.."

./scripts/install-deps.sh --fuzz

build=build-fuzz
jobs="${CANTAVO_JOBS:-$(nproc)}"
build_only=0
if [ "${1:-}" = --build-only ]; then
  build_only=1
  shift
fi
targets=("$@")
if [ ${#targets[@]} -eq 0 ]; then
  targets=(fuzz_tags fuzz_playlist fuzz_settings fuzz_drops fuzz_oldplaylist)
fi

CC=clang CXX=clang++ cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCANTAVO_FUZZ=ON -DCANTAVO_TESTS=OFF -DCMAKE_UNITY_BUILD=ON -DCMAKE_UNITY_BUILD_BATCH_SIZE=16 >/dev/null
cmake --build "$build" --target "${targets[@]}" -j "$jobs"
[ "$build_only" -eq 0 ] || exit 0

# Seeds of the tag reader: small tagged files of each kind it reads.
tag_seeds() {
  local seeds="$1"
  local tags=(-metadata "title=Seed Title" -metadata "artist=Seed Ärtist" -metadata "album=Seed Album")
  make_seed() {
    ffmpeg -hide_banner -loglevel error -f lavfi -i anullsrc=r=8000:cl=mono -t 0.05 \
      "${tags[@]}" "$@" -y
  }
  make_seed -id3v2_version 3 -write_id3v1 1 "$seeds/v23.mp3"
  make_seed -id3v2_version 4 "$seeds/v24.mp3"
  make_seed -movflags +faststart "$seeds/fast.m4a"
  make_seed "$seeds/slow.m4a"
  # ID3v2.2 with a three-letter frame, written by hand (no encoder writes 2.2).
  printf 'ID3\x02\x00\x00\x00\x00\x00\x14TT2\x00\x00\x06\x00Song\x00TP1\x00\x00\x02\x00A' >"$seeds/v22.bin"
}

export ASAN_OPTIONS="detect_leaks=0:abort_on_error=0"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
status=0
for target in "${targets[@]}"; do
  name="${target#fuzz_}"
  corpus="$build/corpus-$name"
  mkdir -p "$corpus"
  if [ "$name" = tags ]; then
    seeds="$build/seeds-tags"
    mkdir -p "$seeds"
    [ -n "$(ls -A "$seeds")" ] || tag_seeds "$seeds"
  else
    seeds="fuzz/seeds/$name"
  fi
  log="$build/$target.log"
  if ! "$build/fuzz/$target" -max_total_time="${FUZZ_SECONDS:-60}" -max_len=65536 -timeout=20 \
    -artifact_prefix="$build/$target-" -print_final_stats=1 "$corpus" "$seeds" >"$log" 2>&1; then
    tail -n 60 "$log" >&2
    echo "fuzz.sh: $target failed (its input is in $build/$target-*; the log in $log)" >&2
    status=1
    continue
  fi
  echo "$target: $(grep -m1 '^Done' "$log" || echo 'done')"
done
exit "$status"
