#include "document/file_types.h"

#include "document/database.h"
#include "document/file_state.h"

namespace {

struct ExtensionType {
  const char* extension;
  int type;
};

constexpr ExtensionType kTypes[] = {
    {"db", 1},   {"frm", 2},  {"rim", 3},  {"dwg", 4},  {"dxf", 5},  {"ceq", 6},  {"jwc", 7},  {"txt", 9},  {"csv", 10},
    {"sfc", 11}, {"p21", 12}, {"ifc", 13}, {"jww", 14}, {"pvb", 15}, {"pvn", 15}, {"vmo", 15}, {"wrl", 16}, {"dwf", 17},
};

// Every listed extension is three letters or fewer.
constexpr size_t kLongestExtension = 3;

char LowerAscii(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

}  // namespace

int GetFileTypeFromPath(std::string_view path) {
  const size_t dot = path.rfind('.');
  if (dot == std::string_view::npos) return kFileTypeNone;
  const std::string_view ext = path.substr(dot + 1);
  if (ext.empty() || ext.size() > kLongestExtension) return kFileTypeNone;
  // Only ASCII letters are folded: a CP932 trail byte is never a letter
  // that could match, and the listed extensions are plain ASCII.
  char lower[kLongestExtension + 1] = {};
  for (size_t i = 0; i < ext.size(); ++i) lower[i] = LowerAscii(ext[i]);
  for (const ExtensionType& t : kTypes) {
    if (std::string_view(lower, ext.size()) == t.extension) return t.type;
  }
  return kFileTypeNone;
}

int GetFileTypeFromExtension(const Database* db) {
  return db ? GetFileTypeFromPath(db->File().ExternalFile()) : kFileTypeNone;
}
