/*
 * Writes a run of sources over an entity's subrecords of one kind, in list order. The worker
 * WriteSubrecordsOfKind serves both SetSubrecords, which lets it append the sources left over, and
 * UpdateSubrecords, which has it stop there. Both check the entity and the kind beforehand,
 * because the worker does not.
 */
#include "store/dictionary.h"
#include "store/store.h"
#include "store/store_internal.h"

DbStatus WriteSubrecordsOfKind(Index* entity, int32_t kind, const void* const* sources, size_t count, bool append,
                               DbStatus failed, ChildCopy children) {
  const int32_t size = GetSubrecordKindSize(kind);
  SubrecordNode* cursor = nullptr;
  SubrecordNode* prev = nullptr;
  bool walking = true;
  for (size_t i = 0; i < count && sources[i]; ++i) {
    // The first source starts the search at the beginning; later ones continue from the cursor.
    if (walking && NextSubrecordOfKindWithPrev(i > 0, entity, kind, &cursor, &prev) == 0) {
      // A replaced node stands in the cursor, so the walk goes on behind it.
      const DbStatus r = OverwriteSubrecord(&cursor, size, sources[i], entity, prev, children);
      // Both 0 and 1 count as success. On any other result the sources already written stay in
      // place.
      if (r != 0 && r != 1) return failed;
      continue;
    }
    // The nodes of this kind are used up, so later sources skip the search. Three sources for two
    // nodes overwrite two and append one.
    walking = false;
    if (!append) return kDbOk;
    SubrecordNode* node = AllocSubrecord(kind, size, sources[i], children);
    if (!node) return failed;
    AppendSubrecordList(entity, node, node);
  }
  return kDbOk;
}

DbStatus SetSubrecords(Index* entity, int32_t kind, const void* const* sources, size_t count, ChildCopy children) {
  if (!entity) return kStSetSubrecordsNullEntity;
  if (GetSubrecordKindSize(kind) == 0) return kStSetSubrecordsBadKind;
  return WriteSubrecordsOfKind(entity, kind, sources, count, true, kStSetSubrecordsWriteFailed, children);
}

DbStatus SetSubrecords(Index* entity, int32_t kind, std::initializer_list<const void*> sources, ChildCopy children) {
  return SetSubrecords(entity, kind, sources.begin(), sources.size(), children);
}
