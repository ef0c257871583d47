#include "commands/cmd_manager.h"

#include <string>

#include "commands/naro_cmd.h"
#include "document/database.h"
#include "document/file_state.h"
#include "platform/cmd_ctrl.h"
#include "platform/messages.h"
#include "platform/mode.h"
#include "platform/text.h"
#include "platform/window_messages.h"

namespace {

// The rows in their fixed order; the default command's factory is always
// there, the others come from their classes at start-up. Id 0 ends it.
CommandTableEntry g_commandTable[] = {
    {kCmdIdDefault, &CreateDefaultCommand, 0, -1, "point-ole"},
    {31534, nullptr, 0, 0, nullptr},
    {32386, nullptr, 1, -1, "1-"},
    {31533, nullptr, 0, -1, nullptr},
    {32391, nullptr, 0, 0, nullptr},
    {32306, nullptr, 0, 0, nullptr},
    // The interference check as the pipe application starts it.
    {32365, nullptr, 0, 0, nullptr},
    {32398, nullptr, 0, 0, nullptr},
    {32399, nullptr, 0, 0, nullptr},
    {32400, nullptr, 0, 0, nullptr},
    {32402, nullptr, 0, 0, nullptr},
    {32403, nullptr, 0, 0, nullptr},
    {0, nullptr, 0, 0, nullptr},
};

const CmdCtrl* g_commandControl = nullptr;

CommandTableEntry* FindRow(int id) {
  if (id == 0) return nullptr;
  for (CommandTableEntry* row = g_commandTable; row->id != 0; ++row)
    if (row->id == id) return row;
  return nullptr;
}

// The command's name from the kept command control; "" when there is none.
std::string CommandName(int id) {
  std::string name;
  if (g_commandControl) g_commandControl->GetCmdName(id, &name);
  return name;
}

// A failure text around the id in decimal: head + id + tail.
void FailWithId(const char* head, int id, const char* tail) {
  const std::string text = std::string(head) + std::to_string(id) + tail;
  FailMsg(text.c_str(), 0, 0);
}

// Enter may end an input that holds its least number of units, and may be
// pressed on an empty one (which cancels a single input).
bool HasEnough(const ArgGetter* getter) {
  return getter && (getter->GetCount() == 0 || getter->GetCount() >= getter->GetLeastCount());
}

// Pops the command's inputs until no more than `count` remain.
void PopTo(NaroCmd* command, int count) {
  while (command->GetStackCount() > count && command->GetStackCount() > 0) command->PopGetter();
}

}  // namespace

const CommandTableEntry* FindCommandEntry(int id) { return FindRow(id); }

bool RegisterCommandClass(int id, CommandFactory create) {
  CommandTableEntry* row = FindRow(id);
  if (!row) return false;
  row->create = create;
  return true;
}

bool InitCommandTables(const CmdCtrl* control) {
  g_commandControl = control;
  return true;
}

void FreeCommandTables() { g_commandControl = nullptr; }

const CmdCtrl* GetCommandControl() { return g_commandControl; }

void ResetCommandTables() {
  for (CommandTableEntry* row = g_commandTable; row->id != 0; ++row)
    row->create = row->id == kCmdIdDefault ? &CreateDefaultCommand : nullptr;
  g_commandControl = nullptr;
}

FCmdManager::FCmdManager(Database& database) : m_database(database) {}

FCmdManager::~FCmdManager() {
  NaroCmd* sub = m_pSub;
  NaroCmd* main = m_pMain;
  NaroCmd* fallback = m_pDefault;
  m_pSub = m_pMain = m_pDefault = m_pActive = nullptr;
  delete sub;
  if (main != sub) delete main;
  if (fallback != sub && fallback != main) delete fallback;
}

