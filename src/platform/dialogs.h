// dialogs: the modal user interface — message boxes, file, colour and font dialogs, popup
// menus and modal forms — behind one seam that a test or a headless tool can replace.
//
// Components call the Delphi-style entry points; the current ModalUi answers them. The Qt one
// shows real dialogs; a ScriptedModalUi answers from a queue and keeps what was asked:
//
//   ScriptedModalUi ui;
//   ScopedModalUi use(ui);
//   ui.answerMessage(mrYes);
//   map.DeleteSomething();                       // calls MessageDlg(...)
//   EXPECT_EQ(ui.messages().at(0).text, u"Удалить?");
#pragma once

#include <QPoint>
#include <QString>
#include <QStringList>

#include <deque>
#include <functional>
#include <optional>
#include <vector>

#include "platform/rtl.h"

class QDialog;

namespace korvane {

class TMenuItem;
class TPopupMenu;

// ---- modal results and message boxes -----------------------------------------------------
using TModalResult = Integer;
inline constexpr TModalResult mrNone = 0;
inline constexpr TModalResult mrOk = 1;
inline constexpr TModalResult mrCancel = 2;
inline constexpr TModalResult mrAbort = 3;
inline constexpr TModalResult mrRetry = 4;
inline constexpr TModalResult mrIgnore = 5;
inline constexpr TModalResult mrYes = 6;
inline constexpr TModalResult mrNo = 7;
inline constexpr TModalResult mrAll = 8;
inline constexpr TModalResult mrNoToAll = 9;
inline constexpr TModalResult mrYesToAll = 10;
inline constexpr TModalResult mrClose = 11;

enum class TMsgDlgType : Byte { mtWarning, mtError, mtInformation, mtConfirmation, mtCustom };

enum TMsgDlgBtn : Word {
  mbYes = 1, mbNo = 2, mbOK = 4, mbCancel = 8, mbAbort = 16, mbRetry = 32, mbIgnore = 64,
  mbAll = 128, mbNoToAll = 256, mbYesToAll = 512, mbHelp = 1024, mbClose = 2048
};
using TMsgDlgButtons = Word;  // set of TMsgDlgBtn bits
inline constexpr TMsgDlgButtons mbYesNo = mbYes | mbNo;
inline constexpr TMsgDlgButtons mbYesNoCancel = mbYes | mbNo | mbCancel;
inline constexpr TMsgDlgButtons mbOKCancel = mbOK | mbCancel;
inline constexpr TMsgDlgButtons mbAbortRetryIgnore = mbAbort | mbRetry | mbIgnore;

//! The modal result a button closes a message box with (mbHelp closes nothing: mrNone).
[[nodiscard]] TModalResult ModalResultOf(TMsgDlgBtn button);
//! The answer of a box closed without a button (Escape, the close box): that of its Cancel,
//! else its No, else its OK button; mrCancel when it has none of them.
[[nodiscard]] TModalResult DismissResultOf(TMsgDlgButtons buttons);

struct MessageRequest {
  QString text;  //!< as given; "\r" and "\n" both break lines
  TMsgDlgType type = TMsgDlgType::mtInformation;
  TMsgDlgButtons buttons = mbOK;
};

//! Shows a modal message box and answers the modal result of the pressed button. A box with
//! no buttons at all gets an OK button.
TModalResult MessageDlg(const QString& Msg, TMsgDlgType DlgType, TMsgDlgButtons Buttons, Integer HelpCtx = 0);
//! An information box with an OK button.
void ShowMessage(const QString& Msg);

// ---- file, colour and font dialogs -------------------------------------------------------
enum TOpenOption : Cardinal {
  ofOverwritePrompt = 1, ofHideReadOnly = 2, ofAllowMultiSelect = 4, ofFileMustExist = 8,
  ofPathMustExist = 16, ofNoChangeDir = 32
};
using TOpenOptions = Cardinal;  // set of TOpenOption bits

enum class FileDialogKind : Byte { Open, Save };

struct FileDialogRequest {
  FileDialogKind kind = FileDialogKind::Open;
  QString title;
  QStringList filters;   //!< in Qt's form, "Name (*.a *.b)"
  Integer filterIndex = 1;  //!< 1-based, as the dialogs count
  QString defaultExt;
  QString initialDir;
  QString fileName;
  TOpenOptions options = 0;
};

//! Delphi's filter text "Description|*.a;*.b|Other|*.c" as Qt filters
//! ("Description (*.a *.b)", "Other (*.c)"). A description without a mask filters on "*".
[[nodiscard]] QStringList QtFileFilters(const QString& filter);

//! The open-file dialog. Execute answers whether the user chose; FileName then holds the
//! chosen file (with "." + DefaultExt added when it has no extension) and Files every one.
class TOpenDialog {
 public:
  TOpenDialog() = default;
  virtual ~TOpenDialog() = default;
  QString Title;
  QString Filter;
  Integer FilterIndex = 1;
  QString DefaultExt;  //!< without the dot
  QString InitialDir;
  QString FileName;
  QStringList Files;
  TOpenOptions Options = ofHideReadOnly;
  [[nodiscard]] bool Execute();

