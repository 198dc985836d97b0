#!/usr/bin/env bash
# Installs the Debian packages Kemora builds and tests with, only when some are missing.
set -euo pipefail
PKGS=(build-essential cmake ninja-build pkg-config clang
      libsdl2-dev libsdl2-ttf-dev libepoxy-dev libglm-dev libbox2d-dev
      nlohmann-json3-dev libtinygltf-dev libcurl4-openssl-dev libspdlog-dev
      libturbojpeg0-dev libjpeg62-turbo-dev libspng-dev libwebp-dev libheif-dev libfontconfig-dev fonts-dejavu-core
      fonts-noto-core fonts-noto-cjk fonts-noto-color-emoji
      libmeshoptimizer-dev libgtest-dev libgmock-dev libbenchmark-dev libcpp-httplib-dev
      libvorbis-dev xvfb xauth libgl1-mesa-dri x11-xkb-utils xdotool sox zenity
      graphviz librsvg2-bin libespeak-ng-dev espeak-ng-data webp libheif-examples imagemagick)
missing=()
for p in "${PKGS[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -eq 0 ]; then exit 0; fi
echo "deps: installing ${missing[*]}"
SUDO=""
[ "$(id -u)" -ne 0 ] && SUDO="sudo"
$SUDO apt-get update
DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y --no-install-recommends "${missing[@]}"
