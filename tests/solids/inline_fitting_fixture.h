#pragma once
// A fitting entity in a stored drawing, a filled work record and the
// table files for the tests of the in-line duct fitting builders (damper,
// hagoita, coil and VAV/CAV unit, drum, box and chamber).
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "handover/core_tables.h"
#include "handover/material_classes.h"
#include "parts/entity_helpers.h"
#include "parts/table_files.h"
#include "platform/settings.h"
#include "solids/common/fitting_record.h"
#include "store/entity_classes.h"
#include "tests/parts/drawing_network_support.h"
#include "tests/support/temp_folder.h"

namespace inlinetest {

inline constexpr int32_t kRectMaterial = 101;        // flanged rectangular duct
inline constexpr int32_t kRoundMaterial = 106;       // flanged round duct
inline constexpr int32_t kFlangelessMaterial = 103;  // rectangular, joined without flanges
inline constexpr int32_t kPipeMaterial = 201;        // neither duct class
inline constexpr int32_t kDuctPart = 501;
inline constexpr int32_t kFittingLayer = 7;

inline Point3d P(double x, double y, double z) { return Point3d{x, y, z}; }

inline void ExpectPoint(const double got[3], const Point3d& want, const std::string& what) {
  EXPECT_NEAR(got[0], want.x, 1e-6) << what;
  EXPECT_NEAR(got[1], want.y, 1e-6) << what;
  EXPECT_NEAR(got[2], want.z, 1e-6) << what;
}
inline void ExpectPoint(const Point3d& got, const Point3d& want, const std::string& what) {
  const double a[3] = {got.x, got.y, got.z};
  ExpectPoint(a, want, what);
}

inline int32_t ClassOf(const Index* e) {
  int32_t c = 0;
  EXPECT_EQ(GetEntityClass(e, &c), 0);
  return c;
}

class InlineFittingFixture : public drawingtest::DrawingFixture {
 protected:
  void SetUp() override {
    DrawingFixture::SetUp();
    SetSettingsHomeForTest(temp_.path().c_str());
    RegCtrl::SetRegString(6, (temp_.path() + "/").c_str());
    Make(kClassLine);
    StoreAll();  // new entities need a non-empty store
    fitting_ = Make(kClassBranch);
    ASSERT_EQ(SetEntityLayer(fitting_, kFittingLayer), 0);
    SetMaterialClass(kRectMaterial, 3, 0x100);
    SetMaterialClass(kFlangelessMaterial, 3, 0x100);
    SetMaterialClass(kRoundMaterial, 3, 0x1000);
    SetMaterialClass(kPipeMaterial, 3, 0x1);
    SetMaterialClass(kDuctPart, 0, 0x100);
    // Rectangular flanges: 30 up to 450, 40 up to 750, 50 up to 1500;
    // round 25.
    SetIniDouble("DChaba1", 30);
    SetIniDouble("DChaba2", 40);
    SetIniDouble("DChaba3", 50);
    SetIniDouble("DCenhabat1", 25);
    SetSource(kDuctPart, kRectMaterial, 0, 0);
  }
  void TearDown() override {
    FreeEntityChain(out_);
    out_ = nullptr;
    DrawingFixture::TearDown();
  }

  void SetSource(int32_t part, int32_t material, int32_t seriesFlag, int32_t usage) {
    JktypeRecord jk{};
    jk.dat[jktype_field::kPartCode] = part;
    jk.dat[jktype_field::kMaterial] = material;
    ZflagRecord z{};
    z.dat[zflag_field::kFlangeSeries] = seriesFlag;
    z.dat[zflag_field::kUsage] = usage;
    ASSERT_EQ(SetSubrecords(fitting_, kKindJktype, {&jk}), 0);
    ASSERT_EQ(SetSubrecords(fitting_, kKindZflag, {&z}), 0);
  }

  // A route record along the x axis at the origin: the main route (slot 0)
  // comes from -x and starts at the fitting, any other slot leaves towards
  // +x and ends there. Width line along -y, height line along +z.
  RouteRecord& SetRoute(int slot, int32_t material, double w, double h, double at = 0.0) {
    RouteRecord& r = work_.routes[slot];
    r.routeId = 1000 + slot;
    r.material = material;
    r.size1 = r.portWidth = w;
    r.size2 = r.portHeight = h;
    if (slot == kMainRouteSlot) {
      r.centreLine[0] = r.line2[0] = P(at, 0, 0);
      r.centreLine[1] = r.line2[1] = P(at - 1000, 0, 0);
    } else {
      r.centreLine[0] = r.line2[0] = P(at + 1000, 0, 0);
      r.centreLine[1] = r.line2[1] = P(at, 0, 0);
    }
    r.direction = P(1, 0, 0);
    r.widthLine.direction = P(0, -1, 0);
    r.heightLine.direction = P(0, 0, 1);
    r.refAxis = r.ownAxis = P(0, -1, 0);
    return r;
  }

  std::vector<Index*> Chain() const {
    std::vector<Index*> all;
    for (Index* e = out_; e != nullptr; e = e->next) all.push_back(e);
    return all;
  }
  std::vector<int32_t> Classes() const {
    std::vector<int32_t> all;
    for (Index* e = out_; e != nullptr; e = e->next) all.push_back(ClassOf(e));
    return all;
  }
  static std::string TextOf(Index* label) {
    void* text = nullptr;
    EXPECT_EQ(GetSubrecordData(label, kKindName, 1, &text), 0);
    return text != nullptr ? std::string(static_cast<const char*>(text)) : std::string();
  }
  static PLine LineOf(Index* e, int32_t n = 1) {
    PLine line{};
    EXPECT_EQ(GetSubrecord(e, kKindPline, n, &line), 0);
    return line;
  }

  // "ucommand.nm" with the given lines; every other line up to the last
  // one given is "m".
  void WriteMessages(const std::map<int, std::string>& lines) {
    std::string all;
    const int last = lines.empty() ? 0 : lines.rbegin()->first;
    for (int n = 1; n <= last; ++n) {
      const auto it = lines.find(n);
      all += (it != lines.end() ? it->second : std::string("m")) + "\n";
    }
    WriteWholeFile(temp_.File("ucommand.nm"), all);
  }

  Index* fitting_ = nullptr;
  FittingWorkRecord work_{};
  Index* out_ = nullptr;
  TempFolder temp_;
};

}  // namespace inlinetest
