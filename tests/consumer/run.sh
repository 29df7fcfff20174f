#!/bin/sh
# The consumer-project test: installs the built library into a fresh prefix, configures
# and builds tests/consumer against it, runs it on the sample town and checks the count.
#
#   run.sh BUILD_DIR SOURCE_DIR GENERATOR CXX_COMPILER "EXTRA_FLAGS" MAP EXPECTED_COUNT
set -eu
build=$1 source=$2 generator=$3 cxx=$4 flags=$5 map=$6 expected=$7

work=$(mktemp -d "$build/consumer.XXXXXX")
trap 'rm -rf "$work"' EXIT

cmake --install "$build" --prefix "$work/prefix" >"$work/install.log" 2>&1 || { cat "$work/install.log"; exit 1; }
cmake -S "$source/tests/consumer" -B "$work/build" -G "$generator" -DCMAKE_BUILD_TYPE=Debug \
      -DCMAKE_CXX_COMPILER="$cxx" -DCMAKE_PREFIX_PATH="$work/prefix" \
      -DKORVANE_CONSUMER_FLAGS="$flags" >"$work/configure.log" 2>&1 || { cat "$work/configure.log"; exit 1; }
cmake --build "$work/build" >"$work/build.log" 2>&1 || { cat "$work/build.log"; exit 1; }

: "${QT_QPA_PLATFORM:=offscreen}"
: "${LSAN_OPTIONS:=suppressions=$source/tests/support/lsan.supp}"
export QT_QPA_PLATFORM LSAN_OPTIONS
out=$("$work/build/korvane_consumer" "$map")
echo "$out"
if [ "$out" != "objects: $expected" ]; then
  echo "consumer: expected \"objects: $expected\"" >&2
  exit 1
fi
