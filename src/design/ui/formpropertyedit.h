// formpropertyedit: the design-time windows of the map: TFormPropertyEdit ("tKORVANE
// <Редактор свойств>"), the property editor of the map's options and print settings in three
// pages, and TFormAbout, the about window with its two links; ExecuteFile opens a link.
//
//   if (TFormPropertyEdit::Edit(map))   // modal; true after "ОК", the map then changed
//     formWindow->setDirty(true);
#pragma once

#include <QDialog>
#include <QLabel>

#include "platform/dialogs.h"
#include "platform/rtl.h"

class QCheckBox;
class QPushButton;
class QTabWidget;

namespace korvane {

class TKorvane;
class TQELSpinEdit;

class TFormPropertyEdit : public QDialog {
  Q_OBJECT

 public:
  explicit TFormPropertyEdit(QWidget* Owner = nullptr);

  //! Every control from the map, the two font dialogs from its print fonts, then Servis.
  void Fill(TKorvane& Map);
  //! Every control into the map: the options through their setters with the change notice
  //! off, the map's own setters, the print settings; then the picture is rebuilt.
  void Apply(TKorvane& Map) const;
  //! The window for Map: filled, shown modally, applied on "ОК". True when applied.
  static bool Edit(TKorvane& Map);

  //! The font labels: "%s  [%d]" with each font's name and size.
  void Servis();
  void ButtonZagolovokClick();
  void ButtonMashtabClick();
  //! The colour dialog on the button's font colour; on OK the button takes the colour.
  void ColorBackgroundClick(QPushButton* Button);
  [[nodiscard]] static TColor ButtonColor(const QPushButton* Button);
  static void SetButtonColor(QPushButton* Button, TColor Color);

  QTabWidget* Pages = nullptr;
  // "Главные настройки"
  QCheckBox *Editmode = nullptr, *DeleteMode = nullptr, *GuideLines = nullptr, *NumberDom = nullptr,
            *NumberDomFill = nullptr, *TextureCheckBox = nullptr;
  QPushButton *ColorBackground = nullptr, *ColorSetka = nullptr;
  TQELSpinEdit *StepLinza = nullptr, *StepScroll = nullptr, *ZoneScroll = nullptr, *GuideStepX = nullptr,
               *GuideStepY = nullptr, *MinScaleAddress = nullptr;
  // "Производительность"
  QCheckBox* Indexing = nullptr;
  TQELSpinEdit *IndexSize = nullptr, *ObjectView = nullptr;
  // "Настройки принтера"
  TQELSpinEdit *LeftMargin = nullptr, *RightMargin = nullptr, *TopMargin = nullptr, *BottomMargin = nullptr,
               *RamkaWidth = nullptr;
  QPushButton *RamkaColor = nullptr, *PaperColor = nullptr;
  QCheckBox *PrintNumberDom = nullptr, *Kontur = nullptr, *LineScale = nullptr, *Mashtab = nullptr,
            *Header = nullptr;
  QPushButton *ButtonZagolovok = nullptr, *ButtonMashtab = nullptr;
  QLabel *FontTitle = nullptr, *FontMashtab = nullptr;
  TFontDialog FontDialogTitle, FontDialogMashtab;
  QPushButton *ButtonOk = nullptr, *ButtonCancel = nullptr;
};

//! A label drawn as a link (blue, underlined, hand cursor) that reports a click.
class TLinkLabel : public QLabel {
  Q_OBJECT

 public:
  explicit TLinkLabel(const QString& Text, QWidget* Owner = nullptr);

 signals:
  void clicked();

 protected:
  void mousePressEvent(QMouseEvent* event) override;
};

class TFormAbout : public QDialog {
  Q_OBJECT

 public:
  explicit TFormAbout(QWidget* Owner = nullptr);
  void Label1Click();
  void Label2Click();
  void Button1Click() { accept(); }

  QLabel* Family = nullptr;
  TLinkLabel* Label1 = nullptr;  //!< the maker's web page
  TLinkLabel* Label2 = nullptr;  //!< the maker's mail address
  QPushButton* Button1 = nullptr;
};

//! Shown maximised, as the about window asks for its links.
inline constexpr Integer SW_SHOWMAXIMIZED = 3;

//! Opens FileName when it is an http, https or mailto link, through the desktop's URL
//! handler; never through a shell and never a program or a local file. Params and
//! DefaultDir are not used by links; they must be empty. Answers 42 (above 32, the shell's
//! success) when the link was handed on, 0 when it was refused or could not be opened.
Integer ExecuteFile(QWidget* Handle, const QString& FileName, const QString& Params, const QString& DefaultDir,
                    Integer ShowCmd);

}  // namespace korvane
