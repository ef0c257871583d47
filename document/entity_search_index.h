#pragma once
// The spatial index behind the aperture and pick searches
// (document/aperture_search.h, document/pick_search.h): which entities of
// the current store may have a primitive that meets a small box on the
// sheet, so that a search tests those few instead of walking the whole
// chain. The searches then test the candidates exactly as the walk would,
// in the same order (the chain's, newest first), and so give the same
// answers.
//
// What it holds: per entity of the chain, a box in its own coordinates (the
// conservative envelope of GetPrimitiveExtents, entitygeom/primitive_extents.h,
// over the primitives the searches test), and per sheet matrix a uniform
// grid of those boxes mapped onto the sheet: one with the identity for the
// sheet entities (mode 0), one per view matrix for the model entities (mode
// 1), made when a search first needs it. Texts are boxed by the search's
// own text layout through the grid's matrix; an entity whose box cannot be
// had (a kind without an envelope, a text sized by the view's zoom, a
// nested child chain, a `bitmap` or `ole` entity) is a candidate of every
// search.
//
// Kept current without help from the editors: every search first walks the
// chain and compares it with what the index holds (the records, their
// subrecord lists' ends, their classes and mode bits). The chain must read:
// entities the index does not hold (new ones, in front), then indexed ones
// from some point down to the oldest, unchanged; the newer indexed ones
// (undone, now in front of the head) leave it and the new ones are taken
// in. FreeEntity tells the index of every freed record (its address may
// come back as another entity). Anything else (a removed or reordered
// entity, another current store, another text layout, more than a few
// thousand new entities) builds it again. What the walk cannot see is a
// primitive's data written in place in a committed entity (the store's
// edits commit a new version instead; flags and colours written in place
// do not matter, the searches read them themselves): such a writer calls
// InvalidateEntitySearchIndex.
//
// UI thread only; one index for the process.
#include <vector>

#include "geometry/vector.h"

struct Index;

// The searches use the index (true, the default) or walk the whole chain.
void SetEntitySearchIndexEnabled(bool enabled);
bool EntitySearchIndexEnabled();

// Forgets what the index holds; the next search builds it again.
void InvalidateEntitySearchIndex();

// The candidates of a search at the sheet box [boxMin, boxMax] (x and y),
// newest first: the sheet entities (mode 0) whose box meets it, and, when
// modelToSheet is given, the model entities (mode 1) whose box mapped by it
// meets it; entities without a box always. Entities of other modes, and
// entities the searches could never hit, are left out. Deleted entities
// may be among them (the searches test that flag themselves).
// A window search (TestEntityInWindow, entitygeom/window_test.h) under the
// modes that match only an entity meeting the window (1 all inside, 4
// crossing, 5 inside or crossing) may test just the candidates of the
// window's rectangle, with the text layout of the pick searches; the
// outside modes (2, 6) match entities away from it and walk the chain.
void CollectSearchCandidates(const Matrix4d* modelToSheet, const Point3d& boxMin, const Point3d& boxMax,
                             std::vector<Index*>* candidates);

// How many times the index was built from scratch (for the tests).
int EntitySearchIndexBuildCount();
