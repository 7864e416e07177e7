#!/usr/bin/env bash
# Fails when a C or C++ file of the tree (all but the generated filter table)
# differs from what clang-format makes of it (.clang-format), or when
# clang-tidy's chosen checks (.clang-tidy) find something in a file the clang
# build compiles (its compile_commands.json), or in a file the clang-armhf
# build compiles with NEON (on x86 those compile to nothing: the kernels the
# phone runs are linted as clang's ARM target sees them). scripts/test.sh
# runs it first.
# To format: clang-format -i FILE...
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
generated=src/resampler/interp_filt.c
jobs=${JOBS:-$(nproc)}

echo "=== lint: format"
start=$(date +%s)
list_sources() {
    if git rev-parse --is-inside-work-tree >/dev/null 2>&1; then
        git ls-files --cached --others --exclude-standard '*.c' '*.cc' '*.cpp' '*.h' '*.hpp'
    else
        find . -path ./build -prune -o -type f \( -name '*.c' -o -name '*.cc' -o -name '*.cpp' \
             -o -name '*.h' -o -name '*.hpp' \) -printf '%P\n' | sort
    fi
}
mapfile -t files < <(list_sources | grep -vx "$generated")
unformatted=()
for f in "${files[@]}"; do
    clang-format --dry-run --Werror "$f" >/dev/null 2>&1 || unformatted+=("$f")
done
if [ ${#unformatted[@]} -gt 0 ]; then
    printf '  %s\n' "${unformatted[@]}"
    echo "lint: ${#unformatted[@]} files differ from .clang-format (clang-format -i FILE)" >&2
    exit 1
fi
echo "${#files[@]} files formatted"

echo "=== lint: clang-tidy"
cmake --preset clang >/dev/null
database=build/clang
mapfile -t units < <(python3 -c '
import json, sys
entries = json.load(open(sys.argv[1] + "/compile_commands.json"))
print("\n".join(sorted({e["file"] for e in entries if not e["file"].endswith(sys.argv[2])})))
' "$database" "$generated")
# Each file's findings come out as one block; "N warnings generated" counts
# the platform's and GoogleTest's headers, which the checks leave alone.
if ! printf '%s\n' "${units[@]}" |
     xargs -P "$jobs" -n 4 clang-tidy -p "$database" --quiet 2> >(grep -Ev 'warnings? generated|^Suppressed|NOLINT|^$' >&2); then
    echo "lint: clang-tidy found something (.clang-tidy lists the checks)" >&2
    exit 1
fi
echo "${#units[@]} files checked by clang-tidy"

echo "=== lint: clang-tidy, NEON files of the clang-armhf build"
bash scripts/setup-armhf.sh build/armhf/guest >/dev/null
cmake --preset clang-armhf >/dev/null
arm_database=build/clang-armhf
mapfile -t neon_units < <(python3 -c '
import json, sys
entries = json.load(open(sys.argv[1] + "/compile_commands.json"))
print("\n".join(sorted({e["file"] for e in entries if "-mfpu=neon" in e["command"]})))
' "$arm_database")
if [ ${#neon_units[@]} -eq 0 ]; then
    echo "lint: the clang-armhf build compiles no file with NEON" >&2
    exit 1
fi
if ! printf '%s\n' "${neon_units[@]}" |
     xargs -P "$jobs" -n 1 clang-tidy -p "$arm_database" --quiet 2> >(grep -Ev 'warnings? generated|^Suppressed|NOLINT|^$' >&2); then
    echo "lint: clang-tidy found something in the NEON files (.clang-tidy lists the checks)" >&2
    exit 1
fi
echo "${#neon_units[@]} NEON files checked by clang-tidy"
echo "=== lint: done in $(( $(date +%s) - start )) s"
