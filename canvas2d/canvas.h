#pragma once
// The canvas classes of the 2D views: the root `Canvas` (device context
// bookkeeping, paper, pixel window, scale and origin, style numbers, dirty
// rectangle, fills) and `PLCanvas`, which draws a drawing's entities in
// drawing coordinates. `BitmapCanvas` (canvas2d/bitmap_canvas.h) draws into
// memory bitmaps, `WinCanvas` (canvas2d/win_canvas.h) and `WinCanvasR`
// (canvas2d/rubber_canvas.h) are the screen canvases of the views.
//
// A point of an entity becomes a pixel in four steps: through the current
// view (its matrix), the current clip item (its box), the clip window, and
// finally drawing to pixel: X = P((x - originX) * scaleX), Y likewise, with
// P(v) = v + 0.1 truncated toward zero when v > 0, else v - 0.1 truncated
// toward zero (ModelToPixelX, ModelToPixelY). While the axes flag is clear
// the device receives (Y, X) instead of (X, Y): rotated output. The inverse
// of a pixel is x = X / scaleX + originX, exact.
//
// The device operations (DrawDevice*, FillDevicePolygon, DrawDeviceText)
// take drawing coordinates that have been through the first three steps,
// draw with the canvas's pen on the attached device context, lay dashed
// patterns out themselves (the pen is always solid) and add their pixel
// bounds to the dirty rectangle, which a window canvas flushes to its
// window every 20000 primitives.
//
// The scale, origin, screen number and drawing of the canvas are the
// fields of its ViewCanvas part (document/view_canvas.h), which the drawing
// reads. UI thread only; no Qt type in this header.
#include <cstdint>
#include <memory>
#include <string>

#include "canvas2d/device_context.h"
#include "document/view_canvas.h"
#include "geometry/vector.h"

class ColorPalette;
class FOleClientItem;
class LinePattern;
class PenWidth;
struct ClipFrameRecord;
struct Index;
struct SubrecordNode;
struct MeasureSizeRecord;
struct PArc;
struct PCircle;
struct PClip;
struct PEllipArc;
struct PEllipse;
struct PLine;
struct PPoint;
struct PText;
struct SArc2;
struct SArc;
struct SBall;
struct SCircle2;
struct SCircle;
struct SFan2;
struct SFan;
struct SLine2;
struct SPolygon2;
struct SPolygon;
struct SPolyline;
struct SRectCircle;
struct SRectangle2;
struct SRectangle8;

// Canvas redraw ids a view answers (the window canvas posts them).
constexpr int kCanvasRefreshId = 30800;
constexpr int kCanvasRedrawId = 30801;
constexpr int kCanvasQueuedRedrawId = 30802;

// Palette entries with a role in the 2D views.
constexpr int kColorOutsidePaper = 298;
constexpr int kColorGreyMasked = 288;
constexpr int kColorTentative = 289;
constexpr int kColorSelected = 290;
constexpr int kColorHighlighted = 291;
constexpr int kColorReformGuide = 287;

// A device polyline of the clipped drawing gets at most this many points.
constexpr int kPolylineRunLimit = 251;
// Polygons of fewer points are filled from stack buffers.
constexpr int kFillStackLimit = 365;
// Polygons of more points are not hatched.
constexpr int kHatchPolygonLimit = 364;

// The most view records one drawing pass collects.
constexpr int kCanvasMaxViews = 64;
// A drawing flushes its dirty rectangle once more than this many device
// primitives went into it.
constexpr int kDirtyFlushCount = 19999;

// Fill modes of the canvas.
constexpr int kFillNone = 0;
constexpr int kFillCopy = 1;
constexpr int kFillMask = 2;
constexpr int kFillXorComposite = 3;

// Results of PLCanvas::SelectTextFont.
constexpr int kTextFontSelected = 0;
constexpr int kTextFontTooSmall = 1;
constexpr int kTextFontTooLarge = 2;
constexpr int kTextFontNoFace = -1;
constexpr int kTextFontNotMade = 3;

