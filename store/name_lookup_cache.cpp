// Remembered answers of the dictionary and class-table look-ups by name.
// Both tables are constant, so an answer once found stays right; the store
// file reader asks the same few names for every entity and subrecord,
// where each look-up would otherwise compare against up to 191 names.
#include <cstdint>
#include <cstring>

#include "store/class_table.h"
#include "store/db_file_internal.h"
#include "store/dictionary.h"

namespace {

class NameCache {
 public:
  using Lookup = int (*)(const char*);
  explicit NameCache(Lookup lookup) : lookup_(lookup) {}

  int Find(const char* name) {
    const size_t length = std::strlen(name);
    if (length >= kKeySize) return lookup_(name);
    uint32_t hash = 2166136261u;
    for (size_t i = 0; i < length; ++i) hash = (hash ^ static_cast<uint8_t>(name[i])) * 16777619u;
    for (uint32_t probe = 0; probe < kSlots; ++probe) {
      Slot& slot = slots_[(hash + probe) & (kSlots - 1)];
      if (!slot.used) {
        const int value = lookup_(name);
        // Names that are not in a table (damaged files) must not fill it.
        if (used_ < kSlots / 2) {
          std::memcpy(slot.key, name, length + 1);
          slot.value = value;
          slot.used = true;
          ++used_;
        }
        return value;
      }
      if (std::strcmp(slot.key, name) == 0) return slot.value;
    }
    return lookup_(name);
  }

 private:
  static constexpr size_t kKeySize = 32;
  static constexpr uint32_t kSlots = 1024;
  struct Slot {
    char key[kKeySize];
    int value;
    bool used;
  };
  Lookup lookup_;
  Slot slots_[kSlots] = {};
  uint32_t used_ = 0;
};

int FindKind(const char* name) { return FindSubrecordKind(name); }

NameCache g_kinds(FindKind);
NameCache g_types(FindTypeByName);

}  // namespace

int32_t CachedSubrecordKind(const char* name) { return name ? g_kinds.Find(name) : 0; }
int CachedTypeByName(const char* name) { return name ? g_types.Find(name) : 0; }
