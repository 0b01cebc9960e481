#!/bin/sh
# Runs the fuzz targets at length, keeping what they find: each target for
# SECONDS (default 600), its corpus growing in build/fuzz/NAME/ and any crash
# saved as build/fuzz/NAME-crash-*. Rerun one with build/tests/NAME_fuzz.run FILE.
#   scripts/fuzz.sh [SECONDS]
set -e
cd "$(dirname "$0")/.."
secs=${1:-600}
cmake -S . -B build -G Ninja >/dev/null
ninja -C build xml_fuzz_target picture_fuzz_target
fuzz() {
    name=$1
    shift
    mkdir -p "build/fuzz/$name"
    echo "fuzz: $name for $secs s"
    "build/tests/${name}_fuzz.run" "build/fuzz/$name" "$@" -max_total_time="$secs" \
        -artifact_prefix="build/fuzz/$name-" -print_final_stats=1
}
fuzz xml tests/xml/corpus -dict=tests/xml/xml.dict -max_len=4096
fuzz picture tests/windows/pictures -max_len=65536 -timeout=10 -rss_limit_mb=2048
