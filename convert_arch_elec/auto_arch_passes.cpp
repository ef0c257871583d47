/*
 * Turns automatic-architecture entities into plain figures in three passes over the store. One
 * moves a system's source layers into its block, one strips generated members from groups, and one
 * converts what remains on the ordinary layers. Each pass first gathers ids by a search and only
 * then changes the store, mostly through copies sorted into chains to be stored or deleted.
 * Changed entities are stored before deletions are carried out. ReleaseArchAttributes depends on
 * classes and references that FinishArchConversion removes, so it has to run before it.
 */
#include "convert_arch_elec/auto_arch_passes.h"

#include <cstdint>
#include <utility>
#include <vector>

#include "convert_arch_elec/auto_arch_records.h"
#include "store/dictionary.h"
#include "store/domain_records.h"
#include "store/primitives.h"
#include "store/search.h"
#include "store/store.h"

namespace {

using autoarch::LayerOf;

// FinishArchConversion takes layers 1 up to and including this one; entities on other layers are
// left as they are.
constexpr int32_t kLastOrdinaryLayer = 1024;
constexpr int32_t kLeftoverOffset = 48;
// Target offsets of the source layer + 0..8 in split-layer mode.
constexpr int32_t kSplitOffsets[9] = {48, 48, 19, 48, 20, 29, 24, 25, 34};
// The flag bits that mark a figure the generator drew for its own output.
constexpr uint8_t kGeneratedBits = 0x0D;
constexpr uint8_t kHiddenLineBit = 0x04;

bool Has(const Index* e, int32_t kind) { return CountSubrecords(e, kind) > 0; }

// The display flag byte of the n-th primitive of the kind; false without one.
bool FlagByte(Index* e, int32_t kind, int32_t n, uint8_t* flag) {
  // Reads the first byte of the stored record, so it suits only kinds that begin with their flag
  // byte.
  void* data = nullptr;
  if (GetSubrecordData(e, kind, n, &data) != 0 || data == nullptr) return false;
  *flag = *static_cast<const uint8_t*>(data);
  return true;
}

// Judges by the first primitive alone. A figure without one counts as not marked, so the strip
// rules keep it.
bool HasAllBits(Index* e, int32_t kind, uint8_t bits) {
  uint8_t flag = 0;
  return FlagByte(e, kind, 1, &flag) && (flag & bits) == bits;
}

// The plain class of a figure by what it draws: an arc alone gives 53, a
// line (or no circle either) 51, a circle 52.
int32_t PlainFigureClass(const Index* e) {
  // A line wins over an arc and an arc over a circle; a figure with none of the three gives 51.
  const bool line = Has(e, kKindPline);
  if (!line && Has(e, kKindParc)) return 53;
  if (line || !Has(e, kKindPcircle)) return 51;
  return 52;
}

// Copies of every live entity in store order that `want` accepts.
template <typename Want>
Index* CopyStoredEntities(Want want) {
  // Only ids are gathered while the search runs; the copies are made once it has ended. An entity
  // that cannot be copied is left out and the rest still come. The chain belongs to the caller.
  std::vector<EntityId> ids;
  EntityId id = 0;
  Index* cursor = nullptr;
  for (DbStatus st = FindEntity(kSearchFirst, 0, 0, 0, &id, &cursor); st == 0 && cursor != nullptr;
       st = FindEntity(kSearchNext, 0, 0, 0, &id, &cursor)) {
    if (want(cursor)) ids.push_back(EntityIdOf(*cursor));
  }
  // Built tail first so that the chain keeps the store order from its head.
  Index* chain = nullptr;
  for (auto it = ids.rbegin(); it != ids.rend(); ++it) {
    Index* copy = nullptr;
    if (CopyEntityByNumber(*it, &copy) != 0 || copy == nullptr) continue;
    LinkEntityChain(&chain, copy);
  }
  return chain;
}

// Takes the entity off its chain and puts it on another.
void MoveTo(Index** from, Index* e, Index** to) {
  // This changes the entity's links, so a loop that moves entities has to save `e->next`
  // beforehand.
  UnlinkEntity(from, e);
  LinkEntityChain(to, e);
}

void StoreChain(Index* chain) {
  // Takes over the chain, which the caller must not use afterwards. A null chain is allowed and
  // does nothing.
  if (chain != nullptr && AddEntityChain(chain) != 0) FreeEntityChain(chain);
}

// Takes the deleted entities out of their groups, stores the repaired
// neighbours, then marks the entities deleted.
void StoreDeletions(Index* deleted) {
  if (deleted == nullptr) return;
  Index* repaired = nullptr;
  if (RepairGroupLinks(deleted, &repaired) == 0) StoreChain(repaired);
  MarkEntitiesDeleted(deleted);
}

void SetColour(Index* e, int32_t colour) {
  // The old colour goes first, so the figure does not end up with two.
  DeleteSubrecordsOfKind(e, kKindColor);
  // Only a lack of memory fails the add: the figure then keeps no colour.
  (void)AddSubrecords(e, kKindColor, {&colour});
}

// The figure classes given here (51..59) are valid and every entity is a
// live copy: setting the class cannot fail.
void Reclass(Index* e, int32_t classNo) { (void)SetEntityClass(e, classNo); }

// Removes from a copied group the members `drop` accepts, relinks and
// stores the rest and deletes the dropped members.
template <typename Drop>
void StripGroup(EntityId first, Drop drop) {
  Index* group = nullptr;
  // ReferenceOf gives 0 for a missing reference, so callers can pass its result on unchecked.
  if (first == 0 || CopyEntityGroup(first, &group) != 0 || group == nullptr) return;
  Index* dropped = nullptr;
  for (Index* e = group; e != nullptr;) {
    Index* next = e->next;
    if (drop(e)) MoveTo(&group, e, &dropped);
    e = next;
  }
  // With nothing dropped the stored group is still right, so the copy is thrown away instead of
  // being written back.
  if (dropped == nullptr) {
    FreeEntityChain(group);
    return;
  }
  for (Index* e = dropped; e != nullptr; e = e->next) DeleteSubrecordsOfKind(e, kKindGroup);
  // Relinking comes before anything is stored: if it fails, both chains are freed and the stored
  // group stays whole. `group` is null when every member was dropped, and then there is nothing to
  // relink.
  if (group != nullptr && SetGroupLinks(group) != 0) {
    FreeEntityChain(group);
    FreeEntityChain(dropped);
    return;
  }
  StoreChain(group);
  MarkEntitiesDeleted(dropped);
}

// The entity a reference subrecord names: the 64-bit id of an element
// reference (kinds 51..53), the short id of a column or footing one (49, 50).
EntityId ReferenceOf(const Index* e, int32_t kind) {
  if (kind == kKindHbzino || kind == kKindFbzino) {
    uint32_t shortId = 0;
    if (GetSubrecord(e, kind, 1, &shortId) != 0) return 0;
    return EntityIdFromShort(shortId);
  }
  // The element reference kinds are all read through this one record type, and only `ino` is used.
  UpbzinoRecord record{};
  if (GetSubrecord(e, kind, 1, &record) != 0) return 0;
  return record.ino;
}

bool IsArchPart(int32_t classNo) { return classNo == 18 || classNo == 77; }
bool IsSection(int32_t classNo) { return classNo == 62 || classNo == 63; }

}  // namespace

