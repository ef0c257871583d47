// The view extents and the view fit over a real drawing: the bundled example
// is read as `vamo3d --read` reads a request of the 2D application, the
// drawing it wrote is loaded, and a view frame placed over the model is
// measured. The extents are checked against an outside oracle: the
// conservative boxes of every primitive (entitygeom/primitive_extents.h)
// mapped into the frame's axes.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "app/process_state.h"
#include "app/read_drawing.h"
#include "app/startup.h"
#include "convert/read_request.h"
#include "document/database.h"
#include "document/view_fit.h"
#include "entitygeom/primitive_extents.h"
#include "entitygeom/view_extents.h"
#include "geometry/kernel.h"
#include "geometry/vector.h"
#include "platform/recording_messages.h"
#include "platform/settings.h"
#include "store/class_table.h"
#include "store/db_file.h"
#include "store/dictionary.h"
#include "store/entity_classes.h"
#include "store/primitives.h"
#include "store/search.h"
#include "store/store.h"
#include "tests/app/example_drawing_fixture.h"
#include "tests/document/view_frame_support.h"
#include "tests/support/temp_folder.h"

namespace {

constexpr double kTol = 1e-6;

struct Box {
  Point3d lo{1e300, 1e300, 1e300};
  Point3d hi{-1e300, -1e300, -1e300};
  bool Empty() const { return lo.x > hi.x; }
  void Add(const Point3d& p) {
    lo = {std::min(lo.x, p.x), std::min(lo.y, p.y), std::min(lo.z, p.z)};
    hi = {std::max(hi.x, p.x), std::max(hi.y, p.y), std::max(hi.z, p.z)};
  }
  void Add(const Box& b) {
    if (b.Empty()) return;
    Add(b.lo);
    Add(b.hi);
  }
  // The part inside `frame` on x and y (the frame below is deep enough for
  // every height); empty when they do not meet.
  Box CutXY(const Box& frame) const {
    Box cut = *this;
    cut.lo.x = std::max(lo.x, frame.lo.x);
    cut.lo.y = std::max(lo.y, frame.lo.y);
    cut.hi.x = std::min(hi.x, frame.hi.x);
    cut.hi.y = std::min(hi.y, frame.hi.y);
    if (cut.lo.x > cut.hi.x || cut.lo.y > cut.hi.y) return Box();
    return cut;
  }
};

// The box in frame axes of the eight corners of a model box.
Box IntoFrame(const Point3d& lo, const Point3d& hi, const Matrix4d& w) {
  Box out;
  for (double x : {lo.x, hi.x}) {
    for (double y : {lo.y, hi.y}) {
      for (double z : {lo.z, hi.z}) {
        Point3d p;
        TransformPoint({x, y, z}, w, &p);
        out.Add(p);
      }
    }
  }
  return out;
}

// One primitive of a model entity the view may show.
struct Shown {
  int layer;
  int32_t kind;
  Box frameBox;  // its conservative box in frame axes
  bool exact;    // that box is the primitive's own tight box
};

class ViewExtentsEndToEndTest : public ExampleDrawingTest {
 protected:
  // Every primitive with a conservative box of the live model entities the
  // store's own masks do not hide, as the view's filter keeps them (layer
  // masks of the view aside), its box mapped by w.
  static std::vector<Shown> ModelPrimitives(const Matrix4d& w) {
    std::vector<Shown> out;
    Index* cursor = nullptr;
    EntityId id = 0;
    for (DbStatus st = FindEntity(kSearchFirst, 2, 0, 0, &id, &cursor); st == 0 && cursor;
         st = FindEntity(kSearchNext, 2, 0, 0, &id, &cursor)) {
      int32_t mode = 0, modeno = 0;
      if (GetEntityMode(cursor, &mode, &modeno) != 0 || mode != 1 || modeno == 0) continue;
      if (cursor->classNo < 1 || cursor->classNo > 99 || cursor->classNo == kClassClipFrame) continue;
      if (cursor->layer < 1 || cursor->layer > 1549) continue;
      SubrecordNode* node = nullptr;
      int32_t kind = 0;
      void* data = nullptr;
      for (DbStatus sub = NextSubrecord(0, cursor, &kind, &data, &node); sub == 0 && node;
           sub = NextSubrecord(1, cursor, &kind, &data, &node)) {
        if (!data || (*static_cast<const uint8_t*>(data) & 1)) continue;  // not drawn
        Point3d lo, hi;
        bool exact = kind == kKindPpoint || kind == kKindPline || kind == kKindSball || kind == kKindSpolyline;
        if (kind == kKindPtext) {
          // A text has no conservative box; the view counts its insertion point.
          lo = hi = PointFromArray(static_cast<const PText*>(data)->p);
          exact = true;
        } else if (GetPrimitiveExtents(static_cast<uint32_t>(kind), data, &lo, &hi) != 0) {
          continue;
        }
        out.push_back({cursor->layer, kind, IntoFrame(lo, hi, w), exact});
      }
    }
    return out;
  }
};

// A frame turned by 30 degrees about Z over the left part of the model,
// deep enough for every height, with one layer left out by the view: the
// extents lie within the conservative boxes of what the view shows, cut to
// the frame, and enclose the exact boxes of its lines, points and polylines.
TEST_F(ViewExtentsEndToEndTest, VisibleExtentsOfTheReadExampleAgreeWithThePrimitiveBoxes) {
  ASSERT_NO_FATAL_FAILURE(ReadExample());

  const double c = std::cos(DegToRad(30)), s = std::sin(DegToRad(30));
  const Point3d axis{c, s, 0}, reference{-s, c, 0};
  Matrix4d w, f;
  AxisFrameMatrices(axis, reference, &w, &f);

  const std::vector<Shown> all = ModelPrimitives(w);
  ASSERT_GT(all.size(), 100u) << "the example converts into a model";
  Box model;
  std::map<int, Box> byLayer;
  for (const Shown& p : all) {
    model.Add(p.frameBox);
    byLayer[p.layer].Add(p.frameBox);
  }
  // The frame: the model's left 60 percent in frame axes, far deeper than
  // the model is high.
  Box frame = model;
  frame.hi.x = model.lo.x + 0.6 * (model.hi.x - model.lo.x);
  frame.lo.z = model.lo.z - 1000;
  frame.hi.z = model.hi.z + 1000;

  // The layer to leave out: one whose primitives reach, inside the frame,
  // beyond everything else the view shows, so that a leak would show.
  int hidden = 0;
  for (const auto& [layer, box] : byLayer) {
    Box others;
    for (const Shown& p : all) {
      if (p.layer != layer) others.Add(p.frameBox.CutXY(frame));
    }
    const Box mine = box.CutXY(frame);
    if (mine.Empty() || others.Empty()) continue;
    if (mine.lo.x < others.lo.x - 1 || mine.lo.y < others.lo.y - 1 || mine.hi.x > others.hi.x + 1 ||
        mine.hi.y > others.hi.y + 1) {
      hidden = layer;
      break;
    }
  }
  ASSERT_NE(hidden, 0) << "no layer of the example stands out in the frame";

  uint8_t layerMask[kExtentsLayerMaskSize] = {};
  layerMask[hidden] = 2;
  Point3d cornerA, cornerB;
  TransformPoint(frame.lo, f, &cornerA);
  TransformPoint(frame.hi, f, &cornerB);
  Point3d corners[8];
  ASSERT_EQ(GetVisibleExtentsInView(axis, reference, cornerA, cornerB, nullptr, layerMask, nullptr, corners), 1);
  Box got;
  for (const Point3d& corner : corners) {
    Point3d p;
    TransformPoint(corner, w, &p);
    got.Add(p);
  }

  Box upper, lower;
  int exactShown = 0;
  for (const Shown& p : all) {
    if (p.layer == hidden) continue;
    const Box cut = p.frameBox.CutXY(frame);
    if (cut.Empty()) continue;
    upper.Add(cut);
    if (p.exact) {
      lower.Add(cut);
      ++exactShown;
    }
  }
  ASSERT_GT(exactShown, 0);
  // Within the frame.
  EXPECT_GE(got.lo.x, frame.lo.x - kTol);
  EXPECT_LE(got.hi.x, frame.hi.x + kTol);
  EXPECT_GE(got.lo.y, frame.lo.y - kTol);
  EXPECT_LE(got.hi.y, frame.hi.y + kTol);
  // Within what the view shows (so nothing of the hidden layer) ...
  EXPECT_GE(got.lo.x, upper.lo.x - kTol);
  EXPECT_GE(got.lo.y, upper.lo.y - kTol);
  EXPECT_GE(got.lo.z, upper.lo.z - kTol);
  EXPECT_LE(got.hi.x, upper.hi.x + kTol);
  EXPECT_LE(got.hi.y, upper.hi.y + kTol);
  EXPECT_LE(got.hi.z, upper.hi.z + kTol);
  // ... and round every line, point and polyline of it.
  EXPECT_LE(got.lo.x, lower.lo.x + kTol);
  EXPECT_LE(got.lo.y, lower.lo.y + kTol);
  EXPECT_LE(got.lo.z, lower.lo.z + kTol);
  EXPECT_GE(got.hi.x, lower.hi.x - kTol);
  EXPECT_GE(got.hi.y, lower.hi.y - kTol);
  EXPECT_GE(got.hi.z, lower.hi.z - kTol);

  // Without the mask the hidden layer's primitives come back.
  ASSERT_EQ(GetVisibleExtentsInView(axis, reference, cornerA, cornerB, nullptr, nullptr, nullptr, corners), 1);
  Box unmasked;
  for (const Point3d& corner : corners) {
    Point3d p;
    TransformPoint(corner, w, &p);
    unmasked.Add(p);
  }
  EXPECT_TRUE(unmasked.lo.x < got.lo.x - 1 || unmasked.lo.y < got.lo.y - 1 || unmasked.hi.x > got.hi.x + 1 ||
              unmasked.hi.y > got.hi.y + 1);
}

// View max over the read example: a plan view frame refitted to the drawing
// shows the whole model inside its rectangle, filling it on one side.
TEST_F(ViewExtentsEndToEndTest, ViewMaxFitsTheExampleIntoTheFrame) {
  ASSERT_NO_FATAL_FAILURE(ReadExample());
  Index* view = NewViewFrame("PLAN", 420, 297);

  ASSERT_EQ(db_->FitViewToDrawing(view), 0);
  std::vector<Matrix4d> mats(2);
  ASSERT_EQ(GetSubrecords(view, kKindMat4, {&mats[0], &mats[1]}), 2);
  Point3d lo, hi;
  ASSERT_GT(GetViewFrameExtents(view, "PLAN", mats[1], &lo, &hi), 100);
  EXPECT_GE(lo.x, 0 - 1e-6);
  EXPECT_GE(lo.y, 0 - 1e-6);
  EXPECT_LE(hi.x, 420 + 1e-6);
  EXPECT_LE(hi.y, 297 + 1e-6);
  const bool fillsWidth = std::fabs(lo.x) < 1e-6 && std::fabs(hi.x - 420) < 1e-6;
  const bool fillsHeight = std::fabs(lo.y) < 1e-6 && std::fabs(hi.y - 297) < 1e-6;
  EXPECT_TRUE(fillsWidth || fillsHeight);
  FreeEntity(view);
}

}  // namespace
