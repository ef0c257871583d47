#pragma once
// The input opened as a store file of a fresh drawing's store and handed to
// one reader; afterwards the store's process state is reset for the next
// input, so that nothing one input left behind reaches the next.
#include "fuzz/fuzz_support.h"
#include "platform/recording_messages.h"
#include "store/db_file.h"
#include "store/layer_reset.h"
#include "store/store.h"
#include "store/store_context.h"

template <typename Read>
void ReadFuzzStoreFile(const FuzzInputFile& input, Read read) {
  RecordingMessages messages;
  {
    StoreContext drawing;
    SetCurrentStore(&drawing);
    DbFile* file = OpenDbFile(input.path().c_str(), 'r');
    if (file) {
      read(file);
      CloseDbFile(file);
    }
    SetCurrentStore(nullptr);
  }
  ResetDbFileState();
  ResetStoreLayer();
}