bool FCmdManager::StartCommand(int id, int cancelled) {
  if (id == kCmdIdDefault) {
    if (m_pMain || m_pSub || m_pDefault || m_pActive) return false;
    NaroCmd* command = CreateCommand(id);
    if (!command) return false;
    m_pDefault = command;
    m_pActive = command;
    RunStep(kStepBegin);
    return true;
  }

  // The running main command's id ends it, its sub command first.
  if (m_pMain && id == m_pMain->GetCommandId()) {
    if (NaroCmd* sub = m_pSub) {
      m_pSub = nullptr;
      m_pActive = m_pMain;
      FinishCommand(sub, cancelled);
    }
    NaroCmd* main = m_pMain;
    m_pMain = nullptr;
    m_pActive = m_pDefault;
    FinishCommand(main, cancelled);
    RunStep(kStepArgRestart);
    return true;
  }

  // The running sub command's id ends it; the main command (else the
  // default one) takes over again.
  if (m_pSub && id == m_pSub->GetCommandId()) {
    NaroCmd* sub = m_pSub;
    m_pSub = nullptr;
    m_pActive = m_pMain ? m_pMain : m_pDefault;
    FinishCommand(sub, cancelled);
    if (m_pMain) m_pMain->Activate(true);
    RunStep(kStepArgRestart);
    return true;
  }

  // Another command: the running input confirms what it holds and stops.
  RunStep(kStepAccept);
  RunStep(kStepArgStop);
  NaroCmd* command = CreateCommand(id);
  if (!command) return true;
  if (NaroCmd* sub = m_pSub) {
    m_pSub = nullptr;
    m_pActive = m_pMain ? m_pMain : m_pDefault;
    FinishCommand(sub, 1);
  }
  const char* separator = IsEngMode() ? "\r\n--------------------------------\r\n" : Jp("\r\n――――――――――――――――\r\n");
  const std::string name = CommandName(id);
  if (command->IsSubCommand()) {
    if (m_pMain) m_pMain->Activate(false);
    m_pSub = command;
    m_pActive = command;
    MBarAddText("%s<%s>\r\n", separator, name.c_str());
  } else {
    if (NaroCmd* main = m_pMain) {
      m_pMain = nullptr;
      m_pActive = m_pDefault;
      FinishCommand(main, 1);
    }
    m_pMain = command;
    m_pActive = command;
    MBarAddText("%s[%s]\r\n", separator, name.c_str());
  }
  RunStep(kStepBegin);
  return true;
}

NaroCmd* FCmdManager::CreateCommand(int id) {
  const CommandTableEntry* row = FindCommandEntry(id);
  if (!row) {
    FailWithId(Jp("このコマンド("), id, Jp(")は、現在ありません。"));
    return nullptr;
  }
  if (!row->create) {
    FailWithId(Jp("このコマンド("), id, Jp(")は、現在使用できません。"));
    return nullptr;
  }
  NaroCmd* command = row->create();
  if (!command) {
    FailWithId(Jp("コマンド("), id, Jp(")の作成に失敗しました。"));
    return nullptr;
  }
  if (!command->Init(this, id, m_pDefault)) {
    delete command;
    FailWithId(Jp("コマンド("), id, Jp(")の初期化に失敗しました。"));
    return nullptr;
  }
  return command;
}

void FCmdManager::FinishCommand(NaroCmd* command, int cancelled) {
  if (!command) return;
  command->PopAllGetters();
  command->End(cancelled);
  SBarSetCmdID(0);
  command->Terminate();
  delete command;
}

void FCmdManager::RunStep(int stepId) { DispatchCommand(stepId); }

