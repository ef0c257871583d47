/*
 * Looks up shared settings and works out plane geometry for the builders of solids. Define symbols
 * give the view flags; the view, the material and the mark table give entity mode numbers. Other
 * routines read port ids and line flags from the store, or compute arcs and offset signs from
 * their arguments alone. Nothing is kept here between calls, and results go out through pointers
 * next to an integer status.
 */
#include "solids/common/builder_helpers.h"

#include <cmath>
#include <cstdio>

#include "geometry/plane2d.h"
#include "handover/material_classes.h"
#include "parts/entity_helpers.h"
#include "parts/symbol_tables.h"
#include "parts/table_files.h"
#include "store/dictionary.h"
#include "store/domain_records.h"
#include "store/primitives.h"
#include "store/store.h"

namespace {

// Any duct class of CheckMaterial in mode 3.

// Mode numbers of the figure views 1..5.
constexpr int32_t kViewModeNumbers[kFigureViewCount] = {0, 21, 22, 24, 23, 25};
constexpr int32_t kSingleLineModelModeNumber = 26;
constexpr int32_t kDuctModelModeNumber = 8;
constexpr int32_t kPipeModelModeNumber = 9;

constexpr double kDefaultSizeAllowance = 12.5;  // percent

// Reads "<prefix>0".."<prefix>5" as view flags: truncated to integers,
// anything but 0 or 1 (missing ones included) read as 0.
void ReadViewFlags(const char* prefix, int flags[kFigureViewCount]) {
  for (int view = 0; view < kFigureViewCount; ++view) {
    char name[32];
    std::snprintf(name, sizeof name, "%s%d", prefix, view);
    double value = 0.0;
    flags[view] = 0;
    if (GetDefineSymbol(name, &value) != 0) continue;
    // Only 0 and 1 count; truncation keeps 1.x as 1, everything out of
    // range (NaN included) is 0.
    const double whole = std::trunc(value);
    flags[view] = whole == 1.0 ? 1 : 0;
  }
}

Point3d Plus(const Point3d& a, const Point3d& b) { return Point3d{a.x + b.x, a.y + b.y, a.z + b.z}; }
Point3d Scaled(const Point3d& v, double s) { return Point3d{v.x * s, v.y * s, v.z * s}; }

}  // namespace

int SelectViewFlags(int singleLine, int flags[kFigureViewCount]) {
  return singleLine != 0 ? ReadTansencalFlags(flags) : ReadJointcalFlags(flags);
}

int ReadTansencalFlags(int flags[kFigureViewCount]) {
  ReadViewFlags("Tansencal", flags);
  return 0;
}

int ReadJointcalFlags(int flags[kFigureViewCount]) {
  ReadViewFlags("Jointcal", flags);
  return 0;
}

int GetViewModeNumber(int view, int32_t material, int32_t singleLineCode, int32_t* modeNo) {
  if (view < 0 || view >= kFigureViewCount) return -1;
  // Views 1..5 come straight from the table. View 0 depends on the figure instead, so the table's
  // first entry is never used.
  if (view != 0) {
    *modeNo = kViewModeNumbers[view];
  } else if (singleLineCode != 0) {
    *modeNo = kSingleLineModelModeNumber;
  } else {
    *modeNo = IsDuctMaterialClass(CheckMaterial(material, 3)) ? kDuctModelModeNumber : kPipeModelModeNumber;
  }
  return 0;
}

// The table read is handed symbolSize directly, so a size may already be set when the work number
// then fails; *modeNo is written only on success.
int GetSymbolModeNumber(int32_t symbol, int32_t* modeNo, double* symbolSize) {
  int32_t base = 0;
  int status = ReadMarkTable(symbol, &base, symbolSize);
  if (status != 0) return status;
  int work = 0;
  int system = 0;
  status = GetCurrentKoujiSystem(&work, &system);
  if (status != 0) return status;
  // The work number adds 2, 4, 6 or 8 to the base: base 100 and work 3 give 106.
  if (work < 1 || work > 4) return kSymbolWorkNumberRange;
  *modeNo = base + 2 * work;
  return 0;
}

int FindPortEntityIds(const Index* fitting, const Index* route, uint64_t ids[kFigureViewCount]) {
  for (int view = 0; view < kFigureViewCount; ++view) ids[view] = 0;
  EntityId routeId = 0;
  if (GetEntityId(route, &routeId) != 0) return -1;
  MkanRecord link{};
  // Both link kinds are read into the same `link`, so one copy step serves a hit in the `mkan` and
  // in an `ekan`.
  auto take = [&]() {
    for (int view = 0; view < kFigureViewCount; ++view) ids[view] = link.shinidx[view];
    return 0;
  };
  if (GetSubrecord(fitting, kKindMkan, 1, &link) == 0 && link.kanidx == routeId) return take();
  for (int n = 1; GetSubrecord(fitting, kKindEkan, n, &link) == 0; ++n) {
    if (link.kanidx == routeId) return take();
  }
  return -1;
}

