// The start-up information file of a request ("key=value" lines) and the
// delete list of a replacing read.
#include "convert/startup_info.h"

#include <cerrno>
#include <cfloat>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <utility>

#include "convert/key_value_text.h"
#include "convert/open_vamo2d.h"
#include "convert/read_request.h"
#include "platform/line_file.h"
#include "platform/messages.h"
#include "platform/mode.h"
#include "platform/paths.h"
#include "platform/settings.h"
#include "platform/text.h"

namespace {

bool StartupInfoIsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f'; }

// atoi without its undefined overflow: the leading number, clamped to int.
int StartupInfoToInt(const std::string& text) {
  errno = 0;
  const long value = std::strtol(text.c_str(), nullptr, 10);
  if (value > INT_MAX) return INT_MAX;
  if (value < INT_MIN) return INT_MIN;
  return static_cast<int>(value);
}

// atof stored as a float, clamped to the float range.
float ToFloat(const std::string& text) {
  const double value = std::atof(text.c_str());
  if (value > FLT_MAX) return FLT_MAX;
  if (value < -FLT_MAX) return -FLT_MAX;
  return static_cast<float>(value);
}

uint32_t U32At(const unsigned char* p) {
  return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) | (static_cast<uint32_t>(p[2]) << 16) |
         (static_cast<uint32_t>(p[3]) << 24);
}

uint64_t U64At(const unsigned char* p) {
  return static_cast<uint64_t>(U32At(p)) | (static_cast<uint64_t>(U32At(p + 4)) << 32);
}

// The element numbers of a delete-list file: a signed 32-bit payload size,
// then the payload (4 reserved bytes, an unsigned 32-bit count, the 64-bit
// numbers). Only the bytes the file really holds are read, and the count is
// cut to the numbers those bytes hold. False when the file does not open or
// a read fails (a short file is no failure).
bool ReadDeleteListFile(const std::string& path, std::vector<uint64_t>* out) {
  std::vector<uint64_t> numbers;
  FILE* file = OpenRegularFileForReading(path.c_str());
  if (file == nullptr) return false;
  unsigned char head[4];
  if (std::fread(head, 1, sizeof head, file) == sizeof head) {
    const int32_t payloadSize = static_cast<int32_t>(U32At(head));
    if (payloadSize > 0) {
      std::vector<unsigned char> payload;
      unsigned char buffer[4096];
      size_t want = static_cast<size_t>(payloadSize);
      while (want > 0) {
        const size_t got = std::fread(buffer, 1, want < sizeof buffer ? want : sizeof buffer, file);
        if (got == 0) break;
        payload.insert(payload.end(), buffer, buffer + got);
        want -= got;
      }
      if (payload.size() >= 8) {
        const uint64_t count = U32At(payload.data() + 4);
        const uint64_t held = (payload.size() - 8) / 8;
        const uint64_t take = count < held ? count : held;
        numbers.reserve(take);
        for (uint64_t i = 0; i < take; ++i) numbers.push_back(U64At(payload.data() + 8 + 8 * i));
      }
    }
  }
  const bool readFailed = std::ferror(file) != 0;
  std::fclose(file);
  if (readFailed) return false;
  *out = std::move(numbers);
  return true;
}

// Whether the CP932 path ends with a separator (a trail byte 0x5C of a
// double-byte character is none).
bool EndsWithSeparator(const std::string& path) {
  bool separator = false;
  for (size_t i = 0; i < path.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(path[i]);
    if (IsSjisLeadByte(c) && i + 1 < path.size()) {
      ++i;
      separator = false;
      continue;
    }
    separator = c == '/' || c == '\\';
  }
  return separator;
}

// A path from the root ("/...", "\\...") or with a drive ("C:...").
bool IsAbsoluteFolder(const std::string& path) {
  if (path.empty()) return false;
  if (path[0] == '/' || path[0] == '\\') return true;
  const char c = path[0];
  return path.size() >= 2 && path[1] == ':' && ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'));
}

// The middle file's folder: an absolute MiddleFilePath as it stands; an
// empty or relative one lies in the start-up file's folder, so that a
// handover folder can be moved or copied whole. The result ends with a
// separator unless it is empty (the working folder).
std::string ResolveMiddleFolder(const std::string& value, const std::string& startupPath) {
  if (IsAbsoluteFolder(value)) return value;
  std::string folder = PathFolder(startupPath) + value;
  if (!folder.empty() && !EndsWithSeparator(folder)) folder += '/';
  return folder;
}

}  // namespace

