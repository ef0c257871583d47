/*
 * Reads single values out of entity subrecords and writes them back, and restyles whole chains.
 * The readers copy a record and return one field, or a fixed fallback when the entity is null or
 * the read fails. The writers of the second `zflag` load the record, change one field and store it
 * again, so its other values survive. The chain-wide line type and pen setters share one walk and
 * differ in the byte setter they pass to it. Solid end sections are marked directly in the raw
 * block, at offsets chosen by kind.
 */
#include "parts/field_accessors.h"

#include <cmath>
#include <cstring>

#include "parts/connection_lookups.h"
#include "parts/entity_helpers.h"
#include "store/dictionary.h"
#include "store/domain_records.h"
#include "store/primitives.h"
#include "store/store.h"
#include "store/value_records.h"

namespace {

// These three are tested as upper limits only; the setters do not reject zero or negative values.
constexpr int32_t kMaxColorIndex = 256;
constexpr int32_t kMaxLineType = 32;
constexpr int32_t kMaxPen = 16;

// Field `field` of the n-th `zflag`, or `missing`.
int32_t ZflagValue(const Index* entity, int32_t n, int field, int32_t missing) {
  ZflagRecord record{};
  // Any failing status counts as a missing record, so callers cannot tell the two apart.
  if (entity == nullptr || GetSubrecord(entity, kKindZflag, n, &record) != 0) return missing;
  return record.dat[field];
}

// `field` is a 0-based index into the record and is not range checked; callers pass the
// jktype_field constants.
int32_t JktypeValue(const Index* entity, int field) {
  JktypeRecord record{};
  if (entity == nullptr || GetSubrecord(entity, kKindJktype, 1, &record) != 0) return -1;
  return record.dat[field];
}

// Here `k` counts from 1, so 1 reads ksize[0]; 0 would read before the array.
double KsizehiValue(const Index* entity, int k) {
  KsizehiRecord record{};
  if (entity == nullptr || GetSubrecord(entity, kKindKsizehi, 1, &record) != 0) return -1.0;
  return record.ksize[k - 1];
}

// Rewrites one field of the second `zflag`, making the record from ten
// values of -1 when there is none yet.
int SetSecondZflagValue(Index* entity, int field, int32_t value) {
  if (entity == nullptr) return kStNewEntityNoMemory;
  ZflagRecord record{};
  FillZflagMinusOne(&record);
  const bool present = GetSubrecord(entity, kKindZflag, 2, &record) == 0;
  // Filled again after a failed read, so the new record starts from -1 whatever the call left in
  // the buffer.
  if (!present) FillZflagMinusOne(&record);
  record.dat[field] = value;
  // `present` decides the route: an existing second record is replaced, otherwise a new one is
  // appended.
  if (present) return ReplaceSubrecord(entity, kKindZflag, 2, &record);
  return AddSubrecords(entity, kKindZflag, {&record});
}

// Shared by SetEntityName1 and SetEntityName2, which differ in the id. It returns 0 on each path,
// so the result does not tell whether a name was changed.
int SetEntityName(Index* entity, int32_t id, const char* text) {
  if (entity == nullptr) return 0;
  if (text == nullptr || *text == '\0') {
    SetNumberName(entity, id, nullptr);
    return 0;
  }
  // The length excludes the terminator, so a text exactly as long as the limit is refused too. The
  // old name then stays, rather than being cut or removed.
  if (std::strlen(text) >= kNumberNameTextSize) return 0;
  SetNumberName(entity, id, text);
  return 0;
}

// How many style words (at byte offsets 4, 6 and 8 of the block) each
// primitive kind carries; 0 for kinds without a style to set.
int StyleWordCount(int32_t kind) {
  switch (kind) {
    case kKindParc:
    case kKindPcircle:
    case kKindPline:
    case kKindSarc:
    case kKindSball:
    case kKindScircle:
    case kKindSfan:
    case kKindSline2:
    case kKindSmesh:
    case kKindSpolygon:
    case kKindSrectangle:
    case kKindSrectcircle:
    case kKindPellipse:
    case kKindPelliparc:
    case kKindSelliparc:
      return 1;
    case kKindSarc2:
    case kKindSpolyline:
    case kKindSellipse:
      return 2;
    case kKindScircle2:
    case kKindSfan2:
    case kKindSpolygon2:
    case kKindSrectangle2:
    case kKindSrectangle8:
    case kKindSellipse2:
      return 3;
    // A count of 0 makes the loop in SetChainStyleDeep pass over the block without touching it.
    default:
      return 0;
  }
}

using ByteSetter = void (*)(uint16_t*, int32_t);

// Works on two levels: the entity's own `style` record, then the style words inside its
// primitives. The centre line test guards the first level alone, so the primitives of a centre
// line are still rewritten.
void SetChainStyleDeep(Index* chain, int32_t value, ByteSetter setter) {
  for (Index* e = chain; e != nullptr; e = e->next) {
    // A centre line keeps its own pattern and pen: it is drawn as a centre
    // line whatever the insulation looks like.
    if (!IsCenterLineEntity(e)) {
      StyleRecord style{};
      if (GetSubrecord(e, kKindStyle, 1, &style) == 0) {
        uint16_t word = static_cast<uint16_t>(style.style);
        setter(&word, value);
        // The setter works on 16 bits, so the upper half of the stored style is put back
        // unchanged.
        style.style = (style.style & 0xFFFF0000u) | word;
        // Written in place over the block just read: nothing to allocate,
        // nothing that can fail.
        (void)ReplaceSubrecord(e, kKindStyle, 1, &style);
      }
    }
    for (SubrecordNode* node = e->firstSubrecord; node != nullptr; node = node->next) {
      const int count = StyleWordCount(static_cast<int32_t>(node->kind));
      auto* block = static_cast<unsigned char*>(node->data);
      for (int i = 0; i < count; ++i) {
        uint16_t word = 0;
        // Word i sits at byte 4 + 2 * i, giving 4, 6 and 8 for a kind with three words.
        std::memcpy(&word, block + 4 + 2 * i, sizeof word);
        // A zero word stays zero and is not given a style; the block's remaining words are still
        // handled.
        if (word == 0) continue;
        setter(&word, value);
        std::memcpy(block + 4 + 2 * i, &word, sizeof word);
      }
    }
  }
}

// Sets the mark bit with an OR, which keeps the other bits of the word and makes a second marking
// harmless. The attribute byte is overwritten, not merged.
void MarkSection(unsigned char* block, int wordOffset, int byteOffset) {
  uint32_t word = 0;
  std::memcpy(&word, block + wordOffset, sizeof word);
  word |= 0x40000000u;
  std::memcpy(block + wordOffset, &word, sizeof word);
  block[byteOffset] = 125;
}

}  // namespace

