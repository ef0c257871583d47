// Region boxes and the entities that carry an equipment's (or a mapped
// conveyance part's) data when there is no part definition to build it
// from: a box or cylinder of the figure's size placed by its frame, a part
// head with name and category, connection ports and outline polylines.
// The region box is the last resort of every equipment figure, so nothing
// here needs a table file: a missing category row only gives the head the
// "unknown" category.
#include "convert/region_boxes.h"

#include <cstring>
#include <string>
#include <vector>

#include "convert/equipment_converter.h"
#include "convert/figure_services.h"
#include "convert/frame_math.h"
#include "convert/new_entities.h"
#include "convert/open_vamo2d.h"
#include "convert/placement_frames.h"
#include "entitygeom/offset_rotate.h"
#include "handover/fpoint_points.h"
#include "parts/conveyance_helpers.h"
#include "parts/geometry_helpers.h"
#include "platform/jtext.h"
#include "platform/mode.h"
#include "platform/text.h"
#include "store/dictionary.h"
#include "store/domain_records.h"
#include "store/entity_classes.h"
#include "store/index.h"
#include "store/primitives.h"
#include "store/store.h"

namespace {

constexpr int kClassOutline = kClassSurface;
constexpr int kClassRegionBox = kClassPart;
constexpr int kClassPort = 79;  // kuti

constexpr uint16_t kRegionBoxesVariantEquipmentHead = 88;
constexpr uint16_t kVariantPartHead = 24;
constexpr uint16_t kVariantOutline = 62;

// Outlines live in mode 1 with mode number 5, like the part drawings.
constexpr int kOutlineMode = 1;
constexpr int kOutlineModeNo = 5;

// Debug runs draw region boxes in a colour and dashed pattern of their own
// and mark the ports, so that they stand out from converted parts.
constexpr int kDebugBoxColor = 7;
constexpr int kDebugBoxPattern = 5;
constexpr int kDebugPortColor = 3;

// Part heads mark their point like the other part head markers.
constexpr uint8_t kPartHeadPointKind = 4;

// Names of part heads are cut to this many EUC-JP bytes.
constexpr size_t kRegionBoxesMaxNameBytes = 50;

// Category of a part head whose category is not known.
constexpr int kUnknownCategory = 99;

// Surface word of an outline polyline: not drawn as an edge (bit 31), `l`
// (bit 30), fill code 3; the colour goes into bits 5-20.
constexpr uint32_t kOutlineSurBase = 0xC0600000u;

// The main part code of a round horizontal part drawn as a cylinder along Y.
constexpr const char* kRoundHorizontalCode = "DSNTKIKI02";

void RegionBoxesPut(double out[3], double x, double y, double z) {
  out[0] = x;
  out[1] = y;
  out[2] = z;
}

double RegionBoxesRounded2(double value) {
  double out = value;
  RoundToDecimals(value, 2, 0, &out);
  return out;
}

Index* AddPoint(Index* entity, const FPoint& at, uint8_t pointKind) {
  PPoint point{};
  point.atr = pointKind;
  RegionBoxesPut(point.p, at.x, at.y, at.z);
  return AddOrFree(entity, kKindPpoint, &point);
}

// The name subrecord (EUC-JP, cut to 50 bytes) of a Shift-JIS text.
Index* AddName(Index* entity, const std::string& sjis) {
  const std::string euc = CutEucText(SjisToEucText(sjis), kRegionBoxesMaxNameBytes);
  return AddOrFree(entity, kKindName, euc.c_str());
}

// A box standing on its bottom face: bottom centre, width along X, depth
// along Y, height up.
SRectangle2 MakeBox(double cx, double cy, double bottom, double width, double depth, double height) {
  SRectangle face{};
  RegionBoxesPut(face.o, cx, cy, bottom);
  RegionBoxesPut(face.x, 1.0, 0.0, 0.0);
  RegionBoxesPut(face.z, 0.0, 0.0, 1.0);
  face.r[0] = width;
  face.r[1] = depth;
  SRectangle2 box{};
  MakeBoxRecord(face, Point3d{0.0, 0.0, height}, &box);
  return box;
}

// A cylinder from the bottom circle's centre to the top circle's centre.
SCircle2 MakeCylinder(const Point3d& bottom, const Point3d& top, const Point3d& axis, const Point3d& normal,
                      double radius) {
  SCircle2 cylinder{};
  for (int i = 0; i < 2; ++i) {
    const Point3d& o = i == 0 ? bottom : top;
    RegionBoxesPut(cylinder.s[i].o, o.x, o.y, o.z);
    RegionBoxesPut(cylinder.s[i].x, axis.x, axis.y, axis.z);
    RegionBoxesPut(cylinder.s[i].z, normal.x, normal.y, normal.z);
    cylinder.s[i].r[0] = radius;
    cylinder.s[i].r[1] = radius;
  }
  cylinder.l = 1;
  return cylinder;
}

const std::string& FirstNonEmpty(std::initializer_list<const std::string*> texts, const std::string& fallback) {
  for (const std::string* text : texts) {
    if (text != nullptr && !text->empty()) return *text;
  }
  return fallback;
}

void RegionBoxesPrepend(Index** head, Index* entity) {
  if (entity == nullptr) return;
  entity->prev = nullptr;
  entity->next = *head;
  if (*head != nullptr) (*head)->prev = entity;
  *head = entity;
}

FPoint FirstPoint(const FPointArray& points) { return points.empty() ? FPoint() : points.front(); }

// A table value cut toward zero; values no int can hold count as 0.
int32_t TruncateToInt(double value) {
  if (!(value > -2147483648.0 && value < 2147483648.0)) return 0;
  return static_cast<int32_t>(value);
}

}  // namespace

