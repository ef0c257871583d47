// Generation-1 store files: the block lines and the entity header.
#include <cstring>

#include "store/class_table.h"
#include "store/db_file.h"
#include "store/db_file_internal.h"
#include "store/hex_fields.h"
#include "store/index.h"
#include "store/old_forms.h"
#include "store/read_failure.h"
#include "store/value_lines.h"

bool IsV1EntityLine(const char* line) {
  return line && (StartsWith(line, "ES") || std::strcmp(line, "START ENTITY") == 0);
}

bool IsV1SubrecordLine(const char* line) {
  return line && (StartsWith(line, "SS") || std::strcmp(line, "START SUBRECORD") == 0);
}

int ReadV1EntityHeader(DbFile* file, EntityId* id, int32_t* typeIndex, int32_t* layer, int32_t* stat) {
  EntityId idValue = 0;
  int32_t typeValue = 0;
  int32_t layerValue = 0;
  int32_t statValue = 0;
  int result = -1;
  char line[kDbLineSize];
  while (ReadDbLine(line, sizeof line, file) == 0) {
    if (line[0] == 'E') {
      result = 0;
      break;
    }
    if (IsV1SubrecordLine(line) || std::strcmp(line, "NS") == 0 || std::strcmp(line, "NE") == 0) {
      // The header of this form closes before its first subrecord: a body
      // of the current form, whose entity header has no closing line.
      NoteDbReadFailure("inside an entity's header: the body is not of generation 1, which its header names", line);
      result = -2;
      break;
    }
    if (StartsWith(line, "TYPE ")) {
      typeValue = CachedTypeByName(line + 5);
    } else if (line[0] == 'C') {
      typeValue = CachedTypeByName(line + 1);
    } else if (line[0] == 'I' || line[0] == 'N') {
      idValue = ParseDbIdText(line + 1);
      RemapEntityId(file, 0, &idValue);
    } else if (line[0] == 'L') {
      layerValue = ParseDbDecimal(line + 1);
    } else if (line[0] == 'S') {
      ParseHex32(line + 1, &statValue);
    }
  }
  if (id) *id = idValue;
  if (typeIndex) *typeIndex = typeValue;
  if (layer) *layer = layerValue;
  if (stat) *stat = statValue;
  return result;
}

bool SetOldFormEntityType(Index* entity, int32_t typeIndex) {
  if (!entity) return false;
  // A variant row has no class number of its own: the entity takes the
  // row's class and variant, so that it is written back under the same name.
  const bool known = typeIndex >= 1 && typeIndex <= kEntityTypeCount && GetTypeClassName(typeIndex);
  entity->classNo = known ? static_cast<uint16_t>(GetClassBaseType(typeIndex)) : 0;
  entity->variant = known ? static_cast<uint16_t>(GetTypeVariant(typeIndex)) : 0;
  return known && entity->classNo > 0;
}
