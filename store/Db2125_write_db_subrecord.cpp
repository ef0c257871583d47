// Writing one subrecord block through its kind's handler.
#include "platform/messages.h"
#include "platform/mode.h"
#include "platform/paths.h"
#include "store/db_file.h"
#include "store/dictionary.h"
#include "store/store.h"
#include "store/value_lines.h"

DbStatus WriteDbSubrecord(DbFile* file, const SubrecordNode* node) {
  if (!node) return kStWriteDbSubrecordNullNode;
  const int32_t kind = static_cast<int32_t>(node->kind);
  const char* name = GetSubrecordKindName(kind);
  if (!name) return kStWriteDbSubrecordUnnamedKind;
  // A kind without a handler would be written without its values and come
  // back empty: the save fails instead of losing them quietly.
  const SubrecordHandler handler = LookupSubrecordHandler(kind);
  if (!handler) return kStWriteDbSubrecordNoHandler;
  char line[32];
  WriteDbLine("SS\n", file);
  FormatBounded(line, sizeof line, "C%s\n", name);
  WriteDbLine(line, file);
  const DbStatus status = handler(kind, kSubrecordWrite, file, node->data);
  WriteDbLine("SE\n", file);
  if (status == kDbOk && IsDbMater()) return SBarOffsetPosProgress(1);
  return status;
}
