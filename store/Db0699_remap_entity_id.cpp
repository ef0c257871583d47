// Rewriting the ids read from a store file (loading a file into another
// mode and modeno).
#include "store/db_file.h"
#include "store/store.h"
#include "store/value_lines.h"

// A null file is ignored. Operation -1 drops both overrides, 2 and 3 each arm one, and other
// values change nothing.
int RemapEntityId(DbFile* file, int operation, int32_t value) {
  if (!file) return 0;
  EntityIdForcing& forcing = file->idForcing;
  switch (operation) {
    case -1:
      forcing = {};
      break;
    case 2:
      forcing.forceMode = true;
      // Only the low two bits count, so a value of 5 is stored as mode 1.
      forcing.mode = value & 3;
      break;
    case 3:
      forcing.forceModeno = true;
      forcing.modeno = value & 0x3f;
      break;
    default:
      break;
  }
  return 0;
}

int RemapEntityId(const DbFile* file, int operation, EntityId* id) {
  if (!file || operation != 0 || !id || *id == 0) return 0;
  const EntityIdForcing& forcing = file->idForcing;
  // Mode sits in bits 62-63 and modeno in bits 56-61. Each field is cleared before its forced
  // value goes in; mode 1 with modeno 2 gives the top byte 0x42.
  if (forcing.forceMode) *id = (*id & ~(uint64_t{3} << 62)) | static_cast<uint64_t>(forcing.mode) << 62;
  if (forcing.forceModeno) *id = (*id & ~(uint64_t{0x3f} << 56)) | static_cast<uint64_t>(forcing.modeno) << 56;
  return 0;
}
