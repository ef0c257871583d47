// Renumbering: dense new numbers from the head of the chain, references
// that follow them, hidden versions left alone, and the two reports
// (dangling links, duplicate ids) with their message-bar lines.
#include "store/renumber.h"

#include <cstdio>
#include <ostream>
#include <string>
#include <vector>

#include "platform/recording_messages.h"
#include "platform/text.h"
#include "store/value_lines.h"
#include "store_test_support.h"

namespace {

struct EntitySpec {
  uint32_t number;
  int32_t mode = 1;
  int32_t modeno = 2;
  bool hidden = false;
  uint32_t refersTo = 0;  // number (same mode/modeno) held in an `index` subrecord; 0 none
};

struct RenumberCase {
  const char* name;
  int32_t tablePreset;               // MaxNumberTable entry of every mode/modeno used
  std::vector<EntitySpec> chain;     // head first
  std::vector<uint32_t> numbers;     // expected numbers, head first
  std::vector<uint32_t> references;  // expected reference numbers, head first (0 none or cleared)
  std::vector<std::string> fails;    // FailMsg texts (UTF-8)
  std::vector<std::string> bar;      // message-bar lines
};

// Parameters show by name in test output.
void PrintTo(const RenumberCase& c, std::ostream* os) { *os << c.name; }

std::string Hex16(EntityId id) {
  char text[40];
  std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(id));
  return text;
}

EntityId Id12(uint64_t number) { return MakeEntityId(number, 1, 2); }

std::string DanglingText(int n) {
  return "存在しない要素とリンクしている要素が、" + std::to_string(n) +
         "個ありました。リンク情報に異常がある可能性があります。";
}
std::string DuplicateText(int n) {
  return "要素番号が重複している要素が、" + std::to_string(n) +
         "個ありました。重複しないように振り分けされます。リンク情報に異常がある可能性があります。";
}

const RenumberCase kCases[] = {
    {"DenseFromTheHead", 0, {{7, 1, 2, false, 30}, {9}, {30}}, {1, 2, 3}, {3, 0, 0}, {}, {}},
    {"MissingReferenceBecomesZero",
     0,
     {{7, 1, 2, false, 99}, {9}},
     {1, 2},
     {0, 0},
     {DanglingText(1)},
     {Hex16(Id12(1)) + "\r\n"}},
    {"DuplicateGetsFreshNumber",
     0,
     {{5}, {5}, {8, 1, 2, false, 5}},
     {1, 2, 3},
     {0, 0, 1},
     {DuplicateText(2)},
     {Hex16(Id12(5)) + " , " + Hex16(Id12(2)) + "\r\n"}},
    {"HiddenVersionKeepsItsId", 0, {{12}, {7, 1, 2, true, 30}, {30}}, {1, 7, 2}, {0, 2, 0}, {}, {}},
    {"UnnumberedKeepsZero", 0, {{0}, {4}}, {0, 1}, {0, 0}, {}, {}},
    {"ModesCountApart", 0, {{7}, {3, 0, 0}, {9}, {5, 0, 0}}, {1, 1, 2, 2}, {0, 0, 0, 0}, {}, {}},
    {"ContinuesTheTable", 10, {{7}, {9, 1, 2, false, 7}}, {11, 12}, {0, 11}, {}, {}},
};

class RenumberTest : public StoreFixture, public ::testing::WithParamInterface<RenumberCase> {
 protected:
  void TearDown() override {
    FreeEntityChain(chain_);
    StoreFixture::TearDown();
  }

  void Build(const std::vector<EntitySpec>& specs) {
    Index* tail = nullptr;
    for (const EntitySpec& s : specs) {
      Index* e = AllocEntity();
      const EntityId id = MakeEntityId(s.number, s.mode, s.modeno) | (s.hidden ? kIdDelBit : 0);
      e->no = static_cast<uint32_t>(id);
      e->flags = static_cast<uint32_t>(id >> 32);
      e->layer = 1;
      e->classNo = 10;
      if (s.refersTo != 0) {
        const EntityId ref = MakeEntityId(s.refersTo, s.mode, s.modeno);
        EXPECT_EQ(AddSubrecords(e, kKindIndex, {&ref}), 0);
      }
      e->prev = tail;
      (tail ? tail->next : chain_) = e;
      tail = e;
    }
  }

  static uint64_t Reference(const Index* e) {
    EntityId ref = 0;
    if (CountSubrecords(e, kKindIndex) > 0) {
      EXPECT_EQ(GetSubrecord(e, kKindIndex, 1, &ref), 0);
    }
    return GetIdNumber(ref);
  }

  Index* chain_ = nullptr;
};