class Canvas : public ViewCanvas {
 public:
  Canvas() = default;
  ~Canvas() override;
  Canvas(const Canvas&) = delete;
  Canvas& operator=(const Canvas&) = delete;

  // Shows the image on the window (window canvases).
  virtual void Repaint() {}
  // Copies a pixel rectangle of the image to the window (window canvases).
  virtual void FlushRect([[maybe_unused]] const DeviceRect& rect) {}

  // 1. The attached device context (not owned), null between drawings.
  DeviceContext* m_pDC = nullptr;
  // 2. The TrueType font of device texts, what the context held before,
  // and the text rectangle (pixels) device texts are clipped to.
  std::unique_ptr<DeviceFont> m_pFont;
  DeviceFont* m_pPrevFont = nullptr;
  TextAlign m_nPrevTextAlign = TextAlign::kTop;
  DeviceRect m_textRect;
  // 3. The canvas pen (m_bPenCreated while the context holds it) and what
  // the context held before it.
  bool m_bPenCreated = false;
  DevicePen m_prevPen;
  DeviceBrush m_prevBrush;
  DeviceColor m_nPrevTextColor = 0;
  bool m_bPrevBkTransparent = false;
  // 4. The paper, in drawing units.
  double m_dPaperWidth = 0;
  double m_dPaperHeight = 0;
  // 5. The pixel window: the part of the bitmap or device the drawing
  // covers, right and bottom inclusive.
  int32_t m_nPixelLeft = 0;
  int32_t m_nPixelTop = 0;
  int32_t m_nPixelRight = 0;
  int32_t m_nPixelBottom = 0;
  // 6, 7. Scale and origin: ViewCanvas::m_dScaleX .. m_dOriginY.
  // 8. The current style numbers.
  int32_t m_nLinePattern = 0;  // at most 44
  int32_t m_nColor = 0;        // at most 299
  int32_t m_nPenWidth = 0;     // at most 29
  // 9. The pen the context holds: colour and width in pixels.
  DeviceColor m_nPenColor = 0;
  int32_t m_nPenPixels = 0;
  // 10. The dirty rectangle (pixels, right and bottom outside) and the
  // count of device primitives drawn into it since the last flush.
  DeviceRect m_dirty;
  int32_t m_nDirtyCount = 0;
  // 11. While set, each device primitive adds its bounds to the dirty
  // rectangle and 1 to the count.
  int32_t m_bAccumulateDirty = 1;
  // 12. While clear, the paper background is not painted.
  int32_t m_bDrawBackground = 1;
  // 13. While clear, every device operation gets x and y exchanged.
  int32_t m_bAxes = 1;
  // 14. While set and the pen is thinner than 2 pixels, the last pixel of
  // every device line is set too.
  int32_t m_bEndPixel = 1;
  // 15. The style tables the canvas draws with (not owned): the program's,
  // or a window canvas's own print-pen copies. Null: no table.
  const ColorPalette* m_pColorPalette = nullptr;
  const LinePattern* m_pLinePattern = nullptr;
  const PenWidth* m_pPenWidth = nullptr;
  // 16. The fill mode (kFill*), the colour the fill brushes were made for,
  // and the colour of the second brush.
  int32_t m_nFillMode = kFillNone;
  DeviceColor m_nLastFillColor = 0;
  DeviceColor m_nLastSecondColor = 0;
  // Which fill-mode flags the canvas draws with (GetFillMode): 0 the first
  // (GetDrawFillMode), 1 none (nothing filled), 2 the second
  // (GetDrawFillMode2, the clip window's).
  int32_t m_nFillSelector = 0;
  // 17. The fill brushes (null: none), the polygons collected so far and
  // how each joins them (0: every polygon is filled at once).
  DeviceBrush m_fillBrush;
  DeviceBrush m_secondBrush;
  std::unique_ptr<DeviceRegion> m_pFillRegion;
  int32_t m_nRegionCombine = 0;
};

