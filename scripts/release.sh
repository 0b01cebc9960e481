#!/bin/sh
# Makes the release archives in build/release: the Linux kit (tar.gz) and the
# Windows drivers with headers and objects (zip).
set -e
cd "$(dirname "$0")/.."
./scripts/setup.sh
cmake -S . -B build -G Ninja >/dev/null
ninja -C build kit
cpack --config build/CPackConfig.cmake -B build/release
ls -l build/release/*.tar.gz build/release/*.zip
