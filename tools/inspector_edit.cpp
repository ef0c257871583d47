// Parsing the inspector's edited values back into their fields, and its
// deletions.
#include "tools/inspector_edit.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "document/database.h"
#include "document/shading.h"
#include "platform/jtext.h"
#include "platform/messages.h"
#include "platform/text.h"
#include "store/dictionary.h"
#include "store/primitives.h"
#include "store/store.h"
#include "tools/inspector_dump.h"
#include "tools/inspector_layouts.h"

namespace {

// The working copies of a ptext's text and a spolyline's points.
constexpr size_t kEditTextBufferSize = 1024;
// InspectorFieldRows reads as many points as cnt says, and WriteSubrecordField keeps cnt within 0
// to this limit, so the count cannot run past the buffer.
constexpr int32_t kEditMaxPoints = 1024;

// The text cut to at most `bytes` bytes at the end of a CP932 character.
std::string EditCutSjis(const std::string& text, size_t bytes) {
  size_t end = 0;
  while (end < text.size()) {
    // A lead byte that ends the text counts as one byte, so the loop still advances and stays
    // within the text.
    const size_t width = IsSjisLeadByte(static_cast<unsigned char>(text[end])) && end + 1 < text.size() ? 2 : 1;
    // With bytes = 3, one ASCII letter followed by two double-byte characters ends at 1, then 3;
    // the next step would reach 5, so three bytes are kept.
    if (end + width > bytes) break;
    end += width;
  }
  return text.substr(0, end);
}

// The same for an EUC-JP text (0x8F starts three bytes, other bytes from
// 0x80 two).
std::string EditCutEuc(const std::string& text, size_t bytes) {
  size_t end = 0;
  while (end < text.size()) {
    const auto c = static_cast<unsigned char>(text[end]);
    const size_t width = c == 0x8F ? 3 : c >= 0x80 ? 2 : 1;
    // The second test drops a character whose trailing bytes are absent at the end of the text,
    // where EditCutSjis keeps a lone lead byte.
    if (end + width > bytes || end + width > text.size()) break;
    end += width;
  }
  return text.substr(0, end);
}

struct EditNumber {
  bool hex = false;
  uint64_t bits = 0;  // the hexadecimal value
  std::string text;
};

// IsHexText may rewrite an empty text to "0", so it works on the copy in n and the typed text
// stays as it was.
EditNumber EditParse(const std::string& typed) {
  EditNumber n;
  n.text = typed;
  n.hex = IsHexText(&n.text);
  if (n.hex) n.bits = HexStrToInt(n.text);
  return n;
}

// C's atoi and atoll without their undefined overflow: the value as
// strtoll reads it (clamped), which the fields then cut to their width.
int64_t EditDecimal(const std::string& text) { return std::strtoll(text.c_str(), nullptr, 10); }

// A decimal value for a narrow field is cut to 32 bits first: "-1" becomes 0xFFFFFFFF, which reads
// as -1 in an int32 and as 0xFF once EditApply cuts it to a byte. A hexadecimal value is returned
// whole, and the caller's cast does the cutting.
uint64_t EditInteger(const EditNumber& n, bool wide) {
  if (n.hex) return n.bits;
  const int64_t v = EditDecimal(n.text);
  return wide ? static_cast<uint64_t>(v) : static_cast<uint64_t>(static_cast<uint32_t>(static_cast<int32_t>(v)));
}

// Hexadecimal text gives a number here, not the bit pattern of a double: "0x10" yields 16.0.
double EditReal(const EditNumber& n) { return n.hex ? static_cast<double>(n.bits) : std::atof(n.text.c_str()); }

// The type of the value decides how many bytes are overwritten, so callers cast to the field's
// exact width first. memcpy needs no alignment at the target.
template <typename T>
void EditStore(char* at, T value) {
  std::memcpy(at, &value, sizeof value);
}
template <typename T>
T EditLoad(const char* at) {
  T v;
  std::memcpy(&v, at, sizeof v);
  return v;
}

void EditWriteText(char* at, uint32_t size, const std::string& text) {
  if (size == 0) return;
  const size_t n = std::min<size_t>(text.size(), size - 1);
  // Clearing the whole field removes the tail of a longer old text, and since at most size - 1
  // bytes are copied, the last byte remains NUL.
  std::memset(at, 0, size);
  std::memcpy(at, text.data(), n);
}

// Puts the typed text into the field at `at`.
void EditApply(const InspectorField& field, char* at, const std::string& typed) {
  switch (field.form) {
    case InspectorField::kText:
      EditWriteText(at, field.size, EditCutSjis(typed, field.size - 1));
      return;
    case InspectorField::kTextSjis:
      // The text is cut a second time after the conversion because EUC-JP can be longer: a
      // half-width katakana takes one byte in Shift_JIS and two in EUC-JP.
      EditWriteText(at, field.size, EditCutEuc(SjisToEucText(EditCutSjis(typed, field.size - 1)), field.size - 1));
      return;
    default:
      break;
  }
  const EditNumber n = EditParse(typed);
  switch (field.form) {
    case InspectorField::kInt8:
      EditStore(at, static_cast<uint8_t>(EditInteger(n, false)));
      return;
    case InspectorField::kInt16:
      EditStore(at, static_cast<uint16_t>(EditInteger(n, false)));
      return;
    case InspectorField::kInt32:
    case InspectorField::kPointCount:
      EditStore(at, static_cast<uint32_t>(EditInteger(n, false)));
      return;
    case InspectorField::kInt64:
      EditStore(at, EditInteger(n, true));
      return;
    case InspectorField::kReal:
      EditStore(at, EditReal(n));
      return;
    case InspectorField::kBits: {
      // Shifting a 32-bit value by 32 is undefined, hence the separate case. For width 3 and shift
      // 21, ones is 7 and mask is 0x00E00000.
      const uint32_t ones = field.width >= 32 ? 0xFFFFFFFFu : (1u << field.width) - 1;
      const uint32_t mask = ones << field.shift;
      const auto value = static_cast<uint32_t>(EditInteger(n, false));
      // The neighbouring bits of the word are kept, and the typed value loses its excess bits: 9
      // typed into a three-bit field stores 1.
      EditStore(at, (EditLoad<uint32_t>(at) & ~mask) | ((value & ones) << field.shift));
      return;
    }
    case InspectorField::kByteHigh:
    case InspectorField::kByteLow: {
      const uint16_t word = EditLoad<uint16_t>(at);
      const auto byte = static_cast<uint16_t>(EditInteger(n, false) & 0xFFu);
      // Both bytes share one 16-bit word, so the other one is carried over: with 0x0102 stored,
      // typing 5 as the high byte gives 0x0502.
      EditStore(at, static_cast<uint16_t>(field.form == InspectorField::kByteHigh ? (word & 0x00FFu) | byte << 8
                                                                                  : (word & 0xFF00u) | byte));
      return;
    }
    case InspectorField::kZflagHigh:
    case InspectorField::kZflagLow: {
      const int32_t v = EditLoad<int32_t>(at);
      // The two parts share one decimal number: 12034 splits into 12 and 34, and typing 15 as the
      // high part stores 15034. A low part of 1000 or more carries over, so 12 with 1500 stores
      // 13500.
      int32_t high = v / 1000;
      int32_t low = v % 1000;
      const auto typedValue = static_cast<int32_t>(EditInteger(n, false));
      (field.form == InspectorField::kZflagHigh ? high : low) = typedValue;
      // The product is formed in 64 bits because a large typed high part times 1000 would overflow
      // an int32; the result is then cut to 32 bits.
      EditStore(at, static_cast<int32_t>(static_cast<int64_t>(high) * 1000 + low));
      return;
    }
    default:
      return;
  }
}

// Frees the chain a working copy of a block holds (a write that failed).
void EditFreeChain(int32_t kind, void* block) {
  Index** slot = nullptr;
  if (GetChildChainSlot(kind, block, &slot) == kDbOk && slot && *slot) {
    FreeEntityChain(*slot);
    *slot = nullptr;
  }
}

}  // namespace

