#!/bin/sh
# Installs what the kit's build, tests and benchmarks need from Debian's packages.
# Quiet and fast when everything is already present.
set -e
PKGS="clang-19 lld-19 llvm-19 cmake ninja-build g++ python3 mingw-w64 wine wine64
      libbenchmark-dev libstb-dev librsvg2-dev libcairo2-dev
      fonts-dejavu-core fonts-font-awesome libpugixml-dev libtinyxml2-dev libexpat1-dev
      libsdl2-dev libpng-dev libturbojpeg0-dev libgif-dev xvfb x11-utils xdotool pkg-config file binutils libclang-rt-19-dev
      ccache gdb clangd-19 newlib-source libc++-19-dev libc++abi-19-dev
      libfreetype-dev libharfbuzz-dev libfontconfig-dev libfribidi-dev libfast-float-dev time
      libdw-dev libelf-dev zlib1g-dev libzstd-dev liblzma-dev libbz2-dev
      fonts-wqy-microhei fonts-lohit-deva fonts-noto-color-emoji freedoom lua5.4"
SUDO=""; [ "$(id -u)" = 0 ] || SUDO=sudo
# Debian's source archive: the build fetches LLVM 19's sources (the C++
# library of the standard environment) with apt-get source, and musl's below.
if ! grep -rqs '^Types: deb-src\|^deb-src ' /etc/apt/sources.list /etc/apt/sources.list.d/; then
    echo "setup: adding Debian's source archive (deb-src) to apt's sources"
    printf '%s\n' 'Types: deb-src' 'URIs: http://deb.debian.org/debian' 'Suites: bookworm bookworm-updates' \
        'Components: main' 'Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg' |
        $SUDO tee /etc/apt/sources.list.d/debian-src.sources >/dev/null
    $SUDO apt-get update -qq
fi
missing=""
for p in $PKGS; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'ok installed' || missing="$missing $p"
done
if [ -n "$missing" ]; then
    echo "setup: installing$missing"
    $SUDO apt-get update -qq
    DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends $missing >/dev/null
fi

# Debian source packages the build compiles pieces of, fetched once into the
# kit's outside-build cache: musl (pure functions the C library lacks), lua5.4
# (a ported program the tests compare with Debian's own lua5.4).
SOURCES="musl lua5.4"
src=${NORVANE_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/norvane-kit}/src
mkdir -p "$src"
for p in $SOURCES; do
    ls "$src/${p}_"*.orig.tar.* >/dev/null 2>&1 && continue
    echo "setup: fetching the source package $p"
    (cd "$src" && apt-get source --download-only -qq "$p" >/dev/null)
done
