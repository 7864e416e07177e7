#!/usr/bin/env bash
# The ARM instruction-count benchmark (bench/arm): the engine's NEON and
# portable kernels against speexdsp (Debian's float build, and built from
# source in fixed point with NEON), soxr's NEON engine and the platform
# resampler, counted in guest instructions per output sample per channel
# under qemu-arm with the counting plugin. Instructions, not cycles.
#
#   scripts/bench-arm.sh                     everything (about 10 s once built)
#   scripts/bench-arm.sh --only=neon         one configuration; the other columns
#                                            come from the last run (marked *)
#   scripts/bench-arm.sh --only=neon --tasks=8000to16000_mono --breakdown
#                                            one row, with where its instructions
#                                            go by function and by mnemonic
#   scripts/bench-arm.sh --list              the configurations and tasks
#   scripts/bench-arm.sh --compiler=clang    built with clang's ARM target
#                                            (cmake/toolchain-armhf-clang.cmake,
#                                            as the platform build compiles)
#                                            into build/arm-bench-clang
#
# Other arguments go to arm_insn_bench (bench/arm/arm_insn_bench.cpp lists them all).
# Every run first checks the counter against loops of known length and that
# every project kernel gives rate_convert's output; results are kept in
# build/arm-bench/results.tsv for the next run's missing columns.
#
# Set-up: installs what is missing when run as root (the project's packages,
# the armhf cross build's, libspeexdsp-dev:armhf, libsoxr-dev:armhf, clang).
# The peers built from sources (speexdsp fixed+NEON, the platform resampler)
# come from JOV_PEERS_DIR, by default ../shared/peers beside the main
# checkout, and are built for the benchmark only; without them the run counts
# the engine and Debian's peers.
# JOBS sets the build parallelism (default 6).
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
jobs=${JOBS:-6}
out=build/arm-bench
toolchain=cmake/toolchain-armhf.cmake
args=()
for arg in "$@"; do
    case $arg in
        --compiler=gcc) ;;
        --compiler=clang)
            out=build/arm-bench-clang
            toolchain=cmake/toolchain-armhf-clang.cmake
            ;;
        --compiler=*)
            echo "bench-arm: $arg: the compilers are gcc and clang" >&2
            exit 1
            ;;
        *) args+=("$arg") ;;
    esac
done
set -- "${args[@]}"

# The peers' sources: beside the main checkout, also from a worktree. The
# peers Debian packages always run; each one built from sources that are not
# there is left out, with one line saying where to put them.
if [ -z "${JOV_PEERS_DIR:-}" ]; then
    common=$(git rev-parse --path-format=absolute --git-common-dir 2>/dev/null || echo "$root/.git")
    JOV_PEERS_DIR=$(dirname "$(dirname "$common")")/shared/peers
fi
for peer in speexdsp aosp-resampler; do
    if [ ! -d "$JOV_PEERS_DIR/$peer" ]; then
        echo "bench-arm: $peer skipped: put its sources in $JOV_PEERS_DIR/$peer (or set JOV_PEERS_DIR)" >&2
    fi
done

# The armhf architecture first: the armhf peers are installed with the rest.
bash scripts/setup-armhf.sh build/armhf/guest
bash scripts/setup.sh libspeexdsp-dev:armhf libsoxr-dev:armhf

echo "bench-arm: building the counting plugin (host) and arm_insn_bench (armhf)" >&2
cmake --preset default >/dev/null
cmake --build --preset default --target jov_insn_count -j "$jobs" >/dev/null
plugin=$root/build/default/bench/arm/plugin/libjov_insn_count.so
cmake -S . -B "$out" -G Ninja --toolchain "$toolchain" --no-warn-unused-cli \
    -DCMAKE_BUILD_TYPE=RelWithDebInfo -DJOV_BUILD_BENCH=ON -DJOV_BUILD_TESTS=OFF \
    -DJOV_BUILD_TOOLS=OFF -DJOV_ARMHF_GUEST_ROOT="$root/build/armhf/guest" \
    -DJOV_ARM_BENCH_PEERS_DIR="$JOV_PEERS_DIR" >/dev/null
cmake --build "$out" --target arm_insn_bench -j "$jobs" >/dev/null

plugin_args="out=$root/$out/plugin.counts"
for arg in "$@"; do
    case $arg in
        --breakdown | --breakdown=*) plugin_args+=",symbols=on,mnemonics=on" ;;
    esac
done
results=$root/$out/results.tsv
bench_args=("--counts=$root/$out/plugin.counts" "--save=$results")
[ -f "$results" ] && bench_args+=("--reference=$results")

# Debian's armhf libbacktrace (pulled in by libutils) finds its 7z.so in the
# guest folder (see cmake/toolchain-armhf.cmake).
exec qemu-arm -E LD_LIBRARY_PATH="$root/build/armhf/guest/usr/lib/p7zip" \
    -plugin "$plugin,$plugin_args" "$out/bench/arm/arm_insn_bench" "${bench_args[@]}" "$@"
