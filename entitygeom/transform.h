#pragma once
// Matrix moves of entity geometry: the per-kind rules that say how each
// field of a subrecord follows a 4x4 transform (row-major, points as row
// vectors, translation in row 3; only the first three columns are read).
//
// A field is mapped by its role:
//   point        p' = p·L + t (L: rows 0-2, columns 0-2; t: row 3)
//   plane point  (x, y, 0)·L + t, x and y kept
//   direction    d' = d·L, renormalised; a direction that collapses to zero
//                is stored as (0, 0, 0)
//   length       times the scale factor s (the X stretch of the matrix, so
//                under a non-uniform scale every length follows X)
// Placement subrecords follow the entity mode: mode 1 moves `loc` and
// `loc2`, mode 0 moves `dloc` and `dloc2`, modes 2 and 3 move neither.
// Texts have rules of their own (sizes by size mode, the angle of flat
// texts on request). Everything is changed in place; nothing is allocated,
// nothing is reported: every call returns 0.
#include <cstdint>

#include "geometry/vector.h"

struct Index;
struct SubrecordNode;

// Option flags of TransformSubrecord.
constexpr int32_t kTransformTurnTextAngle = 1;    // turn the angle of flat texts
constexpr int32_t kTransformKeepScreenTexts = 2;  // keep sizes of size modes 1 and 2

// The entity-level forms of the two options (bits of the mode argument of
// TransformEntity and TransformEntityLinear); child chains never get them.
constexpr int32_t kTransformModeTurnTextAngle = 0x10;
constexpr int32_t kTransformModeKeepScreenTexts = 0x20;

// Maps the geometry of one subrecord by `matrix` with lengths scaled by
// *scale. Kinds without geometry to map (among them `vec`, `ptube`,
// `pspline`, `deptharea` and every kind above 173 such as `brep`) are left
// alone. Nested child chains are not visited (TransformEntity does that).
// A null argument, or a node shorter than its kind's block, changes
// nothing. Returns 0.
int TransformSubrecord(SubrecordNode* subrecord, int32_t mode, int32_t flags, const double* scale,
                       const Matrix4d* matrix);

// Turns, mirrors and scales a whole entity about the origin: the rules of
// TransformSubrecord with the linear part of `matrix` only (the translation
// is never applied) and with the rise of `parc` and `spiral` kept. The mode
// may carry kTransformModeTurnTextAngle and kTransformModeKeepScreenTexts.
// Child chains follow with the plain mode. A null entity or matrix gives 0.
int TransformEntityLinear(Index* entity, int32_t mode, const Matrix4d* matrix);

// Takes the option bits kTransformModeTurnTextAngle and
// kTransformModeKeepScreenTexts out of an entity-level mode and answers them
// as the subrecord flags kTransformTurnTextAngle / kTransformKeepScreenTexts.
int32_t SplitTransformModeFlags(int32_t* mode);

// The fields of a subrecord by the role a matrix move gives them, for
// walks that touch only some roles (the offset moves touch points alone).
class SubrecordFieldVisitor {
 public:
  virtual ~SubrecordFieldVisitor() = default;
  virtual void Point(double p[3]) = 0;
  virtual void PlanePoint(double p[2]) = 0;
  virtual void Direction(double d[3]) = 0;
  virtual void Length(double* value) = 0;
  // The rise (signed third length) of `parc` and `spiral`.
  virtual void Rise(double* value) = 0;
  // The sizes and orientation of a `ptext`, after its insertion point was
  // given to Point. `block` is the text's block.
  virtual void Text(void* block) = 0;
};

// Gives each field of the subrecord to the visitor, in record order
// (section A before section B). `mode` selects the placement kinds as
// above. Kinds without such fields, a null node and a node shorter than its
// kind's block give nothing.
void VisitSubrecordFields(SubrecordNode* subrecord, int32_t mode, SubrecordFieldVisitor& visitor);
