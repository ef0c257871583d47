// Mirror in X and the re-orientation of primitives after a reflection.
#include "entitygeom/mirror.h"

#include <utility>

#include "entitygeom/entity_transforms.h"
#include "geometry/kernel.h"
#include "geometry/plane2d.h"
#include "geometry/vector.h"
#include "store/dictionary.h"
#include "store/index.h"
#include "store/primitives.h"
#include "store/store.h"

namespace {

template <typename T>
T& As(void* data) {
  return *static_cast<T*>(data);
}

// -a in degrees, reduced into [0, 360).
double Reflected(double a) {
  // The turn is reduced in radians, the unit NormalizeAngleRad takes; 30 comes out as 330.
  const double r = RadToDeg(NormalizeAngleRad(-DegToRad(a)));
  // An angle a hair below a whole turn may round up to 360 on the way back
  // to degrees; that angle is 0.
  return r >= 360.0 ? 0.0 : r;
}

// The sweep from s to e seen from the other side runs from -e to -s.
void ReverseSweep(double& s, double& e) {
  // Both new ends are computed before either is stored, because each comes from the other's old
  // value. A sweep from 30 to 120 becomes 240 to 330 and still spans 90 degrees.
  const double start = Reflected(e);
  const double end = Reflected(s);
  s = start;
  e = end;
}

void SwapCorners(double a[3], double b[3]) {
  Point3d pa{a[0], a[1], a[2]}, pb{b[0], b[1], b[2]};
  SwapPoints(&pa, &pb);
  a[0] = pa.x, a[1] = pa.y, a[2] = pa.z;
  b[0] = pb.x, b[1] = pb.y, b[2] = pb.z;
}

// SRectangle8 goes through this as well, by way of its base record, so a change here reaches both
// kinds.
void ReorientRectangle2(SRectangle2& b) {
  std::swap(b.l[0], b.l[1]);
  std::swap(b.l[2], b.l[3]);
  std::swap(b.r[0], b.r[1]);
  std::swap(b.r[2], b.r[3]);
}

void ReorientRectangle2Faces(SRectangle2& b) {
  std::swap(b.sur[1], b.sur[3]);
  std::swap(b.hat[1], b.hat[3]);
}

void ReorientSubrecord(SubrecordNode* node) {
  void* data = node->data;
  const int32_t kind = static_cast<int32_t>(node->kind);
  // A record shorter than its kind's size is left as it is, since the casts below would read and
  // write past its end.
  if (!data || node->length < GetSubrecordKindSize(kind)) return;
  switch (kind) {
    case kKindParc:
    // Spirals are edited through PArc too, so both records must keep the rise at the same offset.
    case kKindSpiral: {
      PArc& a = As<PArc>(data);
      // Zero is left alone because negating it would store -0.0, which compares equal but has
      // different bytes.
      if (a.a != 0.0) a.a = -a.a;
      break;
    }
    case kKindSarc: {
      SArc& a = As<SArc>(data);
      ReverseSweep(a.s, a.e);
      break;
    }
    case kKindSfan: {
      SFan& f = As<SFan>(data);
      ReverseSweep(f.s, f.e);
      break;
    }
    case kKindSarc2: {
      SArc2& b = As<SArc2>(data);
      for (SArc& section : b.s) ReverseSweep(section.s, section.e);
      break;
    }
    case kKindSfan2: {
      SFan2& b = As<SFan2>(data);
      for (SFan& section : b.s) ReverseSweep(section.s, section.e);
      std::swap(b.sur[0], b.sur[2]);
      std::swap(b.hat[0], b.hat[2]);
      break;
    }
    case kKindSrectangle2: {
      SRectangle2& b = As<SRectangle2>(data);
      ReorientRectangle2(b);
      ReorientRectangle2Faces(b);
      break;
    }
    case kKindSrectangle8: {
      SRectangle8& b = As<SRectangle8>(data);
      ReorientRectangle2(b.base);
      for (auto& section : b.v) {
        SwapCorners(section[0], section[1]);
        SwapCorners(section[2], section[3]);
      }
      ReorientRectangle2Faces(b.base);
      break;
    }
    default:
      break;
  }
}

}  // namespace

int MirrorEntityX(Index* entity, int32_t mode) {
  Matrix4d m;
  MatrixIdentity(&m);
  m.m[0][0] = -1.0;
  TransformEntity(entity, mode, &m);
  // The status is dropped, so a null entity, which TransformEntity leaves alone, still ends in 0.
  ReorientMirroredPrimitives(entity, mode);
  return 0;
}

// Descends into nested chains but does not follow the given entity's own next link, so its
// siblings stay untouched.
DbStatus ReorientMirroredPrimitives(Index* entity, int32_t mode) {
  if (!entity) return kStReorientMirroredNullEntity;
  for (SubrecordNode* node = entity->firstSubrecord; node; node = node->next) {
    ReorientSubrecord(node);
    Index** slot = nullptr;
    // A non-zero answer or a null slot means this subrecord has no child chain to enter.
    if (GetChildChainSlot(static_cast<int32_t>(node->kind), node->data, &slot) != 0 || !slot) continue;
    for (Index* child = *slot; child; child = child->next) ReorientMirroredPrimitives(child, mode);
  }
  return kDbOk;
}
