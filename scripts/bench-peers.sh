#!/usr/bin/env bash
# The resampling engine against speexdsp, soxr and libsamplerate
# (bench/resampler_peers_bench; needs libspeexdsp-dev libsoxr-dev
# libsamplerate0-dev):
#   scripts/bench-peers.sh [BENCHMARK ARGS]   times (median of 3), ratios, quality
#   scripts/bench-peers.sh --callgrind        instructions per output sample per
#                                             channel under valgrind's callgrind
# For --callgrind, JOV_PEERS_CONFIGS and JOV_PEERS_TASKS (space-separated) pick
# what is counted; the defaults are rate_convert (the preferred kernel) and
# speexdsp quality 3 on 8000->16000 and 48000->16000 mono.
set -euo pipefail
cd "$(dirname "$0")/.."
cmake --preset default >/dev/null
cmake --build --preset default --target resampler_peers_bench -j 8 >/dev/null
bin=build/default/bench/resampler_peers_bench
if [[ ! -x $bin ]]; then
    echo "resampler_peers_bench was not built: install libspeexdsp-dev libsoxr-dev" \
         "libsamplerate0-dev" >&2
    exit 1
fi

if [[ ${1:-} != --callgrind ]]; then
    exec "$bin" --benchmark_repetitions=3 --benchmark_report_aggregates_only=true "$@"
fi

command -v valgrind >/dev/null || { echo "valgrind is not installed" >&2; exit 1; }
configs=${JOV_PEERS_CONFIGS:-engine/rate_convert speexdsp/q3}
tasks=${JOV_PEERS_TASKS:-8000to16000_mono 48000to16000_mono}
blocks=500  # 5 s of audio, after the program's warm-up outside the counted function
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT

echo "| task | config | kernel | outputs/ch | instructions | instructions per output sample per channel |"
echo "|---|---|---|---:|---:|---:|"
for task in $tasks; do
    for config in $configs; do
        file=$out/callgrind.out
        line=$(valgrind --tool=callgrind --collect-atstart=no \
                   --toggle-collect=jov_peers_counted_blocks --callgrind-out-file="$file" \
                   "$bin" "--count=$config,$task,$blocks" 2>/dev/null | grep '^config=')
        instructions=$(awk '/^summary:/ { print $2 }' "$file")
        outputs=$(sed -n 's/.*outputs_per_channel=\([0-9]*\).*/\1/p' <<<"$line")
        channels=$(sed -n 's/.*channels=\([0-9]*\).*/\1/p' <<<"$line")
        case $config in
            engine/rate_convert) kernel=$(sed -n 's/.*preferred_kernel=\([a-z0-9_]*\).*/\1/p' <<<"$line") ;;
            engine/*) kernel=${config#engine/} ;;
            *) kernel=- ;;
        esac
        awk -v t="$task" -v c="$config" -v k="$kernel" -v o="$outputs" -v ch="$channels" \
            -v i="$instructions" \
            'BEGIN { printf "| %s | %s | %s | %d | %d | %.1f |\n", t, c, k, o, i, i / (o * ch) }'
    done
done
