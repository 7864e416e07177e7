#!/usr/bin/env bash
# Does all set-up, builds the library and runs the main job: a demonstration
# of the conversion engine on a generated tone. Arguments go to the demo
# (IN_RATE OUT_RATE TONE_HZ).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
bash scripts/build.sh default
./build/default/tools/jovaudio-tone-demo "$@"
