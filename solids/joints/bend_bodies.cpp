#include "solids/joints/bend_bodies.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>

#include "geometry/kernel.h"
#include "geometry/plane2d.h"
#include "geometry/point_ops.h"
#include "handover/core_tables.h"
#include "parts/entity_helpers.h"
#include "parts/field_accessors.h"
#include "parts/geometry_helpers.h"
#include "parts/material_classes.h"
#include "parts/part_primitives.h"
#include "parts/table_files.h"
#include "platform/jtext.h"
#include "platform/text.h"
#include "solids/common/builder_helpers.h"
#include "solids/common/solid_primitives.h"
#include "solids/fittings/hopper.h"
#include "solids/joints/pipe_joint.h"
#include "solids/joints/single_line_joint.h"
#include "store/dictionary.h"
#include "store/domain_records.h"
#include "store/entity_classes.h"
#include "store/primitives.h"
#include "store/search.h"
#include "store/store.h"
#include "store/value_records.h"

namespace {

using namespace pointops;

constexpr double kTolerance = 0.1;
// Plan directions closer than this (degrees) to parallel or anti-parallel
// count as in line.
constexpr double kParallelDegrees = 0.1;
constexpr double kIntersectTolerance = 0.001;
// jsize codes of the port lines: a single pipe, a refrigerant pair.
constexpr int32_t kPipePortCode = 5;
constexpr int32_t kPairPortCode = 12;
// Edge modes of the tubes: straight, bent (the largest bend that fits).
constexpr int kStraightEdge = 1;
constexpr int kBentEdge = 3;
// AddBoxSolid's edge mode argument of the separator header.
constexpr int kHeaderEdge = 4;
// The header byte that marks the centre arc of a pair.
constexpr uint8_t kPairArcFlags = 255;
// The part head number of a separator's label.
constexpr int32_t kSeparatorLabelNumber = 8000;

// p + s v.
Point3d Move(const Point3d& p, const Point3d& v, double s) { return Add(p, Scale(v, s)); }
Point3d Zero() { return Point3d{0.0, 0.0, 0.0}; }

Point3d End1(const JointPort& port) { return PointFromArray(port.end1); }
Point3d End2(const JointPort& port) { return PointFromArray(port.end2); }
bool Occupied(const JointPort& port) { return port.routeId != 0; }

// The plan direction of end2 -> end1 made unit; false when it is shorter
// than the tolerance.
bool PlanDirection(const JointPort& port, Point3d* direction) {
  const Point3d plan{port.end1[0] - port.end2[0], port.end1[1] - port.end2[1], 0.0};
  if (std::hypot(plan.x, plan.y) < kTolerance) return false;
  return NormalizeVector(plan, direction) == 0;
}

// A plan vector turned a quarter clockwise.
Point3d TurnClockwise(const Point3d& v) {
  Point3d out = v;
  RotateVector2D(v, -kHalfPi, &out);
  return out;
}

double PairWidth(const JointPort& port) { return port.size3 + port.size4; }
double LargerDiameter(const JointPort& port) { return std::max(port.size3, port.size4); }

int AddStyle(Index* entity, int32_t style) {
  const StyleRecord record{static_cast<uint32_t>(style)};
  return AddSubrecords(entity, kKindStyle, {&record});
}

// Numbers the entity and puts it in front of the chain; frees it when the
// numbering fails.
int Keep(Index* entity, Index** chain) {
  if (const DbStatus st = AssignEntityNumbers(entity); st != 0) {
    FreeEntityChain(entity);
    return st;
  }
  LinkEntityChain(chain, entity);
  return 0;
}

// One tube piece: a pipe body (class 75) holding one cylinder between the
// two face centres, both radii of both faces `radius`.
// `markStart` / `markFinish`: face 0 / face 1 continues into the next
// piece of the same tube.
int AddTube(const Point3d ends[2], double radius, const Point3d axisU[2], const Point3d axisV[2], int edgeMode,
            int32_t layer, int32_t modeNo, bool markStart, bool markFinish, Index** chain) {
  Index* body = nullptr;
  if (const DbStatus st = CreateEntity(kClassPipe, layer, 1, modeNo, &body); st != 0) return st;
  const double radii[2] = {radius, radius};
  int st = AddStyle(body, MakeStyleCode(1, "solid"));
  if (st == 0) st = AddCylinderSolid(ends, radii, radii, axisU, axisV, edgeMode, 0.0, HatchRecord{0, 0, 0}, body);
  if (st == 0 && (markStart || markFinish)) st = MarkJointFaces(markStart, markFinish, kKindScircle2, body);
  if (st != 0) {
    FreeEntityChain(body);
    return st;
  }
  return Keep(body, chain);
}

// The port line `id` of the chain receives the two points as a `loc2`;
// nothing when the chain has no such line.
int AddPortLinePoints(Index* chain, EntityId id, const Point3d& first, const Point3d& second) {
  Index* line = id != 0 ? FindEntityInChain(chain, id) : nullptr;
  if (line == nullptr) return 0;
  Loc2Record loc2{};
  PointToArray(first, loc2.v[0]);
  PointToArray(second, loc2.v[1]);
  return AddSubrecords(line, kKindLoc2, {&loc2});
}

// A label at the point with the part head number and the EUC-JP text.
int AddLabel(const Point3d& at, int32_t number, const std::string& text, int32_t layer, int32_t modeNo, bool minusOne,
             Index** chain) {
  Index* label = nullptr;
  if (const DbStatus st = CreatePartHeadText(at, number, text.c_str(), layer, modeNo, &label); st != 0) return st;
  if (minusOne) {
    const double value = -1.0;
    if (const DbStatus st = AddSubrecords(label, kKindReal, {&value}); st != 0) {
      FreeEntityChain(label);
      return st;
    }
  }
  return Keep(label, chain);
}

// The figure is complete: one group.
int FinishChain(Index* chain) { return SetGroupLinks(chain); }

// ---- The bend ------------------------------------------------------------------------------------

struct BendFrame {
  Point3d point;   // where the two centre lines meet
  Point3d u0, u2;  // flow into and out of the bend
  Point3d w0, w2;  // from the tangent points towards the bend's centre
  Point3d s0, s2;  // the tangent points
  double radius = 0.0;
  double tangent = 0.0;
};

int MeasureBend(const JointWorkRecord& record, const Point3d& point, double radius, BendFrame* frame) {
  const JointPort& in = record.ports[0];
  const JointPort& out = record.ports[2];
  frame->point = point;
  frame->radius = radius;
  if (const int st = NormalizeVector(Sub(End1(in), End2(in)), &frame->u0); st != 0) return st;
  if (const int st = NormalizeVector(Sub(End1(out), End2(out)), &frame->u2); st != 0) return st;
  Point3d n{};
  UnitCrossProduct(frame->u0, frame->u2, &n);
  UnitCrossProduct(frame->u0, n, &frame->w0);
  UnitCrossProduct(frame->u2, n, &frame->w2);
  // The angle between the incoming line and the outgoing one turned back:
  // 180 for a straight run, 90 for a right-angle bend.
  double phi = 0.0;
  if (const int st = GetAngleBetweenLines(frame->u0, Zero(), Zero(), frame->u2, &phi); st != 0) return st;
  frame->tangent = radius * std::tan(DegToRad(90.0 - phi / 2.0));
  frame->s0 = Move(point, frame->u0, -frame->tangent);
  frame->s2 = Move(point, frame->u2, frame->tangent);
  MatchOffsetDirections(frame->s0, frame->s2, radius, &frame->w0, &frame->w2);
  return 0;
}

struct Tube {
  Point3d ends[2];
  double radius;
};

// The one tube of a single pipe, or the gas and the liquid tube of a pair
// side by side (the gas tube first). 0 or kBendPairNoDirection.
int BendTubes(const JointWorkRecord& record, const BendFrame& frame, bool pair, Tube tubes[2], int* count) {
  const JointPort& in = record.ports[0];
  if (!pair) {
    tubes[0] = Tube{{frame.s0, frame.s2}, in.size2 / 2.0};
    *count = 1;
    return 0;
  }
  Point3d h0{}, h2{};
  const bool has0 = PlanDirection(in, &h0);
  const bool has2 = PlanDirection(record.ports[2], &h2);
  if (!has0 && !has2) return kBendPairNoDirection;
  if (!has0) h0 = h2;
  if (!has2) h2 = h0;
  h0 = TurnClockwise(h0);
  h2 = TurnClockwise(h2);
  tubes[0] = Tube{{Move(frame.s0, h0, in.size4 / 2.0), Move(frame.s2, h2, in.size4 / 2.0)}, in.size3 / 2.0};
  tubes[1] = Tube{{Move(frame.s0, h0, -in.size3 / 2.0), Move(frame.s2, h2, -in.size3 / 2.0)}, in.size4 / 2.0};
  *count = 2;
  return 0;
}

// Everything of the bend after its port lines: tubes, centre arc, label.
int BuildBendBodies(JointWorkRecord* record, const BendFrame& frame, bool pair, int32_t layer, Index** chain) {
  int32_t modeNo = 0;
  GetViewModeNumber(0, 0, 0, &modeNo);
  Tube tubes[2]{};
  int count = 0;
  if (const int st = BendTubes(*record, frame, pair, tubes, &count); st != 0) return st;
  if (pair) {
    int st = AddPortLinePoints(*chain, record->ports[0].lineIds[0], tubes[0].ends[0], tubes[1].ends[0]);
    if (st == 0) st = AddPortLinePoints(*chain, record->ports[2].lineIds[0], tubes[0].ends[1], tubes[1].ends[1]);
    if (st != 0) return st;
  }
  const Point3d axisU[2] = {frame.w0, frame.w2};
  const Point3d axisV[2] = {frame.u0, frame.u2};
  for (int i = 0; i < count; ++i) {
    if (const int st =
            AddTube(tubes[i].ends, tubes[i].radius, axisU, axisV, kBentEdge, layer, modeNo, false, false, chain);
        st != 0) {
      return st;
    }
  }

  Point3d centre{}, startAxis{}, secondAxis{};
  double sweep = 0.0;
  if (const int st = ComputeBendArc(frame.s0, frame.s2, frame.w0, frame.w2, frame.u0, frame.u2, &centre, &startAxis,
                                    &secondAxis, &sweep);
      st != 0) {
    return st;
  }
  Index* arc = nullptr;
  if (const DbStatus st = CreateStyledArcEntity(centre, frame.radius, startAxis, secondAxis, 0.0, sweep, layer,
                                                MakeStyleCode(3, "dotdashed"), 1, modeNo, &arc);
      st != 0) {
    return st;
  }
  if (pair) {
    PArc parc{};
    DbStatus st = GetSubrecord(arc, kKindParc, 1, &parc);
    parc.atr = kPairArcFlags;
    if (st == 0) st = ReplaceSubrecord(arc, kKindParc, 1, &parc);
    if (st != 0) {
      FreeEntityChain(arc);
      return st;
    }
  }
  if (const int st = Keep(arc, chain); st != 0) return st;

  std::string text = Jp("ベンド");
  if (!pair) {
    char size[64];
    std::snprintf(size, sizeof size, "%g", record->ports[0].size1);
    text += size;
  }
  return AddLabel(frame.point, record->jointPartNumber, SjisToEucText(text), layer, modeNo, true, chain);
}

// ---- The separator -------------------------------------------------------------------------------

struct SeparatorPort {
  bool used = false;
  bool vertical = false;
  Point3d direction{};  // end2 -> end1, unit: away from the joint but for port 0
  Point3d side{};       // across the pair, horizontal
  Point3d pair[2]{};    // a branch's side vectors of its bend
  Point3d offset{};     // a branch's bend start off the main line
};

// The length setting of the size name; 0 when it is no number.
double LengthSetting(const JointWorkRecord& record) {
  const std::string_view name(record.sizeName, strnlen(record.sizeName, sizeof record.sizeName));
  double value = 0.0;
  return TextToDouble(name, &value) ? value : 0.0;
}

}  // namespace

