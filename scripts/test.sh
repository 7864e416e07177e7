#!/usr/bin/env bash
# Does all set-up, then builds and runs the whole test suite in every build
# variant: scripts/test.sh [PRESET...] (default: default asan tsan).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh

presets=("$@")
[ ${#presets[@]} -gt 0 ] || presets=(default asan tsan)

for preset in "${presets[@]}"; do
    echo "=== $preset: build"
    start=$(date +%s)
    bash scripts/build.sh "$preset"
    echo "=== $preset: test"
    ctest --preset "$preset" -j "$(nproc)"
    echo "=== $preset: done in $(( $(date +%s) - start )) s"
done
