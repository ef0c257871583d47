#pragma once
// The entity inspector's vocabulary of subrecord data: for each subrecord
// kind 1..184 the members of its data block in memory order, their labels
// and how each is shown, walked in one place for the three users of the
// layouts: the value rows of the inspector's list, the lines of its text
// dump and the writers of edited values, which find the field a row shows
// through the same walk (so rows and writers can never disagree).
//
// Texts are bytes: labels and values are CP932 (Shift_JIS); the subrecord
// texts are shown as stored (EUC-JP) and converted to CP932 where the dump
// says so. Lines end in CR LF.
//
// No Qt; UI thread only (the labels come from Jp()).
#include <cstdint>
#include <string>
#include <vector>

// Where a value row's field lies and how a typed text goes into it.
struct InspectorField {
  enum Form : uint8_t {
    kNone = 0,    // a label row: nothing to write
    kInt8,        // 8-bit field
    kInt16,       // 16-bit field
    kInt32,       // 32-bit field
    kInt64,       // 64-bit field
    kReal,        // double
    kBits,        // `width` bits at `shift` of the 32-bit word (others kept)
    kByteHigh,    // high byte of the 16-bit word
    kByteLow,     // low byte of the 16-bit word
    kText,        // text field of `size` bytes, the bytes as typed
    kTextSjis,    // the same, the typed Shift_JIS converted to EUC-JP
    kZflagHigh,   // element 7 of a zflag: its quotient by 1000
    kZflagLow,    // its remainder by 1000
    kPointCount,  // a spolyline's point count (the points follow it)
  };
  // What `offset` counts from: the subrecord's block, its separately held
  // text (ptext) or its points (spolyline).
  enum Base : uint8_t { kBlock = 0, kHeldText, kHeldPoints };
  Form form = kNone;
  Base base = kBlock;
  uint8_t shift = 0;
  uint8_t width = 0;
  uint32_t offset = 0;
  uint32_t size = 0;  // kText / kTextSjis: the field's bytes (with its NUL)
};

// One row of the value list: value text, label, row kind ('0' label row,
// '1' integer, '3' real, '4' text) and, for the rows other than label
// rows, the field it shows.
struct InspectorRow {
  std::string value;
  std::string label;
  char kind = '0';
  InspectorField field;
};

// Appends the value rows of a subrecord's fields (kinds 1..184; other
// kinds give none) at `depth` (0 for a subrecord; 1 inside an embedded
// block). `data` is the block as the store holds it (a text kind's text;
// the ptext text and the spolyline points reached through their pointers).
void InspectorFieldRows(int32_t kind, const void* data, int depth, std::vector<InspectorRow>* rows);

// Appends the text lines of a subrecord's fields (kinds 1..184).
void InspectorFieldText(int32_t kind, const void* data, std::string* text);

// True when the inspector knows a layout for the kind (1..184).
bool HasInspectorLayout(int32_t kind);

// The size of the block that the kind's layout describes (0 for a text
// kind and for kinds without a layout): it equals the dictionary's size.
int32_t InspectorLayoutSize(int32_t kind);

// The label with `depth` full-width spaces in front (depth >= 0), or with
// every full-width space removed (depth -1). CP932 in, CP932 out.
std::string IndentLabel(const std::string& label, int depth);
