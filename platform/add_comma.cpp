#include "platform/add_comma.h"

#include <cstring>

bool AddComma(const char* number, char* out, size_t size) {
  if (!number || !out || size == 0) return false;
  const char* p = number;
  const char* sign = p;
  if (*p == '+' || *p == '-') ++p;
  const size_t signLength = static_cast<size_t>(p - sign);
  const char* digits = p;
  while (*p >= '0' && *p <= '9') ++p;
  const size_t digitCount = static_cast<size_t>(p - digits);
  if (digitCount == 0) return false;
  const char* fraction = p;
  if (*p == '.') {
    ++p;
    const char* fractionDigits = p;
    while (*p >= '0' && *p <= '9') ++p;
    if (p == fractionDigits) return false;
  }
  if (*p != 0) return false;  // an exponent, blanks or other characters
  const size_t fractionLength = static_cast<size_t>(p - fraction);

  const size_t commas = (digitCount - 1) / 3;
  const size_t length = signLength + digitCount + commas + fractionLength;
  if (length + 1 > size) return false;

  char* q = out;
  std::memcpy(q, sign, signLength);
  q += signLength;
  for (size_t i = 0; i < digitCount; ++i) {
    // A comma goes before every digit that begins a group of three counted
    // from the right, except the first.
    if (i > 0 && (digitCount - i) % 3 == 0) *q++ = ',';
    *q++ = digits[i];
  }
  std::memcpy(q, fraction, fractionLength);
  q += fractionLength;
  *q = 0;
  return true;
}
