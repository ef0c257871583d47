#pragma once
// The text of a written VRML file as the tests compare it: the file's
// CR LF line ends read as "\n". A line end without its CR fails the test.
// And the coordinates of the point lists of its nodes.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdlib>
#include <string>
#include <vector>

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

// The numbers of every "point [ ... ]" list that follows a `node` (e.g.
// "IndexedFaceSet") in the text, one list per node; stops at a node
// without a complete list.
inline std::vector<std::vector<double>> PointListsOf(const std::string& text, const std::string& node) {
  std::vector<std::vector<double>> lists;
  for (size_t at = text.find(node); at != std::string::npos; at = text.find(node, at + 1)) {
    const size_t open = text.find("point [", at);
    const size_t close = text.find(']', open);
    if (open == std::string::npos || close == std::string::npos) break;
    std::string body = text.substr(open + 7, close - open - 7);
    for (char& ch : body) {
      if (ch == ',') ch = ' ';
    }
    std::vector<double> values;
    const char* p = body.c_str();
    char* end = nullptr;
    for (double v = std::strtod(p, &end); end != p; v = std::strtod(p, &end)) {
      values.push_back(v);
      p = end;
    }
    lists.push_back(values);
  }
  return lists;
}

}  // namespace vrmltest
