#!/usr/bin/env bash
# Latency of the audio-path calls in the HAL's thread pattern
# (bench/hal_latency_bench.cpp), idle and then under a CPU, memory and disk
# load from stress-ng: scripts/bench-latency.sh [SECONDS]
# Builds the default preset first. SCHED_FIFO needs root or RLIMIT_RTPRIO;
# without it the threads run at the normal policy and the report says so.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-10}
bash scripts/build.sh default >/dev/null
bench=build/default/bench/hal_latency_bench
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

"$bench" --seconds "$seconds" --label "idle" 2>/dev/null
echo
# Four CPU hogs, two workers dirtying 256 MB each, one writing files.
stress-ng --cpu 4 --vm 2 --vm-bytes 256M --hdd 1 --hdd-bytes 256M --temp-path "$scratch" \
    --timeout "$((seconds + 5))s" --quiet &
load=$!
sleep 2
"$bench" --seconds "$seconds" --label "stress-ng --cpu 4 --vm 2 --vm-bytes 256M --hdd 1" 2>/dev/null
kill "$load" 2>/dev/null || true
wait "$load" 2>/dev/null || true
