#include "fuzz/fuzz_support.h"

#include <cstdlib>
#include <filesystem>

#include "platform/layer_reset.h"
#include "platform/settings.h"

namespace {

std::string FuzzSupportRunFolder() {
  static std::string folder;
  if (folder.empty()) {
    // A memory file system where there is one: the readers that write sync
    // what they write, which costs a disk's time per input.
    std::error_code ec;
    const std::filesystem::path base =
        std::filesystem::is_directory("/dev/shm", ec) ? "/dev/shm" : std::filesystem::temp_directory_path();
    std::string pattern = (base / "vamo3d-fuzz-XXXXXX").string();
    if (!mkdtemp(pattern.data())) std::abort();
    folder = pattern;
  }
  return folder;
}

}  // namespace

void UseFuzzSettingsHome() {
  static bool done = false;
  if (done) return;
  done = true;
  SetSettingsHomeForTest(FuzzSupportRunFolder().c_str());
}

std::string ResetFuzzSandbox() {
  namespace fs = std::filesystem;
  const std::string sandbox = FuzzSupportRunFolder() + "/sandbox/";
  std::error_code ec;
  fs::remove_all(sandbox, ec);
  for (const char* sub : {"home", "base", "tmp", "parts"}) fs::create_directories(sandbox + sub, ec);
  ResetPlatformLayer();
  SetSettingsHomeForTest((sandbox + "home").c_str());
  // Held in memory only, as the numbered values "S<n>": saving them would
  // cost a synced write per input.
  RegCtrl::Store().SetString("S1", (sandbox + "base/").c_str());
  RegCtrl::Store().SetString("S3", (sandbox + "tmp/").c_str());
  RegCtrl::Store().SetString("S7", (sandbox + "parts/").c_str());
  return sandbox;
}
