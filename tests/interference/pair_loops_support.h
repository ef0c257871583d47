#pragma once
// Small drawings for the tests of the pair loops and the clearance search:
// elements with boxes and cylinders stored in the current store, 3D shapes
// whose surfaces are linked to a part head, and the interference record.
//
// The caller makes a Database current first (the store's entity index
// lives in it); the fixture's ResetInterferenceLayer frees everything.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "document/database.h"
#include "interference/kanshou_command.h"
#include "interference/layer_reset.h"
#include "interference/result_record.h"
#include "platform/mode.h"
#include "platform/recording_messages.h"
#include "store/dictionary.h"
#include "store/entity_classes.h"
#include "store/search.h"
#include "store/store.h"
#include "tests/interference/straight_solids_support.h"

namespace pairlooptest {

// Short names of the element classes the drawings are made of.
inline constexpr int kPipe = kClassPipe;
inline constexpr int kDuct = kClassDuct;
inline constexpr int kSteel = kClassSteel;
inline constexpr int kBuildingData = kClassBuildingData;
inline constexpr int kSurface = kClassSurface;
inline constexpr int kPart = kClassPart;
inline constexpr int kHead = kClassPartHead;
inline constexpr int kRun = kClassRoute;
inline constexpr int kBranch = kClassBranch;
inline constexpr int kLine = kClassLine;

// A fresh current drawing for each case: its entity index and tables start
// empty.
class StoreFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetInterferenceLayer();
    db_ = std::make_unique<Database>();
    SetCurrentDatabase(db_.get());
  }
  void TearDown() override {
    ResetInterferenceLayer();
    db_.reset();
  }

  std::unique_ptr<Database> db_;
};

// A fresh drawing with recorded messages, English texts and a new check
// command; PrepareTables registers what a test's tables need first.
class CheckFixture : public StoreFixture {
 protected:
  void SetUp() override {
    StoreFixture::SetUp();
    messages_ = std::make_unique<RecordingMessages>();
    SetEngMode(1);
    PrepareTables();
    command_ = std::make_unique<UCmd_T_Kanshou>();
  }
  void TearDown() override {
    command_.reset();
    messages_.reset();
    StoreFixture::TearDown();
  }

  virtual void PrepareTables() {}

  std::unique_ptr<RecordingMessages> messages_;
  std::unique_ptr<UCmd_T_Kanshou> command_;
};

// A fresh model entity (mode 1, modeno 1) of the class and variant on the
// layer, with a system number; not numbered, not stored.
inline Index* NewElement(int classNo, int variant, int layer = 1, uint32_t system = 0) {
  Index* e = AllocEntity();
  e->flags = 1u << 30 | 1u << 24;
  e->classNo = static_cast<uint16_t>(classNo);
  e->variant = static_cast<uint16_t>(variant);
  e->layer = layer;
  e->layerHigh = system;
  return e;
}

// A straight box from `from` to `to`: w along `across`, h square to it.
inline void AddBox(Index* e, const Point3d& from, const Point3d& to, const Point3d& across, double w, double h) {
  const SRectangle2 box = straightsolid::Box(from, to, across, w, h);
  ASSERT_EQ(AddSubrecords(e, kKindSrectangle2, {&box}), 0);
}

// An axis-aligned box given by its least and greatest corner (built along
// x, w along y, h along z).
inline void AddAlignedBox(Index* e, const Point3d& lo, const Point3d& hi) {
  const double y = (lo.y + hi.y) / 2;
  const double z = (lo.z + hi.z) / 2;
  AddBox(e, {lo.x, y, z}, {hi.x, y, z}, {0, 1, 0}, hi.y - lo.y, hi.z - lo.z);
}

// A straight cylinder of radius r from `from` to `to`, angle 0 along `ref`.
inline void AddCylinder(Index* e, const Point3d& from, const Point3d& to, double r, const Point3d& ref) {
  const SCircle2 c = straightsolid::Cylinder(from, to, r, ref);
  ASSERT_EQ(AddSubrecords(e, kKindScircle2, {&c}), 0);
}

