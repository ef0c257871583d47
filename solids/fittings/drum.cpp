// The drum: flanges, collars, the slanted body and the port lines.
#include "solids/fittings/drum.h"

#include <algorithm>
#include <cmath>

#include "geometry/kernel.h"
#include "geometry/space3d.h"
#include "handover/material_classes.h"
#include "parts/conveyance_helpers.h"
#include "solids/common/fitting_record.h"
#include "solids/common/solid_primitives.h"
#include "solids/fittings/duct_fitting_builders.h"
#include "solids/fittings/inline_fittings.h"
#include "store/dictionary.h"
#include "store/domain_records.h"
#include "store/entity_classes.h"
#include "store/primitives.h"
#include "store/store.h"

using namespace inline_fitting;

namespace {

constexpr unsigned kRectClass = 0xF00u;
constexpr int32_t kFlangelessMaterial = 103;
constexpr uint8_t kJointFaceFlags = 125;
constexpr uint32_t kJointFaceBit = 0x40000000u;
constexpr double kLineUp = 0.1;
constexpr int kSlantEdgeMode = 3;

// One matching bit of the mask is enough.
bool IsRect(int32_t material) { return (static_cast<unsigned>(CheckMaterial(material, 3)) & kRectClass) != 0; }

// Width and height go in whole, because DrumEdgeDirections halves them itself. The drum's axis
// belongs in `v`: that function takes face 0's `z` as its local z axis.
void SetFace(const Point3d& centre, const Point3d& u, const Point3d& v, double w, double h, SCircle* face) {
  PointToArray(centre, face->o);
  PointToArray(u, face->x);
  PointToArray(v, face->z);
  face->r[0] = w;
  face->r[1] = h;
}

// One side of the drum. `value` of each face, `inwardIsSmaller` for the +
// sides; on a side that does not line up the two corners at the inward end
// get unit(across, half length). False when the side lines up.
bool SlantSide(double start, double finish, bool inwardIsSmaller, const Point3d& across, double halfLength,
               const int corners[2], Point3d dirs[2][4]) {
  if (std::fabs(finish - start) < kLineUp) return false;
  const double d = finish - start;
  // The face lying further in has the smaller value on a + side and the larger on a - side. Sides
  // at 200 and 300 on +x make the start face the inward one, and so do -200 and -300 on -x.
  const bool startInward = inwardIsSmaller ? start < finish : start > finish;
  Point3d slant{};
  // Going from 200 to 300 with a half length of 200 gives (100, 0, 200), as a unit about (0.447,
  // 0, 0.894). The sign of d carries the lean, so growing and shrinking drums need no separate
  // case.
  NormalizeVector(Point3d{across.x * d, across.y * d, halfLength}, &slant);
  const int end = startInward ? 0 : 1;
  dirs[end][corners[0]] = slant;
  dirs[end][corners[1]] = slant;
  return true;
}

int32_t AddCollarBox(const Point3d& from, const Point3d& to, double w, double h, const Point3d& u, const Point3d& axis,
                     Index* entity) {
  const Point3d centre[2] = {from, to};
  const double ws[2] = {w, w};
  const double hs[2] = {h, h};
  const Point3d us[2] = {u, u};
  const Point3d vs[2] = {axis, axis};
  return AddBoxSolid(centre, ws, hs, us, vs, HatchRecord{0, 0, 0}, 1, entity);
}

}  // namespace

