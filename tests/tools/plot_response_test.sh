#!/usr/bin/env bash
# The response plot is a real PNG of a plausible size, and its summary line
# reports a flat passband.
set -euo pipefail
plot=$1 converter=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
summary=$("$plot" response 16000 8000 --points 12 --converter "$converter" -o "$work/r.png")
echo "$summary"
[ "$(head -c 8 "$work/r.png" | od -An -tx1 | tr -d ' \n')" = "89504e470d0a1a0a" ] || {
    echo "not a PNG"; exit 1; }
size=$(stat -c %s "$work/r.png")
[ "$size" -gt 20000 ] || { echo "PNG too small: $size bytes"; exit 1; }
# "passband ripple LOW .. HIGH dB": both within half a dB of unity.
read -r low high < <(sed -n 's/.*passband ripple \(-\?[0-9.]*\) \.\. \(-\?[0-9.]*\) dB.*/\1 \2/p' <<<"$summary")
awk -v l="$low" -v h="$high" 'BEGIN { exit !(l > -0.5 && h < 0.5) }' || {
    echo "passband not flat: $low .. $high"; exit 1; }
# An unsupported pair is refused with a message, not plotted.
if "$plot" response 8000 96000 --points 2 --converter "$converter" -o "$work/bad.png" 2>"$work/err"; then
    echo "unsupported pair was accepted"; exit 1
fi
grep -q "unsupported conversion" "$work/err"
[ ! -e "$work/bad.png" ]
