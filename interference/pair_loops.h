#pragma once
// The pair loops of the interference check.
//
// Each loop walks the pairs of one or two check groups, tests each pair and
// appends every hit to the drawing's interference record (class 95): two
// `ino` (139, smaller element id first), one `loc` (88, the contact point)
// and one `number` (168, the new hit count); at the end the record's
// `indexcount` (107) is set to the count when at least one hit was written.
// Hit numbers go on from where the record stands, so they continue from one
// pairing to the next.
//
// Every loop shows its label in the status text and its progress: the
// position is the number of pairs passed that count as a step, shown after
// the first such pair, then whenever kPairLoopProgressPairs more have
// passed, and at the end. The loop stops at once when the user presses ESC
// at one of these reports (the hits written so far stay and the count is
// stored). Pairs that are connected, or whose owners already met, are not
// reported; with the command's grouping flag on, hits pass the rack-run
// grouping filter first.
//
// Pair search: by default only the pairs whose element boxes may meet go to
// the exact tests (the broad phase, interference/broad_phase.h), in the
// order of the plain loops; every other pair is apart for certain, so the
// hits, their order and their numbers are those of testing every pair, and
// so is the progress. SetPairSearch(PairSearch::kAllPairs) tests every
// pair, as the reference the broad phase is measured against.
//
// Connected pairs, skip sets: `KanshouPairSet`, a std::set of KanshouKey
// (interference/kanshou_bar.h): ordered element-id pairs, smaller id first,
// compared first id first, then second.
//
// Owner: the part head that a surface (class 58) reaches along its group
// links; a 3D shape made of several surfaces shares one owner, so one hit
// per pair of owners stands for all their surfaces. Other elements have
// owner 0 and stand for themselves.
//
// UI thread only, not re-entrant (the element tests share the kernel's
// static work data).
#include <cstdint>
#include <set>

#include "geometry/vector.h"
#include "interference/kanshou_bar.h"
#include "interference/results.h"

struct Index;
class FReferEntityList;
class UCmd_T_Kanshou;

// Connected pairs and skip sets: ordered element (or owner) id pairs.
using KanshouPairSet = std::set<KanshouKey>;

// How the loops choose the pairs they test (see above). Process-wide;
// ResetInterferenceLayer puts back kBroadPhase.
enum class PairSearch { kBroadPhase, kAllPairs };
void SetPairSearch(PairSearch search);
PairSearch GetPairSearch();

// Steps between two progress reports of a loop.
inline constexpr int kPairLoopProgressPairs = 100;

// Modes of CheckRunGroupPairs.
inline constexpr int kRunLoopCableWays = 0;
inline constexpr int kRunLoopPipes = 1;

// ---------------------------------------------------------------------------
// The loops. Each returns kLoopDone (0), kLoopNoRecord (-1, before any
// status text or progress) when the drawing has no interference record, or
// the store status of the first write of the record that failed: the loop
// then ends as on ESC, the hits written before stay and their count is
// stored. `label` is the pairing's
// name in the user-interface code (CP932); it fills the status text.
// `command` may be null only in tests: no owner cache, within-system flag
// off, grouping off.

// Every element a of `first` against every element b of `second` (b the
// outer loop) with the element test (CheckElementPair with `sleeves`). A
// hanger is not tested against a slab of the architecture figures nor
// against anything on the layer "Insert"; those pairs count no step. One
// hit per owner pair.
[[nodiscard]] int CheckTwoGroups(UCmd_T_Kanshou* command, FReferEntityList* first, FReferEntityList* second,
                                 FReferEntityList* sleeves, const char* label, const KanshouPairSet& connected);

// Every unordered pair of the group (3D shapes) with EntitiesInterfere;
// two elements of one owner (both without owner included) are never tested
// and count no step. One hit per owner pair. 0 at once for an empty group.
[[nodiscard]] int CheckGroupPairs(UCmd_T_Kanshou* command, FReferEntityList* group, const char* label,
                                  const KanshouPairSet& connected);

// Every sleeve s of `sleeves` against every element b of `group` (b the
// outer loop) with the sleeve test; a sleeve that is b itself counts no
// step.
[[nodiscard]] int CheckSleevesAgainstGroup(UCmd_T_Kanshou* command, FReferEntityList* sleeves, FReferEntityList* group,
                                           const char* label, const KanshouPairSet& connected);

// Every unordered pair (x, y) of the sleeves with the sleeve test of y
// against x.
[[nodiscard]] int CheckSleeveGroupPairs(UCmd_T_Kanshou* command, FReferEntityList* sleeves, const char* label,
                                        const KanshouPairSet& connected);

// Every unordered pair of pipes (mode kRunLoopPipes) or cable ways
// (kRunLoopCableWays) with the rules of systems: a pair is eligible when
// each element is a hanger or has a system number and not both are
// hangers; elements of different systems are tested; elements of one
// system only with the command's within-system flag on, in pipe mode, with
// the same variant and first subrecord kind, when their runs do not join
// end to main and their subrecord kinds agree. A damper against a hanger
// goes through the element test (damper first). 0 at once for an empty
// group.
[[nodiscard]] int CheckRunGroupPairs(UCmd_T_Kanshou* command, FReferEntityList* group, int mode, const char* label,
                                     const KanshouPairSet& connected);

// ---------------------------------------------------------------------------
// Owners and skip sets.

// The owner of an element: GetOwnerHead with only shape heads (variant 89).
uint64_t GetOwnerKey(UCmd_T_Kanshou* command, const Index* element);

// The id of the part head (class 77) that a surface (class 58) reaches by
// following the second link of its `group` subrecords; 0 for other
// classes, a broken link, a ring of links without a head, and (with
// `onlyShapeHeads`) a head whose variant is not 89. A surface whose walk
// ends at a member without `group` subrecord answers the last id reached.
// Cached per element in the command (one cache per condition); a null
// command or element computes without cache (0 for null).
uint64_t GetOwnerHead(UCmd_T_Kanshou* command, const Index* element, bool onlyShapeHeads);

// Fills `skip` (added to, not emptied) from the connected pairs mapped to
// owners: a pair whose two elements have no owner stays as it is, else the
// pair of (owner or element) ids enters, smaller first. Elements not found
// in the store have no owner.
void SeedSkipSet(UCmd_T_Kanshou* command, const KanshouPairSet& connected, KanshouPairSet* skip);

// True when the pair is in the set.
bool IsPairSkipped(UCmd_T_Kanshou* command, const KanshouPairSet& set, const KanshouKey& pair);

// ---------------------------------------------------------------------------
// The common hit writer: appends to the record two `ino` (the smaller id,
// then the larger), the `loc` and, after raising *count by one, the
// `number` *count. 0, or the store status of the first failed append: what
// was appended of the hit is then taken back and the count stays.
[[nodiscard]] int32_t WriteKanshouHit(Index* record, uint64_t id1, uint64_t id2, const Point3d& contact,
                                      int32_t* count);
