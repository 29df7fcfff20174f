#!/usr/bin/env bash
# Crash safety of saving: SIGKILL at random moments while `korvane convert` saves a large
# binary map, or a large text export, over an existing file. After every trial the target
# must be the old file or the new one, whole, and nothing else may be left in its folder but
# the save's own temporary file. Linux cannot put an unnamed file in place over another: the
# finished file gets a temporary name (`town.map.XXXXXX`) and is then renamed over the target,
# and a kill between the two leaves it beside the target, whole; where the file system has no
# unnamed files, the temporary file has its name from the start and a kill leaves it part
# written. Either way the target is untouched. Such files are counted, not failed.
#
#   tools/crashsave.sh KORVANE [TRIALS] [BUILDINGS]
#
# KORVANE is the built tool; TRIALS (default 100) alternate between the two kinds of save;
# BUILDINGS (default 20000) sizes the generated maps. Prints a table per kind: the window of
# kill times (ms after the start), trials, kills that left the old file, kills that came after
# the new file was in place, saves that ended before the kill, kills that left the save's
# temporary file beside the target (whole, part written), and failures. Exits 1 on any failure.
set -euo pipefail

korvane=${1:?usage: tools/crashsave.sh KORVANE [TRIALS] [BUILDINGS]}
trials=${2:-100}
buildings=${3:-20000}
[[ "$trials" =~ ^[0-9]+$ && "$buildings" =~ ^[0-9]+$ ]] || { echo "crashsave: bad numbers" >&2; exit 2; }
[ -x "$korvane" ] || { echo "crashsave: no executable $korvane" >&2; exit 2; }
export QT_QPA_PLATFORM=offscreen

work=$(mktemp -d "${TMPDIR:-/tmp}/crashsave.XXXXXX")
trap 'rm -rf "$work"' EXIT
mkdir "$work/target"

# Two different towns: the old content of the target and the map to save over it.
"$korvane" sample "$work/old.map" --buildings "$buildings" --seed 1 >/dev/null
"$korvane" sample "$work/new.map" --buildings "$buildings" --seed 2 >/dev/null
"$korvane" convert "$work/old.map" "$work/old.txt"
# What a save that completes writes, for each kind.
"$korvane" convert "$work/new.map" "$work/expected.map"
"$korvane" convert "$work/new.map" "$work/expected.txt"

now_ms() { date +%s%3N; }
# The shortest of three timings of a command, in milliseconds.
best_ms() {
  local t0 t1 best=0
  for _ in 1 2 3; do
    t0=$(now_ms)
    "$@" >/dev/null
    t1=$(now_ms)
    if [ "$best" -eq 0 ] || [ $(( t1 - t0 )) -lt "$best" ]; then best=$(( t1 - t0 )); fi
  done
  echo "$best"
}
# Kills fall from a little before the writing starts (the time the tool takes to read the map
# alone) to a little after a whole run, so most land while the file is written or replaced.
read_ms=$(best_ms "$korvane" info "$work/new.map")
declare -A first=() span=()
for kind in map txt; do
  total=$(best_ms "$korvane" convert "$work/new.map" "$work/target/probe.$kind")
  rm -f "$work/target/probe.$kind"
  first[$kind]=$(( read_ms * 8 / 10 ))
  span[$kind]=$(( total * 11 / 10 - first[$kind] ))
done
declare -A n=() old=() late=() done_=() whole=() part=() bad=()
for kind in map txt; do n[$kind]=0 old[$kind]=0 late[$kind]=0 done_[$kind]=0 whole[$kind]=0 part[$kind]=0 bad[$kind]=0; done

for (( i = 0; i < trials; i++ )); do
  kind=$([ $(( i % 2 )) -eq 0 ] && echo map || echo txt)
  target=$work/target/town.$kind
  cp "$work/old.$kind" "$target"
  delay_ms=$(( first[$kind] + (RANDOM * 32768 + RANDOM) % (span[$kind] + 1) ))
  "$korvane" convert "$work/new.map" "$target" >/dev/null 2>&1 &
  pid=$!
  sleep "$(printf '%d.%03d' $(( delay_ms / 1000 )) $(( delay_ms % 1000 )))"
  killed=0
  kill -KILL "$pid" 2>/dev/null && killed=1
  wait "$pid" 2>/dev/null || true
  n[$kind]=$(( n[$kind] + 1 ))

  verdict=""
  if cmp -s "$target" "$work/old.$kind"; then
    [ "$killed" -eq 1 ] && old[$kind]=$(( old[$kind] + 1 )) || verdict="the save ended but the old file is there"
  elif cmp -s "$target" "$work/expected.$kind"; then
    if [ "$killed" -eq 1 ]; then late[$kind]=$(( late[$kind] + 1 )); else done_[$kind]=$(( done_[$kind] + 1 )); fi
  else
    verdict="the file is neither the old nor the new one ($(stat -c %s "$target" 2>/dev/null || echo missing) bytes)"
  fi
  left=""
  for f in $(cd "$work/target" && ls -A); do
    [ "$f" != "town.$kind" ] || continue
    if [ "$killed" -eq 1 ] && [[ "$f" =~ ^town\.$kind\.[A-Za-z0-9]{6}$ ]]; then
      if cmp -s "$work/target/$f" "$work/expected.$kind"; then whole[$kind]=$(( whole[$kind] + 1 ))
      else part[$kind]=$(( part[$kind] + 1 )); fi
    else
      left="${left:+$left }$f"
    fi
  done
  [ -z "$left" ] || verdict="${verdict:+$verdict; }left beside it: $left"
  if [ -n "$verdict" ]; then
    bad[$kind]=$(( bad[$kind] + 1 ))
    echo "crashsave: trial $i ($kind, kill at ${delay_ms} ms): $verdict" >&2
  fi
  rm -f "$work/target"/* "$work/target"/.[!.]* 2>/dev/null || true
done

status=0
printf '%-6s %12s %8s %10s %12s %12s %10s %9s %9s\n' save kill_at_ms trials killed_old killed_after finished temp_whole temp_part failures
for kind in map txt; do
  printf '%-6s %12s %8s %10s %12s %12s %10s %9s %9s\n' "$kind" "${first[$kind]}-$(( first[$kind] + span[$kind] ))" "${n[$kind]}" "${old[$kind]}" \
    "${late[$kind]}" "${done_[$kind]}" "${whole[$kind]}" "${part[$kind]}" "${bad[$kind]}"
  [ "${bad[$kind]}" -eq 0 ] || status=1
done
exit $status
