/*
 * Keeps a display name, a code and a packed word on an entity as one set, where the word holds the
 * kind and the lengths that split the name. Reading goes through GetEntityKind, which checks the
 * kind before it looks at the texts; the other readers build on it. SetEntityKind writes the whole
 * set, while SetEntityDisplayName changes only the name and the word. Name and word belong
 * together: changing the prefix or suffix without the matching length makes GetEntityNameParts cut
 * in the wrong place.
 */
#include "convert_arch_elec/entity_kind.h"

#include <algorithm>
#include <cctype>
#include <cstring>

#include "store/dictionary.h"
#include "store/entity_classes.h"
#include "store/index.h"
#include "store/store.h"

namespace {

// The first subrecord of a text kind as a string; false when there is none.
bool FirstText(const Index* entity, int32_t kind, std::string* out) {
  const SubrecordNode* node = FindNthSubrecord(entity->firstSubrecord, kind, 1);
  if (node == nullptr) return false;
  const auto* text = static_cast<const char*>(node->data);
  // The stored length bounds the scan in case the text has no terminator. A negative length is
  // raised to 0 first, since the cast would turn it into a huge size.
  out->assign(text, strnlen(text, static_cast<size_t>(std::max(node->length, 0))));
  return true;
}

// A text cut to the writers' limit. The cut falls before an EUC-JP
// character rather than inside it (lead bytes 0x8E, 0x8F and 0xA1..0xFE
// open characters of two, three and two bytes).
std::string BoundedText(const char* text) {
  if (text == nullptr) return std::string();
  // Looking one byte past the limit is enough to tell a text that fits from one that must be cut.
  const size_t length = strnlen(text, kEntityKindTextMax + 1);
  if (length <= kEntityKindTextMax) return std::string(text, length);
  // The walk starts at the beginning because a byte of 0xA1 or more may open a character or
  // continue one; only the position reached by whole characters tells which. With 1022 bytes
  // taken, a two-byte character would reach 1024, so the text ends at 1022.
  size_t end = 0;
  while (end < kEntityKindTextMax) {
    const auto lead = static_cast<unsigned char>(text[end]);
    size_t width = 1;
    if (lead == 0x8F) {
      width = 3;
    } else if (lead == 0x8E || lead >= 0xA1) {
      width = 2;
    }
    if (end + width > kEntityKindTextMax) break;
    end += width;
  }
  return std::string(text, end);
}

}  // namespace

bool GetEntityKind(const Index* entity, int kind, std::string* name, std::string* code, uint32_t* packed) {
  if (entity == nullptr) return false;
  uint32_t word = 0;
  if (GetSubrecord(entity, kKindVamoKind, 1, &word) != 0) return false;
  if (EntityKindOf(word) != kind) return false;
  if (name != nullptr && !FirstText(entity, kKindDispName, name)) return false;
  if (code != nullptr && !FirstText(entity, kKindVamoCode, code)) return false;
  if (packed != nullptr) *packed = word;
  return true;
}

bool GetEntityNameParts(const Index* entity, int kind, std::string* body, std::string* prefix, std::string* suffix,
                        std::string* code) {
  // The name is read into a local even if the caller wants only the code, so an entity without a
  // display name fails here too.
  std::string name;
  uint32_t packed = 0;
  if (!GetEntityKind(entity, kind, &name, code, &packed)) return false;

  const size_t length = name.size();
  const size_t p = static_cast<size_t>(EntityPrefixLength(packed));
  const size_t s = static_cast<size_t>(EntitySuffixLength(packed));
  if (body != nullptr) {
    if (p == 0 && s == 0) {
      *body = name;
    } else {
      // Lengths come from the file: a word whose lengths do not fit the
      // name gives what fits rather than reading past it.
      const size_t begin = std::min(p > 0 ? p + 1 : 0, length);
      const size_t tail = s > 0 ? s + 1 : 0;
      // The sizes are unsigned, so the comparison must come before the subtraction or a short name
      // would wrap round. For "AB pump XY" with both lengths 2, begin is 3, tail is 3 and 10 - 3 -
      // 3 leaves the 4 bytes of "pump".
      const size_t count = length - begin > tail ? length - begin - tail : 0;
      *body = name.substr(begin, count);
    }
  }
  if (prefix != nullptr) *prefix = name.substr(0, std::min(p, length));
  if (suffix != nullptr) *suffix = name.substr(length - std::min(s, length));
  return true;
}

