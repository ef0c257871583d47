#include "solids/fittings/s_duct.h"

#include <algorithm>
#include <cmath>

#include "geometry/kernel.h"
#include "geometry/section_frame.h"
#include "geometry/space3d.h"
#include "geometry/vector.h"
#include "handover/core_tables.h"
#include "parts/conveyance_helpers.h"
#include "parts/duct_flow.h"
#include "parts/entity_helpers.h"
#include "parts/field_accessors.h"
#include "parts/geometry_helpers.h"
#include "solids/common/builder_helpers.h"
#include "solids/common/fitting_record.h"
#include "solids/common/solid_primitives.h"
#include "solids/fittings/level_change_marks.h"
#include "store/dictionary.h"
#include "store/domain_records.h"
#include "store/entity_classes.h"
#include "store/primitives.h"
#include "store/search.h"
#include "store/store.h"
#include "store/value_records.h"

namespace {

constexpr int32_t kSDuctKind = 8;
constexpr int32_t kDuctBodyModeNumber = 8;
constexpr double kPortLineLength = 500.0;
constexpr double kDefaultFlangeWidth = 30.0;
// Ducts of this material are joined without flanges: their ends get a bare
// plate and no collar.
constexpr int32_t kFlangelessMaterial = 103;
constexpr double kAngleTolerance = 0.1;  // degrees
constexpr double kSizeTolerance = 0.1;
// Offsets below this length count as none: the other route continues the
// main one on its line (the feet of the projections carry rounding noise).
constexpr double kZeroOffset = 0.001;
// A cosine this close to 0 means the offset axis stands square on the chord.
constexpr double kSquareCosine = 1e-9;

// Hatch codes of the body pieces (bend shape codes of AddBendBoxSolid).
constexpr int32_t kHatchStraight = 0;
constexpr int32_t kHatchArcBend = 1;
constexpr int32_t kHatchSharpBend = 3;

// Edge modes of straight boxes: the middle part of a beam wrap, and the box
// that stands in for an offset.
constexpr int kEdgePlainBox = 1;
constexpr int kEdgeOffsetBox = 5;

Point3d Plus(const Point3d& a, const Point3d& b) { return Point3d{a.x + b.x, a.y + b.y, a.z + b.z}; }
Point3d Minus(const Point3d& a, const Point3d& b) { return Point3d{a.x - b.x, a.y - b.y, a.z - b.z}; }
Point3d Scaled(const Point3d& v, double s) { return Point3d{v.x * s, v.y * s, v.z * s}; }
Point3d Along(const Point3d& p, const Point3d& v, double s) { return Plus(p, Scaled(v, s)); }
double Length(const Point3d& v) { return std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z); }

// The angle (degrees, 0..180) between two directions.
int32_t AngleBetween(const Point3d& u, const Point3d& v, double* angle) {
  const Point3d origin{0.0, 0.0, 0.0};
  return GetAngleBetweenLines(u, origin, v, origin, angle);
}

bool NearlyParallel(double angle) { return angle <= kAngleTolerance || angle >= 180.0 - kAngleTolerance; }

// Angle of a vector in the Y-Z plane (y the first axis), degrees; 0 for a
// vector without a part in that plane.
double AngleYZ(const Point3d& v) {
  if (std::fabs(v.y) <= 0.001 && std::fabs(v.z) <= 0.001) return 0.0;
  return RadToDeg(std::atan2(v.z, v.y));
}

// v turned in the Y-Z plane (about X) by degrees.
Point3d RotateYZ(const Point3d& v, double degrees) {
  const double a = DegToRad(degrees);
  const double c = std::cos(a), s = std::sin(a);
  return Point3d{v.x, v.y * c - v.z * s, v.y * s + v.z * c};
}

Point3d Direction(const Point3d& v, const Matrix4d& m) {
  Point3d out;
  MultiplyPointMatrix(v, m, &out);
  return out;
}

// Inner radius of a bend of the given size along the offset axis by the
// radius rule; kOffsetBadRadiusRule for a rule outside the known ranges.
int32_t RadiusByRule(double rule, double size, double* radius) {
  if (rule == -1.0) {
    *radius = 0.0;
  } else if (rule >= 0.5 && rule <= 10.0) {
    *radius = (rule - 0.5) * size;
  } else if ((rule >= 50.0 && rule <= 100000.0) || rule == 0.0) {
    *radius = rule;
  } else {
    return kOffsetBadRadiusRule;
  }
  return 0;
}

