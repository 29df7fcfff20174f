// libFuzzer entry point for the binary map file reader: any input must either load or raise
// an exception derived from korvane::Exception, never crash or allocate without bound.
// Not part of the normal build; build with clang -fsanitize=fuzzer,address,undefined.
#include "model/mapfile.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
  korvane::TMemoryStream stream(std::string_view(reinterpret_cast<const char*>(data), size));
  korvane::MapReadOptions options;
  options.sourceName = QStringLiteral("fuzz.map");
  try {
    const korvane::MapFileContent content = korvane::ReadMapFile(stream, options);
    (void)content;
  } catch (const korvane::Exception&) {
    // Malformed input is reported, not fatal.
  }
  // The same bytes as a file to merge, which shifts and rewrites the blocks it reads.
  stream.SetPosition(0);
  try {
    const korvane::MapFileContent merged = korvane::ReadMergeFile(
        stream, 100, 50, [](const korvane::AnsiString& name) -> korvane::SmallInt {
          return name.empty() ? -1 : 1;
        },
        true, options);
    (void)merged;
  } catch (const korvane::Exception&) {
  }
  return 0;
}