// Both centres are turned into a frame whose z runs along the drum, so a side comes down to
// comparing one coordinate, centre plus or minus half the size. The corners start out straight
// along z and only a slanted side overwrites its two.
int DrumEdgeDirections(const SCircle& face0, const SCircle& face1, double directions[2][4][3]) {
  const Point3d u = PointFromArray(face0.x);
  const Point3d v = PointFromArray(face0.z);
  Matrix4d toLocal{}, toWorld{};
  AxisFrameMatricesZ(u, v, &toLocal, &toWorld);
  const Point3d c0 = TransformedPoint(PointFromArray(face0.o), toLocal);
  const Point3d c1 = TransformedPoint(PointFromArray(face1.o), toLocal);
  const double w0 = face0.r[0] / 2.0, h0 = face0.r[1] / 2.0;
  const double w1 = face1.r[0] / 2.0, h1 = face1.r[1] / 2.0;
  const double half = (c1.z - c0.z) / 2.0;

  Point3d dirs[2][4];
  for (auto& end : dirs)
    for (Point3d& d : end) d = Point3d{0.0, 0.0, 1.0};
  const Point3d alongX{1.0, 0.0, 0.0};
  const Point3d alongY{0.0, 1.0, 0.0};
  static const int kPlusX[2] = {0, 1};
  static const int kPlusY[2] = {1, 2};
  static const int kMinusX[2] = {2, 3};
  static const int kMinusY[2] = {0, 3};
  // Neighbouring sides share a corner: 1 belongs to +x and +y, 3 to -x and -y. Looking at y only
  // where x lines up keeps the x slant there. Corner 2 is shared by +y and -x, so if both slant at
  // the same end the later -x call decides it.
  bool slanted = SlantSide(c0.x + w0, c1.x + w1, true, alongX, half, kPlusX, dirs);
  if (!slanted) slanted = SlantSide(c0.y + h0, c1.y + h1, true, alongY, half, kPlusY, dirs);
  bool minusSlanted = SlantSide(c0.x - w0, c1.x - w1, false, alongX, half, kMinusX, dirs);
  if (!minusSlanted) minusSlanted = SlantSide(c0.y - h0, c1.y - h1, false, alongY, half, kMinusY, dirs);

  for (int end = 0; end < 2; ++end) {
    for (int k = 0; k < 4; ++k) PointToArray(TransformedDirection(dirs[end][k], toWorld), directions[end][k]);
  }
  return slanted || minusSlanted ? 0 : 1;
}

int MarkDrumJointFaces(bool markStart, bool markFinish, int32_t kind, Index* entity) {
  if (kind != kKindSrectangle2 && kind != kKindSrectangle8) return 0;
  void* data = nullptr;
  // The count serves as the index of the last subrecord, so the marking has to follow directly
  // after the solid it is meant for. The data is changed in place, without a write-back.
  const DbStatus status = GetSubrecordData(entity, kind, CountSubrecords(entity, kind), &data);
  if (status != 0) return static_cast<int>(status);
  // The srectangle8 begins with an srectangle2.
  auto* solid = static_cast<SRectangle2*>(data);
  const bool mark[2] = {markStart, markFinish};
  for (int i = 0; i < 2; ++i) {
    if (!mark[i]) continue;
    // The flags byte is replaced, while the joint bit is added to what the mode word already
    // holds.
    solid->s[i].head.atr = kJointFaceFlags;
    solid->s[i].head.sur |= kJointFaceBit;
  }
  return 0;
}