void InitStartupInfo(StartupInfo* info) {
  if (info == nullptr) return;
  *info = StartupInfo();
}

void DestroyStartupInfo(StartupInfo* info) {
  if (info == nullptr) return;
  *info = StartupInfo();
}

bool ReadStartupInfoFile(StartupInfo* info, const std::string& path) {
  if (info == nullptr) return false;
  InitStartupInfo(info);
  L4X_File file;
  if (file.ReadOpen(path.c_str()) == 0) return false;
  file.SetLineLimit(kStartupLineLimit);
  SetSmpString("VamoVersion", "");
  std::string line;
  std::string key;
  std::string value;
  while (file.ReadLine(line) != 0) {
    if (SplitKeyValue(line, &key, &value) == 0) continue;
    if (key == "MiddleFilePath") {
      info->middleFilePath = value;
    } else if (key == "MiddleFileName") {
      info->middleFileName = value;
    } else if (key == "ZumenFilePath") {
      info->zumenFilePath = value;
    } else if (key == "ZumenFileName") {
      info->zumenFileName = value;
    } else if (key == "ZumenID") {
      info->zumenId = StartupInfoToInt(value);
    } else if (key == "Action") {
      info->action = value;
    } else if (key == "VamoVersion") {
      SetSmpString("VamoVersion", value.c_str());
    } else if (key == "Point1") {
      ParsePointXY(value, &info->point1[0], &info->point1[1]);
    } else if (key == "Point3") {
      ParsePointXY(value, &info->point3[0], &info->point3[1]);
    } else if (key.size() > 5 && key.compare(0, 5, "Sheet") == 0) {
      info->sheets.push_back(value);
    } else if (key == "SkyHigh") {
      info->skyHigh = StartupInfoToInt(value);
    } else if (key == "SkyLow") {
      info->skyLow = StartupInfoToInt(value);
    } else if (key == "Ground") {
      info->ground = StartupInfoToInt(value);
    } else if (key == "Earth") {
      info->earth = StartupInfoToInt(value);
    } else if (key == "DelList") {
      info->delList = value;
    } else if (key == "ErrorMsg") {
      info->errorMsg = value;
    }
  }
  // A line past the bound is no start-up file the 2D application wrote:
  // nothing of it is used.
  if (file.LineTooLong()) {
    InitStartupInfo(info);
    return false;
  }
  info->middleFilePath = ResolveMiddleFolder(info->middleFilePath, path);
  return true;
}

int SplitKeyValue(const std::string& line, std::string* key, std::string* value) {
  const size_t equals = line.find('=');
  if (equals == std::string::npos || equals == 0) return 0;
  size_t begin = 0;
  size_t end = equals;
  while (begin < end && StartupInfoIsBlank(line[begin])) ++begin;
  while (end > begin && StartupInfoIsBlank(line[end - 1])) --end;
  if (key != nullptr) *key = line.substr(begin, end - begin);
  if (value != nullptr) *value = line.substr(equals + 1);
  return end > begin ? 1 : 0;
}

int ParsePointXY(const std::string& text, float* x, float* y) {
  const size_t comma = text.find(',');
  if (comma == std::string::npos || comma == 0) return 0;
  if (x != nullptr) *x = ToFloat(text.substr(0, comma));
  if (y != nullptr) *y = ToFloat(text.substr(comma + 1));
  return 1;
}

bool OpenVamo2D::LoadDeleteList(const StartupInfo& info) {
  SBarSetText(IsEngMode() ? Jp("Initializing…") : Jp("準備中"));
  // Activating the main window has nothing to do without one.
  m_keyframes.clear();
  m_deleteList.clear();
  if (GetPendingReadRequest().mode != kReadModeRep || info.delList.empty()) return true;
  if (!FileExists(info.delList.c_str())) return true;
  // A list that cannot be read would leave the 3D entities it names in the
  // replaced drawing: the read stops, and the file stays for a retry.
  if (IsDirectory(info.delList.c_str()) || !ReadDeleteListFile(info.delList, &m_deleteList)) {
    m_deleteList.clear();
    const std::string text =
        std::string(JpEn("削除リストファイルを読み込めません: ", "Cannot read the delete list file: ")) + info.delList;
    FailMsg(text.c_str(), 0, 0);
    return false;
  }
  // The list stays until the drawing of the read is safe: the read hands it
  // over with the middle file (RememberReadHandover), and only a file of the
  // program's own temporary folder is then deleted.
  return true;
}
