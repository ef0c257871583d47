#pragma once
// Display masks and attribute look-up.
//
// A drawing hides entities by type, by layer and by mode number (the
// display masks: flag bits 1, 2 and 8 per entry; a caller asks for one or
// more bits) and, while a hide mask is switched on, by the colours, line
// types and line widths of their primitives. The four display masks and
// the layers' default styles belong to the current drawing (its store
// context, store/store_context.h); the three hide masks below belong to the
// mask commands. All are zero at start: nothing masked, every hide mask off.
#include <cstdint>

#include "store/status.h"
#include "store/store_context.h"

struct Index;

constexpr int kColorHideMaskSize = 300;     // colour 0..299
constexpr int kLineTypeHideMaskSize = 45;   // line type 0..44
constexpr int kLineWidthHideMaskSize = 30;  // line width 0..29

// Byte 0 switches the mask on (non-zero); bit 0 of byte v hides value v.
extern uint8_t ColorHideMask[kColorHideMaskSize];
extern uint8_t LineTypeHideMask[kLineTypeHideMaskSize];
extern uint8_t LineWidthHideMask[kLineWidthHideMaskSize];

// Puts the hide masks and the current context's display tables back to
// zero.
void ResetDisplayMaskState();

// Mask kinds (the subrecord kinds that store the masks in a drawing).
constexpr int32_t kMaskKindEntity = 114;
constexpr int32_t kMaskKindLayer = 115;
constexpr int32_t kMaskKindModel = 116;
constexpr int32_t kMaskKindDraw = 117;

// The flag bits a mask test may ask for.
constexpr int32_t kMaskBitsAllowed = 0x0b;

constexpr DbStatus kStTestMaskBitBadKind = MakeDbStatus(37, 1);
constexpr DbStatus kStTestMaskBitBadIndex = MakeDbStatus(37, 2);
constexpr DbStatus kStTestMaskBitBadBits = MakeDbStatus(37, 3);

// 1 when the mask entry shares a bit with `bits`, 0 when not. Checked in
// this order: a kind other than 114..117; an index outside the kind's
// entries (1..191, 1..1549, 1..63, 1..63); `bits` without any of 1, 2, 8 or
// with any other bit.
int32_t TestMaskBit(int32_t maskKind, int32_t index, int32_t bits);

// The entity's own attributes, with its layer's default where it has none
// (no `color` or `style` subrecord, or a value or byte of 0). For a null
// entity: the default of layer 1.
int32_t GetEntityColor(const Index* entity);
int32_t GetEntityLineType(const Index* entity);
int32_t GetEntityLineWidth(const Index* entity);

// 1 when the hide mask is switched on and every attribute block of every
// primitive of the entity carries a hidden value (a block's 0 standing for
// the entity's own value); an entity without such primitives counts as
// hidden while the mask is on. 0 otherwise and for a null entity. Values
// outside the mask's range, and 0 (byte 0 is the switch, not a value), are
// never hidden.
int IsColorMasked(const Index* entity);
int IsLineTypeMasked(const Index* entity);
int IsLineWidthMasked(const Index* entity);

// The names under which the store's mask test asks the three hide masks.
inline int PassColorMask(const Index* entity) { return IsColorMasked(entity); }
inline int PassLineTypeMask(const Index* entity) { return IsLineTypeMasked(entity); }
inline int PassLineWidthMask(const Index* entity) { return IsLineWidthMasked(entity); }

// Set to 0 the byte of `table` (300, 45 or 30 bytes that the caller filled
// with 1) for every value the entity's primitives use. 0 for a null entity,
// else 1. Values outside the table are left out.
int MarkUsedColor(const Index* entity, uint8_t* table);
int MarkUsedLineType(const Index* entity, uint8_t* table);
int MarkUsedLineWidth(const Index* entity, uint8_t* table);

// Walks a group: 0 follows the next links to the last member reached, 1 is
// one step back, 2 follows the previous links to the first member reached,
// 3 is one step forward; another mode gives null. Modes 1 and 3 give null
// when there is no such member, modes 0 and 2 the entity itself when it has
// no link; null for a null entity. Links that form a ring end the walk at
// the last member before one would be visited again.
constexpr int32_t kGroupLast = 0;
constexpr int32_t kGroupPrev = 1;
constexpr int32_t kGroupFirst = 2;
constexpr int32_t kGroupNext = 3;
Index* NavigateGroup(int32_t mode, Index* entity);
