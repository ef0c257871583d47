#include "platform/language_pack.h"

#include <dlfcn.h>
#include <unistd.h>

#include <clocale>

const char kLanguagePackName[] = "OstrelLp.so";

bool LanguagePackIsEnglish(const std::string& folder) {
  // Only an absolute path: dlopen searches the loader's path for a name
  // without '/', and a relative one would depend on the working folder.
  if (folder.empty() || folder[0] != '/') return false;
  std::string path = folder;
  if (path.back() != '/') path += '/';
  path += kLanguagePackName;
  void* pack = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!pack) return false;
  bool english = false;
  using IsEnglishFunction = int (*)();
  if (void* symbol = ::dlsym(pack, "LP_IsEnglish")) {
    auto isEnglish = reinterpret_cast<IsEnglishFunction>(symbol);
    english = isEnglish() == 1;
  }
  ::dlclose(pack);
  return english;
}

std::string ProgramFileFolder() {
  char buf[4096];
  const ssize_t n = ::readlink("/proc/self/exe", buf, sizeof buf - 1);
  if (n <= 0) return "";
  const std::string path(buf, static_cast<size_t>(n));
  const size_t slash = path.rfind('/');
  if (slash == std::string::npos || path[0] != '/') return "";
  return path.substr(0, slash + 1);
}

bool DecideProgramLanguage() {
  const bool english = LanguagePackIsEnglish(ProgramFileFolder());
  if (english) {
    // All categories British English when installed; nothing changes when
    // it is not (setlocale fails as a whole and leaves the locale).
    if (std::setlocale(LC_ALL, "en_GB.UTF-8")) std::setlocale(LC_CTYPE, "C");
  }
  return english;
}