 protected:
  explicit TOpenDialog(FileDialogKind kind) : kind_(kind) {}

 private:
  FileDialogKind kind_ = FileDialogKind::Open;
};

//! The save-file dialog; asks before overwriting when Options holds ofOverwritePrompt.
class TSaveDialog : public TOpenDialog {
 public:
  TSaveDialog() : TOpenDialog(FileDialogKind::Save) {}
};

//! An open dialog preset to the picture files the platform can read.
class TOpenPictureDialog : public TOpenDialog {
 public:
  TOpenPictureDialog();
};

struct ColorDialogRequest {
  TColor color = clBlack;
  bool fullOpen = false;  //!< show the custom-colour part at once
};

//! Color: the start colour before Execute, the chosen one after a true Execute. A system or
//! "none" colour starts the dialog at black.
class TColorDialog {
 public:
  TColor Color = clBlack;
  bool FullOpen = false;
  [[nodiscard]] bool Execute();
};

//! What a font dialog shows and answers: face, size in points, colour and styles.
struct FontChoice {
  QString Name = QStringLiteral("Arial");
  Integer Size = 8;
  TColor Color = clWindowText;
  TFontStyles Style = 0;
  friend bool operator==(const FontChoice&, const FontChoice&) = default;
};

class TFontDialog {
 public:
  FontChoice Font;
  [[nodiscard]] bool Execute();
};

// ---- the seam ----------------------------------------------------------------------------
//! Everything that waits for the user. Implementations answer at once or after a nested loop;
//! none of them throws for a cancelled dialog.
class ModalUi {
 public:
  virtual ~ModalUi() = default;
  [[nodiscard]] virtual TModalResult message(const MessageRequest& request) = 0;
  //! The chosen files; empty when cancelled.
  [[nodiscard]] virtual QStringList chooseFiles(const FileDialogRequest& request) = 0;
  [[nodiscard]] virtual std::optional<TColor> chooseColor(const ColorDialogRequest& request) = 0;
  [[nodiscard]] virtual std::optional<FontChoice> chooseFont(const FontChoice& initial) = 0;
  //! Shows the visible items of the menu at a screen point; the item picked, or none.
  [[nodiscard]] virtual TMenuItem* popup(TPopupMenu& menu, QPoint screenPos) = 0;
  //! Runs a form modally and answers its result (QDialog::exec's code).
  [[nodiscard]] virtual TModalResult showModal(QDialog& dialog) = 0;
};

//! The one in use: the last ScopedModalUi still alive, otherwise the Qt one.
[[nodiscard]] ModalUi& CurrentModalUi();

//! Puts a ModalUi in place for its lifetime; scopes nest.
class ScopedModalUi {
 public:
  explicit ScopedModalUi(ModalUi& ui);
  ~ScopedModalUi();
  ScopedModalUi(const ScopedModalUi&) = delete;
  ScopedModalUi& operator=(const ScopedModalUi&) = delete;

