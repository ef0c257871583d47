// Numbered point markers: one point entity per point, numbered by the
// point's place in the list, put in front of the chain; a store failure
// stops the markers where it happens.
#include "convert_arch_elec/point_markers.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "convert_arch_elec/layer_reset.h"
#include "handover/figure_props.h"
#include "store/dictionary.h"
#include "store/entity_classes.h"
#include "store/primitives.h"
#include "store/store.h"

namespace {

struct Marker {
  int32_t classNo = 0;
  int32_t layer = 0;
  int32_t mode = 0;
  int32_t modeNo = 0;
  PPoint point{};
  int32_t index = -1;
  int32_t subrecords = 0;
};

Marker Read(const Index* e) {
  Marker m;
  EXPECT_EQ(GetEntityClass(e, &m.classNo), 0);
  EXPECT_EQ(GetEntityLayer(e, &m.layer), 0);
  EXPECT_EQ(GetEntityMode(e, &m.mode, &m.modeNo), 0);
  EXPECT_EQ(GetSubrecord(e, kKindPpoint, 1, &m.point), 0);
  EXPECT_EQ(GetSubrecord(e, kKindInt, 1, &m.index), 0);
  m.subrecords = CountSubrecords(e, 0);
  return m;
}

class PointMarkersTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetConvertArchElecLayer();
    // New entities need a store that holds something.
    Index* seed = AllocEntity();
    ASSERT_EQ(SetEntityClass(seed, kClassLine), 0);
    ASSERT_EQ(SetEntityMode(seed, 1, 1), 0);
    ASSERT_EQ(SetEntityLayer(seed, 1), 0);
    ASSERT_EQ(AssignEntityNumbers(seed), 0);
    ASSERT_EQ(AddEntityChain(seed), 0);
    // What the chain held before: one entity of the caller's.
    old_ = AllocEntity();
    chain_ = old_;
  }
  void TearDown() override {
    FailStoreAllocationsAfterForTest(-1);
    FreeEntityChain(chain_);
    ResetConvertArchElecLayer();
  }

  // The markers in front of the caller's entity, from the head.
  std::vector<Marker> Markers() const {
    std::vector<Marker> out;
    for (const Index* e = chain_; e != nullptr && e != old_; e = e->next) out.push_back(Read(e));
    return out;
  }

  Index* old_ = nullptr;
  Index* chain_ = nullptr;
};

TEST_F(PointMarkersTest, OneNumberedPointEntityPerPointInFrontOfTheChain) {
  const FPointArray outline = {{0, 0, 0}, {1000, 0, 0}, {1000, 500, 250.5}};
  const std::vector<Point3d> points = {{0, 0, 0}, {1000, 0, 0}, {1000, 500, 250.5}};
  for (const bool plain : {false, true}) {
    FreeEntityChain(chain_);
    old_ = AllocEntity();
    chain_ = old_;
    if (plain) {
      CreatePointMarkerEntitiesFromPoints(points, 12, &chain_);
    } else {
      CreatePointMarkerEntities(outline, 12, &chain_);
    }
    const std::vector<Marker> markers = Markers();
    ASSERT_EQ(markers.size(), 3u) << plain;
    for (size_t n = 0; n < markers.size(); ++n) {
      const Marker& m = markers[n];
      const int32_t index = static_cast<int32_t>(markers.size() - 1 - n);  // reverse order from the head
      EXPECT_EQ(m.index, index) << plain;
      EXPECT_EQ(m.classNo, 50);
      EXPECT_EQ(m.layer, 12);
      EXPECT_EQ(m.mode, 1);
      EXPECT_EQ(m.modeNo, 1);
      EXPECT_EQ(m.subrecords, 2);
      EXPECT_EQ(m.point.atr, 0);
      EXPECT_EQ(m.point.col, 4);
      EXPECT_EQ(m.point.sty, 0);
      EXPECT_EQ(m.point.typ, 0);
      EXPECT_EQ(m.point.p[0], outline[index].x);
      EXPECT_EQ(m.point.p[1], outline[index].y);
      EXPECT_EQ(m.point.p[2], outline[index].z);
    }
    EXPECT_EQ(old_->next, nullptr);
  }
}

TEST_F(PointMarkersTest, EmptyListsMakeNothing) {
  CreatePointMarkerEntities({}, 1, &chain_);
  CreatePointMarkerEntitiesFromPoints({}, 1, &chain_);
  EXPECT_EQ(chain_, old_);
}

TEST_F(PointMarkersTest, AStoreFailureEndsTheMarkersItReaches) {
  // With ever more store allocations allowed, the markers come one by one;
  // each one that is there is whole, and a half-made one never stays (the
  // leak check would tell).
  const FPointArray outline = {{1, 0, 0}, {2, 0, 0}, {3, 0, 0}, {4, 0, 0}};
  size_t previous = 0;
  for (int allowed = 0; allowed < 40; ++allowed) {
    FreeEntityChain(chain_);
    old_ = AllocEntity();
    chain_ = old_;
    FailStoreAllocationsAfterForTest(allowed);
    CreatePointMarkerEntities(outline, 1, &chain_);
    FailStoreAllocationsAfterForTest(-1);
    const std::vector<Marker> markers = Markers();
    EXPECT_GE(markers.size(), previous) << allowed;
    previous = markers.size();
    for (size_t n = 0; n < markers.size(); ++n) {
      EXPECT_EQ(markers[n].subrecords, 2) << allowed;
      EXPECT_EQ(markers[n].index, static_cast<int32_t>(markers.size() - 1 - n)) << allowed;
    }
  }
  EXPECT_EQ(previous, outline.size());
}

}  // namespace
