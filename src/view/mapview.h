// MapView: the map window's view state (origin, magnification, device factor, client size)
// and the transforms between map units and device pixels, as a value type.
//
// Map units and pixels share their axes: x grows to the right, y downward. A device point is
//   (map point - (XWind, YWind)) * ScaleKoef * PaintKoef,  ScaleKoef = Scale / 100,
// and a client pixel goes back to the map with 100 / Scale alone (PaintKoef belongs to the
// device being drawn on: 1 on the screen, the page factor when printing).
//
// MapView only computes. The map control holds one by value, forwards its view methods here
// and performs the side effects itself (the change-of-scale event, the redraw flag, the
// overview frame, the rebuild and the repaint). Printing and export copy it and change the
// copy, so the screen view never needs restoring.
//
//   MapView v;
//   v.setClientSize(400, 300);
//   v.setScale(200);            // zooms about the centre: XWind 100, YWind 75
//   Single x = 150, y = 100;
//   v.toDevice(x, y);           // (100, 50)
//
// Invariants: 1 <= scale() <= 10000 and the client size is never negative, so no operation
// divides by zero. Coordinates are computed in double from Single inputs and stored back as
// Singles at the steps marked below, because published positions depend on those steps.
#pragma once

#include <span>
#include <vector>

#include "model/mapobject.h"
#include "platform/rtl.h"

namespace korvane {

//! The smallest and largest valid Scale (percent). 10000 is also the lens's largest scale.
inline constexpr Integer kMinScale = 1;
inline constexpr Integer kMaxScale = 10000;
//! Device coordinates are clamped to +-kDeviceLimit so far-away vertices stay drawable.
inline constexpr Integer kDeviceLimit = 16000;
//! Points of the control's fixed screen point buffer used with the pointer form of
//! toDeviceArray.
inline constexpr Integer kScreenPointCapacity = 16000;

//! Builds a point record from two coordinates.
[[nodiscard]] constexpr TQelMapPoint QelMapPoint(Single X, Single Y) { return {X, Y}; }

//! The map rectangle OutCodeView tests against; stored as given (not normalised).
struct MapRect {
  Single X1 = 0, Y1 = 0, X2 = 0, Y2 = 0;
  friend bool operator==(const MapRect&, const MapRect&) = default;
};

class MapView {
 public:
  // ---- state ----------------------------------------------------------------------------
  [[nodiscard]] Integer scale() const { return scale_; }
  [[nodiscard]] Single xWind() const { return xWind_; }
  [[nodiscard]] Single yWind() const { return yWind_; }
  [[nodiscard]] Single scaleKoef() const { return scaleKoef_; }
  [[nodiscard]] Single paintKoef() const { return paintKoef_; }
  //! Window size in map units as last computed by setScale or centerEkran; a resize alone
  //! does not refresh it.
  [[nodiscard]] Single viewWidth() const { return viewWidth_; }
  [[nodiscard]] Single viewHeight() const { return viewHeight_; }
  [[nodiscard]] MapRect rectView() const { return rectView_; }
  [[nodiscard]] Integer clientWidth() const { return clientWidth_; }
  [[nodiscard]] Integer clientHeight() const { return clientHeight_; }
  [[nodiscard]] TRect clientRect() const { return {0, 0, clientWidth_, clientHeight_}; }

  //! The control's client size in pixels, set on every resize. Negative values count as 0.
  void setClientSize(Integer Width, Integer Height);
  //! The device factor; the screen rebuild sets 1, printing and export their own value.
  void setPaintKoef(Single Value) { paintKoef_ = Value; }
  //! Stores ScaleKoef alone, leaving Scale as it is. For drawing at a transient scale
  //! (a printed page, the overview image) on a copy or with the old value put back after.
  void setScaleKoef(Single Value) { scaleKoef_ = Value; }
  //! Takes Scale, XWind and YWind as they stand (a copied map header): no zoom about the
  //! centre, ScaleKoef follows Scale, ViewWidth/ViewHeight stay until the next centerEkran.
  //! The scale is clamped to kMinScale .. kMaxScale; a non-finite origin becomes 0.
  void restoreState(Integer Scale, Single XWind, Single YWind);

