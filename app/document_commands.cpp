#include "app/document_commands.h"

#include "app/command_router.h"
#include "app/naro_doc.h"
#include "app/tool_commands.h"
#include "commands/cmd_manager.h"
#include "commands/toolbar_ui.h"
#include "convert/middle_file.h"
#include "convert/read_request.h"
#include "document/database.h"
#include "document/file_state.h"
#include "parts/update_index_command.h"

void DocumentCommandTarget::DispatchCommand(uint32_t id) { m_document.DispatchCommand(static_cast<int>(id)); }
void DocumentCommandTarget::DispatchPostedStep(uint32_t id, uint32_t serial) {
  m_document.DispatchPostedStep(static_cast<int>(id), serial);
}

void DocumentCommandTarget::RouteCommand(uint32_t id) { m_document.RouteCommand(static_cast<int>(id)); }

void DocumentCommandTarget::StartCommand(uint32_t id) { m_document.StartCommand(static_cast<int>(id)); }

void DocumentCommandTarget::OnShowBar(bool show) { m_document.OnShowBar(show); }

void DocumentCommandTarget::OnChar(uint64_t key, int repeat, int flags) { m_document.OnChar(key, repeat, flags); }

void DocumentCommandTarget::OnKeyState(bool down, uint64_t key, int repeat, int flags) {
  m_document.OnKeyState(down, key, repeat, flags);
}

void DocumentCommandTarget::AutoSmallCommandFrame() { m_document.AutoSmallCommandFrame(); }

void DocumentCommandTarget::OnMouseMove(uint64_t flags, int x, int y) { m_document.OnMouseMove(flags, x, y); }

void DocumentCommandTarget::OnButtonDown(uint64_t flags, int x, int y) {
  (void)m_document.OnButtonDown(flags, x, y);  // the drag starts either way
}

void DocumentCommandTarget::OnButtonUp(uint64_t flags, int x, int y) {
  (void)m_document.OnButtonUp(flags, x, y);  // the drag has ended either way
}

bool DocumentCommandTarget::OnMiddleButton() { return m_document.OnMiddleButton(); }

void DocumentCommandTarget::OnMiddleButtonUp() { (void)m_document.OnMiddleButtonUp(); }

bool DocumentCommandTarget::OnMouseWheel(uint64_t flags, int delta, int x, int y) {
  return m_document.OnMouseWheel(flags, delta, x, y);
}

bool DocumentCommandTarget::OnDocumentCommand(uint32_t id) {
  return m_document.OnDocumentCommand(static_cast<int>(id)) != 0;
}

void DocumentCommandTarget::OnUpdate(ViewCommandRange range, uint32_t id, CommandState& state) {
  switch (range) {
    case ViewCommandRange::kStep:
      m_document.OnUpdateStepCommand(static_cast<int>(id), state);
      break;
    case ViewCommandRange::kCommand:
      m_document.OnUpdateCommand(static_cast<int>(id), state);
      break;
    case ViewCommandRange::kDocument:
      m_document.OnUpdateDocumentCommand(static_cast<int>(id), state);
      break;
    case ViewCommandRange::kToolbars:
    case ViewCommandRange::kTrigger: {
      // A button of the managers' bars: its state only.
      class StateItem : public ToolbarItemUI {
       public:
        StateItem(uint32_t id, CommandState& state) : m_id(id), m_state(state) {}
        int Id() const override { return static_cast<int>(m_id); }
        void Enable(bool enabled) override { m_state.enabled = enabled; }
        void SetCheck(bool checked) override { m_state.checked = checked; }

       private:
        uint32_t m_id;
        CommandState& m_state;
      } item(id, state);
      OnUpdateToolbarItem(range, item);
      break;
    }
    default:
      break;
  }
}

void DocumentCommandTarget::OnUpdateToolbarItem(ViewCommandRange range, ToolbarItemUI& item) {
  // Every id of the ranges is answered (handled or left as preset).
  if (range == ViewCommandRange::kToolbars) (void)m_document.OnUpdateRouteCommand(item);
  if (range == ViewCommandRange::kTrigger) (void)m_document.OnUpdateTriggerCommand(item);
}

