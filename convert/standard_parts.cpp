// Standard parts of equipment figures: a part of the drawing's part store
// (placed through the `brep` placement record) or a part of a part
// library, each with a part head that labels it, placed on the equipment's
// frame.
#include "convert/standard_parts.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <new>

#include "convert/equipment_converter.h"
#include "convert/figure_services.h"
#include "convert/frame_math.h"
#include "convert/open_vamo2d.h"
#include "document/database.h"
#include "entitygeom/transform.h"
#include "geometry/vector.h"
#include "handover/fpoint_points.h"
#include "parts/entity_helpers.h"
#include "parts/part_tables.h"
#include "parts/port_table.h"
#include "parts/user_part_library.h"
#include "platform/failure.h"
#include "platform/text.h"
#include "store/dictionary.h"
#include "store/entity_edits.h"
#include "store/primitives.h"
#include "store/store.h"

namespace {

// The class given to the temporary entity that carries the `brep` record into
// Create3DPartFromChain; MakeStoredPart frees that entity, so it does not end up in the returned
// chain.
constexpr int32_t kPartDefinitionClass = 7;  // `partdef`
constexpr uint32_t kWorkEntityNumberWord = 0x81000001u;
constexpr int32_t kPartModeNumber = 5;
constexpr uint16_t kPartHeadVariant = 24;

// Reported when no part came back from the builder or the finished part could not be moved.
// Refused input returns kNoStandardPart without this text.
const char* StandardPartFailedText() {
  return JpEn("機器・器具（規格部材）への変換に失敗しました", "Failed to convert to standard equipment figure.");
}

// CreatePartHeadText and CreatePartByHead are given names in EUC-JP, while the converter's own
// strings are CP932. GetPartSetDai and CreateConnectionPorts are passed the unconverted name, so
// convert per call and not once at the entry.
std::string ToEuc(const std::string& sjis) { return ::ConvertText(sjis, TextCode::Cp932, TextCode::EucJp); }

// The part head of a standard part at the origin, or null.
Index* MakePartHead(int32_t partNumber, const std::string& nameSjis, int layer) {
  const std::string euc = ToEuc(nameSjis);
  Index* head = nullptr;
  if (CreatePartHeadText(Point3d{0.0, 0.0, 0.0}, partNumber, euc.c_str(), layer, kPartModeNumber, &head) != 0 ||
      head == nullptr)
    return nullptr;
  head->variant = kPartHeadVariant;
  return head;
}

// The class-59 part that places the stored part `name` on the frame: the
// placement (scale per axis, mirror, rotation, origin) goes into its
// `brep` record, the scale alone into *scale. Null when the record cannot
// be made; *refused tells that case (no message) from a part that could
// not be built.
Index* MakeStoredPart(const FPointArray& frame, const std::string& name, int layer, Matrix4d* scale, bool* refused) {
  *refused = false;
  // Set before any early return, so the scale is defined on every path. With fewer than four frame
  // points it stays the identity and FinishStoredPart skips the scaling.
  MatrixIdentity(scale);
  // A longer name would not fit the record and would name another part.
  if (name.empty() || name.size() >= kBrepCodeSize) {
    *refused = true;
    return nullptr;
  }
  Brep brep;
  // Clears the whole record, so the unused tail of the code array and fields not set below are
  // zero.
  std::memset(&brep, 0, sizeof brep);
  Matrix4d placement;
  MatrixIdentity(&placement);
  bool mirrored = false;
  if (frame.size() >= 4) {
    BuildPlacementMatrix(frame, false, &placement, scale, &mirrored);
  } else if (!frame.empty()) {
    // Without all four points there are no axes: the part keeps its own
    // orientation and size and stands at the origin point.
    placement.m[3][0] = frame[0].x;
    // Row 3 of the matrix holds the translation: an origin of (100, 200, 0) gives m[3] = {100,
    // 200, 0} while the upper rows stay the identity.
    placement.m[3][1] = frame[0].y;
    placement.m[3][2] = frame[0].z;
  }
  // Copies as many bytes as matSet has, so matSet must keep the element type and layout of
  // Matrix4d::m and must not be larger.
  std::memcpy(brep.matSet, placement.m, sizeof brep.matSet);
  brep.fMirror = mirrored ? 1 : 0;
  // No terminator is copied. The length check above leaves at least one byte of the zeroed array
  // behind the name, and that byte ends it.
  std::memcpy(brep.code, name.data(), name.size());

  Index* work = AllocEntity();
  if (work == nullptr) {
    *refused = true;
    return nullptr;
  }
  work->classNo = kPartDefinitionClass;
  work->flags = kWorkEntityNumberWord;
  if (AddSubrecords(work, kKindBrep, {&brep}) != 0) {
    FreeEntity(work);
    *refused = true;
    return nullptr;
  }
  Index* part = nullptr;
  const int status = Create3DPartFromChain(work, layer, 1, kPartModeNumber, &part);
  // The work entity is only input and is freed before the status is looked at, so success and
  // failure both release it.
  FreeEntity(work);
  if (status != 0) {
    if (part != nullptr) FreeEntityChain(part);
    // *refused is still false here, which is how the callers know to report the failed conversion.
    return nullptr;
  }
  return part;
}

// The comparison is exact, so a factor of 1.0000001 already counts as scaled. Off-diagonal
// elements are not looked at; the matrix is expected to hold a scale alone.
bool HasNonUnitDiagonal(const Matrix4d& m) { return m.m[0][0] != 1.0 || m.m[1][1] != 1.0 || m.m[2][2] != 1.0; }

void TransformChainLinear(Index* chain, const Matrix4d& matrix) {
  for (Index* e = chain; e != nullptr; e = e->next) TransformEntityLinear(e, 1, &matrix);
}

}  // namespace

