// Pick tests of the solids swept between two straight-edged sections (line,
// rectangle, regular polygon), of the joining edges they share, and of the
// polyline primitive.
#include <cmath>

#include "entitygeom/pick_helpers.h"
#include "entitygeom/pick_tests_solids.h"
#include "geometry/clip.h"
#include "geometry/connection_path.h"
#include "geometry/crossing.h"
#include "geometry/kernel.h"
#include "geometry/section_frame.h"
#include "geometry/tessellate.h"
#include "store/primitives.h"

// Finds the first piece of the wire frame under the pick square for solids swept between two
// straight-edged sections, and for polylines. A solid's test checks the skip mask and the clip
// frame, puts the two sections in sweep order and projects them to the sheet. It then walks the
// section edges and after them the joining edges, which go through PickTestConnectionEdge. Piece
// numbers count hidden and already reported pieces too, so a sub-index from one call still names
// the same piece in the next. Both rectangle solids share one walk; the polyline has its own and
// uses no clip frame.
static_assert(kStPickJoinMissed == static_cast<DbStatus>(0xd4999100u));
static_assert(kStPickSline2Skipped == static_cast<DbStatus>(0xd4914100u));
static_assert(kStPickSrectangle8Missed == static_cast<DbStatus>(0xd4926200u));
// A curved joining edge is reported whole, so its longest path has to stay within the point limit
// for outlines.
static_assert(kConnectionPathMaxPoints <= kPickOutlinePoints);

using namespace pickhelp;

