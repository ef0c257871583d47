#include "convert_arch_elec/haunched_beams.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <queue>

#include "convert_arch_elec/layer_reset.h"
#include "face_test_support.h"
#include "geometry/kernel.h"
#include "store/store.h"

namespace {

using facetest::Face;

class HaunchedBeamTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetConvertArchElecLayer();
    // New entities are numbered from a store that holds something.
    Index* seed = AllocEntity();
    seed->flags = 1u << 30 | 1u << 24;
    seed->layer = 1;
    seed->classNo = 51;
    ASSERT_EQ(AssignEntityNumbers(seed), 0);
    ASSERT_EQ(AddEntityChain(seed), 0);
  }
  void TearDown() override { ResetConvertArchElecLayer(); }
};

// Volume enclosed by a closed triangle mesh (divergence theorem). The faces
// are first oriented consistently by walking across shared edges, so the
// builder's own winding does not matter.
double MeshVolume(const std::vector<Face>& faces) {
  using facetest::Key;
  std::map<std::pair<Key, Key>, std::vector<size_t>> byEdge;
  auto edgeOf = [](const Face& f, size_t i) {
    return std::make_pair(facetest::KeyOf(f.points[i]), facetest::KeyOf(f.points[(i + 1) % 3]));
  };
  for (size_t n = 0; n < faces.size(); ++n) {
    for (size_t i = 0; i < 3; ++i) {
      auto e = edgeOf(faces[n], i);
      if (e.second < e.first) std::swap(e.first, e.second);
      byEdge[e].push_back(n);
    }
  }
  std::vector<int> flip(faces.size(), -1);
  auto directed = [&](size_t n, size_t i) {
    auto e = edgeOf(faces[n], i);
    if (flip[n] == 1) std::swap(e.first, e.second);
    return e;
  };
  for (size_t start = 0; start < faces.size(); ++start) {
    if (flip[start] != -1) continue;
    flip[start] = 0;
    std::queue<size_t> todo;
    todo.push(start);
    while (!todo.empty()) {
      const size_t n = todo.front();
      todo.pop();
      for (size_t i = 0; i < 3; ++i) {
        auto e = edgeOf(faces[n], i);
        if (e.second < e.first) std::swap(e.first, e.second);
        for (size_t other : byEdge[e]) {
          if (other == n || flip[other] != -1) continue;
          // A consistent neighbour runs the shared edge the other way.
          const auto mine = directed(n, i);
          flip[other] = 0;
          for (size_t j = 0; j < 3; ++j) {
            if (directed(other, j) == mine) flip[other] = 1;
          }
          todo.push(other);
        }
      }
    }
  }
  double six = 0.0;
  for (size_t n = 0; n < faces.size(); ++n) {
    const Point3d& a = faces[n].points[0];
    const Point3d& b = faces[n].points[flip[n] == 1 ? 2 : 1];
    const Point3d& c = faces[n].points[flip[n] == 1 ? 1 : 2];
    six += a.x * (b.y * c.z - b.z * c.y) - a.y * (b.x * c.z - b.z * c.x) + a.z * (b.x * c.y - b.y * c.x);
  }
  return std::fabs(six) / 6.0;
}

// A beam of length D, section depth L, sloped by `slope` degrees, in the
// beam frame: P1 square to the axis below P0.
FPointArray SlopedBeam(double length, double depth, double slope) {
  const double t = DegToRad(slope);
  return {FPoint(0, 0, 0), FPoint(depth * std::sin(t), 0, -depth * std::cos(t)),
          FPoint(length * std::cos(t), 0, length * std::sin(t))};
}

struct LevelCase {
  const char* name;
  int segments;
  double haunch[4];
  double lengths[3];
};

