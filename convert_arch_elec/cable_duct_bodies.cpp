// Closed rectangular bodies of cable ducts, raceways and busways.
#include "convert_arch_elec/cable_duct_bodies.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <iterator>

#include "geometry/kernel.h"
#include "geometry/plane2d.h"
#include "geometry/point_ops.h"
#include "geometry/section_frame.h"
#include "geometry/space3d.h"
#include "handover/figure_props.h"
#include "parts/conveyance_helpers.h"
#include "store/dictionary.h"
#include "store/entity_classes.h"
#include "store/primitives.h"
#include "store/store.h"

using namespace pointops;

namespace {

// These two values leave through BuildCableDuctBody unchanged, so they must stay the 1 and 0 its
// header promises, and neither may collide with kCableDuctUnknownFitting (-1).
constexpr int kBuilt = 1;
constexpr int kNotBuilt = 0;
// Corner forms of bends, tees and crosses.
constexpr int kBendRounded = 1;
constexpr int kBendChamfered = 2;
constexpr int kBendSquare = 3;
// Straight ends of a vertical tee's halves, whatever the attribute says.
constexpr double kVerticalTeeEndLength = 150.0;

Point3d Unit(const Point3d& v) { return UnitOrZero(v); }

// The width direction of a section whose axis is `axis`, across the
// reference `up`.
Point3d WidthFrom(const Point3d& up, const Point3d& axis) {
  Point3d w{};
  // Always 0 (a unit vector of the cross product).
  (void)PerpendicularToBoth(up, axis, &w);
  return w;
}

// Overwrites the types of all four sides and clears their radii. A later marking of single sides
// therefore has to come after this call, as in SplitBendBox; the other way round the marks would
// be lost.
void SetSides(int32_t type, SRectangle2* box) {
  for (int k = 0; k < 4; ++k) {
    box->l[k] = type;
    box->r[k] = 0.0;
  }
}

// A box from a to b: both sections share the given sizes unless `size2`.
SRectangle2 MakeBox(const Point3d& a, const Point3d& axisA, const Point3d& widthA, const Point3d& b,
                    const Point3d& axisB, const Point3d& widthB, double w1, double h1, double w2, double h2) {
  // Zeroed first because SetBoxSection writes only centre, directions and sizes. The side types
  // stay 0 until SetSides or MarkBendSideRadii fills them.
  SRectangle2 box{};
  SetBoxSection(a, widthA, axisA, w1, h1, &box.s[0]);
  SetBoxSection(b, widthB, axisB, w2, h2, &box.s[1]);
  return box;
}

bool AddBox(const SRectangle2& box, Index* entity) { return AddSubrecords(entity, kKindSrectangle2, {&box}) == kDbOk; }

// The side edges ranked by length, shortest first; equal lengths keep
// corner order.
std::array<int, 4> RankSides(const SRectangle2& box) {
  // Edge k runs from corner k of the first section to corner k of the second. In a bend the edges
  // on the inside are the shorter ones, so the ranking tells inside from outside without knowing
  // which way the bend turns.
  Point3d c[2][4];
  for (int k = 0; k < 2; ++k) {
    const SRectangle& s = box.s[k];
    RectCornersInFrame(PointFromArray(s.o), PointFromArray(s.x), PointFromArray(s.z), s.r[0], s.r[1], c[k]);
  }
  double length[4];
  for (int i = 0; i < 4; ++i) length[i] = GetDistance3D(c[0][i], c[1][i]);
  std::array<int, 4> order{0, 1, 2, 3};
  // The sort must be stable: in a straight box of equal sections all four lengths tie, and the
  // result is then 0, 1, 2, 3.
  std::stable_sort(order.begin(), order.end(), [&](int a, int b) { return length[a] < length[b]; });
  return order;
}

// The run goes from q[0] to q[1], but the section axis comes from the cross product of q[2] (width
// direction) and q[3], not from the run itself. A run shorter than the length tolerance is refused
// before anything is stored.
int DuctStraight(const std::vector<Point3d>& q, double w, double h, Index* entity) {
  if (Length(q[1]) < kLengthTolerance) return kNotBuilt;
  const Point3d across = Unit(q[2]);
  Point3d axis{};
  UnitCrossProduct(across, Unit(q[3]), &axis);
  SRectangle2 box = MakeBox(q[0], axis, across, q[1], axis, across, w, h, w, h);
  SetSides(kJointStraight, &box);
  return AddBox(box, entity) ? kBuilt : kNotBuilt;
}

// The path enters at port q[1] heading for the origin, hence the negated direction, and leaves
// along q[2]. Both axes thus follow the path, which SplitBendBox relies on when it cuts the legs.
int DuctElbow(const std::vector<Point3d>& q, const CableWayAttribute& way, double w, double h, Index* entity) {
  const Point3d up = Unit(q[3]);
  const Point3d a1 = Neg(Unit(q[1]));
  const Point3d a2 = Unit(q[2]);
  SRectangle2 box = MakeBox(q[1], a1, WidthFrom(up, a1), q[2], a2, WidthFrom(up, a2), w, h, w, h);
  if (way.fitting == 3) {
    // Fitting 3 is rounded inside and outside whatever the bend form says. With w = 300 and a bend
    // radius of 200 the inner sides get 200 and the outer sides 500, so both arcs keep one centre.
    MarkBendSideRadii(way.bendRadius, w + way.bendRadius, &box);
  } else if (way.bendForm == kBendRounded) {
    MarkBendSideRadii(way.bendRadius, 0.0, &box);
  } else if (way.bendForm == kBendChamfered) {
    // Returns at once because SplitBendBox stores its boxes itself; falling through would add the
    // unsplit box as well.
    return SplitBendBox(box, kJointStraight, way.endLength, entity) == kDbOk ? kBuilt : kNotBuilt;
  } else if (way.bendForm == kBendSquare) {
    SetSides(kJointCorner, &box);
  }
  return AddBox(box, entity) ? kBuilt : kNotBuilt;
}

// The corner boxes of tees and crosses: the bend form shapes them all the
// same way; returns false at the first box that could not be stored.
bool AddCornerBoxes(SRectangle2* boxes, int count, const CableWayAttribute& way, int32_t otherType, Index* entity) {
  // A failure can leave earlier boxes on the entity. Nothing is undone here, since
  // BuildCableDuctBody frees the whole entity when the result is not kBuilt.
  for (int i = 0; i < count; ++i) {
    if (way.bendForm == kBendChamfered) {
      if (SplitBendBox(boxes[i], kJointStraight, way.endLength, entity) != kDbOk) return false;
      continue;
    }
    if (way.bendForm == kBendRounded) {
      MarkBendSideRadii(way.bendRadius, 0.0, &boxes[i]);
    } else {
      SetSides(otherType, &boxes[i]);
    }
    if (!AddBox(boxes[i], entity)) return false;
  }
  return true;
}

// Two boxes, one from each run port q[1] and q[3], both turning into the branch q[2]. Each is full
// width at its port and half width at the branch, moved w / 4 towards its own port. With w = 400
// the branch section is 200 wide and centred 100 off the middle, so it covers 0 to 200 on that
// side and the halves meet on the centre line.
int DuctTee(const std::vector<Point3d>& q, const CableWayAttribute& way, double w, double h, Index* entity) {
  const Point3d up = Unit(q[4]);
  const Point3d out2 = Unit(q[2]);
  const Point3d w2 = WidthFrom(up, out2);
  SRectangle2 boxes[2];
  for (int n = 0; n < 2; ++n) {
    const Point3d& port = q[n == 0 ? 1 : 3];
    const Point3d in = Neg(Unit(port));
    boxes[n] = MakeBox(port, in, WidthFrom(up, in), Add(q[2], Scale(Unit(port), w / 4.0)), out2, w2, w, h, w / 2.0, h);
  }
  return AddCornerBoxes(boxes, 2, way, kJointCorner, entity) ? kBuilt : kNotBuilt;
}

// Four corner boxes, each joining port i to the next port, with port 4 wrapping round to port 1;
// q[1] to q[4] must therefore be in order around the centre. Every section is half width and moved
// w / 4 towards the other port of its box, so two neighbouring boxes share each port.
int DuctCross(const std::vector<Point3d>& q, const CableWayAttribute& way, double w, double h, Index* entity) {
  const Point3d up = Unit(q[5]);
  SRectangle2 boxes[4];
  for (int i = 1; i <= 4; ++i) {
    const int j = i == 4 ? 1 : i + 1;
    const Point3d ui = Unit(q[i]);
    const Point3d uj = Unit(q[j]);
    const Point3d in = Neg(ui);
    boxes[i - 1] = MakeBox(Add(q[i], Scale(uj, w / 4.0)), in, WidthFrom(up, in), Add(q[j], Scale(ui, w / 4.0)), uj,
                           WidthFrom(up, uj), w / 2.0, h, w / 2.0, h);
  }
  // Forms other than rounded, chamfered and square leave the sides unset.
  const int32_t otherType = way.bendForm == kBendSquare ? kJointCorner : 0;
  return AddCornerBoxes(boxes, 4, way, otherType, entity) ? kBuilt : kNotBuilt;
}

// The angle at q0 between the rays to q1 and q2, in degrees in [0, 360).
double ElbowAngleDeg(const std::vector<Point3d>& q) {
  Point3d p0 = q[0], p1 = q[1], p2 = q[2];
  // Compared exactly: the smallest difference in z sends the points through the frame built from
  // q[1] and q[4], because VertexAngle2D works in a plane.
  const bool level = q[1].z == q[0].z && q[2].z == q[0].z;
  if (!level) {
    Matrix4d toFrame{}, fromFrame{};
    AxisFrameMatrices(Neg(Unit(q[1])), Unit(q[4]), &toFrame, &fromFrame);
    TransformPoint(q[0], toFrame, &p0);
    TransformPoint(q[1], toFrame, &p1);
    TransformPoint(q[2], toFrame, &p2);
  }
  double angle = 0.0, supplement = 0.0;
  VertexAngle2D(p1, p2, p0, &angle, &supplement);
  return NormalizeAngleDeg(RadToDeg(angle));
}

// The bend radius only selects the form here and is not written to the box. A positive radius with
// a right angle gives the split bend; otherwise one box with square corners is stored.
int DuctVerticalElbow(const std::vector<Point3d>& q, const CableWayAttribute& way, double w, double h, Index* entity) {
  const Point3d across = Unit(q[3]);
  SRectangle2 box = MakeBox(q[1], Neg(Unit(q[1])), across, q[2], Unit(q[2]), across, w, h, w, h);
  if (way.bendRadius > 0) {
    const double angle = ElbowAngleDeg(q);
    if (std::fabs(angle - 90.0) <= 0.1 || std::fabs(180.0 - angle - 90.0) <= 0.1) {
      return SplitBendBox(box, kJointStraight, way.endLength, entity) == kDbOk ? kBuilt : kNotBuilt;
    }
  }
  SetSides(kJointCorner, &box);
  return AddBox(box, entity) ? kBuilt : kNotBuilt;
}

// One half of a vertical tee, from a run port into the branch. It is the height that is shared at
// the branch, not the width: with h = 100 and halfH = 50 the branch section is centred 25 towards
// the port and covers 0 to 50. As in the elbow, the radius only chooses between split and square.
DbStatus DuctVerticalTeeHalf(const Point3d& port, const Point3d& branch, const Point3d& widthDir, double w, double h,
                             double halfH, double endLength, double bendRadius, Index* entity) {
  const Point3d across = Unit(widthDir);
  SRectangle2 box = MakeBox(port, Neg(Unit(port)), across, Add(branch, Scale(Unit(port), h / 4.0)), Unit(branch),
                            across, w, h, w, halfH);
  if (bendRadius > 0) return SplitBendBox(box, kJointStraight, endLength, entity);
  SetSides(kJointCorner, &box);
  return AddSubrecords(entity, kKindSrectangle2, {&box});
}

int DuctVerticalTee(const std::vector<Point3d>& q, const CableWayAttribute& way, double w, double h, Index* entity) {
  for (int port : {1, 3}) {
    if (DuctVerticalTeeHalf(q[port], q[2], q[4], w, h, h / 2.0, kVerticalTeeEndLength, way.bendRadius, entity) !=
        kDbOk) {
      return kNotBuilt;
    }
  }
  return kBuilt;
}

// Two square-cornered boxes share the centre `half`: the first leads from port q[1] to it, the
// second from it to q[2]. With q[0] at the origin, `half` is half the vector from the foot to
// q[2]. A failed projection ends the build before any box is stored.
int DuctOffset(const std::vector<Point3d>& q, double w, double h, Index* entity) {
  Point3d foot{};
  double distance = 0.0;
  if (ProjectPointOnLine3D(q[0], q[2], q[1], &foot, &distance) != 0) return kNotBuilt;
  const Point3d half = Scale(Sub(q[2], Sub(foot, q[0])), 0.5);
  SRectangle2 first = MakeBox(q[1], Neg(Unit(q[1])), Neg(Unit(half)), half, Unit(half), Neg(Unit(q[1])), w, h, w, h);
  SetSides(kJointCorner, &first);
  if (!AddBox(first, entity)) return kNotBuilt;
  const Point3d rise = Unit(Sub(foot, half));
  const Point3d run = Unit(Sub(q[2], foot));
  SRectangle2 second = MakeBox(half, rise, Neg(run), q[2], run, rise, w, h, w, h);
  SetSides(kJointCorner, &second);
  return AddBox(second, entity) ? kBuilt : kNotBuilt;
}

// The points each fitting reads (q[0] .. q[n - 1]).
size_t PointsRead(int fitting) {
  switch (fitting) {
    case 4:
    case 7:
    case 8:
      return 5;
    case 5:
    case 13:
    case 9:
    case 10:
      return 6;
    default:
      return 4;
  }
}

// Checks the point count before any builder indexes into q, then picks the builder by fitting
// number.
int BuildBody(const std::vector<Point3d>& q, const CableWayAttribute& way, Index* entity) {
  double w = way.width, h = way.height;
  if (q.size() < PointsRead(way.fitting)) {
    // This list has to match the cases of the switch below. It keeps the answer for an unknown
    // fitting the same whether or not enough points were given; a fitting missing here would be
    // reported as unknown when its points are too few.
    static constexpr int kFamily[] = {1, 2, 3, 4, 5, 7, 8, 9, 10, 13, 14, 15, 16};
    const bool known = std::find(std::begin(kFamily), std::end(kFamily), way.fitting) != std::end(kFamily);
    return known ? kNotBuilt : kCableDuctUnknownFitting;
  }
  switch (way.fitting) {
    case 1:
    case 16:
      return DuctStraight(q, w, h, entity);
    case 2:
    case 3:
      return DuctElbow(q, way, w, h, entity);
    case 4:
      return DuctTee(q, way, w, h, entity);
    case 5:
    case 13:
      // Fitting 13 is the cross with width and height exchanged: 300 by 100 is built with w = 100
      // and h = 300, so the quarter shifts become 25. Only the local copies change; fitting 15
      // does the same for the offset.
      if (way.fitting == 13) std::swap(w, h);
      return DuctCross(q, way, w, h, entity);
    case 7:
    case 8:
      return DuctVerticalElbow(q, way, w, h, entity);
    case 9:
    case 10:
      return DuctVerticalTee(q, way, w, h, entity);
    case 14:
    case 15:
      if (way.fitting == 15) std::swap(w, h);
      return DuctOffset(q, w, h, entity);
    default:
      return kCableDuctUnknownFitting;
  }
}

}  // namespace

