#pragma once
// The common finishing pass over a freshly built chain of a fitting, a route
// or a pipe joint, and the write-back of a fitting's work record.
//
// Order of the fitting driver: builder; for single-line symbols
// ReclassifyChainEntities(chain, 76) and SetChainPenGroup(800, chain);
// ApplyInsulation; sub-kinds; StoreFittingRecord; `ino` links. Route and
// joint builders call ReclassifyChainEntities(chain, 75), then
// ApplyInsulation with the route or joint entity as the source.
//
// Settings read: ini integers "ApFillDuct" / "ApFillPipe" (1), define
// symbols "Dinsensty" / "Pinsensty" (0, the style value stamped on the
// primitives) and "Ddannetusty" / "Pdannetusty" (0, the line style of the
// insulation shells). Insulation thickness: "udan%04d.tb" through
// ReadInsulationThickness. UI thread only.
#include <cstdint>

struct Index;
struct FittingWorkRecord;

// ApplyInsulation: the source is neither a fitting (92) nor a route (91).
inline constexpr int kFinishBadSourceClass = 0x45211001;  // 1159794689
// MaxJsizeSize: no entity holds a positive `jsize` size.
inline constexpr int kFinishNoJsizeSize = 633;

// Finishes the chain built for `source` (a fitting of class 92, or a route
// or joint of class 91): duct class correction (75 -> 76), route sub-kinds
// and `ino` links, `real` subrecords on part heads of fittings that carry
// one, the primitives' style value, insulation shells, the system number,
// and always at the end the display overrides of the source's second
// `zflag` (fill code and colour, line type, line width, colour). Returns
// the first failure (0x45211001 for another class) or the status of the
// system number assignment.
int ApplyInsulation(Index* source, Index* chain);

// Gives every entity of the chain the class, except arcs sweeping more than
// 185 degrees, circles, size marks (`jsize`, `size`), points and centre
// lines (class 51 with the style MakeStyleCode(3, "dotdashed")). Returns 0.
int ReclassifyChainEntities(Index* chain, int32_t classNo);

// Appends to each chain entity without an `sball` a grown copy (thickness
// t) of each of its `sline2`, `scircle2`, `sarc2`, `srectangle2`, `sfan2`,
// `spolygon2`, `srectcircle` and `srectangle8`, marked as an insulation
// shell (bit 24 of the hatch mode words) and drawn with `styleValue` as its
// line style words. Nothing when t is 0. A shell carries no child chain,
// whatever mode the caller's copies use. Returns 0.
int AddInsulationShells(Index* chain, double thickness, int32_t styleValue);

// The largest positive first real over the first `jsize` (37) of every chain
// entity. 0, or 633 (*size untouched) when there is none.
int MaxJsizeSize(Index* chain, double* size);

// The route link of a built entity (SetLinkIfNoJsize) lives in
// parts/older_conveyance.h, where the conversion of older drawings uses it
// too.

// Writes the work record (a copy of the builder's) back into the fitting:
// its first `duct` gets `ductType`, `param` and `mainEntityId`; unless the
// duct type is a box kind, the `mkan` naming routes[0] and every `ekan`
// naming an occupied slot's route get that slot's `portEntityIds`. Returns
// the store status of the first failure (nothing is written into a fitting
// without a `duct`).
int StoreFittingRecord(const FittingWorkRecord& record, Index* fitting);
