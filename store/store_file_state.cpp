// Process-wide state of the store files and the value lines.
#include "store/db_file.h"
#include "store/db_file_internal.h"
#include "store/index_map.h"
#include "store/read_failure.h"
#include "store/value_lines.h"

int32_t DbLineCounter = 0;
int32_t UnrecognisedEntityCount = 0;
int32_t UnrecognisedSubrecordCount = 0;

const char* CommaValueCursor = nullptr;

void ResetValueLineState() { CommaValueCursor = nullptr; }

// These values belong to the process, not to a drawing, so SetCurrentStore leaves them as they
// are; only a reset clears them.
void ResetDbFileState() {
  DbLineCounter = 0;
  UnrecognisedEntityCount = 0;
  UnrecognisedSubrecordCount = 0;
  ClearDbReadFailure();
  ResetValueLineState();
  ResetGrammarState();
  ResetSubrecordHandlers();
}

// A null file gives kDbCodeR, as does every parameterMode other than 1.
int32_t DimensionCode(const DbFile* file) { return file && file->parameterMode == 1 ? kDbCodeParameter : kDbCodeR; }
