// A user-settings file (".ust") imported as the import command does: its
// contents shown, then every record applied, inside a sandbox that the next
// input starts without. Whatever the bytes, the import ends with an answer
// and writes nothing outside the sandbox.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

#include "app/user_settings.h"
#include "fuzz/fuzz_support.h"
#include "platform/recording_messages.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string sandbox = ResetFuzzSandbox();
  RecordingMessages messages;
  // A real file: the import opens regular files only.
  const std::string path = sandbox + "input.ust";
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return 0;
  std::fwrite(data, 1, size, f);
  std::fclose(f);
  (void)UserSettingsFileContents(path);
  bool registry = false;
  (void)ReadUserSettingsFile(path, &registry);
  return 0;
}
