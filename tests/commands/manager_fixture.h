#pragma once
// A drawing with one view window and its command manager, for the tests
// of the tool bar managers: the keys held, a tool bar controller and the
// items and drop-downs the managers update and fill are fakes; the steps
// the managers post to the view are read back from the recorded window
// messages.
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "commands/cmd_manager.h"
#include "commands/layer_reset.h"
#include "commands/toolbar_ui.h"
#include "document/view_canvas.h"
#include "platform/settings.h"
#include "platform/window_messages.h"
#include "tests/document/read_drawing_support.h"

namespace managertest {

class HeldKeys : public KeyStateSource {
 public:
  int HeldModifierKeys() const override { return keys; }
  int keys = 0;
};

// Bars by id: shown or not, floating or docked; every toggle is noted.
class FakeBars : public ToolBarsControl {
 public:
  bool IsShowTB(int bar) const override { return shown.count(bar) && shown.at(bar); }
  bool IsFloatingTB(int bar) const override { return floating.count(bar) && floating.at(bar); }
  void ToggleTB(int bar) override {
    shown[bar] = !IsShowTB(bar);
    toggled.push_back(bar);
  }
  bool IsNotAutoShowSrchTB() const override { return notAuto.count(kSearchToolBar) != 0; }
  bool IsNotAutoShowRefmTB() const override { return notAuto.count(kReformToolBar) != 0; }
  bool IsNotAutoShowEntsTB() const override { return notAuto.count(kEntitySelectToolBar) != 0; }
  bool IsNotAutoShowMaskTB() const override { return notAuto.count(kMaskToolBar) != 0; }
  bool IsAutoShowDockingTB() const override { return autoDocked; }

  std::map<int, bool> shown;
  std::map<int, bool> floating;
  std::map<int, bool> notAuto;
  bool autoDocked = true;
  std::vector<int> toggled;
};

// An item being updated: what the handler said of it.
class FakeItem : public ToolbarItemUI {
 public:
  explicit FakeItem(int id) : m_id(id) {}
  int Id() const override { return m_id; }
  void Enable(bool on) override { enabled = on ? 1 : 0; }
  void SetCheck(bool on) override { checked = on ? 1 : 0; }
  void SetText(const std::string& t) override { text = t; }
  int enabled = -1;  // -1: left alone
  int checked = -1;
  std::string text;

 private:
  int m_id;
};

// A plain drop-down being filled.
class FakeCombo : public ToolbarCombo {
 public:
  void ResetContent() override {
    rows.clear();
    ++resets;
  }
  void AddString(const std::string& text) override { rows.push_back(text); }
  void SetCurSel(int index) override { selected = index; }
  std::vector<std::string> rows;
  int selected = -2;
  int resets = 0;
};

class StandInWindow : public Window {
 public:
  int64_t HandleWindowMessage(uint32_t, uint64_t, int64_t) override { return 0; }
};

class ManagerFixture : public documenttest::ReadDrawingFixture {
 protected:
  void SetUp() override {
    ResetCommandsLayer();
    ResetSettingsState();
    ReadDrawingFixture::SetUp();
    canvas_.m_pWindow = &view_;
    db_.AddView(&canvas_);
    SetKeyStateSource(&keys_);
    manager_ = std::make_unique<FCmdManager>(db_);
    ResetWindowMessages();
  }
  void TearDown() override {
    manager_.reset();
    db_.RemoveView(&canvas_);
    ReadDrawingFixture::TearDown();
    ResetCommandsLayer();
    ResetSettingsState();
  }

  // The command ids posted to the view since the last call.
  std::vector<int> Posts() {
    std::vector<int> ids;
    const std::vector<WindowMessageRecord>& all = RecordedWindowMessages();
    for (; read_ < all.size(); ++read_)
      if (all[read_].window == &view_ && all[read_].message == kWmCommand && !all[read_].sent)
        ids.push_back(static_cast<int>(all[read_].wParam));
    return ids;
  }

  FakeItem Update(int id) {
    FakeItem item(id);
    EXPECT_EQ(manager_->RouteUpdate(item), 1);
    return item;
  }

  HeldKeys keys_;
  StandInWindow view_;
  ViewCanvas canvas_;
  std::unique_ptr<FCmdManager> manager_;
  size_t read_ = 0;
};

}  // namespace managertest
