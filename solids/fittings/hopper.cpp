// Hopper (kind 3), short duct (kind 5) and canvas (kind 6): the slope pass
// with its length adjustment, flanges, collars and body, level marks, port
// lines and the size label.
#include "solids/fittings/hopper.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "entitygeom/mirror.h"
#include "entitygeom/offset_rotate.h"
#include "geometry/kernel.h"
#include "geometry/plane2d.h"
#include "geometry/space3d.h"
#include "geometry/vector.h"
#include "handover/core_tables.h"
#include "handover/material_classes.h"
#include "parts/duct_flow.h"
#include "parts/entity_helpers.h"
#include "parts/geometry_helpers.h"
#include "parts/part_frames.h"
#include "parts/table_files.h"
#include "platform/jtext.h"
#include "solids/common/fitting_record.h"
#include "solids/common/solid_primitives.h"
#include "solids/fittings/bend_level_mark.h"
#include "solids/fittings/level_change_marks.h"
#include "solids/fittings/level_marks.h"
#include "store/dictionary.h"
#include "store/domain_records.h"
#include "store/entity_classes.h"
#include "store/primitives.h"
#include "store/search.h"
#include "store/store.h"
#include "store/value_records.h"

namespace {

constexpr int32_t kKindShortDuct = 5;
constexpr int32_t kKindCanvas = 6;
constexpr int32_t kSleeveSubType = 1281;
constexpr int32_t kDuctModeNumber = 8;
constexpr int32_t kPortLineModeNumber = 1;
constexpr int32_t kLabelSheet = 50;
constexpr int32_t kLabelModeNumber = 8;
constexpr double kPortLineLength = 500.0;
constexpr double kDefaultFlangeWidth = 30.0;

// Material classes (CheckMaterial mode 3 / mode 0).
constexpr unsigned kRectClass = 0xF00u;
constexpr unsigned kRoundClass = 0xF000u;
constexpr unsigned kPipeClass = 0xFFu;
// The plain flanged material codes of the round and the rectangular class.
constexpr int32_t kRoundFlangedMaterial = 106;
constexpr int32_t kRectFlangedMaterial = 101;

// Messages of the command message table.
constexpr int kMessageCanvas = 30;
constexpr int kMessageShortDuct = 31;
constexpr int kMessageDiameter = 34;
constexpr int kMessageTransition = 330;

// Joint faces.
constexpr uint8_t kJointFaceFlags = 125;
// Bit 30 lies just above the two hatch code bits (28 and 29) that SetSolidLook rewrites, so
// setting a face's look leaves an earlier joint mark in place.
constexpr uint32_t kJointFaceBit = 0x40000000u;
// Insulation shells carry bit 24 in their top header's hatch mode word.
constexpr uint32_t kInsulationShellBit = 0x1000000u;
// Largest distance in 3D at which MeasureLevelChange still takes a face centre and a plate centre
// for the same point.
constexpr double kPointTolerance = 0.1;

Point3d Plus(const Point3d& a, const Point3d& b) { return Point3d{a.x + b.x, a.y + b.y, a.z + b.z}; }
Point3d Scaled(const Point3d& v, double s) { return Point3d{v.x * s, v.y * s, v.z * s}; }
Point3d Negated(const Point3d& v) { return Point3d{-v.x, -v.y, -v.z}; }

bool IsRoundClass(int32_t material) { return (static_cast<unsigned>(CheckMaterial(material, 3)) & kRoundClass) != 0; }
bool IsRectClass(int32_t material) { return (static_cast<unsigned>(CheckMaterial(material, 3)) & kRectClass) != 0; }

// The flange width of an end by its larger side; 30 when nothing is found.
double EndFlangeWidth(int32_t material, int seriesFlag, double size) {
  double width = kDefaultFlangeWidth;
  // The default is set again after a failed look-up, so the result does not depend on what the
  // call may have left in width.
  if (GetDuctFlangeWidth(material, seriesFlag, size, &width) != 0) width = kDefaultFlangeWidth;
  return width;
}

// Whether an end gets its flange: the material that decides (the
// fitting's when fitting and route are of one class, else the route's)
// must be the plain flanged code of its class.
bool FlangeKept(int32_t fittingMaterial, int32_t routeMaterial) {
  // A fitting material outside the round class takes the last return, whatever it is. Examples:
  // fitting 106 on a round route keeps its flange by its own code; fitting 106 on a route that is
  // not round keeps it only if the route's material is 101.
  if (IsRoundClass(fittingMaterial)) {
    return IsRoundClass(routeMaterial) ? fittingMaterial == kRoundFlangedMaterial
                                       : routeMaterial == kRectFlangedMaterial;
  }
  return IsRectClass(routeMaterial) ? fittingMaterial == kRectFlangedMaterial : routeMaterial == kRoundFlangedMaterial;
}

// The two ends of the fitting from its port points: centred on them, or
// reaching out by the length on the side its sign gives.
void PlaceEnds(double length, bool centred, const Point3d& axis, Point3d* start, Point3d* finish) {
  // For uncentred ends exactly one point moves, and the finish ends up ahead of the start along
  // the axis. With both points at 0, length 300 gives 0 and 300, length -300 gives -300 and 0, and
  // a centred 300 gives -150 and 150. The points are changed in place, so a second call on the
  // same points would add the length again.
  if (centred) {
    *start = Plus(*start, Scaled(axis, -length / 2.0));
    *finish = Plus(*finish, Scaled(axis, length / 2.0));
  } else if (length < 0.0) {
    *start = Plus(*start, Scaled(axis, length));
  } else {
    *finish = Plus(*finish, Scaled(axis, length));
  }
}

uint32_t HatchWord(const HatchRecord& hatch) {
  // Angle and pitch are each cut to their low 8 bits before the shift, so a larger or negative
  // value cannot spill into the neighbouring field.
  return (1u << kHatCShift) | ((static_cast<uint32_t>(hatch.angle) & 0xFFu) << kHatAShift) |
         ((static_cast<uint32_t>(hatch.pitch) & 0xFFu) << kHatPShift);
}

// Face style, hatch mode and hatch word of one header, as the box solid
// sets them.
void SetSolidLook(const HatchRecord& hatch, SolidHeader* head) {
  head->hasty = static_cast<uint16_t>(MakeStyleCode(2, "solid"));
  // Only bits 28 and 29 are replaced, by the low two bits of the hatch code: code 2 gives
  // 0x20000000. The other flags in the word, the joint face bit among them, survive, as do the low
  // 12 bits of the hat word below.
  head->sur = (head->sur & ~(0x3u << 28)) | ((static_cast<uint32_t>(hatch.code) & 0x3u) << 28);
  head->hat = (head->hat & 0xFFFu) | HatchWord(hatch);
}

void MarkFace(uint8_t* flags, uint32_t* hatchMode) {
  *flags = kJointFaceFlags;
  *hatchMode |= kJointFaceBit;
}

// Angle and pitch of a hatched fitting from its define symbols.
HatchRecord ReadHatch(int32_t code, const char* angleName, const char* pitchName) {
  // Each value falls back on its own, so a missing pitch does not discard an angle that was found.
  // The casts at the end drop fractions: a pitch of 2.7 is stored as 2.
  double angle = 45.0;
  if (GetDefineSymbol(angleName, &angle) != 0) angle = 45.0;
  double pitch = 2.0;
  if (GetDefineSymbol(pitchName, &pitch) != 0) pitch = 2.0;
  if (pitch < 0.1) pitch = 1.0;
  return HatchRecord{code, static_cast<int32_t>(angle), static_cast<int32_t>(pitch)};
}

// Measures the tilt away from the view's y axis, which is the fitting axis in the slope views. A
// line at 90 degrees has slope 0, one at 120 or 60 has slope 30, and the inner fabs gives a line
// at -60 the same 30.
double Slope(const Point3d& a, const Point3d& b) { return std::fabs(90.0 - std::fabs(PointAngleDeg(b, a))); }

// One collar of an end: a cylinder for a round route, a box for a
// rectangular one, nothing otherwise. *made tells whether a solid exists.
int AddCollar(const Point3d& from, const Point3d& to, double w, double h, int32_t routeMaterial, const Point3d& axisU,
              const Point3d& axisV, const HatchRecord& hatch, Index* entity, int32_t* kind, bool* made) {
  // Both centres get the same section, so a collar is straight. The cylinder takes half sizes and
  // the box full ones. For a route of neither class the result is 0 with *made false and *kind not
  // written, so a caller must test *made before it uses *kind.
  const Point3d centre[2] = {from, to};
  const Point3d us[2] = {axisU, axisU};
  const Point3d vs[2] = {axisV, axisV};
  *made = false;
  if (IsRoundClass(routeMaterial)) {
    const double r1[2] = {w / 2.0, w / 2.0};
    const double r2[2] = {h / 2.0, h / 2.0};
    *kind = kKindScircle2;
    *made = true;
    return AddCylinderSolid(centre, r1, r2, us, vs, 1, 0.0, hatch, entity);
  }
  if (IsRectClass(routeMaterial)) {
    const double s1[2] = {w, w};
    const double s2[2] = {h, h};
    *kind = kKindSrectangle2;
    *made = true;
    return AddBoxSolid(centre, s1, s2, us, vs, hatch, 1, entity);
  }
  return 0;
}

std::string FormatRectSize(double width, double height) {
  char text[128];
  // %g drops trailing zeros and keeps six significant digits, so 400 by 300 gives "400x300" and
  // 450.5 keeps its half.
  std::snprintf(text, sizeof(text), "%gx%g", width, height);
  return text;
}
std::string FormatLength(double length) {
  char text[128];
  std::snprintf(text, sizeof(text), "x%gL", length);
  return text;
}
std::string FormatRound(double size, const std::string& suffix) {
  char text[128];
  std::snprintf(text, sizeof(text), "%g", size);
  return std::string(text) + suffix;
}

std::string Message(int n) {
  std::string text;
  GetCommandMessage(n, &text);
  return text;
}

// Puts the line at the mark origin turned to the plan angle, on the duct's
// layer with the mark's mode; false when a header write fails.
bool PlaceMarkLine(Index* line, bool mirror, double angleDeg, const Point3d& origin, int32_t layer) {
  // The order matters: the mirror and the rotation are made while the line is still in the mark's
  // own coordinates around the origin, and only then is it moved to its place. Moving first would
  // swing the line around the drawing's origin.
  if (mirror) MirrorEntityX(line, 1);
  RotateEntity(line, 1, DegToRad(angleDeg));
  AddOffsetToEntity(line, 1, &origin);
  return SetEntityClass(line, kClassLine) == 0 && SetEntityLayer(line, layer) == 0 &&
         SetEntityMode(line, kLevelMarkMode, kLevelMarkModeNo) == 0;
}

// The built pieces of one fitting, freed together on failure.
struct Built {
  Index* duct = nullptr;  // with its marks behind it until it is linked out
  Index** out = nullptr;
  // Frees both the pieces still held in duct and those already linked to the output, so a chain
  // must never be in both places. There is no destructor: a return that bypasses Fail frees
  // nothing, and out has to be set before the first call.
  int32_t Fail(int32_t status) {
    FreeEntityChain(duct);
    duct = nullptr;
    FreeChainAt(out);
    return status;
  }
};

}  // namespace

