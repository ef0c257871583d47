#pragma once
// The drawing's command bracket and undo state: where the open command
// began, the entity it wrote, the undo and redo step counters and the
// redraw and shading requests of the next command end (one per drawing,
// held by Database; the operations in document/command_bracket.cpp).
#include <cstdint>
#include <string>
#include <vector>

class Database;
struct Index;

class CommandHistory {
 public:
  explicit CommandHistory(Database& db) : m_db(db) {}
  CommandHistory(const CommandHistory&) = delete;
  CommandHistory& operator=(const CommandHistory&) = delete;

  // 1 on success, 0 when the command entity could not be written.
  [[nodiscard]] int BeginCommand(const char* name);
  void EndCommand(int followLinks);
  // The command-end bookkeeping: drops a command entity that got no
  // changes, counts the step, journals the command's entities and lists the
  // view records to redraw (ids without the deleted flag; *full for a
  // change outside the system groups). Returns the former command start
  // (null when nothing was committed) and clears it.
  Index* CollectChanges(int* full, std::vector<uint64_t>* viewIds);
  // The store part of Undo / Redo of k steps: the versions that disappeared
  // and those that reappeared, one pair per history entity (either may be
  // null); *full is set when every view must be redrawn. Returns the steps
  // done: k, or 0 (empty lists) when k < 1 or the history holds fewer.
  int UndoSteps(int k, int* full, std::vector<Index*>* hidden, std::vector<Index*>* shown);
  int RedoSteps(int k, int* full, std::vector<Index*>* hidden, std::vector<Index*>* shown);
  // Undo / redo up to n command steps (no more than the counters hold):
  // moves the counters, walks the history, reloads the tables it touched,
  // journals n "UNDO" / "REDO" lines and redraws what changed. n < 1 does
  // nothing.
  void Undo(int n);
  void Redo(int n);
  // Recounts both step counters from the current chain (after a restore).
  void CountHistorySteps();
  // Cuts and frees the undone versions in front of the chain head (their
  // temporary bitmap files deleted), rebuilds the highest numbers and sets
  // RedoCount() to 0.
  void DropRedoTail();
  // The command end's follow-up of linked dimensions (document/
  // dimension_links.cpp): back-references repaired, and the dimensions whose
  // measured entity moved or vanished handed to the dimension control
  // (document/dimension_control.h), all in the command's undo step.
  void FollowDimensionLinks();
  // Dense numbers for every entity, after the redo tail and the history
  // were dropped (no hidden version keeps an old number); the tables, the
  // view records and the journal base follow. 1/0.
  int RenumberDrawing();
  int RenumberStore();
  // Drops the undo history (a modified drawing stays modified) and writes
  // a new journal base. 1.
  int PurgeHistory();
  // Keeps the visible entities as new ones and frees every hidden version
  // and command entity (their bitmap working copies that nothing names any
  // more deleted); the undo counter becomes 0.
  void DiscardHistory();

  Index*& CommandStart() { return m_pCommandStart; }
  Index* CommandStart() const { return m_pCommandStart; }
  // The command entity the open bracket wrote, null when it wrote none.
  Index*& CommandEntity() { return m_pCommandEntity; }
  Index* CommandEntity() const { return m_pCommandEntity; }
  int32_t& UndoCount() { return m_nUndoSteps; }
  int32_t UndoCount() const { return m_nUndoSteps; }
  int32_t& RedoCount() { return m_nRedoSteps; }
  int32_t RedoCount() const { return m_nRedoSteps; }
  int32_t& RedrawRequest() { return m_nRedrawRequest; }
  int32_t RedrawRequest() const { return m_nRedrawRequest; }
  int32_t& ShadingRequest() { return m_nShadingRequest; }
  int32_t ShadingRequest() const { return m_nShadingRequest; }

 private:
  Database& m_db;  // the drawing this belongs to
  Index* m_pCommandStart = nullptr;
  Index* m_pCommandEntity = nullptr;
  int32_t m_nUndoSteps = 0;
  int32_t m_nRedoSteps = 0;
  int32_t m_nRedrawRequest = 0;
  int32_t m_nShadingRequest = 0;
};
