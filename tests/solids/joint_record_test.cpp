// A pipe joint's work record: reading the joint's own subrecords and its
// routes into port blocks (which route lands in which port, which way
// round), the ports the joint makes up, the views its route directions
// leave open, the rotation of a figure into a view, and writing it back.
#include "solids/joints/joint_record.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "handover/core_tables.h"
#include "handover/material_classes.h"
#include "parts/material_classes.h"
#include "parts/part_frames.h"
#include "platform/settings.h"
#include "solids/layer_reset.h"
#include "store/entity_classes.h"
#include "tests/parts/drawing_network_support.h"

namespace {

using drawingtest::DrawingFixture;

// SetUp gives each of these codes a class except kJointPart. A test that needs a joint of the
// refused class therefore has to replace the part code 501 that Joint writes with kRectPart.
constexpr int kPipe = 801;
constexpr int kFlexible = 802;
constexpr int kRoundDuct = 803;
constexpr int kRefrigerant = 804;
constexpr int kJointPart = 501;
constexpr int kRectPart = 502;

struct P {
  double x, y, z;
};

class JointRecordTest : public DrawingFixture {
 protected:
  // The class flags decide how the tests' routes and parts are treated: 0x4 marks the material of
  // the flexible cases, 0x1000 the duct whose second line is read, and 0x100 the part that is
  // refused. kRefrigerant has the same class and flags as kPipe and differs only in its Kanzai
  // flag, so the refrigerant tee case depends on that flag alone.
  void SetUp() override {
    ResetSolidsLayer();  // the drawing's set-up comes after it
    DrawingFixture::SetUp();
    SetMaterialClass(kPipe, 3, 0x1);
    SetMaterialClass(kFlexible, 3, 0x4);
    SetMaterialClass(kRoundDuct, 3, 0x1000);
    SetMaterialClass(kRefrigerant, 3, 0x1);
    SetKanzaiFlags(kRefrigerant, kKanzaiHaikanReibaikan);
    SetMaterialClass(kRectPart, 0, 0x100);
    Make(kClassLine);  // the store must not be empty
    StoreAll();
  }
  void TearDown() override {
    FreeEntityChain(chain_);
    chain_ = nullptr;
    FreeEntityChain(jointChain_);
    jointChain_ = nullptr;
    // An entity must be in owned_ or in one of the two chains, not in both, or it would be freed
    // twice here. The test that links its joint into jointChain_ erases it from owned_ first.
    for (Index* e : owned_) FreeEntity(e);
    owned_.clear();
    DrawingFixture::TearDown();
    ResetSolidsLayer();
  }

  // A route drawn from `s` to `e` with sizes (size, size + 10) and the
  // given material; `sizes` false leaves out its ksizehi.
  Index* Route(const std::string& name, P s, P e, double size = 50, int material = kPipe, bool sizes = true) {
    // A route gets a line, a type, sizes and a ktype, and tests of a refused route leave out or
    // delete one of them. Collecting fetches routes from the store, so a test calls StoreAll after
    // its last Route and before it collects.
    Index* r = Make(kClassRoute);
    PLine line{};
    line.s[0] = s.x, line.s[1] = s.y, line.s[2] = s.z;
    line.e[0] = e.x, line.e[1] = e.y, line.e[2] = e.z;
    EXPECT_EQ(AddSubrecords(r, kKindPline, {&line}), 0);
    JktypeRecord jk{};
    jk.dat[jktype_field::kPartCode] = 31;
    jk.dat[jktype_field::kMaterial] = material;
    EXPECT_EQ(AddSubrecords(r, kKindJktype, {&jk}), 0);
    if (sizes) {
      // Inside this block `sizes` is the record and hides the bool parameter of the same name. The
      // second size is 10 larger than the first, so a mix-up of the two would show.
      KsizehiRecord sizes{};
      sizes.ksize[0] = size;
      sizes.ksize[1] = size + 10;
      EXPECT_EQ(AddSubrecords(r, kKindKsizehi, {&sizes}), 0);
    }
    KtypeRecord ktype{};
    ktype.dat[0] = static_cast<int32_t>(size);
    EXPECT_EQ(AddSubrecords(r, kKindKtype, {&ktype}), 0);
    // Ids are assigned at run time, so the tests compare names instead. A route made again under
    // the same name in a later case gets its own entry, because the key is the id.
    names_[Id(r)] = name;
    return r;
  }

  // A joint at the origin (not stored; the test owns it) with its jktype,
  // location and links.
  Index* Joint(const Index* mkan, const std::vector<const Index*>& ekan, P at = {0, 0, 0}) {
    // The joint gets its numbers without being stored, so Id(joint) can already be written into a
    // route's bidx. TearDown frees it through owned_, and a test must not free it itself.
    Index* j = AllocEntity();
    j->flags = 1u << 30 | 1u << 24;
    j->layer = 1;
    j->classNo = kClassBranch;
    EXPECT_EQ(AssignEntityNumbers(j), 0);
    owned_.push_back(j);
    JktypeRecord jk{};
    jk.dat[jktype_field::kPartCode] = kJointPart;
    EXPECT_EQ(AddSubrecords(j, kKindJktype, {&jk}), 0);
    // The location is added first and is therefore point number 1. The port geometry tests depend
    // on this: a probe point made later is read as number 2, and a clean-up that leaves one point
    // has left the location.
    PPoint location{};
    location.p[0] = at.x, location.p[1] = at.y, location.p[2] = at.z;
    EXPECT_EQ(AddSubrecords(j, kKindPpoint, {&location}), 0);
    Link(j, mkan, ekan);
    return j;
  }

  // Each further route is appended, so the order of `ekan` becomes the link number that collecting
  // and writing back go by. A null `mkan` adds no main link. The open side tests also use this on
  // far nodes and may link the same route twice to make a closed end.
  static void Link(Index* node, const Index* mkan, const std::vector<const Index*>& ekan) {
    if (mkan != nullptr) {
      MkanRecord m{};
      m.kanidx = Id(mkan);
      EXPECT_EQ(AddSubrecords(node, kKindMkan, {&m}), 0);
    }
    for (const Index* r : ekan) {
      EkanRecord e{};
      e.kanidx = Id(r);
      EXPECT_EQ(AddSubrecords(node, kKindEkan, {&e}), 0);
    }
  }

  // Copies of stored entities put into the route chain.
  void InChain(const std::vector<const Index*>& routes) {
    // The copies belong to chain_, so a test can alter them without touching the stored routes.
    // Each copy is put in front, which leaves the last route given at the head. A failed ASSERT
    // here ends only this helper, not the calling test.
    for (const Index* r : routes) {
      Index* copy = CloneEntity(r);
      ASSERT_NE(copy, nullptr);
      LinkEntityChain(&chain_, copy);
    }
  }

  // An empty port gives "" and a route id the test did not make gives "?", so a comparison of port
  // names tells a port left empty from one filled with a wrong id.
  std::string NameOf(const JointPort& port) const {
    if (port.routeId == 0) return "";
    const auto it = names_.find(port.routeId);
    return it != names_.end() ? it->second : "?";
  }

  // A fresh case: no routes, no chain, no define symbols.
  void StartCase() {
    // Routes in the chain are preferred to stored ones, so copies left by one case could change
    // what the next one reads. The two symbols sit in a shared settings store and would also last
    // from case to case.
    FreeEntityChain(chain_);
    chain_ = nullptr;
    for (const char* key : {"SEdanochionoff", "SEedakakudo"}) IniCtrl::Store().Remove(key);
  }

