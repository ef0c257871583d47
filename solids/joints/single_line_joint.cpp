/*
 * Draws a joint whose pipes are shown as single lines: symbols for bends and separators, their
 * port lines and a text label. View 0 is drawn straight from the record; for other views the ports
 * are turned into the view's frame, classified, drawn, and turned back with the new entities.
 * Drawing writes line lengths into the ports of the shared record, so it must run before
 * AddJointPortLines. The joint point is End1 of port 0, whose direction points into the joint,
 * while the symbols treat the directions of ports 1 to 3 as leading out of it.
 */
#include "solids/joints/single_line_joint.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

#include "geometry/plane2d.h"
#include "geometry/point_ops.h"
#include "handover/core_tables.h"
#include "parts/entity_helpers.h"
#include "parts/geometry_helpers.h"
#include "parts/material_classes.h"
#include "parts/part_frames.h"
#include "parts/part_primitives.h"
#include "parts/table_files.h"
#include "platform/jtext.h"
#include "platform/text.h"
#include "solids/common/builder_helpers.h"
#include "solids/joints/pipe_joint.h"
#include "store/dictionary.h"
#include "store/entity_classes.h"
#include "store/primitives.h"
#include "store/search.h"
#include "store/store.h"

namespace {

using namespace pointops;

// One tolerance serves for lengths and for angles in degrees: 0.1 drawing units in Steep and the
// view scaling, 0.1 degree in InPlaneMode and the separator's in-line test.
constexpr double kTol = 0.1;
constexpr int32_t kPortLineCode = 12;
// A port across the view keeps its slope unless it leans by more than 0.1
// degree (in radians) out of the viewing direction.
constexpr double kAcrossLean = 0.0017453292522222226;
// A port runs across the view when it climbs more than 0.1 and its plan
// length is below this share of the climb (a slope steeper than 67.5
// degrees).
constexpr double kSteepRatio = 0.414;
constexpr int32_t kSymbolMaterial = 101;
constexpr int32_t kLabelMaterial = 28;
constexpr int32_t kSeparatorLabelNumber = 8000;
constexpr int32_t kPenGroup = 500;
constexpr int32_t kSizeMark = 500;
constexpr int32_t kClassCircle = 52;
constexpr size_t kLabelBytes = 50;

// Classification statuses (a view without a symbol).
constexpr int kNoMainPort = 221781;
constexpr int kNoBranchPort = 221782;
constexpr int kThirdAcrossAlone = 221783;
constexpr int kBranchAcrossAlone = 221784;
constexpr int kStraightAcross = 221785;
constexpr int kFourThirdAcross = 221786;
constexpr int kFourBranchAcrossAlone = 221787;
constexpr int kFourStraightAcross = 221788;
constexpr int kFourStraightInPlane = 221789;
constexpr int kFourMainAndThirdAcross = 2217810;
constexpr int kFourMainAndBranchAcross = 2217811;

double PlanLength(const Point3d& v) { return std::hypot(v.x, v.y); }

// A zero routeId marks an empty slot; its coordinates must not be read as a pipe.
bool Occupied(const JointPort& port) { return port.routeId != 0; }
Point3d End1(const JointPort& port) { return PointFromArray(port.end1); }
Point3d End2(const JointPort& port) { return PointFromArray(port.end2); }

// The flow direction of a port (end2 towards end1). In a view the slope is
// dropped; the symbols for a port across the view keep it for a port that
// runs (nearly) along the viewing direction.
Point3d PortDirection(const JointPort& port, int view, bool keepAcross) {
  Point3d d;
  NormalizeVector(Sub(End1(port), End2(port)), &d);
  if (view == 0) return d;
  // The vector has unit length here, so x and y are the sines of the lean. Without this return, a
  // direction such as (0.001, 0, 1) would lose its z and its tiny x would be blown up to a full
  // horizontal unit vector.
  if (keepAcross && std::fabs(d.x) <= kAcrossLean && std::fabs(d.y) <= kAcrossLean) return d;
  // Normalising again after dropping z keeps symbol lengths true in the view: (0.6, 0, 0.8)
  // becomes (1, 0, 0), not a leg of 0.6 of the size.
  d.z = 0.0;
  NormalizeVector(d, &d);
  return d;
}

double DefineOr(const char* name, double fallback) {
  double value = fallback;
  // The lookup's status is ignored; the value starts as the fallback, which is what callers get
  // when nothing is written.
  GetDefineSymbol(name, &value);
  return value;
}

// K = "Kscale" x M / 2, M the mark size of the size mark.
int SymbolSize(double* k) {
  const double scale = DefineOr("Kscale", 100.0);
  int32_t modeNo = 0;
  double mark = 0.0;
  const int status = GetSymbolModeNumber(kSizeMark, &modeNo, &mark);
  // On failure *k keeps the caller's value, which the lone-port case of the bend relies on. With a
  // scale of 100 and a mark size of 3 the result is 150.
  if (status != 0) return status;
  *k = scale * mark / 2.0;
  return 0;
}

// Records the line a port should get without creating an entity. Callers may still change
// lineLength and lineValue3 until AddJointPortLines is called.
void SetPortLine(JointPort* port, double length, double value3) {
  port->lineSize1 = port->size1;
  port->lineSize2 = port->size2;
  port->lineLength = length;
  port->lineValue3 = value3;
  port->lineValue4 = 0.0;
  port->lineCode = kPortLineCode;
}

// The entities of one view's symbol, made in front of `chain`.
struct Symbol {
  int32_t layer = 1;
  int32_t modeNo = 0;
  int32_t style = 0;
  Index* chain = nullptr;

