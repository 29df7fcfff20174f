// TKorvane: the city-map control a host places on a form. It is a thin facade: the state
// lives in small structs and subsystems held by value in the private TKorvane::Parts
// (korvane_p.h), and the methods below forward to them and perform the side effects (events
// and the two tails: viewChanged for a moved or zoomed view, dataChanged for changed map
// data). The control has a folder of its own on top of the subsystems it joins, so that the
// model, the view and the others never depend on it. Each section below names the file that
// holds its bodies:
//
//   korvane_core.cpp       construction, options, header fields, object list and index,
//                          instrument, extent, categories and filter, clearing and finding,
//                          details and geometry, events, the tails
//   korvane_file.cpp       binary map file: load, merge, save, header alone
//   korvane_text.cpp       text interchange format: export and import
//   korvane_edit.cpp       the edit buffer, navigation through the list, storing,
//                          deleting and cloning objects
//   korvane_undo.cpp       undo and redo
//   korvane_transform.cpp  moving, scaling, resizing and rotating an object
//   korvane_view.cpp       viewport: scale, origin, transforms, client size
//   korvane_paint.cpp      painting: settings, preparation, rebuilds, window paint
//   korvane_hittest.cpp    hit testing
//   korvane_selection.cpp  selection, grouping, z-order, alignment, the map-wide transform
//   korvane_overlays.cpp   measuring, region, lens and find feedback, blinking,
//                          the window overlays
//   korvane_handles.cpp    focus handles, cursors, edge scrolling, wheel zoom
//   korvane_streets.cpp    street directory and address search
//   korvane_icons.cpp      note icons: the built-in and the external collection
//   korvane_output.cpp     printing (settings, page grid, print dialog) and export of the
//                          visible fragment (metafile, SVG, PDF)
//   korvane_overview.cpp   overview window and linked maps
//   korvane_raster.cpp     the background raster (ScanMap)
//   korvane_dialogs.cpp    the text label and note dialogs
//   korvane_property.cpp   the linked object property frame
//   korvane_instruments.cpp  instruments and mouse interaction: the mouse handlers, the
//                          pointer and gesture state, snapping
//   korvane_menu.cpp       the context menus: the object menu with the host's items, the
//                          centre and vertex menus, their commands
//
//   auto* map = new TKorvane(form);
//   map->OnAfterFind = [](QObject*, bool found) { ... };
//   map->SetInstrument(iPolygon);
//   map->ViewXY(500, 500, 200);           // centre on (500, 500) at 200 %
#pragma once

#include <initializer_list>
#include <memory>
#include <span>
#include <vector>

#include <QColor>
#include <QImage>
#include <QString>

#include "model/korvane_types.h"
#include "model/mapobject.h"
#include "model/options.h"
#include "platform/ansistring.h"
#include "platform/controls.h"
#include "platform/rtl.h"
#include "geometry/geometry.h"
#include "edit/undotypes.h"
#include "view/myimage.h"
#include "output/printersettings.h"

class QContextMenuEvent;

namespace korvane {

class MapView;
class PrintDevice;
class TQelMapPrint;
struct PrintState;
class StreetDirectory;
class TBitmap;
class TMenuItem;
class TPopupMenu;
class TQelHugeBitmap;
class TQelIcon;
class TSmallPreView;
class TQelTextForm;
class TKorvaneProperty;
class TQelZametForm;
struct RenderSettings;
class TStream;
class TPicture;
class TQelMapIndex;
class TQelMapList;
class TStrings;
struct MapFileContent;
struct TQelMapHeader;
struct TOperationUndo;

//! Which wheel turns zoom the map (TKorvane::SetWheelZoom).
enum class TWheelZoom : Byte {
  Off,    //!< the wheel does not zoom
  Plain,  //!< every wheel turn zooms
  Ctrl,   //!< only a turn with Ctrl held zooms
};

class TKorvane : public TMyImage {
  Q_OBJECT
  // Published properties, as Qt Designer and .ui files store them. Texts are Unicode here;
  // the map keeps them as Windows-1251.
  Q_PROPERTY(bool SelectedObject READ SelectedObject WRITE SetSelectedObject)
  Q_PROPERTY(QString FileName READ FileName WRITE SetFileName)
  Q_PROPERTY(QString NameMap READ nameMapText WRITE setNameMapText)
  Q_PROPERTY(QString CreatedBy READ createdByText WRITE setCreatedByText)
  Q_PROPERTY(int Instrument READ instrumentOrdinal WRITE setInstrumentOrdinal)
  Q_PROPERTY(int Scale READ Scale WRITE SetScale)
  Q_PROPERTY(QColor BackgroundColor READ backgroundQColor WRITE setBackgroundQColor)
  Q_PROPERTY(float XWind READ XWind WRITE SetXWind)
  Q_PROPERTY(float YWind READ YWind WRITE SetYWind)
  Q_PROPERTY(float ViewWidth READ ViewWidth)
  Q_PROPERTY(float ViewHeight READ ViewHeight)
  Q_PROPERTY(QColor GuideColor READ guideQColor WRITE setGuideQColor)
  Q_PROPERTY(int GuideStepX READ GuideStepX WRITE SetGuidesStepX)
  Q_PROPERTY(int GuideStepY READ GuideStepY WRITE SetGuidesStepY)
  Q_PROPERTY(int Mashtab READ Mashtab WRITE SetMashtab)
  Q_PROPERTY(bool Filter READ Filter WRITE SetFilter)
  Q_PROPERTY(int MinZametka READ MinZametka WRITE SetMinZametka)
  Q_PROPERTY(int ScaleFind READ ScaleFind WRITE SetScaleFind)
  Q_PROPERTY(bool UseIndex READ UseIndex WRITE SetUseIndex)
  Q_PROPERTY(int IndexSize READ IndexSize WRITE SetIndexSize)
  Q_PROPERTY(int TimerInterval READ GetTimerInterval WRITE SetTimerInterval)

 public:
  // ---- construction (korvane_core.cpp) --------------------------------------------------------
  explicit TKorvane(QWidget* Owner = nullptr);
  ~TKorvane() override;

  // ---- options (korvane_core.cpp) -------------------------------------------------------------
  //! The map's options; their change notification calls ChangeOptions.
  [[nodiscard]] tQelMapOptions& Options();
  [[nodiscard]] const tQelMapOptions& Options() const;
  //! Takes the values of Value (the map keeps its own options object), then ChangeOptions.
  void SetOptions(const tQelMapOptions& Value);
  //! The options' change notification: mark for redraw, rebuild the picture, repaint.
  virtual void ChangeOptions();

