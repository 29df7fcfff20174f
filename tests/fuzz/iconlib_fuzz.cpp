// libFuzzer entry point for the icon library reader: any input must either load or raise an
// exception derived from korvane::Exception. A library that loads must decode each icon or
// refuse it with EInvalidGraphic, and must come back unchanged after a save and a new load.
// Not part of the normal build; build with clang -fsanitize=fuzzer,address,undefined.
#include "icons/qeliconlist.h"
#include "platform/streams.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string_view>

namespace {

[[noreturn]] void mismatch(const char* what, int position)
{
  std::fprintf(stderr, "iconlib_fuzz: the reloaded library differs: %s (icon %d)\n", what, position);
  std::abort();
}

bool sameBytes(korvane::TMemoryStream& a, korvane::TMemoryStream& b)
{
  return a.Size() == b.Size() &&
         (a.Size() == 0 || std::memcmp(a.Memory(), b.Memory(), std::size_t(a.Size())) == 0);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
  korvane::TMemoryStream stream(std::string_view(reinterpret_cast<const char*>(data), size));
  korvane::TQelIconList lib;
  try {
    lib.LoadFromStream(stream);
  } catch (const korvane::Exception&) {
    return 0;  // malformed input is reported, not fatal
  }
  for (korvane::Integer i = 0; i < lib.Count(); ++i) {
    try {
      (void)lib.GetBitmap(i);
    } catch (const korvane::EInvalidGraphic&) {
      // an icon whose data is no picture is refused by name
    }
  }

  korvane::TMemoryStream saved;
  lib.SaveToStream(saved);
  saved.SetPosition(0);
  korvane::TQelIconList again;
  again.LoadFromStream(saved);  // what the library wrote, it must read
  if (again.Count() != lib.Count())
    mismatch("count", -1);
  if (again.GetNameLib() != lib.GetNameLib())
    mismatch("library name", -1);
  if (again.Reserved() != lib.Reserved())
    mismatch("reserved bytes", -1);
  for (korvane::Integer i = 0; i < lib.Count(); ++i) {
    const korvane::TIconRecordMem& a = lib.Icon(i);
    const korvane::TIconRecordMem& b = again.Icon(i);
    if (a.Name != b.Name || lib.GetNameIcon(i) != again.GetNameIcon(i))
      mismatch("name", i);
    if (a.TransparentColor != b.TransparentColor || a.EnableTransparent != b.EnableTransparent)
      mismatch("transparency", i);
    if (!sameBytes(*a.Stream, *b.Stream))
      mismatch("picture bytes", i);
  }
  // A second save is the first byte for byte.
  korvane::TMemoryStream resaved;
  again.SaveToStream(resaved);
  if (!sameBytes(saved, resaved))
    mismatch("second save", -1);
  return 0;
}
