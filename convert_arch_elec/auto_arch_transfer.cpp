/*
 * Moves the groups attached to gathered lines and crossings, together with slabs, ceilings and
 * part heads, onto the layers of a block, and afterwards turns the moved figures into their output
 * classes. Groups are taken as copies and edited before they reach the store. Elements, part heads
 * and reference figures are returned in chains that the caller owns, while steel, ceilings and
 * joined elements are stored at once. The transfer passes therefore have to run first: the slab
 * and steel conversions look up ceilings and steel on the block layers where those passes put
 * them.
 */
#include "convert_arch_elec/auto_arch_transfer.h"

#include <utility>
#include <vector>

#include "convert_arch_elec/auto_arch_passes.h"
#include "convert_arch_elec/auto_arch_records.h"
#include "parts/conveyance_helpers.h"
#include "parts/part_primitives.h"
#include "store/dictionary.h"
#include "store/domain_records.h"
#include "store/index.h"
#include "store/primitives.h"
#include "store/search.h"
#include "store/store.h"
#include "store/value_records.h"

namespace {

using autoarch::ClassOf;
using autoarch::IdOf;

// Block offsets of the roles used here.
constexpr int kAutoArchTransferOffsetColumns = 4;
constexpr int kAutoArchTransferOffsetFootings = 29;
// Used for wall kinds outside the table, and as the starting offset before any wall or beam has
// selected one.
constexpr int kAutoArchTransferOffsetPlainWall = 9;

// Bits 4..7 of a wall kind: 0..7 select these offsets.
constexpr int kWallKindOffsets[8] = {9, 10, 11, 12, 13, 14, 0, 15};

// The display flag bit of a line hidden behind others.
constexpr uint8_t kAutoArchTransferHiddenLineBit = 4;

// The display flag byte of the first subrecord of a kind, or -1 without one.
// Every primitive record begins with it.
int FirstFlagByte(Index* entity, int32_t kind) {
  // The result -1 keeps a missing record apart from a flag byte of 0, which ExamineMember needs
  // for its fallback.
  void* data = nullptr;
  if (GetSubrecordData(entity, kind, 1, &data) != 0 || data == nullptr) return -1;
  return *static_cast<const uint8_t*>(data);
}

bool HasHiddenBit(Index* entity, int32_t kind) {
  const int flag = FirstFlagByte(entity, kind);
  // The test for a positive value matters: -1 has all bits set, so without it a missing record
  // would count as hidden.
  return flag > 0 && (flag & kAutoArchTransferHiddenLineBit) != 0;
}

bool ChainHolds(Index* chain, EntityId id) {
  for (Index* e = chain; e != nullptr; e = e->next) {
    if (IdOf(e) == id) return true;
  }
  return false;
}

// A member moved to a role's layer takes that layer's defaults: its colour
// goes, and its style too when it equals the role's.
void MoveMember(Index* entity, int32_t layer, int32_t roleStyle) {
  SetEntityLayer(entity, layer);
  DeleteSubrecordsOfKind(entity, kKindColor);
  StyleRecord style{};
  // With a role style of 258, a member style of 258 is removed and the member follows the layer,
  // while 513 is kept as its own. A role style of -1 becomes 0xFFFFFFFF in the comparison and so
  // practically never matches.
  if (GetSubrecord(entity, kKindStyle, 1, &style) == 0 && style.style == static_cast<uint32_t>(roleStyle)) {
    DeleteSubrecord(entity, kKindStyle, 1);
  }
}

void MoveGroup(Index* group, int32_t layer, int32_t roleStyle) {
  for (Index* e = group; e != nullptr; e = e->next) MoveMember(e, layer, roleStyle);
}

// What a member group shows about the drawn output: lines read in the
// context of lines (walls, beams) or of crossings (columns, footings).
enum class MemberContext { kLine, kCrossing };

// Returns the flag to merge into the caller's set, or 0. Comparing with > 0 treats a missing
// record and an unflagged one alike.
int ExamineMember(Index* member, MemberContext context) {
  const int32_t classNo = ClassOf(member);
  const bool crossing = context == MemberContext::kCrossing;
  switch (classNo) {
    case 51:
      return FirstFlagByte(member, kKindPline) > 0 ? kArchFlaggedLines : 0;
    case 52:
      // Class 52 counts only for crossings; in the context of a line it is ignored whatever its
      // flags are.
      if (!crossing) return 0;
      return FirstFlagByte(member, kKindPcircle) > 0 || FirstFlagByte(member, kKindScircle) > 0 ? kArchFlaggedLines : 0;
    case 53:
      return FirstFlagByte(member, kKindParc) > 0 ? kArchFlaggedLines : 0;
    case 62:
    case 63: {
      int flag = FirstFlagByte(member, kKindSrectangle2);
      // The second kind is read only when there is no kKindSrectangle2 record. A record whose flag
      // is 0 settles the answer as not flagged.
      if (flag < 0) flag = FirstFlagByte(member, crossing ? kKindScircle2 : kKindSrectangle8);
      return flag > 0 ? kArchFlaggedSections : 0;
    }
    default:
      return 0;
  }
}

// A reference figure for the output matching: the section between the two
// flagged lines of a wall group.
void AddReferenceFigure(int32_t layer, Index* lineA, Index* lineB, Index** referenceChain) {
  PLine a{};
  PLine b{};
  // Both lines need a readable kKindPline record; otherwise no figure is made and the matching has
  // one reference fewer.
  if (GetSubrecord(lineA, kKindPline, 1, &a) != 0 || GetSubrecord(lineB, kKindPline, 1, &b) != 0) return;
  Index* figure = nullptr;
  if (CreateEntity(58, layer, 1, 6, &figure) != 0) return;
  SLine2 section;
  PartSectionIntersect(&section, a, b, 0, 0);
  // Until it is linked the figure belongs to this function, so a failed add has to free it.
  if (AddSubrecords(figure, kKindSline2, {&section}) != 0) {
    FreeEntityChain(figure);
    return;
  }
  LinkEntityChain(referenceChain, figure);
}

// Copies the group named by `id`, moves it to the layer and examines its
// members; null when the group cannot be copied. With `flaggedLines` the
// first two flagged lines and their count are reported.
Index* TakeGroup(EntityId id, int32_t layer, int32_t roleStyle, MemberContext context, int* flags,
                 Index** flaggedLines = nullptr, int* flaggedCount = nullptr) {
  Index* group = nullptr;
  // An id of 0, a failed copy and an empty group are all treated alike. Whatever the copy may have
  // left is freed, and the flags stay untouched.
  if (id == 0 || CopyEntityGroup(id, &group) != 0 || group == nullptr) {
    FreeEntityChain(group);
    return nullptr;
  }
  *flags |= kArchGroupsFound;
  for (Index* member = group; member != nullptr; member = member->next) {
    MoveMember(member, layer, roleStyle);
    const int found = ExamineMember(member, context);
    *flags |= found;
    if (flaggedLines != nullptr && ClassOf(member) == 51 && (found & kArchFlaggedLines) != 0) {
      // Only two lines are kept but the count goes on, so that the caller can tell exactly two
      // flagged lines from three or more.
      if (*flaggedCount < 2) flaggedLines[*flaggedCount] = member;
      ++*flaggedCount;
    }
  }
  return group;
}

// Without a table, or with an offset outside 0..49, the result is -1, which leaves members their
// own styles in MoveMember.
int32_t RoleStyle(const int32_t* table, int offset) {
  return table != nullptr && offset >= 0 && offset < 50 ? table[offset] : -1;
}

// The offset is both input and output: it carries the last selected layer from line to line and,
// through the caller, from the grid chain into the wall chain.
void TransferLineMembers(int32_t firstLayer, const int32_t* table, Index* chain, int* offset, int* flags,
                         Index** referenceChain, Index** elementChain) {
  for (Index* line = chain; line != nullptr; line = line->next) {
    KbzinoRecord wall{};
    if (GetSubrecord(line, kKindKbzino, 1, &wall) == 0) {
      *offset = WallKindLayerOffset(wall.type);
      Index* lines[2] = {nullptr, nullptr};
      int count = 0;
      Index* group = TakeGroup(wall.ino, firstLayer + *offset, RoleStyle(table, *offset), MemberContext::kLine, flags,
                               lines, &count);
      if (group == nullptr) {
        // The reference leads to no group that can be copied, so it is dropped from the line.
        DeleteSubrecordsOfKind(line, kKindKbzino);
      } else {
        LinkEntityChain(elementChain, group);
        // A section lies between two lines, so a group with one flagged line or with three gives
        // no reference figure.
        if (count == 2) AddReferenceFigure(firstLayer + *offset, lines[0], lines[1], referenceChain);
      }
    }
    for (const int32_t kind : {kKindUpbzino, kKindDnbzino}) {
      UpbzinoRecord beam{};
      if (GetSubrecord(line, kind, 1, &beam) != 0) continue;
      const int beamOffset = BeamKindLayerOffset(beam.type);
      // A kind that the table does not know leaves the offset as it was. After a wall of kind
      // 0x20, which selects 11, such a beam goes to firstLayer + 11.
      if (beamOffset >= 0) *offset = beamOffset;
      Index* group = TakeGroup(beam.ino, firstLayer + *offset, RoleStyle(table, *offset), MemberContext::kLine, flags);
      if (group != nullptr) LinkEntityChain(elementChain, group);
    }
  }
}

// A 32-bit entity reference (the short id form) of the first subrecord of a
// kind; 0 without one.
EntityId Ref32(Index* entity, int32_t kind) {
  uint32_t ref = 0;
  if (GetSubrecord(entity, kind, 1, &ref) != 0 || ref == 0) return 0;
  return EntityIdFromShort(ref);
}

// Ids of the entities of a class on a layer (0: any), in store order, taken
// before anything is stored so that the walk never meets its own results.
std::vector<EntityId> CollectIds(int32_t classNo, int32_t layer) {
  std::vector<EntityId> ids;
  EntityId id = 0;
  Index* cursor = nullptr;
  // Only ids are kept, not pointers, so callers can copy and store entities in their loops without
  // depending on the cursor.
  for (DbStatus st = FindEntity(kSearchFirst, 0, classNo, layer, &id, &cursor); st == 0 && cursor != nullptr;
       st = FindEntity(kSearchNext, 0, classNo, layer, &id, &cursor)) {
    ids.push_back(IdOf(cursor));
  }
  return ids;
}

void AutoArchTransferStoreOrFree(Index* chain) {
  if (chain != nullptr && AddEntityChain(chain) != 0) FreeEntityChain(chain);
}

// Moves the group named by the first subrecord of `kind` to the layer and
// stores it; a reference that leads nowhere is removed.
template <typename ReadRef>
void MoveStoredGroup(Index* owner, int32_t kind, int32_t layer, int32_t roleStyle, ReadRef readRef) {
  // The reader is a parameter because the kinds store their reference differently: StnoRef takes
  // it from a field of a record, Ref32 from a bare 32-bit value.
  if (CountSubrecords(owner, kind) <= 0) return;
  const EntityId id = readRef(owner, kind);
  Index* group = nullptr;
  if (id == 0 || CopyEntityGroup(id, &group) != 0 || group == nullptr) {
    FreeEntityChain(group);
    DeleteSubrecordsOfKind(owner, kind);
    return;
  }
  // The group is stored here and not returned, so later passes have to find it by its layer.
  MoveGroup(group, layer, roleStyle);
  AutoArchTransferStoreOrFree(group);
}

EntityId StnoRef(Index* entity, int32_t kind) {
  UpstnoRecord r{};
  if (GetSubrecord(entity, kind, 1, &r) != 0 || r.ino == 0) return 0;
  return EntityIdFromShort(static_cast<uint32_t>(r.ino));
}

void SetSline2Colour(SLine2* s, int32_t colour) {
  // The colour is held in the header and again in each of the two lines, and all three have to
  // agree. Only the low 16 bits are kept.
  s->head.col = static_cast<uint16_t>(colour);
  s->s[0].col = static_cast<uint16_t>(colour);
  s->s[1].col = static_cast<uint16_t>(colour);
}

// Gives the first `sline2` of the entity the colour; false without one.
bool ColourFirstSline2(Index* entity, int32_t colour) {
  void* data = nullptr;
  // The pointer leads to the entity's own data, so the colour changes in place and nothing has to
  // be written back.
  if (GetSubrecordData(entity, kKindSline2, 1, &data) != 0 || data == nullptr) return false;
  SetSline2Colour(static_cast<SLine2*>(data), colour);
  return true;
}

void SetColourOfFirstTwo(Index* entity, int32_t kind, int32_t colour) {
  for (int n = 1; n <= 2; ++n) {
    void* data = nullptr;
    // A missing first record does not stop the second from being tried.
    if (GetSubrecordData(entity, kind, n, &data) != 0 || data == nullptr) continue;
    // `col` follows the flag byte and a pad byte in every primitive header.
    static_cast<PLine*>(data)->col = static_cast<uint16_t>(colour);
  }
}

void HideSrectangle2(SRectangle2* r) {
  // The flag is held once for the whole rectangle and once for each side, and the three are set
  // together.
  r->atr = kArchHiddenFlag;
  r->s[0].head.atr = kArchHiddenFlag;
  r->s[1].head.atr = kArchHiddenFlag;
}

}  // namespace

