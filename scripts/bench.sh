#!/usr/bin/env bash
# Builds the benchmarks (Release) and runs every one. Each prints lines of the form
# "NAME ratio=R ours_s=… REFERENCE_s=…": the median of our runs ÷ the median of the
# reference's, run by turns on this machine in this run, every figure beside its
# reference's name; lower is better. The references (the README's Benchmarks section says
# what each one is) are the libraries we build on and plain Qt, called in-process, and a
# bare Qt program for the start-up; lines named context_* compare with whole-process tools
# (start-up and file I/O on their side) for context only. The window's freezes
# (bench_windowFreezes) are milliseconds against their target, "NAME ms=M": the built
# program on a private X server of its own, seen from outside.
# What is heard when (bench_heardLatency) is milliseconds too, "NAME ms=N mpv_ms=M": the
# player and mpv through one private PulseAudio server, its sink's monitor recorded.
# Arguments, when given, name the benchmark programs to run (bench_engine …); the others are
# left out. CANTAVO_JOBS sets the build's parallel jobs (at most 8).
set -euo pipefail
cd "$(dirname "$0")/.."

./scripts/install-deps.sh --bench

build=build-bench
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DCANTAVO_BENCH=ON -DCANTAVO_TESTS=OFF >/dev/null
jobs="${CANTAVO_JOBS:-$(( $(nproc) < 8 ? $(nproc) : 8 ))}"
cmake --build "$build" -j "$jobs"

# Fixtures, made at bench time: five minutes of stereo MP3 whose channels differ (a tone
# and noise on each side, the tones apart), and the same audio as WAV for the whole-process
# reference programs that read WAV only.
out=bench-out
mkdir -p "$out"
if [ ! -s "$out/track-lr.mp3" ]; then
  ffmpeg -hide_banner -loglevel error -y \
    -f lavfi -i "sine=frequency=220:duration=300:sample_rate=44100" \
    -f lavfi -i "sine=frequency=331:duration=300:sample_rate=44100" \
    -f lavfi -i "anoisesrc=duration=300:sample_rate=44100:amplitude=0.05:seed=1" \
    -f lavfi -i "anoisesrc=duration=300:sample_rate=44100:amplitude=0.05:seed=2" \
    -filter_complex "[0][2]amix=inputs=2[l];[1][3]amix=inputs=2[r];[l][r]join=inputs=2:channel_layout=stereo" \
    -c:a libmp3lame -b:a 192k "$out/track-lr.mp3"
fi
# Two more 5-minute MP3s, each its own audio, for the window's track switches
# (bench_windowFreezes): a track never loaded before, whose waveform no cache holds.
for extra in b:247:373:3 c:262:392:4; do
  IFS=: read -r name left right seed <<<"$extra"
  if [ ! -s "$out/track-$name.mp3" ]; then
    ffmpeg -hide_banner -loglevel error -y \
      -f lavfi -i "sine=frequency=$left:duration=300:sample_rate=44100" \
      -f lavfi -i "sine=frequency=$right:duration=300:sample_rate=44100" \
      -f lavfi -i "anoisesrc=duration=300:sample_rate=44100:amplitude=0.05:seed=$seed" \
      -filter_complex "[0][2]amix=inputs=2[l];[1][2]amix=inputs=2[r];[l][r]join=inputs=2:channel_layout=stereo" \
      -c:a libmp3lame -b:a 192k "$out/track-$name.mp3"
  fi
done
if [ ! -s "$out/track-lr.wav" ]; then
  ffmpeg -hide_banner -loglevel error -y -i "$out/track-lr.mp3" -c:a pcm_s16le "$out/track-lr.wav"
fi
# A 60-minute recording (16-bit stereo WAV, 635 MB), loaded while input is given
# (bench_inputDuringLoad: input_during_load_ms).
if [ ! -s "$out/track-60min.wav" ]; then
  ffmpeg -hide_banner -loglevel error -y \
    -f lavfi -i "sine=frequency=196:duration=3600:sample_rate=44100" \
    -ac 2 -c:a pcm_s16le "$out/track-60min.wav"
fi

# The MP3 is also the track the export benchmark writes as M4A (bench_exportM4A prints
# "export ratio=…" against ffmpeg, soundstretch and ffmpeg run one after another).
export CANTAVO_BENCH_MP3="$PWD/$out/track-lr.mp3"
export CANTAVO_BENCH_WAV="$PWD/$out/track-lr.wav"
export CANTAVO_BENCH_DIR="$PWD/$out"
export QT_QPA_PLATFORM=offscreen

# The load the figures were taken under (a ratio cancels much of it, not all).
echo "load_average start: $(cut -d' ' -f1-3 /proc/loadavg)"
status=0
for program in "$build"/bench/bench_*; do
  [ -f "$program" ] && [ -x "$program" ] || continue
  if [ "$#" -gt 0 ] && ! printf '%s\n' "$@" | grep -qx "$(basename "$program")"; then
    continue
  fi
  run=("$program")
  # The playback load is measured with the window shown on an X display: offscreen
  # nothing is painted.
  if [ "$(basename "$program")" = bench_playbackCpu ]; then
    run=(xvfb-run -a -s "-screen 0 1920x1200x24 -nolisten tcp" env QT_QPA_PLATFORM=xcb "$program")
  fi
  if ! "${run[@]}"; then
    echo "$(basename "$program") failed" >&2
    status=1
  fi
done
echo "load_average end: $(cut -d' ' -f1-3 /proc/loadavg)"
exit "$status"
