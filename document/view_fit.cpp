/*
 * Fits view frames to the drawing: it measures the sheet box of the primitives a frame shows,
 * derives a scale and a target from that box, and writes them back with new matrices, caption and
 * frame lines. RefitViewFrame reads the stored values, changes only the second placement and
 * writes the whole set again. FitViewToDrawing runs it once for the fit and, when the rounding
 * setting is on, a second time with a standard scale. The measuring walks the store through the
 * frame's masks. Texts are measured by a callback held in a file-wide pointer, which has to be set
 * before a fit for texts to count.
 */
#include "document/view_fit.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

#include "document/database.h"
#include "document/view_list.h"
#include "document/view_registry.h"
#include "entitygeom/view_extents.h"
#include "geometry/circle_rect.h"
#include "geometry/clip.h"
#include "geometry/kernel.h"
#include "geometry/vector.h"
#include "platform/messages.h"
#include "platform/settings.h"
#include "platform/text.h"
#include "store/class_table.h"
#include "store/dictionary.h"
#include "store/entity_classes.h"
#include "store/primitives.h"
#include "store/search.h"
#include "store/store.h"
#include "store/value_records.h"

namespace {

// Shared by all fits. While it is null, AddPrimitive counts no text, so a view that holds only
// texts measures as empty.
ViewFitTextFrame g_textFrame = nullptr;

constexpr uint8_t kLeftOutBit = 2;   // view-mask byte: left out of the fit
constexpr uint8_t kNotDrawnBit = 1;  // primitive flag byte: not drawn
constexpr double kMaxLineLength = 10000000.0;
constexpr double kBoundLimit = 1e37;      // a text corner beyond this is no point
constexpr double kSizeTolerance = 0.001;  // a frame side or extent above this counts

constexpr int kEntityMaskBytes = 192;
// One byte per layer number, so the highest index is 1549. The layer test in GetViewFrameExtents
// uses the same limit.
constexpr int kLayerMaskBytes = 1550;
constexpr int kModelMaskBytes = 64;
// The masks are read from the store into local arrays of these sizes, and the arrays of a view
// record go to the extents code. A size changed in one place only must not compile.
static_assert(kEntityMaskBytes == kViewEntityMaskSize && kEntityMaskBytes == kExtentsEntityMaskSize);
static_assert(kLayerMaskBytes == kViewLayerMaskSize && kLayerMaskBytes == kExtentsLayerMaskSize);
static_assert(kModelMaskBytes == kViewModelMaskSize && kModelMaskBytes == kExtentsModelMaskSize);

// The caption and frame lines of a view.
constexpr uint16_t kViewLineColor = 293;
constexpr uint8_t kNewCaptionFlags = 252;
constexpr uint16_t kNewCaptionColor = 294;
constexpr double kNewCaptionSize = 8.0;
constexpr uint8_t kNewFrameLineFlags = 132;
// Low byte line type, high byte line width: 43 + 28 * 256 = 7211.
constexpr uint16_t kNewFrameLineStyle = 43 | 28 << 8;  // line type 43, line width 28

// Standard scale denominators, smallest first.
constexpr int kStandardDenominators[] = {1, 2, 5, 10, 20, 30, 40, 50, 60, 100, 150, 200, 300, 400};

// The running sheet box of the counted primitives.
class SheetBounds {
 public:
  // The scale factor is taken from the matrix once. Callers multiply model radii by it to get the
  // sheet distances that ModelCube wants.
  explicit SheetBounds(const Matrix4d& m) : m_(m), k_(MatrixScaleFactor(m)) {}
  double Scale() const { return k_; }
  const Matrix4d& Matrix() const { return m_; }
  // A model point, mapped to the sheet.
  void Model(const Point3d& p) {
    Point3d q;
    TransformPoint(p, m_, &q);
    Sheet(q);
  }
  void Model(const double p[3]) { Model(PointFromArray(p)); }
  // A model point mapped, then widened by d on every axis.
  void ModelCube(const double p[3], double d) {
    // Here d is already a sheet length, because the widening happens after the mapping. A radius
    // of 10 at scale 0.5 is passed as 5, and a centre that maps to (100, 50) gives x 95..105 and y
    // 45..55. The cube needs no knowledge of which way a circle faces, so for a tilted one it can
    // be larger than the circle.
    Point3d q;
    TransformPoint(PointFromArray(p), m_, &q);
    Sheet({q.x - d, q.y - d, q.z - d});
    Sheet({q.x + d, q.y + d, q.z + d});
  }
  // Takes a point that is already in sheet coordinates. Mapping it through Model as well would
  // apply the matrix twice.
  void Sheet(const Point3d& p) {
    if (!any_) {
      min_ = max_ = p;
      any_ = true;
      return;
    }
    min_ = {std::min(min_.x, p.x), std::min(min_.y, p.y), std::min(min_.z, p.z)};
    max_ = {std::max(max_.x, p.x), std::max(max_.y, p.y), std::max(max_.z, p.z)};
  }
  // Has to be asked before Min and Max: until a point is added they hold the inverted start
  // values, with the minimum above the maximum.
  bool Any() const { return any_; }
  const Point3d& Min() const { return min_; }
  const Point3d& Max() const { return max_; }

