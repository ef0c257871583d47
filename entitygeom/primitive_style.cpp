#include "entitygeom/primitive_style.h"

#include <cstring>
#include <new>
#include <string>

#include "entitygeom/part_shape_source.h"
#include "store/primitives.h"

bool IsStyledPrimitiveKind(int32_t kind) {
  return (kind >= 122 && kind <= 126) || kind == 131 || kind == 132 || kind == 135 || kind == 138 ||
         (kind >= 140 && kind <= 154) || kind == 157 || (kind >= 160 && kind <= 164) || kind == 184;
}

DbStatus GetPrimitiveStyle(int32_t kind, const void* data, int* flags, int* color, int* lineType, int* lineWidth) {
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

PartShapeSource InstalledPartShapeSource = nullptr;

Point3d Place(const PartShapeVertex& p, const double m[4][4]) {
  return {p.x * m[0][0] + p.y * m[1][0] + p.z * m[2][0] + m[3][0],
          p.x * m[0][1] + p.y * m[1][1] + p.z * m[2][1] + m[3][1],
          p.x * m[0][2] + p.y * m[1][2] + p.z * m[2][2] + m[3][2]};
}

// The triangles of the placed part from the current drawing's part store;
// null when there is no current drawing or the shape cannot be had.
const std::vector<PartShapeTriangle>* PartShapeOf(const Brep& brep) {
  if (!InstalledPartShapeSource) return nullptr;
  // The code comes from a record read from a file: it need not end inside
  // its field.
  const std::string code(brep.code, strnlen(brep.code, sizeof brep.code));
  // The archive number is an unsigned 16-bit field.
  const int archive = static_cast<uint16_t>(brep.fileNo);
  return InstalledPartShapeSource(code, archive);
}

// Appends one entry per triangle made by `make`; on running out of memory
// the list is cut back to what it held and -1 returned.
template <typename T, typename Make>
int AppendFaces(const Brep* brep, std::vector<T>* out, size_t perTriangle, const Make& make) {
  if (!brep || !out) return -1;
  const size_t before = out->size();
  try {
    const std::vector<PartShapeTriangle>* shape = PartShapeOf(*brep);
    if (!shape) return -1;
    out->reserve(before + perTriangle * shape->size());
    for (const PartShapeTriangle& t : *shape) make(t, out);
    return 0;
  } catch (const std::bad_alloc&) {
    out->resize(before);
    return -1;
  }
}

}  // namespace

void SetPartShapeSource(PartShapeSource source) { InstalledPartShapeSource = source; }

PartShapeSource GetPartShapeSource() { return InstalledPartShapeSource; }

int GetPartInstanceFaces(const Brep* brep, std::vector<Point3d>* triangles) {
  return AppendFaces(brep, triangles, 3, [brep](const PartShapeTriangle& t, std::vector<Point3d>* out) {
    for (const PartShapeVertex& v : t.v) out->push_back(Place(v, brep->matSet));
  });
}

int GetPartInstanceFaceRecords(const Brep* brep, std::vector<PartInstanceFace>* faces) {
  const auto make = [brep](const PartShapeTriangle& t, std::vector<PartInstanceFace>* out) {
    PartInstanceFace face{};
    for (int k = 0; k < 3; ++k) {
      face.v[k] = Place(t.v[k], brep->matSet);
      face.flags[k] = t.v[k].flag;
    }
    out->push_back(face);
  };
  return AppendFaces(brep, faces, 1, make);
}