// ---- Free helpers ------------------------------------------------------------

Index* CreateLibraryPart(int partNumber, const std::string& partName, int layer, int variant) {
  std::string key = ToEuc(partName);
  Index* part = nullptr;
  if (CreatePartByHead(partNumber, &key, variant, &part) != 0 || part == nullptr) {
    if (part != nullptr) FreeEntityChain(part);
    return nullptr;
  }
  Index* solid = nullptr;
  const int status = Create3DPartFromChain(part, layer, 1, kPartModeNumber, &solid);
  // The chain from CreatePartByHead is only the source of the solid and goes in either case. From
  // here on `solid` is what the caller will own.
  FreeEntityChain(part);
  if (status != 0 || solid == nullptr) {
    if (solid != nullptr) FreeEntityChain(solid);
    return nullptr;
  }
  Index* ports = nullptr;
  if (CreateConnectionPorts(partNumber, partName.c_str(), layer, kPartModeNumber, &ports) == 0 && ports != nullptr)
    LinkEntityChain(&solid, ports);
  return solid;
}

bool PaintChainColor(int color, Index* chain) {
  // No colour asked for counts as success, so callers do not mark the part as incomplete because
  // of it.
  if (color <= 0) return true;
  const int32_t value = color;
  for (Index* e = chain; e != nullptr; e = e->next) {
    if (SetSubrecords(e, kKindColor, {&value}) != kDbOk) return false;
  }
  return true;
}

bool SetPartText(Database* db, const std::string& name, const StandardPartAttribute& part) {
  if (db == nullptr || name.empty()) return false;
  try {
    // The triangles are gathered in a local record first. If memory runs out on the way, an entry
    // already stored under the name keeps its old triangles.
    Database::PartRecords records;
    records.records.resize(part.triangles.size());
    for (size_t i = 0; i < part.triangles.size(); ++i) {
      for (int k = 0; k < 3; ++k) {
        const StandardPartVertex& from = part.triangles[i].v[k];
        Database::PartVertex& to = records.records[i].v[k];
        // Clears bytes that the assignments below do not reach, such as padding.
        std::memset(&to, 0, sizeof to);
        to.x = from.position.x;
        to.y = from.position.y;
        to.z = from.position.z;
        for (int j = 0; j < 3; ++j) to.extra[j] = from.extra[j];
        to.flag = static_cast<uint8_t>(from.flag);
      }
    }
    // operator[] makes the entry if there is none. The swap itself cannot fail, and the old
    // triangles are released with the local record.
    db->PartTexts()[name].records.swap(records.records);
    return true;
  } catch (const std::bad_alloc&) {
    return false;
  }
}

// ---- Colours -----------------------------------------------------------------

int EquipmentConverter::GetEquipmentFillColor(const EquipmentAttribute* attribute) const {
  // The fill follows the first and third characters of the code: "S01" gives the ceramic colour,
  // "S02" the other colour, "A0W" the nozzle colour. Any other first letter gives 0, which
  // ApplyEquipmentColor takes as no fill.
  if (attribute == nullptr || attribute->code.empty()) return 0;
  const std::string& c = attribute->code;
  // A code shorter than three characters gets '\0' here, so "S" or "A0" falls to the other colour
  // instead of reading past the end.
  const char third = c.size() >= 3 ? c[2] : '\0';
  if (c[0] == 'S') return third == '1' ? m_fillColorCeramic : m_fillColorOther;
  if (c[0] == 'A') return third == 'W' ? m_fillColorNozzle : m_fillColorOther;
  return 0;
}