// The number in these names is the 0-based index, and the suffix Second selects instance 2 of the
// record.
int32_t GetSubrec11Field2(const Index* entity) { return ZflagValue(entity, 1, zflag_field::kInsulationCode, -1); }
int32_t GetSubrec11Field3(const Index* entity) { return ZflagValue(entity, 1, zflag_field::kInsulated, -1); }
int32_t GetSubrec11Field6(const Index* entity) { return ZflagValue(entity, 1, zflag_field::kUsage, -1); }
int32_t GetSubrec11Field0Second(const Index* entity) {
  return ZflagValue(entity, 2, zflag_display_field::kFillColour, -1);
}
int32_t GetSubrec11Field1Second(const Index* entity) {
  return ZflagValue(entity, 2, zflag_display_field::kLineType, -1);
}
int32_t GetSubrec11Field2Second(const Index* entity) { return ZflagValue(entity, 2, zflag_display_field::kPen, -1); }
int32_t GetSubrec11Field3Second(const Index* entity) { return ZflagValue(entity, 2, zflag_display_field::kColour, -1); }

double GetSubrec11Size(const Index* entity) {
  ZflagRecord record{};
  // The fallback equals what a stored -1 gives, -1 / 10.0, so a missing record and a size of
  // "none" look alike to the caller.
  if (entity == nullptr || GetSubrecord(entity, kKindZflag, 2, &record) != 0) return -0.1;
  // Dividing by 10.0 keeps the decimal: a stored 125 reads as 12.5.
  return record.dat[zflag_display_field::kSizeTenths] / 10.0;
}

double GetKsizehiSize1(const Index* entity) { return KsizehiValue(entity, 1); }
double GetKsizehiSize2(const Index* entity) { return KsizehiValue(entity, 2); }

int32_t GetSubrec30Field0(const Index* entity) { return JktypeValue(entity, jktype_field::kPartCode); }
int32_t GetSubrec30Field2(const Index* entity) { return JktypeValue(entity, jktype_field::kSingleLineCode); }
int32_t GetSubrec30Field3(const Index* entity) { return JktypeValue(entity, jktype_field::kMaterial); }

// Instances count from 1, so smaller numbers are refused before the store is asked. A stored type
// of -1 cannot be told from a missing joint.
int32_t GetJointValue(const Index* entity, int32_t n) {
  JointRecord record{};
  if (entity == nullptr || n < 1 || GetSubrecord(entity, kKindJoint, n, &record) != 0) return -1;
  return record.type;
}

// Follows the rules of GetJointValue, applied to the `duct` record.
int32_t GetSubrec34Value(const Index* entity, int32_t n) {
  DuctRecord record{};
  if (entity == nullptr || n < 1 || GetSubrecord(entity, kKindDuct, n, &record) != 0) return -1;
  return record.type;
}

const char* GetEntityName1(Index* entity) {
  if (entity == nullptr) return nullptr;
  const int32_t count = CountSubrecords(entity, kKindNumbername);
  for (int32_t n = 1; n <= count; ++n) {
    void* data = nullptr;
    // An instance that cannot be read is skipped, so a later one with id 1 is still found.
    if (GetSubrecordData(entity, kKindNumbername, n, &data) != 0 || data == nullptr) continue;
    const auto* name = static_cast<const NumberName*>(data);
    // Points into the subrecord itself and is not a copy, so the caller must not free it.
    if (name->id == 1) return name->text;
  }
  return nullptr;
}

