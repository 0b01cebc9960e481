#!/bin/sh
# Makes the release archives in build/release from a fresh clone or an earlier
# build: the Linux kit (tar.gz), its Debian package (.deb) and the Windows kit
# (zip). Builds what they hold first (the kit, the standard environment, the
# Windows drivers, the manual pages), saying so when there is work; quiet and
# fast when everything is built. BUILD names the build folder (default: build).
set -e
cd "$(dirname "$0")/.."
build=${BUILD:-build}
./scripts/setup.sh
cmake -S . -B "$build" -G Ninja >/dev/null
targets="kit stdc man-pages"
ninja -C "$build" -t targets all | grep -q '^trelk-windows:' && targets="$targets trelk-windows"
# One line before the build when it has work (see main.sh), nothing otherwise.
if ninja -C "$build" -n $targets | grep '^\[' | grep -qv 'Re-checking globbed\|Re-running CMake'; then
    if ls "$HOME"/.cache/norvane-kit/newlib-*/.complete >/dev/null 2>&1; then
        echo "release.sh: building the kit (a few minutes on 2 cores the first time)"
    else
        echo "release.sh: building the kit and the standard environment (newlib: about 8 minutes on 2 cores, once)"
    fi
    ninja -C "$build" --quiet $targets
fi
log=$build/release/cpack.log
mkdir -p "$build/release"
cpack --config "$build/CPackConfig.cmake" -B "$build/release" >"$log" 2>&1 || { cat "$log"; exit 1; }
ls "$build"/release/*.tar.gz "$build"/release/*.zip "$build"/release/*.deb