int GetPortKindCode(int connectionClass, int subClass, int endFlag) {
  const bool end = endFlag == 2;
  if (connectionClass == 0) return end ? 72 : 71;
  if (connectionClass == 2 || connectionClass == 3) return end ? 122 : 121;
  if (subClass == 21) return end ? 58 : 87;
  return 0;
}

std::string CutEucText(const std::string& euc, size_t maxBytes) {
  size_t kept = 0;
  for (size_t i = 0; i < euc.size();) {
    const auto c = static_cast<unsigned char>(euc[i]);
    size_t step = 1;
    if (c == 0x8F) {
      step = 3;
    } else if (c == 0x8E || c >= 0xA1) {
      step = 2;
    }
    if (i + step > euc.size()) break;  // a broken last character is dropped
    if (i + step > maxBytes) break;
    i += step;
    kept = i;
  }
  return euc.substr(0, kept);
}

// ---- Equipment.

Index* EquipmentConverter::BuildEquipmentRegionBox(const EquipmentAttribute* attribute, int layer, int color,
                                                   const RoundBodyAttribute* roundBody) {
  if (attribute == nullptr) return nullptr;
  const FPoint p0 = FirstPoint(attribute->frame);

  double width = 0.0, depth = 0.0, height = 0.0;
  FPoint offset;
  if (roundBody != nullptr) {
    width = depth = roundBody->diameter;
    height = roundBody->height;
  } else {
    width = RegionBoxesRounded2(attribute->length);
    depth = RegionBoxesRounded2(attribute->width);
    height = RegionBoxesRounded2(attribute->height);
    offset = attribute->boxOffset;
    double sx = 1.0, sy = 1.0, sz = 1.0;
    if (GetFrameScale(attribute->frame, &sx, &sy, &sz) != 0) {
      width *= sx;
      offset.x *= sx;
      depth *= sy;
      offset.y *= sy;
      height *= sz;
      offset.z *= sz;
    }
  }

  const bool debug = IsDebugMode() != 0;
  Index* box =
      CreateEntityWithStyle(kClassRegionBox, layer, debug ? kDebugBoxColor : color, debug ? kDebugBoxPattern : 0, 0);
  if (box != nullptr) {
    if (roundBody != nullptr) {
      const SCircle2 cylinder = MakeCylinder(Point3d{0.0, 0.0, 0.0}, Point3d{0.0, 0.0, height}, Point3d{1.0, 0.0, 0.0},
                                             Point3d{0.0, 0.0, 1.0}, width / 2.0);
      box = AddOrFree(box, kKindScircle2, &cylinder);
    } else {
      const SRectangle2 solid = MakeBox(offset.x + width / 2.0, offset.y + depth / 2.0, offset.z, width, depth, height);
      box = AddOrFree(box, kKindSrectangle2, &solid);
    }
  }
  if (box == nullptr) {
    AddConversionMessage(JpEn("機器・器具の領域ボックスへの変換に失敗しました",
                              "Failed to convert equipment into existing-region-box figures."));
    return nullptr;
  }

  ApplyEquipmentColor(attribute, box);
  OrientChainToFrame(attribute->frame, box);
  const Point3d move = ToPoint(p0);
  AddOffsetToEntity(box, 1, &move);
  return box;
}

