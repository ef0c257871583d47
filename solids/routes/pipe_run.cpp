/*
 * Turns a straight route into its drawn solids: fittings are resolved first, then their port
 * lines, then the two ends of the run in each view, and from those ends a cylinder for view 0 or
 * outlines with a band for the other views. BuildPipeRun drives this and gathers the results in a
 * private chain, which it numbers, groups and insulates before the route or the caller's solid
 * chain refers to it. GetPipeRunEnds is the shared measuring step: the pipe bodies and the centre
 * line both take port ends from it. Port lines are looked up among existing solids, so the
 * fittings' port lines must exist before a run is built.
 */
#include "solids/routes/pipe_run.h"

#include <cmath>
#include <cstring>

#include "geometry/point_ops.h"
#include "geometry/space3d.h"
#include "handover/core_tables.h"
#include "parts/conveyance_helpers.h"
#include "parts/entity_helpers.h"
#include "parts/field_accessors.h"
#include "parts/geometry_helpers.h"
#include "parts/part_frames.h"
#include "parts/part_primitives.h"
#include "solids/common/finish_chain.h"
#include "solids/common/solid_primitives.h"
#include "solids/fittings/hopper.h"
#include "store/dictionary.h"
#include "store/domain_records.h"
#include "store/entity_classes.h"
#include "store/primitives.h"
#include "store/search.h"
#include "store/store.h"
#include "store/value_records.h"