  // Collecting is given the address of chain_ and puts the copies it fetches at the front, so the
  // head can change during a call. The fixture owns whatever the chain holds afterwards.
  Index* chain_ = nullptr;
  Index* jointChain_ = nullptr;
  std::vector<Index*> owned_;
  std::map<EntityId, std::string> names_;
};

void ExpectPoint(const double v[3], P p, const std::string& what) {
  EXPECT_NEAR(v[0], p.x, 1e-9) << what;
  EXPECT_NEAR(v[1], p.y, 1e-9) << what;
  EXPECT_NEAR(v[2], p.z, 1e-9) << what;
}

// The caller chooses the order of the ends. For port 0 the joint's end goes first, and for the
// other ports it goes last, which is the orientation that collecting produces.
void SetPoints(JointPort* port, P a, P b) {
  port->end1[0] = a.x, port->end1[1] = a.y, port->end1[2] = a.z;
  port->end2[0] = b.x, port->end2[1] = b.y, port->end2[2] = b.z;
}

// ---- The joint's own subrecords ----------------------------------------------------------------

TEST_F(JointRecordTest, JointSubrecordsAreReadUnlessAnotherPartWroteThem) {
  struct Case {
    const char* what;
    bool hasJoint;
    int32_t storedPart;
    int32_t partNumber;  // expected
    const char* fileWord;
  };
  for (const Case& c : {
           Case{"no joint subrecord", false, 0, kJointPart, ""},
           Case{"the part's own row", true, kJointPart, kJointPart, "bendo"},
           Case{"a row of another part", true, 777, kJointPart, ""},
       }) {
    SCOPED_TRACE(c.what);
    Index* joint = Joint(nullptr, {});
    if (c.hasJoint) {
      JointRecord stored{};
      stored.type = 3;
      stored.sno = c.storedPart;
      stored.kanidx = 0x1234;
      // The kind sits in the low byte and the flags above it: 5 * 256 + 12 = 1292 has to come back
      // as jointFlags 5 and branchKind 12.
      stored.bnktype = (5 << 8) + 12;
      std::strcpy(stored.jtype, "bendo");
      std::strcpy(stored.name, "25A-20A");
      stored.r = 42.5;
      stored.bziidx = 0x5678;
      ASSERT_EQ(AddSubrecords(joint, kKindJoint, {&stored}), 0);
    }
    JointWorkRecord record{};
    ASSERT_EQ(ReadJointSubrecords(joint, &record), 0);
    EXPECT_EQ(record.jointType[jktype_field::kPartCode], kJointPart);
    EXPECT_EQ(record.jointPartNumber, c.partNumber);
    EXPECT_STREQ(record.fileWord, c.fileWord);
    if (!c.hasJoint) {
      EXPECT_EQ(record.jointNumber, 0);
      EXPECT_EQ(record.branchKind, 0);
      EXPECT_EQ(record.sizeName[0], '\0');
      continue;
    }
    // These checks also run for the row of part 777. A foreign part number only makes the part
    // number fall back to 501 from the jktype and leaves the file word empty; the number, route,
    // kind, flags, size name, radius and figure are still taken from the row.
    EXPECT_EQ(record.jointNumber, 3);
    EXPECT_EQ(record.jointRouteId, 0x1234u);
    EXPECT_EQ(record.branchKind, 12);
    EXPECT_EQ(record.jointFlags, 5);
    EXPECT_STREQ(record.sizeName, "25A-20A");
    EXPECT_EQ(record.bendRadius, 42.5);
    EXPECT_EQ(record.figureEntityId, 0x5678u);
  }
}

TEST_F(JointRecordTest, JointSubrecordsRefuseAJointWithoutTypeOrOfRectangularClass) {
  Index* untyped = Joint(nullptr, {});
  ASSERT_EQ(DeleteSubrecordsOfKind(untyped, kKindJktype), 0);
  JointWorkRecord record{};
  EXPECT_EQ(ReadJointSubrecords(untyped, &record), kJointNoJktype);

  Index* rect = Joint(nullptr, {});
  JktypeRecord jk{};
  jk.dat[jktype_field::kPartCode] = kRectPart;
  // SetSubrecords replaces the type that Joint wrote, so the joint has one jktype, now with part
  // 502. Adding a second one would leave 501 as number 1.
  ASSERT_EQ(SetSubrecords(rect, kKindJktype, {&jk}), 0);
  EXPECT_EQ(ReadJointSubrecords(rect, &record), kJointRectangularPart);
}

TEST_F(JointRecordTest, PartLinksToRoutesThatAreNotConnectedArePruned) {
  Index* m = Route("m", {0, 0, 0}, {-100, 0, 0});
  Index* s = Route("s", {100, 0, 0}, {0, 0, 0});
  Index* other = Route("other", {0, 100, 0}, {0, 0, 0});
  StoreAll();
  Index* joint = Joint(m, {s});
  // Two unconnected links in a row show that the walk stays in place
  // after a deletion.
  for (EntityId id : {Id(m), Id(other), EntityId{99}, Id(s), Id(other)}) {
    // The links are numbered 1 m, 2 other, 3 the id 99, 4 s, 5 other. Once number 2 is deleted, 99
    // moves up to number 2. A walk that went on to number 3 would look at s next and leave 99 in
    // place.
    BuzaiindexRecord link{};
    link.indexno = id;
    ASSERT_EQ(AddSubrecords(joint, kKindBuzaiindex, {&link}), 0);
  }
  EXPECT_EQ(PruneJointPartLinks(joint), 0);
  std::vector<EntityId> kept;
  BuzaiindexRecord link{};
  // Subrecords are numbered from 1, and the first number that is not there ends the loop. The kept
  // links are thus compared in their stored order as well as by content.
  for (int32_t n = 1; GetSubrecord(joint, kKindBuzaiindex, n, &link) == 0; ++n) kept.push_back(link.indexno);
  EXPECT_EQ(kept, (std::vector<EntityId>{Id(m), Id(s)}));
}

// ---- Route ports -------------------------------------------------------------------------------

TEST_F(JointRecordTest, RoutePortTakesTheLineTheJointMeets) {
  struct Case {
    const char* what;
    int material;
    int32_t singleLine;
    double expectedStartX;
  };
  for (const Case& c : {
           Case{"a pipe: the centre line", kPipe, 0, 1},
           Case{"a double-line round duct: the second line", kRoundDuct, 0, 2},
           Case{"a single-line round duct: the centre line", kRoundDuct, 1, 1},
       }) {
    SCOPED_TRACE(c.what);
    Index* r = Route("r", {1, 0, 0}, {9, 0, 0}, 80, c.material);
    JktypeRecord jk{};
    ASSERT_EQ(GetSubrecord(r, kKindJktype, 1, &jk), 0);
    jk.dat[jktype_field::kSingleLineCode] = c.singleLine;
    ASSERT_EQ(SetSubrecords(r, kKindJktype, {&jk}), 0);
    PLine second{};
    // The second line runs from 2 to 8 inside the centre line from 1 to 9. The start therefore
    // tells which line was read, and the matching end is 10 minus the start: 9 for the centre
    // line, 8 for the second.
    second.s[0] = 2;
    second.e[0] = 8;
    ASSERT_EQ(AddSubrecords(r, kKindPline, {&second}), 0);
    KsizehiRecord size{};
    // Four different values show that each size reaches its own field. The line sizes have to
    // start out as copies of the first two, 80 and 70.
    size.ksize[0] = 80;
    size.ksize[1] = 70;
    size.khi[0] = 60;
    size.khi[1] = 50;
    ASSERT_EQ(SetSubrecords(r, kKindKsizehi, {&size}), 0);
    JointPort port{};
    ASSERT_EQ(ReadRoutePort(r, &port), 0);
    EXPECT_EQ(port.routeId, Id(r));
    EXPECT_EQ(port.routeType[jktype_field::kMaterial], c.material);
    EXPECT_EQ(port.end1[0], c.expectedStartX);
    EXPECT_EQ(port.end2[0], 10 - c.expectedStartX);
    EXPECT_EQ(port.size1, 80);
    EXPECT_EQ(port.size2, 70);
    EXPECT_EQ(port.size3, 60);
    EXPECT_EQ(port.size4, 50);
    EXPECT_EQ(port.lineSize1, 80);
    EXPECT_EQ(port.lineSize2, 70);
    int32_t ktype0 = 0;
    // The first ktype value is copied out as bytes, so the check does not depend on the element
    // type of routeKtype. Route wrote its size there, here 80.
    std::memcpy(&ktype0, port.routeKtype, sizeof ktype0);
    EXPECT_EQ(ktype0, 80);
  }
}

TEST_F(JointRecordTest, RoutePortOfARouteMissingASubrecordIsEmpty) {
  Index* r = Route("r", {1, 0, 0}, {9, 0, 0});
  ASSERT_EQ(DeleteSubrecordsOfKind(r, kKindKtype), 0);
  JointPort port{};
  // A value is put in beforehand so that the final comparison can tell a port that was cleared
  // from one that was just not written.
  port.size1 = 5;
  KtypeRecord ktype{};
  // The expected status is whatever the store returns for the missing subrecord, so the test fixes
  // that the code is passed on unchanged and not what number it is.
  const int expected = GetSubrecord(r, kKindKtype, 1, &ktype);
  ASSERT_NE(expected, 0);
  EXPECT_EQ(ReadRoutePort(r, &port), expected);
  const JointPort zero{};
  EXPECT_EQ(std::memcmp(&port, &zero, sizeof port), 0);
}

// ---- Collecting the ports ----------------------------------------------------------------------

// The routes of the collection cases, all drawn towards the joint at the
// origin: m (and its refrigerant and flexible twins) comes from -x, s, s2
// and sBig leave along +x (straight on), b1 leaves along +y, b2Big along
// -y, b3 down. The first size is in the case names (b1 30, b2Big 45).
TEST_F(JointRecordTest, PortsAreOrderedByTheirRoles) {
  struct Case {
    const char* what;
    const char* mkan;  // "" none
    std::vector<std::string> ekan;
    double danochi;  // "SEdanochionoff"; -1 not set
    int status;
    std::vector<std::string> ports;  // names in ports 0..3
    double port1Size;                // -1: not checked
  };
  // m has size 50, s 40 and sBig 80. In a plain tee port 1 takes 50 from the main, whatever its
  // own size. With the symbol at 1 it keeps its own size, and a run larger than the main changes
  // places with it: sBig goes to port 0 and m, still 50, to port 1. Without a side route the
  // straight one ends up in port 2. Of two side routes the larger goes to port 2, so b2Big with 45
  // comes before b1 with 30.
  const Case cases[] = {
      {"main and straight on: a straight joint", "m", {"s"}, -1, 0, {"m", "", "s", ""}, -1},
      {"a tee: the run's size becomes the main's", "m", {"s", "b1"}, -1, 0, {"m", "s", "b1", ""}, 50},
      {"a tee, larger run exchanged", "m", {"sBig", "b1"}, 1, 0, {"sBig", "m", "b1", ""}, 50},
      {"a tee, smaller run stays with its size", "m", {"s", "b1"}, 1, 0, {"m", "s", "b1", ""}, 40},
      {"a tee, the symbol set to 0 is off", "m", {"sBig", "b1"}, 0, 0, {"m", "sBig", "b1", ""}, 50},
      {"a refrigerant tee keeps the run's size", "mRef", {"sBig", "b1"}, -1, 0, {"mRef", "sBig", "b1", ""}, 80},
      {"two sides, the second larger: exchanged", "m", {"b1", "b2Big"}, -1, 0, {"m", "", "b2Big", "b1"}, -1},
      {"two sides, the first larger: kept", "m", {"b2Big", "b1"}, -1, 0, {"m", "", "b2Big", "b1"}, -1},
      {"one further route only", "", {"b1"}, -1, 0, {"", "", "b1", ""}, -1},
      {"no main route: the first further one is main", "", {"m", "s", "b1"}, -1, 0, {"m", "s", "b1", ""}, 50},
      {"a second straight route", "m", {"s", "s2"}, -1, kJointSecondParallel, {"m", "s", "", ""}, -1},
      {"three side routes", "m", {"b1", "b2Big", "b3"}, -1, kJointTooManyBranches, {"m", "", "b1", "b2Big"}, -1},
      {"all flexible", "mFlex", {"sFlex"}, -1, kJointAllFlexible, {"mFlex", "", "sFlex", ""}, -1},
      {"one flexible, one not", "mFlex", {"s"}, -1, 0, {"mFlex", "", "s", ""}, -1},
  };
  // The routes are made and stored once for all cases, which differ only in the links of their
  // joints. As StartCase empties the chain, each case fetches its routes from the store afresh.
  std::map<std::string, Index*> routes;
  routes["m"] = Route("m", {-1000, 0, 0}, {0, 0, 0});
  routes["mRef"] = Route("mRef", {-1000, 0, 0}, {0, 0, 0}, 50, kRefrigerant);
  routes["mFlex"] = Route("mFlex", {-1000, 0, 0}, {0, 0, 0}, 50, kFlexible);
  routes["s"] = Route("s", {1000, 0, 0}, {0, 0, 0}, 40);
  routes["s2"] = Route("s2", {2000, 0, 0}, {0, 0, 0}, 40);
  routes["sBig"] = Route("sBig", {1000, 0, 0}, {0, 0, 0}, 80);
  routes["sFlex"] = Route("sFlex", {1000, 0, 0}, {0, 0, 0}, 40, kFlexible);
  routes["b1"] = Route("b1", {0, 1000, 0}, {0, 0, 0}, 30);
  routes["b2Big"] = Route("b2Big", {0, -1000, 0}, {0, 0, 0}, 45);
  routes["b3"] = Route("b3", {0, 0, -1000}, {0, 0, 0}, 20);
  StoreAll();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    StartCase();
    if (c.danochi >= 0) SetIniDouble("SEdanochionoff", c.danochi);
    std::vector<const Index*> ekan;
    for (const std::string& name : c.ekan) ekan.push_back(routes.at(name));
    Index* joint = Joint(*c.mkan != '\0' ? routes.at(c.mkan) : nullptr, ekan);
    JointWorkRecord record{};
    EXPECT_EQ(CollectJointPorts(joint, &chain_, &record), c.status);
    // The ports are compared for refused joints as well, so the table also fixes what a refusal
    // leaves behind. With three side routes, b1 stays in port 2 ahead of the larger b2Big, so the
    // exchange by size has not taken place at that point.
    std::vector<std::string> got;
    for (const JointPort& port : record.ports) got.push_back(NameOf(port));
    EXPECT_EQ(got, c.ports);
    if (c.port1Size >= 0) {
      EXPECT_EQ(record.ports[1].size1, c.port1Size);
    }
    if (c.status != 0) continue;
    // Whatever the roles, the main port's end1 and the others' end2 lie at
    // the joint.
    ExpectPoint(record.ports[0].end1, {0, 0, 0}, "port 0 end1");
    for (int p = 1; p < 4; ++p) {
      if (record.ports[p].routeId != 0) ExpectPoint(record.ports[p].end2, {0, 0, 0}, "end2 of a further port");
    }
  }
}

