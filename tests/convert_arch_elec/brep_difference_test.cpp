// The boolean difference of group figures: cut solids closed, outward and
// of the analytic volume; flat faces' diagonals hidden and creases drawn;
// every kind of bad outside input refused without a crash.
#include "convert_arch_elec/brep_difference.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>
#include <string>
#include <tuple>
#include <vector>

#include "convert_arch_elec/layer_reset.h"
#include "geometry/vector.h"

namespace {

using Faces = std::vector<std::vector<int>>;

// Faces with their points as the converter hands them over: every face
// brings its own copies of its corners.
struct Soup {
  std::vector<Point3d> points;
  Faces faces;

  void AddFace(const std::vector<Point3d>& corners) {
    std::vector<int> face;
    for (const Point3d& p : corners) {
      points.push_back(p);
      face.push_back(static_cast<int>(points.size()));
    }
    faces.push_back(face);
  }
  void Add(const Soup& other) {
    for (const std::vector<int>& face : other.faces) {
      std::vector<Point3d> corners;
      for (const int i : face) corners.push_back(other.points[static_cast<size_t>(i) - 1]);
      AddFace(corners);
    }
  }
};

// The six faces of an axis-aligned box, each outward by the right-hand rule
// unless `flip` names faces to reverse (the 2D drawing does not promise an
// orientation).
Soup BrepDifferenceBox(Point3d lo, Point3d hi, std::vector<int> flip = {}) {
  const Point3d c[8] = {{lo.x, lo.y, lo.z}, {hi.x, lo.y, lo.z}, {hi.x, hi.y, lo.z}, {lo.x, hi.y, lo.z},
                        {lo.x, lo.y, hi.z}, {hi.x, lo.y, hi.z}, {hi.x, hi.y, hi.z}, {lo.x, hi.y, hi.z}};
  const int quads[6][4] = {{0, 3, 2, 1}, {4, 5, 6, 7}, {0, 1, 5, 4}, {1, 2, 6, 5}, {2, 3, 7, 6}, {3, 0, 4, 7}};
  Soup soup;
  for (int f = 0; f < 6; ++f) {
    std::vector<Point3d> corners;
    for (const int k : quads[f]) corners.push_back(c[k]);
    for (const int g : flip) {
      if (g == f) std::reverse(corners.begin(), corners.end());
    }
    soup.AddFace(corners);
  }
  return soup;
}

// An upright prism over a plan outline (counter-clockwise) between two
// heights: bottom and top as one concave face each, one side per edge.
Soup Prism(const std::vector<Point3d>& plan, double z0, double z1) {
  Soup soup;
  std::vector<Point3d> bottom;
  std::vector<Point3d> top;
  for (auto it = plan.rbegin(); it != plan.rend(); ++it) bottom.push_back({it->x, it->y, z0});
  for (const Point3d& p : plan) top.push_back({p.x, p.y, z1});
  soup.AddFace(bottom);
  soup.AddFace(top);
  for (size_t i = 0; i < plan.size(); ++i) {
    const Point3d& a = plan[i];
    const Point3d& b = plan[(i + 1) % plan.size()];
    soup.AddFace({{a.x, a.y, z0}, {b.x, b.y, z0}, {b.x, b.y, z1}, {a.x, a.y, z1}});
  }
  return soup;
}

Point3d Start(const BrepEdge& e) { return {e.start[0], e.start[1], e.start[2]}; }
Point3d End(const BrepEdge& e) { return {e.end[0], e.end[1], e.end[2]}; }
using Key = std::tuple<double, double, double, double, double, double>;
Key EdgeKey(const Point3d& a, const Point3d& b) { return {a.x, a.y, a.z, b.x, b.y, b.z}; }

Point3d Normal(const BrepFace& f) {
  const Point3d a = Start(f[0]), b = Start(f[1]), c = Start(f[2]);
  const Point3d u{b.x - a.x, b.y - a.y, b.z - a.z}, v{c.x - a.x, c.y - a.y, c.z - a.z};
  Point3d n{u.y * v.z - u.z * v.y, u.z * v.x - u.x * v.z, u.x * v.y - u.y * v.x};
  const double l = std::sqrt(n.x * n.x + n.y * n.y + n.z * n.z);
  return l > 0 ? Point3d{n.x / l, n.y / l, n.z / l} : n;
}

// Signed volume by the divergence theorem: positive for a closed surface
// whose triangles turn outward.
double Volume(const std::vector<BrepFace>& faces) {
  double six = 0.0;
  for (const BrepFace& f : faces) {
    const Point3d a = Start(f[0]), b = Start(f[1]), c = Start(f[2]);
    six += a.x * (b.y * c.z - b.z * c.y) - a.y * (b.x * c.z - b.z * c.x) + a.z * (b.x * c.y - b.y * c.x);
  }
  return six / 6.0;
}

// Every face a triangle whose edges run on around it, and every edge met
// once the other way round by a neighbour (a closed, consistently turned
// surface).
void ExpectClosedTriangles(const std::vector<BrepFace>& faces) {
  std::map<Key, int> directed;
  for (const BrepFace& f : faces) {
    ASSERT_EQ(f.size(), 3u);
    for (size_t k = 0; k < 3; ++k) {
      const Point3d end = End(f[k]), next = Start(f[(k + 1) % 3]);
      EXPECT_EQ(EdgeKey(end, end), EdgeKey(next, next));
      ++directed[EdgeKey(Start(f[k]), end)];
    }
  }
  for (const auto& [key, count] : directed) {
    EXPECT_EQ(count, 1);
    const auto& [x0, y0, z0, x1, y1, z1] = key;
    const auto back = directed.find(Key{x1, y1, z1, x0, y0, z0});
    EXPECT_TRUE(back != directed.end() && back->second == 1) << "open edge";
  }
}

class BrepDifferenceTest : public ::testing::Test {
 protected:
  void SetUp() override { ResetConvertArchElecLayer(); }
  void TearDown() override { ResetConvertArchElecLayer(); }

