// The drawing helper and the metrics shared by the single-line symbol
// builders.
#include "solids/fittings/single_line_draw.h"

#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <string>

#include "geometry/kernel.h"
#include "geometry/point_ops.h"
#include "geometry/vector.h"
#include "handover/material_classes.h"
#include "parts/entity_helpers.h"
#include "parts/geometry_helpers.h"
#include "parts/part_primitives.h"
#include "parts/table_files.h"
#include "platform/jtext.h"
#include "solids/common/builder_helpers.h"
#include "solids/fittings/single_line_symbols.h"
#include "store/dictionary.h"
#include "store/entity_classes.h"
#include "store/primitives.h"
#include "store/store.h"

namespace {

using namespace pointops;

constexpr int32_t kLabelSheet = 50;
constexpr int32_t kSymbolMaterial = 101;
constexpr uint8_t kRectangleFlags = 1;
// Four class bits, 8 to 11; one of them is enough for IsRectMaterial.
constexpr unsigned kRectClass = 0xF00u;

}  // namespace

// ---- Metrics and checks -------------------------------------------------------------------------------

int ReadAltSymbolMetrics(int pass, AltSymbolMetrics* out) {
  *out = AltSymbolMetrics{};
  double k = 100.0;
  if (GetDefineSymbol("Kscale", &k) != 0) k = 100.0;
  // Only the size of the mark counts; a failing work-number read still
  // leaves the size the mark table gave.
  int32_t markModeNo = 0;
  double m = 0.0;
  GetSymbolModeNumber(kAltSymbolMark, &markModeNo, &m);
  out->k = k;
  out->m = m;
  // Half the mark size m at scale k: k = 100 and m = 3 give 150. The next line looks up t by this
  // s, so the order matters.
  out->s = k * m * 0.5;
  GetDuctSizeAllowance(out->s, &out->t);
  out->thick = MakeStyleCode(1, "solid");
  out->thin = MakeStyleCode(4, "solid");
  out->pen2 = MakeStyleCode(2, "solid");
  // `pass` affects only this mode number; the other metrics do not depend on it.
  GetViewModeNumber(pass, kSymbolMaterial, 1, &out->modeNo);
  return 0;
}

// `*entity` stays null unless every step succeeded; on success the new entity is the caller's to
// link or free. Z is fixed to world up, so a caller turns the rectangle through `axis` alone.
int32_t CreateRectangleSymbol(const Point3d& centre, double width, double height, const Point3d& axis, int32_t layer,
                              int32_t modeNo, Index** entity) {
  *entity = nullptr;
  Index* e = nullptr;
  int32_t status = CreateEntity(kClassDuct, layer, 1, modeNo, &e);
  if (status != 0) return status;
  SRectangle rect{};
  rect.head.atr = kRectangleFlags;
  PointToArray(centre, rect.o);
  PointToArray(axis, rect.x);
  PointToArray(Point3d{0.0, 0.0, 1.0}, rect.z);
  rect.r[0] = width;
  rect.r[1] = height;
  status = AddSubrecords(e, kKindSrectangle, {&rect});
  if (status != 0) {
    FreeEntity(e);
    return status;
  }
  *entity = e;
  return 0;
}

// ---- AltSymbolChain -----------------------------------------------------------------------------------

AltSymbolChain::~AltSymbolChain() { FreeEntityChain(chain_); }

// Takes over ownership: what is linked here is freed by Fail or the destructor unless Release
// hands it out first.
void AltSymbolChain::Add(Index* entity) { LinkEntityChain(&chain_, entity); }

// Stroke, Arc and Rectangle add their entity without numbering it, which Number does for the whole
// chain. CentreLine and Label number theirs at once.
int32_t AltSymbolChain::Stroke(const Point3d& a, const Point3d& b, int32_t style) {
  Index* e = nullptr;
  const int32_t status = CreateStyledLineEntity(a, b, layer_, style, 1, modeNo_, &e);
  if (status == 0) Add(e);
  return status;
}

// `half` counts to each side of p: a unit axis and 50 give a stroke 100 long. `pointops::Add` is
// spelled out because the member Add hides it inside the class.
int32_t AltSymbolChain::Tick(const Point3d& p, const Point3d& axis, double half, int32_t style) {
  return Stroke(pointops::Add(p, Scale(axis, half)), Sub(p, Scale(axis, half)), style);
}

int32_t AltSymbolChain::Arc(const Point3d& centre, double radius, const Point3d& startAxis, const Point3d& secondAxis,
                            double sweep, int32_t style) {
  Index* e = nullptr;
  const int32_t status =
      CreateStyledArcEntity(centre, radius, startAxis, secondAxis, 0.0, sweep, layer_, style, 1, modeNo_, &e);
  if (status == 0) Add(e);
  return status;
}

