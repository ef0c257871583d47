#pragma once
// The program's snap searches behind the primitive units (PrimitiveSnapper,
// commands/arg_unit.h): each call builds the store's entity record of the
// unit's one-primitive entity, runs the object snaps (commands/
// object_snap.h, commands/intersection_snap.h) on it and frees it. The
// units use it unless a test installs a stand-in.
//
// UI thread only.
#include "commands/arg_unit.h"

struct Index;

class StorePrimitiveSnapper : public PrimitiveSnapper {
 public:
  int SnapCenterPoint(const PrimitiveEntity& entity, int count, const Point3d& pick, Point3d* out) override;
  int SnapEndPoint(const PrimitiveEntity& entity, int count, const Point3d& pick, Point3d* out) override;
  int SnapMidPoint(const PrimitiveEntity& entity, int count, const Point3d& pick, Point3d* out) override;
  int SnapNearestPoint(const PrimitiveEntity& entity, int count, const Point3d& pick, const Point3d& pick2,
                       Point3d* out) override;
  // Each primitive is placed by its view's model-to-sheet matrix (the
  // identity without a view).
  int SnapIntersection(const PrimitiveEntity& a, const ViewRecord* viewA, const PrimitiveEntity& b,
                       const ViewRecord* viewB, int count, const Point3d& pick, Point3d* out) override;
};

// The one the units use by default.
PrimitiveSnapper& ProgramPrimitiveSnapper();

// The entity record of a unit's temporary entity: the entity's number,
// layer, the field after it, class and variant, then its subrecords as the
// store's blocks (a text subrecord's bytes are its `ptext` block followed
// by the text). The caller frees it with FreeEntity; null when the store
// cannot allocate it.
Index* BuildSnapEntity(const PrimitiveEntity& entity);