namespace {

// A vertex style that marks a segment as not drawn, and a polyline style
// that marks the whole primitive so.
constexpr uint16_t kUndrawnStyle = 33;

Point3d SheetPoint(const double p[3], const Matrix4d& modelToSheet) {
  return TransformedPoint(PointFromArray(p), modelToSheet);
}

// The bend radius a joining edge is given on the sheet: only a bend of the
// stored radius keeps one.
double SheetBendRadius(int32_t type, double radius, const Matrix4d& modelToSheet) {
  // At a scale of 2 a stored radius of 5 becomes 10 for type 4; the other types get 0.0 whatever
  // the record holds.
  return type == 4 ? radius * MatrixScaleFactor(modelToSheet) : 0.0;
}

// One end section of a swept solid on the sheet.
struct SheetSection {
  // Both are in sheet coordinates, the form in which PickTestConnectionEdge takes them.
  Point3d centre, direction;
};

// The normal goes through SheetDirection rather than SheetPoint because a direction must not pick
// up the matrix's translation.
SheetSection MakeSheetSection(const double o[3], const double z[3], const Matrix4d& modelToSheet) {
  return SheetSection{SheetPoint(o, modelToSheet), SheetDirection(z, modelToSheet)};
}

// ---- Rectangle solids -------------------------------------------------------------

void SheetCorners(const SRectangle& rc, const Matrix4d& modelToSheet, Point3d out[5]) {
  RectCornersInFrame(PointFromArray(rc.o), PointFromArray(rc.x), PointFromArray(rc.z), rc.r[0], rc.r[1], out);
  for (int k = 0; k < 4; ++k) out[k] = TransformedPoint(out[k], modelToSheet);
  // Copied only after the four corners are transformed, so that edge k can be read as out[k] to
  // out[k + 1] for k = 3 too.
  out[4] = out[0];
}

// Needs a clip that is not null; RectangleSolidPassesClip has already returned for a null one.
bool AnyEdgeReachesClip(const PickClip* clip, const Point3d c[5]) {
  for (int k = 0; k < 4; ++k) {
    if (ClipBoxMeetsSegment(clip, c[k], c[k + 1])) return true;
  }
  return false;
}

// The clip test of `srectangle2`: the centre line or both centres, else any
// section edge or any piece of a joining path.
bool RectangleSolidPassesClip(const PickClip* clip, const Matrix4d& sheetToModel, const Matrix4d& modelToSheet,
                              const SRectangle2& so, bool straight, const TessellationSettings& tessellation) {
  if (!clip) return true;
  // The centres are cheap to test and often settle the matter; corners and joining paths are
  // worked out only when they fail.
  if (CentresPassClip(clip, modelToSheet, so.s[0].o, so.s[1].o, straight)) return true;
  Point3d c[2][5];
  // Record order is enough here: the question is whether anything reaches the clip box, not which
  // piece comes first.
  SheetCorners(so.s[0], modelToSheet, c[0]);
  SheetCorners(so.s[1], modelToSheet, c[1]);
  if (AnyEdgeReachesClip(clip, c[0]) || AnyEdgeReachesClip(clip, c[1])) return true;
  // Straight joins run directly between corners of the same number, so the sheet corners at hand
  // will do and no path has to be built.
  if (straight) {
    for (int j = 0; j < 4; ++j) {
      if (ClipBoxMeetsSegment(clip, c[0][j], c[1][j])) return true;
    }
    return false;
  }
  // The paths are built from corners in model coordinates, with the stored radius unscaled and
  // both matrices passed along. The walk does the opposite: it passes sheet points, a scaled
  // radius and unit matrices. The two sets of arguments must not be mixed.
  Point3d m[2][4];
  for (int e = 0; e < 2; ++e) {
    RectCornersInFrame(PointFromArray(so.s[e].o), PointFromArray(so.s[e].x), PointFromArray(so.s[e].z), so.s[e].r[0],
                       so.s[e].r[1], m[e]);
  }
  Point3d path[kConnectionPathMaxPoints];
  for (int j = 0; j < 4; ++j) {
    const int n =
        ConnectionPathPoints(m[0][j], PointFromArray(so.s[0].z), PointFromArray(so.s[0].o), m[1][j],
                             PointFromArray(so.s[1].z), PointFromArray(so.s[1].o), so.r[j], so.l[j],
                             tessellation.chordLength, tessellation, modelToSheet, sheetToModel, path, nullptr);
    // The path comes back in model coordinates, so each point is mapped to the sheet before the
    // clip test. A path of n points has n - 1 pieces, and none when n is below 2.
    for (int i = 0; i + 1 < n; ++i) {
      if (ClipBoxMeetsSegment(clip, TransformedPoint(path[i], modelToSheet),
                              TransformedPoint(path[i + 1], modelToSheet))) {
        return true;
      }
    }
  }
  return false;
}

// The walk of the rectangle solids; cornerDirections (srectangle8) names
// the directions the joining edges leave their corners along.
DbStatus RectangleSolidWalk(int continueFlag, const Point3d& boxMin, const Point3d& boxMax,
                            const Matrix4d& sheetToModel, const Matrix4d& modelToSheet, const SRectangle2& so,
                            const double (*cornerDirections)[4][3], int* subIndex, int* hitKind, double* geometry,
                            int* color, int* style, const TessellationSettings& tessellation, DbStatus missed) {
  // With first = 1, sec holds s[1] then s[0] and secIndex holds 1 then 0. secIndex is kept because
  // cornerDirections is in record order and has to be looked up by record index.
  const int first = FirstSection(so.s[0].o, so.s[0].z, so.s[1].o, so.s[1].z);
  const SRectangle* sec[2] = {&so.s[first], &so.s[1 - first]};
  const int secIndex[2] = {first, 1 - first};
  Point3d c[2][5];
  SheetSection ends[2];
  for (int e = 0; e < 2; ++e) {
    SheetCorners(*sec[e], modelToSheet, c[e]);
    ends[e] = MakeSheetSection(sec[e]->o, sec[e]->z, modelToSheet);
  }
  const int start = continueFlag != 0 ? *subIndex + 1 : 0;
  // The code for a miss: it stays the primitive's own unless a joining edge is tested, after which
  // it is the code of the last one tested. Callers should therefore treat each nonzero value as no
  // hit.
  DbStatus status = missed;
  int element = 0;
  for (int e = 0; e < 2; ++e) {
    // element advances in the loop header, so a skipped edge still uses up its number. The first
    // section has 0 to 3, the second 4 to 7, and the joining edges start at 8.
    for (int k = 0; k < 4; ++k, ++element) {
      if (element < start || HiddenWord(sec[e]->head.sur)) continue;
      if (!SegmentMeetsSquare(boxMin, boxMax, c[e][k], c[e][k + 1])) continue;
      *subIndex = element;
      *hitKind = 123;
      PutSegment(geometry, c[e][k], c[e][k + 1], sheetToModel);
      *color = sec[e]->head.col;
      *style = sec[e]->head.sty;
      return 0;
    }
  }
  for (int j = 0; j < 4; ++j) {
    // The join type sets how many numbers a side takes. With types 1, 2, 1, 1 the sides get 8,
    // then 9 and 10, then 11, then 12.
    const int count = LineElements(so.l[j], false);
    // The joining edge of side j bounds faces j - 1 and j.
    const bool hidden = HiddenWord(so.sur[(j + 3) % 4]) && HiddenWord(so.sur[j]);
    // The joining edges leave along the section normals unless the primitive stores a direction
    // for each corner.
    Point3d d[2] = {ends[0].direction, ends[1].direction};
    if (cornerDirections != nullptr) {
      for (int e = 0; e < 2; ++e) d[e] = SheetDirection(cornerDirections[secIndex[e]][j], modelToSheet);
    }
    const double bend = SheetBendRadius(so.l[j], so.r[j], modelToSheet);
    for (int part = 0; part < count; ++part, ++element) {
      // An edge is hidden only when both faces beside it are: side 0 looks at faces 3 and 0. A
      // side with one visible face is still picked.
      if (element < start || hidden) continue;
      // On a hit the callee has already written hitKind and geometry; the sub-index, colour and
      // style are left to this walk.
      status = PickTestConnectionEdge(boxMin, boxMax, c[0][j], d[0], ends[0].centre, c[1][j], d[1], ends[1].centre,
                                      so.l[j], bend, sheetToModel, modelToSheet, part, hitKind, geometry, tessellation);
      if (status != 0) continue;
      *subIndex = element;
      *color = so.col;
      *style = so.sty;
      return 0;
    }
  }
  return status;
}

// One side of another type is enough to make the solid not straight: 1, 1, 1, 2 gives false. The
// clip tests use the answer to choose how the centres are judged.
bool AllStraight(const int32_t l[4]) { return l[0] == 1 && l[1] == 1 && l[2] == 1 && l[3] == 1; }

}  // namespace

