// Hand-over of fittings and routes to the solid builders: a flange stop
// built end to end through the fitting framework (solids, finishing, the
// record written back, the links), the failures that drop the fitting's
// duct record and the missing builder that keeps it, and the route walk
// with its progress, ESC and the stamps on the routes' solids.
#include <gtest/gtest.h>

#include <cstdlib>
#include <set>
#include <string>
#include <vector>

#include "convert/open_vamo2d.h"
#include "convert/route_builder.h"
#include "convert/route_edits.h"
#include "convert_arch_elec/entity_kind.h"
#include "handover/core_tables.h"
#include "handover/material_classes.h"
#include "parts/material_classes.h"
#include "parts/table_files.h"
#include "platform/messages.h"
#include "platform/settings.h"
#include "solids/common/fitting_record.h"
#include "solids/fittings/damper.h"
#include "store/dictionary.h"
#include "store/domain_records.h"
#include "store/entity_classes.h"
#include "store/primitives.h"
#include "store/store.h"
#include "store/value_records.h"
#include "tests/convert/convert_test_support.h"
#include "tests/support/temp_folder.h"

namespace {

constexpr int kSolidHandoverRectMaterial = 101;
constexpr int kFlexMaterial = 120;
constexpr int kPipeMaterial = 201;  // no pipe size table
constexpr int kSolidHandoverUnlistedMaterial = 299;
constexpr int kSolidHandoverRectPart = 501;
constexpr int kFlangeStopType = 1012;
constexpr int kDamperType = 1004;
constexpr uint32_t kSystemNo = 42;

Point3d SolidHandoverP(double x, double y, double z) { return Point3d{x, y, z}; }

class SolidHandoverTest : public converttest::ConverterFixture {
 protected:
  void SetUp() override {
    ConverterFixture::SetUp();
    SetSettingsHomeForTest(temp_.path().c_str());
    SetIniDouble("DChaba2", 40);  // flange width of larger sides up to 750
    SetMaterialClass(kSolidHandoverRectMaterial, 3, 0xF00);
    SetMaterialClass(kFlexMaterial, 3, 0x2000);
    SetMaterialClass(kSolidHandoverRectPart, 0, 0xF00);
    SetKanzaiFlags(kSolidHandoverRectMaterial, kKanzaiDuctKaku);
    SetDuctTypeKind(kFlangeStopType, 12);
    SetDuctTypeKind(kDamperType, 4);
  }
  void TearDown() override {
    FreeEntityChain(out_);
    FreeEntityChain(routes_);
    for (Index* e : loose_) FreeEntity(e);
    ConverterFixture::TearDown();
  }

  // A numbered entity outside the store (mode 1, mode number 1, layer 3).
  Index* Make(int classNo, int layer = 3) {
    Index* e = AllocEntity();
    e->flags = 1u << 30 | 1u << 24;
    e->layer = layer;
    e->classNo = static_cast<uint16_t>(classNo);
    EXPECT_EQ(AssignEntityNumbers(e), 0);
    return e;
  }

  static void AddLine(Index* e, const Point3d& s, const Point3d& t) {
    PLine line{};
    line.s[0] = s.x, line.s[1] = s.y, line.s[2] = s.z;
    line.e[0] = t.x, line.e[1] = t.y, line.e[2] = t.z;
    ASSERT_EQ(AddSubrecords(e, kKindPline, {&line}), 0);
  }

  // A 600 x 400 duct run starting at the fitting (origin) towards -x; its
  // axis line lies 200 above the drawn line, its cross lines at the
  // fitting end. In the route chain.
  Index* Route(const Index* fitting, int material = kSolidHandoverRectMaterial) {
    Index* route = Make(kClassRoute);
    ZflagRecord zflag{};
    EXPECT_EQ(AddSubrecords(route, kKindZflag, {&zflag}), 0);
    JktypeRecord jktype{};
    jktype.dat[3] = material;
    EXPECT_EQ(AddSubrecords(route, kKindJktype, {&jktype}), 0);
    KsizehiRecord sizes{};
    sizes.ksize[0] = 600;
    sizes.ksize[1] = 400;
    EXPECT_EQ(AddSubrecords(route, kKindKsizehi, {&sizes}), 0);
    AddLine(route, SolidHandoverP(0, 0, 0), SolidHandoverP(-1000, 0, 0));
    AddLine(route, SolidHandoverP(0, 0, 200), SolidHandoverP(-1000, 0, 200));
    AddLine(route, SolidHandoverP(0, 300, 200), SolidHandoverP(0, -300, 200));
    AddLine(route, SolidHandoverP(0, 0, 400), SolidHandoverP(0, 0, 0));
    BidxRecord bidx{};
    bidx.ino[2] = EntityIdOf(*fitting);
    EXPECT_EQ(AddSubrecords(route, kKindBidx, {&bidx}), 0);
    LinkEntityChain(&routes_, route);
    return route;
  }