  // ---- map header and files (korvane_core.cpp, korvane_file.cpp, korvane_text.cpp) ------------
  //! The header; Scale, XWind and YWind in it always equal the view's.
  [[nodiscard]] const TQelMapHeader& Header() const;
  //! The header's object count (the number of top-level objects).
  [[nodiscard]] Integer GetCount() const;
  [[nodiscard]] QString FileName() const;
  //! Stores the name with blanks and control characters trimmed from both ends.
  void SetFileName(const QString& Value);
  [[nodiscard]] AnsiString NameMap() const;
  void SetNameMap(const AnsiString& Value);
  [[nodiscard]] AnsiString CreatedBy() const;
  void SetCreatedBy(const AnsiString& Value);
  //! Objects read so far by a load or import.
  [[nodiscard]] Integer ProgressCounter() const;
  // Map files. A reader parses into new structures and the map takes them only when the
  // whole input has been read: a file that cannot be opened, or is malformed or cut short,
  // raises (EFOpenError, EReadError, ETextFormatError) and leaves the map exactly as it was,
  // without OnAfterLoad. Writers go through a temporary file that replaces the target only
  // once complete, so a failed save leaves the previous file intact.
  //! Opens FileName read-only and runs LoadFromStream on it.
  void Load();
  //! Replaces the map with the map in Stream: header, street directory and, when the
  //! header's Ver is 8, the objects. Fires OnBeforeLoad, OnProgress (every 100 top-level
  //! objects and at the end) and OnAfterLoad. With Options.mpAllMapAfterLoad the whole map
  //! is fitted into the window, otherwise the stored Scale and origin are applied.
  void LoadFromStream(TStream& Stream);
  //! Adds the objects of the version-8 map in Stream, shifted by (DX, DY), with their street
  //! codes translated into this map's directory (new streets are added). Another version
  //! shows an error message box and changes nothing. Fires OnBeforeLoad and OnAfterLoad.
  void MergeFromStream(Single DX, Single DY, TStream& Stream);
  //! Writes the map into FileName.
  void Save();
  //! Writes the map (Ver 8) into Stream between OnBeforeSave and OnAfterSave.
  void SaveToStream(TStream& Stream);
  //! Takes the first 602 bytes of FileName as the header (its view included); the object
  //! count stays that of the list. Fires nothing.
  void LoadHeader();
  //! Overwrites the first 602 bytes of the existing FileName with the header. Ver, Count and
  //! StreetCount stay those of the file, as they describe the records that follow them.
  //! Fires nothing.
  void SaveHeader();
  //! Writes the map as a text file, numbers and dates in the default locale's form.
  void ExportToText(const QString& FileName);
  //! How ExportToText(FileName, Form) writes numbers and dates: Locale as ExportToText;
  //! Portable with "." fractions and dd.MM.yyyy dates whatever the locale, the form that
  //! reads back the same under every locale (what the korvane tool and `sample` write).
  enum class TTextForm { Locale, Portable };
  void ExportToText(const QString& FileName, TTextForm Form);
  //! Replaces the map with the text file's; fires OnBeforeLoad, OnProgress, OnAfterLoad.
  void ImportFromText(const QString& FileName);

  // ---- object list and spatial index (korvane_core.cpp) ---------------------------------------
  [[nodiscard]] const TQelMapList& Objects() const;
  [[nodiscard]] const TQelMapIndex& MapIndex() const;
  [[nodiscard]] bool UseIndex() const;
  //! Stores the switch and turns the index on (rebuilt from the list) or off.
  void SetUseIndex(bool Value);
  //! Cell size of the index in map units (1000 after construction).
  [[nodiscard]] Integer IndexSize() const;
  //! Rounds Value down to a multiple of 100; a different size remaps the index. Sizes below
  //! 100, and sizes the index cannot lay out, are refused: the cell size stays.
  void SetIndexSize(Integer Value);

  // ---- instrument (korvane_core.cpp) ----------------------------------------------------------
  [[nodiscard]] TInstrument GetInstrument() const;
  [[nodiscard]] TInstrument Instrument() const { return GetInstrument(); }
  //! Leaving the measure or region instruments empties their points; the cursor becomes
  //! the lens for iLinza, else the default; fires OnChangeInstrument.
  void SetInstrument(TInstrument Value);

  // ---- navigation and the edit buffer (korvane_edit.cpp) --------------------------------------
  //! The object being created or edited.
  [[nodiscard]] TQELMapObjectMem& TekObject();
  [[nodiscard]] const TQELMapObjectMem& TekObject() const;
  //! List position of the buffered object; -1 at construction.
  [[nodiscard]] Integer NomerEdit() const;
  //! Loads object Value when it is a position of the list (0 ... GetCount - 1).
  void SetNomerEdit(Integer Value);
  [[nodiscard]] bool TekObjectActive() const;
  [[nodiscard]] TQELMapPen& TekPen();
  [[nodiscard]] TQELMapBrush& TekBrush();
  [[nodiscard]] TQELMapText& TekText();
  //! The address of the buffered object as text (house numbers at most 6 characters).
  [[nodiscard]] AnsiString& TekStreet1();
  [[nodiscard]] AnsiString& TekDom1();
  [[nodiscard]] AnsiString& TekStreet2();
  [[nodiscard]] AnsiString& TekDom2();
  //! Loads the stored object at Index into the buffer: NomerEdit := Index, the record
  //! (sharing its detail data with the list), the text record of a label, the address as
  //! text. Raises EListError for a position outside the list, leaving the buffer as it was.
  void EditObject(Integer Index);
  void MapFirst();
  void MapLast();
  [[nodiscard]] bool MapNext();
  [[nodiscard]] bool MapPrior();
  [[nodiscard]] bool MapBof() const;
  [[nodiscard]] bool MapEof() const;
  //! Empties the buffer (nothing stored is freed) and starts a new object of the kind the
  //! instrument draws, with the next LastCode, TekPen and TekBrush; NomerEdit becomes the
  //! object count. Fires OnAfterAppendObject.
  void AppendObject();
  //! Stores the buffer over the object at NomerEdit, or appends a new object (centre set,
  //! LastCode advanced, its creation recorded for undo when armed). The box is recomputed,
  //! the four address texts become the address record (a second address alone becomes the
  //! first), the index and the extent follow. An object without points or a label without
  //! text is not stored, though both events fire and the extent still takes its corners.
  //! With an empty buffer only the error box "Ошибка ! Нет объекта в буфере редактирования !"
  //! is shown.
  void PostObject();
  //! Removes the object at Index (nothing for a position outside the list or a locked
  //! object under mpLocked); empties the selection, leaves the buffer inactive with NomerEdit
  //! at most the new last position. Records no undo and does not repaint.
  void DeleteObject(Integer Index, bool RecalcExtent);
  //! Stores a deep copy of the buffered object (members and addresses too, fresh codes)
  //! drawn 20 pixels right of and below it at the current scale, and leaves the copy in the
  //! buffer. LastCode advances once more than the codes handed out. With an empty buffer:
  //! the error box of PostObject.
  void CloneObject();
  //! The client rectangle of an object with room for its handles, clipped to the control.
  void GetTekObjectRect(const TQELMapObjectMem& Obj, TRect& Rect);
  //! The centre of Obj: its anchor for text and notes, else the middle of its box.
  void ResetObjectCentre(TQELMapObjectMem& Obj);
  //! Size of the buffered object in map units; -1 with an empty buffer.
  [[nodiscard]] Single GetTekObjectWidth() const;
  [[nodiscard]] Single GetTekObjectHeight() const;
  //! Scale the buffered object to the width or height Value (one undo step), post it and
  //! repaint. Nothing with an empty buffer, or for an object of no width (height): it has
  //! no size to scale from.
  void SetTekObjectWidth(Single Value);
  void SetTekObjectHeight(Single Value);

