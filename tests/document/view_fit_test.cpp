#include "document/view_fit.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "document/database.h"
#include "document/layer_reset.h"
#include "document/view_list.h"
#include "entitygeom/view_extents.h"
#include "geometry/vector.h"
#include "platform/recording_messages.h"
#include "platform/settings.h"
#include "store/dictionary.h"
#include "store/entity_classes.h"
#include "store/primitives.h"
#include "store/store.h"
#include "tests/document/read_drawing_support.h"
#include "tests/support/temp_folder.h"

namespace {

constexpr int kClassLine = 51;
constexpr double kViewFitEps = 1e-6;

struct EntityDeleter {
  void operator()(Index* e) const { FreeEntity(e); }
};
using EntityPtr = std::unique_ptr<Index, EntityDeleter>;

// What a view frame holds; a count of -1 leaves the kind out, and counts
// above the values repeat the last one.
struct FrameSpec {
  const char* name = "V1";
  int modelNumbers = 2;
  int corners = 4;
  double rect[2] = {100, 50};  // the second placement's rectangle (0, 0)-(w, h)
  int targets = 2;
  Point3d target{0, 0, 0};
  int angles = 6;
  int scales = 2;
  double scale = 1.0;
  int depths = 3;
  double middleDepth = 0.0;
  int lines = 0;
  bool caption = false;
};

// The view transform the fit builds: the rectangle's centre shows the
// target at the scale.
void ViewMatrices(const FrameSpec& f, Matrix4d* sheetToModel, Matrix4d* modelToSheet) {
  const Point3d centre{f.rect[0] / 2, f.rect[1] / 2, -(f.scale * f.middleDepth)};
  ASSERT_EQ(MakeViewTransform(centre, f.target, f.scale, 0, 0, 0, 1, sheetToModel, modelToSheet), 0);
}

template <typename T>
void AddRepeated(Index* e, int32_t kind, int count, const std::vector<T>& values) {
  for (int i = 0; i < count; ++i) {
    const T& v = values[std::min<size_t>(static_cast<size_t>(i), values.size() - 1)];
    ASSERT_EQ(AddSubrecords(e, kind, {&v}), 0);
  }
}

struct Rect2 {
  double v[2];
};

EntityPtr MakeViewFrame(const FrameSpec& f) {
  EntityPtr e(AllocEntity());
  EXPECT_EQ(SetEntityMode(e.get(), 0, 1), 0);
  EXPECT_EQ(SetEntityClass(e.get(), kClassViewFrame), 0);
  e->layer = 1;
  if (f.name) {
    EXPECT_EQ(AddSubrecords(e.get(), kKindName, {f.name}), 0);
  }
  Matrix4d s, m;
  ViewMatrices(f, &s, &m);
  EXPECT_EQ(AddSubrecords(e.get(), kKindMat4, {&s, &m}), 0);
  AddRepeated<int32_t>(e.get(), kKindModelno, f.modelNumbers, {1});
  AddRepeated<Rect2>(e.get(), kKindDloc, f.corners,
                     {{{0, 0}}, {{f.rect[0], f.rect[1]}}, {{0, 0}}, {{f.rect[0], f.rect[1]}}});
  AddRepeated<Point3d>(e.get(), kKindLoc, f.targets, {f.target});
  AddRepeated<double>(e.get(), kKindAngle, f.angles, {0.0});
  AddRepeated<double>(e.get(), kKindReal, f.scales, {f.scale});
  AddRepeated<double>(e.get(), kKindDepth, f.depths, {0.0, 0.0, f.middleDepth});
  PLine side{};
  side.atr = 4;
  side.col = 5;
  side.sty = 0x0203;
  AddRepeated<PLine>(e.get(), kKindPline, f.lines, {side});
  if (f.caption) {
    PText text{};
    text.atr = 8;
    text.col = 7;
    text.w = text.h = 3.5;
    text.text = const_cast<char*>("old");
    EXPECT_EQ(AddSubrecords(e.get(), kKindPtext, {&text}), 0);
  }
  return e;
}

template <typename T>
std::vector<T> Read(Index* e, int32_t kind) {
  std::vector<T> out(static_cast<size_t>(CountSubrecords(e, kind)));
  for (size_t i = 0; i < out.size(); ++i) EXPECT_EQ(GetSubrecord(e, kind, static_cast<int32_t>(i + 1), &out[i]), 0);
  return out;
}

std::string CaptionText(Index* e) {
  void* data = nullptr;
  if (GetSubrecordData(e, kKindPtext, 1, &data) != 0 || !data) return "<none>";
  return static_cast<const char*>(data) + sizeof(PText);
}

void ViewFitExpectPoint(const Point3d& got, const Point3d& want, double tol = kViewFitEps) {
  EXPECT_NEAR(got.x, want.x, tol);
  EXPECT_NEAR(got.y, want.y, tol);
  EXPECT_NEAR(got.z, want.z, tol);
}

class ViewFitTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetDocumentLayer();
    SetSettingsHomeForTest(temp_.File("home").c_str());
    messages_ = std::make_unique<RecordingMessages>();
    documenttest::PushNewDrawing(&db_);
  }
  void TearDown() override {
    documenttest::PopDrawing(db_.get());
    db_.reset();
    messages_.reset();
    ResetDocumentLayer();
  }

  // A model line (mode 1, model number 1) on layer 3 unless said otherwise.
  static Index* StoreLine(Point3d s, Point3d e, int layer = 3, int classNo = kClassLine, const char* entname = nullptr,
                          uint8_t flagByte = 0) {
    Index* x = AllocEntity();
    EXPECT_EQ(SetEntityMode(x, 1, 1), 0);
    EXPECT_EQ(SetEntityClass(x, classNo), 0);
    x->layer = layer;
    PLine l{};
    l.atr = flagByte;
    PointToArray(s, l.s);
    PointToArray(e, l.e);
    EXPECT_EQ(AddSubrecords(x, kKindPline, {&l}), 0);
    if (entname) {
      EXPECT_EQ(AddSubrecords(x, kKindEntname, {entname}), 0);
    }
    EXPECT_EQ(CommitEntity(x, kCommitAdd), 0);
    return x;
  }

  TempFolder temp_;
  std::unique_ptr<RecordingMessages> messages_;
  std::unique_ptr<Database> db_;
};