// Works on sheet points alone and writes *hitKind and geometry only on a hit. It knows nothing of
// the primitive, so the caller sets the sub-index, colour and style and applies hidden flags and
// continuation.
DbStatus PickTestConnectionEdge(const Point3d& boxMin, const Point3d& boxMax, const Point3d& firstPoint,
                                const Point3d& firstDirection, const Point3d& firstCentre, const Point3d& secondPoint,
                                const Point3d& secondDirection, const Point3d& secondCentre, int32_t connectionType,
                                double bendRadius, const Matrix4d& sheetToModel, const Matrix4d&, int element,
                                int* hitKind, double* geometry, const TessellationSettings& tessellation) {
  switch (connectionType) {
    case 1:
      if (!SegmentMeetsSquare(boxMin, boxMax, firstPoint, secondPoint)) return kStPickJoinMissed;
      *hitKind = 123;
      PutSegment(geometry, firstPoint, secondPoint, sheetToModel);
      return 0;
    case 2: {
      Point3d corner;
      // The corner is where the lines through the two points along their directions meet. From
      // (0,0,0) along x and (10,5,0) along y it is (10,0,0); element 0 is then the leg from
      // (0,0,0) and element 1 the leg from (10,5,0). Without a meeting point there are no legs to
      // hit.
      if (LineLineIntersect3D(firstPoint, firstDirection, secondPoint, secondDirection, &corner) != 0) {
        return kStPickJoinMissed;
      }
      const Point3d& end = element == 0 ? firstPoint : secondPoint;
      if (!SegmentMeetsSquare(boxMin, boxMax, end, corner)) return kStPickJoinMissed;
      *hitKind = 123;
      PutSegment(geometry, end, corner, sheetToModel);
      return 0;
    }
    case 3:
    case 4:
    case 5: {
      // A curved joining edge is one piece, reported whole.
      Point3d path[kConnectionPathMaxPoints];
      // Points, directions and radius are on the sheet already, hence the unit matrices; passing
      // the view's matrices here would apply the view twice.
      const int n = ConnectionPathPoints(firstPoint, firstDirection, firstCentre, secondPoint, secondDirection,
                                         secondCentre, bendRadius, connectionType, tessellation.chordLength,
                                         tessellation, UnitMatrix, UnitMatrix, path, nullptr);
      bool near = false;
      // A quick pass that only rules out paths lying clear of the square. Being near is not yet a
      // hit; the classification below decides that. A path of fewer than two points ends here as
      // missed.
      for (int i = 0; i + 1 < n && !near; ++i) near = SegmentOutsideRect2D(boxMin, boxMax, path[i], path[i + 1]) == 0;
      if (!near) return kStPickJoinMissed;
      for (int i = 0; i + 1 < n; ++i) {
        if (ClassifySegmentInRect2D(path[i], path[i + 1], boxMin, boxMax) < 0) continue;
        *hitKind = 154;
        geometry[0] = n;
        // Point p starts at geometry[3 + 3 * p], and geometry[1] and geometry[2] are left as they
        // were. A path of 20 points fills up to geometry[62], so the caller needs 3 + 3 * n
        // doubles.
        for (int p = 0; p < n; ++p) Put(geometry + 3 + 3 * p, TransformedPoint(path[p], sheetToModel));
        return 0;
      }
      return kStPickJoinMissed;
    }
    // Other types draw no joining edge and so can never be hit.
    default:
      return kStPickJoinMissed;
  }
}

