#!/bin/sh
# Builds the kit and runs the hello example from source to output: the driver
# compiles and links it inside the kit folder, norvane-run runs the image.
# Only the kit is built here; scripts/test.sh builds the tests.
set -e
cd "$(dirname "$0")/.."
./scripts/setup.sh
cmake -S . -B build -G Ninja >/dev/null
ninja -C build kit
export PATH=/usr/lib/llvm-19/bin:$PATH
cd build/kit
bin/trelk-cpp-tui ../../examples/hello.cpp -o hello.elf
bin/norvane-run hello.elf
