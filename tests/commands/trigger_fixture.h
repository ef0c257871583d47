/*
 * Gives the drop-down tests recording controls and a fixture that drives a command manager over a
 * drawing with one view. The recorders keep what the trigger code hands them in public fields for
 * the tests to compare. Pump plays the view's part: it reads the command messages posted to view_,
 * passes each id back to the manager and returns the ids, so a test pumps both to see a post and
 * to let it act. SetUp starts the default command; StartHearing adds a main command whose
 * notifications collect in the shared HearingCommand::heard.
 */
#pragma once
// The setting drop-downs as the tool bars see them: a recording combo box
// and item, and a drawing with a view window whose posted commands are
// read back.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "commands/arg_getter.h"
#include "commands/cmd_manager.h"
#include "commands/layer_reset.h"
#include "commands/naro_cmd.h"
#include "commands/toolbar_ui.h"
#include "commands/trigger_manager.h"
#include "document/database.h"
#include "document/view_canvas.h"
#include "platform/text.h"
#include "platform/window_messages.h"
#include "tests/document/read_drawing_support.h"

namespace triggertest {

// What a drop-down was given (texts in UTF-8).
class RecordingCombo : public ToolbarCombo {
 public:
  explicit RecordingCombo(ToolbarComboKind kind = ToolbarComboKind::kPlain) : kind_(kind) {}
  ToolbarComboKind Kind() const override { return kind_; }

  void ResetContent() override { strings.clear(); }
  // Texts arrive in Shift JIS; converting them here lets the tests compare with UTF-8 literals.
  void AddString(const std::string& text) override { strings.push_back(SjisToUtf8(text)); }
  void SetCurSel(int index) override { selection = index; }
  // Shares selection with SetCurSel, so a test sees the last index set but not which of the two
  // calls set it.
  void SetPos(int index) override { selection = index; }

  struct ColorRow {
    int number;
    uint32_t color;
    std::string name;
  };
  void ResetColorData() override { colors.clear(); }
  void AddColorData(int number, uint32_t color, const std::string& name) override {
    colors.push_back({number, color, SjisToUtf8(name)});
  }
  void SetColorData(int number, uint32_t color, const std::string& name) override {
    shownColor = {number, color, SjisToUtf8(name)};
  }

  struct LayerRow {
    int shown;
    int layer;
    uint32_t color;
    std::string text;
  };
  void ResetLayerData() override { layers.clear(); }
  void AddLayerData(int shown, int layer, uint32_t color, const std::string& text) override {
    layers.push_back({shown, layer, color, SjisToUtf8(text)});
  }
  void SetArchitectureFlag(int flag) override { architecture = flag; }
  struct LayerShown {
    int shown, state, viewState;
    uint32_t color;
    std::string text;
  };
  void SetLayerCmbData(int shown, int state, int viewState, uint32_t color, const std::string& text) override {
    shownLayer = {shown, state, viewState, color, SjisToUtf8(text)};
  }

  struct GroupRow {
    int kind, value;
    std::string text;
    std::vector<int> layers;
  };
  void ResetGroupData() override { groups.clear(); }
  void AddGroupData(int kind, int value, const std::string& text, const std::vector<int>& members) override {
    groups.push_back({kind, value, SjisToUtf8(text), members});
  }
  struct GroupShown {
    int state, viewState, kind;
    std::string text;
  };
  void SetGroupCmbData(int state, int viewState, int kind, const std::string& text) override {
    shownGroup = {state, viewState, kind, SjisToUtf8(text)};
  }

  void RemoveViewDataAll() override { views.clear(); }
  void AddViewData(const LayerComboViewRow& row) override { views.push_back(row); }
  void AllowViewEdit(bool allow) override { viewEdit = allow; }
  // Hands the edits over once: the rows are copied out and the store emptied, so a second call
  // answers false. With nothing edited, the caller's rows stay as they were.
  bool TakeEditedViews(std::vector<LayerComboViewRow>* rows) override {
    if (edited.empty()) return false;
    *rows = edited;
    edited.clear();
    return true;
  }

  std::vector<std::string> strings;
  // -2 means that no index was set at all; -1 is an answer the lists do give, for a current value
  // that is not among the rows.
  int selection = -2;
  std::vector<ColorRow> colors;
  ColorRow shownColor{-1, 0, ""};
  std::vector<LayerRow> layers;
  int architecture = -1;
  LayerShown shownLayer{-9, -9, -9, 0, ""};
  std::vector<GroupRow> groups;
  GroupShown shownGroup{-9, -9, -9, ""};
  std::vector<LayerComboViewRow> views;
  bool viewEdit = false;
  std::vector<LayerComboViewRow> edited;  // what the user will have edited

