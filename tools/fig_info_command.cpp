// The figure information command: the pick, the hand-over to the 2D
// application and the answer in the bar.
#include "tools/fig_info_command.h"

#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <set>
#include <utility>

#include "commands/cmd_manager.h"
#include "document/database.h"
#include "document/shading.h"
#include "platform/color_palette.h"
#include "platform/messages.h"
#include "platform/text.h"
#include "store/dictionary.h"
#include "store/entity_classes.h"
#include "store/search.h"
#include "store/store.h"
#include "store/value_records.h"
#include "tools/tool_link.h"

namespace {

constexpr int kFigInfoStepEndCancelled = 31202;
// GetFigureColour treats a tempcolor record as paint only when its typ has this value; with any
// other typ the figure falls through to its shading colour.
constexpr int32_t kFigInfoPaintMode = 2;
constexpr char kFigInfoErrorPrefix[] = "ERROR:";

const char* FigInfoCaption() { return JpEn("図形情報表示", "Show Figure Information"); }

const char* FigInfoCannotText() {
  return JpEn("この図形から情報を取得できませんでした。", "Cannot get information from this figure");
}

// Folds the zero number and a failed lookup into one null result, so callers need a single test
// before they use the figure.
Index* FigInfoStored(uint64_t id) {
  Index* entity = nullptr;
  if (id == 0 || FindEntityByNumber(id, &entity) != kDbOk) return nullptr;
  return entity;
}

// The byte of the packed colour word of each geometric kind that has one.
int FigInfoColourWordOffset(int32_t kind) {
  switch (kind) {
    case 140:
    case 142:
    case 144:
    case 151:
    case 154:
    case 184:
      return 12;
    case 141:
      return 8;
    case 145:
    case 147:
      return 40;
    case 146:
    case 150:
    case 153:
      return 44;
    case 148:
    case 157:
      return 68;
    default:
      // A kind without a colour word gives -1, which makes GetFigureColour pass over that
      // subrecord and try the next one.
      return -1;
  }
}

// Visits the figures reached from the start in one direction, side 0 by GetGroupNext and otherwise
// by GetGroupPrev. The start itself is not visited. It is put in the seen set first, so a chain
// that closes on itself ends the walk instead of looping for ever.
template <typename Visit>
void FigInfoWalkGroup(const Index* figure, int side, Visit visit) {
  std::set<EntityId> seen{EntityIdOf(*figure)};
  const Index* at = figure;
  for (;;) {
    const Index* next = side == 0 ? GetGroupNext(at) : GetGroupPrev(at);
    if (!next || !seen.insert(EntityIdOf(*next)).second) return;
    visit(next);
    at = next;
  }
}

// Figures of these classes are still asked for their 2D link during the group walk; they are only
// kept out of the highlighted set.
bool FigInfoWalkSkips(const Index* entity) {
  return entity->classNo == kClassPartHead || (entity->classNo >= 50 && entity->classNo <= 56);
}

// The static lives as long as the program, not the command. The run that sends the request ends
// before the answer comes, and a later run reads the element, the texts and the highlights from
// here.
PendingFigInfo& FigInfoPendingState() {
  static PendingFigInfo pending;
  return pending;
}

}  // namespace

bool GetFigureColour(const Database& database, const Index* figure, uint32_t* colour, bool* painted) {
  *colour = 0;
  *painted = false;
  if (!figure) return false;
  // Paint is tested first because it hides whatever colour the figure's geometry carries.
  TempColorRecord paint{};
  if (GetSubrecord(figure, kKindTempcolor, 1, &paint) == kDbOk && paint.typ == kFigInfoPaintMode) {
    *colour = ColorPalette::GetRenderColor(paint.col);
    *painted = true;
    return true;
  }
  // Subrecords are numbered from 1 and the loop has no bound of its own: it ends when the read
  // fails, meaning no colour was found, or at the first subrecord that has data and a known colour
  // word.
  for (int32_t n = 1;; ++n) {
    int32_t kind = 0;
    void* data = nullptr;
    if (GetNthSubrecord(const_cast<Index*>(figure), n, &kind, &data) != kDbOk) return false;
    const int offset = FigInfoColourWordOffset(kind);
    if (offset < 0 || !data) continue;
    uint32_t word = 0;
    // The data is an untyped block whose layout depends on the kind, so both values are copied out
    // by byte offset: the colour word at the looked-up offset, the 16-bit colour at byte 2 for
    // each kind.
    std::memcpy(&word, static_cast<const char*>(data) + offset, sizeof word);
    uint16_t field = 0;
    std::memcpy(&field, static_cast<const char*>(data) + 2, sizeof field);
    int32_t own = 0;
    // A figure without a colour record counts as 0 here, which lets the layer colour have its turn
    // below.
    if (GetSubrecord(figure, kKindColor, 1, &own) != kDbOk) own = 0;
    // The first that is set: the packed face colour, the primitive's own
    // colour, the figure's, the layer's.
    const int candidates[] = {static_cast<int>((word >> 5) & 0xFFFF), field, own,
                              database.GetLayerColor(static_cast<int>(figure->layer))};
    // A colour word of 0xE0 gives 0xE0 >> 5 = 7, so 7 is used whatever the other three hold. If
    // all four are zero the number stays 0, is still converted, and the function returns true.
    int number = 0;
    for (const int c : candidates) {
      if (c != 0) {
        number = c;
        break;
      }
    }
    *colour = ColorPalette::GetRenderColor(number);
    return true;
  }
}