  // ---- undo and redo (korvane_undo.cpp) ---------------------------------------------------------
  // A bounded stack of steps (Options.UndoLevels, 0 = no undo; a lower value takes effect
  // at the next recording), each holding deep copies of the objects it is about. Undo
  // moves the newest step onto a redo stack; Redo re-applies it exactly and records it for
  // undo again; any new recording empties the redo stack, ClearUndo both. OnUndoAction
  // reports whether a step is left to undo, OnRedoAction whether one is left to redo; both
  // fire after Undo, Redo, ClearUndo and every recording through AddObjectUndo, and
  // OnRedoAction(false) also when a recording through AddUndo alone empties the redo stack.
  //! Records one step unconditionally (within UndoLevels); EListError for a position
  //! outside the list, the stacks unchanged.
  void AddUndo(const std::vector<Integer>& Indexes, TUndoOperation Operation);
  void AddUndo(Integer Index, TUndoOperation Operation);
  //! While armed: records the step (for one position only when it is below the count),
  //! fires the events and disarms. Otherwise nothing.
  void AddObjectUndo(Integer Index, TUndoOperation Operation);
  void AddObjectUndo(const std::vector<Integer>& Indexes, TUndoOperation Operation);
  //! Set by the code that starts a gesture: its first AddObjectUndo records one step.
  [[nodiscard]] bool UndoArmed() const;
  void SetUndoArmed(bool Value);
  //! Reverts the newest step: the buffer becomes inactive, the selection flag drops, the
  //! picture is rebuilt and repainted. Nothing on an empty stack. A step whose positions
  //! the list no longer has is dropped without touching the list.
  void Undo();
  //! Re-applies the newest undone step, then the same tail as Undo.
  void Redo();
  [[nodiscard]] bool CanUndo() const;
  [[nodiscard]] bool CanRedo() const;
  [[nodiscard]] Integer UndoCount() const;
  [[nodiscard]] Integer RedoCount() const;
  //! Undo step Index (0 = oldest); EListError outside the stack.
  [[nodiscard]] const TOperationUndo& UndoStep(Integer Index) const;
  //! Fires OnUndoAction(CanUndo()) and OnRedoAction(CanRedo()).
  void UndoAction();
  //! Releases the copies of step Index (kept in the stack); nothing outside the stack.
  void FreeUndo(Integer Index);
  //! Empties both stacks, then UndoAction.
  void ClearUndo();

  // ---- object transforms (korvane_transform.cpp) -------------------------------------------------
  // Each changes one record in place (a buffered record changes the stored object's points
  // at once); none posts, records undo or repaints.
  //! Moves Obj by (DX, DY) map units, box recomputed.
  void SysMoveObject(TQELMapObjectMem& Obj, Single DX, Single DY);
  void MoveObject(Single DX, Single DY);
  //! Scales Other by KX, KY away from corner 0 of Obj.
  void SetSizeObject(const TQELMapObjectMem& Obj, TQELMapObjectMem& Other, Single KX, Single KY);
  //! Resizes Other so that size handle Handle (0 .. 7) of Obj's box follows the pointer.
  void CustomResizeObject(const TQELMapObjectMem& Obj, TQELMapObjectMem& Other, Integer Handle, bool Proportional);
  //! Rotates Obj by Angle degrees about (CX, CY) (a text label not under 0.1 degree).
  void CustomRotateObject(TQELMapObjectMem& Obj, Single Angle, Single CX, Single CY);
  //! The buffer about its own centre, or about (CX, CY).
  void RotateObject(Single Angle);
  void RotateObjectCustomCentre(Single Angle, Single CX, Single CY);
  //! Fires OnDragObject with the distance from the press to the pointer in map units.
  void DragObject();
  //! Fires OnEndDragObject.
  void EndDragObject();

  // ---- map extent (korvane_core.cpp) ----------------------------------------------------------
  [[nodiscard]] const MapExtent& Extent() const;
  [[nodiscard]] Single MinX() const;
  [[nodiscard]] Single MinY() const;
  [[nodiscard]] Single MaxX() const;
  [[nodiscard]] Single MaxY() const;
  //! Widens the extent by corner 0 (P1) and corner 2 (P2) of an object.
  void KartaMinMax(const TQelMapPoint& P1, const TQelMapPoint& P2);
  //! Widens the extent by every top-level object; an empty list resets it to zeros.
  void AllMinMax();

  // ---- categories and the filter (korvane_core.cpp) -------------------------------------------
  //! Fills Strings with the 39 categories, each with its code as the item's object.
  void Initkateg(TStrings& Strings) const;
  [[nodiscard]] Integer GetNomerKategoria(const TStrings& Strings, Integer Code) const;
  void SetFilterMassiv(Integer N, bool Value);
  void SetFilterKateg(Integer N, bool Value) { SetFilterMassiv(N, Value); }
  [[nodiscard]] bool GetFilterMassiv(Integer N) const;
  //! Sets every filter bit to Value.
  void ClearFilter(bool Value);
  [[nodiscard]] bool Filter() const;
  //! Switches the filter; drops the selection flag, rebuilds and repaints.
  void SetFilter(bool Value);

  // ---- clearing and finding (korvane_core.cpp) ------------------------------------------------
  //! Removes every object and empties the map; the extent, NomerEdit and SelectedObject
  //! stay as they are.
  void MapClear();
  //! Position of the first top-level object whose Kode is ID, -1 when none; fires
  //! OnAfterFind with the outcome.
  Integer FindObjectID(Integer ID);

  // ---- object details and geometry (korvane_core.cpp) -----------------------------------------
  // Each changing operation does nothing to a locked object while Options.mpLocked is on.
  void DetailGetCoo(const TQELMapObjectMem& Obj, Integer Index, Single& X, Single& Y) const;
  void DetailPutCoo(TQELMapObjectMem& Obj, Integer Index, Single X, Single Y) const;
  void DetailInsCoo(TQELMapObjectMem& Obj, Integer Index, Single X, Single Y) const;
  void DetailDelCoo(TQELMapObjectMem& Obj, Integer Index) const;
  void DetailGetText(const TQELMapObjectMem& Obj, TQELMapText& Text) const;
  void DetailPutText(TQELMapObjectMem& Obj, const TQELMapText& Text) const;
  void DetailGetZametka(const TQELMapObjectMem& Obj, TQELMapZametka& Zametka) const;
  void DetailPutZametka(TQELMapObjectMem& Obj, const TQELMapZametka& Zametka) const;
  // The same on the edit buffer TekObject.
  void DetailGetCoo(Integer Index, Single& X, Single& Y) const;
  void DetailPutCoo(Integer Index, Single X, Single Y);
  void DetailInsCoo(Integer Index, Single X, Single Y);
  void DetailDelCoo(Integer Index);
  void DetailGetText(TQELMapText& Text) const;
  void DetailPutText(const TQELMapText& Text);
  void DetailGetZametka(TQELMapZametka& Zametka) const;
  void DetailPutZametka(const TQELMapZametka& Zametka);
  [[nodiscard]] Integer GetSizeDetail(const TQELMapObjectMem& Obj) const;
  //! Recomputes the box of Obj; text labels are measured on the picture's canvas with the
  //! options' FontSystem and FontSystem1.
  void RaschetMapObject(TQELMapObjectMem& Obj);
  //! RaschetMapObject on TekObject.
  void Raschet();

  //! Area of a polygon (raster cells), with the header's Mashtab; see korvane::Square.
  [[nodiscard]] Single Square(std::vector<TQelMapPoint>& Points) const;
  //! Length of Points[0 .. Count-1] times Mashtab / 1000.
  [[nodiscard]] Single GetMeasure(Integer Count, const std::vector<TQelMapPoint>& Points) const;
  //! Appends the sampled curve of the control points to BezierPoints (not emptied first).
  void KorvaneBezier(std::span<const TQelMapPoint> Points);
  //! The output buffer of KorvaneBezier; whoever samples empties it before and after.
  [[nodiscard]] std::vector<TQelMapPoint>& BezierPoints();
  void GetEllipsePoint(Single X1, Single Y1, Single X2, Single Y2, Single X3, Single Y3, Single X4,
                       Single Y4, TQelMapPoint Points[kEllipsePointCount]) const;
  void KorvaneEllipse(TCanvas& Canvas, Integer X1, Integer Y1, Integer X2, Integer Y2, Integer X3,
                      Integer Y3, Integer X4, Integer Y4) const;