// ---------------------------------------------------------------------------
// The fit.

// Extents 200 x 20 on the sheet at 1/50 in a frame of 100 x 50: the width
// decides, the scale halves to 1/100 and the target moves under the middle
// of the extents.
TEST_F(ViewFitTest, FitsTheWiderSideAndCentresTheTarget) {
  StoreLine({0, 0, 0}, {10000, 0, 0});
  StoreLine({0, 0, 0}, {0, 1000, 0});
  FrameSpec layout;
  layout.scale = 1.0 / 50;
  EntityPtr view = MakeViewFrame(layout);
  ASSERT_EQ(RefitViewFrame(view.get(), kRefitToExtents, 0), 0);

  const std::vector<double> scales = Read<double>(view.get(), kKindReal);
  ASSERT_EQ(scales.size(), 2u);
  EXPECT_NEAR(scales[0], 1.0 / 50, 1e-12);
  EXPECT_NEAR(scales[1], 1.0 / 100, 1e-12);
  const std::vector<Point3d> targets = Read<Point3d>(view.get(), kKindLoc);
  ASSERT_EQ(targets.size(), 2u);
  ViewFitExpectPoint(targets[1], {5000, 500, 0});

  // The new matrices: the frame's centre shows the target; the model's
  // origin lands 50 left of and 5 below the centre.
  const std::vector<Matrix4d> mats = Read<Matrix4d>(view.get(), kKindMat4);
  ASSERT_EQ(mats.size(), 2u);
  Point3d p;
  TransformPoint({50, 25, 0}, mats[0], &p);
  ViewFitExpectPoint(p, {5000, 500, 0}, 1e-6);
  TransformPoint({0, 0, 0}, mats[1], &p);
  ViewFitExpectPoint(p, {0, 20, 0}, 1e-6);

  EXPECT_EQ(CaptionText(view.get()), "[1] V1 scale=1/100.0");
  const std::vector<PText> caption = Read<PText>(view.get(), kKindPtext);
  ASSERT_EQ(caption.size(), 1u);
  EXPECT_EQ(caption[0].col, 293);
  EXPECT_EQ(caption[0].atr, 252);  // a new caption
  EXPECT_EQ(caption[0].w, 8.0);
  ViewFitExpectPoint(PointFromArray(caption[0].p), {0, 0, 0});
  for (const PText& t : caption) DbFree(t.text);

  // The frame lines run round the rectangle.
  const std::vector<PLine> lines = Read<PLine>(view.get(), kKindPline);
  ASSERT_EQ(lines.size(), 4u);
  const Point3d corners[4] = {{0, 0, 0}, {100, 0, 0}, {100, 50, 0}, {0, 50, 0}};
  for (int i = 0; i < 4; ++i) {
    SCOPED_TRACE(i);
    ViewFitExpectPoint(PointFromArray(lines[i].s), corners[i]);
    ViewFitExpectPoint(PointFromArray(lines[i].e), corners[(i + 1) % 4]);
    EXPECT_EQ(lines[i].col, 293);
  }
}