namespace {

using namespace pointops;

// One threshold serves as the shortest usable length, the smallest room between port faces and the
// distance within which two points count as the same.
constexpr double kRunTolerance = 0.1;
constexpr int kBidxStartNode = 2;
constexpr int kBidxEndNode = 3;
// A fitting of this duct sub type ends the centre line at its port face.
constexpr int kDuctSubTypePortFace = 517;
// A band's primitive type and the flag of a hidden face line.
constexpr uint8_t kBandType = 6;
constexpr uint32_t kFaceLineFlag = 0x40000000u;
constexpr uint8_t kJointFaceFlags = 125;

// a + (b - a) * t.
Point3d Along(const Point3d& a, const Point3d& b, double t) { return Add(a, Scale(Sub(b, a), t)); }

// The first `pline` of a port line: 0 with its inner point and face point.
bool PortLinePoints(const Index* line, Point3d* inner, Point3d* face) {
  PLine pline{};
  // A null line and a line without a `pline` give the same answer, so callers can pass a failed
  // look-up straight in. Both outputs are then left untouched, and the caller's preset points
  // remain.
  if (line == nullptr || GetSubrecord(line, kKindPline, 1, &pline) != 0) return false;
  *inner = PointFromArray(pline.s);
  *face = PointFromArray(pline.e);
  return true;
}

bool PortLineJsize(const Index* line, JsizeRecord* jsize) {
  return line != nullptr && GetSubrecord(line, kKindJsize, 1, jsize) == 0;
}

int ReferencePoint(const Index* fitting, Point3d* point) {
  PPoint ppoint{};
  const DbStatus st = GetSubrecord(fitting, kKindPpoint, 1, &ppoint);
  if (st == 0) *point = PointFromArray(ppoint.p);
  return st;
}

// The route's axis line (its second `pline`), when it has one.
bool AxisLine(const Index* route, Point3d* a, Point3d* b) {
  PLine pline{};
  if (GetSubrecord(route, kKindPline, 2, &pline) != 0) return false;
  *a = PointFromArray(pline.s);
  *b = PointFromArray(pline.e);
  return true;
}

// The foot of p on the line a-b; p itself when the line has no length.
Point3d FootOn(const Point3d& a, const Point3d& b, const Point3d& p) {
  Point3d foot = p;
  double distance = 0.0;
  // A failed projection may have written to foot, so p is returned rather than foot.
  if (ProjectPointOnLine3D(a, b, p, &foot, &distance) != 0) return p;
  return foot;
}

int32_t SolidStyle() { return MakeStyleCode(1, "solid"); }

int AddStyle(Index* entity, int32_t style) {
  const StyleRecord record{static_cast<uint32_t>(style)};
  return AddSubrecords(entity, kKindStyle, {&record});
}

// Moves the centres of the cylinder's end faces by the side offsets of the
// matching ends.
void OffsetCylinderFaces(Index* entity, const Point3d& end1, const Point3d offsets[2]) {
  void* data = nullptr;
  // Subrecords are numbered from 1, so the count is also the index of the last `scircle2`, the one
  // being moved. The data pointer refers to the record itself, so the faces change in place with
  // no write back.
  if (GetSubrecordData(entity, kKindScircle2, CountSubrecords(entity, kKindScircle2), &data) != 0) return;
  auto* solid = static_cast<SCircle2*>(data);
  for (SCircle& face : solid->s) {
    const Point3d centre = PointFromArray(face.o);
    // The order of the faces is not assumed: a centre within 0.1 of end 1 takes the first offset,
    // any other the second. This needs ends farther apart than 0.1 and centres that have not been
    // moved yet.
    const int end = PointsDiffer3D(centre, end1, kRunTolerance) == 0 ? 0 : 1;
    PointToArray(Add(centre, offsets[end]), face.o);
  }
}

// The side direction of a refrigerant pair at its two ends: the plan
// direction from end 2 to end 1 turned a quarter clockwise (x when the ends
// lie on one vertical), unless a port line's `loc2` gives its end one.
void PairSideDirections(const Point3d& end1, const Point3d& end2, const Index* port1, const Index* port2,
                        Point3d side[2]) {
  Point3d base{1.0, 0.0, 0.0};
  const Point3d plan{end1.x - end2.x, end1.y - end2.y, 0.0};
  // Ends that lie above each other give a plan vector too short to have a direction, so the x axis
  // set above stays as the base.
  if (std::hypot(plan.x, plan.y) >= kRunTolerance) {
    Point3d unit{};
    NormalizeVector(plan, &unit);
    // With end 1 at (100, 0) and end 2 at (0, 0) the unit vector is (1, 0) and the side direction
    // becomes (0, -1).
    base = Point3d{unit.y, -unit.x, 0.0};
  }
  bool own[2] = {false, false};
  const Index* ports[2] = {port1, port2};
  for (int i = 0; i < 2; ++i) {
    Loc2Record loc2{};
    if (ports[i] == nullptr || GetSubrecord(ports[i], kKindLoc2, 1, &loc2) != 0) continue;
    // The side runs from the second `loc2` point to the first. If it cannot be normalized, the end
    // counts as having no direction of its own.
    own[i] = NormalizeVector(Sub(PointFromArray(loc2.v[0]), PointFromArray(loc2.v[1])), &side[i]) == 0;
  }
  // An end without a direction borrows the other end's, which keeps the pair parallel. With two
  // directions of their own the ends may differ, and each pipe then runs obliquely between its two
  // offsets. The base is used only when neither end has one.
  if (own[0] && !own[1]) side[1] = side[0];
  if (own[1] && !own[0]) side[0] = side[1];
  if (!own[0] && !own[1]) side[0] = side[1] = base;
}

// The body and joint-face marks of one pipe in view 0.
int BuildModelPipe(const Point3d& end1, const Point3d& end2, const Point3d offsets[2], double diameter, int32_t layer,
                   int32_t modeNo, int32_t material, const Index* port1, const Index* port2, Index** out) {
  Index* pipe = nullptr;
  if (const int st = BuildPipeCylinder(end1, end2, diameter, layer, modeNo, &pipe); st != 0) return st;
  // The cylinder is built on the run's axis and its face centres are moved afterwards, so the
  // faces keep the orientation of the unshifted axis even when the two offsets differ. For a
  // single pipe both offsets are zero.
  OffsetCylinderFaces(pipe, end1, offsets);
  ApplySleeveHatch(material, pipe);
  JsizeRecord jsize{};
  // The record is shared by both tests, but jtype is looked at only after a successful read from
  // that same port line, so the first port's value cannot leak into the second test.
  const bool mark1 = PortLineJsize(port1, &jsize) && jsize.jtype == 0;
  const bool mark2 = PortLineJsize(port2, &jsize) && jsize.jtype == 0;
  if (mark1 || mark2) {
    if (const int st = MarkJointFaces(mark1, mark2, kKindScircle2, pipe); st != 0) {
      // The pipe belongs to no chain yet, so it has to be freed here; *out is set only on success.
      FreeEntityChain(pipe);
      return st;
    }
  }
  *out = pipe;
  return 0;
}

// The outlines and band of one pipe in a figure view.
int BuildViewPipe(int view, const Point3d& end1, const Point3d& end2, double diameter, int32_t layer, int32_t modeNo,
                  int32_t material, Index** out) {
  Index* chain = nullptr;
  int st = BuildPipeOutlineLines(view, end1, end2, diameter, layer, modeNo, &chain);
  if (st == 0) st = BuildPipeBand(view, end1, end2, diameter, layer, modeNo, &chain);
  // The outlines may already be in the local chain when a later step fails. Freeing that chain
  // drops them too, so a view gets its outlines and band together or not at all.
  if (st != 0) {
    FreeEntityChain(chain);
    return st;
  }
  ApplySleeveHatch(material, chain);
  *out = chain;
  return 0;
}

// Whether the fitting's point moves to its port face, and for a fitting of
// the port-face sub type the face point itself.
enum class PointMove { kStay, kToPort, kFixed };

// The order of the tests decides: a fitting with a `joint` record is judged by that record alone,
// and its duct type is not looked at. Only kFixed writes to *point; for kToPort the caller has to
// work out the port position.
PointMove FittingPointMove(const Index* fitting, uint64_t portId, Index* solids, Point3d* point) {
  JointRecord joint{};
  if (GetSubrecord(fitting, kKindJoint, 1, &joint) == 0) {
    // The stored name need not end in a zero byte, so it is copied into a zeroed buffer one byte
    // longer, which guarantees a terminated string.
    char word[sizeof joint.jtype + 1] = {};
    std::memcpy(word, joint.jtype, sizeof joint.jtype);
    return IsJointFileName_Bendo(word) ? PointMove::kToPort : PointMove::kStay;
  }
  const int32_t ductType = GetSubrec34Value(fitting, 1);
  if (GetDuctType_SubType(ductType) == kDuctSubTypePortFace) {
    Point3d inner{};
    Point3d face{};
    if (PortLinePoints(FindPortLine(solids, portId), &inner, &face)) *point = face;
    // kFixed is returned even when no port line was found; the point then stays at the fitting's
    // reference point.
    return PointMove::kFixed;
  }
  if (CountSubrecords(fitting, kKindDuct) == 0) return PointMove::kStay;
  const bool roundGroup = IsDuctBuzaiType_Kind_MaruductOkBuzaiGroup(ductType);
  // A duct fitting outside the round group moves to its port, and so does one inside the group
  // that is of a box kind. Other round duct fittings keep their reference point.
  return !roundGroup || IsDuctBuzaiType_Kind_Box(ductType) ? PointMove::kToPort : PointMove::kStay;
}

}  // namespace

