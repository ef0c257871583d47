#pragma once
// The converters of the surface, solid and text primitives into shading
// data (render3d/shading_model.h), one per primitive kind. The dispatcher
// (ConvertEntityPrimitives, render3d/shading_dispatch.h) calls them for the
// subrecords of an entity in store order.
//
// Every converter takes the drawing (its shading model is ModelOf(db): the
// colour members, the data mask and the tally of unconverted primitives),
// the RenderEntity being filled and the primitive's record as the store
// keeps it in the subrecord node; the caller has checked that the node holds
// the whole record. They answer 1 when they made at least one record, 0 when
// they made nothing (a hidden primitive, degenerate sizes, too few points:
// not counted as unconverted), kShadingNoMemory when memory ran out (the
// caller stops and discards the entity). A point outside the float range
// drops that record and counts the tally's current kind, which the
// dispatcher sets before each call.
//
// The render word of the solid kinds (`sur`): bits 5-20 the render colour
// (0: the primitive's `col`), bit 30 no edge lines, bit 31 no faces; both
// bits set: nothing is made.
//
// UI thread only (the geometry kernel's tessellation settings and work
// buffers are process-wide).
#include "store/primitives.h"

// The converters' answer when memory ran out.
constexpr int kShadingNoMemory = -1;

// The colour a surface converter hands to the record makers: the render
// colour of the primitive's surface word when it has one, else the
// primitive's own colour.
inline uint32_t SurfaceColour(uint32_t sur, uint16_t col) {
  const uint32_t render = (sur & kSurFillColorMask) >> kSurFillColorShift;
  return render != 0 ? render : col;
}

class Database;
struct MeasureSizeRecord;
struct RenderEntity;

// ---- Flat surfaces, spheres, polylines, placed parts (shading_surfaces.cpp)

int ConvertScircle(Database& db, RenderEntity* entity, const SCircle* record);        // 140
int ConvertSarc(Database& db, RenderEntity* entity, const SArc* record);              // 141
int ConvertSrectangle(Database& db, RenderEntity* entity, const SRectangle* record);  // 142
int ConvertSfan(Database& db, RenderEntity* entity, const SFan* record);              // 143
int ConvertSpolygon(Database& db, RenderEntity* entity, const SPolygon* record);      // 144
int ConvertSball(Database& db, RenderEntity* entity, const SBall* record);            // 151
int ConvertSpolyline(Database& db, RenderEntity* entity, const SPolyline* record);    // 154
int ConvertBrep(Database& db, RenderEntity* entity, const Brep* record);              // 184

// ---- Bodies between two sections (shading_swept.cpp) -------------------------

int ConvertSline2(Database& db, RenderEntity* entity, const SLine2* record);            // 145
int ConvertScircle2(Database& db, RenderEntity* entity, const SCircle2* record);        // 146
int ConvertSarc2(Database& db, RenderEntity* entity, const SArc2* record);              // 147
int ConvertSrectangle2(Database& db, RenderEntity* entity, const SRectangle2* record);  // 148
int ConvertSfan2(Database& db, RenderEntity* entity, const SFan2* record);              // 149
int ConvertSpolygon2(Database& db, RenderEntity* entity, const SPolygon2* record);      // 150
int ConvertSrectcircle(Database& db, RenderEntity* entity, const SRectCircle* record);  // 153
int ConvertSrectangle8(Database& db, RenderEntity* entity, const SRectangle8* record);  // 157

// ---- Texts (shading_texts.cpp) -------------------------------------------------

// A `ptext` (126), and the value texts the dimension lines and arcs make.
// `measureSize` is the entity's dimension-size record, or the drawing's
// default when the entity has none (the dispatcher always passes one); size
// mode 3 takes its sizes and face from it.
int ConvertPtext(Database& db, RenderEntity* entity, const PText* record, const MeasureSizeRecord* measureSize);
