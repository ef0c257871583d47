/*
 * Converts one system of grid and wall lines from a source layer into a block of layers starting
 * at firstLayer. Gathering copies the lines that share the first line's levels and the crossings
 * that refer to them, and these three chains then steer the transfer and matching passes. The
 * flags from the element transfer and the result of the grid matching choose between a lines-only
 * system and one with elements. The conversion owns the chains until its end: they are stored only
 * once the system record has been committed, and freed when it has not.
 */
#include "convert_arch_elec/auto_arch_system.h"

#include <cstdint>
#include <initializer_list>
#include <vector>

#include "convert_arch_elec/auto_arch_check.h"
#include "convert_arch_elec/auto_arch_matching.h"
#include "convert_arch_elec/auto_arch_outlines.h"
#include "convert_arch_elec/auto_arch_sections.h"
#include "convert_arch_elec/auto_arch_transfer.h"
#include "parts/conveyance_helpers.h"
#include "store/dictionary.h"
#include "store/search.h"
#include "store/store.h"

namespace {

constexpr int32_t kClassSystemRecord = 21;
constexpr int32_t kAutoArchSystemClassGridLine = 83;
constexpr int32_t kAutoArchSystemClassWallLine = 84;
constexpr int32_t kClassGridCrossing = 85;
constexpr int32_t kClassWallCrossing = 86;

// Layer offsets inside a block.
constexpr int32_t kOffsetGrid = 0;
constexpr int32_t kOffsetWall = 1;
constexpr int32_t kOffsetCeiling = 24;
constexpr int32_t kOffsetSlab = 25;
constexpr int32_t kOffsetPartHead = 30;
constexpr int32_t kOffsetSteel = 34;
constexpr int32_t kOffsetSection = 39;
// In split-layer mode the elements lie on the source layer + 1..8.
constexpr int32_t kSplitExtraLayers = 8;
constexpr int32_t kSplitSlabLayer = 7;
constexpr int32_t kSplitCeilingLayer = 6;

// System types of the record.
constexpr int32_t kTypeLinesOnly = 1;
constexpr int32_t kTypeWithElements = 18;
// This type goes only into the system record; the conversion still returns 18 for such a system.
constexpr int32_t kTypeUnmatchedOutput = 274;

constexpr int32_t kVersionCurrent = 0x603;

// Only the low 16 bits of the layer word count, so a word of 0x10005 still matches layer 5.
bool IsSystemEntity(const Index* e, int32_t classNo, int32_t layer) {
  int32_t mode = 0;
  int32_t modeno = 0;
  int32_t word = 0;
  return e->classNo == classNo && GetEntityMode(e, &mode, &modeno) == 0 && mode == 1 && modeno == 2 &&
         GetEntityLayer(e, &word) == 0 && (word & 0xffff) == layer;
}

// The live entities of the class on the layer, in store order.
std::vector<Index*> EntitiesOf(int32_t classNo, int32_t layer) {
  std::vector<Index*> out;
  EntityId id = 0;
  Index* cursor = nullptr;
  // The search is given layer 0, so the layer test is left to IsSystemEntity. The pointers
  // collected are the stored entities themselves, which is why callers copy them before changing
  // anything.
  for (DbStatus st = FindEntity(kSearchFirst, 0, classNo, 0, &id, &cursor); st == 0 && cursor != nullptr;
       st = FindEntity(kSearchNext, 0, classNo, 0, &id, &cursor)) {
    if (IsSystemEntity(cursor, classNo, layer)) out.push_back(cursor);
  }
  return out;
}

// Appends a copy of the stored entity to the chain, keeping store order.
void AppendCopy(const Index* stored, Index** chain, Index** tail) {
  Index* copy = nullptr;
  // An entity that cannot be copied is left out, so a chain may end up shorter than the list it
  // came from, or empty.
  if (CopyEntityByNumber(EntityIdOf(*stored), &copy) != 0 || copy == nullptr) return;
  if (*tail == nullptr) {
    *chain = copy;
  } else {
    (*tail)->next = copy;
    copy->prev = *tail;
  }
  *tail = copy;
}

bool InChain(Index* chain, EntityId id) { return id != 0 && FindEntityInChain(chain, id) != nullptr; }

// Whether the first or second reference of the kind names a member of the chain.
bool RefersInto(Index* crossing, int32_t kind, Index* chain) {
  // A crossing has its references numbered from 1, and a missing first one ends the search without
  // a look at the second.
  for (int32_t n = 1; n <= 2; ++n) {
    uint32_t shortId = 0;
    if (GetSubrecord(crossing, kind, n, &shortId) != 0) break;
    if (InChain(chain, EntityIdFromShort(shortId))) return true;
  }
  return false;
}

void MoveChain(Index* chain, int32_t layer, std::initializer_list<int32_t> dropKinds) {
  for (Index* e = chain; e != nullptr; e = e->next) {
    for (const int32_t kind : dropKinds) DeleteSubrecordsOfKind(e, kind);
    (void)SetEntityLayer(e, layer);  // cannot fail on a live entity: any layer is taken
  }
}

// The caller gives up the chain either way: it is handed to the store, or freed here when the
// store refuses it.
void StoreOrFree(Index* chain) {
  if (chain != nullptr && AddEntityChain(chain) != 0) FreeEntityChain(chain);
}

// The layer and split modes share 0x501, and a mode not named here gets the current version.
int32_t VersionCodeOf(int32_t modeCode) {
  if (modeCode == kAutoArchModeVersion4) return 0x401;
  if (modeCode == kAutoArchModeLayer || modeCode == kAutoArchModeSplit) return 0x501;
  return kVersionCurrent;
}

}  // namespace

