// Sample town generator: plans the block grid, then emits districts, rivers, streets and the
// contents of every block, in that order.
#include "model/sampletown.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "model/streets.h"
#include "platform/bitmap.h"
#include "platform/canvas.h"

namespace korvane {

namespace {

// ---- randomness ---------------------------------------------------------------------------

//! splitmix64: tiny, fast and fully specified, so every platform draws the same numbers
//! (the std:: distributions differ between library implementations).
class SplitMix64 {
 public:
  explicit SplitMix64(std::uint64_t seed) : state_(seed) {}

  std::uint64_t next()
  {
    std::uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
  }
  //! 0 … n-1 (n > 0), by multiplying the top 32 bits instead of taking a remainder.
  int below(int n) { return int(((next() >> 32) * std::uint64_t(n)) >> 32); }
  //! [0, 1) with 53 random bits.
  double unit() { return double(next() >> 11) * 0x1.0p-53; }
  double range(double lo, double hi) { return lo + (hi - lo) * unit(); }
  bool chance(double p) { return unit() < p; }

 private:
  std::uint64_t state_;
};

// ---- names --------------------------------------------------------------------------------

//! Grammatical gender of a street's kind word, for its ordinal ("2-я улица", "2-й проезд").
enum class Gender : std::uint8_t { Feminine, Masculine, Neuter };

struct StreetNameEntry {
  std::string_view utf8;
  Gender gender;
  Integer width;  //!< carriageway in map units: avenues 20, streets 12, lanes 8
};

constexpr std::array<StreetNameEntry, 42> kStreetNames{{
    {"улица Ленина", Gender::Feminine, 12},        {"Садовая улица", Gender::Feminine, 12},
    {"проспект Мира", Gender::Masculine, 20},      {"улица Гагарина", Gender::Feminine, 12},
    {"Советская улица", Gender::Feminine, 12},     {"Школьная улица", Gender::Feminine, 12},
    {"Набережная улица", Gender::Feminine, 12},    {"улица Пушкина", Gender::Feminine, 12},
    {"Лесная улица", Gender::Feminine, 12},        {"Центральная улица", Gender::Feminine, 12},
    {"Молодёжная улица", Gender::Feminine, 12},    {"улица Чехова", Gender::Feminine, 12},
    {"Заводская улица", Gender::Feminine, 12},     {"Октябрьский проспект", Gender::Masculine, 20},
    {"улица Кирова", Gender::Feminine, 12},        {"Полевая улица", Gender::Feminine, 12},
    {"Зелёная улица", Gender::Feminine, 12},       {"улица Лермонтова", Gender::Feminine, 12},
    {"Речной переулок", Gender::Masculine, 8},     {"Комсомольский проспект", Gender::Masculine, 20},
    {"улица Горького", Gender::Feminine, 12},      {"Первомайская улица", Gender::Feminine, 12},
    {"Луговая улица", Gender::Feminine, 12},       {"Северная улица", Gender::Feminine, 12},
    {"Южная улица", Gender::Feminine, 12},         {"улица Свердлова", Gender::Feminine, 12},
    {"улица Строителей", Gender::Feminine, 12},    {"Пионерская улица", Gender::Feminine, 12},
    {"Берёзовая улица", Gender::Feminine, 12},     {"Тверской бульвар", Gender::Masculine, 12},
    {"улица Маяковского", Gender::Feminine, 12},   {"Красноармейская улица", Gender::Feminine, 12},
    {"Вокзальная улица", Gender::Feminine, 12},    {"Почтовый переулок", Gender::Masculine, 8},
    {"Садовый проезд", Gender::Masculine, 8},      {"Московское шоссе", Gender::Neuter, 20},
    {"улица Калинина", Gender::Feminine, 12},      {"Рабочая улица", Gender::Feminine, 12},
    {"Цветочный бульвар", Gender::Masculine, 12},  {"улица Фрунзе", Gender::Feminine, 12},
    {"Солнечная улица", Gender::Feminine, 12},     {"Парковый переулок", Gender::Masculine, 8},
}};

//! The district holding the town centre takes the first name; the others follow in order,
//! then "Микрорайон №N".
constexpr std::array<std::string_view, 12> kDistrictNames{
    "Центральный район",  "Октябрьский район",     "Ленинский район",    "Советский район",
    "Кировский район",    "Заводской район",       "Первомайский район", "Пролетарский район",
    "Калининский район",  "Железнодорожный район", "Фрунзенский район",  "Индустриальный район",
};

constexpr std::array<std::string_view, 8> kRiverNames{
    "река Быстрая", "река Светлая", "река Каменка", "река Ольховка",
    "река Берёзовка", "река Сосновка", "река Тихая", "река Песчанка",
};

//! One note per picture of the built-in library "Default" ("0" … "61"): the category the
//! place belongs to and its text. Numbered places get " №N" appended.
struct NoteEntry {
  Integer category;
  std::string_view utf8;
  bool numbered;
};

constexpr std::array<NoteEntry, 62> kNotes{{
    {105, "Аптека", true},            {111, "Городская больница", true},
    {111, "Поликлиника", true},       {111, "Стоматология", false},
    {111, "Ветеринарная клиника", false}, {106, "Супермаркет", false},
    {106, "Продукты", false},         {106, "Булочная", false},
    {108, "Мясная лавка", false},     {108, "Овощи и фрукты", false},
    {107, "Одежда", false},           {107, "Обувь", false},
    {109, "Цветы", false},            {115, "Парикмахерская", false},
    {100, "Диски, аудио, видео", false}, {103, "Бытовая техника", false},
    {104, "Мебель и интерьер", false}, {110, "Кафе", false},
    {110, "Ресторан", false},         {110, "Закусочная", false},
    {110, "Бар", false},              {110, "Пивной бар", false},
    {110, "Мороженое", false},        {112, "Банк", false},
    {112, "Банкомат", false},         {112, "Обмен валюты", false},
    {114, "Школа", true},             {114, "Библиотека", true},
    {109, "Почта", true},             {109, "Почтовый ящик", false},
    {109, "Отделение полиции", true}, {109, "Пожарная часть", true},
    {109, "Администрация", false},    {109, "Суд", false},
    {116, "Театр", false},            {116, "Кинотеатр", false},
    {116, "Музей", false},            {116, "Дом культуры", false},
    {116, "Клуб", false},             {109, "Остановка", false},
    {109, "Паром", false},            {102, "Такси", false},
    {102, "Стоянка", false},          {102, "АЗС", true},
    {102, "Зарядная станция", false}, {116, "Велостоянка", false},
    {102, "Автомойка", false},        {113, "Ремонт техники", false},
    {116, "Фитнес-клуб", false},      {116, "Детская площадка", false},
    {116, "Бассейн", false},          {107, "Спорттовары", false},
    {116, "Храм", false},             {116, "Мечеть", false},
    {116, "Синагога", false},         {109, "Гостиница", false},
    {109, "Хостел", false},           {109, "Гостевой дом", false},
    {116, "Памятник", false},         {109, "Туалет", false},
    {101, "Компьютеры, связь", false}, {109, "Справочное бюро", false},
}};

//! Pictures a park's note shows: playground, monument, bicycle parking, toilets.
constexpr std::array<int, 4> kParkNotes{49, 58, 45, 59};

// ---- look ---------------------------------------------------------------------------------
// TColor is $00BBGGRR. Pen widths are map units; 0 draws one pixel at every zoom.

constexpr TColor kStreetColor = 0x00BEBEBE;
constexpr TColor kStreetTextColor = 0x00303030;
constexpr TColor kBrickFill = 0x00A0B2D6, kBrickPen = 0x00546080;
constexpr TColor kWoodFill = 0x00A0D6EC, kWoodPen = 0x00467896;
constexpr TColor kParkFill = 0x0096D7AA, kParkPen = 0x0064AA6E;
constexpr TColor kTreeColor = 0x003C823C;
constexpr TColor kWaterFill = 0x00EBBE96, kWaterPen = 0x00C88C5A;
constexpr TColor kRiverColor = 0x00E6AA78, kRiverTextColor = 0x00A05028;
constexpr TColor kDistrictColor = 0x00963C96;

constexpr Byte kPenSolid = 0, kPenDash = 1;
constexpr Byte kBrushSolid = 0, kBrushClear = 1;

// Categories (Typ) and display planes.
constexpr Integer kCatStreet = 1, kCatDistrict = 2, kCatParks = 10, kCatBrick = 13,
                  kCatWood = 14, kCatBlock = 15, kCatWater = 16;
constexpr Integer kPlaneDistrict = -10, kPlaneStreet = -5, kPlaneRiver = -4, kPlanePark = -3,
                  kPlaneBridge = -3, kPlanePond = -2, kPlaneTrees = -1, kPlaneHouse = 0,
                  kPlaneLabel = 5, kPlaneDistrictLabel = 6, kPlaneNote = 10;

// ---- layout -------------------------------------------------------------------------------

constexpr int kLongPlaces = 6;          // houses along a block's northern or southern street
constexpr int kShortPlaces = 3;         // between the corner houses on a western or eastern one
constexpr int kHousesPerBlock = 2 * (kLongPlaces + kShortPlaces);
constexpr int kShortPositions = kShortPlaces + 2;  // numbers a block takes on a cross street
constexpr double kParkShare = 1.0 / 12;
constexpr int kRiverEvery = 40;         // rows of blocks between two rivers
constexpr int kDistrictBlocks = 8;      // a district is 8 × 8 blocks
constexpr double kFrontage = 14;        // street centre line to the building line
constexpr double kCornerReach = 30;     // how far the long-side rows reach into the short sides
constexpr double kRiverStep = 90;       // between two nodes of a river's curve
constexpr int kRiverNodesPerCurve = 8;  // Bezier segments in one curve object
constexpr double kLabelAdvance = 0.55;  // estimated character advance, in units of Size
constexpr double kLabelHeight = 1.15;   // estimated line height, in units of Size

//! Unit vectors every 15 degrees as constants, so no library sine or cosine shapes the map.
constexpr std::array<std::array<double, 2>, 12> kTurns{{
    {1.0, 0.0},
    {0.9659258262890683, 0.25881904510252074},
    {0.8660254037844387, 0.5},
    {0.7071067811865476, 0.7071067811865476},
    {0.5, 0.8660254037844387},
    {0.25881904510252074, 0.9659258262890683},
    {0.0, 1.0},
    {-0.25881904510252074, 0.9659258262890683},
    {-0.5, 0.8660254037844387},
    {-0.7071067811865476, 0.7071067811865476},
    {-0.8660254037844387, 0.5},
    {-0.9659258262890683, 0.25881904510252074},
}};

enum class CellKind : std::uint8_t { None, Houses, Park, River };

struct Cell {
  CellKind kind = CellKind::None;
  int houses = 0;
};

//! A place on the local frame of one side of a block: u runs along the street, v into the
//! block; map = origin + u * along + v * inward.
struct SideFrame {
  double ox, oy, ax, ay, ix, iy;
  [[nodiscard]] TQELMapPixel at(double u, double v) const
  {
    return {Single(ox + u * ax + v * ix), Single(oy + u * ay + v * iy)};
  }
};

//! One street segment between two crossings.
struct Segment {
  double x0, y0, x1, y1;
  bool bridge;  //!< over a river: drawn above it
};

//! Where a house number comes from: a street and the position k along it (0 at the street's
//! north or west end), on the odd or the even side.
struct AddressSlot {
  int street = -1;  //!< street index (horizontal r, or vertical c, see streetIndex)
  int k = 0;
  bool odd = false;
};

class TownBuilder {
 public:
  explicit TownBuilder(const SampleTownOptions& options)
      : total_(std::max(1, options.buildings)),
        plan_(std::uint64_t(options.seed) << 1),
        rng_((std::uint64_t(options.seed) << 1) | 1),
        measure_(8, 8)
  {
    canvas_ = &measure_.Canvas();
  }