TEST_P(RenumberTest, NumbersReferencesAndReports) {
  const RenumberCase& c = GetParam();
  RecordingMessages messages;
  Build(c.chain);
  for (const EntitySpec& s : c.chain) CurrentStore().MaxNumberTable[s.mode * 64 + s.modeno] = c.tablePreset;

  EXPECT_EQ(RenumberEntities(chain_, 0), 0);

  size_t i = 0;
  for (const Index* e = chain_; e; e = e->next, ++i) {
    ASSERT_LT(i, c.numbers.size());
    const EntitySpec& s = c.chain[i];
    EXPECT_EQ(GetEntityNumber(*e), c.numbers[i]) << "entity " << i;
    // Mode, modeno and the hidden bit stay.
    EXPECT_EQ(GetIdMode(EntityIdOf(*e)), s.mode) << "entity " << i;
    EXPECT_EQ(GetIdModeNo(EntityIdOf(*e)), s.modeno) << "entity " << i;
    EXPECT_EQ((e->flags & kFlagsDelBit) != 0, s.hidden) << "entity " << i;
    EXPECT_EQ(Reference(e), c.references[i]) << "entity " << i;
  }
  EXPECT_EQ(messages.FailTextsUtf8(), c.fails);
  EXPECT_EQ(messages.MessageBarUtf8(), c.bar);
}

INSTANTIATE_TEST_SUITE_P(Cases, RenumberTest, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

class RenumberProgressTest : public StoreFixture {};

// Progress runs over three steps per entity, and ESC does not stop the
// renumbering halfway (the references would keep the old numbers).
TEST_F(RenumberProgressTest, ShowsProgressAndIgnoresEsc) {
  RecordingMessages messages;
  messages.EscAtProgressStep(1);
  Index* chain = MakeChain(3);  // numbers 1, 2, 3 head first, mode 0 / modeno 0
  chain->no = 40;
  chain->next->next->no = 30;
  const EntityId target = EntityIdOf(*chain->next->next);
  ASSERT_EQ(AddSubrecords(chain, kKindIndex, {&target}), 0);

  RenumberEntities(chain, 1);

  EXPECT_EQ(chain->no, 1u);
  EXPECT_EQ(chain->next->no, 2u);
  EXPECT_EQ(chain->next->next->no, 3u);
  EntityId ref = 0;
  ASSERT_EQ(GetSubrecord(chain, kKindIndex, 1, &ref), 0);
  EXPECT_EQ(ref, EntityIdOf(*chain->next->next));

  std::vector<std::string> status;
  int total = -1, steps = 0, ends = 0, lastPosition = 0;
  for (const auto& e : messages.Events()) {
    if (e.type == RecordingMessages::Event::StatusText) status.push_back(e.text);
    if (e.type == RecordingMessages::Event::ProgressStart) total = e.total;
    if (e.type == RecordingMessages::Event::ProgressStep) ++steps, lastPosition = e.value;
    if (e.type == RecordingMessages::Event::ProgressEnd) ++ends;
  }
  ASSERT_EQ(status.size(), 2u);
  EXPECT_EQ(SjisToUtf8(status[0]), "要素番号の再設定中");
  EXPECT_EQ(status[1], "");
  EXPECT_EQ(total, 9);
  EXPECT_EQ(steps, 6);  // three by one, then three by two
  EXPECT_EQ(lastPosition, 9);
  EXPECT_EQ(ends, 1);
  FreeEntityChain(chain);
}

TEST_F(RenumberProgressTest, WithoutProgressTheBarIsLeftAlone) {
  RecordingMessages messages;
  Index* chain = MakeChain(2);
  RenumberEntities(chain, 0);
  EXPECT_TRUE(messages.Events().empty());
  FreeEntityChain(chain);
}

// A primitive's child entities take their owner's new identity, which needs
// the new numbers in place before the references pass.
TEST_F(RenumberProgressTest, ChildChainTakesTheOwnersNewIdentity) {
  Index* child = AllocEntity();
  child->no = 77;
  Index* owner = AllocEntity();
  owner->no = 50;
  owner->flags = static_cast<uint32_t>(MakeEntityId(0, 1, 3) >> 32);
  owner->layer = 12;
  owner->classNo = 91;
  owner->variant = 2;
  const PLine line = MakePline(child);
  ASSERT_EQ(AddSubrecords(owner, kKindPline, {&line}, ChildCopy::kShare), 0);
  RecordingMessages messages;

  RenumberEntities(owner, 0);

  EXPECT_EQ(EntityIdOf(*owner), MakeEntityId(1, 1, 3));
  EXPECT_EQ(EntityIdOf(*child), EntityIdOf(*owner));
  EXPECT_EQ(child->layer, 12);
  EXPECT_EQ(child->classNo, 91);
  EXPECT_EQ(child->variant, 2);
  FreeEntity(owner);
}

}  // namespace