// The pixel of a drawing x (y) on a canvas: the drawing-to-pixel step.
int32_t ModelToPixelX(const Canvas& canvas, double x);
int32_t ModelToPixelY(const Canvas& canvas, double y);
// The rounding of that step: v + 0.1 truncated toward zero when v > 0,
// else v - 0.1 truncated toward zero.
int32_t PixelFromValue(double v);

class PLCanvas : public Canvas {
 public:
  PLCanvas();
  ~PLCanvas() override;

  // Paints the background under a drawing when a raster underlay shows.
  virtual void ClearBackground() {}
  // Keeps the raster underlay as a mergeable image; 1 when one was made.
  virtual int SaveImage() { return 1; }
  virtual void FreeSavedImage() {}

  // --- device context ---
  // Takes the context (refused while one is attached) with the canvas pen
  // and the null brush; the dirty rectangle starts empty.
  bool AttachDC(DeviceContext* dc);
  // Gives the context back with what it held before; the fill brushes go.
  // Answers the context that was attached, or null.
  DeviceContext* DetachDC();
  bool SelectDrawingObjects();
  void RestoreDrawingObjects();
  // Exchanges the context's background mode, text colour, pen and brush
  // with the kept ones (around drawing that must see the context as it
  // was: embedded items).
  void SwapDrawingObjects();
  // The start of every drawing pass: the views, the visible window, the
  // grey mask, the default text face, an empty dirty rectangle.
  void PrepareDrawing();
  // Collects the view records of the screen that meet the pixel window
  // into m_views; answers their count.
  virtual int CollectViews();

  // --- fits: the drawing rectangle onto the pixel rectangle (left,
  // bottom, right, top pixels) with an aspect rule and an alignment mode
  // (canvas2d/win_canvas.h names the modes); false changes nothing ---
  bool FitRect(double x1, double y1, double x2, double y2, int pL, int pB, int pR, int pT, int aspect, int mode);
  bool FitPaper(int pL, int pB, int pR, int pT, int aspect, int mode);
  bool FitPaperToBitmap(int aspect, int mode);
  // Drawing point (x, y) falls on pixel (px, py).
  void SetOriginAt(double x, double y, double px, double py);
  void AnchorPoint(double x, double y, int mode);

  // --- the raster underlay (canvas2d/raster_drawing.cpp) ---
  // True when the drawing has a raster state whose file is the one the
  // raster library holds and whose display flag is set.
  virtual bool IsRasterShown() const;
  // The drawing's raster edit mode (false without a raster state).
  virtual bool IsRasterEditMode() const;
  // Draws the raster into `dc` in every view of m_views that looks
  // straight down (its three rotation angles 0) and whose `raster` value is
  // 0: the part inside the view's clip window, rendered at the canvas's
  // scale in the raster colour on the paper colour (`selection`: the
  // selection layer ORed over it in the selection colour), and the edges
  // of the raster that lie inside that part in the raster frame colour.
  // The raster lies centred on the placement entity's point times its
  // scale factor (the origin and 20 without it). The raster is always
  // drawn unturned (`upright` is what every caller passes). -1 when the
  // raster is not shown or no view qualifies; else the outcome of the last
  // view that qualifies: 0 drawn (or too small, under 8 pixels, to be
  // drawn), else the library's status.
  virtual int DrawRaster(DeviceContext* dc, DeviceColor rasterColor, DeviceColor paperColor, DeviceColor selectionColor,
                         int upright, int selection);

  // --- dirty rectangle and background ---
  void AddDirtyRect(const DeviceRect* rect, int weight);
  void ResetDirtyRect();
  void FlushDirtyIfFull();
  // The pixel window in entry 298, the part of it on the paper in 299.
  void FillBackground();
  // The same limited to a drawing rectangle.
  void FillBackgroundRect(double x1, double y1, double x2, double y2);

