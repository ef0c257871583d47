#pragma once
// The text of a written VRML file as the tests compare it: the file's
// CR LF line ends read as "\n". A line end without its CR fails the test.
#include <gtest/gtest.h>

#include <cstddef>
#include <string>

#include "tests/support/temp_folder.h"

namespace vrmltest {

inline std::string ReadVrmlText(const std::string& path) {
  const std::string bytes = ReadWholeFile(path);
  std::string text;
  text.reserve(bytes.size());
  bool bare = false;
  for (size_t i = 0; i < bytes.size(); ++i) {
    if (bytes[i] == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n') {
      text += '\n';
      ++i;
      continue;
    }
    if (bytes[i] == '\n' && !bare) {
      bare = true;
      ADD_FAILURE() << "a line end without CR at byte " << i << " of " << path;
    }
    text += bytes[i];
  }
  return text;
}

}  // namespace vrmltest