bool FCmdManager::DispatchCommand(int stepId) {
  NaroCmd* command = m_pActive;
  if (!command) return false;
  ArgGetter* getter = command->GetTopGetter();
  const int repeat = command->m_nRepeat;
  const int index = command->GetStackCount() - 1;
  const bool isDefault = command == m_pDefault;

  // Enter on a command's input: a complete input ends, a single empty one
  // cancels the command. The getters keep no tentative unit, so there is
  // nothing to accept first.
  auto enter = [&]() {
    if (!getter) return;
    if (getter->IsComplete())
      PostCmdID(kStepArgEnd);
    else if (command->GetStackCount() == 1 && getter->GetCount() == 0)
      PostCmdID(kStepEndCancelled);
  };

  switch (stepId) {
    case kStepBegin:
      command->SetModes(0);
      PostCmdID(command->Begin() ? kStepPrepare : kStepEndCancelled);
      return true;
    case kStepEndNormally:
      if (!isDefault) StartCommand(command->GetCommandId(), 0);
      return true;
    case kStepEndCancelled:
      if (isDefault) return DispatchCommand(kStepClearInput);
      StartCommand(command->GetCommandId(), 1);
      return true;
    case kStepPrepare:
      PostCmdID(command->Prepare(repeat) ? kStepNextArg : kStepEndCancelled);
      return true;
    case kStepNextArg: {
      command->m_nResultCode = 0;
      if (!command->NextArg(repeat, command->GetStackCount())) {
        PostCmdID(kStepEndCancelled);
        return true;
      }
      const int at = command->m_nResultIndex;
      switch (command->m_nResultCode) {
        case 0:
          PostCmdID(kStepDoExecute);
          break;
        case 1: {
          // A taken-over selection needs no asking: on to the next input.
          const ArgGetter* pushed = command->GetTopGetter();
          const bool preselected = pushed == &command->GetEntityGetter() && pushed->GetCount() > 0;
          PostCmdID(preselected ? kStepNextArg : kStepArgBegin);
          break;
        }
        case 2:
        case 3:
          PopTo(command, at + 1);
          if (command->m_nResultCode == 3 && command->GetTopGetter()) command->GetTopGetter()->ClearUnits();
          PostCmdID(kStepArgBegin);
          break;
        case 4:
          PopTo(command, at);
          PostCmdID(kStepNextArg);
          break;
        default:
          break;
      }
      return true;
    }
    case kStepDoExecute:
      DoExecute(command);
      return true;
    case kStepAfterExecute:
      if (command->AfterExecute(repeat)) {
        PostCmdID(command->m_bRunsAgain ? kStepPrepare : kStepEndNormally);
        ++command->m_nRepeat;
      } else {
        PostCmdID(kStepEndCancelled);
      }
      return true;
    case kStepArgBegin:
      if (!getter || !command->ArgBegin(repeat, index)) PostCmdID(kStepEndCancelled);
      return true;
    case kStepArgEnd:
      if (isDefault) return true;
      PostCmdID(getter && command->ArgEnd(repeat, index) ? kStepNextArg : kStepEndCancelled);
      return true;
    case kStepArgCancel:
      if (isDefault) return true;
      if (getter && command->ArgCancel(repeat, index)) {
        command->PopGetter();
        PostCmdID(command->GetStackCount() > 0 ? kStepArgBegin : kStepEndCancelled);
      } else {
        PostCmdID(kStepEndCancelled);
      }
      return true;
    case kStepArgStop:
      if (getter) command->ArgStop(repeat, index);
      return true;
    case kStepArgRestart:
      if (getter) {
        command->SetModes(command->GetModes());
        command->ArgRestart(repeat, index);
      }
      return true;
    case kStepEndRunning:
      if (m_pMain)
        StartCommand(m_pMain->GetCommandId(), 1);
      else if (m_pSub)
        StartCommand(m_pSub->GetCommandId(), 1);
      else
        DispatchCommand(kStepClearInput);
      return true;
    case kStepCancelPending:
      // The getters hold nothing pending: Esc goes straight to the cancel.
      if (getter) PostCmdID(kStepEndCancelled);
      return true;
    case kStepAccept:
      return getter != nullptr;
    case kStepEnter:
      if (isDefault) return getter != nullptr;
      if (HasEnough(getter)) enter();
      return true;
    case kStepClearInput:
      if (!getter) return true;
      if (getter->GetCount() > 0)
        getter->ClearUnits();
      else if (!(getter->m_nFlags & 0x80))
        PostCmdID(kStepArgCancel);
      return true;
    case 31126:
      if (isDefault) return getter != nullptr;
      enter();
      return true;
    case 31135: {
      command->m_nResultCode = 0;
      if (!command->BarAction()) {
        PostCmdID(kStepEndCancelled);
        return true;
      }
      const int at = command->m_nResultIndex < 0 ? 0 : command->m_nResultIndex;
      const int count = command->GetStackCount();
      switch (command->m_nResultCode) {
        case 2:
          if (at < count - 1) {
            PopTo(command, at + 1);
            if (command->GetStackCount() > 0) PostCmdID(kStepArgBegin);
          }
          break;
        case 3:
          if (at < count - 1) {
            PopTo(command, at + 1);
            if (ArgGetter* top = command->GetTopGetter()) {
              top->ClearUnits();
              PostCmdID(kStepArgBegin);
            }
          } else if (at == count - 1 && getter) {
            getter->ClearUnits();
          }
          break;
        case 4:
          if (at <= count - 1) {
            PopTo(command, at);
            PostCmdID(kStepNextArg);
          }
          break;
        default:
          break;
      }
      return true;
    }
    case 31137:
      // The drop-downs whose changes this step reports are not built yet.
      return true;
    default:
      break;
  }
  // The rest of the step range acts on the getter operations that the
  // getters do not have yet.
  return false;
}

