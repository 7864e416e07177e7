#!/usr/bin/env bash
# Compares the dynamic symbols a shared object defines with the expected list.
# usage: check_exports.sh LIBRARY EXPECTED_DIR [NM]
# Expected entries are demangled names, one a line; '#' starts a comment. On a
# 32-bit target, size_t and long parameters demangle as unsigned int and int,
# so the expected names are mapped before comparing.
set -euo pipefail
lib=$1
expected_dir=$2
nm=${3:-nm}

# Symbols every shared object defines, which are not part of the interface.
toolchain='^(_init|_fini|_edata|_end|__bss_start|__bss_start__|__bss_end__|_bss_end__|__end__)$'

actual=$("$nm" -D --defined-only --format=posix "$lib" | awk '{print $1}' | { grep -Ev "$toolchain" || true; } |
         c++filt | sort -u)
shopt -s nullglob
lists=("$expected_dir"/*.txt)
expected=$(cat /dev/null "${lists[@]}" | sed -e 's/#.*//' -e 's/[[:space:]]*$//' | { grep -v '^$' || true; } | sort -u)

if file -L "$lib" | grep -q 'ELF 32-bit'; then
    expected=$(printf '%s\n' "$expected" | sed -e 's/unsigned long/unsigned int/g' \
                                               -e 's/\blong\b/int/g' | sort -u)
fi

missing=$(comm -13 <(printf '%s\n' "$actual") <(printf '%s\n' "$expected"))
extra=$(comm -23 <(printf '%s\n' "$actual") <(printf '%s\n' "$expected"))
status=0
if [ -n "$missing" ]; then
    echo "expected but not exported:"; printf '  %s\n' "$missing"; status=1
fi
if [ -n "$extra" ]; then
    echo "exported but not expected:"; printf '  %s\n' "$extra"; status=1
fi
[ $status -eq 0 ] && echo "exports match: $(printf '%s\n' "$actual" | wc -l) symbols"
exit $status
