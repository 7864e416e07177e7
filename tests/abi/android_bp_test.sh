#!/usr/bin/env bash
# Android.bp and CMake build the library from the same files: the files the
# srcs patterns of its defaults (which the library and the test suites use)
# match equal the list CMake compiled.
# usage: android_bp_test.sh SOURCE_DIR CMAKE_SOURCE_LIST
set -euo pipefail
src=$1 list=$2
# module NAME: the Android.bp module of that name, from its type to its "}".
module() {
    awk -v name="\"$1\"" '/^[a-z_]+ \{/ { block = ""; inside = 1 }
                         inside { block = block $0 "\n" }
                         inside && /^}/ { inside = 0; if (index(block, "name: " name ",")) printf "%s", block }' \
        "$src/Android.bp"
}
defaults=$(module libjovaudioutils_defaults)
library=$(module libjovaudioutils)
[ -n "$defaults" ] || { echo "Android.bp has no module libjovaudioutils_defaults"; exit 1; }
grep -q 'defaults: \["libjovaudioutils_defaults"\]' <<<"$library" ||
    { echo "libjovaudioutils does not take its sources from libjovaudioutils_defaults"; exit 1; }
patterns=$(sed -n '/srcs: \[/,/\]/p' <<<"$defaults" | grep -o '"[^"]*"' | tr -d '"')
[ -n "$patterns" ] || { echo "no srcs patterns in libjovaudioutils_defaults"; exit 1; }
cd "$src"
shopt -s globstar nullglob
bp_files=$(for p in $patterns; do for f in $p; do echo "$f"; done; done | sort -u)
cmake_files=$(sed "s|^$src/||" "$list" | grep -v '^$' | sort -u)
if [ "$bp_files" != "$cmake_files" ]; then
    echo "Android.bp and CMake compile different files:"
    diff <(echo "$bp_files") <(echo "$cmake_files") || true
    exit 1
fi
grep -q 'version_script: "src/exports.map"' <<<"$library" || { echo "Android.bp lost the version script"; exit 1; }
# Every CMake suite that runs on the target (the tools' suites run host
# programs) is a cc_test of Android.bp.
suites=$(ls tests/*/CMakeLists.txt | grep -v '^tests/tools/' | xargs cat | grep -v '^ *#' |
         grep -o 'jov_add_test_suite([a-z_]*' | sed 's/.*(//' | sort -u)
for suite in $suites; do
    module "jovaudioutils_$suite" | grep -q '^cc_test {' ||
        { echo "Android.bp has no cc_test jovaudioutils_$suite"; exit 1; }
done
echo "Android.bp matches CMake: $(echo "$bp_files" | wc -l) sources, $(echo "$suites" | wc -l) suites"
