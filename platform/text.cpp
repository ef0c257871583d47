/*
 * Converts text between UTF-8, CP932 and EUC-JP through iconv, and reads fields and decimal
 * numbers out of text. ConvertText does the work for Jp and the header's inline helpers, taking
 * its converter from a table with one slot per direction. That table and Jp's cache are shared
 * statics changed without a lock, so calls must not overlap between threads.
 */
#include "platform/text.h"

#include <iconv.h>

#include <cerrno>
#include <charconv>
#include <cmath>
#include <string>
#include <unordered_map>

#include "platform/mode.h"

namespace {

const char* IconvName(TextCode code) {
  switch (code) {
    case TextCode::Utf8:
      return "UTF-8";
    case TextCode::Cp932:
      return "CP932";
    case TextCode::EucJp:
      return "EUC-JP-MS";
  }
  return "UTF-8";
}

// One converter per direction, opened on first use and kept.
iconv_t Converter(TextCode from, TextCode to) {
  // The TextCode values are the indices, so a fourth code needs both arrays enlarged.
  static iconv_t table[3][3];
  static bool opened[3][3];
  int f = static_cast<int>(from), t = static_cast<int>(to);
  if (!opened[f][t]) {
    // A failed open stores iconv_t(-1) and still counts as opened, so it is not retried;
    // ConvertText tests for that value.
    table[f][t] = iconv_open(IconvName(to), IconvName(from));
    opened[f][t] = true;
  }
  return table[f][t];
}

// Length of the character at p in the given code, for skipping a sequence
// that does not convert (at least 1).
size_t CharLength(const unsigned char* p, size_t left, TextCode code) {
  unsigned char c = p[0];
  size_t n = 1;
  switch (code) {
    case TextCode::Utf8:
      n = c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : c >= 0xC0 ? 2 : 1;
      break;
    case TextCode::Cp932:
      n = IsSjisLeadByte(c) ? 2 : 1;
      break;
    case TextCode::EucJp:
      n = c == 0x8F ? 3 : c >= 0x8E ? 2 : 1;
      break;
  }
  // Keeps the skip inside the input: lead byte 0xE3 in UTF-8 asks for 3, but with 2 bytes left the
  // answer is 2.
  return n > left ? left : n;
}

}  // namespace

std::string ConvertText(std::string_view in, TextCode from, TextCode to, bool* exact) {
  if (exact) *exact = true;
  // With equal codes the bytes are not checked, so *exact stays true even for malformed text.
  if (from == to || in.empty()) return std::string(in);
  iconv_t cd = Converter(from, to);
  const char* replacement = to == TextCode::Utf8 ? "\xEF\xBF\xBD" : "?";
  if (cd == reinterpret_cast<iconv_t>(-1)) {
    if (exact) *exact = false;
    return std::string(in);
  }
  // The converter is shared between calls; this puts it back in its initial state.
  iconv(cd, nullptr, nullptr, nullptr, nullptr);

  std::string out;
  out.reserve(in.size() * 2 + 4);
  char buf[1024];
  char* src = const_cast<char*>(in.data());
  size_t left = in.size();
  while (left > 0) {
    char* dst = buf;
    size_t room = sizeof buf;
    size_t r = iconv(cd, &src, &left, &dst, &room);
    out.append(buf, dst - buf);
    if (r != static_cast<size_t>(-1)) continue;
    // The buffer was full: its content is already appended and src and left have advanced, so the
    // loop resumes with an empty buffer.
    if (errno == E2BIG) continue;
    // EILSEQ or EINVAL: a character that does not convert, or a cut one.
    if (exact) *exact = false;
    out += replacement;
    // iconv leaves src at the start of the failing sequence; skipping at least one byte makes the
    // loop end.
    size_t skip = CharLength(reinterpret_cast<const unsigned char*>(src), left, from);
    src += skip;
    left -= skip;
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
  }
  // Flush shift state (none for these codes, but keep iconv's contract).
  char* dst = buf;
  size_t room = sizeof buf;
  iconv(cd, nullptr, nullptr, &dst, &room);
  out.append(buf, dst - buf);
  return out;
}

const char* Jp(const char* utf8Literal) {
  // Each text is converted once; the nodes of the map never move, so the
  // pointer stays valid for the life of the process.
  static std::unordered_map<std::string, std::string> cache;
  auto [it, fresh] = cache.try_emplace(utf8Literal);
  if (fresh) it->second = Utf8ToSjis(utf8Literal);
  return it->second.c_str();
}

const char* JpEn(const char* japaneseUtf8, const char* english) { return IsEngMode() ? english : Jp(japaneseUtf8); }

bool GetCsvData2(std::string_view line, int n, std::string* out) {
  // Clearing comes first, so out must not be the string that line views. In "a,,c" field 2 is
  // empty with true, while field 4 gives false.
  if (out) out->clear();
  if (n < 1) return false;
  size_t start = 0;
  for (int field = 1; field < n; ++field) {
    const size_t comma = line.find(',', start);
    if (comma == std::string_view::npos) return false;
    start = comma + 1;
  }
  const size_t end = line.find(',', start);
  if (out) out->assign(line.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start));
  return true;
}

bool TextToDouble(std::string_view text, double* value) {
  if (value) *value = 0.0;
  const auto isBlank = [](char c) { return c == ' ' || c == '\t'; };
  while (!text.empty() && isBlank(text.front())) text.remove_prefix(1);
  while (!text.empty() && isBlank(text.back())) text.remove_suffix(1);
  // from_chars takes '-' but not '+', so the plus is removed here; the second test keeps "+-5"
  // from reading as -5.
  if (!text.empty() && text.front() == '+') {
    text.remove_prefix(1);
    if (!text.empty() && (text.front() == '-' || text.front() == '+')) return false;
  }
  if (text.empty()) return false;
  double parsed = 0.0;
  const char* end = text.data() + text.size();
  const auto result = std::from_chars(text.data(), end, parsed, std::chars_format::general);
  // The end test rejects "12mm", ec rejects 1e999, and isfinite rejects the "inf" and "nan" that
  // from_chars accepts.
  if (result.ec != std::errc() || result.ptr != end || !std::isfinite(parsed)) return false;
  if (value) *value = parsed;
  return true;
}
