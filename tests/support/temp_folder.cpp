/*
 * Makes a uniquely named folder under the system's temporary directory, and reads and writes files
 * in binary mode so that bytes pass unchanged.
 */
#include "tests/support/temp_folder.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

TempFolder::TempFolder() {
  std::string base = std::filesystem::temp_directory_path() / "vamo3d-test-XXXXXX";
  std::string buf = base;
  // mkdtemp fills in the six X's in place, hence a writable copy.
  if (!mkdtemp(buf.data())) std::abort();
  path_ = buf;
}

TempFolder::~TempFolder() {
  std::error_code ec;
  std::filesystem::remove_all(path_, ec);
}

std::string ReadWholeFile(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  std::stringstream ss;
  ss << f.rdbuf();
  return ss.str();
}

void WriteWholeFile(const std::string& path, const std::string& content) {
  std::ofstream f(path, std::ios::binary | std::ios::trunc);
  f << content;
}
