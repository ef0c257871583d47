/*
 * Turns command ids into command objects and drives the active one through numbered steps until it
 * ends. StartCommand starts, replaces or ends commands; DispatchCommand carries out one step and
 * as a rule posts the follow-up through PostCmdID, so the next step comes back from the window's
 * message queue. A plain run goes Begin, Prepare, NextArg, ArgBegin, ArgEnd, NextArg again until
 * no input is asked for, then DoExecute and AfterExecute. The default, main and sub command can
 * exist together, and m_pActive names the one that gets the steps and the mouse and key input. The
 * table of factories and its kind filters are shared by all managers, and a factory must be
 * registered before its id can start.
 */
#include "commands/cmd_manager.h"

#include <cstdint>
#include <iterator>
#include <memory>
#include <string>

#include "commands/context_menus.h"
#include "commands/layer_trigger.h"
#include "commands/mask_manager.h"
#include "commands/naro_cmd.h"
#include "commands/reform_manager.h"
#include "commands/search_manager.h"
#include "commands/trigger_manager.h"
#include "document/database.h"
#include "document/file_state.h"
#include "platform/cmd_ctrl.h"
#include "platform/messages.h"
#include "platform/mode.h"
#include "platform/text.h"
#include "platform/window_messages.h"
#include "store/class_table.h"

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
    // The setting commands the drop-downs post while no command runs.
    {kSetLayerCommand, nullptr, 0, -1, nullptr},
    {kSetColorCommand, nullptr, 0, -1, nullptr},
    {kSetLinePatternCommand, nullptr, 0, -1, nullptr},
    {kSetPenWidthCommand, nullptr, 0, -1, nullptr},
    {kSetKanSize1Command, nullptr, 0, -1, nullptr},
    {kSetKanSize2Command, nullptr, 0, -1, nullptr},
    {0, nullptr, 0, 0, nullptr},
};

// Borrowed from the caller of InitCommandTables and not deleted here, so it has to outlive its use
// through GetCommandControl. Null before the tables are set up and after they are freed or reset.
const CmdCtrl* g_commandControl = nullptr;

// Gives a writable row, which RegisterCommandClass needs; the public FindCommandEntry hands out
// the same row as const. Null for an unknown id and for 0, the end mark.
CommandTableEntry* FindRow(int id) {
  if (id == 0) return nullptr;
  for (CommandTableEntry* row = g_commandTable; row->id != 0; ++row)
    if (row->id == id) return row;
  return nullptr;
}

// A failure text around the id in decimal: head + id + tail.
void FailWithId(const char* head, int id, const char* tail) {
  const std::string text = std::string(head) + std::to_string(id) + tail;
  FailMsg(text.c_str(), 0, 0);
}

// Enter may end an input that holds its least number of units, and may be
// pressed on a single empty one (which cancels the command).
bool EnterAllowed(const NaroCmd* command, const ArgGetter* getter) {
  // The stack count of 1 keeps the cancelling Enter to the command's first input. On an empty
  // second input Enter is refused unless that getter already has enough.
  return getter && (getter->HasEnough() || (command->GetStackCount() == 1 && getter->IsEmpty()));
}

// Pops the command's getters until no more than `count` remain.
void PopTo(NaroCmd* command, int count) {
  while (command->GetStackCount() > count && command->GetStackCount() > 0) command->PopGetter();
}

// The getter's full update after a step.
void Update(ArgGetter* getter, int bits = 15) {
  // A null getter is ignored, so callers can pass GetTopGetter() directly even when the stack may
  // be empty.
  if (getter) getter->DispatchUpdate(bits, 2);
}

// The getter steps' trace on the message bar.
void Trace(const ArgGetter* getter, const char* text) {
  if (getter && IsDebugGetArgMsg()) MBarAddText("%s%s", getter->GetName(), text);
}

// The kinds filters of the table's rows, by row index; built by
// InitCommandTables or on the first ask.
struct RowFilters {
  // Indexed like g_commandTable. The end row has a slot too, which stays unused because that row
  // has no kinds text.
  KindFilter filters[std::size(g_commandTable)];
  bool built[std::size(g_commandTable)] = {};
};
RowFilters g_rowFilters;

// Parses a kinds text into a filter; false when it does not parse.
bool BuildKindFilter(const char* kinds, KindFilter* filter) {
  *filter = KindFilter{};
  // The array starts as zeros and 0 is no class number, so the first unfilled slot ends the loop
  // below.
  int values[kEntityTypeCount + 1] = {};
  // The filter was cleared before the parse, so a text that fails leaves a filter that allows
  // nothing.
  if (ParseNumberList(kinds, kEntityTypeCount, values) != 0) return false;
  // The class number itself is the index: a 5 in the list sets allowed[5], and slot 0 is not set.
  // The range test keeps a number outside the class table from writing past the array.
  for (int i = 0; i < kEntityTypeCount && values[i] != 0; ++i)
    if (values[i] >= 1 && values[i] <= kEntityTypeCount) filter->allowed[values[i]] = 1;
  return true;
}