Index* EquipmentConverter::BuildEquipmentPartHead(const EquipmentAttribute* attribute, int layer, int color) {
  if (attribute == nullptr) return nullptr;
  Index* head = CreateEntityWithStyle(kClassPartHead, layer, color, 0, 0);
  head = AddPoint(head, FirstPoint(attribute->frame), kPartHeadPointKind);

  const std::string unknown = JpEn("不明な器具", "Unknown Equipment");
  head = AddName(
      head, FirstNonEmpty({&attribute->name, &attribute->altName1, &attribute->altName2, &attribute->code}, unknown));

  TypeRecord type{};
  int values[3] = {0, 0, 0};
  if (ReadCategoryEntry(attribute->classification, attribute->code, values) == 1) {
    std::memcpy(type.dat, values, sizeof(values));
  } else {
    type.dat[type_field::kGroup] = 0;
    type.dat[type_field::kPartClass] = kUnknownCategory;
    type.dat[type_field::kSetNumber] = 0;
  }
  head = AddOrFree(head, kKindType, &type);
  if (head != nullptr) head->variant = kRegionBoxesVariantEquipmentHead;
  return head;
}

Index* EquipmentConverter::BuildEquipmentPorts(const EquipmentAttribute* attribute, int layer) {
  if (attribute == nullptr) return nullptr;
  const bool debug = IsDebugMode() != 0;
  Index* chain = nullptr;
  for (const EquipmentConnection& connection : attribute->connections) {
    Index* port = CreateEntityWithStyle(kClassPort, layer, debug ? kDebugPortColor : 0, 0, 0);
    port = AddPoint(port, connection.position, 0);
    KutidtRecord record{};
    record.kuti = GetPortKindCode(connection.connectionClass, connection.subClass, connection.endFlag);
    record.kdat[0] = connection.secondValue;
    record.kdat[3] = connection.firstValue;
    port = AddOrFree(port, kKindKutidt, &record);
    RegionBoxesPrepend(&chain, port);
  }
  return chain;
}

