// A store file of any form read into a chain of entities, as the part
// library and the drawing's file commands read one: whatever the bytes, the
// read ends with a status and frees what it built.
#include <cstddef>
#include <cstdint>

#include "fuzz/fuzz_support.h"
#include "platform/recording_messages.h"
#include "store/db_file.h"
#include "store/layer_reset.h"
#include "store/store.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  UseFuzzSettingsHome();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzInputFile input(data, size);
  if (!input.ok()) return 0;
  RecordingMessages messages;
  DbFile* file = OpenDbFile(input.path().c_str(), 'r');
  if (file) {
    Index* chain = nullptr;
    ReadDbEntities(file, &chain);
    CloseDbFile(file);
    FreeEntityChain(chain);
  }
  ResetDbFileState();
  ResetStoreLayer();
  return 0;
}
