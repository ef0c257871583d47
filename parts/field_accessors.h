#pragma once
// Single values of the conveyance subrecords of an entity, read and written
// through one agreed set of accessors (which instance, which value, what a
// missing subrecord gives), the chain-wide colour and line-style setters of
// the insulation pass, and the marking of solid end sections.
//
// `zflag` (11) is ten integers: the first instance holds values 3 and 4
// (read by the interference check) and 7 (the usage number); the second
// holds values 1..4 and value 5, a size in tenths (-1 = none). `jktype`
// (30): value 1 part code, 3 drawing style code, 4 material code. Values
// are numbered from 1 as here; the functions' names keep the 0-based
// numbering of the callers. A null entity reads as one without the
// subrecord. UI thread only.
#include <cstdint>

struct Index;
struct ZflagRecord;

// ---- Readers ------------------------------------------------------------------------------------

// Values 3, 4 and 7 of the first `zflag`; -1 when there is none.
int32_t GetSubrec11Field2(const Index* entity);
int32_t GetSubrec11Field3(const Index* entity);
int32_t GetSubrec11Field6(const Index* entity);
// Values 1..4 of the second `zflag`; -1 when there is none.
int32_t GetSubrec11Field0Second(const Index* entity);
int32_t GetSubrec11Field1Second(const Index* entity);
int32_t GetSubrec11Field2Second(const Index* entity);
int32_t GetSubrec11Field3Second(const Index* entity);
// Value 5 of the second `zflag` divided by 10; -0.1 when there is none.
double GetSubrec11Size(const Index* entity);
// Real 1 and real 2 of the first `ksizehi`; -1 when there is none.
double GetKsizehiSize1(const Index* entity);
double GetKsizehiSize2(const Index* entity);
// Values 1, 3 and 4 of the first `jktype`; -1 when there is none.
int32_t GetSubrec30Field0(const Index* entity);
int32_t GetSubrec30Field2(const Index* entity);
int32_t GetSubrec30Field3(const Index* entity);
// Value 1 of the n-th `joint` / `duct` (from 1); -1 when there is none.
int32_t GetJointValue(const Index* entity, int32_t n);
int32_t GetSubrec34Value(const Index* entity, int32_t n);
// The text of the entity's numbered name with id 1 (inside the subrecord:
// valid until the entity's names change); null when it has none.
const char* GetEntityName1(Index* entity);
// The 1-based index of the first `buzaiindex` naming the other entity's
// id; 0 when none does, or when the other entity is null or unnumbered.
int32_t IsLinkedToLayerEntity(const Index* entity, const Index* other);

// ---- Writers (0 unless stated) --------------------------------------------------------------------

// Fills a `zflag` record with ten values of -1.
void FillZflagMinusOne(ZflagRecord* record);
// Value 5 of the second `zflag`, when there is one, becomes -1.
int ClearSubrec11Field(Index* entity);
// Value 1 (size: value 5 = size x 10, truncated) of the second `zflag`,
// which is read or starts as ten values of -1; replaced in place, or
// appended when there is no second instance (on an entity without any
// `zflag` the append makes the first one). The store status on failure.
int SetSubrec11Field0Second(Index* entity, int32_t value);
int SetSubrec11SizeSecond(Index* entity, double size);
// Numbered name 1 (2) := text: overwritten or added; an empty (or null)
// text removes it; a text of 64 characters or more changes nothing.
int SetEntityName1(Index* entity, const char* text);
int SetEntityName2(Index* entity, const char* text);
// Every entity of the chain gets `color` := index (first instance
// overwritten, else added) when the index is 256 or less.
int SetChainColorIndex(Index* chain, int32_t index);
// The line type (1..32) or pen (1..16) of every entity of the chain and of
// every non-zero style word of its primitives; the entity's own `style` is
// left alone on centre lines (IsCenterLineEntity). Nothing for a line type
// above 32 or a pen above 16.
int SetChainLineTypeDeep(Index* chain, int32_t lineType);
int SetChainPenDeep(Index* chain, int32_t pen);

// Marks the end sections of a solid primitive block of the kind: bit
// 0x40000000 of each section's surface word and 125 in its attribute byte.
// Kinds 140, 142, 143, 144, 162 (one section), 145, 146, 147, 148, 149,
// 150, 153, 157, 164 (two); other kinds and null data are left alone.
void MarkSolidSectionEnds(int32_t kind, void* data);
// *byte = 255.
void SetByteFF(uint8_t* byte);
