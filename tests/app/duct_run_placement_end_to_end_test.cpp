// Duct fittings and duct pieces land where the drawing puts them: a
// handover of three duct runs, written as the 2D application hands it over
// (a fitting's centre first, then its ports; the straights end at the
// ports), is read with the shipped tables, and the bodies of the drawing
// are measured. Every fitting's body spans its figure from port to port at
// its ports' heights, every straight's pieces stay on their straight at its
// height, and the bodies of a run follow one another without gap or
// overlap.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "app/startup.h"
#include "convert_arch_elec/entity_kind.h"
#include "store/dictionary.h"
#include "store/domain_records.h"
#include "store/entity_classes.h"
#include "store/primitives.h"
#include "store/search.h"
#include "store/store.h"
#include "tests/app/app_test_support.h"
#include "tests/app/duct_handover_support.h"
#include "tests/app/handover_read_fixture.h"
#include "tests/app/model_queries.h"

namespace {

using Figure = DuctPart;

// The run along y = 0, 600 x 300 at height 3000 from x = 0: a straight, the
// fire damper (1000-1400), a straight, the canvas joint (2000-2150), a
// straight, the S-duct that drops 80 (3000-3800) to a straight at 2920, the
// S-duct that rises again (5000-5800) drawn port to port with the hopper
// (5800-6400) to 400 x 250, and a straight to x = 7400, open at both ends.
// The round run along y = 3000, 200 across at 3000: a straight, the volume
// damper (1000-1400) and a straight to x = 2400. The run along y = 6000,
// 400 x 250 at 3000: straights between a short duct (1000-1400), a VAV unit
// (2000-2700, its width and height as its size values) and a volume damper
// (3000-3400), to x = 4000.
std::string Description() {
  const auto rect = [](int own, int partner, const char* size) {
    return std::to_string(own) + "," + std::to_string(partner) + "," + size;
  };
  const char* big = "600,300,0,0,4000";
  const char* small = "400,250,0,0,3000";
  const char* unit = "400,250,0,0,2000";
  const auto duct = [&](const char* size) { return std::vector<std::string>{rect(0, 1, size), rect(1, 0, size)}; };
  const auto inline3 = [&](const char* size) {
    return std::vector<std::string>{rect(0, -1, size), rect(1, 0, size), rect(2, 0, size)};
  };
  const std::vector<std::string> round2 = {"R:0,1,200,0,0", "R:1,0,200,0,0"};
  const std::vector<std::string> round3 = {"R:0,-1,200,0,0", "R:1,0,200,0,0", "R:2,0,200,0,0"};
  // clang-format off
  std::vector<Figure> figures = {
      {201, "DKAKUST", "直管", 1000, "0,0,3000;1000,0,3000", duct(big), {"101,1,0,1,0"}},
      {101, "DKAKUFD", "防火ダンパー", 400, "1200,0,3000;1000,0,3000;1400,0,3000", inline3(big),
       {"201,1,0,1,0", "202,0,0,2,0"}, "1"},
      {202, "DKAKUST", "直管", 600, "1400,0,3000;2000,0,3000", duct(big), {"101,2,0,0,0", "102,1,0,1,0"}},
      {102, "DKAKUCJ", "キャンバス継手", 150, "2075,0,3000;2000,0,3000;2150,0,3000", inline3(big),
       {"202,1,0,1,0", "203,0,0,2,0"}},
      {203, "DKAKUST", "直管", 850, "2150,0,3000;3000,0,3000", duct(big), {"102,2,0,0,0", "103,1,0,1,0"}},
      {103, "DKAKUSD", "Sダクト", 800, "3400,0,2960;3000,0,3000;3800,0,2920", inline3(big),
       {"203,1,0,1,0", "204,0,0,2,0"}},
      {204, "DKAKUST", "直管", 1200, "3800,0,2920;5000,0,2920", duct(big), {"103,2,0,0,0", "104,1,0,1,0"}},
      {104, "DKAKUSD", "Sダクト", 800, "5400,0,2960;5000,0,2920;5800,0,3000", inline3(big),
       {"204,1,0,1,0", "105,1,0,2,0"}},
      {105, "DKAKUHOP", "ホッパー", 600, "6100,0,3000;5800,0,3000;6400,0,3000",
       {rect(0, -1, big), rect(1, 0, big), rect(2, 0, small)}, {"104,2,0,1,0", "205,0,0,2,0"}},
      {205, "DKAKUST", "直管", 1000, "6400,0,3000;7400,0,3000", duct(small), {"105,2,0,0,0"}},
      {301, "DMARUST", "直管", 1000, "0,3000,3000;1000,3000,3000", round2, {"106,1,0,1,0"}, "", 3},
      {106, "DMARUVD", "風量調整ダンパー", 400, "1200,3000,3000;1000,3000,3000;1400,3000,3000", round3,
       {"301,1,0,1,0", "302,0,0,2,0"}, "1", 3},
      {302, "DMARUST", "直管", 1000, "1400,3000,3000;2400,3000,3000", round2, {"106,2,0,0,0"}, "", 3},
      {401, "DKAKUST", "直管", 1000, "0,6000,3000;1000,6000,3000", duct(unit), {"107,1,0,1,0"}},
      {107, "DKAKUSH", "短管", 400, "1200,6000,3000;1000,6000,3000;1400,6000,3000", inline3(unit),
       {"401,1,0,1,0", "402,0,0,2,0"}},
      {402, "DKAKUST", "直管", 600, "1400,6000,3000;2000,6000,3000", duct(unit), {"107,2,0,0,0", "108,1,0,1,0"}},
      {108, "DKAKUVAV", "VAVユニット", 700, "2350,6000,3000;2000,6000,3000;2700,6000,3000", inline3(unit),
       {"402,1,0,1,0", "403,0,0,2,0"}, "600,400"},
      {403, "DKAKUST", "直管", 300, "2700,6000,3000;3000,6000,3000", duct(unit), {"108,2,0,0,0", "109,1,0,1,0"}},
      {109, "DKAKUVD", "風量調整ダンパー", 400, "3200,6000,3000;3000,6000,3000;3400,6000,3000", inline3(unit),
       {"403,1,0,1,0", "404,0,0,2,0"}, "1"},
      {404, "DKAKUST", "直管", 600, "3400,6000,3000;4000,6000,3000", duct(unit), {"109,2,0,0,0"}},
  };
  // clang-format on
  std::string text = DuctHandoverHead("runs");
  for (const Figure& f : figures) text += DuctFigure(f);
  return text;
}

// Where a body of the drawing lies: the span along x of the sections of
// its swept solids (boxes, cylinders, transitions, bends; the plates of
// blades and the label-free lines do not count), their heights at either
// end, and the part code of its owner (the fitting or the route it names
// with its `ino`).
struct Body {
  EntityId id = 0;
  std::string code;
  double y = 0.0;     // of its first section
  bool level = true;  // every section at the same y
  double x0 = 1e300, x1 = -1e300;
  double z0 = 0.0, z1 = 0.0;  // height at x0 and at x1
  double zLow = 1e300, zHigh = -1e300;
};

void AddSection(Body* b, const double* o) {
  if (b->x0 > b->x1) b->y = o[1];
  if (std::fabs(o[1] - b->y) > 1.0) b->level = false;
  if (o[0] < b->x0) {
    b->x0 = o[0];
    b->z0 = o[2];
  }
  if (o[0] > b->x1) {
    b->x1 = o[0];
    b->z1 = o[2];
  }
  b->zLow = std::min(b->zLow, o[2]);
  b->zHigh = std::max(b->zHigh, o[2]);
}

std::string Describe(const Body& b) {
  std::ostringstream s;
  s << b.code << " x " << b.x0 << ".." << b.x1 << " z " << b.z0 << ".." << b.z1 << " y " << b.y;
  return s.str();
}

class DuctRunPlacementEndToEndTest : public HandoverReadTest {
 protected:
  // The duct bodies of the written drawing that lie along the run at y
  // (on its axis within 1), in the order of x.
  std::vector<Body> BodiesAlong(double y) const {
    std::map<EntityId, std::string> codes;
    for (Index* e = CurrentStore().StoreHead; e != nullptr; e = e->next) {
      if ((e->flags & kFlagsDelBit) != 0 || (e->classNo != kClassBranch && e->classNo != kClassRoute)) continue;
      std::string code;
      if (GetEntityKind(e, kEntityKindConveyance, nullptr, &code, nullptr)) codes[EntityIdOf(*e) & ~kIdDelBit] = code;
    }
    std::vector<Body> bodies;
    for (Index* e = CurrentStore().StoreHead; e != nullptr; e = e->next) {
      if ((e->flags & kFlagsDelBit) != 0 || e->classNo != kClassDuct) continue;
      Body b;
      b.id = EntityIdOf(*e);
      for (const auto& centre : SectionCentres(e)) AddSection(&b, centre.data());
      if (b.x0 > b.x1 || !b.level || std::fabs(b.y - y) > 1.0) continue;
      EntityId owner = 0;
      if (GetSubrecord(e, kKindIno, 1, &owner) == 0) {
        const auto c = codes.find(owner & ~kIdDelBit);
        if (c != codes.end()) b.code = c->second;
      }
      bodies.push_back(b);
    }
    std::sort(bodies.begin(), bodies.end(), [](const Body& a, const Body& b) { return a.x0 < b.x0; });
    return bodies;
  }
};

// What a run's bodies must be, from x0 to x1 in order: a fitting (by its
// part code) spans exactly its figure, from the height of its first port to
// that of its second; the pieces of a straight (part code "") lie level at
// its height within it and cover it.
struct Span {
  const char* code;  // "" for the pieces of a straight
  double x0, x1;
  double z0, z1;
};

void ExpectRun(const std::vector<Body>& bodies, const std::vector<Span>& spans, const std::string& run) {
  constexpr double kTolerance = 1.0;
  std::ostringstream all;
  for (const Body& b : bodies) all << "\n  " << Describe(b);
  SCOPED_TRACE(run + ", bodies along it:" + all.str());
  size_t i = 0;
  for (const Span& s : spans) {
    const std::string what =
        std::string(*s.code ? s.code : "straight") + " " + std::to_string(s.x0) + ".." + std::to_string(s.x1);
    double reached = s.x0;
    bool any = false;
    while (i < bodies.size() && bodies[i].x0 < s.x1 - kTolerance) {
      const Body& b = bodies[i++];
      any = true;
      EXPECT_NEAR(b.x0, reached, kTolerance) << what << ": gap or overlap before " << Describe(b);
      EXPECT_LE(b.x1, s.x1 + kTolerance) << what << ": " << Describe(b) << " runs beyond its figure";
      if (*s.code != '\0') {
        EXPECT_EQ(b.code, s.code) << Describe(b);
        EXPECT_NEAR(b.z0, s.z0, kTolerance) << what << ": " << Describe(b);
        EXPECT_NEAR(b.z1, s.z1, kTolerance) << what << ": " << Describe(b);
      } else {
        EXPECT_NEAR(b.zLow, s.z0, kTolerance) << what << ": " << Describe(b);
        EXPECT_NEAR(b.zHigh, s.z0, kTolerance) << what << ": " << Describe(b);
      }
      reached = b.x1;
    }
    EXPECT_TRUE(any) << what << ": no body";
    EXPECT_NEAR(reached, s.x1, kTolerance) << what << ": not covered to its end";
  }
  EXPECT_EQ(i, bodies.size()) << "bodies beyond the run's end";
}

TEST_F(DuctRunPlacementEndToEndTest, FittingsAndPiecesLieOnTheirFiguresAtTheirHeights) {
  ASSERT_EQ(StartUp("NARO", false), 1);
  ASSERT_NO_FATAL_FAILURE(ReadHandover(Description(), "runs"));
  ASSERT_NO_FATAL_FAILURE(LoadDrawing());

  // clang-format off
  ExpectRun(BodiesAlong(0), {
      {"", 0, 1000, 3000, 3000},
      {"DKAKUFD", 1000, 1400, 3000, 3000},
      {"", 1400, 2000, 3000, 3000},
      {"DKAKUCJ", 2000, 2150, 3000, 3000},
      {"", 2150, 3000, 3000, 3000},
      {"DKAKUSD", 3000, 3800, 3000, 2920},
      {"", 3800, 5000, 2920, 2920},
      {"DKAKUSD", 5000, 5800, 2920, 3000},
      {"DKAKUHOP", 5800, 6400, 3000, 3000},
      {"", 6400, 7400, 3000, 3000},
  }, "rectangular run");
  ExpectRun(BodiesAlong(3000), {
      {"", 0, 1000, 3000, 3000},
      {"DMARUVD", 1000, 1400, 3000, 3000},
      {"", 1400, 2400, 3000, 3000},
  }, "round run");
  ExpectRun(BodiesAlong(6000), {
      {"", 0, 1000, 3000, 3000},
      {"DKAKUSH", 1000, 1400, 3000, 3000},
      {"", 1400, 2000, 3000, 3000},
      {"DKAKUVAV", 2000, 2700, 3000, 3000},
      {"", 2700, 3000, 3000, 3000},
      {"DKAKUVD", 3000, 3400, 3000, 3000},
      {"", 3400, 4000, 3000, 3000},
  }, "run of in-line units");
  // clang-format on
}

}  // namespace
