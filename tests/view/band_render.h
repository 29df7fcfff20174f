// The picture of a view drawn through MapRenderer in parallel bands or on one thread, for the
// tests that compare the two.
#pragma once

#include <memory>

#include <QImage>

#include "platform/canvas.h"
#include "platform/qtcanvas.h"
#include "view/maprenderer.h"
#include "view/mapview.h"
#include "view/paintbands.h"

namespace korvane::testing {

//! Renders View on a black Format_RGB32 picture of the client size: in bands on Threads
//! threads (more than 1, every size threshold off), or on one thread.
inline QImage RenderBanded(MapRenderer& Renderer, MapView& View, DrawLists& Lists, const RenderSettings& Settings,
                           int Threads)
{
  BandOptions o;
  o.enabled = Threads > 1;
  o.threads = Threads;
  o.minPixels = 0;
  o.minObjects = 0;
  o.minCandidates = 0;
  Renderer.setBandOptions(o);
  QImage picture(View.clientWidth(), View.clientHeight(), QImage::Format_RGB32);
  picture.fill(Qt::black);
  {
    TCanvas canvas(std::make_unique<QtRasterEngine>(&picture));
    Renderer.render(View, canvas, Lists, Settings);
    canvas.Flush();
  }
  return picture;
}

}  // namespace korvane::testing
