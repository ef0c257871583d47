// The pick search over a real drawing: the bundled example is read as
// `vamo3d --read` reads a request of the 2D application, the drawing it
// wrote is loaded, a plan view frame is fitted over the model, and every
// converted part is picked at a point of its own outline as the view shows
// it. The point comes from the part's stored geometry (an outside oracle:
// a point of a line, a corner of a section, a point of a circle), mapped
// onto the sheet by the view; the search, continued past the parts that
// overlap there, must give that part back with the primitive it was
// picked on.
#include <gtest/gtest.h>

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
#include "document/pick_search.h"
#include "document/view_list.h"
#include "entitygeom/pick_tests.h"
#include "geometry/kernel.h"
#include "geometry/section_frame.h"
#include "geometry/vector.h"
#include "platform/recording_messages.h"
#include "platform/settings.h"
#include "store/db_file.h"
#include "store/dictionary.h"
#include "store/entity_classes.h"
#include "store/index.h"
#include "store/primitives.h"
#include "store/search.h"
#include "store/store.h"
#include "tests/app/example_drawing_fixture.h"
#include "tests/document/view_frame_support.h"
#include "tests/support/temp_folder.h"

namespace {

// Flag-byte bits the entity getter skips, and the not-shown bit.
constexpr uint8_t kSkipBits = 0x78;
constexpr uint32_t kHiddenWord = 0x40000000u;

Point3d P(const double v[3]) { return Point3d{v[0], v[1], v[2]}; }
Point3d Plus(const Point3d& a, const Point3d& b, double s = 1) {
  return Point3d{a.x + s * b.x, a.y + s * b.y, a.z + s * b.z};
}
Point3d Unit(const Point3d& v) {
  const double n = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
  return n > 0 ? Point3d{v.x / n, v.y / n, v.z / n} : v;
}
Point3d Cross(const Point3d& a, const Point3d& b) {
  return Point3d{a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

bool Drawn(const void* data) { return (*static_cast<const uint8_t*>(data) & (kSkipBits | 1)) == 0; }

// A model point on the outline of the primitive as any view shows it, and
// the hit kinds that primitive may report there; false for a primitive
// this test does not place a point on (texts, which need the canvas's
// layout, and kinds without an outline point of their own).
bool OutlinePoint(int32_t kind, const void* data, Point3d* at) {
  switch (kind) {
    case kKindPpoint:
      *at = P(static_cast<const PPoint*>(data)->p);
      return true;
    case kKindParc: {
      // The arc's start point.
      const auto& a = *static_cast<const PArc*>(data);
      const double s = DegToRad(a.s);
      *at = Plus(Plus(P(a.o), Unit(P(a.x)), a.r[0] * std::cos(s)), Unit(P(a.y)), a.r[1] * std::sin(s));
      return true;
    }
    case kKindScircle: {
      const auto& c = *static_cast<const SCircle*>(data);
      if (c.head.sur & kHiddenWord) return false;
      *at = Plus(P(c.o), Unit(P(c.x)), c.r[0]);
      return true;
    }
    case kKindSrectangle: {
      const auto& r = *static_cast<const SRectangle*>(data);
      if (r.head.sur & kHiddenWord) return false;
      // A corner, laid out as the picker and the 3D view lay the rectangle
      // out: centred on o, across the normal x, r[0] along the reference z.
      Point3d corners[4];
      RectCornersInFrame(P(r.o), P(r.x), P(r.z), r.r[0], r.r[1], corners);
      *at = corners[0];
      return true;
    }
    case kKindPline: {
      const auto& l = *static_cast<const PLine*>(data);
      *at = Plus(P(l.s), Plus(P(l.e), P(l.s), -1), 0.5);
      return true;
    }
    case kKindPcircle: {
      const auto& c = *static_cast<const PCircle*>(data);
      *at = Plus(P(c.o), Unit(P(c.x)), c.r[0]);
      return true;
    }
    case kKindPpipe: {
      const auto& p = *static_cast<const PPipe*>(data);
      *at = Plus(P(p.sta.o), Unit(P(p.sta.x)), p.sta.r[0]);
      return true;
    }
    case kKindScircle2: {
      const auto& s = *static_cast<const SCircle2*>(data);
      if (!Drawn(&s.s[0]) || (s.s[0].head.sur & kHiddenWord)) return false;
      *at = Plus(P(s.s[0].o), Unit(P(s.s[0].x)), s.s[0].r[0]);
      return true;
    }
    case kKindSrectangle2:
    case kKindSrectangle8: {
      // Corner 0 of section A: half the width along the reference, half the
      // height along reference x axis; it ends two edges of the section.
      const auto& s = *static_cast<const SRectangle2*>(data);
      if (!Drawn(&s.s[0]) || (s.s[0].head.sur & kHiddenWord)) return false;
      const Point3d u = Unit(P(s.s[0].x));
      const Point3d w = Unit(Cross(u, P(s.s[0].z)));
      *at = Plus(Plus(P(s.s[0].o), u, s.s[0].r[0] / 2), w, s.s[0].r[1] / 2);
      return true;
    }
    case kKindSline2: {
      const auto& s = *static_cast<const SLine2*>(data);
      if ((s.s[0].atr & (kSkipBits | 1)) != 0 || (s.s[0].sur & kHiddenWord)) return false;
      *at = P(s.s[0].o);
      return true;
    }
    case kKindSpolygon2: {
      const auto& s = *static_cast<const SPolygon2*>(data);
      if (!Drawn(&s.s[0]) || (s.s[0].head.sur & kHiddenWord) || s.s[0].n < 1) return false;
      *at = Plus(P(s.s[0].o), Unit(P(s.s[0].x)), s.s[0].r);
      return true;
    }
    case kKindSball: {
      const auto& b = *static_cast<const SBall*>(data);
      if (b.head.sur & kHiddenWord) return false;
      *at = P(b.o);  // moved onto the outline on the sheet
      return true;
    }
    case kKindSpolyline: {
      const auto& s = *static_cast<const SPolyline*>(data);
      if (s.head.sty == 33 || s.cnt < 2 || !s.p || s.p[0].sty == 33) return false;
      *at = Point3d{(s.p[0].x + s.p[1].x) / 2, (s.p[0].y + s.p[1].y) / 2, (s.p[0].z + s.p[1].z) / 2};
      return true;
    }
    default:
      return false;
  }
}

class PickEndToEndTest : public ExampleDrawingTest {
 protected:
  // A plan view frame on screen 1 fitted over the whole model, in the store
  // and in the view-record list.
  const ViewRecord* PlaceView() {
    Index* view = NewViewFrame("PLAN", 420, 297);
    EXPECT_EQ(db_->FitViewToDrawing(view), 0);
    EXPECT_EQ(CommitEntity(view, kCommitAdd), 0);
    FreeViewList();
    EXPECT_EQ(BuildViewList(), kViewListOk);
    CurrentDrawingContext().ScreenNumber = 1;
    for (const ViewRecord* r = CurrentDrawingContext().ViewListHead; r; r = r->next) {
      if (r->key == EntityIdOf(*view)) return r;
    }
    return nullptr;
  }
};

TEST_F(PickEndToEndTest, EveryConvertedPartIsPickedBackAtAPointOfItsOutline) {
  ASSERT_NO_FATAL_FAILURE(ReadExample());
  const ViewRecord* view = PlaceView();
  ASSERT_NE(view, nullptr);
  const double scale = MatrixScaleFactor(view->modelToSheet);
  ASSERT_GT(scale, 0.0);

  int tried = 0;
  std::map<int32_t, int> triedByKind;
  Index* cursor = nullptr;
  EntityId id = 0;
  for (DbStatus st = FindEntity(kSearchFirst, 0, 0, 0, &id, &cursor); st == 0 && cursor;
       st = FindEntity(kSearchNext, 0, 0, 0, &id, &cursor)) {
    int32_t mode = 0, modeno = 0;
    if (GetEntityMode(cursor, &mode, &modeno) != 0 || mode != 1 || modeno == 0) continue;
    if (cursor->classNo == kClassClipFrame || IsEntityMasked(cursor, 1) != 0) continue;
    // The first primitive of the part this test can place a point on.
    int position = 0, pickedPosition = 0;
    int32_t pickedKind = 0;
    Point3d model{};
    SubrecordNode* node = nullptr;
    int32_t kind = 0;
    void* data = nullptr;
    for (DbStatus sub = NextSubrecord(0, cursor, &kind, &data, &node); sub == 0 && node;
         sub = NextSubrecord(1, cursor, &kind, &data, &node)) {
      ++position;
      if (!data || !Drawn(data) || !OutlinePoint(kind, data, &model)) continue;
      pickedPosition = position;
      pickedKind = kind;
      break;
    }
    if (pickedPosition == 0) continue;
    Point3d sheet = TransformedPoint(model, view->modelToSheet);
    if (pickedKind == kKindSball) sheet.x += static_cast<const SBall*>(data)->r * scale;
    // Only what lies inside the frame is seen through the view.
    if (sheet.x < 0.5 || sheet.x > 419.5 || sheet.y < 0.5 || sheet.y > 296.5) continue;
    ++tried;
    ++triedByKind[pickedKind];

    SCOPED_TRACE(testing::Message() << "entity " << EntityIdOf(*cursor) << " kind " << pickedKind << " at " << sheet.x
                                    << "," << sheet.y);
    bool found = false;
    Index* hit = nullptr;
    uint64_t key = 0, viewKey = 0;
    int hitPosition = 0, subIndex = 0, hitKind = 0, color = 0, style = 0;
    double geometry[kPickGeometrySize];
    for (int n = 0; n < 10000 && !found; ++n) {
      if (PickEntityAt(n == 0 ? 0 : 1, sheet.x, sheet.y, 0.05, kSkipBits, &hit, &key, &hitPosition, &subIndex, &viewKey,
                       &hitKind, geometry, &color, &style, TessellationSettings{}) != 0) {
        break;
      }
      found = hit == cursor && hitPosition == pickedPosition;
    }
    ASSERT_TRUE(found);
    EXPECT_EQ(key, EntityIdOf(*cursor));
    EXPECT_EQ(viewKey, view->key);
    EXPECT_TRUE(hitKind == 122 || hitKind == 123 || hitKind == 124 || hitKind == 125) << hitKind;
  }
  // The example converts into some 650 parts of seven kinds this test can
  // place a point on.
  EXPECT_GT(tried, 500);
  EXPECT_GE(triedByKind.size(), 5u);
}

}  // namespace