void HopperEndCorners(const Point3d& start, const Point3d& finish, double startExtension, double finishExtension,
                      const double widths[2], const double heights[2], const double flanges[2], Point3d startCorners[4],
                      Point3d finishCorners[4]) {
  // Both sections use the same corner order, so index k at the start and k at the finish are the
  // two ends of one long edge of the body. HopperSlopeView and the search for the widest corner
  // depend on this pairing.
  static const double kSigns[4][2] = {{1, -1}, {1, 1}, {-1, 1}, {-1, -1}};
  // The two sections move towards each other. With ends at z 0 and 300, flanges of 30 and
  // extensions of 20, the sloped part runs from 50 to 250.
  const double zs = start.z + flanges[0] + startExtension;
  const double zf = finish.z - flanges[1] - finishExtension;
  for (int k = 0; k < 4; ++k) {
    startCorners[k] = Point3d{start.x + kSigns[k][0] * widths[0] / 2.0, start.y + kSigns[k][1] * heights[0] / 2.0, zs};
    finishCorners[k] =
        Point3d{finish.x + kSigns[k][0] * widths[1] / 2.0, finish.y + kSigns[k][1] * heights[1] / 2.0, zf};
  }
}

double HopperSlopeView(int corner, const Point3d startCorners[4], const Point3d finishCorners[4], Point3d* a,
                       Point3d* b) {
  // An edge can lean in width and in height at once, and each view shows one of these leans
  // against the fitting axis. An edge that shifts 100 in width and 50 in height over 200 of length
  // has slopes of about 26.6 and 14.0 degrees, so the width view is the one returned.
  Matrix4d view1;
  MatrixRotateX(kPi / 2.0, &view1);
  Matrix4d turnY;
  MatrixRotateY(kPi / 2.0, &turnY);
  Matrix4d view2;
  MatrixMultiply(view1, turnY, &view2);

  Point3d a1, b1, a2, b2;
  TransformPoint(startCorners[corner], view1, &a1);
  TransformPoint(finishCorners[corner], view1, &b1);
  TransformPoint(startCorners[corner], view2, &a2);
  TransformPoint(finishCorners[corner], view2, &b2);
  const double slope1 = Slope(a1, b1);
  const double slope2 = Slope(a2, b2);
  if (slope1 > slope2) {
    *a = a1;
    *b = b1;
    return slope1;
  }
  *a = a2;
  *b = b2;
  return slope2;
}

