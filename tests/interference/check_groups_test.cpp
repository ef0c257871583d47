// The check groups and pairings of the interference check on a small
// drawing: a run and a branch whose pipes and duct cross a row of
// obstacles of every kind (architecture figure, steel, building data, 3D
// parts, surfaces on architecture and opening layers, cable rack, 3D
// shapes), a sleeve, hangers and pipe-like parts. Which hits the record
// holds after a check shows which groups took what under each option and
// which pairings ran. Also: the walks that collect the pipes, the pairs
// linked to 3D parts, the exclusions, the record's reset and creation, and
// the predicates.
#include "interference/check_groups.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "document/database.h"
#include "document/entity_links.h"
#include "handover/core_tables.h"
#include "interference/element_test.h"
#include "interference/kanshou_command.h"
#include "interference/layer_reset.h"
#include "interference/refer_list.h"
#include "parts/conveyance_helpers.h"
#include "platform/mode.h"
#include "platform/recording_messages.h"
#include "platform/text.h"
#include "store/domain_records.h"
#include "store/primitives.h"
#include "tests/interference/pair_loops_support.h"

namespace {

using namespace pairlooptest;

// Table codes registered for the tests.
constexpr int kFlexMaterial = 700;       // flexible or round
constexpr int kFlagOnlyMaterial = 701;   // flexible flag, no round class
constexpr int kClassOnlyMaterial = 702;  // round class, no flexible flag
constexpr int kBypassDuctType = 501;     // duct type of kind 13
constexpr int kHoodDuctType = 502;       // duct type of kind 14
constexpr int kPlainDuctType = 503;      // duct type of kind 2

// Layers of the drawing.
constexpr int kServiceLayer = 10;       // group "Plumbing pipe"
constexpr int kOpeningLayer = 20;       // group "Architecture", "Opening 1"
constexpr int kLowerOpeningLayer = 21;  // group "Architecture", "opening 2"
constexpr int kWallLayer = 22;          // group "Architecture", "Wall"

// An element pair by the names given to the elements.
using NamePair = std::pair<std::string, std::string>;
// The two names are put in alphabetical order, so Names("P1", "A") and Names("A", "P1") both give
// {"A", "P1"}. Expectations therefore need not know which side of a stored hit an element landed
// on.
NamePair Names(std::string a, std::string b) { return a < b ? NamePair{a, b} : NamePair{b, a}; }

// Fixture that builds the drawing, runs the check through Check and translates the stored ids back
// into short names. Several tests call TearDown and SetUp themselves to get a fresh drawing for a
// table row. Nothing in this class clears the two name maps, so after such a restart BuildDrawing
// has to run again before Id gives usable numbers.
class CheckGroupsTest : public CheckFixture {
 protected:
  // The three materials separate the two conditions of a flexible or round run: 700 has both the
  // class and the flag, 701 the flag alone, 702 the class alone. The duct types cover the two
  // special kinds and one ordinary kind.
  void PrepareTables() override {
    SetMaterialClass(kFlexMaterial, 3, 0xF000);
    SetKanzaiFlags(kFlexMaterial, kKanzaiFlexOrEnkan);
    SetKanzaiFlags(kFlagOnlyMaterial, kKanzaiFlexOrEnkan);
    SetMaterialClass(kClassOnlyMaterial, 3, 0xF000);
    SetDuctTypeKind(kBypassDuctType, 13);
    SetDuctTypeKind(kHoodDuctType, 14);
    SetDuctTypeKind(kPlainDuctType, 2);
  }

  // ---- Building the drawing.

  // Stores the element under a name for the expectations.
  EntityId Put(const std::string& name, Index* e) {
    // The number is read from the entity that Store returns, and both maps are filled from it: one
    // for building expectations and links, the other for naming the hits read back.
    const EntityId id = EntityIdOf(*Store(e));
    ids_[name] = id;
    names_[id] = name;
    return id;
  }
  // A name that was not put into the drawing makes at() throw, so a misspelt name stops the test
  // instead of passing an empty id on to the check.
  EntityId Id(const std::string& name) const { return ids_.at(name); }

  // A box across the three conveyance lines (y -200..2200) at x, 40 wide
  // along x and `height` high.
  static void AddCrossing(Index* e, double x, double height = 100) {
    // The span from y -200 to 2200 covers the conveyance lines at y 0, 1000 and 2000. One obstacle
    // can thus meet P1, D1 and J1 alike, and the hits show which of the three the options brought
    // in.
    AddBox(e, {x, -200, 0}, {x, 2200, 0}, {1, 0, 0}, 40, height);
  }
  // Elements crossing the conveyance lines at x, stored in this order.
  struct Crossing {
    const char* name;
    int classNo;
    int variant;
    int layer;
    double x;
  };
  void PutCrossings(std::initializer_list<Crossing> crossings) {
    for (const Crossing& c : crossings) {
      // Elements get no part head here. Those that need a named or typed head go through
      // PutWithHead instead.
      Index* e = NewElement(c.classNo, c.variant, c.layer);
      AddCrossing(e, c.x);
      Put(c.name, e);
    }
  }
  // A vertical post at (x, y) from z -500 to 500.
  static void AddPost(Index* e, double x, double y) { AddBox(e, {x, y, -500}, {x, y, 500}, {1, 0, 0}, 40, 40); }

  // An element with a part head: the head first, the element's `group`
  // naming the head second, as the converters link a part.
  EntityId PutWithHead(const std::string& name, Index* e, int headVariant, const std::string& headName,
                       std::initializer_list<std::pair<int, int32_t>> headInts = {}) {
    // The head is put on the element's own layer, so a test of the layer gives the same answer for
    // both.
    Index* head = NewElement(kHead, headVariant, e->layer);
    if (!headName.empty()) {
      // EXPECT is used because this function returns a value; the ASSERT macros of GoogleTest need
      // a function returning void. A failure is recorded and building goes on.
      EXPECT_EQ(AddSubrecords(head, kKindName, {headName.c_str()}), 0);
    }
    for (const auto& [kind, value] : headInts) {
      // The type subrecord is a whole TypeRecord with the value in its first slot, whereas other
      // kinds are added here as a bare integer. A new kind with its own record layout would need a
      // branch like this one.
      if (kind == kKindType) {
        TypeRecord type{};
        type.dat[0] = value;
        EXPECT_EQ(AddSubrecords(head, kKindType, {&type}), 0);
      } else {
        EXPECT_EQ(AddSubrecords(head, kind, {&value}), 0);
      }
    }
    // Both entities must have their numbers before either is linked, because each link holds the
    // other's id: the head's first link names the element and the element's second link names the
    // head.
    const EntityId headId = Number(head);
    const EntityId id = Number(e);
    AddGroupLinks(head, id, 0);
    AddGroupLinks(e, 0, headId);
    Store(head);
    // The head's id is kept under the element's name plus " head", but no reverse entry is made. A
    // hit that recorded the head instead of the element would therefore read back as "?" and fail
    // the comparison.
    ids_[name + " head"] = headId;
    return Put(name, e);
  }

  // A text in the user-interface language as the entity's name subrecord
  // holds it (EUC-JP).
  static std::string EucName(const char* japanese, const char* english) {
    // The language is looked up at the moment of the call, so the mode has to be set before the
    // drawing is built. Changing it later leaves the names already stored in the old language.
    return IsEngMode() ? std::string(english) : Utf8ToEuc(japanese);
  }