int32_t AltSymbolChain::Fillet(const Point3d& p1, const Point3d& p2, double offset, const Point3d& across1,
                               const Point3d& across2, const Point3d& normal1, const Point3d& normal2, int32_t style) {
  // Working copies, since MatchOffsetDirections takes them by pointer and the caller's vectors are
  // const.
  Point3d v1 = across1;
  Point3d v2 = across2;
  MatchOffsetDirections(p1, p2, offset, &v1, &v2);
  Point3d centre{}, startAxis{}, secondAxis{};
  double sweep = 0.0;
  const int32_t status = ComputeBendArc(p1, p2, v1, v2, normal1, normal2, &centre, &startAxis, &secondAxis, &sweep);
  if (status != 0) return status;
  // The radius is measured from the computed centre to p1, so the arc passes through p1.
  return Arc(centre, GetDistance3D(centre, p1), startAxis, secondAxis, sweep, style);
}

int32_t AltSymbolChain::Rectangle(const Point3d& centre, double width, double height, const Point3d& axis) {
  Index* e = nullptr;
  const int32_t status = CreateRectangleSymbol(centre, width, height, axis, layer_, modeNo_, &e);
  if (status == 0) Add(e);
  return status;
}

// An empty chain counts as success.
int32_t AltSymbolChain::Number() { return chain_ != nullptr ? AssignEntityNumbers(chain_) : 0; }

int32_t AltSymbolChain::CentreLine(const Point3d& from, const Point3d& to, double width, double height, uint64_t* id) {
  Index* e = nullptr;
  int32_t status = CreateLineEntity(from, to, width, height, layer_, modeNo_, &e);
  if (status != 0) return status;
  EntityId made = 0;
  // Numbering comes before the id is read, and the line is linked only after both succeeded; a
  // failure frees it here and leaves the chain as it was. `id` may be null and is written only on
  // success.
  status = AssignEntityNumbers(e);
  if (status == 0) status = GetEntityId(e, &made);
  if (status != 0) {
    FreeEntityChain(e);
    return status;
  }
  Add(e);
  if (id != nullptr) *id = made;
  return 0;
}

// `eucText` has to be EUC already, as MessageEuc delivers it. The label takes the fixed label mode
// number, not the chain's `modeNo_`.
int32_t AltSymbolChain::Label(const Point3d& at, const std::string& eucText) {
  Index* e = nullptr;
  int32_t status = CreatePartHeadText(at, kLabelSheet, eucText.c_str(), layer_, kAltLabelModeNumber, &e);
  if (status != 0) return status;
  status = AssignEntityNumbers(e);
  if (status != 0) {
    FreeEntityChain(e);
    return status;
  }
  Add(e);
  return 0;
}

// Hands `status` back so that a caller can free the chain and return in one expression.
int32_t AltSymbolChain::Fail(int32_t status) {
  FreeChainAt(&chain_);
  return status;
}

// The caller owns the returned chain, which is null if nothing was added. Clearing the member
// keeps the destructor from freeing it.
Index* AltSymbolChain::Release() {
  Index* out = chain_;
  chain_ = nullptr;
  return out;
}

// ---- Vector and text helpers --------------------------------------------------------------------------

namespace altdraw {

// Unit direction in plan: (3, 4, 5) becomes (0.6, 0.8, 0). If normalising fails, v comes back as
// passed, z included.
Point3d Flatten(const Point3d& v) {
  Point3d flat{v.x, v.y, 0.0};
  if (NormalizeVector(flat, &flat) != 0) return v;
  return flat;
}

// Without the tolerance test, tiny x and y remainders of a vertical vector would be blown up to a
// full unit direction in plan.
Point3d FlattenUnlessAlongView(const Point3d& v) {
  if (std::fabs(v.x) > kAltDirectionTolerance || std::fabs(v.y) > kAltDirectionTolerance) return Flatten(v);
  return v;
}

Point3d TurnAboutZ(const Point3d& v, double angle) {
  Matrix4d turn;
  MatrixRotateZ(angle, &turn);
  Point3d out{};
  TransformPoint(v, turn, &out);
  return out;
}

// Both lines end at the origin, so their angle is that of the two vectors. The call's status is
// not checked; the result is 0 if it sets nothing.
double AngleBetween(const Point3d& a, const Point3d& b) {
  const Point3d origin{0.0, 0.0, 0.0};
  double angle = 0.0;
  GetAngleBetweenLines(a, origin, b, origin, &angle);
  return angle;
}

double FilletOffset(double phi, double distance) {
  const double u = (180.0 - phi * kPi / 2.0) / 180.0;
  return distance * std::tan(u);
}

std::string MessageEuc(int n) {
  std::string text;
  GetCommandMessage(n, &text);
  return SjisToEucText(text);
}

// The buffer holds 511 characters and the terminator; longer text is cut off. Variadic arguments
// are not converted to suit the format, so %g must be given a double, not an integer.
std::string Format(const char* format, ...) {
  char text[512];
  va_list args;
  va_start(args, format);
  std::vsnprintf(text, sizeof text, format, args);
  va_end(args);
  return text;
}

bool IsRectMaterial(int32_t material) { return (static_cast<unsigned>(CheckMaterial(material, 3)) & kRectClass) != 0; }

}  // namespace altdraw
