#!/usr/bin/env bash
# Android.bp and CMake build the library from the same files: the files its
# srcs patterns match equal the list CMake compiled.
# usage: android_bp_test.sh SOURCE_DIR CMAKE_SOURCE_LIST
set -euo pipefail
src=$1 list=$2
# The library module's own srcs (other modules compile more).
patterns=$(sed -n '/^cc_library_shared {/,/^}/p' "$src/Android.bp" | sed -n '/srcs: \[/,/\]/p' |
    grep -o '"[^"]*"' | tr -d '"')
[ -n "$patterns" ] || { echo "no srcs patterns in Android.bp"; exit 1; }
cd "$src"
shopt -s globstar nullglob
bp_files=$(for p in $patterns; do for f in $p; do echo "$f"; done; done | sort -u)
cmake_files=$(sed "s|^$src/||" "$list" | grep -v '^$' | sort -u)
if [ "$bp_files" != "$cmake_files" ]; then
    echo "Android.bp and CMake compile different files:"
    diff <(echo "$bp_files") <(echo "$cmake_files") || true
    exit 1
fi
grep -q 'version_script: "src/exports.map"' Android.bp || { echo "Android.bp lost the version script"; exit 1; }
echo "Android.bp matches CMake: $(echo "$bp_files" | wc -l) sources"
