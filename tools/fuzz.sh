#!/usr/bin/env bash
# Builds the libFuzzer targets with clang and runs each for FUZZ_SECONDS (default 60).
set -euo pipefail
seconds=${FUZZ_SECONDS:-60}
if ! command -v clang++ >/dev/null; then
  DEBIAN_FRONTEND=noninteractive apt-get install -y -qq clang >/dev/null
fi
cmake -S . -B build/fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_C_COMPILER=clang \
  -DCMAKE_CXX_COMPILER=clang++ -DKORVANE_FUZZ=ON -DKORVANE_BUILD_TESTS=OFF -DKORVANE_BUILD_APPS=OFF \
  -DKORVANE_BUILD_BENCH=OFF -DBUILD_SHARED_LIBS=OFF >/dev/null
cmake --build build/fuzz -j "$(nproc)"
export QT_QPA_PLATFORM=offscreen
status=0
for f in build/fuzz/tests/fuzz/*_fuzz; do
  [ -x "$f" ] || continue
  corpus=build/fuzz/corpus/$(basename "$f")
  mkdir -p "$corpus"
  seeds=tests/fuzz/seeds/$(basename "$f" _fuzz)
  echo "fuzz: $(basename "$f") for ${seconds}s"
  "$f" -max_total_time="$seconds" -max_len=65536 "$corpus" ${seeds:+$( [ -d "$seeds" ] && echo "$seeds")} || status=1
done
exit $status