int SeparatorBranchOffset(const Point3d& a, const Point3d& b, double radius, double* tangent, Point3d* sideA,
                          Point3d* sideB) {
  *tangent = 0.0;
  double phi = 0.0;
  if (const int st = GetAngleBetweenLines(a, Zero(), b, Zero(), &phi); st != 0) return st;
  *tangent = radius * std::tan(DegToRad(90.0 - phi / 2.0));
  Point3d normal{};
  UnitCrossProduct(a, b, &normal);
  UnitCrossProduct(a, normal, sideA);
  UnitCrossProduct(b, normal, sideB);
  // The bend touches the line of a at T a and the line of b at T b; from
  // there its centre lies R along each side vector.
  MatchOffsetDirections(Scale(a, *tangent), Scale(b, *tangent), radius, sideA, sideB);
  return 0;
}

int BuildDoubleLineBendAt(Index* joint, JointWorkRecord* record, const Point3d& point, JointPortLineBuilder portLines,
                          Index** out) {
  *out = nullptr;
  double radius = GetSubrec11Size(joint);
  if (radius <= 0.0) radius = record->bendRadius;
  JointPort& in = record->ports[0];
  const bool pair = IsKanzai_Haikan_Reibaikan(in.routeType[jktype_field::kMaterial], 0);

  // Drawn with bodies, every route is taken to end at the bend's point.
  if (record->jointType[jktype_field::kSingleLineCode] == 0) {
    PointToArray(point, in.end1);
    for (int i = 1; i < 4; ++i) {
      if (Occupied(record->ports[i])) PointToArray(point, record->ports[i].end2);
    }
  }
  int32_t layer = 0;
  if (const DbStatus st = GetEntityLayer(joint, &layer); st != 0) return st;
  BendFrame frame{};
  if (const int st = MeasureBend(*record, point, radius, &frame); st != 0) return st;

  for (const int i : {0, 2}) {
    JointPort& port = record->ports[i];
    port.lineSize1 = in.size1;
    port.lineSize2 = in.size2;
    port.lineLength = frame.tangent;
    port.lineValue3 = frame.tangent;
    port.lineValue4 = 0.0;
    port.lineCode = pair ? kPairPortCode : kPipePortCode;
  }
  Index* chain = nullptr;
  int st = portLines(record, 0, layer, &chain);
  if (st == 0) st = BuildBendBodies(record, frame, pair, layer, &chain);
  if (st == 0) st = FinishChain(chain);
  EntityId first = 0;
  if (st == 0) st = GetEntityId(chain, &first);
  if (st != 0) {
    FreeEntityChain(chain);
    return st;
  }
  record->figureEntityId = first;
  *out = chain;
  return 0;
}