bool GatherArchSystem(int32_t sourceLayer, ArchSystemChains* chains) {
  *chains = ArchSystemChains{};
  const std::vector<Index*> grids = EntitiesOf(kAutoArchSystemClassGridLine, sourceLayer);
  const std::vector<Index*> walls = EntitiesOf(kAutoArchSystemClassWallLine, sourceLayer);
  // Grid lines take precedence: a wall line sets the levels only when the layer has no grid line
  // at all.
  Index* first = !grids.empty() ? grids.front() : (!walls.empty() ? walls.front() : nullptr);
  if (first == nullptr || !GetArchLineLevels(first, &chains->floorLevel, &chains->storeyHeight)) return false;

  auto gather = [chains](const std::vector<Index*>& lines, Index** chain) {
    Index* tail = nullptr;
    for (Index* line : lines) {
      double floor = 0;
      double height = 0;
      // Exact comparison: the levels of one system were written alike.
      if (GetArchLineLevels(line, &floor, &height) && floor == chains->floorLevel && height == chains->storeyHeight) {
        // Lines with other levels are passed over and stay on the source layer for a later call.
        AppendCopy(line, chain, &tail);
      }
    }
  };
  gather(grids, &chains->grid);
  gather(walls, &chains->wall);
  // Both chains can still be empty here, because copying a matching line may have failed.
  if (chains->grid == nullptr && chains->wall == nullptr) return false;

  Index* tail = nullptr;
  // Crossings of both classes, in store order.
  std::vector<Index*> all;
  EntityId id = 0;
  Index* cursor = nullptr;
  // One walk with class 0 keeps the two crossing classes interleaved as they are stored; calling
  // EntitiesOf once per class would group them by class instead.
  for (DbStatus st = FindEntity(kSearchFirst, 0, 0, sourceLayer, &id, &cursor); st == 0 && cursor != nullptr;
       st = FindEntity(kSearchNext, 0, 0, sourceLayer, &id, &cursor)) {
    if (IsSystemEntity(cursor, kClassGridCrossing, sourceLayer) ||
        IsSystemEntity(cursor, kClassWallCrossing, sourceLayer)) {
      all.push_back(cursor);
    }
  }
  for (Index* crossing : all) {
    // References to grid lines and to wall lines sit under different kinds. One hit is enough, so
    // a crossing that also touches a line outside this system is still taken.
    if (RefersInto(crossing, kKindKabeno, chains->grid) || RefersInto(crossing, kKindPartno, chains->wall)) {
      AppendCopy(crossing, &chains->cross, &tail);
    }
  }
  return true;
}

int32_t CreateArchSystemRecord(int32_t firstLayer, double storeyHeight, int32_t versionCode, int32_t systemType) {
  Index* record = nullptr;
  if (CreateEntity(kClassSystemRecord, firstLayer, 1, 2, &record) != 0 || record == nullptr) return 2;
  // The third integer repeats the version only for the current one: 0x603 is written as 0x603,
  // while 0x501 gives 0.
  const int32_t last = versionCode == kVersionCurrent ? kVersionCurrent : 0;
  // The commit is tried only after both adds succeed. Until it succeeds the record belongs to this
  // function, so any failure frees it.
  if (AddSubrecords(record, kKindReal, {&storeyHeight}) != 0 ||
      AddSubrecords(record, kKindInt, {&versionCode, &systemType, &last}) != 0 ||
      CommitEntity(record, kCommitAdd) != 0) {
    FreeEntity(record);
    return 2;
  }
  return 0;
}

