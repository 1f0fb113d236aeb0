#!/usr/bin/env bash
# Builds the benchmarks (Release) and runs every one. Each prints lines of the form
# "NAME ratio=R ...": our figure ÷ the reference program's figure on this machine, in this
# run; lower is better.
set -euo pipefail
cd "$(dirname "$0")/.."

./scripts/install-deps.sh

build=build-bench
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DCANTAVO_BENCH=ON -DCANTAVO_TESTS=OFF >/dev/null
cmake --build "$build" -j "$(( $(nproc) < 8 ? $(nproc) : 8 ))"

# Fixtures, made at bench time: five minutes of a chord over noise as a stereo MP3, and the
# same audio as WAV for the reference programs that read WAV only.
out=bench-out
mkdir -p "$out"
if [ ! -s "$out/track.mp3" ]; then
  ffmpeg -hide_banner -loglevel error -y \
    -f lavfi -i "sine=frequency=220:duration=300:sample_rate=44100" \
    -f lavfi -i "sine=frequency=331:duration=300:sample_rate=44100" \
    -f lavfi -i "anoisesrc=duration=300:sample_rate=44100:amplitude=0.05" \
    -filter_complex "[0][1][2]amix=inputs=3,aformat=channel_layouts=stereo" \
    -c:a libmp3lame -b:a 192k "$out/track.mp3"
fi
if [ ! -s "$out/track.wav" ]; then
  ffmpeg -hide_banner -loglevel error -y -i "$out/track.mp3" -c:a pcm_s16le "$out/track.wav"
fi

export CANTAVO_BENCH_MP3="$PWD/$out/track.mp3"
export CANTAVO_BENCH_WAV="$PWD/$out/track.wav"
export CANTAVO_BENCH_DIR="$PWD/$out"
export QT_QPA_PLATFORM=offscreen

status=0
for program in "$build"/bench/bench_*; do
  [ -f "$program" ] && [ -x "$program" ] || continue
  if ! "$program"; then
    echo "$(basename "$program") failed" >&2
    status=1
  fi
done
exit "$status"