bool ResetSectionOutline(Index* entity) {
  void* data = nullptr;
  if (GetSubrecordData(entity, kKindSline2, 1, &data) != 0 || data == nullptr) return false;
  // Changes the outline inside the entity. Without an `sline2` the entity is left alone and the
  // result is false.
  auto* outline = static_cast<SLine2*>(data);
  outline->head.atr = 4;
  outline->head.sty = 5;
  for (auto& end : outline->s) {
    end.atr = 4;
    end.sty = 1;
  }
  return true;
}

void ConvertArchSystemLayers(int32_t modeCode, int32_t sourceLayer, int32_t firstLayer) {
  // Only the low byte decides, so 0x101 means split mode as much as 1 does. Split mode takes nine
  // layers from the source layer on, otherwise just that one.
  const bool split = (modeCode & 0xff) == 1;
  const int32_t layers = split ? 9 : 1;
  Index* moved = nullptr;
  Index* deleted = nullptr;
  for (int32_t i = 0; i < layers; ++i) {
    const int32_t layer = sourceLayer + i;
    const int32_t target = firstLayer + (split ? kSplitOffsets[i] : kLeftoverOffset);
    Index* chain = CopyStoredEntities([layer](Index* e) { return LayerOf(e) == layer; });
    // Loose output figures of one source layer are tied into new groups: the first takes class 49
    // figures and those of mode number 6, the second those of mode number 7. Figures that already
    // have a group keep it and go to `moved`.
    Index* groups[2] = {nullptr, nullptr};
    for (Index* e = chain; e != nullptr;) {
      Index* next = e->next;
      DeleteSubrecordsOfKind(e, kKindColor);
      (void)SetEntityLayer(e, target);  // cannot fail: a live copy, and any layer is taken
      Index** home = &moved;
      switch (e->classNo) {
        // These four classes are not carried into the block; StoreDeletions mends the groups they
        // leave.
        case 18:
        case 21:
        case 77:
        case 86:
          home = &deleted;
          break;
        case 49:
          Reclass(e, PlainFigureClass(e));
          if (!Has(e, kKindGroup)) home = &groups[0];
          break;
        case 62:
        case 63:
          Reclass(e, 58);
          break;
        case 64: {
          Reclass(e, 59);
          int32_t mode = 0;
          int32_t modeno = 0;
          if (!Has(e, kKindGroup) && GetEntityMode(e, &mode, &modeno) == 0) {
            if (modeno == 6) home = &groups[0];
            if (modeno == 7) home = &groups[1];
          }
          break;
        }
        case 67:
        case 68:
          Reclass(e, 58);
          // The style subrecord is removed, and ResetSectionOutline sets fixed styles in the
          // outline itself.
          DeleteSubrecordsOfKind(e, kKindStyle);
          ResetSectionOutline(e);
          break;
        case 69:
          Reclass(e, 59);
          break;
        case 70:
          Reclass(e, 51);
          break;
        case 83:
        case 85:
          Reclass(e, PlainFigureClass(e));
          break;
        case 84:
          // Only the first of a pair is kept, and the class follows it. Without two lines or two
          // arcs the entity moves on as class 84, which FinishArchConversion handles too.
          if (CountSubrecords(e, kKindPline) >= 2) {
            Reclass(e, 51);
            (void)DeleteSubrecord(e, kKindPline, 2);  // counted above: it exists
          } else if (CountSubrecords(e, kKindParc) >= 2) {
            Reclass(e, 53);
            (void)DeleteSubrecord(e, kKindParc, 2);  // counted above: it exists
          }
          break;
        default:
          break;
      }
      MoveTo(&chain, e, home);
      e = next;
    }
    for (Index* group : groups) {
      if (group != nullptr && SetGroupLinks(group) != 0) {
        // Only the copies are lost here: the figures stay stored on their source layer as they
        // were.
        FreeEntityChain(group);
        continue;
      }
      StoreChain(group);
    }
  }
  // The moved entities first, so that the group repair of the deletions
  // starts from their moved versions.
  StoreChain(moved);
  StoreDeletions(deleted);
}

