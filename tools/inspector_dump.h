#pragma once
// What the entity inspector makes of a record: the nodes of its tree (the
// record, its subrecords, the entities of the child chains they hold, and
// so on), the header of a record (number, type, layer, mode, sheet, 2D
// figure), the value rows of a selected node and the dump text of every
// listed record, written as a file (CP932, CR LF).
//
// No Qt; UI thread only.
#include <cstdint>
#include <string>
#include <vector>

#include "tools/inspector_layouts.h"

class Database;
struct Index;

// One node of the inspector's tree. `data` is the record's 64-bit number
// for a root node, else the node's 1-based ordinal among the subrecords of
// its entity (subrecord nodes) or its 1-based position in its chain (child
// entity nodes).
struct InspectorNode {
  std::string text;  // CP932
  uint64_t data = 0;
  std::vector<InspectorNode> children;
};

// The root node of a record (with its subrecord nodes below it), appended
// to `roots`; false (nothing appended) for a null record.
bool AddEntityNode(std::vector<InspectorNode>* roots, const Index* record);
// The subrecord nodes of an entity below `parent`, numbered [1], [2], ...
// where names repeat; false for a null entity.
bool AddSubrecordNodes(const Index* entity, InspectorNode* parent);
// Gives the children of equal texts the suffixes [1], [2], ...; a text
// that holds "[" is never a base, so a number once given stays.
void NumberDuplicateSiblings(std::vector<InspectorNode>* children);

// The sheet of a drawing's sheet list (the sheet map) with the number.
struct InspectorSheet {
  std::string name;
  std::string floorName;
  double floorHeight = 0;
};
bool FindSheetInfo(const Database* database, int sheetNumber, InspectorSheet* sheet);
// The 2D figure number of a record: the link of a pipe's or duct's route
// (its first `ino`), else the record's own link or the first link met
// along its group chain, first by the first number, then by the second;
// 0 when none (or without a drawing). A chain that comes back to an
// entity met before ends.
uint64_t FindFigureNumber(const Database* database, const Index* record);

// The header lines of a record (CR LF each).
void DumpRecordHeader(const Database* database, const Index& record, std::string* text);
// The header as value rows, every one a label row.
void HeaderRows(const Database* database, const Index& record, std::vector<InspectorRow>* rows);

// The text block of the entity's subrecord with the 1-based ordinal: 0, or
// (nothing appended) the number of subrecords when there are fewer.
int DumpSubrecordText(const Index* entity, int ordinal, std::string* text);
// The rows of a subrecord node: "タイプ", "サイズ", "データ", then its field
// rows. False when the entity has no such subrecord.
bool SubrecordRows(const Index* entity, int ordinal, std::vector<InspectorRow>* rows);

// The entity at the 1-based position of the chain that the subrecord with
// the 1-based ordinal holds; null when there is none.
Index* ChildEntityAt(const Index* entity, int ordinal, int position);
// The child entity's view name (its first `entname` in CP932, "不明"
// without one).
std::string ChildViewName(const Index* child);

// Where a tree node lies, as the inspector's writers need it: the root's
// index, the 0-based subrecord, child and child subrecord indexes (-1 where
// the node is not that deep) and the depth (0 the record).
struct InspectorPosition {
  int entity = -1;
  int subrecord = -1;
  int child = -1;
  int childSubrecord = -1;
  int level = -1;
};
// The position of the node at `path` (indexes from the roots down); level
// -1 when the path names no node or a node deeper than a child's
// subrecord.
InspectorPosition PositionOf(const std::vector<InspectorNode>& roots, const std::vector<int>& path);

// The rows of the node at `position` of the record: the header, a
// subrecord's rows, a child entity's view name or a child's subrecord.
void NodeRows(const Database* database, const Index* record, const InspectorPosition& position,
              std::vector<InspectorRow>* rows);

// The dump text of the tree: per root whose record is still stored its
// header, then each subrecord node's block, its child entities' view names
// and, with `childDump`, their subrecords' blocks.
std::string DumpTreeText(const Database* database, const std::vector<InspectorNode>& roots, bool childDump);
// Writes DumpTreeText to the file whole or not at all; false when it
// cannot be written.
bool WriteDumpTree(const Database* database, const std::vector<InspectorNode>& roots, bool childDump,
                   const std::string& path);
