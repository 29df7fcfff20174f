#!/usr/bin/env bash
# Builds the libFuzzer targets (tests/fuzz/*_fuzz.cpp) with clang and runs them side by side.
#
#   tools/fuzz.sh [DURATION] [TARGET...]      e.g. tools/fuzz.sh 10m   tools/fuzz.sh 90 iconlib
#
# DURATION is seconds, or a number followed by s, m or h (default 3m); every target runs that
# long, all targets at once, each in libFuzzer's fork mode with FUZZ_WORKERS workers (default
# 2) that go on after a finding. Inputs are up to FUZZ_MAX_LEN bytes (default 1 MiB) and a
# worker above FUZZ_RSS_MB megabytes (default 2048) counts as an out-of-memory finding. The
# corpus of each target grows in build/fuzz/corpus/NAME, findings land in
# build/fuzz/findings/NAME, logs in build/fuzz/logs. At the end a table gives, per target,
# executions, minutes, workers, coverage (edges) and findings; the exit status is 1 when
# anything was found.
set -euo pipefail
cd "$(dirname "$0")/.."

duration=${1:-3m}
shift || true
case "$duration" in
  *h) seconds=$(( ${duration%h} * 3600 )) ;;
  *m) seconds=$(( ${duration%m} * 60 )) ;;
  *s) seconds=${duration%s} ;;
  *) seconds=$duration ;;
esac
[[ "$seconds" =~ ^[0-9]+$ && "$seconds" -gt 0 ]] || { echo "fuzz: bad duration '$duration'" >&2; exit 2; }
workers=${FUZZ_WORKERS:-2}
max_len=${FUZZ_MAX_LEN:-1048576}
rss_mb=${FUZZ_RSS_MB:-2048}
jobs=${JOBS:-$(nproc)}

if ! command -v clang++ >/dev/null; then
  sudo=""
  [ "$(id -u)" -eq 0 ] || sudo=sudo
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends clang >/dev/null
fi
cmake -S . -B build/fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_C_COMPILER=clang \
  -DCMAKE_CXX_COMPILER=clang++ -DKORVANE_FUZZ=ON -DKORVANE_BUILD_TESTS=OFF -DKORVANE_BUILD_APPS=OFF \
  -DKORVANE_BUILD_BENCH=OFF -DBUILD_SHARED_LIBS=OFF >/dev/null
cmake --build build/fuzz -j "$jobs"

export QT_QPA_PLATFORM=offscreen
export LSAN_OPTIONS=${LSAN_OPTIONS:-suppressions=$PWD/tests/support/lsan.supp}

# Seeds per target: its folder under tests/fuzz/seeds, and files that make good starts.
seeds_of() {
  case "$1" in
    iconlib) echo resources/iconlib_default.bin ;;
    control) echo tests/fuzz/seeds/mapfile ;;
  esac
  [ -d "tests/fuzz/seeds/$1" ] && echo "tests/fuzz/seeds/$1"
  return 0
}

targets=()
if [ $# -gt 0 ]; then
  for t in "$@"; do targets+=("build/fuzz/tests/fuzz/${t%_fuzz}_fuzz"); done
else
  for f in build/fuzz/tests/fuzz/*_fuzz; do [ -x "$f" ] && targets+=("$f"); done
fi

mkdir -p build/fuzz/logs
pids=()
for f in "${targets[@]}"; do
  [ -x "$f" ] || { echo "fuzz: no target $f" >&2; exit 2; }
  name=$(basename "$f" _fuzz)
  corpus=build/fuzz/corpus/$name findings=build/fuzz/findings/$name
  mkdir -p "$corpus" "$findings"
  for s in $(seeds_of "$name"); do
    if [ -d "$s" ]; then cp -n "$s"/* "$corpus"/ 2>/dev/null || true; else cp -n "$s" "$corpus"/; fi
  done
  dict=()
  [ -f "tests/fuzz/$name.dict" ] && dict=(-dict="tests/fuzz/$name.dict")
  echo "fuzz: $name for ${seconds}s with $workers workers"
  "$f" -fork="$workers" -ignore_crashes=1 -ignore_ooms=1 -ignore_timeouts=1 \
    -max_total_time="$seconds" -max_len="$max_len" -rss_limit_mb="$rss_mb" -timeout=60 \
    -artifact_prefix="$findings/" "${dict[@]}" "$corpus" >"build/fuzz/logs/$name.log" 2>&1 &
  pids+=($!)
done
for p in "${pids[@]}"; do wait "$p" || true; done

# The last status line of fork mode reads "#EXECS: cov: C ft: F corp: N exec/s: R
# oom/timeout/crash: O/T/C time: Ss job: J ...".
status=0
printf '%-12s %12s %8s %8s %9s %9s\n' target executions minutes workers coverage findings
for f in "${targets[@]}"; do
  name=$(basename "$f" _fuzz)
  line=$(grep -E '^#[0-9]+: cov:' "build/fuzz/logs/$name.log" | tail -1 || true)
  execs=$(sed -nE 's/^#([0-9]+):.*/\1/p' <<<"$line")
  cov=$(sed -nE 's/.* cov: ([0-9]+).*/\1/p' <<<"$line")
  secs=$(sed -nE 's/.* time: ([0-9]+)s.*/\1/p' <<<"$line")
  found=$(find "build/fuzz/findings/$name" -type f | wc -l)
  [ "$found" -eq 0 ] || status=1
  [ -n "$line" ] || { status=1; echo "fuzz: $name did not run, see build/fuzz/logs/$name.log" >&2; }
  printf '%-12s %12s %8s %8s %9s %9s\n' "$name" "${execs:-0}" "$(awk -v s="${secs:-0}" 'BEGIN{printf "%.1f", s/60}')" \
    "$workers" "${cov:-0}" "$found"
done
[ "$status" -eq 0 ] || echo "fuzz: findings are in build/fuzz/findings, logs in build/fuzz/logs" >&2
exit $status