  MapFileContent build()
  {
    planGrid();
    shuffleNames();
    objects_.reserve(Integer(std::min<double>(double(total_) * 1.3 + 64, 0x7FFFFFFF)));
    emitDistricts();
    emitRivers();
    emitStreets();
    for (int r = 0; r < rows_; ++r)
      for (int c = 0; c < cols_; ++c) {
        const Cell& cell = at(r, c);
        if (cell.kind == CellKind::Houses)
          emitHouses(r, c, cell.houses);
        else if (cell.kind == CellKind::Park)
          emitPark(r, c);
      }
    return finish();
  }

 private:
  // ---- the grid -----------------------------------------------------------------------

  [[nodiscard]] const Cell& at(int r, int c) const { return cells_[std::size_t(r) * cols_ + c]; }
  [[nodiscard]] bool used(int r, int c) const
  {
    return r >= 0 && r < rows_ && c >= 0 && c < cols_ && at(r, c).kind != CellKind::None;
  }
  [[nodiscard]] bool riverRow(int r) const { return r < rows_ && at(r, 0).kind == CellKind::River; }
  //! Centre lines of vertical street c and horizontal street r.
  [[nodiscard]] static double x(double c) { return kSampleOriginX + c * kSampleBlockPitchX; }
  [[nodiscard]] static double y(double r) { return kSampleOriginY + r * kSampleBlockPitchY; }

