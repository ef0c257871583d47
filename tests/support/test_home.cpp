// Every test program runs with a home, settings, cache and runtime folder of its
// own: a fixture that forgets to point the settings at its temporary folder
// (or a reset that puts the default back) then writes into this folder,
// never into the user's real settings.
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

namespace {

class TestHome {
 public:
  TestHome() {
    char pattern[] = "/tmp/vamo3d-home-XXXXXX";
    if (mkdtemp(pattern) == nullptr) return;
    folder_ = pattern;
    setenv("HOME", folder_.c_str(), 1);
    setenv("XDG_CONFIG_HOME", (folder_ + "/config").c_str(), 1);
    setenv("XDG_CACHE_HOME", (folder_ + "/cache").c_str(), 1);
    // The single-instance marker of a start-up goes here too.
    const std::string runtime = folder_ + "/runtime";
    if (mkdir(runtime.c_str(), 0700) == 0) setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
  }
  ~TestHome() {
    if (folder_.empty()) return;
    std::error_code ec;
    std::filesystem::remove_all(folder_, ec);
  }
  TestHome(const TestHome&) = delete;
  TestHome& operator=(const TestHome&) = delete;

 private:
  std::string folder_;
};

const TestHome g_testHome;

}  // namespace
