// RedIconHosts: the painting and pipeline hosts of a plain picture, for tests and soaks that
// draw a map without a control: every icon is one 16 x 16 red square and nothing is
// filtered out.
//
//   RedIconHosts hosts;
//   renderer.Rebuild(view, objects, index, canvas, hosts, hosts);
#pragma once

#include "platform/bitmap.h"
#include "view/objectpainter.h"
#include "view/paintpipeline.h"

namespace korvane::testing {

class RedIconHosts final : public PaintHost, public PipelineHost {
 public:
  RedIconHosts()
  {
    icon.SetSize(16, 16);
    icon.Canvas().Brush.SetColor(clRed);
    icon.Canvas().FillRect({0, 0, 16, 16});
  }
  const TBitmap& GetIcon(const AnsiString&, const AnsiString&) override { return icon; }
  bool Filter() const override { return false; }
  bool GetFilterMassiv(Integer) const override { return true; }

  TBitmap icon;
};

}  // namespace korvane::testing