  // A fitting node of the duct type with a rectangular part, system number
  // 42, a stale position record and a second `zflag` (display overrides
  // off, value 5 set).
  Index* Fitting(int ductType, double value1 = 0.0) {
    Index* fitting = Make(kClassBranch);
    loose_.push_back(fitting);
    fitting->layerHigh = kSystemNo;
    DuctRecord duct{};
    duct.type = ductType;
    duct.para[0] = value1;
    duct.para[4] = 77;
    EXPECT_EQ(AddSubrecords(fitting, kKindDuct, {&duct}), 0);
    JktypeRecord jktype{};
    jktype.dat[0] = kSolidHandoverRectPart;
    jktype.dat[3] = kSolidHandoverRectMaterial;
    EXPECT_EQ(AddSubrecords(fitting, kKindJktype, {&jktype}), 0);
    ZflagRecord first{};
    ZflagRecord second{};
    for (int32_t& v : second.dat) v = -1;
    second.dat[4] = 9;
    EXPECT_EQ(AddSubrecords(fitting, kKindZflag, {&first, &second}), 0);
    const Loc2Record stale{};
    EXPECT_EQ(AddSubrecords(fitting, kKindLoc2, {&stale}), 0);
    return fitting;
  }

  static void LinkMain(Index* fitting, const Index* route) {
    MkanRecord link{};
    link.kanidx = EntityIdOf(*route);
    ASSERT_EQ(AddSubrecords(fitting, kKindMkan, {&link}), 0);
  }

