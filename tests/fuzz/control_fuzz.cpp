// libFuzzer entry point for the whole map control: the input is loaded into a TKorvane as a
// binary map, fitted into a small window and drawn, as `korvane render --fit` does. Loading
// must either succeed or raise an exception derived from korvane::Exception; drawing whatever
// loaded must not fail. Not part of the normal build; build with clang -fsanitize=fuzzer.
#include <korvane/korvane.h>

#include "view/paintpipeline.h"

#include <QApplication>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
  qputenv("QT_QPA_PLATFORM", "offscreen");
  // Never destroyed: at exit Qt's own globals may already be gone, and a QApplication torn
  // down after them can fault in a process that has done nothing wrong.
  static QApplication* app = new QApplication(*argc, *argv);
  (void)app;
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
  // One control for the whole run would carry state from input to input; a new one each
  // time is what a program opening a file sees.
  korvane::TKorvane map;
  korvane::TMemoryStream stream(std::string_view(reinterpret_cast<const char*>(data), size));
  try {
    map.LoadFromStream(stream);
  } catch (const korvane::Exception&) {
    return 0;  // malformed input is reported, not fatal
  }
  map.DisablePaint();
  map.SetBorderWidth(0);
  map.SetBounds(0, 0, 64, 48);
  korvane::MapRect bounds;
  if (korvane::ObjectsBounds(map.Objects(), bounds))
    map.View(bounds.X1, bounds.Y1, bounds.X2, bounds.Y2);
  map.SetRedrawNeeded(true);
  map.EnablePaint();
  const korvane::TBitmap& picture = map.Picture().Bitmap();
  if (picture.Width() != 64 || picture.Height() != 48)
    std::abort();
  return 0;
}
