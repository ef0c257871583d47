// Offset moves and turns about Z of whole entities.
#include "entitygeom/offset_rotate.h"

#include "entitygeom/entity_transforms.h"
#include "entitygeom/transform.h"
#include "store/index.h"
#include "store/store.h"

namespace {

// Moves point fields by an offset; every other role is passed over.
class PointOffset final : public SubrecordFieldVisitor {
 public:
  // `withZ`: the offset's z is added too (3D move); `sign` +1 adds, -1
  // subtracts.
  PointOffset(const Point3d& offset, bool withZ, int sign) : d_(offset), withZ_(withZ), sign_(sign) {}

  void Point(double p[3]) override {
    PlanePoint(p);
    if (withZ_) p[2] += d_.z;
  }
  void PlanePoint(double p[2]) override {
    if (sign_ < 0) {
      p[0] -= d_.x;
      p[1] -= d_.y;
    } else {
      p[0] += d_.x;
      p[1] += d_.y;
    }
  }
  void Direction(double*) override {}
  void Length(double*) override {}
  void Rise(double*) override {}
  void Text(void*) override {}

 private:
  Point3d d_;
  bool withZ_;
  int sign_;
};

void OffsetEntity(Index* entity, int32_t mode, PointOffset& move) {
  for (SubrecordNode* node = entity->firstSubrecord; node; node = node->next) {
    VisitSubrecordFields(node, mode, move);
    Index** slot = nullptr;
    if (GetChildChainSlot(static_cast<int32_t>(node->kind), node->data, &slot) != 0 || !slot) continue;
    for (Index* child = *slot; child; child = child->next) OffsetEntity(child, mode, move);
  }
}

int Offset(Index* entity, int32_t mode, const Point3d* offset, bool withZ, int sign) {
  if (!entity || !offset) return 0;
  PointOffset move(*offset, withZ, sign);
  OffsetEntity(entity, mode, move);
  return 0;
}

}  // namespace

int AddOffsetToEntity(Index* entity, int32_t mode, const Point3d* offset) {
  return Offset(entity, mode, offset, true, 1);
}

int AddOffset2DToEntity(Index* entity, int32_t mode, const Point3d* offset) {
  return Offset(entity, mode, offset, false, 1);
}

int SubtractOffset2DFromEntity(Index* entity, int32_t mode, const Point3d* offset) {
  return Offset(entity, mode, offset, false, -1);
}

int RotateEntity(Index* entity, int32_t mode, double angle) {
  Matrix4d m;
  MatrixIdentity(&m);
  // MatrixRotateZ turns row vectors clockwise: the negated angle gives the
  // counter-clockwise turn.
  if (angle != 0.0) MatrixRotateZ(-angle, &m);
  TransformEntity(entity, mode, &m);
  return 0;
}
