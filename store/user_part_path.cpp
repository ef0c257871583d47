// Paths of the user part libraries.
#include "store/user_part_path.h"

#include <cstdio>
#include <string>

#include "platform/line_file.h"
#include "platform/paths.h"
#include "platform/settings.h"
#include "platform/text.h"

namespace {

// The folder without its trailing separators ('\' or '/'), cutting only
// whole single-byte characters.
std::string WithoutTrailingSeparators(const std::string& folder) {
  size_t keep = 0;  // length up to the end of the last character that is no separator
  for (size_t i = 0; i < folder.size();) {
    const size_t width = IsSjisLeadByte(static_cast<unsigned char>(folder[i])) && i + 1 < folder.size() ? 2 : 1;
    if (width == 2 || (folder[i] != '\\' && folder[i] != '/')) keep = i + width;
    i += width;
  }
  return folder.substr(0, keep);
}

// Whether "GenuineInUserArea.tb" lists the number; the table is read at
// every call. -1 when it cannot be opened.
int IsListedGenuine(int32_t number) {
  const std::string path = RegCtrl::GetRegString(6) + "GenuineInUserArea.tb";
  L4X_File table;
  if (!table.ReadOpen(path.c_str())) return -1;
  std::string line;
  while (table.ReadLine(line)) {
    int value = 0;
    if (std::sscanf(line.c_str(), "%d", &value) == 1 && value == number) return 1;
  }
  return 0;
}

// The user part root whoever's the library is.
std::string UserPartRoot() {
  int use = 0;
  std::string folder;
  // An empty folder setting would put the libraries at the top of the file
  // system: it counts as no setting.
  if (GetIniInt("BuzaiFolderUse", use) && use != 0 && GetIniString("BuzaiFolder", folder) && !folder.empty())
    return folder;
  return WithoutTrailingSeparators(RegCtrl::GetRegString(7));
}

}  // namespace

int IsUserAreaPart(int32_t number) {
  if (number < 0 || number >= 1000) return 0;
  if (number <= 199) return number == 101 || number == 103 || number == 105 || number == 107 || number == 109;
  return IsListedGenuine(number) == 1 ? 0 : 1;
}

int GetUserPartRoot(int32_t number, char* text, size_t size) {
  if (!text || size == 0) return 0;
  text[0] = '\0';
  if (IsUserAreaPart(number)) CopyBounded(text, size, UserPartRoot());
  return 0;
}

int GetUserPartDataPath(int32_t number, char* path, size_t size) {
  if (!path || size == 0) return -1;
  const bool fitted =
      IsUserAreaPart(number)
          ? FormatBounded(path, size, "%s\\MyBuzai\\Ubda%03d.prt", UserPartRoot().c_str(), static_cast<int>(number))
          : FormatBounded(path, size, "%sUbda%03d.prt", RegCtrl::GetRegString(10).c_str(), static_cast<int>(number));
  if (fitted) return 0;
  path[0] = '\0';
  return -1;
}
