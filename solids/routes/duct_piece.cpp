// One duct piece between two flanges, its reinforcement rings and port
// lines, and the cap of an open route end.
#include "solids/routes/duct_piece.h"

#include <algorithm>
#include <cmath>

#include "geometry/vector.h"
#include "handover/material_classes.h"
#include "parts/duct_flow.h"
#include "parts/entity_helpers.h"
#include "parts/table_files.h"
#include "solids/common/builder_helpers.h"
#include "solids/common/solid_primitives.h"
#include "store/dictionary.h"
#include "store/domain_records.h"
#include "store/entity_classes.h"
#include "store/search.h"
#include "store/store.h"

namespace {

constexpr int32_t kDuctModeNumber = 8;
// The materials whose plain ends carry a flange collar.
constexpr int32_t kRectFlangedMaterial = 101;
constexpr int32_t kRoundFlangedMaterial = 106;
// Rectangular materials whose body is a box; every other is a cylinder.
constexpr int32_t kRectSlipMaterial = 103;
// The round material whose open end gets no cap, and the one that gets a
// disc although it is a duct.
constexpr int32_t kCaplessMaterial = 108;

constexpr double kDefaultFlangeWidth = 30.0;
// Taken off a piece's length before its rings are counted, so that a length a hair over a whole
// number of intervals does not gain a ring.
constexpr double kPieceTolerance = 0.1;
constexpr double kMinRingInterval = 300.0;

Point3d Plus(const Point3d& a, const Point3d& b) { return Point3d{a.x + b.x, a.y + b.y, a.z + b.z}; }
Point3d Minus(const Point3d& a, const Point3d& b) { return Point3d{a.x - b.x, a.y - b.y, a.z - b.z}; }
Point3d Scaled(const Point3d& v, double s) { return Point3d{v.x * s, v.y * s, v.z * s}; }

// True when at least one of the bits is set in the material's class word.
bool HasBits(int32_t code, int bits) { return (CheckMaterial(code, 3) & bits) != 0; }

double DefineSymbolOr(const char* name, double fallback) {
  double value = fallback;
  // The value is set again after a failure, so the fallback holds even if the failed call wrote to
  // it.
  if (GetDefineSymbol(name, &value) != 0) value = fallback;
  return value;
}

// The flange width of a duct end by its larger side; 30 when the look-up
// fails.
double FlangeWidth(int32_t material, int seriesFlag, double a, double b) {
  double width = kDefaultFlangeWidth;
  if (GetDuctFlangeWidth(material, seriesFlag, std::max(a, b), &width) != 0) width = kDefaultFlangeWidth;
  return width;
}

// The flange of one end: a rectangular flange for the rectangular class,
// else a round one.
int AddEndFlange(bool rect, const Point3d& p, const Point3d& q, double a, double b, const Point3d& widthDir,
                 const Point3d& axisDir, int seriesFlag, Index* entity) {
  if (rect) return AddRectFlange(p, q, a, b, widthDir, axisDir, entity);
  return AddRoundFlange(p, q, a, b, widthDir, axisDir, seriesFlag, entity);
}

int AddSolidStyle(Index* entity) {
  const int32_t style = MakeStyleCode(1, "solid");
  return AddSubrecords(entity, kKindStyle, {&style});
}

// The piece entity with its two flanges and its body. The flange codes of
// the block are dropped to 0 where their shape does not fit the material.
int32_t MakePieceBody(const Point3d ends[2], const double a[2], const double b[2], const Point3d widthDirs[2],
                      const Point3d axisDirs[2], int32_t material, int32_t layer, ZflagRecord* codes, Index** piece) {
  *piece = nullptr;
  // The entity stays in this local until every step has worked, so a caller sees either a complete
  // piece or null.
  Index* body = nullptr;
  int32_t status = CreateEntity(kClassDuct, layer, 1, kDuctModeNumber, &body);
  if (status != 0) return status;
  const bool rect = HasBits(material, kMaterialClassRectDuct);
  const bool round = HasBits(material, kMaterialClassRoundDuct);
  const int seriesFlag = codes->dat[zflag_field::kFlangeSeries];
  Point3d inner[2];
  for (int i = 0; i < 2; ++i) {
    // The axis points from end 0 to end 1, so the start flange grows along it and the far one
    // against it.
    const double sign = i == 0 ? 1.0 : -1.0;
    int32_t& code = codes->dat[i];
    const bool codeRound = HasBits(code, kMaterialClassRoundDuct);
    // Writes through to the caller's block. A rectangular material loses only codes of the round
    // class, a round one loses every code outside the round class, and a material of neither class
    // keeps its code.
    if ((codeRound && rect) || (!codeRound && round)) code = 0;
    // The code decides first, and the material only when the code is 0: material 101 with a kept
    // code 103 gets no collar. This must follow the reset above, since a dropped code falls back
    // to the material.
    const bool flanged = code == kRectFlangedMaterial || code == kRoundFlangedMaterial ||
                         (code == 0 && (material == kRectFlangedMaterial || material == kRoundFlangedMaterial));
    // Without a collar the thickness is 0, so both faces of the flange coincide and the body
    // reaches the end itself.
    const double thickness = flanged ? FlangeWidth(material, seriesFlag, a[i], b[i]) : 0.0;
    // The flange lies inside the piece.
    inner[i] = Plus(ends[i], Scaled(axisDirs[i], sign * thickness));
    status = AddEndFlange(rect, ends[i], inner[i], a[i], b[i], widthDirs[i], axisDirs[i], seriesFlag, body);
    if (status != 0) break;
  }
  if (status == 0) {
    const HatchRecord noHatch{0, 0, 0};
    // The body spans the inner faces: a piece 1820 long with two collars of 30 gets a body of
    // 1760. The box is chosen by material number, while the flanges above follow the class bit.
    if (material == kRectFlangedMaterial || material == kRectSlipMaterial) {
      status = AddBoxSolid(inner, a, b, widthDirs, axisDirs, noHatch, 1, body);
    } else {
      const double r1[2] = {a[0] / 2.0, a[1] / 2.0};
      const double r2[2] = {b[0] / 2.0, b[1] / 2.0};
      status = AddCylinderSolid(inner, r1, r2, widthDirs, axisDirs, 1, 0.0, noHatch, body);
    }
  }
  if (status == 0) status = AddSolidStyle(body);
  // One clean-up serves the flanges, the body and the style. The entity is in no chain yet, so it
  // is freed here.
  if (status != 0) {
    FreeEntity(body);
    return status;
  }
  *piece = body;
  return 0;
}

// The reinforcement rings of a piece of length `length`, each put in front
// of *chain.
int32_t AddRings(const Point3d ends[2], const double a[2], const double b[2], const Point3d widthDirs[2],
                 const Point3d axisDirs[2], int32_t material, int32_t layer, const ZflagRecord& codes, double length,
                 Index** chain) {
  const bool rect = HasBits(material, kMaterialClassRectDuct);
  if (DefineSymbolOr("DCrfauto", 0.0) != 1.0) return 0;
  const double threshold = rect ? DefineSymbolOr("DCrfsize", 750.0) : DefineSymbolOr("DCenrfsize", 450.0);
  double interval = rect ? DefineSymbolOr("DCrfintm", 910.0) : DefineSymbolOr("DCenrfintm", 910.0);
  // The negated comparison sends a NaN to the minimum as well, and the minimum keeps the division
  // below away from zero.
  if (!(interval >= kMinRingInterval)) interval = kMinRingInterval;
  const double side = 1.0 - 2.0 * DefineSymbolOr("DCrfdir", 0.0);

  // Only a piece whose start section reaches the threshold gets rings.
  if (!(a[0] >= threshold || b[0] >= threshold)) return 0;
  // The interval is an upper limit for the spacing. With 910, a length of 1820 gives ceil(1819.9 /
  // 910) = 2 parts and one ring in the middle; 2000 gives 3 parts and rings at about 667 and 1333;
  // 910 gives 1 part and no ring.
  const double count = std::ceil((length - kPieceTolerance) / interval);
  // Tested as a double, because converting an oversized value to int is undefined; a NaN is
  // refused too.
  if (!(count <= kMaxDuctPieceRings)) return kDuctPieceTooManyRings;
  const int n = static_cast<int>(count);
  if (n <= 1) return 0;

  const int seriesFlag = codes.dat[zflag_field::kFlangeSeries];
  double thickness[2];
  for (int i = 0; i < 2; ++i) thickness[i] = FlangeWidth(material, seriesFlag, a[i], b[i]);
  // A return service lays its rings from the far end's side.
  int found = 0;
  if (IsUkaeriNumber(codes.dat[zflag_field::kUsage], &found) != 0) found = 0;
  // k picks the end whose sizes, directions and flange width the rings take; the marks themselves
  // do not move.
  const int k = found != 0 ? 1 : 0;
  const double sk = k == 0 ? 1.0 : -1.0;

  const Point3d span = Minus(ends[1], ends[0]);
  for (int j = 1; j < n; ++j) {
    const Point3d mark = Plus(ends[0], Scaled(span, static_cast<double>(j) / n));
    // The ring is centred on its mark: with a thickness of 30 and a DCrfdir of 0 or 1, r0 lies 15
    // to one side and r1 15 to the other. The signs of sk and side choose which side r0 takes.
    const double half = thickness[k] * 0.5 * sk * side;
    const Point3d r0 = Minus(mark, Scaled(axisDirs[k], half));
    const Point3d r1 = Plus(r0, Scaled(axisDirs[k], sk * thickness[k] * side));
    Index* ring = nullptr;
    int32_t status = CreateEntity(kClassDuct, layer, 1, kDuctModeNumber, &ring);
    if (status != 0) return status;
    status = AddEndFlange(rect, r0, r1, a[k], b[k], widthDirs[k], axisDirs[k], seriesFlag, ring);
    if (status == 0) status = AddSolidStyle(ring);
    const double zero = 0.0;
    if (status == 0) status = AddSubrecords(ring, kKindReal, {&zero});
    if (status != 0) {
      // Only the unfinished ring is freed; rings already linked belong to the caller through
      // *chain.
      FreeEntity(ring);
      return status;
    }
    LinkEntityChain(chain, ring);
  }
  return 0;
}

}  // namespace

