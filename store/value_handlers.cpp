// Handlers of the one-value kinds and of the small reference and style
// blocks: integer, real, hexadecimal and unsigned values, entity
// references, gfirst, filepointer, style, partno, group, t2dgroupno.
#include <cinttypes>
#include <cstring>

#include "platform/paths.h"
#include "store/db_file.h"
#include "store/hex_fields.h"
#include "store/line_style_code.h"
#include "store/store.h"
#include "store/value_lines.h"
#include "store/value_records.h"

namespace {

template <typename Record>
DbStatus Append(void* entity, int32_t kind, const Record& record) {
  return AddSubrecords(static_cast<Index*>(entity), kind, {&record});
}

// A handler of one value of type T read and written with one line code.
template <typename T>
DbStatus OneValue(int32_t kind, int32_t op, DbFile* file, void* data, int32_t code) {
  if (op == kSubrecordWrite) {
    WriteDbValue(file, code, *static_cast<const T*>(data));
    return 0;
  }
  if (op != kSubrecordRead) return 0;
  char line[kDbLineSize];
  line[0] = '\0';
  T value{};
  if (const DbStatus s = ReadDbValue(file, line, code, &value); s != 0) return s;
  return Append(data, kind, value);
}

bool IsHexDigit(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

int HexDigitValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return c - 'A' + 10;
}

}  // namespace

DbStatus IntegerValueHandler(int32_t kind, int32_t op, DbFile* file, void* data) {
  return OneValue<int32_t>(kind, op, file, data, kDbCodeI);
}

DbStatus RealValueHandler(int32_t kind, int32_t op, DbFile* file, void* data) {
  return OneValue<double>(kind, op, file, data, kDbCodeR);
}

DbStatus HexValueHandler(int32_t kind, int32_t op, DbFile* file, void* data) {
  return OneValue<uint32_t>(kind, op, file, data, kDbCodeX);
}

// Written as an id with a zero high word (8 digits up to 0x7fffff, else
// 16), read back through the X reader, which takes N lines too and keeps
// 32 bits without rewriting anything.
DbStatus UnsignedValueHandler(int32_t kind, int32_t op, DbFile* file, void* data) {
  if (op == kSubrecordWrite) {
    WriteDbValue(file, kDbCodeN, static_cast<uint64_t>(*static_cast<const uint32_t*>(data)));
    return 0;
  }
  return OneValue<uint32_t>(kind, op, file, data, kDbCodeX);
}

DbStatus EntityRefHandler(int32_t kind, int32_t op, DbFile* file, void* data) {
  if (op == kSubrecordRemap) {
    if (const auto* call = static_cast<RemapCall*>(data); call && call->data)
      RemapReference(*call->pass, static_cast<EntityId*>(call->data));
    return 0;
  }
  return OneValue<uint64_t>(kind, op, file, data, kDbCodeN);
}

// The low 32 bits of an id whose high word is 0: widened to write, the id
// read narrowed to its low word.
DbStatus EntityRef32Handler(int32_t kind, int32_t op, DbFile* file, void* data) {
  if (op == kSubrecordWrite) {
    WriteDbValue(file, kDbCodeN, static_cast<uint64_t>(*static_cast<const uint32_t*>(data)));
    return 0;
  }
  if (op == kSubrecordRemap) {
    if (const auto* call = static_cast<RemapCall*>(data); call && call->data)
      RemapReference(*call->pass, static_cast<uint32_t*>(call->data));
    return 0;
  }
  return OneValue<uint32_t>(kind, op, file, data, kDbCodeN);
}

// A group's first member keeps its id when the store is renumbered.
DbStatus GroupStartHandler(int32_t kind, int32_t op, DbFile* file, void* data) {
  if (op == kSubrecordRemap) return 0;
  return OneValue<uint64_t>(kind, op, file, data, kDbCodeN);
}

// The low word goes on the one X line every reader knows; the high word,
// when there is one, on a second X line that older readers skip as a value
// they do not read. A file without the second line reads a high word of 0.
DbStatus FilePointerHandler(int32_t kind, int32_t op, DbFile* file, void* data) {
  if (op == kSubrecordWrite) {
    const uint64_t value = static_cast<const FilePointerRecord*>(data)->filepointer;
    WriteDbValue(file, kDbCodeX, static_cast<uint32_t>(value));
    if (value >> 32) WriteDbValue(file, kDbCodeX, static_cast<uint32_t>(value >> 32));
    return 0;
  }
  if (op != kSubrecordRead) return 0;
  char line[kDbLineSize] = "";
  uint32_t low = 0;
  uint32_t high = 0;
  if (const DbStatus s = ReadDbValue(file, line, kDbCodeX, &low); s != 0) return s;
  if (const DbStatus s = ReadDbValue(file, line, kDbCodeX, &high); s != 0) return s;
  FilePointerRecord record{static_cast<uint64_t>(high) << 32 | low};
  return Append(data, kind, record);
}

