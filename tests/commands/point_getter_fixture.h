#pragma once
// A point getter at work on a drawing with one view canvas: client points
// are drawing points of sheet 1 (one pixel a drawing unit), and the
// primitives around a pick are those of a list the test fills (lines, as
// the pick search reports them), searched by plan distance within the
// aperture. The snaps are the program's own.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "commands/arg_getter.h"
#include "commands/naro_cmd.h"
#include "commands/search_manager.h"
#include "platform/recording_messages.h"
#include "tests/commands/manager_fixture.h"

namespace pointtest {

// A line of an entity (number, class order) as the pick search finds it.
struct FigureLine {
  Point3d s, e;
  uint64_t entity = 1;
  int classOrder = 100;
  int primitive = 1;
  uint64_t view = 0;  // the view it was found through (0: the sheet)
};

inline std::vector<FigureLine>& Figures() {
  static std::vector<FigureLine> figures;
  return figures;
}

inline double PlanGapToSegment(const Point3d& p, const Point3d& a, const Point3d& b) {
  const double dx = b.x - a.x, dy = b.y - a.y;
  const double squared = dx * dx + dy * dy;
  double t = squared > 0 ? ((p.x - a.x) * dx + (p.y - a.y) * dy) / squared : 0;
  t = std::fmax(0, std::fmin(1, t));
  return std::hypot(a.x + t * dx - p.x, a.y + t * dy - p.y);
}

// Every figure within the radius, each inserted at the front as the pick
// search does.
inline int SearchFigures(const ArgUnitPnt& cursor, double radius, std::vector<std::unique_ptr<ArgUnitPrim>>* list) {
  for (const FigureLine& f : Figures()) {
    if (PlanGapToSegment(cursor.m_pick, f.s, f.e) > radius) continue;
    auto unit = std::make_unique<ArgUnitPrim>();
    unit->m_pick = cursor.m_pick;
    unit->m_window = cursor.m_window;
    unit->m_viewId = f.view;
    ArgEntityRef ref;
    ref.number = f.entity;
    ref.classNo = 1;
    ref.classOrder = f.classOrder;
    unit->SetEntity(ref);
    unit->m_hitPrimitive = f.primitive;
    PrimitiveHit hit;
    hit.p0 = f.s;
    hit.p1 = f.e;
    if (!unit->BuildPrimitive(kPrimSubLine, 0, 0, hit)) return 0;
    list->insert(list->begin(), std::move(unit));
  }
  return 1;
}

// Client points as drawing points of sheet 1.
class SheetCursor : public ArgCursorSource {
 public:
  bool HasViewWindow() const override { return true; }
  void BuildCursorUnit(int x, int y, ArgUnitPnt* unit) const override {
    unit->m_pick = Point3d{static_cast<double>(x), static_cast<double>(y), 0};
    unit->m_point = unit->m_pick;
    unit->m_window = 1;
    unit->m_model = 0;
  }
};

// A view that can always draw: it keeps the point markers it was given
// (their colours, newest last).
class MarkerCanvas : public ViewCanvas {
 public:
  int BeginDrawOnWindow() override { return 1; }
  int AddMarker(int /*shape*/, int colour, int /*screen*/, double /*x*/, double /*y*/) override {
    colours.push_back(colour);
    return static_cast<int>(colours.size()) - 1;
  }
  int RemoveMarkers(int n) override {
    if (n < 1 || n >= static_cast<int>(colours.size()))
      colours.clear();
    else
      colours.resize(colours.size() - static_cast<size_t>(n));
    return static_cast<int>(colours.size());
  }
  std::vector<int> colours;
};

class NoteCommand : public NaroCmd {
 public:
  NoteCommand() : NaroCmd(false, true) {}
};

class PointGetterFixture : public managertest::ManagerFixture {
 protected:
  void SetUp() override {
    ManagerFixture::SetUp();
    SetMessageBackend(&messages_);
    Figures().clear();
    SetPointPrimitiveSearch(&SearchFigures);
    SetArgCursorSource(&cursor_);
    db_.AddView(&markers_);
    db_.PushCurrent(&canvas_);
    getter_.m_nMode = kInputDrawing;
    getter_.SetArgCount(1, -1);  // as many points as the test gives
    ASSERT_TRUE(getter_.Bind(manager_.get(), &command_));
    getter_.Begin();
  }
  void TearDown() override {
    getter_.End();
    db_.PopCurrent();
    db_.RemoveView(&markers_);
    SetArgCursorSource(nullptr);
    SetPointPrimitiveSearch(nullptr);
    ManagerFixture::TearDown();
  }

  void Click(int x, int y) {
    getter_.OnButtonDown(0, x, y);
    getter_.OnButtonUp(0, x, y);
  }
  void Hover(int x, int y) { getter_.OnMouseMove(0, x, y); }

  std::vector<int> Kinds() const {
    std::vector<int> kinds;
    for (int i = 0; i < getter_.GetCandidateCount(); ++i) kinds.push_back(getter_.GetCandidate(i)->m_kind);
    return kinds;
  }

  RecordingMessages messages_;
  SheetCursor cursor_;
  MarkerCanvas markers_;
  NoteCommand command_;
  GetPnts getter_;
};

}  // namespace pointtest
