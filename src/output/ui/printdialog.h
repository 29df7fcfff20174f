// TQelMapPrint: the modal dialog "Печать" that sets up a print. It edits the map's printer
// settings in place (every 500 ms and once more when a print button closes it) and shows a
// small preview of the sheet: paper, frame, title, scale label, scale bar and grid as the
// settings stand.
//
//   TQelMapPrint dialog(map);
//   dialog.Settings = &map->PrinterSettings();
//   QString title = "Город";
//   switch (dialog.ShowDialog(title)) { case mrOk: ...; case mrYes: ...; }   // 1, 6, 2
#pragma once

#include <functional>

#include <QDialog>
#include <QImage>
#include <QString>
#include <QTimer>

#include "output/printersettings.h"
#include "platform/dialogs.h"

class QButtonGroup;
class QCheckBox;
class QDoubleSpinBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPrinter;
class QPushButton;
class QRadioButton;
class QSpinBox;
class QTabWidget;

namespace korvane {

class SheetPreview;

class TQelMapPrint : public QDialog {
  Q_OBJECT
 public:
  explicit TQelMapPrint(QWidget* Owner = nullptr);
  ~TQelMapPrint() override;

  //! The map's settings (not owned), set before ShowDialog.
  tQelMapPrinterSettings* Settings = nullptr;
  //! The printer "Настройка принтера" sets up (not owned); the button is disabled without.
  void SetPrinter(QPrinter* printer);

  //! The first page as it will print with the given settings, for the sheet preview; the
  //! preview draws a sketch of the sheet while there is none.
  std::function<QImage(const tQelMapPrinterSettings&)> PagePreview;

  //! Shows the dialog modally with Title in the title field; Title takes the field's text
  //! afterwards, also when cancelled. Answers 1 print, 6 layout sheet, 2 cancel.
  TModalResult ShowDialog(QString& Title);

  void LoadParam();
  void SaveParam();
  void SetMaket();
  void SetMashtabValue();

  // The handlers, public so that a script can press the buttons.
  void Timer1Timer();
  void Button1Click();
  void SpeedButton1Click();
  void SpeedButton2Click();
  void SpeedButton3Click();
  void SpeedButton4Click();

  // Controls, named as the form names them.
  QLineEdit* Edit1 = nullptr;
  QRadioButton* OblastCurrent = nullptr;  // OblastGroup: "Текущий экран просмотра"
  QRadioButton* OblastAll = nullptr;      //              "Всю карту"
  QCheckBox* ZagolovokCheckBox = nullptr;
  QCheckBox* MashtabCheckBox = nullptr;
  QCheckBox* LinejkaCheckBox = nullptr;
  QCheckBox* SetkaCheckBox = nullptr;
  QCheckBox* NomerDom = nullptr;
  QCheckBox* RamkaCheckBox = nullptr;
  QCheckBox* Contur = nullptr;
  QRadioButton* MashtabX1 = nullptr;      // MashtabGroup: "В масштабе карты"
  QRadioButton* MashtabCurrent = nullptr; //               "Как на экране"
  QRadioButton* MashtabCustom = nullptr;  //               "По выбору"
  QSpinBox* MashtabPrint = nullptr;
  QLabel* Label11 = nullptr;
  QLabel* Label12 = nullptr;
  QLabel* Label13 = nullptr;
  QSpinBox* PageX = nullptr;
  QSpinBox* PageY = nullptr;
  QPushButton* SpeedButton4 = nullptr;
  QDoubleSpinBox* LeftMargin = nullptr;
  QDoubleSpinBox* RightMargin = nullptr;
  QDoubleSpinBox* TopMargin = nullptr;
  QDoubleSpinBox* BottomMargin = nullptr;
  QLabel* FontTitle = nullptr;
  QLabel* FontMashtab = nullptr;
  QPushButton* ButtonZagolovok = nullptr;
  QPushButton* ButtonMashtab = nullptr;
  QDoubleSpinBox* RamkaWidth = nullptr;
  QPushButton* RamkaColor = nullptr;
  QPushButton* PaperColor = nullptr;
  QLabel* TextureImage = nullptr;
  QPushButton* SpeedButton1 = nullptr;
  QPushButton* SpeedButton2 = nullptr;
  QPushButton* SpeedButton3 = nullptr;
  QPushButton* Button1 = nullptr;
  QPushButton* Button2 = nullptr;
  QPushButton* Button4 = nullptr;
  QPushButton* Button3 = nullptr;
  QTabWidget* Pages = nullptr;
  QTimer Timer1;

  //! The texture the preview holds (what SaveParam gives the settings).
  [[nodiscard]] const TPicture& Texture() const { return texture_; }

 private:
  void chooseColor(QPushButton* button);
  void chooseFont(bool title);
  void showTexture();
  static TColor buttonColor(const QPushButton* button);
  static void setButtonColor(QPushButton* button, TColor color);

  //! The settings as text, to redraw the page preview only when they change.
  [[nodiscard]] static QString signature(const tQelMapPrinterSettings& s);

  SheetPreview* preview_ = nullptr;
  QString previewed_;
  TPicture texture_;
  QPrinter* printer_ = nullptr;
};

}  // namespace korvane
