// Sleeve figures: the size label texts and codes, the hatch settings, and
// the sleeve body and label built by type.
#include "parts/sleeve_labels.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "platform/mode.h"
#include "platform/settings.h"
#include "store/dictionary.h"
#include "store/entity_classes.h"
#include "store/index.h"
#include "store/primitives.h"
#include "store/search.h"
#include "store/store.h"
#include "tests/parts/drawing_network_support.h"
#include "tests/support/temp_folder.h"

namespace {

// Checks three layers of sleeve drawing: MakeSleeveLabel for the label text and its code,
// GetSleeveHatch for hatch pitch and angle from the settings, and CreateSleeveFigure, which builds
// a label entity followed by a sleeve entity. The fixture points the settings at a temporary
// folder and starts each test in mode 0. Tests that build a figure store it in the fixture's
// chain, and the tear-down frees it.
class SleeveLabelsTest : public drawingtest::DrawingFixture {
 protected:
  void SetUp() override {
    DrawingFixture::SetUp();
    SetSettingsHomeForTest(temp_.path().c_str());
    SetEngMode(0);
    Make(51);  // new entities need a store that holds something
    StoreAll();
  }
  // The chain is freed before the base fixture is torn down. The mode is put back to 0 because it
  // lives outside the fixture object.
  void TearDown() override {
    if (chain_ != nullptr) FreeEntityChain(chain_);
    SetEngMode(0);
    DrawingFixture::TearDown();
  }
  static std::string Label(int32_t type, double s1, double s2, double length, int32_t* code) {
    char text[128];
    MakeSleeveLabel(type, s1, s2, length, text, sizeof text, code);
    return text;
  }