Index* FindPortLine(Index* solids, uint64_t id) {
  if (id == 0) return nullptr;
  if (Index* found = FindEntityInChain(solids, id); found != nullptr) return found;
  Index* stored = nullptr;
  // A failed look-up by number is reported as null, not as a status, because callers treat a
  // missing port line as a normal case and fall back to the reference point.
  return FindEntityByNumber(id, &stored) == 0 ? stored : nullptr;
}

int GetRouteFittings(const Index* route, Index* fittings, Index** first, Index** second) {
  *first = nullptr;
  *second = nullptr;
  BidxRecord bidx{};
  if (const DbStatus st = GetSubrecord(route, kKindBidx, 1, &bidx); st != 0) return st;
  // The results are collected locally and handed out only when both fittings are found, so a
  // failure on the second does not leave the caller with the first.
  Index* found[2] = {nullptr, nullptr};
  const int words[2] = {kBidxStartNode, kBidxEndNode};
  for (int i = 0; i < 2; ++i) {
    found[i] = FindEntityInChain(fittings, bidx.ino[words[i]]);
    if (found[i] != nullptr) continue;
    if (const DbStatus st = FindEntityByNumber(bidx.ino[words[i]], &found[i]); st != 0) return st;
  }
  *first = found[0];
  *second = found[1];
  return 0;
}