void ReleaseArchAttributes() {
  // Stripping stores and deletes entities, so the owners are listed completely before the first
  // strip.
  std::vector<std::pair<EntityId, int32_t>> owners;
  EntityId id = 0;
  Index* cursor = nullptr;
  for (DbStatus st = FindEntity(kSearchFirst, 0, 0, 0, &id, &cursor); st == 0 && cursor != nullptr;
       st = FindEntity(kSearchNext, 0, 0, 0, &id, &cursor)) {
    const int32_t c = cursor->classNo;
    if (c == 67 || c == 68 || c == 83 || c == 84 || c == 85) owners.emplace_back(EntityIdOf(*cursor), c);
  }
  for (const auto& [owner, classNo] : owners) {
    if (classNo == 67 || classNo == 68) {
      // An entity of class 67 or 68 belongs to the group to be stripped, so its own id leads
      // there. A section without an `srectangle2` has no flag to test and stays.
      StripGroup(owner, [](Index* m) {
        return IsArchPart(m->classNo) || (IsSection(m->classNo) && HasAllBits(m, kKindSrectangle2, kGeneratedBits));
      });
      continue;
    }
    Index* line = nullptr;
    if (FindEntityByNumber(owner, &line) != 0 || line == nullptr) continue;
    if (classNo == 85) {
      // Both references are read before the first strip changes the store.
      const EntityId columns = ReferenceOf(line, kKindHbzino);
      const EntityId footings = ReferenceOf(line, kKindFbzino);
      for (const EntityId first : {columns, footings}) {
        StripGroup(first, [](Index* m) {
          const int32_t c = m->classNo;
          if (IsArchPart(c)) return true;
          if (c == 51) return HasAllBits(m, kKindPline, kGeneratedBits);
          if (c == 52) return HasAllBits(m, kKindPcircle, kGeneratedBits);
          if (c == 53) return HasAllBits(m, kKindParc, kGeneratedBits);
          if (IsSection(c)) {
            // An `srectangle2` decides when there is one, even if a `scircle2` is present as well;
            // only without it is the `scircle2` asked.
            return Has(m, kKindSrectangle2) ? HasAllBits(m, kKindSrectangle2, kGeneratedBits)
                                            : HasAllBits(m, kKindScircle2, kGeneratedBits);
          }
          return false;
        });
      }
      continue;
    }
    const EntityId refs[3] = {ReferenceOf(line, kKindKbzino), ReferenceOf(line, kKindUpbzino),
                              ReferenceOf(line, kKindDnbzino)};
    for (const EntityId first : refs) {
      StripGroup(first, [](Index* m) {
        const int32_t c = m->classNo;
        if (IsArchPart(c)) return true;
        if (c == 51) return HasAllBits(m, kKindPline, kGeneratedBits);
        if (c == 53) return HasAllBits(m, kKindParc, kGeneratedBits);
        if (IsSection(c)) {
          // For the groups of these lines the second choice is `srectangle8`, not the `scircle2`
          // used for columns and footings.
          return Has(m, kKindSrectangle2) ? HasAllBits(m, kKindSrectangle2, kGeneratedBits)
                                          : HasAllBits(m, kKindSrectangle8, kGeneratedBits);
        }
        return false;
      });
    }
  }
}