// Marks the ends of the n-th body piece (`srectangle2`) that continue into
// the neighbouring pieces as joint faces and writes it back.
int32_t MarkPieceEnds(Index* duct, int32_t n, bool first, bool second) {
  SRectangle2 piece{};
  int32_t status = GetSubrecord(duct, kKindSrectangle2, n, &piece);
  if (status != 0) return status;
  if (first && second) {
    MarkSolidSectionEnds(kKindSrectangle2, &piece);
  } else if (first) {
    MarkSolidSectionEnds(kKindSrectangle, &piece.s[0]);
  } else if (second) {
    MarkSolidSectionEnds(kKindSrectangle, &piece.s[1]);
  }
  return ReplaceSubrecord(duct, kKindSrectangle2, n, &piece);
}

// Edge modes of a side edge that bends (corner, bend of the kernel's radius,
// bend of the edge value), and of a straight one.
constexpr int kEdgeCorner = 2;
constexpr int kEdgeGivenBend = 4;
constexpr int kEdgeStraight = 1;
// Lines of a side edge meeting closer than this to an end count as meeting
// at it.
constexpr double kMeetingTolerance = 0.001;

// Writes straight the side edges of the n-th body piece that no bend can
// take. A side edge is drawn as a bend (or corner) between the lines along
// which it leaves its first corner and reaches its second; when those lines
// meet behind the first corner or beyond the second, the bend runs back out
// of the body in a loop and folds its faces over. The two bends of an
// offset always have such edges on the inner side of each bend: the middle
// section faces along the chord, so the lines of the duct's axis meet at
// the end faces and those of the inner corners beyond them. A straight edge
// joins the same corners and keeps the body closed and facing out.
int32_t StraightenFoldingEdges(Index* duct, int32_t n) {
  SRectangle2 piece{};
  int32_t status = GetSubrecord(duct, kKindSrectangle2, n, &piece);
  if (status != 0) return status;
  Point3d corners[2][4];
  for (int k = 0; k < 2; ++k) {
    const SRectangle& end = piece.s[k];
    RectCornersInFrame(PointFromArray(end.o), PointFromArray(end.x), PointFromArray(end.z), end.r[0], end.r[1],
                       corners[k]);
  }
  const Point3d d0 = PointFromArray(piece.s[0].z);
  const Point3d d1 = PointFromArray(piece.s[1].z);
  // The nearest points of the lines c0 + u d0 and c1 + s d1.
  const double a = DotProduct(d0, d0), b = DotProduct(d0, d1), c = DotProduct(d1, d1);
  const double denominator = a * c - b * b;
  if (!(std::fabs(denominator) > 1e-12)) return 0;  // parallel: nothing bends
  bool changed = false;
  for (int i = 0; i < 4; ++i) {
    if (piece.l[i] < kEdgeCorner || piece.l[i] > kEdgeGivenBend) continue;
    const Point3d w = Minus(corners[0][i], corners[1][i]);
    const double e = DotProduct(d0, w), f = DotProduct(d1, w);
    const double u = (b * f - c * e) / denominator;
    const double t = (a * f - b * e) / denominator;
    if (u >= -kMeetingTolerance && t <= kMeetingTolerance) continue;
    piece.l[i] = kEdgeStraight;
    piece.r[i] = 0.0;
    changed = true;
  }
  return changed ? ReplaceSubrecord(duct, kKindSrectangle2, n, &piece) : 0;
}

// The two pieces that BuildOffsetBends just appended meet at the middle
// section; marks which of their ends are joint faces.
int32_t MarkLastTwoPieces(Index* duct, bool prevFirst, bool prevSecond, bool lastFirst, bool lastSecond) {
  const int32_t count = CountSubrecords(duct, kKindSrectangle2);
  int32_t status = MarkPieceEnds(duct, count - 1, prevFirst, prevSecond);
  if (status == 0) status = MarkPieceEnds(duct, count, lastFirst, lastSecond);
  return status;
}