void DocumentCommandTarget::OnToolbarEvent(ToolbarEvent event, ViewCommandRange range, uint32_t id, int64_t data) {
  const int commandId = static_cast<int>(id);
  const bool trigger = range == ViewCommandRange::kTrigger;
  if (range == ViewCommandRange::kDocument) {
    // The undo and redo buttons' lists.
    if (event == ToolbarEvent::kDropDown)
      (void)m_document.OnHistoryDropDown(commandId, static_cast<int32_t>(static_cast<uint32_t>(data & 0xFFFFFFFF)),
                                         static_cast<int32_t>(data >> 32));  // the steps taken show in the views
    return;
  }
  // The managers answer 1 for every id of their ranges: nothing to pass on.
  if (range != ViewCommandRange::kToolbars && !trigger) return;
  switch (event) {
    case ToolbarEvent::kDropDown: {
      const int x = static_cast<int32_t>(static_cast<uint32_t>(data & 0xFFFFFFFF));
      const int y = static_cast<int32_t>(data >> 32);
      if (trigger) {
        m_document.TriggerCommand(commandId, x);
      } else {
        (void)m_document.RouteToolbarCommand(commandId, x, y);
      }
      break;
    }
    case ToolbarEvent::kFillCombo: {
      auto* combo = reinterpret_cast<ToolbarCombo*>(static_cast<intptr_t>(data));
      if (!combo) break;
      (void)(trigger ? m_document.TriggerFillList(commandId, combo) : m_document.RouteFillList(commandId, combo));
      break;
    }
    case ToolbarEvent::kComboEdit: {
      const auto* text = reinterpret_cast<const std::string*>(static_cast<intptr_t>(data));
      if (!text) break;
      (void)(trigger ? m_document.TriggerEdit(commandId, *text) : m_document.RouteEdit(commandId, *text));
      break;
    }
    case ToolbarEvent::kComboSelect: {
      const int index = static_cast<int>(data);
      (void)(trigger ? m_document.TriggerSelect(commandId, index) : m_document.RouteSelect(commandId, index));
      break;
    }
  }
}

bool JournalHoldsDrawing(const Database& db) {
  return db.File().Journaling() == 1 && db.File().JournalFile().stream != nullptr;
}

NaroCmd* WindowedReadCommand::CreateObject() { return new WindowedReadCommand(); }

int WindowedReadCommand::Execute(int repeat) {
  // This read starts afresh: whatever an earlier read handed over and left
  // with a drawing is forgotten by the read (its files stay).
  CNARODoc::ReleaseReadHandover();
  const int result = UCmd_F_ReadVAMO_DDE::Execute(repeat);
  // The request is handled: a later drawing window reads nothing of it
  // (the part-move drawing stays as the read left it).
  GetPendingReadRequest().file.clear();
  GetPendingReadRequest().cancel = false;
  m_handoverOpen = result != 0 && Converted() && HasReadHandover();
  if (result != 0 && !Converted()) ForgetReadHandover();
  return result;
}

int WindowedReadCommand::AfterExecute(int repeat) {
  Database* db = GetDatabase();
  if (m_handoverOpen) {
    m_handoverOpen = false;
    // The command bracket has closed: the journal, when the drawing keeps
    // one, holds the read's entities by now.
    if (db && JournalHoldsDrawing(*db)) {
      ConsumeReadHandover();
    } else if (db && db->Document()) {
      db->Document()->HoldReadHandover();
    } else {
      ForgetReadHandover();
    }
  }
  // The title comes from the drawing information the read stored.
  if (db && db->Document()) db->Document()->RefreshTitle(false);
  return UCmd_F_ReadVAMO_DDE::AfterExecute(repeat);
}

int WindowedReadCommand::End(bool cancelled) {
  // Ended before the handover was settled: the drawing is not safe.
  if (m_handoverOpen) {
    m_handoverOpen = false;
    ForgetReadHandover();
  }
  return UCmd_F_ReadVAMO_DDE::End(cancelled);
}

void RegisterCommandClasses() {
  RegisterCommandClass(kReadDrawingCommandId, &WindowedReadCommand::CreateObject);
  RegisterCommandClass(kUpdateIndexCommandId, &UCmd_T_UpdateIdxFile::CreateObject);
  RegisterToolCommandClasses();
  InitCommandTables(nullptr);
}
