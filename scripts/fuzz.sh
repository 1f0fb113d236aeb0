#!/usr/bin/env bash
# Builds the libFuzzer target of the tag reader with clang (ASan + UBSan) in
# build-fuzz/ and runs it on a seed corpus of small tagged files.
# FUZZ_SECONDS sets the run time (default 60). A crash leaves its input as
# build-fuzz/crash-* and makes this script fail.
set -euo pipefail
cd "$(dirname "$0")/.."

./scripts/install-deps.sh --fuzz

build=build-fuzz
CC=clang CXX=clang++ cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCANTAVO_FUZZ=ON -DCANTAVO_TESTS=OFF >/dev/null
cmake --build "$build" --target fuzz_tags -j "$(nproc)"

seeds="$build/fuzz-seeds"
corpus="$build/fuzz-corpus"
mkdir -p "$seeds" "$corpus"
if [ -z "$(ls -A "$seeds")" ]; then
  tags=(-metadata "title=Seed Title" -metadata "artist=Seed Ärtist" -metadata "album=Seed Album")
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
fi

export ASAN_OPTIONS="detect_leaks=0:abort_on_error=0"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
"$build/fuzz/fuzz_tags" -max_total_time="${FUZZ_SECONDS:-60}" -max_len=65536 \
  -artifact_prefix="$build/" -print_final_stats=1 "$corpus" "$seeds"
