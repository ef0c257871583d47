#pragma once
// Writing the entity inspector's edited values back: each edit names the
// node and value row it was typed into; its text is parsed into the field
// that row shows (found through the same walk of the layouts that made
// the rows, tools/inspector_layouts.h) on a copy of the record, and the
// copy is stored as the record's new version. Deleting a record or one
// of its subrecords works on a copy the same way.
//
// Number rules: an empty text is 0; a text that begins with "0x" and holds
// none of "(", ")", ".", "-" is hexadecimal (":" between digit groups is
// passed over, so a 64-bit row's "0x00000001:00000002" reads back as
// shown), any other text decimal (C's atoi/atoll/atof), cut to the
// field's width. Texts: a text row's bytes are kept as typed, a ToSJIS
// row's Shift_JIS is converted to EUC-JP; both are cut to the field less
// its NUL, at a character's end.
//
// No Qt; UI thread only.
#include <cstdint>
#include <string>
#include <vector>

#include "store/status.h"

class Database;
struct Index;

// One value the user changed: where (the node's position, as
// tools/inspector_dump.h gives it, and the row of its value list) and
// what was typed (CP932).
struct InspectorPendingEdit {
  int level = -1;
  int subrecord = -1;
  int child = -1;
  int childSubrecord = -1;
  int row = 0;
  int labelRowsBefore = 0;  // label rows above the row in the node's list
  std::string text;
};

// True for a hexadecimal text (above); an empty text becomes "0".
bool IsHexText(std::string* text);
// The value of "0x" and hexadecimal digits (":" passed over); 0 for a text
// without "0x".
uint64_t HexStrToInt(const std::string& text);

// Writes the text into the field of the `ordinal`-th value row (label rows
// not counted) of the entity's subrecord with the 1-based `subrecordOrdinal`
// of `kind`; kinds 1..183 have writers. Non-zero when nothing was written
// (no such subrecord, a kind without a writer, a failed store call); a row
// past the subrecord's last writes the block back unchanged.
DbStatus WriteSubrecordField(int ordinal, Index* entity, const std::string& text, int32_t kind, int subrecordOrdinal);

// Applies the edits, in order, to a copy of the live version of `id` and
// stores the copy (the 3D view shows it); edits of a record node's or a
// child entity node's rows are passed over. The new version, or null when
// nothing could be stored (the store unchanged).
Index* ApplyInspectorEdits(Database* database, uint64_t id, const std::vector<InspectorPendingEdit>& edits);

// Deletes the live version of `id` (level 0) or its subrecord with the
// 0-based index (level 1); other levels do nothing. A measurepnt is never
// deleted. Says what failed. True when something was deleted.
bool DeleteInspectorNode(Database* database, uint64_t id, int level, int subrecord);
