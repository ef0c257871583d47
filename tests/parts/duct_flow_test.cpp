// Duct flow formulas against values worked out by hand from the textbook
// formulas, and the choice of the flange width symbol by size and material.
#include "parts/duct_flow.h"

#include <gtest/gtest.h>

#include <cmath>

#include "handover/material_classes.h"
#include "parts/layer_reset.h"
#include "parts/table_files.h"
#include "platform/settings.h"

namespace {

// Settings and material classes outlive a single test, so the reset runs on both sides: before, so
// that leftovers can't change a result, and after, so that nothing set here reaches the next test.
class DuctFlowTest : public ::testing::Test {
 protected:
  void SetUp() override { ResetPartsLayer(); }
  void TearDown() override { ResetPartsLayer(); }
};

TEST_F(DuctFlowTest, EquivalentDiameter) {
  // In the 0.2 x 0.8 row a + b is 1, so 1.3 (a b)^0.625 / (a + b)^0.25 shrinks to 1.3 * 0.16^0.625
  // = 0.41354, and swapping the sides must not change it. The row 1.0, -1.0 has no zero side; only
  // its sum is zero.
  struct Case {
    double a, b;
    int status;
    double de;
  };
  // A square of side s: 1.3 s 4^(-1/8) = 1.0931653 s.
  const Case cases[] = {
      {0.5, 0.5, 0, 0.5465826699},       {0.2, 0.8, 0, 0.4135407790},
      {0.8, 0.2, 0, 0.4135407790},       {1.0, 1.0, 0, 1.3 * std::pow(2.0, -0.25)},
      {0.0, 0.0, kDuctFlowZeroSum, 0.0}, {1.0, -1.0, kDuctFlowZeroSum, 0.0},
  };
  for (const Case& c : cases) {
    // Preset to a value no row expects, so the failing rows prove that the output is written with
    // 0 and not merely left alone.
    double de = 99.0;
    EXPECT_EQ(CalcEquivalentDiameter(c.a, c.b, &de), c.status) << c.a << " x " << c.b;
    EXPECT_NEAR(de, c.de, 1e-9) << c.a << " x " << c.b;
  }
}

TEST_F(DuctFlowTest, FrictionFactor) {
  double lambda = 99.0;
  // 20000 e / d = 6, 1e6 / re = 1: 0.0055 (1 + 7^(1/3)).
  ASSERT_EQ(CalcFrictionFactor(0.5, 1e6, 0.00015, &lambda), 0);
  // 1.9129311828 is the cube root of 7.
  EXPECT_NEAR(lambda, 0.0055 * (1.0 + 1.9129311828), 1e-10);
  EXPECT_EQ(CalcFrictionFactor(0.0, 1e6, 0.00015, &lambda), kDuctFlowZeroDiameter);
  EXPECT_EQ(lambda, 0.0);
  // Set again because the call above left 0, which would hide a second call that doesn't write its
  // output. A zero Reynolds number shares the status of a zero diameter.
  lambda = 99.0;
  EXPECT_EQ(CalcFrictionFactor(0.5, 0.0, 0.00015, &lambda), kDuctFlowZeroDiameter);
  EXPECT_EQ(lambda, 0.0);
}

TEST_F(DuctFlowTest, FrictionLossAndVelocity) {
  struct Case {
    double a, b, q;
    double roughness;  // 0: "Pzsodo" not set
    double loss, velocity;
  };
  // A zero b means a round duct with diameter a. The square row takes its velocity from the
  // equivalent circle, not from the 0.25 m2 section: 7200 per hour is 2 m3/s, and 2 / (pi / 4 *
  // 0.5466^2) = 8.52 m/s, where the true section would give 8.
  const Case cases[] = {
      // Round 500 mm at 3600 per hour: v = 1 / (0.0625 pi) = 5.093 m/s.
      {500, 0, 3600, 0, 0.0573528383, 5.0929581783},
      {500, 0, 3600, 0.001, 0.0800150674, 5.0929581783},
      // Square 500 x 500: equivalent diameter 0.5466 m.
      {500, 500, 7200, 0, 0.1368698519, 8.5237047672},
  };
  for (const Case& c : cases) {
    // Without a reset in each row the roughness of the second row would still be set for the
    // third, which expects the default.
    ResetPartsLayer();
    if (c.roughness != 0) SetIniDouble("Pzsodo", c.roughness);
    double loss = 99.0, velocity = 99.0;
    ASSERT_EQ(CalcDuctFrictionLoss(c.a, c.b, c.q, &loss, &velocity), 0);
    EXPECT_NEAR(loss, c.loss, 1e-9) << c.a << " " << c.b << " " << c.q;
    EXPECT_NEAR(velocity, c.velocity, 1e-9) << c.a << " " << c.b << " " << c.q;
  }
}

TEST_F(DuctFlowTest, FrictionLossRefusesZeroSizeOrFlow) {
  struct Case {
    double a, b, q;
  };
  // 500 x -500 has two nonzero sides with a zero sum, and 0 x 300 shows that b alone is not
  // enough. Each row gives the one bad-input status and clears both outputs.
  const Case cases[] = {{0, 0, 3600}, {0, 300, 3600}, {500, 0, 0}, {500, -500, 3600}};
  for (const Case& c : cases) {
    double loss = 99.0, velocity = 99.0;
    EXPECT_EQ(CalcDuctFrictionLoss(c.a, c.b, c.q, &loss, &velocity), kDuctFlowBadInput) << c.a << " " << c.b;
    EXPECT_EQ(loss, 0.0);
    EXPECT_EQ(velocity, 0.0);
  }
}

class FlangeWidthTest : public DuctFlowTest {
 protected:
  static constexpr int kRectMaterial = 11;
  static constexpr int kRoundMaterial = 12;
  void SetUp() override {
    // The base reset has to come first, since it would wipe the symbols and classes set below.
    DuctFlowTest::SetUp();
    const char* rect[] = {"DChaba1", "DChaba2", "DChaba3", "DChaba4", "DChaba5"};
    // Each symbol gets its own value, 10 to 50 here and 100 to 105 for the round ones, so the
    // returned width tells which symbol was read.
    for (int i = 0; i < 5; ++i) SetIniDouble(rect[i], 10.0 * (i + 1));
    const char* round[] = {"DCenhabat1", "DCenhabat2", "DCenhabat3", "DCenhabak1", "DCenhabak2", "DCenhabak3"};
    for (int i = 0; i < 6; ++i) SetIniDouble(round[i], 100.0 + i);
    SetMaterialClass(kRectMaterial, 3, 0xF00);
    SetMaterialClass(kRoundMaterial, 3, 0xF000);
  }
};

TEST_F(FlangeWidthTest, RectangularBySize) {
  struct Case {
    double size;
    int status;
    double width;  // -5: unchanged
  };
  // The upper bounds belong to the smaller class: 450 still reads DChaba1 and 451 reads DChaba2.
  const Case cases[] = {{0, 0, 10},    {450, 0, 10},  {451, 0, 20},  {750, 0, 20},  {751, 0, 30},
                        {1500, 0, 30}, {2200, 0, 40}, {2201, 0, 50}, {9999, 0, 50}, {10000, -1, -5}};
  for (const Case& c : cases) {
    double width = -5;
    EXPECT_EQ(GetRectDuctFlangeWidth(c.size, &width), c.status) << c.size;
    EXPECT_EQ(width, c.width) << c.size;
    width = -5;
    // Through the material: always 0, the width unchanged when none found.
    EXPECT_EQ(GetDuctFlangeWidth(kRectMaterial, 1, c.size, &width), 0) << c.size;
    EXPECT_EQ(width, c.width) << c.size;
  }
}

TEST_F(FlangeWidthTest, RoundBySizeAndFlag) {
  struct Case {
    int flag;
    double size;
    int status;
    double width;
  };
  // The flag picks both the symbol group and its bounds: size 700 gives 100 (DCenhabat1) with flag
  // 0 and 104 (DCenhabak2) with flag 1.
  const Case cases[] = {
      {0, 700, 0, 100},
      {0, 750, 0, 100},
      {0, 751, 0, 101},
      {0, 1000, 0, 101},
      {0, 9999, 0, 102},
      {0, 10000, kRoundFlangeSizeTooLarge, -5},
      {1, 450, 0, 103},
      {1, 700, 0, 104},
      {1, 701, 0, 105},
      {1, 9999, 0, 105},
      {1, 10000, kRoundFlangeSizeTooLargeFlag, -5},
  };
  for (const Case& c : cases) {
    double width = -5;
    EXPECT_EQ(GetDuctFlangeWidth(kRoundMaterial, c.flag, c.size, &width), c.status) << c.flag << " " << c.size;
    EXPECT_EQ(width, c.width) << c.flag << " " << c.size;
  }
  // A material of no registered class counts as round.
  double width = -5;
  EXPECT_EQ(GetDuctFlangeWidth(999, 0, 700, &width), 0);
  EXPECT_EQ(width, 100);
}

// Built on the plain fixture, so no flange symbol is set and material 12 has no class, which sends
// it down the round path.
TEST_F(DuctFlowTest, MissingFlangeSymbol) {
  double width = -5;
  testing::internal::CaptureStderr();
  EXPECT_EQ(GetRectDuctFlangeWidth(451, &width), kDefineSymbolMissing);
  EXPECT_EQ(GetDuctFlangeWidth(12, 0, 700, &width), kDefineSymbolMissing);
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_EQ(width, -5);
  EXPECT_NE(err.find("define symbol no search"), std::string::npos);
  // A rectangular material hides the missing symbol.
  SetMaterialClass(11, 3, 0xF00);
  testing::internal::CaptureStderr();
  EXPECT_EQ(GetDuctFlangeWidth(11, 0, 451, &width), 0);
  testing::internal::GetCapturedStderr();
  EXPECT_EQ(width, -5);
}

}  // namespace
