#pragma once
// Thousands separators in a number text.
#include <cstddef>

// Copies the decimal number text `number` to `out` (of `size` bytes) with a
// comma between every group of three digits of its integer part
// ("-1234567.25" gives "-1,234,567.25"). Only an optional sign, digits and
// an optional fraction are accepted: any other text (an exponent, "inf",
// blanks, an empty text) or an output that does not fit gives false, and
// `out` is then left unchanged. `out` must not overlap `number`.
bool AddComma(const char* number, char* out, size_t size);
