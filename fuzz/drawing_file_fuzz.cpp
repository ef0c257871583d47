// A drawing file opened as the program opens one: the store text into the
// drawing, then the appendix (OLE items, property texts, thumbnail screen);
// then the trailer, thumbnail and property texts as --info reads them.
// Whatever the bytes, the read ends with an answer and the drawing is freed
// whole.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>

#include "document/database.h"
#include "document/drawing_file.h"
#include "document/file_state.h"
#include "document/layer_reset.h"
#include "fuzz/fuzz_support.h"
#include "platform/paths.h"
#include "platform/recording_messages.h"
#include "platform/settings.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // The document's reset resets the platform's state too: the sandbox
  // comes after it.
  ResetDocumentLayer();
  const std::string sandbox = ResetFuzzSandbox();
  RecordingMessages messages;
  const std::string path = sandbox + "base/input.db";
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return 0;
  std::fwrite(data, 1, size, f);
  std::fclose(f);
  {
    auto drawing = std::make_unique<Database>();
    drawing->File().Folder() = PathFolder(path);
    drawing->File().FileName() = PathFileName(path);
    drawing->PushCurrent(nullptr);
    ReadDrawingFile(*drawing);
    DeleteDrawingOleItems(*drawing);
    drawing->FreeEntities();
    drawing->PopCurrent();
  }
  DrawingTrailer trailer;
  if (ReadDrawingTrailer(path.c_str(), &trailer)) {
    (void)ReadDrawingThumbnail(path.c_str(), trailer);
    std::string name, comment;
    ReadDrawingPropertyTexts(path.c_str(), trailer, &name, &comment);
  }
  (void)GetStoreTextLength(path.c_str());
  ResetDocumentLayer();
  return 0;
}