int32_t BuildDrum(Index* fitting, FittingWorkRecord* work, Index** outChain) {
  if (outChain == nullptr) return kFittingBadArgument;
  *outChain = nullptr;
  if (fitting == nullptr || work == nullptr) return kFittingBadArgument;
  const RouteRecord& main = work->routes[kMainRouteSlot];
  const RouteRecord& other = work->routes[kBranchRouteSlot];
  const Point3d axis = main.direction;
  const double length = work->param[drum_param::kLength];

  // 1-2. Reference and port points; a line without length has no foot.
  Point3d q{};
  double distance = 0.0;
  int32_t status = ProjectPointOnLine3D(main.line2[0], main.line2[1], main.centreLine[0], &q, &distance);
  if (status != 0) return status;
  Point3d a = q;
  Point3d e = Along(q, axis, length);
  if (work->param[drum_param::kCentred] != 0.0) {
    a = Along(q, axis, -length / 2.0);
    e = Along(q, axis, length / 2.0);
  }
  // port[0] is the end that comes first along the axis, whatever the sign: an uncentred length of
  // -600 puts a at q and e 600 before it, and e becomes port[0].
  Point3d port[2] = {length >= 0.0 ? a : e, Point3d{}};
  // The second end is dropped onto the other route's own line, which is how an offset across the
  // axis enters the drum.
  status = ProjectPointOnLine3D(other.line2[0], other.line2[1], length >= 0.0 ? e : a, &port[1], &distance);
  if (status != 0) return status;

  // 3.
  int32_t layer = 0;
  JktypeRecord jktype{};
  DbStatus read = GetEntityLayer(fitting, &layer);
  if (read == 0) read = GetSubrecord(fitting, kKindJktype, 1, &jktype);
  if (read != 0) return static_cast<int32_t>(read);
  BuildChain chain;
  chain.out = outChain;
  // From here on the entity sits in `chain.pending`, so a failure goes through chain.Fail instead
  // of a plain return.
  read = CreateEntity(kClassDuct, layer, 1, kModeNumber, &chain.pending);
  if (read != 0) return chain.Fail(static_cast<int32_t>(read));
  Index* drum = chain.pending;

  // 4. Flanges.
  const Point3d ref = other.refAxis;
  // Both directions point from the port into the drum.
  const Point3d dirs[2] = {axis, Negated(axis)};
  const double w[2] = {main.portWidth, other.portWidth};
  const double h[2] = {main.portHeight, other.portHeight};
  const bool flangeless = jktype.dat[jktype_field::kMaterial] == kFlangelessMaterial;
  double fw[2] = {0.0, 0.0};
  Point3d body[2];
  for (int i = 0; i < 2; ++i) {
    if (!flangeless) fw[i] = RectFlangeWidth(std::max(w[i], h[i]));
    body[i] = Along(port[i], dirs[i], fw[i]);
    status = AddRectFlange(port[i], body[i], w[i], h[i], ref, dirs[i], drum);
    if (status != 0) return chain.Fail(status);
  }

  // 5.
  if (!IsRect(main.material) || !IsRect(other.material)) return chain.Fail(kDrumNotADrum);

  // 6. Straight collars.
  const double collar[2] = {work->param[drum_param::kStartStraight] - fw[0],
                            work->param[drum_param::kFinishStraight] - fw[1]};
  // The parameters count from the port with the flange included: 150 with a flange of 30 leaves a
  // collar of 120. At zero or less there is no collar and the body begins at the flange.
  if (collar[0] > 0.0) {
    const Point3d to = Along(body[0], axis, collar[0]);
    status = AddCollarBox(body[0], to, w[0], h[0], ref, axis, drum);
    // Only the face towards the body is a joint. The box runs along the axis, so that is face 1
    // here and face 0 for the finish collar.
    if (status == 0) status = MarkDrumJointFaces(false, true, kKindSrectangle2, drum);
    if (status != 0) return chain.Fail(status);
    body[0] = to;
  }
  if (collar[1] > 0.0) {
    const Point3d from = Along(body[1], axis, -collar[1]);
    status = AddCollarBox(from, body[1], w[1], h[1], ref, axis, drum);
    if (status == 0) status = MarkDrumJointFaces(true, false, kKindSrectangle2, drum);
    if (status != 0) return chain.Fail(status);
    body[1] = from;
  }

  // 7. The body.
  SRectangle8 solid{};
  Point3d unitRef{};
  NormalizeVector(ref, &unitRef);
  // Both faces get the same two axes, since DrumEdgeDirections reads face 1 with those of face 0,
  // and both must be set before it runs.
  SetFace(body[0], unitRef, axis, w[0], h[0], &solid.base.s[0]);
  SetFace(body[1], unitRef, axis, w[1], h[1], &solid.base.s[1]);
  for (int32_t& mode : solid.base.l) mode = kSlantEdgeMode;
  if (DrumEdgeDirections(solid.base.s[0], solid.base.s[1], solid.v) == 1) return chain.Fail(kDrumNotADrum);
  read = AddSubrecords(drum, kKindSrectangle8, {&solid});
  if (read != 0) return chain.Fail(static_cast<int32_t>(read));
  status = MarkDrumJointFaces(collar[0] > 0.0, collar[1] > 0.0, kKindSrectangle8, drum);
  if (status != 0) return chain.Fail(status);

  // 8.
  status = FinishPending(&chain, &work->mainEntityId);
  if (status != 0) return status;

  // 9. Port lines.
  const int slot[2] = {kMainRouteSlot, kBranchRouteSlot};
  // The lines are laid from port[], not body[], so flanges and collars do not shift them. The
  // start end goes first, which leaves the finish line at the head of the chain.
  for (int i = 0; i < 2; ++i) {
    status = AddPortLine(Along(port[i], dirs[i], kPortLineLength), port[i], w[i], h[i], layer, &chain,
                         &work->routes[slot[i]].portEntityIds[0]);
    if (status != 0) return status;
  }
  return CloseChain(&chain);
}
