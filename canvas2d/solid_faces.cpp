// Faces of the solid primitives for fill and hatch: the plane polygons of
// every face, computed from the record and the current view, handed to
// FillPolygon or HatchPolygon. Each fill is the twin of its hatch: the same
// polygons, after the fill decision and SetFaceFill, or after the hatch
// decision, SetPrimitivePen and SetHatch.
#include <algorithm>
#include <cmath>
#include <memory>
#include <new>

#include "canvas2d/canvas.h"
#include "canvas2d/solid_mapping.h"
#include "geometry/connection_mesh.h"
#include "geometry/connection_path.h"
#include "geometry/kernel.h"
#include "geometry/meshes.h"
#include "geometry/plane2d.h"
#include "geometry/section_frame.h"
#include "geometry/tessellate.h"
#include "platform/mode.h"
#include "store/primitives.h"

using namespace solidmap;

namespace {

// Also a clamp: SpolygonPolygon and PaintSpolygon2 cut larger counts down to it, so a record
// asking for 500 sides is drawn with 360. The fixed vertex buffers are sized from it, so raising
// it enlarges stack and static storage.
constexpr int kMaxPolygonVertices = 360;
// A spolyline fill of fewer vertices than this keeps them on the stack.
constexpr int kPolylineStackVertices = 183;
// The region combine mode that unites the polygons of a face.
constexpr int kRegionUnion = 2;
// Half of pi to nine decimals. PaintSrectcircleSides multiplies it by 0 to 4 to get the bounds of
// the four quarter arcs, so neighbouring quarters meet at exactly the same angle.
constexpr double kFaceQuarterTurn = 1.570796327;
// A curve polygon: the tessellation's points and one more (a fan's centre).
constexpr int kCurvePolygonPoints = kMaxCurvePoints + 2;

// Bits 28 and 29 of the word: 0x20000000 gives 2. Mode 0 means that the face has no hatch, which
// On relies on.
int HatchMode(uint32_t sur) { return static_cast<int>((sur >> 28) & 3u); }
int FillCategory(uint32_t sur) { return static_cast<int>((sur >> kSurFillShift) & 7u); }
int FillColour(uint32_t sur) { return static_cast<int>((sur >> kSurFillColorShift) & 0xFFFFu); }
// The normal is in view coordinates, so a z near zero means the plane is seen from its edge. Its
// outline would collapse to a line, and the plane face builders then return 0 points.
bool EdgeOn(const Point3d& normal) { return std::fabs(normal.z) <= kLengthTolerance; }

// One face of a primitive: its words and the primitive's colour and hatch
// pen.
struct Face {
  // A body with several side faces fills in one Face for each of them: atr, col and hasty are
  // shared, while sur and hat differ from face to face.
  uint8_t atr;
  uint16_t col;
  uint16_t hasty;
  uint32_t sur;
  uint32_t hat;
};
// For records whose single face is described by the common header. Records with a sur and hat word
// per side build their Face values by hand.
Face FaceOf(const SolidHeader& head) { return Face{head.atr, head.col, head.hasty, head.sur, head.hat}; }

// Draws the polygons of faces as fills or as hatches.
class FacePainter {
 public:
  // The canvas is borrowed and must outlive the painter. Painters are mostly passed by value,
  // which is cheap and gives every Paint function its own copy of the saved combine mode.
  FacePainter(PLCanvas* canvas, bool hatch) : canvas_(canvas), hatch_(hatch) {}

