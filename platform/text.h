#pragma once
// Text codes at the program's edges.
//
// Inside the program text is bytes: Shift_JIS (CP932) in the user interface,
// settings and files, EUC-JP inside entity subrecords. Whatever reaches a
// terminal, a file name or a person on Linux is UTF-8; these functions
// convert at that edge through the C library's iconv. EUC-JP here is the
// variant that pairs with CP932 (NEC and IBM extensions included), so that a
// text keeps its characters whichever of the two codes it passed through.
#include <string>
#include <string_view>

enum class TextCode { Utf8, Cp932, EucJp };

// Converts `in` from one code to another. A character that the target code
// cannot hold, or a byte sequence that is not valid in the source code, is
// replaced ('?' in CP932 and EUC-JP, U+FFFD in UTF-8) and *exact is set to
// false; otherwise *exact is set to true.
std::string ConvertText(std::string_view in, TextCode from, TextCode to, bool* exact = nullptr);

inline std::string Utf8ToSjis(std::string_view s, bool* exact = nullptr) {
  return ConvertText(s, TextCode::Utf8, TextCode::Cp932, exact);
}
inline std::string SjisToUtf8(std::string_view s, bool* exact = nullptr) {
  return ConvertText(s, TextCode::Cp932, TextCode::Utf8, exact);
}
inline std::string Utf8ToEuc(std::string_view s, bool* exact = nullptr) {
  return ConvertText(s, TextCode::Utf8, TextCode::EucJp, exact);
}
inline std::string EucToUtf8(std::string_view s, bool* exact = nullptr) {
  return ConvertText(s, TextCode::EucJp, TextCode::Utf8, exact);
}

// CP932 byte classes. A lead byte starts a double-byte character; the byte
// after it belongs to the same character, whatever it looks like (it may be
// 0x5C, the path separator). A trail byte is one that may follow a lead.
constexpr bool IsSjisLeadByte(unsigned char c) { return (c >= 0x81 && c <= 0x9F) || (c >= 0xE0 && c <= 0xFC); }
constexpr bool IsSjisTrailByte(unsigned char c) { return (c >= 0x40 && c <= 0x7E) || (c >= 0x80 && c <= 0xFC); }

// The CP932 form of a UTF-8 literal of the source code, converted once and
// kept for the life of the process: Jp("開く") is a stable const char*.
const char* Jp(const char* utf8Literal);

// A bilingual text: the English one in English mode, else the Japanese one
// (written in UTF-8 in the source) in CP932.
const char* JpEn(const char* japaneseUtf8, const char* english);

// The n-th field (1 = the first) of a comma-separated line, without quote
// handling: true and the field; false (empty out) when the line has fewer
// fields or n < 1.
bool GetCsvData2(std::string_view line, int n, std::string* out);

// A decimal number (spaces and tabs around it allowed, a leading '+' too,
// an exponent too): true and the value; false and 0 for anything else,
// an empty text, infinities and NaN among them.
bool TextToDouble(std::string_view text, double* value);