// Read from "X<hex>", "HEX 0x<hex>" (older files) or "STRING <line style
// name>". A line of any other form is taken as no value: nothing is
// appended and the subrecord reads as fine.
DbStatus StyleHandler(int32_t kind, int32_t op, DbFile* file, void* data) {
  if (op == kSubrecordWrite) {
    WriteDbValue(file, kDbCodeX, static_cast<const StyleRecord*>(data)->style);
    return 0;
  }
  if (op != kSubrecordRead) return 0;
  char line[kDbLineSize] = "";
  if (NextDbValueLine(file, line) != 1) return 0;
  int32_t value = 0;
  static constexpr char kHexPrefix[] = "HEX 0x";
  static constexpr char kNamePrefix[] = "STRING ";
  if (line[0] == 'X') {
    ParseHex32(line + 1, &value);
  } else if (std::strncmp(line, kHexPrefix, sizeof kHexPrefix - 1) == 0) {
    ParseHex32(line + sizeof kHexPrefix - 1, &value);
  } else if (std::strncmp(line, kNamePrefix, sizeof kNamePrefix - 1) == 0) {
    value = GetLineStyleCode(line + sizeof kNamePrefix - 1);
  } else {
    return 0;
  }
  StyleRecord record{static_cast<uint32_t>(value)};
  return Append(data, kind, record);
}

// An X line that holds the low word of an id; the id rewrite of the reader
// applies to it as to an id with a zero high word.
DbStatus PartNoHandler(int32_t kind, int32_t op, DbFile* file, void* data) {
  if (op == kSubrecordWrite) {
    WriteDbValue(file, kDbCodeX, static_cast<const PartNoRecord*>(data)->partno);
    return 0;
  }
  if (op == kSubrecordRemap) {
    if (const auto* call = static_cast<RemapCall*>(data); call && call->data)
      RemapReference(*call->pass, &static_cast<PartNoRecord*>(call->data)->partno);
    return 0;
  }
  if (op != kSubrecordRead) return 0;
  char line[kDbLineSize] = "";
  uint32_t value = 0;
  if (const DbStatus s = ReadDbValue(file, line, kDbCodeX, &value); s != 0) return s;
  EntityId id = value;
  RemapEntityId(file, 0, &id);
  PartNoRecord record{static_cast<uint32_t>(id)};
  return Append(data, kind, record);
}

DbStatus GroupHandler(int32_t kind, int32_t op, DbFile* file, void* data) {
  if (op == kSubrecordWrite) {
    const auto* links = static_cast<const GroupLinks*>(data);
    WriteDbValue(file, kDbCodeN, static_cast<uint64_t>(links->next));
    WriteDbValue(file, kDbCodeN, static_cast<uint64_t>(links->prev));
    return 0;
  }
  if (op == kSubrecordRemap) {
    const auto* call = static_cast<RemapCall*>(data);
    if (!call || !call->data) return 0;
    auto* links = static_cast<GroupLinks*>(call->data);
    RemapReference(*call->pass, &links->next);
    RemapReference(*call->pass, &links->prev);
    return 0;
  }
  if (op != kSubrecordRead) return 0;
  char line[kDbLineSize] = "";
  uint64_t next = 0;
  uint64_t prev = 0;
  if (const DbStatus s = ReadDbValue(file, line, kDbCodeN, &next); s != 0) return s;
  if (const DbStatus s = ReadDbValue(file, line, kDbCodeN, &prev); s != 0) return s;
  GroupLinks links{next, prev};
  return Append(data, kind, links);
}

// One X line with all 64 bits. A missing or unreadable line appends
// nothing and is no error.
DbStatus T2dGroupNoHandler(int32_t kind, int32_t op, DbFile* file, void* data) {
  if (op == kSubrecordWrite) {
    char text[32];
    FormatBounded(text, sizeof text, "X%" PRIx64 "\n", static_cast<const T2dGroupNoRecord*>(data)->t2dgroupno);
    WriteDbLine(text, file);
    return 0;
  }
  if (op != kSubrecordRead) return 0;
  char line[kDbLineSize] = "";
  if (NextDbValueLine(file, line) != 1 || line[0] != 'X') return 0;
  uint64_t value = 0;
  bool digits = false;
  for (const char* p = line + 1; *p; ++p) {
    if (!IsHexDigit(*p)) continue;
    value = value << 4 | static_cast<uint64_t>(HexDigitValue(*p));
    digits = true;
  }
  if (!digits) return 0;
  T2dGroupNoRecord record{value};
  return Append(data, kind, record);
}