  // --- device lines, arcs and marks ---
  // Stores each number in range (colour 0..299, pen width 0..29, pattern
  // 0..44) and updates the pen.
  bool SetStyle(int colour, int penWidth, int linePattern);
  bool UpdatePen();
  void DrawDeviceLine(double x1, double y1, double x2, double y2);
  // n drawing points (x, y, z each; z ignored).
  void DrawDevicePolyline(const Point3d* points, int n);
  // Radians, counter-clockwise in drawing coordinates.
  void DrawDeviceArc(double cx, double cy, double r, double a1, double a2);
  void DrawDeviceCircle(double cx, double cy, double r);
  void DrawDeviceEllipse(int32_t left, int32_t top, int32_t right, int32_t bottom);
  void DeviceArc(int32_t left, int32_t top, int32_t right, int32_t bottom, int32_t x1, int32_t y1, int32_t x2,
                 int32_t y2);
  void DrawDeviceMark(int kind, double x, double y);
  // Drawing units of one millimetre on the device.
  double DrawingUnitsPerMillimetre() const;
  // The palette colour of a number (entry 0 for 300 and above, 0 without
  // a palette).
  DeviceColor PaletteColor(int number) const;

  // --- device fills, text and pictures ---
  int SetFillMode(int mode);
  int SetRegionCombineMode(int mode);
  void SetFillColor(int colour, int tint);
  void FillDevicePolygon(const Point3d* points, int n);
  void AddPolygonToRegion(const DevicePoint* pixels, int n);
  void FlushFillRegion();
  void FillRegionWithMode(const DeviceRegion& region);
  int SelectTextFont(double width, double height, double baselineAngle, double characterAngle, int bold, int italic,
                     const char* face, int unturned, double x1, double y1, double x2, double y2);
  void ReleaseTextFont();
  void DrawDeviceText(double x, double y, const char* text);
  void DeviceTextOut(int32_t x, int32_t y, bool opaque, bool clipped, const DeviceRect* rect, const char* text,
                     int length);
  // The outline of the character at `text` (one or two bytes) in the
  // selected font, in the layout of canvas2d/device_context.h; empty when
  // there is none. `descent` receives the font's descent in pixels.
  std::string GetGlyphOutline(const char* text, int* descent);
  void DrawDeviceBitmapFile(const char* fileName, double x1, double y1, double x2, double y2);
  // The rectangle of an embedded item, as for a picture file: filled with
  // the colour first when `fill` is set. The drawing keeps embedded items
  // opaque (document/ole_items.h), so the item itself draws nothing; the
  // context still sees its own drawing objects around the item's turn.
  void DrawDeviceOleItem(const FOleClientItem* item, double x1, double y1, double x2, double y2, int fill,
                         DeviceColor fillColour);

  // --- clipped primitives, plane primitives and text ---
  // Figures in drawing coordinates (already through the current view):
  // clipped by the current clip item and the clip window, then drawn by
  // the device operations. A rejected figure draws nothing.

  // -1 when rejected, else 0.
  int DrawLine(const Point3d& start, const Point3d& end);
  // A marker of a DrawDeviceMark kind; -1 when rejected, else 0.
  int DrawMarker(int kind, const Point3d& point);
  // Runs of connected visible points, at most kPolylineRunLimit each.
  void DrawPolyline(const Point3d* points, int count);
  // Angles in radians from `xDir` about `normal`.
  void DrawArc(const Point3d& centre, const Point3d& xDir, const Point3d& normal, double radius, double start,
               double end);
  void DrawCircle(const Point3d& centre, const Point3d& xDir, const Point3d& normal, double radius);
  // Fills with the canvas's fill mode and brush.
  void FillPolygon(const Point3d* points, int count);
  // Hatches with m_nHatch* and the current pen; at most
  // kHatchPolygonLimit points.
  void HatchPolygon(const Point3d* points, int count);
  // One family of parallel lines at `angle` (radians), `pitch` apart,
  // through `offset`; `clip` set: the lines go through DrawLine.
  void HatchLines(const Point3d* points, int count, const Point3d& offset, double angle, double pitch, int clip);
  // Fills that needed heap buffers since the canvas was made (the
  // polygons of kFillStackLimit points and more).
  int64_t m_nHeapFills = 0;

