// The start-up file of a read request from the 2D application (key=value
// lines naming the middle file, the 2D drawing and the sheets), read as the
// read command reads it.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

#include "convert/startup_info.h"
#include "fuzz/fuzz_support.h"
#include "platform/recording_messages.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string sandbox = ResetFuzzSandbox();
  RecordingMessages messages;
  const std::string path = sandbox + "tmp/vamo.ini";
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return 0;
  std::fwrite(data, 1, size, f);
  std::fclose(f);
  StartupInfo info;
  InitStartupInfo(&info);
  (void)ReadStartupInfoFile(&info, path);
  DestroyStartupInfo(&info);
  return 0;
}
