#pragma once
// The commands of a drawing's window: the view's target over the drawing's
// command manager, the read command as the windowed program runs it, and
// the registration of the command classes at start-up.
//
// UI thread only.
#include <cstdint>
#include <string>

#include "app/naro_view.h"
#include "convert/read_command.h"

class CNARODoc;

// The running command of a drawing as its views reach it: every call goes
// to the document's forwarder into its command manager; the menu state of
// steps and commands is the manager's. The document commands (30900-30999)
// are the document's own; the tool bars' events and updates go to the
// managers of the mask, search and reform bars and of the trigger
// drop-downs.
class DocumentCommandTarget : public ViewCommandTarget {
 public:
  explicit DocumentCommandTarget(CNARODoc& document) : m_document(document) {}

  void DispatchCommand(uint32_t id) override;
  void DispatchPostedStep(uint32_t id, uint32_t serial) override;
  void RouteCommand(uint32_t id) override;
  void StartCommand(uint32_t id) override;
  void OnShowBar(bool show) override;
  void OnChar(uint64_t key, int repeat, int flags) override;
  void OnKeyState(bool down, uint64_t key, int repeat, int flags) override;
  void AutoSmallCommandFrame() override;
  void OnMouseMove(uint64_t flags, int x, int y) override;
  void OnButtonDown(uint64_t flags, int x, int y) override;
  void OnButtonUp(uint64_t flags, int x, int y) override;
  bool OnMiddleButton() override;
  void OnMiddleButtonUp() override;
  bool OnMouseWheel(uint64_t flags, int delta, int x, int y) override;
  bool OnDocumentCommand(uint32_t id) override;
  void OnToolbarEvent(ToolbarEvent event, ViewCommandRange range, uint32_t id, int64_t data) override;
  // The managers' items: a button's state (enabled, checked) and a
  // drop-down's whole update go to the managers' update handlers.
  void OnUpdate(ViewCommandRange range, uint32_t id, CommandState& state) override;
  void OnUpdateToolbarItem(ViewCommandRange range, ToolbarItemUI& item) override;

 private:
  CNARODoc& m_document;
};

// The read command (31534) in a drawing's window. Beside the read it sees
// to the files the 2D application handed over: once the read's command
// bracket has closed (the step after Execute) they are consumed when the
// drawing's recovery journal holds the drawing, else the drawing keeps them
// until its next successful save; a read that failed, or a command ended
// before that step, forgets them (they stay, so that the request can be
// read again). The drawing's title is shown anew after the read.
class WindowedReadCommand : public UCmd_F_ReadVAMO_DDE {
 public:
  static NaroCmd* CreateObject();

  int Execute(int repeat) override;
  int AfterExecute(int repeat) override;
  int End(bool cancelled) override;

 private:
  // Execute left a handover that AfterExecute has not yet settled.
  bool m_handoverOpen = false;
};

// True when the drawing's recovery journal is open and written: what the
// last command bracket changed is in it.
bool JournalHoldsDrawing(const Database& db);

// Registers the classes of the command table this program has built (the
// read command 31534, the part library rebuild 32391, the interference
// check 32306 and 32365, the VRML export 31533) and keeps no command control yet; the main frame
// hands its own (InitCommandTables) when it is made. Called by start-up;
// tests call it after a process reset.
void RegisterCommandClasses();
