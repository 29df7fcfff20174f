#!/usr/bin/env bash
# bench.sh BUILD_DIR: runs bench/suite_bench on generated towns of 10,000, 100,000, 1,000,000
# and 5,000,000 objects, each size in fresh processes (one makes the town, one times it, so the
# peak memory is that of the map alone), and prints one table of times, baselines and ratios.
# Towns of KORVANE_BENCH_BIG objects or more (5,000,000) run the load and render sections only.
#
#   tools/bench.sh build/release
#   KORVANE_BENCH_SIZES="10000 100000" tools/bench.sh build/release   # fewer sizes
#
# The raw lines are kept in BUILD_DIR/bench/suite_results.txt.
set -euo pipefail

BUILD=${1:-build/release}
EXE=$BUILD/bench/suite_bench
SIZES=${KORVANE_BENCH_SIZES:-"10000 100000 1000000 5000000"}
BIG=${KORVANE_BENCH_BIG:-5000000}
if [ ! -x "$EXE" ]; then
  echo "bench: $EXE not found (is Google Benchmark installed? ./run setup installs it)" >&2
  exit 1
fi
export QT_QPA_PLATFORM=offscreen
export XDG_RUNTIME_DIR=${XDG_RUNTIME_DIR:-$(mktemp -d)}

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
raw=$BUILD/bench/suite_results.txt
: >"$raw"

for n in $SIZES; do
  echo "bench: $n objects ..." >&2
  start=$SECONDS
  town=$work/town_$n.map
  if ! "$EXE" make "$n" "$town" >>"$raw" 2>"$work/log"; then
    echo "bench: making the town of $n objects failed:" >&2
    tail -n 5 "$work/log" >&2
    continue
  fi
  echo "MEMORY file $n $(( $(stat -c %s "$town") / 1024 ))" >>"$raw"
  only=${KORVANE_SUITE_ONLY:-}
  if [ "$n" -ge "$BIG" ] && [ -z "$only" ]; then only="load render"; fi
  if ! KORVANE_SUITE_ONLY="$only" "$EXE" run "$n" "$town" >>"$raw" 2>"$work/log"; then
    echo "bench: the run on $n objects failed:" >&2
    tail -n 5 "$work/log" >&2
  fi
  rm -f "$town"
  echo "bench: $n objects took $((SECONDS - start)) s" >&2
done

