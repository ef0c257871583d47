// The registered material, duct-type and service tables: empty at start,
// answering what was registered, emptied by the reset.
#include "handover/core_tables.h"

#include <gtest/gtest.h>

#include <string>

#include "handover/layer_reset.h"
#include "platform/text.h"

namespace {

class CoreTablesTest : public ::testing::Test {
 protected:
  // Both resets run before and after a test because the tables belong to the process: a code
  // registered in one test would otherwise still answer in the next.
  void SetUp() override {
    ResetHandoverLayer();
    ResetCoreTables();
  }
  void TearDown() override {
    ResetCoreTables();
    ResetHandoverLayer();
  }
};

TEST_F(CoreTablesTest, EmptyAtStart) {
  EXPECT_FALSE(IsKanzai_FlexOrEnkan(101));
  EXPECT_FALSE(IsKanzai_Haikan_Reibaikan(101, 0));
  EXPECT_FALSE(IsKanzai_Duct_Maru_Enkei(101, 0));
  EXPECT_FALSE(IsDuctYoutoNumber(3));
  EXPECT_EQ(GetDuctType_Kind(0x20E00), 0);
  YoutoTable table;
  EXPECT_EQ(table.Initialize(0), 0);
  // The string is filled beforehand to show that a failed lookup leaves the caller's value alone
  // rather than clearing it.
  std::string name = "kept";
  EXPECT_FALSE(table.GetName(3, &name));
  EXPECT_EQ(name, "kept");
}

TEST_F(CoreTablesTest, MaterialPredicatesAnswerTheirOwnBits) {
  SetKanzaiFlags(101, kKanzaiFlexOrEnkan);
  // Two bits in one call: 102 must answer to both of its predicates and not to the flex one, while
  // 103 has no entry and answers false throughout.
  SetKanzaiFlags(102, kKanzaiHaikanReibaikan | kKanzaiDuctMaruEnkei);
  struct Case {
    int material;
    bool flex;
    bool refrigerant;
    bool round;
  };
  const Case cases[] = {
      {101, true, false, false},
      {102, false, true, true},
      {103, false, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.material);
    EXPECT_EQ(IsKanzai_FlexOrEnkan(c.material, 0), c.flex);
    EXPECT_EQ(IsKanzai_Haikan_Reibaikan(c.material, 0), c.refrigerant);
    EXPECT_EQ(IsKanzai_Duct_Maru_Enkei(c.material, 0), c.round);
  }
  // Re-registering replaces; 0 removes.
  SetKanzaiFlags(102, kKanzaiFlexOrEnkan);
  EXPECT_TRUE(IsKanzai_FlexOrEnkan(102));
  EXPECT_FALSE(IsKanzai_Haikan_Reibaikan(102));
  SetKanzaiFlags(102, 0);
  EXPECT_FALSE(IsKanzai_FlexOrEnkan(102));
}

TEST_F(CoreTablesTest, DuctServicesAndDuctKinds) {
  SetDuctYoutoNumber(40, true);
  EXPECT_TRUE(IsDuctYoutoNumber(40));
  EXPECT_FALSE(IsDuctYoutoNumber(41));
  SetDuctYoutoNumber(40, false);
  EXPECT_FALSE(IsDuctYoutoNumber(40));

  SetDuctTypeKind(0x50D00, 13);
  EXPECT_EQ(GetDuctType_Kind(0x50D00), 13);
  // One above the registered code gives 0, so an entry answers for its exact code and not for a
  // range.
  EXPECT_EQ(GetDuctType_Kind(0x50D01), 0);
  SetDuctTypeKind(0x50D00, 0);
  EXPECT_EQ(GetDuctType_Kind(0x50D00), 0);
}

TEST_F(CoreTablesTest, ServiceNames) {
  SetYoutoName(7, Utf8ToSjis("給水").c_str());
  YoutoTable table;
  EXPECT_EQ(table.Initialize(0), 1);
  std::string name;
  ASSERT_TRUE(table.GetName(7, &name));
  EXPECT_EQ(SjisToUtf8(name), "給水");
  EXPECT_FALSE(table.GetName(8, &name));
  EXPECT_FALSE(table.GetName(7, nullptr));
  // An empty name removes the entry, and the table object initialized before the change already
  // answers without it.
  SetYoutoName(7, "");
  EXPECT_FALSE(table.GetName(7, &name));
}

TEST_F(CoreTablesTest, ResetEmptiesEveryTable) {
  SetKanzaiFlags(1, kKanzaiFlexOrEnkan);
  SetDuctYoutoNumber(2, true);
  SetDuctTypeKind(3, 4);
  SetYoutoName(5, "x");
  ResetCoreTables();
  EXPECT_FALSE(IsKanzai_FlexOrEnkan(1));
  EXPECT_FALSE(IsDuctYoutoNumber(2));
  EXPECT_EQ(GetDuctType_Kind(3), 0);
  std::string name;
  EXPECT_FALSE(YoutoTable().GetName(5, &name));
}

}  // namespace

// Codes of MakeDuctType carry their parts: they decode without a
// registration (as in a later run); other codes answer only what is
// registered, and a registration wins over the bits.
TEST_F(CoreTablesTest, MadeDuctTypesDecodeFromTheirBits) {
  struct Case {
    int joint, kind, sub;
  };
  for (const Case c : {Case{1, 2, 516}, Case{2, 3, 0}, Case{3, 10, 2561}, Case{5, 14, 0}, Case{2, 18, 0xffff}}) {
    const int code = MakeDuctType(c.joint, c.kind, c.sub);
    // The reset drops whatever MakeDuctType may have registered, so the three answers below can
    // come from the code's bits alone.
    ResetCoreTables();
    EXPECT_EQ(GetDuctType_Kind(code), c.kind) << code;
    EXPECT_EQ(GetDuctType_SubType(code), c.sub) << code;
    EXPECT_EQ(GetDuctType_JointType(code), c.joint) << code;
  }
  // No joint type or a kind outside 1..18: not a made code.
  for (const int code : {0x50D00, 0x000C0000, 0x01130000, -1}) {
    EXPECT_EQ(GetDuctType_Kind(code), 0) << code;
    EXPECT_EQ(GetDuctType_SubType(code), 0) << code;
  }
  const int code = MakeDuctType(2, 4, 1028);
  SetDuctTypeKind(code, 7);
  // The bits say 4 and the entry says 7, so the entry wins; removing it with 0 brings back the 4
  // of the bits, not 0.
  EXPECT_EQ(GetDuctType_Kind(code), 7);
  SetDuctTypeKind(code, 0);
  EXPECT_EQ(GetDuctType_Kind(code), 4);
  // A kind the bits cannot carry stays registered for this process.
  const int odd = MakeDuctType(2, 40, 0);
  // 40 is above 18, so this answer comes from an entry MakeDuctType made itself; a reset before
  // this line would lose it.
  EXPECT_EQ(GetDuctType_Kind(odd), 40);
}