 private:
  Matrix4d m_;
  double k_;
  bool any_ = false;
  Point3d min_{1e37, 1e37, 1e37};
  Point3d max_{-1e37, -1e37, -1e37};
};

// The box of an arc in its own plane (x along `xAxis`, y along `yAxis`),
// both corners turned into model space about the centre, then mapped.
void ArcBox(const double centre[3], double r, double startDeg, double endDeg, const Point3d& xAxis,
            const Point3d& yAxis, SheetBounds* b) {
  // Angles come in degrees and are turned to radians for ArcExtents2D. Its corners lie about the
  // centre as if the plane were the XY plane, so only their offsets from the centre are turned by
  // the plane's frame, and the centre is added again afterwards. Turning the corners themselves
  // would swing the centre round the model origin.
  const Point3d c = PointFromArray(centre);
  Point3d lo, hi;
  ArcExtents2D(c, r, startDeg * kPi / 180.0, endDeg * kPi / 180.0, &lo, &hi);
  Matrix4d toPlane, fromPlane;
  AxisFrameMatrices(xAxis, yAxis, &toPlane, &fromPlane);
  for (const Point3d& corner : {lo, hi}) {
    Point3d offset{corner.x - c.x, corner.y - c.y, corner.z - c.z};
    Point3d turned;
    MultiplyPointMatrix(offset, fromPlane, &turned);
    b->Model(Point3d{c.x + turned.x, c.y + turned.y, c.z + turned.z});
  }
}

// The in-plane axes of a section (reference `x`, normal `z`): x and z x x.
void SectionPlane(const double x[3], const double z[3], Point3d* xAxis, Point3d* yAxis) {
  *xAxis = PointFromArray(x);
  // The order of the factors sets the sense of the angles: normal (0,0,1) and reference (1,0,0)
  // give y = (0,1,0), so angles run counter-clockwise seen from the normal's tip.
  UnitCrossProduct(PointFromArray(z), *xAxis, yAxis);
}

// Points given in the frame of a section's two stored vectors (AxisFrame:
// X along the reference, Y along the normal), about its centre.
class SectionFrame {
 public:
  // The normal is handed over as the second axis, so the section's own plane is u and w, and v is
  // the distance along the normal. That is why the callers below pass 0 for v.
  SectionFrame(const double o[3], const double x[3], const double z[3]) : o_(PointFromArray(o)) {
    Matrix4d to;
    AxisFrameMatrices(PointFromArray(x), PointFromArray(z), &to, &from_);
  }
  Point3d At(double u, double v, double w) const {
    Point3d p;
    MultiplyPointMatrix(Point3d{u, v, w}, from_, &p);
    return {o_.x + p.x, o_.y + p.y, o_.z + p.z};
  }

