#pragma once
// The thin layer the converters and solid builders use over the entity
// store: the two most common figure entities (a part head marker and a
// plain line), picking entities of a class out of a chain, moving, turning
// and transforming whole chains, and composing and rewriting the style and
// draw words that carry pen, line type and draw codes.
//
// `CreateEntity` (an entity of a class on a layer with a mode) lives in
// parts/conveyance_helpers.h, included here. Functions return a store
// status (0 = success) unless a comment says otherwise. UI thread only.
#include <cstdint>

#include "geometry/vector.h"
#include "parts/conveyance_helpers.h"
#include "store/status.h"

struct Index;

// A chain turn in which an entity failed.
constexpr DbStatus kStRotateChainFailed = 720221;
// A chain move asked with a mode other than 0 (add) or 1 (subtract).
constexpr DbStatus kStMoveChainBadMode = 720231;

// A part head marker (class 77, mode 1) at the point: a `ppoint` (draw-kind
// byte 4), `sheetno` = n when n is not 0 and `name` = the text (stored as
// given; callers pass EUC-JP) when it is not empty. Not in the store; on
// failure the status and *entity null.
DbStatus CreatePartHeadText(const Point3d& point, int32_t n, const char* name, int32_t layer, int32_t modeNo,
                            Index** entity);

// A line (class 51, mode 1) from start to end with a `pline` (draw-kind
// byte 253) and a `jsize` (size1, size2, 0, 0, 100).
DbStatus CreateLineEntity(const Point3d& start, const Point3d& end, double size1, double size2, int32_t layer,
                          int32_t modeNo, Index** entity);

// Moves every entity of *chain whose class is classNo to the front of
// *out (so in reverse order). Returns the number moved.
int ExtractEntitiesByKind(int32_t classNo, Index** chain, Index** out);

// The first entity of the chain with the class: 0 and *entity; -1 (and
// null) when there is none; the store status of a failing class query.
DbStatus FindChainEntityByKind(int32_t classNo, Index* chain, Index** entity);

// Turns every entity of the chain by Rx(ax) Ry(ay) Rz(az) (degrees, row
// vectors, applied with the entity's own mode), after mirroring it in X
// when `mirror` is non-zero. 0, or 720221 when an entity fails (the walk
// stops there).
[[nodiscard]] DbStatus RotateEntityChain(Index* chain, int mirror, double ax, double ay, double az);

// Adds (mode 0) or subtracts (mode 1) the vector to / from every coordinate
// of every entity of the chain. 720231 for another mode (non-empty chain);
// else 0 or the first failing status.
[[nodiscard]] DbStatus MoveEntityChain(Index* chain, const Point3d& vector, int mode);

// Applies the matrix to every entity of the chain. 0 or the first failing
// status.
DbStatus TransformEntityChain(Index* chain, const Matrix4d& matrix);

// (pen << 8) | line type code of the name (unknown names give code 0).
int32_t MakeStyleCode(int32_t pen, const char* lineTypeName);

// Writes the draw kind (bits 21-23, only when kind >= 0) and the draw value
// (bits 5-20) into every attribute word of every solid subrecord of the
// entity.
void SetPrimitiveStyleFields(Index* entity, int32_t kind, uint32_t value);
// The same on one attribute word (a null word is ignored).
void SetStyleBits(uint32_t* word, int32_t kind, uint32_t value);

// Low byte (line type) or high byte (pen) of a 16-bit style field = value;
// the other byte stays.
void SetStyleLineTypeByte(uint16_t* style, int32_t value);
void SetStylePenByte(uint16_t* style, int32_t value);

// Maps the pens of the chain's `style` subrecords through the pen table of
// the part group of the part kind (MapPenGroup). Always 0.
int SetChainPenGroup(int32_t partKind, Index* chain);
// Replaces the pen (1..4) of the style word by the group's mapped pen when
// the define symbols "Skigoupensel<group>" (= 1) and "Skigoupen<pen>"
// (1..16) say so; otherwise the style is unchanged. Always 0.
int MapPenGroup(int32_t partKind, int32_t* style);

// The material class check of a material number (`CheckMaterial`) is
// declared in handover/material_classes.h with its registered table.
