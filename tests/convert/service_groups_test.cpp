// Service layer groups and systems of converted routes and branch nodes:
// systems are numbered, each service gets one layer group 1281..1536 with
// its record, unnamed services are named from the service table, groups of
// an earlier read are found again, parts on an override layer stay where
// they are.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "convert/open_vamo2d.h"
#include "convert/route_builder.h"
#include "document/database.h"
#include "document/entity_links.h"
#include "handover/core_tables.h"
#include "parts/field_accessors.h"
#include "platform/mode.h"
#include "platform/settings.h"
#include "platform/text.h"
#include "store/dictionary.h"
#include "store/domain_records.h"
#include "store/entity_classes.h"
#include "store/primitives.h"
#include "store/store.h"
#include "tests/convert/convert_test_support.h"
#include "tests/support/temp_folder.h"

namespace {

// Combination rows: service 65 colour 7, service 66 colour 9.
const char* const kServiceGroupsCombinations =
    "1 65 11 2 40 5 7 60 70 80 90\n"
    "2 66 11 2 40 5 9 60 70 80 90\n";

// Tests build systems with System, run AssignServiceLayerGroups over routes_ and nodes_, then read
// the result from the entities, the converter's context and db_. The fixture owns both chains, so
// a test that frees them midway must also reset the pointers.
class ServiceGroupsTest : public converttest::ConverterFixture {
 protected:
  void SetUp() override {
    ConverterFixture::SetUp();
    // The expected service and family names are the English ones; NamesOfUnnamedServices switches
    // to mode 0 halfway to get the Japanese ones.
    SetEngMode(1);
    SetSettingsHomeForTest(temp_.path().c_str());
    // The registered folder ends in a slash and is the one that receives the combination table.
    // Services 65 and 66 get their colours from it; 70 and 77 have no row there.
    RegCtrl::SetRegString(11, (temp_.path() + "/").c_str());
    WriteWholeFile(temp_.File("ujk01.tb"), kServiceGroupsCombinations);
    SetYoutoName(65, "Water");
    SetYoutoName(66, "Air");
    SetYoutoName(70, "Steam");
  }
  void TearDown() override {
    FreeEntityChain(routes_);
    FreeEntityChain(nodes_);
    ConverterFixture::TearDown();
  }

  // The number has to be assigned here because System stores EntityIdOf of the nodes and the route
  // in their link records.
  Index* Make(int classNo, int layer) {
    Index* e = AllocEntity();
    e->flags = 1u << 30 | 4u << 24;
    e->layer = layer;
    e->classNo = static_cast<uint16_t>(classNo);
    EXPECT_EQ(AssignEntityNumbers(e), 0);
    return e;
  }
  // The service code goes into dat[6] of the zflag record. The ASSERT macros return from this
  // helper only, so a failed record does not stop the calling test by itself.
  static void Records(Index* e, int usage, const char* name) {
    ZflagRecord z{};
    z.dat[6] = usage;
    ASSERT_EQ(AddSubrecords(e, kKindZflag, {&z}), 0);
    JktypeRecord jk{};
    jk.dat[3] = 40;
    ASSERT_EQ(AddSubrecords(e, kKindJktype, {&jk}), 0);
    // Without a name record the entity counts as unnamed, and the group name then has to come from
    // the service table.
    if (name && *name) {
      ASSERT_EQ(SetEntityName1(e, name), 0);
    }
  }

