// make_iconlib: builds the package's built-in icon library, resources/iconlib_default.bin.
//
// Each of the 62 icons is a white map symbol on a rounded square in the colour of its group
// (health, shops, food, money, transport …), drawn at 32 x 32 onto the transparent colour
// aqua, reduced to an 8-bit palette that keeps aqua exact, and stored as a 2,102-byte BMP.
// The symbols are the CC0 SVG symbols of Debian's openstreetmap-carto-common package; the
// school's mortarboard is drawn here. resources/ICONS.md lists every icon.
//
//   make_iconlib OUTPUT.bin [--symbols DIR] [--preview SHEET.png]
#include <QColor>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QStringList>
#include <QSvgRenderer>

#include <cstdio>
#include <exception>
#include <string>
#include <vector>

#include "icons/qeliconlist.h"
#include "platform/ansistring.h"
#include "platform/bmpcodec.h"
#include "platform/streams.h"

using namespace korvane;

namespace {

constexpr int kSide = 32;
constexpr TColor kTransparent = 0x00FFFF00;  // aqua, 0x00BBGGRR
const QColor kAqua(0, 255, 255);

// Group colours, after the map style the symbols come from.
const QColor kHealth(0xBF, 0x00, 0x00);
const QColor kShop(0xAC, 0x39, 0xAC);
const QColor kFood(0xC7, 0x74, 0x00);
const QColor kMoney(0x2E, 0x7D, 0x32);
const QColor kCivic(0x73, 0x4A, 0x08);
const QColor kEmergency(0x1F, 0x3A, 0x93);
const QColor kCulture(0x8E, 0x24, 0xAA);
const QColor kTransport(0x00, 0x78, 0xC0);
const QColor kCar(0x45, 0x5A, 0x64);
const QColor kSport(0x0C, 0x7C, 0x3A);
const QColor kReligion(0x33, 0x33, 0x33);
const QColor kStay(0x00, 0x92, 0xDA);
const QColor kTourism(0x6D, 0x4C, 0x41);

struct Symbol {
  const char* svg;      //!< path below the symbols folder, or "" for a symbol drawn here
  const char* meaning;  //!< for the listing in ICONS.md
  QColor background;
};

// The order is the library's: icon "0" is the first line.
const std::vector<Symbol> kSymbols = {
    {"amenity/pharmacy.svg", "pharmacy", kHealth},
    {"amenity/hospital.svg", "hospital", kHealth},
    {"amenity/doctors.svg", "doctor", kHealth},
    {"amenity/dentist.svg", "dentist", kHealth},
    {"amenity/veterinary.svg", "veterinary", kHealth},
    {"shop/supermarket.svg", "supermarket", kShop},
    {"shop/convenience.svg", "grocery", kShop},
    {"shop/bakery.svg", "bakery", kShop},
    {"shop/butcher.svg", "butcher", kShop},
    {"shop/greengrocer.svg", "greengrocer", kShop},
    {"shop/clothes.svg", "clothes", kShop},
    {"shop/shoes.svg", "shoes", kShop},
    {"shop/florist.svg", "florist", kShop},
    {"shop/hairdresser.svg", "hairdresser", kShop},
    {"shop/newsagent.svg", "newsagent", kShop},
    {"shop/department_store.svg", "department store", kShop},
    {"shop/marketplace.svg", "market", kShop},
    {"amenity/cafe.svg", "cafe", kFood},
    {"amenity/restaurant.svg", "restaurant", kFood},
    {"amenity/fast_food.svg", "fast food", kFood},
    {"amenity/bar.svg", "bar", kFood},
    {"amenity/pub.svg", "pub", kFood},
    {"amenity/ice_cream.svg", "ice cream", kFood},
    {"amenity/bank.svg", "bank", kMoney},
    {"amenity/atm.svg", "cash machine", kMoney},
    {"amenity/bureau_de_change.svg", "currency exchange", kMoney},
    {"", "school", kCivic},
    {"amenity/library.svg", "library", kCivic},
    {"amenity/post_office.svg", "post office", kCivic},
    {"amenity/post_box.svg", "post box", kCivic},
    {"amenity/police.svg", "police", kEmergency},
    {"amenity/firestation.svg", "fire station", kHealth},
    {"amenity/town_hall.svg", "town hall", kCivic},
    {"amenity/courthouse.svg", "court", kCivic},
    {"amenity/theatre.svg", "theatre", kCulture},
    {"amenity/cinema.svg", "cinema", kCulture},
    {"tourism/museum.svg", "museum", kCulture},
    {"amenity/arts_centre.svg", "arts centre", kCulture},
    {"amenity/community_centre.svg", "community centre", kCulture},
    {"highway/bus_stop.svg", "bus stop", kTransport},
    {"amenity/ferry.svg", "ferry", kTransport},
    {"amenity/taxi.svg", "taxi", kTransport},
    {"amenity/parking.svg", "parking", kTransport},
    {"amenity/fuel.svg", "fuel", kCar},
    {"amenity/charging_station.svg", "charging station", kCar},
    {"amenity/bicycle_parking.svg", "bicycle parking", kTransport},
    {"amenity/car_wash.svg", "car wash", kCar},
    {"shop/car_repair.svg", "car repair", kCar},
    {"leisure/fitness.svg", "fitness", kSport},
    {"leisure/playground.svg", "playground", kSport},
    {"leisure/water_park.svg", "swimming", kSport},
    {"shop/sports.svg", "sports shop", kSport},
    {"religion/christian.svg", "church", kReligion},
    {"religion/muslim.svg", "mosque", kReligion},
    {"religion/jewish.svg", "synagogue", kReligion},
    {"tourism/hotel.svg", "hotel", kStay},
    {"tourism/hostel.svg", "hostel", kStay},
    {"tourism/guest_house.svg", "guest house", kStay},
    {"historic/monument.svg", "monument", kTourism},
    {"amenity/toilets.svg", "toilets", kCivic},
    {"amenity/telephone.svg", "telephone", kCivic},
    {"tourism/office.svg", "tourist information", kTourism},
};

//! A graduation cap in the 14 x 14 frame of the map symbols, black on transparent.
void drawMortarboard(QPainter& p)
{
  QPainterPath body;
  body.moveTo(3.2, 6.6);
  body.lineTo(3.2, 10.0);
  body.cubicTo(5.0, 11.8, 9.0, 11.8, 10.8, 10.0);
  body.lineTo(10.8, 6.6);
  body.closeSubpath();
  p.fillPath(body, Qt::black);

  QPainterPath cap;
  cap.moveTo(7.0, 1.5);
  cap.lineTo(14.0, 4.8);
  cap.lineTo(7.0, 8.1);
  cap.lineTo(0.0, 4.8);
  cap.closeSubpath();
  // A thin gap between cap and body keeps the two apart once both are white.
  p.setCompositionMode(QPainter::CompositionMode_Clear);
  p.strokePath(cap, QPen(Qt::black, 1.2));
  p.setCompositionMode(QPainter::CompositionMode_SourceOver);
  p.fillPath(cap, Qt::black);
  p.fillRect(QRectF(12.2, 5.0, 0.9, 5.0), Qt::black);  // tassel cord
  p.drawEllipse(QPointF(12.65, 10.4), 0.9, 0.9);        // tassel
}

//! The symbol as a white mask, fitted into a box of `box` pixels centred in the icon.
QImage renderSymbol(const QString& symbolsDir, const Symbol& symbol, double box)
{
  QImage mask(kSide, kSide, QImage::Format_ARGB32_Premultiplied);
  mask.fill(Qt::transparent);
  QPainter p(&mask);
  p.setRenderHint(QPainter::Antialiasing);
  QRectF frame(0, 0, 14, 14);
  QSvgRenderer renderer;
  if (symbol.svg[0] != '\0') {
    const QString path = symbolsDir + "/" + QString::fromLatin1(symbol.svg);
    if (!renderer.load(path))
      throw Exception("cannot read the symbol " + path.toStdString());
    frame = renderer.viewBoxF();
  }
  const double scale = box / std::max(frame.width(), frame.height());
  const QSizeF size(frame.width() * scale, frame.height() * scale);
  const QRectF target(QPointF((kSide - size.width()) / 2, (kSide - size.height()) / 2), size);
  if (symbol.svg[0] != '\0') {
    renderer.render(&p, target);
  } else {
    p.translate(target.topLeft());
    p.scale(scale, scale);
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::black);
    drawMortarboard(p);
    p.resetTransform();
  }
  // Whatever colours the symbol has, it becomes white where it covers.
  p.setCompositionMode(QPainter::CompositionMode_SourceIn);
  p.fillRect(mask.rect(), Qt::white);
  return mask;
}

