// graphics: the pen, brush and font of a drawing surface, and the font description (TLogFont)
// that a font can be read back as and rebuilt from.
//
// Each object holds plain values. One that belongs to a TCanvas also raises a dirty bit there
// when a value really changes, so the canvas hands the engine only what changed, just before
// the next drawing call:
//
//   canvas.Pen.SetColor(clRed);                    // no engine call yet
//   canvas.Pen.SetGeometric(TPenCap::Square);      // what ExtCreatePen makes, from Color/Width/Style
//   canvas.Polyline(points);                       // engine gets the new pen, then the line
//
//   TLogFont lf = canvas.Font.GetDescription();    // GetObject on the current font
//   lf.Height = -20; lf.Escapement = 900;          // 20-pixel characters, running upward
//   canvas.Font.SetDescription(lf);                // CreateFontIndirect + select
#pragma once

#include <QColor>
#include <QFont>
#include <QImage>
#include <QString>

#include "platform/ansistring.h"
#include "platform/rtl.h"

namespace korvane {

class TBitmap;

//! Width and height, as text extents are measured.
struct TSize {
  Integer cx = 0;
  Integer cy = 0;
  friend bool operator==(const TSize&, const TSize&) = default;
};

//! Colour as Qt sees it: the low 24 bits of a TColor (0x00BBGGRR), always opaque.
[[nodiscard]] inline QColor ToQColor(TColor c) { return QColor(GetRValue(c), GetGValue(c), GetBValue(c)); }
[[nodiscard]] inline QRgb ToQRgb(TColor c) { return qRgb(GetRValue(c), GetGValue(c), GetBValue(c)); }
[[nodiscard]] inline TColor FromQRgb(QRgb c) { return RGB(qRed(c), qGreen(c), qBlue(c)); }
//! The plain RGB value drawn for a colour; the special values (clNone, clDefault) keep their
//! low 24 bits, as GDI uses them.
[[nodiscard]] inline TColor ColorToRGB(TColor c) { return c & 0x00FFFFFF; }

// ---- pen --------------------------------------------------------------------------------
//! Line ends of a geometric pen.
enum class TPenCap : Byte { Round = 0, Square, Flat };
//! Corners of a geometric pen.
enum class TPenJoin : Byte { Round = 0, Bevel, Miter };

struct PenData {
  TColor color = clBlack;
  TPenStyle style = TPenStyle::psSolid;
  Integer width = 1;  //!< device pixels; 0 and 1 both draw one pixel
  TPenMode mode = TPenMode::pmCopy;
  //! A geometric pen draws every width with its own caps, joins and dashes; a plain
  //! (cosmetic) pen is one pixel wide and dashed, or wider, solid and round.
  bool geometric = false;
  TPenCap cap = TPenCap::Round;
  TPenJoin join = TPenJoin::Round;
  friend bool operator==(const PenData&, const PenData&) = default;
};

class TPen {
 public:
  TPen() = default;
  //! Copies the values only; the copy belongs to no canvas.
  TPen(const TPen& other) : data_(other.data_) {}
  //! Takes the values of other and keeps this pen's canvas.
  TPen& operator=(const TPen& other) {
    Assign(other);
    return *this;
  }

  [[nodiscard]] TColor Color() const { return data_.color; }
  [[nodiscard]] TPenStyle Style() const { return data_.style; }
  [[nodiscard]] Integer Width() const { return data_.width; }
  [[nodiscard]] TPenMode Mode() const { return data_.mode; }
  [[nodiscard]] bool Geometric() const { return data_.geometric; }
  [[nodiscard]] TPenCap Cap() const { return data_.cap; }
  [[nodiscard]] TPenJoin Join() const { return data_.join; }

  // Setting the colour, style or width makes the pen a plain one again even when the value
  // is unchanged: a geometric pen is a separate object made from those values, and the
  // painting code rewrites them for each object to get rid of the previous one.
  void SetColor(TColor c) { set(data_.color, c); }
  void SetStyle(TPenStyle s) { set(data_.style, s); }
  //! Negative widths draw as one pixel.
  void SetWidth(Integer w) { set(data_.width, w); }
  //! The raster operation is the surface's, not the pen's: it keeps a geometric pen.
  void SetMode(TPenMode m)
  {
    if (data_.mode != m) {
      data_.mode = m;
      changed();
    }
  }

