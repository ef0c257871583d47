// What a store file gave when it read whole is written again (packed, as a
// save writes it) and read back: a file the reader took must come back
// whole, with as many entities, or a user who opens and saves it loses
// data. Any input that does not read whole is left to store_read_fuzz.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "fuzz/fuzz_support.h"
#include "platform/recording_messages.h"
#include "store/db_file.h"
#include "store/layer_reset.h"
#include "store/store.h"

namespace {

int StoreRewriteCount(const Index* chain) {
  int n = 0;
  for (const Index* e = chain; e; e = e->next) ++n;
  return n;
}

// Reads a file into a chain; the status.
DbStatus StoreRewriteRead(const std::string& path, Index** chain) {
  *chain = nullptr;
  DbFile* file = OpenDbFile(path.c_str(), 'r');
  if (!file) return -1;
  const DbStatus status = ReadDbEntities(file, chain);
  CloseDbFile(file);
  return status;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string sandbox = ResetFuzzSandbox();
  RecordingMessages messages;
  const std::string inputPath = sandbox + "input.db";
  const std::string outputPath = sandbox + "output.db";
  FILE* f = std::fopen(inputPath.c_str(), "wb");
  if (!f) return 0;
  std::fwrite(data, 1, size, f);
  std::fclose(f);
  Index* chain = nullptr;
  if (StoreRewriteRead(inputPath, &chain) == 0 && chain) {
    DbFile* out = OpenDbFile(outputPath.c_str(), 'w');
    bool written = out != nullptr;
    for (const Index* e = chain; written && e; e = e->next) written = WriteDbEntity(out, e) == 0;
    if (out) written = WriteDbLine("NE\n", out) >= 0 && CloseDbFile(out) == 0 && written;
    if (written) {
      Index* back = nullptr;
      const DbStatus status = StoreRewriteRead(outputPath, &back);
      const int before = StoreRewriteCount(chain);
      const int after = StoreRewriteCount(back);
      FreeEntityChain(back);
      if (status != 0 || before != after) {
        std::fprintf(stderr, "rewritten file reads back with status %x, %d of %d entities\n",
                     static_cast<unsigned>(status), after, before);
        std::abort();
      }
    }
  }
  FreeEntityChain(chain);
  ResetDbFileState();
  ResetStoreLayer();
  return 0;
}