void AdjustHopperLength(double slope, const double widths[2], const double heights[2], const double flanges[2],
                        const Point3d& a, const Point3d& b, int listFlag, FittingWorkRecord* work) {
  const double area0 = widths[0] * heights[0];
  const double area1 = widths[1] * heights[1];
  // Sections of equal area are told apart by width: 400x200 at the start against 200x400 at the
  // finish counts as larger at the start.
  const bool startLarger = area0 > area1 || (area0 == area1 && widths[0] > widths[1]);
  double limit = 0.0;
  if (startLarger) {
    limit = listFlag == 0 ? 30.0 : 15.0;
  } else {
    limit = listFlag == 0 ? 15.0 : 30.0;
  }

  // A straight part shorter than its flange counts as the flange width. That is the same amount by
  // which the caller moved the corners inwards, so adding both parts to the body span gives back
  // the full length.
  const double straight0 = std::max(work->param[hopper_param::kStartStraight], flanges[0]);
  const double straight1 = std::max(work->param[hopper_param::kFinishStraight], flanges[1]);
  Point3d finish = b;
  // The view may turn the axis either way, so the direction from start to finish is taken from the
  // points. Every lengthening then moves the finish away from the start.
  const double away = finish.y >= a.y ? 1.0 : -1.0;
  double x = slope;

  // The whole span, straight parts included, first becomes whole 10 mm.
  const double span = std::fabs(finish.y - a.y) + straight0 + straight1;
  // Example: a body of 205 with straight parts of 30 and 30 spans 265, so the finish moves out by
  // 5 to make 270. A rest within 0.01 of a whole step, such as a span of 269.995, counts as
  // already whole and is left alone.
  const double rounded = 10.0 * std::trunc(span / 10.0);
  const double rest = std::fabs(span - rounded);
  if (rest >= 0.01 && rest <= 9.99) {
    finish.y += away * (rounded + 10.0 - span);
    x = Slope(a, finish);
  }

  // Then the smallest lengthening in 10 mm steps that meets the limit:
  // coarse steps overshoot, are taken back and refined.
  if (x > limit) {
    // The steps go 10000, 1000, 100, 10. Until the last size, a step that meets the limit is
    // undone, so refining starts from a length that is still too steep. Example with a side shift
    // of 100, a body of 210 and a limit of 15: 10000 and 1000 are undone, one step of 100 stays
    // (310, 17.9 degrees), the next is undone, and steps of 10 end at 380 (14.7 degrees), since
    // 370 still gives 15.1.
    int step = 10000;
    for (int guard = 0; guard < 400000; ++guard) {
      finish.y += away * step;
      x = Slope(a, finish);
      if (step != 10) {
        if (x <= limit) {
          finish.y -= away * step;
          step /= 10;
        }
      } else if (x <= limit) {
        break;
      }
    }
  }

  // Both results are written even when nothing had to be lengthened. The length stored is the
  // whole one, straight parts included, as PlaceEnds expects it, and a zero length comes back
  // positive.
  double body = 0.0;
  RoundToDecimals(std::fabs(finish.y - a.y), 2, 0, &body);
  const double length = body + straight0 + straight1;
  double& signedLength = work->param[hopper_param::kLength];
  signedLength = signedLength < 0.0 ? -length : length;
  work->param[hopper_param::kSlope] = x;
}

