/*
 * Decides whether an entity, or one primitive of it, lies inside, outside or across a rectangle on
 * the sheet. An entity's subrecords are walked in list order; hidden or skipped primitives drop
 * out, and the others go through a table keyed by subrecord kind to a test that maps model points
 * to the sheet and classifies them against the corners a and b. Except for meshes and clip boxes,
 * a test first asks the clip frame in the search, if one is set, and answers clipped without
 * classifying. The answers are OR-ed as bits, and the select mode is judged on that union. The
 * search also carries the entity's measure record to the text test, so it must be filled in before
 * the walk. The sheetToModel matrix is handed along but no test reads it.
 */
#include "entitygeom/window_test.h"

#include <cmath>
#include <cstring>

#include "entitygeom/primitive_style.h"
#include "geometry/clip.h"
#include "geometry/kernel.h"
#include "geometry/point_ops.h"
#include "geometry/projected_circle.h"
#include "geometry/tessellate.h"
#include "store/dictionary.h"
#include "store/display_masks.h"
#include "store/index.h"
#include "store/primitives.h"
#include "store/store_context.h"

// The status values are pinned to their raw numbers at compile time, so renumbering one in the
// header breaks the build here instead of silently changing what callers receive.
static_assert(kStWindowNoEntity == static_cast<DbStatus>(0xd0096100u));
static_assert(kStWindowNoMatch == static_cast<DbStatus>(0xd0096200u));
static_assert(kStWindowBadMode == static_cast<DbStatus>(0xd0096300u));
static_assert(kStTextFrameNone == static_cast<DbStatus>(0xd0105100u));

namespace {

using namespace pointops;

using WindowTestFn = int (*)(const Point3d& a, const Point3d& b, const Matrix4d& sheetToModel,
                             const Matrix4d& modelToSheet, const void* data, const WindowSearch& search);

// A vector of length zero comes back as zero instead of being divided by its length, so a
// degenerate axis gives no NaN. For example (3, 4, 0) has length 5 and becomes (0.6, 0.8, 0).
Point3d Unit(const Point3d& a) {
  const double l = Length(a);
  return l > 0.0 ? Scale(a, 1.0 / l) : Point3d{0.0, 0.0, 0.0};
}
Point3d Mid(const Point3d& a, const Point3d& b) { return Scale(Add(a, b), 0.5); }

// A classifier's rectangle code as a window result.
int FromCode(int code) {
  // The classifiers answer 0 for inside, a negative code for outside and a positive one for
  // crossing. The result has to become a bit value here, because OR-ing the raw codes of several
  // pieces would mean nothing.
  if (code == 0) return kWindowInside;
  return code < 0 ? kWindowOutside : kWindowCrossing;
}

// The pieces of one primitive together: all inside or all outside stay so,
// inside and outside pieces together (or any crossing piece) make a
// crossing; no piece at all stays 0.
int Combine(int bits) { return bits == 0 || bits == kWindowInside || bits == kWindowOutside ? bits : kWindowCrossing; }

// Takes model points and maps both ends through m before classifying. There is no clip test here,
// so a caller that honours the clip frame must have asked it already.
int SegmentResult(const Point3d& a, const Point3d& b, const Matrix4d& m, const Point3d& s, const Point3d& e) {
  return FromCode(ClassifySegmentInRect2D(TransformedPoint(s, m), TransformedPoint(e, m), a, b));
}

int PointResult(const Point3d& a, const Point3d& b, const Matrix4d& m, const Point3d& p) {
  return FromCode(PointInRect2D(TransformedPoint(p, m), a, b));
}

}  // namespace

// ---- Plane primitives -------------------------------------------------------

int WindowTestPpoint(const Point3d& a, const Point3d& b, const Matrix4d&, const Matrix4d& m, const void* data,
                     const WindowSearch& search) {
  const auto* r = static_cast<const PPoint*>(data);
  const Point3d s = TransformedPoint(PointFromArray(r->p), m);
  // Clipped is answered before the rectangle is looked at, so a point outside the clip frame never
  // counts as an outside hit.
  if (!ClipBoxHoldsPoint(search.clip, s)) return kWindowClipped;
  return FromCode(PointInRect2D(s, a, b));
}

int WindowTestPline(const Point3d& a, const Point3d& b, const Matrix4d&, const Matrix4d& m, const void* data,
                    const WindowSearch& search) {
  const auto* r = static_cast<const PLine*>(data);
  const Point3d s = TransformedPoint(PointFromArray(r->s), m), e = TransformedPoint(PointFromArray(r->e), m);
  // The whole segment is classified, not just the part within the clip frame: once any of it may
  // reach the frame, both original ends count against the rectangle.
  if (!ClipBoxMeetsSegment(search.clip, s, e)) return kWindowClipped;
  return FromCode(ClassifySegmentInRect2D(s, e, a, b));
}

int WindowTestPcircle(const Point3d& a, const Point3d& b, const Matrix4d&, const Matrix4d& m, const void* data,
                      const WindowSearch& search) {
  const auto* r = static_cast<const PCircle*>(data);
  if (search.clip) {
    const Point3d u = ToClipFrame(*search.clip, {1.0, 0.0, 0.0}), v = ToClipFrame(*search.clip, {0.0, 1.0, 0.0});
    // The centre is mapped to the sheet and the radius multiplied by the matrix scale, so that
    // both are in sheet units. This pre-test reads r[0] only and uses the sheet's X and Y as
    // in-plane axes; the classification below uses the circle's own axes and both radii, still in
    // model units because it receives m.
    if (!ClipBoxMeetsArc(search.clip, TransformedPoint(PointFromArray(r->o), m), r->r[0] * MatrixScaleFactor(m), 0.0,
                         k2Pi, u, v))
      return kWindowClipped;
  }
  return FromCode(ClassifyCircleInRect2D(a, b, m, PointFromArray(r->x), PointFromArray(r->y), PointFromArray(r->o),
                                         r->r[0], r->r[1]));
}