int32_t ConvertArchSystem(int32_t modeCode, int32_t sourceLayer, int32_t firstLayer, int32_t hiddenColor,
                          int32_t outputHiddenColor, const uint16_t* styles) {
  const int32_t version = VersionCodeOf(modeCode);
  const bool split = modeCode == kAutoArchModeSplit;
  int32_t roles[kAutoArchBlockLayers] = {};
  // Without a style table each role style is 0.
  for (int32_t k = 0; k < kAutoArchBlockLayers; ++k) roles[k] = styles != nullptr ? styles[k] : 0;

  ArchSystemChains lines;
  if (!GatherArchSystem(sourceLayer, &lines)) {
    FreeEntityChain(lines.grid);
    FreeEntityChain(lines.wall);
    FreeEntityChain(lines.cross);
    return 0;
  }
  // With firstLayer 1025, grid lines and crossings share layer 1025 and wall lines go to 1026.
  // Crossings keep their kKindFl subrecords, which the lines lose.
  MoveChain(lines.grid, firstLayer + kOffsetGrid, {kKindFl, kKindColor, kKindStyle});
  MoveChain(lines.wall, firstLayer + kOffsetWall, {kKindFl, kKindColor, kKindStyle});
  MoveChain(lines.cross, firstLayer + kOffsetGrid, {kKindColor, kKindStyle});

  Index* references = nullptr;
  Index* elements = nullptr;
  Index* partHeads = nullptr;
  const int flags =
      TransferElementMembers(firstLayer, roles, lines.grid, lines.wall, lines.cross, &references, &elements);
  MoveSteelMembers(firstLayer + kOffsetSteel, roles[kOffsetSteel], lines.grid, lines.wall, lines.cross);
  TransferOpeningPartHeads(sourceLayer, firstLayer + kOffsetPartHead, roles[kOffsetPartHead], lines.grid, lines.wall,
                           &partHeads);
  // Slabs must follow the element transfer, since a slab already in the elements chain is skipped.
  // In split mode a source layer of 10 means slabs are read from 17 and ceilings from 16.
  TransferSlabs(split ? sourceLayer + kSplitSlabLayer : sourceLayer, firstLayer + kOffsetSlab, roles[kOffsetSlab],
                &elements);
  TransferCeilings(split ? sourceLayer + kSplitCeilingLayer : sourceLayer, firstLayer + kOffsetCeiling,
                   roles[kOffsetCeiling]);
  ReclassJoinedElements(sourceLayer);

  const bool gridOutput = MatchGridOutputLines(sourceLayer, firstLayer, lines.grid) != 0;
  const bool flaggedLines = (flags & kArchFlaggedLines) != 0;
  const bool flaggedSections = (flags & kArchFlaggedSections) != 0;
  int32_t result = 0;
  bool rebuildOutlines = false;
  // Lines only means that no grid output was matched and no member carried a display flag. Members
  // that were found but not flagged do not change this.
  if (!gridOutput && !flaggedLines && !flaggedSections) {
    if (CreateArchSystemRecord(firstLayer, lines.storeyHeight, version, kTypeLinesOnly) == 0) {
      ColourHiddenSystemLines(hiddenColor, lines.grid, lines.wall, lines.cross);
      result = kTypeLinesOnly;
    }
  } else {
    int32_t type = kTypeWithElements;
    ReclassSystemLines(outputHiddenColor, lines.grid, lines.wall, lines.cross);
    if ((flags & kArchGroupsFound) != 0) {
      const int32_t extra = split ? kSplitExtraLayers : 0;
      if (!flaggedLines) {
        // No member line shows drawn output, so there is nothing to match: the outlines are hidden
        // here and rebuilt near the end.
        HideElementOutlines(elements);
        rebuildOutlines = true;
      } else if (MatchOutputFigures(sourceLayer, extra, firstLayer, references, elements) == 0) {
        type = kTypeUnmatchedOutput;
      }
      if (!flaggedSections) {
        // A failed store call leaves the system without its section records; the rest is converted.
        (void)BuildSectionOutputRecords(firstLayer, roles[kOffsetSection], lines.cross, lines.grid, lines.wall,
                                        elements);
      } else if (!MatchSectionOutputFigures(sourceLayer, extra, firstLayer, elements) || !gridOutput) {
        type = kTypeUnmatchedOutput;
      }
    }
    if (CreateArchSystemRecord(firstLayer, lines.storeyHeight, version, type) == 0) {
      // Ceilings and steel are read back from the block layers, where the transfers above stored
      // them, while slabs are changed in the elements chain before it is stored.
      ConvertSlabOutputs(firstLayer, outputHiddenColor, elements);
      ConvertSteelFigures(firstLayer + kOffsetSteel, 0, 0);
      ReclassOpeningPartHeads(partHeads);
      result = kTypeWithElements;
    }
  }

  // The reference figures serve only the matching and are never stored.
  FreeEntityChain(references);
  if (result == 0) {
    FreeEntityChain(elements);
    FreeEntityChain(partHeads);
    FreeEntityChain(lines.grid);
    FreeEntityChain(lines.wall);
    FreeEntityChain(lines.cross);
    return 0;
  }
  StoreOrFree(elements);
  StoreOrFree(partHeads);
  // The rebuild runs after the elements are stored but before the lines are, because the line
  // chains may not be used once StoreOrFree has taken them.
  if (rebuildOutlines) RebuildSystemOutlines(firstLayer, lines.cross, lines.grid, lines.wall);
  StoreOrFree(lines.grid);
  StoreOrFree(lines.wall);
  StoreOrFree(lines.cross);
  return result;
}