  // ---- viewport (korvane_view.cpp) ------------------------------------------------------------
  [[nodiscard]] const MapView& ViewState() const;
  [[nodiscard]] Integer Scale() const;
  [[nodiscard]] Integer GetScale() const { return Scale(); }
  //! Zooms about the window centre (S clamped to 1 ... 10000), fires OnChangeScale,
  //! rebuilds and repaints.
  void SetScale(Integer S);
  [[nodiscard]] Single XWind() const;
  [[nodiscard]] Single YWind() const;
  [[nodiscard]] Single GetXWind() const { return XWind(); }
  [[nodiscard]] Single GetYWind() const { return YWind(); }
  void SetXWind(Single Value);
  void SetYWind(Single Value);
  //! Window size in map units as of the last SetScale or CenterEkran.
  [[nodiscard]] Single ViewWidth() const;
  [[nodiscard]] Single ViewHeight() const;
  [[nodiscard]] Single ScaleKoef() const;
  [[nodiscard]] Single PaintKoef() const;
  void SetPaintKoef(Single Value);
  [[nodiscard]] Integer Mashtab() const;
  [[nodiscard]] Integer GetMashtab() const { return Mashtab(); }
  void SetMashtab(Integer Value);
  void TransKoordToMap(Single& X, Single& Y) const;
  void TransKoordToMapObjectToEkran(Single& X, Single& Y) const;
  //! Converts the first Count vertices into Dest, never more than Capacity; answers how
  //! many it wrote.
  Integer TransKoordToMapArrayToEkran(Integer Count, const TQELMapPixel* Vertices, TPoint* Dest,
                                      Integer Capacity) const;
  [[nodiscard]] static TQelMapPoint QelMapPoint(Single X, Single Y) { return {X, Y}; }
  //! Map point of the window centre; refreshes ViewWidth and ViewHeight.
  TQelMapPoint CenterEkran();
  //! Centres the view on (X, Y) at scale S (below 1 counts as 1).
  void ViewXY(Single X, Single Y, Integer S);
  //! Fits the map rectangle into the window.
  void View(Single X1, Single Y1, Single X2, Single Y2);
  void SetRectView(Single X1, Single Y1, Single X2, Single Y2);
  [[nodiscard]] Integer OutCodeView(Single X, Single Y) const;
  //! Map X and Y of the last pointer position.
  [[nodiscard]] Single GetMouseX() const;
  [[nodiscard]] Single GetMouseY() const;
  //! The control's client rectangle.
  [[nodiscard]] TRect DestRect() const override;

  // ---- painting (korvane_paint.cpp) -----------------------------------------------------------
  //! Set whenever the picture must be rebuilt before the next paint.
  [[nodiscard]] bool RedrawNeeded() const;
  void SetRedrawNeeded(bool Value);
  //! Rebuilds the whole picture when the redraw flag is set or the picture is not of the
  //! client size: the objects near the window (Prepare), over the background colour, the
  //! texture and OnPaintBackground (else the raster). Nothing while painting is disabled
  //! or during a rebuild; clears the redraw flag.
  virtual void Risovan();
  [[nodiscard]] TColor BackgroundColor() const;
  void SetBackgroundColor(TColor Value);
  [[nodiscard]] TColor GuideColor() const;
  void SetGuidesColor(TColor Value);
  [[nodiscard]] Integer GuideStepX() const;
  [[nodiscard]] Integer GuideStepY() const;
  void SetGuidesStepX(Integer Value);
  void SetGuidesStepY(Integer Value);
  //! The smallest Scale at which notes are always drawn; values below 1 are ignored.
  [[nodiscard]] Integer MinZametka() const;
  void SetMinZametka(Integer Value);
  //! The background texture (owned; assigning copies the picture).
  [[nodiscard]] const TPicture& Grass() const;
  void SetGrass(const TPicture& Value);
  //! Interval of the blink timer in milliseconds.
  [[nodiscard]] Integer GetTimerInterval() const;
  void SetTimerInterval(Integer Value);
  //! Whole rebuilds of a large picture draw their objects in horizontal bands on several
  //! threads, with the pixels of the one-thread rebuild (on by default). Bands are used only
  //! while no OnPaintObject, OnPixelLineEvent or OnPaintBackground handler is assigned; the
  //! rebuild returns when every band is done, so everything else stays on this thread.
  [[nodiscard]] bool ParallelBands() const;
  void SetParallelBands(bool Value);
  //! Threads the bands use, this one included (at most 16); 0, the default, takes the
  //! machine's cores, at most 8.
  [[nodiscard]] Integer BandThreads() const;
  void SetBandThreads(Integer Value);
  //! The plane lists of the screen picture.
  [[nodiscard]] DrawLists& DrawListsOfScreen();
  //! The second off-screen work bitmap.
  [[nodiscard]] TBitmap& WorkBitmap();
  //! Fills the 65 plane lists with the positions of the objects to draw in the map
  //! rectangle (X1, Y1)-(X2, Y2), which becomes RectView. FullScan tests only the category
  //! and the box; otherwise the spatial index (when active) gives the candidates, the filter
  //! handler is asked and objects not larger than ObjectView pixels are left out (notes only
  //! below MinZametka). Printing, export and the overview call it with lists of their own.
  void Prepare(DrawLists& Lists, bool FullScan, Single X1, Single Y1, Single X2, Single Y2, bool Clear);
  //! Positions placed by the preparations since the lists were last cleared.
  [[nodiscard]] Integer PreparedCount() const;
  //! Rebuilds the given client rectangles of the picture, each clipped to itself.
  void RisovanRect(std::span<const TRect> Rects);
  void RisovanRect(std::initializer_list<TRect> Rects) { RisovanRect(std::span(Rects.begin(), Rects.size())); }
  void RisovanRect(const TRect& R) { RisovanRect(std::span(&R, 1)); }
  //! Rebuilds and repaints the client rectangle of a visible object.
  void RisovanObjectRect(Integer Index);
  //! The window paint: rebuilds a picture not of the client size, copies it to the screen
  //! and draws the overlays (measuring line, region, guides, handles, lens) on it.
  void Paint() override;
  //! Copies rectangle R of the picture to the screen and draws the overlays; with two or
  //! more objects selected the whole window is painted instead.
  void PaintRectangle(const TRect& R);
  //! PaintRectangle of the rectangle enclosing all of Rects.
  void PaintRectangle(std::span<const TRect> Rects);
  void PaintRectangle(std::initializer_list<TRect> Rects) { PaintRectangle(std::span(Rects.begin(), Rects.size())); }
  //! Suspend and resume rebuilding; EnablePaint rebuilds and repaints once.
  void DisablePaint();
  void EnablePaint();
  [[nodiscard]] bool PaintEnabled() const;
  //! Draws one object onto Canvas with the current view (PaintKoef included).
  void PaintObject(const TQELMapObjectMem& Obj, TCanvas& Canvas);
  //! Fires OnPaintObject when a handler is assigned.
  void PaintObjectEvent(const TQELMapObjectMem& Obj, TPen& Pen, TBrush& Brush);
  //! The patterned line of the object being drawn, pixel by pixel through OnPixelLineEvent.
  void CustomLine(TCanvas& Canvas, Integer X1, Integer Y1, Integer X2, Integer Y2);
  [[nodiscard]] static TColor GetOptimalColor(TColor Color);
  [[nodiscard]] static Integer GetSizeNumberDom(TCanvas& Canvas, Single X, Single Y, const AnsiString& Text);

  // ---- hit testing (korvane_hittest.cpp) ------------------------------------------------------
  //! The object's box may be visible in RectView; false for a position outside List.
  [[nodiscard]] bool TestObject(const TQelMapList& List, Integer Index) const;
  //! Fills Found with the objects under the map point that pass the filter, in drawing
  //! order (the top-most last); fires OnAfterFind with the result.
  bool FindObject(Single X, Single Y);
  //! Index when the map point hits object Index of List (a group answers itself), else -1.
  [[nodiscard]] Integer TestPointFromObject(Single& X, Single& Y, const TQelMapList& List, Integer Index);
  //! Even-odd test of the point against the polygon (closed implicitly).
  [[nodiscard]] static bool InObject(Single X, Single Y, std::span<const TQelMapPoint> Points);
  //! The point lies within Width / 2 of the segment (a Width of 0 counts as 1).
  [[nodiscard]] static bool TestLine(Single X, Single Y, Single X1, Single Y1, Single X2, Single Y2, Single Width);
  //! The hits of the last FindObject.
  [[nodiscard]] const std::vector<Integer>& Found() const;

