#include "canvas2d/gaiji_table.h"

#include <cstdio>
#include <cstring>
#include <new>
#include <string>

#include "canvas2d/vector_font.h"
#include "platform/failure.h"
#include "platform/paths.h"
#include "platform/settings.h"

namespace {

constexpr int kGaijiFolder = 11;
constexpr char kGaijiFileName[] = "naro.ga";

// The process's table; entries past the terminating one are not looked at.
GaijiEntry g_gaiji[kGaijiTableCapacity];

int GaijiHexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

void FreeGaijiEntries() {
  for (GaijiEntry* e = g_gaiji; e->code != 0; ++e) {
    delete[] e->strokes;
    *e = GaijiEntry{};
  }
  g_gaiji[0] = GaijiEntry{};
}

// One line without its line end (LF or CR LF), cut to kGaijiMaxLine bytes;
// false at the end of the file.
bool ReadGaijiLine(FILE* file, std::string& line) {
  line.clear();
  int c = 0;
  bool any = false;
  while ((c = std::fgetc(file)) != EOF) {
    any = true;
    if (c == '\n') break;
    if (line.size() < kGaijiMaxLine) line += static_cast<char>(c);
  }
  if (!line.empty() && line.back() == '\r') line.pop_back();
  return any;
}

// The code of a line: its first four characters as hexadecimal digits; 0
// when the line is shorter than five characters or they are not digits.
int32_t GaijiLineCode(const std::string& line) {
  if (line.size() < 5) return 0;
  int32_t code = 0;
  for (int k = 0; k < 4; ++k) {
    const int digit = GaijiHexDigit(line[k]);
    if (digit < 0) return 0;
    code = code * 16 + digit;
  }
  return code;
}

// Ascending codes: for each position, every later entry of a smaller code
// is exchanged with it. Two entries of one code may change their order;
// the lookup takes whichever comes first.
void SortGaijiEntries(int count) {
  for (int p = 0; p < count; ++p) {
    for (int q = p + 1; q < count; ++q) {
      if (g_gaiji[q].code < g_gaiji[p].code) {
        const GaijiEntry t = g_gaiji[p];
        g_gaiji[p] = g_gaiji[q];
        g_gaiji[q] = t;
      }
    }
  }
}

int ReadGaijiFile() {
  FreeGaijiEntries();
  const std::string folder = RegCtrl::GetRegString(kGaijiFolder);
  // An unset folder holds no table: nothing is read from the working folder.
  if (folder.empty()) return kGaijiNoFile;
  const std::string path = WithTrailingSeparator(folder) + kGaijiFileName;
  FILE* file = OpenRegularFileForReading(path.c_str());
  if (!file) return kGaijiNoFile;
  int count = 0;
  std::string line;
  try {
    while (count < kGaijiTableCapacity - 1 && ReadGaijiLine(file, line)) {
      const int32_t code = GaijiLineCode(line);
      // Code 0 would end the table: such a line is skipped like one
      // without a code.
      if (code == 0) continue;
      const size_t length = line.size() - 5;
      char* strokes = new (std::nothrow) char[length + 1];
      // Out of memory: the characters read so far stay, the rest draw blank.
      if (!strokes) break;
      std::memcpy(strokes, line.data() + 5, length);
      strokes[length] = '\0';
      g_gaiji[count].code = code;
      g_gaiji[count].strokes = strokes;
      ++count;
    }
  } catch (const std::bad_alloc&) {
    // The line buffer could not grow: as out of memory above.
  }
  std::fclose(file);
  g_gaiji[count] = GaijiEntry{};
  SortGaijiEntries(count);
  return 0;
}

}  // namespace

int GaijiTableFile(int mode) {
  switch (mode) {
    case kGaijiRead:
      return ReadGaijiFile();
    case kGaijiFree:
      FreeGaijiEntries();
      return 0;
    default:
      return VAMO_FAIL(kGaijiNoFile);
  }
}

const GaijiEntry* GaijiTable() { return g_gaiji; }

const char* FindGaijiStrokes(int32_t c) {
  for (const GaijiEntry* e = g_gaiji; e->code != 0; ++e) {
    if (e->code + kGaijiCodeBase == c) return e->strokes;
  }
  return nullptr;
}
