#pragma once
// Helpers shared by the source files of the store files; not for other parts.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "store/db_file.h"
#include "store/read_failure.h"

// Lines read since the last generation detection.
extern int32_t DbLineCounter;
// The one packed file open at a time (the codec's tables are process-wide).
extern DbFile* PackedDbFileInUse;

inline bool StartsWith(const char* line, const char* prefix) {
  return std::strncmp(line, prefix, std::strlen(prefix)) == 0;
}

// The status of a reader that met the end of the file: the overlong-line
// status when that is why the reading stopped, the damaged-packed-file status
// when the unpacker stopped at a code that cannot yield the text.
inline DbStatus DbEndOfFileStatus(const DbFile* file, DbStatus otherwise) {
  if (file && file->lineTooLong) return kStReadDbLineTooLong;
  if (file && file->packed && file->codec.codecState == kUnpackDamaged) return kStReadDbPackedDamaged;
  return otherwise;
}

// Skips a nested section whose "NS" has just been read, up to its matching
// "NE". 0, or the end-of-file status of the entity reader.
DbStatus SkipNestedDbSection(DbFile* file);

// The length of the longest prefix of an EUC-JP text of `length` bytes that
// is at most `limit` bytes long and does not cut a character.
size_t EucPrefixLength(const char* text, size_t length, size_t limit);

// Puts the state of each source file back to its start.
void ResetGrammarState();
void ResetValueLineState();
void ResetProgressDots();

// The cursor of the parameter list (a text the caller owns), or null.
extern const char* CommaValueCursor;

// The forcing of RemapEntityId.
struct EntityIdForcing {
  bool forceMode;
  int32_t mode;
  bool forceModeno;
  int32_t modeno;
};
extern EntityIdForcing IdForcing;

// FindSubrecordKind and FindTypeByName, answered from a memory of earlier
// answers (both tables are constant).
int32_t CachedSubrecordKind(const char* name);
int CachedTypeByName(const char* name);
