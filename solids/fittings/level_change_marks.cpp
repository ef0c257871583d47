// Level-change marks of S-ducts and beam wraps: measuring the finished duct,
// the step and dip symbols, their placement and the return-air flag.
#include "solids/fittings/level_change_marks.h"

#include <cmath>
#include <initializer_list>

#include "entitygeom/mirror.h"
#include "entitygeom/offset_rotate.h"
#include "geometry/kernel.h"
#include "geometry/plane2d.h"
#include "parts/entity_helpers.h"
#include "parts/part_frames.h"
#include "parts/part_primitives.h"
#include "parts/table_files.h"
#include "solids/fittings/level_marks.h"
#include "store/dictionary.h"
#include "store/domain_records.h"
#include "store/entity_classes.h"
#include "store/primitives.h"
#include "store/store.h"

namespace {

// Bit 24 of a top header's hatch mode word: an insulation shell.
constexpr uint32_t kInsulationShellBit = 0x1000000u;
// Edge modes of side 0 read by the measurements.
constexpr int32_t kEdgePlainBox = 1;
constexpr int32_t kEdgeArcBend = 4;
constexpr int32_t kEdgeOffsetBox = 5;
// The offset bends draw their inner sides (0 and 1) straight, where no bend
// can join their corners; their outer sides keep the arc.
constexpr int kOuterSide = 2;

bool IsArcBend(const SRectangle2& piece) { return piece.l[0] == kEdgeArcBend || piece.l[kOuterSide] == kEdgeArcBend; }

// Points closer than this are one point.
constexpr double kPointTolerance = 0.1;
// The arrow barb of both symbols leaves at 150 degrees.
constexpr double kBarbAngle = 2.6179938783333334;

bool IsShell(const SRectangle2& piece) { return (piece.sur[0] & kInsulationShellBit) != 0; }
// Body pieces carry no line style on their faces; flange collars do.
bool IsBodyPiece(const SRectangle2& piece) { return piece.s[0].head.sty == 0; }

// The side of the mark on which its text stands: to the right of a mark
// that runs leftwards (so that the text reads upright), else to the left.
double TextSideAngle(double b) {
  return b > 90.1 && b <= 270.1 ? NormalizeAngleDeg(b - 90.0) : NormalizeAngleDeg(b + 90.0);
}

Point3d MovedInPlan(const Point3d& p, double angleDeg, double distance) {
  Point3d out;
  PolarOffsetPoint(p, DegToRad(angleDeg), distance, &out);
  return out;
}

// The body face that ends at the plate's centre: the last match before the
// first body piece matched, skipping insulation shells.
int FindFaceAtPlate(Index* duct, const Point3d& plate, SRectangle* face) {
  const int32_t count = CountSubrecords(duct, kKindSrectangle2);
  bool matched = false;
  for (int32_t n = 1; n <= count; ++n) {
    SRectangle2 piece{};
    if (GetSubrecord(duct, kKindSrectangle2, n, &piece) != 0 || IsShell(piece)) continue;
    const SRectangle* hit = nullptr;
    if (GetDistance3D(PointFromArray(piece.s[0].o), plate) <= kPointTolerance) {
      hit = &piece.s[0];
    } else if (GetDistance3D(PointFromArray(piece.s[1].o), plate) <= kPointTolerance) {
      hit = &piece.s[1];
    }
    if (hit == nullptr) continue;
    *face = *hit;
    matched = true;
    if (hit->head.sty == 0) break;
  }
  return matched ? 0 : kStSDuctNoBodyAtPlate;
}

int ReadPlates(Index* duct, SRectangle* plate1, SRectangle* plate2) {
  const DbStatus first = GetSubrecord(duct, kKindSrectangle, 1, plate1);
  if (first != 0) return static_cast<int>(first);
  return static_cast<int>(GetSubrecord(duct, kKindSrectangle, 2, plate2));
}

// Lines between consecutive points, each put in front of *chain.
int BuildMarkLines(const Point3d* points, int count, Index** chain) {
  const int32_t style = MakeStyleCode(3, "solid");
  int status = 0;
  for (int i = 0; i + 1 < count; ++i) {
    Index* line = nullptr;
    status = static_cast<int>(CreateLinePrimitive(points[i], points[i + 1], kClassLine, 0.0, 0.0, 1, style, &line));
    if (status == 0 && line != nullptr) LinkEntityChain(chain, line);
  }
  if (status != 0) {
    FreeChainAt(chain);
    return status;
  }
  return 0;
}

// Turns the symbol lines to the plan angle, puts them at the mark origin and
// adds the value text behind them; null (nothing left over) on failure.
Index* PlaceMark(int dropFlag, bool mirror, Index* duct, const LevelChangeMeasurement& m, bool stepSymbol,
                 bool numbered) {
  int32_t layer = 1;
  if (GetEntityLayer(duct, &layer) != 0) return nullptr;
  Index* lines = nullptr;
  const int built = stepSymbol ? BuildStepMarkLines(m.markLength, m.planDistance, dropFlag, &lines)
                               : BuildDipMarkLines(m.markLength, m.planDistance, dropFlag, &lines);
  if (built != 0) return nullptr;

  // A mark that would run leftwards is turned half round and mirrored, so
  // that it keeps its shape and its text reads upright.
  double c = m.planAngle;
  if (c > 90.1 && c <= 270.1) {
    c = NormalizeAngleDeg(c + 180.0);
    mirror = !mirror;
  }
  for (Index* line = lines; line != nullptr; line = line->next) {
    if (mirror) MirrorEntityX(line, 1);
    RotateEntity(line, 1, DegToRad(c));
    AddOffsetToEntity(line, 1, &m.markOrigin);
    if (SetEntityClass(line, kClassLine) != 0 || SetEntityLayer(line, layer) != 0 ||
        SetEntityMode(line, kLevelMarkMode, kLevelMarkModeNo) != 0) {
      FreeEntityChain(lines);
      return nullptr;
    }
  }
  Index* mark = numbered ? CreateLevelValueText(lines, dropFlag, c, layer, m.levelDifference, m.textPosition)
                         : CreateLevelValueTextUnnumbered(lines, dropFlag, c, layer, m.levelDifference, m.textPosition);
  if (mark == nullptr) FreeEntityChain(lines);
  return mark;
}

}  // namespace

