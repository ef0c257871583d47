// The slab rebuild: a slab built by the slab builder gets holes for the
// openings that meet it. The rebuilt solid, as the 3D view shows it, must
// close and hold the slab's volume less the holes'; the caps carry no edge
// lines, the outline's side faces carry all of theirs, and a hole's side
// faces hide their edges through the thickness.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "convert_arch_elec/opening_editors.h"
#include "convert_arch_elec/slab_members.h"
#include "document/database.h"
#include "handover/figure_props.h"
#include "store/dictionary.h"
#include "store/primitives.h"
#include "store/store.h"
#include "tests/convert_arch_elec/face_test_support.h"
#include "tests/convert_arch_elec/opening_test_support.h"
#include "tests/tools/mesh_oracle.h"

namespace {

using openingtest::FaceRecord;
using openingtest::WrittenFace;

constexpr double kScale = 0.01;
constexpr double kDegree = 3.14159265358979323846 / 180.0;

// The plan placement of a test: a turn about the origin, then a shift.
struct Placement {
  double degrees = 0.0;
  double dx = 0.0;
  double dy = 0.0;
  double dz = 0.0;

  Point3d Apply(double x, double y, double z) const {
    const double c = std::cos(degrees * kDegree), s = std::sin(degrees * kDegree);
    return Point3d{c * x - s * y + dx, s * x + c * y + dy, z + dz};
  }
};

// A hole's rectangle in the slab's own plan coordinates.
struct HoleRect {
  double x0, y0, x1, y1;
};

// The four upright faces round a hole, from below the slab to above it,
// each starting at its lower edge.
std::vector<FaceRecord> HoleSides(const HoleRect& h, const Placement& at) {
  const double zb = -300, zt = 100;
  const double xs[4] = {h.x0, h.x0, h.x1, h.x1};
  const double ys[4] = {h.y0, h.y1, h.y1, h.y0};
  std::vector<FaceRecord> faces;
  for (int i = 0; i < 4; ++i) {
    const int j = (i + 1) % 4;
    faces.push_back(FaceRecord({at.Apply(xs[i], ys[i], zb), at.Apply(xs[j], ys[j], zb), at.Apply(xs[j], ys[j], zt),
                                at.Apply(xs[i], ys[i], zt)}));
  }
  return faces;
}

// An opening entity (class 58, variant 90) of the hole's side faces.
Index* OpeningEntity(const HoleRect& h, const Placement& at) {
  const std::vector<FaceRecord> sides = HoleSides(h, at);
  return openingtest::Member(90, kKindSpolyline, {&sides[0].poly, &sides[1].poly, &sides[2].poly, &sides[3].poly});
}

bool AllMarks(const facetest::Face& face, uint16_t mark) {
  for (uint16_t m : face.marks) {
    if (m != mark) return false;
  }
  return true;
}

bool Level(const facetest::Face& face, double z) {
  for (const Point3d& p : face.points) {
    if (std::fabs(p.z - z) > 1e-6) return false;
  }
  return true;
}

class SlabRebuildTest : public openingtest::OpeningFixture {
 protected:
  void TearDown() override {
    for (Index* e : openings_) FreeEntity(e);
    OpeningFixture::TearDown();
  }

  // A level slab 1000 x 700, 200 thick below its corners, placed.
  Index* Slab(const Placement& at) {
    const Point3d p0 = at.Apply(0, 0, 0);
    const Point3d p1 = at.Apply(0, 0, -200);
    const Point3d p2 = at.Apply(1000, 0, 0);
    const Point3d p3 = at.Apply(1000, 700, 0);
    const Point3d p4 = at.Apply(0, 700, 0);
    const FPointArray outline = {FPoint(p0.x, p0.y, p0.z), FPoint(p1.x, p1.y, p1.z), FPoint(p2.x, p2.y, p2.z),
                                 FPoint(p3.x, p3.y, p3.z), FPoint(p4.x, p4.y, p4.z)};
    EXPECT_EQ(BuildSlab(outline, 0, kScale, openingtest::kLayer, &chain_, false, TessellationSettings{}), 1);
    return chain_;
  }

  // Collects the slab and the openings and runs the update.
  void Update(const Placement& at, const std::vector<HoleRect>& holes) {
    editor_ = std::make_unique<OpenSlab>();
    editor_->AddSlab(1, at.degrees, chain_, nullptr);
    uint64_t number = 2;
    for (const HoleRect& h : holes) {
      Index* opening = OpeningEntity(h, at);
      ASSERT_NE(opening, nullptr);
      openings_.push_back(opening);
      editor_->AddOpening(number++, opening);
    }
    EXPECT_TRUE(editor_->UpdateOpenings(&chain_, TessellationSettings{}));
  }