// A view that shows nothing gets the scale 1.0 and keeps its target; a view
// already at 1.0 comes back as it was, whatever it had been refitted to.
TEST_F(ViewFitTest, EmptyViewKeepsItsTargetAtScaleOne) {
  FrameSpec layout;
  layout.scale = 1.0 / 50;
  layout.target = {300, 400, 0};
  EntityPtr view = MakeViewFrame(layout);
  ASSERT_EQ(RefitViewFrame(view.get(), kRefitToExtents, 0), 0);
  EXPECT_EQ(Read<double>(view.get(), kKindReal)[1], 1.0);
  ViewFitExpectPoint(Read<Point3d>(view.get(), kKindLoc)[1], {300, 400, 0});
  EXPECT_EQ(CaptionText(view.get()), "[1] V1 scale=1.0/1");

  // Refitting the refitted view changes nothing at all.
  EntityPtr before(CloneEntity(view.get()));
  ASSERT_EQ(RefitViewFrame(view.get(), kRefitToExtents, 0), 0);
  ASSERT_EQ(CountSubrecords(view.get(), 0), CountSubrecords(before.get(), 0));
  for (int32_t kind : {kKindMat4, kKindModelno, kKindLoc, kKindDloc, kKindAngle, kKindReal, kKindDepth}) {
    SCOPED_TRACE(kind);
    const int32_t size = GetSubrecordKindSize(kind);
    ASSERT_EQ(CountSubrecords(view.get(), kind), CountSubrecords(before.get(), kind));
    for (int32_t n = 1; n <= CountSubrecords(view.get(), kind); ++n) {
      void *a = nullptr, *b = nullptr;
      ASSERT_EQ(GetSubrecordData(view.get(), kind, n, &a), 0);
      ASSERT_EQ(GetSubrecordData(before.get(), kind, n, &b), 0);
      EXPECT_EQ(std::memcmp(a, b, static_cast<size_t>(size)), 0) << n;
    }
  }
  EXPECT_EQ(CaptionText(view.get()), CaptionText(before.get()));
}

