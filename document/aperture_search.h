#pragma once
// The aperture search: the entities of the current drawing that have a
// primitive inside a small square (the aperture) around a point of the
// current screen.
//
// Sheet entities (mode 0) of the current screen (1..63, the ScreenNumber of
// CurrentDrawingContext(), document/drawing_context.h) are tested in their
// own coordinates, never clipped. Model entities (mode 1) are found only
// through the view frame of the current screen under the point
// (Database::FindScreenAt): its masks leave entities out, its matrices map
// them to the sheet, and they are tried once per clip frame of
// their mode number (hit inside any one counts), or once unclipped when the
// view has no clip frame of that number. A `clipframe` entity is found only
// through the view of its own name. Entities of modes 2 and 3 are never
// found. The primitives go through TestPrimitiveInAperture
// (entitygeom/pick_dispatch.h).
//
// A search is one call with continueSearch 0, then calls with 1 until
// kStApertureNotFound comes back (and keeps coming back). The cursor and the
// view record of the search are process-wide: one search at a time, on the
// UI thread, and the store and the view list must not change meanwhile.
// CurrentClipFrame stays at the clip frame of the last model hit (null after
// a sheet entity's test or a model entity missed in all its clip frames).
#include <cstdint>

#include "geometry/tessellation_settings.h"
#include "store/status.h"

struct Index;
struct ViewRecord;

constexpr DbStatus kStApertureNotFound = MakeDbStatus(4001, 1);  // 0xd4001100

// The next entity with a hit, newest first: 0 with *entityNumber (the whole
// 64-bit id), *primitiveIndex (the 1-based position of the hit subrecord; 0
// for a sheet `bitmap` or `ole` entity found by its rectangle) and *entity;
// kStApertureNotFound at the end of the chain. The outputs are cleared
// first. Only the low byte of skipMask is used: a primitive whose flag byte
// shares a bit with it is never hit (the entity getter passes 8).
// tessellation divides curved outlines and paths (the drawing's
// ShadingSettings::drawingDivision).
DbStatus FindEntityInAperture(int continueSearch, double x, double y, double halfSide, int skipMask,
                              uint64_t* entityNumber, int* primitiveIndex, Index** entity,
                              const TessellationSettings& tessellation);

// The view filter shared by the aperture and pick searches: 1 when a model
// entity may be found through the view, 0 when the display masks
// (IsEntityMasked with 1) or the view's model, entity or layer mask (bit
// value 1, or bit value 2 of the layer mask while PickLayerSwitch is on)
// leave it out, or it is a `clipframe` entity not named as the view.
int ViewSearchesEntity(const ViewRecord& view, const Index* entity);
// The sheet rule of both searches: 1 when the entity is a mode 0 entity of
// the current screen (1..63) that the display masks do not hide.
int SheetSearchesEntity(const Index* entity);

// Puts the search's cursor and view record back to their state at start.
void ResetApertureSearchState();