  //! Turns the current colour, width and style into a geometric pen with these ends.
  void SetGeometric(TPenCap cap, TPenJoin join = TPenJoin::Round);
  //! The same, with the width and dash style given here.
  void SetGeometric(Integer width, TPenCap cap, TPenStyle style, TPenJoin join = TPenJoin::Round);

  void Assign(const TPen& other);
  [[nodiscard]] const PenData& data() const { return data_; }

 private:
  friend class TCanvas;
  template <typename T>
  void set(T& field, T value)
  {
    if (field != value || data_.geometric) {
      field = value;
      data_.geometric = false;
      changed();
    }
  }
  void changed()
  {
    if (dirty_ != nullptr)
      *dirty_ |= bit_;
  }

  PenData data_;
  unsigned* dirty_ = nullptr;
  unsigned bit_ = 0;
};

// ---- brush ------------------------------------------------------------------------------
struct BrushData {
  TColor color = clWhite;
  TBrushStyle style = TBrushStyle::bsSolid;
  //! A pattern bitmap (shared, not copied); when not null it replaces colour and style.
  QImage pattern;
  friend bool operator==(const BrushData& a, const BrushData& b)
  {
    return a.color == b.color && a.style == b.style && a.pattern.cacheKey() == b.pattern.cacheKey();
  }
};

class TBrush {
 public:
  TBrush() = default;
  TBrush(const TBrush& other) : data_(other.data_) {}
  TBrush& operator=(const TBrush& other) {
    Assign(other);
    return *this;
  }

  [[nodiscard]] TColor Color() const { return data_.color; }
  [[nodiscard]] TBrushStyle Style() const { return data_.style; }
  [[nodiscard]] bool HasBitmap() const { return !data_.pattern.isNull(); }
  [[nodiscard]] const QImage& Pattern() const { return data_.pattern; }

  // A colour or style change also drops a pattern bitmap: otherwise the texture of a
  // background fill would go on filling every later shape in the same colour.
  void SetColor(TColor c) { set(data_.color, c); }
  void SetStyle(TBrushStyle s) { set(data_.style, s); }
  //! Fills with a copy of the bitmap's picture, tiled from the device origin; nullptr (or an
  //! empty bitmap) goes back to colour and style.
  void SetBitmap(const TBitmap* bitmap);
  void SetPattern(const QImage& pattern);

  void Assign(const TBrush& other);
  [[nodiscard]] const BrushData& data() const { return data_; }

 private:
  friend class TCanvas;
  template <typename T>
  void set(T& field, T value)
  {
    if (field != value || !data_.pattern.isNull()) {
      field = value;
      data_.pattern = QImage();
      changed();
    }
  }
  void changed()
  {
    if (dirty_ != nullptr)
      *dirty_ |= bit_;
  }

