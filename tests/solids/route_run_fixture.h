#pragma once
// A drawing for the tests of the flexible, table-cut and single-line run
// builders: fittings (class 92) in a fitting chain, port lines in the solid
// chain, and routes (class 91) in a route chain of their own, each freed by
// the fixture.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "handover/material_classes.h"
#include "parts/entity_helpers.h"
#include "parts/system_numbers.h"
#include "platform/recording_messages.h"
#include "platform/settings.h"
#include "solids/layer_reset.h"
#include "store/dictionary.h"
#include "store/domain_records.h"
#include "store/entity_classes.h"
#include "store/primitives.h"
#include "store/search.h"
#include "store/store.h"
#include "store/value_records.h"
#include "tests/parts/drawing_network_support.h"
#include "tests/support/temp_folder.h"

namespace routetest {

inline Point3d P(double x, double y, double z) { return Point3d{x, y, z}; }

inline void ExpectPoint(const double got[3], const Point3d& want, const std::string& what) {
  EXPECT_NEAR(got[0], want.x, 1e-6) << what;
  EXPECT_NEAR(got[1], want.y, 1e-6) << what;
  EXPECT_NEAR(got[2], want.z, 1e-6) << what;
}
inline void ExpectPoint(const Point3d& got, const Point3d& want, const std::string& what) {
  EXPECT_NEAR(got.x, want.x, 1e-6) << what;
  EXPECT_NEAR(got.y, want.y, 1e-6) << what;
  EXPECT_NEAR(got.z, want.z, 1e-6) << what;
}

inline int32_t ClassOf(const Index* e) {
  int32_t c = 0;
  EXPECT_EQ(GetEntityClass(e, &c), 0);
  return c;
}
inline int32_t ModeNoOf(const Index* e) {
  int32_t mode = 0, modeNo = 0;
  EXPECT_EQ(GetEntityMode(e, &mode, &modeNo), 0);
  EXPECT_EQ(mode, 1);
  return modeNo;
}
inline uint32_t StyleOf(const Index* e) {
  StyleRecord style{};
  return GetSubrecord(e, kKindStyle, 1, &style) == 0 ? style.style : 0;
}
inline bool LineOf(const Index* e, Point3d* a, Point3d* b) {
  PLine line{};
  if (GetSubrecord(e, kKindPline, 1, &line) != 0) return false;
  *a = PointFromArray(line.s);
  *b = PointFromArray(line.e);
  return true;
}
inline uint8_t LineTag(const Index* route) {
  PLine line{};
  EXPECT_EQ(GetSubrecord(route, kKindPline, 1, &line), 0);
  return line.atr;
}
inline std::vector<Index*> Entities(Index* chain, const Index* stop = nullptr) {
  std::vector<Index*> out;
  for (Index* e = chain; e != nullptr && e != stop; e = e->next) out.push_back(e);
  return out;
}

class RouteRunFixture : public drawingtest::DrawingFixture {
 protected:
  void SetUp() override {
    // The solids reset first: it would take the drawing away again.
    ResetSolidsLayer();
    DrawingFixture::SetUp();
    messages_ = std::make_unique<RecordingMessages>();
    SetSettingsHomeForTest(temp_.path().c_str());
    RegCtrl::SetRegString(6, (temp_.path() + "/").c_str());
    RegCtrl::SetRegString(11, (temp_.path() + "/").c_str());
    Make(kClassLine);
    StoreAll();  // new entities need a non-empty store
  }
  void TearDown() override {
    FreeEntityChain(solids_);
    FreeEntityChain(fittings_);
    FreeEntityChain(routes_);
    DrawingFixture::TearDown();
    messages_.reset();
  }

  static Index* NewEntity(int32_t classNo) {
    Index* e = AllocEntity();
    e->flags = 1u << 30 | 1u << 24;
    e->layer = 1;
    e->classNo = static_cast<uint16_t>(classNo);
    EXPECT_EQ(AssignEntityNumbers(e), 0);
    return e;
  }

