/*
 * Passes the tool bar's calls for the setting drop-downs to the trigger registered for the id, and
 * keeps each chosen value in that trigger. A choice comes in through TriggerManager::OnSelect,
 * Find picks the trigger, the trigger stores the value and calls Changed, and OnTriggerChanged
 * turns that into a posted command id. Register must run first: before it Find knows no id and the
 * triggers have no manager to report to. Setters such as SetModes and SetColor store without
 * reporting. Rows carry no value of their own, so FillList and OnSelect of a trigger must count
 * rows alike.
 */
#include "commands/trigger_manager.h"

#include <cstdio>
#include <cstdlib>

#include "commands/cmd_manager.h"
#include "commands/layer_trigger.h"
#include "commands/toolbar_ui.h"
#include "document/database.h"
#include "document/drawing_tables.h"
#include "handover/core_tables.h"
#include "handover/pen_tables.h"
#include "platform/color_palette.h"
#include "platform/text.h"

namespace {

// The order here is the row order of the mode list. FillList and OnSelect both walk it, so a
// reordering keeps them in step, but two separate lists would not.
constexpr int kModes[] = {1, 2, 4, 8, 16};

// "%g" of a size.
std::string SizeText(double size) {
  // "%g" writes at most six significant digits, so 64 characters are ample: 100.0 gives "100",
  // 12.5 gives "12.5".
  char text[64];
  std::snprintf(text, sizeof text, "%g", size);
  return text;
}

// The first of the modes that `available` holds; 0 when none.
int FirstOf(int available, std::initializer_list<int> modes) {
  // The list's order is the priority, not the bit value: available 24 with {8, 16, 4} gives 8,
  // with {16, 8} it would give 16.
  for (int mode : modes)
    if (available & mode) return mode;
  return 0;
}

// The colour drop-down's name of a colour: the palette has no names, so
// its number stands for one.
std::string ColorName(int color) { return std::to_string(color); }

}  // namespace

// ---- Trgr --------------------------------------------------------------------------------------

FCmdManager* Trgr::CommandManager() const { return m_pManager ? m_pManager->GetCommandManager() : nullptr; }

// Null before registration and also after Register(nullptr), so callers test it.
Database* Trgr::GetDatabase() const {
  FCmdManager* manager = CommandManager();
  return manager ? &manager->GetDatabase() : nullptr;
}

// Call it after the new value is stored. Without a manager the value stays and nobody is told.
void Trgr::Changed(int id) {
  if (m_pManager) m_pManager->OnTriggerChanged(id);
}

// ---- Trgr_Mode ---------------------------------------------------------------------------------

std::string Trgr_Mode::ModeText(int mode) {
  switch (mode) {
    case 1:
      return Jp("モデル(ビュー専)");
    case 2:
      return Jp("モデル(ビュー共)");
    case 4:
      return Jp("モデル");
    case 8:
      return Jp("ドロー");
    case 16:
      return Jp("モデル+ドロー");
    default:
      return std::string();
  }
}

// Chooses the current mode afresh from the offer and the two remembered flags; the previous
// m_current plays no part. Flags 0x0B (1, 2, 8) in the initial state give 1; once the user has
// chosen 8, the same flags give 8.
void Trgr_Mode::SetModes(int flags) {
  const int a = flags & 0x1f;
  m_available = a;
  int count = 0;
  for (int mode : kModes) count += (a & mode) ? 1 : 0;
  const bool both12 = (a & 1) && (a & 2);
  const int remembered = m_viewOnly ? 1 : 2;
  // With fewer than two bits the mask is itself the mode, or 0 when nothing is offered.
  if (count < 2) {
    m_current = a;
  } else if (m_modelSide) {
    // The plain model mode first; of the two view modes the one the user
    // chose last.
    if (a & 4)
      m_current = 4;
    else
      m_current = both12 ? remembered : FirstOf(a, {2, 1, 16, 8});
  } else {
    // A result of 0 means that only 1 and 2 are offered, as at least two bits are set here. Flags
    // 3 with m_viewOnly 0 then give 2.
    m_current = FirstOf(a, {8, 16, 4});
    if (m_current == 0) m_current = both12 ? remembered : ((a & 2) ? 2 : 1);
  }
  Enable(a != 0);
}