// The flange of one duct end facing into the fitting along `direction`;
// its inner point (where the body starts) into *inner.
int32_t AddEndFlange(const Point3d& end, const Point3d& direction, double size1, double size2, const Point3d& axis,
                     int32_t material, Index* duct, Point3d* inner) {
  double width = 0.0;
  if (material != kFlangelessMaterial) {
    width = kDefaultFlangeWidth;
    if (GetRectDuctFlangeWidth(std::max(size1, size2), &width) != 0) width = kDefaultFlangeWidth;
  }
  *inner = Along(end, direction, width);
  return AddRectFlange(end, *inner, size1, size2, axis, direction, duct);
}

// Layer and material of the source fitting.
int32_t ReadSource(const Index* fitting, int32_t* layer, int32_t* material) {
  int32_t status = GetEntityLayer(fitting, layer);
  if (status != 0) return status;
  JktypeRecord jktype{};
  status = GetSubrecord(fitting, kKindJktype, 1, &jktype);
  if (status != 0) return status;
  *material = jktype.dat[jktype_field::kMaterial];
  return 0;
}

// The duct entity of a fitting's body, on the fitting's layer; also the
// layer and material of the fitting.
int32_t CreateBody(const Index* fitting, int32_t* layer, int32_t* material, Index** duct) {
  int32_t status = ReadSource(fitting, layer, material);
  if (status == 0) status = CreateEntity(kClassDuct, *layer, 1, kDuctBodyModeNumber, duct);
  return status;
}

// A port line of the fitting at `end`, reaching `kPortLineLength` into the
// body along `direction`; numbered and put in front of *outChain.
int32_t AddPortLine(const Point3d& end, const Point3d& direction, double size1, double size2, int32_t layer,
                    uint64_t* portId, Index** outChain) {
  return AddDuctPortLine(Along(end, direction, kPortLineLength), end, size1, size2, layer, portId, outChain);
}

// Both kinds keep their level-mark switch in the same place.
static_assert(s_duct_param::kLevelMark == beam_wrap_param::kLevelMark);

// What both builders do after the body: the level-change mark behind the
// duct, the style, the numbers, the id, and the two port lines. The duct
// (and its mark) belong to *outChain afterwards, also on failure.
struct PortEnd {
  Point3d point;
  Point3d direction;
  double size1;
  double size2;
};

int32_t FinishOffsetFitting(Index* fitting, FittingWorkRecord* work, Index* duct, int32_t layer, bool beamWrap,
                            const PortEnd ports[2], Index** outChain) {
  Index* ductChain = duct;
  int32_t status = 0;
  if (static_cast<int32_t>(work->param[s_duct_param::kLevelMark]) != 0) {
    int returnFlag = 0;
    status = GetReturnFlag(fitting, &returnFlag);
    if (status != 0) {
      FreeEntityChain(ductChain);
      return status;
    }
    Index* mark =
        beamWrap ? PlaceBeamWrapLevelChangeMark(returnFlag, duct) : PlaceSDuctLevelChangeMark(returnFlag, duct);
    if (mark != nullptr) {
      ductChain = mark;
      LinkEntityChain(&ductChain, duct);
    }
  }

  const StyleRecord style{static_cast<uint32_t>(MakeStyleCode(1, "solid"))};
  status = AddSubrecords(duct, kKindStyle, {&style});
  if (status == 0) status = AssignEntityNumbers(ductChain);
  EntityId id = 0;
  if (status == 0) status = GetEntityId(duct, &id);
  if (status != 0) {
    FreeEntityChain(ductChain);
    return status;
  }
  work->mainEntityId = id;
  LinkEntityChain(outChain, ductChain);

  const int slots[2] = {kMainRouteSlot, kBranchRouteSlot};
  for (int k = 0; k < 2; ++k) {
    status = AddPortLine(ports[k].point, ports[k].direction, ports[k].size1, ports[k].size2, layer,
                         &work->routes[slots[k]].portEntityIds[0], outChain);
    if (status != 0) return status;
  }
  return SetGroupLinks(*outChain);
}

