#include "convert_arch_elec/haunched_beams.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <map>
#include <queue>

#include "face_test_support.h"
#include "geometry/kernel.h"
#include "geometry/point_ops.h"
#include "store/dictionary.h"
#include "store/primitives.h"
#include "store/store.h"

namespace {

using facetest::Face;

class HaunchedBeamTest : public facetest::MemberStoreTest {};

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

// ---------------------------------------------------------------------------
// Box forms.

using namespace pointops;
using facetest::At;
using facetest::ExpectPoint;
using facetest::ReadBoxes;
using facetest::ToP;

Point3d Unit(const Point3d& v) { return Scale(v, 1.0 / Length(v)); }

// One end of a box as read back: centre, width along the width direction,
// height, and the end's normal.
void ExpectEnd(const SRectangle& end, const Point3d& centre, double width, double height, const Point3d& normal,
               const Point3d& across) {
  ExpectPoint(At(end.o), centre);
  EXPECT_NEAR(end.r[0], width, 1e-6);
  EXPECT_NEAR(end.r[1], height, 1e-6);
  // Either sense of a normal describes the same plane.
  EXPECT_NEAR(std::fabs(Dot(At(end.z), normal)), 1.0, 1e-9);
  ExpectPoint(At(end.x), across, 1e-9);
}

void ExpectPlainBox(const SRectangle2& box) {
  for (int32_t joint : box.l) EXPECT_EQ(joint, 1);
  for (uint32_t word : box.sur) EXPECT_EQ(word, 0u);
  EXPECT_EQ(box.sty, 0);
  EXPECT_EQ(box.s[0].head.sty, 0);
  EXPECT_EQ(box.s[1].head.sty, 0);
}

void ExpectBeamEntity(Index* beam) { facetest::ExpectMemberEntity(beam, 86); }

// The boxes of a beam built as one entity alone.
std::vector<SRectangle2> OneBeamBoxes(Index* beam) {
  ExpectBeamEntity(beam);
  EXPECT_EQ(beam->next, nullptr);
  return ReadBoxes(beam);
}

// A beam with a horizontal haunch at one end (9 points): the beam points of
// SlopedBeam, |P3 - P4| = u, P4 to P7 `width` apart in plan, P5 -> P6 the
// across direction +y.
FPointArray OneSidedHaunchBeam(double length, double depth, double slope, double u, double width) {
  FPointArray pts = SlopedBeam(length, depth, slope);
  pts.insert(pts.end(), {FPoint(0, 0, 0), FPoint(u, 0, 0), FPoint(0, 0, 0), FPoint(0, 1, 0), FPoint(u, width, 0),
                         FPoint(0, 0, 0)});
  return pts;
}

// A beam with horizontal haunches at both ends (11 points): middle length
// v = |P4 - P5|, P5 to P8 `width` apart in plan, P6 -> P7 across (+y).
FPointArray TwoSidedHaunchBeam(double length, double depth, double slope, double v, double width) {
  FPointArray pts = SlopedBeam(length, depth, slope);
  pts.insert(pts.end(), {FPoint(0, 0, 0), FPoint(0, 0, 0), FPoint(v, 0, 0), FPoint(0, 0, 0), FPoint(0, 1, 0),
                         FPoint(v, width, 0), FPoint(0, 0, 0), FPoint(0, 0, 0)});
  return pts;
}

TEST_F(HaunchedBeamTest, HorizontalBoxesTaperForASlopeAndStepForADrop) {
  // Level beam 6000 long, 600 deep, 300 wide; haunches k0 100, k1 50 at the
  // start and k2 80, k3 120 at the end. A wide end is 300 + k0 + k1 = 450
  // (moved (k0 - k1) / 2 = 25 along the across direction) at the start,
  // 300 + k2 + k3 = 500 (moved -20) at the end.
  const double k[4] = {100, 50, 80, 120};
  struct Case {
    const char* name;
    bool slope;
    int segments;
    double widths[3][2];
    double shifts[3][2];
  };
  const Case cases[] = {
      {"slope, one end", true, 2, {{450, 300}, {300, 300}}, {{25, 0}, {0, 0}}},
      {"drop, one end", false, 2, {{450, 450}, {300, 300}}, {{25, 25}, {0, 0}}},
      {"slope, both ends", true, 3, {{450, 300}, {300, 300}, {300, 500}}, {{25, 0}, {0, 0}, {0, -20}}},
      {"drop, both ends", false, 3, {{450, 450}, {300, 300}, {500, 500}}, {{25, 25}, {0, 0}, {-20, -20}}},
  };
  const Point3d across{0, 1, 0};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const double lengths[3] = {1000, c.segments == 2 ? 5000.0 : 4000.0, 1000};
    const double stations[4] = {0, 1000, c.segments == 2 ? 6000.0 : 5000.0, 6000};
    Index* beam = nullptr;
    ASSERT_EQ(BuildHorizontalHaunchBoxes(SlopedBeam(6000, 600, 0), FPoint(0, 1, 0), c.slope, c.segments, 300, k,
                                         lengths, 4, &beam, 1),
              1);
    const auto boxes = OneBeamBoxes(beam);
    EXPECT_EQ(CountSubrecords(beam, kKindSpolyline), 0);
    ASSERT_EQ(boxes.size(), static_cast<size_t>(c.segments));
    for (int s = 0; s < c.segments; ++s) {
      SCOPED_TRACE(s);
      ExpectPlainBox(boxes[s]);
      for (int e = 0; e < 2; ++e) {
        // Level: the vertical cuts and the square sections coincide, all
        // centred half the depth below the top line.
        ExpectEnd(boxes[s].s[e], Point3d{stations[s + e], c.shifts[s][e], -300}, c.widths[s][e], 600, Point3d{1, 0, 0},
                  across);
      }
    }
    FreeEntity(beam);
  }
}

