#pragma once
// The fixture of the single-line symbol tests: a fitting entity on layer 7
// with its `jktype`, symbol metrics S = 50 ("Kscale" absent: 100, mark 800
// of size 1) and T = 6.25, the command messages the labels use, work
// records built from routes given by port point and direction, and a
// reader that sorts a built chain into strokes, arcs, rectangles, centre
// lines and labels.
#include <gtest/gtest.h>

#include <cmath>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include "geometry/plane2d.h"
#include "geometry/point_ops.h"
#include "handover/core_tables.h"
#include "handover/material_classes.h"
#include "parts/entity_helpers.h"
#include "parts/table_files.h"
#include "platform/recording_messages.h"
#include "platform/settings.h"
#include "platform/text.h"
#include "solids/common/builder_helpers.h"
#include "solids/common/fitting_record.h"
#include "solids/fittings/single_line_symbols.h"
#include "solids/layer_reset.h"
#include "store/value_records.h"
#include "tests/parts/drawing_network_support.h"
#include "tests/support/temp_folder.h"

namespace altsymboltest {

using namespace pointops;

constexpr int32_t kLayer = 7;
constexpr double kS = 50.0;
constexpr double kT = 6.25;
constexpr int32_t kRect = 101;
constexpr int32_t kRound = 106;
constexpr int32_t kFlex = 120;
constexpr int32_t kClassCircleSolid = 52;
constexpr int32_t kClassArcLine = 53;

inline Point3d P(double x, double y, double z) { return Point3d{x, y, z}; }

inline ::testing::AssertionResult Near(const Point3d& got, const Point3d& want, double tol = 1e-6) {
  if (GetDistance3D(got, want) <= tol) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "(" << got.x << ", " << got.y << ", " << got.z << ") is not (" << want.x
                                       << ", " << want.y << ", " << want.z << ")";
}

struct Stroke {
  Point3d a, b;
  int32_t style;
  int32_t modeNo;
};
struct ArcSeen {
  Point3d centre;
  double radius, sweep;
  int32_t style;
};
struct CentreLineSeen {
  Point3d a, b;
  double size1, size2;
  uint64_t id;
  int32_t modeNo;
};
struct LabelSeen {
  Point3d at;
  std::string text;
  int32_t modeNo;
};
struct Symbol {
  std::vector<Stroke> strokes;
  std::vector<ArcSeen> arcs;
  std::vector<SRectangle> rects;
  std::vector<CentreLineSeen> centreLines;
  std::vector<LabelSeen> labels;
  std::vector<Index*> discs;
  std::vector<Index*> bodies;  // class 76 without a flat rectangle
  size_t count = 0;