// Leaves m_modelSide and m_viewOnly alone, so the next SetModes goes by the user's own last choice
// again. A refused mode shows in the answer, which is then the unchanged current mode.
int Trgr_Mode::ChooseMode(int mode) {
  // Without this test a combination such as 3 would pass the mask below as soon as 1 or 2 is
  // offered.
  const bool single = mode == 1 || mode == 2 || mode == 4 || mode == 8 || mode == 16;
  if (single && (m_available & mode)) m_current = mode;
  return m_current;
}

void Trgr_Mode::OnUpdate(ToolbarItemUI& item) {
  item.SetText(ModeText(m_current));
  item.Enable(IsEnable());
}

void Trgr_Mode::FillList(int /*id*/, ToolbarCombo* combo) {
  if (!combo) return;
  combo->ResetContent();
  int place = 0;
  // Stays -1 when no offered mode equals m_current, as when nothing is offered.
  int selected = -1;
  for (int mode : kModes) {
    if (!(m_available & mode)) continue;
    combo->AddString(ModeText(mode));
    if (mode == m_current) selected = place;
    ++place;
  }
  combo->SetCurSel(selected);
}

// Repeats FillList's walk to turn the row back into a mode. With 4 and 8 offered, row 0 is 4 and
// row 1 is 8, so index 1 gives 8.
void Trgr_Mode::OnSelect(int /*id*/, int index) {
  int mode = 0;
  int place = 0;
  for (int m : kModes) {
    if (!(m_available & m)) continue;
    if (place++ == index) {
      mode = m;
      break;
    }
  }
  // Choosing the current mode again changes no flag and posts nothing; the colour, pattern, pen
  // and size drop-downs report a repeated choice too.
  if (mode == m_current) return;
  m_current = mode;
  // 16 leaves both flags as they were. 8 leaves m_viewOnly, so the choice between 1 and 2 survives
  // a spell in drawing mode.
  switch (mode) {
    case 8:
      m_modelSide = 0;
      break;
    case 4:
      m_modelSide = 1;
      break;
    case 2:
      m_modelSide = 1;
      m_viewOnly = 0;
      break;
    case 1:
      m_modelSide = 1;
      m_viewOnly = 1;
      break;
    default:
      break;
  }
  Changed(kTriggerMode);
}

// ---- Trgr_Color --------------------------------------------------------------------------------

namespace {

// The display colour of the current layer (the layer drop-down's).
uint32_t LayerDisplayColor(const Database* db, const TriggerManager* manager) {
  if (!db || !manager) return ColorPalette::GetDispColor(0);
  return db->Tables().GetLayerColorRef(manager->Layer().GetCurrentLayer());
}

}  // namespace

// Rows go in as 0 to 256 without a gap, so the row is the colour number. SetPos here and OnSelect
// rely on that.
void Trgr_Color::FillList(int /*id*/, ToolbarCombo* combo) {
  if (!combo) return;
  combo->ResetColorData();
  combo->AddColorData(0, LayerDisplayColor(GetDatabase(), m_pManager), Jp("レイヤー色"));
  for (int color = 1; color <= 256; ++color)
    combo->AddColorData(color, ColorPalette::GetDispColor(color), ColorName(color));
  combo->SetPos(m_color);
}

void Trgr_Color::OnSelect(int /*id*/, int index) {
  SetColor(index);
  Changed(kTriggerColor);
}

void Trgr_Color::OnUpdate(ToolbarItemUI& item) {
  ToolbarCombo* combo = item.Combo();
  if (!combo || combo->Kind() != ToolbarComboKind::kColor) {
    item.Enable(false);
    return;
  }
  // Row 0 is coloured anew on each update because its colour follows the current layer while
  // m_color stays 0.
  if (m_color == 0)
    combo->SetColorData(0, LayerDisplayColor(GetDatabase(), m_pManager), Jp("レイヤー色"));
  else
    combo->SetColorData(m_color, ColorPalette::GetDispColor(m_color), ColorName(m_color));
  item.Enable(IsEnable());
}

// ---- Trgr_LinePattern --------------------------------------------------------------------------

std::string Trgr_LinePattern::Text(int pattern) {
  if (pattern == 0) return Jp("0: レイヤーラインパターン");
  return std::to_string(pattern) + ": " + ApplicationLinePattern().GetPatternName(pattern);
}

