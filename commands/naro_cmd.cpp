#include "commands/naro_cmd.h"

#include <algorithm>
#include <utility>

#include "commands/cmd_manager.h"
#include "document/database.h"
#include "document/view_canvas.h"
#include "platform/messages.h"
#include "platform/settings.h"
#include "platform/text.h"
#include "platform/window_messages.h"

NaroCmd::NaroCmd(bool isSubCommand, bool recordsUndo)
    : m_pDatabase(GetCurrentDatabase()), m_bSubCommand(isSubCommand), m_bRecordsUndo(recordsUndo) {}

NaroCmd::~NaroCmd() = default;

void NaroCmd::SetCurLayerFromIni(const char* key, int fallback) {
  int layer = fallback;
  GetIniInt(key, layer);
  m_nCurLayer = layer >= 1 && layer <= 1549 ? layer : fallback;
}

void NaroCmd::SetCurColorFromIni(const char* key) {
  int color = m_nCurColor;
  if (GetIniInt(key, color)) m_nCurColor = color;
}

void NaroCmd::BindGetter(ArgGetter* getter) {
  if (!getter) return;
  if (!m_pManager || !getter->Bind(m_pManager, this)) getter->m_pCommand = this;
  if (std::find(m_bound.begin(), m_bound.end(), getter) == m_bound.end()) m_bound.push_back(getter);
}

int NaroCmd::PushGetter(ArgGetter* getter) {
  m_stack.Push(getter);
  m_nResultCode = 1;
  return 1;
}

int NaroCmd::BackToArg(int index) {
  m_nResultCode = 2;
  m_nResultIndex = index < 0 ? GetStackCount() - 1 : index;
  return 2;
}

int NaroCmd::FinishAtArg(int index) {
  m_nResultCode = 4;
  m_nResultIndex = index < 0 ? GetStackCount() - 1 : index;
  // The inputs from the index on are done: Execute (or the next NextArg)
  // must not see them on the stack, with or without a manager.
  if (m_nResultIndex < 0) m_nResultIndex = 0;
  while (m_stack.GetCount() > m_nResultIndex && m_stack.Pop()) {
  }
  return 4;
}

void NaroCmd::PopGetter() { m_stack.Pop(); }

void NaroCmd::ResetEntityGetter() {
  BindGetter(&m_entityGetter);
  m_entityGetter.ClearUnits();
}

bool NaroCmd::Init(FCmdManager* manager, int id, NaroCmd* defaultCommand) {
  m_pManager = manager;
  m_nId = id;
  if (manager) m_pDatabase = &manager->GetDatabase();
  const CommandTableEntry* row = FindCommandEntry(id);
  if (row) m_entityGetter.SetArgCount(row->minimum, row->maximum);
  m_bRunsAgain = true;
  // A row that takes no entities leaves the selection where it is.
  if (defaultCommand && defaultCommand != this && row && row->maximum != 0) {
    GetEnts& selection = defaultCommand->m_entityGetter;
    if (selection.GetCount() > 0) {
      BindGetter(&m_entityGetter);
      m_entityGetter.ClearUnits();
      for (int i = 0; i < selection.GetCount(); ++i) m_entityGetter.AddUnit(*selection.GetUnit(i));
      selection.ClearUnits();
      m_bRunsAgain = false;
    }
  }
  return true;
}

bool NaroCmd::PostCmdID(int id) { return m_pManager && m_pManager->PostCmdID(id); }

namespace {

// The drawing's active view, else its view 0; null without either.
const ViewCanvas* CommandView(const Database* database) {
  if (!database) return nullptr;
  if (const ViewCanvas* active = database->GetActiveView()) return active;
  return database->GetViewAt(0);
}

}  // namespace

Window* NaroCmd::GetViewWnd() const {
  const ViewCanvas* view = CommandView(m_pDatabase);
  return view ? view->m_pWindow : nullptr;
}

Window* NaroCmd::GetFrameWnd() const {
  const ViewCanvas* view = CommandView(m_pDatabase);
  return view ? view->m_pFrameWindow : nullptr;
}

void NaroCmd::RequestRenderWindow() {
  if (Window* frame = GetFrameWnd()) SendWindowMessage(frame, kWmRenderRequest, 5, 0);
}

bool NaroCmd::CreateBarFrame(NaroCmdBar* bar) {
  if (!bar) return false;
  std::unique_ptr<NaroCmdFrm> frame = MakeCommandFrame();
  if (!frame || !frame->Create(bar, this)) return false;
  m_pBarFrame = std::move(frame);
  return true;
}

void NaroCmd::Activate(bool show) {
  if (m_pBarFrame) m_pBarFrame->Show(show);
}

void NaroCmd::Terminate() {
  if (!m_pBarFrame) return;
  m_pBarFrame->DestroyWindow();
  m_pBarFrame.reset();
}

bool NaroCmd::GetRenderCamera(RenderKeyframeData* /*keyframe*/) const { return false; }

void NaroCmd::SetRenderCamera(const RenderKeyframeData& /*keyframe*/, int /*moving*/) {}

int RunCommandStep(NaroCmd* command, int cycle) {
  if (!command) return 0;
  command->PopAllGetters();
  command->NextArg(cycle, 0);
  Database* database = command->GetDatabase();
  const bool bracket = command->RecordsUndo() && database;
  // Without its undo step the command's changes could not be taken back
  // as one: it does not run.
  if (bracket && !database->BeginCommand(command->GetCommandName())) {
    MBErrorO(command->GetCommandName(), JpEn("コマンドを開始できませんでした。", "The command could not start."));
    command->PopAllGetters();
    return 0;
  }
  const int result = command->Execute();
  if (bracket) database->EndCommand(0);
  command->PopAllGetters();
  return result;
}