awk -v sizes="$SIZES" '
function commas(n,   s, r) {
  s = sprintf("%d", n); r = ""
  while (length(s) > 3) { r = "," substr(s, length(s) - 2) r; s = substr(s, 1, length(s) - 3) }
  return s r
}
function dur(ns) {
  if (ns == "") return "-"
  if (ns < 1e3) return sprintf("%.0f ns", ns)
  if (ns < 1e4) return sprintf("%.2f us", ns / 1e3)
  if (ns < 1e6) return sprintf("%.1f us", ns / 1e3)
  if (ns < 1e7) return sprintf("%.2f ms", ns / 1e6)
  if (ns < 1e9) return sprintf("%.1f ms", ns / 1e6)
  return sprintf("%.2f s", ns / 1e9)
}
function ratio(a, b) {
  if (a == "" || b == "" || b <= 0) return "-"
  if (a / b >= 100) return sprintf("%.0fx", a / b)
  return sprintf("%.1fx", a / b)
}
function mb(kb) { return kb == "" ? "-" : sprintf("%.0f MB", kb / 1024) }
function emit(s) { sub(/ +$/, "", s); print s }
$1 == "RESULT" { t[$2, $3] = $4; b[$2, $3] = $5; reps[$2, $3] = $6 }
$1 == "MEMORY" { mem[$2, $3] = $4 }
$1 == "INFO"   { info[++ninfo] = substr($0, 6) }
END {
  ns = split(sizes, size, " ")
  nrow = split("load load_parse save export export_mem import import_mem index risovan_street risovan_street_all risovan_street_bands risovan_whole risovan_whole_all risovan_whole_bands repaint find find_uniform find_centres find_uniform_all find_centres_all find_uniform_city find_centres_city window region adres drag drag_noguides undo_group", key, " ")
  label["load"] = "load (binary)";            label["save"] = "save (binary)"
  label["load_parse"] = "  vs a bare parse"
  label["export_mem"] = "  codec, 200 MB/s as base"; label["import_mem"] = "  codec, 200 MB/s as base"
  label["export"] = "text export";            label["import"] = "text import"
  label["index"] = "index build";             label["risovan_street"] = "Risovan, street level"
  label["risovan_whole"] = "Risovan, whole map"; label["repaint"] = "pointer-move repaint"
  label["risovan_street_all"] = "  vs all it touches"; label["risovan_whole_all"] = "  vs all it touches"
  label["risovan_street_bands"] = "  bands vs 1-thread loop"; label["risovan_whole_bands"] = "  bands vs 1-thread loop"
  label["find"] = "FindObject (index on)";    label["adres"] = "FindObjectAdres"
  label["find_uniform"] = "FindObject vs R*-tree";  label["find_centres"] = "  at building centres"
  label["find_uniform_all"] = "  vs R*-tree + notes";  label["find_centres_all"] = "    at building centres"
  label["find_uniform_city"] = "  same, Scale 10";     label["find_centres_city"] = "    at building centres"
  label["window"] = "city window vs R*-tree"
  label["region"] = "region, 300 vertices"
  label["drag"] = "drag move (pick)"
  label["drag_noguides"] = "  without guide lines"
  label["undo_group"] = "undo of a 10,000 group"
  printf "Korvane benchmarks: median time per operation, baseline measured in the same run, ratio = time / baseline\n\n"
  line = sprintf("%-24s", "")
  for (j = 1; j <= ns; j++) line = line sprintf(" | %-29s", commas(size[j]) " objects")
  emit(line)
  line = sprintf("%-24s", "operation")
  for (j = 1; j <= ns; j++) line = line sprintf(" | %9s %10s %8s", "time", "baseline", "ratio")
  emit(line)
  rule = sprintf("%24s", ""); gsub(/ /, "-", rule)
  for (j = 1; j <= ns; j++) rule = rule "-+-----------------------------"
  print rule
  for (i = 1; i <= nrow; i++) {
    k = key[i]; line = sprintf("%-24s", label[k])
    for (j = 1; j <= ns; j++) {
      n = size[j]
      line = line sprintf(" | %9s %10s %8s", dur(t[k, n]), dur(b[k, n]), ratio(t[k, n], b[k, n]))
    }
    emit(line)
  }
  print rule
  line = sprintf("%-24s", "RSS, map loaded")
  for (j = 1; j <= ns; j++) line = line sprintf(" | %9s %19s", mb(mem["loaded", size[j]]), "")
  emit(line)
  # The map alone: RSS after loading less the RSS at the start of the run, against the file.
  line = sprintf("%-24s", "  map RSS / file size")
  for (j = 1; j <= ns; j++) {
    n = size[j]; own = (mem["loaded", n] == "" || mem["start", n] == "") ? "" : mem["loaded", n] - mem["start", n]
    line = line sprintf(" | %9s %10s %8s", mb(own), mb(mem["file", n]), ratio(own, mem["file", n]))
  }
  emit(line)
  line = sprintf("%-24s", "peak RSS, first load")
  for (j = 1; j <= ns; j++) line = line sprintf(" | %9s %19s", mb(mem["firstload", size[j]]), "")
  emit(line)
  line = sprintf("%-24s", "peak RSS, reloads")
  for (j = 1; j <= ns; j++) line = line sprintf(" | %9s %19s", mb(mem["reload", size[j]]), "")
  emit(line)
  line = sprintf("%-24s", "peak RSS, whole run")
  for (j = 1; j <= ns; j++) line = line sprintf(" | %9s %19s", mb(mem["peak", size[j]]), "")
  emit(line)
  print ""
  print "Baselines: load and text import read the file'"'"'s bytes into memory (\"vs a bare parse\": the same load"
  print "beside reading the file and decoding every record, address and detail block into plain vectors);"
  print "save and text export write as many; \"codec\" rows run the text writer and reader on a memory stream"
  print "beside the time the same bytes take at 200 MB/s (a ratio <= 1 meets that goal);"
  print "bytes; Risovan draws the same listed shapes with a plain QPainter loop on a QImage of 1024x768 (\"vs all"
  print "it touches\": the loop over every object whose box meets the window; \"bands\": the rebuild in parallel"
  print "bands, KORVANE_BAND_THREADS threads (4), beside the one-thread loop over the kept shapes); the"
  print "repaint copies the window picture with memcpy; index build, FindObject and FindObjectAdres scan the"
  print "records once testing a point or an address; \"vs R*-tree\" rows use a packed Boost R*-tree over the same"
  print "boxes with the same exact tests (FindObject) or the same answer (positions meeting a Scale-10 window);"
  print "\"+ notes\" rows add what that leaves out: a second R*-tree over the notes'"'"' points asked within the"
  print "largest icon'"'"'s reach at the view'"'"'s scale, and the sort of the hits into drawing order."
  print "A drag move (a pick press on a building, 100 moves, the release) is timed per move beside one full"
  print "rebuild (Risovan) of the same street-level view: a ratio far below 1 shows the partial repaint."
  print "Memory, in a fresh process per size: VmRSS after loading"
  print "into the empty map; VmHWM after that load, after the timed reloads (old and new map together),"
  print "and at the end (text import included)."
  print ""
  for (i = 1; i <= ninfo; i++) print "  " info[i]
}' "$raw"

# The focused programs: the grid index beside a linear scan on a million boxes, and the
# pipeline beside a plain QPainter loop on the million-object town.
for b in index_bench render_bench; do
  if [ -x "$BUILD/bench/$b" ]; then
    echo
    echo "== $b"
    QT_QPA_PLATFORM=offscreen "$BUILD/bench/$b" --benchmark_min_time=0.2 2>/dev/null
  fi
done