// Accepts a null chain, because the callers run it before they test whether the part was made.
// They also run it before the part head is linked, so the head does not get this colour.
void EquipmentConverter::ApplyEquipmentColor(const EquipmentAttribute* attribute, Index* chain) {
  if (attribute == nullptr || chain == nullptr) return;
  // Only the first outline's flag decides. When it is set and the fill mode is 0, the attribute's
  // own colour is used and the fill by code is skipped.
  if (!attribute->outlines.empty() && attribute->outlines.front().flag != 0 && attribute->fillMode == 0) {
    const int color = m_figures.GetColorIndex(attribute->color, true, false);
    for (Index* e = chain; e != nullptr; e = e->next) SetEntityDrawCodes(e, 3, color);
    return;
  }
  const int fill = GetEquipmentFillColor(attribute);
  if (fill > 0) {
    for (Index* e = chain; e != nullptr; e = e->next) SetPrimitiveStyleFields(e, 0, static_cast<uint32_t>(fill));
  }
}

// ---- Stored parts ------------------------------------------------------------

namespace {

// A part that could not be moved into place is not kept: kNoStandardPart,
// the chain freed.
int DropUnplacedPart(EquipmentConverter* converter, Index** chain) {
  FreeEntityChain(*chain);
  *chain = nullptr;
  converter->AddConversionMessage(StandardPartFailedText());
  return VAMO_FAIL(EquipmentConverter::kNoStandardPart);
}

// The steps after the part was made, shared by the stored and electrical
// parts: part head, colour, scale, orientation and move.
int FinishStoredPart(EquipmentConverter* converter, const FPointArray& frame, const Matrix4d& scale,
                     const std::string& headName, int layer, int color, Index** chain) {
  // Result 0 means complete and 1 means placed but without its head or its paint colour. It starts
  // at 1 and drops to 0 only once the head is linked; a failed paint raises it again.
  int result = 1;
  if (Index* head = MakePartHead(0, headName, layer)) {
    // Linked before the steps below, so that the head is painted, scaled, turned and moved
    // together with the part.
    LinkEntityChain(chain, head);
    result = 0;
  }
  if (!PaintChainColor(color, *chain)) result = 1;
  if (HasNonUnitDiagonal(scale)) TransformChainLinear(*chain, scale);
  OrientChainToFrame(frame, *chain);
  // An empty frame has no origin to move to, so the part stays where it was built and that is no
  // failure.
  if (!frame.empty() && MoveEntityChain(*chain, ToPoint(frame[0]), 0) != kDbOk)
    return DropUnplacedPart(converter, chain);
  return result;
}

}  // namespace

int EquipmentConverter::ConvertStoredStandardEquipment(EquipmentAttribute* attribute, const void* /*records*/,
                                                       int layer, int color, const std::string& headName,
                                                       Index** chain) {
  if (chain == nullptr) return VAMO_FAIL(kNoStandardPart);
  *chain = nullptr;
  if (attribute == nullptr) return VAMO_FAIL(kNoStandardPart);
  // The normalised code names the stored part; the raw code stands in only when there is none.
  const std::string& name = attribute->normalizedCode.empty() ? attribute->code : attribute->normalizedCode;
  Matrix4d scale;
  bool refused = false;
  *chain = MakeStoredPart(attribute->frame, name, layer, &scale, &refused);
  // *chain is already null here, and no message is added.
  if (refused) return VAMO_FAIL(kNoStandardPart);
  ApplyEquipmentColor(attribute, *chain);
  if (*chain == nullptr) {
    AddConversionMessage(StandardPartFailedText());
    return VAMO_FAIL(kNoStandardPart);
  }
  return FinishStoredPart(this, attribute->frame, scale, headName, layer, color, chain);
}