int WallKindLayerOffset(int32_t wallKind) {
  // Bits 4..7 select the entry: kind 0x35 gives selector 3 and offset 12, 0x60 gives selector 6
  // and offset 0, the grid lines' layer. Kind 0x90 gives selector 9, which is beyond the table, so
  // the plain wall's 9 is used.
  const int selector = (wallKind >> 4) & 0xF;
  return selector < 8 ? kWallKindOffsets[selector] : kAutoArchTransferOffsetPlainWall;
}

// The offsets do not rise with the kind, so they are listed one by one. The result -1 is not an
// offset: it tells the caller to keep the one it has.
int BeamKindLayerOffset(int32_t beamKind) {
  switch (beamKind) {
    case 3:
      return 20;
    case 19:
      return 22;
    case 35:
      return 19;
    case 51:
      return 21;
    default:
      return -1;
  }
}

int TransferElementMembers(int32_t firstLayer, const int32_t* penLineTable, Index* gridChain, Index* wallChain,
                           Index* crossChain, Index** referenceChain, Index** elementChain) {
  int flags = 0;
  // A beam of a kind the table does not know stays with the offset last
  // selected; before any selection that is the plain wall's.
  int offset = kAutoArchTransferOffsetPlainWall;
  // The grid chain goes first, and the offset it ends with is where the wall chain starts.
  TransferLineMembers(firstLayer, penLineTable, gridChain, &offset, &flags, referenceChain, elementChain);
  TransferLineMembers(firstLayer, penLineTable, wallChain, &offset, &flags, referenceChain, elementChain);
  for (Index* crossing = crossChain; crossing != nullptr; crossing = crossing->next) {
    // Columns and footings have fixed roles, so the carried offset plays no part here.
    for (const auto& [kind, role] : {std::pair{kKindHbzino, kAutoArchTransferOffsetColumns},
                                     std::pair{kKindFbzino, kAutoArchTransferOffsetFootings}}) {
      if (CountSubrecords(crossing, kind) <= 0) continue;
      Index* group = TakeGroup(Ref32(crossing, kind), firstLayer + role, RoleStyle(penLineTable, role),
                               MemberContext::kCrossing, &flags);
      if (group != nullptr) LinkEntityChain(elementChain, group);
    }
  }
  return flags;
}