 private:
  Point3d o_;
  Matrix4d from_;
};

// The two values of r.r are full side lengths, not halves: 40 and 20 put the corners at u = -20
// and 20 and w = -10 and 10.
void RectangleCorners(const SRectangle& r, SheetBounds* b) {
  const SectionFrame f(r.o, r.x, r.z);
  for (double u : {-0.5, 0.5}) {
    for (double w : {-0.5, 0.5}) b->Model(f.At(u * r.r[0], 0.0, w * r.r[1]));
  }
}

void PolygonVertices(const SPolygon& p, SheetBounds* b) {
  if (p.n < 1) return;
  const SectionFrame f(p.o, p.x, p.z);
  // Bounded as the kernel bounds its polygons.
  const int n = std::min(p.n, 360);
  // The angle step uses the bounded n, so a polygon with more than 360 corners still goes round
  // the full circle. With n = 4 and radius r the points (u, w) are (r, 0), (0, -r), (-r, 0) and
  // (0, r).
  for (int i = 0; i < n; ++i) {
    const double a = k2Pi * i / n;
    b->Model(f.At(p.r * std::cos(a), 0.0, -p.r * std::sin(a)));
  }
}

void LineSectionEnds(const SLine2Section& s, SheetBounds* b) {
  Point3d x;
  // A reference vector that cannot be normalized gives no direction for the width, so the section
  // then counts as its centre point alone.
  if (NormalizeVector(PointFromArray(s.x), &x) != 0) {
    b->Model(s.o);
    return;
  }
  const double h = s.w / 2.0;
  b->Model(Point3d{s.o[0] + h * x.x, s.o[1] + h * x.y, s.o[2] + h * x.z});
  b->Model(Point3d{s.o[0] - h * x.x, s.o[1] - h * x.y, s.o[2] - h * x.z});
}

// Reads the first byte of the record whatever its kind, so a primitive passed to AddPrimitive must
// begin with its flag byte.
bool Invisible(const void* data) { return (*static_cast<const uint8_t*>(data) & kNotDrawnBit) != 0; }

// Adds the sheet box of one primitive; false when the primitive is not
// counted.
bool AddPrimitive(int32_t kind, const void* data, const MeasureSizeRecord* style, SheetBounds* b) {
  if (!data || Invisible(data)) return false;
  const double k = b->Scale();
  switch (kind) {
    case kKindPpoint:
      b->Model(static_cast<const PPoint*>(data)->p);
      return true;
    case kKindPline: {
      const auto* l = static_cast<const PLine*>(data);
      // Measured in model units, before the mapping. One such line would stretch the box so far
      // that the rest of the view shrank to nothing.
      if (GetDistance3D(PointFromArray(l->s), PointFromArray(l->e)) > kMaxLineLength) return false;
      b->Model(l->s);
      b->Model(l->e);
      return true;
    }
    case kKindPcircle: {
      const auto* c = static_cast<const PCircle*>(data);
      Point3d centre, v;
      TransformPoint(PointFromArray(c->o), b->Matrix(), &centre);
      MultiplyPointMatrix(Point3d{c->r[0], c->r[1], 0.0}, b->Matrix(), &v);
      b->Sheet({centre.x - std::fabs(v.x), centre.y - std::fabs(v.y), centre.z - std::fabs(v.z)});
      b->Sheet({centre.x + std::fabs(v.x), centre.y + std::fabs(v.y), centre.z + std::fabs(v.z)});
      return true;
    }
    case kKindParc:
    case kKindSpiral: {
      // Both kinds are read through PArc, so a spiral's record has to keep the centre, radius,
      // angles and axes where an arc has them.
      const auto* a = static_cast<const PArc*>(data);
      ArcBox(a->o, a->r[0], a->s, a->e, PointFromArray(a->x), PointFromArray(a->y), b);
      return true;
    }
    case kKindPtext: {
      if (!g_textFrame) return false;
      Point3d corners[4];
      // The callback gets the matrix and answers sheet points, which is why they are added with
      // Sheet and not Model. An answer of 0 means the text has no frame and is not counted.
      if (g_textFrame(*static_cast<const PText*>(data), style, &b->Matrix(), corners) == 0) return false;
      for (const Point3d& p : corners) {
        // The comparisons are also false for a NaN, so such a corner is dropped too. If all four
        // are dropped the text still counts as one primitive without having added a point, and
        // GetViewFrameExtents therefore asks Any() besides the count.
        const bool finite =
            std::fabs(p.x) <= kBoundLimit && std::fabs(p.y) <= kBoundLimit && std::fabs(p.z) <= kBoundLimit;
        if (finite) b->Sheet(p);
      }
      return true;
    }
    case kKindPclip: {
      const auto* c = static_cast<const PClip*>(data);
      b->Model(c->min);
      b->Model(c->max);
      return true;
    }
    case kKindScircle: {
      const auto* c = static_cast<const SCircle*>(data);
      b->ModelCube(c->o, c->r[0] * k);
      return true;
    }
    case kKindSball: {
      const auto* c = static_cast<const SBall*>(data);
      b->ModelCube(c->o, c->r * k);
      return true;
    }
    case kKindSarc:
    case kKindSelliparc: {
      const auto* a = static_cast<const SArc*>(data);
      Point3d x, y;
      SectionPlane(a->x, a->z, &x, &y);
      // Both kinds are read through SArc. An elliptic arc is measured as a circular one with the
      // larger of its two radii.
      const double r = kind == kKindSarc ? a->r[0] : std::max(a->r[0], a->r[1]);
      ArcBox(a->o, r, a->s, a->e, x, y, b);
      return true;
    }
    case kKindSfan: {
      const auto* f = static_cast<const SFan*>(data);
      Point3d x, y;
      SectionPlane(f->x, f->z, &x, &y);
      ArcBox(f->o, f->r[0], f->s, f->e, x, y, b);
      return true;
    }
    case kKindSrectangle:
      RectangleCorners(*static_cast<const SRectangle*>(data), b);
      return true;
    case kKindSpolygon: {
      const auto* p = static_cast<const SPolygon*>(data);
      // Without this test a polygon that adds no point would be counted.
      if (p->n < 1) return false;
      PolygonVertices(*p, b);
      return true;
    }
    case kKindSline2: {
      const auto* s = static_cast<const SLine2*>(data);
      LineSectionEnds(s->s[0], b);
      LineSectionEnds(s->s[1], b);
      return true;
    }
    case kKindScircle2: {
      const auto* s = static_cast<const SCircle2*>(data);
      for (const SCircle& end : s->s) b->ModelCube(end.o, end.r[0] * k);
      return true;
    }
    case kKindSarc2: {
      const auto* s = static_cast<const SArc2*>(data);
      for (const SArc& end : s->s) b->ModelCube(end.o, end.r[0] * k);
      return true;
    }
    case kKindSfan2: {
      const auto* s = static_cast<const SFan2*>(data);
      for (const SFan& end : s->s) b->ModelCube(end.o, end.r[0] * k);
      return true;
    }
    case kKindSrectangle2:
      for (const SRectangle& end : static_cast<const SRectangle2*>(data)->s) RectangleCorners(end, b);
      return true;
    case kKindSrectangle8:
      for (const SRectangle& end : static_cast<const SRectangle8*>(data)->base.s) RectangleCorners(end, b);
      return true;
    case kKindSpolygon2: {
      const auto* s = static_cast<const SPolygon2*>(data);
      // One end with corners is enough to count the solid; PolygonVertices skips the other by
      // itself.
      const bool any = s->s[0].n >= 1 || s->s[1].n >= 1;
      for (const SPolygon& end : s->s) PolygonVertices(end, b);
      return any;
    }
    case kKindSmesh: {
      const auto* m = static_cast<const SMesh*>(data);
      // The stored row and column counts are limited to the grid's size, as the loops below index
      // the fixed grid with them.
      const int rows = std::clamp(m->c[0], 0, kSMeshGridSize);
      const int cols = std::clamp(m->c[1], 0, kSMeshGridSize);
      if (rows == 0 || cols == 0) return false;
      for (int i = 0; i < rows; ++i) {
        for (int j = 0; j < cols; ++j) b->Model(m->p[i][j]);
      }
      return true;
    }
    case kKindSrectcircle: {
      const auto* s = static_cast<const SRectCircle*>(data);
      b->ModelCube(s->r.o, std::max(s->r.r[0], s->r.r[1]) * k);
      b->ModelCube(s->c.o, s->c.r[0] * k);
      return true;
    }
    case kKindSpolyline: {
      const auto* s = static_cast<const SPolyline*>(data);
      bool any = false;
      // The test for a null point array is part of the loop condition, so a polyline without
      // points runs no round and is not counted. The same holds for one made of directions only.
      for (int32_t i = 0; s->p && i < s->cnt; ++i) {
        if (s->p[i].typ == 4) continue;  // a direction, not a point
        b->Model(Point3d{s->p[i].x, s->p[i].y, s->p[i].z});
        any = true;
      }
      return any;
    }
    case kKindPellipse: {
      const auto* e = static_cast<const PEllipse*>(data);
      b->ModelCube(e->o, std::max(e->r[0], e->r[1]) * k);
      return true;
    }
    case kKindSellipse: {
      const auto* e = static_cast<const SEllipse*>(data);
      b->ModelCube(e->o, std::max(e->r[0], e->r[1]) * k);
      return true;
    }
    case kKindPelliparc: {
      const auto* e = static_cast<const PEllipArc*>(data);
      ArcBox(e->o, std::max(e->r[0], e->r[1]), e->s, e->e, PointFromArray(e->x), PointFromArray(e->y), b);
      return true;
    }
    default:
      // A kind without a case adds nothing to the box, so a new primitive kind needs a case here
      // before views are fitted to it.
      return false;
  }
}

// An index outside the mask counts as left out, and the range tests come first so that the mask is
// not read beyond its ends.
bool LeftOut(const uint8_t* mask, int size, int index) {
  return index < 0 || index >= size || (mask[index] & kLeftOutBit) != 0;
}

// The values of a view frame as the fit reads and writes them.
struct ViewFrameValues {
  // Where a value exists twice, the first half belongs to the first placement and the second half
  // to the second; of the six angles these are 0..2 and 3..5. A refit changes scale[1] and
  // target[1] and carries the first placement through as read.
  Matrix4d sheetToModel;
  Matrix4d modelToSheet;
  int32_t modelNumber[2];
  double rect[4][2];  // min, max of the first placement, min, max of the second
  Point3d target[2];
  double angles[6];
  double scale[2];
  double depth[3];  // near, far, middle
};

// Answers 0 or the code of the first group of values that does not fit. Each group is counted,
// given its defaults and then overwritten by what the entity stores. Where only one placement is
// stored, its values are copied to the second, so the code after this can rely on both.
int ReadValues(Index* e, ViewFrameValues* v) {
  MatrixIdentity(&v->sheetToModel);
  MatrixIdentity(&v->modelToSheet);
  if (GetSubrecords(e, kKindMat4, {&v->sheetToModel, &v->modelToSheet}) < 0) return kRefitBadMatrix;

  const int32_t models = CountSubrecords(e, kKindModelno);
  if (models < 0 || models > 2) return kRefitBadModelNumber;
  v->modelNumber[0] = v->modelNumber[1] = 1;
  GetSubrecords(e, kKindModelno, {&v->modelNumber[0], &v->modelNumber[1]});
  if (models == 1) v->modelNumber[1] = v->modelNumber[0];

  // Corners come in pairs: none leaves the square from (0, 0) to (1, 1) for both placements, two
  // describe the first and are copied, four describe both.
  const int32_t corners = CountSubrecords(e, kKindDloc);
  if (corners != 0 && corners != 2 && corners != 4) return kRefitBadPlacement;
  std::memset(v->rect, 0, sizeof v->rect);
  v->rect[1][0] = v->rect[1][1] = 1.0;
  GetSubrecords(e, kKindDloc, {v->rect[0], v->rect[1], v->rect[2], v->rect[3]});
  if (corners != 4) {
    std::memcpy(v->rect[2], v->rect[0], sizeof v->rect[0]);
    std::memcpy(v->rect[3], v->rect[1], sizeof v->rect[1]);
  }

  const int32_t targets = CountSubrecords(e, kKindLoc);
  if (targets < 0 || targets > 2) return kRefitBadPlacement;
  v->target[0] = v->target[1] = {0, 0, 0};
  GetSubrecords(e, kKindLoc, {&v->target[0], &v->target[1]});
  if (targets < 2) v->target[1] = v->target[0];

  const int32_t angles = CountSubrecords(e, kKindAngle);
  if (angles != 0 && angles != 3 && angles != 6) return kRefitBadAngles;
  std::fill(std::begin(v->angles), std::end(v->angles), 0.0);
  void* angleBuffers[6];
  for (int i = 0; i < 6; ++i) angleBuffers[i] = &v->angles[i];
  GetSubrecords(e, kKindAngle, angleBuffers, 6);
  if (angles == 3) std::copy(v->angles, v->angles + 3, v->angles + 3);

  const int32_t scales = CountSubrecords(e, kKindReal);
  if (scales < 0 || scales > 2) return kRefitBadScale;
  v->scale[0] = v->scale[1] = 1.0;
  GetSubrecords(e, kKindReal, {&v->scale[0], &v->scale[1]});
  if (scales == 1) v->scale[1] = v->scale[0];
  for (double& s : v->scale) {
    // Written as a negated comparison so that a NaN becomes 1 as well as zero and negative values.
    // The scale is later used as a divisor in the caption.
    if (!(s > 0.0)) s = 1.0;
  }

  const int32_t depths = CountSubrecords(e, kKindDepth);
  if (depths < 0 || depths > 3) return kRefitBadDepth;
  std::fill(std::begin(v->depth), std::end(v->depth), 0.0);
  GetSubrecords(e, kKindDepth, {&v->depth[0], &v->depth[1], &v->depth[2]});
  return 0;
}

// The fit of the second placement to the extents of what the view shows.
void FitToExtents(Index* e, const char* name, ViewFrameValues* v) {
  Point3d min, max;
  // The box is measured through the stored matrix, so it is in sheet units at the old scale; the
  // formula below holds as long as that matrix was made with scale[1]. With nothing to show, the
  // scale becomes 1 and the target stays.
  if (GetViewFrameExtents(e, name, v->modelToSheet, &min, &max) <= 0) {
    v->scale[1] = 1.0;
    return;
  }
  const double frameW = v->rect[3][0] - v->rect[2][0];
  const double frameH = v->rect[3][1] - v->rect[2][1];
  const double w = max.x - min.x;
  const double h = max.y - min.y;
  if (frameW > kSizeTolerance && frameH > kSizeTolerance) {
    // The side that fills more of its frame decides, so that the other fits as well. With a frame
    // of 200 by 100, a box of 400 by 100 and an old scale of 0.02, the ratios are 2 and 1; the
    // width decides and the new scale is 200 * 0.02 / 400 = 0.01.
    const bool byWidth = w / frameW > h / frameH;
    const double frame = byWidth ? frameW : frameH;
    const double extent = byWidth ? w : h;
    // A box without size, such as that of a single point, gives no ratio to divide by and gets
    // scale 1.
    v->scale[1] = extent > kSizeTolerance ? frame * v->scale[1] / extent : 1.0;
  } else {
    v->scale[1] = 1.0;
  }
  Point3d mid;
  MidPoint(min, max, &mid);
  // The middle is put on the sheet plane before it is taken back to the model, so the depth of the
  // contents does not move the target. This must use the old matrix, the one the box was measured
  // with.
  mid.z = 0.0;
  TransformPoint(mid, v->sheetToModel, &v->target[1]);
}

std::string ViewFitCaption(int32_t modelNumber, const char* name, double scale) {
  const char* shown = name ? name : "";
  const bool up = scale >= 1.0;
  // The first call only measures. The text gets one character more for the terminator that the
  // second call writes, and the resize takes it off again. Model 1, name A: scale 0.02 gives "[1]
  // A scale=1/50.0", scale 2 gives "[1] A scale=2.0/1".
  const int size = std::snprintf(nullptr, 0, up ? "[%d] %s scale=%.1lf/1" : "[%d] %s scale=1/%.1lf", modelNumber, shown,
                                 up ? scale : 1.0 / scale);
  std::string text(static_cast<size_t>(std::max(size, 0)) + 1, '\0');
  std::snprintf(text.data(), text.size(), up ? "[%d] %s scale=%.1lf/1" : "[%d] %s scale=1/%.1lf", modelNumber, shown,
                up ? scale : 1.0 / scale);
  text.resize(static_cast<size_t>(std::max(size, 0)));
  return text;
}

// Writes the refitted values, the caption and the frame lines.
DbStatus WriteValues(Index* e, const char* name, const ViewFrameValues& v) {
  // Both numbers are written even if the entity held one or none, so after a refit the sets are
  // complete. The first status other than 0 ends the writing, and the groups already written are
  // not taken back here.
  if (DbStatus st = SetSubrecords(e, kKindModelno, {&v.modelNumber[0], &v.modelNumber[1]})) return st;

  // The matrices about the centre of the second rectangle, at the depth.
  const double z = -(v.scale[1] * v.depth[2]);
  // The middle depth is a model length and is scaled to the sheet: scale 0.02 and depth 500 give z
  // = -10. The frame lines below use the same z.
  const Point3d centre{(v.rect[2][0] + v.rect[3][0]) / 2.0, (v.rect[2][1] + v.rect[3][1]) / 2.0, z};
  Matrix4d sheetToModel, modelToSheet;
  if (MakeViewTransform(centre, v.target[1], v.scale[1], v.angles[3], v.angles[4], v.angles[5], 1, &sheetToModel,
                        &modelToSheet) != 0) {
    // If no transform can be made, the matrices read from the entity are written back unchanged,
    // while the other values are still updated.
    sheetToModel = v.sheetToModel;
    modelToSheet = v.modelToSheet;
  }
  if (DbStatus st = SetSubrecords(e, kKindMat4, {&sheetToModel, &modelToSheet})) return st;
  if (DbStatus st = SetSubrecords(e, kKindLoc, {&v.target[0], &v.target[1]})) return st;
  if (DbStatus st = SetSubrecords(e, kKindDloc, {v.rect[0], v.rect[1], v.rect[2], v.rect[3]})) return st;
  const void* angles[6];
  for (int i = 0; i < 6; ++i) angles[i] = &v.angles[i];
  if (DbStatus st = SetSubrecords(e, kKindAngle, angles, 6)) return st;
  if (DbStatus st = SetSubrecords(e, kKindReal, {&v.scale[0], &v.scale[1]})) return st;
  if (DbStatus st = SetSubrecords(e, kKindDepth, {&v.depth[0], &v.depth[1], &v.depth[2]})) return st;

  // The caption at the lower left of the frame.
  PText caption{};
  // A stored caption keeps its flags and size; its place, colour and text are set anew each time.
  // The start values are used only when none could be read.
  if (GetSubrecords(e, kKindPtext, {&caption}) != 1) {
    caption = PText{};
    caption.atr = kNewCaptionFlags;
    caption.col = kNewCaptionColor;
    caption.w = caption.h = kNewCaptionSize;
  }
  // The text that came with the record has to be freed here, so its pointer is kept before
  // caption.text is pointed at the local string. It is freed before the status is looked at, so
  // that a failed write releases it too.
  char* readText = caption.text;
  caption.children = nullptr;
  caption.p[0] = v.rect[2][0];
  caption.p[1] = v.rect[2][1];
  caption.p[2] = 0.0;
  caption.col = kViewLineColor;
  const std::string text = ViewFitCaption(v.modelNumber[1], name, v.scale[1]);
  caption.text = const_cast<char*>(text.c_str());
  const DbStatus captionStatus = SetSubrecords(e, kKindPtext, {&caption});
  DbFree(readText);
  if (captionStatus) return captionStatus;

  // The four sides of the frame rectangle.
  PLine lines[4] = {};
  const int32_t found = GetSubrecords(e, kKindPline, {&lines[0], &lines[1], &lines[2], &lines[3]});
  // Styles are kept only when the entity holds exactly four lines and all four were read. With any
  // other number it is not certain which line was which side, and all four start afresh.
  const bool keepStyle = CountSubrecords(e, kKindPline) == 4 && found == 4;
  Point3d c[4];
  RectCornersFromDiagonal(Point3d{v.rect[2][0], v.rect[2][1], z}, Point3d{v.rect[3][0], v.rect[3][1], z}, &c[0], &c[1],
                          &c[2], &c[3]);
  for (int i = 0; i < 4; ++i) {
    PLine& l = lines[i];
    l.children = nullptr;
    if (!keepStyle) {
      l = PLine{};
      l.atr = kNewFrameLineFlags;
      l.sty = kNewFrameLineStyle;
    }
    l.col = kViewLineColor;
    PointToArray(c[i], l.s);
    // The remainder closes the rectangle: the fourth line runs from corner 3 back to corner 0.
    PointToArray(c[(i + 1) % 4], l.e);
  }
  return SetSubrecords(e, kKindPline, {&lines[0], &lines[1], &lines[2], &lines[3]});
}

}  // namespace