int WindowTestParc(const Point3d& a, const Point3d& b, const Matrix4d&, const Matrix4d& m, const void* data,
                   const WindowSearch& search) {
  const auto* r = static_cast<const PArc*>(data);
  // The record keeps its angles in degrees while the clip test and the classifier take radians: 90
  // becomes about 1.5708.
  const double start = r->s * kPi / 180.0, end = r->e * kPi / 180.0;
  if (search.clip) {
    Point3d u, v;
    MultiplyPointMatrix(PointFromArray(r->x), m, &u);
    MultiplyPointMatrix(PointFromArray(r->y), m, &v);
    // The arc's axes went through m and may carry its scale. They are brought back to length one
    // because the radius is already multiplied by the scale factor; otherwise a scale of 2 would
    // count twice.
    u = Unit(ToClipFrame(*search.clip, u));
    v = Unit(ToClipFrame(*search.clip, v));
    if (!ClipBoxMeetsArc(search.clip, TransformedPoint(PointFromArray(r->o), m), r->r[0] * MatrixScaleFactor(m), start,
                         end, u, v))
      return kWindowClipped;
  }
  return FromCode(ClassifyArcInRect2D(a, b, m, PointFromArray(r->x), PointFromArray(r->y), PointFromArray(r->o),
                                      r->r[0], r->r[1], r->a, start, end));
}

int WindowTestPtext(const Point3d& a, const Point3d& b, const Matrix4d&, const Matrix4d& m, const void* data,
                    const WindowSearch& search) {
  const auto* text = static_cast<const PText*>(data);
  Point3d c[4];
  // A text whose frame cannot be computed, for instance because the search has no frame function,
  // counts as clipped and so takes no part in the classification.
  if (GetTextFrame(text, m, search, c) != 0) return kWindowClipped;
  bool clipped = false;
  if (search.clip) {
    // Four sides and two diagonals of the frame. The diagonals catch a clip box that reaches the
    // middle of the text without touching a side. One line that meets the box is enough to keep
    // the text.
    static constexpr int kPairs[6][2] = {{0, 1}, {1, 2}, {2, 3}, {3, 0}, {0, 2}, {1, 3}};
    clipped = true;
    for (const auto& pair : kPairs) {
      if (ClipBoxMeetsSegment(search.clip, c[pair[0]], c[pair[1]])) {
        clipped = false;
        break;
      }
    }
  }
  int bits = 0;
  if (!clipped) {
    // The modulo closes the outline: for i = 3 the side runs from c[3] back to c[0]. The corners
    // are already sheet points, so no matrix is applied.
    for (int i = 0; i < 4; ++i) bits |= FromCode(ClassifySegmentInRect2D(c[i], c[(i + 1) % 4], a, b));
  }
  // The top three bits of the flag word select an extra outline round the text. A flag word of
  // 0x60000000 gives 3, the round ends, and 0x80000000 gives 4, the circle. The outline is tested
  // with its own clip pre-test even if the frame itself was clipped.
  const uint32_t style = text->dec.flags >> 29;
  // The corners must come in order round the frame: c[0] to c[1] is taken as the direction along
  // the text and c[0] to c[3] as its height.
  const Point3d x = Unit(Sub(c[1], c[0])), y = Unit(Sub(c[3], c[0]));
  // Two arcs stand on the short sides, each with half the height as radius. For corners (0, 0),
  // (10, 0), (10, 4), (0, 4) the radius is 2 and the centres are (0, 2) and (10, 2). The second
  // arc has start and end exchanged so that it covers the other half turn.
  if (style == 3) {
    PArc half{};
    half.r[0] = half.r[1] = Length(Sub(c[3], c[0])) / 2.0;
    PointToArray(x, half.x);
    PointToArray(y, half.y);
    PointToArray(Mid(c[0], c[3]), half.o);
    half.s = 90.0;
    half.e = -90.0;
    // The arc is built from sheet points, so both matrices are the unit matrix. Passing m here
    // would map it a second time.
    bits |= WindowTestParc(a, b, UnitMatrix, UnitMatrix, &half, search);
    PointToArray(Mid(c[1], c[2]), half.o);
    half.s = -90.0;
    half.e = 90.0;
    bits |= WindowTestParc(a, b, UnitMatrix, UnitMatrix, &half, search);
  } else if (style == 4) {
    // The circle runs through the frame's corners: its diameter is the diagonal. For a frame of 10
    // by 4 the diagonal is about 10.77, so the radius is about 5.39, round the centre (5, 2).
    PCircle circle{};
    circle.r[0] = circle.r[1] = Length(Sub(c[2], c[0])) / 2.0;
    PointToArray(x, circle.x);
    PointToArray(y, circle.y);
    PointToArray(Mid(c[0], c[2]), circle.o);
    bits |= WindowTestPcircle(a, b, UnitMatrix, UnitMatrix, &circle, search);
  }
  return bits;
}

namespace {

// Both ends of a pipe or tube: all inside or all outside stay so, anything
// else (also two clipped ends) counts as crossing.
int PipeEnds(const Point3d& a, const Point3d& b, const Matrix4d& sm, const Matrix4d& m, const PCircle& s,
             const PCircle& e, const WindowSearch& search) {
  // Only the two end circles are judged; the lines joining them are not looked at. One end inside
  // and the other outside leaves both bits set, which the next line turns into a crossing.
  const int bits = WindowTestPcircle(a, b, sm, m, &s, search) | WindowTestPcircle(a, b, sm, m, &e, search);
  return bits == kWindowInside || bits == kWindowOutside ? bits : kWindowCrossing;
}

}  // namespace