  Index* routes_ = nullptr;
  Index* out_ = nullptr;
  std::vector<Index*> loose_;
  TempFolder temp_;
};

// ---- Fittings -------------------------------------------------------------------------------------

TEST_F(SolidHandoverTest, FlangeStopIsBuiltFinishedAndWrittenBack) {
  Index* fitting = Fitting(kFlangeStopType);
  Index* route = Route(fitting);
  LinkMain(fitting, route);

  ASSERT_EQ(converter_.Routes().ConvertFittingSolids(fitting, &routes_, &out_), 0);
  ASSERT_NE(out_, nullptr);
  ASSERT_EQ(out_->next, nullptr);

  // The end plate: 600 x 400 plus a flange of 40 on every side, centred
  // half a flange width beyond the fitting point on the duct axis.
  EXPECT_EQ(out_->classNo, kClassDuct);
  SRectangle plate{};
  ASSERT_EQ(GetSubrecord(out_, kKindSrectangle, 1, &plate), 0);
  EXPECT_NEAR(plate.o[0], 20, 1e-9);
  EXPECT_NEAR(plate.o[1], 0, 1e-9);
  EXPECT_NEAR(plate.o[2], 200, 1e-9);
  EXPECT_DOUBLE_EQ(plate.r[0], 680);
  EXPECT_DOUBLE_EQ(plate.r[1], 480);

  // Finished: the fitting's system number, linked back to the fitting.
  EXPECT_EQ(out_->layerHigh, kSystemNo);
  uint64_t ino = 0;
  ASSERT_EQ(GetSubrecord(out_, kKindIno, 1, &ino), 0);
  EXPECT_EQ(ino, EntityIdOf(*fitting));

  // Written back: the body's number, the values as they were.
  DuctRecord duct{};
  ASSERT_EQ(CountSubrecords(fitting, kKindDuct), 1);
  ASSERT_EQ(GetSubrecord(fitting, kKindDuct, 1, &duct), 0);
  EXPECT_EQ(duct.bziidx, EntityIdOf(*out_));
  EXPECT_EQ(duct.type, kFlangeStopType);
  EXPECT_EQ(duct.para[4], 77);

  // The fitting itself: stale positions gone, value 5 of its second zflag
  // cleared, the variant of a rectangular branch node.
  EXPECT_EQ(CountSubrecords(fitting, kKindLoc2), 0);
  ZflagRecord second{};
  ASSERT_EQ(GetSubrecord(fitting, kKindZflag, 2, &second), 0);
  EXPECT_EQ(second.dat[4], -1);
  EXPECT_EQ(fitting->variant, 7);

  // The route is left where it was, still in the route chain.
  EXPECT_EQ(routes_, route);
}

TEST_F(SolidHandoverTest, FlangeStopFlangeFromTheStoredValue) {
  Index* fitting = Fitting(kFlangeStopType, 1.0);
  LinkMain(fitting, Route(fitting));
  ASSERT_EQ(converter_.Routes().ConvertFittingSolids(fitting, &routes_, &out_), 0);
  ASSERT_NE(out_, nullptr);
  // A collar of the flange width and the flange face at the fitting point.
  SRectangle2 collar{};
  ASSERT_EQ(GetSubrecord(out_, kKindSrectangle2, 1, &collar), 0);
  EXPECT_NEAR(collar.s[0].o[0], 0, 1e-9);
  EXPECT_NEAR(collar.s[1].o[0], 40, 1e-9);
  EXPECT_NEAR(collar.s[1].o[2], 200, 1e-9);
}

TEST_F(SolidHandoverTest, FailedFittingsLoseTheirDuctRecordAndKeepNothing) {
  struct Case {
    const char* name;
    bool withRoute;
    int material;
    int32_t status;
  };
  const Case cases[] = {
      {"no route at all", false, kSolidHandoverRectMaterial, kFittingRoutesPattern},
      {"only a flexible route", true, kFlexMaterial, RouteBuilder::kFittingAllRoutesFlexible},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Index* fitting = Fitting(kFlangeStopType);
    if (c.withRoute) LinkMain(fitting, Route(fitting, c.material));
    out_ = reinterpret_cast<Index*>(fitting);  // cleared before anything else
    EXPECT_EQ(converter_.Routes().ConvertFittingSolids(fitting, &routes_, &out_), c.status);
    EXPECT_EQ(out_, nullptr);
    EXPECT_EQ(CountSubrecords(fitting, kKindDuct), 0);
  }

  // A fitting without its part record cannot be checked.
  Index* bare = Fitting(kFlangeStopType);
  ASSERT_EQ(DeleteSubrecordsOfKind(bare, kKindJktype), 0);
  LinkMain(bare, Route(bare));
  EXPECT_NE(converter_.Routes().ConvertFittingSolids(bare, &routes_, &out_), 0);
  EXPECT_EQ(out_, nullptr);
  EXPECT_EQ(converter_.Routes().ConvertFittingSolids(bare, &routes_, nullptr), kFittingBadArgument);
}

// A round-duct part is built only with a duct type round ducts allow; the
// family's list is not shipped, and without one no type is refused.
TEST_F(SolidHandoverTest, RoundDuctPartsTakeOnlyTheTypesRoundDuctsAllow) {
  constexpr int kRoundPart = 502;
  constexpr int kOtherType = 1013;
  SetMaterialClass(kRoundPart, 0, 0x8000);
  struct Case {
    const char* name;
    int part;
    int registered;  // a type of the group; 0: no list
    int32_t status;
  } cases[] = {
      {"type outside the list", kRoundPart, kOtherType, RouteBuilder::kFittingRoundPartNotAllowed},
      {"type in the list", kRoundPart, kFlangeStopType, 0},
      {"no list", kRoundPart, 0, 0},
      {"rectangular part", kSolidHandoverRectPart, kOtherType, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SetDuctBuzaiTypeMaruductOk(kOtherType, false);
    SetDuctBuzaiTypeMaruductOk(kFlangeStopType, false);
    if (c.registered != 0) SetDuctBuzaiTypeMaruductOk(c.registered, true);
    Index* fitting = Fitting(kFlangeStopType);
    JktypeRecord jktype{};
    ASSERT_EQ(GetSubrecord(fitting, kKindJktype, 1, &jktype), 0);
    jktype.dat[jktype_field::kPartCode] = c.part;
    ASSERT_EQ(ReplaceSubrecord(fitting, kKindJktype, 1, &jktype), 0);
    LinkMain(fitting, Route(fitting));
    EXPECT_EQ(converter_.Routes().ConvertFittingSolids(fitting, &routes_, &out_), c.status);
    EXPECT_EQ(out_ != nullptr, c.status == 0);
    EXPECT_EQ(CountSubrecords(fitting, kKindDuct), c.status == 0 ? 1 : 0);
    FreeEntityChain(out_);
    out_ = nullptr;
  }
}

TEST_F(SolidHandoverTest, AFittingItsBuilderRefusesKeepsItsRecord) {
  // A damper handed over without its orientation parameter cannot be built.
  Index* fitting = Fitting(kDamperType, 300);
  LinkMain(fitting, Route(fitting));
  EXPECT_EQ(converter_.Routes().ConvertFittingSolids(fitting, &routes_, &out_), kDamperBadOrientation);
  EXPECT_EQ(out_, nullptr);
  DuctRecord duct{};
  ASSERT_EQ(GetSubrecord(fitting, kKindDuct, 1, &duct), 0);
  EXPECT_EQ(duct.type, kDamperType);
  EXPECT_EQ(duct.para[0], 300);
  EXPECT_EQ(duct.bziidx, 0u);
}

// ---- Routes ---------------------------------------------------------------------------------------

TEST_F(SolidHandoverTest, RoutesWithoutTheirBuilderStayAsTheyAreWithProgress) {
  Index* fitting = Fitting(kFlangeStopType);
  // A material the material table does not list: no builder takes it.
  Index* a = Route(fitting, kSolidHandoverUnlistedMaterial);
  Index* line = Make(kClassLine);  // not a route: not counted
  LinkEntityChain(&routes_, line);
  Index* b = Route(fitting, kSolidHandoverUnlistedMaterial);
  // Route a came from the 2D element 5001; b is linked to none.
  db_.AddEntityLink(5001, EntityIdOf(*a));
  Index* fittings = nullptr;
  Index* discard = nullptr;
  int position = 10;

  SBarStartProgress(0, 100, 1);
  EXPECT_EQ(converter_.Routes().ConvertRouteSolids(&routes_, &fittings, &discard, &out_, &position, 5),
            RouteBuilder::kRouteSolidNotBuilt);
  SBarEndProgress();
  EXPECT_EQ(position, 20);
  // Each route left without its solid is counted, its element noted and
  // a log line names the element and the builder's status.
  EXPECT_EQ(converter_.Context().m_failedRouteSolids, 2);
  EXPECT_EQ(converter_.Context().m_failedRouteElements, (std::set<uint64_t>{0, 5001}));
  ASSERT_EQ(converter_.Context().m_logList.size(), 2u);
  EXPECT_EQ(converter_.Context().m_logList[0].rfind("5001,,", 0), 0u) << converter_.Context().m_logList[0];
  const std::string& logLine = converter_.Context().m_logList[0];
  EXPECT_NE(std::atoi(logLine.c_str() + logLine.rfind(',') + 1), 0) << "the builder's status: " << logLine;
  EXPECT_EQ(converter_.Context().m_logList[1].rfind("0,,", 0), 0u) << converter_.Context().m_logList[1];
  EXPECT_FALSE(converter_.Context().m_cancelled);
  EXPECT_EQ(out_, nullptr);
  EXPECT_EQ(discard, nullptr);
  // Every entity kept, in order.
  ASSERT_EQ(routes_, b);
  ASSERT_EQ(b->next, line);
  ASSERT_EQ(line->next, a);
  EXPECT_EQ(a->next, nullptr);
  EXPECT_EQ(CountSubrecords(a, kKindPline), 4);

  // ESC at the first route stops the walk.
  messages_->EscAtProgressStep(1);
  SBarStartProgress(0, 100, 1);
  position = 0;
  converter_.Routes().ConvertRouteSolids(&routes_, &fittings, &discard, &out_, &position, 5);
  SBarEndProgress();
  EXPECT_TRUE(converter_.Context().m_cancelled);
  EXPECT_EQ(position, 5);

  // No routes: nothing left without solids.
  Index* none = nullptr;
  EXPECT_EQ(converter_.Routes().ConvertRouteSolids(&none, &fittings, &discard, &out_, nullptr, 5), 0);
}

TEST_F(SolidHandoverTest, PipeRouteIsBuiltBetweenItsFittings) {
  SetMaterialClass(kPipeMaterial, 3, 0x0002);
  KanzaiUnit unit;
  unit.number = kPipeMaterial;
  unit.name1 = "SGP";
  unit.text3 = "non";
  SetKanzaiUnit(unit);
  SetIniDouble("Jointcal0", 1);

  // Fittings at x = 0 and 1000, each with its port line ending 100 inside.
  Index* fittings = nullptr;
  Index* ports[2] = {};
  Index* nodes[2] = {};
  for (int i = 0; i < 2; ++i) {
    nodes[i] = Make(kClassBranch);
    nodes[i]->spare = 6;  // the sheet the solids take from the first
    PPoint point{};
    point.p[0] = i * 1000.0;
    ASSERT_EQ(AddSubrecords(nodes[i], kKindPpoint, {&point}), 0);
    ports[i] = Make(kClassLine);
    AddLine(ports[i], SolidHandoverP(i * 1000.0, 0, 0), SolidHandoverP(i == 0 ? 100 : 900, 0, 0));
    LinkEntityChain(&out_, ports[i]);
  }
  Index* route = Make(kClassRoute);
  route->layerHigh = kSystemNo;
  ZflagRecord zflag{};
  ASSERT_EQ(AddSubrecords(route, kKindZflag, {&zflag}), 0);
  JktypeRecord jktype{};
  jktype.dat[3] = kPipeMaterial;
  ASSERT_EQ(AddSubrecords(route, kKindJktype, {&jktype}), 0);
  KsizehiRecord sizes{};
  sizes.ksize[0] = 50;
  sizes.ksize[1] = 60.5;
  ASSERT_EQ(AddSubrecords(route, kKindKsizehi, {&sizes}), 0);
  AddLine(route, SolidHandoverP(0, 0, 0), SolidHandoverP(1000, 0, 0));
  BidxRecord bidx{};
  bidx.ino[2] = EntityIdOf(*nodes[0]);
  bidx.ino[3] = EntityIdOf(*nodes[1]);
  ASSERT_EQ(AddSubrecords(route, kKindBidx, {&bidx}), 0);
  ASSERT_EQ(SetEntityKind(route, "pipe run", "P-1", 2), 0);
  LinkEntityChain(&routes_, route);
  for (int i = 0; i < 2; ++i) {
    MkanRecord link{};
    link.kanidx = EntityIdOf(*route);
    for (uint64_t& id : link.shinidx) id = EntityIdOf(*ports[i]);
    ASSERT_EQ(AddSubrecords(nodes[i], i == 0 ? kKindMkan : kKindEkan, {&link}), 0);
  }
  LinkEntityChain(&fittings, nodes[1]);
  LinkEntityChain(&fittings, nodes[0]);

  Index* discard = nullptr;
  EXPECT_EQ(converter_.Routes().ConvertRouteSolids(&routes_, &fittings, &discard, &out_, nullptr, 5), 0);
  // The cylinder and the centre line in front of the port lines, stamped.
  ASSERT_NE(out_, nullptr);
  Index* pipe = out_;
  EXPECT_EQ(pipe->classNo, kClassPipe);
  SCircle2 body{};
  ASSERT_EQ(GetSubrecord(pipe, kKindScircle2, 1, &body), 0);
  EXPECT_NEAR(body.s[0].o[0], 100, 1e-9);
  EXPECT_NEAR(body.s[1].o[0], 900, 1e-9);
  EXPECT_DOUBLE_EQ(body.s[0].r[0], 60.5 / 2);
  ASSERT_NE(pipe->next, nullptr);
  EXPECT_EQ(pipe->next->variant, kVariantPipeCentreLine);  // the centre line
  EXPECT_EQ(pipe->next->next, ports[1]);
  for (Index* e : {pipe, pipe->next}) {
    EXPECT_EQ(e->spare, 6);
    EXPECT_EQ(e->layerHigh, kSystemNo);
  }
  std::string name;
  EXPECT_TRUE(GetEntityKind(pipe, 2, &name, nullptr, nullptr));
  EXPECT_EQ(name, "pipe run");
  uint64_t first = 0;
  ASSERT_EQ(GetSubrecord(route, kKindBziidx, 1, &first), 0);
  EXPECT_EQ(first, EntityIdOf(*pipe));
  FreeEntityChain(fittings);
}

TEST_F(SolidHandoverTest, RouteSolidsTakeTheSheetAndTheRoutesKind) {
  Index* route = Make(kClassRoute, 3);
  loose_.push_back(route);
  ASSERT_EQ(SetEntityKind(route, "duct run", "D-1", 2), 0);
  Index* sheetSource = Make(kClassBranch);
  loose_.push_back(sheetSource);
  sheetSource->spare = 4;

  struct Case {
    const char* name;
    int classNo;
    int layer;
    bool ownKind;
    bool takesKind;
  };
  const Case cases[] = {
      {"pipe body", kClassPipe, 3, false, true},     {"duct body", kClassDuct, 3, false, true},
      {"part head", kClassPartHead, 3, false, true}, {"line", kClassLine, 3, false, false},
      {"other layer", kClassDuct, 5, false, false},  {"own kind", kClassDuct, 3, true, false},
  };
  Index* beyond = Make(kClassDuct, 3);  // built before: not stamped
  LinkEntityChain(&out_, beyond);
  std::vector<Index*> made;
  for (const Case& c : cases) {
    Index* e = Make(c.classNo, c.layer);
    if (c.ownKind) {
      ASSERT_EQ(SetEntityKind(e, "own", "O", 3), 0);
    }
    LinkEntityChain(&out_, e);
    made.push_back(e);
  }
  StampRouteSolids(route, sheetSource, out_, beyond);
  for (size_t i = 0; i < made.size(); ++i) {
    SCOPED_TRACE(cases[i].name);
    EXPECT_EQ(made[i]->spare, 4);
    std::string name;
    const bool routeKind = GetEntityKind(made[i], 2, &name, nullptr, nullptr) && name == "duct run";
    EXPECT_EQ(routeKind, cases[i].takesKind);
  }
  EXPECT_EQ(beyond->spare, 0);
  EXPECT_FALSE(GetEntityKind(beyond, 2, nullptr, nullptr, nullptr));
}

}  // namespace

// A stored fitting code means the same in a later run: the duct type of a
// flange stop made by the conversion decodes without any registration, so
// the fitting is built rather than refused and stripped of its record.
TEST_F(SolidHandoverTest, StoredCodesDecodeInALaterRun) {
  const int flangeStop = MakeDuctType(2, 12, 0);
  ResetCoreTables();  // as in a new process: no duct type registered
  SetMaterialClass(kSolidHandoverRectMaterial, 3, 0xF00);
  SetMaterialClass(kSolidHandoverRectPart, 0, 0xF00);
  SetKanzaiFlags(kSolidHandoverRectMaterial, kKanzaiDuctKaku);
  EXPECT_EQ(GetDuctType_Kind(flangeStop), 12);
  EXPECT_EQ(GetDuctType_JointType(flangeStop), 2);
  EXPECT_EQ(GetDuctType_SubType(flangeStop), 0);

  Index* fitting = Fitting(flangeStop, 1.0);
  LinkMain(fitting, Route(fitting));
  ASSERT_EQ(converter_.Routes().ConvertFittingSolids(fitting, &routes_, &out_), 0);
  ASSERT_NE(out_, nullptr);
  DuctRecord duct{};
  ASSERT_EQ(GetSubrecord(fitting, kKindDuct, 1, &duct), 0);
  EXPECT_EQ(duct.type, flangeStop);
}