// Gives the entity its number (when it has none) and answers its id.
inline EntityId Number(Index* e) {
  if (GetEntityNumber(*e) == 0) {
    EXPECT_EQ(AssignEntityNumbers(e), 0);
  }
  return EntityIdOf(*e);
}

// Numbers and stores the entity; it is then the stored version itself.
inline Index* Store(Index* e) {
  Number(e);
  EXPECT_EQ(AddEntityChain(e), 0);
  return e;
}

// The `group` subrecord: first and second linked id.
inline void AddGroupLinks(Index* e, EntityId first, EntityId second) {
  const GroupLinks links{first, second};
  ASSERT_EQ(AddSubrecords(e, kKindGroup, {&links}), 0);
}

// A 3D shape: a part head (class 77, `headVariant`, with `name` in its name
// subrecord when given) and surfaces (class 58, `surfaceVariant`), each a
// box between two corners. Linked as a part chain written head first links
// them: each member's second id names the member before it (the first
// surface names the head), its first id the member after it. All stored.
struct Shape {
  Index* head = nullptr;
  std::vector<Index*> surfaces;
  EntityId headId = 0;
};
inline Shape StoreShape(const std::vector<std::pair<Point3d, Point3d>>& boxes, int surfaceVariant = 89,
                        int headVariant = 89, const char* name = nullptr) {
  Shape s;
  s.head = NewElement(77, headVariant);
  if (name != nullptr) {
    EXPECT_EQ(AddSubrecords(s.head, kKindName, {name}), 0);
  }
  s.headId = Number(s.head);
  std::vector<EntityId> ids;
  for (const auto& box : boxes) {
    Index* e = NewElement(58, surfaceVariant);
    AddAlignedBox(e, box.first, box.second);
    ids.push_back(Number(e));
    s.surfaces.push_back(e);
  }
  AddGroupLinks(s.head, ids.empty() ? 0 : ids[0], 0);
  for (size_t i = 0; i < ids.size(); ++i)
    AddGroupLinks(s.surfaces[i], i + 1 < ids.size() ? ids[i + 1] : 0, i == 0 ? s.headId : ids[i - 1]);
  Store(s.head);
  for (Index* e : s.surfaces) Store(e);
  return s;
}

// The interference record (class 95, mode 0, modeno 0, layer 0), stored,
// with the hit count `count` when it is not negative.
inline Index* StoreRecord(int32_t count = -1) {
  Index* r = AllocEntity();
  r->classNo = kClassIntervention;
  r->layer = 0;
  if (count >= 0) {
    EXPECT_EQ(AddSubrecords(r, kKindIndexcount, {&count}), 0);
  }
  return Store(r);
}

// One hit as the record holds it.
struct StoredHit {
  int32_t number;
  EntityId id1;
  EntityId id2;
  Point3d position;
};

// The record's hits: the i-th number with the ino 2i-1, 2i and the i-th loc.
inline std::vector<StoredHit> StoredHits(Index* record) {
  std::vector<StoredHit> out;
  const int32_t n = CountSubrecords(record, kKindNumber);
  for (int32_t i = 1; i <= n; ++i) {
    StoredHit h{};
    EXPECT_EQ(GetSubrecord(record, kKindNumber, i, &h.number), 0);
    EXPECT_EQ(GetSubrecord(record, kKindIno, 2 * i - 1, &h.id1), 0);
    EXPECT_EQ(GetSubrecord(record, kKindIno, 2 * i, &h.id2), 0);
    EXPECT_EQ(GetSubrecord(record, kKindLoc, i, &h.position), 0);
    out.push_back(h);
  }
  return out;
}

// The record's hit count (107), -1 when it has none.
inline int32_t StoredCount(const Index* record) {
  int32_t count = -1;
  if (GetSubrecord(record, kKindIndexcount, 1, &count) != 0) return -1;
  return count;
}

}  // namespace pairlooptest