TEST_F(HaunchedBeamTest, HorizontalBoxesOnASlopeCutTheEndsVerticallyAndTheInnerEndsSquare) {
  const double slope = 20.0, depth = 600.0, length = 5000.0;
  const FPointArray pts = SlopedBeam(length, depth, slope);
  const Point3d axis = Unit(ToP(pts[2]));
  const Point3d m = ToP(pts[1]);
  const double drop = depth / std::cos(DegToRad(slope));
  const double k[4] = {60, 60, 40, 40};
  const double lengths[3] = {1000, 3000, 1000};
  Index* beam = nullptr;
  ASSERT_EQ(BuildHorizontalHaunchBoxes(pts, FPoint(0, 1, 0), false, 3, 250, k, lengths, 1, &beam, 1), 1);
  const auto boxes = ReadBoxes(beam);
  ASSERT_EQ(boxes.size(), 3u);
  const Point3d across{0, 1, 0};
  const Point3d level{1, 0, 0};
  // Bottom stations: A0 straight below P0 by the drop, A1 one segment along
  // the axis from it, A2 one segment back from the point below P2.
  const Point3d a0{0, 0, -drop};
  const Point3d a3 = Sub(ToP(pts[2]), Point3d{0, 0, drop});
  const Point3d a1 = Add(a0, Scale(axis, 1000));
  const Point3d a2 = Sub(a3, Scale(axis, 1000));
  ExpectEnd(boxes[0].s[0], Point3d{0, 0, -drop / 2}, 370, drop, level, across);
  ExpectEnd(boxes[0].s[1], Sub(a1, Scale(m, 0.5)), 370, depth, axis, across);
  ExpectEnd(boxes[1].s[0], Sub(a1, Scale(m, 0.5)), 250, depth, axis, across);
  ExpectEnd(boxes[1].s[1], Sub(a2, Scale(m, 0.5)), 250, depth, axis, across);
  ExpectEnd(boxes[2].s[0], Sub(a2, Scale(m, 0.5)), 330, depth, axis, across);
  ExpectEnd(boxes[2].s[1], Add(a3, Point3d{0, 0, drop / 2}), 330, drop, level, across);
  // The square sections span the beam: their tops lie on the top line.
  const Point3d top = Sub(At(boxes[1].s[0].o), Scale(m, 0.5));
  EXPECT_NEAR(Length(Cross(top, axis)), 0.0, 1e-6);
  FreeEntity(beam);
}

