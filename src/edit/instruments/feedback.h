// The instruments that collect points for the feedback overlays: measuring (iMeasure), the
// region outline (iRegion) and the rectangular region (iRegionRect). Their points live in
// the control (MeasurePoints, RegionPoints); leaving the instrument empties them.
#pragma once

#include "edit/instruments/instrument.h"

namespace korvane {

class MeasureInstrument final : public Instrument {
 public:
  explicit MeasureInstrument(InstrumentHost& host) : host_(host) {}
  void press(const PointerEvent& e) override;
  void move(const PointerEvent& e) override;
  void deactivate() override;

 private:
  InstrumentHost& host_;
};

class RegionInstrument final : public Instrument {
 public:
  explicit RegionInstrument(InstrumentHost& host) : host_(host) {}
  void press(const PointerEvent& e) override;
  void move(const PointerEvent& e) override;
  void deactivate() override;

 private:
  InstrumentHost& host_;
};

class RegionRectInstrument final : public Instrument {
 public:
  explicit RegionRectInstrument(InstrumentHost& host) : host_(host) {}
  void press(const PointerEvent& e) override;
  void move(const PointerEvent& e) override;
  void release(const PointerEvent& e) override;
  void deactivate() override;

 private:
  InstrumentHost& host_;
};

}  // namespace korvane