void MoveSteelMembers(int32_t layer, int32_t roleStyle, Index* gridChain, Index* wallChain, Index* crossChain) {
  for (Index* chain : {gridChain, wallChain}) {
    for (Index* line = chain; line != nullptr; line = line->next) {
      // A line can refer to steel under two kinds, and each is moved on its own; a line without
      // either is left alone.
      MoveStoredGroup(line, kKindUpstno, layer, roleStyle, StnoRef);
      MoveStoredGroup(line, kKindDnstno, layer, roleStyle, StnoRef);
    }
  }
  for (Index* crossing = crossChain; crossing != nullptr; crossing = crossing->next) {
    MoveStoredGroup(crossing, kKindSbzino, layer, roleStyle, Ref32);
  }
}

void TransferOpeningPartHeads(int32_t sourceLayer, int32_t layer, int32_t roleStyle, Index* gridChain, Index* wallChain,
                              Index** partHeadChain) {
  for (const EntityId id : CollectIds(77, sourceLayer)) {
    if (ChainHolds(*partHeadChain, id)) continue;  // came with an earlier group
    Index* head = nullptr;
    // This single copy serves only to read the door mark and the line reference. Both are taken
    // before it is freed, and the whole group is copied only for heads that qualify.
    if (CopyEntityByNumber(id, &head) != 0 || head == nullptr) continue;
    const bool door = CountSubrecords(head, kKindDoor) > 0;
    const EntityId line = Ref32(head, kKindKabeno);
    FreeEntityChain(head);
    // Only doors on a line of this system are taken. Heads on other lines stay on the source layer
    // for the system that owns the line.
    if (!door || line == 0 || (!ChainHolds(gridChain, line) && !ChainHolds(wallChain, line))) continue;
    Index* group = nullptr;
    if (CopyEntityGroup(id, &group) != 0 || group == nullptr) {
      FreeEntityChain(group);
      continue;
    }
    MoveGroup(group, layer, roleStyle);
    LinkEntityChain(partHeadChain, group);
  }
}