  // The drawing described at the top of this file. Pipes lie along x: P1
  // (run R1) at y 0, the duct D1 (branch B1's duct record, type of kind 13)
  // at y 1000, J1 (B1's joint record) at y 2000. The obstacles cross all
  // three at their x.
  void BuildDrawing() {
    // Group and layer names follow the language mode through JpEn, with one exception: the second
    // opening layer is "opening 2" in both modes. Elements on it are expected to be treated as not
    // lying on an opening layer.
    db_->SetLayerGroupByName(kServiceLayer, JpEn("衛生配管", "Plumbing pipe"), 0);
    db_->SetLayerGroupByName(kOpeningLayer, JpEn("建築", "Architecture"), 0);
    db_->SetLayerName(kOpeningLayer, JpEn("開口部1", "Opening 1"));
    db_->SetLayerGroupByName(kLowerOpeningLayer, JpEn("建築", "Architecture"), 0);
    db_->SetLayerName(kLowerOpeningLayer, "opening 2");
    db_->SetLayerGroupByName(kWallLayer, JpEn("建築", "Architecture"), 0);
    db_->SetLayerName(kWallLayer, JpEn("壁", "Wall"));

    // P1 is reached through the index subrecord of run R1, D1 through the duct record of B1 and J1
    // through B1's joint record. J1 has the same class as P1, so what keeps it out of a plain
    // check is the record that names it, not its class.
    Index* p1 = NewElement(kPipe, 0);
    AddCylinder(p1, {0, 0, 0}, {3000, 0, 0}, 50, {0, 0, 1});
    // The ids are taken here because the run and the branch built below store them in their
    // subrecords. The conveyance elements therefore have to be stored first.
    const EntityId p1Id = Put("P1", p1);
    Index* d1 = NewElement(kDuct, 0);
    AddBox(d1, {0, 1000, 0}, {3000, 1000, 0}, {0, 1, 0}, 100, 100);
    const EntityId d1Id = Put("D1", d1);
    Index* j1 = NewElement(kPipe, 0);
    AddCylinder(j1, {0, 2000, 0}, {3000, 2000, 0}, 50, {0, 0, 1});
    const EntityId j1Id = Put("J1", j1);

    Index* r1 = NewElement(kRun, 0);
    EXPECT_EQ(AddSubrecords(r1, kKindBziidx, {&p1Id}), 0);
    Put("R1", r1);
    Index* b1 = NewElement(kBranch, 0);
    DuctRecord duct{};
    // Kind 13 keeps D1 out of the pipes unless all duct branches are asked for, which is why hits
    // with D1 are expected just in the tests that set withAllDuctBranches.
    duct.type = kBypassDuctType;
    duct.bziidx = d1Id;
    EXPECT_EQ(AddSubrecords(b1, kKindDuct, {&duct}), 0);
    JointRecord joint{};
    joint.bziidx = j1Id;
    EXPECT_EQ(AddSubrecords(b1, kKindJoint, {&joint}), 0);
    Put("B1", b1);

    // The crossings stand at increasing x and are 40 wide, so A covers x 80 to 120 and S covers
    // 180 to 220. All three lie on layer 1, which BuildDrawing gives no group, so the class and
    // variant have to decide where they belong.
    PutCrossings({{"A", kSurface, 86, 1, 100}, {"S", kSteel, 0, 1, 200}, {"B", kBuildingData, 0, 1, 300}});
    Index* t = NewElement(kPart, 0);
    AddCrossing(t, 400);
    PutWithHead("T", t, 0, "Valve");
    // The cable rack stands 2200 high; the steel S3 crosses it high above
    // the pipes.
    Index* c = NewElement(kSurface, 59);
    AddCrossing(c, 500, 2200);
    Put("C", c);
    Index* s3 = NewElement(kSteel, 0);
    // S3 spans x 420 to 580 at z 1000 and crosses the rack at x 500. P1 lies at z 0, far below, so
    // the pair C and S3 can come just from a pairing of cable ways with obstacles, and no steel
    // check gains a further hit with P1.
    AddBox(s3, {420, 0, 1000}, {580, 0, 1000}, {0, 1, 0}, 100, 100);
    Put("S3", s3);

    // The four shapes on the service layer differ in their part heads. "Pipe_A" and "PIPE_B" are
    // taken as pipe shapes in spite of the different case, "Column" falls to the shape obstacles,
    // and SN, which has no head, goes there too.
    Index* sh = NewElement(kSurface, 89, kServiceLayer);
    AddCrossing(sh, 600);
    PutWithHead("SH", sh, 89, EucName("配管_A", "Pipe_A"));
    Index* sh2 = NewElement(kSurface, 89, kServiceLayer);
    AddCrossing(sh2, 650);
    PutWithHead("SH2", sh2, 89, EucName("配管_B", "PIPE_B"));
    Index* so = NewElement(kSurface, 89, kServiceLayer);
    AddCrossing(so, 700);
    PutWithHead("SO", so, 89, EucName("柱", "Column"));
    PutCrossings({{"SN", kSurface, 89, kServiceLayer, 750}});  // no part head

    // Three plain surfaces that differ in their layer. With part obstacles on, OP drops out
    // because its layer is called "Opening 1", while OL on "opening 2" and PS on an ordinary layer
    // stay in.
    PutCrossings({{"OP", kSurface, 0, kOpeningLayer, 800},
                  {"OL", kSurface, 0, kLowerOpeningLayer, 850},
                  {"PS", kSurface, 0, 1, 900}});
    // A surface whose facet set is a line string, and one whose is a face.
    Index* ls = NewElement(kSurface, 0);
    // LS and FS get the same kind of solid as the other crossings, so the geometry would give a
    // hit for both. The flag of the added facet set is what keeps LS out and lets FS in.
    AddCrossing(ls, 950);
    AddPolyline(ls, true);
    Put("LS", ls);
    Index* fs = NewElement(kSurface, 0);
    AddCrossing(fs, 975);
    AddPolyline(fs, false);
    Put("FS", fs);
    // BALL has the variant that the part obstacles leave out. AS and AW share variant 89 and the
    // architecture group and differ in the layer name, so that among the shape obstacles the
    // opening layer drops AS and the wall layer keeps AW.
    PutCrossings({{"BALL", kSurface, 80, 1, 1000},
                  {"AS", kSurface, 89, kOpeningLayer, 1050},
                  {"AW", kSurface, 89, kWallLayer, 1100}});
    Index* tx = NewElement(kPart, 0);
    AddCrossing(tx, 1150);
    // Type 310 on the head is one of the excluded part types. T, which is built the same way but
    // has no type, is the counterpart that remains an obstacle.
    PutWithHead("TX", tx, 0, "Cover", {{kKindType, 310}});

    // Pipe-like parts and a hanger as posts across the steel S4.
    Index* s4 = NewElement(kSteel, 0);
    // S4 runs at y 4000, beyond the crossings that end at y 2200. The posts on it can therefore
    // meet no other obstacle, and each pair with S4 stands for exactly one post having been taken
    // as a pipe.
    AddBox(s4, {0, 4000, 0}, {3000, 4000, 0}, {0, 1, 0}, 100, 100);
    Put("S4", s4);
    for (const auto& [name, value] : {std::pair<const char*, int32_t>{"PP0", 0}, {"PP1", 1}, {"PP2", 2}}) {
      Index* pp = NewElement(kPart, 0);
      // The value also spaces the posts: 0, 1 and 2 give x 500, 1000 and 1500, and the hanger
      // follows at 2000. With posts 40 wide they do not touch one another.
      AddPost(pp, 500.0 + 500 * value, 4000);
      EXPECT_EQ(AddSubrecords(pp, kKindInt186, {&value}), 0);
      Put(name, pp);
    }
    // Variant 91 marks the hanger. It carries no pipe-part value, so the withHangers option alone
    // brings it in among the pipes.
    Index* hanger = NewElement(kPart, 91);
    AddPost(hanger, 2000, 4000);
    Put("H", hanger);

    // A vertical sleeve around P1's line at x 2500 and the steel S2 that
    // crosses its wall above the pipe.
    Index* sleeve = NewElement(kPart, 0);
    // The sleeve's axis is vertical and passes through P1's axis at x 2500, y 0, which gives the
    // sleeve and pipe hit. Its body has variant 0; variant 41 on the head is what makes it a
    // sleeve.
    AddCylinder(sleeve, {2500, 0, -500}, {2500, 0, 500}, 100, {1, 0, 0});
    PutWithHead("SL", sleeve, 41, "Sleeve");
    Index* s2 = NewElement(kSteel, 0);
    // S2 lies at z 300 and runs from y -300 to 300, so it passes through the sleeve, which reaches
    // z 500, but clears the pipe at z 0. A hit with S2 thus belongs to the sleeve pairing and not
    // to the pipe pairing.
    AddBox(s2, {2500, -300, 300}, {2500, 300, 300}, {1, 0, 0}, 40, 40);
    Put("S2", s2);
  }

