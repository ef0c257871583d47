// The conveyance helpers the interference check uses: making entities, the
// parallel test against the analytic angle, the chain kept in the settings
// entity, chain colours and the test of parts outside the pipe application.
#include "parts/conveyance_helpers.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <vector>

#include "tests/parts/drawing_network_support.h"

namespace {

using drawingtest::DrawingFixture;

class ConveyanceHelpersTest : public DrawingFixture {
 protected:
  // Some entity in the store, so that new entities can be made.
  EntityId Seed() {
    const EntityId id = Id(Make(51));
    StoreAll();
    return id;
  }

  static std::vector<EntityId> ChainIds(const Index* chain) {
    std::vector<EntityId> ids;
    for (; chain != nullptr; chain = chain->next) ids.push_back(Id(chain));
    return ids;
  }

  static Index* StoredSettings() {
    EntityId id = 0;
    Index* cursor = nullptr;
    return FindEntityByKind(kSearchFirst, 0, 0, kClassSetData, &id, &cursor) == 0 ? cursor : nullptr;
  }
};

// ---- CreateEntity -----------------------------------------------------------------------

TEST_F(ConveyanceHelpersTest, CreateEntitySetsClassModeAndLayer) {
  Index* e = nullptr;
  EXPECT_EQ(CreateEntity(92, 5, 1, 3, &e), kStNewEntityNoStore);  // no store yet
  EXPECT_EQ(e, nullptr);

  Seed();
  ASSERT_EQ(CreateEntity(92, 0, 1, 3, &e), 0);
  ASSERT_NE(e, nullptr);
  int32_t classNo = 0, layer = 0, mode = 0, modeNo = 0;
  EXPECT_EQ(GetEntityClass(e, &classNo), 0);
  EXPECT_EQ(GetEntityLayer(e, &layer), 0);
  EXPECT_EQ(GetEntityMode(e, &mode, &modeNo), 0);
  EXPECT_EQ(classNo, 92);
  EXPECT_EQ(layer, 1);  // layer 0 becomes 1
  EXPECT_EQ(mode, 1);
  EXPECT_EQ(modeNo, 3);
  EXPECT_EQ(GetEntityNumber(*e), 0u);  // not in the store
  FreeEntity(e);

  // A mode without that mode number: the entity is freed (the leak check
  // would tell otherwise).
  EXPECT_NE(CreateEntity(92, 1, 1, 0, &e), 0);
  EXPECT_EQ(e, nullptr);
  EXPECT_NE(CreateEntity(0, 1, 1, 1, &e), 0);
  EXPECT_EQ(e, nullptr);
}

// ---- IsParallel ---------------------------------------------------------------------------

TEST(ConveyanceParallelTest, AgainstTheAnalyticAngle) {
  constexpr double kDegree = std::numbers::pi / 180.0;
  struct Case {
    double degrees;  // angle of the second line in the xy plane
    double length;   // its length (0: a point)
    bool parallel;
  };
  const Case cases[] = {
      {0.0, 5.0, true},   {0.05, 5.0, true},   {0.099, 20.0, true},  {0.101, 20.0, false}, {0.2, 5.0, false},
      {90.0, 5.0, false}, {180.0, 5.0, false}, {179.95, 5.0, false}, {37.0, 0.0, true},    {-0.05, 3.0, true},
  };
  const Point3d a1{1, 2, 3};
  const Point3d a2{11, 2, 3};  // along +x
  for (const Case& c : cases) {
    SCOPED_TRACE(c.degrees);
    const Point3d b1{-4, 7, 1};
    const Point3d b2{b1.x + c.length * std::cos(c.degrees * kDegree), b1.y + c.length * std::sin(c.degrees * kDegree),
                     b1.z};
    EXPECT_EQ(IsParallel(a1, a2, b1, b2), c.parallel);
    EXPECT_EQ(IsParallel(b1, b2, a1, a2), c.parallel);
  }
  EXPECT_TRUE(IsParallel(a1, a1, a1, a2));  // the first line a point
  // Out of the plane as well: (1, 1, 1) against (2, 2, 2.01).
  const double p0[3] = {0, 0, 0}, p1[3] = {1, 1, 1}, q1[3] = {2, 2, 2.01};
  const double angle = std::acos((2 + 2 + 2.01) / (std::sqrt(3.0) * std::sqrt(8 + 2.01 * 2.01))) / kDegree;
  EXPECT_EQ(IsParallel(p0, p1, p0, q1), angle < 0.1);
}

// ---- The chain kept in the settings entity -------------------------------------------------

TEST_F(ConveyanceHelpersTest, StoreAndReadBackTheSettingsChain) {
  Index* a = Make(58);
  Index* b = Make(58);
  Index* gone = Make(58);
  const EntityId ids[] = {Id(a), Id(b), Id(gone)};
  pending_.pop_back();
  StoreAll();

  // The caller's chain of copies: a, gone (never stored), b.
  Index* chain = nullptr;
  Index* copyA = nullptr;
  Index* copyB = nullptr;
  ASSERT_EQ(CopyEntityByNumber(ids[1], &copyB), 0);
  LinkEntityChain(&chain, copyB);
  LinkEntityChain(&chain, gone);
  ASSERT_EQ(CopyEntityByNumber(ids[0], &copyA), 0);
  LinkEntityChain(&chain, copyA);
  EXPECT_EQ(SyncChainWithSettingsLinks(&chain, 1), 0);
  EXPECT_EQ(ChainIds(chain), (std::vector<EntityId>{ids[0], ids[2], ids[1]}));  // unchanged
  FreeEntityChain(chain);

  Index* settings = StoredSettings();
  ASSERT_NE(settings, nullptr);
  EXPECT_EQ(CountSubrecords(settings, kKindIno), 3);

  // Read back in front of an existing chain: the listed order reversed, the
  // entity that is not stored left out.
  Index* kept = nullptr;
  ASSERT_EQ(CopyEntityByNumber(ids[0], &kept), 0);
  chain = kept;
  EXPECT_EQ(SyncChainWithSettingsLinks(&chain, 0), 0);
  EXPECT_EQ(ChainIds(chain), (std::vector<EntityId>{ids[1], ids[0], ids[0]}));
  FreeEntityChain(chain);

  // Storing an empty chain empties the list; reading then adds nothing.
  chain = nullptr;
  EXPECT_EQ(SyncChainWithSettingsLinks(&chain, 1), 0);
  settings = StoredSettings();
  ASSERT_NE(settings, nullptr);
  EXPECT_EQ(CountSubrecords(settings, kKindIno), 0);
  EXPECT_EQ(SyncChainWithSettingsLinks(&chain, 0), 0);
  EXPECT_EQ(chain, nullptr);
}

TEST_F(ConveyanceHelpersTest, FailedInoRecordIsReportedAndKeepsTheStoredList) {
  Index* a = Make(58);
  Index* b = Make(58);
  Index* c = Make(58);
  const std::vector<EntityId> ids = {Id(a), Id(b), Id(c)};
  StoreAll();
  auto copies = [&](size_t n) {
    Index* chain = nullptr;
    for (size_t k = n; k-- > 0;) {
      Index* copy = nullptr;
      EXPECT_EQ(CopyEntityByNumber(ids[k], &copy), 0);
      LinkEntityChain(&chain, copy);
    }
    return chain;
  };
  Index* chain = copies(2);
  ASSERT_EQ(SyncChainWithSettingsLinks(&chain, 1), 0);
  FreeEntityChain(chain);

  // Each store allocation in turn fails while the three-member list is
  // stored: a success stores all three, a failure reports its status and
  // leaves the two stored before.
  bool failed = false, stored = false;
  for (int after = 0; after <= 64 && !stored; ++after) {
    SCOPED_TRACE(after);
    chain = copies(3);
    FailStoreAllocationsAfterForTest(after);
    const DbStatus status = SyncChainWithSettingsLinks(&chain, 1);
    FailStoreAllocationsAfterForTest(-1);
    FreeEntityChain(chain);
    Index* settings = StoredSettings();
    ASSERT_NE(settings, nullptr);
    const int32_t count = CountSubrecords(settings, kKindIno);
    if (status != 0) {
      failed = true;
      EXPECT_EQ(count, 2);
    } else {
      EXPECT_EQ(count, 3);
      stored = count == 3;
    }
  }
  EXPECT_TRUE(failed);
  EXPECT_TRUE(stored);
}

TEST_F(ConveyanceHelpersTest, ReadingWithoutSettingsEntityOrStore) {
  Index* chain = nullptr;
  EXPECT_EQ(SyncChainWithSettingsLinks(&chain, 0), kStNewEntityNoStore);  // nothing to make it in
  Seed();
  EXPECT_EQ(SyncChainWithSettingsLinks(&chain, 0), 0);
  EXPECT_EQ(chain, nullptr);
  EXPECT_EQ(StoredSettings(), nullptr);  // made for the read only
}

TEST_F(ConveyanceHelpersTest, ChainColourReplacedOrRemoved) {
  Index* chain = nullptr;
  for (int n = 0; n < 2; ++n) {
    Index* e = AllocEntity();
    const int32_t colours[] = {3, 4};
    ASSERT_EQ(AddSubrecords(e, kKindColor, {&colours[0], &colours[1]}), 0);
    LinkEntityChain(&chain, e);
  }
  EXPECT_EQ(SetChainColor(chain, 9), 0);
  for (const Index* e = chain; e != nullptr; e = e->next) {
    ASSERT_EQ(CountSubrecords(e, kKindColor), 1);
    int32_t colour = 0;
    EXPECT_EQ(GetSubrecord(e, kKindColor, 1, &colour), 0);
    EXPECT_EQ(colour, 9);
  }
  EXPECT_EQ(SetChainColor(chain, 0), 0);
  for (const Index* e = chain; e != nullptr; e = e->next) EXPECT_EQ(CountSubrecords(e, kKindColor), 0);
  FreeEntityChain(chain);
}

// ---- Parts outside the pipe application ---------------------------------------------------

class NotPipeVersionTest : public ConveyanceHelpersTest {
 protected:
  static constexpr int32_t kRejectedMaterial = 7;
  static constexpr int32_t kRejectedPart = 1200;