int GetPipeRunEnds(int view, int plainFlag, const uint64_t ids1[kFigureViewCount],
                   const uint64_t ids2[kFigureViewCount], const Point3d& p, const Point3d& q, Point3d* end1,
                   Point3d* end2, Index* solids) {
  if (view > 5 || view < kPipeRunJsizeView) return kPipeRunBadView;
  // The jsize view has no entry of its own in the id arrays and uses the port lines of view 0.
  const int k = view < 0 ? 0 : view;
  const Index* port1 = FindPortLine(solids, ids1[k]);
  const Index* port2 = FindPortLine(solids, ids2[k]);
  Point3d inner1 = p, face1 = p, inner2 = q, face2 = q;
  // Without a port line the reference point stands for both the inner and the face point, so that
  // end takes up no length and the pipe starts at the reference point itself.
  if (!PortLinePoints(port1, &inner1, &face1)) inner1 = face1 = p;
  if (!PortLinePoints(port2, &inner2, &face2)) inner2 = face2 = q;

  double l = GetDistance3D(inner1, inner2);
  // This length is the divisor in the view 0 pull-back below, so the check also guards that
  // division. It applies to the jsize view too, before that view measures again from p and q.
  if (l < kRunTolerance) return kPipeRunPortsTouch;
  double m = 0.0;
  double o = 0.0;
  // In a figure view the distances are measured in the view's plane and applied as fractions of
  // the spatial line between the inner points. With 1000 between the inner points in the plane and
  // 100 from inner point to face, end 1 lies at 100 / 1000 = 0.1 of the way, and m is 0.1 of the
  // spatial length.
  if (view >= 1) {
    int first = 0, second = 0, plane = 0;
    PartAxisOrder(view, &first, &second, &plane);
    double d1 = 0.0, d2 = 0.0, d3 = 0.0;
    PartEndDistance(inner1, face1, plane, &d1);
    PartEndDistance(inner2, face2, plane, &d2);
    PartEndDistance(inner1, inner2, plane, &d3);
    // A run seen end on has almost no length in this plane, and d3 is the divisor of both
    // fractions below.
    if (d3 < kRunTolerance) return kPipeRunFlatInView;
    *end1 = Along(inner1, inner2, d1 / d3);
    *end2 = Along(inner2, inner1, d2 / d3);
    m = l * d1 / d3;
    o = l * d2 / d3;
  } else if (view == kPipeRunJsizeView) {
    // The jsize distances count from the reference points, so the length is measured again between
    // p and q. A jlong of 150 on a length of 1000 puts end 1 at 0.15 of the way. A port without a
    // `jsize` falls back to its face point.
    l = GetDistance3D(p, q);
    if (l < kRunTolerance) return kPipeRunPortsTouch;
    JsizeRecord jsize{};
    if (PortLineJsize(port1, &jsize)) {
      m = jsize.jlong;
      *end1 = Along(p, q, m / l);
    } else {
      m = GetDistance3D(face1, inner1);
      *end1 = face1;
    }
    if (PortLineJsize(port2, &jsize)) {
      o = jsize.jlong;
      *end2 = Along(q, p, o / l);
    } else {
      o = GetDistance3D(face2, inner2);
      *end2 = face2;
    }
  } else {
    *end1 = face1;
    *end2 = face2;
    // m and o are the lengths taken up by the two ports, measured from the inner points, so that
    // the room check at the end works alike for each kind of view.
    m = GetDistance3D(face1, inner1);
    o = GetDistance3D(face2, inner2);
    if (plainFlag == 0) {
      // A negative offset pulls the pipe's end back from the port face.
      JsizeRecord jsize{};
      if (PortLineJsize(port1, &jsize) && jsize.nlong < -0.001 && jsize.jtype > 0) {
        // Subtracting a negative offset lengthens the part taken by the port: with the face 100
        // from the inner point and an offset of -5, m becomes 105 and the end lies 5 beyond the
        // face, towards the other fitting. Only a positive jtype is pulled back, so an end that
        // BuildModelPipe marks as a joint face (jtype 0) stays on its port face.
        m -= jsize.nlong;
        *end1 = Along(inner1, inner2, m / l);
      }
      if (PortLineJsize(port2, &jsize) && jsize.nlong < -0.001 && jsize.jtype > 0) {
        o -= jsize.nlong;
        *end2 = Along(inner2, inner1, o / l);
      }
    }
  }
  // With l = 1000, m = 105 and o = 100 there is room for 795 of pipe. With m = 600 and o = 450 the
  // rest is -50: the ends have passed each other, but they are still set for callers that want
  // only the positions.
  return l - (m + o) < kRunTolerance ? kPipeRunNoRoom : 0;
}