  //! Lays out the cells row by row until every building has a block: a column count that
  //! makes the town about square, rivers every kRiverEvery rows (the first about three
  //! fifths down a small town), parks at random, and at least one park and one river.
  void planGrid()
  {
    const double blocks = double((std::int64_t(total_) + kHousesPerBlock - 1) / kHousesPerBlock);
    const double cellsEst = blocks / (1 - kParkShare);
    cols_ = std::max(1, int(std::lround(std::sqrt(cellsEst * kSampleBlockPitchY /
                                                  kSampleBlockPitchX))));
    const int estRows = int(std::ceil(cellsEst / cols_));
    const int firstRiver = estRows < 3 ? -1 : estRows < kRiverEvery ? estRows * 3 / 5 : 25;

    int remaining = total_;
    bool park = false, river = false;
    for (int r = 0; remaining > 0; ++r) {
      const bool isRiver = firstRiver >= 0 && r >= firstRiver && (r - firstRiver) % kRiverEvery == 0;
      for (int c = 0; c < cols_; ++c) {
        Cell cell;
        if (isRiver) {
          cell.kind = CellKind::River;
        } else if (remaining > 0) {
          if (plan_.chance(kParkShare)) {
            cell.kind = CellKind::Park;
          } else {
            cell.kind = CellKind::Houses;
            cell.houses = std::min(kHousesPerBlock, remaining);
            remaining -= cell.houses;
          }
        }
        park = park || cell.kind == CellKind::Park;
        river = river || isRiver;
        cells_.push_back(cell);
      }
    }
    if (!park) {
      auto free = std::find_if(cells_.end() - cols_, cells_.end(),
                               [](const Cell& cell) { return cell.kind == CellKind::None; });
      if (free == cells_.end()) {
        cells_.resize(cells_.size() + std::size_t(cols_));
        free = cells_.end() - cols_;
      }
      free->kind = CellKind::Park;
    }
    if (!river)
      cells_.resize(cells_.size() + std::size_t(cols_), Cell{CellKind::River, 0});
    rows_ = int(cells_.size() / std::size_t(cols_));
  }

  // ---- streets and their names --------------------------------------------------------

  //! Horizontal street r (along the top of block row r) and vertical street c share one
  //! sequence of names, interleaved so that both directions get every kind of name.
  [[nodiscard]] static int horizontal(int r) { return 2 * r; }
  [[nodiscard]] static int vertical(int c) { return 2 * c + 1; }

  void shuffleNames()
  {
    order_.resize(kStreetNames.size());
    for (std::size_t i = 0; i < order_.size(); ++i)
      order_[i] = int(i);
    for (std::size_t i = order_.size() - 1; i > 0; --i)
      std::swap(order_[i], order_[std::size_t(rng_.below(int(i + 1)))]);
    const std::size_t streets = std::size_t(2 * std::max(rows_, cols_) + 2);
    names_.resize(streets);
    codes_.assign(streets, -2);
  }

  [[nodiscard]] const StreetNameEntry& entry(int street) const
  {
    return kStreetNames[std::size_t(order_[std::size_t(street) % order_.size()])];
  }