  // Whether the decision lets the face be painted at all.
  bool On(const Face& face) const {
    // The hidden attribute wins over everything else. After it a hatch needs both the global
    // switch and a nonzero mode of its own, while a fill asks the canvas about the face's
    // category.
    if (Hidden(face.atr)) return false;
    if (hatch_) return GetHatchSwitch() != 0 && HatchMode(face.sur) != 0;
    return canvas_->IsFillCategoryOn(FillCategory(face.sur));
  }
  // Selects the brush, or the hatch pen and parameters, of the face.
  void Select(const Face& face) {
    if (hatch_) {
      // The two bytes of hasty go in as separate pen arguments: 0x0203 passes 2 and then 3.
      canvas_->SetPrimitivePen(face.col, face.hasty >> 8, face.hasty & 0xFF);
      canvas_->SetHatch(HatchMode(face.sur), static_cast<int>((face.hat >> kHatAShift) & 0xFFu),
                        static_cast<int>((face.hat >> kHatPShift) & 0xFFu),
                        static_cast<int>((face.hat >> kHatCShift) & 0xFu), 1.0);
    } else {
      canvas_->SetFaceFill(face.col, FillColour(face.sur));
    }
  }
  // Uses whatever Select put on the canvas last, so a selection for the right face has to come
  // first.
  void Polygon(const Point3d* points, int count) {
    if (hatch_) {
      canvas_->HatchPolygon(points, count);
    } else {
      canvas_->FillPolygon(points, count);
    }
  }
  // The one polygon of a plane face, after the decision and the selection.
  void PlaneFace(const Face& face, const Point3d* points, int count) {
    // The builders report "nothing to draw" as 0 points, and an empty fan arc leaves only its
    // centre, 1 point. Both stop here before the canvas's selection is touched.
    if (count < 3) return;
    Select(face);
    Polygon(points, count);
  }
  // While a body's side faces are filled, their polygons are united into
  // one region painted once a face is complete.
  void BeginSides() {
    // The previous mode is kept in this painter object, so BeginSides and EndSides have to be
    // called on the same copy. Hatches do not go through the fill region and leave the mode alone.
    if (!hatch_) previousCombine_ = canvas_->SetRegionCombineMode(kRegionUnion);
  }
  void FlushSide() {
    // Has to run before another face is selected, or the polygons of two faces would be united in
    // one region.
    if (!hatch_) canvas_->FlushFillRegion();
  }
  void EndSides() {
    if (!hatch_) (void)canvas_->SetRegionCombineMode(previousCombine_);  // the union mode is done with
  }
  // Leads back to PaintBand through the canvas, with a new painter. That works because the
  // selection and the combine mode live in the canvas, so those set by the calling painter still
  // hold for the band's polygons.
  void Band(const PLCanvas::BandPath& first, const PLCanvas::BandPath& second) {
    if (hatch_) {
      canvas_->HatchBand(first, second);
    } else {
      canvas_->FillBand(first, second);
    }
  }
  bool hatch() const { return hatch_; }
  PLCanvas* canvas() const { return canvas_; }

