// Nested child chains inside the subrecord blocks of primitives.
#include <cstring>

#include "store/db_file.h"
#include "store/db_file_internal.h"
#include "store/dictionary.h"
#include "store/old_forms.h"
#include "store/store.h"
#include "store/value_lines.h"

namespace {

// Members that carry a name, except the dummy views, are written.
bool IsWrittenMember(const Index* e) {
  if (e->flags & kFlagsDelBit) return false;
  const SubrecordNode* name = FindNthSubrecord(e->firstSubrecord, kKindEntname, 1);
  if (!name) return false;
  return std::strncmp(static_cast<const char*>(name->data), "FsrDummyView", 12) != 0;
}

}  // namespace

DbStatus WriteChildChain(DbFile* file, const Index* chain) {
  WriteDbLine("NS\n", file);
  DbStatus status = kDbOk;
  for (const Index* e = chain; e && status == kDbOk; e = e->next) {
    if (IsWrittenMember(e)) status = WriteDbEntity(file, e);
  }
  // The section is closed even after a cancel, so the file stays readable
  // up to where it was cut.
  WriteDbLine("NE\n", file);
  return status;
}

DbStatus ReadChildChain(DbFile* file, char* line, Index** chain) {
  if (!file || !line || !chain) return kDbOk;
  // In a generation-1 file "NS" is no end marker: the nested section lies
  // between the last value and the "DE" that closes the values.
  const bool older = file->version == 1;
  bool olderNested = false;
  // Value lines that the handler did not read are passed over up to the
  // end marker, so that a chain behind them is still found.
  while (IsDbEndMarker(line, file) == 0) {
    if (ReadDbLine(line, kDbLineSize, file) != 0) {
      line[0] = '\0';
      return kDbOk;
    }
    if (older && std::strcmp(line, "NS") == 0) {
      olderNested = true;
      break;
    }
  }
  if (older ? !olderNested : (file->version != 2 || !StartsWith(line, "NS"))) return kDbOk;
  file->nestedPending = 0;
  line[0] = '\0';
  // Each level of nesting costs the readers a few line buffers of stack: a
  // damaged file must not be able to run the stack out.
  static int depth = 0;
  if (depth >= kMaxChildChainDepth) return kStReadDbSectionTooDeep;
  ++depth;
  const DbStatus status = older ? ReadV1NestedSection(file, chain) : ReadDbSection(file, chain);
  --depth;
  return status;
}
