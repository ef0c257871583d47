#include "geometry/settings_record.h"

#include <cstring>
#include <string>

#include "platform/paths.h"
#include "platform/settings.h"

namespace {

SettingRecord g_record;
// Fixed storage, so that a text pointer handed out earlier keeps pointing
// at valid memory (it shows the latest text, like the record itself).
char g_text[kSettingTextMax + 1];

// Key names of a point: the name and one letter.
constexpr std::size_t kKeyBufferSize = 1024;

void ClearRecord() { g_record = SettingRecord{}; }

}  // namespace

const SettingRecord* GetSettingRecord(const char* name, int attr_id) {
  if (name == nullptr) return nullptr;
  switch (attr_id) {
    case kSettingPoint: {
      char key_x[kKeyBufferSize];
      char key_y[kKeyBufferSize];
      // A name that does not fit would ask for a different key: refuse it.
      if (!FormatBounded(key_x, sizeof key_x, "%sX", name) || !FormatBounded(key_y, sizeof key_y, "%sY", name)) {
        return nullptr;
      }
      double x = 0.0, y = 0.0;
      if (GetIniDouble(key_x, x) == 0 || GetIniDouble(key_y, y) == 0) return nullptr;
      ClearRecord();
      g_record.attrId = kSettingPoint;
      g_record.x = x;
      g_record.y = y;
      break;
    }
    case kSettingText: {
      std::string text;
      if (GetIniString(name, text) == 0) return nullptr;
      // A cut text would be a different value (a path, a name): refuse it.
      if (text.size() > static_cast<std::size_t>(kSettingTextMax)) return nullptr;
      std::memcpy(g_text, text.data(), text.size());
      g_text[text.size()] = '\0';
      ClearRecord();
      g_record.attrId = kSettingText;
      g_record.text = g_text;
      break;
    }
    case kSettingInteger: {
      int v = 0;
      if (GetIniInt(name, v) == 0) return nullptr;
      ClearRecord();
      g_record.attrId = kSettingInteger;
      g_record.value = static_cast<double>(v);
      break;
    }
    case kSettingDouble: {
      double v = 0.0;
      if (GetIniDouble(name, v) == 0) return nullptr;
      ClearRecord();
      g_record.attrId = kSettingDouble;
      g_record.value = v;
      break;
    }
    default:
      return nullptr;
  }
  return &g_record;
}

void MarkRecordEmpty(double* value) {
  if (value == nullptr) return;
  std::uint64_t bits;
  std::memcpy(&bits, value, sizeof bits);
  bits |= 0x000000007FFFFFFFull << 32;
  bits |= 0x00000000FFFFFFFFull;
  std::memcpy(value, &bits, sizeof bits);
}

void ResetSettingRecord() {
  ClearRecord();
  std::memset(g_text, 0, sizeof g_text);
}