  // One system: a route with a branch node at each end, on the temporary
  // layer of its family. The route is returned.
  Index* System(int usage, const char* name, int family, double y = 0.0) {
    Index* a = Make(kClassBranch, family);
    Index* b = Make(kClassBranch, family);
    Index* r = Make(kClassRoute, family);
    PPoint pa{};
    // The nodes lie at (0, y) and (100, y), exactly on the ends of the route's line. Callers pass
    // a different y per system so that no two systems touch.
    pa.p[1] = y;
    PPoint pb = pa;
    pb.p[0] = 100;
    EXPECT_EQ(AddSubrecords(a, kKindPpoint, {&pa}), 0);
    EXPECT_EQ(AddSubrecords(b, kKindPpoint, {&pb}), 0);
    PLine line{};
    line.s[1] = line.e[1] = y;
    line.e[0] = 100;
    EXPECT_EQ(AddSubrecords(r, kKindPline, {&line}), 0);
    BidxRecord bidx{};
    // Slots 2 and 3 name the nodes at the two ends; LayerOf finds the nodes through the same
    // slots.
    bidx.ino[2] = EntityIdOf(*a);
    bidx.ino[3] = EntityIdOf(*b);
    EXPECT_EQ(AddSubrecords(r, kKindBidx, {&bidx}), 0);
    MkanRecord ref{};
    ref.kanidx = EntityIdOf(*r);
    // The links run both ways: the start node refers back to the route with a Mkan record, the end
    // node with an Ekan record.
    EXPECT_EQ(AddSubrecords(a, kKindMkan, {&ref}), 0);
    EXPECT_EQ(AddSubrecords(b, kKindEkan, {&ref}), 0);
    for (Index* e : {a, b, r}) Records(e, usage, name);
    // Appended behind the chains, so that the systems are formed in order.
    AppendTo(&routes_, r);
    AppendTo(&nodes_, a);
    AppendTo(&nodes_, b);
    return r;
  }
  // Takes a single unlinked entity. An empty chain has no tail, so the entity becomes the head;
  // otherwise both next and prev are set.
  static void AppendTo(Index** head, Index* e) {
    Index* tail = GetChainTail(*head);
    if (!tail) {
      *head = e;
      return;
    }
    tail->next = e;
    e->prev = tail;
  }
  static int Count(const Index* chain) {
    int n = 0;
    for (; chain; chain = chain->next) ++n;
    return n;
  }
  // The layer of the route and of both its nodes (they must agree).
  int LayerOf(const Index* route) {
    BidxRecord bidx{};
    EXPECT_EQ(GetSubrecord(route, kKindBidx, 1, &bidx), 0);
    // Nodes are matched by entity number, not by position in the chain. A node that is not in the
    // chain is not compared, which is why tests also count the chain.
    for (const Index* n = nodes_; n; n = n->next) {
      if (EntityIdOf(*n) == bidx.ino[2] || EntityIdOf(*n) == bidx.ino[3]) {
        EXPECT_EQ(n->layer, route->layer);
      }
    }
    return route->layer;
  }
  // Names come in the order of the records, so comparing the whole vector also checks the order in
  // which groups were handed out.
  std::vector<std::string> GroupNames() const {
    std::vector<std::string> names;
    for (const ServiceLayerGroupRecord& record : converter_.Context().m_serviceGroups) names.push_back(record.name);
    return names;
  }

