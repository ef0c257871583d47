#pragma once
// The setting drop-downs of the main tool bars (the triggers) and their
// manager.
//
// Each drawing's FCmdManager owns one TriggerManager, which owns one
// trigger per drop-down: the drawing mode (31404), the layer and its group
// (31400, 31405; commands/layer_trigger.h), the colour (31401), the line
// pattern (31402), the pen width (31403) and the pipe sizes (31406 first,
// 31407 second). The view hands the drop-downs' calls (update, fill when
// one opens, a chosen row, typed text) to the manager, which passes them
// to the trigger registered for the id. When a value changes the manager
// tells the running command (step 31137, the mode 31130) or, while no
// command runs, posts the setting command of the drop-down (31877..31880,
// 32064, 32065), which this program has no class for: the drop-down has
// taken the value, and the command manager ends those ids quietly.
//
// The values live as long as the drawing is open; they are not stored in
// the settings. Texts are CP932. UI thread only.
#include <memory>
#include <string>
#include <vector>

class Database;
class FCmdManager;
class ToolbarCombo;
class ToolbarItemUI;
class TriggerManager;
class Trgr_Layer;

// The drop-down ids.
constexpr int kTriggerLayer = 31400;
constexpr int kTriggerColor = 31401;
constexpr int kTriggerLinePattern = 31402;
constexpr int kTriggerPenWidth = 31403;
constexpr int kTriggerMode = 31404;
constexpr int kTriggerLayerGroup = 31405;
constexpr int kTriggerKanSize1 = 31406;
constexpr int kTriggerKanSize2 = 31407;

// The setting commands posted when a drop-down changes while no command
// runs (no class in this program).
constexpr int kSetLayerCommand = 31877;
constexpr int kSetColorCommand = 31878;
constexpr int kSetLinePatternCommand = 31879;
constexpr int kSetPenWidthCommand = 31880;
constexpr int kSetKanSize1Command = 32064;
constexpr int kSetKanSize2Command = 32065;

// One drop-down: its enabled state and the calls of the view.
class Trgr {
 public:
  Trgr() = default;
  virtual ~Trgr() = default;
  Trgr(const Trgr&) = delete;
  Trgr& operator=(const Trgr&) = delete;

  virtual void Enable(bool enable) { m_enabled = enable; }
  virtual void Disable() { m_enabled = false; }
  virtual bool IsEnable() const { return m_enabled; }
  // The drop-down's own command; 0 in every trigger.
  virtual int OnCommand(int /*id*/) { return 0; }
  // Text and enabled state of the item.
  virtual void OnUpdate(ToolbarItemUI& /*item*/) {}
  // A row of the open list was chosen.
  virtual void OnSelect(int /*id*/, int /*index*/) {}
  // Text was typed; 0 unless the trigger takes typed text.
  virtual int OnEdit(int /*id*/, const std::string& /*text*/) { return 0; }
  // The list opens: fill it.
  virtual void FillList(int /*id*/, ToolbarCombo* /*combo*/) {}
  // The drop-down arrow's command; 0 in every trigger.
  virtual int TriggerCommand(int /*id*/, int /*value*/) { return 0; }
  // Keeps the back reference; 1.
  virtual int SetManager(TriggerManager* manager) {
    m_pManager = manager;
    return 1;
  }
  TriggerManager* GetManager() const { return m_pManager; }

 protected:
  // The command manager and its drawing; null before registration.
  FCmdManager* CommandManager() const;
  Database* GetDatabase() const;
  // The value of drop-down `id` changed: the manager is told.
  void Changed(int id);

  TriggerManager* m_pManager = nullptr;
  bool m_enabled = false;
};

// The drawing-mode drop-down: 1, 2, 4 model modes ("モデル(ビュー専)",
// "モデル(ビュー共)", "モデル"), 8 drawing ("ドロー"), 16 both
// ("モデル+ドロー").
class Trgr_Mode : public Trgr {
 public:
  // The modes offered (masked to 0x1F); the current mode is chosen among
  // them (one mode: it; on the model side 4, else the remembered one of 1
  // and 2 when both are offered, else the first of 2, 1, 16, 8; on the
  // drawing side the first of 8, 16, 4, else the remembered one of 1 and
  // 2, else 2, else 1); enabled when any is offered.
  void SetModes(int flags);
  // An offered single mode becomes current; answers the current mode.
  int ChooseMode(int mode);
  int GetMode() const { return m_current; }
  int GetAvailable() const { return m_available; }
  bool IsDrawMode() const { return m_current == 8; }
  bool IsModelMode() const { return m_current == 1 || m_current == 2 || m_current == 4; }
  // The text of a mode (CP932; empty for others).
  static std::string ModeText(int mode);

  void OnUpdate(ToolbarItemUI& item) override;
  void OnSelect(int id, int index) override;
  void FillList(int id, ToolbarCombo* combo) override;

 private:
  int m_available = 0;
  int m_current = 0;
  int m_modelSide = 1;  // the user's last choice was a model mode
  int m_viewOnly = 1;   // of 1 and 2, the user chose 1 last
};

// The colour drop-down: 0 the layer's colour ("レイヤー色"), else 1..256.
class Trgr_Color : public Trgr {
 public:
  // Values outside 1..256 store 0.
  void SetColor(int color) { m_color = color >= 1 && color <= 256 ? color : 0; }
  int GetColor() const { return m_color; }

