#!/usr/bin/env bash
# Installs the Debian packages that building, running and testing need.
# Idempotent: packages already present are left alone.
# Usage: install-deps.sh [--fuzz] [--format] [--bench]
set -euo pipefail

packages=(
  build-essential cmake pkg-config ninja-build
  ccache
  qt6-base-dev qt6-base-dev-tools libgl-dev
  libavformat-dev libavcodec-dev libswresample-dev libavutil-dev
  libsoundtouch-dev soundstretch
  portaudio19-dev libpulse-dev
  libsqlite3-dev
  libpugixml-dev
  libxml2-dev
  libicu-dev
  zlib1g-dev
  libgtest-dev
  fonts-dejavu-core
  ffmpeg
  xvfb xauth xdotool x11-xkb-utils libx11-dev libxcb1-dev dbus-daemon
  openbox
  pulseaudio pulseaudio-utils libasound2-plugins
  desktop-file-utils
)

# --fuzz: also clang with the libFuzzer runtime (scripts/fuzz.sh; ./test.sh builds its Release
# pass with clang too) and the linker of the sanitized builds.
# --format: also the formatter (scripts/format.sh).
# --bench: also what the benchmarks run beside the program (scripts/bench.sh): the CPU load
# of the dropout benchmark, RealtimeKit with polkit for its run as a desktop's user, and
# the X input library the window benchmark sends its keys and clicks through.
for option in "$@"; do
  case "$option" in
    --fuzz) packages+=(clang libclang-rt-14-dev lld) ;;
    --format) packages+=(clang-format) ;;
    --bench) packages+=(stress-ng rtkit polkitd libxtst6 mpv) ;;
    *) echo "install-deps.sh: unknown option $option" >&2; exit 2 ;;
  esac
done

# One query for all of them: the packages installed, one name a line.
installed="$(dpkg-query -W -f='${Package} ${Status}\n' "${packages[@]}" 2>/dev/null |
  sed -n 's/^\([^ ]*\) install ok installed$/\1/p')" || true
missing=()
for p in "${packages[@]}"; do
  if ! grep -qxF "$p" <<<"$installed"; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

sudo_cmd=()
if [ "$(id -u)" -ne 0 ]; then
  sudo_cmd=(sudo)
fi

echo "Installing: ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
"${sudo_cmd[@]}" apt-get update -qq
"${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
