#pragma once
// A route's branch nodes before its solids are built: the route is checked
// against the port lines at its two ends, connection joints are inserted
// where the route and an existing joint figure do not fit together (chosen
// by the node or by "uacheck.tb"), and the route is cut at a size change or
// at the material's standard length. Each call makes at most one cut and
// hands the new route and node back; the route driver builds the joint at
// the new node and calls again. UI thread only.
#include <cstdint>
#include <string>

struct Index;
struct JointWorkRecord;
class TableFile;

// Statuses.
inline constexpr int kBranchLineNoLength = 0x45320001;
inline constexpr int kBranchAgainstPortLines = 0x45320002;
inline constexpr int kBranchNoStraightLeft = 0x45320003;
inline constexpr int kUacheckNoRow = 5574;

// The whole step for one route. `nodes` and `parts` are the driver's node
// chain and part chain (fetched nodes and new connection joint figures are
// added to them). *newNode and *newRoute are null unless the route was cut.
int ConvertBranchNode(Index* route, Index** nodes, Index** parts, Index** newNode, Index** newRoute);

// 0, kBranchLineNoLength, kBranchAgainstPortLines, kBranchNoStraightLeft or
// a store status. A port line may be null.
int CheckBranchNodeGeometry(const Index* route, const Index* endPortLine, const Index* startPortLine);

// The connection joints at the route's end node, then its start node. The
// outputs are cleared and stay null. 0, or the status of reading the
// nodes' locations or the route's ktype or id.
int InsertConnectionJoints(Index* route, Index* endNode, Index* startNode, Index* endPortLine, Index* startPortLine,
                           Index** parts, Index** newNode, Index** newRoute);

// The record of a connection joint at `node` between the route (port 2)
// and the existing port line (port 0, made up at the node).
int BuildConnectionJointRecord(const Index* route, const Index* node, const Index* portLine, JointWorkRecord* record);

// *flag 1 when a connected port's ktype holds no entry equal to the
// negated sixth integer of the joint type, else 0. Always 0.
int HasPortWithoutRelation(const JointWorkRecord& record, int* flag);

// The first applicable row of the open "uacheck.tb" from its current
// position: part number, file word, direction (+1 or -1). 0 or
// kUacheckNoRow (outputs unchanged).
int FindUacheckRow(TableFile* table, int32_t code, const int32_t ktype[20], double size, int32_t* partNumber,
                   std::string* fileWord, int* direction);

// 1 when the row condition holds for size `size`, else 0.
int TestUacheckCondition(double threshold, int type, double size);

// The connection joint chosen for one route end.
struct ConnectionJointChoice {
  int32_t partNumber = 0;  // 0: the joint's own part number stays
  std::string fileWord;
  int direction = 1;  // -1: the joint is turned round
};

// Whether the node gets a connection joint between the route (id, ktype)
// and the existing port line (its `jsize` code and first size): not when
// the node already holds a `joint` naming the route; the node's first
// `buzaiindex` naming the route decides (part number 0: none); else a
// route whose ktype does not relate to the port line's code takes the row
// of "uacheck.tb". 1 with *choice filled, else 0.
int SelectConnectionJoint(const Index* node, uint64_t routeId, const int32_t ktype[20], const Index* portLine,
                          ConnectionJointChoice* choice);

// Empties the `ppoint`s of the first point entity of the port line's group
// (found in the part chain) that lies on the port line. Always 0.
int RemovePortLinePoint(const Index* portLine, Index* parts);
