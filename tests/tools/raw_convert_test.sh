#!/usr/bin/env bash
# The pipe filter converts a block the same whether it arrives at once or in
# pieces, and sizes its output by the rate ratio.
set -euo pipefail
convert=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
head -c 64000 /dev/urandom > "$work/in.raw"   # 16000 stereo frames
"$convert" 48000 16000 2 < "$work/in.raw" > "$work/a.raw"
cat "$work/in.raw" | dd bs=999 status=none | "$convert" 48000 16000 2 > "$work/b.raw"
cmp "$work/a.raw" "$work/b.raw"
size=$(stat -c %s "$work/a.raw")
# 16000 frames at 1/3: (16000 - 128 held) / 3 frames, minus the priming frame's share.
[ "$size" -ge $(( (16000 / 3 - 100) * 4 )) ] && [ "$size" -le $(( 16000 / 3 * 4 )) ] || {
    echo "unexpected output size $size"; exit 1; }
if "$convert" 8000 8000 3 < /dev/null 2>/dev/null; then echo "3 channels accepted"; exit 1; fi
