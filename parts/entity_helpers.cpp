/*
 * Builds part head and line entities one subrecord at a time, then offers walks over chains joined
 * by `next` that pick out, move, turn or transform entities. A second group packs and edits pen,
 * line type and draw codes as bit fields, from a single word up to a whole chain. The two creators
 * hand back a finished entity or null, because a failure after creation goes through FailAndFree.
 * The geometry walks change entities in place and stop at the first failure, so entities before it
 * keep their change. Pen mapping depends on define symbols read while it runs.
 */
#include "parts/entity_helpers.h"

#include <cmath>
#include <cstring>
#include <string>

#include "entitygeom/entity_transforms.h"
#include "entitygeom/mirror.h"
#include "entitygeom/offset_rotate.h"
#include "geometry/kernel.h"
#include "parts/table_files.h"
#include "store/dictionary.h"
#include "store/domain_records.h"
#include "store/entity_classes.h"
#include "store/index.h"
#include "store/line_style_code.h"
#include "store/primitives.h"
#include "store/store.h"

namespace {

// Draw-kind bytes of the two figure entities.
constexpr uint8_t kPartHeadPointKind = 4;
constexpr uint8_t kLinePrimitiveKind = 253;
constexpr int32_t kLineSizeInteger = 100;

// Byte offsets of the attribute words of the solid kinds.
struct AttributeWords {
  // How many entries of `offsets` are in use; the rest are zero and must not be read as offsets.
  int count;
  int offsets[6];
};

// Looks up where a subrecord kind keeps its 32-bit attribute words. A kind not listed gives count
// 0, so the loop in SetPrimitiveStyleFields skips it. Kinds 148 and 157 fill the six slots, so a
// longer list needs a larger array.
AttributeWords AttributeWordsOf(uint32_t kind) {
  switch (kind) {
    case 140:
    case 142:
    case 143:
    case 144:
    case 145:
    case 151:
    case 154:
    case 162:
    case 184:
      return {1, {12}};
    case 146:
    case 150:
    case 164:
      return {3, {12, 44, 164}};
    case 147:
      return {3, {12, 40, 168}};
    case 148:
    case 157:
      return {6, {12, 16, 20, 24, 68, 188}};
    case 149:
      return {5, {12, 16, 20, 60, 196}};
    case 153:
      return {3, {12, 164, 44}};
    default:
      return {0, {}};
  }
}

// The part group of a part kind: 0 for kind 0, then one group per hundred
// kinds (1..99 group 1, ..., 900..999 group 10); -1 outside 0..999.
int PenGroupOf(int32_t partKind) {
  if (partKind < 0 || partKind >= 1000) return -1;
  // Kind 0 has to be caught here, since 0 / 100 + 1 would put it in group 1 with kinds 1..99.
  if (partKind == 0) return 0;
  return partKind / 100 + 1;
}

// Appends the number to the prefix, so "Skigoupen" with 3 reads the symbol "Skigoupen3". False for
// a non-zero status, in which case the caller must not use the value.
bool ReadSymbol(const char* prefix, int n, double* value) {
  const std::string name = prefix + std::to_string(n);
  return GetDefineSymbol(name.c_str(), value) == 0;
}

// Passes the given status through so a creator can clean up and return in one statement. The
// pointer is cleared so the caller is not left holding a freed entity.
DbStatus FailAndFree(Index** entity, DbStatus status) {
  FreeEntity(*entity);
  *entity = nullptr;
  return status;
}

}  // namespace

// Creates the entity first and attaches the subrecords to it in turn. A failure of CreateEntity is
// returned directly, while later failures free the partly filled entity.
DbStatus CreatePartHeadText(const Point3d& point, int32_t n, const char* name, int32_t layer, int32_t modeNo,
                            Index** entity) {
  if (entity == nullptr) return kStNewEntityNoMemory;
  if (const DbStatus status = CreateEntity(kClassPartHead, layer, 1, modeNo, entity); status != kDbOk) return status;
  PPoint pp{};
  pp.atr = kPartHeadPointKind;
  PointToArray(point, pp.p);
  if (const DbStatus status = AddSubrecords(*entity, kKindPpoint, {&pp}); status != kDbOk) {
    return FailAndFree(entity, status);
  }
  // The sheet number and the name are what the head stands for: a head
  // without the ones it was given is not made.
  if (n != 0) {
    if (const DbStatus status = AddSubrecords(*entity, kKindSheetno, {&n}); status != kDbOk) {
      return FailAndFree(entity, status);
    }
  }
  if (name != nullptr && name[0] != '\0') {
    if (const DbStatus status = AddSubrecords(*entity, kKindName, {name}); status != kDbOk) {
      return FailAndFree(entity, status);
    }
  }
  return kDbOk;
}

