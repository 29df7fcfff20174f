// mapedit: the city-map editor.
//
//   mapedit [MAP | --import-osm FILE.osm] [--raster X,Y,FILE]... [--screenshot OUT.png]
//
// MAP is opened at start (a binary map file or the text interchange format); --import-osm
// imports an OpenStreetMap file instead, as File > Import OpenStreetMap does. --raster adds a
// background raster tile with its top-left corner at map point (X, Y). --screenshot
// writes a picture of the whole window once it is shown and the map drawn, then quits:
// what a user would see, also on a display-less platform (QT_QPA_PLATFORM=offscreen).
//
// With --screenshot, or on a platform no one looks at (offscreen, minimal), nobody can
// answer a message box: messages go to stderr instead, and a map that cannot be opened ends
// the program with 1.
#include <QApplication>
#include <QImageWriter>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <optional>

#include "control/korvane.h"
#include "i18n.h"
#include "mainwindow.h"
#include "platform/dialogs.h"

namespace {

//! Answers every question as a closed box or a cancelled dialog would (ScriptedModalUi's
//! defaults) and writes the text of each message box to stderr, one line each.
class UnattendedModalUi final : public korvane::ModalUi {
 public:
  [[nodiscard]] korvane::TModalResult message(const korvane::MessageRequest& request) override
  {
    QString line = request.text;
    line.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    line = line.simplified();
    std::fprintf(stderr, "mapedit: %s\n", line.toUtf8().constData());
    return answers_.message(request);
  }
  [[nodiscard]] QStringList chooseFiles(const korvane::FileDialogRequest& request) override
  {
    return answers_.chooseFiles(request);
  }
  [[nodiscard]] std::optional<korvane::TColor> chooseColor(const korvane::ColorDialogRequest& request) override
  {
    return answers_.chooseColor(request);
  }
  [[nodiscard]] std::optional<korvane::FontChoice> chooseFont(const korvane::FontChoice& initial) override
  {
    return answers_.chooseFont(initial);
  }
  [[nodiscard]] korvane::TMenuItem* popup(korvane::TPopupMenu& menu, QPoint screenPos) override
  {
    return answers_.popup(menu, screenPos);
  }
  [[nodiscard]] korvane::TModalResult showModal(QDialog& dialog) override
  {
    return answers_.showModal(dialog);
  }

 private:
  korvane::ScriptedModalUi answers_;
};

//! Qt's warnings (runtime folders, platform plugins) are no messages for the user;
//! KORVANE_QT_DEBUG=1 lets them through.
void quietMessages(QtMsgType type, const QMessageLogContext&, const QString& message)
{
  if (type == QtCriticalMsg || type == QtFatalMsg || qEnvironmentVariableIsSet("KORVANE_QT_DEBUG"))
    std::fprintf(stderr, "%s\n", message.toUtf8().constData());
}

//! Whether anyone can see the windows and answer them.
bool unattendedPlatform()
{
  const QString platform = QGuiApplication::platformName();
  return platform == QLatin1String("offscreen") || platform == QLatin1String("minimal");
}

}  // namespace

int main(int argc, char** argv)
{
  qInstallMessageHandler(quietMessages);
  QApplication app(argc, argv);
  QApplication::setApplicationName(QStringLiteral("mapedit"));
  // English unless the locale (LANG, LC_ALL, LC_MESSAGES) is Russian; Qt's dialogs follow.
  const korvane::Translations languages(QLocale::system());

  QString mapPath, osmPath, screenshot;
  QStringList rasters;
  int select = -1, handles = 0;  // hidden: --select N --handles MODE shows object N's handles
  const QStringList args = QApplication::arguments().mid(1);
  for (qsizetype i = 0; i < args.size(); ++i) {
    if (args[i] == QLatin1String("--help") || args[i] == QLatin1String("-h")) {
      std::printf("usage: mapedit [MAP] [--screenshot OUT.png]\n");
      return 0;
    }
    if (args[i] == QLatin1String("--screenshot") && i + 1 < args.size())
      screenshot = args[++i];
    else if (args[i] == QLatin1String("--import-osm") && i + 1 < args.size())
      osmPath = args[++i];
    else if (args[i] == QLatin1String("--raster") && i + 1 < args.size())
      rasters << args[++i];
    else if (args[i] == QLatin1String("--select") && i + 1 < args.size())
      select = args[++i].toInt();
    else if (args[i] == QLatin1String("--handles") && i + 1 < args.size())
      handles = args[++i].toInt();
    else if (!args[i].startsWith(QLatin1String("--")) && mapPath.isEmpty())
      mapPath = args[i];
    else {
      std::fprintf(stderr, "usage: mapedit [MAP | --import-osm FILE.osm] [--raster X,Y,FILE]... [--screenshot OUT.png]\n");
      return 2;
    }
  }

  const bool unattended = !screenshot.isEmpty() || unattendedPlatform();
  UnattendedModalUi toStderr;
  std::optional<korvane::ScopedModalUi> noDialogs;
  if (unattended)
    noDialogs.emplace(toStderr);

  korvane::MainWindow window;
  window.show();
  if (!mapPath.isEmpty() && !window.openMap(mapPath) && unattended)
    return 1;
  if (!osmPath.isEmpty() && !window.importOsm(osmPath) && !screenshot.isEmpty())
    return 1;
  for (const QString& tile : rasters) {
    // X,Y,FILE: the file name may itself hold commas.
    const QStringList parts = tile.split(QLatin1Char(','));
    bool okX = false, okY = false;
    const int x = parts.value(0).toInt(&okX);
    const int y = parts.value(1).toInt(&okY);
    if (parts.size() < 3 || !okX || !okY) {
      std::fprintf(stderr, "mapedit: --raster wants X,Y,FILE, not %s\n", qPrintable(tile));
      return 2;
    }
    if (!window.addRasterTile(x, y, parts.mid(2).join(QLatin1Char(','))) && !screenshot.isEmpty())
      return 1;
  }

  if (korvane::TKorvane& map = window.map(); select >= 0 && select < map.GetCount()) {
    // Object `select` fitted into the window with room round it, selected, its handles shown.
    map.EditObject(select);
    const korvane::TQELMapObjectMem& o = map.TekObject();
    const float w = std::max(o.X2 - o.X, 10.0f), h = std::max(o.Y2 - o.Y, 10.0f);
    map.View(o.X - w / 2, o.Y - h / 2, o.X2 + w / 2, o.Y2 + h / 2);
    map.SetSelectedObject(true);
    map.SetHandleMode(handles);
    map.Repaint();
  }

  if (!screenshot.isEmpty()) {
    // After the first paints have run, so the picture holds what the screen holds.
    QTimer::singleShot(300, &window, [&window, &screenshot] {
      const bool ok = window.grab().save(screenshot, "png");
      if (!ok)
        std::fprintf(stderr, "mapedit: cannot write %s\n", qPrintable(screenshot));
      QApplication::exit(ok ? 0 : 1);
    });
  }
  return QApplication::exec();
}