TEST_F(JointRecordTest, RoutesDrawnEitherWayGiveTheSamePortOrientation) {
  struct Case {
    const char* what;
    P mainFrom, mainTo, sideFrom, sideTo;
    int mainReversed, sideReversed;
  };
  for (const Case& c : {
           Case{"main away, side towards", {0, 0, 0}, {-500, 0, 0}, {0, 300, 0}, {0, 0, 0}, 0, 0},
           Case{"main towards, side away", {-500, 0, 0}, {0, 0, 0}, {0, 0, 0}, {0, 300, 0}, 1, 1},
       }) {
    SCOPED_TRACE(c.what);
    StartCase();
    Index* m = Route("m", c.mainFrom, c.mainTo);
    Index* b = Route("b", c.sideFrom, c.sideTo);
    StoreAll();
    Index* joint = Joint(m, {b}, {0.05, 0, 0});  // a location within 0.1 of the ends
    JointWorkRecord record{};
    ASSERT_EQ(CollectJointPorts(joint, &chain_, &record), 0);
    // The joint lies at x 0.05, yet the port has to hold the route's own 0. The location only
    // decides which end is the near one and does not replace its coordinates.
    ExpectPoint(record.ports[0].end1, {0, 0, 0}, "main at the joint");
    ExpectPoint(record.ports[0].end2, {-500, 0, 0}, "main's far end");
    ExpectPoint(record.ports[2].end1, {0, 300, 0}, "side's far end");
    ExpectPoint(record.ports[2].end2, {0, 0, 0}, "side at the joint");
    // Port 0 runs away from the joint and the other ports run towards it, so the flag tells
    // whether the drawn direction had to be turned round for that port. A main route drawn from
    // -500 to 0 has its ends exchanged and is marked 1; drawn from 0 to -500 it stays as it is.
    EXPECT_EQ(record.ports[0].reversed, c.mainReversed);
    EXPECT_EQ(record.ports[2].reversed, c.sideReversed);
  }
}

