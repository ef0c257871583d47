// The run builder a route goes to, by the class of its material, the size
// table name, its ktype and its single-line code; the failures that build
// nothing.
#include "solids/routes/route_dispatch.h"

#include <gtest/gtest.h>

#include <string>

#include "handover/material_classes.h"
#include "parts/table_files.h"
#include "platform/settings.h"
#include "solids/layer_reset.h"
#include "store/dictionary.h"
#include "store/domain_records.h"
#include "store/entity_classes.h"
#include "store/status.h"
#include "store/store.h"
#include "tests/parts/drawing_network_support.h"
#include "tests/support/temp_folder.h"

namespace {

using drawingtest::DrawingFixture;

constexpr int kRectDuct = 101;
constexpr int kDuctExtra = 102;
constexpr int kDuctAndFlex = 103;
constexpr int kFlexA = 104;
constexpr int kFlexB = 105;
constexpr int kPlainPipe = 201;
constexpr int kLongName = 202;
constexpr int kShortName = 203;
constexpr int kTablePipe = 204;
// SetUp gives this number neither a class nor a unit, so looking it up ends in kMaterialNotFound.
constexpr int kUnlisted = 299;

class RouteDispatchTest : public DrawingFixture {
 protected:
  void SetUp() override {
    // The solids layer's own state too; the drawing stays current.
    DrawingFixture::SetUp();
    ResetSolidsLayer();
    // Must follow the reset: the fixture's database is made current again here, so the routes each
    // test makes go into it.
    SetCurrentDatabase(&db_);
    SetSettingsHomeForTest(temp_.path().c_str());
    SetMaterialClass(kRectDuct, 3, 0x0100);
    SetMaterialClass(kDuctExtra, 3, 0x8000);
    // Carries a duct bit and a flexible bit together; the table of cases expects the duct bit to
    // win.
    SetMaterialClass(kDuctAndFlex, 3, 0x0200 | 0x2000);
    SetMaterialClass(kFlexA, 3, 0x4000);
    SetMaterialClass(kFlexB, 3, 0x0004);
    // Of the four table names only "non" stands for no table. "none" and "no" show that the whole
    // name is compared, not a prefix: both come back as table names.
    Material(kPlainPipe, "non");
    Material(kLongName, "none");
    Material(kShortName, "no");
    Material(kTablePipe, "upipe0001.tb");
  }

  // Registers a unit whose text3 holds the table name. No class bits are set for these materials,
  // while the duct and flexible ones above get class bits and no unit.
  static void Material(int number, const char* table) {
    KanzaiUnit unit;
    unit.number = number;
    unit.name1 = "pipe";
    unit.text3 = std::string(table);
    SetKanzaiUnit(unit);
  }

  // A route of the material with the single-line code; ktype entries 1
  // and 2 when given.
  Index* Route(int material, int singleLine, const int* ktype = nullptr) {
    Index* route = Make(kClassRoute);
    JktypeRecord jktype{};
    jktype.dat[jktype_field::kMaterial] = material;
    jktype.dat[jktype_field::kSingleLineCode] = singleLine;
    EXPECT_EQ(AddSubrecords(route, kKindJktype, {&jktype}), 0);
    // With a null ktype the route gets no ktype record at all, which differs from a record of
    // zeros: a table material then fails with kStGetSubrecordMissing.
    if (ktype != nullptr) {
      KtypeRecord record{};
      record.dat[0] = ktype[0];
      record.dat[1] = ktype[1];
      EXPECT_EQ(AddSubrecords(route, kKindKtype, {&record}), 0);
    }
    return route;
  }

  TempFolder temp_;
};

TEST_F(RouteDispatchTest, BuilderByMaterialTableNameKtypeAndForm) {
  using B = RouteRunBuilder;
  // For kTablePipe in double-line form, equal negative entries (-1, -1) give the plain pipe run
  // and an empty table name. Unequal (-1, -2) or positive (3, 3) entries keep the table run.
  const int plain[2] = {-1, -1};
  const int mixed[2] = {-1, -2};
  const int positive[2] = {3, 3};
  struct Case {
    const char* name;
    int material;
    int singleLine;
    const int* ktype;
    B builder;
    const char* table;
  };
  // The single-line code moves ducts and pipes to a single-line run but leaves flexible routes
  // alone. It also outranks the ktype: kTablePipe with (-1, -1) is kPipeRun at code 0, yet
  // kSingleLineTableRun with its table name at code 1.
  const Case cases[] = {
      {"rectangular duct", kRectDuct, 0, nullptr, B::kDuctRun, ""},
      {"rectangular duct single-line", kRectDuct, 1, nullptr, B::kSingleLineRun, ""},
      {"duct by bit 0x8000", kDuctExtra, 0, nullptr, B::kDuctRun, ""},
      {"duct and flexible bits", kDuctAndFlex, 0, nullptr, B::kDuctRun, ""},
      {"flexible", kFlexA, 0, nullptr, B::kFlexibleRun, ""},
      {"flexible single-line", kFlexA, 2, nullptr, B::kFlexibleRun, ""},
      {"flexible by bit 4", kFlexB, 1, nullptr, B::kFlexibleRun, ""},
      {"pipe without table", kPlainPipe, 0, nullptr, B::kPipeRun, ""},
      {"pipe without table single-line", kPlainPipe, 1, nullptr, B::kSingleLineRun, ""},
      {"name longer than non", kLongName, 0, positive, B::kTablePipeRun, "none"},
      {"name shorter than non", kShortName, 0, positive, B::kTablePipeRun, "no"},
      {"table, ktype equal negative", kTablePipe, 0, plain, B::kPipeRun, ""},
      {"table, ktype negative unequal", kTablePipe, 0, mixed, B::kTablePipeRun, "upipe0001.tb"},
      {"table, ktype equal positive", kTablePipe, 0, positive, B::kTablePipeRun, "upipe0001.tb"},
      {"table single-line", kTablePipe, 1, plain, B::kSingleLineTableRun, "upipe0001.tb"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RouteRunBuilder builder = RouteRunBuilder::kNone;
    // Starts non-empty so that the cases expecting "" prove the call clears the name when no table
    // applies.
    std::string table = "stale";
    EXPECT_EQ(ChooseRouteRunBuilder(Route(c.material, c.singleLine, c.ktype), &builder, &table), 0);
    EXPECT_EQ(builder, c.builder);
    EXPECT_EQ(table, c.table);
  }
}

TEST_F(RouteDispatchTest, FailuresBuildNothing) {
  Index* noJktype = Make(kClassRoute);
  struct Case {
    const char* name;
    Index* route;
    int32_t status;
  };
  const Case cases[] = {
      {"no jktype", noJktype, kStGetSubrecordMissing},
      {"material not in the table", Route(kUnlisted, 0), kMaterialNotFound},
      {"table material without ktype", Route(kTablePipe, 0), kStGetSubrecordMissing},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Starts at a real builder, so the kNone expected below proves that a failure overwrites the
    // caller's value.
    RouteRunBuilder builder = RouteRunBuilder::kDuctRun;
    std::string table;
    EXPECT_EQ(ChooseRouteRunBuilder(c.route, &builder, &table), c.status);
    EXPECT_EQ(builder, RouteRunBuilder::kNone);
    Index* solids = nullptr;
    // The conversion must pass on the same status as the choice, hand back no solids and leave no
    // kKindBziidx record on the route.
    EXPECT_EQ(ConvertRouteSolid(c.route, nullptr, &solids), c.status);
    EXPECT_EQ(solids, nullptr);
    EXPECT_EQ(CountSubrecords(c.route, kKindBziidx), 0);
  }
}

}  // namespace