// The body of an S-duct between the two flange inner points, appended to
// the duct; sizes[0] / sizes[1] (first and second sizes) may be exchanged
// for the port lines.
int32_t AddSDuctBody(FittingWorkRecord* work, const Point3d inner[2], const Point3d& offset, bool straight, bool sharp,
                     const Point3d& dir, const Point3d& flangeAxis, double first[2], double second[2], Index* duct) {
  const RouteRecord& other = work->routes[kBranchRouteSlot];
  const bool sizesDiffer =
      std::fabs(first[0] - first[1]) > kSizeTolerance || std::fabs(second[0] - second[1]) > kSizeTolerance;

  bool box = false;
  Point3d axis = offset;
  if ((straight || sizesDiffer) && !sharp) {
    box = true;
  } else {
    double a1 = 0.0;
    int32_t status = AngleBetween(offset, other.widthLine.direction, &a1);
    if (status != 0) return status;
    if (!NearlyParallel(a1)) {
      double a2 = 0.0;
      status = AngleBetween(offset, other.heightLine.direction, &a2);
      if (status != 0) return status;
      if (!NearlyParallel(a2)) {
        // An oblique offset can only be bent sharp, about the flange axis.
        if (sharp) {
          axis = flangeAxis;
        } else {
          box = true;
        }
      } else {
        // The offset runs along the heights: they are measured along it.
        std::swap(first[0], second[0]);
        std::swap(first[1], second[1]);
      }
    }
  }

  const Point3d axes[2] = {flangeAxis, flangeAxis};
  const Point3d dirs[2] = {dir, dir};
  if (box) {
    work->param[s_duct_param::kSecondRadius] = 0.0;
    const HatchRecord noHatch{kHatchStraight, 0, 0};
    return AddBoxSolid(inner, first, second, axes, dirs, noHatch, kEdgeOffsetBox, duct);
  }

  HatchRecord hatch{kHatchArcBend, 0, 0};
  int boxFlag = 0;
  int32_t status = BuildOffsetBends(
      inner[0], inner[1], first, second, axis, dir, work->param[s_duct_param::kRadiusRule], &hatch, duct,
      &work->param[s_duct_param::kFirstRadius], &work->param[s_duct_param::kSecondRadius], &boxFlag);
  if (status != 0 || boxFlag != 0) return status;
  return MarkLastTwoPieces(duct, false, true, true, false);
}

}  // namespace