TEST_F(HaunchedBeamTest, HorizontalHaunchBeamChoosesFacesOnlyForASlopeOnASlopedBeam) {
  struct Case {
    const char* name;
    int kind;
    double slope;
    bool faces;
  };
  // A slope so small that the end lies 0.0005 above the start counts as
  // level.
  const double hair = RadToDeg(std::asin(0.0005 / 6000.0));
  const Case cases[] = {
      {"slope haunch, level beam", 1, 0.0, false},      {"slope haunch, level within 0.001", 1, hair, false},
      {"slope haunch, sloped beam", 1, 20.0, true},     {"drop haunch, sloped beam", 2, 20.0, false},
      {"two-sided slope, falling", 5, -15.0, true},     {"two-sided drop, level", 6, 0.0, false},
      {"slope haunch steeper than 60", 1, 75.0, false},
  };
  const double weights[2] = {1, 1};
  const double k[4] = {50, 50, 50, 50};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const bool twoSided = c.kind >= 5;
    const FPointArray pts = twoSided ? TwoSidedHaunchBeam(6000, 600, c.slope, 3000, 300)
                                     : OneSidedHaunchBeam(6000, 600, c.slope, 4000, 300);
    Index* old = AllocEntity();
    Index* chain = old;
    ASSERT_EQ(BuildHorizontalHaunchBeam(c.kind, pts, 2, weights, k, &chain), 1);
    ASSERT_NE(chain, old);
    EXPECT_EQ(chain->next, old);
    ExpectBeamEntity(chain);
    if (c.faces) {
      EXPECT_GT(CountSubrecords(chain, kKindSpolyline), 0);
      EXPECT_EQ(CountSubrecords(chain, kKindSrectangle2), 0);
      facetest::ExpectClosed(facetest::ReadFaces(chain));
    } else {
      EXPECT_EQ(CountSubrecords(chain, kKindSpolyline), 0);
      EXPECT_EQ(CountSubrecords(chain, kKindSrectangle2), twoSided ? 3 : 2);
    }
    FreeEntityChain(chain);
  }
}

TEST_F(HaunchedBeamTest, SteepHaunchedBeamIsBuiltLevelAndTurnedBack) {
  // 75 degrees fails the fit test: the boxes are built on the levelled beam
  // and must come back along the beam as it lies.
  const double depth = 500.0, width = 300.0;
  const FPointArray pts = OneSidedHaunchBeam(5000, depth, 75.0, 1000, width);
  const double weights[2] = {0, 0};
  const double k[4] = {100, 40, 0, 0};
  Index* chain = nullptr;
  ASSERT_EQ(BuildHorizontalHaunchBeam(1, pts, 2, weights, k, &chain), 1);
  const auto boxes = ReadBoxes(chain);
  ASSERT_EQ(boxes.size(), 2u);
  const Point3d axis = Unit(ToP(pts[2]));
  const Point3d half = Scale(ToP(pts[1]), 0.5);  // from the top line to the section's middle
  const Point3d across{0, 1, 0};
  // Segments (D - u, u) = (4000, 1000); the slope haunch tapers from 440 to
  // the plain 300 over the first.
  ExpectEnd(boxes[0].s[0], Add(half, Point3d{0, 30, 0}), 440, depth, axis, across);
  ExpectEnd(boxes[0].s[1], Add(half, Scale(axis, 4000)), width, depth, axis, across);
  ExpectEnd(boxes[1].s[0], Add(half, Scale(axis, 4000)), width, depth, axis, across);
  ExpectEnd(boxes[1].s[1], Add(half, ToP(pts[2])), width, depth, axis, across);
  FreeEntityChain(chain);
}

