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
# A picture or a summary that can't be written ends the run with a message,
# and no partial picture is left.
if "$plot" ramp ringtone-far --tracer "$tracer" -o "$work/none/ramp.png" 2>"$work/err" >/dev/null; then
    echo "a picture in a missing folder passed"; exit 1; fi
grep -q '^jovaudio-plot: cannot write .*/none/ramp.png: No such file or directory$' "$work/err" || {
    cat "$work/err"; exit 1; }
if "$plot" ramp ringtone-far --tracer "$tracer" -o "$work/full.png" 2>"$work/err" >/dev/full; then
    echo "a summary to a full device passed"; exit 1; fi
grep -q '^jovaudio-plot: cannot write the summary to standard output: No space left on device$' \
    "$work/err" || { cat "$work/err"; exit 1; }
