#pragma once
// Statistics of a drawing's selection: how many entities of each entity type
// are selected, how many in all, and how many pipes of each of five material
// classes. They decide which commands may start with the selection, keep the
// toolbar drop-downs (colour, line pattern, pen width, pipe size) in step
// with it, and choose the 2D view's context menu (FindContextMenu).
//
// The entity getter counts every entity that enters or leaves the selection
// (CountSelection). UI thread only.
#include <cstdint>

struct Index;

// 192 one-byte flags indexed by entity type index; 1 = allowed. Index 0 is
// never set.
struct KindFilter {
  uint8_t allowed[192] = {};
};
// The filter of a kinds text in the list syntax of ParseNumberList; null
// gives an empty filter.
KindFilter MakeKindFilter(const char* kinds);

// Pipe material classes of the statistics, 1..5 (0: none).
constexpr int kPipeClassCount = 5;
// The pipe class of a material number's class bits (CheckMaterial mode 3):
// exactly 8 is class 2, exactly 0x20 class 5, else any bit of 0xff class 1,
// of 0xf00 class 3, of 0xf000 class 4; 0 for none.
int PipeClassOfMaterialBits(int bits);

// What the statistics tell the drawing's toolbars. The command manager
// answers for its toolbars; every call does nothing by default.
class SelectionDropDowns {
 public:
  virtual ~SelectionDropDowns() = default;
  virtual void EnableColorTrigger(bool /*enable*/) {}
  virtual void EnableLinePatternTrigger(bool /*enable*/) {}
  virtual void EnablePenWidthTrigger(bool /*enable*/) {}
  virtual void EnableKanSizeTrigger(bool /*enable*/) {}
  // Pipe size drop-down: the two sizes (-1 none) and the pipe class (0 none).
  virtual void SetKanSizeValue(double /*size1*/, double /*size2*/, int /*pipeClass*/) {}
  virtual void SetCurLayer(int /*layer*/) {}
  virtual void SetCurColor(int /*color*/) {}
  virtual void SetCurLinePattern(int /*pattern*/) {}
  virtual void SetCurPenWidth(int /*width*/) {}
};

class FCmdList {
 public:
  // `owner` receives the drop-down updates (not owned; null: none).
  explicit FCmdList(SelectionDropDowns* owner = nullptr);
  virtual ~FCmdList();
  FCmdList(const FCmdList&) = delete;
  FCmdList& operator=(const FCmdList&) = delete;

  // Counts an entity that entered (added) or left the selection. Entities
  // whose class lies outside 1..99 are not counted. With `updateDropDowns`
  // the drop-downs follow the selection; with `takeValues` they also take
  // the entity's layer, colour, line pattern and pen width.
  void CountSelection(const Index* entity, bool added, bool updateDropDowns, bool takeValues);
  // Forgets every count (the selection was emptied without counting).
  void Clear();

  // Whether the command may start: the kept command control must know the
  // id; with `checkSelection` the command table must have a row for it and,
  // when something is selected, the selection must lie within the row's
  // limits and kinds.
  bool CanStartCommand(int id, bool checkSelection) const;

  // The context menu of the selection: the menu number of the first
  // selector row that admits every selected type; 0 for no selection or no
  // match. In the debug mode of context menus the message bar is told the
  // selected types and the row.
  int FindContextMenu() const;
  // The selector row that FindContextMenu matched, -1 for none.
  int FindContextSelectorRow() const;

  int GetCount(int typeIndex) const;  // 0 outside 1..191
  int GetTotal() const { return m_total; }
  int GetPipeClassCount(int pipeClass) const;  // classes 1..5; 0 outside
  // True when every selected type has its flag set in the filter.
  bool SelectionFits(const KindFilter& filter) const;

 private:
  int SinglePipeClass() const;
  void UpdateKanSizeTrigger();

  int32_t* m_counts;  // 192 counts by type index; index 0 unused
  int32_t m_total = 0;
  int32_t m_pipeCounts[kPipeClassCount] = {};
  SelectionDropDowns* m_owner;
};

// The switch of the context-menu debug messages (off at start).
bool IsDebugContextNoMsg();
void SetDebugContextNoMsg(bool on);
