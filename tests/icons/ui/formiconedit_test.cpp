// Tests of the icon collection editor on files: a library built from BMP and PNG pictures,
// renamed, given a transparent colour with the eyedropper and saved, then read back byte by
// byte at the format's offsets and with the library reader; bad pictures and library files
// reported with the library left as it was; the confirmations.
#include "icons/ui/formiconedit.h"

#include "icons/iconlib_format.h"
#include "icons/iconpicture.h"
#include "icons/qeliconlist.h"
#include "icons/ui/qelviewicon.h"
#include "platform/bmpcodec.h"
#include "platform/dialogs.h"

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QLineEdit>
#include <QListWidget>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstdint>

namespace korvane {
namespace {

//! A w x h picture of `fill` with a 2-pixel black frame.
QImage picture(int w, int h, QColor fill)
{
  QImage img(w, h, QImage::Format_ARGB32);
  img.fill(Qt::black);
  for (int y = 2; y < h - 2; ++y)
    for (int x = 2; x < w - 2; ++x)
      img.setPixelColor(x, y, fill);
  return img;
}

std::uint32_t u32(const QByteArray& b, int at)
{
  return std::uint32_t(Byte(b[at])) | std::uint32_t(Byte(b[at + 1])) << 8 | std::uint32_t(Byte(b[at + 2])) << 16 |
         std::uint32_t(Byte(b[at + 3])) << 24;
}
//! The CRC of a PNG chunk (type and data).
std::uint32_t crc32(const QByteArray& bytes)
{
  std::uint32_t c = 0xFFFFFFFFu;
  for (char ch : bytes) {
    c ^= Byte(ch);
    for (int k = 0; k < 8; ++k)
      c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
  }
  return c ^ 0xFFFFFFFFu;
}

QByteArray shortString(const QByteArray& b, int at) { return b.mid(at + 1, Byte(b[at])); }

struct IconEditTest : ::testing::Test {
  IconEditTest()
  {
    editor.resize(713, 536);
    editor.Image->resize(120, 120);
  }
  QString path(const char* name) const { return dir.filePath(QString::fromLatin1(name)); }
  void write(const char* name, const QByteArray& bytes) const
  {
    QFile f(path(name));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
  }
  void addIcon(const char* name)
  {
    ui.answerFiles({path(name)});
    editor.SpeedButton4Click();
  }
  [[nodiscard]] QStringList names() const
  {
    QStringList out;
    for (Integer i = 0; editor.Library() && i < editor.Library()->Count(); ++i)
      out << AnsiToUnicode(editor.Library()->GetNameIcon(i));
    return out;
  }

