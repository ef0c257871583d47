#include "store/store.h"

namespace {

// `digits` lowercase hexadecimal digits of `value`, zeros in front.
char* PutHex(uint64_t value, int digits, char* out) {
  static constexpr char kHex[] = "0123456789abcdef";
  for (int i = digits - 1; i >= 0; --i) {
    out[i] = kHex[value & 0xf];
    value >>= 4;
  }
  return out + digits;
}

}  // namespace

int FormatEntityNumber(EntityId id, char* text, size_t size) {
  if (!text || size < kEntityNumberTextSize) {
    if (text && size) text[0] = '\0';
    return -1;
  }
  // "N%08x\n" of the short form, else "N%016llx\n" of the whole id.
  text[0] = 'N';
  char* end = HasShortEntityId(id) ? PutHex(ShortEntityId(id), 8, text + 1) : PutHex(id, 16, text + 1);
  end[0] = '\n';
  end[1] = '\0';
  return 0;
}
