// Writing value lines.
#include <charconv>
#include <cstring>

#include "platform/messages.h"
#include "platform/paths.h"
#include "platform/text.h"
#include "store/db_file.h"
#include "store/db_file_internal.h"
#include "store/store.h"
#include "store/value_lines.h"

size_t EucPrefixLength(const char* text, size_t length, size_t limit) {
  if (length <= limit) return length;
  size_t i = 0;
  while (i < length) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    // SS3 (0x8F) leads three bytes; SS2 (0x8E) and the two-byte lead bytes
    // two; everything else stands alone.
    const size_t width = c == 0x8F ? 3 : (c == 0x8E || c >= 0xA1) && c != 0xFF ? 2 : 1;
    if (i + width > limit) break;
    i += width;
  }
  return i;
}

namespace {

int WriteValueLine(DbFile* file, const char* line) {
  WriteDbLine(line, file);
  return 0;
}

int WriteValueLine(DbFile* file, const char* line, size_t length) {
  WriteDbText(file, line, length);
  return 0;
}

// A value line of at most `room` bytes made by `make` (which answers its
// length, line feed included): in place in the handle's block when a batch
// gathers the lines, else in a buffer of its own.
template <size_t room, typename Make>
int WriteMadeLine(DbFile* file, Make make) {
  if (char* to = DbWriteSpace(file, room)) {
    TakeDbWriteSpace(file, make(to));
    return 0;
  }
  // Outside a plain batch: the line goes to the stream (or the packer).
  char line[room];
  WriteDbTextElsewhere(file, line, make(line));
  return 0;
}

// "R" and the real as "%.15g" writes it.
int WriteRealLine(DbFile* file, double value) {
  return WriteMadeLine<kDbRealTextSize + 2>(file, [value](char* to) {
    to[0] = 'R';
    const size_t n = 1 + FormatDbReal(value, to + 1);
    to[n] = '\n';
    return n + 1;
  });
}

// A tag and an integer as "%d" (base 10) or "%x" (base 16) writes it.
template <typename T>
int WriteIntegerLine(DbFile* file, char tag, T value, int base) {
  return WriteMadeLine<24>(file, [=](char* to) {
    to[0] = tag;
    char* end = std::to_chars(to + 1, to + 22, value, base).ptr;
    *end++ = '\n';
    return static_cast<size_t>(end - to);
  });
}

int WriteTextLine(DbFile* file, const char* text, size_t length) {
  if (std::memchr(text, '\n', length)) {
    MBErrorO(Jp("システムエラー"), Jp("改行コード(\\n)を含んだ文字列を登録しようとしています。"));
    length = static_cast<const char*>(std::memchr(text, '\n', length)) - text;
  }
  if (length > kDbMaxTextValue) {
    // A longer line would not fit the readers' buffer and would end the
    // reading of the whole file.
    MBErrorO(Jp("システムエラー"), JpEn("1021バイトを超える文字列を切り詰めて登録します。",
                                        "A text longer than 1021 bytes is cut to 1021 bytes."));
    length = EucPrefixLength(text, length, kDbMaxTextValue);
  }
  char line[kDbLineSize];
  line[0] = 'T';
  std::memcpy(line + 1, text, length);
  line[length + 1] = '\n';
  line[length + 2] = '\0';
  return WriteValueLine(file, line, length + 2);
}

}  // namespace

int WriteDbValue(DbFile* file, int32_t code, uint64_t value) {
  char line[48];
  switch (code) {
    case kDbCodeParameter:
      return WriteValueLine(file, "R$$$\n");
    case kDbCodeI:
      return WriteIntegerLine(file, 'I', static_cast<int32_t>(value), 10);
    case kDbCodeR:
      return WriteRealLine(file, static_cast<double>(value));
    case kDbCodeX:
      return WriteIntegerLine(file, 'X', static_cast<uint32_t>(value), 16);
    case kDbCodeN:
      FormatEntityNumber(value, line, sizeof line);
      return WriteValueLine(file, line);
    default:
      return -1;
  }
}

int WriteDbValue(DbFile* file, int32_t code, int32_t value) {
  if (code == kDbCodeR) return WriteDbValue(file, code, static_cast<double>(value));
  // A 4-byte reference is an id with a zero high word.
  return WriteDbValue(file, code, static_cast<uint64_t>(static_cast<uint32_t>(value)));
}

int WriteDbValue(DbFile* file, int32_t code, uint32_t value) {
  return WriteDbValue(file, code, static_cast<uint64_t>(value));
}

int WriteDbValue(DbFile* file, int32_t code, double value) {
  if (code != kDbCodeR && code != kDbCodeParameter) return -1;
  if (code == kDbCodeParameter) return WriteValueLine(file, "R$$$\n");
  return WriteRealLine(file, value);
}

int WriteDbValue(DbFile* file, int32_t code, const char* text) {
  if (code != kDbCodeT) return -1;
  if (!text) text = "";
  return WriteTextLine(file, text, std::strlen(text));
}

int WriteDbValue(DbFile* file, int32_t code, const char* text, size_t fieldSize) {
  if (code != kDbCodeT) return -1;
  if (!text) text = "";
  const void* end = std::memchr(text, '\0', fieldSize);
  const size_t length = end ? static_cast<const char*>(end) - text : fieldSize;
  return WriteTextLine(file, text, length);
}