  // Primitives of the entities, in record coordinates: mapped through the
  // current view, drawn with their pen. Hidden ones draw nothing.
  void DrawPpoint(const PPoint& point);
  void DrawPline(const PLine& line);
  void DrawPcircle(const PCircle& circle);
  void DrawParc(const PArc& arc);
  void DrawPellipse(const PEllipse& ellipse);
  void DrawPelliparc(const PEllipArc& arc);
  // The box of a clip item as lines (needs a current view).
  void DrawPclip(const PClip& clip);
  // An end mark of `type` at `tip` of the line towards `other`; `centre`
  // (null: none) for marks on arcs. Record coordinates.
  void DrawTerminator(int type, const Point3d& tip, const Point3d& other, const Point3d* centre);
  // Arrows of 50 pixels from `point` along each given direction (null:
  // none); the third one points backwards.
  void DrawAxisArrows(const Point3d& point, const Point3d* d1, const Point3d* d2, const Point3d* d3);

  // A text block (EUC-JP with backslash sequences) in the plane of `xDir`
  // and `yDir` (unit vectors): character width w, height h, spacing s,
  // line gap g, margins mx and my, slant (radians), bold offset (0: not
  // bold), `vertical`, origin code 0..8 (which frame point `base` is),
  // line alignment 0..2 and face (empty or null: the default face). The
  // frame's corners (bottom left, bottom right, top right, top left) go to
  // `frame` when it is not null.
  void DrawText(const char* text, const Point3d& base, const Point3d& xDir, const Point3d& yDir, double w, double h,
                double s, double g, double mx, double my, double slant, double bold, int vertical, int origin,
                int align, const char* face, Point3d* frame);
  // A text primitive with its frame.
  void DrawPtext(const PText& text);
  // Fills a glyph outline of the layout GetGlyphOutline answers (pixel
  // units, 16.16) at `origin` in the plane of `xDir` and `yDir`.
  void DrawGlyphOutline(const char* buffer, int size, const Point3d& origin, const Point3d& xDir, const Point3d& yDir);
  // Strokes one glyph of the vector font into its cell through
  // DrawPolyline; answers what the stroke walk answers.
  int DrawStrokes(const char* strokes, const Point3d& origin, const Point3d& xDir, const Point3d& yDir, double w,
                  double h, double slant, double bold, int vertical, int half);

  // (end of E's block)

  // --- outlines and faces of the solid primitives ---
  // Each takes the primitive's store record, skips a hidden primitive and
  // maps the record through the current view first; the axis of a section
  // is then negated, as the faces expect.
  void OutlineScircle(const SCircle& circle);
  void OutlineSarc(const SArc& arc);
  // The srectangle is read into the scircle layout (store/primitives.h:
  // SRectangle is SCircle, r[0] the width, r[1] the height).
  void OutlineSrectangle(const SCircle& rectangle);
  void OutlineSfan(const SFan& fan);
  void OutlineSpolygon(const SPolygon& polygon);
  void OutlineSline2(const SLine2& body);
  void OutlineScircle2(const SCircle2& body);
  void OutlineSarc2(const SArc2& body);
  void OutlineSrectangle2(const SRectangle2& body);
  void OutlineSfan2(const SFan2& body);
  void OutlineSpolygon2(const SPolygon2& body);
  void OutlineSball(const SBall& ball);
  void OutlineSrectcircle(const SRectCircle& body);
  void OutlineSpolyline(const SPolyline& polyline);
  void OutlineSrectangle8(const SRectangle8& body);
  // One side edge of a swept body: the connection path between the two
  // end points (drawing coordinates, directions of travel, reference
  // points) with its bend radius and joint type, drawn as a polyline.
  void DrawConnectionOutline(const Point3d& p1, const Point3d& d1, const Point3d& c1, const Point3d& p2,
                             const Point3d& d2, const Point3d& c2, double bendRadius, int jointType);
  // The outline of a spolyline with arc vertices, with the primitive's own
  // colour, width and pattern for pen bytes of 0.
  void DrawSpolylineArcs(const SPolyline& polyline, int colour, int width, int pattern);