  bool Cut(const Soup& solid, const std::vector<Soup>& holeSets) {
    std::vector<Point3d> holePoints;
    std::vector<Faces> sets;
    for (const Soup& set : holeSets) {
      // The sets share one point list: a set's indices follow the points of
      // the sets before it (an index out of range is passed on as it is).
      const int offset = static_cast<int>(holePoints.size());
      holePoints.insert(holePoints.end(), set.points.begin(), set.points.end());
      Faces faces;
      for (const std::vector<int>& face : set.faces) {
        std::vector<int> shifted;
        for (const int i : face) shifted.push_back(i >= 1 && i <= static_cast<int>(set.points.size()) ? i + offset : i);
        faces.push_back(shifted);
      }
      sets.push_back(faces);
    }
    result_.assign(1, BrepFace(3, BrepEdge{}));  // stale content that a failure must clear
    return clbBrepDifference(solid.points, solid.faces, holePoints, sets, &result_, 42);
  }

  std::vector<BrepFace> result_;
};

// A wall 4000 long, 200 thick, 3000 high.
const Point3d kWallLo{0, 0, 0};
const Point3d kWallHi{4000, 200, 3000};
const double kWallVolume = 4000.0 * 200 * 3000;

TEST_F(BrepDifferenceTest, CutsGiveClosedOutwardSolidsOfTheAnalyticVolume) {
  const double door = 1000.0 * 200 * 2000;
  const double window = 800.0 * 200 * 1000;
  struct Case {
    std::string name;
    Soup solid;
    std::vector<Soup> holes;
    double volume;
  };
  Soup twoOpenings = BrepDifferenceBox({500, 0, 0}, {1500, 200, 2000});
  twoOpenings.Add(BrepDifferenceBox({2500, 0, 1000}, {3300, 200, 2000}));
  Soup overlapping = BrepDifferenceBox({1000, -50, 1000}, {2000, 250, 2000});
  overlapping.Add(BrepDifferenceBox({1500, -50, 1500}, {2500, 250, 2500}));
  Soup jittered = BrepDifferenceBox(kWallLo, kWallHi);
  jittered.points[5].x += 0.0004;  // a corner repeated a little apart still closes the surface
  jittered.points[13].z -= 0.0004;
  const std::vector<Point3d> lPlan = {{0, 0, 0},     {3000, 0, 0},   {3000, 200, 0},
                                      {200, 200, 0}, {200, 2000, 0}, {0, 2000, 0}};
  const double lArea = 3000.0 * 200 + 200.0 * 1800;
  const std::vector<Case> cases = {
      {"opening through and beyond both faces",
       BrepDifferenceBox(kWallLo, kWallHi),
       {BrepDifferenceBox({1000, -100, 1000}, {2000, 300, 2500})},
       kWallVolume - 1000.0 * 200 * 1500},
      {"opening flush with both faces",
       BrepDifferenceBox(kWallLo, kWallHi),
       {BrepDifferenceBox({1000, 0, 0}, {2000, 200, 2000})},
       kWallVolume - door},
      {"faces given turned either way",
       BrepDifferenceBox(kWallLo, kWallHi, {0, 3}),
       {BrepDifferenceBox({1000, 0, 0}, {2000, 200, 2000}, {1, 2, 5})},
       kWallVolume - door},
      {"two openings in one hole set", BrepDifferenceBox(kWallLo, kWallHi), {twoOpenings}, kWallVolume - door - window},
      {"two hole sets",
       BrepDifferenceBox(kWallLo, kWallHi),
       {BrepDifferenceBox({500, 0, 0}, {1500, 200, 2000}), BrepDifferenceBox({2500, 0, 1000}, {3300, 200, 2000})},
       kWallVolume - door - window},
      {"overlapping openings cut their union",
       BrepDifferenceBox(kWallLo, kWallHi),
       {overlapping},
       kWallVolume - 200.0 * (1000 * 1000 * 2 - 500 * 500)},
      {"a recess not through",
       BrepDifferenceBox(kWallLo, kWallHi),
       {BrepDifferenceBox({1000, 100, 1000}, {2000, 300, 2000})},
       kWallVolume - 1000.0 * 100 * 1000},
      {"opening that misses the solid",
       BrepDifferenceBox(kWallLo, kWallHi),
       {BrepDifferenceBox({5000, 0, 0}, {6000, 200, 2000})},
       kWallVolume},
      {"no hole set", BrepDifferenceBox(kWallLo, kWallHi), {}, kWallVolume},
      {"an empty hole set", BrepDifferenceBox(kWallLo, kWallHi), {Soup{}}, kWallVolume},
      {"corners a little apart", jittered, {BrepDifferenceBox({1000, 0, 0}, {2000, 200, 2000})}, kWallVolume - door},
      {"concave outline faces",
       Prism(lPlan, 0, 3000),
       {BrepDifferenceBox({1000, 0, 1000}, {2000, 200, 2000})},
       lArea * 3000 - 1000.0 * 200 * 1000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(Cut(c.solid, c.holes));
    ExpectClosedTriangles(result_);
    EXPECT_NEAR(Volume(result_), c.volume, 1e-6 * kWallVolume);
  }
}

TEST_F(BrepDifferenceTest, CreasesAreDrawnAndDiagonalsOfFlatFacesHidden) {
  for (const bool cut : {false, true}) {
    SCOPED_TRACE(cut ? "wall with a door" : "plain wall");
    ASSERT_TRUE(Cut(BrepDifferenceBox(kWallLo, kWallHi),
                    cut ? std::vector<Soup>{BrepDifferenceBox({1000, 0, 0}, {2000, 200, 2000})} : std::vector<Soup>{}));
    std::map<Key, Point3d> normalOf;
    for (const BrepFace& f : result_) {
      for (const BrepEdge& e : f) normalOf[EdgeKey(Start(e), End(e))] = Normal(f);
    }
    double drawnLength = 0.0;
    for (const BrepFace& f : result_) {
      const Point3d n = Normal(f);
      for (const BrepEdge& e : f) {
        const Point3d m = normalOf.at(EdgeKey(End(e), Start(e)));
        const bool flat = n.x * m.x + n.y * m.y + n.z * m.z > 0.9999;
        EXPECT_EQ(e.flag, flat ? kBrepEdgeHidden : kBrepEdgeDrawn);
        if (e.flag == kBrepEdgeDrawn)
          drawnLength += std::hypot(e.end[0] - e.start[0], e.end[1] - e.start[1], e.end[2] - e.start[2]);
      }
    }
    // Each edge line is drawn from both of its triangles. The plain wall:
    // the box's 12 edges. With the door the wall is a prism 200 deep over
    // an outline of 8 corners: the outline on either face (the rectangle's
    // perimeter less the door's width plus its two jambs and its head)
    // and 8 edges through the wall.
    const double outline = cut ? 2 * (4000 + 3000) - 1000 + 2 * 2000 + 1000 : 2 * (4000 + 3000);
    EXPECT_NEAR(drawnLength, 2 * (2 * outline + (cut ? 8 : 4) * 200), 1e-6);
  }
}

TEST_F(BrepDifferenceTest, BadInputIsRefusedWithAnEmptyResult) {
  const Soup wall = BrepDifferenceBox(kWallLo, kWallHi);
  const Soup door = BrepDifferenceBox({1000, 0, 0}, {2000, 200, 2000});
  Soup open = wall;
  open.faces.pop_back();
  Soup overlappingSolid = wall;
  overlappingSolid.Add(BrepDifferenceBox({1000, -100, 1000}, {2000, 300, 2000}));
  Soup openHole = door;
  openHole.faces.erase(openHole.faces.begin());
  Soup folded = wall;
  folded.faces[0] = {folded.faces[0][0], folded.faces[0][1], folded.faces[0][0]};
  const double nan = std::numeric_limits<double>::quiet_NaN();
  Soup notANumber = wall;
  notANumber.points[0].x = nan;
  Soup farOut = wall;
  farOut.points[0].x = 1e300;
  struct Case {
    std::string name;
    Soup solid;
    std::vector<Soup> holes;
  };
  const std::vector<Case> cases = {
      {"open solid", open, {}},
      {"open solid with a hole", open, {door}},
      {"self-intersecting solid", overlappingSolid, {door}},
      {"open hole", wall, {openHole}},
      {"face of two distinct points", folded, {}},
      {"coordinate not a number", notANumber, {}},
      {"coordinate far out", farOut, {}},
      {"no solid faces", Soup{}, {door}},
      {"the hole swallows the solid", wall, {BrepDifferenceBox({-100, -100, -100}, {4100, 300, 3100})}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_FALSE(Cut(c.solid, c.holes));
    EXPECT_TRUE(result_.empty());
  }
}

TEST_F(BrepDifferenceTest, IndicesOutOfRangeAreRefused) {
  const Soup wall = BrepDifferenceBox(kWallLo, kWallHi);
  const Soup door = BrepDifferenceBox({1000, 0, 0}, {2000, 200, 2000});
  const int n = static_cast<int>(wall.points.size());
  for (const int bad : {0, -1, n + 1, std::numeric_limits<int>::max(), std::numeric_limits<int>::min()}) {
    SCOPED_TRACE(bad);
    Soup solid = wall;
    solid.faces[2][1] = bad;
    EXPECT_FALSE(Cut(solid, {door}));
    EXPECT_TRUE(result_.empty());
    // In a hole face: the hole points are those of the hole set only.
    Soup hole = door;
    hole.faces[3][2] = bad == n + 1 ? static_cast<int>(door.points.size()) + 1 : bad;
    EXPECT_FALSE(Cut(wall, {hole}));
    EXPECT_TRUE(result_.empty());
  }
  std::vector<BrepFace>* none = nullptr;
  EXPECT_FALSE(clbBrepDifference(wall.points, wall.faces, {}, {}, none, 1));
}

TEST_F(BrepDifferenceTest, AvailabilityIsSwitchedOffForTestsAndBackOnByTheReset) {
  EXPECT_TRUE(IsBrepDifferenceAvailable());
  SetBrepDifferenceAvailable(false);
  EXPECT_FALSE(IsBrepDifferenceAvailable());
  ResetConvertArchElecLayer();
  EXPECT_TRUE(IsBrepDifferenceAvailable());
}

}  // namespace
