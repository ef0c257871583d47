#pragma once
// Small entities and primitive edits shared by the solid builders, the
// architecture and electrical converters and the section marks: lines,
// arcs, branch nodes, route lines and part heads made in one call; the
// hidden-line style, draw codes, sleeve hatch and marker bit of solid
// primitives; a uniform scale of part figures; chain-wide class changes,
// reversal and transforms; and the joint mark of a pipe end.
//
// Entities are made with CreateEntity (parts/conveyance_helpers.h) and
// handed back outside any chain, owned by the caller; on a failure the
// half-made entity is freed, the out pointer is null and the store status
// of the first failing call is returned. Primitive records use the layouts
// of store/primitives.h.
//
// Words of a primitive header used here:
//   hidden-line style  `histy` (the third 16-bit word of the header)
//   draw word          `sur`: bits 21-23 draw kind code, bits 5-20 draw
//                      value code, bit 27 hidden-line flag, bits 28 and 29
//                      fill / hatch flags, bit 30 a marker of the
//                      automatic architecture figures
//   hatch word         `hat`, the word after the draw word: the hatch code
//                      in bits 12-31, bits 0-11 untouched
// UI thread only.
#include <cstdint>

#include "geometry/vector.h"
#include "store/primitives.h"
#include "store/status.h"
#include "store/store.h"

struct Index;

// CopyPartTable15 with an end index other than 0 or 1.
constexpr int kPartTableBadEnd = 4514;

// ---- Entity creators -------------------------------------------------------------------------------

// A branch node (class 92, mode 1): one `ppoint` (flags byte 4) at the
// position; numbered at once (AssignEntityNumbers).
DbStatus CreateBranchNodeEntity(const Point3d& position, int32_t layer, int32_t modeNo, Index** entity);

// A route (class 91, mode 1): one `pline` start -> end and `style` =
// MakeStyleCode(3, "dotdashed"); numbered at once.
DbStatus CreateRouteLineEntity(const Point3d& start, const Point3d& end, int32_t layer, int32_t modeNo, Index** entity);

// A line (class 51) of the mode and mode number: one `pline` start -> end
// (flags byte 0) and a `style` with the value, added whatever it is.
DbStatus CreateStyledLineEntity(const Point3d& start, const Point3d& end, int32_t layer, int32_t style, int32_t mode,
                                int32_t modeNo, Index** entity);

// A line (class 51, mode 1): one `pline` start -> end and a `style` with
// the value, added whatever it is.
DbStatus CreatePolylinePrimitive(const Point3d& start, const Point3d& end, int32_t layer, int32_t modeNo, int32_t style,
                                 Index** entity);

// An entity of the class (mode 1, mode number 1) with one `pline` from
// (a.x, a.y, za) to (b.x, b.y, zb); a `style` only when the value is not 0.
DbStatus CreateLinePrimitive(const Point3d& a, const Point3d& b, int32_t classNo, double za, double zb, int32_t layer,
                             int32_t style, Index** entity);

// An arc (class 53) of the mode and mode number: one `parc` about the
// centre with both radii = radius, the two plane axes given and the start
// and end angles in degrees; a `style` with the value.
DbStatus CreateStyledArcEntity(const Point3d& centre, double radius, const Point3d& axis1, const Point3d& axis2,
                               double startDeg, double endDeg, int32_t layer, int32_t style, int32_t mode,
                               int32_t modeNo, Index** entity);

// An entity of the class (mode 1, mode number 1) with one `parc` at
// (centre.x, centre.y, z), both radii = radius, plane axes (1, 0, 0) and
// (0, 1, 0), start and end angles in degrees; a `style` with the value.
// `reserved` is not used.
DbStatus CreateArcEntity(const Point3d& centre, int32_t classNo, double startDeg, double endDeg, double radius,
                         int32_t layer, int32_t style, double z, int32_t reserved, Index** entity);

// A part head (class 77, mode 1, mode number 1) on the layer of
// `layerHolder` (layer 1 when it is null): one `ppoint` (flags byte 4) at
// the position, `sheetno` = the number when it is not 0, `name` = the text
// (stored as given) when one is given.
DbStatus CreatePartHeadEntity(const Point3d& position, int32_t sheetNo, const char* name, Index** entity,
                              const Index* layerHolder);

// ---- Primitive adders and setters -------------------------------------------------------------------

// Adds to the entity a `pcircle` (both radii = radius, plane axes (1, 0, 0)
// and (0, 1, 0)) and then a `style` with the value. The status of the first
// failing addition.
DbStatus AddCirclePrimitive(const Point3d& centre, double radius, int32_t style, Index* entity);

