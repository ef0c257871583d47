#pragma once
// Edits of a whole entity over all its subrecords, descending into the
// child chains nested in its geometric subrecords: moving every coordinate
// by an offset, transforming by a matrix, mirroring in Y, and stamping a
// fill code and fill colour into the surface words of the solids. They work
// on an entity the caller holds (a fresh one or a copy to be committed) and
// never commit. Mode 1 is a 3D (model) entity, whose placement is `loc` and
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

// Stamps the fill code (1..7) and the fill colour (1..299) into every
// surface word of the solid subrecords of the entity (the body's words and
// those of its end sections). A code outside 1..7 clears both; a colour
// outside 1..299 clears the colour. Child chains are not visited.
void SetEntityDrawCodes(Index* entity, int32_t code, int32_t colour);

// The same on one surface word: bits 21-23 the code, bits 5-20 the colour,
// the other bits kept. A null word is ignored.
void SetDrawCodeBits(uint32_t* word, int32_t code, int32_t colour);