int WindowTestPpipe(const Point3d& a, const Point3d& b, const Matrix4d& sm, const Matrix4d& m, const void* data,
                    const WindowSearch& search) {
  const auto* r = static_cast<const PPipe*>(data);
  return PipeEnds(a, b, sm, m, r->sta, r->end, search);
}

int WindowTestPtube(const Point3d& a, const Point3d& b, const Matrix4d& sm, const Matrix4d& m, const void* data,
                    const WindowSearch& search) {
  const auto* r = static_cast<const PTube*>(data);
  return PipeEnds(a, b, sm, m, r->sta, r->end, search);
}

namespace {}  // namespace

// A clip box primitive is always judged by its eight box corners: it is the
// frame itself, so the clip frame does not cut it.
int WindowTestPclip(const Point3d& a, const Point3d& b, const Matrix4d&, const Matrix4d& m, const void* data,
                    const WindowSearch&) {
  const auto* r = static_cast<const PClip*>(data);
  Matrix4d to, from;
  AxisFrameMatrices(PointFromArray(r->x), PointFromArray(r->y), &to, &from);
  // The two stored corners are in model coordinates. After the turn into the box's own axes either
  // one may hold the smaller value on an axis, so they are sorted per axis before corners are
  // built from them.
  const Point3d p = TransformedPoint(PointFromArray(r->min), to), q = TransformedPoint(PointFromArray(r->max), to);
  const Point3d lo{std::fmin(p.x, q.x), std::fmin(p.y, q.y), std::fmin(p.z, q.z)};
  const Point3d hi{std::fmax(p.x, q.x), std::fmax(p.y, q.y), std::fmax(p.z, q.z)};
  int bits = 0;
  for (int i = 0; i < 8; ++i) {
    // The three low bits of i choose the high or low value on x, y and z. For i = 5, binary 101,
    // the corner is (hi.x, lo.y, hi.z). Each corner goes back to model axes through from and only
    // then to the sheet.
    const Point3d corner{(i & 1) ? hi.x : lo.x, (i & 2) ? hi.y : lo.y, (i & 4) ? hi.z : lo.z};
    bits |= PointResult(a, b, m, TransformedPoint(corner, from));
  }
  // Corners are tested as points, so none of them can report a crossing by itself; a crossing
  // shows up as inside and outside bits together.
  return Combine(bits);
}

namespace {

// Tessellated ellipse or elliptical arc; `pointPreTest` for the solid kinds
// (their centre was pre-tested), else the curve's own segments are.
int EllipseResult(const Point3d& a, const Point3d& b, const Matrix4d& m, const Point3d& centre, const Point3d& x,
                  const Point3d& normal, double start, double end, double r1, double r2, bool pointPreTest,
                  const WindowSearch& search) {
  // The buffer has a fixed size on the stack. The curve is tessellated in model coordinates, hence
  // the unit matrix in the call, and its points are mapped to the sheet in place afterwards.
  Point3d pts[kMaxBodyPoints];
  const int n = TessellateEllipseArc3D(centre, x, normal, start, end, r1, r2, 0.0, 0.0, search.tessellation.chordLength,
                                       UnitMatrix, search.tessellation, pts);
  // Fewer than two points form no segment to test. A plane curve then counts as clipped when there
  // is a clip frame; in the other cases the answer is inside.
  if (n < 2) return (!pointPreTest && search.clip) ? kWindowClipped : kWindowInside;
  for (int i = 0; i < n; ++i) pts[i] = TransformedPoint(pts[i], m);
  if (!pointPreTest && search.clip) {
    bool any = false;
    // The loop stops at the first segment that may reach the clip frame. If none does, the curve
    // is clipped before the rectangle is consulted.
    for (int i = 0; i + 1 < n && !any; ++i) any = ClipBoxMeetsSegment(search.clip, pts[i], pts[i + 1]);
    if (!any) return kWindowClipped;
  }
  bool outside = false;
  for (int i = 0; i + 1 < n; ++i) {
    const int code = ClassifySegmentInRect2D(pts[i], pts[i + 1], a, b);
    // One crossing segment settles the answer, so the rest of the curve is not tested.
    if (code == 1) return kWindowCrossing;
    if (code == -1) outside = true;
  }
  // Without a crossing segment a single outside segment makes the whole curve outside.
  // Neighbouring segments share a point, so a curve does not normally pass from inside to outside
  // without a segment that crosses.
  return outside ? kWindowOutside : kWindowInside;
}

// Gives the normal for the plane ellipse kinds from their two in-plane axes, x cross y. The order
// matters: exchanging the axes turns the normal round and with it the sense in which the angles
// run. Parallel axes give the zero vector.
Point3d UnitCross(const Point3d& u, const Point3d& v) {
  return Unit({u.y * v.z - u.z * v.y, u.z * v.x - u.x * v.z, u.x * v.y - u.y * v.x});
}

}  // namespace

int WindowTestPellipse(const Point3d& a, const Point3d& b, const Matrix4d&, const Matrix4d& m, const void* data,
                       const WindowSearch& search) {
  const auto* r = static_cast<const PEllipse*>(data);
  return EllipseResult(a, b, m, PointFromArray(r->o), PointFromArray(r->x),
                       UnitCross(PointFromArray(r->x), PointFromArray(r->y)), 0.0, k2Pi, r->r[0], r->r[1], false,
                       search);
}

int WindowTestPelliparc(const Point3d& a, const Point3d& b, const Matrix4d&, const Matrix4d& m, const void* data,
                        const WindowSearch& search) {
  const auto* r = static_cast<const PEllipArc*>(data);
  return EllipseResult(a, b, m, PointFromArray(r->o), PointFromArray(r->x),
                       UnitCross(PointFromArray(r->x), PointFromArray(r->y)), r->s * kPi / 180.0, r->e * kPi / 180.0,
                       r->r[0], r->r[1], false, search);
}

