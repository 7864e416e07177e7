#!/usr/bin/env bash
# Does all set-up, builds the library and runs the main job: jovaudio-convert
# takes its built-in test signal (3 s, 48000 Hz stereo) through AudioFifo to
# build/demo/converted.wav at 16000 Hz mono and reports what it did; then the
# demonstration of the conversion engine on a generated tone. Arguments go to
# the tone demo (IN_RATE OUT_RATE TONE_HZ).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
bash scripts/build.sh default
mkdir -p build/demo
./build/default/tools/jovaudio-convert build/demo/converted.wav --rate 16000 --channels 1
echo
./build/default/tools/jovaudio-tone-demo "$@"
