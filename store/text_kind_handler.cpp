// The handler of the text kinds: one T line holding the text.
#include "store/db_file.h"
#include "store/dictionary.h"
#include "store/store.h"
#include "store/value_lines.h"

DbStatus TextKindHandler(int32_t kind, int32_t op, DbFile* file, void* data) {
  switch (op) {
    case kSubrecordWrite:
      WriteDbValue(file, kDbCodeT, static_cast<const char*>(data));
      return kDbOk;
    case kSubrecordRead: {
      // Only the first bytes count: each buffer starts empty.
      char line[kDbLineSize];
      char text[kDbLineSize];
      line[0] = text[0] = '\0';
      const DbStatus status = ReadDbValue(file, line, kDbCodeT, text, sizeof text);
      if (status != kDbOk) return status;
      return AddSubrecords(static_cast<Index*>(data), kind, {text});
    }
    default:
      return kDbOk;
  }
}

void InstallTextKindHandlers() {
  for (const int32_t kind : {kKindString, kKindName, kKindFilename, kKindEntname, kKindDispName, kKindVamoCode})
    SetSubrecordHandler(kind, TextKindHandler);
}