  // The symbol owns its chain until Finish hands it over, so the early returns in the Draw
  // functions need no cleanup of their own.
  ~Symbol() { FreeEntityChain(chain); }
  int Start(int32_t symbolLayer, int view) {
    layer = symbolLayer;
    style = MakeStyleCode(1, "solid");
    return GetViewModeNumber(view, kSymbolMaterial, 1, &modeNo);
  }
  int Line(const Point3d& a, const Point3d& b) {
    Index* e = nullptr;
    const int status = CreateStyledLineEntity(a, b, layer, style, 1, modeNo, &e);
    if (status == 0) LinkEntityChain(&chain, e);
    return status;
  }
  int Arc(const Point3d& centre, double radius, const Point3d& axis1, const Point3d& axis2, double startDeg,
          double endDeg) {
    Index* e = nullptr;
    const int status =
        CreateStyledArcEntity(centre, radius, axis1, axis2, startDeg, endDeg, layer, style, 1, modeNo, &e);
    if (status == 0) LinkEntityChain(&chain, e);
    return status;
  }
  // The arc tangent to a line along d1 at p1 and to a line along d2 at p2.
  int TangentArc(const Point3d& p1, const Point3d& d1, const Point3d& p2, const Point3d& d2) {
    // Crossing the normal with each direction gives the sides on which the arc's centre lies. For
    // d1 (1, 0, 0) at (-100, 0, 0) and d2 (0, 1, 0) at (0, 100, 0) the normal is +z, the sides are
    // (0, 1, 0) and (-1, 0, 0), and they meet at the centre (-100, 100, 0) with radius 100.
    Point3d normal;
    UnitCrossProduct(d1, d2, &normal);
    const Point3d across1 = Cross(normal, d1);
    const Point3d across2 = Cross(normal, d2);
    Point3d centre, startAxis, secondAxis;
    double sweep = 0.0;
    const int status = ComputeBendArc(p1, p2, across1, across2, d1, d2, &centre, &startAxis, &secondAxis, &sweep);
    if (status != 0) return status;
    return Arc(centre, GetDistance3D(centre, p1), startAxis, secondAxis, 0.0, sweep);
  }
  // A circle entity whose plane is given by its two axes.
  int Circle(const Point3d& centre, double radius, const Point3d* axis1, const Point3d* axis2) {
    Index* e = nullptr;
    int status = CreateEntity(kClassCircle, layer, 1, modeNo, &e);
    if (status == 0) status = AddCirclePrimitive(centre, radius, style, e);
    // The primitive is first added without axes; when the caller gives a plane, it is read back,
    // its x and y axes are overwritten and it is stored again. axis2 is read whenever axis1 is
    // given, so pass both or neither.
    if (status == 0 && axis1 != nullptr) {
      PCircle circle{};
      status = GetSubrecord(e, kKindPcircle, 1, &circle);
      if (status == 0) {
        PointToArray(*axis1, circle.x);
        PointToArray(*axis2, circle.y);
        status = ReplaceSubrecord(e, kKindPcircle, 1, &circle);
      }
    }
    if (status != 0) {
      // The entity is not linked into the chain yet, so the destructor would not reach it.
      FreeEntity(e);
      return status;
    }
    LinkEntityChain(&chain, e);
    return 0;
  }
  // Numbers the entities and hands them over.
  int Finish(Index** out) {
    if (chain != nullptr) {
      // If numbering fails the chain stays with the symbol and is freed by its destructor.
      const int status = AssignEntityNumbers(chain);
      if (status != 0) return status;
    }
    *out = chain;
    chain = nullptr;
    return 0;
  }
};

// In a view the port lines are lengthened so that they keep their length
// as the view shows them.
void ScalePortLinesToView(JointWorkRecord* record, int view) {
  if (view == 0) return;
  for (JointPort& port : record->ports) {
    if (!Occupied(port)) continue;
    const Point3d run = Sub(End1(port), End2(port));
    // A line drawn along a sloped port looks shorter in the view by the ratio of plan length to
    // true length. A port 100 long that shows 50 in plan therefore has its line length doubled.
    const double plan = PlanLength(run);
    // A port along the viewing direction shows no length: its line keeps
    // the symbol's length.
    if (plan >= kTol) port.lineLength *= GetDistance3D(End1(port), End2(port)) / plan;
    // This overwrites lineValue3 for ports that were not lengthened too, so in views other than 0
    // it equals lineLength whatever the symbol set before.
    port.lineValue3 = port.lineLength;
  }
}

using DrawFn = int (*)(JointWorkRecord*, int32_t, int, Index**);

// The symbol followed by the port lines of the view.
int WithPortLines(int status, JointWorkRecord* record, int32_t layer, int view, Index** out) {
  // The status comes from a Draw call made as the argument, so by now the ports hold their line
  // data. If the port lines fail, the finished symbol is freed as well and the caller gets an
  // empty chain.
  if (status != 0) return status;
  Index* lines = nullptr;
  status = AddJointPortLines(record, view, layer, &lines);
  if (status != 0) {
    FreeEntityChain(lines);
    FreeEntityChain(*out);
    *out = nullptr;
    return status;
  }
  LinkEntityChain(out, lines);
  return 0;
}

// Kinds other than corner and separate return 0 and leave *out untouched, so the caller must pass
// in a null chain.
int BuildKindSymbol(JointWorkRecord* record, int32_t layer, int view, Index** out) {
  if (IsJointBunkiType_Corner(record->branchKind)) return BuildSingleLineBendSymbol(record, layer, view, out);
  if (IsJointBunkiType_Separate(record->branchKind)) return BuildSingleLineSeparatorSymbol(record, layer, view, out);
  return 0;
}

// The symbol of view n > 0: the record turned into the view's frame, the
// symbol its classification asks for, everything turned back.
int BuildViewSymbol(JointWorkRecord* record, int32_t layer, int view, Index** out) {
  Matrix4d into, back;
  PartRotationMatrix(view, &into);
  PartRotationMatrixAlt(view, &back);
  // A second matrix leads back from the view's frame; it is used for the new entities and for the
  // record's ports.
  TransformJointPorts(record, into);
  int mode = 0;
  int status = 0;
  // A non-zero classification means that this view has no symbol. It is not passed on as an error,
  // so the remaining views are still drawn.
  if (ClassifyJointInView(*record, &mode) == 0) {
    if (mode == 1) {
      status = BuildKindSymbol(record, layer, view, out);
    } else if (mode == 2 || mode == 3) {
      // Modes 2 and 3 become inPlanePair 0 and 1 of the up symbol, and modes 4 and 5 the same for
      // the down symbol. Mode 0 draws nothing.
      status = BuildSingleLineUpSymbol(record, layer, view, mode - 2, out);
    } else if (mode == 4 || mode == 5) {
      status = BuildSingleLineDownSymbol(record, layer, view, mode - 4, out);
    }
    if (status == 0) status = TransformEntityChain(*out, back);
    if (status != 0) {
      FreeEntityChain(*out);
      *out = nullptr;
    }
  }
  // This must run on failure paths too: the record is shared between views, and a return before
  // this point would leave its ports in the view's frame for whatever reads them next.
  TransformJointPorts(record, back);
  return status;
}

// The label of the figure at the joint point.
int MakeLabel(const JointWorkRecord& record, int32_t layer, Index** label) {
  *label = nullptr;
  // Joints of other kinds get no label, which counts as success.
  const bool corner = IsJointBunkiType_Corner(record.branchKind);
  if (!corner && !IsJointBunkiType_Separate(record.branchKind)) return 0;
  int32_t modeNo = 0;
  int status = GetViewModeNumber(0, kLabelMaterial, 0, &modeNo);
  if (status != 0) return status;
  // MakeLabel runs after the views are done, when the ports are back in drawing coordinates, so
  // this is the real joint point.
  const Point3d at = End1(record.ports[0]);
  if (corner) {
    const std::string text = SjisToEucText(Jp("ベンド"));
    status = CreatePartHeadText(at, record.jointPartNumber, text.c_str(), layer, modeNo, label);
    const double minusOne = -1.0;
    if (status == 0) status = AddSubrecords(*label, kKindReal, {&minusOne});
  } else {
    status = CreatePartHeadText(at, kSeparatorLabelNumber, SeparatorLabelText(record).c_str(), layer, modeNo, label);
  }
  if (status == 0) status = AssignEntityNumbers(*label);
  if (status != 0) {
    FreeEntityChain(*label);
    *label = nullptr;
  }
  return status;
}

// A port runs across the view (see kSteepRatio).
bool Steep(const JointPort& port) {
  // A run of (40, 0, 100) has the ratio 0.4 and counts as steep; (50, 0, 100) with 0.5 does not.
  // The climb test comes first and also keeps a level port from dividing by zero.
  const Point3d run = Sub(End1(port), End2(port));
  const double climb = std::fabs(run.z);
  return climb > kTol && PlanLength(run) / climb < kSteepRatio;
}
bool EndBHigher(const JointPort& port) { return port.end2[2] > port.end1[2]; }

// 0 when ports 0 and 2 lie in one line in plan, else 1.
int InPlaneMode(const JointPort& main, const JointPort& branch) {
  const double a0 = NormalizeAngleDeg(PointAngleDeg(End1(main), End2(main)));
  const double a2 = NormalizeAngleDeg(PointAngleDeg(End1(branch), End2(branch)));
  const double diff = std::fabs(a0 - a2);
  // The 360 entry catches angles on either side of the zero direction: 359.95 and 0.02 differ by
  // 359.93, which is within 0.1 of 360 and so in line.
  for (double line : {0.0, 180.0, 360.0}) {
    if (std::fabs(diff - line) <= kTol) return 0;
  }
  return 1;
}

// Legs of the symbols for a port across the view: pair 0 the branches,
// pair 1 the main run.
struct Legs {
  int count = 0;
  Point3d dir[2];
};
Legs LegsOf(const JointWorkRecord& record, int view, int inPlanePair) {
  Legs legs;
  // Pair 1 takes ports 0 and 1, pair 0 takes ports 2 and 3. Empty ports are skipped, so count may
  // be 0, 1 or 2 and the entries of dir beyond it are not set.
  const int ports[2] = {inPlanePair == 1 ? 0 : 2, inPlanePair == 1 ? 1 : 3};
  for (int p : ports) {
    if (!Occupied(record.ports[p])) continue;
    Point3d d = PortDirection(record.ports[p], view, true);
    // Port 0 points into the joint; reversing it makes each leg lead away from the joint point.
    if (p == 0) d = Scale(d, -1.0);
    legs.dir[legs.count++] = d;
  }
  return legs;
}

// Every occupied port of a symbol across the view gets a line of length K.
int AcrossSymbolStart(JointWorkRecord* record, double* k) {
  const int status = SymbolSize(k);
  if (status != 0) return status;
  for (JointPort& port : record->ports) {
    if (Occupied(port)) SetPortLine(&port, *k, *k);
  }
  return 0;
}

bool IsLeadByte(unsigned char c) { return (c >= 0x81 && c <= 0x9F) || (c >= 0xE0 && c <= 0xFC); }

// The first `limit` bytes of a Shift-JIS text, never half a character.
std::string CutSjis(const std::string& text, size_t limit) {
  size_t end = 0;
  while (end < text.size()) {
    const size_t width = IsLeadByte(static_cast<unsigned char>(text[end])) ? 2 : 1;
    // A two-byte character that would cross the limit is left out whole: with 49 bytes taken and a
    // limit of 50, the text ends at 49.
    if (end + width > limit) break;
    end += width;
  }
  // A lead byte at the very end of the text counts as two bytes and can push end past the size,
  // hence the min.
  return text.substr(0, std::min(end, text.size()));
}

std::string FormatSize(double size) {
  char buffer[64];
  // %g drops trailing zeros, so 25.0 gives "25" and 12.7 gives "12.7".
  std::snprintf(buffer, sizeof buffer, "%g", size);
  return buffer;
}

}  // namespace