int32_t IsLinkedToLayerEntity(const Index* entity, const Index* other) {
  if (entity == nullptr || other == nullptr) return 0;
  const EntityId id = EntityIdOf(*other);
  // Id 0 means unnumbered. Without this test it would match a `buzaiindex` record whose number is
  // 0.
  if (id == 0) return 0;
  const int32_t count = CountSubrecords(entity, kKindBuzaiindex);
  for (int32_t n = 1; n <= count; ++n) {
    BuzaiindexRecord record{};
    if (GetSubrecord(entity, kKindBuzaiindex, n, &record) != 0) continue;
    // Returns the instance number rather than 1, so the result works both as a yes and as the
    // position of the link.
    if (record.indexno == id) return n;
  }
  return 0;
}

// The writer of the second `zflag` relies on this so that fields not yet set read as "none".
void FillZflagMinusOne(ZflagRecord* record) {
  if (record == nullptr) return;
  for (int32_t& value : record->dat) value = -1;
}

// Does not create a record when the second one is missing, unlike the setters below. After
// clearing, GetSubrec11Size returns -0.1.
int ClearSubrec11Field(Index* entity) {
  ZflagRecord record{};
  if (entity == nullptr || GetSubrecord(entity, kKindZflag, 2, &record) != 0) return 0;
  record.dat[zflag_display_field::kSizeTenths] = -1;
  return ReplaceSubrecord(entity, kKindZflag, 2, &record);
}

int SetSubrec11Field0Second(Index* entity, int32_t value) {
  return SetSecondZflagValue(entity, zflag_display_field::kFillColour, value);
}

int SetSubrec11SizeSecond(Index* entity, double size) {
  // Truncated toward zero; a size beyond the integer range keeps "none".
  const double tenths = std::trunc(size * 10.0);
  // The range is checked before the cast because converting an out-of-range double to an integer
  // is undefined; NaN fails the comparison and also gives -1. A size of 12.37 becomes 123 and
  // reads back as 12.3.
  const int32_t value = std::fabs(tenths) < 2147483647.0 ? static_cast<int32_t>(tenths) : -1;
  return SetSecondZflagValue(entity, zflag_display_field::kSizeTenths, value);
}

int SetEntityName1(Index* entity, const char* text) { return SetEntityName(entity, 1, text); }
int SetEntityName2(Index* entity, const char* text) { return SetEntityName(entity, 2, text); }

// Centre lines are coloured like other entities here, as no IsCenterLineEntity test is made.
int SetChainColorIndex(Index* chain, int32_t index) {
  if (index > kMaxColorIndex) return 0;
  for (Index* e = chain; e != nullptr; e = e->next) {
    // Stops at the first failing status; entities earlier in the chain keep the new colour.
    if (const DbStatus status = SetSubrecords(e, kKindColor, {&index}); status != kDbOk) return status;
  }
  return 0;
}

int SetChainLineTypeDeep(Index* chain, int32_t lineType) {
  if (lineType > kMaxLineType) return 0;
  // The setter replaces the low byte of each style word, so pens stay as they were.
  SetChainStyleDeep(chain, lineType, SetStyleLineTypeByte);
  return 0;
}

int SetChainPenDeep(Index* chain, int32_t pen) {
  if (pen > kMaxPen) return 0;
  // The setter replaces the high byte, so line types stay as they were.
  SetChainStyleDeep(chain, pen, SetStylePenByte);
  return 0;
}

// Each MarkSection call takes the offset of the surface word first and the attribute byte second.
// The word lies 8 bytes after the byte for kKindSline2 and kKindSarc2, and 12 bytes after it for
// the other kinds listed. The caller must pass a block that really has the layout of `kind`, since
// no length is checked.
void MarkSolidSectionEnds(int32_t kind, void* data) {
  if (data == nullptr) return;
  auto* block = static_cast<unsigned char*>(data);
  switch (kind) {
    case kKindScircle:
    case kKindSrectangle:
    case kKindSfan:
    case kKindSpolygon:
    case kKindSellipse:
      MarkSection(block, 12, 0);
      break;
    case kKindSline2:
      MarkSection(block, 40, 32);
      MarkSection(block, 136, 128);
      break;
    case kKindScircle2:
    case kKindSpolygon2:
    case kKindSellipse2:
      MarkSection(block, 44, 32);
      MarkSection(block, 164, 152);
      break;
    case kKindSarc2:
      MarkSection(block, 40, 32);
      MarkSection(block, 168, 160);
      break;
    case kKindSrectangle2:
    case kKindSrectangle8:
      MarkSection(block, 68, 56);
      MarkSection(block, 188, 176);
      break;
    case kKindSfan2:
      MarkSection(block, 60, 48);
      MarkSection(block, 196, 184);
      break;
    // The two sections are marked in the opposite order here, which changes nothing because their
    // bytes do not overlap.
    case kKindSrectcircle:
      MarkSection(block, 164, 152);
      MarkSection(block, 44, 32);
      break;
    default:
      break;
  }
}

// A null pointer is ignored, so optional fields can be passed without a test.
void SetByteFF(uint8_t* byte) {
  if (byte != nullptr) *byte = 255;
}