// The setting commands the drop-downs post while no command runs.
bool IsSettingCommand(int id) {
  // The same six ids stand as rows in g_commandTable. StartCommand passes over them silently while
  // they have no factory, so a new drop-down command needs an entry in both places.
  switch (id) {
    case kSetLayerCommand:
    case kSetColorCommand:
    case kSetLinePatternCommand:
    case kSetPenWidthCommand:
    case kSetKanSize1Command:
    case kSetKanSize2Command:
      return true;
    default:
      return false;
  }
}

}  // namespace

const CommandTableEntry* FindCommandEntry(int id) { return FindRow(id); }

// Fills in the factory of a row that is already in the table; an id without a row gives false and
// adds nothing. Registering an id again replaces its factory, and a null factory makes the command
// unavailable.
bool RegisterCommandClass(int id, CommandFactory create) {
  CommandTableEntry* row = FindRow(id);
  if (!row) return false;
  row->create = create;
  return true;
}

// Stops with false at the first kinds text that does not parse. The control pointer and the
// filters built up to then stay set until FreeCommandTables or ResetCommandTables.
bool InitCommandTables(const CmdCtrl* control) {
  g_commandControl = control;
  for (size_t row = 0; g_commandTable[row].id != 0; ++row) {
    if (!g_commandTable[row].kinds) continue;
    if (!BuildKindFilter(g_commandTable[row].kinds, &g_rowFilters.filters[row])) return false;
    g_rowFilters.built[row] = true;
  }
  // The selectors' filters are built once by the context menus; their
  // texts must parse too.
  for (int row = 0; kContextMenuSelectors[row].menu != 0; ++row) {
    // A throwaway filter: only whether the text parses matters here, since the context menus keep
    // their own.
    KindFilter check;
    if (!BuildKindFilter(kContextMenuSelectors[row].kinds, &check)) return false;
    (void)GetContextSelectorFilter(row);
  }
  // A missing list leaves double-clicks to the view's fallback.
  (void)ReadDblClkTable(nullptr);
  return true;
}

// The registered factories stay in the table, so the filters can be built again without
// registering the classes anew. ResetCommandTables drops the factories as well.
void FreeCommandTables() {
  g_commandControl = nullptr;
  g_rowFilters = RowFilters{};
  ClearDblClkTable();
}

// Null means that the row sets no limit of its own, or that it is not a row of the table.
// Otherwise the pointer leads into g_rowFilters, whose contents are wiped by FreeCommandTables and
// ResetCommandTables.
const KindFilter* GetCommandKindFilter(const CommandTableEntry& row) {
  if (!row.kinds) return nullptr;
  // The row's index comes from its address, so the argument must be the table's own row, as
  // FindCommandEntry returns it, and not a copy.
  const size_t at = static_cast<size_t>(&row - g_commandTable);
  // A negative difference becomes a very large size_t, so this one test covers both ends of the
  // table.
  if (at >= std::size(g_commandTable)) return nullptr;
  if (!g_rowFilters.built[at]) {
    (void)BuildKindFilter(row.kinds, &g_rowFilters.filters[at]);
    // Set whatever the parse gave: a text that does not parse leaves an empty filter and is not
    // tried again.
    g_rowFilters.built[at] = true;
  }
  return &g_rowFilters.filters[at];
}

const CmdCtrl* GetCommandControl() { return g_commandControl; }

// Puts the table back to its state before any registration, with a factory for the default command
// alone. The double-click table is not touched here; FreeCommandTables clears that.
void ResetCommandTables() {
  for (CommandTableEntry* row = g_commandTable; row->id != 0; ++row)
    row->create = row->id == kCmdIdDefault ? &CreateDefaultCommand : nullptr;
  g_commandControl = nullptr;
  g_rowFilters = RowFilters{};
}

FCmdManager::FCmdManager(Database& database)
    : m_database(database),
      m_triggers(std::make_unique<TriggerManager>()),
      m_selection(this),
      m_pMaskManager(std::make_unique<MaskManager>(*this)),
      m_pColorMask(std::make_unique<ColorMaskManager>(*this)),
      m_pLinepatternMask(std::make_unique<LinepatternMaskManager>(*this)),
      m_pPenwidthMask(std::make_unique<PenwidthMaskManager>(*this)),
      m_pSearchManager(std::make_unique<SearchManager>(*this)),
      m_pReformManager(std::make_unique<ReformManager>(*this)) {
  // Runs in the body, when all the managers in the list above have been made.
  m_triggers->Register(this);
}

// Deletes the commands directly, without the End and Terminate calls that FinishCommand makes.
FCmdManager::~FCmdManager() {
  NaroCmd* sub = m_pSub;
  NaroCmd* main = m_pMain;
  NaroCmd* fallback = m_pDefault;
  // The slots are emptied before the first delete, so a call back into the manager from a
  // command's destructor finds no active command.
  m_pSub = m_pMain = m_pDefault = m_pActive = nullptr;
  delete sub;
  // The comparisons keep an object that stands in two slots from being deleted twice.
  if (main != sub) delete main;
  if (fallback != sub && fallback != main) delete fallback;
  // The managers go after the commands, in the order they were made.
  m_triggers.reset();
  m_pMaskManager.reset();
  m_pColorMask.reset();
  m_pLinepatternMask.reset();
  m_pPenwidthMask.reset();
  m_pSearchManager.reset();
  m_pReformManager.reset();
}