bool IsHexText(std::string* text) {
  if (!text) return false;
  if (text->empty()) {
    *text = "0";
    return false;
  }
  if (text->find_first_of("().-") != std::string::npos) return false;
  // The prefix is matched in lower case only, so "0X10" goes down the decimal path.
  return text->compare(0, 2, "0x") == 0;
}

// Reading stops at the first character that is neither a hexadecimal digit nor ":", keeping the
// value so far. "0x00000001:00000002" gives 4294967298.
uint64_t HexStrToInt(const std::string& text) {
  if (text.compare(0, 2, "0x") != 0) return 0;
  uint64_t value = 0;
  for (size_t i = 2; i < text.size(); ++i) {
    const char c = text[i];
    if (c == ':') continue;
    int digit;
    if (c >= '0' && c <= '9')
      digit = c - '0';
    else if (c >= 'a' && c <= 'f')
      digit = c - 'a' + 10;
    else if (c >= 'A' && c <= 'F')
      digit = c - 'A' + 10;
    else
      break;
    // Beyond sixteen digits the earliest ones are shifted out at the top, so the last sixteen
    // remain.
    value = value << 4 | static_cast<uint64_t>(digit);
  }
  return value;
}

// The subrecord is copied to a working block, its rows are rebuilt with InspectorFieldRows, and
// the row at `ordinal` supplies the field that EditApply overwrites. The block then replaces the
// subrecord. The rows must come from the same walk as the displayed ones, or the ordinal would
// name another field.
DbStatus WriteSubrecordField(int ordinal, Index* entity, const std::string& text, int32_t kind, int subrecordOrdinal) {
  if (!entity || kind < 1 || kind > 183 || GetNthSubrecordKind(entity, subrecordOrdinal) != kind) return -1;
  const int32_t size = GetSubrecordKindSize(kind);
  // A kind of size 1 is a text of free length, so it gets the large buffer. The old text is not
  // loaded, as the typed one replaces it whole.
  const bool textKind = size == 1;
  std::vector<char> block(textKind ? kEditTextBufferSize : static_cast<size_t>(size), 0);
  std::vector<char> heldText;
  std::vector<SPolylinePoint> points;
  if (!textKind) {
    const DbStatus status = GetNthSubrecordCopy(entity, subrecordOrdinal, block.data(), ChildCopy::kDeep);
    if (status != kDbOk) return status;
    if (kind == kKindPtext) {
      PText* t = reinterpret_cast<PText*>(block.data());
      // The text moves into a buffer of fixed size so that a longer one can be typed over it. The
      // copy's own allocation is freed once it has been read.
      heldText.assign(kEditTextBufferSize, 0);
      if (t->text) {
        std::strncpy(heldText.data(), t->text, kEditTextBufferSize - 1);
        DbFree(t->text);
      }
      t->text = heldText.data();
    } else if (kind == kKindSpolyline) {
      SPolyline* poly = reinterpret_cast<SPolyline*>(block.data());
      points.assign(kEditMaxPoints, SPolylinePoint{});
      const int32_t count = std::clamp(poly->p ? poly->cnt : 0, 0, kEditMaxPoints);
      if (poly->p) {
        std::copy(poly->p, poly->p + count, points.begin());
        DbFree(poly->p);
      }
      poly->cnt = count;
      poly->p = points.data();
    }
  }
  // The rows as the inspector shows them, and the one the ordinal names.
  std::vector<InspectorRow> rows;
  InspectorFieldRows(kind, block.data(), 0, &rows);
  int counter = 0;
  for (const InspectorRow& row : rows) {
    // Label rows carry kind '0' and are skipped before counting, which is why ApplyInspectorEdits
    // subtracts labelRowsBefore from the row.
    if (row.kind == '0') continue;
    if (counter++ != ordinal) continue;
    const InspectorField& field = row.field;
    // Offsets of held fields count from the start of the text or point buffer, not from the block,
    // so the base must be chosen before adding them.
    char* base = field.base == InspectorField::kHeldText     ? (textKind ? block.data() : heldText.data())
                 : field.base == InspectorField::kHeldPoints ? reinterpret_cast<char*>(points.data())
                                                             : block.data();
    if (base) EditApply(field, base + field.offset, text);
    if (field.form == InspectorField::kPointCount) {
      SPolyline* poly = reinterpret_cast<SPolyline*>(block.data());
      // A typed count of 5000 becomes 1024 and a negative one 0, so that cnt matches what the
      // point buffer can hold.
      poly->cnt = std::clamp(poly->cnt, 0, kEditMaxPoints);
      // The points past the old count are the buffer's zeros: at the
      // origin, type and style 0.
    }
    break;
  }
  const DbStatus status = ReplaceNthSubrecord(entity, subrecordOrdinal, block.data(), ChildCopy::kShare);
  // With kShare the block's child chain is handed over on success; when the call fails the deep
  // copy is still held here and must be freed.
  if (status != kDbOk && !textKind) EditFreeChain(kind, block.data());
  return status;
}

