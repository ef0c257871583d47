#include "entitygeom/primitive_style.h"

#include <cstring>

#include "document/database.h"
#include "store/primitives.h"

bool IsStyledPrimitiveKind(int32_t kind) {
  return (kind >= 122 && kind <= 126) || kind == 131 || kind == 132 || kind == 135 || kind == 138 ||
         (kind >= 140 && kind <= 154) || kind == 157 || (kind >= 160 && kind <= 164) || kind == 184;
}

DbStatus GetPrimitiveStyle(int32_t kind, const void* data, int* flags, int* color, int* lineType,
                           int* lineWidth) {
  if (!data) return kStPrimitiveStyleNoData;
  if (!IsStyledPrimitiveKind(kind)) return kStPrimitiveStyleNotPrimitive;
  // Every styled kind begins with the same head: flag byte, a pad byte, the
  // 16-bit colour and the 16-bit style word (store/primitives.h). The block
  // may lie anywhere in a node, so the words are copied out, not cast.
  const auto* bytes = static_cast<const unsigned char*>(data);
  uint16_t col = 0;
  uint16_t sty = 0;
  std::memcpy(&col, bytes + offsetof(PPoint, col), sizeof col);
  std::memcpy(&sty, bytes + offsetof(PPoint, sty), sizeof sty);
  if (flags) *flags = bytes[0];
  if (color) *color = col;
  if (lineType) *lineType = sty & 0xFF;
  if (lineWidth) *lineWidth = (sty >> 8) & 0xFF;
  return kDbOk;
}

namespace {

// One triangle of a part's shape: three vertex positions in the part's own
// coordinates.
struct PartShapeTriangle {
  Point3d v[3];
};

// The triangles of the part named by the `brep` (its code and data-file
// number), from the drawing's part shape store. That store does not exist
// yet, so no part has a shape: false.
bool LoadPartShape(const Database& /*db*/, const Brep& /*brep*/, std::vector<PartShapeTriangle>* /*shape*/) {
  return false;
}

Point3d Place(const Point3d& p, const double m[4][4]) {
  return {p.x * m[0][0] + p.y * m[1][0] + p.z * m[2][0] + m[3][0],
          p.x * m[0][1] + p.y * m[1][1] + p.z * m[2][1] + m[3][1],
          p.x * m[0][2] + p.y * m[1][2] + p.z * m[2][2] + m[3][2]};
}

}  // namespace

int GetPartInstanceFaces(const Brep* brep, std::vector<Point3d>* triangles) {
  if (!brep || !triangles) return -1;
  const Database* db = GetCurrentDatabase();
  if (!db) return -1;
  std::vector<PartShapeTriangle> shape;
  if (!LoadPartShape(*db, *brep, &shape)) return -1;
  triangles->reserve(triangles->size() + 3 * shape.size());
  for (const PartShapeTriangle& t : shape) {
    for (const Point3d& v : t.v) triangles->push_back(Place(v, brep->matSet));
  }
  return 0;
}
