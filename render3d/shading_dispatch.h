#pragma once
// The conversion of one drawing entity's primitives into shading data: the
// walk over its subrecords with the display mask, the table of converters
// by primitive kind, and the converters of lines, circles, arcs and
// ellipses with the arrowheads of dimension lines and arcs. Surfaces,
// solids and texts have their converters in render3d/shading_converters.h.
//
// Results follow the converters': 1 something was made, 0 nothing, -1
// memory ran out.
//
// UI thread only.
#include <cstdint>

#include "store/primitives.h"

class Database;
struct Index;
struct MeasureSizeRecord;
struct Point3d;
struct RenderEntity;

// The display mask (ShadingModel data-mask bits 0-3) in force for an entity
// of class `classNo`: the drawing's data mask, 0 when the entity override is
// 1, 15 when it is -1; dimensions (class 57) and pipes and ducts (75, 76)
// use 0. -1 for a dimension while the mask hides dimensions: such an entity
// makes nothing at all.
int32_t EntityDisplayMask(Database& db, int32_t classNo);

// Converts every primitive subrecord of `entity`, in store order, into
// records of `renderEntity`, each kind by its converter when the mask shows
// it. Kinds without a converter (points, pipes and tubes of the old form,
// splines, spirals, clip boxes, grids, ellipse solids and every non-primitive
// subrecord) are passed over and not counted; so is a subrecord too short
// for its record. The tally's current kind is set before each converter.
// Stops at the first -1 and answers -1; else 1 when any converter made
// something, else 0. A null entity or RenderEntity gives 0.
int ConvertEntityPrimitives(Database& db, RenderEntity* renderEntity, const Index* entity);

// ---- Lines, curves and arrowheads -------------------------------------------
//
// The colour handed to the record makers is the primitive's `col`. Hidden
// primitives (flag bit 0), radii of at most 0.001 and curves that tessellate
// into fewer than 2 points make nothing.

// A straight line, drawn between the dimension points (lengthened at an end
// of arrow kind 4 by the extension length, shortened at an end of kind 5 by
// the gap length, both paper sizes of `measureSize` times the render scale),
// with arrow discs at ends of a non-zero kind and, when the mark word asks
// for it and the drawing shows dimension texts, its value text.
int ConvertPline(Database& db, RenderEntity* entity, const PLine* record, const MeasureSizeRecord* measureSize);
int ConvertPcircle(Database& db, RenderEntity* entity, const PCircle* record);
// An arc (degrees, counter-clockwise about x cross y from x), with arrow
// discs and value text as for ConvertPline.
int ConvertParc(Database& db, RenderEntity* entity, const PArc* record, const MeasureSizeRecord* measureSize);
int ConvertPellipse(Database& db, RenderEntity* entity, const PEllipse* record);
int ConvertPelliparc(Database& db, RenderEntity* entity, const PEllipArc* record);

// The arrowhead of kind `arrowKind` at `point`: for kinds 1-3 and 6-13 a
// disc billboard (always facing the viewer) anchored at the point, of radius
// render scale x the first value of the drawing's default dimension-size
// record, linked at the head of the entity's billboards. Nothing for any
// other kind or when `point` and `other` agree within 0.001 in every
// coordinate. `measureSize` is not used for the size (the discs of one
// drawing are all alike).
int AddArrowDot(Database& db, RenderEntity* entity, int arrowKind, const MeasureSizeRecord* measureSize,
                uint32_t colour, const Point3d& point, const Point3d& other);