int WindowTestSellipse(const Point3d& a, const Point3d& b, const Matrix4d&, const Matrix4d& m, const void* data,
                       const WindowSearch& search) {
  const auto* r = static_cast<const SEllipse*>(data);
  // The solid kinds are pre-tested by their centre alone, unlike the plane ellipses, whose own
  // segments are tried. The true passed to EllipseResult tells it not to test the segments as
  // well.
  if (!ClipBoxHoldsPoint(search.clip, TransformedPoint(PointFromArray(r->o), m))) return kWindowClipped;
  return EllipseResult(a, b, m, PointFromArray(r->o), PointFromArray(r->x), PointFromArray(r->z), 0.0, k2Pi, r->r[0],
                       r->r[1], true, search);
}

int WindowTestSelliparc(const Point3d& a, const Point3d& b, const Matrix4d&, const Matrix4d& m, const void* data,
                        const WindowSearch& search) {
  const auto* r = static_cast<const SEllipArc*>(data);
  if (!ClipBoxHoldsPoint(search.clip, TransformedPoint(PointFromArray(r->o), m))) return kWindowClipped;
  return EllipseResult(a, b, m, PointFromArray(r->o), PointFromArray(r->x), PointFromArray(r->z), r->s * kPi / 180.0,
                       r->e * kPi / 180.0, r->r[0], r->r[1], true, search);
}

namespace {

// ---- Sections -----------------------------------------------------------------

// The in-plane axes of a section: u' along the reference direction and v'
// such that angles run counter-clockwise about the normal; z is the frame's
// Z axis (v' = -z).
struct SectionAxes {
  Point3d u, v, z;
};

SectionAxes Axes(const double x[3], const double n[3]) {
  Matrix4d to, from;
  // The reference direction becomes the frame's X and the normal its Y, so the outline lies in the
  // frame's X-Z plane. With x = (1, 0, 0) and n = (0, 0, 1) the frame's Z is (0, -1, 0), and
  // negating it gives v = (0, 1, 0), the usual counter-clockwise pair.
  AxisFrameMatrices(PointFromArray(x), PointFromArray(n), &to, &from);
  SectionAxes s;
  // The first three rows of the back matrix are the frame's axes written in model coordinates, so
  // they can be read off without transforming a point.
  s.u = {from.m[0][0], from.m[0][1], from.m[0][2]};
  s.z = {from.m[2][0], from.m[2][1], from.m[2][2]};
  s.v = Scale(s.z, -1.0);
  return s;
}

// The angle is in radians and starts at u: angle 0 gives c + r * u and a quarter turn gives c + r
// * v.
Point3d OnOutline(const Point3d& c, const SectionAxes& ax, double r, double angle) {
  return Add(c, Add(Scale(ax.u, r * std::cos(angle)), Scale(ax.v, r * std::sin(angle))));
}

// The pieces of each section kind, without pre-test or final mapping.
int CirclePieces(const Point3d& a, const Point3d& b, const Matrix4d& m, const SCircle& s) {
  const SectionAxes ax = Axes(s.x, s.z);
  return FromCode(ClassifyCircleInRect2D(a, b, m, ax.u, ax.v, PointFromArray(s.o), s.r[0], s.r[1]));
}

int ArcPieces(const Point3d& a, const Point3d& b, const Matrix4d& m, const SArc& s) {
  const SectionAxes ax = Axes(s.x, s.z);
  return FromCode(ClassifyArcInRect2D(a, b, m, ax.u, ax.v, PointFromArray(s.o), s.r[0], s.r[1], 0.0, s.s * kPi / 180.0,
                                      s.e * kPi / 180.0));
}

int RectanglePieces(const Point3d& a, const Point3d& b, const Matrix4d& m, const SRectangle& s) {
  const SectionAxes ax = Axes(s.x, s.z);
  // The sizes are full widths, so half of each goes to either side of the centre: r[0] along u and
  // r[1] along the frame's Z.
  const Point3d c = PointFromArray(s.o), w = Scale(ax.u, s.r[0] / 2.0), h = Scale(ax.z, s.r[1] / 2.0);
  // The corners must go round the outline, since each one is joined to the next below. With w =
  // (2, 0) and h = (0, -1) about the origin they are (2, -1), (2, 1), (-2, 1), (-2, -1).
  const Point3d k[4] = {Add(Add(c, w), h), Sub(Add(c, w), h), Sub(Sub(c, w), h), Add(Sub(c, w), h)};
  int bits = 0;
  for (int i = 0; i < 4; ++i) bits |= SegmentResult(a, b, m, k[i], k[(i + 1) % 4]);
  return bits;
}

int FanPieces(const Point3d& a, const Point3d& b, const Matrix4d& m, const SFan& s) {
  const SectionAxes ax = Axes(s.x, s.z);
  const double start = s.s * kPi / 180.0, end = s.e * kPi / 180.0;
  const Point3d c = PointFromArray(s.o);
  int bits = FromCode(ClassifyArcInRect2D(a, b, m, ax.u, ax.v, c, s.r[0], s.r[1], 0.0, start, end));
  // The two straight sides run from the centre to the arc's ends and are measured with r[0] only.
  // The fan is thus three pieces whose bits are OR-ed; the caller's Combine turns a mixture into a
  // crossing.
  bits |= SegmentResult(a, b, m, c, OnOutline(c, ax, s.r[0], start));
  bits |= SegmentResult(a, b, m, c, OnOutline(c, ax, s.r[0], end));
  return bits;
}

// 0 (nothing) for a polygon without vertices.
int PolygonPieces(const Point3d& a, const Point3d& b, const Matrix4d& m, const SPolygon& s) {
  if (s.n <= 0) return 0;
  const SectionAxes ax = Axes(s.x, s.z);
  const Point3d c = PointFromArray(s.o);
  int bits = 0;
  Point3d prev = OnOutline(c, ax, s.r, 0.0);
  for (int k = 1; k <= s.n; ++k) {
    // The last vertex is computed at angle 0 rather than at a full turn, so rounding cannot leave
    // a gap at the closing edge. With n = 4 the vertices lie at 0, 90, 180 and 270 degrees, then
    // exactly at the first one again.
    const Point3d next = k == s.n ? OnOutline(c, ax, s.r, 0.0) : OnOutline(c, ax, s.r, k * k2Pi / s.n);
    bits |= SegmentResult(a, b, m, prev, next);
    prev = next;
  }
  return bits;
}

int LinePieces(const Point3d& a, const Point3d& b, const Matrix4d& m, const SLine2Section& s) {
  const SectionAxes ax = Axes(s.x, s.z);
  // The width is the full length of the section line, so the ends lie w / 2 to either side of the
  // centre along u.
  const Point3d c = PointFromArray(s.o), h = Scale(ax.u, s.w / 2.0);
  return SegmentResult(a, b, m, Add(c, h), Sub(c, h));
}

}  // namespace