TEST_F(HaunchedBeamTest, LevelBeamIsClosedWithTheTaperedVolume) {
  const double depth = 600.0, width = 300.0, length = 6000.0;
  const LevelCase cases[] = {
      {"start only, both sides", 2, {100, 100, 0, 0}, {1000, 5000, 0}},
      {"start only, one side", 2, {0, 150, 0, 0}, {1500, 4500, 0}},
      {"both ends, unequal", 3, {100, 50, 80, 120}, {1000, 4000, 1000}},
      {"both ends, no widening", 3, {0, 0, 0, 0}, {1000, 3000, 2000}},
  };
  for (const LevelCase& c : cases) {
    SCOPED_TRACE(c.name);
    Index* beam = nullptr;
    ASSERT_EQ(BuildSlopedHaunchFaces(SlopedBeam(length, depth, 0.0), c.segments, width, c.haunch, c.lengths, 3, &beam),
              1);
    ASSERT_NE(beam, nullptr);
    const auto faces = facetest::ReadFaces(beam);
    facetest::ExpectClosed(faces);
    // Cross-sections are rectangles of the full depth whose width changes
    // linearly along each haunch.
    const double wide0 = width + c.haunch[0] + c.haunch[1];
    double expected = depth * (c.lengths[0] * (wide0 + width) / 2.0 + c.lengths[1] * width);
    if (c.segments == 3) expected += depth * c.lengths[2] * (width + width + c.haunch[2] + c.haunch[3]) / 2.0;
    EXPECT_NEAR(MeshVolume(faces), expected, expected * 0.005);
    int32_t classNo = 0, mode = 0, modeNo = 0;
    EXPECT_EQ(GetEntityClass(beam, &classNo), 0);
    EXPECT_EQ(GetEntityMode(beam, &mode, &modeNo), 0);
    EXPECT_EQ(classNo, 58);
    EXPECT_EQ(modeNo, 7);
    EXPECT_EQ(beam->variant, 86);
    FreeEntity(beam);
  }
}

TEST_F(HaunchedBeamTest, SlopedBeamHasVerticalEndsAndItsProfileVolume) {
  const double depth = 500.0, width = 250.0, length = 5000.0;
  for (double slope : {20.0, -30.0}) {
    SCOPED_TRACE(slope);
    const FPointArray pts = SlopedBeam(length, depth, slope);
    for (int segments : {2, 3}) {
      SCOPED_TRACE(segments);
      const double noHaunch[4] = {0, 0, 0, 0};
      const double lengths[3] = {1000, segments == 2 ? 4000.0 : 3000.0, 1000};
      Index* beam = nullptr;
      ASSERT_EQ(BuildSlopedHaunchFaces(pts, segments, width, noHaunch, lengths, 1, &beam), 1);
      const auto faces = facetest::ReadFaces(beam);
      facetest::ExpectClosed(faces);
      // Without widening the beam is its side profile (a parallelogram
      // with vertical ends of depth / cos(slope)) times the width.
      const double drop = depth / std::cos(DegToRad(slope));
      const double profile = drop * pts[2].x;
      EXPECT_NEAR(MeshVolume(faces), profile * width, profile * width * 0.005);
      // The first face is half the start section: a vertical cut at x 0
      // reaching from P0 down by the drop.
      ASSERT_FALSE(faces.empty());
      double lowest = 0.0;
      for (const Point3d& p : faces[0].points) {
        EXPECT_NEAR(p.x, 0.0, 1e-9);
        lowest = std::min(lowest, p.z);
      }
      EXPECT_NEAR(lowest, -drop, 1e-6);
      FreeEntity(beam);
    }
  }
}