TEST_F(HaunchedBeamTest, TwoSidedHaunchLengthsFollowTheWeights) {
  struct Case {
    double w0, w1;
    double first;  // length of the first haunch segment
  };
  const Case cases[] = {{700, 700, 2000}, {300, 100, 3000}, {100, 300, 1000}};
  const double k[4] = {0, 0, 0, 0};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.w0 << ":" << c.w1);
    const double weights[2] = {c.w0, c.w1};
    Index* chain = nullptr;
    ASSERT_EQ(BuildHorizontalHaunchBeam(6, TwoSidedHaunchBeam(6000, 600, 0, 2000, 300), 1, weights, k, &chain), 1);
    const auto boxes = ReadBoxes(chain);
    ASSERT_EQ(boxes.size(), 3u);
    EXPECT_NEAR(boxes[0].s[1].o[0], c.first, 1e-6);
    EXPECT_NEAR(boxes[1].s[1].o[0], c.first + 2000, 1e-6);
    EXPECT_NEAR(boxes[2].s[1].o[0], 6000, 1e-6);
    FreeEntityChain(chain);
  }
}

TEST_F(HaunchedBeamTest, HorizontalHaunchBeamRefusesWithoutTouchingTheChain) {
  const FPointArray one = OneSidedHaunchBeam(6000, 600, 10, 1000, 300);
  const FPointArray two = TwoSidedHaunchBeam(6000, 600, 10, 2000, 300);
  auto with = [](FPointArray pts, size_t i, const FPoint& p) {
    pts[i] = p;
    return pts;
  };
  const double even[2] = {1, 1};
  const double none[2] = {0, 0};
  struct Case {
    const char* name;
    int kind;
    FPointArray points;
    const double* weights;
  };
  const Case cases[] = {
      {"two points", 1, {one[0], one[1]}, even},
      {"no length", 1, with(one, 2, one[0]), even},
      {"P1 level with P0", 1, with(one, 1, FPoint(0, 0, 0)), even},
      {"P1 above P0", 1, with(one, 1, FPoint(0, 0, 10)), even},
      {"kind 0", 0, one, even},
      {"vertical haunch kind", 3, one, even},
      {"kind 9", 9, two, even},
      {"one-sided with 8 points", 2, FPointArray(one.begin(), one.begin() + 8), even},
      {"two-sided with 10 points", 6, FPointArray(two.begin(), two.begin() + 10), even},
      {"haunch as long as the beam", 1, OneSidedHaunchBeam(6000, 600, 10, 6000, 300), even},
      {"no haunch length", 2, OneSidedHaunchBeam(6000, 600, 10, 0, 300), even},
      {"no width", 1, OneSidedHaunchBeam(6000, 600, 10, 1000, 0), even},
      {"no across direction", 1, with(one, 6, one[5]), even},
      {"no weights", 5, two, none},
      {"middle as long as the beam", 5, TwoSidedHaunchBeam(6000, 600, 10, 6000, 300), even},
      {"two-sided without width", 6, TwoSidedHaunchBeam(6000, 600, 10, 2000, 0), even},
  };
  const double k[4] = {50, 50, 50, 50};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Index* chain = nullptr;
    EXPECT_EQ(BuildHorizontalHaunchBeam(c.kind, c.points, 1, c.weights, k, &chain), 0);
    EXPECT_EQ(chain, nullptr);
  }
}

