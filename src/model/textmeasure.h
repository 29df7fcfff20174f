// TextExtentCache: the measured extents of text labels during one load. Street names and
// other labels repeat; each distinct (canvas, face, pixel height, text) is measured once.
//
//   TextExtentCache cache;                          // one per load
//   for (TQELMapObjectMem& o : records) RaschetMapObject(o, canvas, fonts, cache);
//
// The extent depends only on those inputs while nothing else changes the canvas's font in
// between (the load is the only user of its canvas while it runs); drop the cache after.
#pragma once

#include <string>
#include <unordered_map>

#include "model/mapobject.h"
#include "platform/graphics.h"

namespace korvane {

class TCanvas;

class TextExtentCache {
 public:
  //! The stored extent for `Key`, or nullptr.
  [[nodiscard]] const TSize* find(const std::string& Key) const
  {
    const auto it = extents_.find(Key);
    return it == extents_.end() ? nullptr : &it->second;
  }
  void store(std::string Key, TSize Extent) { extents_.emplace(std::move(Key), Extent); }
  [[nodiscard]] std::size_t size() const { return extents_.size(); }

 private:
  std::unordered_map<std::string, TSize> extents_;
};

//! RaschetMapObject with the text extents taken from, or entered into, `Cache`: the same
//! corners as measuring every label anew.
void RaschetMapObject(TQELMapObjectMem& Obj, TCanvas* canvas, const TextMeasureFonts& fonts, TextExtentCache& Cache);

}  // namespace korvane
