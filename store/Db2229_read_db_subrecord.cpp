// Reading one subrecord block through its kind's handler.
#include <cstdio>

#include "platform/messages.h"
#include "platform/mode.h"
#include "platform/text.h"
#include "store/db_file.h"
#include "store/db_file_internal.h"
#include "store/dictionary.h"
#include "store/store.h"
#include "store/value_lines.h"

DbStatus ReadDbSubrecord(DbFile* file, Index* entity) {
  char line[kDbLineSize];
  if (ReadDbLineHere(line, sizeof line, file) != 0) return DbEndOfFileStatus(file, kStReadDbSubrecordNoNameLine);
  if (line[0] != 'C') return kStReadDbSubrecordNoNameLine;
  const int32_t kind = CachedSubrecordKind(line + 1);
  const SubrecordHandler handler = kind > 0 ? LookupSubrecordHandler(kind) : nullptr;
  if (!handler) {
    // Its value lines are passed over by the entity reader.
    ++UnrecognisedSubrecordCount;
    if (IsDebugMode()) {
      MBarAddText("%s%s%s[0x%08x]\r\n", Jp("不明なサブレコード（"), line + 1, Jp("）を読み飛ばします。"),
                  entity ? static_cast<unsigned>(entity->no) : 0u);
    }
    return kDbOk;
  }
  file->nestedPending = 0;
  const DbStatus status = handler(kind, kSubrecordRead, file, entity);
  if (status != kDbOk) return status;
  if (file->nestedPending) {
    // The handler stopped at a nested section it does not read.
    file->nestedPending = 0;
    const DbStatus skipped = SkipNestedDbSection(file);
    if (skipped != kDbOk) return skipped;
  }
  if (IsDbMater() && file->stream) return SBarSetPosProgress(static_cast<int>(DbReadPosition(file)));
  return kDbOk;
}