int MarkJointFaces(bool markStart, bool markFinish, int32_t kind, Index* entity) {
  if (kind != kKindScircle2 && kind != kKindSrectangle2 && kind != kKindSrectcircle) return 0;
  void* data = nullptr;
  // The count serves as the index, so this reaches the solid added last. Call it directly after
  // adding the solid to be marked, because a later one of the same kind would get the marks
  // instead. The flags are set through the data pointer, with no write-back.
  const DbStatus status = GetSubrecordData(entity, kind, CountSubrecords(entity, kind), &data);
  if (status != 0) return static_cast<int>(status);
  SolidHeader* faces[2] = {nullptr, nullptr};
  if (kind == kKindScircle2) {
    auto* solid = static_cast<SCircle2*>(data);
    faces[0] = &solid->s[0].head;
    faces[1] = &solid->s[1].head;
  } else if (kind == kKindSrectangle2) {
    auto* solid = static_cast<SRectangle2*>(data);
    faces[0] = &solid->s[0].head;
    faces[1] = &solid->s[1].head;
  } else {
    auto* solid = static_cast<SRectCircle*>(data);
    // For a transition, face 0 is the rectangle and face 1 the circle, whichever of them stands at
    // the start of the fitting. The caller has to order its two flags to match.
    faces[0] = &solid->r.head;
    faces[1] = &solid->c.head;
  }
  if (markStart) MarkFace(&faces[0]->atr, &faces[0]->sur);
  if (markFinish) MarkFace(&faces[1]->atr, &faces[1]->sur);
  return 0;
}

int BoxCentreAndAngle(const SRectangle2& record, double* angleDeg, Point3d* centre) {
  // The angle is that of face 0's z vector taken as a point seen from the origin: (0, 1, 0) gives
  // 90 degrees.
  MidPoint(PointFromArray(record.s[0].o), PointFromArray(record.s[1].o), centre);
  *angleDeg = NormalizeAngleDeg(PointAngleDeg(PointFromArray(record.s[0].z), Point3d{0.0, 0.0, 0.0}));
  return 0;
}

Index* PlaceLevelFlatMark(int32_t kind, Index* entity) {
  if (kind != kKindSrectangle2 || entity == nullptr) return nullptr;
  // Rectangular collars are boxes too, so the last box is the body only while no further box has
  // been added after it.
  const int32_t count = CountSubrecords(entity, kKindSrectangle2);
  if (count <= 0) return nullptr;
  SRectangle2 box{};
  if (GetSubrecord(entity, kKindSrectangle2, count, &box) != 0) return nullptr;
  double angle = 0.0;
  Point3d centre{};
  BoxCentreAndAngle(box, &angle, &centre);
  const Point3d centres[2] = {PointFromArray(box.s[0].o), PointFromArray(box.s[1].o)};
  const Point3d axes[2] = {PointFromArray(box.s[0].z), PointFromArray(box.s[1].z)};
  const Point3d widthAxes[2] = {PointFromArray(box.s[0].x), PointFromArray(box.s[1].x)};
  const double heights[2] = {box.s[0].r[1], box.s[1].r[1]};
  int code = kLevelCodeNoneLevel;
  if (FlatMarkCode(centres, axes, widthAxes, heights, &code) != 0) return nullptr;
  // Null also covers a box that is flat neither at the top nor at the bottom. The builder uses
  // that answer to go on to the level change mark.
  if (code != kLevelCodeTopFlat && code != kLevelCodeBottomFlat) return nullptr;
  return CreateFlatMarkTextUnnumbered(code == kLevelCodeTopFlat ? kFlatMarkTop : kFlatMarkBottom, centre, angle,
                                      entity);
}