int GetReturnFlag(const Index* source, int* flag) {
  ZflagRecord zflag{};
  const DbStatus read = GetSubrecord(source, kKindZflag, 1, &zflag);
  if (read != 0) return static_cast<int>(read);
  if (zflag.dat[zflag_field::kUsage] != 0) {
    int listed = 0;
    const int status = IsUkaeriNumber(zflag.dat[zflag_field::kUsage], &listed);
    if (status != 0) return status;
    *flag = listed != 0 ? 1 : 0;
    return 0;
  }
  // Service numbers end in 01..25 and 51..75 for supply air; a negative
  // remainder lies outside both.
  const int32_t n = zflag.dat[zflag_field::kOldUsageCode] % 100;
  *flag = (n >= 1 && n <= 25) || (n >= 51 && n <= 75) ? 0 : 1;
  return 0;
}

int MeasureSDuctLevelChange(Index* duct, LevelChangeMeasurement* out) {
  *out = LevelChangeMeasurement{};
  if (duct == nullptr) return 0;
  SRectangle plates[2]{};
  const int read = ReadPlates(duct, &plates[0], &plates[1]);
  if (read != 0) return read;

  Point3d c1 = PointFromArray(plates[0].o);
  Point3d c2 = PointFromArray(plates[1].o);
  const double b = NormalizeAngleDeg(PointAngleDeg(PointFromArray(plates[0].z), Point3d{0.0, 0.0, 0.0}));
  const Point3d q = MovedInPlan(c1, b, 1000.0);
  Point3d g = c2;
  IntersectLines2D(c1, q, c2, &g);
  out->planDistance = Distance2D(c1, g);
  // When plate 2 lies behind plate 1's axis the plates trade roles, so
  // that the mark reads from the plate the axis points away from.
  double turn = std::fabs(NormalizeAngleDeg(PointAngleDeg(g, c1)) - b);
  if (turn > 180.0) turn = 360.0 - turn;
  if (turn > 0.1) SwapPoints(&c1, &c2);

  SRectangle faces[2]{};
  for (int k = 0; k < 2; ++k) {
    const int found = FindFaceAtPlate(duct, k == 0 ? c1 : c2, &faces[k]);
    if (found != 0) return found;
  }

  double f = 0.0;
  const int32_t count = CountSubrecords(duct, kKindSrectangle2);
  for (int32_t n = 1; n <= count; ++n) {
    SRectangle2 piece{};
    if (GetSubrecord(duct, kKindSrectangle2, n, &piece) != 0 || !IsBodyPiece(piece) || IsShell(piece)) continue;
    const int size = piece.l[0] == kEdgeOffsetBox ? 0 : 1;  // widths of an offset box, else heights
    f = std::fmax(f, std::fmax(piece.s[0].r[size], piece.s[1].r[size]));
  }

  MidPoint(c1, c2, &out->markOrigin);
  out->textPosition = MovedInPlan(out->markOrigin, TextSideAngle(b), f / 2.0);
  const double g1 = faces[0].o[2] - faces[0].r[1] / 2.0;
  const double g2 = faces[1].o[2] - faces[1].r[1] / 2.0;
  out->dropFlag = g2 <= g1 ? 1 : 0;
  out->levelDifference = std::fabs(g2 - g1);
  out->planAngle = b;
  out->markLength = f;
  return 0;
}

