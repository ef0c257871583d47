#pragma once
// The searches of the entity getter: a cursor position, a selection
// window, a group, a list of entity numbers, a mark segment or the whole
// store turned into entity units.
//
// The mark protocol: every entity record carries a selection mark
// (Index::selectMark: 0 free, the id of the getter whose selection holds
// it, -1 while a search holds it). A search takes an entity only when its
// mark equals the value it is given (0 for free entities, a getter's id to
// find what that getter holds, in deselect mode); while an entity lies in
// the result its mark is -1, so that a search that meets it again (through
// a second view, a second projection) does not take it twice, and at the
// end every -1 of the result is set back to the value given.
//
// The mode filter: -1 takes every entity, 0 (sheet) and 1 (model) only
// those whose mode is that value.
//
// The searches work on the current drawing (its store, its views and the
// screen of its drawing context); UI thread only.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "commands/arg_unit.h"

class Database;
struct Index;

// The marks of the protocol.
constexpr int kMarkFree = 0;
constexpr int kMarkSearching = -1;

// Units in groups: each node a unit (owned) and whether it heads a group; a
// group is its head and the nodes behind it up to the next head.
class ArgUnitEntList {
 public:
  ArgUnitEntList() = default;
  ArgUnitEntList(const ArgUnitEntList&) = delete;
  ArgUnitEntList& operator=(const ArgUnitEntList&) = delete;

  void Append(std::unique_ptr<ArgUnitEnt> unit, bool head = true);
  // Puts the unit in front (as a head).
  void Prepend(std::unique_ptr<ArgUnitEnt> unit);
  // Moves every node of `other` behind this list's (other is left empty).
  void TakeAll(ArgUnitEntList* other);
  int GetCount() const { return static_cast<int>(m_nodes.size()); }
  bool IsEmpty() const { return m_nodes.empty(); }
  ArgUnitEnt* Get(int index) const;
  bool IsHead(int index) const;
  // The number of groups (head nodes).
  int CountGroups() const;
  // The first node of group `group` (from 0) and the node behind its last;
  // false when there is no such group.
  bool GroupRange(int group, int* begin, int* end) const;
  // Removes node `index`; removes the nodes from `index` on.
  std::unique_ptr<ArgUnitEnt> Remove(int index);
  void Truncate(int index);
  // Deletes every unit.
  void Clear() { m_nodes.clear(); }
  // Whether a unit of the list names this record.
  bool Holds(const Index* record) const;

 private:
  struct Node {
    std::unique_ptr<ArgUnitEnt> unit;
    int head = 1;
  };
  std::vector<Node> m_nodes;
};

// The unit's entity fields taken from a record (number, class, layer,
// variant, class order, type index, the record itself).
ArgEntityRef EntityRefOf(Index* record);
// The record a unit names: its own when it carries one, else the live
// entity of its number in the current drawing; null when none.
Index* UnitRecord(const ArgUnitEnt& unit);

// A client pixel position of the drawing's active view in drawing
// coordinates (the view's window, its scale, origin and scroll); false
// without an active view.
bool CursorToDrawing(const Database* database, int x, int y, Point3d* out);
// The unit gets the source's position and window, the id of the view found
// at that position in that window (0 when none), the same point, model flag
// 0 and kind 1.
void BuildCursorUnit(const Database* database, const ArgUnit& source, ArgUnitPnt* unit);
// The pick aperture in drawing units: registry integer 2002 (pixels; 10
// while unset) over the active view's x scale.
double GetPickAperture(const Database* database);

// The names of the marks (class 3, not deleted), in chain order (newest
// first): each one's name text (subrecord 100, as stored) or " ".
void ListMarkNames(std::vector<std::string>* names);

// Each search appends its units as heads and answers 1.
// Units of the entities that meet the window of the two units' positions
// under the rectangle mode (0 inside, 1 inside or crossing, 2 outside, 3
// outside or crossing): how-picked 2 with both corners and the mode.
int SearchEntitiesInWindow(const ArgUnitPnt& press, const ArgUnitPnt& release, int rectMode, int modeFilter,
                           ArgUnitEntList* list, int mark);
// Units of the entities with a primitive within `radius` of the cursor's
// position (the aperture search): how-picked 1.
int SearchEntitiesAtPoint(const ArgUnitPnt& cursor, double radius, int modeFilter, ArgUnitEntList* list, int mark);
// Every entity of the store not deleted, with the mark, a layer 1..1536,
// the mode and not hidden by the installed masks: how-picked 6.
int SearchAllEntities(int modeFilter, ArgUnitEntList* list, int mark);
// The other members of the hit's group, the previous ones first, then the
// next ones: how-picked 3 with the hit's position, window and view.
int SearchGroupMembers(const ArgUnitEnt& hit, int modeFilter, ArgUnitEntList* list, int mark);
// The entities of the numbers, at most `limit` (-1 no limit; 0 or another
// negative value: none), skipping numbers without entity, with another mark
// or mode or hidden by the masks: how-picked 5.
int SearchEntitiesByNumber(const std::vector<uint64_t>& numbers, int limit, int modeFilter, ArgUnitEntList* list,
                           int mark);
// The primitives hit within `radius` of the cursor's position (the pick
// search), each a new primitive unit in front of the list: the cursor's
// position and window, the view it was found in, the entity, the primitive
// number and sub-index, the cursor's model flag as its world flag, its
// temporary primitive built from the hit. 1; 0 after the message bar was
// told that a primitive could not be made (the units before it stay).
int SearchPrimitivesAtPoint(const ArgUnitPnt& cursor, double radius, std::vector<std::unique_ptr<ArgUnitPrim>>* list);
// The entities between the marks: segment 0 those newer than the newest
// mark, k those between the k-th and the (k+1)-th, the number of marks
// those older than the oldest; layers 1..1536, not hidden: how-picked 4.
int SearchMarkSegment(int segment, int modeFilter, ArgUnitEntList* list, int mark);
