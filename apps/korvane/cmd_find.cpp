// cmd_find: `korvane find FILE --street NAME --house H [--nearest] [--category N]`, the
// address search of the map.
#include "cli_common.h"
#include "commands.h"

#include <charconv>

#include "control/korvane.h"
#include "model/maplist.h"
#include "model/mapobject.h"
#include "platform/ansistring.h"

namespace korvane {
namespace {

constexpr char kUsage[] =
    "usage: korvane find FILE --street NAME --house H [--nearest] [--category N]";

// Gives the shortest decimal that reads back as the same Single, whatever the locale. The buffer
// gets no terminating zero, so the length comes from r.ptr.
QString number(Single v)
{
  char buf[32];
  const auto r = std::to_chars(buf, buf + sizeof buf, v);
  return QString::fromLatin1(buf, r.ptr - buf);
}

int usage(QTextStream& err)
{
  err << kUsage << "\n";
  return 2;
}

}  // namespace

int RunFindCommand(const QStringList& args, QTextStream& out, QTextStream& err)
{
  QString path;
  std::optional<QString> street, house;
  bool nearest = false;
  // -1 is also the lowest value --category accepts, so passing -1 is the same as leaving the
  // option out.
  Integer category = -1;
  ArgReader words(args);
  while (!words.atEnd()) {
    const QString w = words.next();
    if (w == QLatin1String("--street")) {
      // An option takes whatever word follows, even one that starts with "--". In `--street
      // --house 5` the street becomes "--house" and 5 the file, so the missing house ends in the
      // usage text.
      if (!(street = words.value()))
        return usage(err);
    } else if (w == QLatin1String("--house")) {
      if (!(house = words.value()))
        return usage(err);
    } else if (w == QLatin1String("--nearest")) {
      nearest = true;
    } else if (w == QLatin1String("--category")) {
      const std::optional<QString> v = words.value();
      // A missing value and a bad number both leave n empty. The upper bound is the largest signed
      // 32-bit number, which keeps the cast below from changing the value.
      const std::optional<long long> n = v ? ParseInteger(*v, -1, 0x7FFFFFFF) : std::nullopt;
      if (!n)
        return usage(err);
      category = Integer(*n);
    } else if (path.isEmpty() && !w.startsWith(QLatin1String("--"))) {
      path = w;
    } else {
      return usage(err);
    }
  }
  if (path.isEmpty() || !street || !house)
    return usage(err);

  TKorvane map;
  if (!ReadMapFileInto(map, path, err))
    return 1;
  const AnsiString name = UnicodeToAnsi(*street);
  const AnsiString dom = UnicodeToAnsi(*house);
  const Integer at = nearest ? map.FindObjectAdresNearest(category, name, dom)
                             : map.FindObjectAdres(category, name, dom);
  // "not found" is a result and goes to out, yet the exit code is 1, as for a map that cannot be
  // read.
  if (at < 0 || at >= map.Objects().Count()) {
    out << "not found\n";
    out.flush();
    return 1;
  }
  const TQELMapObjectMem& o = map.Objects()[at];
  // The place is the middle of the object's box, in map units.
  out << "position " << at << ", Kode " << o.Kode << ", at (" << number((o.X + o.X2) / 2) << ", "
      << number((o.Y + o.Y2) / 2) << ")\n";
  out.flush();
  return 0;
}

}  // namespace korvane