  // A square facet set (spolyline) on the element; `lineString` sets the
  // line-string bit of its flags.
  static void AddPolyline(Index* e, bool lineString) {
    SPolylinePoint points[4] = {};
    const double xy[4][2] = {{0, 0}, {10, 0}, {10, 10}, {0, 10}};
    for (int k = 0; k < 4; ++k) {
      points[k].x = xy[k][0];
      points[k].y = xy[k][1];
      // The square lies at z -5000, well below the whole drawing, so it adds no contact of its
      // own. It is there for its flags alone.
      points[k].z = -5000;
    }
    SPolyline poly{};
    poly.head.sur = lineString ? 0x10u : 0u;
    poly.flg = 1;
    poly.cnt = 4;
    poly.p = points;
    // ASSERT is allowed here because the function returns void, but it leaves just this helper.
    // The caller goes on and would store an element without its facet set.
    ASSERT_EQ(AddSubrecords(e, kKindSpolyline, {&poly}), 0);
  }

  // ---- Running and reading back.

  void Pick(GetEnts* input, const std::string& name, int classNo) const {
    input->AddUnit(ArgUnitEnt(Id(name), classNo));
  }

  std::set<NamePair> Check(const KanshouSetting& setting, const GetEnts& input) {
    // A return of 0 is expected from every check run through this helper, including the one whose
    // connection walk fails and the ones without a database. Tests of those cases have to look at
    // the record and the status texts to see what happened.
    EXPECT_EQ(CollectKanshouGroups(command_.get(), input, setting), 0);
    return HitNames();
  }
  std::set<NamePair> Check(const KanshouSetting& setting) { return Check(setting, GetEnts()); }

  std::set<NamePair> HitNames() const {
    std::set<NamePair> out;
    Index* record = FindInterventionRecord();
    // A missing record and a record without hits both give the empty set. Tests that care about
    // the difference call FindInterventionRecord themselves.
    if (record == nullptr) return out;
    // Collecting into a set drops the order of the hits and folds repeated hits of one pair into
    // one. Tests that need the number of stored hits use StoredCount.
    for (const StoredHit& h : StoredHits(record)) out.insert(Names(NameOf(h.id1), NameOf(h.id2)));
    return out;
  }
  std::string NameOf(EntityId id) const {
    const auto it = names_.find(id);
    // An element that was not given a name shows as "?", so an unexpected participant makes the
    // sets differ instead of vanishing.
    return it != names_.end() ? it->second : "?";
  }

  // The labels of the pairings in the order their status texts came.
  std::vector<std::string> PairingLabels() const {
    // The label is what stands between "between " and "  <ESC>" in a status text: "between Pipes,
    // 3D shapes  <ESC>" gives "Pipes, 3D shapes". Texts without both marks are passed over. The
    // marks are English, so the labels can be read just while the messages are in English.
    std::vector<std::string> out;
    for (const auto& e : messages_->Events()) {
      if (e.type != RecordingMessages::Event::StatusText) continue;
      const size_t from = e.text.find("between ");
      const size_t to = e.text.find("  <ESC>");
      if (from == std::string::npos || to == std::string::npos) continue;
      // The 8 is the length of "between " with its blank; it moves the start past the mark and
      // shortens the length by the same amount.
      out.push_back(e.text.substr(from + 8, to - from - 8));
    }
    return out;
  }

