// A settings dump ("NaroReg.txt", carried inside a user-settings file) put
// back into the settings stores as the import does, inside a sandbox that
// the next input starts without.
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
  const std::string path = sandbox + "tmp/NaroReg.txt";
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return 0;
  std::fwrite(data, 1, size, f);
  std::fclose(f);
  (void)RestoreSettingsStores(path);
  return 0;
}