int WindowTestScircle(const Point3d& a, const Point3d& b, const Matrix4d&, const Matrix4d& m, const void* data,
                      const WindowSearch& search) {
  const auto* r = static_cast<const SCircle*>(data);
  if (!ClipBoxHoldsPoint(search.clip, TransformedPoint(PointFromArray(r->o), m))) return kWindowClipped;
  // As in the other single sections, the clip frame is asked about the centre only; once that
  // passes, the whole outline is classified.
  return Combine(CirclePieces(a, b, m, *r));
}

int WindowTestSarc(const Point3d& a, const Point3d& b, const Matrix4d&, const Matrix4d& m, const void* data,
                   const WindowSearch& search) {
  const auto* r = static_cast<const SArc*>(data);
  if (!ClipBoxHoldsPoint(search.clip, TransformedPoint(PointFromArray(r->o), m))) return kWindowClipped;
  return Combine(ArcPieces(a, b, m, *r));
}

int WindowTestSrectangle(const Point3d& a, const Point3d& b, const Matrix4d&, const Matrix4d& m, const void* data,
                         const WindowSearch& search) {
  const auto* r = static_cast<const SRectangle*>(data);
  if (!ClipBoxHoldsPoint(search.clip, TransformedPoint(PointFromArray(r->o), m))) return kWindowClipped;
  return Combine(RectanglePieces(a, b, m, *r));
}

int WindowTestSfan(const Point3d& a, const Point3d& b, const Matrix4d&, const Matrix4d& m, const void* data,
                   const WindowSearch& search) {
  const auto* r = static_cast<const SFan*>(data);
  if (!ClipBoxHoldsPoint(search.clip, TransformedPoint(PointFromArray(r->o), m))) return kWindowClipped;
  return Combine(FanPieces(a, b, m, *r));
}

int WindowTestSpolygon(const Point3d& a, const Point3d& b, const Matrix4d&, const Matrix4d& m, const void* data,
                       const WindowSearch& search) {
  const auto* r = static_cast<const SPolygon*>(data);
  if (!ClipBoxHoldsPoint(search.clip, TransformedPoint(PointFromArray(r->o), m))) return kWindowClipped;
  // A polygon without sides has no pieces and would give 0, which means nothing was found. On its
  // own it is reported as a crossing instead. As the end of a two-section solid it does stay 0 and
  // leaves the decision to the other pieces.
  if (r->n <= 0) return kWindowCrossing;
  return Combine(PolygonPieces(a, b, m, *r));
}

int WindowTestSball(const Point3d& a, const Point3d& b, const Matrix4d&, const Matrix4d& m, const void* data,
                    const WindowSearch& search) {
  const auto* r = static_cast<const SBall*>(data);
  if (!ClipBoxHoldsPoint(search.clip, TransformedPoint(PointFromArray(r->o), m))) return kWindowClipped;
  // The ball's circle in the model's x-y plane, whatever the view.
  return FromCode(ClassifyCircleInRect2D(a, b, m, {1.0, 0.0, 0.0}, {0.0, 1.0, 0.0}, PointFromArray(r->o), r->r, r->r));
}

namespace {

// ---- Two-section solids -------------------------------------------------------

// The pre-test of a two-section solid: the axis segment when every joint is
// straight, else both centres.
bool PairPasses(const WindowSearch& search, const Matrix4d& m, const double ca[3], const double cb[3],
                const int32_t* joints, int jointCount) {
  if (!search.clip) return true;
  bool straight = true;
  // A joint value of 1 means straight. A single other value among the joints sends the solid to
  // the stricter test below.
  for (int i = 0; i < jointCount; ++i) straight = straight && joints[i] == 1;
  const Point3d sa = TransformedPoint(PointFromArray(ca), m), sb = TransformedPoint(PointFromArray(cb), m);
  if (straight) return ClipBoxMeetsSegment(search.clip, sa, sb);
  // With a joint that is not straight both centres must lie in the clip box: one centre outside is
  // enough to clip the solid, even if its axis passes through the box.
  return ClipBoxHoldsPoint(search.clip, sa) && ClipBoxHoldsPoint(search.clip, sb);
}

// The line between the two section centres stands in for the body between the ends. It makes a
// solid cross the rectangle when its ends lie on opposite sides of it and neither touches it.
int AxisPiece(const Point3d& a, const Point3d& b, const Matrix4d& m, const double ca[3], const double cb[3]) {
  return SegmentResult(a, b, m, PointFromArray(ca), PointFromArray(cb));
}

}  // namespace