  size_t StrokesOf(int32_t style) const {
    size_t n = 0;
    for (const Stroke& s : strokes) n += s.style == style ? 1 : 0;
    return n;
  }
  // A stroke between the two points (either way round) of the style.
  bool Has(const Point3d& a, const Point3d& b, int32_t style, double tol = 1e-6) const {
    for (const Stroke& s : strokes) {
      if (s.style != style) continue;
      if ((Near(s.a, a, tol) && Near(s.b, b, tol)) || (Near(s.a, b, tol) && Near(s.b, a, tol))) return true;
    }
    return false;
  }
};

inline Symbol ReadSymbol(Index* chain) {
  Symbol f;
  for (Index* e = chain; e != nullptr; e = e->next) {
    ++f.count;
    int32_t classNo = 0, mode = 0, modeNo = 0;
    EXPECT_EQ(GetEntityClass(e, &classNo), 0);
    EXPECT_EQ(GetEntityMode(e, &mode, &modeNo), 0);
    EXPECT_EQ(mode, 1);
    EXPECT_NE(EntityIdOf(*e), 0u) << "every entity is numbered";
    int32_t layer = 0;
    EXPECT_EQ(GetEntityLayer(e, &layer), 0);
    EXPECT_EQ(layer, kLayer);
    StyleRecord style{};
    GetSubrecord(e, kKindStyle, 1, &style);  // labels and rectangles have none
    if (classNo == kClassPartHead) {
      PPoint point{};
      EXPECT_EQ(GetSubrecord(e, kKindPpoint, 1, &point), 0);
      void* text = nullptr;
      std::string name;
      if (GetSubrecordData(e, kKindName, 1, &text) == 0 && text != nullptr) name = static_cast<const char*>(text);
      f.labels.push_back({PointFromArray(point.p), name, modeNo});
    } else if (classNo == kClassLine && CountSubrecords(e, kKindJsize) > 0) {
      PLine l{};
      EXPECT_EQ(GetSubrecord(e, kKindPline, 1, &l), 0);
      JsizeRecord size{};
      EXPECT_EQ(GetSubrecord(e, kKindJsize, 1, &size), 0);
      f.centreLines.push_back(
          {PointFromArray(l.s), PointFromArray(l.e), size.size1, size.size2, EntityIdOf(*e), modeNo});
    } else if (classNo == kClassLine) {
      PLine l{};
      EXPECT_EQ(GetSubrecord(e, kKindPline, 1, &l), 0);
      f.strokes.push_back({PointFromArray(l.s), PointFromArray(l.e), static_cast<int32_t>(style.style), modeNo});
    } else if (classNo == kClassArcLine) {
      PArc a{};
      EXPECT_EQ(GetSubrecord(e, kKindParc, 1, &a), 0);
      f.arcs.push_back({PointFromArray(a.o), a.r[0], NormalizeAngleDeg(a.e - a.s), static_cast<int32_t>(style.style)});
    } else if (classNo == kClassDuct && CountSubrecords(e, kKindSrectangle) > 0 &&
               CountSubrecords(e, kKindSrectangle2) == 0) {
      SRectangle r{};
      EXPECT_EQ(GetSubrecord(e, kKindSrectangle, 1, &r), 0);
      f.rects.push_back(r);
    } else if (classNo == kClassDuct) {
      f.bodies.push_back(e);
    } else if (classNo == kClassCircleSolid) {
      f.discs.push_back(e);
    } else {
      ADD_FAILURE() << "unexpected class " << classNo;
    }
  }
  return f;
}

class AltSymbolTest : public drawingtest::DrawingFixture {
 protected:
  void SetUp() override {
    ResetSolidsLayer();
    DrawingFixture::SetUp();
    messages_ = std::make_unique<RecordingMessages>();
    SetSettingsHomeForTest(temp_.path().c_str());
    RegCtrl::SetRegString(6, (temp_.path() + "/").c_str());
    RegCtrl::SetRegString(11, (temp_.path() + "/").c_str());
    WriteWholeFile(temp_.File("ukouji.tb"), "1 Site 1\n");
    SetIniDouble("Ksiz108", 1);
    WriteMessages();
    SetMaterialClass(kRect, 3, 0x100);
    SetMaterialClass(kRound, 3, 0x1000);
    SetMaterialClass(kFlex, 3, 0x1000);
    SetKanzaiFlags(kFlex, kKanzaiDuctFlexGroup);
    Make(kClassLine);
    fitting_ = Make(kClassBranch);
    fitting_->layer = kLayer;
    StoreAll();
    SetFittingMaterial(kRect);
    thick_ = MakeStyleCode(1, "solid");
    thin_ = MakeStyleCode(4, "solid");
    pen2_ = MakeStyleCode(2, "solid");
  }
  void TearDown() override {
    FreeEntityChain(out_);
    out_ = nullptr;
    DrawingFixture::TearDown();
    messages_.reset();
    ResetSolidsLayer();
  }

  void SetFittingMaterial(int32_t material) {
    JktypeRecord jk{};
    jk.dat[jktype_field::kSingleLineCode] = 1;
    jk.dat[jktype_field::kMaterial] = material;
    ASSERT_EQ(SetSubrecords(fitting_, kKindJktype, {&jk}), 0);
  }