//! The finished icon: opaque pixels, aqua wherever the background shape does not cover.
QImage renderIcon(const QString& symbolsDir, const Symbol& symbol)
{
  QImage art(kSide, kSide, QImage::Format_ARGB32_Premultiplied);
  art.fill(Qt::transparent);
  {
    QPainter p(&art);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(symbol.background.darker(140), 1.0));
    p.setBrush(symbol.background);
    p.drawRoundedRect(QRectF(1.5, 1.5, 29, 29), 6, 6);
    p.drawImage(0, 0, renderSymbol(symbolsDir, symbol, 20));
  }
  // Hard outer edge: half-covered pixels either belong to the shape or are transparent, so
  // no pixel mixes with the aqua that stands for "transparent".
  QImage icon = art.convertToFormat(QImage::Format_ARGB32);
  for (int y = 0; y < kSide; ++y) {
    auto* row = reinterpret_cast<QRgb*>(icon.scanLine(y));
    for (int x = 0; x < kSide; ++x) {
      const QRgb px = row[x];
      if (qAlpha(px) < 128)
        row[x] = kAqua.rgb();
      else if (qRed(px) == 0 && qGreen(px) == 255 && qBlue(px) == 255)
        row[x] = qRgb(0, 254, 255);  // never aqua by accident inside the shape
      else
        row[x] = qRgb(qRed(px), qGreen(px), qBlue(px));
    }
  }
  return icon.convertToFormat(QImage::Format_RGB32);
}

