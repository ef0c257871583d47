// Slab region splitting: the regions must tile the slab outline minus its
// holes. GEOS's polygon overlay is the oracle: the union of the regions and
// the slab minus the holes differ by no area, and the regions do not
// overlap (their areas add up to the union's).
#include "convert_arch_elec/slab_regions.h"

#include <geos_c.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <sstream>
#include <string>
#include <vector>

#include "convert_arch_elec/layer_reset.h"
#include "face_test_support.h"
#include "handover/figure_props.h"

namespace {

using facetest::ShoelaceArea;

// Outlines run clockwise (they do not turn left), as traced outlines do.
FPointArray Rect(double left, double bottom, double right, double top) {
  return {FPoint(left, bottom), FPoint(left, top), FPoint(right, top), FPoint(right, bottom)};
}

// Derives the box from the outline, which must not be empty because its first point starts all
// four limits. The diamond in the cases below gets the same box as Rect(4, 4, 6, 6) although it
// covers half the area.
SlabHole HoleOf(const FPointArray& outline) {
  SlabHole hole;
  hole.left = hole.right = outline[0].x;
  hole.top = hole.bottom = outline[0].y;
  for (const FPoint& p : outline) {
    hole.left = std::min(hole.left, p.x);
    hole.right = std::max(hole.right, p.x);
    hole.bottom = std::min(hole.bottom, p.y);
    hole.top = std::max(hole.top, p.y);
  }
  hole.outline = outline;
  return hole;
}

// A hole given by its box alone (no traced outline).
SlabHole BoxHole(double left, double bottom, double right, double top) {
  // The outline stays empty, which leaves it to the split to supply the rectangle.
  SlabHole hole;
  hole.left = left;
  hole.bottom = bottom;
  hole.right = right;
  hole.top = top;
  return hole;
}

std::string Describe(const std::vector<FPointArray>& regions) {
  std::ostringstream out;
  for (const FPointArray& region : regions) {
    out << "[";
    for (const FPoint& p : region) out << " (" << p.x << "," << p.y << ")";
    out << " ]\n";
  }
  return out.str();
}

// The GEOS oracle: polygons made valid, overlaid and measured.
class Geos {
 public:
  // The context handle belongs to this object and is released in the destructor. Copying is
  // deleted because two copies would release the same handle twice.
  Geos() : h_(GEOS_init_r()) {}
  ~Geos() { GEOS_finish_r(h_); }
  Geos(const Geos&) = delete;
  Geos& operator=(const Geos&) = delete;

  // Returns a geometry the caller must destroy. The list must not be empty, since the index is
  // taken modulo its size.
  GEOSGeometry* Polygon(const FPointArray& points) const {
    // GEOS wants a closed ring, so one more coordinate is reserved and the loop wraps round to the
    // first point: four corners give five coordinates.
    GEOSCoordSequence* seq = GEOSCoordSeq_create_r(h_, static_cast<unsigned>(points.size() + 1), 2);
    for (size_t i = 0; i <= points.size(); ++i) {
      const FPoint& p = points[i % points.size()];
      GEOSCoordSeq_setXY_r(h_, seq, static_cast<unsigned>(i), p.x, p.y);
    }
    // The ring takes over the coordinate sequence and the polygon takes over the ring, so
    // destroying the polygon frees all three.
    GEOSGeometry* polygon = GEOSGeom_createPolygon_r(h_, GEOSGeom_createLinearRing_r(h_, seq), nullptr, 0);
    // A region's outline may touch itself, and GEOS overlays can fail on invalid polygons. The
    // repaired geometry is a new object, so the first polygon is destroyed separately.
    GEOSGeometry* valid = GEOSMakeValid_r(h_, polygon);
    GEOSGeom_destroy_r(h_, polygon);
    return valid;
  }

