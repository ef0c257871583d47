#include "commands/naro_cmd.h"

#include <algorithm>

#include "commands/cmd_manager.h"
#include "document/database.h"
#include "document/view_canvas.h"
#include "platform/cmd_ctrl.h"
#include "platform/messages.h"
#include "platform/text.h"
#include "platform/window_messages.h"

namespace {
uint32_t g_lastCommandSerial = 0;
}  // namespace

NaroCmd::NaroCmd(bool isSubCommand, bool recordsUndo)
    : m_pDatabase(GetCurrentDatabase()), m_bSubCommand(isSubCommand), m_bRecordsUndo(recordsUndo) {
  if (++g_lastCommandSerial == 0) ++g_lastCommandSerial;
  m_serial = g_lastCommandSerial;
  m_entityGetter.m_nFlags |= 0x2;
}

NaroCmd::~NaroCmd() = default;

void NaroCmd::SetModes(int modeWord) {
  if (m_pManager) {
    // The layer context follows the pair of bits set with 0x10.
    int context = 0;
    if ((modeWord & 0x30) == 0x30)
      context = 1;
    else if ((modeWord & 0x50) == 0x50)
      context = 2;
    else if ((modeWord & 0x90) == 0x90)
      context = 3;
    m_pManager->SetLayerTrigger((modeWord & 0x1) != 0, (modeWord & 0x10) != 0, context);
    m_pManager->EnableColorTrigger((modeWord & 0x100) != 0);
    m_pManager->EnableLinePatternTrigger((modeWord & 0x200) != 0);
    m_pManager->EnablePenWidthTrigger((modeWord & 0x400) != 0);
    m_pManager->EnableKanSizeTrigger((modeWord & 0x1000) != 0);
  }
  m_nModes = modeWord;
}

void NaroCmd::BindGetter(ArgGetter* getter) {
  if (!getter) return;
  if (!m_pManager || !getter->Bind(m_pManager, this)) getter->m_pCommand = this;
  if (std::find(m_bound.begin(), m_bound.end(), getter) == m_bound.end()) m_bound.push_back(getter);
}

int NaroCmd::PushGetter(ArgGetter* getter) {
  if (!getter) return 0;
  // An empty getter takes the mode drop-down's current mode when it begins.
  if (getter->IsConfirmedEmpty()) getter->SetInputTarget(kInputFromDropDown);
  m_stack.Push(getter);
  m_nResultCode = kResultPushed;
  return 1;
}

int NaroCmd::BackToArg(int index) {
  m_nResultCode = kResultBackTo;
  m_nResultIndex = index < 0 ? GetStackCount() - 1 : index;
  return 1;
}

int NaroCmd::FinishAtArg(int index) {
  m_nResultCode = kResultFinishAt;
  m_nResultIndex = index < 0 ? GetStackCount() - 1 : index;
  return 1;
}

void NaroCmd::PopGetter() {
  ArgGetter* top = m_stack.GetTop();
  if (!top) return;
  top->Clear();
  if (top->IsActive()) top->Leave();
  top->DispatchUpdate(7, 2);
  m_stack.Pop();
}

void NaroCmd::PopAllGetters() {
  while (ArgGetter* top = m_stack.GetTop()) {
    top->Clear();
    if (top->IsActive()) top->Leave();
    top->DispatchUpdate(4, 2);
    m_stack.Pop();
  }
}

void NaroCmd::ForgetGettersFrom(int index) {
  while (m_stack.GetCount() > (index < 0 ? 0 : index)) m_stack.Pop();
}

void NaroCmd::ResetEntityGetter() {
  BindGetter(&m_entityGetter);
  m_entityGetter.Clear();
}

bool NaroCmd::Init(FCmdManager* manager, int id, NaroCmd* defaultCommand) {
  m_pManager = manager;
  m_nId = id;
  if (manager) m_pDatabase = &manager->GetDatabase();
  const CommandTableEntry* row = FindCommandEntry(id);
  if (row) {
    // A row without a kinds text admits any type: the getter keeps no
    // filter (one built from no text would mask every type). A text that
    // fails to parse leaves the filter as far as it got.
    if (row->kinds) (void)m_entityGetter.SetKinds(row->kinds, "");
    m_entityGetter.SetArgCount(row->minimum, row->maximum);
  }
  m_bRunsAgain = true;
  if (defaultCommand && defaultCommand != this) {
    GetEnts& selection = defaultCommand->m_entityGetter;
    m_entityGetter.m_nMode = selection.m_nMode;
    // A row that takes no entities leaves the selection where it is: the
    // command could not use it, and the user's selection would be lost.
    if (!selection.IsConfirmedEmpty() && row && row->maximum != 0) {
      m_bRunsAgain = false;
      BindGetter(&m_entityGetter);
      m_entityGetter.SetInputTarget(selection.GetInputTarget());
      m_entityGetter.TakeList(selection);
    }
  }
  return true;
}

std::string NaroCmd::GetName() const {
  std::string name;
  if (const CmdCtrl* control = GetCommandControl()) control->GetCmdName(m_nId, &name);
  return name;
}

bool NaroCmd::PostCmdID(int id) { return m_pManager && m_pManager->PostCmdID(id); }

namespace {

// The drawing's active view, else its view 0; null without either.
ViewCanvas* CommandView(const Database* database) {
  if (!database) return nullptr;
  if (ViewCanvas* active = database->GetActiveView()) return active;
  return database->GetViewAt(0);
}

}  // namespace

ViewCanvas* NaroCmd::GetActiveView() const { return CommandView(m_pDatabase); }

Window* NaroCmd::GetViewWnd() const {
  const ViewCanvas* view = CommandView(m_pDatabase);
  return view ? view->m_pWindow : nullptr;
}

Window* NaroCmd::GetFrameWnd() const {
  const ViewCanvas* view = CommandView(m_pDatabase);
  return view ? view->m_pFrameWindow : nullptr;
}

int RunCommandStep(NaroCmd* command, int cycle) {
  if (!command) return 0;
  command->ForgetGettersFrom(0);
  command->m_nResultCode = kResultNone;
  command->NextArg(cycle, 0);
  // The getters a FinishAtArg named are done: Execute must not see them.
  if (command->m_nResultCode == kResultFinishAt) command->ForgetGettersFrom(command->m_nResultIndex);
  Database* database = command->GetDatabase();
  const bool bracket = command->RecordsUndo() && database;
  // Without its undo step the command's changes could not be taken back
  // as one: it does not run.
  if (bracket && !database->BeginCommand(command->GetCommandName())) {
    MBErrorO(command->GetCommandName(), JpEn("コマンドを開始できませんでした。", "The command could not start."));
    command->ForgetGettersFrom(0);
    return 0;
  }
  const int result = command->Execute(cycle);
  if (bracket) database->EndCommand(0);
  command->ForgetGettersFrom(0);
  return result;
}