 private:
  PLCanvas* canvas_;
  bool hatch_;
  int previousCombine_ = 0;
};

// The points of a band path; 0 when the path cannot be had.
int BandPathPoints(const PLCanvas::BandPath& path, Point3d out[kConnectionPathMaxPoints]) {
  // The paths built by PathBetween are already in view coordinates, so the unit matrix is passed
  // for both transformations. Mapping them again would apply the view twice.
  const int n =
      ConnectionPathPoints(path.start, path.startDirection, path.startReference, path.end, path.endDirection,
                           path.endReference, path.bendRadius, path.jointType, kCanvasTessellation.chordLength,
                           kCanvasTessellation, UnitMatrix, UnitMatrix, out, nullptr);
  // A negative result becomes 0, so BandPolygons receives an empty path and not a negative count.
  return n > 0 ? n : 0;
}

// ---- plane faces -------------------------------------------------------

int ScirclePolygon(const ViewMap& map, const SCircle& circle, Point3d* out) {
  const Section s = MapSection(map, circle.o, circle.x, circle.z);
  const double r = map.Length(circle.r[0]);
  if (EdgeOn(s.n) || r <= kMinLength) return 0;
  // The closing point repeats the first.
  return TessellateCircle(s.o, r, s.n, kCanvasTessellation, out) - 1;
}

// A rectangle uses the circle's record type: r[0] is its width and r[1] its height, and both have
// to exceed the minimum length.
int SrectanglePolygon(const ViewMap& map, const SCircle& rectangle, Point3d* out) {
  const Section s = MapSection(map, rectangle.o, rectangle.x, rectangle.z);
  const double w = map.Length(rectangle.r[0]);
  const double h = map.Length(rectangle.r[1]);
  if (EdgeOn(s.n) || w <= kMinLength || h <= kMinLength) return 0;
  (void)RectCornersInFrame(s.o, s.x, s.n, w, h, out);  // always 0
  return 4;
}

int SfanPolygon(const ViewMap& map, const SFan& fan, Point3d* out) {
  const Section s = MapSection(map, fan.o, fan.x, fan.z);
  const double r = map.Length(fan.r[0]);
  if (EdgeOn(s.n) || r <= kMinLength) return 0;
  // The record's angles are in degrees and are measured from the section's x axis, hence the
  // conversion and the mapped s.x.
  const int n = TessellateArc(s.o, r, DegToRad(fan.s), DegToRad(fan.e), s.x, s.n, kCanvasTessellation, out);
  // The centre follows the last arc point and closes the wedge: 10 arc points become an 11-point
  // polygon. The buffer therefore needs room beyond kMaxCurvePoints.
  out[n] = s.o;
  return n + 1;
}

int SpolygonPolygon(const ViewMap& map, const SPolygon& polygon, Point3d* out) {
  const Section s = MapSection(map, polygon.o, polygon.x, polygon.z);
  const double r = map.Length(polygon.r);
  // The count is clamped before the vertices are written, since the caller's buffer is sized for
  // the maximum. The test below then rejects counts under 3, negative ones included.
  const int n = std::min(polygon.n, kMaxPolygonVertices);
  if (EdgeOn(s.n) || r <= kMinLength || n < 3) return 0;
  return RegularPolygonInFrame(s.o, s.x, s.n, r, n, out) == 0 ? n : 0;
}

// A ball looks like a circle from every direction, so the circle is laid facing the viewer with
// normal (0, 0, 1) and needs no edge-on test. With a radius of -3 and 2.5 drawing units per
// millimetre it is drawn with radius 7.5.
int SballPolygon(PLCanvas* canvas, const SBall& ball, Point3d* out) {
  const ViewMap map{canvas->m_pCurrentView};
  // A negative radius is a size in device millimetres, whatever the zoom.
  const double r = ball.r < 0 ? -ball.r * canvas->DrawingUnitsPerMillimetre() : map.Length(ball.r);
  if (r <= kMinLength) return 0;
  return TessellateCircle(map.Point(ball.o), r, Point3d{0, 0, 1}, kCanvasTessellation, out) - 1;
}

// The order is decision, geometry, selection: a face that is switched off costs no tessellation,
// and one that yields no polygon changes no brush or pen. The build callback is used only during
// the call, so the callers' lambdas may capture by reference.
template <typename Record, typename Build>
void PaintPlaneFace(FacePainter painter, const Record& record, Build build) {
  const Face face = FaceOf(record.head);
  if (!painter.On(face)) return;
  // Shared by all the plane faces, so it must hold the larger of a full regular polygon and a
  // curve polygon with its extra points. The assertion below guards this when either constant
  // changes.
  Point3d polygon[kMaxPolygonVertices + 2];
  static_assert(kMaxPolygonVertices + 2 >= kCurvePolygonPoints);
  const int n = build(polygon);
  painter.PlaneFace(face, polygon, n);
}

void PaintSpolyline(FacePainter painter, const SPolyline& polyline) {
  const Face face = FaceOf(polyline.head);
  // A polyline is a face only when flg is set and it has points. The pointer is tested here
  // because the points are read directly further down.
  if (polyline.flg == 0 || polyline.p == nullptr || !painter.On(face)) return;
  const int n = polyline.cnt;
  if (painter.hatch()) {
    // Hatching is stricter than filling: only triangles and quadrilaterals without the no-hatch
    // bit are hatched, while a fill accepts any count from 3 up. A five-point polyline can thus be
    // filled but never hatched.
    if ((polyline.head.sur & kNoHatch) != 0 || (n != 3 && n != 4)) return;
  } else if (n < 3) {
    return;
  }
  Point3d local[kPolylineStackVertices];
  std::unique_ptr<Point3d[]> heap;
  Point3d* points = local;
  // 182 points still use the local array and 183 go to the heap. The heap block is released on
  // return, after the canvas call has finished with the points.
  if (n >= kPolylineStackVertices) {
    heap.reset(new (std::nothrow) Point3d[static_cast<size_t>(n)]);
    if (!heap) return;  // no memory for the polygon: nothing is filled
    points = heap.get();
  }
  const ViewMap map{painter.canvas()->m_pCurrentView};
  for (int k = 0; k < n; ++k) points[k] = map.Point(Point3d{polyline.p[k].x, polyline.p[k].y, polyline.p[k].z});
  painter.PlaneFace(face, points, n);
}

// ---- swept bodies with a section mesh ---------------------------------

// Gathers column i of the body mesh (points along the body).
int MeshColumn(const int rowsPerLine[kMeshRows], int i, Point3d out[kMeshRows]) {
  // Columns can differ in length, so each has its own row count. The clamp keeps the copy inside
  // out and turns a negative count into an empty column.
  const int n = std::clamp(rowsPerLine[i], 0, kMeshRows);
  for (int j = 0; j < n; ++j) out[j] = *MeshPoint(BodyMesh, j, i);
  return n;
}

// The strips between neighbouring columns of the body mesh; faceOf(i,
// columns) names the face of strip i (0: none).
template <typename FaceOfStrip>
void PaintMeshStrips(FacePainter& painter, int columns, const int rowsPerLine[kMeshRows], FaceOfStrip faceOf,
                     bool flushEachStrip) {
  // Static to keep these buffers off the stack. The body mesh is shared as well, so the strips
  // must be painted before another body's mesh is built, and this function must not be re-entered.
  static Point3d left[kMeshRows];
  static Point3d right[kMeshRows];
  const Face* selected = nullptr;
  painter.BeginSides();
  // A strip needs two columns, so 10 columns give 9 strips and 0 or 1 give none. The second bound
  // keeps column i + 1 inside the mesh.
  for (int i = 0; i + 1 < columns && i + 1 < kMeshStride; ++i) {
    const Face* face = faceOf(i, columns);
    if (face == nullptr || !painter.On(*face)) continue;
    // Faces are compared by address, so consecutive strips of one face share a single selection.
    // The callback must therefore return pointers that stay valid for the whole loop.
    if (face != selected) {
      painter.Select(*face);
      selected = face;
    }
    const int u = MeshColumn(rowsPerLine, i, left);
    const int o = MeshColumn(rowsPerLine, i + 1, right);
    BandPolygons(left, u, right, o, [&](const Point3d* p, int n) { painter.Polygon(p, n); });
    if (flushEachStrip) painter.FlushSide();
  }
  // When all strips belong to one face they are united first and painted in one go, so seams
  // between strips do not show as separate fills.
  if (!flushEachStrip) painter.FlushSide();
  painter.EndSides();
}

// The body mesh of an arc (fan 0) or fan (fan 1) body; its column count,
// 0 when there is none.
template <typename End>
int ArcBodyMesh(const ViewMap& map, const End (&ends)[2], int fan, double bendRadius, int jointType,
                int rowsPerLine[kMeshRows]) {
  Section mapped[2];
  double radius[2];
  for (int k = 0; k < 2; ++k) {
    mapped[k] = MapSection(map, ends[k].o, ends[k].x, ends[k].z);
    radius[k] = map.Length(ends[k].r[0]);
  }
  if (radius[0] <= kMinLength || radius[1] <= kMinLength) return 0;
  // The ends are put in a fixed order relative to the view direction: a negative side makes end 1
  // the first. Everything taken from an end below goes through first or 1 - first, so that a
  // radius or angle never gets paired with the other end's section.
  const int first = SideOfViewDirection(mapped[0].o, mapped[0].z, mapped[1].o, mapped[1].z) < 0 ? 1 : 0;
  const Section& s1 = mapped[first];
  const Section& s2 = mapped[1 - first];
  // Both angles come from the first end alone; the other end contributes only its section and
  // radius.
  const double start = NormalizeAngleRad(DegToRad(ends[first].s));
  const double end = NormalizeAngleRad(DegToRad(ends[first].e));
  static Point3d path[kMeshRows];
  static Point3d cornerPath[kMeshRows];
  int columns = 0, pathCount = 0, cornerCount = 0;
  // The mesh goes into the shared BodyMesh, and the caller reads it through the column count and
  // rowsPerLine. The two paths are outputs the call requires but that are not used here. On
  // failure 0 columns are returned, which paints no strips.
  if (ConnectionBodyMesh(s1.o, s1.z, s1.x, radius[first], s2.o, s2.z, s2.x, radius[1 - first], start, end, fan,
                         map.Length(bendRadius), jointType, kCanvasTessellation.chordLength, kCanvasTessellation,
                         UnitMatrix, UnitMatrix, BodyMesh, &columns, rowsPerLine, &pathCount, path, &cornerCount,
                         cornerPath) != 0) {
    return 0;
  }
  return std::min(columns, kMeshStride);
}

void PaintScircle2(FacePainter painter, const SCircle2& body) {
  // This face covers only the curved side. The two end circles have headers of their own and are
  // painted separately by FillScircle2 and HatchScircle2.
  const Face face = FaceOf(body.head);
  if (!painter.On(face)) return;
  const ViewMap map{painter.canvas()->m_pCurrentView};
  Section mapped[2];
  for (int k = 0; k < 2; ++k) mapped[k] = MapSection(map, body.s[k].o, body.s[k].x, body.s[k].z);
  const int first = SideOfViewDirection(mapped[0].o, mapped[0].z, mapped[1].o, mapped[1].z) < 0 ? 1 : 0;
  const double r1 = map.Length(body.s[first].r[0]);
  const double r2 = map.Length(body.s[1 - first].r[0]);
  if (r1 <= kMinLength || r2 <= kMinLength) return;
  static Point3d path[kMeshRows];
  static Point3d cornerPath[kMeshRows];
  int rowsPerLine[kMeshRows] = {};
  int columns = 0, pathCount = 0, cornerCount = 0;
  ConnectionBodyViewMesh(mapped[first].o, mapped[first].z, r1, mapped[1 - first].o, mapped[1 - first].z, r2,
                         map.Length(body.r), body.l, kCanvasTessellation.chordLength, kCanvasTessellation, UnitMatrix,
                         UnitMatrix, BodyMesh, &columns, rowsPerLine, &pathCount, path, &cornerCount, cornerPath);
  PaintMeshStrips(
      painter, std::min(columns, kMeshStride), rowsPerLine, [&](int, int) { return &face; }, false);
}

void PaintSarc2(FacePainter painter, const SArc2& body) {
  const Face face = FaceOf(body.head);
  if (!painter.On(face)) return;
  int rowsPerLine[kMeshRows] = {};
  const int columns = ArcBodyMesh(ViewMap{painter.canvas()->m_pCurrentView}, body.s, 0, body.r, body.l, rowsPerLine);
  PaintMeshStrips(
      painter, columns, rowsPerLine, [&](int, int) { return &face; }, false);
}

void PaintSfan2(FacePainter painter, const SFan2& body) {
  const Face faces[3] = {{body.atr, body.col, body.hasty, body.sur[0], body.hat[0]},
                         {body.atr, body.col, body.hasty, body.sur[1], body.hat[1]},
                         {body.atr, body.col, body.hasty, body.sur[2], body.hat[2]}};
  // The mesh is built once for all three sides, so it is skipped only when none of them is on.
  // Sides that are off individually are passed over strip by strip.
  if (!painter.On(faces[0]) && !painter.On(faces[1]) && !painter.On(faces[2])) return;
  int rowsPerLine[kMeshRows] = {};
  // With 10 columns, strip 0 is the first flat side, strips 1 to 7 the curved side and strip 8 the
  // second flat side. Each strip is flushed by itself, so different faces never share a region.
  const int columns = ArcBodyMesh(ViewMap{painter.canvas()->m_pCurrentView}, body.s, 1, body.r, body.l, rowsPerLine);
  // The first strip is the first flat side, the last one the second flat
  // side, every strip between the curved side.
  PaintMeshStrips(
      painter, columns, rowsPerLine,
      [&](int i, int count) { return i == 0 ? &faces[0] : (i == count - 2 ? &faces[2] : &faces[1]); }, true);
}

// ---- swept bodies made of bands ---------------------------------------

PLCanvas::BandPath PathBetween(const Point3d& p1, const Section& s1, const Point3d& p2, const Section& s2,
                               double bendRadius, int jointType) {
  // The path runs from corner to corner, but takes its directions from the sections' z axes and
  // its reference points from their origins. All paths of a body thus refer to the same pair of
  // centres.
  return PLCanvas::BandPath{p1, s1.z, s1.o, p2, s2.z, s2.o, bendRadius, jointType};
}

void PaintSline2(FacePainter painter, const SLine2& body) {
  const Face face = FaceOf(body.head);
  if (!painter.On(face)) return;
  const ViewMap map{painter.canvas()->m_pCurrentView};
  Section mapped[2];
  Point3d a[2], b[2];
  // Each end is a segment of width w, and a and b receive its two end points. The band is later
  // stretched between the a path and the b path, each with its own bend radius and joint type.
  for (int k = 0; k < 2; ++k) {
    mapped[k] = MapSection(map, body.s[k].o, body.s[k].x, body.s[k].z);
    (void)BoxCornerInFrame(mapped[k].o, mapped[k].x, mapped[k].n, map.Length(body.s[k].w), &a[k], &b[k]);  // 0
  }
  const int f = SideOfViewDirection(mapped[0].o, mapped[0].z, mapped[1].o, mapped[1].z) < 0 ? 1 : 0;
  const int g = 1 - f;
  painter.Select(face);
  painter.BeginSides();
  painter.Band(PathBetween(a[f], mapped[f], a[g], mapped[g], map.Length(body.r[0]), body.l[0]),
               PathBetween(b[f], mapped[f], b[g], mapped[g], map.Length(body.r[1]), body.l[1]));
  painter.FlushSide();
  painter.EndSides();
}

void PaintSpolygon2(FacePainter painter, const SPolygon2& body) {
  const Face face = FaceOf(body.head);
  if (!painter.On(face)) return;
  const ViewMap map{painter.canvas()->m_pCurrentView};
  // The side count of the first end is used for both, so that vertex k of one end always has a
  // partner at the other.
  const int n = std::min(body.s[0].n, kMaxPolygonVertices);
  if (n <= 0) return;
  Section mapped[2];
  static Point3d vertices[2][kMaxPolygonVertices];
  for (int k = 0; k < 2; ++k) {
    mapped[k] = MapSection(map, body.s[k].o, body.s[k].x, body.s[k].z);
    const double r = map.Length(body.s[k].r);
    if (r <= kMinLength) return;
    if (RegularPolygonInFrame(mapped[k].o, mapped[k].x, mapped[k].n, r, n, vertices[k]) != 0) return;
  }
  const int f = SideOfViewDirection(mapped[0].o, mapped[0].z, mapped[1].o, mapped[1].z) < 0 ? 1 : 0;
  const int g = 1 - f;
  const double bend = map.Length(body.r);
  painter.Select(face);
  painter.BeginSides();
  for (int k = 0; k < n; ++k) {
    // Wraps round to close the body: with 6 sides, the last band lies between paths 5 and 0.
    const int next = (k + 1) % n;
    painter.Band(PathBetween(vertices[f][k], mapped[f], vertices[g][k], mapped[g], bend, body.l),
                 PathBetween(vertices[f][next], mapped[f], vertices[g][next], mapped[g], bend, body.l));
  }
  // One flush after all the sides, since they share one face and one selection.
  painter.FlushSide();
  painter.EndSides();
}

// The four side faces of a rectangle body; `directions` (null: the ends'
// axes) gives each corner path its own directions at both ends.
void PaintRectangleSides(FacePainter painter, const SRectangle2& body, const double (*directions)[4][3]) {
  Face faces[4];
  bool any = false;
  for (int i = 0; i < 4; ++i) {
    faces[i] = Face{body.atr, body.col, body.hasty, body.sur[i], body.hat[i]};
    // One visible side is enough to go on, because each side needs the paths of two corners.
    any = any || painter.On(faces[i]);
  }
  if (!any) return;
  const ViewMap map{painter.canvas()->m_pCurrentView};
  Section mapped[2];
  Point3d corners[2][4];
  for (int k = 0; k < 2; ++k) {
    mapped[k] = MapSection(map, body.s[k].o, body.s[k].x, body.s[k].z);
    const double w = map.Length(body.s[k].r[0]);
    const double h = map.Length(body.s[k].r[1]);
    if (w <= kMinLength || h <= kMinLength) return;
    (void)RectCornersInFrame(mapped[k].o, mapped[k].x, mapped[k].n, w, h, corners[k]);  // always 0
  }
  const int f = SideOfViewDirection(mapped[0].o, mapped[0].z, mapped[1].o, mapped[1].z) < 0 ? 1 : 0;
  const int g = 1 - f;
  PLCanvas::BandPath paths[4];
  for (int i = 0; i < 4; ++i) {
    Section s1 = mapped[f];
    Section s2 = mapped[g];
    if (directions != nullptr) {
      // Only the direction is replaced; the section's origin stays the reference point. The table
      // is indexed by end first and corner second, so it follows the same f and g order as the
      // corners.
      s1.z = map.Direction(directions[f][i]);
      s2.z = map.Direction(directions[g][i]);
    }
    paths[i] = PathBetween(corners[f][i], s1, corners[g][i], s2, map.Length(body.r[i]), body.l[i]);
  }
  painter.BeginSides();
  // Side i lies between corner paths i and i + 1, so side 3 closes the ring with path 0. Each side
  // is flushed before the next is selected, because their colours may differ.
  for (int i = 0; i < 4; ++i) {
    if (!painter.On(faces[i])) continue;
    painter.Select(faces[i]);
    painter.Band(paths[i], paths[(i + 1) % 4]);
    painter.FlushSide();
  }
  painter.EndSides();
}

void PaintSrectcircleSides(FacePainter painter, const SRectCircle& body) {
  const Face face = FaceOf(body.head);
  if (!painter.On(face)) return;
  RectCircleSides sides;
  if (!MapRectCircleSides(ViewMap{painter.canvas()->m_pCurrentView}, body, &sides)) return;
  const Point3d* corners = sides.corners;
  const Point3d* quarter = sides.quarter;
  const Section& circle = sides.circle;
  const double radius = sides.radius;
  painter.Select(face);
  painter.BeginSides();
  // One flat triangle per rectangle side, with its tip at quarter[k]. The index k + 1 reaches 4,
  // so corners must hold a fifth point.
  for (int k = 0; k < 4; ++k) {
    const Point3d triangle[3] = {corners[k], corners[k + 1], quarter[k]};
    painter.Polygon(triangle, 3);
  }
  Point3d arc[kMaxCurvePoints];
  // The gaps between the flat triangles are closed by fans from the rectangle's corners to the
  // quarter arcs. An arc of 7 points gives 6 triangles, all meeting at corners[i + 1].
  for (int i = 0; i < 4; ++i) {
    const int n = TessellateArc(circle.o, radius, i * kFaceQuarterTurn, (i + 1) * kFaceQuarterTurn, circle.x, circle.n,
                                kCanvasTessellation, arc);
    for (int j = 0; j + 1 < n; ++j) {
      const Point3d triangle[3] = {corners[i + 1], arc[j], arc[j + 1]};
      painter.Polygon(triangle, 3);
    }
  }
  painter.FlushSide();
  painter.EndSides();
}

// The band between two paths, for the fill and the hatch alike.
void PaintBand(FacePainter painter, const PLCanvas::BandPath& first, const PLCanvas::BandPath& second) {
  static Point3d a[kConnectionPathMaxPoints];
  static Point3d b[kConnectionPathMaxPoints];
  // Neither the decision nor the selection is made here: the caller must have done both. The two
  // paths may have different point counts, which BandPolygons receives separately.
  const int u = BandPathPoints(first, a);
  const int o = BandPathPoints(second, b);
  BandPolygons(a, u, b, o, [&](const Point3d* p, int n) { painter.Polygon(p, n); });
}

}  // namespace

