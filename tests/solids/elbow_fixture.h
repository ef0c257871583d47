#pragma once
// The fixture of the elbow tests (rectangular, split and silencer elbows
// and guide vanes): a branch node fitting on layer 7 with a rectangular
// duct material, flange widths 30 (sides up to 450) and 40 (up to 750),
// and work records of right-angled elbows in plan: the main route comes
// along +x to the corner at the origin, the branch leaves along +y. Widths
// lie in plan, heights along z.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "geometry/vector.h"
#include "handover/core_tables.h"
#include "handover/material_classes.h"
#include "parts/table_files.h"
#include "platform/settings.h"
#include "solids/common/fitting_record.h"
#include "store/dictionary.h"
#include "store/domain_records.h"
#include "store/entity_classes.h"
#include "store/primitives.h"
#include "store/store.h"
#include "tests/parts/drawing_network_support.h"
#include "tests/support/temp_folder.h"

namespace elbowtest {

constexpr int32_t kRectMaterial = 101;
constexpr int32_t kRoundMaterial = 106;
constexpr int32_t kFlangelessMaterial = 103;
constexpr uint32_t kJointFaceBit = 1u << 30;

inline Point3d P(double x, double y, double z) { return Point3d{x, y, z}; }

inline void ExpectAt(const double got[3], const Point3d& want, const std::string& what, double tol = 1e-6) {
  EXPECT_NEAR(got[0], want.x, tol) << what;
  EXPECT_NEAR(got[1], want.y, tol) << what;
  EXPECT_NEAR(got[2], want.z, tol) << what;
}

inline bool IsJointFace(const SRectangle& face) { return face.head.atr == 125 && (face.head.sur & kJointFaceBit) != 0; }

inline int32_t ClassOf(const Index* e) {
  int32_t classNo = 0;
  EXPECT_EQ(GetEntityClass(e, &classNo), 0);
  return classNo;
}

template <typename Record>
std::vector<Record> Records(const Index* e, int32_t kind) {
  std::vector<Record> out(CountSubrecords(e, kind));
  for (size_t n = 0; n < out.size(); ++n) {
    EXPECT_EQ(GetSubrecord(e, kind, static_cast<int32_t>(n + 1), &out[n]), 0);
  }
  return out;
}

class ElbowFixture : public drawingtest::DrawingFixture {
 protected:
  void SetUp() override {
    DrawingFixture::SetUp();
    SetSettingsHomeForTest(temp_.path().c_str());
    RegCtrl::SetRegString(6, (temp_.path() + "/").c_str());
    SetIniDouble("DChaba1", 30);
    SetIniDouble("DChaba2", 40);
    SetMaterialClass(kRectMaterial, 3, 0x100);
    SetMaterialClass(kRoundMaterial, 3, 0x1000);
    SetMaterialClass(kFlangelessMaterial, 3, 0x100);
    Make(kClassLine);
    StoreAll();  // new entities need a non-empty store
    fitting_ = Make(kClassBranch);
    ASSERT_EQ(SetEntityLayer(fitting_, 7), 0);
    SetFittingMaterial(kRectMaterial);
  }
  void TearDown() override {
    FreeEntityChain(out_);
    out_ = nullptr;
    DrawingFixture::TearDown();
  }

  void SetFittingMaterial(int32_t material) {
    JktypeRecord jktype{};
    jktype.dat[jktype_field::kMaterial] = material;
    ASSERT_EQ(SetSubrecords(fitting_, kKindJktype, {&jktype}), 0);
  }

  // The main route: along +x, its axis ending at the corner at the origin.
  void SetMain(double width, double height) {
    RouteRecord& r = work_.routes[kMainRouteSlot];
    r.routeId = 1001;
    r.material = kRectMaterial;
    r.size1 = r.portWidth = width;
    r.size2 = r.portHeight = height;
    r.centreLine[0] = r.line2[0] = P(0, 0, 0);
    r.centreLine[1] = r.line2[1] = P(-3000, 0, 0);
    r.direction = P(1, 0, 0);
    r.widthLine.direction = P(0, 1, 0);
    r.heightLine.direction = P(0, 0, 1);
  }

  // A branch route in `slot` leaving `offset` along `dir` (a unit vector
  // in plan). Its cross axes point to the inner side of the turn: at the
  // inlet +y for a turn to the left, -y to the right; at the outlet the
  // matching normal of `dir`.
  void SetBranch(int slot, double width, double height, const Point3d& dir, const Point3d& offset = P(0, 0, 0)) {
    RouteRecord& r = work_.routes[slot];
    r.routeId = 1002 + slot;
    r.material = kRectMaterial;
    r.size1 = r.portWidth = width;
    r.size2 = r.portHeight = height;
    r.centreLine[0] = r.line2[0] = P(offset.x + 3000 * dir.x, offset.y + 3000 * dir.y, offset.z);
    r.centreLine[1] = r.line2[1] = offset;
    r.direction = dir;
    r.widthLine.direction = P(-dir.y, dir.x, 0);
    r.heightLine.direction = P(0, 0, 1);
    const double side = dir.y >= 0.0 ? 1.0 : -1.0;
    r.refAxis = P(0, side, 0);
    r.ownAxis = P(-side * dir.y, side * dir.x, 0);
  }

  // The right-angled elbow of most tests: main W0 x H0, branch W2 x H2 to +y.
  void SetRightAngle(double w0, double h0, double w2, double h2) {
    SetMain(w0, h0);
    SetBranch(kBranchRouteSlot, w2, h2, P(0, 1, 0));
  }

  std::vector<Index*> Chain() const {
    std::vector<Index*> all;
    for (Index* e = out_; e != nullptr; e = e->next) all.push_back(e);
    return all;
  }
  Index* Duct() const {
    for (Index* e = out_; e != nullptr; e = e->next) {
      if (ClassOf(e) == kClassDuct) return e;
    }
    return nullptr;
  }
  // The last `srectangle2` of the entity: the bend body.
  static SRectangle2 LastBody(const Index* e) {
    SRectangle2 body{};
    EXPECT_EQ(GetSubrecord(e, kKindSrectangle2, CountSubrecords(e, kKindSrectangle2), &body), 0);
    return body;
  }
  static std::string NameText(const Index* e) {
    void* text = nullptr;
    EXPECT_EQ(GetSubrecordData(const_cast<Index*>(e), kKindName, 1, &text), 0);
    return text != nullptr ? std::string(static_cast<const char*>(text)) : std::string();
  }
  // A port line's two ends and sizes.
  static void ExpectPortLine(const Index* line, const Point3d& from, const Point3d& to, double w, double h,
                             const std::string& what) {
    EXPECT_EQ(ClassOf(line), kClassLine) << what;
    PLine l{};
    JsizeRecord sizes{};
    ASSERT_EQ(GetSubrecord(line, kKindPline, 1, &l), 0) << what;
    ASSERT_EQ(GetSubrecord(line, kKindJsize, 1, &sizes), 0) << what;
    ExpectAt(l.s, from, what + " start");
    ExpectAt(l.e, to, what + " end");
    EXPECT_DOUBLE_EQ(sizes.size1, w) << what;
    EXPECT_DOUBLE_EQ(sizes.size2, h) << what;
  }

  Index* fitting_ = nullptr;
  FittingWorkRecord work_{};
  Index* out_ = nullptr;
  TempFolder temp_;
};

}  // namespace elbowtest
