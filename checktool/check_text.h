#pragma once
// Shift_JIS (CP932) text helpers of the display check: searches and
// replacements that only match on character boundaries (a trail byte of a
// double-byte character can look like an ASCII letter or like the lead byte
// of "："), and the narrowing of the machine's UTF-8 texts into the
// fixed-size fields of the check.
#include <cstddef>
#include <string>
#include <string_view>

// Length in bytes of the CP932 character at `pos` (1 or 2; 1 at the end).
size_t SjisCharLength(std::string_view text, size_t pos);

// The first occurrence of `pattern` at or after `from` that starts on a
// character boundary, or std::string::npos. `from` must be a boundary.
size_t SjisFind(std::string_view text, std::string_view pattern, size_t from = 0);

// Replaces every occurrence of `pattern` (found as SjisFind finds it).
void SjisReplaceAll(std::string& text, std::string_view pattern, std::string_view replacement);

// A UTF-8 text of the machine as it goes into a field of `fieldBytes` bytes:
// converted to CP932 and cut at the first character that CP932 cannot hold
// (or that is not valid UTF-8), and cut so that at most fieldBytes - 1 bytes
// remain without splitting a double-byte character.
std::string NarrowToField(std::string_view utf8, size_t fieldBytes);