// All edits go to one deep copy, so the live version stays untouched until AddEntityChain accepts
// it. Because they run in order, a later edit of the same field wins.
Index* ApplyInspectorEdits(Database* database, uint64_t id, const std::vector<InspectorPendingEdit>& edits) {
  Index* stored = nullptr;
  if (FindEntityByNumber(id, &stored) != kDbOk || !stored) return nullptr;
  Index* copy = CloneEntity(stored, ChildCopy::kDeep);
  if (!copy) return nullptr;
  for (const InspectorPendingEdit& edit : edits) {
    Index* target = nullptr;
    int ordinal = 0;
    // The deepest index is tested first. The positions are 0-based with -1 for unused, while the
    // store calls take 1-based ordinals, hence each + 1.
    if (edit.childSubrecord != -1) {
      target = ChildEntityAt(copy, edit.subrecord + 1, edit.child + 1);
      ordinal = edit.childSubrecord + 1;
    } else if (edit.child != -1) {
      continue;  // a child entity's own node shows only its name
    } else if (edit.subrecord != -1) {
      target = copy;
      ordinal = edit.subrecord + 1;
    } else {
      continue;  // the record node's rows are its header
    }
    if (!target) continue;
    // An edit that cannot be written is dropped.
    WriteSubrecordField(edit.row - edit.labelRowsBefore, target, edit.text, GetNthSubrecordKind(target, ordinal),
                        ordinal);
  }
  if (database) ReplaceEntityShading(*database, copy);
  if (AddEntityChain(copy) != kDbOk) {
    FreeEntity(copy);
    // The shading was already switched to the copy, so a failed store call has to switch it back
    // to the stored version.
    if (database) ReplaceEntityShading(*database, stored);
    return nullptr;
  }
  if (database) {
    RefreshShadingWindows(*database);
    InvalidateShadingWindows(*database);
  }
  return copy;
}

