// formiconedit: TFormIconEdit, the icon collection editor ("Редактор коллекций значков"). It
// works on icon library files only: a collection of its own holding at most one library,
// shown in a thumbnail grid and a list of names, the selected icon in a preview. The user
// creates, opens and saves a library, adds icons from BMP or PNG files and removes them,
// renames the library and the icons and picks each icon's transparent colour with the
// eyedropper from the preview.
//
//   TFormIconEdit editor;
//   (void)ShowModal(editor);
//
// A file that cannot be read, or a picture that cannot be taken, is reported in a message
// box and the library stays as it was before that step.
#pragma once

#include <QDialog>

#include "icons/qelicon.h"
#include "platform/ansistring.h"
#include "platform/bitmap.h"
#include "platform/rtl.h"

class QCheckBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QMenu;
class QSplitter;
class QStatusBar;
class QToolButton;

namespace korvane {

class TQelViewIcon;
class TIconPreview;
class TIconSwatch;

class TFormIconEdit : public QDialog {
  Q_OBJECT

 public:
  explicit TFormIconEdit(QWidget* Owner = nullptr);
  ~TFormIconEdit() override;

  // ---- commands ----------------------------------------------------------------------------
  //! New library (after a confirmation): the collection holds one empty library "New.lib".
  void SpeedButton1Click();
  void N3Click() { SpeedButton1Click(); }
  //! Open: the chosen library file replaces the collection's library once it has been read.
  void SpeedButton2Click();
  void N4Click() { SpeedButton2Click(); }
  //! Save into FileName, or Save as without one.
  void SpeedButton3Click();
  void N5Click() { SpeedButton3Click(); }
  //! Save as: the chosen file becomes FileName.
  void N6Click();
  //! Exit.
  void N8Click() { Button1Click(); }
  void Button1Click();
  //! Add icon: a BMP or PNG file inserted before the selected icon, or appended.
  void SpeedButton4Click();
  void N13Click() { SpeedButton4Click(); }
  //! Remove icon (after a confirmation): the icon at the selected position.
  void SpeedButton5Click();
  void N12Click() { SpeedButton5Click(); }

  // ---- internal operations -----------------------------------------------------------------
  void GetProperty();
  void SetProperty();
  void RisovanCurrentPic();
  void Service();
  void SynhroniseThumbnail();
  void SynhroniseListBox();

  // ---- handlers ----------------------------------------------------------------------------
  void QelViewIconClickThumbnail(const AnsiString& NameLib, const AnsiString& PicName);
  void ListBoxClick();
  void NameLibChange();
  void NameIconChange();
  void EnableTransparentMouseUp();
  void ShapeTransparentMouseUp();
  //! The eyedropper: the preview pixel under (X, Y) becomes the transparent colour.
  void ImageMouseDown(Integer X, Integer Y);
  void Splitter1Moved();

  // ---- state -------------------------------------------------------------------------------
  [[nodiscard]] TQelIcon& QelIcon() { return qelIcon_; }
  //! The library being edited, or none.
  [[nodiscard]] TQelIconList* Library() const;
  [[nodiscard]] const QString& FileName() const { return fileName_; }
  [[nodiscard]] const AnsiString& CurNameLib() const { return curNameLib_; }
  [[nodiscard]] const AnsiString& CurNamePic() const { return curNamePic_; }
  [[nodiscard]] const TBitmap& PreviewBitmap() const { return preview_; }
  [[nodiscard]] QString StatusText(int Panel) const;

  // ---- controls ----------------------------------------------------------------------------
  QToolButton* SpeedButton1 = nullptr;
  QToolButton* SpeedButton2 = nullptr;
  QToolButton* SpeedButton3 = nullptr;
  QToolButton* SpeedButton4 = nullptr;
  QToolButton* SpeedButton5 = nullptr;
  QLineEdit* NameLib = nullptr;
  QListWidget* ListBox = nullptr;
  QWidget* Image = nullptr;             //!< the preview, with the eyedropper cursor
  QLineEdit* NameIcon = nullptr;
  QWidget* ShapeTransparent = nullptr;  //!< the transparent colour's swatch
  [[nodiscard]] TColor TransparentColorShown() const;
  QCheckBox* EnableTransparent = nullptr;
  QSplitter* Splitter1 = nullptr;
  QSplitter* Splitter2 = nullptr;
  TQelViewIcon* QelViewIcon = nullptr;
  QStatusBar* StatusBar = nullptr;
  QMenu* PopupThumbnail = nullptr;

 private:
  void buildControls();
  //! Runs a step that may fail on a file: its error goes to a message box.
  template <class Step>
  void guarded(Step step);
  //! The grid shows the library's first icon again after the library changed.
  void showLibrary();
  [[nodiscard]] bool confirm(const char* utf8Question);

  TQelIcon qelIcon_;
  TBitmap preview_;
  QString fileName_;
  AnsiString curNameLib_;
  AnsiString curNamePic_;
  bool updating_ = false;
  QLabel* panels_[3] = {};
  TIconPreview* preview_widget_ = nullptr;
  TIconSwatch* swatch_ = nullptr;
};

}  // namespace korvane
