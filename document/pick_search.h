#pragma once
// The pick search: the primitive of an entity under a point of the current
// screen, and the element of it that was hit.
//
// It walks the current store newest first with the same entity rules as the
// aperture search (document/aperture_search.h): sheet entities of the
// current screen unclipped with the identity, model entities through the
// view frame under the point (found when the search begins), once per clip
// frame of their mode number. Each entity's primitives go through
// PickPrimitive (entitygeom/pick_dispatch.h). The first primitive whose
// geometry meets the pick square is reported; there is no nearest-hit
// ranking.
//
// A search is one call with the continue flag 0, then calls with 1 until
// kStPickNotFound: a continued call first resumes inside the entity of the
// last hit (after its hit part), then goes on with the older entities. The
// cursor holds the entity and the view record by pointer: one search at a
// time, on the UI thread, with the store and the view list unchanged
// between its calls.
#include <cstdint>

#include "geometry/tessellation_settings.h"
#include "store/status.h"

struct Index;

constexpr DbStatus kStPickNotFound = MakeDbStatus(4901, 1);  // 0xd4901100

// The next hit. continueFlag 0 starts a new search, non-zero continues; (x,
// y) the pick point on the sheet, aperture the half side of the pick square;
// a primitive whose flag byte shares a bit with the low byte of skipMask is
// skipped (the entity getter passes 0x78); tessellation divides curved
// outlines and paths (the drawing's ShadingSettings::drawingDivision).
// Outputs: the hit entity, its 64-bit key, the position of the hit subrecord
// (1-based over all subrecords), the sub-index of the part hit, the key of
// the view record used (0 on the sheet), the hit kind, the hit geometry (a
// buffer of kPickGeometrySize doubles, entitygeom/pick_tests.h), the colour
// and the style (the primitive's, or the entity's where those are 0).
// Entity, key, position, sub-index and hit kind are cleared on entry; the
// view key, geometry, colour and style are written only on a hit.
// 0 on a hit, kStPickNotFound when nothing more is found.
DbStatus PickEntityAt(int continueFlag, double x, double y, double aperture, int skipMask, Index** entity,
                      uint64_t* key, int* position, int* subIndex, uint64_t* viewKey, int* hitKind, double* geometry,
                      int* color, int* style, const TessellationSettings& tessellation);

// Puts the pick cursor back to its state at start.
void ResetPickSearchState();
