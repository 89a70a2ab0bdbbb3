#!/usr/bin/env bash
# Installs the Debian packages the build and tests need, skipping those already present.
# Sourced by run.sh and test.sh; safe to run on its own.
set -euo pipefail

VT_PACKAGES=(
  g++ cmake ninja-build pkg-config ccache clang libclang-rt-14-dev lld python3
  libgtest-dev libgmock-dev libbenchmark-dev libabsl-dev
  zlib1g-dev libpng-dev libjpeg62-turbo-dev libgif-dev libfreetype-dev
  libjson-c-dev libpcre3-dev libzip-dev libcurl4-openssl-dev
  libvorbisidec-dev libogg-dev libbox2d-dev libsdl2-dev
  libegl-dev libgl-dev libgl1-mesa-dri libegl-mesa0 libosmesa6-dev
  fonts-dejavu-core fonts-dejavu-extra xvfb xauth libx11-dev openbox
  vorbis-tools espeak-ng libopenal-dev
  python3-cairo python3-numpy python3-pil
  gdb
  lua5.4
)

vt_install_deps() {
  local missing=()
  local p
  for p in "${VT_PACKAGES[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  echo "Installing: ${missing[*]}"
  local sudo=""
  [ "$(id -u)" -ne 0 ] && sudo="sudo"
  export DEBIAN_FRONTEND=noninteractive
  $sudo apt-get update -qq
  $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
}

if [ "${BASH_SOURCE[0]}" = "$0" ]; then
  vt_install_deps
fi
