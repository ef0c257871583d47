// The services the conversion of older drawings reaches through the
// document's interface, once installed: each reaches the function that
// does the work.
#include "convert/older_drawing_services.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>

#include "document/older_drawing_services.h"
#include "document/view_list.h"
#include "handover/core_tables.h"
#include "parts/older_conveyance.h"
#include "platform/paths.h"
#include "platform/settings.h"
#include "solids/common/fitting_geometry.h"
#include "store/dictionary.h"
#include "store/domain_records.h"
#include "store/index.h"
#include "store/store.h"
#include "tests/convert/convert_test_support.h"
#include "tests/support/temp_folder.h"

namespace {

// Runs each test with the services installed and reached through the document's pointer, as
// callers do. Settings go to a temporary home, which must be set before the folder values are
// written. TearDown takes the services out again, because the pointer is process state.
class OlderDrawingServicesTest : public converttest::ConverterFixture {
 protected:
  void SetUp() override {
    ConverterFixture::SetUp();
    SetSettingsHomeForTest(temp_.path().c_str());
    RegCtrl::SetRegString(6, (temp_.path() + "/sys/").c_str());
    RegCtrl::SetRegString(11, (temp_.path() + "/inst/").c_str());
    InstallOlderDrawingServices();
    services_ = GetOlderDrawingServices();
  }
  void TearDown() override {
    // Entities from Work are owned by the fixture; a test must not free them itself.
    for (Index* e : work_) FreeEntity(e);
    SetOlderDrawingServices(nullptr);
    ConverterFixture::TearDown();
  }
  Index* Work(int32_t classNo, int32_t modeNo = 1) {
    Index* e = AllocEntity();
    // Bit 30 is set and the mode number starts at bit 24, so mode 4 gives 0x44000000. A mode of 64
    // or more would run into bit 30.
    e->flags = 1u << 30 | static_cast<uint32_t>(modeNo) << 24;
    e->classNo = static_cast<uint16_t>(classNo);
    work_.push_back(e);
    return e;
  }

  TempFolder temp_;
  OlderDrawingServices* services_ = nullptr;
  std::vector<Index*> work_;
};

TEST_F(OlderDrawingServicesTest, UsageCodesAreFoldedAndChanged) {
  int32_t usage = 115;
  services_->FoldUsageCode(&usage);
  EXPECT_EQ(usage, 105);

  Index* route = Work(91);
  ZflagRecord zf{};
  zf.dat[zflag_field::kUsage] = 123;
  zf.dat[zflag_field::kServiceCombination] = 5;
  ASSERT_EQ(AddSubrecords(route, kKindZflag, {&zf}), 0);
  ASSERT_EQ(services_->ApplyUsageChange(route), 0);
  // The change is made in the entity's stored record, so zf is read again; the local copy still
  // holds 123.
  ASSERT_EQ(GetSubrecord(route, kKindZflag, 1, &zf), 0);
  EXPECT_EQ(zf.dat[zflag_field::kUsage], 103);
}

TEST_F(OlderDrawingServicesTest, OldDataStepsReachTheConveyanceConversion) {
  auto view = std::make_unique<ViewRecord>();
  std::memset(view.get(), 0, sizeof(ViewRecord));
  char name[] = "PLAN";
  // The view only points at this local array, so it must not be used beyond this test.
  view->name = name;
  view->placement[1].modelNumber = 4;
  view->placement[0].scale = 50;
  Index* mark = Work(80, 4);
  services_->ConvertKind80Numbers(view.get(), mark);
  int32_t mode = 0;
  ASSERT_EQ(GetSubrecord(mark, kKindInt, 1, &mode), 0);
  EXPECT_EQ(mode, 4);

  // The value 4 is already there from the conversion above, so this check depends on that call
  // having run first.
  EXPECT_EQ(services_->AddUniqueInt166(mark, 4), kIntValuePresent);
  // Compares addresses only; the builder is registered but not run here.
  EXPECT_EQ(GetRouteOutlineBuilder(), &BuildRouteOutline);
  int32_t kinds[kArchCheckSlots], counts[kArchCheckSlots];
  EXPECT_EQ(services_->CheckAutoArchitecture(kinds, counts), -1);
}

TEST_F(OlderDrawingServicesTest, LayersFollowTheServiceTable) {
  SetYoutoName(10, "water");
  SetYoutoName(11, "air");
  SetDuctYoutoNumber(11, true);
  Index* work = Work(16);
  // The duct service 11 is added before the pipe service 10, so that the layer order cannot simply
  // follow the order of the records.
  for (const int32_t usage : {11, 10}) {
    ZflagRecord entry{};
    entry.dat[zflag_field::kUsage] = usage;
    ASSERT_EQ(AddSubrecords(work, kKindZflag, {&entry}), 0);
  }
  YoutoTable table;
  table.Initialize(0);
  // Starts at -1 so that the 0 checked below must have been written by the call.
  int32_t overflow = -1;
  ASSERT_EQ(services_->SetSystemByLayer1(work, &table, kFirstSystemLayer, &overflow), 0);
  EXPECT_EQ(overflow, 0);
  ZflagRecord air{}, water{};
  // Records are counted from 1 in the order they were added, so 1 is air and 2 is water.
  ASSERT_EQ(GetSubrecord(work, kKindZflag, 1, &air), 0);
  ASSERT_EQ(GetSubrecord(work, kKindZflag, 2, &water), 0);
  EXPECT_EQ(water.dat[2], 1281);
  EXPECT_EQ(air.dat[2], 1291);  // a duct service after the pipe services
}

}  // namespace