// One entry for starting and ending: the id of a running main or sub command ends it, another id
// starts a command. False comes back only when the default command cannot start; a failure of any
// other command is told to the user and still gives true. The cancelled flag counts only when the
// id ends a running command; a command pushed out by a new one is finished as cancelled.
bool FCmdManager::StartCommand(int id, int cancelled) {
  if (id == kCmdIdDefault) {
    // The default command starts only in an empty manager. It then stays beneath the main and sub
    // commands until the destructor deletes it.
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
    // The sub command goes first, while its main command still exists, and it gets the same
    // cancelled flag.
    if (NaroCmd* sub = m_pSub) {
      m_pSub = nullptr;
      m_pActive = m_pMain;
      FinishCommand(sub, cancelled);
    }
    NaroCmd* main = m_pMain;
    // The slot is emptied and m_pActive moved before FinishCommand, so whatever End or Terminate
    // calls back into the manager no longer finds the ending command.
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
    // Undoes the Activate(false) the main command got when the sub command started.
    if (m_pMain) m_pMain->Activate(true);
    // The restart also hands the main command the option changes noted while the sub command was
    // running.
    RunStep(kStepArgRestart);
    return true;
  }

  // A drop-down's setting command without a class: the drop-down has
  // taken the value already, so there is nothing to start and nothing to
  // tell the user.
  if (IsSettingCommand(id)) {
    // With a registered factory a setting command goes on below and starts like any other.
    const CommandTableEntry* row = FindCommandEntry(id);
    if (row && !row->create) return true;
  }

  // A command the table cannot make: the user is told, and the running
  // input is left as it is (stopped, it would take no more input).
  const CommandTableEntry* row = FindCommandEntry(id);
  if (!row || !row->create) {
    (void)CreateCommand(id);  // the failure message only
    return true;
  }
  // Another command: the running input confirms what it holds and stops.
  RunStep(kStepAccept);
  RunStep(kStepArgStop);
  // Made before the running commands are finished, so that when this fails they are still there
  // and can simply restart.
  NaroCmd* command = CreateCommand(id);
  if (!command) {
    // Nothing took its place: the running input goes on.
    RunStep(kStepArgRestart);
    return true;
  }
  // A new command of either sort ends the running sub command, so there is never more than one.
  // The main command survives only if the new one is a sub command.
  if (NaroCmd* sub = m_pSub) {
    m_pSub = nullptr;
    m_pActive = m_pMain ? m_pMain : m_pDefault;
    FinishCommand(sub, 1);
  }
  const char* separator = IsEngMode() ? "\r\n--------------------------------\r\n" : Jp("\r\n――――――――――――――――\r\n");
  const std::string name = command->GetName();
  if (command->IsSubCommand()) {
    // The main command stays in its slot with its inputs on the stack, and is activated again when
    // the sub command's own id ends it.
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
    // The default command is not finished here. It keeps its slot and becomes active again when
    // the main command ends.
    m_pMain = command;
    m_pActive = command;
    MBarAddText("%s[%s]\r\n", separator, name.c_str());
    // The drawing keeps no rubber-preview switch: its rubbers always show.
  }
  RunStep(kStepBegin);
  return true;
}

// Returns an initialised command that the caller owns, or null after a message that tells which
// stage failed: no row, no factory, creation or Init.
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
  // The third argument is the default command, null while the default command itself is being
  // made. A command whose Init fails is deleted without End or Terminate.
  if (!command->Init(this, id, m_pDefault)) {
    delete command;
    FailWithId(Jp("コマンド("), id, Jp(")の初期化に失敗しました。"));
    return nullptr;
  }
  return command;
}

// The caller must have taken the command out of its slot and out of m_pActive, because it is
// deleted here. Its getters are popped first, so End and Terminate already run with an empty input
// stack.
void FCmdManager::FinishCommand(NaroCmd* command, int cancelled) {
  if (!command) return;
  command->PopAllGetters();
  command->End(cancelled != 0);
  SBarSetCmdID(0);
  command->Terminate();
  delete command;
}

// Runs the step at once and drops its result; PostCmdID is the way to run one later from the
// message queue.
void FCmdManager::RunStep(int stepId) { DispatchCommand(stepId); }

