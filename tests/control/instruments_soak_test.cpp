// Random gestures on the sample town: polygons, lines, rectangles, ellipses and Bezier curves
// drawn, labels and notes through their dialogs, objects dragged with the pick instrument,
// context-menu commands (clone, delete, z-order, group and ungroup), measuring, regions, the
// lens and map drags, undo and redo, saves and reloads. After
// every step the spatial index answers what a scan of the list answers, and at the end
// undoing everything since the last reload gives that file's bytes again. A short run is
// part of the tests; `./run soak` plays a long one (KORVANE_SOAK_STEPS, KORVANE_SOAK_SEED).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include "control/korvane.h"
#include "design/ui/mapzamet.h"
#include "design/ui/vvodtext.h"
#include "platform/dialogs.h"
#include "model/mapfile.h"
#include "model/mapindex.h"
#include "model/maplist.h"
#include "platform/streams.h"
#include "support/gesture_driver.h"
#include "support/test_access.h"

namespace korvane {
namespace {

using testing::GestureDriver;

long envNumber(const char* name, long fallback)
{
  const char* v = std::getenv(name);
  return v && *v ? std::strtol(v, nullptr, 10) : fallback;
}

QByteArray savedBytes(TKorvane& map, Integer lastCode)
{
  const Integer now = map.Header().LastCode;
  TKorvaneTestAccess::setLastCode(map, lastCode);
  TMemoryStream out;
  map.SaveToStream(out);
  TKorvaneTestAccess::setLastCode(map, now);
  return QByteArray(reinterpret_cast<const char*>(out.Memory()), qsizetype(out.Size()));
}

//! Empty when the index's candidates for the rectangle are exactly the objects whose box
//! meets it, as a scan of the list finds them; else what differs.
std::string indexDisagrees(const TKorvane& map, Single x1, Single y1, Single x2, Single y2)
{
  const TQelMapList& list = map.Objects();
  std::vector<Integer> fromIndex, fromScan;
  map.MapIndex().Candidates(x1, y1, x2, y2, fromIndex);
  for (Integer i = 0; i < list.Count(); ++i) {
    const TQELMapObjectMem& o = list[i];
    const Single bx1 = std::min({o.X, o.X1, o.X2, o.X3}), bx2 = std::max({o.X, o.X1, o.X2, o.X3});
    const Single by1 = std::min({o.Y, o.Y1, o.Y2, o.Y3}), by2 = std::max({o.Y, o.Y1, o.Y2, o.Y3});
    const bool nan = std::isnan(bx1) || std::isnan(bx2) || std::isnan(by1) || std::isnan(by2);
    if (nan || (bx2 >= x1 && bx1 <= x2 && by2 >= y1 && by1 <= y2))
      fromScan.push_back(i);
  }
  if (fromIndex == fromScan)
    return {};
  return "index " + std::to_string(fromIndex.size()) + " scan " + std::to_string(fromScan.size()) + " in (" +
         std::to_string(x1) + "," + std::to_string(y1) + ")-(" + std::to_string(x2) + "," + std::to_string(y2) + ")";
}

TEST(InstrumentsSoakTest, RandomGesturesKeepTheIndexAndUndoToTheFile)
{
  const long steps = envNumber("KORVANE_SOAK_STEPS", 40);
  std::mt19937 rng(unsigned(envNumber("KORVANE_SOAK_SEED", 13)));
  TKorvane map;
  map.SetBounds(0, 0, 480, 360);
  map.Options().SetmpNoScroll(true);  // presses near the edge draw instead of scrolling
  map.SetFileName(QStringLiteral(KORVANE_SOURCE_DIR "/samples/town.map"));
  map.Load();
  map.SetUseIndex(true);
  map.Options().SetUndoLevels(1000000);
  const TQelMapPoint c = map.CenterEkran();
  map.ViewXY(c.X, c.Y, 100);
  const Single w = map.ViewWidth(), h = map.ViewHeight();
  const Single left = map.XWind(), top = map.YWind();
  auto inView = [&] {
    return TQelMapPoint{left + Single(std::uniform_int_distribution<int>(2, int(w) - 2)(rng)),
                        top + Single(std::uniform_int_distribution<int>(2, int(h) - 2)(rng))};
  };
  auto pick = [&](int n) { return std::uniform_int_distribution<int>(0, n - 1)(rng); };

  GestureDriver mouse(map);
  const Integer startCode = map.Header().LastCode;
  QByteArray reloaded = savedBytes(map, startCode);
  Integer reloadCode = startCode;
  const TInstrument drawing[] = {iPolygon, iLine, iRectangle, iEllipse, iBezier};
  // Context-menu commands that have an undo step (the lock and the vertex edits have none).
  const char* const commands[] = {"CloneObject", "DeleteObject", "ToFront", "ToBack", "Group", "UnGroup"};
  const TInstrument looking[] = {iMeasure, iRegion, iRegionRect, iLinza, iDragMap};
  for (long step = 0; step < steps; ++step) {
    const int what = pick(14);
    std::string did;
    if (what >= 10) {
      ScriptedModalUi ui;  // answers left unused die with it
      const ScopedModalUi use(ui);
      if (what == 10) {
        did = "menu";
        map.SetInstrument(iPick);
        const TQelMapPoint at = inView();
        mouse.click(at);
        const char* command = commands[pick(6)];
        if (std::string_view(command) == "Group")
          mouse.click(inView(), Qt::LeftButton, Qt::ShiftModifier);
        did += std::string(" ") + command;
        ui.answerPopupByName(QString::fromLatin1(command));
        mouse.rightClick(at);
      } else if (what == 11) {
        did = "label";
        map.SetInstrument(iText);
        ui.answerModal([&](QDialog& dialog) {
          auto& form = static_cast<TQelTextForm&>(dialog);
          QTest::keyClicks(form.Edit1, QStringLiteral("Ab"));
          return mrOk;
        });
        mouse.click(inView());
      } else if (what == 12) {
        did = "note";
        map.SetInstrument(iZametka);
        ui.answerModal([&](QDialog& dialog) {
          auto& form = static_cast<TQelZametForm&>(dialog);
          (pick(2) == 0 ? form.Button1 : form.Button2)->click();
          return TModalResult(form.result());
        });
        mouse.click(inView());
      } else {
        const TInstrument i = looking[pick(5)];
        did = "look " + std::to_string(int(i));
        map.SetInstrument(i);
        if (i == iMeasure || i == iRegion) {
          for (int k = 0; k < 2 + pick(3); ++k)
            mouse.click(inView());
          mouse.rightClick(inView());
        } else if (i == iLinza && pick(2) == 0) {
          mouse.click(inView());
          mouse.rightClick(inView());
        } else {
          mouse.drag(inView(), inView(), 1 + pick(3));
        }
        map.ViewXY(c.X, c.Y, 100);
      }
    } else if (what < 4) {
      const TInstrument i = drawing[pick(5)];
      did = "draw " + std::to_string(int(i));
      map.SetInstrument(i);
      mouse.click(inView());
      const int more = i == iRectangle || i == iEllipse ? 0 : pick(4);
      for (int k = 0; k < more; ++k) {
        const TQelMapPoint p = inView();
        mouse.moveTo(p, 2);
        mouse.click(p);
      }
      const TQelMapPoint end = inView();
      mouse.moveTo(end, 2);
      if (i == iRectangle || i == iEllipse)
        mouse.click(end);
      else
        mouse.rightClick(end);
    } else if (what < 6) {
      did = "drag";
      map.SetInstrument(iPick);
      mouse.drag(inView(), inView(), 1 + pick(4), Qt::LeftButton, pick(3) == 0 ? Qt::ShiftModifier : Qt::NoModifier);
    } else if (what < 8) {
      did = "undo";
      map.Undo();
    } else if (what < 9) {
      did = "redo";
      map.Redo();
    } else {
      did = "reload";
      TMemoryStream out;
      map.SaveToStream(out);
      out.SetPosition(0);
      map.LoadFromStream(out);
      map.ViewXY(c.X, c.Y, 100);
      reloadCode = map.Header().LastCode;
      reloaded = savedBytes(map, reloadCode);
    }
    ASSERT_EQ(map.Header().Count, map.Objects().Count()) << "step " << step << " " << did;
    for (int k = 0; k < 4; ++k) {
      const TQelMapPoint a = inView(), b = inView();
      const std::string diff = indexDisagrees(map, std::min(a.X, b.X), std::min(a.Y, b.Y), std::max(a.X, b.X),
                                              std::max(a.Y, b.Y));
      ASSERT_EQ(diff, "") << "step " << step << " " << did;
    }
    const Integer last = map.Objects().Count() - 1;
    if (last >= 0) {
      const TQELMapObjectMem o = map.Objects().Get(last);
      ASSERT_EQ(indexDisagrees(map, o.X, o.Y, o.X2, o.Y2), "") << "step " << step << " " << did;
    }
  }
  map.SetInstrument(iPick);
  while (map.CanUndo())
    map.Undo();
  EXPECT_EQ(savedBytes(map, reloadCode), reloaded);
}

}  // namespace
}  // namespace korvane