  void SetUp() override {
    ConveyanceHelpersTest::SetUp();
    SetKanzaiNotPipeVer(kRejectedMaterial, true);
    SetBuzaiNotPipeVer(kRejectedPart, true);
  }

  Index* WithJointType(int classNo, int32_t partCode, int32_t material) {
    Index* e = Make(classNo);
    JktypeRecord type{};
    type.dat[0] = partCode;
    type.dat[3] = material;
    EXPECT_EQ(AddSubrecords(e, kKindJktype, {&type}), 0);
    return e;
  }
};

TEST_F(NotPipeVersionTest, ByTheJointTypeOfRoutesAndBranches) {
  struct Case {
    const char* what;
    int classNo;
    int32_t partCode;
    int32_t material;
    bool rejected;
  };
  const Case cases[] = {
      {"route of a rejected material", 91, kRejectedPart, kRejectedMaterial, true},
      {"route of another material", 91, kRejectedPart, 8, false},
      {"branch of a rejected part", 92, kRejectedPart, 8, true},
      {"branch of another part", 92, 1201, kRejectedMaterial, false},
      {"another class", 76, kRejectedPart, kRejectedMaterial, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(IsNotPipeVersionPart(WithJointType(c.classNo, c.partCode, c.material)), c.rejected);
  }
  EXPECT_FALSE(IsNotPipeVersionPart(nullptr));

  ResetNotPipeVerTables();
  EXPECT_FALSE(IsKanzai_NotPipeVer(kRejectedMaterial));
  EXPECT_FALSE(IsBuzai_NotPipeVer(kRejectedPart));
}

TEST_F(NotPipeVersionTest, PartsAnswerThroughTheBranchOfTheirGroup) {
  Index* rejectedBranch = WithJointType(92, kRejectedPart, 0);
  Index* acceptedBranch = WithJointType(92, 1201, 0);
  Index* route = WithJointType(91, kRejectedPart, kRejectedMaterial);
  struct Case {
    const char* what;
    int variant;
    const Index* named;  // what the `ino` of the part's second member names
    bool rejected;
  };
  const Case cases[] = {
      {"variant 0, rejected branch", 0, rejectedBranch, true},
      {"variant 31", 31, rejectedBranch, true},
      {"variant 39", 39, rejectedBranch, true},
      {"variant 64", 64, rejectedBranch, true},
      {"variant 40 does not ask", 40, rejectedBranch, false},
      {"accepted branch", 33, acceptedBranch, false},
      {"a route is no branch", 33, route, false},
      {"no ino in the group", 33, nullptr, false},
  };
  std::vector<std::pair<Index*, bool>> parts;
  for (const Case& c : cases) {
    Index* head = Make(77, c.variant);
    Index* member = Make(76);
    Index* other = Make(51);
    Chain({head, member, other});
    if (c.named != nullptr) {
      const EntityId id = Id(c.named);
      EXPECT_EQ(AddSubrecords(member, kKindIno, {&id}), 0);
    }
    parts.emplace_back(head, c.rejected);
  }
  StoreAll();
  for (size_t i = 0; i < parts.size(); ++i) {
    SCOPED_TRACE(cases[i].what);
    EXPECT_EQ(IsNotPipeVersionPart(parts[i].first), parts[i].second);
  }
}

}  // namespace
