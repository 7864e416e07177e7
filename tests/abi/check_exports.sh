#!/usr/bin/env bash
# Compares the dynamic symbols a shared object defines with the expected list.
# usage: check_exports.sh LIBRARY EXPECTED_DIR [NM]
# Expected entries are demangled names as on x86-64, one a line; '#' starts a
# comment. On a 32-bit target the integer types behind size_t, ssize_t,
# int64_t and friends demangle differently (size_t is unsigned int, int64_t is
# long long, while a plain long stays long), so there both sides are compared
# with int, long and long long taken as one type.
set -euo pipefail
lib=$1
expected_dir=$2
nm=${3:-nm}

# Symbols every shared object defines, which are not part of the interface.
toolchain='^(_init|_fini|_edata|_end|__bss_start|__bss_start__|__bss_end__|_bss_end__|__end__)$'

# Only global, weak and unique symbols are exported: a local one (lower-case
# type) can sit in the dynamic table for a relocation, hidden from callers.
actual=$("$nm" -D --defined-only --format=posix "$lib" | awk '$2 ~ /^[A-Zuvw]$/ {print $1}' |
         { grep -Ev "$toolchain" || true; } |
         c++filt | sort -u)
shopt -s nullglob
lists=("$expected_dir"/*.txt)
expected=$(cat /dev/null "${lists[@]}" | sed -e 's/#.*//' -e 's/[[:space:]]*$//' | { grep -v '^$' || true; } | sort -u)

if file -L "$lib" | grep -q 'ELF 32-bit'; then
    word_types() { sed -e 's/\blong long\b/int/g' -e 's/\blong\b/int/g' | sort -u; }
    actual=$(printf '%s\n' "$actual" | word_types)
    expected=$(printf '%s\n' "$expected" | word_types)
fi

missing=$(comm -13 <(printf '%s\n' "$actual") <(printf '%s\n' "$expected"))
extra=$(comm -23 <(printf '%s\n' "$actual") <(printf '%s\n' "$expected"))
status=0
if [ -n "$missing" ]; then
    echo "expected but not exported:"; printf '%s\n' "$missing" | sed 's/^/  /'; status=1
fi
if [ -n "$extra" ]; then
    echo "exported but not expected:"; printf '%s\n' "$extra" | sed 's/^/  /'; status=1
fi
[ $status -eq 0 ] && echo "exports match: $(printf '%s\n' "$actual" | wc -l) symbols"
exit $status
