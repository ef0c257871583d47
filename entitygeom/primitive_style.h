#pragma once
// Display attributes of a primitive subrecord, and the faces of a placed
// part (`brep`).
#include <cstdint>
#include <vector>

#include "geometry/vector.h"
#include "store/status.h"

struct Brep;

constexpr DbStatus kStPrimitiveStyleNoData = MakeDbStatus(1304, 1);
constexpr DbStatus kStPrimitiveStyleNotPrimitive = MakeDbStatus(1304, 2);

// True for the subrecord kinds that carry the common primitive head (flag
// byte, colour, style word): 122-126, 131, 132, 135, 138, 140-154, 157,
// 160-164 and 184.
bool IsStyledPrimitiveKind(int32_t kind);

// The primitive's flag byte (bit 0: not drawn), its colour number, and the
// low byte (line type) and high byte (line width) of its style word, all
// zero-extended; 0 for a colour, line type or width means "the entity's".
// Returns 0; kStPrimitiveStyleNoData for null data (checked first),
// kStPrimitiveStyleNotPrimitive for any other kind (133 `pspline` among
// them). The outputs are written only on success.
DbStatus GetPrimitiveStyle(int32_t kind, const void* data, int* flags, int* color, int* lineType, int* lineWidth);

// The faces of a placed part in drawing coordinates: every triangle of the
// part's shape (from the part shape source, entitygeom/part_shape_source.h:
// Database::LoadPartText of the current drawing, by the record's part code
// and archive number: "%..." from the shipped archive, any other code from
// the user part folder; shapes stay cached in the drawing) transformed by
// the placement matrix (row vectors, translation in the fourth row),
// appended to `triangles` as three points each, in the shape's order.
// Returns 0 on success (a shape without triangles appends nothing), -1
// when `brep` or `triangles` is null, when no drawing is current, when the
// part's shape cannot be had or memory runs out; nothing is appended then.
int GetPartInstanceFaces(const Brep* brep, std::vector<Point3d>* triangles);

// One face of a placed part in drawing coordinates, with the flag byte of
// each vertex copied unchanged from the part's shape.
struct PartInstanceFace {
  Point3d v[3];
  uint8_t flags[3];
};
// GetPartInstanceFaces with the vertices' flag bytes: the same faces, the
// same results.
int GetPartInstanceFaceRecords(const Brep* brep, std::vector<PartInstanceFace>* faces);