// Follows the same create, attach and free on failure steps as CreatePartHeadText, but both
// subrecords are required here.
DbStatus CreateLineEntity(const Point3d& start, const Point3d& end, double size1, double size2, int32_t layer,
                          int32_t modeNo, Index** entity) {
  if (entity == nullptr) return kStNewEntityNoMemory;
  if (const DbStatus status = CreateEntity(kClassLine, layer, 1, modeNo, entity); status != kDbOk) return status;
  PLine line{};
  line.atr = kLinePrimitiveKind;
  PointToArray(start, line.s);
  PointToArray(end, line.e);
  if (const DbStatus status = AddSubrecords(*entity, kKindPline, {&line}); status != kDbOk) {
    return FailAndFree(entity, status);
  }
  // Value initialisation leaves the fields not set below at zero.
  JsizeRecord size{};
  size.size1 = size1;
  size.size2 = size2;
  size.jtype = kLineSizeInteger;
  if (const DbStatus status = AddSubrecords(*entity, kKindJsize, {&size}); status != kDbOk) {
    return FailAndFree(entity, status);
  }
  return kDbOk;
}

// Appends nothing to a fresh list but pushes onto whatever *out already holds, so several calls
// can collect into one chain. Both chain heads may change, which is why they are passed by
// address.
int ExtractEntitiesByKind(int32_t classNo, Index** chain, Index** out) {
  if (chain == nullptr || out == nullptr) return 0;
  int moved = 0;
  Index* e = *chain;
  while (e != nullptr) {
    // Read before the move, because afterwards the entity's `next` belongs to the other chain.
    Index* const next = e->next;
    int32_t c = 0;
    // An entity whose class cannot be read stays in the chain and is not counted;
    // FindChainEntityByKind ends its search in that case.
    if (GetEntityClass(e, &c) == kDbOk && c == classNo) {
      UnlinkEntity(chain, e);
      LinkEntityChain(out, e);
      ++moved;
    }
    e = next;
  }
  return moved;
}

DbStatus FindChainEntityByKind(int32_t classNo, Index* chain, Index** entity) {
  // Cleared before the walk so both failure returns leave null. A null `entity` is allowed and
  // turns the call into a plain test for presence.
  if (entity != nullptr) *entity = nullptr;
  for (Index* e = chain; e != nullptr; e = e->next) {
    int32_t c = 0;
    if (const DbStatus status = GetEntityClass(e, &c); status != kDbOk) return status;
    if (c == classNo) {
      if (entity != nullptr) *entity = e;
      return kDbOk;
    }
  }
  return -1;
}

// Builds one combined matrix before the walk and applies it to each entity.
DbStatus RotateEntityChain(Index* chain, int mirror, double ax, double ay, double az) {
  Matrix4d rx;
  Matrix4d ry;
  Matrix4d rz;
  Matrix4d m;
  MatrixRotateX(ax * kRadiansPerDegree, &rx);
  MatrixRotateY(ay * kRadiansPerDegree, &ry);
  MatrixRotateZ(az * kRadiansPerDegree, &rz);
  // With row vectors the left factor acts first, so a point turns about X, then Y, then Z.
  // Swapping factors gives another orientation.
  MatrixMultiply(rx, ry, &m);
  MatrixMultiply(m, rz, &m);
  for (Index* e = chain; e != nullptr; e = e->next) {
    int32_t mode = 0;
    int32_t modeNo = 0;
    if (GetEntityMode(e, &mode, &modeNo) != kDbOk) return kStRotateChainFailed;
    // A mirror of the part in X (the same as turning by -90 degrees,
    // mirroring in Y and turning back, without the rounding of the turns).
    if (mirror != 0 && MirrorEntityX(e, mode) != 0) return kStRotateChainFailed;
    // The turn must follow the mirror, as the two do not commute in general.
    if (TransformEntity(e, mode, &m) != 0) return kStRotateChainFailed;
  }
  return kDbOk;
}

// The mode is checked inside the loop, so an empty chain returns 0 for any mode, and a bad mode is
// reported at the first entity before anything has moved.
DbStatus MoveEntityChain(Index* chain, const Point3d& vector, int mode) {
  for (Index* e = chain; e != nullptr; e = e->next) {
    DbStatus status = kDbOk;
    if (mode == 0) {
      status = AddOffsetToEntity(e, 1, &vector);
    } else if (mode == 1) {
      status = SubtractOffsetFromEntity(e, 1, &vector);
    } else {
      return kStMoveChainBadMode;
    }
    if (status != kDbOk) return status;
  }
  return kDbOk;
}