int WindowTestSline2(const Point3d& a, const Point3d& b, const Matrix4d&, const Matrix4d& m, const void* data,
                     const WindowSearch& search) {
  const auto* r = static_cast<const SLine2*>(data);
  // Two joints are passed, one for each side of the section line. The kinds with a single joint
  // pass its address with a count of 1, and the rectangle kinds pass four.
  if (!PairPasses(search, m, r->s[0].o, r->s[1].o, r->l, 2)) return kWindowClipped;
  return Combine(LinePieces(a, b, m, r->s[0]) | LinePieces(a, b, m, r->s[1]) |
                 AxisPiece(a, b, m, r->s[0].o, r->s[1].o));
}

int WindowTestScircle2(const Point3d& a, const Point3d& b, const Matrix4d&, const Matrix4d& m, const void* data,
                       const WindowSearch& search) {
  const auto* r = static_cast<const SCircle2*>(data);
  if (!PairPasses(search, m, r->s[0].o, r->s[1].o, &r->l, 1)) return kWindowClipped;
  return Combine(CirclePieces(a, b, m, r->s[0]) | CirclePieces(a, b, m, r->s[1]) |
                 AxisPiece(a, b, m, r->s[0].o, r->s[1].o));
}

int WindowTestSarc2(const Point3d& a, const Point3d& b, const Matrix4d&, const Matrix4d& m, const void* data,
                    const WindowSearch& search) {
  const auto* r = static_cast<const SArc2*>(data);
  if (!PairPasses(search, m, r->s[0].o, r->s[1].o, &r->l, 1)) return kWindowClipped;
  return Combine(ArcPieces(a, b, m, r->s[0]) | ArcPieces(a, b, m, r->s[1]) | AxisPiece(a, b, m, r->s[0].o, r->s[1].o));
}

// Also `srectangle8`, whose leading part is an `srectangle2`.
int WindowTestSrectangle2(const Point3d& a, const Point3d& b, const Matrix4d&, const Matrix4d& m, const void* data,
                          const WindowSearch& search) {
  const auto* r = static_cast<const SRectangle2*>(data);
  if (!PairPasses(search, m, r->s[0].o, r->s[1].o, r->l, 4)) return kWindowClipped;
  return Combine(RectanglePieces(a, b, m, r->s[0]) | RectanglePieces(a, b, m, r->s[1]) |
                 AxisPiece(a, b, m, r->s[0].o, r->s[1].o));
}

int WindowTestSfan2(const Point3d& a, const Point3d& b, const Matrix4d&, const Matrix4d& m, const void* data,
                    const WindowSearch& search) {
  const auto* r = static_cast<const SFan2*>(data);
  if (!PairPasses(search, m, r->s[0].o, r->s[1].o, &r->l, 1)) return kWindowClipped;
  return Combine(FanPieces(a, b, m, r->s[0]) | FanPieces(a, b, m, r->s[1]) | AxisPiece(a, b, m, r->s[0].o, r->s[1].o));
}

int WindowTestSpolygon2(const Point3d& a, const Point3d& b, const Matrix4d&, const Matrix4d& m, const void* data,
                        const WindowSearch& search) {
  const auto* r = static_cast<const SPolygon2*>(data);
  if (!PairPasses(search, m, r->s[0].o, r->s[1].o, &r->l, 1)) return kWindowClipped;
  return Combine(PolygonPieces(a, b, m, r->s[0]) | PolygonPieces(a, b, m, r->s[1]) |
                 AxisPiece(a, b, m, r->s[0].o, r->s[1].o));
}

int WindowTestSrectcircle(const Point3d& a, const Point3d& b, const Matrix4d& sm, const Matrix4d& m, const void* data,
                          const WindowSearch& search) {
  const auto* r = static_cast<const SRectCircle*>(data);
  // There is no joint value to ask, so the axis is always tried as a segment. Each end then runs
  // its own centre pre-test inside the section test it calls, so one end may be clipped while the
  // axis and the other end still count.
  if (!ClipBoxMeetsSegment(search.clip, TransformedPoint(PointFromArray(r->r.o), m),
                           TransformedPoint(PointFromArray(r->c.o), m)))
    return kWindowClipped;
  return Combine(WindowTestSrectangle(a, b, sm, m, &r->r, search) | WindowTestScircle(a, b, sm, m, &r->c, search) |
                 AxisPiece(a, b, m, r->r.o, r->c.o));
}

namespace {

// ---- Meshes and face outlines ---------------------------------------------------

}  // namespace

int WindowTestSmesh(const Point3d& a, const Point3d& b, const Matrix4d&, const Matrix4d& m, const void* data,
                    const WindowSearch&) {
  const auto* r = static_cast<const SMesh*>(data);
  // The grid holds no more than 8 by 8 points: larger counts test the grid.
  const int rows = r->c[0] < kSMeshGridSize ? r->c[0] : kSMeshGridSize;
  const int cols = r->c[1] < kSMeshGridSize ? r->c[1] : kSMeshGridSize;
  int bits = 0;
  for (int i = 0; i < rows; ++i)
    for (int j = 0; j < cols; ++j) bits |= PointResult(a, b, m, PointFromArray(r->p[i][j]));
  // A mesh is judged by its grid points alone, without the clip frame. A grid with no rows or no
  // columns leaves the bits at 0, and that counts as a crossing here, unlike in Combine.
  return bits == kWindowInside || bits == kWindowOutside ? bits : kWindowCrossing;
}

