// osmstyle: the OpenStreetMap mapping table. Colours are TColor, $00BBGGRR; widths are metres
// (map units), 0 draws one pixel at every zoom.
#include "interop/osmstyle.h"

#include <array>
#include <cstring>

namespace korvane {

namespace {

using G = OsmGeometry;

// The numbers are the ordinals of the VCL's TPenStyle, which is why they jump from 2 to 5: the
// dash-dot styles 3 and 4 are not needed by the table. They are stored as a Byte in the pen, so
// renumbering them would change how objects are drawn.
constexpr Byte psSolid = 0, psDash = 1, psDot = 2, psClear = 5;
// Ordinals of the VCL's TBrushStyle, with the unused hatches 2, 3 and 5 left out. bsClear paints
// nothing, while the values from 4 up are hatches drawn in the brush colour.
constexpr Byte bsSolid = 0, bsClear = 1, bsFDiagonal = 4, bsCross = 6, bsDiagCross = 7;

// Categories (Typ) of the category table.
constexpr Integer cStreet = 1, cTransport = 7, cCommerce = 8, cIndustry = 9, cParks = 10,
                  cPower = 11, cBrick = 13, cWood = 14, cBlock = 15, cWater = 16;
// These are wider than their names: cCulture also takes pitches, playgrounds and bicycle parking,
// and cServices takes hotels, toilets and florists. Check the rows that use a number before giving
// it another meaning.
constexpr Integer cPharmacy = 105, cFood = 106, cClothes = 107, cFood2 = 108, cServices = 109,
                  cCafe = 110, cMedical = 111, cBank = 112, cRepair = 113, cSchool = 114,
                  cHair = 115, cCulture = 116, cMedia = 100, cHome = 103, cCars = 102,
                  cComputers = 101;

// Display planes, bottom to top (name labels go between buildings and notes, at the
// importer's kLabelPlane).
constexpr Integer pLanduse = -12, pGreen = -9, pWaterArea = -7, pRiver = -6, pRailArea = -8,
                  pPath = -5, pStreet = -4, pMajor = -3, pRail = -2, pBuilding = 0, pNote = 10;

// Blue comes first in TColor, so a web colour has to be turned round before it goes in here.
// 0x00A0B2D6 is blue A0, green B2, red D6, which a web page would write as D6B2A0.
constexpr TColor kBrickFill = 0x00A0B2D6, kBrickPen = 0x00546080;
constexpr TColor kWoodFill = 0x00A0D6EC, kWoodPen = 0x00467896;
// kWaterFill and kWaterPen serve areas of water, and kWaterPen also colours the wetland hatch.
// Waterways drawn as lines take kRiver for their whole stroke.
constexpr TColor kWaterFill = 0x00EBBE96, kWaterPen = 0x00C88C5A, kRiver = 0x00E6AA78;
constexpr TColor kParkFill = 0x0096D7AA, kParkPen = 0x0064AA6E;
// The two outline colours kForestPen and kParkPen are also used as hatch colours, for cemeteries
// and scrub and for allotments and orchards, so a change to either shows in those fills too.
constexpr TColor kForestFill = 0x0078B47E, kForestPen = 0x00508C55;
// Grass has no outline colour of its own: its rows pass this value as both pen and fill, so the
// border blends into the area.
constexpr TColor kGrassFill = 0x00A8E2BA;
constexpr TColor kStreetText = 0x00303030, kRiverText = 0x00A05028, kParkText = 0x00285A28;

// Width comes before style in the arguments, while the struct takes style before width.
// pen(kPathColor, 2, psDot) therefore gives {kPathColor, psDot, 2, 0}. Only the rail and
// light_rail rows set flags, to 1.
constexpr TQELMapPen pen(TColor c, Integer w = 0, Byte style = psSolid, Integer flags = 0)
{
  return {c, style, w, flags};
}
constexpr TQELMapBrush fill(TColor c, Byte style = bsSolid) { return {c, style}; }
// Brush for lines and points. The white in it is never seen, because bsClear paints nothing.
constexpr TQELMapBrush kNoFill{0x00FFFFFF, bsClear};

constexpr OsmRule area(std::string_view k, std::string_view v, Integer typ, Integer plane,
                       TQELMapPen p, TQELMapBrush b, Integer label = 0, TColor labelColor = 0)
{
  // The values are positional and must follow the member order of OsmRule. Icon -1 with an empty
  // text marks a rule without a picture; real picture numbers start at 0.
  return {G::Area, k, v, typ, plane, p, b, -1, {}, label, labelColor};
}
// Label colour defaults to the street colour, so rows for waterways that carry a label have to
// pass kRiverText themselves. A row that gives no label size gets 0.
constexpr OsmRule line(std::string_view k, std::string_view v, Integer typ, Integer plane,
                       TQELMapPen p, Integer label = 0, TColor labelColor = kStreetText)
{
  return {G::Line, k, v, typ, plane, p, kNoFill, -1, {}, label, labelColor};
}
constexpr OsmRule poi(std::string_view k, std::string_view v, Integer typ, int icon,
                      std::string_view text)
{
  // Every point shares the plane pNote, which lies above the other planes, and the same black pen
  // without fill, so rows differ only in tag, category, picture and text. The label members are
  // left to their defaults.
  return {G::Point, k, v, typ, pNote, pen(0), kNoFill, icon, text};
}

// Streets are drawn as wide round-ended lines with their width in metres.
constexpr TColor kMajor = 0x0080C8F4, kSecondary = 0x00A0DCF8, kMinor = 0x00C8C8C8,
                 kPathColor = 0x00607890, kRail = 0x00505050;

// Row order is priority, because MatchOsmRule takes the first row that fits, whatever the order of
// the feature's tags. Special rows must stay above general ones: building:material=wood beats
// building=*, and religion=muslim gives picture 53 before amenity=place_of_worship could give 52.
// A "*" row must come last for its key and geometry, or it would swallow the rows below it. Where
// rows share a picture, the first one is also the answer of OsmPointRuleForIcon.
constexpr auto kRules = std::to_array<OsmRule>({
    // ---- areas ------------------------------------------------------------------------
    area("building:material", "wood", cWood, pBuilding, pen(kWoodPen), fill(kWoodFill)),
    area("building", "hut", cWood, pBuilding, pen(kWoodPen), fill(kWoodFill)),
    area("building", "cabin", cWood, pBuilding, pen(kWoodPen), fill(kWoodFill)),
    area("building", "shed", cWood, pBuilding, pen(kWoodPen), fill(kWoodFill)),
    area("building", "*", cBrick, pBuilding, pen(kBrickPen), fill(kBrickFill)),
    area("natural", "water", cWater, pWaterArea, pen(kWaterPen), fill(kWaterFill), 10, kRiverText),
    area("waterway", "riverbank", cWater, pWaterArea, pen(kWaterPen), fill(kWaterFill)),
    area("landuse", "reservoir", cWater, pWaterArea, pen(kWaterPen), fill(kWaterFill), 10, kRiverText),
    area("landuse", "basin", cWater, pWaterArea, pen(kWaterPen), fill(kWaterFill)),
    area("leisure", "park", cParks, pGreen, pen(kParkPen), fill(kParkFill), 10, kParkText),
    area("leisure", "garden", cParks, pGreen, pen(kParkPen), fill(kParkFill), 10, kParkText),
    area("leisure", "playground", cParks, pGreen, pen(kParkPen), fill(kParkFill)),
    area("leisure", "pitch", cCulture, pGreen, pen(kParkPen), fill(0x0088D0A0)),
    area("landuse", "forest", cParks, pGreen, pen(kForestPen), fill(kForestFill), 10, kParkText),
    area("natural", "wood", cParks, pGreen, pen(kForestPen), fill(kForestFill), 10, kParkText),
    area("landuse", "grass", cParks, pGreen, pen(kGrassFill), fill(kGrassFill)),
    area("landuse", "meadow", cParks, pGreen, pen(kGrassFill), fill(kGrassFill)),
    area("landuse", "village_green", cParks, pGreen, pen(kGrassFill), fill(kGrassFill)),
    area("landuse", "recreation_ground", cParks, pGreen, pen(kParkPen), fill(kParkFill)),
    area("landuse", "cemetery", cParks, pGreen, pen(kForestPen), fill(kForestPen, bsCross)),
    area("landuse", "allotments", cParks, pGreen, pen(kParkPen), fill(kParkPen, bsDiagCross)),
    area("landuse", "orchard", cParks, pGreen, pen(kParkPen), fill(kParkPen, bsDiagCross)),
    area("natural", "scrub", cParks, pGreen, pen(kForestPen), fill(kForestPen, bsDiagCross)),
    area("natural", "wetland", cWater, pGreen, pen(kWaterPen), fill(kWaterPen, bsFDiagonal)),
    area("landuse", "railway", cTransport, pRailArea, pen(0x00C0B8C0, 0, psClear), fill(0x00DCD4DC)),
    area("amenity", "parking", cTransport, pRailArea, pen(0x00A0A0A0), fill(0x00E4E4E4)),
    area("landuse", "residential", cBlock, pLanduse, pen(0x00E0E0E0, 0, psClear), fill(0x00E8E8EC)),
    area("landuse", "commercial", cCommerce, pLanduse, pen(0x00E0D8F4, 0, psClear), fill(0x00E8E0F8)),
    area("landuse", "retail", cCommerce, pLanduse, pen(0x00E0D8F4, 0, psClear), fill(0x00E4DCFA)),
    area("landuse", "industrial", cIndustry, pLanduse, pen(0x00D8D0E0, 0, psClear), fill(0x00E0D8EC)),
    area("power", "*", cPower, pLanduse, pen(0x00C0C0C0, 0, psClear), fill(0x00DCDCDC)),

    // ---- lines ------------------------------------------------------------------------
    line("highway", "motorway", cStreet, pMajor, pen(kMajor, 24), 12),
    line("highway", "trunk", cStreet, pMajor, pen(kMajor, 22), 12),
    line("highway", "primary", cStreet, pMajor, pen(kMajor, 20), 11),
    line("highway", "secondary", cStreet, pMajor, pen(kSecondary, 16), 10),
    line("highway", "tertiary", cStreet, pMajor, pen(kSecondary, 14), 9),
    line("highway", "residential", cStreet, pStreet, pen(kMinor, 10), 8),
    line("highway", "unclassified", cStreet, pStreet, pen(kMinor, 10), 8),
    line("highway", "living_street", cStreet, pStreet, pen(kMinor, 8), 7),
    line("highway", "pedestrian", cStreet, pStreet, pen(0x00D8D8E0, 8), 7),
    line("highway", "service", cStreet, pStreet, pen(kMinor, 5)),
    line("highway", "track", cStreet, pPath, pen(0x00608CA8, 1, psDash), 0),
    line("highway", "footway", cStreet, pPath, pen(kPathColor, 0, psDot)),
    line("highway", "path", cStreet, pPath, pen(kPathColor, 0, psDot)),
    line("highway", "cycleway", cStreet, pPath, pen(0x00C06040, 0, psDot)),
    line("highway", "steps", cStreet, pPath, pen(kPathColor, 2, psDot)),
    line("highway", "*", cStreet, pStreet, pen(kMinor, 6), 7),
    line("waterway", "river", cWater, pRiver, pen(kRiver, 20), 12, kRiverText),
    line("waterway", "canal", cWater, pRiver, pen(kRiver, 10), 9, kRiverText),
    line("waterway", "stream", cWater, pRiver, pen(kRiver, 3), 6, kRiverText),
    line("waterway", "ditch", cWater, pRiver, pen(kRiver, 1)),
    line("waterway", "drain", cWater, pRiver, pen(kRiver, 1)),
    line("railway", "rail", cTransport, pRail, pen(kRail, 3, psSolid, 1)),
    line("railway", "light_rail", cTransport, pRail, pen(kRail, 2, psSolid, 1)),
    line("railway", "subway", cTransport, pRail, pen(0x00808080, 0, psDash)),
    line("railway", "tram", cTransport, pRail, pen(0x00606060, 1)),
    line("railway", "narrow_gauge", cTransport, pRail, pen(kRail, 2)),

    // ---- points of interest (pictures of "Default") -----------------------------------
    poi("amenity", "pharmacy", cPharmacy, 0, "Аптека"),
    poi("amenity", "hospital", cMedical, 1, "Больница"),
    poi("amenity", "doctors", cMedical, 2, "Поликлиника"),
    poi("amenity", "clinic", cMedical, 2, "Поликлиника"),
    poi("amenity", "dentist", cMedical, 3, "Стоматология"),
    poi("amenity", "veterinary", cMedical, 4, "Ветеринарная клиника"),
    poi("shop", "supermarket", cFood, 5, "Супермаркет"),
    poi("shop", "convenience", cFood, 6, "Продукты"),
    poi("shop", "bakery", cFood, 7, "Булочная"),
    poi("shop", "butcher", cFood2, 8, "Мясная лавка"),
    poi("shop", "greengrocer", cFood2, 9, "Овощи и фрукты"),
    poi("shop", "clothes", cClothes, 10, "Одежда"),
    poi("shop", "shoes", cClothes, 11, "Обувь"),
    poi("shop", "florist", cServices, 12, "Цветы"),
    poi("shop", "hairdresser", cHair, 13, "Парикмахерская"),
    poi("shop", "newsagent", cMedia, 14, "Газеты и журналы"),
    poi("shop", "department_store", cHome, 15, "Универмаг"),
    poi("amenity", "marketplace", cFood, 16, "Рынок"),
    poi("amenity", "cafe", cCafe, 17, "Кафе"),
    poi("amenity", "restaurant", cCafe, 18, "Ресторан"),
    poi("amenity", "fast_food", cCafe, 19, "Закусочная"),
    poi("amenity", "bar", cCafe, 20, "Бар"),
    poi("amenity", "pub", cCafe, 21, "Пивной бар"),
    poi("amenity", "ice_cream", cCafe, 22, "Мороженое"),
    poi("amenity", "bank", cBank, 23, "Банк"),
    poi("amenity", "atm", cBank, 24, "Банкомат"),
    poi("amenity", "bureau_de_change", cBank, 25, "Обмен валюты"),
    poi("amenity", "school", cSchool, 26, "Школа"),
    poi("amenity", "kindergarten", cSchool, 26, "Детский сад"),
    poi("amenity", "college", cSchool, 26, "Колледж"),
    poi("amenity", "university", cSchool, 26, "Университет"),
    poi("amenity", "library", cSchool, 27, "Библиотека"),
    poi("amenity", "post_office", cServices, 28, "Почта"),
    poi("amenity", "post_box", cServices, 29, "Почтовый ящик"),
    poi("amenity", "police", cServices, 30, "Отделение полиции"),
    poi("amenity", "fire_station", cServices, 31, "Пожарная часть"),
    poi("amenity", "townhall", cServices, 32, "Администрация"),
    poi("amenity", "courthouse", cServices, 33, "Суд"),
    poi("amenity", "theatre", cCulture, 34, "Театр"),
    poi("amenity", "cinema", cCulture, 35, "Кинотеатр"),
    poi("tourism", "museum", cCulture, 36, "Музей"),
    poi("amenity", "arts_centre", cCulture, 37, "Дом культуры"),
    poi("amenity", "community_centre", cCulture, 38, "Клуб"),
    poi("highway", "bus_stop", cTransport, 39, "Остановка"),
    poi("public_transport", "platform", cTransport, 39, "Остановка"),
    poi("railway", "tram_stop", cTransport, 39, "Остановка"),
    poi("amenity", "ferry_terminal", cTransport, 40, "Паром"),
    poi("amenity", "taxi", cCars, 41, "Такси"),
    poi("amenity", "parking", cCars, 42, "Стоянка"),
    poi("amenity", "fuel", cCars, 43, "АЗС"),
    poi("amenity", "charging_station", cCars, 44, "Зарядная станция"),
    poi("amenity", "bicycle_parking", cCulture, 45, "Велостоянка"),
    poi("amenity", "car_wash", cCars, 46, "Автомойка"),
    poi("shop", "car_repair", cRepair, 47, "Автосервис"),
    poi("leisure", "fitness_centre", cCulture, 48, "Фитнес-клуб"),
    poi("leisure", "playground", cCulture, 49, "Детская площадка"),
    poi("leisure", "swimming_pool", cCulture, 50, "Бассейн"),
    poi("leisure", "water_park", cCulture, 50, "Бассейн"),
    poi("shop", "sports", cClothes, 51, "Спорттовары"),
    poi("religion", "christian", cCulture, 52, "Храм"),
    poi("religion", "muslim", cCulture, 53, "Мечеть"),
    poi("religion", "jewish", cCulture, 54, "Синагога"),
    poi("amenity", "place_of_worship", cCulture, 52, "Храм"),
    poi("tourism", "hotel", cServices, 55, "Гостиница"),
    poi("tourism", "hostel", cServices, 56, "Хостел"),
    poi("tourism", "guest_house", cServices, 57, "Гостевой дом"),
    poi("historic", "monument", cCulture, 58, "Памятник"),
    poi("historic", "memorial", cCulture, 58, "Памятник"),
    poi("amenity", "toilets", cServices, 59, "Туалет"),
    poi("amenity", "telephone", cServices, 60, "Телефон"),
    poi("tourism", "information", cServices, 61, "Справочное бюро"),
    poi("shop", "computer", cComputers, 14, "Компьютеры"),
    poi("shop", "mobile_phone", cComputers, 14, "Связь"),
    poi("shop", "*", cFood, 6, "Магазин"),
});

}  // namespace

// The span views a constant array with static storage, so it and pointers to its rows stay valid
// for the whole run. Its order is the order of priority.
std::span<const OsmRule> OsmRules() { return kRules; }

// Walks the table from the top, asking tag for the value of each row's key, and returns the first
// row that fits. A Line with highway=residential passes over the motorway to tertiary rows and
// stops at its own, 10 m wide; highway=busway has no row of its own and ends at highway=*, 6 m
// wide.
const OsmRule* MatchOsmRule(OsmGeometry geometry, const OsmTagLookup& tag)
{
  // Keys asked once each would be faster, but the table is short and most features carry a
  // handful of tags.
  for (const OsmRule& r : kRules) {
    // The same tag can stand under several geometries: amenity=parking is a grey area as an Area
    // and picture 42 as a Point. Testing this first also saves a tag lookup for rows that cannot
    // fit.
    if (r.geometry != geometry)
      continue;
    // The lookup takes a C string, but a string_view does not promise a terminating zero, so the
    // key is copied and terminated here.
    char key[64];
    // At most 63 characters fit beside the terminator. A row with a longer key would be passed
    // over silently; the longest key now, building:material, has 17.
    if (r.key.size() >= sizeof key)
      continue;
    std::memcpy(key, r.key.data(), r.key.size());
    key[r.key.size()] = '\0';
    // Null means that the feature lacks the key, which rules out this row only; a later row may
    // ask for another key.
    const char* v = tag(key);
    if (!v)
      continue;
    // "*" takes any value except "no", so building=no is not drawn as a building, yet the search
    // goes on and landuse=grass on the same feature can still match. Other values must be equal as
    // a whole and in case: shop=bakery;cafe misses the bakery row and falls to shop=*.
    if (r.value == "*" ? std::string_view(v) != "no" : std::string_view(v) == r.value)
      return &r;
  }
  return nullptr;
}

// The reverse of the point rules, from a picture to a tag. Shared pictures give their first row:
// 26 is amenity=school, 39 highway=bus_stop and 14 shop=newsagent. Picture 6 finds
// shop=convenience before shop=*, so the row returned has a real tag value; keep a plain row above
// any "*" row with the same picture.
const OsmRule* OsmPointRuleForIcon(int icon)
{
  for (const OsmRule& r : kRules)
    if (r.geometry == OsmGeometry::Point && r.icon == icon)
      return &r;
  // Reached for numbers outside 0 to 61, and for -1 too, since the rows that hold -1 are not
  // points. Callers must be ready for null.
  return nullptr;
}

}  // namespace korvane