// Missing values take their defaults and a single first value stands for
// the second; the frame lines keep their own flags only when there were
// four of them.
TEST_F(ViewFitTest, DefaultsAndCorrectionsAreWrittenBack) {
  FrameSpec layout;
  layout.modelNumbers = 1;
  layout.scales = 1;
  layout.scale = -3;  // not above 0: 1.0
  layout.depths = 1;
  layout.lines = 3;
  layout.caption = true;
  EntityPtr view = MakeViewFrame(layout);
  ASSERT_EQ(RefitViewFrame(view.get(), kRefitSetScale, 0.5), 0);
  EXPECT_EQ(Read<int32_t>(view.get(), kKindModelno), (std::vector<int32_t>{1, 1}));
  EXPECT_EQ(Read<double>(view.get(), kKindReal), (std::vector<double>{1.0, 0.5}));
  EXPECT_EQ(Read<double>(view.get(), kKindDepth), (std::vector<double>{0.0, 0.0, 0.0}));
  // The old caption keeps its own flags and sizes.
  std::vector<PText> caption = Read<PText>(view.get(), kKindPtext);
  ASSERT_EQ(caption.size(), 1u);
  EXPECT_EQ(caption[0].atr, 8);
  EXPECT_EQ(caption[0].w, 3.5);
  EXPECT_EQ(caption[0].col, 293);
  for (const PText& t : caption) DbFree(t.text);
  EXPECT_EQ(CaptionText(view.get()), "[1] V1 scale=1/2.0");
  for (const PLine& l : Read<PLine>(view.get(), kKindPline)) {
    EXPECT_EQ(l.atr, 132);
    EXPECT_EQ(l.sty, 7211);
    EXPECT_EQ(l.col, 293);
  }

  // One depth d: written back (d, 0, 0); with four lines their words stay.
  layout = FrameSpec();
  layout.depths = 1;
  layout.lines = 4;
  layout.name = nullptr;
  EntityPtr other = MakeViewFrame(layout);
  const double near = 7.5;
  ASSERT_EQ(ReplaceSubrecord(other.get(), kKindDepth, 1, &near), 0);
  ASSERT_EQ(RefitViewFrame(other.get(), kRefitSetScale, 2.0), 0);
  EXPECT_EQ(Read<double>(other.get(), kKindDepth), (std::vector<double>{7.5, 0.0, 0.0}));
  EXPECT_EQ(CaptionText(other.get()), "[1]  scale=2.0/1");
  const std::vector<PLine> lines = Read<PLine>(other.get(), kKindPline);
  ASSERT_EQ(lines.size(), 4u);
  for (const PLine& l : lines) {
    EXPECT_EQ(l.atr, 4);
    EXPECT_EQ(l.sty, 0x0203);
    EXPECT_EQ(l.col, 293);
  }
  // The centre of the matrices has z 0: the middle depth is 0.
  Point3d p;
  TransformPoint({50, 25, 0}, Read<Matrix4d>(other.get(), kKindMat4)[0], &p);
  ViewFitExpectPoint(p, {0, 0, 0});
}

TEST_F(ViewFitTest, BadCountsLeaveTheFrameAsItWas) {
  struct Case {
    const char* name;
    void (*change)(FrameSpec*);
    int expected;
  } cases[] = {
      {"three model numbers", [](FrameSpec* f) { f->modelNumbers = 3; }, kRefitBadModelNumber},
      {"three corners", [](FrameSpec* f) { f->corners = 3; }, kRefitBadPlacement},
      {"three targets", [](FrameSpec* f) { f->targets = 3; }, kRefitBadPlacement},
      {"two angles", [](FrameSpec* f) { f->angles = 2; }, kRefitBadAngles},
      {"three scales", [](FrameSpec* f) { f->scales = 3; }, kRefitBadScale},
      {"four depths", [](FrameSpec* f) { f->depths = 4; }, kRefitBadDepth},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FrameSpec layout;
    c.change(&layout);
    EntityPtr view = MakeViewFrame(layout);
    const int32_t before = CountSubrecords(view.get(), 0);
    EXPECT_EQ(RefitViewFrame(view.get(), kRefitToExtents, 0), c.expected);
    EXPECT_EQ(CountSubrecords(view.get(), 0), before);
    EXPECT_EQ(CountSubrecords(view.get(), kKindPtext), 0);
  }
  EXPECT_EQ(RefitViewFrame(nullptr, kRefitToExtents, 0), kRefitBadMatrix);
}

