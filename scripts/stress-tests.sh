#!/usr/bin/env bash
# Runs the test suite on two loaded cores, to catch tests that race when the
# machine is slow: scripts/stress-tests.sh [ROUNDS] [VARIANT...]
# (default: 10 rounds of default asan tsan clang armhf clang-armhf).
# stress-ng (4 CPU workers and 1 GiB of memory churn) runs pinned to the same
# cores as the tests (CORES, default 0,1) for the whole run. Each round runs
# ctest once in every variant (JOBS tests at once, default 4); then the
# timing-sensitive suites (speaker ramps, sensor listener, FIFO waits, logger
# writer, daemon receive thread, echo) run REPEAT times (default 50) in every
# variant with --gtest_repeat. Prints each test that failed with its count of
# failures and exits non-zero when any failed. Logs go to build/stress/.
# Builds the variants first (not pinned); ROUNDS=0 or REPEAT=0 skips a part.
set -euo pipefail
cd "$(dirname "$0")/.."
rounds=${1:-10}
shift || true
variants=("$@")
[ ${#variants[@]} -gt 0 ] || variants=(default asan tsan clang armhf clang-armhf)
cores=${CORES:-0,1}
jobs=${JOBS:-4}
repeat=${REPEAT:-50}

# Suites repeated on their own: test program (under build/VARIANT/tests) and
# filter.
repeated=(
    "speaker/speaker_tests Ramp*:*RampAllClear*:StaleReport*:SoftwareRamp*"
    "sensor_listener/sensor_listener_tests *"
    "fifo/fifo_tests AudioFifoBlocking*:AudioFifoConcurrency*:*AudioFifoWakeup*"
    "logpoint/logpoint_tests WriterTest*:LoadTest*:WriteFailureTest*:QueueBoundTest*"
    "adspd/adspd_tests *"
    "adspd/adspd_close_race_tests *"
    "echo/echo_tests *"
)

bash scripts/setup.sh
for variant in "${variants[@]}"; do
    case $variant in
        armhf | clang-armhf)
            bash scripts/setup-armhf.sh build/armhf/guest
            cmake --preset "$variant" >/dev/null
            cmake --build --preset "$variant"
            ;;
        *) bash scripts/build.sh "$variant" ;;
    esac
done

logs=build/stress
mkdir -p "$logs"
failures=$(mktemp)
stress_pid=
cleanup() {
    if [ -n "$stress_pid" ]; then
        kill "$stress_pid" 2>/dev/null || true
        wait "$stress_pid" 2>/dev/null || true
    fi
    rm -f "$failures"
}
trap cleanup EXIT

taskset -c "$cores" stress-ng --cpu 4 --vm 1 --vm-bytes 1G --quiet &
stress_pid=$!

# The environment of a variant's test preset (the sanitizers' options), as
# NAME=VALUE lines.
preset_environment() {
    python3 - "$1" <<'EOF'
import json
import sys

for preset in json.load(open("CMakePresets.json"))["testPresets"]:
    if preset["name"] == sys.argv[1]:
        for name, value in preset.get("environment", {}).items():
            print(f"{name}={value}")
EOF
}

# The emulator line ctest puts before a variant's test programs (as
# cmake/armhf-target.cmake makes it; empty on the host).
emulator() {
    local cache=build/$1/CMakeCache.txt qemu root
    qemu=$(sed -n 's/^JOV_QEMU_ARM:[A-Z]*=//p' "$cache")
    root=$(sed -n 's/^JOV_ARMHF_GUEST_ROOT:[A-Z]*=//p' "$cache")
    [ -z "$qemu" ] || echo "$qemu -E LD_LIBRARY_PATH=$root/usr/lib/p7zip"
}

for ((round = 1; round <= rounds; round++)); do
    for variant in "${variants[@]}"; do
        log=$logs/$variant-round$round.log
        start=$(date +%s)
        result=passed
        if ! taskset -c "$cores" ctest --preset "$variant" -j "$jobs" >"$log" 2>&1; then
            failed=build/$variant/Testing/Temporary/LastTestsFailed.log
            if [ -s "$failed" ]; then
                sed "s/^[0-9]*:/$variant: /" "$failed" >>"$failures"
                result="$(wc -l <"$failed") failed"
            else
                echo "$variant: ctest itself (see $log)" >>"$failures"
                result="ctest failed"
            fi
        fi
        echo "=== round $round/$rounds: $variant $result in $(($(date +%s) - start)) s"
    done
done

if [ "$repeat" -gt 0 ]; then
    for variant in "${variants[@]}"; do
        # shellcheck disable=SC2046  # the emulator line splits into words
        set -- $(emulator "$variant")
        mapfile -t environment < <(preset_environment "$variant")
        for entry in "${repeated[@]}"; do
            program=${entry%% *}
            filter=${entry#* }
            log=$logs/$variant-$(basename "$program")-repeat.log
            start=$(date +%s)
            status=0
            taskset -c "$cores" env "${environment[@]}" "$@" "build/$variant/tests/$program" \
                --gtest_repeat="$repeat" --gtest_filter="$filter" >"$log" 2>&1 || status=$?
            # One line per failed run of a test (the summaries carry no time).
            runs=$(sed -n 's/^\[  FAILED  \] \(.*\) ([0-9]* ms)$/\1/p' "$log" | sed "s/^/$variant: /")
            result=passed
            if [ -n "$runs" ]; then
                echo "$runs" >>"$failures"
                result="$(echo "$runs" | wc -l) failed runs"
            elif [ "$status" -ne 0 ]; then
                echo "$variant: $program ended with status $status (see $log)" >>"$failures"
                result="ended with status $status"
            fi
            echo "=== $variant: $program x$repeat $result in $(($(date +%s) - start)) s"
        done
    done
fi

if [ -s "$failures" ]; then
    echo "=== failed (count, variant: test):"
    sort "$failures" | uniq -c | sort -rn
    exit 1
fi
echo "=== no test failed ($rounds rounds, $repeat repeats; ${variants[*]})"
