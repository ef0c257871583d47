// A store file of any form loaded into a drawing's store, as opening a
// drawing loads one: whatever the bytes, the load ends with a status and the
// drawing's store is freed whole.
#include <cstddef>
#include <cstdint>

#include "fuzz/store_fuzz_support.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  UseFuzzSettingsHome();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzInputFile input(data, size);
  if (!input.ok()) return 0;
  ReadFuzzStoreFile(input, [](DbFile* file) { (void)LoadDbEntities(file); });
  return 0;
}