void Trgr_LinePattern::FillList(int /*id*/, ToolbarCombo* combo) {
  if (!combo) return;
  combo->ResetContent();
  // 33 rows, each at the place of its own number, which lets OnSelect pass the index straight to
  // SetPattern.
  for (int pattern = 0; pattern <= 32; ++pattern) combo->AddString(Text(pattern));
  combo->SetCurSel(m_pattern);
}

void Trgr_LinePattern::OnSelect(int /*id*/, int index) {
  SetPattern(index);
  Changed(kTriggerLinePattern);
}

void Trgr_LinePattern::OnUpdate(ToolbarItemUI& item) {
  item.SetText(Text(m_pattern));
  item.Enable(IsEnable());
}

// ---- Trgr_PenWidth -----------------------------------------------------------------------------

std::string Trgr_PenWidth::Text(int width) {
  if (width == 0) return Jp("0: レイヤーペン");
  return std::to_string(width) + ": " + ApplicationPenWidth().GetWidthName(width);
}

void Trgr_PenWidth::FillList(int /*id*/, ToolbarCombo* combo) {
  if (!combo) return;
  combo->ResetContent();
  // 17 rows, again with row equal to value; SetWidth turns an index outside 1..16 into 0, the
  // layer's pen.
  for (int width = 0; width <= 16; ++width) combo->AddString(Text(width));
  combo->SetCurSel(m_width);
}

void Trgr_PenWidth::OnSelect(int /*id*/, int index) {
  SetWidth(index);
  Changed(kTriggerPenWidth);
}

void Trgr_PenWidth::OnUpdate(ToolbarItemUI& item) {
  item.SetText(Text(m_width));
  item.Enable(IsEnable());
}

// ---- Trgr_KanSize ------------------------------------------------------------------------------

std::string Trgr_KanSize::Text(int id) const {
  if (id == kTriggerKanSize1) {
    if (m_size1 < 0) return std::string();
    const char* suffix = "";
    // The kind changes only the suffix: size 20 shows as "20A" for kind 1 and "20W" for kind 3. A
    // kind outside 1..5 shows the bare number.
    switch (m_kind) {
      case 1:
        suffix = "A";
        break;
      case 2:
        suffix = Jp("(ｶﾞｽ)");
        break;
      case 3:
        suffix = "W";
        break;
      case 4:
      case 5:
        suffix = Jp("φ");
        break;
      default:
        break;
    }
    return SizeText(m_size1) + suffix;
  }
  if (m_kind != 2 && m_kind != 3) return std::string();
  if (m_size2 < 0) return std::string();
  return SizeText(m_size2) + (m_kind == 2 ? Jp("(液)") : "H");
}

void Trgr_KanSize::OnUpdate(ToolbarItemUI& item) {
  const int id = item.Id();
  item.SetText(Text(id));
  // The second drop-down is live for kinds 2 and 3 only; the initial kind -1 disables both.
  const bool used = id == kTriggerKanSize1 || m_kind == 2 || m_kind == 3;
  item.Enable(used && IsEnable() && m_kind > 0);
}

void Trgr_KanSize::FillList(int id, ToolbarCombo* combo) {
  if (!combo) return;
  KanSizeTable table;
  table.Initialize(TableOfKind());
  combo->ResetContent();
  const double current = id == kTriggerKanSize1 ? m_size1 : m_size2;
  int selected = -1;
  const std::vector<double>& sizes = table.Sizes();
  for (size_t i = 0; i < sizes.size(); ++i) {
    combo->AddString(SizeText(sizes[i]));
    // Exact comparison works for a size taken from this table. A typed size that is not in it
    // selects no row, and of equal sizes the first wins.
    if (selected < 0 && sizes[i] == current) selected = static_cast<int>(i);
  }
  combo->SetCurSel(selected);
}

void Trgr_KanSize::OnSelect(int id, int index) {
  KanSizeTable table;
  table.Initialize(TableOfKind());
  const std::vector<double>& sizes = table.Sizes();
  // An index outside the table keeps the old size, yet the change is still reported below.
  if (index >= 0 && static_cast<size_t>(index) < sizes.size()) {
    if (id == kTriggerKanSize1)
      m_size1 = sizes[static_cast<size_t>(index)];
    else
      m_size2 = sizes[static_cast<size_t>(index)];
  }
  Changed(id);
}