DbStatus PickTestSrectangle2(int continueFlag, const Point3d& boxMin, const Point3d& boxMax,
                             const Matrix4d& sheetToModel, const Matrix4d& modelToSheet, const void* data, int skipMask,
                             int* subIndex, int* hitKind, double* geometry, int* color, int* style,
                             const TessellationSettings& tessellation, const PickClip* clip) {
  const auto& so = *static_cast<const SRectangle2*>(data);
  if (Skipped(so.atr, skipMask)) return kStPickSrectangle2Skipped;
  // The clip test comes before the walk, so a solid outside the frame returns its own missed code
  // and leaves the outputs untouched.
  if (!RectangleSolidPassesClip(clip, sheetToModel, modelToSheet, so, AllStraight(so.l), tessellation)) {
    return kStPickSrectangle2Missed;
  }
  return RectangleSolidWalk(continueFlag, boxMin, boxMax, sheetToModel, modelToSheet, so, nullptr, subIndex, hitKind,
                            geometry, color, style, tessellation, kStPickSrectangle2Missed);
}

DbStatus PickTestSrectangle8(int continueFlag, const Point3d& boxMin, const Point3d& boxMax,
                             const Matrix4d& sheetToModel, const Matrix4d& modelToSheet, const void* data, int skipMask,
                             int* subIndex, int* hitKind, double* geometry, int* color, int* style,
                             const TessellationSettings& tessellation, const PickClip* clip) {
  const auto& so = *static_cast<const SRectangle8*>(data);
  if (Skipped(so.base.atr, skipMask)) return kStPickSrectangle8Skipped;
  // Only the centres are judged here; the section edges and joining paths that srectangle2 falls
  // back on are not tried.
  if (!CentresPassClip(clip, modelToSheet, so.base.s[0].o, so.base.s[1].o, AllStraight(so.base.l))) {
    return kStPickSrectangle8Missed;
  }
  // so.v gives the walk its corner directions, by record section and then by corner.
  return RectangleSolidWalk(continueFlag, boxMin, boxMax, sheetToModel, modelToSheet, so.base, so.v, subIndex, hitKind,
                            geometry, color, style, tessellation, kStPickSrectangle8Missed);
}