int EquipmentConverter::ConvertStandardEquipment(const ElectricStandardPart* part, const void* /*records*/, int layer,
                                                 int color, const std::string& headName, Index** chain) {
  if (chain == nullptr) return VAMO_FAIL(kNoStandardPart);
  *chain = nullptr;
  if (part == nullptr) return VAMO_FAIL(kNoStandardPart);
  Matrix4d scale;
  bool refused = false;
  *chain = MakeStoredPart(part->frame, part->normalizedCode, layer, &scale, &refused);
  if (refused) return VAMO_FAIL(kNoStandardPart);
  if (*chain != nullptr) {
    // -1 picks the converter's default, which is used as it stands; any other value is an RGB
    // colour that GetColorIndex turns into an index. An index of 0 or less leaves the part
    // unfilled.
    const int fill = part->color == -1 ? m_electricDefaultColor
                                       : m_figures.GetColorIndex(static_cast<uint32_t>(part->color), true, false);
    if (fill > 0) {
      for (Index* e = *chain; e != nullptr; e = e->next) SetPrimitiveStyleFields(e, 0, static_cast<uint32_t>(fill));
    }
  }
  if (*chain == nullptr) {
    AddConversionMessage(StandardPartFailedText());
    return VAMO_FAIL(kNoStandardPart);
  }
  return FinishStoredPart(this, part->frame, scale, headName, layer, color, chain);
}

// ---- Library parts -----------------------------------------------------------

int EquipmentConverter::ConvertMappedStandardEquipment(EquipmentAttribute* attribute, int layer, int color,
                                                       int partNumber, const std::string& partName, int rotationMode,
                                                       const double angles[3], const std::string offsets[3],
                                                       int variant, Index** chain) {
  if (chain == nullptr) return VAMO_FAIL(kNoStandardPart);
  *chain = nullptr;
  if (attribute == nullptr) return VAMO_FAIL(kNoStandardPart);
  // atof reads the leading number and gives 0 when there is none: "12.5" is 12.5 and an empty text
  // is 0. A null array means no offset.
  const Point3d offset{offsets ? std::atof(offsets[0].c_str()) : 0.0, offsets ? std::atof(offsets[1].c_str()) : 0.0,
                       offsets ? std::atof(offsets[2].c_str()) : 0.0};

  *chain = CreateLibraryPart(partNumber, partName, layer, variant);
  ApplyEquipmentColor(attribute, *chain);
  if (*chain == nullptr) {
    AddConversionMessage(StandardPartFailedText());
    return VAMO_FAIL(kNoStandardPart);
  }

  int result = 1;
  if (Index* head = MakePartHead(partNumber, partName, layer)) {
    // Starting values handed to GetPartSetDai. When that call returns nonzero, no type record is
    // added, but the head is still linked and the result is 0.
    int32_t type[3] = {0, 99, 0};
    // A head that cannot take its type is left out, as one that cannot be
    // made: the part counts as made in part.
    if (GetPartSetDai(partNumber, partName.c_str(), type) == 0 && AddSubrecords(head, kKindType, {type}) != kDbOk) {
      FreeEntityChain(head);
    } else {
      LinkEntityChain(chain, head);
      result = 0;
    }
  }
  // Runs after the head is linked, so the head takes the colour too.
  if (!PaintChainColor(color, *chain)) result = 1;

  const double a = angles ? angles[0] : 0.0;
  const double b = angles ? angles[1] : 0.0;
  const double c = angles ? angles[2] : 0.0;
  // The angles are passed with their signs turned, so 90 becomes -90. Rotation and offset come
  // before the frame's scale and orientation and so apply in the library part's own axes; moving
  // them below would change where the part ends up.
  if (RotateEntityChain(*chain, rotationMode, -a, -b, -c) != kDbOk || MoveEntityChain(*chain, offset, 0) != kDbOk)
    return DropUnplacedPart(this, chain);

  double sx = 1.0, sy = 1.0, sz = 1.0;
  // A nonzero return leads to scaling here, unlike most calls in this code, where 0 is success.
  if (GetFrameScale(attribute->frame, &sx, &sy, &sz) != 0) {
    // The part is scaled alike on all axes by a mean. A height factor within 0.001 of 1 is left
    // out of it: factors 2, 4, 1 give (2 + 4) / 2 = 3, while 2, 4, 6 give 12 / 3 = 4.
    const double s = std::fabs(sz - 1.0) <= 0.001 ? (sx + sy) / 2.0 : (sx + sy + sz) / 3.0;
    Matrix4d uniform;
    MatrixScale(s, &uniform);
    TransformChainLinear(*chain, uniform);
  }
  // The part is turned while still near the origin and only then moved to the frame's first point,
  // so the turn does not swing it away from that point.
  OrientChainToFrame(attribute->frame, *chain);
  if (!attribute->frame.empty() && MoveEntityChain(*chain, ToPoint(attribute->frame[0]), 0) != kDbOk)
    return DropUnplacedPart(this, chain);
  return result;
}