  // ---- selection, grouping, z-order and alignment (korvane_selection.cpp) ---------------------
  [[nodiscard]] bool SelectedObject() const;
  void SetSelectedObject(bool Value);
  //! List positions of the selected objects, in the order they were selected.
  [[nodiscard]] std::vector<Integer>& SelectedObjects();
  //! Appends Index unless it is selected / removes it if it is, else appends it / removes
  //! it if it is selected; the others keep their order.
  void AddSelected(Integer Index);
  void InvSelected(Integer Index);
  void DelSelected(Integer Index);
  //! Joins the unlocked objects among Indexes (locked ones never enter, whatever mpLocked
  //! says; each position once) into a new group appended at the end, members in ascending
  //! order of their former positions; one uGroup step. Fewer than two: nothing. Afterwards
  //! the buffer is inactive and the selection empty; the index is rebuilt once.
  void GroupObjects(const std::vector<Integer>& Indexes);
  //! Replaces the stored group in the buffer by its members appended at the end (one
  //! uUnGroup step). Nothing when the buffer holds no stored group, or when the group is
  //! locked while mpLocked is on (it could not be removed).
  void UngroupObject();
  //! Moves the object to the end / the start of the list. Nothing with an inactive buffer,
  //! for a position outside the list or a locked object under mpLocked. Records no undo;
  //! NomerEdit follows the object the buffer holds.
  void ToFront(Integer Index);
  void ToBack(Integer Index);
  //! Aligns the selected objects on the last selected one: HorzMode 1 left edges, 2 centres,
  //! 3 right edges; VertMode 4 top edges, 2 centres, 5 bottom edges; other values leave that
  //! axis. Indexes only gates the call (fewer than two: nothing): the selection is what is
  //! aligned. Locked objects under mpLocked stay. No undo; rebuilds and repaints.
  void AlignObjects(Integer HorzMode, Integer VertMode, const std::vector<Integer>& Indexes);
  //! Applies one operation to every coordinate of the map (members of groups and the boxes
  //! of bitmaps included), pen widths and text sizes: Mode 1 + Value, 2 - Value, 3 * Value,
  //! 4 / Value (by 0: no change); any other Mode changes nothing but still posts every
  //! object. Locked objects under mpLocked are left out. No undo and no repaint.
  void Transform(Integer Mode, Single Value);

  // ---- measurement, region, lens and find feedback (korvane_overlays.cpp) ---------------------
  //! The scale the locating operations zoom to.
  [[nodiscard]] Integer ScaleFind() const;
  void SetScaleFind(Integer Value);
  [[nodiscard]] std::vector<TQelMapPoint>& MeasurePoints();
  [[nodiscard]] std::vector<TQelMapPoint>& RegionPoints();
  // The overlays of the window paint, drawn on the window in this order after the picture
  // is copied: the measuring line, the region outline, the guide lines, the handles of the
  // selection, the lens frame. The lines and frames are white XOR: drawn twice they leave
  // the window as it was.
  //! The measuring polyline, while the instrument is iMeasure and it has 2 points or more.
  virtual void PaintMeasure();
  //! The closed region outline (width Options.WidthRectLinza), while the instrument is
  //! iRegion or iRegionRect and it has 2 points or more.
  virtual void PaintRegion();
  //! The middle-scroll marker at the press while that scroll runs; then, with
  //! Options.mpGuideLines, the guide lines every GuideStepX / GuideStepY pixels, labelled
  //! with the map coordinate under them when the step is above 20.
  virtual void Napravl();
  //! While the lens is active: removes the frame drawn last and draws the current one.
  virtual void PaintSelectLinza();
  //! Fires OnMeasure with the length of MeasurePoints (GetMeasure).
  void Measure();
  //! Fills SelectedObjects with the objects whose box's extreme corners both lie inside the
  //! outline of the first Count points (candidates from the index when it is in use);
  //! answers how many. Count 0 or less empties the selection.
  Integer GetRegionObjects(Integer Count, std::span<const TQelMapPoint> Points);
  //! GetRegionObjects on RegionPoints, then OnRegion with the selection.
  void Region();
  //! Only with OnAfterRegion assigned: the same, then OnAfterRegion.
  void AfterRegion();
  //! Loads the topmost object under the map point that the filter (and OnFilteredObject)
  //! lets through into the buffer and answers its position; -1 and an inactive buffer when
  //! none. Fires OnAfterLocate with the outcome.
  Integer LocateObject(Single X, Single Y);
  //! Centres the union box of the objects in the window and zooms to AScale (0 or more),
  //! else to the scale at which the box fills the window, at most ScaleFind. A box without
  //! width or height is only centred on that axis. Nothing for a list without objects.
  void ViewObject(const std::vector<Integer>& Indexes, Integer AScale);
  //! The objects blink from the next tick of the blink timer (replacing the former list);
  //! an empty list stops the blinking.
  void BlinkObject(const std::vector<Integer>& Indexes);
  void BlinkOff();
  //! One blink tick (the blink timer's handler): the picture rebuilt and the listed objects
  //! drawn over it, in inverted colours (or what OnBlinkObject makes of them) every other
  //! tick. The stored objects never change.
  void Blink(QObject* Sender);
  //! Positions that blink.
  [[nodiscard]] const std::vector<Integer>& BlinkList() const;
  //! A dotted white XOR crosshair through the centre of the object's box, drawn into the
  //! picture (the window shows it at its next paint; a second call removes it).
  void PricelObject(Integer Index);

  // ---- focus handles, cursors and scrolling (korvane_handles.cpp) ----------------------------
  //! The overlay of the selection: with two or more objects selected a dotted frame round
  //! them all; while SelectedObject, the dotted frame of TekObject (BorderSelectedObject,
  //! fewer than two selected) and, when editing is allowed and the object is not locked
  //! under mpLocked, its handles in HandleMode. Frames, size and vertex handles are drawn in
  //! XOR (twice restores the window); the rotation handles in copy mode.
  virtual void PaintFocusObject();
  //! Which handles the selected object shows: 0 size handles, 1 vertex handles, 2 rotation
  //! handles. Another value is ignored; a change repaints the window.
  [[nodiscard]] Integer HandleMode() const;
  void SetHandleMode(Integer Value);
  //! One square (PaintRect) or round (PaintCircle) handle at map point (X, Y) on the window,
  //! with the window canvas's pen and brush in pen mode Mode.
  void PaintRect(Single X, Single Y, TPenMode Mode);
  void PaintCircle(Single X, Single Y, TPenMode Mode);
  //! Cursor for the handle of TekObject under client pixel (X, Y); true on a vertex, a
  //! rotation corner or a size handle (the centre shows crSizeAll but answers false). No
  //! handle: the instrument's cursor. iDragMap always shows the hand.
  bool SetCursorResize(Integer X, Integer Y);
  //! Cursor for the edge zone under client pixel (X, Y) (ZoneScroll wide; none with
  //! mpNoScroll): true in a zone, ScrollCursor then being its cursor 1000 ... 1007.
  bool SetCursorScroll(Integer X, Integer Y);
  //! The edge scroll loop, run by a left or right press in a zone: a step of StepScroll
  //! pixels every DelayScroll milliseconds toward the zone under the pointer until the
  //! button comes up, the application kept responsive meanwhile. Fires OnBeforeScroll and,
  //! when a step was made, OnAfterScroll; answers whether a step was made.
  bool Scrolling();
  //! One step of Pixels in Direction 0 ... 7 (left, up, right, down, left-up, right-up,
  //! right-down, left-down), unless the view would leave the map extent by more than a
  //! third of the window's width: the view moves, the picture shifts and only the strips it
  //! uncovered are rebuilt. The caller repaints.
  void ScrollingWork(Integer Direction, Integer Pixels);
  //! The zone cursor under the pointer at the last SetCursorScroll, 0 when none.
  [[nodiscard]] TCursor ScrollCursor() const;
  //! The edge scroll loop is running (the release of the button clears it).
  [[nodiscard]] bool EdgeScrolling() const;
  //! Sets the control's cursor through OnCursorChange: a handler that sets Active gets the
  //! cursor it leaves in Cursor; one that does not has no effect on the requested cursor.
  void ChangeCursor(TCursor Value);
  //! Mouse-wheel zoom about the pointer, the map point under it staying in place: Off (the
  //! default: the wheel reaches only the host's wheel events), Plain (every turn zooms) or
  //! Ctrl (turns with Ctrl held). 1.25 times per notch; the host's OnMouseWheel handlers
  //! come first and a wheel they handle does not zoom.
  [[nodiscard]] TWheelZoom WheelZoom() const;
  void SetWheelZoom(TWheelZoom Value);
  //! Zooms to scale S (clamped to 1 ... 10000) keeping the map point at client pixel (X, Y)
  //! there; fires OnChangeScale, rebuilds and repaints.
  void ZoomAbout(Integer X, Integer Y, Integer S);

