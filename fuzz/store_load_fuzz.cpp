// A store file of any form loaded into a drawing's store, as opening a
// drawing loads one: whatever the bytes, the load ends with a status and the
// drawing's store is freed whole.
#include <cstddef>
#include <cstdint>

#include "fuzz/fuzz_support.h"
#include "platform/recording_messages.h"
#include "store/db_file.h"
#include "store/layer_reset.h"
#include "store/store.h"
#include "store/store_context.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  UseFuzzSettingsHome();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzInputFile input(data, size);
  if (!input.ok()) return 0;
  RecordingMessages messages;
  {
    StoreContext drawing;
    SetCurrentStore(&drawing);
    DbFile* file = OpenDbFile(input.path().c_str(), 'r');
    if (file) {
      LoadDbEntities(file);
      CloseDbFile(file);
    }
    SetCurrentStore(nullptr);
  }
  ResetDbFileState();
  ResetStoreLayer();
  return 0;
}