TEST_F(HaunchedBeamTest, HorizontalBoxesRefuseBadInput) {
  const FPointArray beam = SlopedBeam(6000, 600, 0);
  const double k[4] = {50, 50, 50, 50};
  const double narrowing[4] = {-400, 0, 0, 0};
  const double lengths[3] = {1000, 4000, 1000};
  struct Case {
    const char* name;
    FPointArray points;
    FPoint across;
    int segments;
    double width;
    const double* sizes;
  };
  const Case cases[] = {
      {"one segment", beam, FPoint(0, 1, 0), 1, 300, k},
      {"two points", {beam[0], beam[1]}, FPoint(0, 1, 0), 2, 300, k},
      {"no depth", {beam[0], beam[0], beam[2]}, FPoint(0, 1, 0), 2, 300, k},
      {"no length", {beam[0], beam[1], beam[0]}, FPoint(0, 1, 0), 2, 300, k},
      {"upright axis", {beam[0], FPoint(600, 0, 0), FPoint(0, 0, 6000)}, FPoint(0, 1, 0), 2, 300, k},
      {"no across direction", beam, FPoint(0, 0, 0), 2, 300, k},
      {"no width", beam, FPoint(0, 1, 0), 3, 0, k},
      {"haunch narrower than nothing", beam, FPoint(0, 1, 0), 2, 300, narrowing},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Index* out = reinterpret_cast<Index*>(&out);
    EXPECT_EQ(BuildHorizontalHaunchBoxes(c.points, c.across, false, c.segments, c.width, c.sizes, lengths, 1, &out, 1),
              0);
    EXPECT_EQ(out, nullptr);
  }
}

// A level beam 6000 long with the plain depth 600, 300 wide; haunch depths
// 900 at the start and 800 at the end.
TEST_F(HaunchedBeamTest, VerticalHaunchStationsOfALevelBeam) {
  struct End {
    double x, z, height;
  };
  struct Case {
    const char* name;
    bool slope;
    int segments;
    End ends[3][2];
  };
  const Case cases[] = {
      // The haunch tapers from 900 at the start to 600 at station 1.
      {"slope, one end", true, 2, {{{0, -450, 900}, {1000, -300, 600}}, {{1000, -300, 600}, {6000, -300, 600}}}},
      // The haunch keeps 900 to station 1 and steps to 600 there.
      {"drop, one end", false, 2, {{{0, -450, 900}, {1000, -450, 900}}, {{1000, -300, 600}, {6000, -300, 600}}}},
      {"slope, both ends",
       true,
       3,
       {{{0, -450, 900}, {1000, -300, 600}},
        {{1000, -300, 600}, {5000, -300, 600}},
        {{5000, -300, 600}, {6000, -400, 800}}}},
      {"drop, both ends",
       false,
       3,
       {{{0, -450, 900}, {1000, -450, 900}},
        {{1000, -300, 600}, {5000, -300, 600}},
        {{5000, -400, 800}, {6000, -400, 800}}}},
  };
  const double depths[2] = {900, 800};
  const Point3d across{0, 1, 0};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const double lengths[3] = {1000, c.segments == 2 ? 5000.0 : 4000.0, 1000};
    Index* beam = nullptr;
    ASSERT_EQ(BuildHaunchedBeamSolid(SlopedBeam(6000, 600, 0), FPoint(0, 1, 0), c.slope, c.segments, 300, 600, lengths,
                                     depths, 5, &beam, 1),
              1);
    const auto boxes = OneBeamBoxes(beam);
    ASSERT_EQ(boxes.size(), static_cast<size_t>(c.segments));
    for (int s = 0; s < c.segments; ++s) {
      SCOPED_TRACE(s);
      ExpectPlainBox(boxes[s]);
      for (int e = 0; e < 2; ++e) {
        const End& end = c.ends[s][e];
        ExpectEnd(boxes[s].s[e], Point3d{end.x, 0, end.z}, 300, end.height, Point3d{1, 0, 0}, across);
      }
    }
    FreeEntity(beam);
  }
}

