// TQelHugeBitmap: a raster background too large for one bitmap (a scanned city plan) cut
// into tiles, each a picture file placed at a position in map units. A map draws it under
// its objects; the raster keeps the composed image of the last request and reuses it while
// nothing has changed.
//
//   TQelHugeBitmap plan(form);
//   plan.LoadBitmap(0, 0, "plan_00.bmp");        // 1000 px at 1000 px/m: map units 0 ... 1000
//   plan.LoadBitmap(1000, 0, "plan_01.png");
//   plan.SetEnabled(true);
//   map.SetHugeBitmap(&plan);                     // the map's ScanMap
//
// Tiles. A BMP goes through the hostile-safe reader of bmpcodec; PNG and JPEG through Qt's
// readers, their size checked before anything is decoded. A tile's scale is its stated
// resolution in pixels per metre divided by 1000 (tile pixels per map unit); a file that
// states no resolution (0, a core BMP header, a PNG without pHYs, a JPEG without density)
// is read at 1 pixel per map unit. A tile covers X ... X + width / ScaleX and Y ... Y +
// height / ScaleY, which is where PaintBitmap puts its pixels.
//
// The raster never sees the map control: a map links itself through TQelHugeBitmapLink.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include <QObject>
#include <QString>

#include "platform/bitmap.h"
#include "platform/controls.h"
#include "platform/rtl.h"

namespace korvane {

class TCanvas;
class TQelHugeBitmap;

//! What a map that uses a raster offers it. The map adds itself with AddKorvane when its
//! ScanMap becomes the raster and removes itself with DelKorvane.
class TQelHugeBitmapLink {
 public:
  //! The map behind the link (for the host's and the tests' eyes).
  [[nodiscard]] virtual QObject* LinkedComponent() = 0;
  //! What the raster shows changed: mark for redraw, rebuild the picture, repaint.
  virtual void RasterChanged() = 0;
  //! The raster is going away: the map's ScanMap becomes none (no DelKorvane needed).
  virtual void DetachFromRaster(TQelHugeBitmap* raster) = 0;

 protected:
  TQelHugeBitmapLink() = default;
  TQelHugeBitmapLink(const TQelHugeBitmapLink&) = default;
  TQelHugeBitmapLink& operator=(const TQelHugeBitmapLink&) = default;
  ~TQelHugeBitmapLink() = default;
};

//! One loaded tile, in order of loading.
struct TQelHugeTile {
  QString FileName;     //!< upper-cased, except the first tile of an empty raster
  Integer X = 0;        //!< top-left corner in map units, as given to LoadBitmap
  Integer Y = 0;
  Integer Right = 0;    //!< Round(X + width / ScaleX): the visibility box
  Integer Bottom = 0;   //!< Round(Y + height / ScaleY)
  std::unique_ptr<TBitmap> Bitmap;
  std::array<Byte, 44> Header{};  //!< the BMP info header and the 4 bytes after it (zeros for PNG/JPEG)
  Single ScaleX = 1;    //!< tile pixels per map unit
  Single ScaleY = 1;
};

class TQelHugeBitmap : public TComponent {
  Q_OBJECT
  Q_PROPERTY(bool Enabled READ Enabled WRITE SetEnabled)

 public:
  explicit TQelHugeBitmap(QObject* Owner = nullptr);
  //! Every linked map's ScanMap becomes none; the tiles and the cache are freed.
  ~TQelHugeBitmap() override;
  TQelHugeBitmap(const TQelHugeBitmap&) = delete;
  TQelHugeBitmap& operator=(const TQelHugeBitmap&) = delete;

  //! Adds the tile in FileName (BMP, PNG or JPEG) with its top-left corner at (X, Y). A file
  //! that cannot be opened raises EFOpenError; one that is not a picture we read, is cut
  //! short, malformed, larger than kMaxTilePixels or states a negative resolution raises
  //! EInvalidGraphic. Either way no tile is added.
  void LoadBitmap(Integer X, Integer Y, const QString& FileName);
  //! Removes the first tile of that file name (letter case ignored); nothing when none has
  //! it. The next paint recomposes.
  void DeleteBitmap(const QString& FileName);
  //! Frees every tile; the next paint recomposes.
  void Clear();

  //! Paints the visible tiles into Target, which shows the map rectangle (X1, Y1)-(X2, Y2)
  //! at Koef device pixels per map unit. Nothing while disabled or without tiles. Repeated
  //! paints of the same rectangle, size and Target brush colour copy the composed cache.
  void PaintBitmap(TBitmap& Target, double Koef, Single X1, Single Y1, Single X2, Single Y2);
  //! The same onto a canvas of Width x Height pixels (a map picture; its clip is kept).
  void PaintBitmap(TCanvas& Target, Integer Width, Integer Height, double Koef, Single X1, Single Y1, Single X2,
                   Single Y2);

  [[nodiscard]] bool Enabled() const { return enabled_; }
  //! A new value redraws every linked map.
  void SetEnabled(bool Value);

  [[nodiscard]] Integer Count() const { return Integer(tiles_.size()); }
  //! The tile at a position; raises EListError outside 0 ... Count - 1.
  [[nodiscard]] const TQelHugeTile& Tiles(Integer Index) const;
  //! The composed image of the last paint.
  [[nodiscard]] const TBitmap& Cache() const { return cache_; }
  //! How many times the cache was composed, and how many tile copies that took in all.
  [[nodiscard]] Integer ComposeCount() const { return composeCount_; }
  [[nodiscard]] Integer TileCopyCount() const { return tileCopyCount_; }
  //! How many times the cache was drawn onto a target.
  [[nodiscard]] Integer CacheCopyCount() const { return cacheCopyCount_; }

  // Linked maps (not owned).
  void AddKorvane(TQelHugeBitmapLink* Map);
  void DelKorvane(TQelHugeBitmapLink* Map);
  [[nodiscard]] Integer LinkCount() const { return Integer(links_.size()); }
  //! The map of the link at a position; raises EListError outside 0 ... LinkCount - 1.
  [[nodiscard]] QObject* LinkedMaps(Integer Index) const;

  //! The largest tile accepted, in pixels (as ARGB32: 256 MiB).
  static constexpr std::int64_t kMaxTilePixels = std::int64_t(1) << 26;

 private:
  struct CacheKey {
    Single X1 = 0, Y1 = 0, X2 = 0, Y2 = 0;
    double koef = 0;
    Integer width = 0, height = 0;
    TColor brush = 0;
    bool enabled = false;
    friend bool operator==(const CacheKey&, const CacheKey&) = default;
  };
  void compose(const CacheKey& key);

  std::vector<TQelHugeTile> tiles_;
  std::vector<TQelHugeBitmapLink*> links_;
  TBitmap cache_;
  CacheKey cacheKey_;
  bool enabled_ = false;
  bool changed_ = true;
  Integer composeCount_ = 0;
  Integer tileCopyCount_ = 0;
  Integer cacheCopyCount_ = 0;
};

//! A decoded tile picture and what its file states (exposed for the tests of the readers).
struct TileImage {
  QImage image;
  std::array<Byte, 44> header{};
  Integer xPelsPerMeter = 0;  //!< 0 when the file states none
  Integer yPelsPerMeter = 0;
};

//! Reads a tile file: EFOpenError when it cannot be opened (a directory included),
//! EInvalidGraphic when it is not a BMP, PNG or JPEG we can read or is too large.
[[nodiscard]] TileImage ReadTileFile(const QString& FileName);

}  // namespace korvane
