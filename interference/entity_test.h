#pragma once
// Entity-against-entity interference test.
//
// Whether two entities of the store touch: every solid primitive subrecord
// of B (srectangle, sline2, scircle2, sarc2, srectangle2, spolygon2,
// srectcircle, spolyline, srectangle8) against every such subrecord of A
// whose axis-aligned box is not apart from it, decided by the primitive-pair
// dispatch. Other subrecords (brep, points, lines, flat primitives) take no
// part.
//
// When no pair meets, the entities still meet when a pair of straight
// cylinders or boxes that the dispatch found apart shares volume (one
// inside the other, faces in one plane; the first such pair gives a point
// inside both as the contact), or when one lies inside the other's closed
// facet shell (interference/volume_overlap.h); touching is still apart.
//
// UI thread only: the pair tests use the kernel's static work data.
#include <cstdint>

#include "geometry/tessellation_settings.h"
#include "geometry/vector.h"
#include "interference/results.h"

// The solid kinds the element tests take part in; everything else (brep,
// points, lines, flat discs and fans) is passed over. The broad phase
// bounds exactly these.
bool IsEntityTestSolid(int32_t kind);

struct Index;

// kElementsMeet (-1) when some primitive of B meets some primitive of A,
// with that pair's contact in *contact; kElementsApart (0) when none meets
// (also for null entities). B's
// subrecords form the outer loop and are the dispatcher's first primitive,
// so the first meeting pair is the lowest-numbered subrecord of B, then of
// A. Boxes compare strictly without tolerance: touching boxes go on to the
// pair test. Note the sense: the reverse of the pair tests (0 meet).
[[nodiscard]] int EntitiesInterfere(Index* a, Index* b, Point3d* contact, const TessellationSettings& tessellation);