void TransferSlabs(int32_t sourceLayer, int32_t layer, int32_t roleStyle, Index** elementChain) {
  for (const EntityId id : CollectIds(67, sourceLayer)) {
    // A slab may already have arrived as a member of an earlier group, and copying it again would
    // put the same entity into the chain twice.
    if (ChainHolds(*elementChain, id)) continue;
    Index* group = nullptr;
    if (CopyEntityGroup(id, &group) != 0 || group == nullptr) {
      FreeEntityChain(group);
      continue;
    }
    for (Index* member = group; member != nullptr; member = member->next) {
      MoveMember(member, layer, roleStyle);
      switch (ClassOf(member)) {
        case 62:
          // Slab members of class 62 become 63; TransferCeilings makes the opposite change.
          SetEntityClass(member, 63);
          break;
        case 67:
          // Only the slab that the group was copied for has its outline reset. Other class 67
          // members are moved but keep theirs.
          if (IdOf(member) == id) {
            ResetSectionOutline(member);
            DeleteSubrecordsOfKind(member, kKindStyle);
          }
          break;
        case 77:
          for (const int32_t kind : {kKindFl, kKindReal, kKindName, kKindStyle}) DeleteSubrecordsOfKind(member, kind);
          break;
        default:
          break;
      }
    }
    LinkEntityChain(elementChain, group);
  }
}