int BuildPipeCylinder(const Point3d& end1, const Point3d& end2, double diameter, int32_t layer, int32_t modeNo,
                      Index** entity) {
  *entity = nullptr;
  Point3d direction{};
  // Coinciding ends have no direction, so they are refused here, before any entity exists that
  // would have to be freed.
  if (const int st = NormalizeVector(Sub(end2, end1), &direction); st != 0) return st;
  Matrix4d toLocal{};
  Matrix4d toWorld{};
  ViewAxisMatrices(direction, &toLocal, &toWorld);
  // The frame's x and z axes in the world: rows 0 and 2 of the matrix back.
  const Point3d axisX{toWorld.m[0][0], toWorld.m[0][1], toWorld.m[0][2]};
  const Point3d axisZ{toWorld.m[2][0], toWorld.m[2][1], toWorld.m[2][2]};

  Index* pipe = nullptr;
  if (const DbStatus st = CreateEntity(kClassPipe, layer, 1, modeNo, &pipe); st != 0) return st;
  const double radius = std::fabs(diameter) / 2.0;
  const Point3d centres[2] = {end1, end2};
  const double radii[2] = {radius, radius};
  // Both end faces get the same pair of axes, which keeps them parallel and the cylinder free of
  // twist.
  const Point3d us[2] = {axisX, axisX};
  const Point3d vs[2] = {axisZ, axisZ};
  int st = AddStyle(pipe, SolidStyle());
  if (st == 0) st = AddCylinderSolid(centres, radii, radii, us, vs, 1, 0.0, HatchRecord{0, 0, 0}, pipe);
  if (st != 0) {
    FreeEntityChain(pipe);
    return st;
  }
  *entity = pipe;
  return 0;
}

int BuildPipeOutlineLines(int view, const Point3d& end1, const Point3d& end2, double diameter, int32_t layer,
                          int32_t modeNo, Index** chain) {
  int first = 0, second = 0, plane = 0;
  if (const int st = PartAxisOrder(view, &first, &second, &plane); st != 0) return st;
  double angle = 0.0;
  if (const int st = GetPlaneAngle(end2, end1, plane, &angle); st != 0) return st;
  Point3d offset{};
  if (const int st = AxisComponents(angle, plane, diameter / 2.0, &offset); st != 0) return st;
  // The same offset is taken once with each sign, so the outlines lie symmetrically about the
  // axis; a diameter of 100 gives offsets of length 50.
  for (const double sign : {-1.0, 1.0}) {
    const Point3d shift = Scale(offset, sign);
    Index* line = nullptr;
    if (const DbStatus st =
            CreateStyledLineEntity(Add(end1, shift), Add(end2, shift), layer, SolidStyle(), 1, modeNo, &line);
        st != 0) {
      // If the second line fails, the first is already in *chain and stays there, so the caller
      // has to free or keep the chain itself.
      return st;
    }
    LinkEntityChain(chain, line);
  }
  return 0;
}

