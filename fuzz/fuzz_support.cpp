#include "fuzz/fuzz_support.h"

#include <cstdlib>
#include <filesystem>

#include "platform/layer_reset.h"
#include "platform/settings.h"

namespace {

std::string FuzzSupportRunFolder() {
  static std::string folder;
  if (folder.empty()) {
    std::string pattern = (std::filesystem::temp_directory_path() / "vamo3d-fuzz-XXXXXX").string();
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
  RegCtrl::SetRegString(1, (sandbox + "base/").c_str());
  RegCtrl::SetRegString(3, (sandbox + "tmp/").c_str());
  RegCtrl::SetRegString(7, (sandbox + "parts/").c_str());
  return sandbox;
}