  // Putting the same name again replaces its id, which is what happens when a test rebuilds the
  // drawing after a restart.
  std::map<std::string, EntityId> ids_;
  std::map<EntityId, std::string> names_;
};

// Takes pointers to members, so that a case lists the options it turns on and leaves the others at
// their defaults. Range 10, the default here, checks the whole drawing; range 0 starts from the
// picked elements.
KanshouSetting Options(std::initializer_list<int KanshouSetting::*> on, int range = 10) {
  KanshouSetting s;
  for (int KanshouSetting::*option : on) s.*option = 1;
  s.range = range;
  return s;
}

using KS = KanshouSetting;

// ---- Groups and pairings, end to end ------------------------------------------------------

TEST_F(CheckGroupsTest, OptionsDecideWhatEachGroupTakes) {
  // One option set with the exact set of hits it must give. Because the sets are compared whole, a
  // case also proves what stays out: the steel case would fail if D1 or J1 appeared.
  struct Case {
    const char* what;
    KanshouSetting setting;
    // Software type 5 is what the case texts call the family. It changes which options bring in
    // the cable ways, and 0 stands for the checks outside it.
    int softwareType;
    std::set<NamePair> hits;
  };
  const Case cases[] = {
      {"nothing asked: the duct of kind 13 and every obstacle stay out", Options({}), 0, {}},
      {"architecture figures and building data",
       Options({&KS::architectureObstacles}),
       0,
       {Names("P1", "A"), Names("P1", "B")}},
      {"steel; the part of pipe-part value 2 is a pipe",
       Options({&KS::steelObstacles}),
       0,
       {Names("P1", "S"), Names("PP2", "S4")}},
      {"parts and surfaces: not on an opening layer (case as stored), not a line string, not a ball, "
       "not an excluded part type; pipes meet cable ways outside the family",
       Options({&KS::partObstacles}),
       0,
       {Names("P1", "T"), Names("P1", "C"), Names("P1", "OL"), Names("P1", "PS"), Names("P1", "FS")}},
      {"under the family parts and surfaces do not bring in the cable ways",
       Options({&KS::partObstacles}),
       5,
       {Names("P1", "T"), Names("P1", "OL"), Names("P1", "PS"), Names("P1", "FS")}},
      {"under the family the cable-way option pairs pipes with cable ways",
       Options({&KS::checkCableWays}),
       5,
       {Names("P1", "C")}},
      {"3D shapes named for pipes, the prefix in any case",
       Options({&KS::checkShapes}),
       0,
       {Names("P1", "SH"), Names("P1", "SH2")}},
      {"3D shapes as obstacles: other names, no head, architecture not on an opening layer",
       Options({&KS::shapeObstacles}),
       0,
       {Names("P1", "SO"), Names("P1", "SN"), Names("P1", "AW")}},
      {"all duct branches bring in the duct of kind 13",
       Options({&KS::withAllDuctBranches, &KS::steelObstacles}),
       0,
       {Names("P1", "S"), Names("D1", "S"), Names("PP2", "S4")}},
      {"joint parts: the joint chain and the parts of pipe-part value 1",
       Options({&KS::withJointParts, &KS::steelObstacles}),
       0,
       {Names("P1", "S"), Names("J1", "S"), Names("PP1", "S4"), Names("PP2", "S4")}},
      {"hangers among the pipes",
       Options({&KS::withHangers, &KS::steelObstacles}),
       0,
       {Names("P1", "S"), Names("PP2", "S4"), Names("H", "S4")}},
      {"sleeves against sleeve obstacles and pipes",
       Options({&KS::checkSleeves, &KS::steelObstacles}),
       0,
       {Names("P1", "S"), Names("PP2", "S4"), Names("SL", "S2"), Names("SL", "P1")}},
      {"cable ways meet obstacles over the whole drawing",
       Options({&KS::checkCableWays, &KS::steelObstacles}),
       0,
       {Names("P1", "S"), Names("PP2", "S4"), Names("C", "S3")}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The framework has already called SetUp once and calls TearDown at the end, so each round
    // first ends the running state and then opens a new one. The calls stay balanced and no record
    // or setting of the previous case reaches the next.
    TearDown();
    SetUp();
    // Set after SetUp and before the check, so that the new round runs under the type of its own
    // case.
    SetSoftwareType(c.softwareType);
    BuildDrawing();
    EXPECT_EQ(Check(c.setting), c.hits);
  }
}

TEST_F(CheckGroupsTest, JapaneseNamesChooseTheGroupsInJapaneseMode) {
  // The mode has to change before BuildDrawing, since the layer and part names are chosen by
  // language while the drawing is built. The expected sets are those of the English cases, which
  // shows that both sets of names lead to the same groups.
  SetEngMode(0);
  BuildDrawing();
  EXPECT_EQ(Check(Options({&KS::checkShapes})), (std::set<NamePair>{Names("P1", "SH"), Names("P1", "SH2")}));
  // The same drawing serves all three checks. A check clears the hits of the one before it, so the
  // expected set holds none of the shapes from the previous call.
  EXPECT_EQ(Check(Options({&KS::shapeObstacles})),
            (std::set<NamePair>{Names("P1", "SO"), Names("P1", "SN"), Names("P1", "AW")}));
  EXPECT_EQ(Check(Options({&KS::partObstacles})),
            (std::set<NamePair>{Names("P1", "T"), Names("P1", "C"), Names("P1", "OL"), Names("P1", "PS"),
                                Names("P1", "FS")}));
}

TEST_F(CheckGroupsTest, RangeDecidesWhichRunsAreChecked) {
  BuildDrawing();
  // All three options are on in each case, so the range and the picked elements alone explain the
  // differences. The duct option is needed for D1 to show up at all when B1 is picked.
  const KanshouSetting all = Options({&KS::withAllDuctBranches, &KS::steelObstacles, &KS::checkCableWays});
  struct Case {
    const char* what;
    int range;
    std::vector<std::pair<const char*, int>> picked;
    std::set<NamePair> hits;
  };
  // PP2 with S4 is expected even when nothing is picked, so the pipe-like parts do not depend on
  // the selection. The pair C and S3 appears at range 10 and at none of the range 0 cases,
  // although the cable-way option stays on.
  const Case cases[] = {
      {"the picked run only; cable ways meet no obstacles", 0, {{"R1", kRun}}, {Names("P1", "S"), Names("PP2", "S4")}},
      {"the picked branch only", 0, {{"B1", kBranch}}, {Names("D1", "S"), Names("PP2", "S4")}},
      {"nothing picked", 0, {}, {Names("PP2", "S4")}},
      {"the whole drawing ignores the input",
       10,
       {{"B1", kBranch}},
       {Names("P1", "S"), Names("D1", "S"), Names("PP2", "S4"), Names("C", "S3")}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Each case works on its own copy, so the range of one case does not carry over into the next.
    KanshouSetting setting = all;
    setting.range = c.range;
    GetEnts input;
    for (const auto& [name, classNo] : c.picked) Pick(&input, name, classNo);
    EXPECT_EQ(Check(setting, input), c.hits);
  }
}

TEST_F(CheckGroupsTest, AFailedConnectionWalkRunsNoPairing) {
  BuildDrawing();
  // A walk mode that the collector does not know, from the picked run.
  GetEnts input;
  // A run is picked so that the walk has something to start from. With an empty input the unknown
  // mode might go unnoticed.
  Pick(&input, "R1", kRun);
  KanshouSetting setting = Options({&KS::steelObstacles}, 99);
  // An empty set would also come from a check that found nothing, so the test goes on to look at
  // the status texts and at the record as well.
  EXPECT_TRUE(Check(setting, input).empty());
  EXPECT_TRUE(PairingLabels().empty());
  // Not even the record is made.
  EXPECT_EQ(FindInterventionRecord(), nullptr);
}

TEST_F(CheckGroupsTest, PairingsRunInTheirOrderWhenTheirOptionsAreOn) {
  BuildDrawing();
  // With every group option on, the lists below show the full sequence of pairings. The labels are
  // compared in order and letter for letter, blanks included, so a changed status text fails here
  // as much as a moved pairing does.
  KanshouSetting everything = Options(
      {&KS::withJointParts, &KS::withAllDuctBranches, &KS::checkCableWays, &KS::checkShapes, &KS::checkSleeves,
       &KS::withHangers, &KS::architectureObstacles, &KS::partObstacles, &KS::steelObstacles, &KS::shapeObstacles});
  Check(everything);
  const std::vector<std::string> outside = {"Pipes, Interference objects",
                                            "Sleeves, Interference objects",
                                            "Pipes, Cable Trays/Ducs",
                                            "Pipes, 3D shapes",
                                            "Sleeves, 3D shapes",
                                            "Cable Trays/Ducts, Interference objects",
                                            "Cable Trays/Ducts, 3D shapes",
                                            "3D shapes, Interference objecs",
                                            "Pipes",
                                            "Sleeves, Pipes",
                                            "Sleeves, Sleeves",
                                            "Electric Elements",
                                            "3D shapes"};
  EXPECT_EQ(PairingLabels(), outside);

  // The recorded events are cleared so that the second list holds the labels of the second check
  // alone.
  messages_->Clear();
  SetSoftwareType(5);
  // Software type and range change together. Compared with the first list, the pairing of cable
  // ways with interference objects goes and one of sleeves with cable ways comes in after the
  // pipes, so both lists have 13 entries. Nothing is picked, yet the pairings still announce
  // themselves.
  everything.range = 0;
  Check(everything);
  const std::vector<std::string> family = {"Pipes, Interference objects",
                                           "Sleeves, Interference objects",
                                           "Pipes,  Cable Trays/Ducts",
                                           "Sleeves, Cable Trays/Ducts",
                                           "Pipes, 3D shapes",
                                           "Sleeves, 3D shapes",
                                           "Cable Trays/Ducts, 3D shapes",
                                           "3D shapes, Interference objecs",
                                           "Pipes",
                                           "Sleeves, Pipes",
                                           "Sleeves, Sleeves",
                                           "Electric Elements",
                                           "3D shapes"};
  EXPECT_EQ(PairingLabels(), family);
}

TEST_F(CheckGroupsTest, EscEndsOnlyThePairingThatIsRunning) {
  BuildDrawing();
  const KanshouSetting setting = Options({&KS::architectureObstacles, &KS::steelObstacles, &KS::checkSleeves});
  // The uninterrupted result on the same drawing is the measure for the interrupted one. Its size
  // is asserted first, since the comparison further down would mean little if hits were already
  // missing here.
  const std::set<NamePair> whole = Check(setting);
  ASSERT_EQ(whole.size(), 6u);  // P1 with A, B, S; PP2-S4; SL with S2 and P1

  // Without the clearing, the status texts of the first check would be counted too and the label
  // count at the end would be too high.
  messages_->Clear();
  // Esc is raised at the first progress step, while the first pairing is running. That pairing
  // loses hits, but the later ones start again and still find the two sleeve pairs.
  messages_->EscAtProgressStep(1);
  const std::set<NamePair> cut = Check(setting);
  EXPECT_EQ(cut.count(Names("SL", "S2")), 1u);  // pairing 2
  EXPECT_EQ(cut.count(Names("SL", "P1")), 1u);  // pairing 12
  // Just a loss is required, not which pair is lost, because that depends on how far the first
  // pairing had come when Esc was seen.
  EXPECT_LT(cut.size(), whole.size());
  EXPECT_EQ(PairingLabels().size(), 8u);  // 1, 2, 6, 7, 10, 11, 12, 13
}

// ---- The record -----------------------------------------------------------------------------

TEST_F(CheckGroupsTest, AMissingRecordIsCreatedAsTheLastEntity) {
  BuildDrawing();
  // Makes sure that the drawing itself brings no record, so the one found after the check must
  // have been made by it.
  ASSERT_EQ(FindInterventionRecord(), nullptr);
  Check(Options({&KS::steelObstacles}));
  Index* record = FindInterventionRecord();
  ASSERT_NE(record, nullptr);
  // The record is appended behind the drawing's elements, which is why it has to be the tail of
  // the entity chain.
  EXPECT_EQ(GetChainTail(CurrentStore().StoreHead), record);
  EXPECT_EQ(record->classNo, kClassIntervention);
  // The two hits are P1 with S and PP2 with S4. With two name strings for each hit, the next line
  // expects 4.
  EXPECT_EQ(StoredCount(record), 2);
  EXPECT_EQ(CountSubrecords(record, kKindString), 4);  // every hit named

  // The next check finds it again.
  Check(Options({&KS::steelObstacles}));
  EXPECT_EQ(FindInterventionRecord(), record);
  int records = 0;
  // The whole chain is counted, because FindInterventionRecord returns one record and would not
  // show a second one.
  for (Index* e = CurrentStore().StoreHead; e != nullptr; e = e->next)
    if (e->classNo == kClassIntervention) ++records;
  EXPECT_EQ(records, 1);
}

TEST_F(CheckGroupsTest, ExclusionsSurviveAndAreNotReportedAgain) {
  BuildDrawing();
  Index* record = StoreRecord(4);
  // An old hit and an exclusion of P1 with S.
  const int32_t number = 4;
  const EntityId a = Id("P1");
  const EntityId b = Id("A");
  const double loc[3] = {1, 2, 3};
  ASSERT_EQ(AddSubrecords(record, kKindNumber, {&number}), 0);
  ASSERT_EQ(AddSubrecords(record, kKindIno, {&a, &b}), 0);
  ASSERT_EQ(AddSubrecords(record, kKindLoc, {loc}), 0);
  ASSERT_EQ(AddSubrecords(record, kKindString, {"x", "y"}), 0);
  // The pair is stored with the smaller id first. Taking min and max keeps that order whatever
  // numbers the two elements were given.
  const ChgidxRecord excluded{{std::min(Id("P1"), Id("S")), std::max(Id("P1"), Id("S"))}};
  ASSERT_EQ(AddSubrecords(record, kKindChgidx, {&excluded}), 0);

  // Without the exclusion this check also finds P1 with S. The old hit of P1 with A is gone as
  // well, since the hits are cleared before the check and architecture figures are not asked for.
  EXPECT_EQ(Check(Options({&KS::steelObstacles})), (std::set<NamePair>{Names("PP2", "S4")}));
  EXPECT_EQ(FindInterventionRecord(), record);
  EXPECT_EQ(CountSubrecords(record, kKindChgidx), 1);
  // The old hit had number 4; a 1 here shows that numbering does not go on from what the record
  // held.
  EXPECT_EQ(StoredHits(record)[0].number, 1);  // numbering starts again
  EXPECT_EQ(StoredCount(record), 1);
}

TEST_F(CheckGroupsTest, WithoutDatabaseOnlyTheResetHappens) {
  BuildDrawing();
  Index* record = StoreRecord(1);
  const int32_t number = 1;
  const EntityId a = Id("P1");
  const EntityId b = Id("S");
  ASSERT_EQ(AddSubrecords(record, kKindNumber, {&number}), 0);
  ASSERT_EQ(AddSubrecords(record, kKindIno, {&a, &b}), 0);
  // The list filter is state shared outside the command, so it is filled beforehand. If it started
  // empty, the test could not tell whether the reset empties it.
  KanshouListFilter() = {1};
  // The order matters: the database is taken away after the record is in place, so that the reset
  // has something to clear while the collecting and pairing that need the database do not run.
  command_->SetDatabase(nullptr);
  Check(Options({&KS::steelObstacles}));
  EXPECT_EQ(CountSubrecords(record, kKindNumber), 0);
  EXPECT_EQ(CountSubrecords(record, kKindIno), 0);
  EXPECT_EQ(StoredCount(record), 0);
  EXPECT_TRUE(KanshouListFilter().empty());
  EXPECT_TRUE(PairingLabels().empty());

  // And no record is created then.
  TearDown();
  SetUp();
  BuildDrawing();
  command_->SetDatabase(nullptr);
  Check(Options({&KS::steelObstacles}));
  EXPECT_EQ(FindInterventionRecord(), nullptr);
}

TEST_F(CheckGroupsTest, ResetClearsHitsAndColourStateButKeepsExclusions) {
  BuildDrawing();
  Index* record = StoreRecord(2);
  const int32_t one = 1;
  const int32_t seven = 7;
  const EntityId a = Id("P1");
  const EntityId b = Id("S");
  const double loc[3] = {0, 0, 0};
  ASSERT_EQ(AddSubrecords(record, kKindNumber, {&one}), 0);
  ASSERT_EQ(AddSubrecords(record, kKindIno, {&a, &b}), 0);
  // Location, name and integer are added twice and the number once, so the counts below show that
  // the reset removes all subrecords of a kind and not merely the first.
  ASSERT_EQ(AddSubrecords(record, kKindLoc, {loc, loc}), 0);
  ASSERT_EQ(AddSubrecords(record, kKindString, {"p", "s"}), 0);
  ASSERT_EQ(AddSubrecords(record, kKindInt, {&seven, &seven}), 0);
  const ChgidxRecord excluded{{a, b}};
  ASSERT_EQ(AddSubrecords(record, kKindChgidx, {&excluded}), 0);
  // Set to a value other than 0 so that the change made by the reset can be seen.
  command_->m_nColourState = 1;

  // The reset is called directly, without a check after it, so nothing can write new hits before
  // the counts are read.
  ResetKanshouRecord(command_.get());
  for (int32_t kind : {kKindNumber, kKindIno, kKindLoc, kKindString, kKindInt}) {
    SCOPED_TRACE(kind);
    EXPECT_EQ(CountSubrecords(record, kind), 0);
  }
  EXPECT_EQ(CountSubrecords(record, kKindChgidx), 1);
  EXPECT_EQ(StoredCount(record), 0);
  EXPECT_EQ(command_->m_nColourState, 0);
}

// ---- Walks and pairs --------------------------------------------------------------------------

TEST_F(CheckGroupsTest, FlexibleRunReachesTheRunItHangsFrom) {
  // RF (flexible, no branch index) starts at the branch BF, whose main
  // pipe is RM.
  struct Case {
    const char* what;
    int mainMaterial;
    bool mainHasBranchIndex;
    bool loop;  // BF's main pipe is RF itself
    int result;
    bool added;
  };
  const Case cases[] = {
      {"round main run with branch index", kFlexMaterial, true, false, 1, true},
      {"main run of other material", 0, true, false, 0, false},
      {"main run without branch index leads nowhere", kFlexMaterial, false, false, 0, false},
      {"a loop ends the walk", kFlexMaterial, true, true, 0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TearDown();
    SetUp();
    Index* rm = NewElement(kRun, 0);
    // The fourth slot of this record holds the material code of a run. The class and flags
    // registered for that code decide whether the run counts as flexible or round.
    JktypeRecord mat{};
    mat.dat[3] = c.mainMaterial;
    ASSERT_EQ(AddSubrecords(rm, kKindJktype, {&mat}), 0);
    if (c.mainHasBranchIndex) {
      // The pipe number belongs to no stored entity. What counts for the walk is that the run has
      // such an index at all, so the case needs no real pipe.
      const EntityId pipe = MakeEntityId(4444, 1, 1);
      ASSERT_EQ(AddSubrecords(rm, kKindBziidx, {&pipe}), 0);
    }
    // The numbers are taken before storing because the branch refers to the runs and the flexible
    // run refers to the branch.
    const EntityId rmId = Number(rm);
    Index* rf = NewElement(kRun, 0);
    mat.dat[3] = kFlexMaterial;
    ASSERT_EQ(AddSubrecords(rf, kKindJktype, {&mat}), 0);
    const EntityId rfId = Number(rf);
    Index* bf = NewElement(kBranch, 0);
    MkanRecord main{};
    // In the loop case the branch leads straight back to the run the walk came from. RF has no
    // branch index, so it is no valid end either, and the walk has to stop with 0 instead of going
    // round.
    main.kanidx = c.loop ? rfId : rmId;
    ASSERT_EQ(AddSubrecords(bf, kKindMkan, {&main}), 0);
    BidxRecord ends{};
    // The third slot of the end record names the branch that the run starts from, and the walk
    // reads its next step there.
    ends.ino[2] = Number(bf);
    ASSERT_EQ(AddSubrecords(rf, kKindBidx, {&ends}), 0);
    Store(rm);
    Store(rf);
    Store(bf);

    FReferEntityList runs;
    // RF is already in the list, as it would be when the walk begins from a collected run. The
    // expected counts are therefore 2 when RM is added and 1 when it is not.
    runs.Add(rf);
    EXPECT_EQ(ExtendFlexibleRun(command_.get(), &runs, rf), c.result);
    EXPECT_EQ(runs.Find(rmId) != nullptr, c.added);
    EXPECT_EQ(runs.GetCount(), c.added ? 2u : 1u);
  }
}

TEST_F(CheckGroupsTest, FlexibleRunWithBranchIndexOrMissingLinksStays) {
  Index* rf = NewElement(kRun, 0);
  JktypeRecord mat{};
  mat.dat[3] = kFlexMaterial;
  ASSERT_EQ(AddSubrecords(rf, kKindJktype, {&mat}), 0);
  const EntityId pipe = MakeEntityId(4444, 1, 1);
  // The index on the flexible run itself ends the walk at its first step. The result is 1, as for
  // a run that was reached, and the count stays at 1 because the run is already in the list.
  ASSERT_EQ(AddSubrecords(rf, kKindBziidx, {&pipe}), 0);
  Store(rf);
  FReferEntityList runs;
  runs.Add(rf);
  EXPECT_EQ(ExtendFlexibleRun(command_.get(), &runs, rf), 1);  // already there
  EXPECT_EQ(runs.GetCount(), 1u);

  Index* lone = NewElement(kRun, 0);
  ASSERT_EQ(AddSubrecords(lone, kKindJktype, {&mat}), 0);
  BidxRecord ends{};
  // The branch number leads nowhere, so the walk gives 0 and adds nothing, not even the run it was
  // started with, which is not in the list here.
  ends.ino[2] = MakeEntityId(9999, 1, 1);  // no such branch
  ASSERT_EQ(AddSubrecords(lone, kKindBidx, {&ends}), 0);
  Store(lone);
  EXPECT_EQ(ExtendFlexibleRun(command_.get(), &runs, lone), 0);
  EXPECT_EQ(runs.GetCount(), 1u);
}

TEST_F(CheckGroupsTest, RunPipesLeaveOutALoneDuctSection) {
  struct Case {
    const char* what;
    int classNo;
    std::vector<int32_t> kinds;  // its solids
    bool grouped;                // with a second member
    size_t added;
  };
  // The rule needs three things together: a duct, exactly one plain rectangle or circle, and no
  // group. The later cases each change one of them, and the element is then collected.
  const Case cases[] = {
      {"duct of one rectangle", kDuct, {kKindSrectangle}, false, 0},
      {"duct of one circle", kDuct, {kKindScircle}, false, 0},
      {"duct of two rectangles", kDuct, {kKindSrectangle, kKindSrectangle}, false, 1},
      {"duct of one rectangle with a group member", kDuct, {kKindSrectangle}, true, 2},
      {"pipe of one circle", kPipe, {kKindScircle}, false, 1},
      {"duct of a box", kDuct, {kKindSrectangle2}, false, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TearDown();
    SetUp();
    Index* e = NewElement(c.classNo, 0);
    for (int32_t kind : c.kinds) {
      // One zeroed block serves for every kind, since the kind and number of the solids decide
      // here and not their measurements.
      const SRectangle2 block{};
      ASSERT_EQ(AddSubrecords(e, kind, {&block}), 0);
    }
    const EntityId id = Number(e);
    // The two elements are linked as a group, the first naming the second and the second naming
    // the first. Both are then collected, which gives 2 rather than 1.
    if (c.grouped) {
      Index* other = NewElement(c.classNo, 0);
      const EntityId otherId = Number(other);
      AddGroupLinks(e, otherId, 0);
      AddGroupLinks(other, 0, id);
      Store(other);
    }
    Store(e);
    Index* run = NewElement(kRun, 0);
    const EntityId unknown = MakeEntityId(8888, 1, 1);
    // The number that belongs to nothing stands first, so the case also shows that a missing
    // element is skipped and the rest of the index is still read.
    ASSERT_EQ(AddSubrecords(run, kKindBziidx, {&unknown, &id}), 0);
    Store(run);
    FReferEntityList pipes;
    AddRunPipes(command_.get(), run, &pipes);
    EXPECT_EQ(pipes.GetCount(), c.added);
  }
}

TEST_F(CheckGroupsTest, BranchPipesSkipDuctKinds13And14UnlessAllAreAsked) {
  std::vector<EntityId> ducts;
  Index* branch = NewElement(kBranch, 0);
  // The order fixes the places in the vector: 0 and 1 are kinds 13 and 14, 2 is the ordinary kind,
  // and 3 has type 0, which this fixture does not register and which still counts as ordinary.
  for (int type : {kBypassDuctType, kHoodDuctType, kPlainDuctType, 0}) {
    Index* d = NewElement(kDuct, 0);
    AddBox(d, {0, 0, 0}, {10, 0, 0}, {0, 1, 0}, 5, 5);
    ducts.push_back(EntityIdOf(*Store(d)));
    DuctRecord rec{};
    rec.type = type;
    rec.bziidx = ducts.back();
    ASSERT_EQ(AddSubrecords(branch, kKindDuct, {&rec}), 0);
  }
  DuctRecord dangling{};
  dangling.type = kPlainDuctType;
  // This record has an ordinary type but names no stored duct. It must add nothing, so the totals
  // stay at 2 and 4 although the branch has five duct records.
  dangling.bziidx = MakeEntityId(7777, 1, 1);
  ASSERT_EQ(AddSubrecords(branch, kKindDuct, {&dangling}), 0);
  Store(branch);

  FReferEntityList some;
  AddBranchPipes(command_.get(), branch, &some, 0);
  ASSERT_EQ(some.GetCount(), 2u);
  EXPECT_NE(some.Find(ducts[2]), nullptr);
  EXPECT_NE(some.Find(ducts[3]), nullptr);
  FReferEntityList all;
  AddBranchPipes(command_.get(), branch, &all, 1);
  EXPECT_EQ(all.GetCount(), 4u);
}

TEST_F(CheckGroupsTest, JointChainsTakeThePartOfEachJointRecord) {
  Index* part = NewElement(kPipe, 0);
  Index* member = NewElement(kPipe, 0);
  const EntityId partId = Number(part);
  const EntityId memberId = Number(member);
  // The joint record names the first element alone; the second is found through the group links,
  // which is why two pipes are expected.
  AddGroupLinks(part, memberId, 0);
  AddGroupLinks(member, 0, partId);
  Store(part);
  Store(member);
  Index* branch = NewElement(kBranch, 0);
  JointRecord joint{};
  joint.kanidx = MakeEntityId(5555, 1, 1);  // the route: not what is collected
  joint.bziidx = partId;
  ASSERT_EQ(AddSubrecords(branch, kKindJoint, {&joint}), 0);
  Store(branch);
  FReferEntityList pipes;
  AddJointChains(command_.get(), branch, &pipes);
  ASSERT_EQ(pipes.GetCount(), 2u);
  EXPECT_NE(pipes.Find(partId), nullptr);
  EXPECT_NE(pipes.Find(memberId), nullptr);
}

TEST_F(CheckGroupsTest, LinesLeadToAPipeWithinThreeSteps) {
  // part -> lines along their first group link (or the second) -> pipe.
  struct Case {
    const char* what;
    int lines;
    bool viaSecond;
    bool found;
  };
  const Case cases[] = {
      {"the pipe itself", 0, false, true},
      {"one line", 1, false, true},
      {"two lines, second links", 2, true, true},
      {"three lines is too far", 3, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TearDown();
    SetUp();
    Index* pipe = NewElement(kPipe, 0);
    // The chain is built from its far end: each new line points at the entity made before it, and
    // next is left holding the one where the walk must start.
    EntityId next = EntityIdOf(*Store(pipe));
    const EntityId pipeId = next;
    for (int k = 0; k < c.lines; ++k) {
      Index* line = NewElement(kLine, 0);
      const EntityId self = Number(line);
      // A link to itself first is passed over.
      if (c.viaSecond)
        AddGroupLinks(line, self, next);
      else
        AddGroupLinks(line, next, 0);
      Store(line);
      next = self;
    }
    const EntityId part = MakeEntityId(3333, 1, 1);
    KanshouPairSet pairs;
    // The walk looks at no more than three entities. With two lines these are line, line and pipe,
    // so the pipe is found; with three lines the pipe would be the fourth.
    AddPipeReachedByLines(part, next, &pairs);
    EXPECT_EQ(pairs.count(KanshouKey(part, pipeId)), c.found ? 1u : 0u);
    // The size is checked besides the key, so that a pair made with one of the lines on the way
    // would be noticed.
    EXPECT_EQ(pairs.size(), c.found ? 1u : 0u);
  }
  KanshouPairSet pairs;
  // A start that names no stored entity ends the walk quietly and leaves the set empty.
  AddPipeReachedByLines(1, MakeEntityId(123456, 1, 1), &pairs);
  EXPECT_TRUE(pairs.empty());
}

TEST_F(CheckGroupsTest, LinkedPipePairsByKindOfTheLinkedEntity) {
  const EntityId part = MakeEntityId(3333, 1, 1);
  Index* pipe = NewElement(kPipe, 0);
  const EntityId pipeId = EntityIdOf(*Store(pipe));
  Index* line = NewElement(kLine, 0);
  AddGroupLinks(line, pipeId, 0);
  const EntityId lineId = EntityIdOf(*Store(line));

  Index* run = NewElement(kRun, 0);  // branch index -> line -> pipe
  ASSERT_EQ(AddSubrecords(run, kKindBziidx, {&lineId}), 0);
  const EntityId runId = EntityIdOf(*Store(run));

  // These two numbers belong to no stored entity, yet pairs with them are expected. For joints and
  // ducts the pair is formed from the number in the record, without a walk along lines.
  const EntityId jointPart = MakeEntityId(6001, 1, 1);
  const EntityId ductPart = MakeEntityId(6002, 1, 1);
  Index* withJoint = NewElement(kBranch, 0);
  JointRecord joint{};
  joint.bziidx = jointPart;
  ASSERT_EQ(AddSubrecords(withJoint, kKindJoint, {&joint}), 0);
  DuctRecord duct{};
  duct.bziidx = ductPart;
  // This branch carries a joint and a duct record, and just the joint's part may appear. The next
  // branch has the duct record alone and shows that it is used when there is no joint.
  ASSERT_EQ(AddSubrecords(withJoint, kKindDuct, {&duct}), 0);  // the joint wins
  Index* withDuct = NewElement(kBranch, 0);
  ASSERT_EQ(AddSubrecords(withDuct, kKindDuct, {&duct}), 0);
  Index* withEnd = NewElement(kBranch, 0);  // end pipe -> run -> line -> pipe
  MkanRecord end{};
  // The end pipe names a run, so this case chains all the steps: branch to run, run to line
  // through its index, and line to pipe.
  end.kanidx = runId;
  ASSERT_EQ(AddSubrecords(withEnd, kKindEkan, {&end}), 0);

  struct Case {
    const char* what;
    EntityId linked;
    std::set<KanshouKey> pairs;
  };
  const Case cases[] = {
      {"run", runId, {KanshouKey(part, pipeId)}},
      {"branch with joint", EntityIdOf(*Store(withJoint)), {KanshouKey(part, jointPart)}},
      {"branch with duct", EntityIdOf(*Store(withDuct)), {KanshouKey(part, ductPart)}},
      {"branch with end pipe", EntityIdOf(*Store(withEnd)), {KanshouKey(part, pipeId)}},
      {"pipe itself", pipeId, {}},
      {"unknown", MakeEntityId(9191, 1, 1), {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    KanshouPairSet pairs;
    // A single linked entity is handed over at a time, so the expected set shows what that kind of
    // entity contributes. A pipe linked directly adds nothing here.
    AddLinkedPipePairs(command_.get(), part, KanshouSetting(), {c.linked}, &pairs);
    EXPECT_EQ(pairs, c.pairs);
  }
}

TEST_F(CheckGroupsTest, PartsLinkedToPipesAreNotReportedAgainstThem) {
  BuildDrawing();
  // T's 2D element is grouped with R1's: T and P1 count as connected.
  db_->AddEntityLink(101, Id("T"));
  db_->AddEntityLink(102, Id("R1"));
  // Elements 101 and 102 are 2D counterparts tied to T and to the run R1. The run then leads to
  // P1, so the pair of T and P1 is dropped, while the other part obstacles keep their hits.
  db_->Links().SetGroupMembers(101, {101, 102});
  EXPECT_EQ(Check(Options({&KS::partObstacles})),
            (std::set<NamePair>{Names("P1", "C"), Names("P1", "OL"), Names("P1", "PS"), Names("P1", "FS")}));
}

TEST_F(CheckGroupsTest, ExclusionPairsWidenToRackRunsWithGrouping) {
  // Variant 85 is one of the cable rack variants, and the shape has two surfaces. The exclusion
  // below names just the first of them.
  const Shape rack = StoreShape({{{0, 0, 0}, {1, 1, 1}}, {{2, 0, 0}, {3, 1, 1}}}, 85, 0, "Rack");
  Index* pipe = NewElement(kPipe, 0);
  const EntityId pipeId = EntityIdOf(*Store(pipe));
  const EntityId r0 = EntityIdOf(*rack.surfaces[0]);
  const EntityId r1 = EntityIdOf(*rack.surfaces[1]);
  Index* record = StoreRecord();
  const ChgidxRecord first{{std::min(r0, pipeId), std::max(r0, pipeId)}};
  // Neither number belongs to a stored entity. The pair must still come through unchanged, with
  // grouping and without it.
  const ChgidxRecord second{{MakeEntityId(1, 1, 1), MakeEntityId(2, 1, 1)}};
  ASSERT_EQ(AddSubrecords(record, kKindChgidx, {&first, &second}), 0);

  KanshouPairSet plain;
  AddExclusionPairs(command_.get(), record, &plain);
  // The whole set is compared, so without grouping the second surface of the rack must not appear.
  EXPECT_EQ(plain, (KanshouPairSet{KanshouKey(r0, pipeId), KanshouKey(MakeEntityId(1, 1, 1), MakeEntityId(2, 1, 1))}));

  // With grouping on, an exclusion of one rack surface is carried over to the others, so the pair
  // of the second surface with the pipe joins the one that was stored.
  command_->m_bGrouping = 1;
  KanshouPairSet widened;
  AddExclusionPairs(command_.get(), record, &widened);
  EXPECT_EQ(widened.count(KanshouKey(r0, pipeId)), 1u);
  EXPECT_EQ(widened.count(KanshouKey(r1, pipeId)), 1u);
  EXPECT_EQ(widened.count(KanshouKey(MakeEntityId(1, 1, 1), MakeEntityId(2, 1, 1))), 1u);
}

TEST_F(CheckGroupsTest, UnderThePipeApplicationPartsOutsideItLeaveTheGroups) {
  BuildDrawing();
  // P1 belongs to the branch B9 whose part code is rejected.
  constexpr int32_t kRejectedPart = 4711;
  SetBuzaiNotPipeVer(kRejectedPart, true);
  Index* b9 = NewElement(kBranch, 0);
  JktypeRecord code{};
  // The first slot of this record holds the part code, unlike the material in the fourth slot that
  // the run tests use.
  code.dat[0] = kRejectedPart;
  ASSERT_EQ(AddSubrecords(b9, kKindJktype, {&code}), 0);
  const EntityId b9Id = EntityIdOf(*Store(b9));
  Index* p1 = nullptr;
  // P1 is already stored, so it is fetched by its number, given the link to B9 and put back into
  // the chain under the same number. The check then finds P1 with its branch.
  ASSERT_EQ(CopyEntityByNumber(Id("P1"), &p1), 0);
  ASSERT_EQ(AddSubrecords(p1, kKindIno, {&b9Id}), 0);
  ASSERT_EQ(AddEntityChain(p1), 0);

  const KanshouSetting setting = Options({&KS::steelObstacles});
  // The same drawing is checked with the ordinary command first. P1 still has its hit there, which
  // shows that the rejected part code matters just under the pipe command.
  EXPECT_EQ(Check(setting), (std::set<NamePair>{Names("P1", "S"), Names("PP2", "S4")}));
  // The command id is given at construction, so a new command replaces the fixture's one. PP2 has
  // no link to the rejected branch and stays in the result.
  command_ = std::make_unique<UCmd_T_Kanshou>(kKanshouPipeCommandId);
  EXPECT_EQ(Check(setting), (std::set<NamePair>{Names("PP2", "S4")}));
}

// ---- Predicates -------------------------------------------------------------------------------

TEST_F(CheckGroupsTest, Predicates) {
  // Cable racks.
  struct Kind {
    int classNo, variant;
    bool rack;
  };
  // Both class and variant have to fit: 59 and 85 count on a surface, while 86 on a surface and 59
  // on a part do not.
  for (const Kind& k :
       {Kind{kSurface, 59, true}, Kind{kSurface, 85, true}, Kind{kSurface, 86, false}, Kind{kPart, 59, false}}) {
    Index* e = NewElement(k.classNo, k.variant);
    EXPECT_EQ(IsCableRack(e), k.rack) << k.classNo << "/" << k.variant;
    // These elements are not put into the store, so the test frees them itself.
    FreeEntity(e);
  }
  EXPECT_FALSE(IsCableRack(nullptr));

  // Sleeve heads: variant 41, or the first kind-1 value 196..199.
  struct Head {
    int variant;
    std::vector<int32_t> values;
    bool sleeve;
  };
  // The values probe both ends of the range, with 195 and 200 just outside it. The list 199, 5
  // passes and 5, 197 does not, because the first value alone decides.
  for (const Head& h : {Head{41, {}, true}, Head{0, {196}, true}, Head{0, {199, 5}, true}, Head{0, {200}, false},
                        Head{0, {195}, false}, Head{0, {5, 197}, false}, Head{0, {}, false}}) {
    Index* e = NewElement(kHead, h.variant);
    for (int32_t v : h.values) ASSERT_EQ(AddSubrecords(e, kKindSheetno, {&v}), 0);
    EXPECT_EQ(IsSleevePart(e), h.sleeve) << h.variant << " " << h.values.size();
    FreeEntity(e);
  }
  EXPECT_FALSE(IsSleevePart(nullptr));

  // Excluded part types.
  for (const auto& [type, excluded] : {std::pair<int, bool>{310, true}, {150, true}, {151, false}, {0, false}}) {
    Index* e = NewElement(kHead, 0);
    TypeRecord rec{};
    rec.dat[0] = type;
    ASSERT_EQ(AddSubrecords(e, kKindType, {&rec}), 0);
    EXPECT_EQ(IsExcludedPartType(e), excluded) << type;
    FreeEntity(e);
  }
  // A head without a type subrecord counts as not excluded, so parts that carry no type stay among
  // the obstacles.
  Index* untyped = NewElement(kHead, 0);
  EXPECT_FALSE(IsExcludedPartType(untyped));
  FreeEntity(untyped);

  // Flexible or round runs: both the round class and the flexible flag.
  for (const auto& [material, flexible] : {std::pair<int, bool>{kFlexMaterial, true},
                                           {kFlagOnlyMaterial, false},
                                           {kClassOnlyMaterial, false},
                                           {1, false}}) {
    // Code 1 is not registered by this fixture and stands for a material without class or flag.
    // The run built after the loop has no material record at all and must give false as well.
    Index* run = NewElement(kRun, 0);
    JktypeRecord rec{};
    rec.dat[3] = material;
    ASSERT_EQ(AddSubrecords(run, kKindJktype, {&rec}), 0);
    EXPECT_EQ(IsFlexibleOrRoundRun(run), flexible) << material;
    FreeEntity(run);
  }
  Index* bare = NewElement(kRun, 0);
  EXPECT_FALSE(IsFlexibleOrRoundRun(bare));
  FreeEntity(bare);
}

TEST_F(CheckGroupsTest, PartHeadNameComesFromTheGroupInShiftJis) {
  // The stored name is EUC-JP and the result is compared as Shift_JIS, so the test covers the
  // conversion as well as the way from a surface to its head.
  const std::string euc = Utf8ToEuc("配管_継手");
  const Shape named = StoreShape({{{0, 0, 0}, {1, 1, 1}}}, 89, 89, euc.c_str());
  const Shape unnamed = StoreShape({{{0, 0, 0}, {1, 1, 1}}}, 89, 89);
  Index* alone = Store(NewElement(kSurface, 89));

  // The string starts with other text, so the first comparison also shows that the function
  // replaces the content rather than adding to it.
  std::string name = "old";
  EXPECT_TRUE(GetPartHeadName(named.surfaces[0], &name));
  EXPECT_EQ(name, Utf8ToSjis("配管_継手"));
  EXPECT_TRUE(GetPartHeadName(named.head, &name));  // the head itself
  EXPECT_EQ(SjisToUtf8(name), "配管_継手");
  // A head without a name still counts as found: the result is true and the string is emptied. An
  // element without any head gives false and leaves the string as it was, so callers can tell the
  // two apart.
  EXPECT_TRUE(GetPartHeadName(unnamed.surfaces[0], &name));
  EXPECT_EQ(name, "");
  name = "kept";
  EXPECT_FALSE(GetPartHeadName(alone, &name));
  EXPECT_EQ(name, "kept");
  EXPECT_FALSE(GetPartHeadName(nullptr, &name));
}

}  // namespace