void TransferCeilings(int32_t sourceLayer, int32_t layer, int32_t roleStyle) {
  for (const EntityId id : CollectIds(68, sourceLayer)) {
    Index* group = nullptr;
    if (CopyEntityGroup(id, &group) != 0 || group == nullptr) {
      FreeEntityChain(group);
      continue;
    }
    for (Index* member = group; member != nullptr; member = member->next) {
      MoveMember(member, layer, roleStyle);
      const int32_t classNo = ClassOf(member);
      if (classNo == 63) {
        SetEntityClass(member, 62);
      } else if (classNo == 68 && IdOf(member) == id) {
        // As with slabs, the reset is limited to the ceiling that names the group.
        ResetSectionOutline(member);
        DeleteSubrecordsOfKind(member, kKindStyle);
      }
    }
    // Each group is stored at once, so ConvertSlabOutputs later finds the ceilings by class 68 on
    // this layer.
    AutoArchTransferStoreOrFree(group);
  }
}

void ReclassJoinedElements(int32_t sourceLayer) {
  Index* chain = nullptr;
  EntityId id = 0;
  Index* cursor = nullptr;
  for (DbStatus st = FindEntityMasked(kSearchFirst, 0, 1, 6, 49, sourceLayer, &id, &cursor);
       st == 0 && cursor != nullptr; st = FindEntityMasked(kSearchNext, 0, 1, 6, 49, sourceLayer, &id, &cursor)) {
    Index* copy = nullptr;
    if (CopyEntityByNumber(IdOf(cursor), &copy) != 0 || copy == nullptr) continue;
    SetEntityClass(copy, 64);
    // The copies wait in a chain until the walk is over, so the search does not run over a store
    // that is changing under it. They stay on their layer; only the class changes.
    LinkEntityChain(&chain, copy);
  }
  AutoArchTransferStoreOrFree(chain);
}