// For every entity of the chain and each line, arc, circle and solid
// primitive: the hidden-line style of its headers := style (0 means 7) and
// bit 27 set in its draw words. With `onlyUnset` not 0 a style already set
// is kept; in a primitive with several headers the main header decides for
// all. Returns 0.
int ConvertPartPrimitives(int onlyUnset, Index* chain, int32_t style);

// Multiplies by the factor, about the origin, the points and sizes of every
// `ppoint`, `pline`, `pcircle`, `parc`, `ptext` and `ppipe` of the entity;
// directions stay. Returns 0.
int ScalePartPrimitives(Index* entity, double factor);

// The sleeve hatch: when the define symbol "SEsayahat" is 1 and the
// material's sleeve kind is -24, every `scircle2` (body and both ends) and
// every `sline2` (body) of the chain gets the hatch flag and the code of
// "SEsayaang" (45) and "SEsayapit" (2). Returns 0.
int ApplySleeveHatch(int32_t material, Index* chain);

// Draw kind code (& 7) into bits 21-23 and draw value code (16 bits) into
// bits 5-20 of every draw word of the record, other bits kept:
// `srectangle2` / `srectangle8` (the four body words and both ends; an
// `SRectangle8` is passed as its `base`), `scircle2` (body and both ends),
// `sline2` (body and both ends).
void PartFlagsSet(SRectangle2* record, int32_t kind, int32_t value);
void SetStyleBitsC(SCircle2* record, int32_t kind, int32_t value);
void SetPrimitiveStyleBitsA(SLine2* record, int32_t kind, int32_t value);
// Bit 30 := value & 1 in the same draw words.
void SetPrimitiveFlag30A(SLine2* record, int32_t value);
void SetPrimitiveFlag30B(SRectangle2* record, int32_t value);

// Copies the `srectangle` whole into end 0 or 1 of the `srectangle2`. 0, or
// kPartTableBadEnd for another end index.
int CopyPartTable15(int endIndex, const SRectangle* section, SRectangle2* record);

// One section of a swept line solid: bits 32-47 of the id hold the
// section's code; the section line runs from p1 to p2.
struct SweepSectionRecord {
  uint64_t id;
  Point3d p1;
  Point3d p2;
};

// The `sline2` swept from section A (end 0) to section B (end 1), its body
// draw word given the codes. Returns 0.
int BuildSectionSweepLine(SLine2* record, const SweepSectionRecord& a, const SweepSectionRecord& b, int32_t kind,
                          int32_t value);

// The `sline2` between two line records: end k lies on line k (centred on
// its middle, running along it, its length the width, the line's style),
// the second vectors run from the first end's centre to the second's; the
// body draw word gets the codes. Returns 0.
int PartSectionIntersect(SLine2* record, const PLine& line1, const PLine& line2, int32_t kind, int32_t value);

// ---- Chain helpers and readers ----------------------------------------------------------------------

// Every entity of the chain of class `classNo` gets class `newClass`. 0, or
// the first failing status (the walk stops there).
DbStatus SetChainEntityClass(Index* chain, int32_t classNo, int32_t newClass);

// Reverses the order of the chain in *head. Returns 0.
int ReverseEntityChain(Index** head);

// TransformEntity(entity, 1, matrix) on every entity of the chain, whatever
// the results. Returns 0.
int ApplyMatrixToChain(Index* chain, const Matrix4d& matrix);

// The first member of class `classNo` of the stored entity's group (the
// entity itself, then along the next-member links, then from the entity
// along the previous-member links). 0 and *entity (the stored version, not
// a copy); -1 when there is none; the store status of a failed look-up.
DbStatus FindPartByKindId(EntityId id, int32_t classNo, Index** entity);

// The span of a frame part: the chain's first class-18 entity gives either
// kind 0 (four `loc`, or else four `loc2`: points mid(L1, L3) and mid(L2,
// L4), heights z of L1 and L2) or kind 1 (a `parc`: point 1 its centre,
// both heights its z). 0; -1 without points or arc; the status of the
// class search.
int GetArcSpanOfPart(Index* chain, int32_t* kind, Point3d points[2], double heights[2]);

// The joint mark of a pipe end about the origin: two arcs when `selector`
// is 1, else three, for the size and the angle (radians), of the class (0
// means 53), with a `color` when the colour is not 0. The arcs are put in
// front of *out; on a failure the whole out chain is freed and *out null.
DbStatus CreateSymbolMarks(double size, double angle, int32_t selector, int32_t classNo, int32_t layer, int32_t style,
                           int32_t colour, Index** out);