  // Fill and hatch of the faces; each fill is the twin of its hatch (the
  // same polygons, with the fill or the hatch decision before them).
  void FillScircle(const SCircle& circle);
  void HatchScircle(const SCircle& circle);
  // (an srectangle in the scircle layout, as for its outline)
  void FillSrectangle(const SCircle& rectangle);
  void HatchSrectangle(const SCircle& rectangle);
  void FillSfan(const SFan& fan);
  void HatchSfan(const SFan& fan);
  void FillSpolygon(const SPolygon& polygon);
  void HatchSpolygon(const SPolygon& polygon);
  void FillSline2(const SLine2& body);
  void HatchSline2(const SLine2& body);
  void FillScircle2(const SCircle2& body);
  void HatchScircle2(const SCircle2& body);
  void FillSarc2(const SArc2& body);
  void HatchSarc2(const SArc2& body);
  void FillSrectangle2(const SRectangle2& body);
  void HatchSrectangle2(const SRectangle2& body);
  void FillSfan2(const SFan2& body);
  void HatchSfan2(const SFan2& body);
  void FillSpolygon2(const SPolygon2& body);
  void HatchSpolygon2(const SPolygon2& body);
  void FillSball(const SBall& ball);
  void HatchSball(const SBall& ball);
  void FillSrectcircle(const SRectCircle& body);
  void HatchSrectcircle(const SRectCircle& body);
  void FillSpolyline(const SPolyline& polyline);
  void HatchSpolyline(const SPolyline& polyline);
  void FillSrectangle8(const SRectangle8& body);
  void HatchSrectangle8(const SRectangle8& body);

  // One edge path of a band: its end points with their directions of
  // travel and reference points (drawing coordinates), bend radius and
  // joint type.
  struct BandPath {
    Point3d start;
    Point3d startDirection;
    Point3d startReference;
    Point3d end;
    Point3d endDirection;
    Point3d endReference;
    double bendRadius;
    int jointType;
  };
  // The band between two paths: quadrilaterals between equal point counts,
  // else triangles where one path advances alone.
  void FillBand(const BandPath& first, const BandPath& second);
  void HatchBand(const BandPath& first, const BandPath& second);

  // (end of F's block)

  // --- primitive dispatch, fill and hatch rules ---
  // The line sweep over one entity's subrecord list: every primitive kind's
  // outline, and before a solid's outline the hatch of its faces; a
  // primitive whose view substitute the current view shows draws only
  // that. Kinds without a drawing, and records shorter than their kind's
  // block, are passed over.
  void DrawEntityList(const SubrecordNode* list);
  // The fill sweep over the same list: the faces of the solid kinds (never
  // `sarc`), with no view-substitute check.
  void FillEntityList(const SubrecordNode* list);
  // Chooses the pen of a primitive: each of colour (1..299), width (1..29)
  // and pattern (1..44) is the override when in range, else the given
  // value when in range, else the entity's; then SetStyle.
  void SetPrimitivePen(int colour, int width, int pattern);
  // Selects the fill brush of a face: the colour override, the fill colour,
  // the primitive colour or the entity colour, the first in 1..299; pure
  // (tint 100) for a fill colour of its own without an override, else at
  // the fill tint (GetFillTintPercent).
  void SetFaceFill(int colour, int fill);
  // Stores the hatch of the next hatched polygon: the angle in degrees,
  // a count below 1 taken as 1, pitch and spacing through the current
  // view's hatch and length scales; the stored pitch is the repeat of a
  // group, pitch + (count - 1) * spacing.
  void SetHatch(int mode, int angle, int pitch, int count, double spacing);
  // True for a category 1..7 whose bit is set in GetFillMode.
  bool IsFillCategoryOn(int category) const;
  // The fill-mode flags that apply to this canvas (by m_nFillSelector).
  int GetFillMode() const;
  // Keeps the rectangle frame of an embedded item entity (class 93) at the
  // size of the item's picture, rewriting its four `pline` subrecords in
  // place; stops silently at any missing piece.
  void FitOleFrame(Index* entity);
  // (end of G's block)