TEST_F(HaunchedBeamTest, SlopedBeamWithHaunchesStaysClosedAndWiderThanItsCore) {
  const double depth = 500.0, width = 250.0, length = 5000.0;
  const FPointArray pts = SlopedBeam(length, depth, 15.0);
  const double haunch[4] = {100, 80, 60, 120};
  const double lengths[3] = {1200, 2800, 1000};
  Index* beam = nullptr;
  ASSERT_EQ(BuildSlopedHaunchFaces(pts, 3, width, haunch, lengths, 1, &beam), 1);
  const auto faces = facetest::ReadFaces(beam);
  facetest::ExpectClosed(faces);
  // Every triangle hides only the edge from its second vertex to its third.
  for (const Face& f : faces) {
    ASSERT_EQ(f.marks.size(), 3u);
    EXPECT_EQ(f.marks[0], 0);
    EXPECT_EQ(f.marks[1], 33);
    EXPECT_EQ(f.marks[2], 0);
  }
  const double core = depth / std::cos(DegToRad(15.0)) * pts[2].x * width;
  const double volume = MeshVolume(faces);
  EXPECT_GT(volume, core * 1.01);
  EXPECT_LT(volume, core * (width + 180.0) / width);
  FreeEntity(beam);
}

TEST_F(HaunchedBeamTest, RefusesBadInputWithoutAnEntity) {
  const double haunch[4] = {50, 50, 50, 50};
  const double good[3] = {1000, 3000, 1000};
  const double backwards[3] = {-10, 3000, 1000};
  struct Case {
    const char* name;
    FPointArray points;
    int segments;
    const double* lengths;
  };
  const FPointArray beam = SlopedBeam(5000, 500, 10);
  const Case cases[] = {
      {"one segment", beam, 1, good},
      {"four segments", beam, 4, good},
      {"two points", {beam[0], beam[1]}, 2, good},
      {"no depth", {beam[0], beam[0], beam[2]}, 2, good},
      {"no length", {beam[0], beam[1], beam[0]}, 2, good},
      {"first station behind the start", beam, 3, backwards},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Index* out = reinterpret_cast<Index*>(&out);
    EXPECT_EQ(BuildSlopedHaunchFaces(c.points, c.segments, 250.0, haunch, c.lengths, 1, &out), 0);
    EXPECT_EQ(out, nullptr);
  }
}

TEST_F(HaunchedBeamTest, FailedAppendFreesTheEntity) {
  const double haunch[4] = {50, 50, 50, 50};
  const double lengths[3] = {1000, 3000, 1000};
  const FPointArray beam = SlopedBeam(5000, 500, 10);
  // Leaks of the half-built entity show under the leak checker.
  for (int allowed : {1, 3, 10}) {
    SCOPED_TRACE(allowed);
    FailStoreAllocationsAfterForTest(allowed);
    Index* out = nullptr;
    const int result = BuildSlopedHaunchFaces(beam, 3, 250.0, haunch, lengths, 1, &out);
    FailStoreAllocationsAfterForTest(-1);
    EXPECT_EQ(result, 0);
    EXPECT_EQ(out, nullptr);
  }
}

TEST_F(HaunchedBeamTest, SplitTwoSidedHaunchByTheHaunchLengths) {
  struct Case {
    double length, middle, w0, w1;
    bool ok;
    double first, last;
  };
  const Case cases[] = {
      {6000, 2000, 500, 500, true, 2000, 2000},                                     // equal haunches: halves
      {6000, 2000, 300, 100, true, 3000, 1000}, {6000, 2000, 0, 100, false, 0, 0},  // a segment of length 0
      {6000, 6000, 100, 100, false, 0, 0},                                          // nothing left beside the middle
      {6000, 0, 100, 100, false, 0, 0},         {6000, 2000, 0, 0, false, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.middle << " " << c.w0 << " " << c.w1);
    double out[3] = {-1, -1, -1};
    ASSERT_EQ(SplitTwoSidedHaunch(c.length, c.middle, c.w0, c.w1, out), c.ok);
    if (c.ok) {
      EXPECT_DOUBLE_EQ(out[0], c.first);
      EXPECT_DOUBLE_EQ(out[1], c.middle);
      EXPECT_DOUBLE_EQ(out[2], c.last);
    } else {
      EXPECT_EQ(out[0], -1);
    }
  }
}

}  // namespace