std::string FigInfoColourText(uint32_t colour, bool painted) {
  const char* label =
      painted ? JpEn("3Dペイント色", "3D Paint Colour") : JpEn("3D表示設定色", "3D Shading Setting Colour");
  char numbers[48];
  // Red is in the low byte, so 0x00204080 is written as "(128,64,32)".
  std::snprintf(numbers, sizeof numbers, "(%u,%u,%u)", colour & 0xFF, (colour >> 8) & 0xFF, (colour >> 16) & 0xFF);
  return std::string(label) + numbers;
}

std::string FigInfoLayerText(const Database& database, const Index* figure) {
  if (!figure) return "";
  const int layer = static_cast<int>(figure->layer);
  const std::string& name = database.GetLayerName(layer);
  std::string group;
  // Only a result of 1 means that the group name was filled in; otherwise the layer name stands
  // alone, without the colon.
  if (database.GetLayerGroupName(static_cast<int>(database.GetLayerGroupIndex(layer)), &group) == 1)
    return group + ":" + name;
  return name;
}

std::string FormatFigInfoRequest(int32_t drawingNumber, uint64_t element) {
  char text[48];
  // Drawing 12 and element 345 give "12,345". The element is printed as a signed number, and the
  // longest result, 11 digits and sign, a comma and 20 more characters, fits the buffer.
  std::snprintf(text, sizeof text, "%d,%" PRId64, drawingNumber, static_cast<int64_t>(element));
  return text;
}

PendingFigInfo& GetPendingFigInfo() { return FigInfoPendingState(); }

// ---- The bar ---------------------------------------------------------------------------

UCmdBar_T_FigInfo::UCmdBar_T_FigInfo(int empty) : m_nEmpty(empty) {}

const char* UCmdBar_T_FigInfo::GetCaption() const { return FigInfoCaption(); }

void UCmdBar_T_FigInfo::LoadFigInfo(const std::string& answer, const std::string& layer, const std::string& colour) {
  m_strAnswer = answer;
  m_strLayer = layer;
  m_strColour = colour;
  // The bar holds either an answer or a table. Each loader empties the other one, so old content
  // can't remain beside the new.
  m_table = TMODUN_TAB_INFO{};
  m_nEmpty = 0;
  Changed();
}

void UCmdBar_T_FigInfo::MakeFigInfo(const TMODUN_TAB_INFO& table, const std::string& layer, const std::string& colour) {
  m_table = table;
  m_strAnswer.clear();
  m_strLayer = layer;
  m_strColour = colour;
  m_nEmpty = 0;
  // Called last, once all the fields belong to the new information.
  Changed();
}

// ---- The command -----------------------------------------------------------------------

UCmd_T_FigInfo::UCmd_T_FigInfo() : NaroCmd(false, true) { m_bPick3D = true; }

UCmd_T_FigInfo::~UCmd_T_FigInfo() {
  // The frame goes before the bar it shows.
  NaroCmd::Terminate();
  delete m_pBar;
  m_pBar = nullptr;
  // Begin registered this object as the pick target; the registration must not outlive it.
  SetPickTarget(nullptr);
}

NaroCmd* UCmd_T_FigInfo::CreateObject() { return new UCmd_T_FigInfo(); }

const char* UCmd_T_FigInfo::GetCommandName() const { return JpEn("図形情報", "Figure Information"); }

int UCmd_T_FigInfo::Begin(bool /*preselected*/) {
  SetModes(0x111);
  BindGetter(&GetEntityGetter());
  m_bRunsAgain = true;
  SetPickTarget(this);
  SetRenderGuide(JpEn("情報表示する図形を<Shift>キーを押しながら指定します。",
                      "Hold <Shift> and specify the figure to display its property."));
  // Begin serves both a fresh start and the restart that brings the answer. ShowAnswer tells them
  // apart by the pending element.
  ShowAnswer();
  return 1;
}

