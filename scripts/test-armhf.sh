#!/usr/bin/env bash
# Does all set-up, then cross-builds the library for 32-bit ARM and runs the
# whole test suite under qemu-arm: scripts/test-armhf.sh
# JOBS sets the build and test parallelism (default: the number of cores).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
bash scripts/setup-armhf.sh build/armhf/guest
jobs=${JOBS:-$(nproc)}

echo "=== armhf: build"
start=$(date +%s)
cmake --preset armhf >/dev/null
cmake --build --preset armhf -j "$jobs"
echo "=== armhf: test"
ctest --preset armhf -j "$jobs"
echo "=== armhf: done in $(( $(date +%s) - start )) s"
