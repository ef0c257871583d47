#pragma once
// A current drawing on screen 1 with the view frame of the view searches
// (sheet rectangle (100, 0) - (200, 100)), one 2D view whose client pixels
// are drawing units (scale 1, origin 0), its command manager, and an entity
// getter bound to a plain command. The view notes what it is asked to draw
// and in which colour; the cursor source turns client points into cursor
// units through the getter searches' own conversion.
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "commands/cmd_manager.h"
#include "commands/get_ents.h"
#include "commands/getter_searches.h"
#include "commands/layer_reset.h"
#include "commands/naro_cmd.h"
#include "commands/toolbar_ui.h"
#include "document/view_canvas.h"
#include "document/view_registry.h"
#include "platform/recording_messages.h"
#include "platform/settings.h"
#include "platform/window_messages.h"
#include "store/search.h"
#include "tests/document/view_search_support.h"

namespace getentstest {

// Notes the colour each entity was last drawn in.
class GetEntsDrawingView : public ViewCanvas {
 public:
  int BeginDrawOnWindow() override { return 1; }
  void DrawEntity(Index* entity, const ViewRecord*, int colour, int, int, int) override {
    colours[entity] = colour;
    ++draws;
  }
  std::map<const Index*, int> colours;
  int draws = 0;
};

class GetEntsNoWindow : public Window {
 public:
  int64_t HandleWindowMessage(uint32_t, uint64_t, int64_t) override { return 0; }
};

class GetEntsKeys : public KeyStateSource {
 public:
  int HeldModifierKeys() const override { return keys; }
  int keys = 0;
};

// Client pixels of the fixture's view as cursor units.
class GetEntsCursor : public ArgCursorSource {
 public:
  bool HasViewWindow() const override { return true; }
  void BuildCursorUnit(int x, int y, ArgUnitPnt* unit) const override {
    ArgUnitPnt at;
    Point3d drawing{0, 0, 0};
    if (!CursorToDrawing(GetCurrentDatabase(), x, y, &drawing)) return;
    at.m_pick = drawing;
    at.m_window = 1;
    ::BuildCursorUnit(GetCurrentDatabase(), at, unit);
  }
  int ReadModifierKeys() const override { return keys ? keys->keys : 0; }
  const GetEntsKeys* keys = nullptr;
};

class GetEntsCommand : public NaroCmd {
 public:
  GetEntsCommand() : NaroCmd(false, false) {}
};

inline PLine MakeLine(double x0, double y0, double x1, double y1) {
  PLine line{};
  line.s[0] = x0;
  line.s[1] = y0;
  line.e[0] = x1;
  line.e[1] = y1;
  return line;
}

class GetEntsTest : public ViewSearchTest {
 protected:
  void SetUp() override {
    ResetCommandsLayer();
    ViewSearchTest::SetUp();
    SetMessageBackend(&messages_);
    view_canvas_.m_pWindow = &window_;
    db_->AddView(&view_canvas_);
    db_->PushCurrent(&view_canvas_);
    SetKeyStateSource(&keys_);
    cursor_.keys = &keys_;
    SetArgCursorSource(&cursor_);
    manager_ = std::make_unique<FCmdManager>(*db_);
    getter_ = std::make_unique<GetEnts>();
    ASSERT_TRUE(getter_->Bind(manager_.get(), &command_));
    getter_->m_nMode = 8;  // picks on the sheet
    ASSERT_TRUE(getter_->Begin());
    ASSERT_EQ(getter_->GetInputTarget(), 8);
  }
  void TearDown() override {
    getter_.reset();
    manager_.reset();
    SetArgCursorSource(nullptr);
    SetKeyStateSource(nullptr);
    db_->PopCurrent();
    db_->Views().RemoveView(&view_canvas_);
    SetMessageBackend(nullptr);
    ViewSearchTest::TearDown();
    ResetCommandsLayer();
  }

  // A sheet line of screen 1 (class 51 unless given), committed.
  Index* SheetLine(double x0, double y0, double x1, double y1, int classNo = 51, int layer = 1) {
    Index* e = AddLines(0, 1, {MakeLine(x0, y0, x1, y1)}, classNo);
    e->layer = layer;
    return e;
  }
  // A click of the left button at the client point.
  void Click(int x, int y) {
    getter_->OnMouseMove(0, x, y);
    getter_->OnButtonDown(1, x, y);
    getter_->OnButtonUp(0, x, y);
  }
  void Drag(int x0, int y0, int x1, int y1) {
    getter_->OnMouseMove(0, x0, y0);
    getter_->OnButtonDown(1, x0, y0);
    getter_->OnMouseMove(1, x1, y1);
    getter_->OnButtonUp(0, x1, y1);
  }
  std::vector<const Index*> Selected() const {
    std::vector<const Index*> out;
    for (int i = 0; i < getter_->GetConfirmedCount(); ++i) out.push_back(getter_->GetSelected(i)->GetEntity().record);
    return out;
  }
  std::vector<const Index*> Tentative() const {
    std::vector<const Index*> out;
    for (int i = 0; i < getter_->GetTentative().GetCount(); ++i)
      out.push_back(getter_->GetTentative().Get(i)->GetEntity().record);
    return out;
  }

  RecordingMessages messages_;
  GetEntsNoWindow window_;
  GetEntsDrawingView view_canvas_;
  GetEntsKeys keys_;
  GetEntsCursor cursor_;
  GetEntsCommand command_;
  std::unique_ptr<FCmdManager> manager_;
  std::unique_ptr<GetEnts> getter_;
};

}  // namespace getentstest