Point3d UnitOrZero(const Point3d& v) {
  Point3d u{};
  (void)NormalizeVector(v, &u);  // a zero vector stays zero
  return u;
}

// Writes only these fields. Whatever else the section holds is kept, so the caller must have
// cleared the record.
void SetBoxSection(const Point3d& centre, const Point3d& widthDir, const Point3d& axisDir, double width, double height,
                   SRectangle* section) {
  PointToArray(centre, section->o);
  PointToArray(widthDir, section->x);
  PointToArray(axisDir, section->z);
  section->r[0] = width;
  section->r[1] = height;
}

// Changes two types and no radius; the two short sides keep what they had, so the caller sets all
// sides first.
void MarkLongSidesSquare(SRectangle2* box) {
  const std::array<int, 4> order = RankSides(*box);
  for (int n = 2; n < 4; ++n) box->l[order[n]] = kJointCorner;
}

// Sets type and radius of all four sides, so no SetSides call is needed before it.
void MarkBendSideRadii(double r1, double r2, SRectangle2* box) {
  const std::array<int, 4> order = RankSides(*box);
  for (int n = 0; n < 2; ++n) {
    box->l[order[n]] = kJointGivenBend;
    box->r[order[n]] = r1;
  }
  for (int n = 2; n < 4; ++n) {
    box->l[order[n]] = r2 != 0.0 ? kJointGivenBend : kJointCorner;
    box->r[order[n]] = r2 != 0.0 ? r2 : 0.0;
  }
}