int32_t BuildOffsetBends(const Point3d& p0, const Point3d& p1, const double firstSizes[2], const double secondSizes[2],
                         const Point3d& offsetAxis, const Point3d& ductDirection, double radiusRule, HatchRecord* hatch,
                         Index* duct, double* radius0, double* radius1, int* boxFlag) {
  const Point3d& e = offsetAxis;
  const Point3d& d = ductDirection;
  const double r = radiusRule;
  *radius0 = r;
  *radius1 = r;
  *boxFlag = 0;

  double radius[2] = {0.0, 0.0};
  for (int k = 0; k < 2; ++k) {
    const int32_t status = RadiusByRule(r, firstSizes[k], &radius[k]);
    if (status != 0) return status;
  }
  if (r == -1.0) hatch->code = kHatchSharpBend;

  double theta = 0.0;
  int32_t status = AngleBetween(d, Minus(p0, p1), &theta);
  if (status != 0) return status;
  if (theta < kAngleTolerance || theta > 180.0 - kAngleTolerance) return kOffsetEndsInLine;

  Point3d m;
  MidPoint(p0, p1, &m);
  const double h = GetDistance3D(p0, m);
  double phi = 0.0;
  status = AngleBetween(e, Minus(m, p0), &phi);
  if (status != 0) return status;
  const double c = std::cos(DegToRad(phi));
  if (std::fabs(c) < kSquareCosine) return kOffsetAxisAcrossChord;
  // Depth of the offset: along E from P0 to where the square on the chord
  // at M meets it.
  const double t = h / c;
  const Point3d q = Along(p0, e, t);
  Point3d v;
  NormalizeVector(Minus(q, m), &v);

  if (r != -1.0) {
    for (int k = 0; k < 2; ++k) {
      if (r == 0.0) {
        radius[k] = t - firstSizes[k] / 2.0;
        if (radius[k] < 0.0) {
          // Too shallow for any bend: one box from end to end.
          const Point3d centres[2] = {p0, p1};
          const double first[2] = {firstSizes[0], (firstSizes[0] + firstSizes[1]) / 2.0};
          const double second[2] = {secondSizes[0], (secondSizes[0] + secondSizes[1]) / 2.0};
          const Point3d axes[2] = {e, e};
          const Point3d dirs[2] = {d, d};
          const HatchRecord noHatch{kHatchStraight, 0, 0};
          *boxFlag = 1;
          return AddBoxSolid(centres, first, second, axes, dirs, noHatch, kEdgeOffsetBox, duct);
        }
      } else if (radius[k] + firstSizes[k] / 2.0 > t) {
        return kOffsetBendTooLarge;
      }
    }
  }

  Point3d n1, n2;
  UnitCrossProduct(e, d, &n1);
  UnitCrossProduct(v, n1, &n2);
  double turn = 0.0;
  status = AngleBetween(e, n2, &turn);
  if (status != 0) return status;
  if (turn > 90.0) n2 = Scaled(n2, -1.0);
  *radius0 = radius[0] == radius[1] ? 0.0 : radius[0];
  *radius1 = radius[1];

  if (r == -1.0) {
    // Sharp bends may also twist the middle section when the chord leaves
    // the plane of E and D.
    Matrix4d toFrame, fromFrame;
    AxisFrameMatricesZ(e, d, &toFrame, &fromFrame);
    const Point3d chordLocal = Direction(Minus(p1, p0), toFrame);
    const Point3d dLocal = Direction(d, toFrame);
    const double delta = AngleYZ(chordLocal) - AngleYZ(dLocal);
    if (std::fabs(delta) >= 0.001) {
      Point3d vLocal = RotateYZ(Direction(v, toFrame), delta);
      Point3d n2Local = RotateYZ(Direction(n2, toFrame), delta);
      double dot = DotProduct(dLocal, n2Local);
      if (std::fabs(dot) > 1.0 && std::fabs(dot) <= 1.01) dot = dot > 0.0 ? 1.0 : -1.0;
      if (RadToDeg(std::acos(std::clamp(dot, -1.0, 1.0))) > 90.0) {
        vLocal = Scaled(vLocal, -1.0);
        n2Local = Scaled(n2Local, -1.0);
      }
      v = Direction(vLocal, fromFrame);
      n2 = Direction(n2Local, fromFrame);
    }
  }

  const double meanFirst = (firstSizes[0] + firstSizes[1]) / 2.0;
  const double meanSecond = (secondSizes[0] + secondSizes[1]) / 2.0;
  {
    const Point3d centres[2] = {p0, m};
    const double first[2] = {firstSizes[0], meanFirst};
    const double second[2] = {secondSizes[0], meanSecond};
    const Point3d axes[2] = {e, v};
    const Point3d dirs[2] = {d, n2};
    status = AddBendBoxSolid(centres, first, second, axes, dirs, radius[0], *hatch, duct);
    if (status != 0) return status;
  }
  const Point3d centres[2] = {m, p1};
  const double first[2] = {meanFirst, firstSizes[1]};
  const double second[2] = {meanSecond, secondSizes[1]};
  const Point3d axes[2] = {Scaled(v, -1.0), Scaled(e, -1.0)};
  const Point3d dirs[2] = {n2, d};
  status = AddBendBoxSolid(centres, first, second, axes, dirs, radius[1], *hatch, duct);
  const int32_t count = CountSubrecords(duct, kKindSrectangle2);
  if (status == 0) status = StraightenFoldingEdges(duct, count - 1);
  if (status == 0) status = StraightenFoldingEdges(duct, count);
  return status;
}

