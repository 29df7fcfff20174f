#!/usr/bin/env bash
# The screenshot tour of mapedit under a virtual X server: a note's tooltip, the identify
# panel, the address search with its completion and the found building, the map at device
# pixel ratio 2, and the English UI. Pictures go to build/tour_*.png.
#
#   tools/tour.sh [BUILD]     (default build/release; builds the mapedit_tour target)
set -euo pipefail
build=${1:-build/release}
cmake --build "$build" --target mapedit_tour >/dev/null
tour=$build/tools/mapedit_tour
map=$PWD/samples/town.map
out=$PWD/build
# A settings folder of its own: the tour starts from mapedit's defaults.
export XDG_CONFIG_HOME=$(mktemp -d)
export XDG_RUNTIME_DIR=${XDG_RUNTIME_DIR:-$(mktemp -d)}
trap 'rm -rf "$XDG_CONFIG_HOME"' EXIT
screen="-screen 0 1400x900x24"
LANG=ru_RU.UTF-8 LC_ALL=ru_RU.UTF-8 xvfb-run -a -s "$screen" "$tour" "$map" "$out" tour_ tooltip identify search found map
LANG=en_US.UTF-8 LC_ALL=en_US.UTF-8 xvfb-run -a -s "$screen" "$tour" "$map" "$out" tour_english_ menu found
rm -f "$XDG_CONFIG_HOME/korvane/mapedit.ini"
LANG=ru_RU.UTF-8 LC_ALL=ru_RU.UTF-8 QT_SCALE_FACTOR=2 xvfb-run -a -s "-screen 0 2400x1600x24" "$tour" "$map" "$out" tour_dpr2_ map