  TempFolder temp_;
  Index* routes_ = nullptr;
  Index* nodes_ = nullptr;
};

// Two of the three systems share service 65 and family 1, so groups are counted per service while
// system numbers are counted per system.
TEST_F(ServiceGroupsTest, NewDrawingGivesEachServiceAGroupAndEachSystemANumber) {
  Index* water1 = System(65, "", 1, 0);
  Index* air = System(66, "", 4, 100);
  Index* water2 = System(65, "", 1, 200);

  // The result is the last group in use: two groups from 1281 on end at 1282.
  EXPECT_EQ(converter_.Routes().AssignServiceLayerGroups(&routes_, &nodes_), 1282);

  EXPECT_EQ(Count(routes_), 3);
  EXPECT_EQ(Count(nodes_), 6);
  EXPECT_EQ(LayerOf(water1), 1281);
  EXPECT_EQ(LayerOf(water2), 1281);
  EXPECT_EQ(LayerOf(air), 1282);
  // Three systems, three numbers; nodes share their route's number.
  EXPECT_NE(water1->layerHigh, 0u);
  EXPECT_NE(water1->layerHigh, water2->layerHigh);
  EXPECT_NE(air->layerHigh, water1->layerHigh);
  for (const Index* n = nodes_; n; n = n->next) EXPECT_NE(n->layerHigh, 0u);
  // The map holds one entry per system, so the two water systems are not merged although they
  // share a group.
  EXPECT_EQ(converter_.Context().m_systemMap.size(), 3u);
  // Routes of a plain pipe material are pipe routes.
  EXPECT_EQ(water1->variant, 1);

  ASSERT_EQ(converter_.Context().m_serviceGroups.size(), 2u);
  const ServiceLayerGroupRecord& first = converter_.Context().m_serviceGroups[0];
  EXPECT_EQ(first.group, 1281);
  EXPECT_EQ(first.name, "Water");
  EXPECT_EQ(first.color, 7);
  EXPECT_EQ(first.serviceCode, 65);
  EXPECT_EQ(first.familyName, "Plumbing pipe");
  // One sum checks the four flags together; it reaches 4 when each of them is 1.
  EXPECT_EQ(first.flag1 + first.flag2 + first.flag3 + first.flag4, 4);
  EXPECT_EQ(first.extraText, "");
  const ServiceLayerGroupRecord& second = converter_.Context().m_serviceGroups[1];
  EXPECT_EQ(second.group, 1282);
  EXPECT_EQ(second.name, "Air");
  EXPECT_EQ(second.color, 9);
  EXPECT_EQ(second.familyName, "HVAC duct");
  // The service code is also kept in the view scale entry of the group's layer. A later read
  // compares it when it looks for an existing group.
  EXPECT_EQ(db_.GetViewScaleEntry(1281), 65);
  EXPECT_EQ(db_.GetViewScaleEntry(1282), 66);
}

// The same service in families 1, 2 and 3 needs three groups, and their names must differ: the
// first stays "Steam", the next ones get 1 and 2 appended. With "Hot" and service 77 that makes
// five groups, 1281 to 1285.
TEST_F(ServiceGroupsTest, NamesOfUnnamedServices) {
  System(70, "", 1, 0);
  System(70, "", 2, 100);
  System(70, "", 3, 200);
  System(77, "", 1, 300);
  System(65, "Hot", 1, 400);  // EUC-JP names of the entities stay readable
  EXPECT_EQ(converter_.Routes().AssignServiceLayerGroups(&routes_, &nodes_), 1285);
  // Groups follow the service code, not the order of the systems: 65 was added last but comes
  // first, then the three of 70, then 77. A service missing from the table gets a general name
  // with its code appended.
  EXPECT_EQ(GroupNames(), (std::vector<std::string>{"Hot", "Steam", "Steam1", "Steam2", "Service type none77"}));
  EXPECT_EQ(converter_.Context().m_serviceGroups[4].color, -1);  // not in the combination table

  // Japanese mode, and a Japanese service name.
  converter_.Context().m_serviceGroups.clear();
  FreeEntityChain(routes_);
  FreeEntityChain(nodes_);
  // AppendTo would otherwise walk freed entities, and TearDown would free the chains a second
  // time.
  routes_ = nodes_ = nullptr;
  SetEngMode(0);
  System(77, "", 1, 0);
  System(65, "\xb5\xeb\xbf\xe5", 1, 100);  // "給水" in EUC-JP
  converter_.Routes().AssignServiceLayerGroups(&routes_, &nodes_);
  EXPECT_EQ(GroupNames(), (std::vector<std::string>{Jp("給水"), std::string(Jp("用途なし")) + "77"}));
}

// There are 256 groups, 1281 to 1536. Code 1255 takes the last one as the 256th service; code
// 1256, the 257th, finds none left and is put on 1536 as well, without a record of its own.
TEST_F(ServiceGroupsTest, ServicesBeyondTheLastGroupShareIt) {
  for (int i = 0; i < 257; ++i) {
    SetYoutoName(1000 + i, "S");
    System(1000 + i, "", 1, i * 10.0);
  }
  EXPECT_EQ(converter_.Routes().AssignServiceLayerGroups(&routes_, &nodes_), 1536);
  ASSERT_EQ(converter_.Context().m_serviceGroups.size(), 256u);
  EXPECT_EQ(converter_.Context().m_serviceGroups.front().group, 1281);
  EXPECT_EQ(converter_.Context().m_serviceGroups.back().group, 1536);
  for (const Index* r = routes_; r; r = r->next) {
    // 1256 is 1000 + 256, the code of the last system made in the loop above.
    if (GetSubrec11Field6(r) == 1256) {
      EXPECT_EQ(r->layer, 1536);
    }
  }
}

TEST_F(ServiceGroupsTest, AddingFindsTheGroupsOfAnEarlierRead) {
  // Groups 1281..1283 in use; 1282 is "Water" with colour 7 and code 65.
  const char* names[] = {"Other", "Water", "Third"};
  // Layer 1283 gets code 66, the code of the air system below, but its name and colour differ from
  // "Air" and 9, so it must not be taken for the air group.
  for (int i = 0; i < 3; ++i) {
    db_.SetLayerName(1281 + i, names[i]);
    db_.SetLayerColor(1281 + i, 7);
    db_.SetViewScaleEntry(1281 + i, 64 + i);
  }
  // Read mode 1 turns on the search for existing groups; NewReadMakesNewGroupsEvenWhenOneMatches
  // runs the same match without it.
  converter_.Context().m_readMode = 1;
  Index* water = System(65, "", 1, 0);
  Index* air = System(66, "", 4, 100);
  EXPECT_EQ(converter_.Routes().AssignServiceLayerGroups(&routes_, &nodes_), 1284);
  EXPECT_EQ(LayerOf(water), 1282);
  EXPECT_EQ(LayerOf(air), 1284);
  // Water reuses 1282 and gets no new record, so the list holds just the group that was made in
  // this run.
  ASSERT_EQ(converter_.Context().m_serviceGroups.size(), 1u);
  EXPECT_EQ(converter_.Context().m_serviceGroups[0].name, "Air");

  // A group made without colour is found again too (the table keeps 1).
  int group = 0;
  db_.SetLayerName(1290, "Plain");
  db_.SetLayerColor(1290, -1);
  db_.SetViewScaleEntry(1290, 80);
  EXPECT_TRUE(converter_.Routes().FindServiceLayerGroup(&group, "Plain", -1, 80));
  EXPECT_EQ(group, 1290);
  // Name, colour and service code must all agree: here the colour differs, in the next call the
  // code.
  EXPECT_FALSE(converter_.Routes().FindServiceLayerGroup(&group, "Plain", 5, 80));
  EXPECT_FALSE(converter_.Routes().FindServiceLayerGroup(&group, "Plain", -1, 81));
}

// Layer 1281 agrees with the water system in name, colour and code. It is still treated as
// occupied, and the new group moves on to 1282.
TEST_F(ServiceGroupsTest, NewReadMakesNewGroupsEvenWhenOneMatches) {
  db_.SetLayerName(1281, "Water");
  db_.SetLayerColor(1281, 7);
  db_.SetViewScaleEntry(1281, 65);
  Index* water = System(65, "", 1, 0);
  EXPECT_EQ(converter_.Routes().AssignServiceLayerGroups(&routes_, &nodes_), 1282);
  EXPECT_EQ(LayerOf(water), 1282);
}

// The route carries element 555, for which number 42 is on record. In read mode 2 it must take
// that number over instead of a new one, while its layer group is assigned as usual.
TEST_F(ServiceGroupsTest, ReplacedDrawingKeepsTheSystemNumberOfTheElement) {
  converter_.Context().m_readMode = 2;
  Index* route = System(65, "", 1, 0);
  const uint64_t element = 555;
  ASSERT_EQ(AddSubrecords(route, kKindT2dgroupno, {&element}), 0);
  db_.Links().SetNumberData(element, 42);
  Index* other = System(65, "", 1, 100);
  converter_.Routes().AssignServiceLayerGroups(&routes_, &nodes_);
  EXPECT_EQ(route->layerHigh, 42u);
  for (const Index* n = nodes_; n; n = n->next) {
    if (n->layerHigh != 42u) continue;
    EXPECT_EQ(n->layer, 1281);
  }
  // The second system has no element to take a number from, so it gets a new one, which must not
  // collide with 42.
  EXPECT_NE(other->layerHigh, 0u);
  EXPECT_NE(other->layerHigh, 42u);
}

TEST_F(ServiceGroupsTest, OverrideLayersAndBrokenSystemsGetNoGroup) {
  Index* conduit = System(65, "", 7, 0);
  // Marking the route's number alone is enough: LayerOf below expects both nodes to stay on layer
  // 7 too.
  db_.MarkNumber(EntityIdOf(*conduit));
  // A route without its branch index cannot form a system.
  Index* broken = Make(kClassRoute, 2);
  Records(broken, 66, "");
  AppendTo(&routes_, broken);

  // 1280 is one below the first group and means that no group was made; empty chains give the same
  // result.
  EXPECT_EQ(converter_.Routes().AssignServiceLayerGroups(&routes_, &nodes_), 1280);
  EXPECT_TRUE(converter_.Context().m_serviceGroups.empty());
  EXPECT_EQ(LayerOf(conduit), 7);
  EXPECT_NE(conduit->layerHigh, 0u);  // numbered all the same
  EXPECT_EQ(broken->layer, 2);
  EXPECT_EQ(broken->layerHigh, 0u);
  // The broken route is left out of the numbering but not out of the chain.
  EXPECT_EQ(Count(routes_), 2);
  EXPECT_EQ(Count(nodes_), 2);

  Index* none = nullptr;
  Index* noNodes = nullptr;
  EXPECT_EQ(converter_.Routes().AssignServiceLayerGroups(&none, &noNodes), 1280);
}

}  // namespace
