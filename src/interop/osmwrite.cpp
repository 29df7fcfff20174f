// WriteMapAsOsm: a map in metre units written as OpenStreetMap XML, the inverse of what the
// importer reads, for tests and benchmarks.
#include <cmath>
#include <string>
#include <unordered_map>
#include <vector>

#include <QSaveFile>

#include "interop/osmimport.h"
#include "interop/osmstyle.h"
#include "interop/projection.h"

namespace korvane {

namespace {

// Converts the map's text to UTF-8, then replaces the five characters XML reserves, so the name
// A&B comes out as A&amp;B. Control bytes below 0x20 other than tab are dropped, line breaks
// included.
std::string escaped(const AnsiString& ansi)
{
  const std::string utf8 = AnsiToUtf8(ansi);
  std::string out;
  out.reserve(utf8.size());
  for (const char c : utf8) {
    switch (c) {
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '&': out += "&amp;"; break;
      case '"': out += "&quot;"; break;
      case '\'': out += "&apos;"; break;
      default:
        // The cast matters where char is signed: the bytes of a Cyrillic letter in UTF-8 are 0x80
        // and above, would compare as negative and be lost.
        if (static_cast<unsigned char>(c) >= 0x20 || c == '\t')
          out.push_back(c);
    }
  }
  return out;
}

// Makes one pass over the map. The constructor indexes the labels that give lines their names,
// then write() walks the objects, sending nodes to out_ and ways to ways_. It keeps a reference to
// the map, which must outlive it.
class OsmXmlWriter {
 public:
  OsmXmlWriter(const MapFileContent& map, double lon0, double lat0)
      : map_(map), projection_(LocalProjection::around(lon0, lat0, 0, 0))
  {
    // emplace keeps the first name when a street code occurs twice; the same holds for two labels
    // on one coordinate below.
    for (const MapStreet& s : map.streets)
      streets_.emplace(s.Code, s.Name);
    // A straight street of the sample town is named by the label centred on it: level
    // labels name the east-west street at their centre's y, upright ones the north-south
    // street at their centre's x.
    for (const TQELMapObjectMem& o : map.objects) {
      if (o.Tag != okText || (o.Typ != 1 && o.Typ != 16))
        continue;
      TQELMapText t;
      DetailGetText(o, t);
      if (o.Typ == 16) {  // a river's name, on its curve
        riverLabels_.push_back({t.X, t.Y, t.Text});
        continue;
      }
      // The label's box centre, rounded to a whole unit so that it can serve as a hash key;
      // streetName() looks it up by the line's own coordinate.
      const long long cx = std::llround((double(o.X) + o.X2) / 2);
      const long long cy = std::llround((double(o.Y) + o.Y2) / 2);
      if (t.Angle == 0)
        eastWest_.emplace(cy, t.Text);
      else if (t.Angle == 900)
        northSouth_.emplace(cx, t.Text);
    }
  }

  // Meant for one call per writer, since ways_ and the id counters are not reset.
  void write(QSaveFile& file)
  {
    file_ = &file;
    out_ = "<?xml version='1.0' encoding='UTF-8'?>\n"
           "<osm version=\"0.6\" generator=\"korvane sample\">\n";
    writeList(map_.objects);
    // Nodes were written first by each way; OSM files list nodes before ways, so the ways
    // were kept aside and follow here.
    out_ += ways_;
    out_ += "</osm>\n";
    flush(true);
  }

 private:
  // Hands the pending text to the file once it reaches 1 MiB, or whatever there is when all is
  // set. A short write throws, so the caller never reaches commit().
  void flush(bool all)
  {
    if (!all && out_.size() < (1u << 20))
      return;
    if (file_->write(out_.data(), qint64(out_.size())) != qint64(out_.size()))
      throw EWriteError("Cannot write \"" + file_->fileName().toStdString() + "\": " +
                        file_->errorString().toStdString());
    out_.clear();
  }

