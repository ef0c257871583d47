// The material class check: answers from the registered table, keyed by
// code and mode, empty at start and after either reset.
#include "handover/material_classes.h"

#include <gtest/gtest.h>

#include "handover/layer_reset.h"

namespace {

constexpr int kRoundMaterial = 301;
constexpr int kRectMaterial = 302;

class MaterialClassesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetHandoverLayer();
    SetMaterialClass(kRoundMaterial, 3, 0xF000);
    SetMaterialClass(kRectMaterial, 3, 0x0F00);
  }
  void TearDown() override { ResetHandoverLayer(); }
};

TEST_F(MaterialClassesTest, AnswersByCodeAndMode) {
  struct Case {
    int material;
    int mode;
    int expected;
  };
  const Case cases[] = {
      {kRoundMaterial, 3, 0xF000},
      {kRectMaterial, 3, 0x0F00},
      {kRoundMaterial, 0, 0},  // the mode is part of the key
      {12345, 3, 0},           // never registered
  };
  for (const Case& c : cases) {
    EXPECT_EQ(CheckMaterial(c.material, c.mode), c.expected) << c.material << '/' << c.mode;
  }
}

TEST_F(MaterialClassesTest, RegisteringReplacesEarlierBits) {
  SetMaterialClass(kRoundMaterial, 3, 0x8);
  EXPECT_EQ(CheckMaterial(kRoundMaterial, 3), 0x8);
  SetMaterialClass(kRoundMaterial, 0, 0x0F00);
  EXPECT_EQ(CheckMaterial(kRoundMaterial, 0), 0x0F00);
  EXPECT_EQ(CheckMaterial(kRoundMaterial, 3), 0x8);
}

TEST_F(MaterialClassesTest, ResetsEmptyTheTable) {
  ResetMaterialClasses();
  EXPECT_EQ(CheckMaterial(kRoundMaterial, 3), 0);
  SetMaterialClass(kRectMaterial, 3, 0x0F00);
  ResetHandoverLayer();
  EXPECT_EQ(CheckMaterial(kRectMaterial, 3), 0);
}

}  // namespace
