// The kind attributes of converted entities: reading the packed word and
// the texts, taking the display name apart by the two lengths, writing the
// three subrecords, putting a prefix in front, and the service-code test.
#include "convert_arch_elec/entity_kind.h"

#include <gtest/gtest.h>

#include <string>

#include "convert_arch_elec/layer_reset.h"
#include "platform/text.h"
#include "store/dictionary.h"
#include "store/store.h"

namespace {

// Each test gets a fresh entity that the fixture owns. The layer is reset on both sides, so state
// left in it by one test cannot reach the next.
class EntityKindTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetConvertArchElecLayer();
    entity_ = AllocEntity();
    ASSERT_NE(entity_, nullptr);
  }
  void TearDown() override {
    FreeEntity(entity_);
    ResetConvertArchElecLayer();
  }

  // The first subrecord of a text kind, or "<none>".
  std::string Text(int32_t kind) const {
    // A found text arrives in a buffer that the caller owns. It is copied into the string first
    // and then released with DbFree; on a nonzero status there is no buffer to release.
    char* text = nullptr;
    if (GetSubrecord(entity_, kind, 1, &text) != 0) return "<none>";
    std::string out = text;
    DbFree(text);
    return out;
  }
  // The status is dropped on purpose of brevity: 0xDEAD equals none of the words the tests expect,
  // so a read that writes nothing still fails the comparison.
  uint32_t Word() const {
    uint32_t word = 0xDEAD;
    GetSubrecord(entity_, kKindVamoKind, 1, &word);
    return word;
  }

  Index* entity_ = nullptr;
};

// The display name is present and only the kind word is absent, so this pins the order of work:
// the word is checked before any output is touched, even one whose text could be read.
TEST_F(EntityKindTest, WithoutKindWordNothingIsReadAndOutputsStay) {
  ASSERT_EQ(AddSubrecords(entity_, kKindDispName, {"ABC 25A"}), 0);
  std::string name = "kept";
  std::string code = "kept";
  std::string body = "kept";
  uint32_t packed = 77;
  EXPECT_FALSE(GetEntityKind(entity_, 1, &name, &code, &packed));
  EXPECT_FALSE(GetEntityNameParts(entity_, 1, &body, &name, &code, nullptr));
  EXPECT_EQ(name, "kept");
  EXPECT_EQ(code, "kept");
  EXPECT_EQ(body, "kept");
  EXPECT_EQ(packed, 77u);
  EXPECT_FALSE(GetEntityKind(nullptr, 1, nullptr, nullptr, nullptr));
  EXPECT_FALSE(GetEntityNameParts(nullptr, 1, &body, nullptr, nullptr, nullptr));
}

TEST_F(EntityKindTest, KindMustMatchTheLowFourBits) {
  // The last three arguments are kind, prefix length and suffix length, so the word is 2 | 3 << 8
  // = 0x302. Its low four bits are 2, which is why asking for kind 1 fails although both texts
  // exist.
  ASSERT_EQ(PackEntityKind(entity_, "ABC 25A", "P1", 2, 0, 3), 0);
  EXPECT_FALSE(GetEntityKind(entity_, 1, nullptr, nullptr, nullptr));
  EXPECT_TRUE(GetEntityKind(entity_, 2, nullptr, nullptr, nullptr));
  std::string body;
  EXPECT_FALSE(GetEntityNameParts(entity_, 1, &body, nullptr, nullptr, nullptr));
  EXPECT_TRUE(GetEntityNameParts(entity_, 2, &body, nullptr, nullptr, nullptr));
  EXPECT_EQ(body, "ABC");
}