int32_t BuildDuctPiece(const Point3d ends[2], const double firstSizes[2], const double secondSizes[2],
                       const Point3d widthDirs[2], const Point3d axisDirs[2], int32_t material, int32_t layer,
                       ZflagRecord* codes, Index** chain) {
  Index* piece = nullptr;
  // The body comes first, so that its failure leaves *chain untouched.
  int32_t status = MakePieceBody(ends, firstSizes, secondSizes, widthDirs, axisDirs, material, layer, codes, &piece);
  if (status != 0) return status;
  LinkEntityChain(chain, piece);
  const double length = GetDistance3D(ends[0], ends[1]);
  status = AddRings(ends, firstSizes, secondSizes, widthDirs, axisDirs, material, layer, *codes, length, chain);
  if (status != 0) return status;
  for (int i = 0; i < 2; ++i) {
    const double sign = i == 0 ? 1.0 : -1.0;
    // The line runs from the inside to the end face, so its end point marks the face, which is how
    // GetRunEndsFromPorts reads a port line.
    const Point3d inside = Plus(ends[i], Scaled(axisDirs[i], sign * kDuctPortLineLength));
    Index* port = nullptr;
    status = CreateLineEntity(inside, ends[i], firstSizes[i], secondSizes[i], layer, kDuctModeNumber, &port);
    if (status != 0) return status;
    // Each link goes to the front, so the port line of end 1 finishes as the head, whose id
    // PlaceDuctRunPieces names in the route.
    LinkEntityChain(chain, port);
  }
  return 0;
}