// Moves both ends of the occupied ports in place. Line lengths are left as they are, so calling it
// with the opposite matrix restores the positions up to rounding.
int TransformJointPorts(JointWorkRecord* record, const Matrix4d& matrix) {
  for (JointPort& port : record->ports) {
    if (!Occupied(port)) continue;
    Point3d p;
    TransformPoint(End1(port), matrix, &p);
    PointToArray(p, port.end1);
    TransformPoint(End2(port), matrix, &p);
    PointToArray(p, port.end2);
  }
  return 0;
}

int ClassifyJointInView(const JointWorkRecord& record, int* mode) {
  *mode = 0;
  const JointPort* p = record.ports;
  if (!Occupied(p[0])) return kNoMainPort;
  if (!Occupied(p[2])) return kNoBranchPort;
  const bool has1 = Occupied(p[1]);
  const bool has3 = Occupied(p[3]);
  const bool s0 = Steep(p[0]), s1 = has1 && Steep(p[1]), s2 = Steep(p[2]), s3 = has3 && Steep(p[3]);
  // Both choices ask whether the port's far end is higher than the joint. That end is end2 for
  // port 0 but end1 for port 2, which is why the same test leads to the up symbol (2) for one and
  // the down symbol (5) for the other.
  const int mainAcross = EndBHigher(p[0]) ? 2 : 4;
  const int branchAcross = EndBHigher(p[2]) ? 5 : 3;  // 3 when its A is higher
  if (!has1 && !has3) {
    if (s0) {
      *mode = mainAcross;
    } else if (s2) {
      *mode = branchAcross;
    } else {
      *mode = InPlaneMode(p[0], p[2]);
    }
    return 0;
  }
  if (!has1) {  // ports 0, 2, 3
    if (s0) {
      *mode = mainAcross;
    } else if (s2) {
      // With two branches, both have to run across the view to share one symbol; if just one does,
      // the view gets none.
      if (!s3) return kBranchAcrossAlone;
      *mode = 3;
    } else if (s3) {
      return kThirdAcrossAlone;
    } else {
      *mode = InPlaneMode(p[0], p[2]);
    }
    return 0;
  }
  if (!has3) {  // ports 0, 1, 2
    if (s0) {
      *mode = 2;
    } else if (s1) {
      return kStraightAcross;
    } else if (s2) {
      *mode = branchAcross;
    } else {
      *mode = InPlaneMode(p[0], p[2]);
    }
    return 0;
  }
  // All four ports.
  if (s0) {
    // With four ports the main run has to be steep at both ends, and neither branch may be steep
    // as well.
    if (!s1) return kFourStraightInPlane;
    if (s2) return kFourMainAndBranchAcross;
    if (s3) return kFourMainAndThirdAcross;
    *mode = 2;
  } else if (s1) {
    return kFourStraightAcross;
  } else if (s2) {
    if (!s3) return kFourBranchAcrossAlone;
    *mode = 3;
  } else if (s3) {
    return kFourThirdAcross;
  } else {
    *mode = InPlaneMode(p[0], p[2]);
  }
  return 0;
}