int MeasureLevelChange(Index* entity, LevelChangeMeasurement* out) {
  *out = LevelChangeMeasurement{};
  SRectangle plates[2]{};
  DbStatus status = GetSubrecord(entity, kKindSrectangle, 1, &plates[0]);
  if (status == 0) status = GetSubrecord(entity, kKindSrectangle, 2, &plates[1]);
  if (status != 0) return static_cast<int>(status);

  Point3d c1 = PointFromArray(plates[0].o);
  Point3d c2 = PointFromArray(plates[1].o);
  const double b = NormalizeAngleDeg(PointAngleDeg(PointFromArray(plates[0].z), Point3d{0.0, 0.0, 0.0}));
  Point3d q{};
  // The 1000 only supplies a second point to give the line through c1 its direction; its size is
  // not part of the measurement.
  PolarOffsetPoint(c1, DegToRad(b), 1000.0, &q);
  Point3d g = c2;
  IntersectLines2D(c1, q, c2, &g);
  out->planDistance = Distance2D(c1, g);
  // Compares the direction from c1 to g with the plate's own direction b, folded to 0..180 so that
  // 350 and 10 differ by 20 and not 340. If they disagree by more than 0.1 degrees the plates are
  // swapped, so that the rise or drop is read along b. With b at 90 and g seen at 270, the turn is
  // 180 and the plates change places.
  double turn = std::fabs(NormalizeAngleDeg(PointAngleDeg(g, c1)) - b);
  if (turn > 180.0) turn = 360.0 - turn;
  if (turn > 0.1) std::swap(c1, c2);

  // From each plate through its flange collar to the first body face: a
  // collar (line style on its faces) leads on to its other end.
  const int32_t count = CountSubrecords(entity, kKindSrectangle2);
  SRectangle faces[2]{};
  for (int k = 0; k < 2; ++k) {
    Point3d current = k == 0 ? c1 : c2;
    int32_t last = 0;
    bool matched = false;
    bool body = false;
    // Each pass follows one collar, and the bound on walk ends the search even if pieces lead back
    // to each other. Example: from a plate at 0, a collar from 0 to 30 moves the search point to
    // 30, where the next pass finds the body face.
    for (int32_t walk = 0; walk <= count && !body; ++walk) {
      bool moved = false;
      for (int32_t n = 1; n <= count; ++n) {
        SRectangle2 piece{};
        // The piece just passed is left out, otherwise the search would match its far end and walk
        // straight back through it.
        if (n == last || GetSubrecord(entity, kKindSrectangle2, n, &piece) != 0) continue;
        if ((piece.sur[0] & kInsulationShellBit) != 0) continue;
        int hit = -1;
        if (GetDistance3D(PointFromArray(piece.s[0].o), current) <= kPointTolerance) {
          hit = 0;
        } else if (GetDistance3D(PointFromArray(piece.s[1].o), current) <= kPointTolerance) {
          hit = 1;
        }
        if (hit < 0) continue;
        // Overwritten at each hop, so the face kept is the last one reached. If a collar leads to
        // no further piece, the collar's own face stands and still counts as a match.
        faces[k] = piece.s[hit];
        matched = true;
        last = n;
        if (piece.s[0].head.sty == 0) {
          body = true;
        } else {
          current = PointFromArray(piece.s[1 - hit].o);
          moved = true;
        }
        break;
      }
      if (!moved) break;
    }
    if (!matched) return kStSDuctNoBodyAtPlate;
  }

  const double e1 = faces[0].r[0];
  const double e2 = faces[1].r[0];
  // The mark is as long as the wider face but at most three times the narrower one: widths of 900
  // and 200 give 600, widths of 500 and 400 give 500.
  out->markLength = std::min(std::max(e1, e2), 3.0 * std::min(e1, e2));
  MidPoint(c1, c2, &out->markOrigin);
  // Picks the side of the mark for the text so that opposite directions agree: angles 0 and 180
  // both give 90, and 90 and 270 both give 180. The 0.1 keeps a direction that is a hair over 90
  // or 270 from changing sides.
  const double side = b > 90.1 && b <= 270.1 ? NormalizeAngleDeg(b - 90.0) : NormalizeAngleDeg(b + 90.0);
  PolarOffsetPoint(out->markOrigin, DegToRad(side), out->markLength / 2.0, &out->textPosition);
  // Levels are compared at the lower edges, centre height less half the section height. A centre
  // at 3000 with height 400 gives 2800, one at 3050 with height 300 gives 2900: a rise of 100,
  // although the centres differ by only 50. Equal levels set the drop flag, but
  // PlaceLevelChangeMark draws nothing for them.
  const double g1 = faces[0].o[2] - faces[0].r[1] / 2.0;
  const double g2 = faces[1].o[2] - faces[1].r[1] / 2.0;
  out->dropFlag = g2 <= g1 ? 1 : 0;
  out->levelDifference = std::fabs(g2 - g1);
  out->planAngle = b;
  return 0;
}

Index* PlaceLevelChangeMark(int returnFlag, Index* entity) {
  LevelChangeMeasurement m{};
  if (entity == nullptr || MeasureLevelChange(entity, &m) != 0) return nullptr;
  // The value printed is the one kept: two decimals.
  char text[64];
  std::snprintf(text, sizeof(text), "%.2lf", m.levelDifference);
  const double difference = std::strtod(text, nullptr);
  // The test comes after rounding, so 0.004 becomes 0.00 and gives no mark, while 0.0099 becomes
  // 0.01 and does. Written as a negation, it also turns away a value that is not a number.
  if (!(difference >= 0.01)) return nullptr;

  int dropFlag = m.dropFlag;
  bool mirror = false;
  // The flag is reversed before the lines are built, because BuildStepMarkLines takes it as well
  // as the value text.
  if (returnFlag == 1) {
    dropFlag = dropFlag != 0 ? 0 : 1;
    mirror = true;
  }
  int32_t layer = 1;
  if (GetEntityLayer(entity, &layer) != 0) return nullptr;
  Index* lines = nullptr;
  if (BuildStepMarkLines(m.markLength, m.planDistance, dropFlag, &lines) != 0) return nullptr;

  // A mark that would run leftwards is turned half round and mirrored so
  // that it keeps its shape and its text reads upright.
  double c = m.planAngle;
  if (c > 90.1 && c <= 270.1) {
    c = NormalizeAngleDeg(c + 180.0);
    // Toggled and not set, since a return flag of 1 has already asked for a mirror and the two
    // cancel out. With that flag and a plan angle of 180, the mark is drawn at 0 degrees without
    // mirroring.
    mirror = !mirror;
  }
  for (Index* line = lines; line != nullptr; line = line->next) {
    if (!PlaceMarkLine(line, mirror, c, m.markOrigin, layer)) {
      FreeEntityChain(lines);
      return nullptr;
    }
  }
  Index* mark = CreateLevelValueTextUnnumbered(lines, dropFlag, c, layer, difference, m.textPosition);
  // On success the lines belong to the returned mark; on null they are still held here and have to
  // be freed.
  if (mark == nullptr) FreeEntityChain(lines);
  return mark;
}