int32_t BuildDuctOpenEnd(Index* route, const Point3d& point, const Point3d& widthDir, const Point3d& axisDir,
                         double size1, double size2, Index** cap) {
  *cap = nullptr;
  JktypeRecord jk{};
  // All reads from the route come before the entity is made, so their failures have nothing to
  // undo.
  int32_t status = GetSubrecord(route, kKindJktype, 1, &jk);
  if (status != 0) return status;
  const int32_t material = jk.dat[jktype_field::kMaterial];
  if (material == kCaplessMaterial) return 0;
  const int32_t classNo = IsDuctMaterialClass(CheckMaterial(material, 3)) ? kClassDuct : kClassPipe;
  int32_t modeNo = 0;
  GetViewModeNumber(0, material, 0, &modeNo);
  int32_t layer = 0;
  status = GetEntityLayer(route, &layer);
  if (status != 0) return status;
  EntityId routeId = 0;
  status = GetEntityId(route, &routeId);
  if (status != 0) return status;

  Index* entity = nullptr;
  status = CreateEntity(classNo, layer, 1, modeNo, &entity);
  if (status != 0) return status;
  const HatchRecord noHatch{0, 0, 0};
  // The disc takes half of size1 for both radii and ignores size2.
  if (classNo == kClassPipe || material == kRoundFlangedMaterial) {
    status = AddDiscSolid(point, size1 / 2.0, size1 / 2.0, widthDir, axisDir, noHatch, entity);
  } else {
    status = AddPlateSolid(point, size1, size2, widthDir, axisDir, noHatch, entity);
  }
  if (status == 0) status = AddSolidStyle(entity);
  // The numbering has to come before EntityIdOf below, which supplies the id that the route
  // stores.
  if (status == 0) status = AssignEntityNumbers(entity);
  if (status == 0) status = AddSubrecords(entity, kKindIno, {&routeId});
  const int32_t namedBefore = CountSubrecords(route, kKindBziidx);
  if (status == 0) {
    const EntityId capId = EntityIdOf(*entity);
    status = AddSubrecords(route, kKindBziidx, {&capId});
  }
  if (status == 0) status = SetGroupLinks(entity);
  if (status != 0) {
    // Subrecords count from 1: with 2 names before, the third is deleted until 2 are left. A
    // failed delete leaves the loop, which could otherwise run for ever.
    while (CountSubrecords(route, kKindBziidx) > namedBefore) {
      if (DeleteSubrecord(route, kKindBziidx, namedBefore + 1) != 0) break;
    }
    FreeEntity(entity);
    return status;
  }
  *cap = entity;
  return 0;
}