std::string SeparatorLabelText(const JointWorkRecord& record) {
  // The text needs port 0, port 2 and at least one of ports 1 and 3; otherwise it is empty.
  const JointPort* p = record.ports;
  if (!Occupied(p[0]) || !Occupied(p[2])) return std::string();
  int order[4] = {0, 1, 2, 3};
  int count = 4;
  if (Occupied(p[1]) && !Occupied(p[3])) {
    count = 3;
  } else if (!Occupied(p[1]) && Occupied(p[3])) {
    // Without port 1 the outlets move up one place, so the loop below can read the first count
    // entries without gaps.
    order[1] = 2;
    order[2] = 3;
    count = 3;
  } else if (!Occupied(p[1])) {
    return std::string();
  }
  // Joins the inlet and outlet sizes: 28.6 in and 15.9 and 12.7 out give "28.6->15.9+12.7". The
  // member pointer lets the same code serve size1 and size2.
  auto sizes = [&](double JointPort::*size) {
    std::string text = FormatSize(p[order[0]].*size) + "->";
    for (int i = 1; i < count; ++i) {
      if (i > 1) text += "+";
      text += FormatSize(p[order[i]].*size);
    }
    return text;
  };
  const std::string sjis =
      std::string(Jp("セパレータ(ガス)")) + sizes(&JointPort::size1) + Jp("(液)") + sizes(&JointPort::size2);
  // The limit applies to the Shift-JIS bytes, so the cut has to come before the conversion to EUC.
  return SjisToEucText(CutSjis(sjis, kLabelBytes));
}