// Replaces the callback for all later fits; null takes texts out of the measuring.
void SetViewFitTextFrame(ViewFitTextFrame frame) { g_textFrame = frame; }

ViewFitTextFrame GetViewFitTextFrame() { return g_textFrame; }

// Answers the number of primitives counted, not of entities. With 0 the two corners are left as
// the caller had them, so they may be used only after a positive answer.
int GetViewFrameExtents(Index* viewFrame, const char* viewName, const Matrix4d& modelToSheet, Point3d* min,
                        Point3d* max) {
  // Zeroed masks leave nothing out, which is also what a call without a view frame gets.
  uint8_t entityMask[kEntityMaskBytes] = {};
  uint8_t layerMask[kLayerMaskBytes] = {};
  uint8_t modelMask[kModelMaskBytes] = {};
  if (viewFrame) {
    GetSubrecords(viewFrame, kKindEntitymask, {entityMask});
    GetSubrecords(viewFrame, kKindLayermask, {layerMask});
    GetSubrecords(viewFrame, kKindModelmask, {modelMask});
  }
  SheetBounds bounds(modelToSheet);
  int counted = 0;

  Index* cursor = nullptr;
  EntityId id = 0;
  for (DbStatus st = FindEntity(kSearchFirst, kLeftOutBit, 0, 0, &id, &cursor); st == 0 && cursor;
       st = FindEntity(kSearchNext, kLeftOutBit, 0, 0, &id, &cursor)) {
    Index* e = cursor;
    int32_t mode = 0, modeno = 0;
    // Each test that rejects an entity goes on through the loop's own step, so the search still
    // moves forward from the cursor.
    if (GetEntityMode(e, &mode, &modeno) != 0 || mode != 1) continue;
    if (e->classNo < 1 || e->classNo > 99) continue;
    if (LeftOut(entityMask, kEntityMaskBytes, GetEntityTypeIndex(e))) continue;
    if (e->layer < 1 || e->layer > 1549 || LeftOut(layerMask, kLayerMaskBytes, e->layer)) continue;
    // Mode number 0 is refused before the mask is asked, whatever byte 0 of the mask holds.
    if (modeno == 0 || LeftOut(modelMask, kModelMaskBytes, modeno)) continue;
    // A clip frame counts only for its own view.
    if (e->classNo == kClassClipFrame && (!viewName || CompareEntityName(e, viewName) != 0)) continue;

    void* measure = nullptr;
    GetSubrecordPointers(e, kKindMeasuresize, {&measure});
    const auto* style = static_cast<const MeasureSizeRecord*>(measure);

    SubrecordNode* node = nullptr;
    int32_t kind = 0;
    void* data = nullptr;
    for (DbStatus sub = NextSubrecord(0, e, &kind, &data, &node); sub == 0 && node;
         sub = NextSubrecord(1, e, &kind, &data, &node)) {
      if (AddPrimitive(kind, data, style, &bounds)) ++counted;
    }
  }
  if (counted > 0 && bounds.Any()) {
    *min = bounds.Min();
    *max = bounds.Max();
  } else {
    counted = 0;
  }
  return counted;
}

