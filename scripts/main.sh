#!/bin/sh
# Builds the whole kit a user gets (build/kit: the drivers, the runtime,
# norvane-run, the standard C and C++ environment) and runs the hello example
# from source to output: the driver compiles and links it inside the kit
# folder, norvane-run runs the image. Says before each long step what it does
# and about how long it takes; quiet and fast when everything is built.
# scripts/test.sh builds and runs the tests. BUILD names the build folder
# (default: build).
set -e
cd "$(dirname "$0")/.."
build=${BUILD:-build}
./scripts/setup.sh
[ -f "$build/build.ninja" ] || echo "main.sh: configuring the build in $build/"
cmake -S . -B "$build" -G Ninja >/dev/null
# Each step: one line before it when it has work (ninja's dry run lists its
# commands; the glob check and CMake's own re-run are listed always), then
# ninja with errors alone; nothing at all when there is no work.
has_work() {
    ninja -C "$build" -n "$@" | grep '^\[' | grep -qv 'Re-checking globbed\|Re-running CMake'
}
step() {
    target=$1
    shift
    has_work "$target" || return 0
    echo "main.sh: $*"
    ninja -C "$build" --quiet "$target"
}
step kit "building the kit: drivers, runtime and norvane-run (about 3 minutes on 2 cores the first time)"
if ls "$HOME"/.cache/norvane-kit/newlib-*/.complete >/dev/null 2>&1; then
    step stdc "building the standard C and C++ environment (newlib from the cache: about a minute)"
else
    step stdc "building the standard C and C++ environment: newlib first (about 8 minutes on 2 cores, once: it is cached in ~/.cache/norvane-kit)"
fi
export PATH=/usr/lib/llvm-19/bin:$PATH
cd "$build/kit"
bin/trelk-cpp-tui ../../examples/hello.cpp -o hello.elf
bin/norvane-run hello.elf