  TempFolder temp_;
  // Kept as a member so that a figure is freed even when a failed ASSERT leaves the test early.
  Index* chain_ = nullptr;
};

// Type 3 leaves the length out of the text, types 0 to 2 give diameter and length, and type 4
// gives both sizes and the length. The mode changes the diameter mark but not the code.
TEST_F(SleeveLabelsTest, LabelTextsAndCodes) {
  struct Case {
    int english;
    int32_t type;
    double s1, s2, length;
    const char* text;
    int32_t code;
  } cases[] = {
      {0, 3, 100, 0, 500, "100\x83\xD3", 61},     {1, 3, 100, 0, 500, "100dia.", 61},
      {0, 0, 50, 0, 300, "50\x83\xD3x300L", 198}, {1, 1, 62.5, 0, 300, "62.5dia.x300L", 197},
      {1, 2, 80, 0, 120, "80dia.x120L", 196},     {0, 4, 300, 200, 151, "300x200x151L", 199},
  };
  for (const Case& c : cases) {
    SetEngMode(c.english);
    int32_t code = 0;
    EXPECT_EQ(Label(c.type, c.s1, c.s2, c.length, &code), c.text) << c.type;
    EXPECT_EQ(code, c.code) << c.type;
  }
}

TEST_F(SleeveLabelsTest, HatchPitchAndAngle) {
  const Point3d o{0, 0, 0};
  int32_t pitch = 0, angle = 0;
  GetSleeveHatch(o, {100, 0, 0}, &pitch, &angle);
  EXPECT_EQ(pitch, 1);
  EXPECT_EQ(angle, 45);
  SetIniInt("SEsleevlorr", 1);
  GetSleeveHatch(o, {100, 0, 0}, &pitch, &angle);
  // With the setting at 1, 45 is subtracted from the plan angle instead of added: 0 - 45 gives
  // 315, then 135. Along y, 90 - 45 gives 45.
  EXPECT_EQ(angle, 135);  // 315 reduced by 180
  GetSleeveHatch(o, {0, 100, 0}, &pitch, &angle);
  EXPECT_EQ(angle, 45);
  SetIniInt("SEsleevlorr", 0);
  GetSleeveHatch(o, {-100, 0, 0}, &pitch, &angle);
  EXPECT_EQ(angle, 45);  // 225 reduced by 180

  // Values below 0.1 fall back to pitch 1. From 0.1 up the fraction is cut off, so 2.7 gives 2 and
  // 0.1 itself gives 0.
  const std::pair<double, int32_t> pitches[] = {{0.05, 1}, {2.7, 2}, {-3, 1}, {0.1, 0}};
  for (const auto& [value, expected] : pitches) {
    SetIniDouble("SEvopich", value);
    GetSleeveHatch(o, {100, 0, 0}, &pitch, &angle);
    EXPECT_EQ(pitch, expected) << value;
  }
}

TEST_F(SleeveLabelsTest, TypeOutOfRangeBuildsNothing) {
  // A non-null marker that is compared but never dereferenced, so even clearing the output to null
  // would be noticed.
  Index* sentinel = reinterpret_cast<Index*>(&chain_);
  Index* out = sentinel;
  EXPECT_EQ(CreateSleeveFigure(3, 0, {0, 0, 0}, {100, 0, 0}, 50, 0, {0, 1, 0}, {1, 0, 0}, 5, 0, 0, &out), 0);
  EXPECT_EQ(out, sentinel);
}

TEST_F(SleeveLabelsTest, RoundSleeveWithRing) {
  SetIniDouble("SEvopich", 2.7);
  // Unlike GetSubrecord, which returns 0 on success, this returns 1.
  ASSERT_EQ(CreateSleeveFigure(3, 7, {0, 0, 0}, {0, 0, 150.7}, 100, 0, {1, 0, 0}, {0, 0, 1}, 2, 1, 4, &chain_), 1);
  Index* label = chain_;
  ASSERT_NE(label, nullptr);
  Index* sleeve = label->next;
  ASSERT_NE(sleeve, nullptr);
  EXPECT_EQ(sleeve->next, nullptr);
  EXPECT_EQ(label->classNo, 77);
  EXPECT_EQ(label->variant, kVariantSleeveHead);
  EXPECT_EQ(sleeve->classNo, 59);
  EXPECT_EQ(sleeve->layer, 3);

  int32_t code = 0;
  ASSERT_EQ(GetSubrecord(label, kKindSheetno, 1, &code), 0);
  EXPECT_EQ(code, 196);
  void* name = nullptr;
  ASSERT_EQ(GetSubrecordData(label, kKindName, 1, &name), 0);
  // Ten bytes cover the whole text without its terminator. The length 150.7 appears rounded as
  // 151.
  EXPECT_EQ(std::strncmp(static_cast<const char*>(name), "100\xA6\xD5x151L", 10), 0);  // EUC-JP
  for (Index* e : {label, sleeve}) {
    int32_t color = 0;
    ASSERT_EQ(GetSubrecord(e, kKindColor, 1, &color), 0);
    EXPECT_EQ(color, 7);
  }
  // The group links must mirror the chain order: the label points forward to the sleeve, and the
  // sleeve points back to the label.
  GroupLinks links{};
  ASSERT_EQ(GetSubrecord(label, kKindGroup, 1, &links), 0);
  EXPECT_EQ(links.next, EntityIdOf(*sleeve));
  ASSERT_EQ(GetSubrecord(sleeve, kKindGroup, 1, &links), 0);
  EXPECT_EQ(links.prev, EntityIdOf(*label));

  SCircle2 body{};
  ASSERT_EQ(GetSubrecord(sleeve, kKindScircle2, 1, &body), 0);
  // The radius is half the size 100, and the body keeps the unrounded length 150.7.
  EXPECT_EQ(body.s[0].r[0], 50.0);
  EXPECT_EQ(body.s[1].o[2], 150.7);
  // Axis along z: plan angle 0, +45; pitch 2.
  EXPECT_EQ((body.head.hat >> 20) & 0xFF, 45u);
  EXPECT_EQ((body.head.hat >> 12) & 0xFF, 2u);
  EXPECT_NE(body.head.hat & (1u << 28), 0u);
  EXPECT_NE(body.head.sur & (1u << 28), 0u);
  EXPECT_EQ(body.head.sur & (1u << 29), 0u);
  EXPECT_EQ((body.head.sur >> 21) & 7, 3u);  // draw code
  SCircle ring{};
  ASSERT_EQ(GetSubrecord(sleeve, kKindScircle, 1, &ring), 0);
  EXPECT_EQ(ring.r[0], 100.0);  // 50 + "SEtubasz" 50
  // The ring sits halfway along the axis: 150.7 / 2.
  EXPECT_DOUBLE_EQ(ring.o[2], 75.35);
}

TEST_F(SleeveLabelsTest, RectangularSleeve) {
  ASSERT_EQ(CreateSleeveFigure(2, 0, {0, 0, 0}, {150.7, 0, 0}, 300, 200, {0, 1, 0}, {1, 0, 0}, 4, 0, 0, &chain_), 1);
  Index* sleeve = chain_->next;
  ASSERT_NE(sleeve, nullptr);
  // Colour 0 adds no colour subrecord, whereas colour 7 above is stored on both entities.
  EXPECT_EQ(CountSubrecords(chain_, kKindColor), 0);
  SRectangle2 box{};
  ASSERT_EQ(GetSubrecord(sleeve, kKindSrectangle2, 1, &box), 0);
  for (int k = 0; k < 4; ++k) {
    EXPECT_EQ(box.l[k], 1);
    EXPECT_EQ((box.hat[k] >> 20) & 0xFF, 45u);
  }
  // Rectangular sizes are stored whole, not halved as for the round sleeve.
  EXPECT_EQ(box.s[0].r[0], 300.0);
  EXPECT_EQ(box.s[1].r[1], 200.0);
  void* name = nullptr;
  ASSERT_EQ(GetSubrecordData(chain_, kKindName, 1, &name), 0);
  // The text has 12 characters, so comparing 13 also checks the terminator.
  EXPECT_EQ(std::strncmp(static_cast<const char*>(name), "300x200x151L", 13), 0);
}

}  // namespace