int DrawSingleLineBendSymbol(JointWorkRecord* record, int32_t layer, int view, Index** out) {
  *out = nullptr;
  Symbol symbol;
  int status = symbol.Start(layer, view);
  if (status != 0) return status;
  JointPort& main = record->ports[0];
  JointPort& branch = record->ports[2];
  const bool both = Occupied(main) && Occupied(branch);
  const double radius = record->bendRadius;
  double k = 0.0;
  if (!both) {
    // The lone port still records its line; the figure goes no further.
    SymbolSize(&k);
    for (JointPort* port : {&main, &branch}) {
      if (Occupied(*port)) SetPortLine(port, k, k);
    }
    // This status is a failure for the caller, yet the record has been changed. If SymbolSize
    // failed, k is still 0 and the line has no length.
    return kBendSymbolPorts;
  }
  if (radius > 0.0) {
    double theta = 0.0;
    status = GetAngleBetweenLines(End1(main), End2(main), End1(branch), End2(branch), &theta);
    if (status != 0) return status;
    // Half of k is the distance from the joint point to the tangent points of a fillet. With
    // radius 100 and an angle of 90 degrees, k is 200 and the arc starts and ends 100 from the
    // joint.
    k = 2.0 * radius * std::tan(theta / 2.0 * kPi / 180.0);
  } else {
    status = SymbolSize(&k);
    if (status != 0) return status;
  }
  SetPortLine(&main, k, k);
  SetPortLine(&branch, k, k);

  const Point3d c = End1(main);
  const Point3d d0 = PortDirection(main, view, false);
  const Point3d d2 = PortDirection(branch, view, false);
  const Point3d b0 = Sub(c, Scale(d0, k / 2.0));
  const Point3d b2 = Add(c, Scale(d2, k / 2.0));
  status = symbol.TangentArc(b0, d0, b2, d2);
  // Without a radius the arc spans just the inner half of the symbol, so straight lines fill each
  // leg from k / 2 out to k.
  if (status == 0 && radius <= 0.0) {
    status = symbol.Line(Sub(c, Scale(d0, k)), b0);
    if (status == 0) status = symbol.Line(Add(c, Scale(d2, k)), b2);
  }
  if (status == 0) status = symbol.Finish(out);
  if (status != 0) return status;
  if (radius > 0.0) {
    // The port lines reach the tangent points.
    for (JointPort* port : {&main, &branch}) {
      port->lineLength = k / 2.0;
      port->lineValue3 = k / 4.0;
    }
  }
  // In view 0 this does nothing, so the k / 4 set above remains; in other views lineValue3 is
  // replaced by the scaled length.
  ScalePortLinesToView(record, view);
  return 0;
}

