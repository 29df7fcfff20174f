// libFuzzer entry point for the text interchange format reader: any input must either import
// or raise an exception derived from korvane::Exception, never crash or allocate without
// bound. Not part of the normal build; build with clang -fsanitize=fuzzer,address,undefined.
#include "model/textformat.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
  korvane::TMemoryStream stream(std::string_view(reinterpret_cast<const char*>(data), size));
  korvane::TextImportOptions options;
  options.sourceName = QStringLiteral("fuzz.txt");
  options.decimalSeparator = ',';
  try {
    const korvane::MapFileContent content = korvane::ImportText(stream, options);
    (void)content;
  } catch (const korvane::Exception&) {
    // Malformed input is reported, not fatal.
  }
  // Boxes recomputed from what was read, as for files of programs that write none.
  stream.SetPosition(0);
  options.recomputeBoxes = true;
  try {
    const korvane::MapFileContent content = korvane::ImportText(stream, options);
    (void)content;
  } catch (const korvane::Exception&) {
  }
  return 0;
}