TEST_F(HaunchedBeamTest, VerticalHaunchOnASlopeKeepsTheTopLineAndVerticalEnds) {
  const double slope = 20.0, b = 500.0, d0 = 800.0;
  const FPointArray pts = SlopedBeam(5000, b, slope);
  const Point3d axis = Unit(ToP(pts[2]));
  const double c = std::cos(DegToRad(slope));
  const double lengths[3] = {1200, 3800, 0};
  const double depths[2] = {d0, 0};
  const Point3d across{0, 1, 0};
  for (bool slopeHaunch : {true, false}) {
    SCOPED_TRACE(slopeHaunch ? "slope" : "drop");
    Index* beam = nullptr;
    ASSERT_EQ(BuildHaunchedBeamSolid(pts, FPoint(0, 1, 0), slopeHaunch, 2, 300, b, lengths, depths, 1, &beam, 1), 1);
    const auto boxes = ReadBoxes(beam);
    ASSERT_EQ(boxes.size(), 2u);
    // Vertical cuts at both ends: d0 high below P0, b / cos high below P2.
    ExpectEnd(boxes[0].s[0], Point3d{0, 0, -d0 / 2}, 300, d0, Point3d{1, 0, 0}, across);
    ExpectEnd(boxes[1].s[1], Sub(ToP(pts[2]), Point3d{0, 0, b / c / 2}), 300, b / c, Point3d{1, 0, 0}, across);
    // Station 1 is square to the axis, with its top on the top line and the
    // plain section b deep.
    const SRectangle& plain = boxes[1].s[0];
    EXPECT_NEAR(std::fabs(Dot(At(plain.z), axis)), 1.0, 1e-9);
    EXPECT_NEAR(plain.r[1], b, 1e-6);
    const Point3d down = Unit(ToP(pts[1]));
    const Point3d top = Sub(At(plain.o), Scale(down, b / 2));
    EXPECT_NEAR(Length(Cross(top, axis)), 0.0, 1e-6);
    if (slopeHaunch) {
      // The plain bottom lies 1200 along the bottom line from below P0.
      const Point3d bottom = Add(At(plain.o), Scale(down, b / 2));
      ExpectPoint(bottom, Add(Point3d{0, 0, -b / c}, Scale(axis, 1200)));
      EXPECT_EQ(std::memcmp(&boxes[0].s[1], &plain, sizeof plain), 0);
    } else {
      // The haunch section reaches d0 below the top line, measured
      // vertically, 1200 along from below P0; the plain one starts there.
      const SRectangle& haunch = boxes[0].s[1];
      EXPECT_NEAR(haunch.r[1], d0 * c, 1e-6);
      const Point3d bottom = Add(At(haunch.o), Scale(down, d0 * c / 2));
      ExpectPoint(bottom, Add(Point3d{0, 0, -d0}, Scale(axis, 1200)));
      ExpectPoint(Sub(At(haunch.o), Scale(down, d0 * c / 2)), top);
    }
    FreeEntity(beam);
  }
}

TEST_F(HaunchedBeamTest, SteepVerticalHaunchBeamIsTurnedBack) {
  const double b = 400.0, d0 = 700.0, d1 = 600.0;
  const FPointArray pts = SlopedBeam(4000, b, 80.0);
  const Point3d axis = Unit(ToP(pts[2]));
  const Point3d down = Unit(ToP(pts[1]));
  const double lengths[3] = {800, 2400, 800};
  const double depths[2] = {d0, d1};
  Index* beam = nullptr;
  ASSERT_EQ(BuildHaunchedBeamSolid(pts, FPoint(0, 1, 0), false, 3, 250, b, lengths, depths, 1, &beam, 0), 1);
  const auto boxes = ReadBoxes(beam);
  ASSERT_EQ(boxes.size(), 3u);
  // Built level, the end cuts hang from P0 and P2 along the section.
  ExpectEnd(boxes[0].s[0], Scale(down, d0 / 2), 250, d0, axis, Point3d{0, 1, 0});
  ExpectEnd(boxes[2].s[1], Add(ToP(pts[2]), Scale(down, d1 / 2)), 250, d1, axis, Point3d{0, 1, 0});
  ExpectEnd(boxes[1].s[0], Add(Scale(axis, 800), Scale(down, b / 2)), 250, b, axis, Point3d{0, 1, 0});
  FreeEntity(beam);
}