  void OnUpdate(ToolbarItemUI& item) override;
  void OnSelect(int id, int index) override;
  void FillList(int id, ToolbarCombo* combo) override;

 private:
  int m_color = 0;
};

// The line-pattern drop-down: 0 the layer's, else 1..32.
class Trgr_LinePattern : public Trgr {
 public:
  void SetPattern(int pattern) { m_pattern = pattern >= 1 && pattern <= 32 ? pattern : 0; }
  int GetPattern() const { return m_pattern; }
  // "%d: " and the pattern's name; "0: レイヤーラインパターン" for 0.
  static std::string Text(int pattern);

  void OnUpdate(ToolbarItemUI& item) override;
  void OnSelect(int id, int index) override;
  void FillList(int id, ToolbarCombo* combo) override;

 private:
  int m_pattern = 0;
};

// The pen-width drop-down: 0 the layer's, else 1..16.
class Trgr_PenWidth : public Trgr {
 public:
  void SetWidth(int width) { m_width = width >= 1 && width <= 16 ? width : 0; }
  int GetWidth() const { return m_width; }
  // "%d: %s" with the width's name; "0: レイヤーペン" for 0.
  static std::string Text(int width);

  void OnUpdate(ToolbarItemUI& item) override;
  void OnSelect(int id, int index) override;
  void FillList(int id, ToolbarCombo* combo) override;

 private:
  int m_width = 0;
};

// The two pipe-size drop-downs (31406 the first size, 31407 the second,
// which only kinds 2 "(ｶﾞｽ)"/"(液)" and 3 "W"/"H" use). The kind chooses
// the size table (KanSizeTable; kind 5 uses table 2) and the suffix: 1
// "A", 4 and 5 "φ"; -1 none (disabled).
class Trgr_KanSize : public Trgr {
 public:
  void SetValues(double size1, double size2, int kind) {
    m_size1 = size1;
    m_size2 = size2;
    m_kind = kind;
  }
  double GetSize1() const { return m_size1; }
  double GetSize2() const { return m_size2; }
  int GetKind() const { return m_kind; }
  // The shown text of the first or second size (empty when negative or
  // unused by the kind).
  std::string Text(int id) const;

  void OnUpdate(ToolbarItemUI& item) override;
  void OnSelect(int id, int index) override;
  int OnEdit(int id, const std::string& text) override;
  void FillList(int id, ToolbarCombo* combo) override;

 private:
  int TableOfKind() const { return m_kind == 5 ? 2 : m_kind; }
  int m_kind = -1;
  double m_size1 = 0.0;
  double m_size2 = 0.0;
};

class TriggerManager {
 public:
  TriggerManager();
  ~TriggerManager();
  TriggerManager(const TriggerManager&) = delete;
  TriggerManager& operator=(const TriggerManager&) = delete;

  // Keeps the command manager and registers the triggers in the order
  // 31404, 31400, 31405, 31401, 31402, 31403, 31406, 31407; 1.
  int Register(FCmdManager* manager);
  FCmdManager* GetCommandManager() const { return m_pCmdManager; }

  // The view's calls, passed to the first trigger registered for the id;
  // for an id without one each answers 1 and does nothing.
  int OnCommand(int id);
  int OnUpdateCommand(ToolbarItemUI& item);
  int OnSelect(int id, int index);
  int OnEdit(int id, const std::string& text);
  int FillList(int id, ToolbarCombo* combo);
  int TriggerCommand(int id, int value);

  // A drop-down's value changed: it becomes the last trigger; while the
  // default command is the active one the drop-down's setting command is
  // posted (31400 31877, 31401 31878, 31402 31879, 31403 31880, 31406
  // 32064, 31407 32065; 31404 the mode step 31130; others nothing), else
  // for 31400..31408 the mode step 31130 (31404) or the option step 31137.
  void OnTriggerChanged(int id);
  int GetLastTrigger() const { return m_lastTrigger; }

  Trgr_Mode& Mode() { return m_mode; }
  const Trgr_Mode& Mode() const { return m_mode; }
  Trgr_Layer& Layer() { return *m_layer; }
  const Trgr_Layer& Layer() const { return *m_layer; }
  Trgr_Color& Color() { return m_color; }
  const Trgr_Color& Color() const { return m_color; }
  Trgr_LinePattern& LinePattern() { return m_linePattern; }
  const Trgr_LinePattern& LinePattern() const { return m_linePattern; }
  Trgr_PenWidth& PenWidth() { return m_penWidth; }
  const Trgr_PenWidth& PenWidth() const { return m_penWidth; }
  Trgr_KanSize& KanSize() { return m_kanSize; }
  const Trgr_KanSize& KanSize() const { return m_kanSize; }

 private:
  void Add(unsigned id, Trgr* trigger);
  Trgr* Find(int id) const;

  FCmdManager* m_pCmdManager = nullptr;
  std::vector<unsigned> m_ids;
  std::vector<Trgr*> m_triggers;
  Trgr_Mode m_mode;
  std::unique_ptr<Trgr_Layer> m_layer;
  Trgr_Color m_color;
  Trgr_LinePattern m_linePattern;
  Trgr_PenWidth m_penWidth;
  Trgr_KanSize m_kanSize;
  int m_lastTrigger = 0;
};