int MeasureBeamWrapLevelChange(Index* duct, LevelChangeMeasurement* out) {
  *out = LevelChangeMeasurement{};
  if (duct == nullptr) return kStBeamWrapNoEntity;
  SRectangle plates[2]{};
  const int read = ReadPlates(duct, &plates[0], &plates[1]);
  if (read != 0) return read;
  const Point3d c1 = PointFromArray(plates[0].o);
  const Point3d c2 = PointFromArray(plates[1].o);
  MidPoint(c1, c2, &out->markOrigin);
  out->planDistance = Distance2D(c1, c2);
  const double b = NormalizeAngleDeg(VectorAngleDeg(PointFromArray(plates[0].z)));

  // The tallest body face and the plain middle piece (the last one).
  const int32_t count = CountSubrecords(duct, kKindSrectangle2);
  double p = 0.0;
  SRectangle2 middle{};
  bool haveMiddle = false;
  for (int32_t n = 1; n <= count; ++n) {
    SRectangle2 piece{};
    if (GetSubrecord(duct, kKindSrectangle2, n, &piece) != 0 || !IsBodyPiece(piece)) continue;
    p = std::fmax(p, std::fmax(piece.s[0].r[1], piece.s[1].r[1]));
    if (piece.l[0] == kEdgePlainBox) {
      middle = piece;
      haveMiddle = true;
    }
  }
  if (!haveMiddle) return kStBeamWrapNoMiddle;
  out->textPosition = MovedInPlan(out->markOrigin, TextSideAngle(b), p / 2.0);
  out->planAngle = b;
  out->markLength = p;

  // The first arc bend that does not touch the middle piece: its far end
  // gives the level the wrap leaves from.
  const Point3d m0 = PointFromArray(middle.s[0].o);
  const Point3d m1 = PointFromArray(middle.s[1].o);
  for (int32_t n = 1; n <= count; ++n) {
    SRectangle2 piece{};
    if (GetSubrecord(duct, kKindSrectangle2, n, &piece) != 0 || !IsBodyPiece(piece) || !IsArcBend(piece)) continue;
    const Point3d s0 = PointFromArray(piece.s[0].o);
    const Point3d s1 = PointFromArray(piece.s[1].o);
    bool apart = true;
    for (const Point3d& s : {s0, s1})
      for (const Point3d& m : {m0, m1}) apart = apart && PointsDiffer3D(s, m, kPointTolerance) != 0;
    if (!apart) continue;
    const double d1 = GetDistance3D(m0, s0);
    const double d2 = GetDistance3D(m0, s1);
    const Point3d& far = d1 <= d2 ? s1 : s0;
    const double v = m0.z - far.z;
    if (v < 0.0) {
      out->levelDifference = -v;
      out->dropFlag = 1;
    } else {
      out->levelDifference = v;
      out->dropFlag = 0;
    }
    return 0;
  }
  return kStBeamWrapNoBend;
}

int BuildStepMarkLines(double markLength, double planDistance, int dropFlag, Index** chain) {
  const double s = dropFlag == 1 ? 1.0 : -1.0;
  const double a = markLength;
  const double b = planDistance;
  Point3d points[5] = {
      {-b / 3.0, s * a / 6.0, 0.0},
      {-b / 6.0, s * a / 6.0, 0.0},
      {b / 6.0, -s * a / 6.0, 0.0},
      {b / 3.0, -s * a / 6.0, 0.0},
      {},
  };
  PolarOffsetPoint(points[3], kBarbAngle, b / 12.0, &points[4]);
  return BuildMarkLines(points, 5, chain);
}

int BuildDipMarkLines(double markLength, double planDistance, int dropFlag, Index** chain) {
  const double s = dropFlag == 1 ? 1.0 : -1.0;
  const double a = markLength;
  const double b = planDistance;
  Point3d points[7] = {
      {-2.0 * b / 5.0, s * a / 6.0, 0.0},
      {-3.0 * b / 10.0, s * a / 6.0, 0.0},
      {-b / 10.0, -s * a / 6.0, 0.0},
      {b / 10.0, -s * a / 6.0, 0.0},
      {3.0 * b / 10.0, s * a / 6.0, 0.0},
      {2.0 * b / 5.0, s * a / 6.0, 0.0},
      {},
  };
  PolarOffsetPoint(points[5], kBarbAngle, b / 20.0, &points[6]);
  return BuildMarkLines(points, 7, chain);
}

Index* PlaceSDuctLevelChangeMark(int returnFlag, Index* duct) {
  LevelChangeMeasurement m{};
  if (MeasureSDuctLevelChange(duct, &m) != 0 || m.levelDifference == 0.0) return nullptr;
  // A return-air service runs the other way: the word turns round too.
  const bool reversed = returnFlag == 1;
  const int dropFlag = reversed ? (m.dropFlag != 0 ? 0 : 1) : m.dropFlag;
  return PlaceMark(dropFlag, reversed, duct, m, true, true);
}

Index* PlaceBeamWrapLevelChangeMark(int returnFlag, Index* duct) {
  LevelChangeMeasurement m{};
  if (MeasureBeamWrapLevelChange(duct, &m) != 0 || m.levelDifference == 0.0) return nullptr;
  return PlaceMark(m.dropFlag, returnFlag == 1, duct, m, false, false);
}