int BuildPipeBand(int view, const Point3d& end1, const Point3d& end2, double diameter, int32_t layer, int32_t modeNo,
                  Index** chain) {
  int first = 0, second = 0, plane = 0;
  if (const int st = PartAxisOrder(view, &first, &second, &plane); st != 0) return st;
  double angle = 0.0;
  if (const int st = GetPlaneAngle(end2, end1, plane, &angle); st != 0) return st;
  Point3d offset{};
  // The band wants a direction of length 1 here, unlike the outlines, because its width is stored
  // separately in each section.
  if (const int st = AxisComponents(angle, plane, 1.0, &offset); st != 0) return st;
  Point3d axis{};
  if (const int st = NormalizeVector(Sub(end2, end1), &axis); st != 0) return st;

  SLine2 band{};
  band.head.atr = kBandType;
  band.head.sur |= kFaceLineFlag;
  const Point3d ends[2] = {end1, end2};
  for (int i = 0; i < 2; ++i) {
    SLine2Section& section = band.s[i];
    PointToArray(ends[i], section.o);
    PointToArray(offset, section.x);
    PointToArray(axis, section.z);
    section.w = diameter;
    // Both ends continue into the next body.
    section.atr = kJointFaceFlags;
    section.sur |= kFaceLineFlag;
  }
  band.l[0] = 1;
  band.l[1] = 1;

  Index* pipe = nullptr;
  if (const DbStatus st = CreateEntity(kClassPipe, layer, 1, modeNo, &pipe); st != 0) return st;
  // The body joins *chain only once it is complete, so a failure leaves the caller's chain as it
  // was.
  if (const DbStatus st = AddSubrecords(pipe, kKindSline2, {&band}); st != 0) {
    FreeEntityChain(pipe);
    return st;
  }
  LinkEntityChain(chain, pipe);
  return 0;
}

int GetRouteFittingPoints(const Index* fitting1, const Index* fitting2, const uint64_t ids1[kFigureViewCount],
                          const uint64_t ids2[kFigureViewCount], Point3d* point1, Point3d* point2, Index* solids) {
  Point3d points[2]{};
  if (const int st = ReferencePoint(fitting1, &points[0]); st != 0) return st;
  if (const int st = ReferencePoint(fitting2, &points[1]); st != 0) return st;
  const Index* fittings[2] = {fitting1, fitting2};
  const uint64_t* ids[2] = {ids1, ids2};
  bool toPort[2] = {false, false};
  for (int i = 0; i < 2; ++i) {
    // The view 0 port id is used because the centre line belongs to the model. A fixed point is
    // already replaced inside this call, so the measurement below sees the face point.
    toPort[i] = FittingPointMove(fittings[i], ids[i][0], solids, &points[i]) == PointMove::kToPort;
  }
  if (toPort[0] || toPort[1]) {
    Point3d ends[2]{};
    const int st = GetPipeRunEnds(0, 0, ids1, ids2, points[0], points[1], &ends[0], &ends[1], solids);
    // Faces that leave no room still have valid positions, which is all that is needed here. Other
    // failures leave the ends unset and are returned.
    if (st != 0 && st != kPipeRunNoRoom) return st;
    // The measurement gives both ends, but only the fittings marked for it take theirs; the other
    // point keeps its reference or face position.
    for (int i = 0; i < 2; ++i) {
      if (toPort[i]) points[i] = ends[i];
    }
  }
  *point1 = points[0];
  *point2 = points[1];
  return 0;
}

