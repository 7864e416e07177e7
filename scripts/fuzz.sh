#!/usr/bin/env bash
# Builds the libFuzzer targets with clang (AddressSanitizer and
# UndefinedBehaviorSanitizer) and runs each for a bounded time:
#   scripts/fuzz.sh [SECONDS]        (default 60 per fuzzer)
# Every kept regression input (fuzz/regressions/<name>/) is replayed first;
# then the fuzzer starts from the seed corpus (fuzz/corpus/<name>/) and the
# regressions, writing what it finds under build/fuzz/ only. A crash fails the
# script; its input is left in build/fuzz/artifacts/<name>/: keep it under
# fuzz/regressions/<name>/ with the fix.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-60}
build=build/fuzz
fuzzers=(adspd_dispatch_fuzzer)

cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
      -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
      -DJOV_BUILD_FUZZERS=ON -DJOV_BUILD_TESTS=OFF -DJOV_BUILD_BENCH=OFF -DJOV_BUILD_TOOLS=OFF \
      >/dev/null
cmake --build "$build" --target "${fuzzers[@]}" -j "$(nproc)"

export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
for fuzzer in "${fuzzers[@]}"; do
    name=${fuzzer%_fuzzer}
    binary=$build/fuzz/$fuzzer
    seeds=fuzz/corpus/$name
    regressions=fuzz/regressions/$name
    work=$build/corpus/$name
    artifacts=$build/artifacts/$name
    mkdir -p "$work" "$artifacts" "$seeds" "$regressions"

    kept=("$regressions"/*)
    if [ -e "${kept[0]}" ]; then
        echo "=== $fuzzer: replaying ${#kept[@]} regression inputs"
        "$binary" "${kept[@]}"
    fi
    echo "=== $fuzzer: fuzzing for $seconds s"
    "$binary" -max_total_time="$seconds" -max_len=8192 -timeout=10 -print_final_stats=1 \
              -artifact_prefix="$artifacts/" "$work" "$seeds" "$regressions"
done