void PLCanvas::FillScircle(const SCircle& circle) {
  const ViewMap map{m_pCurrentView};
  PaintPlaneFace(FacePainter(this, false), circle, [&](Point3d* out) { return ScirclePolygon(map, circle, out); });
}
void PLCanvas::HatchScircle(const SCircle& circle) {
  const ViewMap map{m_pCurrentView};
  PaintPlaneFace(FacePainter(this, true), circle, [&](Point3d* out) { return ScirclePolygon(map, circle, out); });
}
void PLCanvas::FillSrectangle(const SCircle& rectangle) {
  const ViewMap map{m_pCurrentView};
  PaintPlaneFace(FacePainter(this, false), rectangle,
                 [&](Point3d* out) { return SrectanglePolygon(map, rectangle, out); });
}
void PLCanvas::HatchSrectangle(const SCircle& rectangle) {
  const ViewMap map{m_pCurrentView};
  PaintPlaneFace(FacePainter(this, true), rectangle,
                 [&](Point3d* out) { return SrectanglePolygon(map, rectangle, out); });
}
void PLCanvas::FillSfan(const SFan& fan) {
  const ViewMap map{m_pCurrentView};
  PaintPlaneFace(FacePainter(this, false), fan, [&](Point3d* out) { return SfanPolygon(map, fan, out); });
}
void PLCanvas::HatchSfan(const SFan& fan) {
  const ViewMap map{m_pCurrentView};
  PaintPlaneFace(FacePainter(this, true), fan, [&](Point3d* out) { return SfanPolygon(map, fan, out); });
}
void PLCanvas::FillSpolygon(const SPolygon& polygon) {
  const ViewMap map{m_pCurrentView};
  PaintPlaneFace(FacePainter(this, false), polygon, [&](Point3d* out) { return SpolygonPolygon(map, polygon, out); });
}
void PLCanvas::HatchSpolygon(const SPolygon& polygon) {
  const ViewMap map{m_pCurrentView};
  PaintPlaneFace(FacePainter(this, true), polygon, [&](Point3d* out) { return SpolygonPolygon(map, polygon, out); });
}
// The canvas itself is passed instead of a view map, since a negative radius needs its millimetre
// scale.
void PLCanvas::FillSball(const SBall& ball) {
  PaintPlaneFace(FacePainter(this, false), ball, [&](Point3d* out) { return SballPolygon(this, ball, out); });
}
void PLCanvas::HatchSball(const SBall& ball) {
  PaintPlaneFace(FacePainter(this, true), ball, [&](Point3d* out) { return SballPolygon(this, ball, out); });
}
void PLCanvas::FillSpolyline(const SPolyline& polyline) { PaintSpolyline(FacePainter(this, false), polyline); }
void PLCanvas::HatchSpolyline(const SPolyline& polyline) { PaintSpolyline(FacePainter(this, true), polyline); }