int BuildRouteCentreLine(Index* route, Index* fittings, Index* solids, Index** line) {
  *line = nullptr;
  JktypeRecord jktype{};
  if (const DbStatus st = GetSubrecord(route, kKindJktype, 1, &jktype); st != 0) return st;
  int32_t modeNo = 0;
  GetViewModeNumber(0, jktype.dat[jktype_field::kMaterial], 0, &modeNo);
  int32_t layer = 0;
  if (const DbStatus st = GetEntityLayer(route, &layer); st != 0) return st;

  Index* fitting1 = nullptr;
  Index* fitting2 = nullptr;
  if (const int st = GetRouteFittings(route, fittings, &fitting1, &fitting2); st != 0) return st;
  uint64_t ids1[kFigureViewCount];
  uint64_t ids2[kFigureViewCount];
  // A fitting without a link to the route has no port lines: its point
  // stays.
  FindPortEntityIds(fitting1, route, ids1);
  FindPortEntityIds(fitting2, route, ids2);
  Point3d a{}, b{};
  if (const int st = GetRouteFittingPoints(fitting1, fitting2, ids1, ids2, &a, &b, solids); st != 0) return st;
  Point3d axis0{}, axis1{};
  // The points are laid onto the axis before the sleeve length is added, so that the lengthening
  // starts from the corrected ends.
  if (AxisLine(route, &axis0, &axis1)) {
    a = FootOn(axis0, axis1, a);
    b = FootOn(axis0, axis1, b);
  }
  Point3d from{}, to{};
  GetSleeveLength(route, a, b, &from, &to);

  Index* centre = nullptr;
  if (const DbStatus st =
          CreateLinePrimitive(from, to, kClassLine, from.z, to.z, layer, MakeStyleCode(3, "dotdashed"), &centre);
      st != 0) {
    return st;
  }
  if (const DbStatus st = SetEntityMode(centre, 1, modeNo); st != 0) {
    // The line is not yet in any chain, so it is freed here and *line stays null.
    FreeEntityChain(centre);
    return st;
  }
  *line = centre;
  return 0;
}

