#!/usr/bin/env bash
# The main job of `./run demo`: shows what the library draws. Argument: the build folder.
set -euo pipefail
build=${1:-build/release}
out=$PWD/build/demo
mkdir -p "$out"
QT_QPA_PLATFORM=offscreen "$build/tools/canvas_demo" "$out/canvas_demo.png"
