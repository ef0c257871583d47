/*
 * Steps through Shift_JIS text one whole character at a time, so that searches and replacements
 * cannot match in the middle of one, and converts UTF-8 into such text for fields of limited size.
 */
#include "checktool/check_text.h"

#include "platform/text.h"

namespace {

// Length of the UTF-8 sequence that starts with `c`, 0 for a byte that
// cannot start one.
size_t Utf8Length(unsigned char c) {
  if (c < 0x80) return 1;
  // 0xC0 and 0xC1 could only start overlong forms, so they count as invalid.
  if (c >= 0xC2 && c <= 0xDF) return 2;
  if (c >= 0xE0 && c <= 0xEF) return 3;
  if (c >= 0xF0 && c <= 0xF4) return 4;
  return 0;
}

}  // namespace

size_t SjisCharLength(std::string_view text, size_t pos) {
  if (pos + 1 < text.size() && IsSjisLeadByte(static_cast<unsigned char>(text[pos]))) return 2;
  return 1;
}

size_t SjisFind(std::string_view text, std::string_view pattern, size_t from) {
  if (pattern.empty()) return from <= text.size() ? from : std::string::npos;
  for (size_t i = from; i < text.size(); i += SjisCharLength(text, i)) {
    if (text.compare(i, pattern.size(), pattern) == 0) return i;
  }
  return std::string::npos;
}

void SjisReplaceAll(std::string& text, std::string_view pattern, std::string_view replacement) {
  if (pattern.empty()) return;
  size_t pos = 0;
  while ((pos = SjisFind(text, pattern, pos)) != std::string::npos) {
    text.replace(pos, pattern.size(), replacement);
    // Continues behind the inserted text, so a replacement that contains the pattern is not
    // replaced again and the loop ends.
    pos += replacement.size();
  }
}

std::string NarrowToField(std::string_view utf8, size_t fieldBytes) {
  std::string out;
  if (fieldBytes == 0) return out;
  // One byte stays free for a terminator: a field of 4 bytes takes one double-byte character and
  // one single byte.
  const size_t room = fieldBytes - 1;
  size_t i = 0;
  while (i < utf8.size()) {
    size_t n = Utf8Length(static_cast<unsigned char>(utf8[i]));
    if (n == 0 || i + n > utf8.size()) break;
    bool exact = false;
    std::string one = Utf8ToSjis(utf8.substr(i, n), &exact);
    if (!exact || one.empty()) break;
    if (out.size() + one.size() > room) break;
    out += one;
    i += n;
  }
  return out;
}