// Data runs from the routes to two port points on one axis, through the slope pass that may change
// the length, to the final ends. Flanges, collars and body are then added from the ports inwards,
// with bodyEnd carrying the point reached so far at each end. The work record supplies the input
// and takes back length, slope and entity ids. Until the duct is created an error can simply
// return; after that it has to go through Built::Fail.
int32_t BuildHopperShortDuctCanvas(Index* fitting, FittingWorkRecord* work, Index** outChain) {
  if (outChain == nullptr) return kFittingBadArgument;
  // The old chain is freed before the other arguments are tested, so *outChain must be null or a
  // valid chain on entry, and it is null after a bad argument too.
  FreeEntityChain(*outChain);
  *outChain = nullptr;
  if (fitting == nullptr || work == nullptr) return kFittingBadArgument;

  // 1. What kind of fitting: the short duct and the canvas are hatched and
  // labelled, the hopper is plain.
  const int32_t kind = GetDuctType_Kind(work->ductType);
  HatchRecord hatch{0, 0, 0};
  int labelMessage = 0;
  if (kind == kKindShortDuct) {
    hatch = ReadHatch(1, "DChkat16", "DChpit16");
    labelMessage = kMessageShortDuct;
  } else if (kind == kKindCanvas) {
    hatch = ReadHatch(2, "DChkacan", "DChpican");
    labelMessage = kMessageCanvas;
  }

  // 2-3. Routes and port points. A missing route is stood in for by the
  // other; its slot still receives its port line id.
  const RouteRecord* routeA = &work->routes[kMainRouteSlot];
  const RouteRecord* routeB = &work->routes[kBranchRouteSlot];
  const bool hasA = routeA->routeId != 0;
  const bool hasB = routeB->routeId != 0;
  Point3d s{};
  if (hasA) {
    s = routeA->line2[0];
    if (!hasB) routeB = routeA;
  } else if (hasB) {
    s = routeB->line2[1];
    routeA = routeB;
  } else {
    return kHopperNoRoute;
  }
  Point3d f{};
  double distance = 0.0;
  // f has to be found first, from the unprojected s, because the next call overwrites s with its
  // own projection. With one route standing in for both, the two points fall together and only the
  // length parts them.
  int status = ProjectPointOnLine3D(routeB->line2[0], routeB->line2[1], s, &f, &distance);
  if (status != 0) return status;
  status = ProjectPointOnLine3D(routeA->line2[0], routeA->line2[1], s, &s, &distance);
  if (status != 0) return status;

  const Point3d axis = routeA->direction;                 // D
  const Point3d widthAxis = routeA->widthLine.direction;  // -V: the solids' axis U
  const bool centred = work->param[hopper_param::kCentred] != 0.0;
  const int32_t material[2] = {routeA->material, routeB->material};
  // Working copies: a sleeve widens them in step 8, while the label and the port lines keep the
  // routes' own sizes.
  double w[2] = {routeA->portWidth, routeB->portWidth};
  double h[2] = {routeA->portHeight, routeB->portHeight};

  // 4. The slope pass on the provisional ends.
  JktypeRecord jktype{};
  ZflagRecord zflag{};
  DbStatus read = GetSubrecord(fitting, kKindJktype, 1, &jktype);
  if (read == 0) read = GetSubrecord(fitting, kKindZflag, 1, &zflag);
  if (read != 0) return static_cast<int32_t>(read);
  {
    const int32_t fittingMaterial = jktype.dat[jktype_field::kMaterial];
    const int seriesFlag = zflag.dat[zflag_field::kFlangeSeries];
    // The slope pass works on copies, since it may change the length. s and f must stay on the
    // port points until PlaceEnds moves them once with the final length.
    Point3d es = s;
    Point3d ef = f;
    PlaceEnds(work->param[hopper_param::kLength], centred, axis, &es, &ef);
    double fw[2];
    for (int i = 0; i < 2; ++i) {
      fw[i] = FlangeKept(fittingMaterial, material[i])
                  ? EndFlangeWidth(fittingMaterial, seriesFlag, std::max(w[i], h[i]))
                  : 0.0;
    }
    Matrix4d toLocal, toWorld;
    AxisFrameMatricesZ(Negated(widthAxis), axis, &toLocal, &toWorld);
    TransformPoint(es, toLocal, &es);
    TransformPoint(ef, toLocal, &ef);
    Point3d startCorners[4], finishCorners[4];
    // The extension is the part of the straight length beyond the flange: 50 with a flange of 30
    // leaves 20, while 20 with the same flange leaves 0 and not -10.
    HopperEndCorners(es, ef, std::max(work->param[hopper_param::kStartStraight] - fw[0], 0.0),
                     std::max(work->param[hopper_param::kFinishStraight] - fw[1], 0.0), w, h, fw, startCorners,
                     finishCorners);
    int corner = 0;
    // Starting below zero makes corner 0 the choice even when no corner is shifted. In the local
    // frame the axis is z, so Distance2D sees only the sideways shift, and the widest one belongs
    // to the steepest edge.
    double widest = -1.0;
    for (int k = 0; k < 4; ++k) {
      const double offset = Distance2D(startCorners[k], finishCorners[k]);
      if (offset > widest) {
        widest = offset;
        corner = k;
      }
    }
    Point3d viewA{}, viewB{};
    work->param[hopper_param::kSlope] = HopperSlopeView(corner, startCorners, finishCorners, &viewA, &viewB);
    // Fittings with equal sections keep their length, even when the two ends are out of line. The
    // slope itself has been stored by then in either case.
    if (work->param[hopper_param::kSlopeRule] == 1.0 && (w[0] != w[1] || h[0] != h[1])) {
      int listed = 0;
      status = IsUkaeriNumber(zflag.dat[zflag_field::kUsage], &listed);
      if (status != 0) return status;
      AdjustHopperLength(work->param[hopper_param::kSlope], w, h, fw, viewA, viewB, listed, work);
    }
  }

  // 5. The final ends.
  const double length = work->param[hopper_param::kLength];
  PlaceEnds(length, centred, axis, &s, &f);

  // 6. Checks.
  read = GetSubrecord(fitting, kKindJktype, 1, &jktype);
  if (read == 0) read = GetSubrecord(fitting, kKindZflag, 1, &zflag);
  if (read != 0) return static_cast<int32_t>(read);
  const int32_t partCode = jktype.dat[jktype_field::kPartCode];
  const int32_t fittingMaterial = jktype.dat[jktype_field::kMaterial];
  const int seriesFlag = zflag.dat[zflag_field::kFlangeSeries];
  if ((static_cast<unsigned>(CheckMaterial(partCode, 0)) & kPipeClass) != 0) return kHopperPipePart;
  double fittingFlange = 0.0;
  if (IsKanzai_Duct_Kaku(fittingMaterial, 0) || IsKanzai_Duct_Maru_Enkei(fittingMaterial, 0)) {
    // One width, taken from the largest side of both ends, stands for both flanges here. A width
    // of 30 needs a length of at least 60, and exactly 60 passes.
    fittingFlange = EndFlangeWidth(fittingMaterial, seriesFlag, std::max(std::max(w[0], w[1]), std::max(h[0], h[1])));
  }
  if (2.0 * fittingFlange > std::fabs(length)) return kHopperTooShort;

  // 7. The duct entity.
  int32_t layer = 0;
  read = GetEntityLayer(fitting, &layer);
  if (read != 0) return static_cast<int32_t>(read);
  Built built;
  built.out = outChain;
  read = CreateEntity(kClassDuct, layer, 1, kDuctModeNumber, &built.duct);
  if (read != 0) return built.Fail(static_cast<int32_t>(read));
  Index* duct = built.duct;

  // 8. Flanges (or the widened sleeve ends).
  const Point3d port[2] = {s, f};
  // Points inwards from each port: along the axis at the start, against it at the finish.
  const double sign[2] = {1.0, -1.0};
  Point3d bodyEnd[2];
  double fw[2];
  int roundness = 0;
  const bool sleeve = GetDuctType_SubType(work->ductType) == kSleeveSubType &&
                      (IsRectClass(fittingMaterial) || fittingMaterial == kRoundFlangedMaterial);
  for (int i = 0; i < 2; ++i) {
    fw[i] = EndFlangeWidth(fittingMaterial, seriesFlag, std::max(w[i], h[i]));
    const bool round = IsRoundClass(material[i]);
    // Sums to 0 for two rectangular ends, 1 for a round start only, 2 for a round finish only and
    // 3 for both round. The body and the label choose their form by this number.
    if (round) roundness += i + 1;
    if (sleeve) {
      bodyEnd[i] = port[i];
      // A sleeve gets no flange solid: its section grows by the flange width on every side, so 400
      // with a width of 30 becomes 460, and the body starts at the port itself.
      w[i] += 2.0 * fw[i];
      h[i] += 2.0 * fw[i];
      continue;
    }
    // With the width at zero, bodyEnd stays on the port, and the collar below takes the whole
    // straight length.
    if (!FlangeKept(fittingMaterial, material[i])) fw[i] = 0.0;
    bodyEnd[i] = Plus(port[i], Scaled(axis, sign[i] * fw[i]));
    status = round ? AddRoundFlange(port[i], bodyEnd[i], w[i], h[i], widthAxis, axis, seriesFlag, duct)
                   : AddRectFlange(port[i], bodyEnd[i], w[i], h[i], widthAxis, axis, duct);
    if (status != 0) return built.Fail(status);
  }

  // 9. Straight collars between the flanges and the body.
  bool collar[2] = {false, false};
  const double collarLength[2] = {work->param[hopper_param::kStartStraight] - fw[0],
                                  work->param[hopper_param::kFinishStraight] - fw[1]};
  for (int i = 0; i < 2; ++i) {
    if (!(collarLength[i] > 0.0)) continue;
    const Point3d moved = Plus(bodyEnd[i], Scaled(axis, sign[i] * collarLength[i]));
    // Both collars are built in axis order, from the start side to the finish side. The face that
    // meets the body is therefore face 1 of the start collar and face 0 of the finish collar,
    // which is what the two flags to MarkJointFaces select.
    const Point3d from = i == 0 ? bodyEnd[i] : moved;
    const Point3d to = i == 0 ? moved : bodyEnd[i];
    int32_t collarKind = 0;
    status = AddCollar(from, to, w[i], h[i], material[i], widthAxis, axis, hatch, duct, &collarKind, &collar[i]);
    if (status == 0 && collar[i]) status = MarkJointFaces(i == 1, i == 0, collarKind, duct);
    if (status != 0) return built.Fail(status);
    bodyEnd[i] = moved;
  }

  // 10. The body.
  const Point3d us[2] = {widthAxis, widthAxis};
  const Point3d vs[2] = {axis, axis};
  Index* marks = nullptr;
  if (roundness == 3) {
    const double r1[2] = {w[0] / 2.0, w[1] / 2.0};
    const double r2[2] = {h[0] / 2.0, h[1] / 2.0};
    status = AddCylinderSolid(bodyEnd, r1, r2, us, vs, 1, 0.0, hatch, duct);
    if (status == 0) status = MarkJointFaces(collar[0], collar[1], kKindScircle2, duct);
  } else if (roundness == 1 || roundness == 2) {
    // The transition's first end is its rectangular one.
    const int rect = roundness == 1 ? 1 : 0;
    const int round = 1 - rect;
    const Point3d centre[2] = {bodyEnd[rect], bodyEnd[round]};
    const double s1[2] = {w[rect], w[round] / 2.0};
    const double s2[2] = {h[rect], h[round] / 2.0};
    status = AddSrectcircleSolid(centre, s1, s2, us, vs, duct);
    SRectCircle body{};
    if (status == 0) status = GetSubrecord(duct, kKindSrectcircle, 1, &body);
    if (status == 0) {
      // AddSrectcircleSolid takes no hatch, so the look is set on a copy that is then written
      // back. Marking follows the write-back, as the older copy would otherwise overwrite the
      // marks.
      SetSolidLook(hatch, &body.head);
      SetSolidLook(hatch, &body.r.head);
      SetSolidLook(hatch, &body.c.head);
      status = ReplaceSubrecord(duct, kKindSrectcircle, 1, &body);
    }
    if (status == 0) status = MarkJointFaces(collar[rect], collar[round], kKindSrectcircle, duct);
  } else {
    const double s1[2] = {w[0], w[1]};
    const double s2[2] = {h[0], h[1]};
    status = AddBoxSolid(bodyEnd, s1, s2, us, vs, hatch, 1, duct);
    if (status == 0) status = MarkJointFaces(collar[0], collar[1], kKindSrectangle2, duct);
    if (status == 0 && static_cast<int>(work->param[hopper_param::kLevelMark]) != 0) {
      marks = PlaceLevelFlatMark(kKindSrectangle2, duct);
      // A level change mark is tried only when there is no flat mark. Getting neither is no error
      // and the duct is built without one, but a failed GetReturnFlag ends the build. Marks exist
      // only while status is 0, so the exit below has none to free.
      if (marks == nullptr) {
        int returnFlag = 0;
        status = GetReturnFlag(fitting, &returnFlag);
        if (status == 0) marks = PlaceLevelChangeMark(returnFlag, duct);
      }
    }
  }
  if (status != 0) return built.Fail(status);

  // 11. The duct with its marks behind it, numbered together.
  const StyleRecord style{static_cast<uint32_t>(MakeStyleCode(1, "solid"))};
  read = AddSubrecords(duct, kKindStyle, {&style});
  if (read != 0) {
    // The marks are not yet linked to the duct, so Fail would not reach them.
    FreeEntityChain(marks);
    return built.Fail(static_cast<int32_t>(read));
  }
  // Cleared so that the duct goes in as a single entity. After the link, marks holds the whole
  // chain with the duct at its head, and built.duct takes it over for Fail.
  duct->next = nullptr;
  LinkEntityChain(&marks, duct);
  built.duct = marks;
  read = AssignEntityNumbers(built.duct);
  EntityId ductId = 0;
  if (read == 0) read = GetEntityId(duct, &ductId);
  if (read != 0) return built.Fail(static_cast<int32_t>(read));
  work->mainEntityId = ductId;
  LinkEntityChain(outChain, built.duct);
  // The output chain owns the duct from here on; leaving the pointer set would make a later Fail
  // free it twice.
  built.duct = nullptr;

  // 12. Port lines, start then finish.
  const double labelW[2] = {routeA->size1, routeB->size1};
  const double labelH[2] = {routeA->size2, routeB->size2};
  for (int i = 0; i < 2; ++i) {
    Index* line = nullptr;
    // The line starts 500 inwards along the axis and ends on the port point.
    const Point3d far = Plus(port[i], Scaled(axis, sign[i] * kPortLineLength));
    read = CreateLineEntity(far, port[i], labelW[i], labelH[i], layer, kPortLineModeNumber, &line);
    if (read != 0) return built.Fail(static_cast<int32_t>(read));
    EntityId id = 0;
    read = AssignEntityNumbers(line);
    if (read == 0) read = GetEntityId(line, &id);
    if (read != 0) {
      // A line that is not yet in the output chain has to be freed here; Fail takes care of the
      // rest.
      FreeEntityChain(line);
      return built.Fail(static_cast<int32_t>(read));
    }
    work->routes[i == 0 ? kMainRouteSlot : kBranchRouteSlot].portEntityIds[0] = id;
    LinkEntityChain(outChain, line);
  }

  // 13. The size label of the short duct and the canvas.
  if (kind == kKindShortDuct || kind == kKindCanvas) {
    const std::string diameter = Message(kMessageDiameter);
    std::string text = Message(labelMessage);
    const bool startRound = roundness == 1 || roundness == 3;
    text += startRound ? FormatRound(labelW[0], diameter) : FormatRectSize(labelW[0], labelH[0]);
    // The second size is written when the numbers differ or when the shapes do: a round 300
    // meeting a 300x300 section needs both. A 400x300 to 300x300 fitting of length -200 reads,
    // after its message, "400x300", the transition text, "300x300" and "x200L".
    if (labelW[0] != labelW[1] || labelH[0] != labelH[1] || roundness == 1 || roundness == 2) {
      const bool finishRect = roundness == 0 || roundness == 1;
      text += Message(kMessageTransition);
      text += finishRect ? FormatRectSize(labelW[1], labelH[1]) : FormatRound(labelW[1], diameter);
    }
    text += FormatLength(std::fabs(length));
    Point3d middle{};
    // s and f are the final ends by now, so the label sits at the middle of the fitting, not at
    // the original port point.
    MidPoint(s, f, &middle);
    Index* label = nullptr;
    read = CreatePartHeadText(middle, kLabelSheet, SjisToEucText(text).c_str(), layer, kLabelModeNumber, &label);
    if (read == 0) read = AssignEntityNumbers(label);
    if (read != 0) {
      FreeEntityChain(label);
      return built.Fail(static_cast<int32_t>(read));
    }
    LinkEntityChain(outChain, label);
  }

  // 14.
  read = SetGroupLinks(*outChain);
  if (read != 0) return built.Fail(static_cast<int32_t>(read));
  return 0;
}
