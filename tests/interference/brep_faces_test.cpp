// Placed parts in the interference check: a part whose shape file is in the
// user part folder meets a pipe through its faces, placed by its matrix; a
// part whose shape cannot be had meets nothing.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

#include "document/database.h"
#include "interference/element_test.h"
#include "interference/layer_reset.h"
#include "interference/pair_dispatch.h"
#include "platform/settings.h"
#include "store/dictionary.h"
#include "store/entity_classes.h"
#include "store/primitives.h"
#include "store/store.h"
#include "tests/document/part_shape_support.h"
#include "tests/interference/straight_solids_support.h"
#include "tests/support/temp_folder.h"

namespace {

class BrepFacesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetInterferenceLayer();
    SetSettingsHomeForTest(home_.path().c_str());
    partshape::WriteUserPart(parts_.path(), "CUBE", partshape::UnitCube());
    db_.PushCurrent(nullptr);
  }
  void TearDown() override {
    for (Index* e : loose_) FreeEntity(e);
    db_.PopCurrent();
    ResetInterferenceLayer();
  }

  Index* Element() {
    Index* e = AllocEntity();
    e->classNo = kClassPipe;
    e->variant = 9;
    e->layer = 1;
    loose_.push_back(e);
    return e;
  }
  // The part `code` scaled by 100 and moved by (200, 0, 0): the unit cube
  // becomes x 200..300, y and z 0..100.
  static Brep PlacedPart(const char* code) {
    Brep brep{};
    std::snprintf(brep.code, sizeof brep.code, "%s", code);
    const double m[4][4] = {{100, 0, 0, 0}, {0, 100, 0, 0}, {0, 0, 100, 0}, {200, 0, 0, 1}};
    std::memcpy(brep.matSet, m, sizeof m);
    return brep;
  }
  Index* PartElement(const char* code) {
    Index* e = Element();
    const Brep brep = PlacedPart(code);
    EXPECT_EQ(AddSubrecords(e, kKindBrep, {&brep}), 0u);
    return e;
  }
  // A pipe of radius 10 along x at height z, through y = 50.
  Index* PipeElement(double y, double z) {
    Index* e = Element();
    const SCircle2 pipe = straightsolid::Cylinder({0, y, z}, {500, y, z}, 10, {0, 1, 0});
    EXPECT_EQ(AddSubrecords(e, kKindScircle2, {&pipe}), 0u);
    return e;
  }

  TempFolder home_;
  TempFolder parts_;
  Database db_;
  std::vector<Index*> loose_;
};

TEST_F(BrepFacesTest, PartMeetsAPipeThroughItsPlacedFaces) {
  Index* part = PartElement("CUBE");
  Index* through = PipeElement(50, 50);
  Point3d contact{1e9, 1e9, 1e9};
  EXPECT_EQ(CheckElementPair(nullptr, part, through, nullptr, &contact), -1);
  // The contact lies on the pipe where it passes a face x = 200 or x = 300.
  EXPECT_TRUE(std::fabs(contact.x - 200) < 10.01 || std::fabs(contact.x - 300) < 10.01) << contact.x;
  EXPECT_LE(std::hypot(contact.y - 50, contact.z - 50), 10.01);
  EXPECT_EQ(CheckElementPair(nullptr, through, part, nullptr, &contact), -1);
  EXPECT_EQ(ElementsInterfere(part, through, TessellationSettings{}), -1);

  // Beside the part.
  Index* beside = PipeElement(150, 50);
  EXPECT_EQ(CheckElementPair(nullptr, part, beside, nullptr, &contact), 0);
  EXPECT_EQ(ElementsInterfere(part, beside, TessellationSettings{}), 0);
  // Cutting the top face z = 100 from above, and clear above it.
  Index* above = PipeElement(50, 105);
  EXPECT_EQ(ElementsInterfere(part, above, TessellationSettings{}), -1);
  Index* clear = PipeElement(50, 115);
  EXPECT_EQ(ElementsInterfere(part, clear, TessellationSettings{}), 0);
}

TEST_F(BrepFacesTest, PartWithoutAShapeMeetsNothing) {
  Index* part = PartElement("NOSUCHPART");
  Index* through = PipeElement(50, 50);
  Point3d contact{};
  EXPECT_EQ(CheckElementPair(nullptr, part, through, nullptr, &contact), 0);
  EXPECT_EQ(ElementsInterfere(part, through, TessellationSettings{}), 0);
  const Brep brep = PlacedPart("NOSUCHPART");
  const SCircle2 pipe = straightsolid::Cylinder({0, 50, 50}, {500, 50, 50}, 10, {0, 1, 0});
  EXPECT_NE(InterferePrimitivePair(kKindBrep, &brep, kKindScircle2, &pipe, &contact, TessellationSettings{}), 0);
  const Brep cube = PlacedPart("CUBE");
  EXPECT_EQ(InterferePrimitivePair(kKindBrep, &cube, kKindScircle2, &pipe, &contact, TessellationSettings{}), 0);
}

}  // namespace