DbStatus PickTestSpolygon2(int continueFlag, const Point3d& boxMin, const Point3d& boxMax, const Matrix4d& sheetToModel,
                           const Matrix4d& modelToSheet, const void* data, int skipMask, int* subIndex, int* hitKind,
                           double* geometry, int* color, int* style, const TessellationSettings& tessellation,
                           const PickClip* clip) {
  const auto& so = *static_cast<const SPolygon2*>(data);
  if (Skipped(so.head.atr, skipMask)) return kStPickSpolygon2Skipped;
  if (!CentresPassClip(clip, modelToSheet, so.s[0].o, so.s[1].o, so.l == 1)) return kStPickSpolygon2Missed;
  // The side count of the section stored first serves for both.
  const int n = so.s[0].n < kPickPolygonMaxSides ? so.s[0].n : kPickPolygonMaxSides;
  // Must precede the division by n, and keeps v[e][n] from being closed on a vertex that was never
  // set.
  if (n < 1) return kStPickSpolygon2Missed;
  const int first = FirstSection(so.s[0].o, so.s[0].z, so.s[1].o, so.s[1].z);
  // Sweep order applies to the vertices and normals, while n was taken in record order. With one n
  // for both, vertex k of one section always has a partner k on the other.
  const SPolygon* sec[2] = {&so.s[first], &so.s[1 - first]};
  Point3d v[2][kPickPolygonMaxSides + 1];
  SheetSection ends[2];
  for (int e = 0; e < 2; ++e) {
    const SectionPlane f = MakePlane(sec[e]->o, sec[e]->x, sec[e]->z);
    for (int k = 0; k < n; ++k) {
      const double a = k * (k2Pi / n);
      v[e][k] = TransformedPoint(f.At(sec[e]->r * std::cos(a), sec[e]->r * std::sin(a)), modelToSheet);
    }
    v[e][n] = v[e][0];
    ends[e] = MakeSheetSection(sec[e]->o, sec[e]->z, modelToSheet);
  }
  const int start = continueFlag != 0 ? *subIndex + 1 : 0;
  DbStatus status = kStPickSpolygon2Missed;
  for (int e = 0; e < 2; ++e) {
    // A hidden section is passed over whole. Its numbers stay reserved, because the sub-index is
    // worked out as e * n + k.
    if (HiddenWord(sec[e]->head.sur)) continue;
    // Turns the overall start number into one within this section. With n = 6 and start = 8 the
    // first section begins at 8 and tests nothing, and the second begins at its edge 2. A negative
    // start gives 0.
    for (int k = start > e * n ? start - e * n : 0; k < n; ++k) {
      if (!SegmentMeetsSquare(boxMin, boxMax, v[e][k], v[e][k + 1])) continue;
      *subIndex = e * n + k;
      *hitKind = 123;
      PutSegment(geometry, v[e][k], v[e][k + 1], sheetToModel);
      *color = sec[e]->head.col;
      *style = sec[e]->head.sty;
      return 0;
    }
  }
  const int d = LineElements(so.l, false);
  // d must be nonzero before the division and remainder below; one flag word hides the joining
  // edges of all vertices together.
  if (d == 0 || HiddenWord(so.head.sur)) return status;
  const double bend = SheetBendRadius(so.l, so.r, modelToSheet);
  // Joining edges follow the 2 * n section edges, d to a vertex. With n = 6 and d = 2 they are
  // numbered 12 to 23, and element 15 is vertex 1, part 1.
  for (int element = start > 2 * n ? start : 2 * n; element < 2 * n + n * d; ++element) {
    const int k = (element - 2 * n) / d;
    const int part = (element - 2 * n) % d;
    status = PickTestConnectionEdge(boxMin, boxMax, v[0][k], ends[0].direction, ends[0].centre, v[1][k],
                                    ends[1].direction, ends[1].centre, so.l, bend, sheetToModel, modelToSheet, part,
                                    hitKind, geometry, tessellation);
    if (status != 0) continue;
    *subIndex = element;
    *color = so.head.col;
    *style = so.head.sty;
    return 0;
  }
  return status;
}

