#!/bin/sh
# Installs what the kit's build, tests and benchmarks need from Debian's packages.
# Quiet and fast when everything is already present.
set -e
PKGS="clang-19 lld-19 llvm-19 cmake ninja-build g++ python3 mingw-w64 wine wine64
      libbenchmark-dev libstb-dev librsvg2-dev libcairo2-dev
      fonts-dejavu-core fonts-font-awesome libpugixml-dev libtinyxml2-dev libexpat1-dev
      libsdl2-dev libpng-dev libturbojpeg0-dev libgif-dev xvfb x11-utils xdotool pkg-config file binutils libclang-rt-19-dev
      ccache gdb clangd-19 newlib-source libc++-19-dev libc++abi-19-dev
      libfreetype-dev libharfbuzz-dev libfontconfig-dev libfribidi-dev
      fonts-wqy-microhei fonts-lohit-deva fonts-noto-color-emoji freedoom"
missing=""
for p in $PKGS; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'ok installed' || missing="$missing $p"
done
if [ -n "$missing" ]; then
    echo "setup: installing$missing"
    SUDO=""; [ "$(id -u)" = 0 ] || SUDO=sudo
    $SUDO apt-get update -qq
    DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends $missing >/dev/null
fi
