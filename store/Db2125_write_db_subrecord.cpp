// Writing one subrecord block through its kind's handler.
#include <algorithm>
#include <cstring>

#include "platform/messages.h"
#include "platform/mode.h"
#include "store/db_file.h"
#include "store/db_file_internal.h"
#include "store/dictionary.h"
#include "store/store.h"
#include "store/value_lines.h"

namespace {

// The name line of a kind: "C" and the name (at most 11 characters), cut
// as a 32-byte line buffer has always cut it.
struct NameLine {
  char text[32];
  size_t length;
};

NameLine MakeNameLine(const char* name) {
  NameLine line{};
  line.text[0] = 'C';
  line.length = 1 + std::min(std::strlen(name), sizeof line.text - 2);
  std::memcpy(line.text + 1, name, line.length - 1);
  if (line.length < sizeof line.text - 1) line.text[line.length++] = '\n';
  return line;
}

// The name lines of every kind, made once (the dictionary is constant).
const NameLine& NameLineOf(int32_t kind) {
  static const auto* const lines = [] {
    static NameLine table[kSubrecordKindCount + 1];
    for (int32_t k = 1; k <= kSubrecordKindCount; ++k)
      if (const char* name = GetSubrecordKindName(k)) table[k] = MakeNameLine(name);
    return table;
  }();
  return lines[kind];
}

}  // namespace

DbStatus WriteDbSubrecord(DbFile* file, const SubrecordNode* node) {
  if (!node) return kStWriteDbSubrecordNullNode;
  const int32_t kind = static_cast<int32_t>(node->kind);
  if (!GetSubrecordKindName(kind)) return kStWriteDbSubrecordUnnamedKind;
  // A kind without a handler would be written without its values and come
  // back empty: the save fails instead of losing them quietly.
  const SubrecordHandler handler = LookupSubrecordHandler(kind);
  if (!handler) return kStWriteDbSubrecordNoHandler;
  const NameLine& name = NameLineOf(kind);
  DbWriteBatch batch(file);
  WriteDbText(file, "SS\n", 3);
  WriteDbText(file, name.text, name.length);
  const DbStatus status = handler(kind, kSubrecordWrite, file, node->data);
  WriteDbText(file, "SE\n", 3);
  if (status == kDbOk && IsDbMater()) return SBarOffsetPosProgress(1);
  return status;
}
