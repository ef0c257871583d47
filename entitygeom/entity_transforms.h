#pragma once
// Transforms of a whole entity over all its subrecords, descending into the
// child chains nested in its geometric subrecords: moving every point back
// by an offset, transforming by a matrix, mirroring in Y. They apply the
// per-kind rules of entitygeom/transform.h to every subrecord, work on an
// entity the caller holds (a fresh one or a copy to be committed) and never
// commit. Mode 1 is a 3D (model) entity, whose placement is `loc` and
// `loc2`; mode 0 a 2D (sheet) entity, placed by `dloc` and `dloc2`.
#include <cstdint>

#include "geometry/vector.h"

struct Index;

// Subtracts the offset from every point of the entity (plane points: x and
// y only) and of the entities of its child chains. Returns 0; a null entity
// or offset changes nothing.
int SubtractOffsetFromEntity(Index* entity, int32_t mode, const Point3d* offset);

// Applies the matrix (row vectors) to every subrecord through
// TransformSubrecord with lengths scaled by MatrixScaleFactor(matrix), then
// to the entities of each subrecord's child chain. Bits 0x10 and 0x20 of
// `mode` ask for the text options (turn flat text angles; keep the sizes of
// texts of size mode 1 and 2); they are taken off the mode and not passed
// to child chains. Returns 0; a null entity or matrix changes nothing.
int TransformEntity(Index* entity, int32_t mode, const Matrix4d* matrix);

// Mirrors the entity in the plane y = 0 (TransformEntity with diag(1, -1,
// 1, 1)) and puts its primitives back into their expected orientation
// (ReorientMirroredPrimitives). Returns 0.
int MirrorEntityY(Index* entity, int32_t mode);

// Fills in the slots through which the store reaches these transforms: the
// replay of a journal's "ORIGIN" line (SetJournalOriginMove,
// store/journal.h) moves entities back with SubtractOffsetFromEntity. The
// program calls it once at start-up; calling it again changes nothing.
void InstallEntityTransformHooks();
