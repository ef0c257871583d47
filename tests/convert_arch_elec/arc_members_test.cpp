// Arc walls and arc beams: the ring-sector records are read back and
// measured against the member's own dimensions (ring-sector volume
// theta / 2 * (rb^2 - ra^2) * h, end faces meeting, centres on the mean
// radius), independent of how the records were computed.
#include "convert_arch_elec/arc_members.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "convert_arch_elec/member_frames.h"
#include "face_test_support.h"
#include "geometry/point_ops.h"
#include "geometry/vector.h"
#include "handover/figure_props.h"
#include "store/dictionary.h"
#include "store/primitives.h"
#include "store/store.h"

namespace {

using facetest::ArcPoints;
using facetest::At;
using namespace pointops;

constexpr double kPi = 3.14159265358979323846;

class ArcMembersTest : public facetest::MemberStoreTest {};

double Distance(const Point3d& a, const Point3d& b) { return Length(Sub(a, b)); }

std::vector<SRectangle8> ReadRecords(Index* entity) {
  std::vector<SRectangle8> out;
  const int32_t count = CountSubrecords(entity, kKindSrectangle8);
  for (int32_t n = 1; n <= count; ++n) {
    void* data = nullptr;
    if (GetSubrecordData(entity, kKindSrectangle8, n, &data) != 0) break;
    out.push_back(*static_cast<const SRectangle8*>(data));
  }
  return out;
}

// Volume of the records as ring sectors about the axis through `centre`
// along `axis` (unit): each record spans the angle between its two end
// centres, its end width is the radial extent and its height the height.
double RingVolume(const std::vector<SRectangle8>& records, const Point3d& centre, const Point3d& axis) {
  double volume = 0.0;
  for (const SRectangle8& r : records) {
    Point3d radial[2];
    for (int k = 0; k < 2; ++k) {
      const Point3d d = Sub(At(r.base.s[k].o), centre);
      const double along = Dot(d, axis);
      radial[k] = {d.x - along * axis.x, d.y - along * axis.y, d.z - along * axis.z};
    }
    const double angle = std::atan2(Length(Cross(radial[0], radial[1])), Dot(radial[0], radial[1]));
    const double rc = Length(radial[0]);
    volume += angle * rc * r.base.s[0].r[0] * r.base.s[0].r[1];
  }
  return volume;
}

// The records follow one another: each second end face lies on the next
// record's first (on the first record's first for a ring).
void ExpectJoined(const std::vector<SRectangle8>& records, bool ring) {
  const size_t joints = ring ? records.size() : records.size() - 1;
  for (size_t k = 0; k < joints; ++k) {
    const SRectangle8& next = records[(k + 1) % records.size()];
    EXPECT_LT(Distance(At(records[k].base.s[1].o), At(next.base.s[0].o)), 1e-4) << "joint " << k;
  }
}

TEST_F(ArcMembersTest, MembersThatCannotBeBuiltMakeNothing) {
  struct Case {
    const char* name;
    void (*spoil)(FPointArray*);
    bool beamToo;  // a beam takes its up direction from point 1 to point 0
  };
  const Case cases[] = {
      {"seven points", [](FPointArray* p) { p->pop_back(); }, true},
      {"top level with bottom", [](FPointArray* p) { (*p)[0].z = (*p)[1].z; }, true},
      {"top below bottom", [](FPointArray* p) { (*p)[0].z = (*p)[1].z - 100.0; }, false},
      {"first arc at the centre", [](FPointArray* p) { (*p)[4] = (*p)[7]; }, true},
      {"second arc at the centre", [](FPointArray* p) { (*p)[5] = (*p)[7]; }, true},
  };
  for (const Case& c : cases) {
    FPointArray points = ArcPoints({0, 0, 0}, 0.0, 2400.0, 3000.0, 3200.0, 0.0, 90.0);
    c.spoil(&points);
    EXPECT_EQ(BuildArcWallSolid(points, 5, &chain_), 0) << c.name;
    if (c.beamToo) {
      EXPECT_EQ(BuildArcBeamSolid(DrawingViewRotation{}, points, 5, &chain_), 0) << c.name;
    }
    EXPECT_EQ(chain_, nullptr) << c.name;
  }
}

TEST_F(ArcMembersTest, WallSolidIsTheRingSectorBetweenItsArcs) {
  struct Case {
    const char* name;
    double from, to, sweepDeg;
    int records;
    bool ring;
  };
  const Case cases[] = {
      {"quarter", 0.0, 90.0, 90.0, 2, false},
      {"crossing zero degrees", 300.0, 60.0, 120.0, 2, false},
      {"whole ring", 45.0, 45.0, 360.0, 4, true},
  };
  const Point3d centre{1000.0, -500.0, 0.0};
  const double base = 300.0, h = 2400.0, ra = 3000.0, rb = 3200.0;
  for (const Case& c : cases) {
    FPointArray points = ArcPoints(centre, base, h, ra, rb, c.from, c.to);
    if (c.ring) {  // bitwise equal ends
      points[3] = points[4];
      points[6] = points[5];
    }
    Index* chain = nullptr;
    ASSERT_EQ(BuildArcWallSolid(points, 5, &chain), 1) << c.name;
    ASSERT_NE(chain, nullptr);
    EXPECT_EQ(chain->next, nullptr);
    EXPECT_EQ(chain->classNo, 58);
    EXPECT_EQ(chain->variant, 86);
    EXPECT_EQ(chain->layer & 0xFFFF, 5);
    const std::vector<SRectangle8> records = ReadRecords(chain);
    LinkEntityChain(&chain_, chain);
    ASSERT_EQ(static_cast<int>(records.size()), c.records) << c.name;

    const double expected = c.sweepDeg * kPi / 360.0 * (rb * rb - ra * ra) * h;
    EXPECT_NEAR(RingVolume(records, {centre.x, centre.y, base}, {0, 0, 1}), expected, 0.005 * expected) << c.name;
    ExpectJoined(records, c.ring);
    for (size_t k = 0; k < records.size(); ++k) {
      for (int end = 0; end < 2; ++end) {
        const SRectangle& e = records[k].base.s[end];
        // Every end centre sits at mid-height on the mean radius.
        EXPECT_NEAR(Distance2D(At(e.o), centre), (ra + rb) / 2.0, 1e-4) << c.name;
        EXPECT_NEAR(e.o[2], base + h / 2.0, 1e-4) << c.name;
        // Only the faces at a joint are hidden: the two outer ends of a
        // sweep stay drawn.
        const bool outer = !c.ring && ((k == 0 && end == 0) || (k + 1 == records.size() && end == 1));
        EXPECT_EQ(e.head.sur, outer ? 0u : kArcJointEndFlags) << c.name << " record " << k << " end " << end;
        EXPECT_EQ(e.head.atr & 1, outer ? 0 : 1) << c.name << " record " << k << " end " << end;
      }
    }
    // The sweep starts at the first arc's start and ends at its end.
    // (A whole ring starts at 0 degrees whatever its points.)
    const double from = c.ring ? 0.0 : c.from * kPi / 180.0, to = c.ring ? 0.0 : c.to * kPi / 180.0;
    const Point3d start{centre.x + (ra + rb) / 2 * std::cos(from), centre.y + (ra + rb) / 2 * std::sin(from),
                        base + h / 2};
    const Point3d end{centre.x + (ra + rb) / 2 * std::cos(to), centre.y + (ra + rb) / 2 * std::sin(to), base + h / 2};
    EXPECT_LT(Distance(At(records.front().base.s[0].o), start), 1e-4) << c.name;
    EXPECT_LT(Distance(At(records.back().base.s[1].o), end), 1e-4) << c.name;
  }
}

TEST_F(ArcMembersTest, EndsApartByATenThousandthAreASweepNotARing) {
  struct Case {
    const char* name;
    bool nudgeSecond;  // the second arc's end moved as well
  };
  for (const Case& c : {Case{"first arc only", false}, Case{"both arcs", true}}) {
    FPointArray points = ArcPoints({0, 0, 0}, 0.0, 2400.0, 3000.0, 3200.0, 90.0, 90.0);
    points[3] = points[4];
    points[6] = points[5];
    points[3].x += 0.0001;
    if (c.nudgeSecond) points[6].x += 0.0001;
    Index* chain = nullptr;
    ASSERT_EQ(BuildArcWallSolid(points, 5, &chain), 1) << c.name;
    const std::vector<SRectangle8> records = ReadRecords(chain);
    LinkEntityChain(&chain_, chain);
    ASSERT_EQ(records.size(), 2u) << c.name;
    EXPECT_EQ(records[0].base.s[0].head.sur, 0u) << c.name;
    EXPECT_EQ(records[1].base.s[1].head.sur, 0u) << c.name;
    if (!c.nudgeSecond) continue;
    // Nearly the whole ring, swept from 90 degrees round to just short of it.
    const double full = kPi * (3200.0 * 3200.0 - 3000.0 * 3000.0) * 2400.0;
    EXPECT_NEAR(RingVolume(records, {0, 0, 0}, {0, 0, 1}), full, 0.005 * full) << c.name;
  }
}

TEST_F(ArcMembersTest, BeamIsBuiltInItsOwnFrameAndTurnedBack) {
  // A curved beam 600 deep whose arcs lie in a tilted plane: the wall
  // points of a quarter ring, turned about X by 30 degrees and moved.
  const double h = 600.0, ra = 2000.0, rb = 2300.0;
  FPointArray wall = ArcPoints({0, 0, 0}, 0.0, h, ra, rb, 0.0, 90.0);
  // Point 0 on the top of the first arc's start, point 1 below it; the
  // arcs lie on the top, so point 5 is level with point 0 and the beam
  // frame's X axis runs across the beam.
  wall[0] = FPoint(ra, 0.0, 0.0);
  wall[1] = FPoint(ra, 0.0, -h);
  const double tilt = 30.0 * kPi / 180.0;
  const Point3d shift{5000.0, 7000.0, 1200.0};
  FPointArray beam;
  for (const FPoint& p : wall) {
    beam.emplace_back(p.x + shift.x, p.y * std::cos(tilt) - p.z * std::sin(tilt) + shift.y,
                      p.y * std::sin(tilt) + p.z * std::cos(tilt) + shift.z);
  }
  // The drawing's view turn is undone again: every view gives the same beam.
  const DrawingViewRotation views[] = {{0, 0.0}, {1, 30.0}, {2, 0.0}};
  for (const DrawingViewRotation& view : views) {
    SCOPED_TRACE(view.kind);
    Index* chain = nullptr;
    ASSERT_EQ(BuildArcBeamSolid(view, beam, 5, &chain), 1);
    ASSERT_NE(chain, nullptr);
    const std::vector<SRectangle8> records = ReadRecords(chain);
    LinkEntityChain(&chain_, chain);
    ASSERT_EQ(records.size(), 2u);

    const Point3d axis{0.0, -std::sin(tilt), std::cos(tilt)};
    const Point3d centre{beam[7].x, beam[7].y, beam[7].z};
    const double expected = kPi / 4.0 * (rb * rb - ra * ra) * h;
    EXPECT_NEAR(RingVolume(records, centre, axis), expected, 0.005 * expected);
    ExpectJoined(records, false);
    // The beam hangs from its arcs.
    const Point3d midHeight{centre.x - axis.x * h / 2, centre.y - axis.y * h / 2, centre.z - axis.z * h / 2};
    for (const SRectangle8& r : records) {
      for (const SRectangle& e : r.base.s) {
        // On the mean radius, at mid-height of the tilted ring.
        const Point3d d = Sub(At(e.o), midHeight);
        EXPECT_NEAR(Dot(d, axis), 0.0, 1e-4);
        EXPECT_NEAR(Length(d), (ra + rb) / 2.0, 1e-4);
      }
    }
    // The start face hangs below the arc starts (points 4 and 5).
    const Point3d startMid{(beam[4].x + beam[5].x) / 2 - axis.x * h / 2, (beam[4].y + beam[5].y) / 2 - axis.y * h / 2,
                           (beam[4].z + beam[5].z) / 2 - axis.z * h / 2};
    EXPECT_LT(Distance(At(records.front().base.s[0].o), startMid), 1e-4);
  }
}

}  // namespace