  std::unique_ptr<OpenSlab> editor_;  // one per conversion
  std::vector<Index*> openings_;
  Database db_;
};

TEST_F(SlabRebuildTest, HolesAreCutThroughTheSlab) {
  struct Case {
    const char* name;
    Placement at;
    std::vector<HoleRect> holes;
  };
  const Case cases[] = {
      {"one hole", {}, {{400, 300, 600, 400}}},
      {"one hole, slab turned and raised", {30, 250, -80, 3000}, {{400, 300, 600, 400}}},
      {"two holes side by side", {}, {{100, 300, 300, 400}, {600, 300, 800, 450}}},
      {"holes chained by their cuts", {}, {{400, 250, 450, 350}, {550, 250, 700, 400}, {200, 200, 300, 250}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Index* slab = Slab(c.at);
    ASSERT_NE(slab, nullptr);
    Update(c.at, c.holes);

    double holeArea = 0.0;
    for (const HoleRect& h : c.holes) holeArea += (h.x1 - h.x0) * (h.y1 - h.y0);
    const double net = 1000.0 * 700.0 - holeArea;

    const std::vector<WrittenFace> faces = openingtest::ReadWrittenFaces(slab);
    double topArea = 0.0, bottomArea = 0.0;
    int outlineSides = 0, holeSides = 0;
    for (const WrittenFace& w : faces) {
      const facetest::Face& f = w.face;
      if (Level(f, c.at.dz) || Level(f, c.at.dz - 200)) {
        // Caps: every edge hidden.
        EXPECT_TRUE(AllMarks(f, 33));
        (Level(f, c.at.dz) ? topArea : bottomArea) += facetest::FaceArea(f);
      } else if (AllMarks(f, 0)) {
        ++outlineSides;
      } else {
        ASSERT_EQ(f.marks.size(), 4u);
        EXPECT_EQ(f.marks[0], 33);  // the edge through the thickness at the point
        EXPECT_EQ(f.marks[1], 0);
        EXPECT_EQ(f.marks[2], 0);
        EXPECT_EQ(f.marks[3], 0);
        ++holeSides;
      }
    }
    EXPECT_NEAR(topArea, net, 1e-3);
    EXPECT_NEAR(bottomArea, net, 1e-3);
    EXPECT_EQ(outlineSides, 4);
    EXPECT_EQ(holeSides, static_cast<int>(4 * c.holes.size()));
    EXPECT_EQ(openingtest::CountKind(slab, kKindSrectangle), 0);  // the side panels became faces

    const meshoracle::SolidCheck check = meshoracle::CheckSolid(db_, slab);
    EXPECT_TRUE(check.closed) << meshoracle::Describe(check);
    EXPECT_NEAR(check.volume, net * 200.0, net * 200.0 * 1e-4) << meshoracle::Describe(check);
    // Every face faces out of the slab: the faces as written enclose its
    // volume with a positive sign.
    EXPECT_NEAR(facetest::SignedVolume(facetest::ReadFaces(slab)), net * 200.0, net * 200.0 * 1e-4);

    FreeEntityChain(chain_);
    chain_ = nullptr;
  }
}

TEST_F(SlabRebuildTest, SlabIsLeftAsBuiltWhenAHoleCannotBeCut) {
  struct Case {
    const char* name;
    HoleRect hole;
    bool meets;  // the opening meets the slab
  };
  const Case cases[] = {
      // It meets the slab, but its cut to the right finds no slab edge.
      {"opening sticking out of the slab", {900, 300, 1100, 400}, true},
      // It meets no primitive of the slab, so the slab has no opening.
      {"opening far beside the slab", {3000, 300, 3200, 400}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Index* slab = Slab({});
    ASSERT_NE(slab, nullptr);
    const std::vector<WrittenFace> before = openingtest::ReadWrittenFaces(slab);
    const int panels = openingtest::CountKind(slab, kKindSrectangle);
    Update({}, {c.hole});
    const auto& met = editor_->BoardOpenings();
    EXPECT_EQ(met.count(1) != 0 && !met.at(1).empty(), c.meets);

    const std::vector<WrittenFace> after = openingtest::ReadWrittenFaces(slab);
    ASSERT_EQ(after.size(), before.size());
    for (size_t i = 0; i < after.size(); ++i) {
      ASSERT_EQ(after[i].face.points.size(), before[i].face.points.size());
      for (size_t k = 0; k < after[i].face.points.size(); ++k) {
        facetest::ExpectPoint(after[i].face.points[k], before[i].face.points[k], 0.0);
      }
    }
    EXPECT_EQ(openingtest::CountKind(slab, kKindSrectangle), panels);

    FreeEntityChain(chain_);
    chain_ = nullptr;
  }
}

// A slab of a group figure carries its opening pieces in its own figure;
// they are cut without any opening of their own number.
TEST_F(SlabRebuildTest, OwnOpeningPiecesOfAGroupFigureAreCut) {
  Index* slab = Slab({});
  ASSERT_NE(slab, nullptr);
  Index* own = OpeningEntity({400, 300, 600, 400}, {});
  ASSERT_NE(own, nullptr);
  LinkEntityChain(&chain_, own);
  const std::vector<int> pieceCounts = {4};
  editor_ = std::make_unique<OpenSlab>();
  editor_->AddSlab(1, 0.0, chain_, &pieceCounts);
  EXPECT_TRUE(editor_->UpdateOpenings(&chain_, TessellationSettings{}));

  const double net = 1000.0 * 700.0 - 200.0 * 100.0;
  const meshoracle::SolidCheck check = meshoracle::CheckSolid(db_, slab);
  EXPECT_TRUE(check.closed) << meshoracle::Describe(check);
  EXPECT_NEAR(check.volume, net * 200.0, net * 200.0 * 1e-4) << meshoracle::Describe(check);
}

}  // namespace