// The result tells whether the step was handled, not whether it succeeded. The exceptions are the
// candidate and accept steps, which return the getter's own answer, and false without a getter.
// Without an active command every step gives false.
bool FCmdManager::DispatchCommand(int stepId) {
  NaroCmd* command = m_pActive;
  if (!command) return false;
  // Null while the stack is empty, and index below is then -1. With two getters on the stack the
  // top one has index 1.
  ArgGetter* getter = command->GetTopGetter();
  const int repeat = command->m_nRepeat;
  const int index = command->GetStackCount() - 1;
  const bool isDefault = command == m_pDefault;

  switch (stepId) {
    case kStepBegin:
      command->SetModes(0);
      PostCmdID(command->Begin(command->GetEntityGetter().GetConfirmedCount() > 0) ? kStepPrepare : kStepEndCancelled);
      return true;
    case kStepEndNormally:
      // Passing the command its own id makes StartCommand finish and delete it, so neither command
      // nor getter may be used after this call.
      if (!isDefault) StartCommand(command->GetCommandId(), 0);
      return true;
    case kStepEndCancelled:
      // The default command cannot be cancelled away; cancelling it clears its input instead.
      if (isDefault) return DispatchCommand(kStepClearInput);
      StartCommand(command->GetCommandId(), 1);
      return true;
    case kStepPrepare:
      PostCmdID(command->Prepare(repeat) ? kStepNextArg : kStepEndCancelled);
      return true;
    case kStepNextArg: {
      // Reset first, so that a code left from an earlier call is not taken for this one's answer.
      command->m_nResultCode = kResultNone;
      // The second argument is the number of inputs already on the stack, so the first call of a
      // run passes 0.
      if (!command->NextArg(repeat, command->GetStackCount())) {
        PostCmdID(kStepEndCancelled);
        return true;
      }
      const int at = command->m_nResultIndex;
      switch (command->m_nResultCode) {
        case kResultNone:
          // NextArg succeeded without naming a further input, so all of them are in and the
          // command can execute.
          PostCmdID(kStepDoExecute);
          break;
        case kResultPushed: {
          // A taken-over selection needs no asking: on to the next input.
          const ArgGetter* pushed = command->GetTopGetter();
          const bool preselected = pushed == &command->GetEntityGetter() && pushed->GetConfirmedCount() > 0;
          PostCmdID(preselected ? kStepNextArg : kStepArgBegin);
          break;
        }
        case kResultBackTo:
        case kResultBackAndClear:
          // Keeps the getter at index `at` and drops those above it. With three on the stack and
          // at = 0, two are popped and the first input begins again.
          PopTo(command, at + 1);
          if (command->m_nResultCode == kResultBackAndClear && command->GetTopGetter())
            command->GetTopGetter()->Clear();
          PostCmdID(kStepArgBegin);
          break;
        case kResultFinishAt:
          // Drops the getter at `at` as well. With three on the stack and at = 1 one remains, and
          // NextArg is asked again with a count of 1.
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
        // The step is only posted, so a repeated Prepare runs after the increment below and gets
        // the new repeat number.
        PostCmdID(command->m_bRunsAgain ? kStepPrepare : kStepEndNormally);
        ++command->m_nRepeat;
      } else {
        PostCmdID(kStepEndCancelled);
      }
      return true;
    case kStepArgBegin:
      // A pick that reached the command before its input began (a click
      // right after the start) has run the command and emptied its inputs:
      // this begin is stale, and the next NextArg pushes and begins them
      // again.
      if (!getter && !isDefault) return true;
      if (getter && command->ArgBegin(repeat, index)) {
        Trace(getter, " - Begin\r\n");
        getter->Begin();
        Update(getter);
      } else {
        PostCmdID(kStepEndCancelled);
      }
      return true;
    case kStepArgEnd:
      // The default command's input has no end step, as it goes on collecting a selection.
      if (isDefault) return true;
      if (getter && command->ArgEnd(repeat, index)) {
        Trace(getter, " - End\r\n");
        getter->End();
        Update(getter, 7);
        PostCmdID(kStepNextArg);
      } else {
        PostCmdID(kStepEndCancelled);
      }
      return true;
    case kStepArgCancel:
      if (isDefault) return true;
      if (getter && command->ArgCancel(repeat, index)) {
        // Traced before the pop, because this getter is the one taken off the stack.
        Trace(getter, " - Cancel\r\n");
        command->PopGetter();
        // The input beneath begins again; when the first input was the one cancelled, the whole
        // command ends.
        PostCmdID(command->GetStackCount() > 0 ? kStepArgBegin : kStepEndCancelled);
      } else {
        PostCmdID(kStepEndCancelled);
      }
      return true;
    case kStepArgStop:
      if (getter) {
        // Accept comes before the stop, so what the input holds tentatively is confirmed rather
        // than lost while another command runs.
        getter->Accept();
        Update(getter);
        Trace(getter, " - Stop\r\n");
        command->ArgStop(repeat, index);
        getter->Stop();
        Update(getter, 7);
      }
      return true;
    case kStepArgRestart:
      if (getter) {
        Trace(getter, " - Restart\r\n");
        // Sets the command's own modes again, since a command that ran in between may have set
        // others.
        command->SetModes(command->GetModes());
        command->ArgRestart(repeat, index);
        getter->Restart();
        Update(getter, 7);
      }
      // Changes that NoteTriggerChange gathered during a sub command are delivered here in one
      // call. Id 0 has no bits of its own, which makes OptionChange use the gathered ones, so they
      // may be cleared only afterwards.
      if (command->m_nTriggerChange != 0) {
        OptionChange(command, 0);
        command->m_nTriggerChange = 0;
      }
      return true;
    case kStepEndRunning:
      // The main command is tried first because ending it ends its sub command too.
      if (m_pMain)
        StartCommand(m_pMain->GetCommandId(), 1);
      else if (m_pSub)
        StartCommand(m_pSub->GetCommandId(), 1);
      else
        DispatchCommand(kStepClearInput);
      return true;
    case kStepCursorShape:
      if (getter) getter->SetCursor();
      return true;
    case kStepModifierKeys:
      if (getter) {
        getter->ReadModifierKeys();
        getter->DispatchUpdate(1, 0);
      }
      return true;
    case kStepDropPending:
      if (getter) getter->CancelPending();
      return true;
    case kStepCancelPending:
      // Esc drops a pending press first; with none it cancels.
      if (getter && !getter->CancelPending()) PostCmdID(kStepEndCancelled);
      return true;
    case kStepNextCandidate:
    case kStepPrevCandidate:
    case kStepAccept: {
      if (!getter) return false;
      const bool result = stepId == kStepNextCandidate   ? getter->NextCandidate()
                          : stepId == kStepPrevCandidate ? getter->PrevCandidate()
                                                         : getter->Accept();
      Update(getter);
      return result;
    }
    case kStepEnter:
      if (isDefault) return DispatchCommand(kStepAccept);
      // This step checks that Enter makes sense for the input; kStepEnterAlways below skips the
      // check and needs just a getter.
      if (EnterAllowed(command, getter)) Enter(command, getter);
      return true;
    case kStepEnterAlways:
      if (isDefault) return DispatchCommand(kStepAccept);
      if (getter) Enter(command, getter);
      return true;
    case kStepBack:
    case kStepClearInput:
      if (getter) {
        const bool changed = stepId == kStepBack ? getter->Back() : getter->Clear();
        // Nothing to take back: back one getter, unless the getter says not.
        if (changed || (getter->m_nFlags & kGetterQuietBackClear))
          Update(getter);
        else
          PostCmdID(kStepArgCancel);
      }
      return true;
    case kStepModeChange:
      if (getter) {
        getter->OnModeChange();
        Update(getter);
      }
      return true;
    case kStepMaskChange:
      if (getter) {
        getter->OnMaskChange();
        Update(getter);
      }
      return true;
    case kStepBarButton2:
      if (getter) {
        getter->OnStep31134();
        Update(getter);
      }
      return true;
    case kStepBarAction:
      command->m_nResultCode = kResultNone;
      if (!command->BarAction(repeat, index))
        PostCmdID(kStepEndCancelled);
      else
        HandleResultCode(command);
      return true;
    case kStepOptionChange: {
      const int trigger = GetLastTrigger();
      // A sub command's changes are the main command's to hear when it
      // restarts.
      if (command == m_pSub && m_pMain) NoteTriggerChange(trigger);
      OptionChange(command, trigger);
      return true;
    }
    case kStepTakeSearchPoint:
    case kStepReselect:
    case kStepSameLayerOn:
    case kStepSameLayerOff:
    case kStepChooseByMark:
    case kStepSelectAll:
    case kStepSelectByNumber:
      if (getter) {
        switch (stepId) {
          case kStepTakeSearchPoint:
            getter->TakeSearchPoint();
            break;
          case kStepReselect:
            getter->ReselectPrevious();
            break;
          case kStepSameLayerOn:
          case kStepSameLayerOff:
            getter->SetSameLayer(stepId == kStepSameLayerOn);
            break;
          case kStepChooseByMark:
            getter->ChooseByMark();
            break;
          case kStepSelectAll:
            getter->SelectAll();
            break;
          // Only kStepSelectByNumber arrives here, as the outer labels let in no step without a
          // case above.
          default:
            getter->SelectByNumber();
            break;
        }
        Update(getter);
      }
      return true;
    default:
      if (stepId >= kStepMoveFirst && stepId <= kStepMoveLast) {
        if (getter) {
          // The getter receives the step id itself, by which it can tell the moves apart.
          getter->MoveByValue(stepId);
          Update(getter);
        }
        return true;
      }
      break;
  }
  return false;
}

// Accept comes first, since confirming a tentative unit can be what completes the input. An input
// that is neither complete nor a lone empty one just stays open and is refreshed.
void FCmdManager::Enter(NaroCmd* command, ArgGetter* getter) {
  getter->Accept();
  if (getter->IsComplete())
    PostCmdID(kStepArgEnd);
  else if (command->GetStackCount() == 1 && getter->IsEmpty())
    PostCmdID(kStepEndCancelled);  // Enter on an empty single input cancels
  else
    Update(getter);
}

// Each trigger id has a bit of its own, so several changes can be gathered in one number: 31401
// and 31405 together give 0x100 | 0x10 = 0x110. An unlisted id gives 0.
int FCmdManager::TriggerChangeBits(int id) {
  switch (id) {
    case 31400:
      return 0x1;
    case 31401:
      return 0x100;
    case 31402:
      return 0x200;
    case 31403:
      return 0x400;
    case 31405:
      return 0x10;
    case 31406:
      return 0x2000;
    case 31407:
      return 0x4000;
    case 31408:
      return 0x10000;
    default:
      return 0;
  }
}

void FCmdManager::NoteTriggerChange(int id) {
  // Adds to what is already noted; the bits stay until the main command's restart step delivers
  // and clears them.
  if (m_pMain) m_pMain->m_nTriggerChange |= TriggerChangeBits(id);
}

void FCmdManager::OptionChange(NaroCmd* command, int id) {
  int bits = TriggerChangeBits(id);
  // An id without bits, such as the 0 passed by the restart step, stands for the changes noted on
  // the command.
  if (bits == 0) bits = command->m_nTriggerChange;
  command->m_nResultCode = kResultNone;
  const int index = command->GetStackCount() - 1;
  if (!command->OptionChanged(command->m_nRepeat, index, bits))
    PostCmdID(kStepEndCancelled);
  else
    HandleResultCode(command);
}

// Answers a bar action or option change that arrives while an input is running. Unlike the NextArg
// step, it only refreshes the running input when the command asks for nothing or names the top
// input to go back to.
void FCmdManager::HandleResultCode(NaroCmd* command) {
  const int at = command->m_nResultIndex < 0 ? 0 : command->m_nResultIndex;
  const int count = command->GetStackCount();
  switch (command->m_nResultCode) {
    case kResultBackTo:
      // With three getters, at = 0 pops two and begins the first again, while at = 2 names the one
      // already on top, which is refreshed without a new begin.
      if (at < count - 1) {
        PopTo(command, at + 1);
        if (command->GetStackCount() > 0) PostCmdID(kStepArgBegin);
      } else {
        Update(command->GetTopGetter(), 7);
      }
      break;
    case kResultBackAndClear:
      if (at < count - 1) {
        PopTo(command, at + 1);
        if (ArgGetter* top = command->GetTopGetter()) {
          top->Clear();
          PostCmdID(kStepArgBegin);
        }
      } else {
        // As at is at least 0, equality means that the stack is not empty and the top getter
        // exists. With an empty stack only the update follows, and it accepts null.
        if (at == count - 1) command->GetTopGetter()->Clear();
        Update(command->GetTopGetter(), 7);
      }
      break;
    case kResultFinishAt:
      // The top index counts here too, since that getter is itself dropped: with two on the stack
      // and at = 1, one is popped and NextArg asks for the second input again.
      if (at <= count - 1) {
        PopTo(command, at);
        PostCmdID(kStepNextArg);
      }
      break;
    default:
      Update(command->GetTopGetter(), 7);
      break;
  }
}

// Runs the command inside one undo step when it records undo and has a database, then posts what
// comes next. The inputs are released on success and on failure alike.
void FCmdManager::DoExecute(NaroCmd* command) {
  Database* database = command->GetDatabase();
  const bool bracket = command->RecordsUndo() && database;
  const bool timed = IsDebugCmdTime() != 0;
  if (timed) {
    MBarAddText("%s", Jp("コマンド"));
    MBarSetTime(1);
  }
  if (bracket) {
    // Without its undo step the command's changes could not be taken back
    // as one: it does not run and ends cancelled.
    if (!database->BeginCommand(command->GetCommandName())) {
      MBErrorO(command->GetCommandName(), JpEn("コマンドを開始できませんでした。", "The command could not start."));
      // This path returns before the common release below, so it has to pop the getters itself.
      command->PopAllGetters();
      PostCmdID(kStepEndCancelled);
      return;
    }
    if (timed) {
      MBarAddText("%s", Jp("前処理　"));
      MBarSetTime(0);
    }
  }
  // The getters are still on the stack during Execute, which can therefore read its inputs from
  // them; they are popped right after it.
  const int result = command->Execute(command->m_nRepeat);
  if (timed) {
    MBarAddText("%s", Jp("実行　　"));
    MBarSetTime(0);
  }
  command->PopAllGetters();
  if (timed) {
    MBarAddText("%s", Jp("開放　　"));
    MBarSetTime(0);
  }
  // This only queues the follow-up step, so the undo step is closed below before this call
  // returns.
  PostCmdID(result ? kStepAfterExecute : kStepEndCancelled);
  if (bracket) {
    // Reached whatever Execute returned, so each successful BeginCommand gets its EndCommand.
    database->EndCommand(command->m_nRedraw);
    if (timed) {
      MBarAddText("%s", Jp("後処理　"));
      MBarSetTime(0);
    }
  }
}

// Posts to the active view's window, else to view window 0. Without either the chain of steps
// cannot go on, which is reported as a failure.
bool FCmdManager::PostCmdID(int id) {
  Window* window = m_database.GetActiveViewWnd();
  if (!window) window = m_database.GetViewWindow(0);
  if (!window) {
    FailMsg(Jp("ポストするウィンドウがありません(FCmdManager::PostCmdID)"), 30, 0);
    return false;
  }
  // The active command's serial travels with the step, so DispatchPostedStep can tell whether the
  // step is still meant for the command that is active on arrival.
  PostWindowMessage(window, kWmCommand, static_cast<uint64_t>(id), m_pActive ? m_pActive->GetSerial() : 0);
  return true;
}

bool FCmdManager::DispatchPostedStep(int stepId, uint32_t serial) {
  // A step posted for a command that has ended meanwhile is dropped instead of reaching its
  // successor: posted with serial 7 and arriving while 8 is active, it gives false. Serial 0 names
  // no command and lets the step through.
  if (serial != 0 && (!m_pActive || m_pActive->GetSerial() != serial)) return false;
  return DispatchCommand(stepId);
}

bool FCmdManager::OnBarCommand(int id) {
  static const int kSteps[] = {kStepBarAction, kStepBarButton2, kStepEndCancelled, kStepEnter, 31136, kStepDoExecute};
  // The range must match the length of kSteps: 31200 takes the first entry, 31205 the sixth.
  if (id < 31200 || id > 31205) return false;
  DispatchCommand(kSteps[id - 31200]);
  // True means that the id was a bar button, whatever its step returned.
  return true;
}

int FCmdManager::TriggerFillList(int id, ToolbarCombo* combo) { return m_triggers->FillList(id, combo); }
int FCmdManager::TriggerEdit(int id, const std::string& text) { return m_triggers->OnEdit(id, text); }
int FCmdManager::TriggerSelect(int id, int index) { return m_triggers->OnSelect(id, index); }
int FCmdManager::TriggerUpdate(ToolbarItemUI& item) { return m_triggers->OnUpdateCommand(item); }

bool FCmdManager::ShowHelp() {
  // The help is the bar frame's; a command without one has none.
  NaroCmdFrm* frame = m_pActive ? m_pActive->GetBarFrame() : nullptr;
  return frame && frame->ShowHelp();
}

// Reports the key as handled even when no command or input is there to take it.
bool FCmdManager::OnChar(uint64_t key, int repeat, int flags) {
  if (!m_pActive) return true;
  if (ArgGetter* getter = m_pActive->GetTopGetter()) getter->OnChar(static_cast<int>(key), repeat, flags);
  return true;
}

// Press and release are treated alike: the input is only refreshed, with the same bits and code as
// after the modifier key step.
void FCmdManager::OnKeyState(bool /*down*/, uint64_t /*key*/, int /*repeat*/, int /*flags*/) {
  if (!m_pActive) return;
  if (ArgGetter* getter = m_pActive->GetTopGetter()) getter->DispatchUpdate(1, 0);
}

// Without an active command the press counts as handled; with one whose input stack is empty the
// result is false.
bool FCmdManager::OnButtonDown(int flags, int x, int y) {
  if (!m_pActive) return true;
  ArgGetter* getter = m_pActive->GetTopGetter();
  if (!getter) return false;
  const bool result = getter->OnButtonDown(flags, x, y);
  Update(getter);
  return result;
}

bool FCmdManager::OnButtonUp(int flags, int x, int y) {
  if (!m_pActive) return true;
  ArgGetter* getter = m_pActive->GetTopGetter();
  if (!getter) return false;
  const bool result = getter->OnButtonUp(flags, x, y);
  Update(getter);
  return result;
}

void FCmdManager::OnMouseMove(int flags, int x, int y) {
  if (!m_pActive) return;
  if (ArgGetter* getter = m_pActive->GetTopGetter()) {
    getter->OnMouseMove(flags, x, y);
    // Refresh code 1: a plain move, after which a bar redraws only what
    // follows the cursor (the interference check keeps its preview).
    getter->DispatchUpdate(7, 1);
  }
}

bool FCmdManager::OnMiddleButton() { return DispatchCommand(kStepAccept); }

bool FCmdManager::OnMouseWheel(int /*flags*/, int delta, int /*x*/, int /*y*/) {
  // The low 16 bits of delta are read as a signed number, so 65416 (0xFF88) counts as -120 and
  // goes to the next candidate. A delta above 0 goes to the previous one.
  return DispatchCommand(static_cast<int16_t>(delta) > 0 ? kStepPrevCandidate : kStepNextCandidate);
}

// Tells whether a command can be offered now and, through checked, whether it is running. An id
// that has no table row passes the factory test and is left to the selection's answer.
bool FCmdManager::OnUpdateCommand(int id, bool* checked) const {
  if (checked) *checked = false;
  // The frame-drawing commands belong to their frames only.
  if (id == 32337 && !m_database.File().IsGaijiFrame()) return false;
  if (id == 32338 && !m_database.File().IsSymbolFrame()) return false;
  // A row whose class is not in this program cannot start: offering it
  // would only lead to the "cannot be used" message.
  if (const CommandTableEntry* row = FindCommandEntry(id); row && !row->create) return false;
  // While the default command is active no main or sub command runs, so nothing is checked.
  if (m_pActive && m_pActive == m_pDefault) return m_selection.CanStartCommand(id, true);
  // With a sub command over a main command both ids show as checked.
  if (checked) *checked = (m_pMain && m_pMain->GetCommandId() == id) || (m_pSub && m_pSub->GetCommandId() == id);
  return m_selection.CanStartCommand(id, false);
}

// Answers for step ids 31100 to 31199 alone, and gives false without an active command. Ids in
// that range without a rule of their own are enabled.
bool FCmdManager::OnUpdateStepCmd(int id) const {
  if (!m_pActive || id < 31100 || id > 31199) return false;
  const ArgGetter* getter = m_pActive->GetTopGetter();
  const bool isDefault = m_pActive == m_pDefault;
  switch (id) {
    case kStepEndCancelled:
    case kStepBack:
    case kStepClearInput:
      // A started command can always be cancelled or stepped back; the default command only when
      // it has input to clear.
      return !isDefault || (getter && getter->HasInput());
    case kStepNextCandidate:
    case kStepPrevCandidate:
      return getter && getter->HasTentative();
    case kStepEnter:
      return !isDefault && EnterAllowed(m_pActive, getter);
    default:
      if (id >= kStepMoveFirst && id <= kStepMoveLast) return getter && getter->CanTakeSearchPoint(id);
      return true;
  }
}

// Counts in the default command's entity getter whichever command is active, so a running main
// command does not hide the selection.
int FCmdManager::GetSelectionCount() const { return m_pDefault ? m_pDefault->GetEntityGetter().GetCount() : 0; }

// Asks the active input to mark the colours it uses; 0 tells the caller that no input answered.
// The two relays below do the same for line patterns and pen widths.
int FCmdManager::RelayColorMask(uint8_t* items) {
  ArgGetter* getter = m_pActive ? m_pActive->GetTopGetter() : nullptr;
  return getter && getter->MarkUsedColors(items) ? 1 : 0;
}

int FCmdManager::RelayLinePatternMask(uint8_t* items) {
  ArgGetter* getter = m_pActive ? m_pActive->GetTopGetter() : nullptr;
  return getter && getter->MarkUsedLinePatterns(items) ? 1 : 0;
}

int FCmdManager::RelayPenWidthMask(uint8_t* items) {
  ArgGetter* getter = m_pActive ? m_pActive->GetTopGetter() : nullptr;
  return getter && getter->MarkUsedPenWidths(items) ? 1 : 0;
}

void FCmdManager::SelectTrigger(int id) { m_triggers->OnTriggerChanged(id); }

void FCmdManager::TriggerCommand(int id, int value) { m_triggers->TriggerCommand(id, value); }

int FCmdManager::GetLastTrigger() const { return m_triggers->GetLastTrigger(); }

void FCmdManager::EnableColorTrigger(bool enable) { m_triggers->Color().Enable(enable); }
void FCmdManager::EnableLinePatternTrigger(bool enable) { m_triggers->LinePattern().Enable(enable); }
void FCmdManager::EnablePenWidthTrigger(bool enable) { m_triggers->PenWidth().Enable(enable); }
void FCmdManager::EnableKanSizeTrigger(bool enable) { m_triggers->KanSize().Enable(enable); }

// Sets the layer trigger's three settings together, so a caller has to pass all of them even to
// change one.
void FCmdManager::SetLayerTrigger(bool enable, bool allowGroups, int context) {
  Trgr_Layer& layer = m_triggers->Layer();
  layer.Enable(enable);
  layer.AllowGroups(allowGroups);
  layer.SetContext(context);
}

bool FCmdManager::IsColorTriggerEnabled() const { return m_triggers->Color().IsEnable(); }
bool FCmdManager::IsLinePatternTriggerEnabled() const { return m_triggers->LinePattern().IsEnable(); }
bool FCmdManager::IsPenWidthTriggerEnabled() const { return m_triggers->PenWidth().IsEnable(); }
bool FCmdManager::IsKanSizeTriggerEnabled() const { return m_triggers->KanSize().IsEnable(); }
bool FCmdManager::IsLayerTriggerEnabled() const { return m_triggers->Layer().IsEnable(); }
bool FCmdManager::IsLayerGroupAllowed() const { return m_triggers->Layer().GroupsAllowed(); }
int FCmdManager::GetLayerContext() const { return m_triggers->Layer().GetContext(); }

int FCmdManager::GetCurColor() const { return m_triggers->Color().GetColor(); }
void FCmdManager::SetCurColor(int color) { m_triggers->Color().SetColor(color); }
int FCmdManager::GetCurLayer() const { return m_triggers->Layer().GetCurrentLayer(); }
void FCmdManager::SetCurLayer(int layer) { m_triggers->Layer().SetCurrentLayer(layer); }
int FCmdManager::GetCurLinePattern() const { return m_triggers->LinePattern().GetPattern(); }
void FCmdManager::SetCurLinePattern(int pattern) { m_triggers->LinePattern().SetPattern(pattern); }
int FCmdManager::GetCurPenWidth() const { return m_triggers->PenWidth().GetWidth(); }
void FCmdManager::SetCurPenWidth(int width) { m_triggers->PenWidth().SetWidth(width); }

void FCmdManager::SetKanSizeValue(double size1, double size2, int pipeClass) {
  m_triggers->KanSize().SetValues(size1, size2, pipeClass);
}

// Each output may be null when the caller does not want that value.
void FCmdManager::GetKanSizeValue(double* size1, double* size2, int* pipeClass) const {
  const Trgr_KanSize& sizes = m_triggers->KanSize();
  if (size1) *size1 = sizes.GetSize1();
  if (size2) *size2 = sizes.GetSize2();
  if (pipeClass) *pipeClass = sizes.GetKind();
}

int FCmdManager::GetDrawingMode() const { return m_triggers->Mode().GetMode(); }
bool FCmdManager::IsDrawMode() const { return m_triggers->Mode().IsDrawMode(); }
bool FCmdManager::IsModelMode() const { return m_triggers->Mode().IsModelMode(); }
// Only the allowed modes take effect; the other two arguments are accepted and ignored.
void FCmdManager::SetDrawingModes(int allowed, int /*pass1*/, int /*pass2*/) { m_triggers->Mode().SetModes(allowed); }
int FCmdManager::ChooseMode(int mode) { return m_triggers->Mode().ChooseMode(mode); }
int FCmdManager::GetAllowedModes() const { return m_triggers->Mode().GetAvailable(); }
