#!/usr/bin/env bash
# Builds the Debian packages (cpack -G DEB) and checks them without installing anything:
# each package is unpacked with dpkg -x into a temporary root, its contents and fields are
# checked, the programs' RUNPATH is read (readelf -d), the unpacked korvane runs on the
# sample town without LD_LIBRARY_PATH, and the find_package(Korvane) consumer
# (tests/consumer) is built against the unpacked tree and run.
#
#   tools/check_packages.sh [BUILD_DIR]      (default build/package; ./run package)
set -euo pipefail
cd "$(dirname "$0")/.."
ROOT=$PWD
BUILD=${1:-build/package}
JOBS=${JOBS:-$(nproc)}

fail() { echo "check_packages: $*" >&2; exit 1; }

cmake -S "$ROOT" -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX=/usr \
      -DKORVANE_BUILD_TESTS=OFF -DKORVANE_BUILD_BENCH=OFF -DKORVANE_BUILD_APPS=ON >/dev/null
cmake --build "$BUILD" -j "$JOBS"
rm -f "$BUILD"/*.deb
(cd "$BUILD" && cpack -G DEB >/dev/null) || fail "cpack failed"

tool_deb=$(ls "$BUILD"/korvane_*.deb 2>/dev/null | head -n1)
dev_deb=$(ls "$BUILD"/libkorvane-dev_*.deb 2>/dev/null | head -n1)
[ -n "$tool_deb" ] || fail "no korvane package in $BUILD"
[ -n "$dev_deb" ] || fail "no libkorvane-dev package in $BUILD"
echo "packages: $(basename "$tool_deb") $(basename "$dev_deb")"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
tree=$work/root
dpkg -x "$tool_deb" "$tree"
dpkg -x "$dev_deb" "$tree"

# ---- fields and contents ----
[ "$(dpkg-deb -f "$tool_deb" Package)" = korvane ] || fail "korvane package name"
[ "$(dpkg-deb -f "$dev_deb" Package)" = libkorvane-dev ] || fail "libkorvane-dev package name"
dpkg-deb -f "$dev_deb" Depends | grep -q "korvane (= " || fail "libkorvane-dev does not depend on korvane"
dpkg-deb -f "$tool_deb" Depends | grep -q "libqt6widgets6" || fail "korvane does not depend on Qt Widgets"

multiarch=$(ls -d "$tree"/usr/lib/*/ 2>/dev/null | head -n1)
[ -n "$multiarch" ] || multiarch=$tree/usr/lib/
libdir=${multiarch%/}
expect_in() {  # expect_in DEB PATH...: each path is in that package (dpkg-deb -c)
  local deb=$1; shift
  local listing
  listing=$(dpkg-deb -c "$deb" | awk '{print $6}')
  for p in "$@"; do
    grep -qx "./$p" <<<"$listing" || fail "$(basename "$deb") lacks $p"
  done
}
libsub=${libdir#"$tree"/}
expect_in "$tool_deb" usr/bin/korvane usr/bin/mapedit usr/share/applications/mapedit.desktop \
          usr/share/icons/hicolor/64x64/apps/mapedit.png "$libsub/libkorvane.so.0"
expect_in "$dev_deb" usr/include/korvane/korvane.h usr/include/korvane/control/korvane.h \
          "$libsub/libkorvane.so" "$libsub/cmake/Korvane/KorvaneConfig.cmake" \
          "$libsub/cmake/Korvane/KorvaneTargets.cmake"
# The runtime package holds no headers, the development package no programs.
! dpkg-deb -c "$tool_deb" | grep -q "usr/include" || fail "korvane holds headers"
! dpkg-deb -c "$dev_deb" | grep -q "usr/bin/" || fail "libkorvane-dev holds programs"
[ "$(head -c 8 "$tree/usr/share/icons/hicolor/64x64/apps/mapedit.png" | od -An -tx1 | tr -d ' \n')" = 89504e470d0a1a0a ] ||
  fail "the icon is no PNG"
grep -q "^Exec=mapedit" "$tree/usr/share/applications/mapedit.desktop" || fail "desktop entry"
grep -q 'INTERFACE_COMPILE_FEATURES "cxx_std_20"' "$libdir/cmake/Korvane/KorvaneTargets.cmake" ||
  fail "Korvane::korvane does not ask for C++20"

# ---- RUNPATH: the programs find the library beside them ----
for prog in korvane mapedit; do
  runpath=$(readelf -d "$tree/usr/bin/$prog" | sed -n 's/.*(RUNPATH).*\[\(.*\)\]/\1/p')
  [ "$runpath" = "\$ORIGIN/../${libsub#usr/}" ] || fail "$prog RUNPATH is '$runpath'"
  echo "$prog RUNPATH: $runpath"
done

# ---- the unpacked tool runs on its own ----
out=$(env -u LD_LIBRARY_PATH QT_QPA_PLATFORM=offscreen "$tree/usr/bin/korvane" info "$ROOT/samples/town.map") ||
  fail "the unpacked korvane did not run"
grep -q "^Objects: 3701 top-level" <<<"$out" || fail "unexpected korvane info output: $out"
lib=$(env -u LD_LIBRARY_PATH ldd "$tree/usr/bin/korvane" | awk '/libkorvane/ {print $3}')
[ "$lib" = "$(readlink -f "$libdir/libkorvane.so.0")" ] || [ "$(readlink -f "$lib")" = "$(readlink -f "$libdir/libkorvane.so.0")" ] ||
  fail "korvane loads $lib, not the packaged library"
echo "korvane info from the unpacked tree: ok ($lib)"

# ---- a find_package(Korvane) project against the unpacked tree ----
cmake -S "$ROOT/tests/consumer" -B "$work/consumer" -G Ninja -DCMAKE_BUILD_TYPE=Release \
      -DCMAKE_PREFIX_PATH="$tree/usr" >"$work/consumer.log" 2>&1 || { cat "$work/consumer.log"; fail "consumer configure"; }
cmake --build "$work/consumer" >>"$work/consumer.log" 2>&1 || { cat "$work/consumer.log"; fail "consumer build"; }
got=$(env -u LD_LIBRARY_PATH QT_QPA_PLATFORM=offscreen "$work/consumer/korvane_consumer" "$ROOT/samples/town.map")
[ "$got" = "objects: 3701" ] || fail "consumer printed '$got'"
echo "consumer against the unpacked tree: $got"
echo "check_packages: ok"