  // Appends one node at map position (x, y) to out_ and returns its id for the way that refers to
  // it. tags must be finished lines from tag(). Seven decimals of a degree resolve to about a
  // centimetre.
  long long node(double x, double y, const std::string& tags = {})
  {
    const LonLat p = projection_.toLonLat({x, y});
    const long long id = nextNode_++;
    out_ += "  <node id=\"" + std::to_string(id) + "\" version=\"1\" lat=\"" +
            QString::number(p.lat, 'f', 7).toStdString() + "\" lon=\"" +
            QString::number(p.lon, 'f', 7).toStdString() + "\"";
    if (tags.empty()) {
      out_ += "/>\n";
    } else {
      out_ += ">\n" + tags + "  </node>\n";
    }
    return id;
  }

  // v goes in as it is, so text from the map must have passed through escaped() first.
  static std::string tag(std::string_view k, const std::string& v)
  {
    return "    <tag k=\"" + std::string(k) + "\" v=\"" + v + "\"/>\n";
  }

  // Writes each vertex as a node of its own and collects the references in ways_. A closed way
  // repeats its first node at the end: a triangle with nodes 5, 6, 7 refers to 5, 6, 7, 5.
  void way(const TQELMapObjectMem& o, bool closed, const std::string& tags)
  {
    const Integer n = o.vertexCount();
    // Returns before a way id is taken or a node is written, so such an object leaves no trace in
    // the output.
    if (n < 2)
      return;
    std::string w = "  <way id=\"" + std::to_string(nextWay_++) + "\" version=\"1\">\n";
    long long first = 0;
    for (Integer i = 0; i < n; ++i) {
      const TQELMapPixel p = o.vertex(i);
      const long long id = node(p.X, p.Y);
      first = i == 0 ? id : first;
      w += "    <nd ref=\"" + std::to_string(id) + "\"/>\n";
    }
    if (closed)
      w += "    <nd ref=\"" + std::to_string(first) + "\"/>\n";
    w += tags + "  </way>\n";
    ways_ += w;
  }

  // The escaped street name, or an empty string for an unknown code, which the caller takes as a
  // sign to leave the address tags out.
  std::string street(SmallInt code) const
  {
    const auto it = streets_.find(code);
    return it == streets_.end() ? std::string() : escaped(it->second);
  }

  // Writes the objects in list order. A group yields no element itself: its members are written by
  // recursion as if they stood in the list. Kinds without a branch here are skipped.
  void writeList(const TQelMapList& list)
  {
    for (const TQELMapObjectMem& o : list) {
      // Flushing between objects keeps out_ near 1 MiB however many nodes the map has.
      flush(false);
      if (o.Tag == okGroup) {
        if (o.Members)
          writeList(*o.Members);
        continue;
      }
      if (o.Tag == okPolygon && (o.Typ == 13 || o.Typ == 14)) {
        // Both tags are needed to tell wood from other buildings, because the style table tries
        // building:material=wood before the general building rule.
        std::string tags = o.Typ == 14 ? tag("building", "house") + tag("building:material", "wood")
                                       : tag("building", "yes");
        if (o.AdresData) {
          const TQELMapAdres& a = *o.AdresData;
          if (const std::string s = street(a.Ulica); !s.empty())
            tags += tag("addr:street", s) + tag("addr:housenumber", escaped(a.Dom));
          // A code of -1 means there is no second address.
          if (const std::string s = street(a.Ulica1); a.Ulica1 >= 0 && !s.empty())
            tags += tag("addr:street2", s) + tag("addr:housenumber2", escaped(a.Dom1));
        }
        way(o, true, tags);
      } else if (o.Tag == okPolygon && o.Typ == 10) {
        way(o, true, tag("leisure", "park"));
      } else if (o.Tag == okPolygon && o.Typ == 16) {
        way(o, true, tag("natural", "water"));
      } else if (o.Tag == okLine && o.Typ == 1) {
        const std::string name = streetName(o);
        // The pen width alone decides the class: 20 gives primary, 19 residential.
        way(o, false, tag("highway", o.Pen.Width >= 20 ? "primary" : "residential") +
                          (name.empty() ? std::string() : tag("name", name)));
      } else if (o.Tag == okBezier && o.Typ == 16) {
        const std::string name = riverName(o);
        way(o, false, tag("waterway", "river") + (name.empty() ? std::string() : tag("name", name)));
      } else if (o.Tag == okZametka) {
        TQELMapZametka z;
        DetailGetZametka(o, z);
        Integer icon = -1;
        // A note is written only if its picture name is a number that some point rule shows. Where
        // several rules share a picture, the first one's tag is used.
        const OsmRule* rule = TryStrToInt(z.NamePic, icon) ? OsmPointRuleForIcon(icon) : nullptr;
        if (rule)
          node(z.X, z.Y, tag(rule->key, std::string(rule->value)) + tag("name", escaped(z.Text)));
      }
    }
  }