int DrawSingleLineSeparatorSymbol(JointWorkRecord* record, int32_t layer, int view, Index** out) {
  *out = nullptr;
  Symbol symbol;
  int status = symbol.Start(layer, view);
  if (status != 0) return status;
  JointPort* p = record->ports;
  if (!Occupied(p[0]) || !Occupied(p[2])) return kBendSymbolPorts;
  double k = 0.0;
  status = SymbolSize(&k);
  if (status != 0) return status;
  const double radius = record->bendRadius;
  const bool bent = radius > 0.0;

  // Port line data, ports 3, 2, 1, 0.
  double longestBranch = 0.0;
  for (int q : {3, 2}) {
    if (!Occupied(p[q])) continue;
    double length = k / 2.0;
    if (bent) {
      double psi = 0.0;
      status = GetAngleBetweenLines(End1(p[q]), End2(p[q]), End1(p[0]), End2(p[0]), &psi);
      if (status != 0) return status;
      // Near 0 degrees the tangent length vanishes and near 180 it grows without bound, so a
      // branch in line with port 0 is refused before the tangent is taken.
      if (psi < kTol || psi > 180.0 - kTol) return kSeparatorBranchInLine;
      length = radius * std::tan(psi / 2.0 * kPi / 180.0);
    }
    longestBranch = std::max(longestBranch, length);
    SetPortLine(&p[q], length, length);
  }
  if (Occupied(p[1])) SetPortLine(&p[1], k, k);
  // The inlet line must cover the longest tangent length plus the triangle, which is k / 2 long.
  // With radius 100, a right angle and k 150, that is 100 + 75 = 175, so the triangle's base sits
  // where the arc begins.
  const double mainLength = bent ? longestBranch + k / 2.0 : k;
  SetPortLine(&p[0], mainLength, mainLength);

  const Point3d c = End1(p[0]);
  Point3d d[4];
  for (int q = 0; q < 4; ++q) d[q] = Occupied(p[q]) ? PortDirection(p[q], view, false) : Point3d{0.0, 0.0, 0.0};
  Point3d normal;
  UnitCrossProduct(d[0], d[2], &normal);
  // d0 turned a quarter towards branch 2.
  Point3d side = Cross(normal, d[0]);

  // The inlet triangle.
  const Point3d apex = Sub(c, Scale(d[0], p[0].lineLength));
  // The apex lies at the outer end of the inlet line and the base k / 2 nearer the joint; the
  // corners stand k / 4 to either side.
  const Point3d base = Add(apex, Scale(d[0], k / 2.0));
  const Point3d corner1 = Add(base, Scale(side, k / 4.0));
  const Point3d corner2 = Sub(base, Scale(side, k / 4.0));
  status = symbol.Line(apex, corner1);
  if (status == 0) status = symbol.Line(corner1, corner2);
  if (status == 0) status = symbol.Line(corner2, apex);
  if (status == 0 && Occupied(p[1])) status = symbol.Line(base, Add(c, Scale(d[1], p[1].lineLength)));

  for (int q : {2, 3}) {
    if (status != 0) break;
    if (!Occupied(p[q])) continue;
    Point3d branchSide = Cross(normal, d[q]);
    double length = p[q].lineLength;
    if (bent) {
      // The address of side is passed, so a change made for port 2 carries over to port 3 and to
      // the start point m below.
      MatchOffsetDirections(Sub(c, Scale(d[0], length)), Add(c, Scale(d[q], length)), radius, &side, &branchSide);
    }
    // Measures how far the branch leans away from the main run. Dividing by it below would fail
    // for a branch along that run, hence the test that follows.
    const double cosine = DotProduct(d[q], side);
    // A branch along the main run has no offset line to reach it.
    if (std::fabs(cosine) < 1e-9) {
      status = kSeparatorBranchInLine;
      break;
    }
    // Distance along the branch to where it crosses a line running beside the main run at k / 12.
    // With k 120 and a right-angled branch it is 10.
    const double b = (k / 12.0) / cosine;
    Point3d from = Add(c, Scale(d[q], b));
    const Point3d m = Add(base, Scale(side, k / 12.0));
    // At a shallow angle the crossing lies beyond the end of the branch line, leaving no room for
    // an arc. The line is lengthened to reach the crossing instead. With no radius this happens
    // when the cosine falls below 1/6.
    if (b > length) {
      p[q].lineLength = b;
    } else {
      // Moves back along the main run so that both tangent points are equally far from the
      // crossing. With k 120, b 10 and length 60 the arc starts 50 before the crossing and ends 50
      // beyond it on the branch.
      from = Add(from, Scale(d[0], b - length));
      status = symbol.TangentArc(from, d[0], Add(c, Scale(d[q], length)), d[q]);
    }
    // Joins the arc to the triangle's base; a gap of 0.1 or less is left out to avoid a line of
    // almost no length.
    if (status == 0 && GetDistance3D(from, m) > kTol) status = symbol.Line(from, m);
  }
  if (status == 0) status = symbol.Finish(out);
  if (status != 0) return status;
  ScalePortLinesToView(record, view);
  return 0;
}