  // --- drawing passes and entity drawing ---
  // Bits of the pass flags, handed down to every entity and primitive of a
  // pass.
  static constexpr int kPassNoClassMask = 0x1;
  static constexpr int kPassNoLayerMask = 0x2;
  static constexpr int kPassAnyScreenMode = 0x4;
  static constexpr int kPassNoViewModeMask = 0x8;
  static constexpr int kPassNoClipItems = 0x10;
  static constexpr int kPassFillOnly = 0x10000;
  static constexpr int kPassLineOnly = 0x20000;
  static constexpr int kPassOnlyOverridden = 0x100000;
  static constexpr int kPassSkipOverridden = 0x200000;
  static constexpr int kPassKeepOverrides = 0x1000000;
  // Override arguments: the entity's stored value, or none.
  static constexpr int kUseStoredOverride = -1;
  static constexpr int kNoOverride = -2;

  // The whole chain in its passes: mode 0 plain, 1 interruptible (the stop
  // flag is honoured and messages pumped after each entity). 1 when the
  // drawing completed, 0 when it was stopped.
  int DrawAll(int mode);
  // One pass over the chain, oldest first, bitmaps and embedded items
  // after the rest. `found` (may be null) receives 1 when an entity with a
  // display-colour override was met. Non-zero when stopped.
  int DrawPass(int mode, const ViewRecord* view, int colour, int pattern, int pen, int flags, int* found);
  // Decides whether, where and in which style one entity is drawn, and
  // draws it through every view and clip item it shows in. Colour, pattern
  // and pen: -1 the entity's stored override, -2 none, else the override
  // (stored into the entity unless kPassKeepOverrides).
  void DrawEntity(Index* entity, const ViewRecord* view, int colour, int pattern, int pen, int flags) override;
  // DrawEntity for each entity of the list, in order. The command
  // machinery's argument units do not exist yet: their entities come as
  // this plain list.
  void DrawEntitySet(Index* const* entities, int count, const ViewRecord* view, int colour, int pattern, int pen,
                     int flags);
  // DrawEntity (no view) for every live entity of the chain, oldest first,
  // whose layer's byte of `layers` (kLayerMaskTableSize bytes) is non-zero.
  void DrawLayers(const uint8_t* layers, int colour, int pattern, int pen, int flags);
  // The entity of that number in the current drawing, when there is one.
  void DrawEntityByNumber(uint64_t number, const ViewRecord* view, int colour, int pattern, int pen, int flags);
  // The fill and line sweeps over the entity's subrecords, then its
  // picture (bitmaps) or embedded item. Virtual so that a canvas can see
  // each drawing of an entity through its view and clip item.
  virtual void DrawEntityPrimitives(Index* entity, int flags);
  // With a current view, draws the entity of `chain` named as the view in
  // its place; 1 when it did (the primitive itself is then not drawn).
  int DrawViewSubstitute(const Index* chain);
  // A bitmap entity's picture file stretched into its rectangle.
  void DrawBitmapEntity(const Index* entity);
  // An embedded item entity's item in its frame rectangle.
  void DrawOleEntity(const Index* entity);
  // Sets the stop flag: 1 when it was clear, 0 when it was already set.
  int StopDrawing();
  // The clip window: the visible window, narrowed to the view's window.
  void SetViewWindow(const ViewRecord* view);
  // The oldest entity of the current store chain, where a pass starts.
  Index* GetFirstEntity() const;
  // Keeps the interface alive during an interruptible drawing: hands on
  // what waits in the window system's queue (platform/window_messages.h),
  // where a handler may stop the drawing, and runs the idle work once
  // after input. The stop flag (non-zero: stop); a request to end the
  // program stops the drawing and stays pending for the event loop.
  virtual int PumpMessages();