int Trgr_KanSize::OnEdit(int id, const std::string& text) {
  // atof reads the leading number and ignores the rest, so the shown "25A" comes back as 25; text
  // without a number gives 0. The size need not be in the table.
  const double size = std::atof(text.c_str());
  if (id == kTriggerKanSize1)
    m_size1 = size;
  else
    m_size2 = size;
  Changed(id);
  return 1;
}

// ---- TriggerManager ----------------------------------------------------------------------------

TriggerManager::TriggerManager() : m_layer(std::make_unique<Trgr_Layer>()) {}

// Defined here, not in the header, because unique_ptr needs the complete Trgr_Layer to delete it.
TriggerManager::~TriggerManager() = default;

// m_ids and m_triggers are parallel: one index serves both. The pointers are not owned; they point
// at this object's own triggers, which is one reason it must not be copied.
void TriggerManager::Add(unsigned id, Trgr* trigger) {
  m_ids.push_back(id);
  m_triggers.push_back(trigger);
  trigger->SetManager(this);
}

int TriggerManager::Register(FCmdManager* manager) {
  m_pCmdManager = manager;
  // Clearing first lets Register run again without doubling the entries.
  m_ids.clear();
  m_triggers.clear();
  Add(kTriggerMode, &m_mode);
  Add(kTriggerLayer, m_layer.get());
  Add(kTriggerLayerGroup, m_layer.get());
  Add(kTriggerColor, &m_color);
  Add(kTriggerLinePattern, &m_linePattern);
  Add(kTriggerPenWidth, &m_penWidth);
  // One object stands under both size ids, as the layer trigger does under its two, so the id
  // passed along tells it which drop-down is meant.
  Add(kTriggerKanSize1, &m_kanSize);
  Add(kTriggerKanSize2, &m_kanSize);
  return 1;
}

Trgr* TriggerManager::Find(int id) const {
  for (size_t i = 0; i < m_ids.size(); ++i)
    if (static_cast<int>(m_ids[i]) == id) return m_triggers[i];
  return nullptr;
}

int TriggerManager::OnCommand(int id) {
  Trgr* trigger = Find(id);
  return trigger ? trigger->OnCommand(id) : 1;
}

int TriggerManager::OnUpdateCommand(ToolbarItemUI& item) {
  Trgr* trigger = Find(item.Id());
  if (!trigger) return 1;
  trigger->OnUpdate(item);
  return 1;
}

int TriggerManager::OnSelect(int id, int index) {
  if (Trgr* trigger = Find(id)) trigger->OnSelect(id, index);
  return 1;
}

int TriggerManager::OnEdit(int id, const std::string& text) {
  Trgr* trigger = Find(id);
  // The trigger's own answer goes back: 0 from one that takes no typed text, but 1 for an unknown
  // id.
  return trigger ? trigger->OnEdit(id, text) : 1;
}

int TriggerManager::FillList(int id, ToolbarCombo* combo) {
  if (Trgr* trigger = Find(id)) trigger->FillList(id, combo);
  return 1;
}

int TriggerManager::TriggerCommand(int id, int value) {
  Trgr* trigger = Find(id);
  return trigger ? trigger->TriggerCommand(id, value) : 1;
}

void TriggerManager::OnTriggerChanged(int id) {
  // Stored before any post, since the option step is one id for several drop-downs and
  // GetLastTrigger tells which one changed.
  m_lastTrigger = id;
  FCmdManager* manager = m_pCmdManager;
  if (!manager) return;
  if (manager->GetActiveCommand() == manager->GetDefaultCommand()) {
    int post = 0;
    switch (id) {
      case kTriggerLayer:
        post = kSetLayerCommand;
        break;
      case kTriggerColor:
        post = kSetColorCommand;
        break;
      case kTriggerLinePattern:
        post = kSetLinePatternCommand;
        break;
      case kTriggerPenWidth:
        post = kSetPenWidthCommand;
        break;
      case kTriggerMode:
        post = kStepModeChange;
        break;
      case kTriggerKanSize1:
        post = kSetKanSize1Command;
        break;
      case kTriggerKanSize2:
        post = kSetKanSize2Command;
        break;
      // The layer group lands here and posts nothing, though with another command active it posts
      // the option step below.
      default:
        break;
    }
    if (post != 0) manager->PostCmdID(post);
    return;
  }
  if (id >= 31400 && id <= 31408) manager->PostCmdID(id == kTriggerMode ? kStepModeChange : kStepOptionChange);
}