// The symbols of a port across the view share their start: the symbol begun
// in the view, its size K, the joint point and the legs in the view's
// plane. `draw` adds the elements; the port lines are then scaled to the
// view.
template <class Draw>
static int DrawAcrossSymbol(JointWorkRecord* record, int32_t layer, int view, int inPlanePair, Index** out, Draw draw) {
  *out = nullptr;
  Symbol symbol;
  int status = symbol.Start(layer, view);
  if (status != 0) return status;
  double k = 0.0;
  status = AcrossSymbolStart(record, &k);
  if (status != 0) return status;
  const Point3d c = End1(record->ports[0]);
  const Legs legs = LegsOf(*record, view, inPlanePair);
  // The callback adds entities to a symbol that is already started and returns a status; on
  // failure they are freed with the symbol.
  status = draw(symbol, k, c, legs);
  if (status == 0) status = symbol.Finish(out);
  if (status != 0) return status;
  ScalePortLinesToView(record, view);
  return 0;
}

int DrawSingleLineUpSymbol(JointWorkRecord* record, int32_t layer, int view, int inPlanePair, Index** out) {
  const auto draw = [&](Symbol& symbol, double k, const Point3d& c, const Legs& legs) {
    int status = 0;
    for (int i = 0; i < legs.count && status == 0; ++i) {
      // Each leg stops k / 4 short of the joint point, leaving room for the circle of that radius.
      status = symbol.Line(Add(c, Scale(legs.dir[i], k)), Add(c, Scale(legs.dir[i], k / 4.0)));
    }
    // The circle depends on the view's bit in extraFigureMask. The range test comes first because
    // shifting by a negative or too large count is undefined.
    if (status == 0 && view >= 0 && view < 32 && (record->extraFigureMask >> view & 1) != 0) {
      const JointPort& acrossPort = record->ports[inPlanePair == 1 ? 2 : 0];
      const Point3d s = PortDirection(acrossPort, view, true);
      Point3d first, second;
      Point3d turn{0.0, 0.0, 0.0};
      if (legs.count > 0) turn = Cross(s, legs.dir[legs.count - 1]);
      // With no leg, or a leg parallel to the across port, there is no direction to build a plane
      // from, and the circle is made without explicit axes.
      if (NormalizeVector(turn, &turn) == 0) {
        // The first axis lies across s, towards the last leg.
        RotateVector90AboutAxis(turn, s, &first);
        NormalizeVector(first, &first);
        second = Cross(first, s);
        status = symbol.Circle(c, k / 4.0, &first, &second);
      } else {
        status = symbol.Circle(c, k / 4.0, nullptr, nullptr);
      }
    }
    return status;
  };
  return DrawAcrossSymbol(record, layer, view, inPlanePair, out, draw);
}