  // --- one view, grids, frame boxes, history ---
  // One view of the canvas (by its key) in a fill and a line pass: mode 1
  // interruptible, 0 plain. 1 when it ran to its end (or the canvas shows
  // no view of that key), 0 when it was stopped.
  int DrawView(uint64_t key, int mode);
  // The grid of every view, in list order; one view's grid (none: nothing).
  void DrawGrids();
  void DrawGrid(const ViewRecord* view);
  // The box of the view's first clip item (none: nothing).
  void DrawViewFrame(const ViewRecord* view);
  // The canvas's view record of that key, or null.
  const ViewRecord* FindView(uint64_t key) const;
  // After a command: erases the replaced versions of the entities newer
  // than `position` and draws their current versions over them.
  void DrawHistory(Index* position) override;
  // The raster colours from the settings "RasColor" (default 1) and
  // "RasFrmColor" (default the raster colour's number).
  void TakeRasterColours();
  // What every drawing of the views does before its passes: the raster
  // underlay under them, the grids, an extra screen's frame box; in mode 1
  // the stop flag cleared. Answers the fill-mode flags of the fill pass
  // (0: no fill pass).
  int BeginPasses(int mode);

  // (end of H's block)

  // 2. Cleared when an interruptible drawing starts, set when it ends or
  // is stopped.
  int32_t m_bStop = 0;
  // 4. The view records of the screen that meet the pixel window.
  const ViewRecord* m_views[kCanvasMaxViews] = {};
  int32_t m_nViews = 0;
  // 5. Entities on layers marked grey draw in colour 288.
  int32_t m_bGreyMask = 0;
  // 6. The dimension settings of the entity being drawn.
  const MeasureSizeRecord* m_pMeasureSize = nullptr;
  // 7. The default text face (Shift-JIS); empty: the built-in vector font.
  std::string m_defaultFace;
  // 8, 9. Overrides and the entity's own style, for the entity drawn.
  int32_t m_nColorOverride = 0;
  int32_t m_nPenWidthOverride = 0;
  int32_t m_nLinePatternOverride = 0;
  int32_t m_nEntityColor = 0;
  int32_t m_nEntityPenWidth = 0;
  int32_t m_nEntityLinePattern = 0;
  // 10, 11. The current view and clip item (null: none).
  const ViewRecord* m_pCurrentView = nullptr;
  const ClipFrameRecord* m_pCurrentClip = nullptr;
  // 12, 13. The clip window and the visible window (x, y used).
  Point3d m_clipMin{0, 0, 0};
  Point3d m_clipMax{0, 0, 0};
  Point3d m_visibleMin{0, 0, 0};
  Point3d m_visibleMax{0, 0, 0};
  // 14. The raster underlay's colours.
  DeviceColor m_nRasterColor = 0;
  DeviceColor m_nRasterFrameColor = 0;
  // 15. The hatch of the next hatched polygon.
  int32_t m_nHatchMode = 0;
  double m_dHatchAngle = 0;
  double m_dHatchPitch = 0;
  int32_t m_nHatchCount = 0;
  double m_dHatchSpacing = 0;
};
