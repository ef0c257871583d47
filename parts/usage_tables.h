#pragma once
// The usage (service) number of conveyance entities: the usage change table
// "youtochg.tb" that brings the old usage codes of older drawings up to
// date, the folding of the obsolete codes 110..129, and the usage-name
// lists that group the entities of each system by usage, name and layer.
//
// The usage is value 7 of the first `zflag`. The table is read at each call
// (nothing is kept between calls). UI thread only.
#include <cstdint>
#include <string>
#include <vector>

struct Index;

// Status codes of ReadUsageChangeTable.
inline constexpr int kUsageTableNotOpened = 707271;
inline constexpr int kUsageTableDefaultsMissing = 7072710;
inline constexpr int kUsageTableDefaultsShort = 7072711;
inline constexpr int kUsageCodeNotFound = 707272;

// The new usage of an old usage code. Lines 1 and 2 of the table give the
// default usage of pipe and of duct materials (third field); the later lines
// map an old code (first field) to a new usage (third field). A matching row
// with new usage 0, or a row of fewer than four fields reached before a
// match, gives the default of the material's class (duct when CheckMaterial
// mode 3 has a bit of 0xFF00). 0; kUsageTableNotOpened,
// kUsageTableDefaultsMissing, kUsageTableDefaultsShort, kUsageCodeNotFound.
// *newUsage is 0 whenever the status is not 0.
int ReadUsageChangeTable(int32_t oldCode, int32_t material, int32_t* newUsage);

// A usage from 110 to 129 becomes 100 plus its last digit.
void FoldUsageCode(int32_t* usage);

// Brings the usage of every entity of the chain (along next) up to date: a
// usage 0 is looked up from the old code (`zflag` value 1) and the material
// (`jktype` value 4), any other is folded; a service combination (value 9)
// of 0 is taken from the usage's combination record (its tenth value) when
// the combination table knows the usage. Entities without `zflag` are
// skipped. The first failure ends the walk with its status; 0 otherwise.
int ApplyUsageChange(Index* chain);

// One usage, name and layer with the entities that share them. The name is
// empty for entities without a name.
struct YoutoNameEntry {
  int32_t usage = 0;
  std::string name;
  int32_t layer = 0;
  std::vector<Index*> entities;  // in chain order, each once
};
// The entries of one system, ordered by usage, name, layer.
using YoutoNameGroup = std::vector<YoutoNameEntry>;
// The groups of all systems, owned by the caller.
using YoutoNameList = std::vector<YoutoNameGroup>;

// Groups the entities with `zflag` of the route chain, then of the node
// chain, by usage, name 1 and layer, and appends the group to the list.
// 1 when a group was added; 0 when both chains are null.
int AddYoutoNamePair(YoutoNameList* list, Index* routes, Index* nodes);

// Every entry of every group in one list, sorted by usage, then name (byte
// comparison), then layer; equal keys keep the order of the groups.
void CollectYoutoNamesFromMap(const YoutoNameList& list, std::vector<YoutoNameEntry>* entries);

// Frees every group and entry and empties the list.
void ReleaseYoutoNameList(YoutoNameList* list);