// ---------------------------------------------------------------------------
// What counts for the extents.

TEST_F(ViewFitTest, ExtentsCountOnlyWhatTheViewShows) {
  StoreLine({0, 0, 0}, {10, 5, 0});
  StoreLine({0, 0, 0}, {500, 0, 0}, 3, kClassClipFrame, "V2");    // another view's clip frame
  StoreLine({0, 0, 0}, {0, 700, 0}, 3, kClassClipFrame);          // an unnamed clip frame
  StoreLine({0, 0, 0}, {-900, 0, 0}, 7);                          // on a layer the view leaves out
  StoreLine({0, 0, 0}, {0, -800, 0}, 3, kClassLine, nullptr, 1);  // not drawn
  StoreLine({0, 0, 0}, {2e7, 0, 0});                              // too long

  FrameSpec layout;
  EntityPtr view = MakeViewFrame(layout);
  uint8_t layers[1550] = {};
  layers[7] = 2;
  ASSERT_EQ(AddSubrecords(view.get(), kKindLayermask, {layers}), 0);
  Point3d min{}, max{};
  ASSERT_EQ(GetViewFrameExtents(view.get(), "V1", UnitMatrix, &min, &max), 1);
  ViewFitExpectPoint(min, {0, 0, 0});
  ViewFitExpectPoint(max, {10, 5, 0});

  // The view's own clip frame counts; with a mask bit 1 only, the layer
  // shows again.
  StoreLine({0, 0, 0}, {0, 0, 30}, 3, kClassClipFrame, "V1");
  layers[7] = 1;
  ASSERT_EQ(ReplaceSubrecord(view.get(), kKindLayermask, 1, layers), 0);
  ASSERT_EQ(GetViewFrameExtents(view.get(), "V1", UnitMatrix, &min, &max), 3);
  ViewFitExpectPoint(min, {-900, 0, 0});
  ViewFitExpectPoint(max, {10, 5, 30});
  // A view without a name counts no clip frame.
  ASSERT_EQ(GetViewFrameExtents(view.get(), nullptr, UnitMatrix, &min, &max), 2);
  ViewFitExpectPoint(max, {10, 5, 0});
}

// Texts count with their frame from the canvas; without one they are
// passed over.
int SquareFrame(const PText& text, const MeasureSizeRecord*, const Matrix4d* m, Point3d corners[4]) {
  const Point3d p = PointFromArray(text.p);
  const Point3d model[4] = {p, {p.x + 4, p.y, p.z}, {p.x + 4, p.y + 2, p.z}, {p.x, p.y + 2, p.z}};
  for (int i = 0; i < 4; ++i) TransformPoint(model[i], *m, &corners[i]);
  return 1;
}

TEST_F(ViewFitTest, TextsCountWithTheirFrame) {
  Index* x = AllocEntity();
  ASSERT_EQ(SetEntityMode(x, 1, 1), 0);
  ASSERT_EQ(SetEntityClass(x, 56), 0);
  x->layer = 3;
  PText text{};
  text.p[0] = 100;
  text.p[1] = 200;
  text.w = text.h = 2;
  text.text = const_cast<char*>("A");
  ASSERT_EQ(AddSubrecords(x, kKindPtext, {&text}), 0);
  ASSERT_EQ(CommitEntity(x, kCommitAdd), 0);
  EntityPtr view = MakeViewFrame(FrameSpec());
  Point3d min{}, max{};
  EXPECT_EQ(GetViewFrameExtents(view.get(), "V1", UnitMatrix, &min, &max), 0);
  SetViewFitTextFrame(SquareFrame);
  ASSERT_EQ(GetViewFrameExtents(view.get(), "V1", UnitMatrix, &min, &max), 1);
  ViewFitExpectPoint(min, {100, 200, 0});
  ViewFitExpectPoint(max, {104, 202, 0});
}

// ---------------------------------------------------------------------------
// View max with the standard scales.

