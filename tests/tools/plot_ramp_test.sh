#!/usr/bin/env bash
# The ramp plot runs a scenario against the simulated card and sensor and
# writes a real PNG; the ramp starts 3 dB above the table value (trim 32 for
# step 15) and a far first report on a ringtone ramp takes it to 0.
set -euo pipefail
plot=$1 tracer=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
summary=$("$plot" ramp ringtone-far --tracer "$tracer" -o "$work/ramp.png")
echo "$summary"
[ "$(head -c 8 "$work/ramp.png" | od -An -tx1 | tr -d ' \n')" = "89504e470d0a1a0a" ] || {
    echo "not a PNG"; exit 1; }
[ "$(stat -c %s "$work/ramp.png")" -gt 20000 ] || { echo "PNG too small"; exit 1; }
grep -q '^ringtone-far: peak 16.0 dB, trims \[32, .*, 0\]$' <<<"$summary" || {
    echo "unexpected trims"; exit 1; }
