#include "app/document_commands.h"

#include "app/command_router.h"
#include "app/naro_doc.h"
#include "app/tool_commands.h"
#include "commands/cmd_manager.h"
#include "convert/middle_file.h"
#include "convert/read_request.h"
#include "document/database.h"
#include "document/file_state.h"
#include "parts/update_index_command.h"

void DocumentCommandTarget::DispatchCommand(uint32_t id) { m_document.DispatchCommand(static_cast<int>(id)); }

void DocumentCommandTarget::RouteCommand(uint32_t id) { m_document.RouteCommand(static_cast<int>(id)); }

void DocumentCommandTarget::StartCommand(uint32_t id) { m_document.StartCommand(static_cast<int>(id)); }

void DocumentCommandTarget::OnShowBar(bool show) { m_document.OnShowBar(show); }

void DocumentCommandTarget::OnChar(uint64_t key, int repeat, int flags) { m_document.OnChar(key, repeat, flags); }

void DocumentCommandTarget::OnKeyState(bool down, uint64_t key, int repeat, int flags) {
  m_document.OnKeyState(down, key, repeat, flags);
}

void DocumentCommandTarget::OnUpdate(ViewCommandRange range, uint32_t id, CommandState& state) {
  switch (range) {
    case ViewCommandRange::kStep:
      m_document.OnUpdateStepCommand(static_cast<int>(id), state);
      break;
    case ViewCommandRange::kCommand:
      m_document.OnUpdateCommand(static_cast<int>(id), state);
      break;
    default:
      // The toolbars' managers and the document commands are not built:
      // their items stay as preset.
      break;
  }
}

bool JournalHoldsDrawing(const Database& db) {
  return db.File().Journaling() == 1 && db.File().JournalFile().stream != nullptr;
}

NaroCmd* WindowedReadCommand::CreateObject() { return new WindowedReadCommand(); }

int WindowedReadCommand::Execute() {
  // This read starts afresh: whatever an earlier read handed over and left
  // with a drawing is forgotten by the read (its files stay).
  CNARODoc::ReleaseReadHandover();
  const int result = UCmd_F_ReadVAMO_DDE::Execute();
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

int WindowedReadCommand::End(int cancelled) {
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
