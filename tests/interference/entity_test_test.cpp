// The entity-against-entity test on small entities built in memory: which
// subrecords take part, the box reject with touching boxes, the loop order
// that picks the contact of the first meeting pair, and subrecords that are
// passed over without ending the search.
#include "interference/entity_test.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "interference/layer_reset.h"
#include "interference/pair_dispatch.h"
#include "store/dictionary.h"
#include "store/primitives.h"
#include "store/store.h"
#include "tests/geometry/geometry_test_support.h"
#include "tests/interference/primitive_records.h"

namespace {

using namespace primrec;

class EntityTest : public ::testing::Test {
 protected:
  void SetUp() override { ResetInterferenceLayer(); }
  void TearDown() override {
    for (Index* e : entities_) FreeEntity(e);
    ResetInterferenceLayer();
  }

  Index* NewEntity() {
    Index* e = AllocEntity();
    entities_.push_back(e);
    return e;
  }

  template <typename T>
  void Put(Index* e, int32_t kind, const T& rec) {
    ASSERT_EQ(AddSubrecords(e, kind, {&rec}), 0);
  }

  std::vector<Index*> entities_;
};

// A post of radius 5 along z at (x, y), from z = -50 to 50.
SCircle2 Post(double x, double y) { return MakeScircle2({x, y, -50}, {x, y, 50}, {1, 0, 0}, 5); }
// A beam of radius 5 along y at (x, z), from y = -50 to 50.
SCircle2 Beam(double x, double z) { return MakeScircle2({x, -50, z}, {x, 50, z}, {1, 0, 0}, 5); }

TEST_F(EntityTest, CrossingSolidsMeetWithTheirContact) {
  Index* a = NewEntity();
  Index* b = NewEntity();
  Put(a, kKindScircle2, Post(0, 0));
  Put(b, kKindScircle2, Beam(0, 0));
  Point3d contact{1e9, 1e9, 1e9};
  EXPECT_EQ(EntitiesInterfere(a, b, &contact, TessellationSettings{}), -1);
  EXPECT_LT(geomtest::Norm(contact), 10.0) << contact;

  // Moved apart, nothing meets and the contact is left alone.
  Index* c = NewEntity();
  Put(c, kKindScircle2, Beam(40, 0));
  contact = {1e9, 1e9, 1e9};
  EXPECT_EQ(EntitiesInterfere(a, c, &contact, TessellationSettings{}), 0);
  geomtest::ExpectPointNear({1e9, 1e9, 1e9}, contact);

  EXPECT_EQ(EntitiesInterfere(nullptr, b, &contact, TessellationSettings{}), 0);
  EXPECT_EQ(EntitiesInterfere(a, nullptr, &contact, TessellationSettings{}), 0);
}

TEST_F(EntityTest, OnlyTheNineSolidKindsTakePart) {
  // A line through the tube, a disc across it and a part: the dispatcher
  // would find the line and the disc meeting the tube, but only solids of
  // the nine kinds are paired.
  const PLine line = MakeLine({0, 0, -100}, {0, 0, 100});
  const SCircle disc = MakeFlat({0, 0, 0}, {1, 0, 0}, {0, 0, 1}, 20, 0, false);
  const SCircle2 tube = Post(0, 0);
  Point3d contact{0, 0, 0};
  ASSERT_EQ(InterferePrimitivePair(kKindPline, &line, kKindScircle2, &tube, &contact, TessellationSettings{}), 0);
  ASSERT_EQ(InterferePrimitivePair(kKindScircle, &disc, kKindScircle2, &tube, &contact, TessellationSettings{}), 0);

  Index* others = NewEntity();
  Put(others, kKindPline, line);
  Put(others, kKindScircle, disc);
  Put(others, kKindBrep, MakeBrep(false));
  Index* solid = NewEntity();
  Put(solid, kKindScircle2, tube);
  EXPECT_EQ(EntitiesInterfere(others, solid, &contact, TessellationSettings{}), 0);
  EXPECT_EQ(EntitiesInterfere(solid, others, &contact, TessellationSettings{}), 0);
}

TEST_F(EntityTest, FirstMeetingPairTakesBsSubrecordsFirst) {
  // B's first post meets A's second beam only, B's second post A's first
  // beam only. Pairing B outer, A inner finds (B1, A2) near x = 0 first;
  // A outer would find (A1, B2) near x = 100.
  Index* a = NewEntity();
  Put(a, kKindScircle2, Beam(100, 0));
  Put(a, kKindScircle2, Beam(0, 0));
  Index* b = NewEntity();
  Put(b, kKindScircle2, Post(0, 0));
  Put(b, kKindScircle2, Post(100, 0));
  Point3d contact{1e9, 1e9, 1e9};
  ASSERT_EQ(EntitiesInterfere(a, b, &contact, TessellationSettings{}), -1);
  EXPECT_LT(std::fabs(contact.x), 10.0) << contact;

  contact = {1e9, 1e9, 1e9};
  ASSERT_EQ(EntitiesInterfere(b, a, &contact, TessellationSettings{}), -1);
  EXPECT_LT(std::fabs(contact.x - 100.0), 10.0) << contact;
}

TEST_F(EntityTest, PassedOverSubrecordsDoNotEndTheSearch) {
  // Before the meeting solids: attributes, a polyline without vertices (no
  // box) and a far solid, in both entities.
  const double loc[3] = {1, 2, 3};
  const uint32_t colour = 5;
  SPolyline empty = Zeroed<SPolyline>();
  empty.flg = 1;
  Index* a = NewEntity();
  Put(a, kKindLoc, loc);
  Put(a, kKindSpolyline, empty);
  Put(a, kKindScircle2, Beam(500, 0));
  Put(a, kKindScircle2, Beam(0, 0));
  Index* b = NewEntity();
  Put(b, kKindColor, colour);
  Put(b, kKindSpolyline, empty);
  Put(b, kKindScircle2, Post(-500, 0));
  Put(b, kKindScircle2, Post(0, 0));
  Point3d contact{1e9, 1e9, 1e9};
  EXPECT_EQ(EntitiesInterfere(a, b, &contact, TessellationSettings{}), -1);
  EXPECT_LT(geomtest::Norm(contact), 10.0) << contact;
}

TEST_F(EntityTest, TouchingBoxesStillGoToThePairTest) {
  // Two line strings crossing at the origin in the plane x = 0: both boxes
  // are flat there, so B's minimum x equals A's maximum x. The comparison is
  // strict, so the pair test still decides.
  const Polyline across({{0, -10, 0}, {0, 10, 0}}, 0);
  const Polyline up({{0, 0, -10}, {0, 0, 10}}, 0);
  Point3d contact{0, 0, 0};
  ASSERT_EQ(
      InterferePrimitivePair(kKindSpolyline, &up.rec, kKindSpolyline, &across.rec, &contact, TessellationSettings{}), 0)
      << "the pair test itself must find this crossing";

  Index* a = NewEntity();
  Put(a, kKindSpolyline, across.rec);
  Index* b = NewEntity();
  Put(b, kKindSpolyline, up.rec);
  EXPECT_EQ(EntitiesInterfere(a, b, &contact, TessellationSettings{}), -1);
  EXPECT_EQ(EntitiesInterfere(b, a, &contact, TessellationSettings{}), -1);

  // Moved off by 0.01 the boxes are apart.
  const Polyline off({{0.01, 0, -10}, {0.01, 0, 10}}, 0);
  Index* c = NewEntity();
  Put(c, kKindSpolyline, off.rec);
  EXPECT_EQ(EntitiesInterfere(a, c, &contact, TessellationSettings{}), 0);
}

}  // namespace
