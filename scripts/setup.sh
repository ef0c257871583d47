#!/usr/bin/env bash
# Installs the Debian packages the build and the tests need; quick when they
# are all there already.
set -euo pipefail

packages=(
  g++ cmake ninja-build pkg-config
  libgtest-dev libgmock-dev googletest libbenchmark-dev
  libegl-dev libgl-dev libopengl-dev libegl-mesa0 libgl1-mesa-dri
  qt6-base-dev libqt6opengl6-dev qt6-qpa-plugins qt6-translations-l10n
  xvfb xauth x11-utils fonts-ipafont-gothic
  libpng-dev libtiff-dev libglm-dev libfreetype-dev libfontconfig-dev
  libcgal-dev libgeos-dev
  clang-format locales
  poppler-utils
  libavformat-dev libavcodec-dev libswscale-dev libavutil-dev libjpeg-dev
  ffmpeg
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if ((${#missing[@]})); then
  echo "Installing: ${missing[*]}"
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -q
  apt-get install -y -q --no-install-recommends "${missing[@]}"
fi
