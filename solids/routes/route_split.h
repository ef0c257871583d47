#pragma once
// Cutting a route (class 91) in two at a point, with a new branch node
// (class 92) between the pieces, keeping the network's links consistent.
//
// The fitting F at one end of the route (named in the route's `bidx`: its
// third id at the start of the first `pline`, its fourth at the end) keeps
// its side: the piece between F and the point becomes a new route, the rest
// stays the old route. The routes' `bidx`, the node's `mkan`/`ekan` and F's
// links (`mkan`/`ekan`, `joint`, `buzaiindex`) are rewritten, the new route
// and node take the old route's attributes, both routes' cross lines and
// calculation-result labels are brought up to date, and the old route's
// measure points on the new piece move over.
//
// The label texts are built by the conversion (the calculation-result
// builder of the 2D drawing conversion), which installs its builder in the
// slot below; without one, labels keep their text and only move. UI thread
// only; the slot is put back by ResetSolidsLayer.
#include <cstddef>
#include <cstdint>

struct Index;
struct Point3d;

// Statuses.
inline constexpr int kSplitFittingNotAtEnd = 5113;      // F is not at either end of the route
inline constexpr int kSplitNoLinkToRoute = 0x45114001;  // F holds no `mkan`/`ekan` naming the route

// Builds the calculation-result text of a route or branch node (its own
// type, Shift-JIS, NUL-terminated, at most size - 1 bytes) into `text`.
// 0 when built (the text may be empty: the label then goes), anything
// else when no text can be built (the label goes as well).
using CalcResultTextBuilder = int (*)(const Index* entity, char* text, size_t size);
void SetCalcResultTextBuilder(CalcResultTextBuilder builder);
CalcResultTextBuilder GetCalcResultTextBuilder();

// Cuts `route` at `point`. `fitting` must be named by the route's `bidx`
// (third id: the new route runs from the route's start to the point; fourth
// id: from the point to its end). The new route gets F's layer and the old
// route's mode number; the node stands at the point with an `mkan` naming
// the old route and an `ekan` naming the new one (F at the start), or the
// other way round (F at the end). 0 and both outputs; 5113 when F is at
// neither end (nothing made); 0x45114001 when F holds no link naming the
// route; store statuses. On failure both outputs are freed and null; what
// was already written into the old route and F stays (its line may be
// shortened).
int SplitRouteAtPoint(Index* route, Index* fitting, const Point3d& point, Index** newRoute, Index** newNode);

// F's link to the route `oldId` now names `newId`: its first `mkan` when
// that names the old route, else the first `ekan` that does (0x45114001
// when neither); then every `joint` naming the old route and every
// `buzaiindex` whose low 32 bits are the old id's (only those bits are
// rewritten). 0 or the first store status.
int ReplaceRouteLinkId(Index* fitting, uint64_t oldId, uint64_t newId);

// The attributes a route piece takes from the route it was cut from:
// `ktype`, `jktype`, every `zflag` (the destination's own go first), the
// line style of the first `pline` (its points stay), the colour, the
// further `pline`s (2, 3, 4: over the destination's or appended), every
// `numbername` (the destination's own go first), and where present
// `ksizehi`, `real`, `ptext`, `number`, the calculation records `kfuka` ..
// `sphed`; the record's system number and the display sub-kind of the
// material and usage. 0 or the first store status.
int CopySplitRouteAttributes(const Index* source, Index* target);

// The same for the branch node made at a cut: `jktype`, every `zflag`,
// every `numbername`, the calculation records `kfuka` .. `sphed` where
// present, and the system number. 0 or the first store status.
int CopySplitRouteAttributesToNode(const Index* source, Index* node);

// Moves and rewrites the calculation-result label (`ptext`) of a route or
// branch node. A route's label stands at the middle of its working line (the
// second `pline` of a double-line duct, else the first), kept beside the line
// by half the route's second size (half the pair's sizes for a refrigerant
// pair) when it stood off the line; a node's at its point. A new empty text,
// a failed text, another class or a failure deletes the label with its
// `number` and location records. 0 also then; nothing changes for an entity
// without a label.
int RefreshCalcResultLabel(Index* entity);
