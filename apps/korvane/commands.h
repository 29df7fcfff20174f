// commands: the sub-commands of the korvane command-line tool, one function each, so that the
// tool's main only picks the function by the first argument and hands it the rest.
//
//   QTextStream out(stdout), err(stderr);
//   return RunIconlibCommand(args.mid(2), out, err);   // korvane iconlib FILE …
//   return RunKorvaneTool(app.arguments().mid(1), out, err);
#pragma once

#include <QPointF>
#include <QSize>
#include <QStringList>
#include <QTextStream>

class QImage;

namespace korvane {

//! `korvane iconlib FILE|--builtin [--extract DIR]`; args are the arguments after "iconlib".
//!
//! Lists the library: its name, then one line per icon with position, name, data size,
//! transparent colour, transparency flag and width x height. With --extract, also writes each
//! icon's BMP bytes unchanged to DIR/NAME.bmp (DIR is created when missing); names that would
//! leave DIR, and names already written, are refused and reported.
//!
//! Answers 0 on success, 1 when the library cannot be read or an icon was refused or could not
//! be written, 2 for wrong arguments.
int RunIconlibCommand(const QStringList& args, QTextStream& out, QTextStream& err);

// The map commands below read FILE as the text interchange format when its first non-blank
// line is "[HEADER+]", and as a binary map file otherwise. Each answers 0 on success, 1 when
// a file cannot be read or written (one line "korvane: FILE: reason" on err) and 2 for wrong
// arguments (the command's usage on err).

//! `korvane info [--json] FILE`: the header, the street count and the object counts by kind;
//! with --json the whole map as one JSON document, written as it goes (header, streets in
//! directory order, objects with their members), floats in their shortest form that reads
//! back to the same Single.
int RunInfoCommand(const QStringList& args, QTextStream& out, QTextStream& err);

//! `korvane convert IN OUT`: writes the map in IN as OUT, chosen by OUT's extension: .txt the
//! text format in its portable form (with a warning on err counting what the format does not
//! carry), a picture extension (PictureFormatOf) the map as render draws it, anything else a
//! binary map.
int RunConvertCommand(const QStringList& args, QTextStream& out, QTextStream& err);

//! `korvane find FILE --street NAME --house H [--nearest] [--category N]`: the list position,
//! Kode and place of the first top-level object with that address; "not found" and 1 when
//! there is none. --nearest matches the street by the words of NAME.
int RunFindCommand(const QStringList& args, QTextStream& out, QTextStream& err);

//! `korvane sample OUT [--buildings N] [--seed S] [--osm]`: generates the sample town and
//! writes it, as the text format when OUT ends in .txt, else as a binary map; with --osm as
//! OpenStreetMap XML (the town's metres about 59.93 N, 30.31 E), for the importer's tests and
//! benchmarks. A picture extension is refused (2), as sample writes maps; `render` draws them.
int RunSampleCommand(const QStringList& args, QTextStream& out, QTextStream& err);

//! `korvane import-osm IN.osm|IN.osm.bz2|IN.osm.pbf OUT.map|OUT.txt [--bbox
//! minlon,minlat,maxlon,maxlat]`: the OpenStreetMap file as a map (ImportOsm), a progress line
//! on err and the import's counts on out. Nothing is written when the file cannot be read.
int RunImportOsmCommand(const QStringList& args, QTextStream& out, QTextStream& err);

//! `korvane export MAP OUT.gpkg|OUT.geojson|OUT.shp`: the map's layers through GDAL (ExportGis).
int RunExportCommand(const QStringList& args, QTextStream& out, QTextStream& err);

//! `korvane import IN.gpkg|IN.geojson|IN.shp OUT.map|OUT.txt`: GIS layers as a map (ImportGis).
int RunImportCommand(const QStringList& args, QTextStream& out, QTextStream& err);

//! The whole tool: args are the arguments after the program name.
int RunKorvaneTool(const QStringList& args, QTextStream& out, QTextStream& err);

class TKorvane;

//! How `korvane render` frames the map in its picture.
struct RenderOptions {
  enum class Framing {
    Stored,    //!< the Scale and origin the map holds (the file's stored view)
    Fit,       //!< the boxes of all objects fitted into the picture
    Explicit,  //!< `scale` percent with the window's top-left at `origin` (map units)
  };
  QSize size{1024, 768};
  Framing framing = Framing::Stored;
  int scale = 100;
  QPointF origin;
};

//! Draws the map through its own pipeline into image: the control is given the picture's
//! client size, framed, and rebuilt once (Risovan); image is a copy of its picture, exactly
//! what the window shows before the overlays. False for a size outside 1 … 16384 or above
//! the pixel limit of the usage text (about 1 GiB of pictures).
[[nodiscard]] bool RenderMapToImage(TKorvane& map, QImage& image, const RenderOptions& options);

//! The picture a path asks for by its extension (any letter case): .png, .jpg or .jpeg,
//! and the vector forms .wmf, .svg and .pdf; None for every other extension, which is no
//! picture the tool writes.
enum class PictureFormat { None, Png, Jpeg, Wmf, Svg, Pdf };
[[nodiscard]] PictureFormat PictureFormatOf(const QString& path);

//! RenderMapToImage, then the picture written to path in the format of its extension
//! (through a temporary file, so a failed write keeps an older picture): as a placeable
//! metafile, SVG or PDF of the fragment for .wmf, .svg and .pdf. Answers 0, or 1 with one
//! line on err (also for an extension that is no picture format).
int RunRenderTo(TKorvane& map, const QString& path, const RenderOptions& options, QTextStream& err);

//! `korvane render MAP OUT.png|OUT.jpg [--size WxH] [--scale S --origin X,Y | --fit]`: the map drawn as
//! the window shows it, 1024 x 768 unless --size says otherwise, framed by its stored view, by
//! the given scale and top-left origin, or fitted whole. 0, 1 for files that cannot be read or
//! written, 2 for wrong arguments.
int RunRenderCommand(const QStringList& args, QTextStream& out, QTextStream& err);

//! `korvane print MAP OUT.pdf [--whole] [--page C:R] [--layout] [--scale current|1|N]`: the
//! map printed by its printing engine into an A4 PDF with the map's printer settings (one
//! page around the stored view of a 1024 x 768 window, or the whole map on pages; the layout
//! sheet; the scale choice). 0, 1 when a file cannot be read or written or no page prints,
//! 2 for wrong arguments.
int RunPrintCommand(const QStringList& args, QTextStream& out, QTextStream& err);

}  // namespace korvane