TEST_F(HaunchedBeamTest, VerticalHaunchRefusesBadInput) {
  const FPointArray beam = SlopedBeam(6000, 600, 0);
  const double good[3] = {1000, 4000, 1000};
  const double noFirst[3] = {0, 6000, 0};
  const double noLast[3] = {1000, 5000, 0};
  const double pastEnd[3] = {3000, 3500, 1000};  // station 2 at 6500
  const double longFirst[3] = {7000, 100, 0};    // station 1 beyond the end
  const double depths[2] = {900, 800};
  const double noHaunch[2] = {0, 800};
  struct Case {
    const char* name;
    FPointArray points;
    FPoint across;
    int segments;
    double width, depth;
    const double* lengths;
    const double* haunchDepths;
    bool slopeOnly = false;  // a drop haunch places station 2 from the end
  };
  const FPoint y(0, 1, 0);
  const Case cases[] = {
      {"one segment", beam, y, 1, 300, 600, good, depths},
      {"four segments", beam, y, 4, 300, 600, good, depths},
      {"two points", {beam[0], beam[1]}, y, 2, 300, 600, good, depths},
      {"no section", {beam[0], beam[0], beam[2]}, y, 2, 300, 600, good, depths},
      {"no length", {beam[0], beam[1], beam[0]}, y, 2, 300, 600, good, depths},
      {"no width direction", beam, FPoint(0, 0, 0), 2, 300, 600, good, depths},
      {"no width", beam, y, 2, 0, 600, good, depths},
      {"no depth", beam, y, 2, 300, 0, good, depths},
      {"no haunch depth", beam, y, 2, 300, 600, good, noHaunch},
      {"first segment empty", beam, y, 2, 300, 600, noFirst, depths},
      {"last segment empty", beam, y, 3, 300, 600, noLast, depths},
      {"station 2 past the end", beam, y, 3, 300, 600, pastEnd, depths, true},
      {"station 1 past the end", beam, y, 2, 300, 600, longFirst, depths},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    for (bool slope : {true, false}) {
      if (c.slopeOnly && !slope) continue;
      Index* out = reinterpret_cast<Index*>(&out);
      EXPECT_EQ(BuildHaunchedBeamSolid(c.points, c.across, slope, c.segments, c.width, c.depth, c.lengths,
                                       c.haunchDepths, 1, &out, 1),
                0);
      EXPECT_EQ(out, nullptr);
    }
  }
}

TEST_F(HaunchedBeamTest, FailedBoxAppendFreesTheEntity) {
  const double k[4] = {50, 50, 50, 50};
  const double lengths[3] = {1000, 3000, 1000};
  const double depths[2] = {900, 800};
  const double weights[2] = {1, 1};
  const FPointArray beam = SlopedBeam(5000, 500, 10);
  const FPointArray steep = TwoSidedHaunchBeam(5000, 500, 70, 3000, 300);
  // Leaks of the half-built entity show under the leak checker.
  for (int allowed : {1, 2, 3}) {
    SCOPED_TRACE(allowed);
    for (int fits : {0, 1}) {
      Index* out = nullptr;
      FailStoreAllocationsAfterForTest(allowed);
      EXPECT_EQ(BuildHorizontalHaunchBoxes(beam, FPoint(0, 1, 0), false, 3, 250, k, lengths, 1, &out, fits), 0);
      EXPECT_EQ(out, nullptr);
      FailStoreAllocationsAfterForTest(allowed);
      EXPECT_EQ(BuildHaunchedBeamSolid(beam, FPoint(0, 1, 0), true, 3, 250, 500, lengths, depths, 1, &out, fits), 0);
      FailStoreAllocationsAfterForTest(-1);
      EXPECT_EQ(out, nullptr);
    }
    Index* chain = nullptr;
    FailStoreAllocationsAfterForTest(allowed);
    EXPECT_EQ(BuildHorizontalHaunchBeam(6, steep, 1, weights, k, &chain), 0);
    FailStoreAllocationsAfterForTest(-1);
    EXPECT_EQ(chain, nullptr);
  }
}

}  // namespace