TEST_F(EntityKindTest, MissingTextFailsAfterFillingEarlierOutputs) {
  // The word 0x301 means kind 1 with a suffix of 3 bytes. No code text is added, and that is the
  // gap this test needs.
  const uint32_t word = 1 | 3u << 8;
  ASSERT_EQ(AddSubrecords(entity_, kKindVamoKind, {&word}), 0);
  ASSERT_EQ(AddSubrecords(entity_, kKindDispName, {"ABC 25A"}), 0);
  std::string name;
  std::string code = "kept";
  uint32_t packed = 77;
  // The name is delivered before the code is looked up, so a false result does not mean that the
  // outputs are unchanged.
  EXPECT_FALSE(GetEntityKind(entity_, 1, &name, &code, &packed));
  EXPECT_EQ(name, "ABC 25A");
  EXPECT_EQ(code, "kept");
  EXPECT_EQ(packed, 77u);  // written only on success
  // Passing null for the code means it is not asked for, so its absence is no longer a failure.
  EXPECT_TRUE(GetEntityKind(entity_, 1, &name, nullptr, &packed));
  EXPECT_EQ(packed, word);
}

TEST_F(EntityKindTest, NamePartsByTheTwoLengths) {
  struct Case {
    const char* name;
    int prefix;
    int suffix;
    const char* body;
    const char* prefixText;
    const char* suffixText;
  };
  // Each length counts text without its separating blank. "SYS ABC 25A" has 11 bytes: 3 and a
  // blank go at the front, a blank and 3 at the back, leaving "ABC". In the last row only one byte
  // lies between "AB" and "DE", too little for two separators, so the body is empty instead of
  // getting a negative length.
  const Case cases[] = {
      {"ABC 25A", 0, 3, "ABC", "", "25A"},
      {"SYS ABC 25A", 3, 3, "ABC", "SYS", "25A"},
      {"SYS ABC", 3, 0, "ABC", "SYS", ""},
      {"ABC 25A", 0, 0, "ABC 25A", "", ""},
      {"", 0, 0, "", "", ""},
      // Lengths that do not fit the name (a damaged word) stay inside it.
      {"AB", 5, 0, "", "AB", ""},
      {"AB", 0, 5, "", "", "AB"},
      {"ABCDE", 2, 2, "", "AB", "DE"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Index* e = AllocEntity();
    ASSERT_EQ(PackEntityKind(e, c.name, "CODE", 1, c.prefix, c.suffix), 0);
    // The "x" start values prove that an empty part is really written as empty and not just left
    // alone.
    std::string body = "x";
    std::string prefix = "x";
    std::string suffix = "x";
    std::string code;
    EXPECT_TRUE(GetEntityNameParts(e, 1, &body, &prefix, &suffix, &code));
    EXPECT_EQ(body, c.body);
    EXPECT_EQ(prefix, c.prefixText);
    EXPECT_EQ(suffix, c.suffixText);
    EXPECT_EQ(code, "CODE");
    FreeEntity(e);
  }
}

TEST_F(EntityKindTest, JapaneseNamesAreCutByBytes) {
  // The converters measure the size text and the system name in bytes of
  // the stored EUC-JP text.
  const std::string system = Utf8ToEuc("給水");
  const std::string part = Utf8ToEuc("仕切弁");
  // Each of these characters takes two bytes in EUC-JP, so the name is 4 + 1 + 6 + 1 + 3 = 15
  // bytes and the prefix length is 4. Counting characters, or UTF-8 bytes, would cut in the wrong
  // place.
  const std::string name = system + " " + part + " 25A";
  ASSERT_EQ(PackEntityKind(entity_, name.c_str(), "V1", 1, static_cast<int>(system.size()), 3), 0);
  std::string body;
  std::string prefix;
  std::string suffix;
  ASSERT_TRUE(GetEntityNameParts(entity_, 1, &body, &prefix, &suffix, nullptr));
  EXPECT_EQ(EucToUtf8(body), "仕切弁");
  EXPECT_EQ(EucToUtf8(prefix), "給水");
  EXPECT_EQ(suffix, "25A");
}

TEST_F(EntityKindTest, SetEntityKindOverwritesTheFirstOfEachKind) {
  ASSERT_EQ(AddSubrecords(entity_, kKindDispName, {"old", "second"}), 0);
  const uint32_t old = 2;
  ASSERT_EQ(AddSubrecords(entity_, kKindVamoKind, {&old}), 0);
  // One call meets both situations: the name and the word exist and are replaced in place, while
  // the code is missing and has to be added. The second display name must survive, hence the count
  // of 2 below.
  EXPECT_EQ(SetEntityKind(entity_, "new 50A", "PLPP1", 1 | 3u << 8 | 0x1000000u), 0);
  EXPECT_EQ(Text(kKindDispName), "new 50A");
  EXPECT_EQ(CountSubrecords(entity_, kKindDispName), 2);
  EXPECT_EQ(Text(kKindVamoCode), "PLPP1");      // appended
  EXPECT_EQ(Word(), 1 | 3u << 8 | 0x1000000u);  // other bits kept as given
  EXPECT_EQ(CountSubrecords(entity_, kKindVamoKind), 1);
}

TEST_F(EntityKindTest, SetEntityKindReportsFailures) {
  EXPECT_NE(SetEntityKind(nullptr, "a", "b", 1), 0);
  EXPECT_NE(PackEntityKind(nullptr, "a", "b", 1, 0, 0), 0);
}

TEST_F(EntityKindTest, OverlongTextsAreCutToTheLimit) {
  const std::string longName(1500, 'N');
  ASSERT_EQ(SetEntityKind(entity_, longName.c_str(), nullptr, 1), 0);
  EXPECT_EQ(Text(kKindDispName), std::string(kEntityKindTextMax, 'N'));
  EXPECT_EQ(Text(kKindVamoCode), "");
  // A cut never splits a two-byte character: 1022 bytes of ASCII, then one
  // character of two bytes that would end past the limit.
  const std::string wide = std::string(1022, 'a') + Utf8ToEuc("管管");
  // The text has 1022 + 2 + 2 = 1026 bytes. The first wide character would fill bytes 1023 and
  // 1024, so it is dropped whole and the result is shorter than the limit allows.
  ASSERT_EQ(SetEntityKind(entity_, wide.c_str(), "c", 1), 0);
  EXPECT_EQ(Text(kKindDispName), std::string(1022, 'a'));
}

TEST_F(EntityKindTest, PackPutsTheLengthsInTheirFields) {
  // The prefix length comes first in the call but sits higher in the word: 5 goes to bit 16 and 7
  // to bit 8, giving 0x050702. Different values make a swap of the two visible.
  ASSERT_EQ(PackEntityKind(entity_, "n", "c", 2, 5, 7), 0);
  EXPECT_EQ(Word(), 2u | 7u << 8 | 5u << 16);
  EXPECT_EQ(EntityKindOf(Word()), 2);
  EXPECT_EQ(EntitySuffixLength(Word()), 7);
  EXPECT_EQ(EntityPrefixLength(Word()), 5);
}

TEST_F(EntityKindTest, DisplayNameGetsAPrefixAndItsLength) {
  ASSERT_EQ(PackEntityKind(entity_, "ABC 25A", "P", 1, 0, 3), 0);
  uint32_t packed = 0;
  ASSERT_TRUE(GetEntityKind(entity_, 1, nullptr, nullptr, &packed));
  std::string body;
  ASSERT_TRUE(GetEntityNameParts(entity_, 1, &body, nullptr, nullptr, nullptr));
  // The caller passes the word it read earlier; kind and suffix length are taken over from it and
  // the prefix length is added, so 0x301 becomes 0x30301.
  EXPECT_TRUE(SetEntityDisplayName(entity_, "ABC 25A", "SYS", packed));
  EXPECT_EQ(Text(kKindDispName), "SYS ABC 25A");
  EXPECT_EQ(Word(), 1u | 3u << 8 | 3u << 16);
  std::string prefix;
  std::string suffix;
  ASSERT_TRUE(GetEntityNameParts(entity_, 1, &body, &prefix, &suffix, nullptr));
  EXPECT_EQ(body, "ABC");
  EXPECT_EQ(prefix, "SYS");
  EXPECT_EQ(suffix, "25A");
}

TEST_F(EntityKindTest, DisplayNameLimitIs1023Bytes) {
  ASSERT_EQ(PackEntityKind(entity_, "old", "P", 1, 0, 0), 0);
  const std::string prefix(10, 'P');
  // 10 + 1 + 1013 = 1024 bytes: refused, nothing changes.
  EXPECT_FALSE(SetEntityDisplayName(entity_, std::string(1013, 'n').c_str(), prefix.c_str(), 1));
  EXPECT_EQ(Text(kKindDispName), "old");
  EXPECT_EQ(Word(), 1u);
  // 1023 bytes: written.
  EXPECT_TRUE(SetEntityDisplayName(entity_, std::string(1012, 'n').c_str(), prefix.c_str(), 1));
  EXPECT_EQ(Text(kKindDispName).size(), 1023u);
  EXPECT_EQ(Word(), 1u | 10u << 16);
}

TEST_F(EntityKindTest, DisplayNameWritesOnlyWhatExists) {
  // No `disp_name`: none is added, the kind word is still updated.
  const uint32_t word = 1 | 2u << 8;
  ASSERT_EQ(AddSubrecords(entity_, kKindVamoKind, {&word}), 0);
  EXPECT_TRUE(SetEntityDisplayName(entity_, "AB 2A", "S", word));
  EXPECT_EQ(CountSubrecords(entity_, kKindDispName), 0);
  EXPECT_EQ(Word(), word | 1u << 16);
  // Neither subrecord: nothing is added, still true.
  Index* bare = AllocEntity();
  EXPECT_TRUE(SetEntityDisplayName(bare, "AB", "S", 1));
  EXPECT_EQ(CountSubrecords(bare, 0), 0);
  FreeEntity(bare);
  EXPECT_FALSE(SetEntityDisplayName(nullptr, "AB", "S", 1));
}

TEST_F(EntityKindTest, ServiceCodes) {
  struct Case {
    const char* code;
    bool expected;
  };
  // The accepted rows begin with PLPP, ELW or ELP in upper or lower case, whatever follows.
  // "XPLPP" shows that the match is tied to the start, "PLP" and "EL" that a shorter code is not
  // enough.
  const Case cases[] = {
      {"PLPP", true},  {"plpp123", true}, {"PlPp-x", true}, {"ELW", true},    {"elp50", true},
      {"ELX1", false}, {"PLP", false},    {"", false},      {"XPLPP", false}, {"EL", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(IsNameAsServiceCode(c.code), c.expected) << c.code;
  }
  EXPECT_FALSE(IsNameAsServiceCode(nullptr));
}

}  // namespace

namespace {

TEST_F(EntityKindTest, AnyKindValueAndStampingTheSolidsOfAChain) {
  std::string name;
  uint32_t packed = 0;
  EXPECT_FALSE(GetAnyEntityKind(entity_, &name, nullptr, &packed));
  // Without a kind there is nothing to stamp, which is no failure.
  EXPECT_TRUE(StampEntityKindOnSolids(entity_, nullptr));

  ASSERT_EQ(SetEntityKind(entity_, "valve", "V1", 7), 0);
  ASSERT_TRUE(GetAnyEntityKind(entity_, &name, nullptr, &packed));
  EXPECT_EQ(name, "valve");
  EXPECT_EQ(packed, 7u);

  // Only pipe bodies, duct bodies and part heads take it.
  Index* chain = nullptr;
  // Each entity is put in front of the last, so the chain runs from 78 down to 51. The classes 51
  // and 78 must stay without a kind, and 78 lies just past the accepted range.
  for (uint16_t classNo : {51, 75, 76, 77, 78}) {
    Index* e = AllocEntity();
    ASSERT_NE(e, nullptr);
    e->classNo = classNo;
    e->next = chain;
    if (chain != nullptr) chain->prev = e;
    chain = e;
  }
  EXPECT_TRUE(StampEntityKindOnSolids(entity_, chain));
  for (Index* e = chain; e != nullptr;) {
    // The link has to be read before the entity is freed. The test owns the chain, as stamping
    // does not take it over.
    Index* next = e->next;
    const bool solid = e->classNo >= 75 && e->classNo <= 77;
    EXPECT_EQ(GetEntityKind(e, 7, &name, nullptr, nullptr), solid) << e->classNo;
    FreeEntity(e);
    e = next;
  }
}

}  // namespace
