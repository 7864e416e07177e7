#!/usr/bin/env bash
# Does all set-up, checks formatting and clang-tidy's checks (scripts/lint.sh),
# then builds and runs the whole test suite in every build variant:
#   scripts/test.sh [VARIANT...]
# (default: default asan tsan armhf clang clang-armhf soong).
# armhf and clang-armhf are the 32-bit ARM cross builds (g++ and clang), run
# under qemu-arm (scripts/test-armhf.sh); clang is the host build with clang;
# soong builds Android.bp with mini-soong for the host and armhf
# (scripts/test-soong.sh).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
bash scripts/lint.sh

presets=("$@")
[ ${#presets[@]} -gt 0 ] || presets=(default asan tsan armhf clang clang-armhf soong)

# The ARM cross compiler and qemu-arm before any host build: the host builds'
# check of the qemu instruction counter needs both, and skips itself without.
for preset in "${presets[@]}"; do
    case $preset in
        armhf | clang-armhf)
            bash scripts/setup-armhf.sh build/armhf/guest
            break
            ;;
    esac
done

for preset in "${presets[@]}"; do
    case $preset in
        armhf | clang-armhf)
            bash scripts/test-armhf.sh "$preset"
            continue
            ;;
        soong)
            bash scripts/test-soong.sh
            continue
            ;;
    esac
    echo "=== $preset: build"
    start=$(date +%s)
    bash scripts/build.sh "$preset"
    echo "=== $preset: test"
    ctest --preset "$preset" -j "$(nproc)"
    echo "=== $preset: done in $(( $(date +%s) - start )) s"
done