  // Area of the symmetric difference between the union of the regions and
  // the slab minus the holes.
  double Mismatch(const std::vector<FPointArray>& regions, const FPointArray& slab,
                  const std::vector<FPointArray>& holes) const {
    GEOSGeometry* expected = Polygon(slab);
    for (const FPointArray& hole : holes) {
      GEOSGeometry* h = Polygon(hole);
      // Each overlay returns a new geometry and leaves its inputs alone, so both inputs are
      // destroyed before the result takes the place of the running one.
      GEOSGeometry* rest = GEOSDifference_r(h_, expected, h);
      GEOSGeom_destroy_r(h_, h);
      GEOSGeom_destroy_r(h_, expected);
      expected = rest;
    }
    // Starting from an empty polygon lets a split without regions be measured too: the mismatch is
    // then the whole expected area.
    GEOSGeometry* actual = GEOSGeom_createEmptyPolygon_r(h_);
    for (const FPointArray& region : regions) {
      GEOSGeometry* r = Polygon(region);
      GEOSGeometry* joined = GEOSUnion_r(h_, actual, r);
      GEOSGeom_destroy_r(h_, r);
      GEOSGeom_destroy_r(h_, actual);
      actual = joined;
    }
    // The symmetric difference finds missing and surplus area alike. It cannot see regions that
    // overlap, because the union has merged them; comparing RegionArea with NetArea covers that.
    GEOSGeometry* diff = GEOSSymDifference_r(h_, expected, actual);
    double area = -1.0;
    GEOSArea_r(h_, diff, &area);
    GEOSGeom_destroy_r(h_, diff);
    GEOSGeom_destroy_r(h_, actual);
    GEOSGeom_destroy_r(h_, expected);
    return area;
  }

