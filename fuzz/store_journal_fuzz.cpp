// A recovery journal replayed into a drawing's store, with the entity
// geometry's movers in place as in the program: whatever the bytes, the
// replay ends with a status and the drawing's store is freed whole.
#include <cstddef>
#include <cstdint>

#include "entitygeom/entity_transforms.h"
#include "fuzz/fuzz_support.h"
#include "platform/recording_messages.h"
#include "store/db_file.h"
#include "store/journal.h"
#include "store/layer_reset.h"
#include "store/store.h"
#include "store/store_context.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  UseFuzzSettingsHome();
  InstallEntityTransformHooks();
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
      ReadDbJournal(file);
      CloseDbFile(file);
    }
    SetCurrentStore(nullptr);
  }
  ResetDbFileState();
  ResetStoreLayer();
  return 0;
}
