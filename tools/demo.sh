#!/usr/bin/env bash
# The main job of `./run demo`: shows what the library draws. Argument: the build folder.
#
# With a display ($DISPLAY set) the sample town opens in mapedit. Without one the town is
# drawn by the map control's own pipeline (korvane render) into build/demo/town.png.
set -euo pipefail
build=${1:-build/release}
# Qt wants a private runtime folder; a root shell or a bare container may have none.
export XDG_RUNTIME_DIR=${XDG_RUNTIME_DIR:-$(mktemp -d)}
out=$PWD/build/demo
mkdir -p "$out"
QT_QPA_PLATFORM=offscreen "$build/tools/canvas_demo" "$out/canvas_demo.png"

map=$PWD/samples/town.map
if [ ! -f "$map" ]; then
  # No checked-in sample yet: generate the same town.
  map=$out/town.map
  QT_QPA_PLATFORM=offscreen "$build/apps/korvane/korvane" sample "$map" >/dev/null
fi

if [ -n "${DISPLAY:-}" ]; then
  exec "$build/apps/mapedit/mapedit" "$map"
fi
QT_QPA_PLATFORM=offscreen "$build/apps/korvane/korvane" render "$map" "$out/town.png"
echo "$out/town.png"