  //! The street's name as signs show it: the base name, from the second round of names on
  //! with an ordinal in front ("2-я Садовая улица", "3-й Речной переулок").
  const AnsiString& name(int street)
  {
    AnsiString& n = names_[std::size_t(street)];
    if (n.empty()) {
      const StreetNameEntry& e = entry(street);
      const std::size_t round = std::size_t(street) / order_.size();
      std::string utf8;
      if (round > 0) {
        static constexpr std::array<std::string_view, 3> kEnding{"-я ", "-й ", "-е "};
        utf8 = std::to_string(round + 1);
        utf8 += kEnding[std::size_t(e.gender)];
      }
      utf8 += e.utf8;
      n = FromUtf8(utf8);
    }
    return n;
  }

  //! The street's directory code, adding it (upper-cased, as the directory keeps names) on
  //! first use.
  SmallInt code(int street)
  {
    Integer& c = codes_[std::size_t(street)];
    if (c == -2)
      c = directory_.GetStreetKod(name(street), lastCodeStreet_);
    return SmallInt(c);
  }

  //! A vertical street crosses a river only on a bridge: every fourth one, and the first
  //! one in a town too narrow for that.
  [[nodiscard]] bool bridge(int c) const { return c % 4 == 2 || (cols_ < 2 && c == 0); }

  //! Every edge of a used block is a street segment: one line object of two vertices.
  //! Every third segment of a street on land carries its name, centred on the segment (a
  //! street of a single segment is named there); vertical names read upwards (Angle 900).
  void emitStreets()
  {
    std::vector<Segment> segments;  // reused for every street
    for (int r = 0; r <= rows_; ++r) {
      segments.clear();
      for (int c = 0; c < cols_; ++c)
        if (used(r, c) || used(r - 1, c))
          segments.push_back({x(c), y(r), x(c + 1), y(r), false});
      emitStreet(horizontal(r), segments);
    }
    for (int c = 0; c <= cols_; ++c) {
      segments.clear();
      for (int r = 0; r < rows_; ++r) {
        if (!used(r, c) && !used(r, c - 1))
          continue;
        if (riverRow(r) && !bridge(c))
          continue;
        segments.push_back({x(c), y(r), x(c), y(r + 1), riverRow(r)});
      }
      emitStreet(vertical(c), segments);
    }
  }

  void emitStreet(int street, std::span<const Segment> segments)
  {
    if (segments.empty())
      return;
    code(street);  // every street enters the directory, whether or not a house uses it
    const StreetNameEntry& e = entry(street);
    const TQELMapPen pen{kStreetColor, kPenSolid, e.width, 0};
    const TQELMapBrush brush{kStreetColor, kBrushClear};
    const auto onLand = std::count_if(segments.begin(), segments.end(),
                                      [](const Segment& s) { return !s.bridge; });
    int k = 0;  // segments on land so far
    for (const Segment& s : segments) {
      const std::array<TQELMapPixel, 2> ends{
          {{Single(s.x0), Single(s.y0)}, {Single(s.x1), Single(s.y1)}}};
      add(vertexObject(okLine, kCatStreet, s.bridge ? kPlaneBridge : kPlaneStreet, pen, brush,
                       ends));
      if (s.bridge)
        continue;
      if (const int j = k++; j % 3 != 1 && onLand != 1)
        continue;
      // Sizes are map units; a label is drawn once it is 7 pixels high (Scale 70 to 78).
      const int size = e.width >= 20 ? 10 : 9;
      const double w = double(name(street).size()) * size * kLabelAdvance;
      const double h = size * kLabelHeight;
      const double mx = (s.x0 + s.x1) / 2, my = (s.y0 + s.y1) / 2;
      const bool upright = s.x0 == s.x1;
      TQELMapText text;
      text.X = Single(upright ? mx - h / 2 : mx - w / 2);
      text.Y = Single(upright ? my + w / 2 : my - h / 2);
      text.Angle = upright ? 900 : 0;
      text.Font = 0;
      text.Size = size;
      text.Text = name(street);
      add(textObject(kCatStreet, kPlaneLabel, kStreetTextColor, text));
    }
  }

  // ---- districts and rivers -----------------------------------------------------------