  // ---- transforms -----------------------------------------------------------------------
  //! Client pixel to map units, in place: X * f + XWind with f = 100 / Scale rounded to
  //! single precision. PaintKoef takes no part: the input is always a screen pixel.
  void toMap(Single& X, Single& Y) const;
  //! Map units to device coordinates, in place: (X - XWind) * k with k = ScaleKoef *
  //! PaintKoef rounded to single precision; each result clamped to +-16000 and left
  //! fractional. A NaN input gives 0 (so callers may round the result safely).
  void toDevice(Single& X, Single& Y) const;
  //! The device point of one vertex as the array transforms compute it: each coordinate
  //! rounded half to even, then clamped to +-16000 (NaN gives 0).
  [[nodiscard]] TPoint toDevicePoint(Single X, Single Y) const;

  //! Converts the first min(count, capacity) vertices of src into dest and returns how many
  //! it wrote: never more than capacity, nothing for a null pointer or a count <= 0. For
  //! the control's fixed 16000-point buffer; objects with more vertices use the vector form.
  Integer toDeviceArray(const TQELMapPixel* src, Integer count, TPoint* dest, Integer capacity) const;
  //! Converts every vertex into dest, resized to the vertex count. dest is meant to be
  //! reused from object to object: once it has grown to the largest object so far, further
  //! calls do not allocate. Returns the number of points.
  Integer toDeviceArray(std::span<const TQELMapPixel> src, std::vector<TPoint>& dest) const;
  Integer toDeviceArray(std::span<const TQelMapPoint> src, std::vector<TPoint>& dest) const;
  //! The vertices of a vertex-kind object's detail block (its readable vertexCount()).
  Integer toDeviceArray(const TQELMapObjectMem& Obj, std::vector<TPoint>& dest) const;

  // ---- moving and zooming ---------------------------------------------------------------
  //! Map coordinates of the window centre. Refreshes ViewWidth/ViewHeight from the client
  //! size and Scale first (floating division).
  TQelMapPoint centerEkran();
  //! Zooms about the window centre: the map point at the centre stays there. S is clamped
  //! to kMinScale .. kMaxScale. S equal to the current scale is not skipped: the origin is
  //! recomputed and the control still fires its change-of-scale event and redraws.
  void setScale(Integer S);
  //! Centres the view on (X, Y) at scale S (clamped as in setScale). The origin is
  //! X - (ClientWidth * 100 div S) / 2: the integer quotient, then halved, so the centre
  //! lies up to half a map unit right of and below (X, Y). Ends with setScale(S).
  //! Returns false, changing nothing, when X or Y is not finite.
  [[nodiscard]] bool viewXY(Single X, Single Y, Integer S);
  //! Fits the rectangle (either corner order) into the window, centred, at the largest
  //! whole scale at which it fits: min over the axes of Trunc(100 / (extent / client)),
  //! clamped to kMinScale .. kMaxScale. An axis whose extent or client size is 0 sets no
  //! limit; when neither axis does, the scale stays and the view is only centred. Ends with
  //! setScale. Returns false, changing nothing, when a coordinate is not finite.
  [[nodiscard]] bool view(Single X1, Single Y1, Single X2, Single Y2);
  //! Moves the view origin. Returns false, changing nothing, for a non-finite value.
  [[nodiscard]] bool setXWind(Single Value);
  [[nodiscard]] bool setYWind(Single Value);

  // ---- visibility -----------------------------------------------------------------------
  void setRectView(Single X1, Single Y1, Single X2, Single Y2) { rectView_ = {X1, Y1, X2, Y2}; }
  //! Outcode of (X, Y) against RectView: 1 left of X1, else 4 right of X2; 2 above Y1,
  //! else 8 below Y2. The edges count as inside.
  [[nodiscard]] Integer outCodeView(Single X, Single Y) const;

  friend bool operator==(const MapView&, const MapView&) = default;

 private:
  [[nodiscard]] Single deviceFactor() const { return scaleKoef_ * paintKoef_; }

  Integer scale_ = 100;         // Scale, percent
  Single xWind_ = 0;            // XWind: map x of the top-left pixel
  Single yWind_ = 0;            // YWind
  Single scaleKoef_ = 1.0f;     // ScaleKoef = Scale * 0.01
  Single paintKoef_ = 1.0f;     // PaintKoef
  Single viewWidth_ = 0;        // ViewWidth, map units
  Single viewHeight_ = 0;       // ViewHeight
  MapRect rectView_;            // RectView
  Integer clientWidth_ = 0;
  Integer clientHeight_ = 0;
};

}  // namespace korvane