  //! The name of the straight street line o, "" when no label names it.
  std::string streetName(const TQELMapObjectMem& o) const
  {
    if (o.vertexCount() != 2)
      return {};
    const TQELMapPixel a = o.vertex(0), b = o.vertex(1);
    // Tries the rounded coordinate, then one and two units either side, since a label's centre may
    // be off the line by rounding. For a line at y = 500 and a label centred at 501 the keys 500,
    // 499 and 501 are tried, and the last one hits.
    const auto find = [](const std::unordered_map<long long, AnsiString>& names, double at) {
      for (long long d : {0LL, -1LL, 1LL, -2LL, 2LL})
        if (const auto it = names.find(std::llround(at) + d); it != names.end())
          return escaped(it->second);
      return std::string();
    };
    if (a.Y == b.Y)
      return find(eastWest_, a.Y);
    if (a.X == b.X)
      return find(northSouth_, a.X);
    return {};
  }

  //! The name of the river label nearest to one of the curve's nodes.
  std::string riverName(const TQELMapObjectMem& o) const
  {
    // Compares each label's anchor with each vertex and keeps the closest pair; on a tie the
    // earlier label stays. A label 200 units away or more names nothing.
    double best = 1e9;
    const AnsiString* name = nullptr;
    for (const RiverLabel& l : riverLabels_)
      for (Integer i = 0; i < o.vertexCount(); ++i) {
        const double d = std::hypot(double(o.vertex(i).X) - l.x, double(o.vertex(i).Y) - l.y);
        if (d < best)
          best = d, name = &l.text;
      }
    return name && best < 200 ? escaped(*name) : std::string();
  }

  struct RiverLabel {
    double x, y;
    AnsiString text;
  };
  const MapFileContent& map_;
  // Street names by rounded coordinate: centre y for eastWest_, centre x for northSouth_.
  std::unordered_map<long long, AnsiString> eastWest_, northSouth_;
  std::vector<RiverLabel> riverLabels_;
  LocalProjection projection_;
  std::unordered_map<SmallInt, AnsiString> streets_;
  QSaveFile* file_ = nullptr;
  // out_ is text waiting for the file; ways_ stays in memory until all nodes are out.
  std::string out_, ways_;
  long long nextNode_ = 1, nextWay_ = 1;
};

}  // namespace

// QSaveFile writes to a temporary file and replaces path only in commit(), so an exception on the
// way leaves an existing file as it was.
void WriteMapAsOsm(const QString& path, const MapFileContent& map, double lon0, double lat0)
{
  QSaveFile file(path);
  if (!file.open(QIODevice::WriteOnly))
    throw EFCreateError("Cannot create file \"" + path.toStdString() + "\". " +
                        file.errorString().toStdString());
  OsmXmlWriter(map, lon0, lat0).write(file);
  if (!file.commit())
    throw EWriteError("Cannot write \"" + path.toStdString() + "\": " + file.errorString().toStdString());
}

}  // namespace korvane