TEST_F(JointRecordTest, RoutesAreTakenFromTheChainOrFetchedIntoIt) {
  Index* m = Route("m", {-1000, 0, 0}, {0, 0, 0});
  Index* s = Route("s", {1000, 0, 0}, {0, 0, 0});
  StoreAll();
  // The chain's copy of m differs from the stored one: the chain wins.
  InChain({m});
  // The end stays at the origin, so the altered copy still meets the joint. Its far end at -200
  // instead of -1000 shows which of the two versions of m was read.
  PLine moved{};
  moved.s[0] = -200;
  ASSERT_EQ(SetSubrecords(chain_, kKindPline, {&moved}), 0);
  Index* joint = Joint(m, {s});
  JointWorkRecord record{};
  ASSERT_EQ(CollectJointPorts(joint, &chain_, &record), 0);
  EXPECT_EQ(record.ports[0].end2[0], -200);
  // s was fetched and is now in front of the chain.
  ASSERT_NE(chain_, nullptr);
  EXPECT_EQ(Id(chain_), Id(s));
  ASSERT_NE(chain_->next, nullptr);
  EXPECT_EQ(Id(chain_->next), Id(m));
  EXPECT_EQ(chain_->next->next, nullptr);

  // Without a route chain the fetched copies are read and let go.
  record = JointWorkRecord{};
  ASSERT_EQ(CollectJointPorts(joint, nullptr, &record), 0);
  EXPECT_EQ(NameOf(record.ports[0]), "m");
  // The chain still holds the copy with -200, but it was not passed in this time, so the stored
  // line with -1000 is read.
  EXPECT_EQ(record.ports[0].end2[0], -1000);
  EXPECT_EQ(NameOf(record.ports[2]), "s");
}

TEST_F(JointRecordTest, RoutesWithoutSizesAreRefusedByWhereTheyWereFound) {
  struct Case {
    const char* what;
    bool sizelessIsMain;
    bool inChain;
    int status;
  };
  for (const Case& c : {
           Case{"main, fetched", true, false, kJointMainFetchedNoSize},
           Case{"main, in the chain", true, true, kJointMainChainNoSize},
           Case{"further, fetched", false, false, kJointFurtherFetchedNoSize},
           Case{"further, in the chain", false, true, kJointFurtherChainNoSize},
       }) {
    SCOPED_TRACE(c.what);
    StartCase();
    // The last argument leaves out the ksizehi. The status then has to tell two things apart:
    // whether the route is the main or a further one, and whether it came from the chain or was
    // fetched.
    Index* bare = Route("bare", {0, 0, 0}, {0, 500, 0}, 50, kPipe, false);
    Index* sized = Route("sized", {-500, 0, 0}, {0, 0, 0});
    StoreAll();
    if (c.inChain) InChain({bare});
    Index* joint = c.sizelessIsMain ? Joint(bare, {sized}) : Joint(sized, {bare});
    JointWorkRecord record{};
    EXPECT_EQ(CollectJointPorts(joint, &chain_, &record), c.status);
    // A refused fetched copy is not kept.
    if (!c.inChain) {
      // The sized route may well have been added to the chain by then, so the chain is searched
      // for the bare one and not expected to be empty.
      for (Index* e = chain_; e != nullptr; e = e->next) EXPECT_NE(Id(e), Id(bare));
    }
  }
}

TEST_F(JointRecordTest, CollectingFailsWithoutLocationOrForAMissingRoute) {
  Index* m = Route("m", {-1000, 0, 0}, {0, 0, 0});
  StoreAll();
  Index* noLocation = Joint(m, {});
  ASSERT_EQ(DeleteSubrecordsOfKind(noLocation, kKindPpoint), 0);
  PPoint point{};
  const int missing = GetSubrecord(noLocation, kKindPpoint, 1, &point);
  ASSERT_NE(missing, 0);
  JointWorkRecord record{};
  EXPECT_EQ(CollectJointPorts(noLocation, &chain_, &record), missing);

  Index* joint = Joint(m, {});
  EkanRecord gone{};
  // The id belongs to no entity of this test, so the route is neither in the chain nor in the
  // store. The main link is handled before the further ones, which is why port 0 is already filled
  // when this one fails.
  gone.kanidx = MakeEntityId(987654, 1, 1);
  ASSERT_EQ(AddSubrecords(joint, kKindEkan, {&gone}), 0);
  record = JointWorkRecord{};
  EXPECT_NE(CollectJointPorts(joint, &chain_, &record), 0);
  EXPECT_EQ(NameOf(record.ports[0]), "m") << "what was filled stays";
}

// ---- Made-up ports -------------------------------------------------------------------------------

