#include "store/hex_fields.h"

namespace {

// 0..15 for a hexadecimal digit, -1 for any other character.
int FieldHexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

uint64_t AccumulateHex(const char* text) {
  uint64_t value = 0;
  if (text == nullptr) return 0;
  for (const char* p = text; *p != '\0'; ++p) {
    int d = FieldHexDigit(*p);
    if (d >= 0) value = value * 16 + static_cast<uint64_t>(d);
  }
  return value;
}

}  // namespace

int ParseHex32(const char* text, int32_t* out) {
  const uint32_t value = static_cast<uint32_t>(AccumulateHex(text));
  if (out != nullptr) *out = static_cast<int32_t>(value);
  return 0;
}

int ParseHexId64(const char* text, uint64_t* out) {
  uint64_t value = AccumulateHex(text);
  if (value < (uint64_t{1} << 32)) {
    // Short form: mode, mode number and deleted flag sit in bits 23-31.
    value = ((value & ~uint64_t{0x7FFFFF}) << 32) | (value & 0x7FFFFF);
  }
  if (out != nullptr) *out = value;
  return 0;
}