// A `colour` of 0 means no recolouring: the figures then keep the colour they have.
void FinishArchConversion(int32_t colour) {
  static constexpr int32_t kStructureKinds[] = {kKindAcbzi, kKindKabeno, kKindShinno, kKindAcflg2,
                                                kKindFl,    kKindReal,   kKindPpoint, kKindPtext};
  static constexpr int32_t kLineReferenceKinds[] = {kKindCrosno, kKindPartno, kKindUpbzino, kKindDnbzino, kKindKbzino,
                                                    kKindUpstno, kKindDnstno, kKindHbzino,  kKindFbzino};
  static constexpr int32_t kSolidKinds[] = {kKindSrectangle, kKindScircle, kKindSrectangle2,
                                            kKindScircle2,   kKindSline2,  kKindSarc2};
  Index* chain = CopyStoredEntities([](Index* e) {
    const int32_t layer = LayerOf(e);
    if (layer < 1 || layer > kLastOrdinaryLayer) return false;
    switch (e->classNo) {
      case 18:
      case 21:
      case 23:
      case 24:
      case 49:
      case 62:
      case 63:
      case 64:
      case 65:
      case 66:
      case 67:
      case 68:
      case 69:
      case 70:
      case 72:
      case 73:
      case 77:
      case 83:
      case 84:
      case 85:
      case 86:
        return true;
      default:
        return false;
    }
  });
  Index* changed = nullptr;
  Index* deleted = nullptr;
  for (Index* e = chain; e != nullptr;) {
    Index* next = e->next;
    Index** home = &changed;
    switch (e->classNo) {
      case 49:
      case 62:
      case 63:
      case 65:
      case 66: {
        for (const int32_t kind : kStructureKinds) DeleteSubrecordsOfKind(e, kind);
        // Solid kinds take precedence over lines and lines over arcs, so an entity with both an
        // `srectangle` and a `pline` becomes class 58. None of the kinds tested here is among
        // those just deleted.
        bool solid = false;
        for (const int32_t kind : kSolidKinds) solid = solid || Has(e, kind);
        int32_t classNo = 52;
        if (solid) {
          classNo = 58;
        } else if (Has(e, kKindPline)) {
          classNo = 51;
        } else if (Has(e, kKindParc)) {
          classNo = 53;
        }
        Reclass(e, classNo);
        break;
      }
      case 64:
      case 69:
        Reclass(e, 59);
        break;
      case 67:
      case 68:
      case 72:
      case 73:
        Reclass(e, 58);
        DeleteSubrecordsOfKind(e, kKindStyle);
        ResetSectionOutline(e);
        if (colour != 0) SetColour(e, colour);
        break;
      case 70:
        // With neither a line nor an arc the entity keeps class 70.
        if (Has(e, kKindPline)) {
          Reclass(e, 51);
        } else if (Has(e, kKindParc)) {
          Reclass(e, 53);
        }
        break;
      case 77: {
        // A part head goes only when it has no `sheetno` and holds no `ppoint` or exactly three.
        // One with two points stays, and so does one with three points and a `sheetno`.
        const int32_t points = CountSubrecords(e, kKindPpoint);
        if (!Has(e, kKindSheetno) && (points == 0 || points == 3)) {
          home = &deleted;
        } else {
          home = nullptr;  // stays as it is
        }
        break;
      }
      case 83:
      case 84:
      case 85: {
        if (e->classNo == 84) {
          // Counted first: the subrecords deleted exist.
          if (CountSubrecords(e, kKindPline) >= 2) (void)DeleteSubrecord(e, kKindPline, 2);
          if (CountSubrecords(e, kKindParc) >= 2) (void)DeleteSubrecord(e, kKindParc, 2);
        }
        for (const int32_t kind : kStructureKinds) DeleteSubrecordsOfKind(e, kind);
        // These include the references that ReleaseArchAttributes follows, so its work on these
        // lines must be done by now.
        for (const int32_t kind : kLineReferenceKinds) DeleteSubrecordsOfKind(e, kind);
        uint8_t flag = 0;
        bool figure = true;
        // FlagByte serves as the test for the primitive and reads its flag at once; the arc is
        // asked only when there is no line. With neither, the class stays and no colour is set.
        if (FlagByte(e, kKindPline, 1, &flag)) {
          Reclass(e, 51);
        } else if (FlagByte(e, kKindParc, 1, &flag)) {
          Reclass(e, 53);
        } else {
          figure = false;
        }
        // One bit is enough here, unlike in HasAllBits: a flag of 0x05 fails the generated test
        // but is recoloured.
        if (figure && (flag & kHiddenLineBit) != 0 && colour != 0) SetColour(e, colour);
        break;
      }
      default:  // 18, 21, 23, 24, 86
        home = &deleted;
        break;
    }
    if (home == nullptr) {
      // Only the copy is released; the stored entity stays untouched.
      UnlinkEntity(&chain, e);
      FreeEntity(e);
    } else {
      MoveTo(&chain, e, home);
    }
    e = next;
  }
  // As in ConvertArchSystemLayers, the changed entities go in first, so the group repair starts
  // from their new versions.
  StoreChain(changed);
  StoreDeletions(deleted);
}
