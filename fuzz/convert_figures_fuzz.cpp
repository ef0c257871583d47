// A middle file converted into 3D entities as the read command converts
// one: the drawing information read, then every figure of the read sheets
// through the converters, with the shipped tables in the system table
// folder. Whatever the figures hold, the conversion ends with a chain or
// none, and what it made is freed whole.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>

#include "convert/layer_reset.h"
#include "convert/open_vamo2d.h"
#include "document/database.h"
#include "document/layer_reset.h"
#include "fuzz/fuzz_support.h"
#include "platform/recording_messages.h"
#include "platform/settings.h"
#include "store/entity_classes.h"
#include "store/store.h"

#ifndef VAMO_SOURCE_DIR
#error "the shipped tables are read from the source tree"
#endif

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  ResetDocumentLayer();
  ResetConvertLayer();
  const std::string sandbox = ResetFuzzSandbox();
  RegCtrl::Store().SetString("S6", VAMO_SOURCE_DIR "/data/base/table/");
  RecordingMessages messages;
  const std::string path = sandbox + "tmp/input.mid";
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return 0;
  std::fwrite(data, 1, size, f);
  std::fclose(f);
  {
    Database drawing;
    SetCurrentDatabase(&drawing);
    Index* system = AllocEntity();
    if (system && SetEntityMode(system, 0, 0) == 0 && SetEntityClass(system, kClassSystem) == 0 &&
        CommitEntity(system, kCommitAdd) == 0) {
      auto converter = std::make_unique<OpenVamo2D>();
      converter->Context().m_db = &drawing;
      if (converter->OpenMiddleFile(path, true) && converter->ReadDrawingInfo()) {
        FreeEntityChain(converter->ConvertFigures());
      }
      FreeEntityChain(converter->Context().m_resultChain);
      converter->Context().m_resultChain = nullptr;
      converter->CloseMiddleFile();
    }
    drawing.FreeEntities();
    SetCurrentDatabase(nullptr);
  }
  ResetConvertLayer();
  ResetDocumentLayer();
  return 0;
}
