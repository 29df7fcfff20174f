// What the map's binary-file and text-format bodies share (private to korvane_file.cpp and
// korvane_text.cpp): the reader options of the map and the guard that keeps Options.mpLocked
// off while a map is read.
#pragma once

#include <QString>

#include "control/korvane.h"
#include "model/mapfile.h"

namespace korvane {

//! Sets what every reader of the map is given, in the options of either format: progress
//! through its OnProgress, text labels measured on its picture's canvas with the options'
//! faces (as RaschetMapObject measures them), the source named in error messages.
template <typename ReaderOptions>
void SetMapReaderHooks(ReaderOptions& o, TKorvane& map, const QString& sourceName)
{
  o.sourceName = sourceName;
  o.progress = [&map](int position) { map.Progress(position); };
  o.canvas = &map.GetCanvas();
  o.fonts = {map.Options().FontSystem(), map.Options().FontSystem1()};
}

//! Reader options of the binary file (SetMapReaderHooks).
[[nodiscard]] inline MapReadOptions MapReaderOptions(TKorvane& map, const QString& sourceName)
{
  MapReadOptions o;
  SetMapReaderHooks(o, map, sourceName);
  return o;
}

//! Turns mpLocked off for its lifetime and puts the previous value back, also when the
//! read raises: a load must be able to convert locked legacy ellipses, and a failed one
//! must not leave the lock rule switched off.
class LockRuleOff {
 public:
  explicit LockRuleOff(tQelMapOptions& options) : options_(options), was_(options.mpLocked())
  {
    options_.SetmpLocked(false);
  }
  ~LockRuleOff() { options_.SetmpLocked(was_); }
  LockRuleOff(const LockRuleOff&) = delete;
  LockRuleOff& operator=(const LockRuleOff&) = delete;

 private:
  tQelMapOptions& options_;
  bool was_;
};

}  // namespace korvane