void FCmdManager::DoExecute(NaroCmd* command) {
  Database* database = command->GetDatabase();
  const bool bracket = command->RecordsUndo() && database;
  // Without its undo step the command's changes could not be taken back
  // as one: it does not run and ends cancelled.
  if (bracket && !database->BeginCommand(command->GetCommandName())) {
    MBErrorO(command->GetCommandName(), JpEn("コマンドを開始できませんでした。", "The command could not start."));
    command->PopAllGetters();
    PostCmdID(kStepEndCancelled);
    return;
  }
  const int result = command->Execute();
  command->PopAllGetters();
  PostCmdID(result ? kStepAfterExecute : kStepEndCancelled);
  if (bracket) database->EndCommand(0);
}

bool FCmdManager::PostCmdID(int id) {
  Window* window = m_database.GetActiveViewWnd();
  if (!window) window = m_database.GetViewWindow(0);
  if (!window) {
    FailMsg(Jp("ポストするウィンドウがありません(FCmdManager::PostCmdID)"), 30, 0);
    return false;
  }
  PostWindowMessage(window, kWmCommand, static_cast<uint64_t>(id), 0);
  return true;
}

bool FCmdManager::OnBarCommand(int id) {
  static const int kSteps[] = {31135, 31134, kStepEndCancelled, kStepEnter, 31136, kStepDoExecute};
  if (id < 31200 || id > 31205) return false;
  DispatchCommand(kSteps[id - 31200]);
  return true;
}

int FCmdManager::RouteCommand(int /*id*/) { return 1; }

void FCmdManager::OnShowBar(bool show) {
  if (m_pActive) m_pActive->Activate(show);
}

bool FCmdManager::ShowHelp() { return false; }

void FCmdManager::OnChar(uint64_t /*key*/, int /*repeat*/, int /*flags*/) {}

void FCmdManager::OnKeyState(bool /*down*/, uint64_t /*key*/, int /*repeat*/, int /*flags*/) {}

bool FCmdManager::IsCommandEnabled(int id, bool* checked) const {
  if (checked) *checked = false;
  if (id < 31500 || id > 32767) return false;
  // The frame-drawing commands belong to their frames only.
  if (id == 32337 && !m_database.File().IsGaijiFrame()) return false;
  if (id == 32338 && !m_database.File().IsSymbolFrame()) return false;
  const CommandTableEntry* row = FindCommandEntry(id);
  if (!row || !row->create) return false;
  if (m_pActive && m_pActive == m_pDefault) {
    // The default command's selection stands in for the statistics: its
    // count must lie within the row's limits (kinds are not checked).
    const int count = m_pDefault->GetEntityGetter().GetCount();
    if (count > 0 && (count < row->minimum || (row->maximum != -1 && count > row->maximum))) return false;
    return true;
  }
  if (checked) *checked = (m_pMain && m_pMain->GetCommandId() == id) || (m_pSub && m_pSub->GetCommandId() == id);
  return true;
}

bool FCmdManager::IsStepEnabled(int id) const {
  if (!m_pActive || id < 31100 || id > 31199) return false;
  const ArgGetter* getter = m_pActive->GetTopGetter();
  const bool isDefault = m_pActive == m_pDefault;
  switch (id) {
    case kStepEndCancelled:
    case 31124:
    case kStepClearInput:
      return !isDefault || (getter && getter->GetCount() > 0);
    case 31120:
    case 31121:
      return false;  // no getter keeps candidates yet
    case kStepEnter:
      return !isDefault && HasEnough(getter);
    default:
      return !(id >= 31150 && id <= 31168);
  }
}
