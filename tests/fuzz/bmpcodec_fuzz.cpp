// libFuzzer entry point for the BMP codec. The header check and the full decode must agree:
// what decodes passes the header check with the same facts, and what the header check refuses
// does not decode. A small image that decodes is re-encoded at 1, 4, 8, 24 and 32 bits per
// pixel and decoded again: the size always comes back, and the colours exactly wherever the
// depth can hold them all. Not part of the normal build; build with clang -fsanitize=fuzzer.
#include "platform/bmpcodec.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <unordered_set>

namespace {

[[noreturn]] void fault(const char* what, int bits = 0)
{
  std::fprintf(stderr, "bmpcodec_fuzz: %s (%d bits)\n", what, bits);
  std::abort();
}

constexpr int kMaxRoundTripPixels = 64 * 64;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
  korvane::BmpInfo header;
  bool headerOk = false;
  try {
    header = korvane::ReadBmpInfo(data, size);
    headerOk = true;
  } catch (const korvane::Exception&) {
  }
  korvane::BmpInfo decodedInfo;
  QImage image;
  bool decoded = false;
  try {
    image = korvane::DecodeBmp(data, size, &decodedInfo);
    decoded = true;
  } catch (const korvane::Exception&) {
  }
  if (decoded && !headerOk)
    fault("decodes, but the header check refuses it");
  if (decoded && !(header == decodedInfo))
    fault("the header check and the decode give different facts");
  if (!decoded)
    return 0;
  if (image.isNull() || image.width() != header.width || image.height() != header.height)
    fault("the decoded picture does not have the stated size");
  if (std::int64_t(image.width()) * image.height() > kMaxRoundTripPixels)
    return 0;

  const QImage rgb = image.convertToFormat(QImage::Format_ARGB32);
  std::unordered_set<QRgb> colours;
  for (int y = 0; y < rgb.height(); ++y)
    for (int x = 0; x < rgb.width(); ++x)
      colours.insert(rgb.pixel(x, y) & RGB_MASK);
  for (const int bits : {1, 4, 8, 24, 32}) {
    const QByteArray encoded = korvane::EncodeBmp(image, bits);
    korvane::BmpInfo info;
    QImage back;
    try {
      back = korvane::DecodeBmp(encoded, &info);
    } catch (const korvane::Exception&) {
      fault("an encoded picture does not decode", bits);
    }
    if (!(korvane::ReadBmpInfo(encoded) == info))
      fault("the header check of an encoded picture differs from its decode", bits);
    if (info.bitsPerPixel != bits || back.width() != image.width() || back.height() != image.height())
      fault("an encoded picture changes size or depth", bits);
    const bool exact = bits >= 24 || colours.size() <= (std::size_t(1) << bits);
    if (!exact)
      continue;
    const QImage got = back.convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < rgb.height(); ++y)
      for (int x = 0; x < rgb.width(); ++x)
        if ((got.pixel(x, y) & RGB_MASK) != (rgb.pixel(x, y) & RGB_MASK))
          fault("an encoded picture changes a colour", bits);
  }
  return 0;
}
