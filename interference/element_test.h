#pragma once
// Whether two elements of the drawing meet.
//
// An element is an entity record whose subrecords include solid primitives;
// two elements meet when some solid primitive of the one meets some solid
// primitive of the other, decided by the primitive-pair dispatch
// (interference/pair_dispatch.h). The solid kinds that take part:
//   142 srectangle, 145 sline2, 146 scircle2, 147 sarc2, 148 srectangle2,
//   150 spolygon2, 153 srectcircle, 154 spolyline (only without its line
//   flag 0x10 in `sur`: a line string is a line, not a facet set),
//   157 srectangle8, 184 brep (not in CheckSleeveAgainstElement).
// Every other subrecord is passed over.
//
// Results: kElementsMeet (-1) when the elements meet, kElementsApart (0) when
// they are apart (interference/results.h; the opposite of the primitive
// level, where 0 means meet). The contact point is the
// caller's; the primitive test that found the meet may have written it.
//
// Duct-class elements (class 76) are tested at their nominal size: their
// `ino` (139) names a size source (for a damper, class 76 variant 14, the
// fitting whose `mkan`, else `ekan`, names the route) whose `jktype` material
// class and `ksizehi` give a round diameter or a rectangular width and
// height; cylinders and boxes of the element are replaced by sized copies on
// the stack. A missing link or subrecord leaves the element unsized. The
// elements in the store are never changed.
//
// UI thread only, not re-entrant: the primitive tests share the kernel's
// static work data. Nothing keeps state between calls, except the material
// class table that sizes duct elements (CheckMaterial,
// handover/material_classes.h, included here for the element test's users).
#include <cstdint>
#include <string>

#include "convert_arch_elec/entity_kind.h"
#include "geometry/tessellation_settings.h"
#include "geometry/vector.h"
#include "handover/material_classes.h"
#include "interference/results.h"
#include "store/entity_classes.h"

struct Index;
struct SRectangle2;
class FReferEntityList;
class UCmd_T_Kanshou;

// Classes with rules of their own.
inline constexpr int kDuctElementClass = kClassDuct;
inline constexpr int kDamperVariant = kVariantDamper;
inline constexpr int kHangerClass = kClassPart;
inline constexpr int kHangerVariant = kVariantHanger;

// The interference check's test of a pair of elements A and B. B's solid
// primitives form the outer loop and are the first operand of the primitive
// test; A's the inner loop. On top of the bare test:
//   - A of the duct class is sized (offset c of the size source's first
//     `zflag` when its fourth integer is 1: c = minus its third integer; a
//     round cylinder gets radius a / 2 + c, a rectangular box sides a + 2c
//     and b + 2c, the longer side where the box has its longer side);
//   - a damper A against a hanger B: apart at once unless A's `group` has a
//     first link of 0; then only the damper's cylinders are tested (when the
//     route is round);
//   - box pairs with a hanger whose other box has first side joint type 1
//     or 2 are filtered by BoxOverlapsInFrame both ways (a bent box is first
//     cut into two straight boxes by SplitBentBox); every other pair by the
//     axis-aligned boxes (strict: touching boxes go on);
//   - a meet whose contact lies inside a sleeve of `sleeves` through which
//     A's primitive passes is forgiven (SleeveExcusesContact) and the search
//     goes on;
//   - when no pair meets, the elements still meet when a pair of straight
//     cylinders or boxes that the dispatch found apart shares volume (one
//     inside the other, faces in one plane; the first such pair whose point
//     inside both no sleeve forgives gives the contact), or when A (sized)
//     lies inside B's closed facet shell or B inside A's (placed parts count
//     in the shells); interference/volume_overlap.h.
// `command` (and its tessellation, CheckTessellation; the defaults when
// null) and `sleeves` are only passed on; `sleeves` may be null or
// empty. `contact` may be null (a point of its own is used then).
[[nodiscard]] int CheckElementPair(UCmd_T_Kanshou* command, const Index* a, const Index* b, FReferEntityList* sleeves,
                                   Point3d* contact);

// The command's pairing of a sleeve with an element: -1 when the element
// crosses the sleeve's wall, 0 otherwise. The sleeve's cylinders and boxes
// are the outer loop and the first operand of CheckSleeveAgainstSolid; the
// element is sized as in CheckElementPair but without the hanger and damper
// rules and without the offset. The first pair through which the element
// passes the sleeve cleanly answers 0 at once.
[[nodiscard]] int CheckSleeveAgainstElement(UCmd_T_Kanshou* command, const Index* sleeve, const Index* element,
                                            Point3d* contact);

// The bare test of the clearance search: every solid pair in the order of
// CheckElementPair, cylinder pairs through their square prisms
// (InterfereCylinderAsBox), no sizing, no box filter, no sleeves. -1 meet,
// 0 apart.
[[nodiscard]] int ElementsInterfere(const Index* a, const Index* b, const TessellationSettings& tessellation);

// True when the two boxes overlap along all three axes of x's own frame (x
// axis its first end's width direction, z axis its first end's axis
// direction): on every axis each box's least corner lies below the other's
// greatest by more than 0.001, so touching counts as apart.
bool BoxOverlapsInFrame(const SRectangle2& x, const SRectangle2& y);

// Cuts a box bent at a corner into two straight boxes. True when the box's
// first side joint type is 2 and the lines of its two end axes meet (and
// are not parallel): `first` runs from end section 0 to the meeting point,
// `second` from the meeting point to end section 1, each with the sections
// of its own end (straight side joints) and lengthened past the meeting
// point by sin(half the angle between the end axes) x half the first end
// section's height. False, outputs untouched, otherwise.
bool SplitBentBox(const SRectangle2& box, SRectangle2* first, SRectangle2* second);
