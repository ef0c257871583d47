// A drawing file opened as a document, as File > Open opens one: the
// journal and the protect file begun, the file read, then the drawing's
// tables, screens, key frames and entity links taken from its entities and
// written back normalised. Whatever the bytes, the open ends with an answer
// and the document is cleared whole.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>

#include "document/database.h"
#include "document/layer_reset.h"
#include "fuzz/fuzz_support.h"
#include "platform/mode.h"
#include "platform/recording_messages.h"
#include "platform/settings.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // The document's reset resets the platform's state too: the sandbox
  // comes after it.
  ResetDocumentLayer();
  const std::string sandbox = ResetFuzzSandbox();
  SetSoftwareType(1);
  RecordingMessages messages;
  const std::string path = sandbox + "base/input.db";
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return 0;
  std::fwrite(data, 1, size, f);
  std::fclose(f);
  {
    auto drawing = std::make_unique<Database>();
    (void)drawing->OpenDocumentFile(path.c_str());
    drawing->ClearDocument();
  }
  ResetDocumentLayer();
  return 0;
}