  // ---- street directory and address search (korvane_streets.cpp) ------------------------------
  [[nodiscard]] const StreetDirectory& Streets() const;
  //! The code of Name (trimmed, upper-cased), adding the street when it is new; -1 for a
  //! blank name.
  Integer GetStreetKod(const AnsiString& Name);
  [[nodiscard]] AnsiString GetStreetName(Integer Code) const;
  void GetStreetName(Integer Code, AnsiString& Name) const;
  [[nodiscard]] Integer FindStreetKod(const AnsiString& Name) const;
  [[nodiscard]] Integer FindStreetKodNearest(const AnsiString& Name) const;
  [[nodiscard]] Integer FindObjectAdres(Integer Kategoria, const AnsiString& Street,
                                        const AnsiString& House) const;
  [[nodiscard]] Integer FindObjectAdresNearest(Integer Kategoria, const AnsiString& Street,
                                               const AnsiString& House) const;
  //! Drops every street that no address uses.
  void OptimizeStreet();
  void GetStreetList(TStrings& Strings) const;

  // ---- icons (korvane_icons.cpp) --------------------------------------------------------------
  //! The picture of a note from the active icon collection (QelMapIcon, else the built-in
  //! one); the missing-icon bitmap when the library or the icon is not there or its data
  //! cannot be decoded. Valid until the next GetIcon.
  [[nodiscard]] TBitmap& GetIcon(const AnsiString& NameLib, const AnsiString& NamePic);
  //! The external icon collection the map draws with, or none.
  [[nodiscard]] TQelIcon* QelMapIcon() const;
  //! Links the map to Value (unlinking it from the previous one); none goes back to the
  //! built-in collection.
  void SetQelMapIcon(TQelIcon* Value);
  //! The map's own collection with the library "Default".
  [[nodiscard]] TQelIcon& BuiltinIcons();
  //! What GetIcon answers for a picture it cannot find: red, reading "Error!".
  [[nodiscard]] const TBitmap& MissingIcon() const;

  // ---- overview window (korvane_overview.cpp) -------------------------------------------------
  //! The overview window, or none.
  [[nodiscard]] TSmallPreView* SmallView() const;
  //! Attaches Value (detaching the previous overview) or, for none, detaches the current
  //! one. An overview that belongs to another map shows an error message and changes nothing.
  void SetSmallView(TSmallPreView* Value);
  //! Redraws the overview image: the whole extent fitted and centred, without notes and
  //! house numbers, the category filter off; then the frame. Nothing without an overview or
  //! for an extent of zero width or height.
  void SmallPreView();
  //! Redraws the view frame and cross-hair on the kept overview image; nothing without an
  //! overview, objects or a drawn image, or for an extent of zero width or height.
  void BorderSmallPreview();
  //! Centres the main view on the map point shown at overview pixel (X, Y), at the same
  //! scale, and rebuilds; no event fires.
  void WindowToSmallView(Single X, Single Y);
  //! The overview image without its frame, as SmallPreView last drew it.
  [[nodiscard]] const TBitmap& OverviewBitmap() const;

  // ---- linked maps (korvane_overview.cpp) -----------------------------------------------------
  // A linked map shows the main map's objects in a window of its own. It holds its own copy
  // of the main map's object list and street directory (the records share their detail
  // data), refreshed by LinkRefreshData whenever either side changes its data; so neither
  // side ever refers to data the other has freed, and either may be destroyed first (a main
  // map going away unlinks its linked maps, which get their own data back).
  [[nodiscard]] TKorvane* GetMainKorvane() const;
  [[nodiscard]] TKorvane* MainKorvane() const { return GetMainKorvane(); }
  //! Links this map to Value: its own objects, streets, header and extent are kept aside, it
  //! takes Value's data, whole header (its view included), TekStreet1 and extent, then
  //! LinkRefreshData. None unlinks it and gives it its own data back. Linking a map to
  //! itself, or to a map linked to it, is refused (nothing changes). Rebuilds and repaints.
  void SetMainKorvane(TKorvane* Value);
  //! Adds Map to LinkedMaps unless it is there / removes it, keeping the order of the others.
  void AddKorvane(TKorvane* Map);
  void DelKorvane(TKorvane* Map);
  [[nodiscard]] Integer LinkedCount() const;
  //! The linked map at a position; raises EListError outside 0 ... LinkedCount - 1.
  [[nodiscard]] TKorvane* LinkedMaps(Integer Index) const;
  //! Passes this map's data (objects, streets, object count, last codes, extent, and the
  //! edit buffer to a map editing the same position) to its main map and its linked maps,
  //! which rebuild and repaint and pass it on. WholeMap: the map was replaced as a whole
  //! (load, import, merge, clear), so the refreshed maps redraw their overview images too.
  //! Repaint is passed on unchanged. Re-entry stops at maps already being refreshed.
  void LinkRefreshData(bool WholeMap, bool Repaint);

  // ---- background raster (korvane_raster.cpp) -------------------------------------------------
  //! The tiled background raster drawn under the objects when no OnPaintBackground handler
  //! is assigned; none until one is attached.
  [[nodiscard]] TQelHugeBitmap* ScanMap() const;
  //! Unlinks the map from the current raster and links it to Value (or to none). Does not
  //! redraw. A raster that is destroyed sets ScanMap of its maps to none.
  void SetHugeBitmap(TQelHugeBitmap* Value);
  void SetScanMap(TQelHugeBitmap* Value) { SetHugeBitmap(Value); }

