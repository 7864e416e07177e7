#!/usr/bin/env bash
# Does all set-up, then cross-builds the library for 32-bit ARM and runs the
# whole test suite under qemu-arm: scripts/test-armhf.sh [PRESET]
# PRESET is armhf (g++, the default) or clang-armhf (clang's ARM target).
# JOBS sets the build and test parallelism (default: the number of cores).
set -euo pipefail
cd "$(dirname "$0")/.."
preset=${1:-armhf}
bash scripts/setup.sh
bash scripts/setup-armhf.sh build/armhf/guest
jobs=${JOBS:-$(nproc)}

echo "=== $preset: build"
start=$(date +%s)
cmake --preset "$preset" >/dev/null
cmake --build --preset "$preset" -j "$jobs"
echo "=== $preset: test"
ctest --preset "$preset" -j "$jobs"
echo "=== $preset: done in $(( $(date +%s) - start )) s"
