// tQelMapPrinterSettings: what the map prints and how (margins, frame, title, scale bar,
// scale label, paper, region, scale choice, page choice), the published PrinterSettings
// object of the map. The print dialog edits it in place; the print job reads it.
//
//   tQelMapPrinterSettings& s = map.PrinterSettings();
//   s.SetPrintRegion(AllMap);
//   s.SetCustomMashtab(5000);        // a new, non-negative value also selects S_Custom
//   map.SystemPrint(0);
//
// The two fonts and the paper texture belong to the settings: assigning copies them.
#pragma once

#include "platform/ansistring.h"
#include "platform/bitmap.h"
#include "platform/graphics.h"
#include "platform/rtl.h"

namespace korvane {

//! What one print covers: one page around the current view, or the whole map on pages.
enum TPrintRegion : Byte { CurrentEkran = 0, AllMap = 1 };
//! The scale of the print: one map unit per millimetre, the screen's, or CustomMashtab.
enum tScalePrint : Byte { S_x1 = 0, S_Current = 1, S_Custom = 2 };

class tQelMapPrinterSettings {
 public:
  tQelMapPrinterSettings();
  tQelMapPrinterSettings(const tQelMapPrinterSettings& other) = default;
  tQelMapPrinterSettings& operator=(const tQelMapPrinterSettings& other) = default;

  // Margins in whole millimetres.
  [[nodiscard]] Integer LeftMargin() const { return leftMargin_; }
  [[nodiscard]] Integer RightMargin() const { return rightMargin_; }
  [[nodiscard]] Integer TopMargin() const { return topMargin_; }
  [[nodiscard]] Integer BottomMargin() const { return bottomMargin_; }
  void SetLeftMargin(Integer v) { leftMargin_ = v; }
  void SetRightMargin(Integer v) { rightMargin_ = v; }
  void SetTopMargin(Integer v) { topMargin_ = v; }
  void SetBottomMargin(Integer v) { bottomMargin_ = v; }

  //! The frame, one millimetre outside the margins; BorderWidth (mm) is also the width of
  //! the scale bar's lines.
  [[nodiscard]] bool Border() const { return border_; }
  void SetBorder(bool v) { border_ = v; }
  [[nodiscard]] Single BorderWidth() const { return borderWidth_; }
  void SetBorderWidth(Single v) { borderWidth_ = v; }
  [[nodiscard]] TColor BorderColor() const { return borderColor_; }
  void SetBorderColor(TColor v) { borderColor_ = v; }

  //! The title above the frame, in TitleFont.
  [[nodiscard]] bool Title() const { return title_; }
  void SetTitle(bool v) { title_ = v; }
  [[nodiscard]] const TFont& TitleFont() const { return titleFont_; }
  [[nodiscard]] TFont& TitleFont() { return titleFont_; }
  void SetTitleFont(const TFont& v) { titleFont_.Assign(v); }

  [[nodiscard]] bool ScaleBar() const { return scaleBar_; }
  void SetScaleBar(bool v) { scaleBar_ = v; }

  //! The map area's colour when there is no texture; the texture is tiled over it.
  [[nodiscard]] TColor PaperColor() const { return paperColor_; }
  void SetPaperColor(TColor v) { paperColor_ = v; }
  [[nodiscard]] const TPicture& PaperTexture() const { return paperTexture_; }
  [[nodiscard]] TPicture& PaperTexture() { return paperTexture_; }
  void SetPaperTexture(const TPicture& v) { paperTexture_.Assign(v); }

  //! The grid of the print dialog's page preview (not printed).
  [[nodiscard]] bool Grid() const { return grid_; }
  void SetGrid(bool v) { grid_ = v; }
  [[nodiscard]] TColor GridColor() const { return gridColor_; }
  void SetGridColor(TColor v) { gridColor_ = v; }

  //! The scale label "1:N" below the frame, in MashtabFont.
  [[nodiscard]] bool Mashtab() const { return mashtab_; }
  void SetMashtab(bool v) { mashtab_ = v; }
  [[nodiscard]] const TFont& MashtabFont() const { return mashtabFont_; }
  [[nodiscard]] TFont& MashtabFont() { return mashtabFont_; }
  void SetMashtabFont(const TFont& v) { mashtabFont_.Assign(v); }

  [[nodiscard]] TPrintRegion PrintRegion() const { return printRegion_; }
  void SetPrintRegion(TPrintRegion v) { printRegion_ = v; }
  [[nodiscard]] tScalePrint MashtabPrint() const { return mashtabPrint_; }
  void SetMashtabPrint(tScalePrint v) { mashtabPrint_ = v; }
  //! The scale denominator of S_Custom. A new value that is not negative is stored and
  //! selects S_Custom; the current value and negative ones change nothing.
  [[nodiscard]] Integer CustomMashtab() const { return customMashtab_; }
  void SetCustomMashtab(Integer v);

  //! With both non-zero only page column PageX, row PageY (from 1) of a whole-map print.
  [[nodiscard]] Integer PageX() const { return pageX_; }
  [[nodiscard]] Integer PageY() const { return pageY_; }
  void SetPageX(Integer v) { pageX_ = v; }
  void SetPageY(Integer v) { pageY_ = v; }

  //! House numbers on paper, and filled objects printed as outlines only.
  [[nodiscard]] bool NumberDom() const { return numberDom_; }
  void SetNumberDom(bool v) { numberDom_ = v; }
  [[nodiscard]] bool ConturOnly() const { return conturOnly_; }
  void SetConturOnly(bool v) { conturOnly_ = v; }

  //! Print goes through the print dialog.
  [[nodiscard]] bool ShowDialogPrint() const { return showDialogPrint_; }
  void SetShowDialogPrint(bool v) { showDialogPrint_ = v; }

 private:
  Integer leftMargin_ = 20;
  Integer rightMargin_ = 20;
  Integer topMargin_ = 20;
  Integer bottomMargin_ = 40;
  bool border_ = true;
  Single borderWidth_ = 0.3f;
  TColor borderColor_ = clBlack;
  bool title_ = true;
  TFont titleFont_;
  bool scaleBar_ = true;
  TColor paperColor_ = clWhite;
  TPicture paperTexture_;
  bool grid_ = false;
  TColor gridColor_ = 0;
  bool mashtab_ = false;
  TFont mashtabFont_;
  TPrintRegion printRegion_ = CurrentEkran;
  tScalePrint mashtabPrint_ = S_x1;
  Integer customMashtab_ = 0;
  Integer pageX_ = 0;
  Integer pageY_ = 0;
  bool numberDom_ = false;
  bool conturOnly_ = false;
  bool showDialogPrint_ = true;
};

}  // namespace korvane