TEST_F(JointRecordTest, JointsOfOneRunMakeUpTheirMissingPorts) {
  // Kind 11 holds only a further route, port 2 from (0, 300, 0) to the
  // joint; kind 1 only the main route, port 0 from the joint to
  // (-300, 0, 0). The made-up port continues the route through the joint
  // (kind 11) or beyond its far end (kind 1).
  struct Case {
    const char* what;
    int32_t kind;
    double k0, k1;  // the joint's own sizes; 0 0: none
    double size0, size1, size2;
    P madeEnd1, madeEnd2;
  };
  const P o{0, 0, 0};
  const P mainFar{-300, 0, 0};
  const P furtherFar{0, 300, 0};
  // The made-up end lies as far beyond the joined end as the route is long. For kind 11 the step
  // from (0, 300, 0) to the joint is repeated to (0, -300, 0); for kind 1 the step to (-300, 0, 0)
  // is repeated to (-600, 0, 0). Own sizes 25 and 20 go to port 1 and to the made-up port in that
  // order, while the real port keeps its size. Without them the real port's size is used
  // throughout.
  const Case cases[] = {
      Case{"end of a further route", 11, 0, 0, 30, 30, 30, o, {0, -300, 0}},
      Case{"end of a further route, own sizes", 11, 25, 20, 20, 25, 30, o, {0, -300, 0}},
      Case{"end of the main route", 1, 0, 0, 50, 50, 50, mainFar, {-600, 0, 0}},
      Case{"end of the main route, own sizes", 1, 25, 20, 50, 25, 20, mainFar, {-600, 0, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    StartCase();
    Index* joint = Joint(nullptr, {});
    if (c.k0 != 0 || c.k1 != 0) {
      KsizehiRecord own{};
      own.ksize[0] = c.k0;
      own.ksize[1] = c.k1;
      ASSERT_EQ(AddSubrecords(joint, kKindKsizehi, {&own}), 0);
    }
    JointWorkRecord record{};
    record.branchKind = c.kind;
    const bool further = c.kind == 11;
    JointPort& real = further ? record.ports[2] : record.ports[0];
    real.routeId = 77;
    real.size1 = further ? 30 : 50;
    // Only the real port is given a type. Finding 4321 in all three ports afterwards shows that
    // the made-up port and port 1 take their type from it.
    real.routeType[jktype_field::kMaterial] = 4321;
    if (further) {
      SetPoints(&real, furtherFar, o);
    } else {
      SetPoints(&real, o, mainFar);
    }
    ASSERT_EQ(PrepareJointPortGeometry(joint, &record), 0);
    EXPECT_EQ(record.ports[0].size1, c.size0);
    EXPECT_EQ(record.ports[1].size1, c.size1);
    EXPECT_EQ(record.ports[2].size1, c.size2);
    const JointPort& made = further ? record.ports[0] : record.ports[2];
    ExpectPoint(made.end1, c.madeEnd1, "made-up end1");
    ExpectPoint(made.end2, c.madeEnd2, "made-up end2");
    ExpectPoint(real.end1, further ? furtherFar : o, "real end1 unchanged");
    ExpectPoint(real.end2, further ? o : mainFar, "real end2 unchanged");
    for (int p = 0; p < 3; ++p) EXPECT_EQ(record.ports[p].routeType[jktype_field::kMaterial], 4321) << p;
    // A probe point was added: 100 off the joint, square to the axis.
    ASSERT_EQ(CountSubrecords(joint, kKindPpoint), 2);
    PPoint probe{};
    ASSERT_EQ(GetSubrecord(joint, kKindPpoint, 2, &probe), 0);
    EXPECT_EQ(probe.atr, 255);
    // Port 0 gives the axis for both kinds. It is the real route for kind 1 and the made-up
    // continuation for kind 11, and either one lies on the line of the run.
    const double along[3] = {record.ports[0].end2[0] - record.ports[0].end1[0],
                             record.ports[0].end2[1] - record.ports[0].end1[1],
                             record.ports[0].end2[2] - record.ports[0].end1[2]};
    EXPECT_NEAR(std::hypot(probe.p[0], probe.p[1], probe.p[2]), 100, 1e-6);
    // With the joint at the origin the probe's coordinates are also its offset, so a dot product
    // of zero with the axis means that it stands square to the run.
    EXPECT_NEAR(probe.p[0] * along[0] + probe.p[1] * along[1] + probe.p[2] * along[2], 0, 1e-6);
    ExpectPoint(record.ports[1].end1, {probe.p[0], probe.p[1], probe.p[2]}, "port 1 from the probe");
    ExpectPoint(record.ports[1].end2, o, "port 1 to the joint");
    EXPECT_EQ(CountSubrecords(joint, kKindKsizehi), c.k0 != 0 || c.k1 != 0 ? 1 : 0) << "own sizes are kept";
  }
}

TEST_F(JointRecordTest, TheProbePointFollowsTheTwistAndAnExistingOneIsKept) {
  // A twist of 90 degrees turns the probe a quarter turn about the axis.
  std::vector<P> probes;
  for (double twist : {0.0, 90.0}) {
    StartCase();
    SetIniDouble("SEedakakudo", twist);
    Index* joint = Joint(nullptr, {});
    JointWorkRecord record{};
    record.branchKind = 4;
    record.ports[0].routeId = 1;
    SetPoints(&record.ports[0], {0, 0, 0}, {-300, 0, 0});
    ASSERT_EQ(PrepareJointPortGeometry(joint, &record), 0);
    probes.push_back({record.ports[1].end1[0], record.ports[1].end1[1], record.ports[1].end1[2]});
    // A second preparation finds the probe and adds none.
    record.ports[1] = JointPort{};
    ASSERT_EQ(PrepareJointPortGeometry(joint, &record), 0);
    EXPECT_EQ(CountSubrecords(joint, kKindPpoint), 2);
    ExpectPoint(record.ports[1].end1, probes.back(), "the stored probe");
  }
  const P& a = probes[0];
  const P& b = probes[1];
  // Both offsets are 100 long, so their dot product is 10000 times the cosine of the angle between
  // them. It would be 10000 if the twist were ignored and is 0 for a quarter turn. That scale is
  // the reason for the wider tolerance.
  EXPECT_NEAR(a.x * b.x + a.y * b.y + a.z * b.z, 0, 1e-4);  // 100 long each
}

TEST_F(JointRecordTest, SizesOfTheRunAndCleanUpByKind) {
  struct Case {
    const char* what;
    int32_t kind;
    double k0, k1;
    double size1;  // expected port 1 size
    int typeFrom;  // port whose type port 1 takes; -1 none
    bool cleaned;  // own sizes and probe deleted
  };
  // Ports 0, 1 and 2 start with sizes 50, 7 and 30. Kind 4 gives port 1 the joint's second own
  // size, 20, or failing that the 30 of port 2. Kinds 2 and 3 give it the first own size, 25, or
  // else the 50 of port 0. Kind 5 leaves the 7.
  for (const Case& c : {
           Case{"straight joint: the other end's size", 4, 0, 0, 30, 2, false},
           Case{"straight joint, own second size", 4, 25, 20, 20, 2, false},
           Case{"corner: the main size", 2, 0, 0, 50, 0, true},
           Case{"corner 3, own first size", 3, 25, 20, 25, 0, true},
           Case{"a branch kind keeps port 1", 5, 25, 20, 7, -1, true},
       }) {
    SCOPED_TRACE(c.what);
    StartCase();
    Index* joint = Joint(nullptr, {});
    KsizehiRecord own{};
    own.ksize[0] = c.k0;
    own.ksize[1] = c.k1;
    // The record is added even when both sizes are zero. Zero then has to count as no own size,
    // and the clean-up can be checked in every case.
    ASSERT_EQ(AddSubrecords(joint, kKindKsizehi, {&own}), 0);
    PPoint probe{};
    probe.p[2] = 100;
    // Two probes are added so that a clean-up that removed just one would leave two points. With
    // the location there are three points before the call and one after a full clean-up.
    ASSERT_EQ(AddSubrecords(joint, kKindPpoint, {&probe, &probe}), 0);
    JointWorkRecord record{};
    record.branchKind = c.kind;
    for (int p = 0; p < 3; ++p) {
      record.ports[p].routeId = 10 + p;
      record.ports[p].size1 = p == 0 ? 50 : p == 1 ? 7 : 30;
      record.ports[p].routeType[0] = 100 + p;
    }
    SetPoints(&record.ports[0], {0, 0, 0}, {-300, 0, 0});
    SetPoints(&record.ports[2], {300, 0, 0}, {0, 0, 0});
    ASSERT_EQ(PrepareJointPortGeometry(joint, &record), 0);
    EXPECT_EQ(record.ports[1].size1, c.size1);
    EXPECT_EQ(record.ports[1].routeType[0], c.typeFrom < 0 ? 101 : 100 + c.typeFrom);
    EXPECT_EQ(CountSubrecords(joint, kKindKsizehi), c.cleaned ? 0 : 1);
    EXPECT_EQ(CountSubrecords(joint, kKindPpoint), c.cleaned ? 1 : 3);
  }
}

TEST_F(JointRecordTest, AReversedJointExchangesPortsByKind) {
  struct Case {
    const char* what;
    int32_t kind;
    int32_t flags;
    int a, b;       // ports exchanged (-1: none)
    bool swapEnds;  // the exchanged ports' points are swapped too
  };
  // The lowest flag bit means reversed, so flags 1 and 3 exchange ports and 2 does not. An
  // exchange that involves port 0 also swaps the points, because port 0 starts at the joint and
  // the others end there. Ports 2 and 3 are oriented alike, so kind 9 exchanges them with their
  // points as they are.
  for (const Case& c : {
           Case{"straight", 4, 1, 0, 2, true},
           Case{"corner 17", 17, 3, 0, 2, true},
           Case{"separate 6", 6, 1, 0, 1, true},
           Case{"separate 8", 8, 1, 0, 1, true},
           Case{"separate 9", 9, 1, 2, 3, false},
           Case{"separate 5", 5, 1, -1, -1, false},
           Case{"straight, not reversed", 4, 2, -1, -1, false},
       }) {
    SCOPED_TRACE(c.what);
    StartCase();
    Index* joint = Joint(nullptr, {});
    PPoint probe{};
    probe.p[2] = 100;
    ASSERT_EQ(AddSubrecords(joint, kKindPpoint, {&probe}), 0);
    JointWorkRecord record{};
    record.branchKind = c.kind;
    record.jointFlags = c.flags;
    // The x value names the port and the y value the end. In the straight case port 0 afterwards
    // holds route 12 with end1 (20, -5, 0) and end2 (20, 0, 0), which is port 2 turned round.
    const P starts[4] = {{0, 0, 0}, {10, 0, 0}, {20, 0, 0}, {30, 0, 0}};
    const P ends[4] = {{0, -5, 0}, {10, -5, 0}, {20, -5, 0}, {30, -5, 0}};
    for (int p = 0; p < 4; ++p) {
      record.ports[p].routeId = 10 + p;
      record.ports[p].size1 = 40;
      SetPoints(&record.ports[p], starts[p], ends[p]);
    }
    JointWorkRecord before = record;
    ASSERT_EQ(PrepareJointPortGeometry(joint, &record), 0);
    for (int p = 0; p < 4; ++p) {
      if (c.kind == 4 && p == 1) continue;  // made up from the probe
      // This gives the port whose contents are expected in p: the partner if p is one of the
      // exchanged pair, otherwise p itself. With a and b at -1 no port matches, so each one is
      // expected unchanged.
      const int from = p == c.a ? c.b : p == c.b ? c.a : p;
      EXPECT_EQ(record.ports[p].routeId, before.ports[from].routeId) << p;
      const bool swapped = c.swapEnds && (p == c.a || p == c.b);
      ExpectPoint(record.ports[p].end1, swapped ? ends[from] : starts[from], "end1 of " + std::to_string(p));
      ExpectPoint(record.ports[p].end2, swapped ? starts[from] : ends[from], "end2 of " + std::to_string(p));
    }
  }
}

TEST_F(JointRecordTest, AJointOfOneRunNeedsItsLocation) {
  Index* joint = Joint(nullptr, {});
  ASSERT_EQ(DeleteSubrecordsOfKind(joint, kKindPpoint), 0);
  PPoint point{};
  const int missing = GetSubrecord(joint, kKindPpoint, 1, &point);
  JointWorkRecord record{};
  record.branchKind = 4;
  SetPoints(&record.ports[0], {0, 0, 0}, {-300, 0, 0});
  // The joint's point has been deleted, so the store's own status for a missing subrecord has to
  // come through, as it does when collecting.
  EXPECT_EQ(PrepareJointPortGeometry(joint, &record), missing);
}

// ---- Open sides ---------------------------------------------------------------------------------

// Routes leave the joint at the origin; a route's far node is closed (two
// links) unless the case opens it.
TEST_F(JointRecordTest, OpenSidesFollowTheRouteDirections) {
  struct Leg {
    P far;
    bool open;
  };
  struct Case {
    const char* what;
    Leg main;                 // far.x 1e9: no main
    std::vector<Leg> others;  // routes that end at the joint
    // At -1 the end rule applies to a joint with a single route: the mask starts empty and gets
    // the view opposite the route. A route to +x gives 32, and 16 is added if its far end is open.
    // At 0 a single route is treated like any other.
    int32_t symbolNumber;
    int mask;
  };
  const Leg none{{1e9, 0, 0}, false};
  // By the ordinary rule the mask starts at 0x3f and a closed route clears the bit of its side: 16
  // for +x, 32 for -x, 8 for +y, 4 for -y and 2 for up. Along x both ways this leaves 63 - 16 - 32
  // = 15; for up, -y and +y it leaves 63 - 2 - 4 - 8 = 49.
  const Case cases[] = {
      {"along x both ways", {{500, 0, 0}, false}, {{{-500, 0, 0}, false}}, 0, 0x3f & ~16 & ~32},
      {"up, minus y and plus y",
       {{0, 0, 500}, false},
       {{{0, -500, 0}, false}, {{0, 500, 0}, false}},
       0,
       0x3f & ~2 & ~4 & ~8},
      {"down clears nothing", {{0, 0, -500}, false}, {}, 0, 0x3f},
      {"a slanted route clears nothing", {{500, 500, 0}, false}, {}, 0, 0x3f},
      {"an open far end shows in its view", {{500, 0, 0}, true}, {{{0, 500, 0}, true}}, 0, 0x3f},
      {"end rule: only the opposite view", {{500, 0, 0}, false}, {}, -1, 32},
      {"end rule, looking down: every view off", {{0, 0, 500}, false}, {}, -1, 0},
      {"end rule with an open far end", {{500, 0, 0}, true}, {}, -1, 32 | 16},
      {"one further route is not an end by symbol 0", none, {{{0, 500, 0}, false}}, 0, 0x3f & ~8},
      {"end rule on a further route", none, {{{0, 500, 0}, false}}, -1, 4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    StartCase();
    JointWorkRecord record{};
    record.symbolNumber = c.symbolNumber;
    // A value that no case expects is put in first, so the mask has to be set outright and not
    // merged with what was there.
    record.extraFigureMask = -7;
    Index* main = nullptr;
    std::vector<const Index*> further;
    std::vector<std::pair<Index*, Index*>> farEnds;  // route, node
    if (c.main.far.x != 1e9) {
      main = Route("main", {0, 0, 0}, c.main.far);
      farEnds.emplace_back(main, Make(kClassBranch));
      Link(farEnds.back().second, nullptr, {main});
      // The far node already has one link to the route. This second one to the same route makes
      // the end closed; without it the end counts as open.
      if (!c.main.open) Link(farEnds.back().second, main, {});
      record.ports[0].routeId = Id(main);
    }
    int p = 2;
    for (const Leg& leg : c.others) {
      Index* r = Route("other", leg.far, {0, 0, 0});
      farEnds.emplace_back(r, Make(kClassBranch));
      Link(farEnds.back().second, r, {});
      if (!leg.open) Link(farEnds.back().second, nullptr, {r});
      record.ports[p++].routeId = Id(r);
      further.push_back(r);
    }
    Index* joint = Joint(main, further);
    for (auto& [route, node] : farEnds) {
      BidxRecord bidx{};
      const bool isMain = route == main;
      // ino[2] holds the node at the route's start and ino[3] the one at its end. The main route
      // is drawn from the joint and the others towards it, so the joint and the far node change
      // places between them.
      bidx.ino[isMain ? 2 : 3] = Id(joint);
      bidx.ino[isMain ? 3 : 2] = Id(node);
      ASSERT_EQ(AddSubrecords(route, kKindBidx, {&bidx}), 0);
    }
    StoreAll();
    // The copies are made after the bidx has been added, since a copy taken earlier would lack it.
    // The far nodes are not put into any chain and have to be found in the store.
    for (auto& [route, node] : farEnds) InChain({route});
    ASSERT_EQ(ComputeJointOpenSides(joint, chain_, &record), 0);
    EXPECT_EQ(record.extraFigureMask, c.mask);
  }
}

TEST_F(JointRecordTest, OpenSidesFindTheFarNodeInTheJointsChainAndSkipRoutesNotInTheRouteChain) {
  Index* main = Route("main", {0, 0, 0}, {500, 0, 0});
  Index* side = Route("side", {0, 0, 0}, {0, 500, 0});  // not in the route chain
  Index* joint = Joint(main, {side});
  // The far node is not stored: only the joint's chain holds it.
  Index* node = AllocEntity();
  node->flags = 1u << 30 | 1u << 24;
  node->layer = 1;
  node->classNo = kClassBranch;
  ASSERT_EQ(AssignEntityNumbers(node), 0);
  // A single link leaves the main route's far end open, which brings its view back. The side route
  // would have cleared bit 8 had it been read, so a full 0x3f needs both parts to work.
  Link(node, nullptr, {main});
  BidxRecord bidx{};
  bidx.ino[2] = Id(joint);
  bidx.ino[3] = Id(node);
  ASSERT_EQ(AddSubrecords(main, kKindBidx, {&bidx}), 0);
  StoreAll();
  InChain({main});
  std::erase(owned_, joint);
  LinkEntityChain(&jointChain_, joint);
  // As each entity is put in front, the node comes before the joint in the chain. A search that
  // started at the joint and followed only next would miss it.
  LinkEntityChain(&jointChain_, node);  // the node in front, the joint behind it
  JointWorkRecord record{};
  record.ports[0].routeId = Id(main);
  record.ports[2].routeId = Id(side);
  EXPECT_EQ(ComputeJointOpenSides(joint, chain_, &record), 0);
  EXPECT_EQ(record.extraFigureMask, 0x3f) << "the main's view is open again; the side is not looked at";
}

TEST_F(JointRecordTest, OpenSidesFailWithoutChangingTheMask) {
  struct Case {
    const char* what;
    bool bidx;
    bool nodeExists;
    bool zeroLength;
  };
  for (const Case& c : {
           Case{"no bidx", false, true, false},
           Case{"far node nowhere", true, false, false},
           Case{"a route without length", true, true, true},
       }) {
    SCOPED_TRACE(c.what);
    StartCase();
    Index* main = Route("main", {0, 0, 0}, c.zeroLength ? P{0, 0, 0} : P{500, 0, 0});
    Index* node = Make(kClassBranch);
    Link(node, main, {main});
    Index* joint = Joint(main, {});
    if (c.bidx) {
      BidxRecord bidx{};
      bidx.ino[2] = Id(joint);
      // The joint is in no chain here and the made-up id is not in the store, so both places where
      // a far node is looked for come up empty.
      bidx.ino[3] = c.nodeExists ? Id(node) : MakeEntityId(987654, 1, 1);
      ASSERT_EQ(AddSubrecords(main, kKindBidx, {&bidx}), 0);
    }
    StoreAll();
    InChain({main});
    JointWorkRecord record{};
    record.ports[0].routeId = Id(main);
    // The mask has to keep its old value when the call fails, so a caller still has the earlier
    // one. The value differs from both starting values, 0 and 0x3f.
    record.extraFigureMask = 0x55;
    EXPECT_NE(ComputeJointOpenSides(joint, chain_, &record), 0);
    EXPECT_EQ(record.extraFigureMask, 0x55);
  }
}

// ---- Rotation into a view ------------------------------------------------------------------------

TEST_F(JointRecordTest, AxisRotationTurnsByTheInPlaneAngleOfTheLastUsablePort) {
  struct Case {
    const char* what;
    int view;
    P port0Far;  // from the joint (origin); x 1e9: port 0 empty
    P port2Far;  // likewise for port 2
    int status;
    char axis;     // of the turn; 0: the matrix stays clear
    double angle;  // degrees
  };
  const P none{1e9, 0, 0};
  // The shortened pi is too large by about 4e-10, so even a half turn stays within the tolerance
  // of 1e-9 used below.
  const double kToRad = 3.141592654 / 180.0;
  // Port 2 is looked at after port 0 and overrides it if it has a direction in the view's plane.
  // If it is seen end-on, as with 0.05 in the plane against 400 in depth, the status is -1 but the
  // matrix still holds port 0's turn. With no port at all the status is 0 and the matrix stays
  // clear.
  const Case cases[] = {
      {"model view", 0, {0, 500, 0}, none, -1, 0, 0},
      {"plan, port 0 along +y", 1, {0, 500, 0}, none, 0, 'z', 90},
      {"plan, port 2 wins", 1, {0, 500, 0}, {-500, 0, 0}, 0, 'z', 180},
      {"plan, port 2 seen end-on", 1, {500, 0, 0}, {0, 0.05, 400}, -1, 'z', 0},
      {"plan, port 0 end-on, port 2 usable", 1, {0, 0, 500}, {0, -500, 0}, 0, 'z', -90},
      {"plan, only an end-on port", 1, {0, 0, 500}, none, -1, 0, 0},
      {"front view, xz plane", 2, {500, 0, 500}, none, 0, 'y', 45},
      {"back view, xz plane", 3, {0, 0, -500}, none, 0, 'y', -90},
      {"side view, yz plane", 4, {0, 500, 0}, none, 0, 'x', 0},
      {"other side view", 5, {0, 0, 500}, none, 0, 'x', 90},
      {"no port", 1, none, none, 0, 0, 0},
      {"no such view", 6, {0, 500, 0}, none, kPartRotationAltBadOrder, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    JointPort ports[4] = {};
    if (c.port0Far.x != 1e9) {
      ports[0].routeId = 1;
      SetPoints(&ports[0], {0, 0, 0}, c.port0Far);
    }
    if (c.port2Far.x != 1e9) {
      ports[2].routeId = 3;
      // The far point goes into end1 because port 2 ends at the joint. The angle is still measured
      // from the joint outwards, so a far point at (-500, 0, 0) gives 180 degrees and not 0.
      SetPoints(&ports[2], c.port2Far, {0, 0, 0});
    }
    Matrix4d m{};
    // The leftover value shows that the matrix is cleared even when the view is refused or no port
    // gives a turn; in those cases all sixteen elements are expected to be zero.
    m.m[3][3] = 99;
    EXPECT_EQ(ComputeJointAxisRotation(c.view, ports, &m), c.status);
    Matrix4d expected{};
    if (c.axis != 0) {
      Matrix4d turn{};
      const double a = c.angle * kToRad;
      if (c.axis == 'x') MatrixRotateX(a, &turn);
      if (c.axis == 'y') MatrixRotateY(a, &turn);
      if (c.axis == 'z') MatrixRotateZ(a, &turn);
      Matrix4d base{};
      ASSERT_EQ(PartRotationMatrixAlt(c.view, &base), 0);
      // The order of the factors is part of what is checked: the turn stands on the left of the
      // view's own matrix, and matrix products cannot in general be exchanged.
      MatrixMultiply(turn, base, &expected);
    }
    for (int i = 0; i < 4; ++i) {
      for (int k = 0; k < 4; ++k) EXPECT_NEAR(m.m[i][k], expected.m[i][k], 1e-9) << i << "," << k;
    }
  }
}

TEST_F(JointRecordTest, PlanRotationTurnsThePortOntoItsDirection) {
  // Worked out by hand: the plan angle a of port 0 (3-4-5) gives the
  // rotation R(a) stored row-major, row 0 (cos a, -sin a), row 1 (sin a,
  // cos a); the plan view adds no turn of its own.
  JointPort ports[4] = {};
  ports[0].routeId = 1;
  SetPoints(&ports[0], {0, 0, 0}, {300, 400, 0});
  Matrix4d m{};
  ASSERT_EQ(ComputeJointAxisRotation(1, ports, &m), 0);
  // The direction (300, 400) has length 500, so the cosine is 0.6 and the sine 0.8. Plain numbers
  // are used because the test above builds its expectation with the matrix functions themselves
  // and would not notice a sign that is wrong in both places.
  EXPECT_NEAR(m.m[0][0], 0.6, 1e-9);
  EXPECT_NEAR(m.m[0][1], -0.8, 1e-9);
  EXPECT_NEAR(m.m[1][0], 0.8, 1e-9);
  EXPECT_NEAR(m.m[1][1], 0.6, 1e-9);
  EXPECT_NEAR(m.m[2][2], 1.0, 1e-9);
  EXPECT_NEAR(m.m[3][3], 1.0, 1e-9);
}

// ---- Writing back --------------------------------------------------------------------------------

TEST_F(JointRecordTest, StoredJointReadsBackAndLinksTakeTheirPortLines) {
  struct Case {
    const char* what;
    int32_t jointNumber;
    int32_t kind;
    bool hadJoint;
    int32_t joints;         // expected count of joint subrecords
    double ksize0, ksize1;  // expected own sizes (stored: 10, 0 or 10, 20)
    bool secondOwnSize;
  };
  // The first own size comes from port 1's line size, 111, and the second from port 2's, 333, or
  // for kind 11 from port 0's, 99. A size stored as zero is not filled in. With the negative joint
  // number -4 a second joint subrecord is added and the sizes 10 and 20 stay as they were.
  for (const Case& c : {
           Case{"a table row over the old one", 2, 5, true, 1, 111, 333, true},
           Case{"automatic, no joint subrecord yet", 0, 4, false, 1, 111, 333, true},
           Case{"end of a further route: second size from port 0", 1, 11, true, 1, 111, 99, true},
           Case{"a zero size stays zero", 1, 5, true, 1, 111, 0, false},
           Case{"a connection joint appends and keeps the sizes", -4, 5, true, 2, 10, 20, true},
       }) {
    SCOPED_TRACE(c.what);
    StartCase();
    Index* m = Route("m", {-1000, 0, 0}, {0, 0, 0});
    Index* s = Route("s", {1000, 0, 0}, {0, 0, 0});
    Index* b = Route("b", {0, 1000, 0}, {0, 0, 0});
    StoreAll();
    Index* joint = Joint(m, {s, b});
    if (c.hadJoint) {
      JointRecord old{};
      old.type = 9;
      // The old name is longer than the new "32A", so leftovers of it would show if the new text
      // were merely written over the old record.
      std::strcpy(old.name, "a much longer old size name");
      ASSERT_EQ(AddSubrecords(joint, kKindJoint, {&old}), 0);
    }
    KsizehiRecord own{};
    own.ksize[0] = 10;
    own.ksize[1] = c.secondOwnSize ? 20 : 0;
    own.khi[0] = 7;
    ASSERT_EQ(AddSubrecords(joint, kKindKsizehi, {&own}), 0);

    JointWorkRecord record{};
    record.jointNumber = c.jointNumber;
    // This is the part code in the joint's own jktype. With any other number the file word would
    // not be read back, and the comparison of the two records below would fail.
    record.jointPartNumber = kJointPart;
    record.jointRouteId = 0xabc;
    record.branchKind = c.kind;
    record.jointFlags = 6;
    std::strcpy(record.fileWord, "reibai");
    std::strcpy(record.sizeName, "32A");
    record.bendRadius = 12.5;
    record.figureEntityId = 0xdef;
    // The links are in the order s, b, while b sits in port 2 and s in port 3. Matching links to
    // ports by position would give them each other's lines, so the test passes only if they are
    // matched by route id.
    const Index* byPort[4] = {m, nullptr, b, s};
    for (int p = 0; p < 4; ++p) {
      if (byPort[p] != nullptr) record.ports[p].routeId = Id(byPort[p]);
      // Each line id names its port and view: port 3, view 0 gives 4000 and port 2, view 3 gives
      // 3003. The values checked below therefore tell exactly where they came from.
      for (int v = 0; v < 6; ++v) record.ports[p].lineIds[v] = 1000 * (p + 1) + v;
    }
    record.ports[0].lineSize1 = 99;
    record.ports[1].lineSize1 = 111;
    record.ports[2].lineSize1 = 333;
    ASSERT_EQ(StoreJointSubrecords(joint, record), 0);

    EXPECT_EQ(CountSubrecords(joint, kKindJoint), c.joints);
    JointRecord stored{};
    // The count is also the number of the last joint subrecord. For the connection joint this
    // reads the appended one and not the old one in front of it.
    ASSERT_EQ(GetSubrecord(joint, kKindJoint, c.joints, &stored), 0);
    EXPECT_EQ(stored.bnktype, (6 << 8) + c.kind);
    EXPECT_STREQ(stored.name, "32A") << "the old text does not show through";
    JointWorkRecord back{};
    if (c.joints == 1) {
      ASSERT_EQ(ReadJointSubrecords(joint, &back), 0);
      EXPECT_EQ(back.jointNumber, record.jointNumber);
      EXPECT_EQ(back.jointPartNumber, record.jointPartNumber);
      EXPECT_EQ(back.jointRouteId, record.jointRouteId);
      EXPECT_EQ(back.branchKind, record.branchKind);
      EXPECT_EQ(back.jointFlags, record.jointFlags);
      EXPECT_STREQ(back.fileWord, record.fileWord);
      EXPECT_STREQ(back.sizeName, record.sizeName);
      EXPECT_EQ(back.bendRadius, record.bendRadius);
      EXPECT_EQ(back.figureEntityId, record.figureEntityId);
    }
    // Each link takes the lines of the port that holds its route.
    MkanRecord main{};
    ASSERT_EQ(GetSubrecord(joint, kKindMkan, 1, &main), 0);
    EXPECT_EQ(main.kanidx, Id(m));
    EXPECT_EQ(main.shinidx[5], 1005u);
    EkanRecord first{}, second{};
    ASSERT_EQ(GetSubrecord(joint, kKindEkan, 1, &first), 0);
    ASSERT_EQ(GetSubrecord(joint, kKindEkan, 2, &second), 0);
    EXPECT_EQ(first.kanidx, Id(s));
    EXPECT_EQ(first.shinidx[0], 4000u);
    EXPECT_EQ(second.kanidx, Id(b));
    EXPECT_EQ(second.shinidx[3], 3003u);
    KsizehiRecord sizes{};
    ASSERT_EQ(GetSubrecord(joint, kKindKsizehi, 1, &sizes), 0);
    EXPECT_EQ(sizes.ksize[0], c.ksize0);
    EXPECT_EQ(sizes.ksize[1], c.ksize1);
    // This value was in the record beforehand and no port supplies it, so the sizes have to be
    // changed within the existing record and not written as a new one.
    EXPECT_EQ(sizes.khi[0], 7);
  }
}

TEST_F(JointRecordTest, LinksOfRoutesWithoutAPortAreLeftAlone) {
  Index* m = Route("m", {-1000, 0, 0}, {0, 0, 0});
  Index* s = Route("s", {1000, 0, 0}, {0, 0, 0});
  StoreAll();
  Index* joint = Joint(m, {s});
  EkanRecord link{};
  ASSERT_EQ(GetSubrecord(joint, kKindEkan, 1, &link), 0);
  // The further route s is in none of the ports, so its link has to keep the 42. The main link
  // next to it does take the 7 of port 0, which shows that the links were gone through.
  link.shinidx[2] = 42;
  ASSERT_EQ(SetSubrecords(joint, kKindEkan, {&link}), 0);
  JointWorkRecord record{};
  record.ports[0].routeId = Id(m);
  record.ports[0].lineIds[2] = 7;
  ASSERT_EQ(StoreJointSubrecords(joint, record), 0);
  MkanRecord main{};
  ASSERT_EQ(GetSubrecord(joint, kKindMkan, 1, &main), 0);
  EXPECT_EQ(main.shinidx[2], 7u);
  ASSERT_EQ(GetSubrecord(joint, kKindEkan, 1, &link), 0);
  EXPECT_EQ(link.shinidx[2], 42u);
}

}  // namespace