int32_t BuildSDuct(Index* fitting, FittingWorkRecord* work, Index** outChain) {
  FreeEntityChain(*outChain);
  *outChain = nullptr;
  const RouteRecord& mainRoute = work->routes[kMainRouteSlot];
  const RouteRecord& other = work->routes[kBranchRouteSlot];

  bool sharp = GetDuctType_Kind(work->ductType) == kSDuctKind && work->param[s_duct_param::kRadiusRule] == -1.0;

  // The fitting point on the duct axis, and the offset's two ends.
  Point3d f0;
  double distance = 0.0;
  int32_t status =
      ProjectPointOnLine3D(mainRoute.line2[0], mainRoute.line2[1], mainRoute.centreLine[0], &f0, &distance);
  if (status != 0) return status;
  const Point3d dir = mainRoute.direction;
  const double length = work->param[s_duct_param::kLength];
  Point3d f1;
  if (work->param[s_duct_param::kCentred] == 0.0) {
    f1 = Along(f0, dir, length);
  } else {
    f1 = Along(f0, dir, length / 2.0);
    f0 = Along(f0, dir, -length / 2.0);
  }
  const Point3d mainEnd = length >= 0.0 ? f0 : f1;
  const Point3d across = length >= 0.0 ? f1 : f0;
  Point3d g;
  status = ProjectPointOnLine3D(other.line2[0], other.line2[1], across, &g, &distance);
  if (status != 0) return status;
  Point3d offset = Minus(g, across);
  const bool straight = Length(offset) < kZeroOffset;
  if (straight) {
    offset = Point3d{0.0, 0.0, 0.0};
    sharp = false;
  } else {
    NormalizeVector(offset, &offset);
  }

  double first[2] = {mainRoute.portWidth, other.portWidth};
  double second[2] = {mainRoute.portHeight, other.portHeight};
  const Point3d flangeAxis = other.refAxis;

  int32_t layer = 0, material = 0;
  Index* duct = nullptr;
  status = CreateBody(fitting, &layer, &material, &duct);
  if (status != 0) return status;

  const Point3d ends[2] = {mainEnd, g};
  const Point3d dirs[2] = {dir, Scaled(dir, -1.0)};
  Point3d inner[2];
  for (int k = 0; k < 2 && status == 0; ++k) {
    status = AddEndFlange(ends[k], dirs[k], first[k], second[k], flangeAxis, material, duct, &inner[k]);
  }
  if (status == 0) status = AddSDuctBody(work, inner, offset, straight, sharp, dir, flangeAxis, first, second, duct);
  if (status != 0) {
    FreeEntity(duct);
    return status;
  }

  const PortEnd ports[2] = {{ends[0], dirs[0], first[0], second[0]}, {ends[1], dirs[1], first[1], second[1]}};
  status = FinishOffsetFitting(fitting, work, duct, layer, false, ports, outChain);
  if (status != 0) {
    FreeEntityChain(*outChain);
    *outChain = nullptr;
  }
  return status;
}