  // ---- printing and export (korvane_output.cpp) ----------------------------------------------
  //! What and how the map prints (owned; assigning copies the values, fonts and texture).
  [[nodiscard]] tQelMapPrinterSettings& PrinterSettings();
  void SetPrinterSettings(const tQelMapPrinterSettings& Value);
  //! The printer prints go to: the one given to SetPrintDevice, else the system's default
  //! printer (made on first use).
  [[nodiscard]] PrintDevice& Printer();
  //! Prints on Device (not owned; none goes back to the system's printer).
  void SetPrintDevice(PrintDevice* Device);
  //! The printing state of the last print (resolution, margins, pages).
  [[nodiscard]] const PrintState& PrintingState() const;
  //! True while SystemPrint runs.
  [[nodiscard]] bool Printing() const;
  [[nodiscard]] AnsiString PrintTitle() const;
  void SetPrintTitle(const AnsiString& Value);
  //! PrintTitle := NameMap; then PrintSetup when ShowDialogPrint, else SystemPrint(0).
  void Print();
  //! The print dialog: "Печатать" prints the map, "Печать макета" the layout sheet.
  void PrintSetup();
  //! Mode 0 the map (one page around the view or the whole map on pages), mode 1 the layout
  //! sheet. A page that fails aborts the job (nothing of it is left) and the error reaches
  //! the caller; the screen view is never changed.
  void SystemPrint(Integer Mode);
  //! One page of the map rectangle on Canvas (the printer's, inside a job).
  void PrintRegion(TCanvas& Canvas, Single X1, Single Y1, Single X2, Single Y2);
  void Scalebar(TCanvas& Canvas, Integer X, Integer Y, Integer SegmentWidth, Integer BarHeight, Integer SegmentCount,
                Integer SegmentValue, const QString& UnitText);
  //! Fills the printing state from the printer and the settings.
  void InitPrinterVariable();
  //! The visible fragment as a placeable Windows metafile, one map unit per millimetre.
  void ExportToMetafile(const QString& FileName);
  //! The visible fragment as SVG and as PDF, one map unit per millimetre.
  void ExportToSvg(const QString& FileName);
  void ExportToPdf(const QString& FileName);

  // ---- dialogs (korvane_dialogs.cpp) ---------------------------------------------------------
  //! The text label dialog, made at construction and owned by the map (VvodTextBuf).
  [[nodiscard]] TQelTextForm& QelTextForm();
  //! The note dialog, made at construction and owned by the map (VvodZamet).
  [[nodiscard]] TQelZametForm& QelZametForm();

  // ---- instruments and mouse interaction (korvane_instruments.cpp) ---------------------------
  // The mouse handlers store the pointer, fire the host's OnMouseDown and OnMouseMove first
  // and OnMouseUp last, and hand the event to the current instrument's state machine.
  //! The pointer as the last mouse event left it, in client pixels.
  [[nodiscard]] Integer MousePixelX() const;
  [[nodiscard]] Integer MousePixelY() const;
  //! The button of the last press or release (never reset).
  [[nodiscard]] TMouseButton MouseButton() const;
  [[nodiscard]] TShiftState MouseShift() const;
  //! A button is held (from a press to the next release).
  [[nodiscard]] bool MousePressed() const;
  //! A drawing instrument is in the middle of an object, at list position DrawIndex.
  [[nodiscard]] bool Drawing() const;
  [[nodiscard]] Integer DrawIndex() const;
  //! The lens rectangle is open; the middle button is held; iDragMap is dragging.
  [[nodiscard]] bool LensActive() const;
  [[nodiscard]] bool MiddleScroll() const;
  [[nodiscard]] bool MapDragging() const;
  //! Snapping while drawing and dragging vertices (off by default): the pointer goes to the
  //! nearest vertex, else the nearest edge, of a visible object within SnapDistance pixels,
  //! shown by a small square marker.
  [[nodiscard]] bool SnapToObjects() const;
  void SetSnapToObjects(bool Value);
  [[nodiscard]] Integer SnapDistance() const;
  void SetSnapDistance(Integer Value);
  //! Where the marker stands; false while no snap is shown.
  [[nodiscard]] bool SnapMarker(TQelMapPoint& At) const;

  // ---- context menu (korvane_menu.cpp) --------------------------------------------------------
  // A right press of iPick (with mpEdit) opens a menu at the pointer: over the rotation
  // centre the centre menu, over a vertex handle the vertex menu, over an object the object
  // menu. The object menu is built afresh at each opening from the command table, whose
  // entries 1 .. 10 follow the object and the selection: a locked object shows only the
  // lock entry (checked), an unlocked group "Разгруппировать", two or more selected objects
  // "Группировать". The items of the host's PopupMenu follow a separator, named
  // "_QelMapPopUp0", "_QelMapPopUp1" ..., and call the host items' handlers with the map as
  // Sender. Qt never shows the host's menu over the map by itself.
  //! The host's popup menu (not owned; forgotten when it is destroyed), or none.
  [[nodiscard]] TPopupMenu* PopupMenu() const;
  void SetPopupMenu(TPopupMenu* Value);
  //! Shows or hides the command table's entry named Name (letter case ignored); an unknown
  //! name changes nothing. Only the lock entry keeps the value past the next opening.
  void SetPopUpMenuFlag(const QString& Name, bool Value);
  //! Builds the object menu anew from the entries of the command table that are shown.
  void InitPopUpMenu();
  //! InitPopUpMenu, then a separator named "_QelMapPopUp" and a copy of every top-level item
  //! of the host's PopupMenu (caption, visibility, enabled state, check mark), the table
  //! that routes them to the host's handlers rebuilt.
  void AppendMenu();
  //! The handler of every item of the three menus, by the item's name (Sender). Commands
  //! on the buffered object do nothing when the buffer holds no stored object, and those
  //! that change it nothing for a locked object under mpLocked (the lock entry aside). The
  //! vertex commands act on the vertex of the press that opened the vertex menu.
  void ClickMenu(QObject* Sender);
  //! The object menu as InitPopUpMenu last built it (first at construction).
  [[nodiscard]] TPopupMenu& ObjectMenu() const;
  [[nodiscard]] TPopupMenu& CentreMenu();
  [[nodiscard]] TPopupMenu& VertexMenu();

  // ---- property frame (korvane_property.cpp) ---------------------------------------------------
  //! The frame that shows and edits the current object, or none (not owned).
  [[nodiscard]] TKorvaneProperty* KorvaneProperty() const;
  //! Unlinks the previous frame (ClearLink) and links Value to this map (InitLink); none
  //! only unlinks. The linked frame is reloaded whenever the current object changes.
  void SetKorvaneProperty(TKorvaneProperty* Value);

  // ---- events (korvane_core.cpp) --------------------------------------------------------------
  TFilteredObjectEvent OnFilteredObject;
  TPixelLineEvent OnPixelLineEvent;
  TProgressEvent OnProgress;
  TChangeInstrumentEvent OnChangeInstrument;
  TNotifyEvent OnChangeScale;
  TNotifyEvent OnBeforeScroll;
  TNotifyEvent OnAfterScroll;
  TNotifyEvent OnBeforeSave;
  TNotifyEvent OnAfterSave;
  TNotifyEvent OnBeforeLoad;
  TNotifyEvent OnAfterLoad;
  TFindEvent OnAfterFind;
  TFindEvent OnAfterLocate;
  TDragObjectEvent OnDragObject;
  TNotifyEvent OnEndDragObject;
  TMeasureEvent OnMeasure;
  TRegionEvent OnRegion;
  TRegionEvent OnAfterRegion;
  TPaintObjectEvent OnPaintObject;
  TPaintBackground OnPaintBackground;
  TBlinkObjectEvent OnBlinkObject;
  TNotifyEvent OnBeforePostObject;
  TNotifyEvent OnAfterPostObject;
  TNotifyEvent OnAfterAppendObject;
  TUndoEvent OnUndoAction;
  //! Whether a step is left to redo (see Redo).
  TUndoEvent OnRedoAction;
  TCursorChangeEvent OnCursorChange;

  // Each fires its event (named with On) when a handler is assigned.
  void BeforeLoad();
  void AfterLoad();
  void BeforeSave();
  void AfterSave();
  void BeforeScroll();
  void AfterScroll();
  void AfterFind(bool Value);
  void AfterLocate(bool Value);
  void BeforePostObject();
  void AfterPostObject();
  void AfterAppendObject();
  void Progress(Integer Position);
  //! Fires OnChangeInstrument.
  void ChangeInstr();
  //! Fires OnChangeScale.
  void ChangScale();