  static void ViewsOn(std::initializer_list<int> views) {
    for (int v = 0; v < kFigureViewCount; ++v) SetIniDouble(("Tansencal" + std::to_string(v)).c_str(), 0);
    for (int v : views) SetIniDouble(("Tansencal" + std::to_string(v)).c_str(), 1);
  }

  // Messages: n -> "M<n>" except the ones the tests read by value.
  void WriteMessages() {
    std::string lines;
    for (int n = 1; n <= 330; ++n) {
      if (n == 34)
        lines += "D\n";
      else if (n == 330)
        lines += ">\n";
      else
        lines += "M" + std::to_string(n) + "\n";
    }
    WriteWholeFile(temp_.File("ucommand.nm"), lines);
  }

  // The duct type `code` as kind and sub type.
  void SetType(int32_t code, int32_t kind, int32_t subType) {
    SetDuctTypeKind(code, kind);
    SetDuctTypeSubType(code, subType);
    work_.ductType = code;
  }

  // Route of the slot with its port at x; d is its `direction` (for the
  // main route towards the fitting, for the others away from it); u the
  // width axis, v the height axis; 1000 long.
  RouteRecord& Route(int slot, const Point3d& x, const Point3d& d, const Point3d& u, const Point3d& v, double w = 400,
                     double h = 200, int32_t material = kRect) {
    RouteRecord& r = work_.routes[slot];
    r = RouteRecord{};
    r.routeId = 9000 + slot;
    r.material = material;
    r.size1 = r.portWidth = w;
    r.size2 = r.portHeight = h;
    if (slot == kMainRouteSlot) {
      r.centreLine[0] = x;
      r.centreLine[1] = Sub(x, Scale(d, 1000.0));
    } else {
      r.centreLine[1] = x;
      r.centreLine[0] = Add(x, Scale(d, 1000.0));
    }
    r.direction = d;
    r.widthLine.direction = u;
    r.heightLine.direction = v;
    r.ownAxis = u;
    return r;
  }

  // A level tee at the origin: main from -x, straight on to +x, branch to
  // +y (and a second branch to -y when asked).
  void LevelTee(bool secondBranch = false) {
    Route(kMainRouteSlot, P(0, 0, 0), P(1, 0, 0), P(0, -1, 0), P(0, 0, 1));
    Route(kStraightRouteSlot, P(0, 0, 0), P(1, 0, 0), P(0, -1, 0), P(0, 0, 1));
    Route(kBranchRouteSlot, P(0, 0, 0), P(0, 1, 0), P(1, 0, 0), P(0, 0, 1), 300, 200);
    work_.routes[kBranchRouteSlot].refAxis = P(0, -1, 0);
    if (secondBranch) Route(kSecondBranchRouteSlot, P(0, 0, 0), P(0, -1, 0), P(-1, 0, 0), P(0, 0, 1), 250, 200);
  }

  // A straight pair at the origin: main from -x, routes[2] on to +x, or
  // only one of them.
  void InLine(bool main = true, bool branch = true, double w0 = 400, double w2 = 400) {
    if (main) Route(kMainRouteSlot, P(0, 0, 0), P(1, 0, 0), P(0, -1, 0), P(0, 0, 1), w0, 200);
    if (branch) Route(kBranchRouteSlot, P(0, 0, 0), P(1, 0, 0), P(0, -1, 0), P(0, 0, 1), w2, 200);
  }

  TempFolder temp_;
  std::unique_ptr<RecordingMessages> messages_;
  Index* fitting_ = nullptr;
  FittingWorkRecord work_{};
  Index* out_ = nullptr;
  int32_t thick_ = 0;
  int32_t thin_ = 0;
  int32_t pen2_ = 0;
};

}  // namespace altsymboltest