int DrawSingleLineDownSymbol(JointWorkRecord* record, int32_t layer, int view, int inPlanePair, Index** out) {
  return DrawAcrossSymbol(
      record, layer, view, inPlanePair, out, [&](Symbol& symbol, double k, const Point3d& c, const Legs& legs) {
        int status = 0;
        const Point3d xAxis{1.0, 0.0, 0.0};
        const Point3d yAxis{0.0, 1.0, 0.0};
        const double r = k / 4.0;
        // The circle with a 60-degree gap about each leg.
        if (legs.count == 1) {
          // A leg at 90 degrees gives an arc from 120 round to 60, which leaves the gap centred on
          // the leg.
          const double a = VectorAngleDeg(legs.dir[0]);
          status = symbol.Arc(c, r, xAxis, yAxis, NormalizeAngleDeg(a + 30.0), NormalizeAngleDeg(a - 30.0));
        } else if (legs.count == 2) {
          const double a = VectorAngleDeg(legs.dir[0]);
          const double b = VectorAngleDeg(legs.dir[1]);
          // The angle from the first leg round to the second. For legs at 0 and 90 the arcs run
          // from 30 to 60 and from 120 to 330. Where the legs are 60 degrees or less apart their
          // gaps meet, and that arc is left out.
          const double ab = NormalizeAngleDeg(b - a);
          if (ab > 60.0)
            status = symbol.Arc(c, r, xAxis, yAxis, NormalizeAngleDeg(a + 30.0), NormalizeAngleDeg(b - 30.0));
          if (status == 0 && 360.0 - ab > 60.0)
            status = symbol.Arc(c, r, xAxis, yAxis, NormalizeAngleDeg(b + 30.0), NormalizeAngleDeg(a - 30.0));
        }
        if (status == 0 && legs.count == 1) status = symbol.Line(c, Add(c, Scale(legs.dir[0], k)));
        if (status == 0 && legs.count == 2)
          status = symbol.Line(Add(c, Scale(legs.dir[0], k)), Add(c, Scale(legs.dir[1], k)));
        return status;
      });
}

int BuildSingleLineBendSymbol(JointWorkRecord* record, int32_t layer, int view, Index** out) {
  return WithPortLines(DrawSingleLineBendSymbol(record, layer, view, out), record, layer, view, out);
}
int BuildSingleLineSeparatorSymbol(JointWorkRecord* record, int32_t layer, int view, Index** out) {
  return WithPortLines(DrawSingleLineSeparatorSymbol(record, layer, view, out), record, layer, view, out);
}
int BuildSingleLineUpSymbol(JointWorkRecord* record, int32_t layer, int view, int inPlanePair, Index** out) {
  return WithPortLines(DrawSingleLineUpSymbol(record, layer, view, inPlanePair, out), record, layer, view, out);
}
int BuildSingleLineDownSymbol(JointWorkRecord* record, int32_t layer, int view, int inPlanePair, Index** out) {
  return WithPortLines(DrawSingleLineDownSymbol(record, layer, view, inPlanePair, out), record, layer, view, out);
}

int BuildSingleLineJointFigure(Index* joint, JointWorkRecord* record, Index** out) {
  *out = nullptr;
  int flags[kFigureViewCount];
  SelectViewFlags(1, flags);
  int32_t layer = 0;
  int status = GetEntityLayer(joint, &layer);
  if (status != 0) return status;

  if (IsJointBunkiType_End(record->branchKind) && flags[0] == 1) {
    // A pipe end shows only where its route stops.
    JointPort& port = record->ports[Occupied(record->ports[0]) ? 0 : 2];
    SetPortLine(&port, 0.0, 0.0);
    return AddJointPortLines(record, 0, layer, out);
  }
  // A straight joint succeeds with an empty chain and leaves figureEntityId alone.
  if (IsJointBunkiType_Straight(record->branchKind)) return 0;

  Index* figure = nullptr;
  for (int view = 0; view < kFigureViewCount; ++view) {
    if (flags[view] != 1) continue;
    Index* symbol = nullptr;
    status = view == 0 ? BuildKindSymbol(record, layer, 0, &symbol) : BuildViewSymbol(record, layer, view, &symbol);
    if (status != 0) {
      // A failing view discards the views already built, so the caller gets either the whole
      // figure or nothing.
      FreeEntityChain(symbol);
      FreeEntityChain(figure);
      return status;
    }
    LinkEntityChain(&figure, symbol);
  }

  // The label is made once for the whole figure, not per view, and not at all when no view gave a
  // symbol.
  if (figure != nullptr) {
    Index* label = nullptr;
    status = MakeLabel(*record, layer, &label);
    if (status != 0) {
      FreeEntityChain(figure);
      return status;
    }
    LinkEntityChain(&figure, label);
  }
  SetChainPenGroup(kPenGroup, figure);
  status = SetGroupLinks(figure);
  EntityId first = 0;
  if (status == 0) status = GetEntityId(figure, &first);
  if (status != 0) {
    FreeEntityChain(figure);
    return status;
  }
  // Set last, so a failed build does not leave the record naming an entity that has been freed.
  record->figureEntityId = first;
  *out = figure;
  return 0;
}