  QTemporaryDir dir;
  ScriptedModalUi ui;
  ScopedModalUi use{ui};
  TFormIconEdit editor;
};

TEST_F(IconEditTest, BuildsRenamesAndSavesALibraryOfBmpAndPngIcons)
{
  write("a.bmp", EncodeBmp(picture(16, 16, Qt::red), 8));
  QImage withHole = picture(24, 20, Qt::blue);
  withHole.setPixelColor(0, 0, QColor(0, 0, 0, 0));  // a transparent corner
  ASSERT_TRUE(withHole.save(path("b.png"), "PNG"));
  ASSERT_TRUE(picture(10, 10, Qt::green).save(path("c.png"), "PNG"));

  // A fresh editor makes "New.lib" for the first icon.
  addIcon("a.bmp");
  ASSERT_NE(editor.Library(), nullptr);
  EXPECT_EQ(editor.Library()->GetNameLib(), AnsiString("New.lib"));
  EXPECT_EQ(names(), QStringList{"A.BMP"});
  // With A selected the next icon goes before it; with A (position 1) selected again, C too.
  addIcon("b.png");
  EXPECT_EQ(names(), (QStringList{"B.PNG", "A.BMP"}));
  editor.QelViewIcon->SetNomerSelect(1);
  addIcon("c.png");
  EXPECT_EQ(names(), (QStringList{"B.PNG", "C.PNG", "A.BMP"}));
  EXPECT_TRUE(ui.messages().empty());
  EXPECT_EQ(editor.ListBox->count(), 3);
  // The PNG with a transparent pixel is transparent in aqua; the opaque one is not.
  EXPECT_TRUE(editor.Library()->GetEnableTransparent(0));
  EXPECT_EQ(editor.Library()->GetTransparentColor(0), kPictureTransparentColor);
  EXPECT_FALSE(editor.Library()->GetEnableTransparent(1));

  // Renaming: the library and the selected icon (C), at once.
  editor.NameLib->setText(QStringLiteral(u"ГОРОД"));
  editor.QelViewIcon->SetNomerSelect(1);
  editor.ListBox->setCurrentRow(1);
  editor.ListBoxClick();
  editor.NameIcon->setText(QStringLiteral(u"ЛЕС"));
  EXPECT_EQ(editor.Library()->GetNameLib(), FromUtf8("ГОРОД"));
  EXPECT_EQ(editor.Library()->GetNameIcon(1), FromUtf8("ЛЕС"));
  EXPECT_EQ(editor.CurNamePic(), FromUtf8("ЛЕС"));

  // The eyedropper on the middle of the preview picks the icon's green; the flag goes on.
  editor.RisovanCurrentPic();
  editor.ImageMouseDown(60, 60);
  EXPECT_EQ(editor.Library()->GetTransparentColor(1), TColor(0x0000FF00));
  editor.EnableTransparent->click();
  EXPECT_TRUE(editor.Library()->GetEnableTransparent(1));
  EXPECT_EQ(editor.StatusText(2), QStringLiteral(u"Всего значков: 3"));
  EXPECT_EQ(editor.windowTitle(), QStringLiteral(u"Редактор коллекций значков [ГОРОД]"));

  // Save without a file name asks for one.
  ui.answerFiles({path("city.lib")});
  editor.SpeedButton3Click();
  ASSERT_EQ(ui.fileRequests().back().kind, FileDialogKind::Save);
  EXPECT_EQ(editor.FileName(), path("city.lib"));

  // The file at its offsets: header of 181 bytes, then records of 40 bytes and their data.
  QFile f(path("city.lib"));
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  const QByteArray file = f.readAll();
  EXPECT_TRUE(shortString(file, 0).startsWith("IconLIB"));
  EXPECT_EQ(u32(file, 71), 1u);
  EXPECT_EQ(shortString(file, 75), QByteArray(FromUtf8("ГОРОД").c_str()));
  EXPECT_EQ(u32(file, 177), 3u);
  const char* expectedNames[] = {"B.PNG", nullptr, "A.BMP"};
  int at = iconlib::kHeaderSize;
  for (int i = 0; i < 3; ++i) {
    const QByteArray name = shortString(file, at);
    if (expectedNames[i])
      EXPECT_EQ(name, QByteArray(expectedNames[i]));
    else
      EXPECT_EQ(name, QByteArray(FromUtf8("ЛЕС").c_str()));
    const std::uint32_t size = u32(file, at + 36);
    const QByteArray bmp = file.mid(at + iconlib::kIconRecordSize, int(size));
    EXPECT_TRUE(bmp.startsWith("BM"));
    const BmpInfo info = ReadBmpInfo(bmp);
    EXPECT_EQ(info.bitsPerPixel, 8) << i;  // PNGs were converted to the 8-bit form
    if (i == 1) {
      EXPECT_EQ(u32(file, at + 31), 0x0000FF00u);
      EXPECT_EQ(Byte(file[at + 35]), 1);
    }
    at += iconlib::kIconRecordSize + int(size);
  }
  EXPECT_EQ(at, file.size());

  // The library reader agrees.
  TQelIconList back;
  back.Load(path("city.lib"));
  EXPECT_EQ(back.GetNameLib(), FromUtf8("ГОРОД"));
  ASSERT_EQ(back.Count(), 3);
  EXPECT_EQ(back.GetNameIcon(2), AnsiString("A.BMP"));
  TBitmap* b = back.GetBitmap(0);
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(b->Width(), 24);
  EXPECT_EQ(b->Height(), 20);
}

TEST_F(IconEditTest, BadPictureIsReportedAndTheLibraryStaysAsItWas)
{
  write("a.bmp", EncodeBmp(picture(16, 16, Qt::red), 8));
  addIcon("a.bmp");
  ASSERT_EQ(names(), QStringList{"A.BMP"});

  struct Bad { const char* name; QByteArray bytes; const char* says; };
  QByteArray png;
  {
    QFile ok(path("ok.png"));
    ASSERT_TRUE(picture(8, 8, Qt::red).save(&ok, "PNG"));
    ok.close();
    ASSERT_TRUE(ok.open(QIODevice::ReadOnly));
    png = ok.readAll();
  }
  QByteArray huge = png;  // width field of the IHDR chunk set to 100000, its CRC made anew
  huge[16] = 0; huge[17] = 1; huge[18] = char(0x86); huge[19] = char(0xA0);
  const std::uint32_t crc = crc32(huge.mid(12, 17));
  for (int i = 0; i < 4; ++i)
    huge[29 + i] = char(crc >> (24 - 8 * i));
  const Bad cases[] = {
      {"cut.bmp", EncodeBmp(picture(16, 16, Qt::red), 8).left(100), "cut.bmp"},
      {"cut.png", png.left(40), "cut.png"},
      {"huge.png", huge, "huge.png"},
      {"text.bmp", QByteArray("hello"), "text.bmp"},
  };
  for (const Bad& c : cases) {
    write(c.name, c.bytes);
    const size_t before = ui.messages().size();
    addIcon(c.name);
    ASSERT_EQ(ui.messages().size(), before + 1) << c.name;
    EXPECT_EQ(ui.messages().back().type, TMsgDlgType::mtError);
    EXPECT_TRUE(ui.messages().back().text.contains(QString::fromLatin1(c.name))) << ui.messages().back().text.toStdString();
    EXPECT_EQ(names(), QStringList{"A.BMP"}) << c.name;
    if (QByteArray(c.name) == "huge.png") {
      EXPECT_TRUE(ui.messages().back().text.contains(QStringLiteral("larger"))) << ui.messages().back().text.toStdString();
    }
  }
  // A file that is not there.
  ui.answerFiles({path("missing.bmp")});
  editor.SpeedButton4Click();
  EXPECT_EQ(names(), QStringList{"A.BMP"});

  // A library file that cannot be read leaves the library being edited.
  write("bad.lib", QByteArray("IconLIB but nothing more"));
  ui.answerFiles({path("bad.lib")});
  const size_t before = ui.messages().size();
  editor.SpeedButton2Click();
  EXPECT_EQ(ui.messages().size(), before + 1);
  EXPECT_EQ(names(), QStringList{"A.BMP"});
}

TEST_F(IconEditTest, ConfirmationsGuardNewAndRemove)
{
  write("a.bmp", EncodeBmp(picture(16, 16, Qt::red), 8));
  addIcon("a.bmp");
  addIcon("a.bmp");
  ASSERT_EQ(editor.Library()->Count(), 2);

  ui.answerMessage(mrNo);
  editor.SpeedButton5Click();
  EXPECT_EQ(editor.Library()->Count(), 2);
  editor.QelViewIcon->SetNomerSelect(1);
  ui.answerMessage(mrYes);
  editor.SpeedButton5Click();
  EXPECT_EQ(editor.Library()->Count(), 1);
  // The selection stays on the now empty position after the new last icon: an add appends.
  EXPECT_EQ(editor.QelViewIcon->NomerSelect(), 1);
  EXPECT_EQ(editor.NameIcon->text(), QString());
  addIcon("a.bmp");
  EXPECT_EQ(editor.Library()->Count(), 2);
  ui.answerMessage(mrYes);
  editor.SpeedButton5Click();

  ui.answerMessage(mrNo);
  editor.SpeedButton1Click();
  EXPECT_EQ(editor.Library()->Count(), 1);
  ui.answerMessage(mrYes);
  editor.SpeedButton1Click();
  EXPECT_EQ(editor.Library()->Count(), 0);
  EXPECT_EQ(editor.NameLib->text(), QStringLiteral("New.lib"));
  EXPECT_EQ(ui.messages().back().text, QStringLiteral(u"Вы действительно хотите создать новую коллекцию?"));
  EXPECT_EQ(ui.messages().back().type, TMsgDlgType::mtConfirmation);
}

TEST_F(IconEditTest, OpensTheBuiltinLibraryAndCountsItsIcons)
{
  TQelIcon builtin;
  builtin.LoadBuiltin();
  builtin.Libs(0)->Save(path("default.lib"));
  ui.answerFiles({path("default.lib")});
  editor.SpeedButton2Click();
  ASSERT_TRUE(ui.messages().empty());
  editor.QelViewIconClickThumbnail(editor.QelViewIcon->NameLib(), editor.Library()->GetNameIcon(0));
  EXPECT_EQ(editor.StatusText(2), QStringLiteral(u"Всего значков: 62"));
  EXPECT_TRUE(editor.windowTitle().endsWith(QStringLiteral("[DEFAULT]")));
  EXPECT_EQ(editor.FileName(), path("default.lib"));
}

}  // namespace
}  // namespace korvane