int32_t BuildPipeRun(Index* route, Index* fittings, Index** solids) {
  if (route == nullptr || solids == nullptr) return kPipeRunBadArgument;
  JktypeRecord jktype{};
  if (const DbStatus st = GetSubrecord(route, kKindJktype, 1, &jktype); st != 0) return st;
  const int32_t material = jktype.dat[jktype_field::kMaterial];
  const bool pair = IsKanzai_Haikan_Reibaikan(material, 0);
  // The chain head is taken once, and *solids is not changed until the end, so the port look-ups
  // search the solids that were there before this run and not its own pieces.
  Index* const solidHead = *solids;

  Index* chain = nullptr;
  const auto fail = [&](int status) {
    FreeEntityChain(chain);
    return status;
  };
  // The centre line goes into the chain first, so the pieces built later are linked in front of
  // it. Its failure ends the whole build, unlike that of a single pipe or view.
  if (!pair) {
    if (const int st = BuildRouteCentreLine(route, fittings, solidHead, &chain); st != 0) return st;
  }

  Index* fitting1 = nullptr;
  Index* fitting2 = nullptr;
  if (const int st = GetRouteFittings(route, fittings, &fitting1, &fitting2); st != 0) return fail(st);
  uint64_t ids1[kFigureViewCount];
  uint64_t ids2[kFigureViewCount];
  FindPortEntityIds(fitting1, route, ids1);
  FindPortEntityIds(fitting2, route, ids2);
  Point3d p{}, q{};
  // The reference points take the place of missing port lines in GetPipeRunEnds. They are laid
  // onto the axis below, so such an end starts on the axis too.
  if (const int st = ReferencePoint(fitting1, &p); st != 0) return fail(st);
  if (const int st = ReferencePoint(fitting2, &q); st != 0) return fail(st);
  int32_t layer = 0;
  if (const DbStatus st = GetEntityLayer(route, &layer); st != 0) return fail(st);
  KsizehiRecord sizes{};
  if (const DbStatus st = GetSubrecord(route, kKindKsizehi, 1, &sizes); st != 0) return fail(st);
  Point3d axis0{}, axis1{};
  const bool hasAxis = AxisLine(route, &axis0, &axis1);
  if (hasAxis) {
    p = FootOn(axis0, axis1, p);
    q = FootOn(axis0, axis1, q);
  }

  int flags[kFigureViewCount];
  SelectViewFlags(0, flags);
  // These are the port lines of view 0 in every pass of the loop: they supply the joint marks of
  // the model pipe and keep the `loc2` side directions of a pair the same in each view.
  const Index* port1 = FindPortLine(solidHead, ids1[0]);
  const Index* port2 = FindPortLine(solidHead, ids2[0]);
  const int pipeCount = pair ? 2 : 1;
  // A pair takes its two diameters from khi, a single pipe takes the second ksize entry. The
  // second diameter is read only for a pair.
  const double diameters[2] = {pair ? sizes.khi[0] : sizes.ksize[1], sizes.khi[1]};

  for (int view = 0; view < kFigureViewCount; ++view) {
    if (flags[view] != 1) continue;
    Point3d end1{}, end2{};
    // Any status skips the view, including kPipeRunNoRoom, although the ends are set in that case.
    // A route whose fittings leave no room therefore keeps just its centre line.
    if (GetPipeRunEnds(view, 0, ids1, ids2, p, q, &end1, &end2, solidHead) != 0) continue;
    int32_t modeNo = 0;
    GetViewModeNumber(view, material, 0, &modeNo);
    // Only the model is laid onto the axis line; the ends of the figure views stay where their own
    // port lines put them.
    if (view == 0 && hasAxis) {
      end1 = FootOn(axis0, axis1, end1);
      end2 = FootOn(axis0, axis1, end2);
    }
    // The two pipes of a pair lie side by side and touch.
    Point3d side[2] = {{0, 0, 0}, {0, 0, 0}};
    if (pair) PairSideDirections(end1, end2, port1, port2, side);
    for (int j = 0; j < pipeCount; ++j) {
      // Each pipe is moved by half the other's diameter, in opposite directions. Diameters 10 and
      // 6 give shifts of +3 and -5: the centres are 8 apart, the sum of the radii 5 and 3, so the
      // pipes touch.
      const double shift = !pair ? 0.0 : (j == 0 ? diameters[1] / 2.0 : -diameters[0] / 2.0);
      const Point3d offsets[2] = {Scale(side[0], shift), Scale(side[1], shift)};
      Index* built = nullptr;
      const int st =
          view == 0 ? BuildModelPipe(end1, end2, offsets, diameters[j], layer, modeNo, material, port1, port2, &built)
                    : BuildViewPipe(view, Add(end1, offsets[0]), Add(end2, offsets[1]), diameters[j], layer, modeNo,
                                    material, &built);
      // A pipe that cannot be built is left out; the others still are.
      if (st == 0 && built != nullptr) LinkEntityChain(&chain, built);
    }
  }

  // Only a pair can get here with nothing built, since any other route already has its centre line
  // in the chain. The route's line stays visible to stand for the missing solids.
  if (chain == nullptr) return SetRouteLineTag(route, kRouteLineShown);
  if (const DbStatus st = AssignEntityNumbers(chain); st != 0) return fail(st);
  if (const DbStatus st = SetGroupLinks(chain); st != 0) return fail(st);
  ReclassifyChainEntities(chain, kClassPipe);
  if (const int st = ApplyInsulation(route, chain); st != 0) return fail(st);
  // The route names its solids and hides its line last, so that a failure
  // leaves it naming nothing that was freed.
  EntityId old = 0;
  // The old name is kept so that a failure of the line tag can put it back. A route that had none
  // loses the new entry instead; otherwise it would go on naming an entity that is freed just
  // below.
  const bool hadFirst = GetSubrecord(route, kKindBziidx, 1, &old) == 0;
  EntityId first = 0;
  GetEntityId(chain, &first);
  if (const DbStatus st = SetSubrecords(route, kKindBziidx, {&first}); st != 0) return fail(st);
  if (const int st = SetRouteLineTag(route, kRouteLineHidden); st != 0) {
    if (hadFirst) {
      (void)SetSubrecords(route, kKindBziidx, {&old});  // best effort: the failure being returned is the one to report
    } else {
      DeleteSubrecord(route, kKindBziidx, 1);
    }
    return fail(st);
  }
  // The chain is handed over as the last step, after everything that can fail, so a failed build
  // leaves the caller's solids unchanged.
  LinkEntityChain(solids, chain);
  return 0;
}