  // ---- control handlers (korvane_view.cpp) ----------------------------------------------------
  void Resize() override;
  // The mouse handlers (korvane_instruments.cpp) store the pointer, fire the host's
  // OnMouseDown and OnMouseMove first and OnMouseUp last, and hand the event to the current
  // instrument's state machine. A left or right press in an edge zone runs the edge scroll
  // loop first, and a press that scrolled goes no further; a move in an edge zone sets the
  // zone's cursor, else the handle's while an object is selected; the release ends the edge
  // scroll. The wheel zooms about the pointer when SetWheelZoom allows it (korvane_handles.cpp).
  void MouseDown(TMouseButton Button, TShiftState Shift, Integer X, Integer Y) override;
  void MouseMove(TShiftState Shift, Integer X, Integer Y) override;
  void MouseUp(TMouseButton Button, TShiftState Shift, Integer X, Integer Y) override;
  bool DoMouseWheel(TShiftState Shift, Integer WheelDelta, TPoint MousePos) override;

 protected:
  //! Accepted and left alone: menus open from the right press (korvane_menu.cpp).
  void contextMenuEvent(QContextMenuEvent* e) override;

 private:
  class InstrumentPort;  // the instruments' view of the control (korvane_instruments.cpp)

  struct Parts;
  struct OutputHost;  // what printing and export ask of the map (korvane_output.cpp)
  //! The first page the settings print, small, for the print dialog's preview.
  [[nodiscard]] QImage pagePreview(const tQelMapPrinterSettings& Settings, const TQelMapPrint& Dialog);
  friend struct TKorvaneTestAccess;  // tests build small maps without the file and edit code

  // The tails of a change, called once its value is stored.
  enum class ViewChange : Byte { Origin, Scale };
  //! The view moved or zoomed: OnChangeScale for a new scale, then the redraw flag, the
  //! overview frame, the rebuild and the repaint.
  void viewChanged(ViewChange what);
  enum class DataChange : Byte {
    Map,      //!< the map as a whole (loaded, cleared, undone)
    Objects,  //!< objects stored, removed or changed in place; the caller repaints them
  };
  //! The map's data changed. For the whole map the picture is rebuilt and repainted; for
  //! objects it is only marked for a rebuild, as a gesture repaints the rectangles it
  //! touched (linked maps are refreshed for both).
  void dataChanged(DataChange what = DataChange::Map);
  //! The map's data was replaced as a whole (load, import, merge, clear): the overview image
  //! is redrawn and linked maps refreshed; the caller rebuilds the picture.
  void dataReplaced();
  //! Takes From's objects, streets, counters and extent (a linked map's refresh).
  void takeLinkedData(const TKorvane& From);
  //! A street was added: the directory and its counter are passed to the linked maps
  //! (the objects follow with the data change that used the street).
  void streetsChanged();
  //! The current object changed: the linked property frame shows it again.
  void propertyFrameReload();
  //! Detaches the overview, the raster, the main map and the linked maps (destruction).
  void releaseLinks();
  //! What the picture shows changed (options, background, filter): rebuild and repaint.
  void pictureChanged();
  //! Rebuilds the picture when it is due and repaints the window (overlay settings).
  void refreshWindow();
  //! The header with Scale, XWind and YWind taken from the view.
  [[nodiscard]] TQelMapHeader& currentHeader() const;
  //! The view with the control's current client size (a hidden control may have been
  //! resized by a layout without a resize notice yet).
  [[nodiscard]] MapView& liveView();
  //! Removes every object and resets the header and lists (MapClear's data steps).
  void clearMapData();
  //! The tail of Undo and Redo: buffer inactive, selection flag off, rebuild, repaint, events.
  void undoTail();
  //! The built-in icon collection, loaded from the package; the built-in one is active.
  void createIcons();
  //! The built-in collection made active, cleared and freed; the external one unlinked.
  void releaseIcons();
  //! The text label and note dialogs, owned by the map.
  void createDialogs();
  //! What a drawing of this map reads from its options and settings, for the screen.
  [[nodiscard]] RenderSettings renderSettings() const;
  //! Gives the picture the client size (height, then width).
  void sizePicture();
  //! The five overlays of the window paint, in their order, then the snap marker.
  void paintOverlays();
  //! Removes the lens frame from the window before the picture is copied over it, so that
  //! the lens overlay draws it afresh instead of toggling it off.
  void eraseLensFrame();
  // The mouse steps the scrolling and handle code performs (korvane_instruments.cpp).
  //! The instruments and their adapter, made at construction.
  void createInstruments();
  //! The pointer state from a mouse event, in pixels and map units.
  void storePointer(TShiftState Shift, Integer X, Integer Y);
  //! The middle-button scroll loop, run from the middle press until its release (or until
  //! the release can no longer come). When the control is destroyed while it runs, it
  //! returns touching nothing: nothing may follow it in the press handler.
  void runMiddleScroll();
  //! MiddleScroll on or off, with the marker and the cursors that follow it; off restores
  //! the instrument's cursor and repaints.
  void setMiddleScroll(bool On);
  //! The edge scroll of a left or right press; true when it scrolled or one is running.
  bool edgeScrollOnPress();
  //! The pointer is in an edge-scroll zone (the cursor shows it); true stops the move.
  bool edgeScrollZone();
  //! The cursor of the handle under the pointer of the selected object.
  void handleCursor();
  //! The cursor of the middle-button scroll's direction.
  void middleScrollCursor();
  // The context menus (korvane_menu.cpp).
  //! The centre and vertex menus and a first object menu, made at construction; Qt's own
  //! context menu off.
  void createMenus();
  //! The object menu prepared for the buffered object and shown at client pixel Px; the
  //! centre and vertex menus shown there.
  void openObjectMenu(TPoint Px);
  void openCentreMenu(TPoint Px);
  void openVertexMenu(TPoint Px);
  [[nodiscard]] bool menuBufferHoldsStored() const;
  [[nodiscard]] bool menuBufferLockRefuses() const;
  [[nodiscard]] TRect menuBufferRect();
  //! The tail of the vertex commands: the vertex forgotten, the button up, R redrawn.
  void menuVertexDone(const TRect& R);
  void menuDeletePixel();
  void menuInsertPixel();
  void menuLock(TMenuItem* Item);
  // The edit buffer (korvane_edit.cpp).
  //! SetTekObjectWidth/Height: the buffered object scaled by (KX, KY) as one undo step.
  void scaleTekObject(Single KX, Single KY);
  // Snapping (korvane_instruments.cpp) and loading (korvane_file.cpp).
  //! The square the snap marker covers, in client pixels.
  [[nodiscard]] TRect snapMarkerRect() const;
  void paintSnapMarker();
  //! LoadFromStream with the source named in error messages.
  void loadFromStream(TStream& Stream, const QString& SourceName);
  //! Replaces objects, streets and header with what a reader returned, re-indexes and
  //! recomputes the extent (the data steps shared by loading and the text import).
  void takeMapContent(MapFileContent& Content);
  //! The stored view of a loaded header: its Scale and origin as stored, or the whole
  //! extent when FitWholeMap; then the change-of-scale tail (event, rebuild, repaint).
  void applyLoadedView(bool FitWholeMap);

  [[nodiscard]] QString nameMapText() const;
  void setNameMapText(const QString& Value);
  [[nodiscard]] QString createdByText() const;
  void setCreatedByText(const QString& Value);
  [[nodiscard]] int instrumentOrdinal() const { return GetInstrument(); }
  void setInstrumentOrdinal(int Value);
  [[nodiscard]] QColor backgroundQColor() const;
  void setBackgroundQColor(const QColor& Value);
  [[nodiscard]] QColor guideQColor() const;
  void setGuideQColor(const QColor& Value);

  std::unique_ptr<Parts> d;
};

}  // namespace korvane
