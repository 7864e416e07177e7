#!/usr/bin/env bash
# jovaudio-ramp-trace --dump: the trace as without it, then the library's dump,
# whose speaker block shows the ringtone ramp the far first report cancelled.
set -euo pipefail
tracer=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
"$tracer" ringtone-far --dump >"$work/out" 2>"$work/err"
"$tracer" ringtone-far >"$work/plain" 2>/dev/null
fail() { echo "$1"; cat "$work/out"; exit 1; }
grep -q '^# [0-9]* speaker off$' "$work/out" || fail "no trace"
grep -q '^JovSpeakerHelper:$' "$work/plain" && fail "a dump without --dump"
# The dump comes after the whole trace.
[ "$(grep -n '^JovSpeakerHelper:$' "$work/out" | cut -d: -f1)" -gt \
  "$(grep -n '^# [0-9]* speaker off$' "$work/out" | cut -d: -f1)" ] || fail "dump before the trace's end"
for expected in '  use case: RINGTONE' '  ringtone ramp: yes' '  ramp active: no' \
    '  ramp attenuation: 0' '  proximity sensor: disabled' '  ramps started: 1' \
    '  ramps cancelled: 1' '  ramps cancelled by a far report: 1' '  ramps completed: 0' \
    'adspd client:' 'echo reference:'; do
    grep -qx -- "$expected" "$work/out" || fail "missing: $expected"
done