  // A fitting at the point, in the fitting chain.
  Index* Fitting(const Point3d& at) {
    Index* fitting = NewEntity(kClassBranch);
    PPoint point{};
    PointToArray(at, point.p);
    EXPECT_EQ(AddSubrecords(fitting, kKindPpoint, {&point}), 0);
    LinkEntityChain(&fittings_, fitting);
    return fitting;
  }

  // A port line from the inner point to the face, in the solid chain.
  // Its `jsize` holds the distance from the fitting's point to the port.
  Index* PortLine(const Point3d& inner, const Point3d& face, int32_t jtype = 100, double jlong = 0) {
    Index* line = NewEntity(kClassLine);
    PLine pline{};
    PointToArray(inner, pline.s);
    PointToArray(face, pline.e);
    EXPECT_EQ(AddSubrecords(line, kKindPline, {&pline}), 0);
    JsizeRecord jsize{};
    jsize.size1 = 50;
    jsize.jtype = jtype;
    jsize.jlong = jlong;
    EXPECT_EQ(AddSubrecords(line, kKindJsize, {&jsize}), 0);
    LinkEntityChain(&solids_, line);
    return line;
  }

  // The fitting names the route as its mkan (mkan == true) or an ekan, with
  // the port line in every view.
  static void Link(Index* fitting, const Index* route, const Index* port, bool mkan) {
    MkanRecord link{};
    link.kanidx = drawingtest::DrawingFixture::Id(route);
    for (uint64_t& id : link.shinidx) id = port != nullptr ? drawingtest::DrawingFixture::Id(port) : 0;
    EXPECT_EQ(AddSubrecords(fitting, mkan ? kKindMkan : kKindEkan, {&link}), 0);
  }

  // A route whose `bidx` names f2 (entry 2, the start of its centre line
  // a -> b) and f3 (entry 3), on layer 4, in the route chain.
  Index* Route(const Index* f2, const Index* f3, const Point3d& a, const Point3d& b, int32_t material,
               double size1 = 50, double size2 = 60, int32_t singleLine = 0) {
    Index* route = NewEntity(kClassRoute);
    EXPECT_EQ(SetEntityLayer(route, 4), 0);
    JktypeRecord jktype{};
    jktype.dat[jktype_field::kMaterial] = material;
    jktype.dat[jktype_field::kSingleLineCode] = singleLine;
    EXPECT_EQ(AddSubrecords(route, kKindJktype, {&jktype}), 0);
    KsizehiRecord sizes{};
    sizes.ksize[0] = size1;
    sizes.ksize[1] = size2;
    EXPECT_EQ(AddSubrecords(route, kKindKsizehi, {&sizes}), 0);
    BidxRecord bidx{};
    bidx.ino[2] = f2 != nullptr ? drawingtest::DrawingFixture::Id(f2) : 0;
    bidx.ino[3] = f3 != nullptr ? drawingtest::DrawingFixture::Id(f3) : 0;
    EXPECT_EQ(AddSubrecords(route, kKindBidx, {&bidx}), 0);
    ZflagRecord zflag{};
    EXPECT_EQ(AddSubrecords(route, kKindZflag, {&zflag}), 0);
    EXPECT_EQ(SetSystemNoField(route, 7, nullptr), 0);  // as every converted route has
    PLine line{};
    PointToArray(a, line.s);
    PointToArray(b, line.e);
    EXPECT_EQ(AddSubrecords(route, kKindPline, {&line}), 0);
    LinkEntityChain(&routes_, route);
    return route;
  }

  // What the builder put in front of the solid chain as it was.
  std::vector<Index*> Built(const Index* before) const { return Entities(solids_, before); }

  TempFolder temp_;
  std::unique_ptr<RecordingMessages> messages_;
  Index* fittings_ = nullptr;
  Index* solids_ = nullptr;
  Index* routes_ = nullptr;
};

}  // namespace routetest