// Only the swept surface is painted: the ends are mere segments and enclose no area.
void PLCanvas::FillSline2(const SLine2& body) { PaintSline2(FacePainter(this, false), body); }
void PLCanvas::HatchSline2(const SLine2& body) { PaintSline2(FacePainter(this, true), body); }

// Each end is decided and coloured by its own header, so an end can be painted while the side is
// off, or the reverse. The side comes last and covers the ends where they overlap.
void PLCanvas::FillScircle2(const SCircle2& body) {
  FillScircle(body.s[0]);
  FillScircle(body.s[1]);
  PaintScircle2(FacePainter(this, false), body);
}
void PLCanvas::HatchScircle2(const SCircle2& body) {
  HatchScircle(body.s[0]);
  HatchScircle(body.s[1]);
  PaintScircle2(FacePainter(this, true), body);
}
// The ends of an sarc2 are arcs, which have no face of their own.
void PLCanvas::FillSarc2(const SArc2& body) { PaintSarc2(FacePainter(this, false), body); }
void PLCanvas::HatchSarc2(const SArc2& body) { PaintSarc2(FacePainter(this, true), body); }
void PLCanvas::FillSfan2(const SFan2& body) {
  FillSfan(body.s[0]);
  FillSfan(body.s[1]);
  PaintSfan2(FacePainter(this, false), body);
}
void PLCanvas::HatchSfan2(const SFan2& body) {
  HatchSfan(body.s[0]);
  HatchSfan(body.s[1]);
  PaintSfan2(FacePainter(this, true), body);
}
void PLCanvas::FillSpolygon2(const SPolygon2& body) {
  FillSpolygon(body.s[0]);
  FillSpolygon(body.s[1]);
  PaintSpolygon2(FacePainter(this, false), body);
}
void PLCanvas::HatchSpolygon2(const SPolygon2& body) {
  HatchSpolygon(body.s[0]);
  HatchSpolygon(body.s[1]);
  PaintSpolygon2(FacePainter(this, true), body);
}
// Without a direction table, all four corner paths follow the z axes of the two ends.
void PLCanvas::FillSrectangle2(const SRectangle2& body) {
  FillSrectangle(body.s[0]);
  FillSrectangle(body.s[1]);
  PaintRectangleSides(FacePainter(this, false), body, nullptr);
}
void PLCanvas::HatchSrectangle2(const SRectangle2& body) {
  HatchSrectangle(body.s[0]);
  HatchSrectangle(body.s[1]);
  PaintRectangleSides(FacePainter(this, true), body, nullptr);
}
// The same body as an srectangle2, held in base, with v giving each corner path its own direction
// at both ends.
void PLCanvas::FillSrectangle8(const SRectangle8& body) {
  FillSrectangle(body.base.s[0]);
  FillSrectangle(body.base.s[1]);
  PaintRectangleSides(FacePainter(this, false), body.base, body.v);
}
void PLCanvas::HatchSrectangle8(const SRectangle8& body) {
  HatchSrectangle(body.base.s[0]);
  HatchSrectangle(body.base.s[1]);
  PaintRectangleSides(FacePainter(this, true), body.base, body.v);
}
// The ends differ in shape: r is painted as a rectangle and c as a circle, before the surface that
// joins them.
void PLCanvas::FillSrectcircle(const SRectCircle& body) {
  FillSrectangle(body.r);
  FillScircle(body.c);
  PaintSrectcircleSides(FacePainter(this, false), body);
}
void PLCanvas::HatchSrectcircle(const SRectCircle& body) {
  HatchSrectangle(body.r);
  HatchScircle(body.c);
  PaintSrectcircleSides(FacePainter(this, true), body);
}

// Paints with the brush and region mode already set on the canvas. In union mode nothing is
// flushed here; that is left to the caller.
void PLCanvas::FillBand(const BandPath& first, const BandPath& second) {
  PaintBand(FacePainter(this, false), first, second);
}
void PLCanvas::HatchBand(const BandPath& first, const BandPath& second) {
  PaintBand(FacePainter(this, true), first, second);
}