 private:
  GEOSContextHandle_t h_;
};

// Correct only for holes that lie inside the slab and do not overlap; otherwise too much is
// subtracted. A 10 by 10 slab with a 2 by 2 hole gives 96.
double NetArea(const FPointArray& slab, const std::vector<FPointArray>& holes) {
  double area = ShoelaceArea(slab);
  for (const FPointArray& hole : holes) area -= ShoelaceArea(hole);
  return area;
}

// Area shared by two regions is counted twice, so an overlap shows as a sum above NetArea.
double RegionArea(const std::vector<FPointArray>& regions) {
  double area = 0.0;
  for (const FPointArray& region : regions) area += ShoelaceArea(region);
  return area;
}

// Compares x and y within 1e-9 and ignores z.
bool HasPoint(const FPointArray& outline, const FPoint& point) {
  return std::any_of(outline.begin(), outline.end(), [&](const FPoint& p) {
    return std::fabs(p.x - point.x) < 1e-9 && std::fabs(p.y - point.y) < 1e-9;
  });
}

class SlabRegionsTest : public ::testing::Test {
 protected:
  void SetUp() override { ResetConvertArchElecLayer(); }
  Geos geos_;
};

TEST_F(SlabRegionsTest, RegionsTileTheSlabMinusItsHoles) {
  struct Case {
    const char* name;
    FPointArray slab;
    std::vector<SlabHole> holes;
    size_t regions;
  };
  const FPointArray square = Rect(0, 0, 10, 10);
  const FPointArray wide = Rect(0, 0, 20, 10);
  const FPointArray big = Rect(0, 0, 20, 20);
  const FPointArray diamond = {FPoint(4, 5), FPoint(5, 6), FPoint(6, 5), FPoint(5, 4)};
  // Both cuts of a hole run level with its bottom. With holes at different heights, the cuts at y
  // = 3 leave a strip of 60 below, the cut at y = 4 closes a piece of 10 between x = 0 and 10, and
  // 118 remains above. Together that is 188, the slab's 200 less the holes' 4 and 8.
  const Case cases[] = {
      // Above and below the two cuts, each closed through both.
      {"one rectangular hole", square, {HoleOf(Rect(4, 4, 6, 6))}, 2},
      {"hole given by its box only", square, {BoxHole(4, 4, 6, 6)}, 2},
      {"polygonal hole", square, {HoleOf(diamond)}, 2},
      {"traced outline repeating its first point",
       square,
       {HoleOf({FPoint(4, 4), FPoint(4, 6), FPoint(6, 6), FPoint(6, 4), FPoint(4, 4)})},
       2},
      // The right cut of the left hole ends on the right hole.
      {"two holes side by side", wide, {HoleOf(Rect(4, 4, 6, 6)), HoleOf(Rect(10, 4, 12, 6))}, 2},
      {"two holes at different heights", wide, {HoleOf(Rect(4, 4, 6, 6)), HoleOf(Rect(10, 3, 12, 7))}, 3},
      // Cuts chain the holes: the bottom strip is reached from two holes.
      {"holes chained by their cuts",
       big,
       {HoleOf(Rect(10, 4, 11, 6)), HoleOf(Rect(15, 4, 17, 7)), HoleOf(Rect(5, 3, 8, 4)), HoleOf(Rect(5, 8, 9, 12))},
       4},
      {"hole between a chained pair and the slab",
       big,
       {HoleOf(Rect(9, 7, 11, 9)), HoleOf(Rect(13, 7, 15, 8)), HoleOf(Rect(11, 1, 13, 5))},
       3},
      {"L-shaped slab",
       {FPoint(0, 0), FPoint(0, 10), FPoint(5, 10), FPoint(5, 5), FPoint(10, 5), FPoint(10, 0)},
       {HoleOf(Rect(2, 2, 3, 3))},
       2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SlabRegionSet set;
    // The limits 0 and 20 also go with the slabs that are only 10 wide, so they may reach past the
    // slab and the cuts must still end on its own edge.
    ASSERT_TRUE(SplitSlabRegions(c.slab, 0, 20, c.holes, &set));
    ASSERT_EQ(set.holeOutlines.size(), c.holes.size());
    std::vector<FPointArray> holeOutlines;
    for (const FPointArray& outline : set.holeOutlines) holeOutlines.push_back(outline);
    // The count is checked separately because a slab cut into too many pieces would still tile
    // correctly.
    EXPECT_EQ(set.regions.size(), c.regions) << Describe(set.regions);
    EXPECT_LT(geos_.Mismatch(set.regions, c.slab, holeOutlines), 1e-6) << Describe(set.regions);
    EXPECT_NEAR(RegionArea(set.regions), NetArea(c.slab, holeOutlines), 1e-6) << Describe(set.regions);
  }
}

TEST_F(SlabRegionsTest, BoxHoleIsCutAlongItsRectangle) {
  SlabRegionSet set;
  ASSERT_TRUE(SplitSlabRegions(Rect(0, 0, 10, 10), 0, 10, {BoxHole(4, 4, 6, 6)}, &set));
  ASSERT_EQ(set.holeOutlines.size(), 1u);
  EXPECT_DOUBLE_EQ(ShoelaceArea(set.holeOutlines[0]), 4.0);
}

// The cut meets the slab where two edges join. Both regions have to contain that very vertex, and
// also the hole's corner (4, 4) where the cut starts.
TEST_F(SlabRegionsTest, CutThroughAnOutlineVertexLandsOnIt) {
  // The left cut of the hole runs along y = 4 exactly through (-2, 4).
  const FPointArray slab = {FPoint(0, 0), FPoint(-2, 4), FPoint(0, 10), FPoint(10, 10), FPoint(10, 0)};
  SlabRegionSet set;
  ASSERT_TRUE(SplitSlabRegions(slab, -2, 10, {HoleOf(Rect(4, 4, 6, 6))}, &set));
  ASSERT_EQ(set.regions.size(), 2u) << Describe(set.regions);
  for (const FPointArray& region : set.regions) {
    EXPECT_TRUE(HasPoint(region, FPoint(-2, 4))) << Describe(set.regions);
    EXPECT_TRUE(HasPoint(region, FPoint(4, 4))) << Describe(set.regions);
  }
  EXPECT_LT(geos_.Mismatch(set.regions, slab, set.holeOutlines), 1e-6) << Describe(set.regions);
}

// A strip 0.5 high is dropped and one 0.6 high is kept. Coverage is not compared here, because a
// dropped strip leaves part of the slab uncovered, an area of 4 for the strip of 0.4.
TEST_F(SlabRegionsTest, NarrowRegionsAreDropped) {
  struct Case {
    const char* name;
    SlabHole hole;
    size_t regions;
  };
  // The strip below the hole's cuts is as high as the hole's bottom.
  const Case cases[] = {
      {"strip of 0.4", HoleOf(Rect(4, 0.4, 6, 6)), 1},
      {"strip of 0.5", HoleOf(Rect(4, 0.5, 6, 6)), 1},
      {"strip of 0.6", HoleOf(Rect(4, 0.6, 6, 6)), 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SlabRegionSet set;
    ASSERT_TRUE(SplitSlabRegions(Rect(0, 0, 10, 10), 0, 10, {c.hole}, &set));
    EXPECT_EQ(set.regions.size(), c.regions) << Describe(set.regions);
    for (const FPointArray& region : set.regions) {
      // Only the height is measured, as these strips are 10 wide and narrow in y alone.
      double low = region[0].y, high = region[0].y;
      for (const FPoint& p : region) {
        low = std::min(low, p.y);
        high = std::max(high, p.y);
      }
      EXPECT_GT(high - low, 0.501);
    }
  }
}

// A valid hole comes first in every list, so the empty result shows that one bad hole discards the
// whole split instead of leaving a partial one. The hole that sticks out has its right side at x =
// 11, past the slab's edge at 10, so its right cut finds nothing to end on.
TEST_F(SlabRegionsTest, HoleWhoseCutsMissTheSlabFailsTheSplit) {
  struct Case {
    const char* name;
    SlabHole hole;
  };
  const Case cases[] = {
      {"right of the slab", HoleOf(Rect(12, 4, 14, 6))},
      {"above the slab", HoleOf(Rect(4, 12, 6, 14))},
      {"sticking out on the right", HoleOf(Rect(8, 4, 11, 6))},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SlabRegionSet set;
    EXPECT_FALSE(SplitSlabRegions(Rect(0, 0, 10, 10), 0, 10, {HoleOf(Rect(2, 2, 3, 3)), c.hole}, &set));
    EXPECT_TRUE(set.regions.empty());
  }
}

// Layouts of two to four rectangular holes in a square slab, generated
// from a fixed seed. Among them are holes joined to each other by their cuts
// in chains, where a walk may start on a region walked before.
TEST_F(SlabRegionsTest, GeneratedHoleLayoutsTileTheSlab) {
  unsigned seed = 12345;
  auto next = [&](int n) {
    // Unsigned overflow wraps by definition, so the sequence repeats on every run. The result is
    // taken from the upper bits because the low bits of such a generator repeat after short
    // periods.
    seed = seed * 1103515245u + 12345u;
    return static_cast<int>((seed >> 16) % static_cast<unsigned>(n));
  };
  const FPointArray slab = Rect(0, 0, 20, 20);
  int failures = 0;
  for (int trial = 0; trial < 300 && failures < 3; ++trial) {
    std::vector<SlabHole> holes;
    const size_t count = 2 + static_cast<size_t>(next(3));
    // Rejected rectangles use up attempts, so a crowded layout may end with fewer holes than
    // drawn.
    for (int attempt = 0; attempt < 20 && holes.size() < count; ++attempt) {
      const double l = 1 + next(16), b = 1 + next(16), w = 1 + next(4), h = 1 + next(4);
      // Keeps a margin of at least 1 to the slab's edge. With whole-number coordinates, cuts at
      // different heights are also at least 1 apart, so no strip is narrow enough to be dropped
      // and full coverage can be demanded.
      if (l + w > 19 || b + h > 19) continue;
      const bool apart = std::all_of(holes.begin(), holes.end(), [&](const SlabHole& o) {
        // The comparisons are strict, so touching holes are rejected and the gap between two holes
        // is at least 1 in x or in y.
        return l + w < o.left || o.right < l || b + h < o.bottom || o.top < b;
      });
      if (apart) holes.push_back(HoleOf(Rect(l, b, l + w, b + h)));
    }
    SlabRegionSet set;
    ASSERT_TRUE(SplitSlabRegions(slab, 0, 20, holes, &set));
    const double mismatch = geos_.Mismatch(set.regions, slab, set.holeOutlines);
    const double excess = RegionArea(set.regions) - NetArea(slab, set.holeOutlines);
    // Both values are needed: the mismatch shows area lost or wrongly covered, and a positive
    // excess with no mismatch means that regions overlap.
    if (mismatch > 1e-6 || std::fabs(excess) > 1e-6) {
      // Failures are counted and reported with their layout instead of ending the test at once;
      // the loop stops after three to keep the output short.
      ++failures;
      std::ostringstream layout;
      for (const SlabHole& h : holes)
        layout << " (" << h.left << "," << h.bottom << ")-(" << h.right << "," << h.top << ")";
      ADD_FAILURE() << "holes" << layout.str() << ": mismatch " << mismatch << ", excess " << excess << "\n"
                    << Describe(set.regions);
    }
  }
}

}  // namespace