void UCmd_T_FigInfo::MakeBar(int empty) {
  m_pBar = new UCmdBar_T_FigInfo(empty);
  CreateBarFrame(m_pBar);
}

void UCmd_T_FigInfo::ShowAnswer() {
  PendingFigInfo& pending = GetPendingFigInfo();
  if (pending.element == 0) {
    MakeBar(1);
    return;
  }
  if (!ToolIsLinked()) return;
  Database* database = GetDatabase();
  const std::string answer = database ? database->FigInfoText() : std::string();
  // rfind with position 0 matches only at the very start, so an answer that has the prefix further
  // in is shown as ordinary information.
  if (answer.rfind(kFigInfoErrorPrefix, 0) == 0) {
    // Shown as it came: the text is the 2D application's, never a format.
    MBWarningO(FigInfoCaption(), answer.substr(std::strlen(kFigInfoErrorPrefix)).c_str());
    MakeBar(1);
    // An error closes the exchange at once: the highlights are undone and the element is cleared,
    // so the next start opens with an empty bar.
    RestorePendingHighlights();
    ForgetPending();
    return;
  }
  MakeBar(0);
  // MakeBar must have run before this, as it sets m_pBar. The pending data is kept here, so the
  // figure stays highlighted while its information is shown; End clears it.
  m_pBar->LoadFigInfo(answer, pending.layer, pending.colour);
}

int UCmd_T_FigInfo::End(bool /*cancelled*/) {
  // After a hand-over the highlights and the pending figure must survive this run for the one that
  // shows the answer. In the other cases this is where they are cleaned up.
  if (!m_bHandedOver) {
    RestorePendingHighlights();
    ForgetPending();
  }
  return 1;
}

int UCmd_T_FigInfo::NextArg(int /*repeat*/, int stackCount) {
  if (stackCount == 0) {
    GetEntityGetter().m_strPrompt.clear();
    PushGetter(&GetEntityGetter());
  }
  return 1;
}

void UCmd_T_FigInfo::Activate(bool show) {
  // Without the link the bar shows what the pick left until the command
  // ends.
  NaroCmd::Activate(ToolIsLinked() ? show : true);
}

int UCmd_T_FigInfo::OnPick3D(uint64_t entity, const double* /*hit*/) {
  m_nPicked = entity;
  // The pick is only noted here; the selection and the sending happen in Execute, reached through
  // the posted step.
  PostCmdID(kStepDoExecute);
  return 1;
}

int UCmd_T_FigInfo::Execute(int /*repeat*/) {
  // Cleared before the early returns, so that a run which sends nothing does not report the
  // request of an earlier one.
  m_lastRequest.clear();
  Database* database = GetDatabase();
  if (m_nPicked == 0 || !database) return 1;
  if (!SelectFigure(m_nPicked)) {
    MBWarningO(FigInfoCaption(), FigInfoCannotText());
    PostCmdID(kFigInfoStepEndCancelled);
    return 0;
  }
  if (!ToolIsLinked()) {
    ShowLocalInfo();
    return 1;
  }
  // Saved before sending, so the pending figure is already complete when the 2D application gets
  // the request. It also sets m_bHandedOver, which the failure paths below must take back.
  SavePending();
  int32_t number = 0;
  database->GetDrawingInfo(&number, nullptr, nullptr, nullptr);
  const std::string request = FormatFigInfoRequest(number, m_nElement);
  if (!ToolCanSend2D()) {
    MBWarningO(FigInfoCaption(), JpEn("Vamo図面が閉じられたため、図形情報を表示できませんでした。",
                                      "Cannot display information as the corresponding Vamo drawing was closed."));
    // With the flag taken back, End restores the highlights and forgets the figure, since no
    // answer will come.
    m_bHandedOver = false;
    return 0;
  }
  PostCmdID(kFigInfoStepEndCancelled);
  m_lastRequest = request;
  if (!ToolSend2D("APP_VAMO_2D:FIGINFO", request)) {
    m_bHandedOver = false;
    return 0;
  }
  MBarAddText("%s", JpEn("２Ｄへデータが転送されました\r\n", "The data was transferred to 2D.\r\n"));
  return 1;
}

