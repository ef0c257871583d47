#pragma once
// The two in-memory records of the entity store: the entity record and the
// node of one typed subrecord. Both are plain, trivially copyable records
// allocated zero-filled and freed only by the store.
#include <cstdint>
#include <type_traits>

struct SubrecordNode {
  uint32_t kind;        // 1..186
  int32_t length;       // data bytes that belong to the kind
  void* data;           // lies directly behind the node, same allocation
  SubrecordNode* next;  // next node of the entity's list
};

struct Index {
  uint32_t no;         // bits 0-31 of the entity number
  uint32_t flags;      // 31-30 mode, 29-24 modeno, 23 del, 22-0 number bits 32-54
  int32_t layer;       // 1..1549 in the low 16 bits
  uint32_t layerHigh;  // layer detail: the system number of conveyance entities
                       // (upper 16 bits of the layer line of the file)
  uint16_t classNo;    // 1..99
  uint16_t variant;    // 0..92
  uint16_t spare;      // the sheet number (signed), copied on clone; not kept in
                       // files, so 0 for a drawing read from one
  int32_t stat;        // 0 new, 1 changed, 2 deleted
  int32_t selectMark;  // the entity getters' selection mark: 0 free, the id of
                       // the getter whose selection holds it, -1 while a
                       // search holds it; run-time only (never in files, not
                       // copied by clones)
  SubrecordNode* firstSubrecord;
  SubrecordNode* lastSubrecord;
  Index* prev;   // toward the head of the chain
  Index* next;   // away from the head
  Index* older;  // the version this one superseded or deletes
  Index* newer;  // the version that superseded or deleted this one
};

static_assert(std::is_trivially_copyable_v<Index>);
static_assert(std::is_trivially_copyable_v<SubrecordNode>);
static_assert(sizeof(SubrecordNode) == 24);
static_assert(sizeof(Index) == 80);

// Bits of the 64-bit entity id (the record's first two words).
constexpr uint64_t kIdNumberMask = (uint64_t{1} << 55) - 1;
constexpr uint64_t kIdDelBit = uint64_t{1} << 55;
constexpr uint32_t kFlagsDelBit = uint32_t{1} << 23;