bool DeleteInspectorNode(Database* database, uint64_t id, int level, int subrecord) {
  Index* stored = nullptr;
  if (FindEntityByNumber(id, &stored) != kDbOk || !stored) return false;
  if (level == 0) {
    // Only the record itself is needed to mark it deleted, so its subrecords are not cloned.
    Index* copy = CloneEntity(stored, ChildCopy::kNone);
    if (!copy) return false;
    MarkEntitiesDeleted(copy);
    if (database && RebuildEntitiesShading(*database, {stored}, {}) > 0) InvalidateShadingWindows(*database);
    return true;
  }
  if (level != 1) return false;
  const int ordinal = subrecord + 1;
  // This is checked before cloning, so the refusal has nothing to free.
  if (GetNthSubrecordKind(stored, ordinal) == kKindMeasurepnt) {
    FailMsg(Jp("measurepntは削除出来ません(サブレコード)"), 1, 0);
    return false;
  }
  Index* copy = CloneEntity(stored, ChildCopy::kDeep);
  if (!copy) return false;
  const DbStatus status = DeleteNthSubrecord(copy, ordinal);
  if (status != kDbOk) {
    FailMsg(Jp("削除に失敗しました(サブレコード)"), 1, status);
    FreeEntity(copy);
    return false;
  }
  if (database) ReplaceEntityShading(*database, copy);
  if (AddEntityChain(copy) != kDbOk) {
    FreeEntity(copy);
    if (database) ReplaceEntityShading(*database, stored);
    return false;
  }
  if (database) {
    RefreshShadingWindows(*database);
    InvalidateShadingWindows(*database);
  }
  return true;
}