  //! Districts of about kDistrictBlocks × kDistrictBlocks blocks, each a dashed outline on the
  //! pavement just inside its boundary streets, around the blocks it uses, and its name.
  void emitDistricts()
  {
    // The last district of a row or column takes the remainder, so none is a sliver.
    const int across = std::max(1, (cols_ + kDistrictBlocks / 2) / kDistrictBlocks);
    const int down = std::max(1, (rows_ + kDistrictBlocks / 2) / kDistrictBlocks);
    auto firstRow = [&](int dr) { return dr == down ? rows_ : dr * kDistrictBlocks; };
    auto firstCol = [&](int dc) { return dc == across ? cols_ : dc * kDistrictBlocks; };
    const int centre = std::min(down - 1, rows_ / 2 / kDistrictBlocks) * across +
                       std::min(across - 1, cols_ / 2 / kDistrictBlocks);
    int nextName = 1;
    struct Band {
      int r0, r1, a, b;  // rows r0 … r1 use the columns a … b
    };
    std::vector<Band> bands;
    std::vector<TQELMapPixel> outline;
    for (int d = 0; d < across * down; ++d) {
      const int dr = d / across, dc = d % across;
      bands.clear();
      for (int r = firstRow(dr); r < firstRow(dr + 1); ++r) {
        int a = -1, b = -1;
        for (int c = firstCol(dc); c < firstCol(dc + 1); ++c)
          if (used(r, c)) {
            a = a < 0 ? c : a;
            b = c;
          }
        if (a < 0)
          continue;  // rows fill from the west, so only the town's last rows can be empty
        if (!bands.empty() && bands.back().a == a && bands.back().b == b && bands.back().r1 == r - 1)
          bands.back().r1 = r;
        else
          bands.push_back({r, r, a, b});
      }
      if (bands.empty())
        continue;
      districtOutline(bands, outline);
      add(vertexObject(okPolygon, kCatDistrict, kPlaneDistrict, {kDistrictColor, kPenDash, 3, 0},
                       {kDistrictColor, kBrushClear}, outline));

      AnsiString label;
      if (d == centre)
        label = FromUtf8(kDistrictNames[0]);
      else if (nextName < int(kDistrictNames.size()))
        label = FromUtf8(kDistrictNames[std::size_t(nextName++)]);
      else
        label = FromUtf8("Микрорайон №") + IntToStr(nextName++ - int(kDistrictNames.size()) + 1);
      // Centred on the middle block, whose courtyard leaves it readable.
      const int row = (bands.front().r0 + bands.back().r1) / 2;
      const Band& mid = *std::find_if(bands.begin(), bands.end(),
                                      [&](const Band& band) { return band.r1 >= row; });
      const int col = (mid.a + mid.b) / 2;
      constexpr int size = 24;
      TQELMapText text;
      text.X = Single(x(col + 0.5) - double(label.size()) * size * kLabelAdvance / 2);
      text.Y = Single(y(row + 0.5) - size * kLabelHeight / 2);
      text.Font = 1;
      text.Size = size;
      text.Text = label;
      add(textObject(kCatDistrict, kPlaneDistrictLabel, kDistrictColor, text));
    }
  }

  //! The outline of bands of rows stacked from north to south, kept `inset` inside the
  //! streets around them: down the eastern side, then up the western one. Where two bands
  //! differ in width, the step runs along the street between them on the side of the wider
  //! band.
  template <typename Bands>
  static void districtOutline(const Bands& bands, std::vector<TQELMapPixel>& out)
  {
    constexpr double inset = 10;
    out.clear();
    auto put = [&](double px, double py) { out.push_back({Single(px), Single(py)}); };
    put(x(bands.front().b + 1) - inset, y(bands.front().r0) + inset);
    for (std::size_t k = 0; k + 1 < bands.size(); ++k) {
      const double step = y(bands[k].r1 + 1);
      const double yy = bands[k + 1].b < bands[k].b ? step - inset : step + inset;
      put(x(bands[k].b + 1) - inset, yy);
      put(x(bands[k + 1].b + 1) - inset, yy);
    }
    put(x(bands.back().b + 1) - inset, y(bands.back().r1 + 1) - inset);
    put(x(bands.back().a) + inset, y(bands.back().r1 + 1) - inset);
    for (std::size_t k = bands.size() - 1; k > 0; --k) {
      const double step = y(bands[k - 1].r1 + 1);
      const double yy = bands[k].a > bands[k - 1].a ? step - inset : step + inset;
      put(x(bands[k].a) + inset, yy);
      put(x(bands[k - 1].a) + inset, yy);
    }
    put(x(bands.front().a) + inset, y(bands.front().r0) + inset);
  }

  //! Each river row holds one river meandering between its embankments, from 180 units
  //! west of the town to 180 units east of it: Bezier curves of kRiverNodesPerCurve
  //! segments through nodes kRiverStep apart, with level tangents at every node, so that
  //! consecutive curves join smoothly. Each curve carries the river's name.
  void emitRivers()
  {
    std::vector<TQELMapPixel> points;  // reused for every curve
    int river = 0;
    for (int r = 0; r < rows_; ++r) {
      if (!riverRow(r))
        continue;
      const AnsiString riverName = FromUtf8(kRiverNames[std::size_t(river++) % kRiverNames.size()]);
      const double mid = y(r + 0.5);
      const double west = x(0) - 180, east = x(cols_) + 180;
      const int nodes = int(std::ceil((east - west) / kRiverStep));
      double prevY = mid + rng_.range(-28, 28);
      for (int first = 0; first < nodes; first += kRiverNodesPerCurve) {
        points.clear();
        const int last = std::min(nodes, first + kRiverNodesPerCurve);
        double px = west + first * kRiverStep, py = prevY;
        points.push_back({Single(px), Single(py)});
        for (int n = first + 1; n <= last; ++n) {
          const double nx = west + n * kRiverStep, ny = mid + rng_.range(-28, 28);
          points.push_back({Single(px + kRiverStep / 3), Single(py)});
          points.push_back({Single(nx - kRiverStep / 3), Single(ny)});
          points.push_back({Single(nx), Single(ny)});
          px = nx, py = ny;
        }
        prevY = py;
        add(vertexObject(okBezier, kCatWater, kPlaneRiver, {kRiverColor, kPenSolid, 36, 0},
                         {kRiverColor, kBrushClear}, points));
        TQELMapText text;  // on the curve's second node, where the water surely is
        text.X = Single(west + (first + 1) * kRiverStep);
        text.Y = Single(double(points[std::min<std::size_t>(3, points.size() - 1)].Y) -
                        14 * kLabelHeight / 2);
        text.Font = 1;
        text.Size = 14;
        text.Text = riverName;
        add(textObject(kCatWater, kPlaneLabel, kRiverTextColor, text));
      }
    }
  }

  // ---- blocks -------------------------------------------------------------------------