int32_t BuildBeamWrapDuct(Index* fitting, FittingWorkRecord* work, Index** outChain) {
  FreeEntityChain(*outChain);
  *outChain = nullptr;
  const RouteRecord& mainRoute = work->routes[kMainRouteSlot];
  const RouteRecord& other = work->routes[kBranchRouteSlot];

  const Point3d dir = mainRoute.direction;
  const double plan = std::hypot(dir.x, dir.y);
  if (!(plan > 0.0) || RadToDeg(std::atan(std::fabs(dir.z) / plan)) >= kAngleTolerance) {
    return kBeamWrapRouteNotLevel;
  }

  const double g = std::fabs(work->param[beam_wrap_param::kLength]) / 2.0;
  const Point3d c = mainRoute.centreLine[0];
  Point3d a, b;
  double distance = 0.0;
  int32_t status = ProjectPointOnLine3D(mainRoute.line2[0], mainRoute.line2[1], Along(c, dir, -g), &a, &distance);
  if (status != 0) return status;
  status = ProjectPointOnLine3D(other.line2[0], other.line2[1], Along(c, dir, g), &b, &distance);
  if (status != 0) return status;

  const double w0 = mainRoute.portWidth, w2 = other.portWidth;
  const double h0 = mainRoute.portHeight, h2 = other.portHeight;
  const Point3d flangeAxis = other.refAxis;
  int32_t layer = 0, material = 0;
  Index* duct = nullptr;
  status = CreateBody(fitting, &layer, &material, &duct);
  if (status != 0) return status;

  const Point3d back = Scaled(dir, -1.0);
  Point3d e0, e1;
  status = AddEndFlange(a, dir, w0, h0, flangeAxis, material, duct, &e0);
  if (status == 0) status = AddEndFlange(b, back, w2, h2, flangeAxis, material, duct, &e1);

  // First offset: up or down to the middle part's height.
  Point3d z{0.0, 0.0, 0.0};
  const double rise = work->param[beam_wrap_param::kRise];
  if (status == 0) status = NormalizeVector(Point3d{0.0, 0.0, rise}, &z);
  const double middle = std::fabs(work->param[beam_wrap_param::kMiddleLength]);
  const Point3d s1 = Along(Plus(a, Point3d{0.0, 0.0, rise}), dir, g - middle / 2.0);
  HatchRecord hatch{kHatchArcBend, 0, 0};
  int boxFlag = 0;
  if (status == 0) {
    const double first[2] = {h0, h0};
    const double second[2] = {w0, w0};
    double* radius = &work->param[beam_wrap_param::kFirstRadius];
    status = BuildOffsetBends(e0, s1, first, second, z, dir, work->param[beam_wrap_param::kRadiusRule], &hatch, duct,
                              radius, radius, &boxFlag);
    if (status == 0 && boxFlag == 0) status = MarkLastTwoPieces(duct, false, true, true, true);
  }

  // Second offset: back to the other route.
  const Point3d s2 = Along(s1, dir, middle);
  const Point3d s3 = Along(s2, dir, g - middle / 2.0);
  Point3d v;
  const bool noReturn = NormalizeVector(Minus(b, s3), &v) != 0;
  double middleFirst = h0, middleSecond = w0;
  if (status == 0) {
    bool box = noReturn || std::fabs(w0 - w2) > kSizeTolerance || std::fabs(h0 - h2) > kSizeTolerance;
    double first[2] = {h2, h2};
    double second[2] = {w2, w2};
    if (!box) {
      double angle = 0.0;
      status = AngleBetween(z, v, &angle);
      if (status == 0) {
        if (angle > 90.0 - kAngleTolerance && angle < 90.0 + kAngleTolerance) {
          std::swap(first, second);
          middleFirst = w0;
          middleSecond = h0;
        } else if (angle >= kAngleTolerance && angle <= 180.0 - kAngleTolerance) {
          box = true;
        }
      }
    }
    if (status == 0 && !box) {
      z = v;
      hatch.code = kHatchArcBend;
      double* radius = &work->param[beam_wrap_param::kSecondRadius];
      status = BuildOffsetBends(s2, e1, first, second, v, dir, work->param[beam_wrap_param::kRadiusRule], &hatch, duct,
                                radius, radius, &boxFlag);
      if (status == 0 && boxFlag == 0) status = MarkLastTwoPieces(duct, true, true, true, false);
    } else if (status == 0) {
      work->param[beam_wrap_param::kSecondRadius] = 0.0;
      const Point3d centres[2] = {s2, e1};
      const double boxFirst[2] = {h0, h2};
      const double boxSecond[2] = {w0, w2};
      const Point3d axes[2] = {z, z};
      const Point3d dirs[2] = {dir, dir};
      const HatchRecord noHatch{kHatchStraight, 0, 0};
      status = AddBoxSolid(centres, boxFirst, boxSecond, axes, dirs, noHatch, kEdgeOffsetBox, duct);
    }
  }

  // The straight middle part at the displaced height.
  if (status == 0) {
    const Point3d centres[2] = {s1, s2};
    const double first[2] = {middleFirst, middleFirst};
    const double second[2] = {middleSecond, middleSecond};
    const Point3d axes[2] = {z, z};
    const Point3d dirs[2] = {dir, dir};
    const HatchRecord noHatch{kHatchStraight, 0, 0};
    status = AddBoxSolid(centres, first, second, axes, dirs, noHatch, kEdgePlainBox, duct);
    if (status == 0) status = MarkPieceEnds(duct, CountSubrecords(duct, kKindSrectangle2), true, true);
  }
  if (status != 0) {
    FreeEntity(duct);
    return status;
  }

  const PortEnd ports[2] = {{a, dir, w0, h0}, {b, back, w2, h2}};
  status = FinishOffsetFitting(fitting, work, duct, layer, true, ports, outChain);
  if (status != 0) {
    FreeEntityChain(*outChain);
    *outChain = nullptr;
  }
  return status;
}