DbStatus SplitBendBox(const SRectangle2& box, int type, double endLength, Index* entity) {
  SRectangle2 middle = box;
  SetSides(type, &middle);
  // Written as a negated comparison so that a NaN length also takes the single-box path.
  if (!(endLength > 0.0)) {
    MarkLongSidesSquare(&middle);
    return AddSubrecords(entity, kKindSrectangle2, {&middle});
  }
  // The axis of the first section points into the box and that of the second points out of it,
  // hence plus here and minus below. For a port at x = 500 with axis (-1, 0, 0) and an end length
  // of 150 the inner end lies at x = 350.
  const Point3d inner1 = Add(PointFromArray(box.s[0].o), Scale(PointFromArray(box.s[0].z), endLength));
  const Point3d inner2 = Sub(PointFromArray(box.s[1].o), Scale(PointFromArray(box.s[1].z), endLength));
  PointToArray(inner1, middle.s[0].o);
  PointToArray(inner2, middle.s[1].o);
  // Ranked only after both ends have moved, so the lengths compared are those of the middle piece
  // and not of the whole box.
  MarkLongSidesSquare(&middle);
  SRectangle2 first = box;
  // The inner end copies size and directions from the port section, which makes the leg a straight
  // prism even where the two ends of the bend differ in size. The last leg does the same with the
  // second section.
  first.s[1] = box.s[0];
  PointToArray(inner1, first.s[1].o);
  SetSides(kJointStraight, &first);
  SRectangle2 last = box;
  last.s[0] = box.s[1];
  PointToArray(inner2, last.s[0].o);
  SetSides(kJointStraight, &last);
  for (const SRectangle2* piece : {&middle, &first, &last}) {
    const DbStatus status = AddSubrecords(entity, kKindSrectangle2, {piece});
    if (status != kDbOk) return status;
  }
  return kDbOk;
}

// The entity is filled completely before it is linked, so *chain holds only finished bodies. On
// failure it is freed together with any boxes already added.
int BuildCableDuctBody(const std::vector<Point3d>& q, const CableWayAttribute& way, int layer, int colour,
                       Index** chain) {
  Index* entity = nullptr;
  if (CreateEntity(kClassSurface, layer, 1, 1, &entity) != kDbOk) return kNotBuilt;
  const int result = BuildBody(q, way, entity);
  const int32_t colourWord = colour;
  // The colour is added only once the body is built. If the colour alone is refused, the result
  // turns from kBuilt into kNotBuilt, while kCableDuctUnknownFitting is passed on as it is.
  if (result != kBuilt || AddSubrecords(entity, kKindColor, {&colourWord}) != kDbOk) {
    FreeEntity(entity);
    return result == kBuilt ? kNotBuilt : result;
  }
  LinkEntityChain(chain, entity);
  return kBuilt;
}
