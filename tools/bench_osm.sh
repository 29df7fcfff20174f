#!/usr/bin/env bash
# bench_osm.sh BUILD_DIR: times the OpenStreetMap import and the GIS export on the sample town
# written as OSM XML (100,000 buildings unless KORVANE_OSM_BUILDINGS says otherwise), with
# the peak memory of each step from GNU time. The baseline is reading the imported map back
# (korvane info), so the import's figure reads as a multiple of a plain map load.
#
#   tools/bench_osm.sh build/release
set -euo pipefail

BUILD=${1:-build/release}
EXE=$BUILD/apps/korvane/korvane
N=${KORVANE_OSM_BUILDINGS:-100000}
if [ ! -x "$EXE" ]; then
  echo "bench_osm: $EXE not found (./run build makes it)" >&2
  exit 1
fi
if [ ! -x /usr/bin/time ]; then
  echo "bench_osm: GNU time is needed (./run setup installs it)" >&2
  exit 1
fi
export QT_QPA_PLATFORM=offscreen
export XDG_RUNTIME_DIR=${XDG_RUNTIME_DIR:-$(mktemp -d)}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# step NAME COMMAND...: one row "NAME  seconds  peak MiB"
step() {
  local name=$1; shift
  /usr/bin/time -f '%e %M' -o "$work/time" "$@" >"$work/out" 2>"$work/err" || {
    echo "bench_osm: $name failed:" >&2; tail -n 5 "$work/err" >&2; exit 1; }
  read -r secs kib <"$work/time"
  printf '%-34s %8s s %8.1f MiB\n' "$name" "$secs" "$(awk -v k="$kib" 'BEGIN { print k / 1024 }')"
  SECS[$name]=$secs
}
declare -A SECS

"$EXE" sample "$work/town.osm" --buildings "$N" --osm >"$work/out"
size=$(stat -c %s "$work/town.osm")
echo "sample town: $N buildings, $(awk -v s="$size" 'BEGIN { printf "%.1f", s / 1048576 }') MiB of OSM XML"
printf '%-34s %10s %12s\n' "step" "time" "peak memory"
step "import-osm" "$EXE" import-osm "$work/town.osm" "$work/town.map"
grep -E '^(buildings|buildings with an address|lines|text labels|notes):' "$work/out" | sed 's/^/    /'
step "baseline read map (info)" "$EXE" info "$work/town.map"
step "export gpkg" "$EXE" export "$work/town.map" "$work/town.gpkg"
step "import gpkg" "$EXE" import "$work/town.gpkg" "$work/back.map"
awk -v a="${SECS[import-osm]}" -v b="${SECS[baseline read map (info)]}" \
  'BEGIN { if (b > 0) printf "import-osm / baseline read: %.1f x\n", a / b }'