  //! The frame of side s of block (r, c): 0 top (west to east), 1 right (north to south),
  //! 2 bottom (east to west), 3 left (south to north), so the ring runs clockwise. Each
  //! starts at a corner of the building area; returns the side's length.
  [[nodiscard]] static double frame(int r, int c, int s, SideFrame& f)
  {
    const double L = x(c) + kFrontage, T = y(r) + kFrontage;
    const double R = x(c + 1) - kFrontage, B = y(r + 1) - kFrontage;
    switch (s) {
      case 0: f = {L, T, 1, 0, 0, 1}; return R - L;
      case 1: f = {R, T, 0, 1, -1, 0}; return B - T;
      case 2: f = {R, B, -1, 0, 0, -1}; return R - L;
      default: f = {L, B, 0, -1, 1, 0}; return B - T;
    }
  }

  void emitHouses(int r, int c, int count)
  {
    // Brick and concrete in the centre, more and more wooden houses towards the edge.
    const double dx = (c + 0.5) / cols_ - 0.5, dy = (r + 0.5) / rows_ - 0.5;
    const double t = std::sqrt((dx * dx + dy * dy) * 2);
    const double woodShare = 0.05 + 0.55 * t * t;

    const bool grouped = count >= 2 && rng_.chance(1.0 / 3);
    SharedRef<TQelMapList> members;
    TQELMapObjectMem group;
    if (grouped) {
      members = MakeShared<TQelMapList>();
      members->reserve(count);
      group.Kode = kode_++;  // a group's identifier precedes its members'
    }
    TQelMapList& target = grouped ? *members : objects_;
    const Integer firstHouse = target.Count();

    int made = 0;
    for (int s = 0; s < 4 && made < count; ++s) {
      SideFrame f{};
      const double len = frame(r, c, s, f);
      const bool longSide = s % 2 == 0;
      const int places = longSide ? kLongPlaces : kShortPlaces;
      const double from = longSide ? 0 : kCornerReach;
      const double step = (len - (longSide ? 0 : 2 * kCornerReach)) / places;
      for (int i = 0; i < places && made < count; ++i, ++made) {
        const bool cornerLeft = longSide && i == 0, cornerRight = longSide && i == places - 1;
        const double u0 = from + i * step + (cornerLeft ? 0 : rng_.range(1.5, 3));
        const double u1 = from + (i + 1) * step - (cornerRight ? 0 : rng_.range(1.5, 3));
        house(target, f, s, i, u0, u1, r, c, woodShare);
      }
    }

    if (grouped) {
      // The block as one group; its box is computed after its members'.
      group.Tag = okGroup;
      group.Typ = kCatBlock;
      group.Ploskost = kPlaneHouse;
      group.Pen = {0, kPenSolid, 0, 0};
      group.Brush = {0, kBrushClear};
      group.Count = members->Count();
      group.Members = members;
      finish(group);
      objects_.AddObjectMem(group);
    }
    if (rng_.chance(0.3)) {
      const Integer i = firstHouse + rng_.below(target.Count() - firstHouse);
      const TQELMapObjectMem& h = target[i];
      note((h.X + h.X2) / 2, (h.Y + h.Y2) / 2, rng_.below(int(kNotes.size())));
    }

    const int street = horizontal(r);
    const Integer width = entry(street).width;
    if (width <= 12 && rng_.chance(0.2)) {
      // A row of trees on the pavement along the block's northern street.
      std::vector<TQELMapPixel>& trees = points_;
      trees.clear();
      const double ty = y(r) + width / 2.0 + 4;
      for (double tx = x(c) + kFrontage + 4; tx <= x(c + 1) - kFrontage - 4; tx += 12)
        trees.push_back({Single(tx), Single(ty)});
      add(vertexObject(okPixel, kCatParks, kPlaneTrees, {kTreeColor, kPenSolid, 4, 0},
                       {kTreeColor, kBrushSolid}, trees));
    }
  }