DbStatus SetEntityKind(Index* entity, const char* name, const char* code, uint32_t packed) {
  const std::string nameText = BoundedText(name);
  const std::string codeText = BoundedText(code);
  uint32_t status = 0;
  status |= static_cast<uint32_t>(SetSubrecords(entity, kKindDispName, {nameText.c_str()}));
  status |= static_cast<uint32_t>(SetSubrecords(entity, kKindVamoCode, {codeText.c_str()}));
  status |= static_cast<uint32_t>(SetSubrecords(entity, kKindVamoKind, {&packed}));
  return static_cast<DbStatus>(status);
}

DbStatus PackEntityKind(Index* entity, const char* name, const char* code, int kind, int prefixLength,
                        int suffixLength) {
  // Kind 2 with prefix length 3 and suffix length 2 gives 0x30202. The lengths are masked, so 16
  // would be stored as 0; the kind is not, and must lie in 0 to 15 to stay out of the other
  // fields.
  const uint32_t packed = static_cast<uint32_t>(kind) | (static_cast<uint32_t>(suffixLength) & 0xF) << 8 |
                          (static_cast<uint32_t>(prefixLength) & 0xF) << 16;
  return SetEntityKind(entity, name, code, packed);
}

bool SetEntityDisplayName(Index* entity, const char* name, const char* prefix, uint32_t packed) {
  if (entity == nullptr) return false;
  const std::string head = prefix != nullptr ? prefix : "";
  std::string composed = head;
  composed += ' ';
  if (name != nullptr) composed += name;
  // The size is checked before either update, so a text that is too long leaves the name and word
  // as they were.
  if (composed.size() >= kEntityKindTextMax + 1) return false;

  // The length is ORed in, so it reads back correctly only if the prefix bits of packed are clear
  // and the prefix has at most 15 bytes. For "AB" and a word of 0x2 the result is 0x20002.
  const uint32_t word = packed | static_cast<uint32_t>(head.size()) << 16;
  if (UpdateSubrecords(entity, kKindDispName, {composed.c_str()}) != kDbOk) return false;
  if (UpdateSubrecords(entity, kKindVamoKind, {&word}) != kDbOk) return false;
  return true;
}

bool IsNameAsServiceCode(const char* code) {
  if (code == nullptr) return false;
  // Only the code is raised to upper case, so the keys must be written in capitals. The terminator
  // test ends the scan inside a short code: "elp1" matches "ELP", "EL" does not.
  const auto startsWith = [code](const char* key) {
    const size_t n = std::strlen(key);
    for (size_t i = 0; i < n; ++i) {
      if (code[i] == '\0') return false;
      if (std::toupper(static_cast<unsigned char>(code[i])) != key[i]) return false;
    }
    return true;
  };
  return startsWith("PLPP") || startsWith("ELP") || startsWith("ELW");
}

bool GetAnyEntityKind(const Index* entity, std::string* name, std::string* code, uint32_t* packed) {
  // Four bits allow 16 kinds and an entity's first word matches just one of them, so a text
  // missing for that kind makes the whole search fail.
  for (int k = 0; k < 16; ++k) {
    if (GetEntityKind(entity, k, name, code, packed)) return true;
  }
  return false;
}

bool StampEntityKindOnSolids(const Index* source, Index* chain) {
  std::string name, code;
  uint32_t packed = 0;
  if (!GetAnyEntityKind(source, &name, &code, &packed)) return true;
  for (Index* e = chain; e != nullptr; e = e->next) {
    // This is a range test on class numbers, so a class numbered between these two would be
    // stamped as well.
    if (e->classNo < kClassPipe || e->classNo > kClassPartHead) continue;
    // The word is copied whole, so its prefix and suffix lengths go with the copied name. Solids
    // stamped before a failure keep their new kind.
    if (SetEntityKind(e, name.c_str(), code.c_str(), packed) != kDbOk) return false;
  }
  return true;
}