namespace {

Point3d VertexPoint(const SPolylinePoint& v) { return {v.x, v.y, v.z}; }

// Calls edge(from, to) for every edge of the face outline until it answers
// false; vertices flagged 4 hold directions and are passed over.
template <typename Fn>
void ForEachPolylineEdge(const SPolyline& r, Fn edge) {
  // The last real vertex is remembered so that an edge can bridge a direction entry. With four
  // vertices, of which number 2 is flagged 4, the edges are 0-1 and 1-3, and 3-0 if the outline is
  // closed.
  int last = 0;
  for (int i = 1; i < r.cnt; ++i) {
    if (r.p[i].typ == 4) continue;
    if (!edge(VertexPoint(r.p[last]), VertexPoint(r.p[i]))) return;
    last = i;
  }
  // The closing edge is drawn only for a closed outline that moved on from its first vertex, so a
  // single vertex gives no edge at all. Its answer is not read, because nothing follows it.
  if (r.flg != 0 && last != 0 && r.p[0].typ != 4) edge(VertexPoint(r.p[last]), VertexPoint(r.p[0]));
}

}  // namespace

int WindowTestSpolyline(const Point3d& a, const Point3d& b, const Matrix4d&, const Matrix4d& m, const void* data,
                        const WindowSearch& search) {
  const auto* r = static_cast<const SPolyline*>(data);
  if (r->cnt < 1 || !r->p) return kWindowClipped;
  if (search.clip) {
    bool any = false;
    ForEachPolylineEdge(*r, [&](const Point3d& s, const Point3d& e) {
      // Overwriting the flag loses nothing: the walk ends at the first edge that meets the clip
      // box, so a true value is never followed by another call.
      any = ClipBoxMeetsSegment(search.clip, TransformedPoint(s, m), TransformedPoint(e, m));
      return !any;
    });
    if (!any) return kWindowClipped;
  }
  int bits = 0;
  ForEachPolylineEdge(*r, [&](const Point3d& s, const Point3d& e) {
    bits |= SegmentResult(a, b, m, s, e);
    return true;
  });
  // An outline without edges leaves the bits at 0 and counts as a crossing. That is reached only
  // when there is no clip frame, because with one the edge search above already answers clipped.
  return bits == kWindowInside || bits == kWindowOutside ? bits : kWindowCrossing;
}

namespace {

// ---- Dispatch -------------------------------------------------------------------

struct WindowTestRow {
  uint32_t kind;
  WindowTestFn test;
};

// Maps a subrecord kind to its test. The row with kind 0 ends the search and must stay last; a
// kind without a row is not testable and is passed over. A test casts the data to its own record
// type without checking, so a row may only name a test whose record matches the start of that
// kind's data.
constexpr WindowTestRow kSelectWindowTable[] = {
    {kKindPline, WindowTestPline},
    {kKindParc, WindowTestParc},
    {kKindSpiral, WindowTestParc},
    {kKindPtext, WindowTestPtext},
    {kKindPpoint, WindowTestPpoint},
    {kKindPcircle, WindowTestPcircle},
    {kKindPpipe, WindowTestPpipe},
    {kKindPtube, WindowTestPtube},
    {kKindPclip, WindowTestPclip},
    {kKindScircle, WindowTestScircle},
    {kKindSarc, WindowTestSarc},
    {kKindSrectangle, WindowTestSrectangle},
    {kKindSfan, WindowTestSfan},
    {kKindSpolygon, WindowTestSpolygon},
    {kKindSline2, WindowTestSline2},
    {kKindScircle2, WindowTestScircle2},
    {kKindSarc2, WindowTestSarc2},
    {kKindSrectangle2, WindowTestSrectangle2},
    {kKindSrectangle8, WindowTestSrectangle2},
    {kKindSfan2, WindowTestSfan2},
    {kKindSpolygon2, WindowTestSpolygon2},
    {kKindSball, WindowTestSball},
    {kKindSmesh, WindowTestSmesh},
    {kKindSrectcircle, WindowTestSrectcircle},
    {kKindSpolyline, WindowTestSpolyline},
    {kKindPellipse, WindowTestPellipse},
    {kKindPelliparc, WindowTestPelliparc},
    {kKindSellipse, WindowTestSellipse},
    {kKindSelliparc, WindowTestSelliparc},
    {0, nullptr},
};

WindowTestFn FindWindowTest(uint32_t kind) {
  for (const WindowTestRow* row = kSelectWindowTable; row->kind != 0; ++row)
    if (row->kind == kind) return row->test;
  return nullptr;
}

// Values beyond the end of a hide table have no hide flag: not hidden.
bool WindowHidden(const uint8_t* mask, int size, int value) {
  // Entry 0 is the switch of the whole table: while it is 0 nothing is hidden. Otherwise bit 0 of
  // the value's own entry decides. With mask[0] = 1 and mask[3] = 1 the value 3 is hidden; with
  // mask[0] = 0 it is not.
  return mask[0] != 0 && value >= 0 && value < size && (mask[value] & 1) != 0;
}

const SubrecordNode* WindowFirstOfKind(const Index* entity, uint32_t kind) {
  // A node of the right kind but without data is passed over, so callers can read the data of the
  // node they get without a further check.
  for (const SubrecordNode* n = entity->firstSubrecord; n; n = n->next)
    if (n->kind == kind && n->data) return n;
  return nullptr;
}

int32_t ValueOf(const SubrecordNode* node) {
  int32_t v = 0;
  // Copying the bytes avoids any demand on the alignment or type of the data. The node must hold
  // at least four bytes.
  std::memcpy(&v, node->data, sizeof v);
  return v;
}

}  // namespace

int WindowTestPrimitive(uint32_t kind, const Point3d& a, const Point3d& b, const Matrix4d& sheetToModel,
                        const Matrix4d& modelToSheet, const void* data, const WindowSearch& search) {
  const WindowTestFn test = FindWindowTest(kind);
  // An unknown kind and null data both give -1, which is not one of the window results. Hidden
  // styles are not considered here; that is left to TestEntityInWindow.
  if (!test || !data) return -1;
  return test(a, b, sheetToModel, modelToSheet, data, search);
}

