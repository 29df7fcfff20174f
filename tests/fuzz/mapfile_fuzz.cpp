// libFuzzer entry point for the binary map file reader: any input must either load or raise
// an exception derived from korvane::Exception, never crash or allocate without bound; read
// on several threads it must give what reading in file order gives, content or error text.
// Not part of the normal build; build with clang -fsanitize=fuzzer,address,undefined.
#include "model/mapfile.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>

namespace {

//! What a read gives: the saved bytes, the boxes and the extent's bits, or the error text.
struct Outcome {
  std::optional<std::string> error;
  std::string saved;
  std::string boxes;
};

void appendBoxes(const korvane::TQelMapList& list, std::string& out)
{
  for (const korvane::TQELMapObjectMem& o : list) {
    const korvane::Single corners[8] = {o.X, o.Y, o.X1, o.Y1, o.X2, o.Y2, o.X3, o.Y3};
    out.append(reinterpret_cast<const char*>(corners), sizeof corners);
    if (o.Members)
      appendBoxes(*o.Members, out);
  }
}

Outcome readWith(const std::uint8_t* data, std::size_t size, int threads)
{
  Outcome out;
  korvane::TMemoryStream stream(std::string_view(reinterpret_cast<const char*>(data), size));
  korvane::MapReadOptions options;
  options.sourceName = QStringLiteral("fuzz.map");
  options.decodeThreads = threads;
  try {
    const korvane::MapFileContent content = korvane::ReadMapFile(stream, options);
    korvane::TMemoryStream saved;
    korvane::WriteMapFile(saved, content.header, content.streets, content.objects);
    out.saved.assign(reinterpret_cast<const char*>(saved.Memory()), std::size_t(saved.Size()));
    appendBoxes(content.objects, out.boxes);
    const korvane::MapExtent& e = content.extent;
    const korvane::Single bounds[4] = {e.MinX, e.MinY, e.MaxX, e.MaxY};
    out.boxes.append(reinterpret_cast<const char*>(bounds), sizeof bounds);
  } catch (const korvane::Exception& e) {
    out.error = e.what();
  }
  return out;
}

}  // namespace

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
  // Several decoding threads against file order (the parallel reader is otherwise used only
  // for maps of 4 MB and more, beyond what the fuzzer feeds).
  const Outcome inOrder = readWith(data, size, 1);
  const Outcome parallel = readWith(data, size, 2 + int(size % 3));
  if (inOrder.error != parallel.error || inOrder.saved != parallel.saved || inOrder.boxes != parallel.boxes)
    std::abort();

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
