// A recovery journal replayed into a drawing's store, with the entity
// geometry's movers in place as in the program: whatever the bytes, the
// replay ends with a status and the drawing's store is freed whole.
#include <cstddef>
#include <cstdint>

#include "entitygeom/entity_transforms.h"
#include "fuzz/store_fuzz_support.h"
#include "store/journal.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  UseFuzzSettingsHome();
  InstallEntityTransformHooks();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzInputFile input(data, size);
  if (!input.ok()) return 0;
  ReadFuzzStoreFile(input, [](DbFile* file) { (void)ReadDbJournal(file); });
  return 0;
}