DbStatus TransformEntityChain(Index* chain, const Matrix4d& matrix) {
  for (Index* e = chain; e != nullptr; e = e->next) {
    // Passes mode 1 for each entity, unlike RotateEntityChain, which passes the mode read from the
    // entity.
    if (const DbStatus status = TransformEntity(e, 1, &matrix); status != kDbOk) return status;
  }
  return kDbOk;
}

int32_t MakeStyleCode(int32_t pen, const char* lineTypeName) {
  int32_t code = GetLineStyleCode(lineTypeName);
  // A negative code must become 0 before the mask below, which would otherwise turn -1 into line
  // type 255.
  if (code < 0) code = 0;
  // Pen 3 with line type code 2 gives 3 * 256 + 2 = 770.
  return static_cast<int32_t>((static_cast<uint32_t>(pen) << 8) | (static_cast<uint32_t>(code) & 0xFFu));
}

void SetStyleBits(uint32_t* word, int32_t kind, uint32_t value) {
  if (word == nullptr) return;
  // A negative kind keeps the draw kind already in the word. Other kinds are cut to three bits, so
  // 9 is stored as 1.
  if (kind >= 0) *word = (*word & ~kSurFillMask) | ((static_cast<uint32_t>(kind) & 7u) << kSurFillShift);
  *word = (*word & ~kSurFillColorMask) | ((value & 0xFFFFu) << kSurFillColorShift);
}

void SetPrimitiveStyleFields(Index* entity, int32_t kind, uint32_t value) {
  if (entity == nullptr) return;
  for (SubrecordNode* node = entity->firstSubrecord; node != nullptr; node = node->next) {
    const AttributeWords words = AttributeWordsOf(node->kind);
    auto* data = static_cast<unsigned char*>(node->data);
    for (int i = 0; i < words.count; ++i) {
      const int offset = words.offsets[i];
      // The whole four-byte word must lie inside the block: offset 188 needs a length of at least
      // 192. Shorter blocks keep their bytes.
      if (data == nullptr || node->length < offset + 4) continue;
      uint32_t word = 0;
      // Copied out and back because the block is raw bytes, with no typed access to the word.
      std::memcpy(&word, data + offset, sizeof word);
      SetStyleBits(&word, kind, value);
      std::memcpy(data + offset, &word, sizeof word);
    }
  }
}

// Shares its signature with SetStylePenByte, so either can be passed as the setter of the
// chain-wide style walk in parts/field_accessors.cpp.
void SetStyleLineTypeByte(uint16_t* style, int32_t value) {
  if (style == nullptr) return;
  *style = static_cast<uint16_t>((*style & 0xFF00u) | (static_cast<uint32_t>(value) & 0xFFu));
}

// Pen 3 on a style of 0x0105 gives 0x0305.
void SetStylePenByte(uint16_t* style, int32_t value) {
  if (style == nullptr) return;
  *style = static_cast<uint16_t>((*style & 0x00FFu) | ((static_cast<uint32_t>(value) & 0xFFu) << 8));
}

int SetChainPenGroup(int32_t partKind, Index* chain) {
  for (Index* e = chain; e != nullptr; e = e->next) {
    int32_t style = 0;
    // An entity without a readable style is skipped and the walk goes on.
    if (GetSubrecord(e, kKindStyle, 1, &style) != kDbOk) continue;
    MapPenGroup(partKind, &style);
    // The style is rewritten in place (same kind, same size): the write
    // allocates nothing and cannot fail for an entity we just read from.
    (void)SetSubrecords(e, kKindStyle, {&style});
  }
  return 0;
}

// The part group only switches the mapping on; the "Skigoupen" symbols are indexed by pen and
// shared by the groups. Part kind 250 is in group 3, so "Skigoupensel3" must be 1. Then style
// 0x0205 has pen 2, and a "Skigoupen2" of 7 makes it 0x0705.
int MapPenGroup(int32_t partKind, int32_t* style) {
  if (style == nullptr) return 0;
  const int group = PenGroupOf(partKind);
  if (group < 0) return 0;
  double on = 0.0;
  if (!ReadSymbol("Skigoupensel", group, &on) || on != 1.0) return 0;
  // Takes everything above the low byte, so a style with higher bits set falls outside 1..4 and is
  // left unchanged.
  const int32_t pen = *style >> 8;
  if (pen < 1 || pen > 4) return 0;
  double mapped = 0.0;
  // The range check also protects the cast below, which drops a fraction: 2.7 becomes pen 2.
  if (!ReadSymbol("Skigoupen", pen, &mapped) || mapped < 1.0 || mapped > 16.0) return 0;
  *style = static_cast<int32_t>((static_cast<uint32_t>(mapped) << 8) | (static_cast<uint32_t>(*style) & 0xFFu));
  return 0;
}
