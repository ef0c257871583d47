// Writing the current store as the top-level section of a store file.
#include "store/db_file.h"
#include "store/db_file_internal.h"
#include "store/store.h"

namespace {

constexpr uint16_t kCommandClass = 2;

// Command boundaries and the entities of modes 2 and 3 (parts, work
// entities) are not part of a drawing file.
bool IsWritten(const Index& e) {
  return (e.flags & kFlagsDelBit) == 0 && e.classNo != kCommandClass && (e.flags & 0xc0000000u) <= 0x40000000u;
}

}  // namespace

DbStatus WriteDbSection(DbFile* file) {
  if (!file || !file->stream || (file->mode != 'W' && file->mode != 'w')) return kStWriteDbSectionWriteError;
  DbWriteBatch batch(file);
  // Oldest first: from the tail of the store chain back to its head.
  for (Index* e = GetChainTail(CurrentStore().StoreHead); e; e = e == CurrentStore().StoreHead ? nullptr : e->prev) {
    if (!IsWritten(*e)) continue;
    // The next entity is fetched while this one is written.
    if (e != CurrentStore().StoreHead && e->prev) __builtin_prefetch(e->prev);
    const DbStatus status = WriteDbEntity(file, e);
    if (std::ferror(file->stream)) return kStWriteDbSectionWriteError;
    if (status != kDbOk) return status;
  }
  WriteDbLine("NE\n", file);
  FlushDbWrites(file);
  return std::ferror(file->stream) ? kStWriteDbSectionWriteError : kDbOk;
}