  BrushData data_;
  unsigned* dirty_ = nullptr;
  unsigned bit_ = 0;
};

// ---- font -------------------------------------------------------------------------------
inline constexpr Byte ANSI_CHARSET = 0;
inline constexpr Byte DEFAULT_CHARSET = 1;
inline constexpr Byte RUSSIAN_CHARSET = 204;
inline constexpr Integer FW_NORMAL = 400;
inline constexpr Integer FW_BOLD = 700;
//! Longest face name a description holds (LF_FACESIZE less the terminator).
inline constexpr int kMaxFaceName = 31;

//! A font description as GDI's LOGFONT has it. Height < 0: character height in pixels;
//! > 0: cell height (ascent + descent) in pixels; 0: the default height. Escapement is in
//! tenths of a degree, counter-clockwise, and turns the text about its top-left point.
struct TLogFont {
  Integer Height = 0;
  Integer Width = 0;  //!< average character width in pixels; 0 keeps the natural width
  Integer Escapement = 0;
  Integer Orientation = 0;
  Integer Weight = 0;  //!< 0 or 400 normal, 700 bold
  Byte Italic = 0;
  Byte Underline = 0;
  Byte StrikeOut = 0;
  Byte CharSet = DEFAULT_CHARSET;
  Byte OutPrecision = 0;
  Byte ClipPrecision = 0;
  Byte Quality = 0;
  Byte PitchAndFamily = 0;
  AnsiString FaceName;
  friend bool operator==(const TLogFont&, const TLogFont&) = default;
};

struct FontData {
  AnsiString name = "MS Sans Serif";
  Integer height = -11;  //!< as TLogFont::Height
  Integer width = 0;
  Integer escapement = 0;
  Integer orientation = 0;
  Integer weight = FW_NORMAL;
  bool italic = false;
  bool underline = false;
  bool strikeOut = false;
  Byte charset = DEFAULT_CHARSET;
  TColor color = clWindowText;
  friend bool operator==(const FontData&, const FontData&) = default;
};

class TFont {
 public:
  TFont() = default;
  TFont(const TFont& other) : data_(other.data_), pixelsPerInch_(other.pixelsPerInch_) {}
  TFont& operator=(const TFont& other) {
    Assign(other);
    return *this;
  }

  [[nodiscard]] const AnsiString& Name() const { return data_.name; }
  [[nodiscard]] Integer Height() const { return data_.height; }
  //! Points at PixelsPerInch: -Height * 72 / PixelsPerInch, rounded.
  [[nodiscard]] Integer Size() const;
  [[nodiscard]] TColor Color() const { return data_.color; }
  [[nodiscard]] TFontStyles Style() const;
  [[nodiscard]] Byte Charset() const { return data_.charset; }
  [[nodiscard]] Integer PixelsPerInch() const { return pixelsPerInch_; }

  // Name, height, size, style and charset build a plain font: they also end a rotation set
  // through SetDescription, as making a font from these properties does.
  void SetName(const AnsiString& name);
  void SetHeight(Integer height);
  void SetSize(Integer points);
  void SetStyle(TFontStyles style);
  void SetCharset(Byte charset);
  void SetColor(TColor c);
  //! The resolution Size converts at; a canvas sets it to its device's.
  void SetPixelsPerInch(Integer ppi);

  //! The current font as a description (FaceName = Name).
  [[nodiscard]] TLogFont GetDescription() const;
  //! Makes the font from a description; the colour stays. A face name longer than
  //! kMaxFaceName characters is cut there.
  void SetDescription(const TLogFont& lf);

  void Assign(const TFont& other);
  [[nodiscard]] const FontData& data() const { return data_; }

 private:
  friend class TCanvas;
  template <typename T>
  void set(T& field, T value)
  {
    if (field != value || data_.escapement != 0 || data_.orientation != 0) {
      field = value;
      data_.escapement = 0;
      data_.orientation = 0;
      changed();
    }
  }
  void changed()
  {
    if (dirty_ != nullptr)
      *dirty_ |= bit_;
  }

  FontData data_;
  Integer pixelsPerInch_ = 96;
  unsigned* dirty_ = nullptr;
  unsigned bit_ = 0;
};

//! The installed family drawn for a face name: "Arial Cyr", "Arial", "MS Sans Serif" ->
//! "Liberation Sans"; "Times New Roman Cyr", "Times New Roman" -> "Liberation Serif";
//! "Courier New" (and "Courier New Cyr") -> "Liberation Mono"; any other name as it is.
[[nodiscard]] QString ResolveFontFamily(const AnsiString& faceName);

//! The Qt font for a font description: pixel size from the height, weight, slant, lines.
//! Sizes are kept within 1 ... kMaxFontPixels pixels. Without antialias the glyphs are drawn
//! with hard edges, as the XOR overlays and the pixel tests need.
[[nodiscard]] QFont ToQFont(const FontData& font, bool antialias);
inline constexpr int kMaxFontPixels = 16384;

}  // namespace korvane
