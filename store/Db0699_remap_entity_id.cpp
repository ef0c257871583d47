// Rewriting the ids read from a store file (loading a file into another
// mode and modeno).
#include "store/db_file_internal.h"
#include "store/store.h"
#include "store/value_lines.h"

int RemapEntityId(int operation, int32_t value) {
  switch (operation) {
    case -1:
      IdForcing = {};
      break;
    case 2:
      IdForcing.forceMode = true;
      IdForcing.mode = value & 3;
      break;
    case 3:
      IdForcing.forceModeno = true;
      IdForcing.modeno = value & 0x3f;
      break;
    default:
      break;
  }
  return 0;
}

int RemapEntityId(int operation, EntityId* id) {
  if (operation != 0 || !id || *id == 0) return 0;
  if (IdForcing.forceMode) *id = (*id & ~(uint64_t{3} << 62)) | static_cast<uint64_t>(IdForcing.mode) << 62;
  if (IdForcing.forceModeno) *id = (*id & ~(uint64_t{0x3f} << 56)) | static_cast<uint64_t>(IdForcing.modeno) << 56;
  return 0;
}