// The scale argument matters only for kRefitSetScale. Any other mode except kRefitToExtents keeps
// scale and target but still rewrites the values, matrices, caption and frame lines. When the
// stored values are refused, their code is returned and nothing is written.
int RefitViewFrame(Index* viewFrame, int mode, double scale) {
  char* name = nullptr;
  // Without a name the caption shows an empty one and no clip frame counts in the extents.
  if (GetSubrecords(viewFrame, kKindName, {&name}) != 1) name = nullptr;
  ViewFrameValues values;
  int result = ReadValues(viewFrame, &values);
  if (result == 0) {
    if (mode == kRefitToExtents) {
      FitToExtents(viewFrame, name, &values);
    } else if (mode == kRefitSetScale) {
      values.scale[1] = scale;
    }
    result = static_cast<int>(WriteValues(viewFrame, name, values));
  }
  DbFree(name);
  return result;
}

int ViewRegistry::FitViewToDrawing(Index* viewEntity) {
  // The fit is written to the entity first, and the scale it arrived at is read back from there
  // below.
  const int fitted = RefitViewFrame(viewEntity, kRefitToExtents, 0.0);
  int rounding = 0;
  GetIniInt(kViewMaxScaleKey, rounding);
  if (fitted != 0) return fitted;

  void* data = nullptr;
  // The second real is scale[1], as WriteValues stores the scales of both placements in order.
  if (DbStatus st = GetSubrecordData(viewEntity, kKindReal, 2, &data)) return static_cast<int>(st);
  if (!data) return 1;
  double scale;
  std::memcpy(&scale, data, sizeof scale);
  // The negated form also catches a NaN, which would pass two separate tests for too large and too
  // small.
  if (!(scale < 1e10 && scale > 1e-10)) {
    FailMsg(JpEn("ビュー最大で縮尺が求められませんでした。図面に異常なデータがある可能性があります。",
                 "View max could not determine the scale. The drawing may hold abnormal data."),
            20, 0);
    return 1;
  }
  if (rounding == 0) return 0;

  // A fitted scale that is a standard one but for the rounding of its
  // arithmetic (1/50 as 0.02 reads back as 50.000000000000007) keeps it.
  const double denominator = 1.0 / scale * (1.0 - 1e-12);
  for (int b : kStandardDenominators) {
    // The first denominator that is not smaller is taken, so the scale goes down and the contents
    // still fit: 0.012 is 1/83.3 and becomes 1/100. An enlargement such as 3 has the denominator
    // 0.33 and becomes 1/1. The second refit leaves the target of the first, so the view stays
    // centred.
    if (b >= denominator) return RefitViewFrame(viewEntity, kRefitSetScale, 1.0 / b);
  }
  // Smaller than the smallest standard scale: the fitted scale stays.
  return 0;
}

// Answers 0 without touching the corners when there is no view or it has no clip frame.
int GetVisibleExtentsOfView(const ViewRecord* view, Point3d corners[8]) {
  if (!view || !view->clipFrames) return 0;
  const ClipFrameRecord& clip = *view->clipFrames;
  return GetVisibleExtentsInView(clip.axisStored, clip.referenceStored, clip.cornerA, clip.cornerB, view->modelMask,
                                 view->layerMask, view->entityMask, corners);
}

void GetViewClipBox(const ClipFrameRecord& frame, ViewClipBox* out) {
  out->sheetToFrame = frame.sheetToFrame;
  out->clipMin = frame.clipMin;
  out->clipMax = frame.clipMax;
}

// ---------------------------------------------------------------------------
// The drawing's names for these, which the other folders call.

int Database::FitViewToDrawing(Index* viewEntity) { return Views().FitViewToDrawing(viewEntity); }