DbStatus GetTextFrame(const PText* text, const Matrix4d& matrix, const WindowSearch& search, Point3d corners[4]) {
  if (!text || !search.textFrame) return kStTextFrameNone;
  Point3d c[4];
  // The frame function answers 0 for failure, while this function answers 0 for success. The
  // corners go through a local array so that the caller's stay untouched when it fails.
  if (search.textFrame(*text, search.measure, &matrix, c) == 0) return kStTextFrameNone;
  for (int i = 0; i < 4; ++i) corners[i] = c[i];
  return 0;
}

DbStatus TestEntityInWindow(const Point3d& a, const Point3d& b, int mode, const Matrix4d& sheetToModel,
                            const Matrix4d& modelToSheet, const Index* entity, int skipMask, int* firstPosition,
                            WindowSearch* search) {
  if (!entity) return kStWindowNoEntity;
  WindowSearch local;
  // When the caller passes a search, its measure field is overwritten on each call, with null if
  // this entity has no such record. The pointer refers into the entity's own data, so it must not
  // be used after that data has gone.
  WindowSearch& s = search ? *search : local;
  const SubrecordNode* measure = WindowFirstOfKind(entity, kKindMeasuresize);
  s.measure = measure ? static_cast<const MeasureSizeRecord*>(measure->data) : nullptr;

  // The entity's display attributes, falling back to its layer's.
  int layer = entity->layer & 0xffff;
  // A layer number outside the style table is read as layer 1, which keeps the lookup below within
  // its bounds.
  if (layer < 1 || layer >= kLayerDefaultStyleSize) layer = 1;
  const uint32_t layerWord = CurrentStore().LayerDefaultStyle[layer];
  // The layer word holds the colour in its upper half, the width in bits 8 to 15 and the line type
  // in the low byte. A word of 0x00050203 means colour 5, width 2, type 3.
  const int layerColor = static_cast<int>(layerWord >> 16);
  const int layerType = static_cast<int>(layerWord & 0xff);
  const int layerWidth = static_cast<int>((layerWord >> 8) & 0xff);
  const SubrecordNode* colorNode = WindowFirstOfKind(entity, kKindColor);
  const int32_t colorValue = colorNode ? ValueOf(colorNode) : 0;
  const int entityColor = colorValue != 0 ? colorValue : layerColor;
  const SubrecordNode* styleNode = WindowFirstOfKind(entity, kKindStyle);
  const uint32_t styleWord = styleNode ? static_cast<uint32_t>(ValueOf(styleNode)) : layerWord;
  // Each byte of the entity's style falls back on its own when it is 0. A style word of 0x0400 on
  // a layer with type 3 gives width 4 from the entity and type 3 from the layer.
  const int entityType = (styleWord & 0xff) != 0 ? static_cast<int>(styleWord & 0xff) : layerType;
  const int entityWidth = ((styleWord >> 8) & 0xff) != 0 ? static_cast<int>((styleWord >> 8) & 0xff) : layerWidth;

  if (firstPosition) *firstPosition = 0;
  int bits = 0;
  bool tested = false;
  int position = 0;
  for (const SubrecordNode* n = entity->firstSubrecord; n; n = n->next) {
    // Counts all subrecords, including those skipped below, so the position reported is the place
    // in the entity's list starting at 1, not a count of primitives.
    ++position;
    const WindowTestFn test = FindWindowTest(n->kind);
    if (!test || !n->data) continue;
    int flags = 0, color = 0, type = 0, width = 0;
    if (GetPrimitiveStyle(static_cast<int32_t>(n->kind), n->data, &flags, &color, &type, &width) != 0) continue;
    // A 0 in the primitive means that it takes the entity's value, which may itself have come from
    // the layer. This must be settled before the hide tables are asked, since they are indexed by
    // the final value.
    if (color == 0) color = entityColor;
    if (type == 0) type = entityType;
    if (width == 0) width = entityWidth;
    // One flag in common with skipMask is enough to leave the primitive out; a mask of 0 leaves
    // none out.
    if ((skipMask & flags) != 0) continue;
    if (WindowHidden(ColorHideMask, kColorHideMaskSize, color) ||
        WindowHidden(LineTypeHideMask, kLineTypeHideMaskSize, type) ||
        WindowHidden(LineWidthHideMask, kLineWidthHideMaskSize, width))
      continue;
    bits |= test(a, b, sheetToModel, modelToSheet, n->data, s);
    // Records the first primitive that was tested, whatever its result, so it may be set even when
    // the entity does not match. It stays 0 when nothing was tested.
    if (!tested && firstPosition) *firstPosition = position;
    tested = true;
  }
  // Without any result bit there is nothing to select, whatever the mode. An unknown mode is
  // therefore reported only for an entity that gave a result.
  if (bits == 0) return kStWindowNoMatch;
  switch (mode) {
    case kSelectAllInside:
    case kSelectAllOutside:
      // The mode is compared with the bits as a number, so the values of these two modes must stay
      // equal to the inside and outside results.
      return bits == mode ? 0 : kStWindowNoMatch;
    case kSelectCrossing:
      // Anything but pure inside (1) or pure outside (2) matches. An entity with one line inside
      // and another outside has bits 3 and is accepted here although no single line crosses the
      // border.
      return bits == 1 || bits == 2 ? kStWindowNoMatch : 0;
    case kSelectNotAllOutside:
      return bits == 2 ? kStWindowNoMatch : 0;
    case kSelectNotAllInside:
      return bits == 1 ? kStWindowNoMatch : 0;
    default:
      return kStWindowBadMode;
  }
}
