#!/usr/bin/env bash
# Set-up for the 32-bit ARM cross build: installs the cross compiler, qemu-arm
# and the armhf libraries (when run as root and something is missing), then
# unpacks p7zip-full:armhf into the guest folder the armhf preset runs its
# programs with. Safe to run again: it does only what is not done yet.
# usage: scripts/setup-armhf.sh [GUEST_DIR]   (default: build/armhf/guest)
set -euo pipefail
cd "$(dirname "$0")/.."
guest=${1:-build/armhf/guest}

# qemu-user, not qemu-user-static: the build calls qemu-arm itself, so no
# system-wide binfmt registration is wanted. Installing libc6:armhf moves the
# host's libc6 to the same Debian revision (multiarch packages of one source
# must match); that is an update within the release. libsndfile1-dev is
# Multi-Arch: same, so its armhf package (for jovaudio-convert) installs beside
# the host's.
packages=(
    g++-arm-linux-gnueabihf qemu-user
    android-libutils-dev:armhf android-liblog-dev:armhf
    libgtest-dev:armhf libgmock-dev:armhf
    libsndfile1-dev:armhf
)

need_root() {
    if [ "$(id -u)" -ne 0 ]; then
        echo "setup-armhf: $1" >&2
        echo "setup-armhf: run as root and try again" >&2
        exit 1
    fi
}

updated=no
if ! dpkg --print-foreign-architectures | grep -qx armhf; then
    need_root "the armhf architecture is not enabled"
    echo "setup-armhf: enabling the armhf architecture"
    dpkg --add-architecture armhf
    apt-get update -qq
    updated=yes
fi

missing=()
for p in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
    need_root "missing packages: ${missing[*]}"
    echo "setup-armhf: installing ${missing[*]}"
    export DEBIAN_FRONTEND=noninteractive
    [ $updated = yes ] || apt-get update -qq
    apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

# Debian's armhf libbacktrace needs an armhf 7z.so, but p7zip-full is
# Multi-Arch: foreign, so the host's package satisfies the dependency and the
# armhf one cannot be installed beside it: unpack it for the guest only.
if [ ! -e "$guest/usr/lib/p7zip/7z.so" ]; then
    echo "setup-armhf: unpacking p7zip-full:armhf into $guest"
    tmp=$(mktemp -d)
    trap 'rm -rf "$tmp"' EXIT
    # apt's download sandbox user must be able to write the folder.
    if [ "$(id -u)" -eq 0 ] && id _apt >/dev/null 2>&1; then chown _apt "$tmp"; fi
    (cd "$tmp" && apt-get download -qq p7zip-full:armhf)
    mkdir -p "$guest"
    dpkg-deb -x "$tmp"/p7zip-full_*_armhf.deb "$guest"
fi