  //! One building in [u0, u1] along side `side` of block (r, c): a rectangle behind the
  //! building line; corner houses may turn the corner as an L, and some others have a wing
  //! at the back. Wings stay clear of the neighbouring sides' buildings.
  void house(TQelMapList& target, const SideFrame& f, int side, int i, double u0, double u1,
             int r, int c, double woodShare)
  {
    const bool longSide = side % 2 == 0;
    const bool cornerLeft = longSide && i == 0, cornerRight = longSide && i == kLongPlaces - 1;
    const double d = longSide ? rng_.range(14, 22) : rng_.range(13, 19);
    const double reach = longSide ? kCornerReach - 2 : kCornerReach;  // deepest any part goes
    std::array<TQELMapPixel, 6> shape{};
    int n = 4;
    if ((cornerLeft || cornerRight) && rng_.chance(0.5)) {
      const double arm = rng_.range(12, 16);
      if (cornerLeft)
        shape = {f.at(u0, 0), f.at(u1, 0), f.at(u1, d), f.at(u0 + arm, d), f.at(u0 + arm, reach),
                 f.at(u0, reach)};
      else
        shape = {f.at(u0, 0), f.at(u1, 0), f.at(u1, reach), f.at(u1 - arm, reach),
                 f.at(u1 - arm, d), f.at(u0, d)};
      n = 6;
    } else if (!cornerLeft && !cornerRight && reach - d >= 5 && rng_.chance(0.25)) {
      const double wing = (u1 - u0) * rng_.range(0.35, 0.55);
      const double back = d + rng_.range(5, reach - d);
      if (rng_.chance(0.5))
        shape = {f.at(u0, 0), f.at(u1, 0), f.at(u1, back), f.at(u1 - wing, back),
                 f.at(u1 - wing, d), f.at(u0, d)};
      else
        shape = {f.at(u0, 0), f.at(u1, 0), f.at(u1, d), f.at(u0 + wing, d),
                 f.at(u0 + wing, back), f.at(u0, back)};
      n = 6;
    } else {
      shape[0] = f.at(u0, 0), shape[1] = f.at(u1, 0), shape[2] = f.at(u1, d), shape[3] = f.at(u0, d);
    }

    const bool wooden = rng_.chance(woodShare);
    TQELMapObjectMem obj =
        vertexObject(okPolygon, wooden ? kCatWood : kCatBrick, kPlaneHouse,
                     {wooden ? kWoodPen : kBrickPen, kPenSolid, 0, 0},
                     {wooden ? kWoodFill : kBrickFill, kBrushSolid},
                     std::span<const TQELMapPixel>(shape.data(), std::size_t(n)));

    auto adres = MakeShared<TQELMapAdres>();
    const AddressSlot main = mainSlot(r, c, side, i);
    adres->Ulica = code(main.street);
    // A lettered number repeats the previous position's, which must lie in the same block.
    const bool mayLetter = longSide ? !(cornerLeft || cornerRight) : main.k % kShortPositions >= 2;
    adres->Dom = number(main, mayLetter && rng_.chance(0.05));
    if (cornerLeft || cornerRight) {
      if (rng_.chance(0.6)) {
        const AddressSlot second = crossSlot(r, c, side, i);
        adres->Ulica1 = code(second.street);
        adres->Dom1 = number(second, false);
      }
    }
    obj.Adres = true;
    obj.AdresData = std::move(adres);
    target.AddObjectMem(obj);
  }

  // House numbers: odd on the north and west sides of a street, even on the south and
  // east sides, rising eastwards and southwards; a block takes kLongPlaces positions along
  // its northern and southern streets and kShortPositions along its western and eastern.

  //! The address a building in slot i of side `side` of block (r, c) faces.
  [[nodiscard]] static AddressSlot mainSlot(int r, int c, int side, int i)
  {
    switch (side) {
      case 0: return {horizontal(r), c * kLongPlaces + i, false};
      case 1: return {vertical(c + 1), r * kShortPositions + 1 + i, true};
      case 2: return {horizontal(r + 1), c * kLongPlaces + kLongPlaces - 1 - i, true};
      default: return {vertical(c), r * kShortPositions + kShortPlaces - i, false};
    }
  }
  //! The cross-street address of a corner building (the first or last slot of a long side).
  [[nodiscard]] static AddressSlot crossSlot(int r, int c, int side, int i)
  {
    const bool west = (side == 0) == (i == 0);  // the corner lies on the block's west side
    const int k = r * kShortPositions + (side == 0 ? 0 : kShortPositions - 1);
    return west ? AddressSlot{vertical(c), k, false} : AddressSlot{vertical(c + 1), k, true};
  }
  //! The number at the slot; with `letter`, a house that took its western or northern
  //! neighbour's number ("12А"). The letter is a capital, as the address search upper-cases
  //! the number it looks for and would never find "12а".
  [[nodiscard]] static AnsiString number(const AddressSlot& slot, bool letter)
  {
    const int k = letter ? slot.k - 1 : slot.k;
    AnsiString s = IntToStr(2 * std::int64_t(k) + (slot.odd ? 1 : 2));
    if (letter)
      s += FromUtf8("А");
    return s;
  }

  //! A park fills its block: a green polygon with cut corners, often a pond (an ellipse
  //! turned by a multiple of 15 degrees), a cluster of trees around it and sometimes a
  //! note.
  void emitPark(int r, int c)
  {
    const double L = x(c) + kFrontage - 4, T = y(r) + kFrontage - 4;
    const double R = x(c + 1) - kFrontage + 4, B = y(r + 1) - kFrontage + 4;
    constexpr double cut = 8;
    const std::array<TQELMapPixel, 8> area{{
        {Single(L + cut), Single(T)}, {Single(R - cut), Single(T)},
        {Single(R), Single(T + cut)}, {Single(R), Single(B - cut)},
        {Single(R - cut), Single(B)}, {Single(L + cut), Single(B)},
        {Single(L), Single(B - cut)}, {Single(L), Single(T + cut)},
    }};
    add(vertexObject(okPolygon, kCatParks, kPlanePark, {kParkPen, kPenSolid, 0, 0},
                     {kParkFill, kBrushSolid}, area));

    double pondX = 0, pondY = 0, pondR = -1000;
    if (rng_.chance(0.6)) {
      const double a = rng_.range(22, 34), b = rng_.range(12, 20);
      pondX = rng_.range(L + 45, R - 45), pondY = rng_.range(T + 45, B - 45), pondR = a + 5;
      const auto& turn = kTurns[std::size_t(rng_.below(int(kTurns.size())))];
      const double ux = a * turn[0], uy = -a * turn[1];  // the long axis, turned on screen
      const double vx = b * turn[1], vy = b * turn[0];
      const std::array<TQELMapPixel, 4> corners{{
          {Single(pondX - ux - vx), Single(pondY - uy - vy)},
          {Single(pondX + ux - vx), Single(pondY + uy - vy)},
          {Single(pondX + ux + vx), Single(pondY + uy + vy)},
          {Single(pondX - ux + vx), Single(pondY - uy + vy)},
      }};
      add(vertexObject(okEllipse, kCatWater, kPlanePond, {kWaterPen, kPenSolid, 1, 0},
                       {kWaterFill, kBrushSolid}, corners));
    }

    std::vector<TQELMapPixel>& trees = points_;
    trees.clear();
    const int wanted = 24 + rng_.below(17);
    for (int t = 0; t < wanted; ++t) {
      const double tx = rng_.range(L + 8, R - 8), ty = rng_.range(T + 8, B - 8);
      if ((tx - pondX) * (tx - pondX) + (ty - pondY) * (ty - pondY) < pondR * pondR)
        continue;  // not in the pond
      trees.push_back({Single(tx), Single(ty)});
    }
    if (!trees.empty())
      add(vertexObject(okPixel, kCatParks, kPlaneTrees, {kTreeColor, kPenSolid, 6, 0},
                       {kTreeColor, kBrushSolid}, trees));
    if (rng_.chance(0.5))
      note((L + R) / 2, T + 20, kParkNotes[std::size_t(rng_.below(int(kParkNotes.size())))]);
  }

