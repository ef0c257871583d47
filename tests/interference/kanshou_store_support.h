#pragma once
// A current drawing with a hand-built store for the tests of the
// interference command's record and result operations: elements, rack
// runs, ball markers and the interference record laid out as the check
// writes it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "document/database.h"
#include "geometry/vector.h"
#include "interference/layer_reset.h"
#include "interference/result_record.h"
#include "platform/recording_messages.h"
#include "store/dictionary.h"
#include "store/search.h"
#include "store/store.h"
#include "tests/interference/model_entity_support.h"

namespace kanshoutest {

using modelentity::Id;

// A new entity of the number, class and variant on layer 1, put into the
// current store and its index as if it had been read with the drawing.
inline Index* StoreEntity(uint64_t number, int classNo, int variant = 0) {
  Index* e = modelentity::NewEntity(number, classNo, variant);
  LinkEntityChain(&CurrentStore().StoreHead, e);
  IndexMapAdd(e);
  return e;
}

// The live version of the entity with that number (colour changes commit
// new versions).
inline Index* Live(uint64_t number) {
  Index* e = nullptr;
  FindEntityByNumber(Id(number), &e);
  return e;
}

// One hit as the pair loops write it.
struct HitSpec {
  uint64_t a;  // element numbers, any order (stored smaller id first)
  uint64_t b;
  Point3d position;
};

struct ExclusionSpec {
  uint64_t a;
  uint64_t b;
  Point3d position;
};

// The interference record with the hits numbered 1, 2, ... in order, a
// name "n<number>a"/"n<number>b" per element, the count, and the
// exclusions with their points behind the hits' points.
inline Index* StoreRecord(uint64_t number, const std::vector<HitSpec>& hits,
                          const std::vector<ExclusionSpec>& exclusions = {}) {
  Index* record = StoreEntity(number, kClassIntervention);
  int32_t count = 0;
  for (const HitSpec& h : hits) {
    const EntityId id1 = std::min(Id(h.a), Id(h.b));
    const EntityId id2 = std::max(Id(h.a), Id(h.b));
    const double loc[3] = {h.position.x, h.position.y, h.position.z};
    ++count;
    EXPECT_EQ(AddSubrecords(record, kKindIno, {&id1, &id2}), 0);
    EXPECT_EQ(AddSubrecords(record, kKindLoc, {loc}), 0);
    EXPECT_EQ(AddSubrecords(record, kKindNumber, {&count}), 0);
  }
  EXPECT_EQ(AddSubrecords(record, kKindIndexcount, {&count}), 0);
  for (int32_t n = 1; n <= count; ++n) {
    const std::string first = "n" + std::to_string(n) + "a";
    const std::string second = "n" + std::to_string(n) + "b";
    EXPECT_EQ(AddSubrecords(record, kKindString, {first.c_str(), second.c_str()}), 0);
  }
  for (const ExclusionSpec& x : exclusions) {
    const EntityId ids[2] = {std::min(Id(x.a), Id(x.b)), std::max(Id(x.a), Id(x.b))};
    const double loc[3] = {x.position.x, x.position.y, x.position.z};
    EXPECT_EQ(AddSubrecords(record, kKindChgidx, {ids}), 0);
    EXPECT_EQ(AddSubrecords(record, kKindLoc, {loc}), 0);
  }
  return record;
}

// The hit numbers of the record in order.
inline std::vector<int32_t> HitNumbers(Index* record) {
  std::vector<int32_t> numbers;
  for (int32_t n = 1; n <= CountSubrecords(record, kKindNumber); ++n) {
    int32_t v = 0;
    EXPECT_EQ(GetSubrecord(record, kKindNumber, n, &v), 0);
    numbers.push_back(v);
  }
  return numbers;
}

inline EntityId IdAt(Index* record, int32_t kind, int32_t n, int half = 0) {
  EntityId ids[2] = {0, 0};
  void* data = nullptr;
  if (GetSubrecordData(record, kind, n, &data) != 0 || data == nullptr) return 0;
  std::memcpy(ids, data, kind == kKindChgidx ? sizeof ids : sizeof ids[0]);
  return ids[half];
}

inline Point3d LocAt(Index* record, int32_t n) {
  double xyz[3] = {-1, -1, -1};
  void* data = nullptr;
  if (GetSubrecordData(record, kKindLoc, n, &data) == 0 && data != nullptr) std::memcpy(xyz, data, sizeof xyz);
  return Point3d{xyz[0], xyz[1], xyz[2]};
}

inline std::string TextAt(Index* record, int32_t kind, int32_t n) {
  void* data = nullptr;
  if (GetSubrecordData(record, kind, n, &data) != 0 || data == nullptr) return "<none>";
  return static_cast<const char*>(data);
}

// The first temporary colour (mode, colour) of the live entity; (0, 0)
// when it has none.
inline std::pair<int32_t, int32_t> TempColour(uint64_t number) {
  int32_t mc[2] = {0, 0};
  Index* e = Live(number);
  void* data = nullptr;
  if (e != nullptr && GetSubrecordData(e, kKindTempcolor, 1, &data) == 0 && data != nullptr)
    std::memcpy(mc, data, sizeof mc);
  return {mc[0], mc[1]};
}

// Gives the stored entity a temporary colour (mode, colour) in front of
// the ones it has.
inline void PaintStored(Index* e, int32_t mode, int32_t colour) {
  const int32_t mc[2] = {mode, colour};
  void* data = nullptr;
  if (GetSubrecordData(e, kKindTempcolor, 1, &data) == 0 && data != nullptr) {
    int32_t old[2];
    std::memcpy(old, data, sizeof old);
    EXPECT_EQ(SetSubrecords(e, kKindTempcolor, {mc}), 0);
    EXPECT_EQ(AddSubrecords(e, kKindTempcolor, {old}), 0);
  } else {
    EXPECT_EQ(AddSubrecords(e, kKindTempcolor, {mc}), 0);
  }
}

inline void SetGroup(Index* e, uint64_t first, uint64_t second) {
  const EntityId links[2] = {first != 0 ? Id(first) : 0, second != 0 ? Id(second) : 0};
  EXPECT_EQ(AddSubrecords(e, kKindGroup, {links}), 0);
}

// A cable rack run: a part head (class 77) named `name` (EUC-JP) and
// surface pieces (class 58, variant 85) chained by their group links:
// head - piece 1 - piece 2 - ... (first links toward the later pieces,
// second links back toward the head).
inline void StoreRackRun(uint64_t head, const std::vector<uint64_t>& pieces, const char* name) {
  Index* h = StoreEntity(head, 77);
  EXPECT_EQ(AddSubrecords(h, kKindName, {name}), 0);
  SetGroup(h, pieces.empty() ? 0 : pieces.front(), 0);
  for (size_t i = 0; i < pieces.size(); ++i) {
    Index* p = StoreEntity(pieces[i], 58, 85);
    SetGroup(p, i + 1 < pieces.size() ? pieces[i + 1] : 0, i == 0 ? head : pieces[i - 1]);
  }
}

// A ball marker of the hit number (class 58, variant 80).
inline Index* StoreBall(uint64_t number, int32_t hit) {
  Index* e = StoreEntity(number, 58, 80);
  EXPECT_EQ(AddSubrecords(e, kKindNumber, {&hit}), 0);
  return e;
}

// Fixture: a fresh process state, a recording message back end and a
// current drawing.
class KanshouStoreTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetInterferenceLayer();
    messages_ = std::make_unique<RecordingMessages>();
    database_ = std::make_unique<Database>();
    SetCurrentDatabase(database_.get());
  }
  void TearDown() override {
    SetCurrentDatabase(nullptr);
    database_.reset();
    messages_.reset();
    ResetInterferenceLayer();
  }

  std::unique_ptr<RecordingMessages> messages_;
  std::unique_ptr<Database> database_;
};

}  // namespace kanshoutest