TEST_F(ViewFitTest, FitToDrawingRoundsToStandardScales) {
  struct Case {
    double width;  // of the model, in a frame 100 wide at scale 1
    int rounding;
    double expected;
  } cases[] = {
      {12000, 0, 1.0 / 120}, {12000, 1, 1.0 / 150}, {50000, 1, 1.0 / 500},
      {40, 1, 1.0},          {40, 0, 2.5},          {5000, 1, 1.0 / 50},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.width);
    SCOPED_TRACE(c.rounding);
    documenttest::PopDrawing(db_.get());
    documenttest::PushNewDrawing(&db_);
    SetIniInt(kViewMaxScaleKey, c.rounding);
    StoreLine({0, 0, 0}, {c.width, 0, 0});
    EntityPtr view = MakeViewFrame(FrameSpec());
    ASSERT_EQ(db_->FitViewToDrawing(view.get()), 0);
    EXPECT_NEAR(Read<double>(view.get(), kKindReal)[1], c.expected, 1e-12);
  }
  EXPECT_TRUE(messages_->FailTextsUtf8().empty());
}

TEST_F(ViewFitTest, FitToDrawingRefusesAScaleOutOfRange) {
  // A sliver 0.01 wide in a frame 1e9 wide: the scale would be 1e11.
  StoreLine({0, 0, 0}, {0.01, 0, 0});
  FrameSpec layout;
  layout.rect[0] = layout.rect[1] = 1e9;
  EntityPtr view = MakeViewFrame(layout);
  EXPECT_EQ(db_->FitViewToDrawing(view.get()), 1);
  const std::vector<std::string> fails = messages_->FailTextsUtf8();
  ASSERT_EQ(fails.size(), 1u);
  EXPECT_NE(fails[0].find("縮尺が求められませんでした"), std::string::npos) << fails[0];
  // A frame the store cannot read is the refit's answer.
  EXPECT_EQ(db_->FitViewToDrawing(nullptr), kRefitBadMatrix);
}

// ---------------------------------------------------------------------------
// A view record's own extents: its first clip frame and its masks.

TEST_F(ViewFitTest, ViewRecordExtentsUseItsFirstClipFrameAndMasks) {
  StoreLine({10, 10, 0}, {30, 20, 0});
  StoreLine({20, 20, 0}, {40, 45, 0}, 7);  // left out by the view's layer mask
  StoreLine({40, 5, 0}, {80, 5, 0});       // cut at the frame's edge
  ViewRecord view{};
  ClipFrameRecord clip{};
  clip.cornerA = {0, 0, 0};
  clip.cornerB = {50, 50, 0};
  clip.axisStored = {1, 0, 0};
  clip.referenceStored = {0, 1, 0};
  view.layerMask[7] = kViewMaskNoDraw;

  Point3d corners[8] = {};
  EXPECT_EQ(GetVisibleExtentsOfView(&view, corners), 0);  // no clip frame
  EXPECT_EQ(GetVisibleExtentsOfView(nullptr, corners), 0);
  view.clipFrames = &clip;
  ASSERT_EQ(GetVisibleExtentsOfView(&view, corners), 1);
  ViewFitExpectPoint(corners[0], {10, 5, 0});
  ViewFitExpectPoint(corners[6], {50, 20, 0});

  // The clip box of the record, as the quadrilateral test reads it.
  clip.clipMin = {0, 0, 0};
  clip.clipMax = {50, 50, 0};
  MatrixIdentity(&clip.sheetToFrame);
  ViewClipBox box{};
  GetViewClipBox(clip, &box);
  const Point3d quad[4] = {{60, 60, 0}, {70, 60, 0}, {70, 70, 0}, {60, 70, 0}};
  EXPECT_EQ(QuadVisibleInRect(quad, &box, {0, 0, 0}, {100, 100, 0}), 0);
  EXPECT_EQ(QuadVisibleInRect(quad, nullptr, {0, 0, 0}, {100, 100, 0}), 1);
}

}  // namespace