void ReclassSystemLines(int32_t outputHiddenColour, Index* gridChain, Index* wallChain, Index* crossChain) {
  for (const auto& [chain, classNo] : {std::pair{gridChain, 87}, std::pair{wallChain, 88}}) {
    for (Index* line = chain; line != nullptr; line = line->next) {
      SetEntityClass(line, classNo);
      if (HasHiddenBit(line, kKindPline)) {
        SetColourOfFirstTwo(line, kKindPline, outputHiddenColour);
      } else if (HasHiddenBit(line, kKindParc)) {
        SetColourOfFirstTwo(line, kKindParc, outputHiddenColour);
      }
    }
  }
  for (Index* crossing = crossChain; crossing != nullptr; crossing = crossing->next) {
    const int32_t classNo = ClassOf(crossing);
    if (classNo == 85) {
      void* data = nullptr;
      if (HasHiddenBit(crossing, kKindPline) && GetSubrecordData(crossing, kKindPline, 1, &data) == 0) {
        static_cast<PLine*>(data)->col = static_cast<uint16_t>(outputHiddenColour);
      }
      SetEntityClass(crossing, 89);
    } else if (classNo == 86) {
      // Crossings of class 86 change class but get no colour.
      SetEntityClass(crossing, 90);
    }
  }
}

void ColourHiddenSystemLines(int32_t archHiddenColour, Index* gridChain, Index* wallChain, Index* crossChain) {
  const auto colour = [archHiddenColour](Index* entity) {
    // The old colour goes first, so the entity ends up with at most one colour subrecord.
    DeleteSubrecordsOfKind(entity, kKindColor);
    const int32_t value = archHiddenColour;
    // Only a lack of memory fails the add: the figure then keeps no colour.
    (void)AddSubrecords(entity, kKindColor, {&value});
  };
  for (Index* chain : {gridChain, wallChain}) {
    for (Index* line = chain; line != nullptr; line = line->next) {
      if (HasHiddenBit(line, kKindPline) || HasHiddenBit(line, kKindParc)) colour(line);
    }
  }
  for (Index* crossing = crossChain; crossing != nullptr; crossing = crossing->next) {
    // Crossings are tested by their line record alone, while lines may also be hidden through an
    // arc record.
    if (HasHiddenBit(crossing, kKindPline)) colour(crossing);
  }
}

void HideElementOutlines(Index* elementChain) {
  for (Index* element = elementChain; element != nullptr; element = element->next) {
    int32_t kind = 0;
    switch (ClassOf(element)) {
      case 51:
        kind = kKindPline;
        break;
      case 52:
        kind = kKindPcircle;
        break;
      case 53:
        kind = kKindParc;
        break;
      default:
        // This continues the loop over the elements, so classes other than 51, 52 and 53 stay
        // untouched.
        continue;
    }
    void* data = nullptr;
    if (GetSubrecordData(element, kind, 1, &data) == 0 && data != nullptr) {
      *static_cast<uint8_t*>(data) = kArchHiddenFlag;
    }
  }
}

void ConvertSlabOutputs(int32_t firstLayer, int32_t outputHiddenColour, Index* elementChain) {
  // With firstLayer 1025 this reads layer 1049, where TransferCeilings stored its groups. Ceilings
  // are therefore copied and committed one by one, while the slabs below are still in the caller's
  // chain and are edited directly.
  for (const EntityId id : CollectIds(68, firstLayer + 24)) {
    Index* ceiling = nullptr;
    if (CopyEntityByNumber(id, &ceiling) != 0 || ceiling == nullptr) continue;
    SetEntityClass(ceiling, 73);
    // A ceiling without its outline keeps its class: the copy is dropped.
    if (!ColourFirstSline2(ceiling, outputHiddenColour) || CommitEntity(ceiling, kCommitAdd) != 0) {
      FreeEntityChain(ceiling);
    }
  }
  for (Index* element = elementChain; element != nullptr; element = element->next) {
    if (ClassOf(element) != 67) continue;
    SetEntityClass(element, 72);
    ColourFirstSline2(element, outputHiddenColour);
  }
}

