#!/usr/bin/env bash
# Builds Android.bp outside a platform tree with Debian's mini-soong
# (scripts/soong_makefile.py adds what it leaves out of Soong), for the host
# and for armhf (as Soong's armv7-a-neon variant), with g++: the library with
# the host stand-ins as the platform's libtinyalsa and libsensor, and a
# consumer that gets only what the library exports. Checks the library's exported symbols
# (tests/abi/check_exports.sh) and runs the consumer. On the host it also
# builds the cc_test suites as programs and runs them; the armhf suites run in
# the CMake cross builds.
#   scripts/test-soong.sh [ARCH...]   (amd64 and/or armhf; default: both)
# Does its set-up (scripts/setup.sh, and scripts/setup-armhf.sh for armhf).
# JOBS sets the parallelism (default: the number of cores).
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
archs=("$@")
[ ${#archs[@]} -gt 0 ] || archs=(amd64 armhf)
bash scripts/setup.sh
if [[ " ${archs[*]} " == *" armhf "* ]]; then bash scripts/setup-armhf.sh build/armhf/guest; fi
jobs=${JOBS:-$(nproc)}
consumer=jovaudioutils_consumer_test

# mini-soong compiles every source of a module in one compiler call, so the
# C file gets the C++ options too; Soong compiles each file with its own
# language's flags. Those notes are mini-soong's, not Android.bp's.
mini_soong_only='is valid for C\+\+/ObjC\+\+ but not for C'

for arch in "${archs[@]}"; do
    start=$(date +%s)
    case $arch in
        amd64)
            multiarch=x86_64-linux-gnu
            cc=gcc
            run=(env "LD_LIBRARY_PATH=.:/usr/lib/$multiarch/android")
            nm=nm
            guest_libdir=
            features=
            ;;
        armhf)
            multiarch=arm-linux-gnueabihf
            cc=$multiarch-gcc
            guest_libdir=$root/build/armhf/guest/usr/lib/p7zip
            run=(qemu-arm -E "LD_LIBRARY_PATH=.:/usr/lib/$multiarch/android:$guest_libdir")
            nm=$multiarch-nm
            # Soong's armv7-a-neon variant, as on the phone.
            features=neon
            export DEB_CFLAGS_APPEND=-mfpu=neon DEB_CXXFLAGS_APPEND=-mfpu=neon
            ;;
        *) echo "test-soong: unknown architecture $arch" >&2; exit 1 ;;
    esac
    android_libdir=/usr/lib/$multiarch/android
    echo "=== soong-$arch: build"
    # mini-soong writes its outputs beside the sources: a copy of what
    # Android.bp builds.
    work=build/soong/$arch
    rm -rf "$work"
    mkdir -p "$work"
    cp -r Android.bp include src host tests tools "$work"
    export DEB_HOST_ARCH=$arch DEB_HOST_MULTIARCH=$multiarch CC=$cc SOONG_ARCH_FEATURES=$features
    # Soong links with --no-undefined; the libraries' own dependencies (and
    # armhf libbacktrace's 7z.so) are found as the platform's loader would.
    export DEB_LDFLAGS_APPEND="-Wl,--no-undefined -Wl,-rpath-link,.:$android_libdir${guest_libdir:+:$guest_libdir}"
    (cd "$work" && /usr/bin/python3 "$root/scripts/soong_makefile.py" Makefile)
    if [ "$arch" = amd64 ]; then
        targets=(build)
    else
        targets=(libjovaudioutils.so "$consumer")
    fi
    if ! make -C "$work" -j "$jobs" --no-print-directory "${targets[@]}" >"$work/build.log" 2>&1; then
        cat "$work/build.log"
        echo "test-soong: the $arch build failed" >&2
        exit 1
    fi
    warnings=$(grep -E 'warning:' "$work/build.log" | grep -Ev "$mini_soong_only" || true)
    if [ -n "$warnings" ]; then
        echo "$warnings"
        echo "test-soong: the $arch build warns" >&2
        exit 1
    fi

    echo "=== soong-$arch: check"
    bash tests/abi/check_exports.sh "$work/libjovaudioutils.so" tests/abi/expected "$nm"
    (cd "$work" && "${run[@]}" "./$consumer")
    if [ "$arch" = amd64 ]; then
        suites=$(cd "$work" && ls jovaudioutils_*_tests)
        echo "running $(echo "$suites" | wc -w) suites"
        # One suite after another would take as long as all of them: run them side by side.
        if ! (cd "$work" && printf '%s\n' $suites |
              xargs -P "$jobs" -I{} sh -c '"$@" ./{} >{}.log 2>&1 || { echo "{} failed"; tail -n 40 {}.log; exit 1; }' sh "${run[@]}"); then
            echo "test-soong: a suite failed" >&2
            exit 1
        fi
        for log in "$work"/jovaudioutils_*_tests.log; do
            echo "$(basename "$log" .log): $(tail -n 1 "$log")"
        done
    fi
    echo "=== soong-$arch: done in $(( $(date +%s) - start )) s"
done