 private:
  ToolbarComboKind kind_;
};

// One drop-down item being updated.
class RecordingItem : public ToolbarItemUI {
 public:
  explicit RecordingItem(int id, ToolbarCombo* combo = nullptr) : id_(id), combo_(combo) {}
  int Id() const override { return id_; }
  void Enable(bool on) override { enabled = on; }
  void SetCheck(bool) override {}
  void SetText(const std::string& value) override { text = SjisToUtf8(value); }
  ToolbarCombo* Combo() override { return combo_; }

  bool enabled = false;
  std::string text = "unset";

 private:
  int id_;
  ToolbarCombo* combo_;
};

// A main command that tells which change bits it heard.
class HearingCommand : public NaroCmd {
 public:
  HearingCommand() : NaroCmd(false, true) {}
  // It waits for a point, so that it keeps running.
  int NextArg(int, int depth) override {
    // The getter is pushed by address, so it is a member and lives as long as the command.
    if (depth == 0) PushGetter(&m_points);
    return 1;
  }
  int OptionChanged(int, int, int bits) override {
    heard.push_back(bits);
    return 1;
  }
  // Static because the manager creates the command through MakeHearing and the tests hold no
  // pointer to it. It outlives the command, so SetUp empties it for each test.
  static std::vector<int> heard;
  GetPnts m_points;
};
inline std::vector<int> HearingCommand::heard;
inline NaroCmd* MakeHearing() { return new HearingCommand(); }
constexpr int kHearingId = 32400;

class StandInWindow : public Window {
 public:
  int64_t HandleWindowMessage(uint32_t, uint64_t, int64_t) override { return 0; }
};

class TriggerTest : public documenttest::ReadDrawingFixture {
 protected:
  void SetUp() override {
    ResetCommandsLayer();
    ReadDrawingFixture::SetUp();
    ResetWindowMessages();
    canvas_.m_pWindow = &view_;
    db_.AddView(&canvas_);
    HearingCommand::heard.clear();
    // Runs before each test, so registering the same id and factory again must also answer true.
    ASSERT_TRUE(RegisterCommandClass(kHearingId, &MakeHearing));
    manager_ = std::make_unique<FCmdManager>(db_);
    // The default command has to be running before the test body, and the Pump after it uses up
    // the start steps so that they don't turn up in the test's first Pump.
    ASSERT_TRUE(manager_->StartCommand(kCmdIdDefault, 1));
    Pump();
  }
  void TearDown() override {
    // The manager goes first, while the view and the drawing it was made over still exist.
    manager_.reset();
    db_.RemoveView(&canvas_);
    ReadDrawingFixture::TearDown();
    ResetCommandsLayer();
  }

  // The ids posted to the view since the last call; each is handed back to
  // the manager as the view would (steps to DispatchCommand, commands to
  // StartCommand), until none is left.
  std::vector<int> Pump() {
    std::vector<int> posted;
    // The size is read anew on each turn because handling an id may post more, and those are
    // returned by the same call. The cap of 100 ends a chain that keeps posting.
    while (pumped_ < RecordedWindowMessages().size() && posted.size() < 100) {
      // Taken by value and counted as read before it is handled, since the manager may record
      // further messages and so move the stored ones.
      const WindowMessageRecord record = RecordedWindowMessages()[pumped_++];
      // Messages for another window, of another kind, or sent instead of posted are passed over,
      // but still count as read.
      if (record.window != &view_ || record.message != kWmCommand || record.sent) continue;
      const int id = static_cast<int>(record.wParam);
      posted.push_back(id);
      if (id >= 31500)
        manager_->StartCommand(id, 1);
      else
        manager_->DispatchCommand(id);
    }
    return posted;
  }
  // A main command runs (its start steps pumped).
  void StartHearing() {
    // A failing ASSERT leaves just this helper; the calling test runs on.
    ASSERT_TRUE(manager_->StartCommand(kHearingId, 1));
    Pump();
    ASSERT_EQ(manager_->GetActiveCommand(), manager_->GetMainCommand());
  }

  TriggerManager& Triggers() { return manager_->GetTriggerManager(); }

  StandInWindow view_;
  ViewCanvas canvas_;
  std::unique_ptr<FCmdManager> manager_;
  // Index of the first unread record. Emptying the records in mid-test without setting this back
  // to 0 would make Pump miss new messages.
  size_t pumped_ = 0;
};

}  // namespace triggertest