int BuildDoubleLineBend(Index* joint, JointWorkRecord* record, Index** out) {
  *out = nullptr;
  Point3d point{};
  const JointWorkRecord copy = *record;
  if (const int st = ComputeJointReferencePoint(joint, copy, &point); st != 0) return st;
  return BuildDoubleLineBendAt(joint, record, point, AddJointPortLines, out);
}

namespace {

// The separator once its record is filled; the caller frees the chain on
// failure.
int BuildSeparatorChain(Index* joint, JointWorkRecord* record, JointPortLineBuilder portLines, Index** chain) {
  JointPort* ports = record->ports;
  const JointPort& main = ports[0];
  const Point3d c = End1(main);
  Point3d a0{};
  if (const int st = GetUnitVector(End2(main), End1(main), &a0); st != 0) return st;
  const Point3d flow0 = Neg(a0);
  const double g = 2.0 * PairWidth(main);
  const double lengthSetting = LengthSetting(*record);

  // Which ports stand, and whether the horizontal ones branch off.
  SeparatorPort sp[4];
  int reference = -1;
  int firstHorizontal = -1;
  bool branched = false, inLine = false, anyVertical = false;
  Point3d referencePlan{};
  for (int i = 0; i < 4; ++i) {
    JointPort& port = ports[i];
    if (!Occupied(port)) continue;
    sp[i].used = true;
    port.lineSize1 = port.size1;
    port.lineSize2 = port.size2;
    port.lineCode = kPairPortCode;
    Point3d plan{};
    if (!PlanDirection(port, &plan)) {
      sp[i].vertical = anyVertical = true;
    } else {
      if (firstHorizontal < 0) firstHorizontal = i;
      sp[i].side = TurnClockwise(plan);
      // The run that carries the main line on is not a branch.
      if (i != 1) {
        if (reference < 0) {
          reference = i;
          referencePlan = plan;
        }
        double angle = 0.0;
        GetAngleBetweenLines(plan, Zero(), referencePlan, Zero(), &angle);
        if (angle >= kParallelDegrees && angle <= 180.0 - kParallelDegrees) {
          branched = true;
        } else if (!branched) {
          inLine = true;
        }
      }
    }
    if (const int st = GetUnitVector(End1(port), End2(port), &sp[i].direction); st != 0) return st;
  }

  if (!anyVertical) {
    if (inLine && !branched) return kSeparatorShape;
  } else {
    bool horizontal = false;
    for (const int i : {0, 2, 3}) horizontal = horizontal || (sp[i].used && !sp[i].vertical);
    if (!horizontal || branched) return kSeparatorShape;
    // Vertical ports lay their pairs side by side as the first horizontal
    // port does; the continuing run follows the main one.
    const Point3d firstSide = sp[firstHorizontal].side;
    for (const int i : {0, 2, 3}) {
      if (sp[i].used && sp[i].vertical) sp[i].side = firstSide;
    }
    if (sp[1].used) sp[1].side = sp[0].side;
  }

  // Where the branches leave the main line: M is the distance of the bend
  // starts upstream of the joint.
  double radius = record->bendRadius;
  double m = 0.0;
  for (const int b : {2, 3}) {
    if (!sp[b].used) continue;
    JointPort& branch = ports[b];
    const double half = anyVertical ? LargerDiameter(branch) / 2.0 : PairWidth(branch) / 2.0;
    if (radius <= 0.0) radius = 4.0 * half;
    double tangent = 0.0;
    if (const int st = SeparatorBranchOffset(a0, sp[b].direction, radius, &tangent, &sp[b].pair[0], &sp[b].pair[1]);
        st != 0) {
      return st;
    }
    double h = 0.0;
    if (sp[1].used) h = anyVertical ? LargerDiameter(ports[1]) / 2.0 : PairWidth(ports[1]) / 2.0;
    double mb = 0.0;
    if (!anyVertical) {
      // The branch's pair runs beside the main line's pair until it bends.
      const Point3d across = DotProduct(sp[0].side, sp[b].direction) < 0.0 ? Neg(sp[0].side) : sp[0].side;
      const double shift = half + h;
      Point3d crossing{};
      if (const int st = LineLineIntersect2D(Move(c, across, shift), Move(End2(main), across, shift), End1(branch),
                                             End2(branch), kIntersectTolerance, &crossing);
          st != 0) {
        return st;
      }
      AlignPointToLine(End2(branch), End1(branch), &crossing);
      mb = DotProduct(Sub(Move(crossing, a0, tangent), c), a0);
      tangent += GetDistance3D(End2(branch), crossing);
      sp[b].offset = Scale(across, shift);
    } else {
      double psi = 0.0;
      if (const int st = GetAngleBetweenLines(End1(main), End2(main), End1(branch), End2(branch), &psi); st != 0) {
        return st;
      }
      const double sine = std::sin(DegToRad(psi));
      const double along = sine > kTolerance ? (half + h) / sine : 0.0;
      const Point3d start = Move(Move(End2(branch), sp[b].direction, along), a0, tangent);
      tangent += along;
      mb = DotProduct(Sub(start, c), a0);
      sp[b].offset = Sub(start, Move(c, a0, mb));
    }
    branch.lineLength = tangent;
    branch.lineValue3 = tangent;
    m = m == 0.0 ? mb : std::max(m, mb);
  }

  // Extra length: the header reaches the length setting upstream, or three
  // header lengths further without one.
  double extra = 3.0 * g;
  if (lengthSetting > 0.0) extra = std::max(0.0, lengthSetting - g - m);
  if (sp[1].used) {
    ports[1].lineLength = g;
    ports[1].lineValue3 = g;
  }
  ports[0].lineLength = m + g + extra;
  ports[0].lineValue3 = m + g + extra;

  int32_t layer = 0;
  if (const DbStatus st = GetEntityLayer(joint, &layer); st != 0) return st;
  if (const int st = portLines(record, 0, layer, chain); st != 0) return st;
  int32_t modeNo = 0;
  GetViewModeNumber(0, 0, 0, &modeNo);

  // The tubes, port by port, gas tube first. Port 0 only gives the
  // header's upstream face its two points.
  const Point3d mainSide = sp[0].side;
  Point3d side0 = mainSide;
  for (int i = 0; i < 4; ++i) {
    if (!sp[i].used) continue;
    const JointPort& port = ports[i];
    if (anyVertical && i >= 2) {
      double angle = 0.0;
      GetAngleBetweenLines(side0, Zero(), sp[i].side, Zero(), &angle);
      if (angle >= kParallelDegrees) side0 = Neg(side0);
    }
    Point3d start = Move(c, a0, m + g + extra);
    Point3d finish = start;
    if (i == 1) {
      start = Move(c, a0, m);
      finish = Move(End2(port), sp[i].direction, g);
    } else if (i >= 2) {
      start = Add(Move(c, a0, m), sp[i].offset);
      finish = Move(End2(port), sp[i].direction, port.lineLength);
    }
    Point3d points[2]{};
    for (int k = 0; k < 2; ++k) {
      const double shift = k == 0 ? port.size4 / 2.0 : -port.size3 / 2.0;
      const double radius = k == 0 ? port.size3 / 2.0 : port.size4 / 2.0;
      const Point3d s = Move(start, side0, shift);
      const Point3d f = Move(finish, sp[i].side, shift);
      points[k] = i == 0 ? s : f;
      if (i == 0) continue;
      const Point3d straightV[2] = {flow0, flow0};
      if (i == 1) {
        const Point3d ends[2] = {Move(s, a0, extra), f};
        const Point3d axisU[2] = {mainSide, mainSide};
        if (const int st = AddTube(ends, radius, axisU, straightV, kStraightEdge, layer, modeNo, false, false, chain);
            st != 0) {
          return st;
        }
        continue;
      }
      const Point3d bentEnds[2] = {s, f};
      const Point3d bentV[2] = {flow0, sp[i].direction};
      if (const int st = AddTube(bentEnds, radius, sp[i].pair, bentV, kBentEdge, layer, modeNo, true, false, chain);
          st != 0) {
        return st;
      }
      const Point3d straightEnds[2] = {Move(s, a0, extra), s};
      const Point3d straightU[2] = {sp[i].pair[0], sp[i].pair[0]};
      if (const int st =
              AddTube(straightEnds, radius, straightU, straightV, kStraightEdge, layer, modeNo, false, true, chain);
          st != 0) {
        return st;
      }
    }
    if (const int st = AddPortLinePoints(*chain, port.lineIds[0], points[0], points[1]); st != 0) return st;
  }

  // The header: the pair's section upstream, and downstream a face that
  // reaches from the outer side of port 2's outlet across the others.
  double (*const along)(const JointPort&) = anyVertical ? LargerDiameter : PairWidth;
  double (*const across)(const JointPort&) = anyVertical ? PairWidth : LargerDiameter;
  Point3d u{};
  if (NormalizeVector(sp[2].offset, &u) != 0) u = mainSide;
  const double o2 = GetDistance3D(sp[2].offset, Zero());
  const double o3 = GetDistance3D(sp[3].offset, Zero());
  const double reach = o2 + along(ports[2]) / 2.0;
  const double span = reach + (sp[3].used ? o3 + along(ports[3]) / 2.0 : along(ports[0]) / 2.0);
  double thickness = 0.0;
  for (int i = 0; i < 4; ++i) {
    if (sp[i].used) thickness = std::max(thickness, across(ports[i]));
  }
  const Point3d centres[2] = {Move(c, a0, m + g + extra), Move(Move(c, a0, m + extra), u, reach - span / 2.0)};
  const double size1[2] = {PairWidth(main), anyVertical ? thickness : span};
  const double size2[2] = {LargerDiameter(main), anyVertical ? span : thickness};
  const Point3d axisU[2] = {mainSide, mainSide};
  const Point3d axisV[2] = {flow0, flow0};
  Index* header = nullptr;
  if (const DbStatus st = CreateEntity(kClassPipe, layer, 1, modeNo, &header); st != 0) return st;
  int st = AddStyle(header, MakeStyleCode(1, "solid"));
  if (st == 0) st = AddBoxSolid(centres, size1, size2, axisU, axisV, HatchRecord{0, 0, 0}, kHeaderEdge, header);
  if (st != 0) {
    FreeEntityChain(header);
    return st;
  }
  if (const int kept = Keep(header, chain); kept != 0) return kept;

  return AddLabel(c, kSeparatorLabelNumber, SeparatorLabelText(*record), layer, modeNo, false, chain);
}

}  // namespace

int BuildRefrigerantSeparatorWith(Index* joint, JointWorkRecord* record, JointPortLineBuilder portLines, Index** out) {
  *out = nullptr;
  Index* chain = nullptr;
  int st = BuildSeparatorChain(joint, record, portLines, &chain);
  if (st == 0) st = FinishChain(chain);
  if (st != 0) {
    FreeEntityChain(chain);
    return st;
  }
  *out = chain;
  return 0;
}

int BuildRefrigerantSeparator(Index* joint, JointWorkRecord* record, Index** out) {
  return BuildRefrigerantSeparatorWith(joint, record, AddJointPortLines, out);
}