int run(const QStringList& args)
{
  QString output;
  QString symbolsDir = "/usr/share/openstreetmap-carto-common/symbols";
  QString preview;
  for (int i = 0; i < args.size(); ++i) {
    if (args[i] == "--symbols" && i + 1 < args.size())
      symbolsDir = args[++i];
    else if (args[i] == "--preview" && i + 1 < args.size())
      preview = args[++i];
    else if (output.isEmpty() && !args[i].startsWith("--"))
      output = args[i];
    else {
      std::fprintf(stderr, "usage: make_iconlib OUTPUT.bin [--symbols DIR] [--preview SHEET.png]\n");
      return 2;
    }
  }
  if (output.isEmpty()) {
    std::fprintf(stderr, "usage: make_iconlib OUTPUT.bin [--symbols DIR] [--preview SHEET.png]\n");
    return 2;
  }

  TQelIconList lib;
  lib.SetNameLib("Default");
  QImage sheet(8 * (kSide + 4), ((int(kSymbols.size()) + 7) / 8) * (kSide + 4), QImage::Format_RGB32);
  sheet.fill(Qt::white);
  for (std::size_t i = 0; i < kSymbols.size(); ++i) {
    const QImage icon = renderIcon(symbolsDir, kSymbols[i]);
    const QByteArray bmp = EncodeBmp(QuantizeToIndexed8(icon, kTransparent), 8);
    if (bmp.size() != 2102)
      throw Exception("icon " + std::to_string(i) + " encodes to " + std::to_string(bmp.size()) + " bytes");
    TIconRecordMem record;
    record.Name = std::to_string(i);
    record.TransparentColor = kTransparent;
    record.EnableTransparent = true;
    record.Stream = std::make_unique<TMemoryStream>(bmp);
    lib.AddIcon(std::move(record));

    QPainter p(&sheet);
    p.drawImage(int(i % 8) * (kSide + 4) + 2, int(i / 8) * (kSide + 4) + 2, DecodeBmp(bmp));
  }
  lib.Save(output);
  if (!preview.isEmpty() && !sheet.save(preview))
    throw Exception("cannot write " + preview.toStdString());
  std::printf("wrote %s: %d icons\n", output.toLocal8Bit().constData(), lib.Count());
  return 0;
}

}  // namespace

int main(int argc, char** argv)
{
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
    qputenv("QT_QPA_PLATFORM", "offscreen");
  QGuiApplication app(argc, argv);
  try {
    return run(app.arguments().mid(1));
  } catch (const std::exception& e) {
    std::fprintf(stderr, "make_iconlib: %s\n", e.what());
    return 1;
  }
}