int SetRouteLineTag(Index* route, int value) {
  PLine line{};
  const int status = GetSubrecord(route, kKindPline, 1, &line);
  if (status != 0) return status;
  // The record was read first so that only this byte changes; the rest of the `pline` is written
  // back as it was.
  line.atr = static_cast<uint8_t>(value);
  return SetSubrecords(route, kKindPline, {&line});
}

int ComputeBendArc(const Point3d& point1, const Point3d& point2, const Point3d& direction1, const Point3d& direction2,
                   const Point3d& normal1, const Point3d& normal2, Point3d* centre, Point3d* startAxis,
                   Point3d* secondAxis, double* sweep) {
  *centre = Point3d{0.0, 0.0, 0.0};
  *startAxis = Point3d{0.0, 0.0, 0.0};
  *secondAxis = Point3d{0.0, 0.0, 0.0};
  *sweep = 0.0;
  Point3d normal;
  UnitCrossProduct(normal1, normal2, &normal);
  const AxisViewFrame frame(normal);

  // The frame is built from a normal alone, without an origin, so the same conversion serves
  // points and directions.
  const Point3d p1 = frame.Local(point1);
  const Point3d p2 = frame.Local(point2);
  const Point3d d1 = frame.Local(direction1);
  const Point3d d2 = frame.Local(direction2);
  Point3d c;
  const int status = LineLineIntersect2D(p1, Plus(p1, Scaled(d1, 1000.0)), p2, Plus(p2, Scaled(d2, 1000.0)), 0.001, &c);
  if (status != 0) return status;
  // The crossing is found in the frame's x and y only; the centre takes its height from the first
  // point.
  c.z = p1.z;

  // The arc runs counter-clockwise in the frame, the short way round.
  double a0 = PointAngleDeg(p1, c);
  double a1 = PointAngleDeg(p2, c);
  Point3d start = p1;
  // Angles 350 and 80 become 350 and 440, a sweep of 90 from p1. Angles 10 and 280 span 270, so
  // the ends swap: the arc starts at p2 and runs from 280 to 10, again 90.
  if (a0 > a1) a1 += 360.0;
  if (a1 - a0 > 180.0) {
    start = p2;
    const double from = NormalizeAngleDeg(a1);
    const double to = NormalizeAngleDeg(a0);
    a0 = from;
    a1 = to;
  }
  const double arcSweep = NormalizeAngleDeg(a1 - a0);

  Point3d axis;
  NormalizeVector(Point3d{start.x - c.x, start.y - c.y, start.z - c.z}, &axis);
  Matrix4d quarter;
  MatrixRotateZ(-kHalfPi, &quarter);
  Point3d second;
  TransformPoint(axis, quarter, &second);

  *centre = frame.World(c);
  *startAxis = frame.World(axis);
  *secondAxis = frame.World(second);
  *sweep = arcSweep;
  return 0;
}

int MatchOffsetDirections(const Point3d& p0, const Point3d& p1, double distance, Point3d* v0, Point3d* v1) {
  const Point3d in0 = *v0;
  const Point3d in1 = *v1;
  auto meet = [&](const Point3d& a, const Point3d& b) {
    return PointsDiffer3D(Plus(p0, Scaled(a, distance)), Plus(p1, Scaled(b, distance)), 0.1) == 0;
  };
  const Point3d neg0 = Scaled(in0, -1.0);
  const Point3d neg1 = Scaled(in1, -1.0);
  // The first match wins, so directions that already meet are not flipped. With points at x 0 and
  // 10, distance 5 and both directions (-1,0,0), the ends lie at -5 and 5; negating v0 brings both
  // to 5.
  if (meet(in0, in1)) return 0;
  if (meet(neg0, in1)) {
    *v0 = neg0;
    return 0;
  }
  if (meet(neg0, neg1)) {
    *v0 = neg0;
    *v1 = neg1;
    return 0;
  }
  *v0 = in0;
  *v1 = in1;
  return 0;
}

int GetDuctSizeAllowance(double size, double* allowance) {
  double percent = kDefaultSizeAllowance;
  // A symbol set to 0 counts as missing. With the default, size 200 gives an allowance of 25.
  if (GetDefineSymbol("Dksizea", &percent) != 0 || percent == 0.0) percent = kDefaultSizeAllowance;
  *allowance = percent * size / 100.0;
  return 0;
}

int32_t AddDuctPortLine(const Point3d& inside, const Point3d& port, double size1, double size2, int32_t layer,
                        uint64_t* portId, Index** outChain) {
  constexpr int32_t kPortLineModeNumber = 8;
  Index* line = nullptr;
  int32_t status = CreateLineEntity(inside, port, size1, size2, layer, kPortLineModeNumber, &line);
  if (status != 0) return status;
  status = AssignEntityNumbers(line);
  EntityId id = 0;
  if (status == 0) status = GetEntityId(line, &id);
  if (status != 0) {
    // The line is not in the caller's chain yet, so it must be freed here; *portId and *outChain
    // stay as they were.
    FreeEntityChain(line);
    return status;
  }
  *portId = id;
  LinkEntityChain(outChain, line);
  return 0;
}