bool UCmd_T_FigInfo::SelectFigure(uint64_t picked) {
  // Undoes the previous highlight first. The colour text below is then read from the figure as it
  // was, before this pick highlights it.
  RestorePendingHighlights();
  Database* database = GetDatabase();
  Index* figure = FigInfoStored(picked);
  if (!database || !figure) return false;
  m_strLayer = FigInfoLayerText(*database, figure);
  uint32_t colour = 0;
  bool painted = false;
  (void)GetFigureColour(*database, figure, &colour, &painted);  // no colour: 0 with the shading label
  m_strColour = FigInfoColourText(colour, painted);
  // A pipe or duct takes its element from its route, named by its first ino record. Other classes
  // look for a link on the figure itself and along its group.
  if (figure->classNo != kClassPipe && figure->classNo != kClassDuct) return SelectGroupFigure(picked);
  EntityId routeId = 0;
  if (GetSubrecord(figure, kKindIno, 1, &routeId) != kDbOk || !FigInfoStored(routeId)) return false;
  const uint64_t element = database->FindEntityLink(routeId);
  if (element == 0) return false;
  HighlightState state;
  state.value = element;
  HighlightFigure(picked, &state);
  m_nElement = element;
  return true;
}

bool UCmd_T_FigInfo::SelectGroupFigure(uint64_t picked) {
  Database* database = GetDatabase();
  Index* figure = FigInfoStored(picked);
  if (!database || !figure) return false;
  std::vector<uint64_t> collected{picked};
  uint64_t element = database->FindEntityLink(picked);
  uint64_t source = picked;
  // Each link found replaces the one before, so the last one met wins. If the picked figure links
  // to 10, a next figure to 20 and a previous one to 30, the element is 30; without the 30 it is
  // 20.
  for (int side = 0; side < 2; ++side) {
    FigInfoWalkGroup(figure, side, [&](const Index* reached) {
      const uint64_t id = EntityIdOf(*reached);
      if (const uint64_t link = database->FindEntityLink(id)) {
        element = link;
        source = id;
      }
      if (!FigInfoWalkSkips(reached)) collected.push_back(id);
    });
  }
  // Highlighting waits until an element is known, so a failed pick leaves no figure of the group
  // highlighted.
  if (element == 0 || !FigInfoStored(source)) return false;
  m_nElement = element;
  for (const uint64_t id : collected) {
    HighlightState state;
    state.value = element;
    HighlightFigure(id, &state);
  }
  return true;
}

void UCmd_T_FigInfo::SavePending() {
  PendingFigInfo& pending = GetPendingFigInfo();
  pending.element = m_nElement;
  // The highlights are copied along with the texts because they hold the earlier paint that
  // RestorePendingHighlights needs to put back.
  pending.highlights = GetHighlights();
  pending.layer = m_strLayer;
  pending.colour = m_strColour;
  m_bHandedOver = true;
}

void UCmd_T_FigInfo::RestorePendingHighlights() {
  Database* database = GetDatabase();
  // Without the link nothing is handed over, so the highlights are those the command itself keeps;
  // with it they come from the pending figure.
  if (!ToolIsLinked()) {
    RestoreHighlights(true);
    return;
  }
  PendingFigInfo& pending = GetPendingFigInfo();
  if (!database) {
    // Without a drawing there is nothing to restore them in, so the entries are just dropped.
    pending.highlights.clear();
    return;
  }
  // Noted before the map is cleared; the windows are redrawn only when there was something to
  // restore.
  const bool had = !pending.highlights.empty();
  for (const auto& [entity, state] : pending.highlights) {
    Index* copy = nullptr;
    // A figure that can no longer be copied is passed over, and the rest are still restored.
    if (CopyEntityByNumber(entity, &copy) != kDbOk || !copy) continue;
    RestorePaint(entity, copy, state.paint);
    ReplaceEntityShading(*database, copy);
    // The changed copy goes back into the store. If the store refuses it, it still belongs to this
    // function and must be freed.
    if (AddEntityChain(copy) != kDbOk) FreeEntity(copy);
  }
  pending.highlights.clear();
  if (had) {
    RefreshShadingWindows(*database);
    InvalidateShadingWindows(*database);
  }
}

void UCmd_T_FigInfo::ForgetPending() {
  PendingFigInfo& pending = GetPendingFigInfo();
  pending.highlights.clear();
  // Zero is what ShowAnswer reads as nothing handed over. The layer and colour texts may stay, as
  // they are read only with a non-zero element and SavePending overwrites them together with it.
  pending.element = 0;
}

void UCmd_T_FigInfo::ShowLocalInfo() { MBWarningO(FigInfoCaption(), FigInfoCannotText()); }
