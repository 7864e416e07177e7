#!/usr/bin/env bash
# Does all set-up, then builds and runs the whole test suite in every build
# variant: scripts/test.sh [PRESET...] (default: default asan tsan armhf).
# armhf is the 32-bit ARM cross build, run under qemu-arm (scripts/test-armhf.sh).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh

presets=("$@")
[ ${#presets[@]} -gt 0 ] || presets=(default asan tsan armhf)

for preset in "${presets[@]}"; do
    if [ "$preset" = armhf ]; then
        bash scripts/test-armhf.sh
        continue
    fi
    echo "=== $preset: build"
    start=$(date +%s)
    bash scripts/build.sh "$preset"
    echo "=== $preset: test"
    ctest --preset "$preset" -j "$(nproc)"
    echo "=== $preset: done in $(( $(date +%s) - start )) s"
done
