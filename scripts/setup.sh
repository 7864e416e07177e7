#!/usr/bin/env bash
# Installs the Debian packages the project builds and tests with (when run as
# root and something is missing). Safe to run again: it installs only what is
# not there yet. Arguments name more packages to install the same way.
set -euo pipefail

packages=(
    build-essential cmake ninja-build pkg-config binutils file
    libgtest-dev libgmock-dev libbenchmark-dev
    python3-numpy python3-matplotlib sox
    clang libclang-rt-14-dev clang-format clang-tidy
    mini-soong dpkg-dev
    libsndfile1-dev libspeexdsp-dev libsoxr-dev libsamplerate0-dev valgrind
    stress-ng
    android-libutils-dev android-liblog-dev android-platform-frameworks-native-headers
    "$@"
)

missing=()
for p in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done

if [ ${#missing[@]} -eq 0 ]; then
    exit 0
fi
if [ "$(id -u)" -ne 0 ]; then
    echo "setup: missing packages: ${missing[*]}" >&2
    echo "setup: run as root (or install them with apt-get) and try again" >&2
    exit 1
fi
echo "setup: installing ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
apt-get update -qq
apt-get install -y -qq --no-install-recommends "${missing[@]}"