void ConvertSteelFigures(int32_t layer, int32_t pen, int32_t code) {
  Index* outputs = nullptr;
  Index* hidden = nullptr;
  // Each steel entity leads to two results: a new entity of class 74 that carries the output, and
  // a copy of the steel itself with its figures hidden.
  for (const EntityId id : CollectIds(69, layer)) {
    Index* steel = nullptr;
    if (CopyEntityByNumber(id, &steel) != 0 || steel == nullptr) continue;
    Index* output = nullptr;
    if (CreateEntity(74, layer, 1, 10, &output) == 0) {
      // The subrecords are copied before the steel is hidden further down; in the other order the
      // output would take over the hidden flags.
      if (CopySubrecords(output, steel) == 0) {
        Index* face = nullptr;
        SCircle disc{};
        // The disc lies in a separate part of class 94. It is read into a local record, so
        // restyling it leaves the part unchanged. A pen of 3, for example, sets 0x600000 in the
        // style word.
        if (FindPartByKindId(id, 94, &face) == 0 && face != nullptr &&
            GetSubrecord(face, kKindScircle, 1, &disc) == 0) {
          // Pen in bits 21..23 and code in bits 5..20 of the disc's style word.
          disc.head.sur = (disc.head.sur & ~((7u << 21) | (0xFFFFu << 5))) | ((static_cast<uint32_t>(pen) & 7u) << 21) |
                          ((static_cast<uint32_t>(code) & 0xFFFFu) << 5);
          // Only a lack of memory fails the add: the output then lacks this one figure.
          (void)AddSubrecords(output, kKindScircle, {&disc});
        }
        // The output is an entity of its own, so the group and colour subrecords copied from the
        // steel are taken off again.
        DeleteSubrecordsOfKind(output, kKindGroup);
        DeleteSubrecordsOfKind(output, kKindColor);
        void* data = nullptr;
        // Rectangles are numbered from 1 without gaps as far as this loop goes: it ends at the
        // first number that is missing.
        for (int n = 1; GetSubrecordData(output, kKindSrectangle2, n, &data) == 0 && data != nullptr; ++n) {
          PartFlagsSet(static_cast<SRectangle2*>(data), pen, code);
        }
        if (GetSubrecordData(output, kKindScircle2, 1, &data) == 0 && data != nullptr) {
          SetStyleBitsC(static_cast<SCircle2*>(data), pen, code);
        }
        LinkEntityChain(&outputs, output);
      } else {
        // The output is dropped when its subrecords cannot be copied, but the steel is still
        // hidden below.
        FreeEntityChain(output);
      }
    }
    void* data = nullptr;
    for (int n = 1; GetSubrecordData(steel, kKindSrectangle2, n, &data) == 0 && data != nullptr; ++n) {
      HideSrectangle2(static_cast<SRectangle2*>(data));
    }
    if (GetSubrecordData(steel, kKindScircle2, 1, &data) == 0 && data != nullptr) {
      auto* c = static_cast<SCircle2*>(data);
      c->head.atr = kArchHiddenFlag;
      c->s[0].head.atr = kArchHiddenFlag;
      c->s[1].head.atr = kArchHiddenFlag;
    }
    LinkEntityChain(&hidden, steel);
  }
  // Faces get the same treatment as steel. The hidden copies stay out of the store until the end,
  // so the discs above were read from faces not yet hidden by this pass.
  for (const EntityId id : CollectIds(94, layer)) {
    Index* face = nullptr;
    if (CopyEntityByNumber(id, &face) != 0 || face == nullptr) continue;
    void* data = nullptr;
    if (GetSubrecordData(face, kKindScircle, 1, &data) == 0 && data != nullptr) {
      static_cast<SCircle*>(data)->head.atr = kArchHiddenFlag;
    }
    LinkEntityChain(&hidden, face);
  }
  if (outputs != nullptr) {
    // Outputs are newly created and need entity numbers before they can be inserted; without them
    // the chain is freed. The hidden copies came from numbered entities and take the ordinary way
    // into the store.
    if (AssignEntityNumbers(outputs) == 0) {
      InsertEntityChain(outputs);
    } else {
      FreeEntityChain(outputs);
    }
  }
  AutoArchTransferStoreOrFree(hidden);
}

void ReclassOpeningPartHeads(Index* partHeadChain) {
  for (Index* head = partHeadChain; head != nullptr; head = head->next) {
    // The chain holds whole groups, so members of other classes occur in it and are left as they
    // are.
    if (ClassOf(head) != 77) continue;
    SetEntityClass(head, 71);
    head->variant = 0;
  }
}
