#pragma once
// Helpers shared by the store's own source files; not for other parts.
#include <cstddef>
#include <cstdint>

#include "store/index.h"
#include "store/status.h"
#include "store/store.h"

// Entity records and subrecord nodes: zero-filled blocks of the store's
// node pool (store/node_pool.h), counted by FailStoreAllocationsAfterForTest
// as DbAlloc counts its allocations. Null when exhausted; null is ignored
// by the release.
void* AllocStoreNode(size_t size);
void FreeStoreNode(void* block);

// The chain that a copy of a block carries in place of `source` under
// `children`: null (kNone), a deep copy (kDeep) or `source` itself
// (kShare). On a failed deep copy *result is null and the status is
// returned.
DbStatus ResolveCopiedChain(Index* source, Index** result, ChildCopy children);

// The `children` word of a block, or null for a kind without one.
Index** ChildChainWord(int32_t kind, void* block);

// Walks a list: the node and its predecessor of the n-th node of the kind
// (kind 0: of any kind); null when there is none.
SubrecordNode* FindNthNode(SubrecordNode* first, int32_t kind, int32_t n, SubrecordNode** prev);

// Appends a separately built list behind the entity's last node.
void AppendSubrecordList(Index* entity, SubrecordNode* first, SubrecordNode* last);

// The walk of SetSubrecords and UpdateSubrecords: the i-th source overwrites
// the i-th subrecord of the kind; sources beyond them are appended
// (`append`) or end the call. Returns 0, or `failed` when a write fails.
DbStatus WriteSubrecordsOfKind(Index* entity, int32_t kind, const void* const* sources, size_t count, bool append,
                               DbStatus failed, ChildCopy children);