Index* EquipmentConverter::BuildEquipmentOutlines(const EquipmentAttribute* attribute, int layer, int* missing) {
  if (attribute == nullptr || attribute->fillMode != 0) return nullptr;
  const uint32_t colorIndex = static_cast<uint32_t>(m_figures.GetColorIndex(attribute->color, false, false));
  Index* chain = nullptr;
  for (const EquipmentOutline& outline : attribute->outlines) {
    // A polyline needs two vertices to show anything.
    if (outline.flag == 0 || outline.points.size() < 2) continue;
    std::vector<SPolylinePoint> vertices(outline.points.size());
    for (size_t i = 0; i < outline.points.size(); ++i) {
      vertices[i] = SPolylinePoint{};
      vertices[i].typ = 1;
      vertices[i].x = outline.points[i].x;
      vertices[i].y = outline.points[i].y;
      vertices[i].z = outline.points[i].z;
    }
    SPolyline polyline{};
    polyline.head.sur = kOutlineSurBase | ((colorIndex & 0xFFFFu) << 5);
    polyline.flg = 1;
    polyline.cnt = static_cast<int32_t>(vertices.size());
    polyline.p = vertices.data();

    Index* entity = nullptr;
    if (CreateEntity(kClassOutline, layer, kOutlineMode, kOutlineModeNo, &entity) == 0 && entity != nullptr) {
      entity->variant = kVariantOutline;
      entity = AddOrFree(entity, kKindSpolyline, &polyline);
    } else {
      entity = nullptr;
    }
    if (entity == nullptr) {
      if (missing != nullptr) ++*missing;
      continue;
    }
    RegionBoxesPrepend(&chain, entity);
  }
  return chain;
}

// ---- Mapped conveyance parts.

Index* EquipmentConverter::BuildPartRegionBox(const ConveyancePartAttribute* attribute, const FPoint& offset,
                                              const FPoint& size, int layer, int color) {
  if (attribute == nullptr) return nullptr;
  const FPoint p0 = FirstPoint(attribute->points);
  const double w = size.x, d = size.y, h = size.z;

  const bool debug = IsDebugMode() != 0;
  Index* box =
      CreateEntityWithStyle(kClassRegionBox, layer, debug ? kDebugBoxColor : color, debug ? kDebugBoxPattern : 0, 0);
  if (box != nullptr) {
    if (attribute->partCode == kRoundHorizontalCode) {
      // A round part lying along its Y direction: the diameter is W, the
      // length D; the height and the offset do not apply.
      const SCircle2 cylinder = MakeCylinder(Point3d{0.0, 0.0, 0.0}, Point3d{0.0, d, 0.0}, Point3d{0.0, 0.0, 1.0},
                                             Point3d{0.0, 1.0, 0.0}, w / 2.0);
      box = AddOrFree(box, kKindScircle2, &cylinder);
    } else {
      const SRectangle2 solid = MakeBox(offset.x + w / 2.0, offset.y + d / 2.0, offset.z, w, d, h);
      box = AddOrFree(box, kKindSrectangle2, &solid);
    }
  }
  if (box == nullptr) {
    AddConversionMessage(JpEn("搬送部材の領域ボックスの作成に失敗しました",
                              "Failed to create existing-region-box figures for duct/pipe parts."));
    return nullptr;
  }

  OrientChainToPartDirections(attribute, box);
  const Point3d move = ToPoint(p0);
  AddOffsetToEntity(box, 1, &move);
  return box;
}

Index* EquipmentConverter::BuildMappedPartHead(const ConveyancePartAttribute* attribute, const double values[26],
                                               int layer, int color) {
  if (attribute == nullptr) return nullptr;
  Index* head = CreateEntityWithStyle(kClassPartHead, layer, color, 0, 0);
  head = AddPoint(head, FirstPoint(attribute->points), kPartHeadPointKind);

  // The unknown-part name has no English form.
  const std::string unknown = Jp("不明な部材");
  head = AddName(head, FirstNonEmpty({&attribute->partName, &attribute->partCode}, unknown));

  // Parameters D, E and F; a part without a category is of the unknown one.
  TypeRecord type{};
  if (values != nullptr) {
    for (int i = 0; i < 3; ++i) type.dat[i] = TruncateToInt(values[3 + i]);
  }
  if (type.dat[type_field::kGroup] == 0 && type.dat[type_field::kPartClass] == 0 &&
      type.dat[type_field::kSetNumber] == 0)
    type.dat[type_field::kPartClass] = kUnknownCategory;
  head = AddOrFree(head, kKindType, &type);
  if (head != nullptr) head->variant = kVariantPartHead;
  return head;
}
