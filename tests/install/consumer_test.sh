#!/usr/bin/env bash
# usage: consumer_test.sh BUILD_DIR SOURCE_DIR CC CXX
set -euo pipefail
build=$1 src=$2 cc=$3 cxx=$4
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

cmake --install "$build" --prefix "$work/prefix" >/dev/null
pcdir=$(dirname "$(find "$work/prefix" -name jovaudioutils.pc)")
export PKG_CONFIG_PATH=$pcdir

# The pkg-config file must point at the scratch prefix, not the build tree.
pkg-config --cflags jovaudioutils | grep -q "$work/prefix" || {
    echo "pkg-config cflags do not name the install prefix"; exit 1; }

"$cc" -std=c11 -Wall -Werror -c "$src/every_header.c" $(pkg-config --cflags jovaudioutils) -o "$work/every_header_c.o"
"$cxx" -std=c++17 -Wall -Werror -c "$src/every_header.cpp" $(pkg-config --cflags jovaudioutils) -o "$work/every_header_cpp.o"
"$cc" -std=c11 -Wall -Werror "$src/consumer.c" $(pkg-config --cflags --libs jovaudioutils) -o "$work/consumer_c"
"$cxx" -std=c++17 -Wall -Werror "$src/consumer.cpp" $(pkg-config --cflags --libs jovaudioutils) -o "$work/consumer_cpp"
"$work/consumer_c"
"$work/consumer_cpp"
echo "consumers built and ran against $work/prefix"