 private:
  ModalUi* previous_ = nullptr;
};

//! Real Qt dialogs: QMessageBox, QFileDialog, QColorDialog, QFontDialog, QMenu, QDialog::exec.
class QtModalUi final : public ModalUi {
 public:
  [[nodiscard]] TModalResult message(const MessageRequest& request) override;
  [[nodiscard]] QStringList chooseFiles(const FileDialogRequest& request) override;
  [[nodiscard]] std::optional<TColor> chooseColor(const ColorDialogRequest& request) override;
  [[nodiscard]] std::optional<FontChoice> chooseFont(const FontChoice& initial) override;
  [[nodiscard]] TMenuItem* popup(TPopupMenu& menu, QPoint screenPos) override;
  [[nodiscard]] TModalResult showModal(QDialog& dialog) override;
};

//! Answers from queues filled beforehand and records every request, for tests and for tools
//! that must never block. Without a queued answer a message box is dismissed
//! (DismissResultOf), a dialog is cancelled, a menu is closed without a pick and a form ends
//! with mrCancel.
class ScriptedModalUi final : public ModalUi {
 public:
  //! A popup as it was shown: the screen point and, for its visible top-level items, their
  //! captions, names and check marks.
  struct PopupShown {
    QPoint pos;
    QStringList captions;
    QStringList names;
    std::vector<bool> checked;
  };
  using ModalScript = std::function<TModalResult(QDialog&)>;

  void answerMessage(TModalResult result) { messageAnswers_.push_back(result); }
  void answerFiles(QStringList files) { fileAnswers_.push_back(std::move(files)); }
  void answerColor(std::optional<TColor> color) { colorAnswers_.push_back(color); }
  void answerFont(std::optional<FontChoice> font) { fontAnswers_.push_back(std::move(font)); }
  //! Picks the first visible item, at any depth, whose Name is `name`; none when absent.
  void answerPopupByName(const QString& name);
  //! Picks the first visible item, at any depth, whose Caption is `caption`.
  void answerPopupByCaption(const QString& caption);
  //! Lets a test fill in or inspect the form, then answers the returned result.
  void answerModal(ModalScript script) { modalAnswers_.push_back(std::move(script)); }

  [[nodiscard]] const std::vector<MessageRequest>& messages() const { return messages_; }
  [[nodiscard]] const std::vector<FileDialogRequest>& fileRequests() const { return fileRequests_; }
  [[nodiscard]] const std::vector<ColorDialogRequest>& colorRequests() const { return colorRequests_; }
  [[nodiscard]] const std::vector<FontChoice>& fontRequests() const { return fontRequests_; }
  [[nodiscard]] const std::vector<PopupShown>& popups() const { return popups_; }
  [[nodiscard]] int modalCount() const { return modalCount_; }

  [[nodiscard]] TModalResult message(const MessageRequest& request) override;
  [[nodiscard]] QStringList chooseFiles(const FileDialogRequest& request) override;
  [[nodiscard]] std::optional<TColor> chooseColor(const ColorDialogRequest& request) override;
  [[nodiscard]] std::optional<FontChoice> chooseFont(const FontChoice& initial) override;
  [[nodiscard]] TMenuItem* popup(TPopupMenu& menu, QPoint screenPos) override;
  [[nodiscard]] TModalResult showModal(QDialog& dialog) override;

 private:
  using PopupPick = std::function<TMenuItem*(TPopupMenu&)>;
  std::deque<TModalResult> messageAnswers_;
  std::deque<QStringList> fileAnswers_;
  std::deque<std::optional<TColor>> colorAnswers_;
  std::deque<std::optional<FontChoice>> fontAnswers_;
  std::deque<PopupPick> popupAnswers_;
  std::deque<ModalScript> modalAnswers_;
  std::vector<MessageRequest> messages_;
  std::vector<FileDialogRequest> fileRequests_;
  std::vector<ColorDialogRequest> colorRequests_;
  std::vector<FontChoice> fontRequests_;
  std::vector<PopupShown> popups_;
  int modalCount_ = 0;
};

//! Runs a form modally through the current ModalUi.
TModalResult ShowModal(QDialog& dialog);

}  // namespace korvane
