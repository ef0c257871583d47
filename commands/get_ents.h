#pragma once
// The entity getter: how a command asks the user for entities in the 2D
// views.
//
// A click collects the entities under the cursor as candidate groups (each
// hit its own group, or with group selection the hit with the other
// members of its entity group) and shows the first as tentative (colour
// 289); Space and Ctrl+Space cycle through the groups, and the next click or
// Enter commits the tentative group to the selection (colour 290). A drag
// of more than 10 device pixels with no upper count draws a selection
// window instead, whose entities are committed at its release. In deselect
// mode the picks find only this getter's own entities and committing them
// takes them out of the selection.
//
// The selection is the base's unit list (GetUnit, GetConfirmedCount), in
// the order the groups were committed, each unit an ArgUnitEnt. Committed
// entities carry this getter's id as their selection mark
// (commands/getter_searches.h), which keeps the searches from taking them
// twice; dropping a unit clears its mark.
//
// UI thread only.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "commands/arg_getter.h"
#include "commands/getter_searches.h"

class Database;
class PrimRubber;
class RectRubber;
struct Index;

// Colours of the entities the getter shows.
constexpr int kTentativeColour = 289;
constexpr int kSelectedColour = 290;
// A drag farther than this many device pixels draws the selection window.
constexpr int kWindowDragPixels = 10;
// Fewer hits than this within half the aperture: the whole aperture is
// searched too.
constexpr int kNearHitsEnough = 20;

// The dialogs of the mark and number selections (the program's windows
// fill them in; without them nothing is chosen).
class GetEntsDialogs {
 public:
  virtual ~GetEntsDialogs() = default;
  // The names to choose from (the marks, then "作成開始"); true with the
  // chosen indexes on OK.
  virtual bool ChooseMarks(const std::vector<std::string>& names, std::vector<int>* chosen) = 0;
  // True with one entity number on OK.
  virtual bool AskEntityNumber(uint64_t* number) = 0;
};
// Not owned; null: none.
void SetGetEntsDialogs(GetEntsDialogs* dialogs);

// Where the getters' tooltips show (the program's view fills it in):
// slot 1 or 2, the text (CP932; empty hides the tip) and the screen point
// ((-1, -1): at the cursor).
class GetterTipSink {
 public:
  virtual ~GetterTipSink() = default;
  virtual void ShowTip(int slot, const std::string& text, int x, int y) = 0;
};
// Not owned; null: none.
void SetGetterTipSink(GetterTipSink* sink);
GetterTipSink* GetGetterTipSink();

// A text cut after `limit` bytes, never inside a double-byte character
// (Shift_JIS), with "..." appended when cut.
std::string CutTipText(const std::string& text, size_t limit);

class GetEnts : public ArgGetter {
 public:
  GetEnts();
  ~GetEnts() override;

  const char* GetName() const override { return "GetEnts"; }
  bool AttachRubbers() override;
  int GetConfirmedCount() const override;
  // The selection plus the tentative group (minus it in removal).
  int GetCount() const override;
  // The mode (2 bits) and mode number (6 bits) of the index-th selected
  // entity; without one, from the input target (and the active view).
  int GetArgMode(int index) const;
  int GetArgModeNumber(int index) const;
  // The base's filter, then false when a held unit's type lies outside
  // 1..191 or is not available in it.
  bool SetKinds(const char* kinds, const char* masked) override;
  bool MarkUsedColors(uint8_t* items) override;
  bool MarkUsedLinePatterns(uint8_t* items) override;
  bool MarkUsedPenWidths(uint8_t* items) override;
  // The layer of the last selected entity; 0 after a message without one.
  int GetReferenceLayer() const override;
  void GetTipText(std::string* text) const override;
  bool IsAcceptable() const override;
  bool End() override;
  bool Stop() override;
  bool NextCandidate() override;
  bool PrevCandidate() override;
  bool Accept() override;
  bool IsComplete() const override;
  bool Back() override;
  bool Clear() override;
  bool ReselectPrevious() override;
  bool ChooseByMark() override;
  bool SelectAll() override;
  bool SelectByNumber() override;
  // Selects the entity of that number as the number dialog does (taken
  // out of the selection again in deselect mode), through the mode filter
  // given (-1 any, 0 drawing, 1 model): the 3D view's picks come here.
  // False when no entity was taken or given back.
  bool SelectEntityNumber(uint64_t number, int modeFilter);
  bool HasTentative() const override;
  bool HasInput() const override;
  bool SetCursor() override;
  bool UpdateStatusBar() override;
  bool UpdateTooltip() override;
  bool OnPress() override;
  bool OnRelease() override;
  bool OnDrag(bool acceptable) override;
  bool OnCancelPress() override;

  // Appends the other getter's selection to this one's (the other is left
  // empty) and marks its entities with this getter's id.
  void TakeList(GetEnts& from);

  // ---- The parts of a pick (public for the commands that drive a pick
  // themselves, and for tests).
  // Collects the candidates at the press point.
  void PickAtPoint();
  // With option bit 0x2, the selection's entity numbers become the mask
  // manager's previous selection (at End and Stop).
  void HandOverSelection();
  // The entities in the window from the press to the release point into
  // the tentative list.
  void SelectByWindow();
  // Commits the tentative group.
  void CommitTentative();
  // Drops the tentative group, or the last committed group.
  bool DropTentative();
  bool DropLastGroup();
  // The description of the tentative group (its class caption in double
  // quotes, or "グループ<n ヶ>") and its representative entity (null: none).
  void DescribeTentativeGroup(std::string* text, Index** representative) const;
  // The detail lines of a representative (route, part head, text,
  // dimension), appended to the text.
  static void FormatEntityDetail(Index* entity, std::string* text);

  const ArgUnitEntList& GetTentative() const { return m_tentative; }
  const ArgUnitEntList& GetCandidates() const { return m_candidates; }
  int GetCurrentCandidate() const { return m_current; }
  int GetCandidateGroups() const { return m_groups; }
  bool IsRemoving() const { return m_removing != 0; }
  void SetRemoving(bool on) { m_removing = on ? 1 : 0; }
  bool IsWindowDragged() const { return m_windowDrag != 0; }
  const RectRubber& GetWindowRubber() const { return *m_windowRubber; }
  const PrimRubber& GetLabelRubber() const { return *m_labelRubber; }
  // Whether the selection's index-th unit heads a group.
  bool IsSelectionHead(int index) const;
  const ArgUnitEnt* GetSelected(int index) const;

  std::string m_strKinds;
  std::string m_strExcludeKinds;

 private:
  Database* Drawing() const;
  int ModeFilter() const;
  int DialogModeFilter() const;
  // The getter's kinds filter and reference layer in the store's class and
  // layer tables, put back by the returned guard's end.
  class MaskInstall;
  void ShowCurrentGroup();
  void UnshowTentative(bool count);
  void Redraw(const ArgUnitEnt& unit, int colour) const;
  void Count(const ArgUnitEnt& unit, bool added) const;
  // Units made by a dialog selection: one group in the tentative list,
  // committed.
  void CommitSelectionResult(ArgUnitEntList* found);
  bool MarkUsed(uint8_t* items, int size, int which);
  void ShowWindowRubberIfDragged();
  bool PixelsBeyondDrag() const;

  std::vector<int> m_selectionHeads;  // beside the base's units
  ArgUnitEntList m_tentative;
  ArgUnitEntList m_candidates;
  int m_current = 0;
  int m_groups = 0;
  int m_removing = 0;
  int m_windowDrag = 0;
  std::unique_ptr<RectRubber> m_windowRubber;
  std::unique_ptr<PrimRubber> m_labelRubber;
};
