// The joints of the bundled office floor that only the shipped joint tables
// make: the cross of the domestic water line (branch kind 8, "uben008.tb")
// gets its plate body, reaching along its run and both branches; the wafer
// check valve of its riser gets a companion flange set on each side by
// "uacheck.tb" (a connection joint), whose bodies and port lines stand
// beyond the valve's port lines on the riser; the support stand under the
// line, a user part, is built through the conveyance mapping table.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

#include "document/database.h"
#include "store/dictionary.h"
#include "store/domain_records.h"
#include "store/entity_classes.h"
#include "store/primitives.h"
#include "store/search.h"
#include "store/store.h"
#include "tests/app/example_drawing_fixture.h"
#include "tests/app/model_queries.h"

namespace {

constexpr int32_t kCrossPart = 19;
constexpr int32_t kCheckValvePart = 23;
constexpr int32_t kWhiteSteel = 1;
// The companion flange of the white steel pipe (its part head, Ubzihed.tb).
constexpr int32_t kWhiteSteelFlangeHead = 10107;

// Branch nodes whose part is `part` of material `material`.
std::vector<Index*> NodesOfPart(int32_t part, int32_t material) {
  std::vector<Index*> out;
  for (Index* node : EntitiesOfClass(kClassBranch)) {
    JktypeRecord jk{};
    if (GetSubrecord(node, kKindJktype, 1, &jk) != 0) continue;
    if (jk.dat[jktype_field::kPartCode] == part && jk.dat[jktype_field::kMaterial] == material) out.push_back(node);
  }
  return out;
}

// The pipe bodies tied to a node (their `ino`).
std::vector<Index*> BodiesOf(const Index* node) {
  std::vector<Index*> out;
  EntityId nodeId = 0;
  if (GetEntityId(node, &nodeId) != 0) return out;
  for (Index* body : EntitiesOfClass(kClassPipe)) {
    EntityId owner = 0;
    if (GetSubrecord(body, kKindIno, 1, &owner) == 0 && owner == nodeId) out.push_back(body);
  }
  return out;
}

// The box of a body's section circles (the ends of its cylinders).
Box BodyBox(const Index* body) {
  Box box;
  for (SubrecordNode* n = body->firstSubrecord; n; n = n->next) {
    if (n->kind != static_cast<uint32_t>(kKindScircle2) || !n->data) continue;
    const SCircle2* c = static_cast<const SCircle2*>(n->data);
    for (const SCircle& s : c->s) {
      double p[3];
      for (int i = 0; i < 3; ++i) p[i] = s.o[i];
      box.Add(p);
    }
  }
  return box;
}

// A pipe body tied to another entity than `owner` with a section centre at
// `at`: a pipe that ends there.
bool PipeEndsAt(const double at[3], EntityId owner) {
  for (Index* body : EntitiesOfClass(kClassPipe)) {
    EntityId tied = 0;
    if (GetSubrecord(body, kKindIno, 1, &tied) != 0 || tied == owner) continue;
    for (SubrecordNode* n = body->firstSubrecord; n; n = n->next) {
      if (n->kind != static_cast<uint32_t>(kKindScircle2) || !n->data) continue;
      for (const SCircle& c : static_cast<const SCircle2*>(n->data)->s) {
        if (std::hypot(std::hypot(c.o[0] - at[0], c.o[1] - at[1]), c.o[2] - at[2]) < 0.5) return true;
      }
    }
  }
  return false;
}

class ExampleShippedJointsTest : public ExampleDrawingTest {};

TEST_F(ExampleShippedJointsTest, TheCrossAndTheCheckValvesFlangesAreBuilt) {
  ASSERT_NO_FATAL_FAILURE(ReadExample());
  constexpr double kFloor = 4000.0;

  // The cross at (15600, 12000), 1200 over the floor: 40A run along x,
  // 25A branches along y, each reaching the tee length of 40A (48) from
  // the joint point, where the four pipes begin.
  const std::vector<Index*> crosses = NodesOfPart(kCrossPart, kWhiteSteel);
  ASSERT_EQ(crosses.size(), 1u);
  JointRecord joint{};
  ASSERT_EQ(GetSubrecord(crosses[0], kKindJoint, 1, &joint), 0);
  EXPECT_STREQ(joint.jtype, "cross");
  EXPECT_EQ(joint.sno, 10109);
  const std::vector<Index*> crossBodies = BodiesOf(crosses[0]);
  ASSERT_EQ(crossBodies.size(), 1u);
  const Box cross = BodyBox(crossBodies[0]);
  const double crossLo[3] = {15552, 11952, kFloor + 1200}, crossHi[3] = {15648, 12048, kFloor + 1200};
  for (int i = 0; i < 3; ++i) {
    EXPECT_NEAR(cross.lo[i], crossLo[i], 1e-6) << i;
    EXPECT_NEAR(cross.hi[i], crossHi[i], 1e-6) << i;
  }
  EntityId crossId = 0;
  ASSERT_EQ(GetEntityId(crosses[0], &crossId), 0);
  const double crossFaces[4][3] = {{15552, 12000, kFloor + 1200},
                                   {15648, 12000, kFloor + 1200},
                                   {15600, 11952, kFloor + 1200},
                                   {15600, 12048, kFloor + 1200}};
  for (const auto& face : crossFaces) EXPECT_TRUE(PipeEndsAt(face, crossId)) << face[0] << "," << face[1];

  // The wafer check valve of the riser (40A, centre 500 over the floor,
  // 146 long): its joint stays the valve's, and a connection joint of the
  // white steel flange (two flanges of 16, 32 along the riser) stands on
  // each side, the riser's pipes ending at the flanges' outer faces.
  std::vector<Index*> valves;
  for (Index* node : NodesOfPart(kCheckValvePart, kWhiteSteel)) {
    if (CountSubrecords(node, kKindJoint) > 0) valves.push_back(node);
  }
  ASSERT_EQ(valves.size(), 1u);
  ASSERT_EQ(CountSubrecords(valves[0], kKindJoint), 3);
  ASSERT_EQ(GetSubrecord(valves[0], kKindJoint, 1, &joint), 0);
  EXPECT_STREQ(joint.jtype, "chkv");
  for (int n : {2, 3}) {
    SCOPED_TRACE(n);
    ASSERT_EQ(GetSubrecord(valves[0], kKindJoint, n, &joint), 0);
    EXPECT_EQ(joint.type, -4) << "a connection joint";
    EXPECT_EQ(joint.sno, kWhiteSteelFlangeHead);
    EXPECT_STREQ(joint.jtype, "flng");
  }
  std::vector<Box> pieces;
  for (Index* body : BodiesOf(valves[0])) pieces.push_back(BodyBox(body));
  ASSERT_EQ(pieces.size(), 3u);
  std::sort(pieces.begin(), pieces.end(), [](const Box& a, const Box& b) { return a.lo[2] < b.lo[2]; });
  const double from[3] = {kFloor + 500 - 73 - 64, kFloor + 500 - 73, kFloor + 500 + 73};
  const double to[3] = {kFloor + 500 - 73, kFloor + 500 + 73, kFloor + 500 + 73 + 64};
  for (int i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    EXPECT_NEAR(pieces[i].lo[0], 15000, 1e-6);
    EXPECT_NEAR(pieces[i].hi[1], 12000, 1e-6);
    EXPECT_NEAR(pieces[i].lo[2], from[i], 1e-6);
    EXPECT_NEAR(pieces[i].hi[2], to[i], 1e-6);
  }
  EntityId valveId = 0;
  ASSERT_EQ(GetEntityId(valves[0], &valveId), 0);
  for (double z : {from[0], to[2]}) {
    const double face[3] = {15000, 12000, z};
    EXPECT_TRUE(PipeEndsAt(face, valveId)) << z;
  }
}

// The support stand under the water line is a user part of the 2D
// application ("UTMSTAND01") that the conveyance mapping table makes the
// parametric support base: 300 x 200 on the floor at (15900, 12000), 1150
// high, just under the 40A pipe (its underside 1200 - 24.3), and the
// figure counts as converted.
TEST_F(ExampleShippedJointsTest, TheSupportStandIsTheMappedParametricBase) {
  ASSERT_NO_FATAL_FAILURE(ReadExample());
  constexpr double kFloor = 4000.0;
  Box stand;
  int boxes = 0;
  for (Index* part : EntitiesOfClass(kClassPart)) {
    for (SubrecordNode* n = part->firstSubrecord; n; n = n->next) {
      if (n->kind != static_cast<uint32_t>(kKindSrectangle2) || !n->data) continue;
      const SRectangle2* r = static_cast<const SRectangle2*>(n->data);
      if (std::fabs(r->s[0].o[0] - 15900) > 200 || std::fabs(r->s[0].o[1] - 12000) > 200) continue;
      ++boxes;
      for (const SRectangle& section : r->s) {
        EXPECT_NEAR(section.x[0], 1.0, 1e-9) << "square to the axes";
        EXPECT_NEAR(section.z[2], 1.0, 1e-9);
        const double lo[3] = {section.o[0] - section.r[0] / 2, section.o[1] - section.r[1] / 2, section.o[2]};
        const double hi[3] = {section.o[0] + section.r[0] / 2, section.o[1] + section.r[1] / 2, section.o[2]};
        stand.Add(lo);
        stand.Add(hi);
      }
    }
  }
  EXPECT_EQ(boxes, 5) << "the top and four legs";
  const double lo[3] = {15750, 11900, kFloor}, hi[3] = {16050, 12100, kFloor + 1150};
  for (int i = 0; i < 3; ++i) {
    EXPECT_NEAR(stand.lo[i], lo[i], 1e-6) << i;
    EXPECT_NEAR(stand.hi[i], hi[i], 1e-6) << i;
  }
}

}  // namespace