  //! A note with picture `pic` of the built-in library at (px, py).
  void note(double px, double py, int pic)
  {
    const NoteEntry& e = kNotes[std::size_t(pic)];
    TQELMapZametka z;
    z.X = Single(px);
    z.Y = Single(py);
    z.NameLib = "Default";
    z.NamePic = IntToStr(pic);
    z.Text = FromUtf8(e.utf8);
    if (e.numbered)
      z.Text += FromUtf8(" №") + IntToStr(1 + rng_.below(40));
    TQELMapObjectMem obj;
    obj.Kode = kode_++;
    obj.Tag = okZametka;
    obj.Typ = e.category;
    obj.Ploskost = kPlaneNote;
    DetailPutZametka(obj, z, false);
    finish(obj);
    add(obj);
  }

  // ---- records ------------------------------------------------------------------------

  [[nodiscard]] TQELMapObjectMem vertexObject(Byte tag, Integer typ, Integer plane,
                                              const TQELMapPen& pen, const TQELMapBrush& brush,
                                              std::span<const TQELMapPixel> vertices)
  {
    TQELMapObjectMem obj;
    obj.Kode = kode_++;
    obj.Tag = tag;
    obj.Typ = typ;
    obj.Ploskost = plane;
    obj.Pen = pen;
    obj.Brush = brush;
    obj.Count = Integer(vertices.size());
    obj.Detail = MakeDetail(vertices.size() * sizeof(TQELMapPixel));
    for (std::size_t i = 0; i < vertices.size(); ++i)
      obj.setVertex(Integer(i), vertices[i]);
    finish(obj);
    return obj;
  }

  //! A text label; its brush is clear, so the text is written over what lies below.
  [[nodiscard]] TQELMapObjectMem textObject(Integer typ, Integer plane, TColor color,
                                            const TQELMapText& text)
  {
    TQELMapObjectMem obj;
    obj.Kode = kode_++;
    obj.Tag = okText;
    obj.Typ = typ;
    obj.Ploskost = plane;
    obj.Pen = {color, kPenSolid, 0, 0};
    obj.Brush = {0x00FFFFFF, kBrushClear};
    DetailPutText(obj, text, false);
    finish(obj);
    return obj;
  }

  //! The box, measured as the map measures it, and the centre on the box's centre.
  void finish(TQELMapObjectMem& obj)
  {
    RaschetMapObject(obj, canvas_, fonts_);
    obj.CentreX = Single((double(obj.X) + obj.X2) / 2);
    obj.CentreY = Single((double(obj.Y) + obj.Y2) / 2);
  }

  void add(const TQELMapObjectMem& obj) { objects_.AddObjectMem(obj); }

  MapFileContent finish()
  {
    MapFileContent out;
    TQelMapHeader& h = out.header;
    h.Sig = "Korvane map";
    h.Ver = kMapFileVersion;
    h.Name = FromUtf8("Образцовск");
    h.CreatedBy = "Korvane sample";
    h.Mashtab = 2000;
    h.Data = 45292.0;  // 1 January 2024: a fixed date keeps the bytes reproducible
    h.Count = objects_.Count();
    h.LastCode = kode_;
    h.Scale = 100;
    // At Scale 100 a map unit is a pixel: centre a 1024 × 768 window on the town.
    h.XWind = Single((x(0) + x(cols_)) / 2 - 512);
    h.YWind = Single((y(0) + y(rows_)) / 2 - 384);
    h.StreetCount = directory_.count();
    h.LastCodeStreet = lastCodeStreet_;
    out.streets = directory_.records();
    out.objects = std::move(objects_);
    return out;
  }

  const int total_;
  SplitMix64 plan_;  // the grid's layout
  SplitMix64 rng_;   // everything placed in it
  TBitmap measure_;  // text labels are measured on its canvas
  TCanvas* canvas_ = nullptr;
  TextMeasureFonts fonts_;

  int cols_ = 0, rows_ = 0;
  std::vector<Cell> cells_;
  std::vector<int> order_;         // street names in the order streets take them
  std::vector<AnsiString> names_;  // by street index, filled on first use
  std::vector<Integer> codes_;     // by street index, -2 until first use
  StreetDirectory directory_;
  Integer lastCodeStreet_ = 0;
  Integer kode_ = 1;
  TQelMapList objects_;
  std::vector<TQELMapPixel> points_;  // vertices of tree rows and clusters
};

}  // namespace

MapFileContent MakeSampleTown(const SampleTownOptions& options)
{
  return TownBuilder(options).build();
}

}  // namespace korvane