DbStatus PickTestSline2(int continueFlag, const Point3d& boxMin, const Point3d& boxMax, const Matrix4d& sheetToModel,
                        const Matrix4d& modelToSheet, const void* data, int skipMask, int* subIndex, int* hitKind,
                        double* geometry, int* color, int* style, const TessellationSettings& tessellation,
                        const PickClip* clip) {
  const auto& so = *static_cast<const SLine2*>(data);
  if (Skipped(so.head.atr, skipMask)) return kStPickSline2Skipped;
  if (!CentresPassClip(clip, modelToSheet, so.s[0].o, so.s[1].o, so.l[0] == 1 && so.l[1] == 1)) {
    return kStPickSline2Missed;
  }
  const int first = FirstSection(so.s[0].o, so.s[0].z, so.s[1].o, so.s[1].z);
  const SLine2Section* sec[2] = {&so.s[first], &so.s[1 - first]};
  Point3d ends[2][2];  // per section: e0 (-w/2 along the line), e1 (+w/2)
  SheetSection at[2];
  for (int e = 0; e < 2; ++e) {
    Point3d u;
    // The stored x may have any length; made a unit vector, it lets h be a true distance. A width
    // of 8 puts the ends 4 either way from the centre.
    NormalizeVector(PointFromArray(sec[e]->x), &u);
    const double h = sec[e]->w / 2;
    const double* o = sec[e]->o;
    ends[e][0] = TransformedPoint(Point3d{o[0] - h * u.x, o[1] - h * u.y, o[2] - h * u.z}, modelToSheet);
    ends[e][1] = TransformedPoint(Point3d{o[0] + h * u.x, o[1] + h * u.y, o[2] + h * u.z}, modelToSheet);
    at[e] = MakeSheetSection(sec[e]->o, sec[e]->z, modelToSheet);
  }
  const int start = continueFlag != 0 ? *subIndex + 1 : 0;
  DbStatus status = kStPickSline2Missed;
  // The section's place in sweep order is itself the sub-index. A start of 2 or more skips this
  // loop and goes on to the joining edges.
  for (int e = start < 0 ? 0 : start; e < 2; ++e) {
    if (HiddenWord(sec[e]->sur) || !SegmentMeetsSquare(boxMin, boxMax, ends[e][0], ends[e][1])) continue;
    *subIndex = e;
    *hitKind = 123;
    PutSegment(geometry, ends[e][0], ends[e][1], sheetToModel);
    *color = sec[e]->col;
    *style = sec[e]->sty;
    return 0;
  }
  // Fixed at 2 even when a section line is hidden. With a corner join on side 0 and a straight one
  // on side 1, side 0 takes 2 and 3 and side 1 takes 4.
  int element = 2;
  for (int side = 0; side < 2; ++side) {
    const int count = LineElements(so.l[side], false);
    const double bend = SheetBendRadius(so.l[side], so.r[side], modelToSheet);
    for (int part = 0; part < count; ++part, ++element) {
      if (element < start || HiddenWord(so.head.sur)) continue;
      // Side 0 joins the two e0 ends and side 1 the two e1 ends, each with its own join type and
      // bend radius.
      status = PickTestConnectionEdge(boxMin, boxMax, ends[0][side], at[0].direction, at[0].centre, ends[1][side],
                                      at[1].direction, at[1].centre, so.l[side], bend, sheetToModel, modelToSheet, part,
                                      hitKind, geometry, tessellation);
      if (status != 0) continue;
      *subIndex = element;
      *color = so.head.col;
      *style = so.head.sty;
      return 0;
    }
  }
  return status;
}

DbStatus PickTestSpolyline(int continueFlag, const Point3d& boxMin, const Point3d& boxMax, const Matrix4d& sheetToModel,
                           const Matrix4d& modelToSheet, const void* data, int skipMask, int* subIndex, int* hitKind,
                           double* geometry, int* color, int* style, const TessellationSettings&, const PickClip*) {
  const auto& pl = *static_cast<const SPolyline*>(data);
  if (Skipped(pl.head.atr, skipMask) || pl.head.sty == kUndrawnStyle) return kStPickSpolylineSkipped;
  // An empty polyline counts as missed, not skipped. The check also keeps the remainder by pl.cnt
  // below from dividing by zero.
  if (pl.p == nullptr || pl.cnt <= 0) return kStPickSpolylineMissed;
  // Four vertices give four segments when closed and three when open. A single open vertex gives
  // none.
  const int segments = pl.flg != 0 ? pl.cnt : pl.cnt - 1;
  for (int i = continueFlag != 0 ? *subIndex + 1 : 0; i < segments; ++i) {
    if (i < 0) continue;
    const SPolylinePoint& a = pl.p[i];
    // Only the last segment of a closed polyline wraps, from vertex cnt - 1 back to vertex 0.
    const SPolylinePoint& b = pl.p[(i + 1) % pl.cnt];
    // The start vertex alone decides whether a segment is drawn. An undrawn one keeps its number,
    // so the sub-index remains the index of the start vertex.
    if (a.sty == kUndrawnStyle) continue;
    const Point3d p = TransformedPoint(Point3d{a.x, a.y, a.z}, modelToSheet);
    const Point3d q = TransformedPoint(Point3d{b.x, b.y, b.z}, modelToSheet);
    if (!SegmentMeetsSquare(boxMin, boxMax, p, q)) continue;
    *subIndex = i;
    *hitKind = 123;
    PutSegment(geometry, p, q, sheetToModel);
    *color = pl.head.col;
    *style = a.sty != 0 ? a.sty : pl.head.sty;
    return 0;
  }
  return kStPickSpolylineMissed;
}
