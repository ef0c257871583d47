// Walking and linking an entity's subrecord list.
#include "store/store.h"
#include "store/store_internal.h"

// Searches count matches from 1 along the singly linked chain, where kind 0 matches any node, and
// the linking functions keep the entity's first and last pointers in step with it. FindNthNode can
// also hand back the node before the match, the form of position InsertSubrecordAfter takes; there
// a null predecessor means the front of the list.
SubrecordNode* FindNthNode(SubrecordNode* first, int32_t kind, int32_t n, SubrecordNode** prev) {
  if (prev) *prev = nullptr;
  if (n < 1) return nullptr;
  SubrecordNode* before = nullptr;
  for (SubrecordNode* node = first; node; before = node, node = node->next) {
    if (kind != 0 && node->kind != static_cast<uint32_t>(kind)) continue;
    if (--n == 0) {
      if (prev) *prev = before;
      return node;
    }
  }
  return nullptr;
}

SubrecordNode* FindNthSubrecord(SubrecordNode* first, int32_t kind, int32_t n) {
  return FindNthNode(first, kind, n, nullptr);
}

int32_t CountSubrecords(const Index* entity, int32_t kind) {
  if (!entity) return 0;
  int32_t count = 0;
  for (const SubrecordNode* node = entity->firstSubrecord; node; node = node->next)
    if (kind == 0 || node->kind == static_cast<uint32_t>(kind)) ++count;
  return count;
}

int32_t GetSubrecordPointers(Index* entity, int32_t kind, std::initializer_list<void**> data) {
  if (!entity) return 0;
  int32_t count = 0;
  SubrecordNode* node = entity->firstSubrecord;
  // Each entry takes the next match in list order. A null entry still uses one up and is counted,
  // so {nullptr, &p} puts the second match in p; entries beyond the last match stay untouched.
  for (void** out : data) {
    while (node && kind != 0 && node->kind != static_cast<uint32_t>(kind)) node = node->next;
    if (!node) break;
    if (out) *out = node->data;
    ++count;
    node = node->next;
  }
  return count;
}

void InsertSubrecordAfter(Index* entity, SubrecordNode* prev, SubrecordNode* node) {
  if (!entity || !node) return;
  if (prev) {
    node->next = prev->next;
    prev->next = node;
    if (entity->lastSubrecord == prev) entity->lastSubrecord = node;
  } else {
    node->next = entity->firstSubrecord;
    entity->firstSubrecord = node;
    if (!entity->lastSubrecord) entity->lastSubrecord = node;
  }
}

void AppendSubrecordList(Index* entity, SubrecordNode* first, SubrecordNode* last) {
  if (!entity || !first) return;
  if (entity->lastSubrecord)
    entity->lastSubrecord->next = first;
  else
    entity->firstSubrecord = first;
  // The end comes from the caller, which saves a walk: last must be the node that following next
  // from first ends at.
  entity->lastSubrecord = last;
}
