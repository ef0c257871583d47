#pragma once
// Why the last store file could not be read, for the program to show.
//
// The readers refuse what they cannot read exactly: a body that does not
// follow the grammar of the generation its header names, a value line whose
// number does not parse completely or does not fit its field, a packed file
// whose code cannot yield the text it announces. The first such failure of
// a file is remembered with its line number and the offending line (bytes
// outside printable ASCII shown as '?', long lines cut), so that the text is
// plain ASCII and shows as it is in CP932. Opening a file for reading (the
// generation detection) and ResetDbFileState clear it.
#include <cstdint>
#include <string>

#include "store/status.h"

// A value line whose text after its tag is not a number of the tag's form
// ("Rxyz", "R1.5x", "I12a", "X-1").
constexpr DbStatus kStReadDbValueNotANumber = MakeDbStatus(698, 3);
// A real value that is not finite ("Rnan", "Rinf", "R1e999").
constexpr DbStatus kStReadDbValueNotFinite = MakeDbStatus(698, 4);
// A number that does not fit its field: an I value beyond 32-bit signed, an
// X value beyond 32 bits, an id beyond 64 bits.
constexpr DbStatus kStReadDbValueOutOfRange = MakeDbStatus(698, 5);
// The header names the dump form (generation 0) but the body holds lines of
// another form, or no entity line at all.
constexpr DbStatus kStReadDumpEntitiesOtherForm = MakeDbStatus(9, 2);
// The header names generation 1 but the body holds lines of another form
// (a subrecord inside an entity's header lines, a section end that closes
// nothing).
constexpr DbStatus kStReadV1EntitiesOtherForm = MakeDbStatus(76, 2);
// A packed file whose code cannot yield the plain length it announces, or
// whose code ends before that length.
constexpr DbStatus kStReadDbPackedDamaged = MakeDbStatus(2303, 2);

// "line 1234: \"Rxyz\" is not a number" and the like; empty when the last
// file read has met no such failure.
std::string DescribeDbReadFailure();
// The line number of the remembered failure (0: none, or not tied to a line).
int32_t GetDbReadFailureLine();

// Remembers a failure unless one is remembered already. With a line, the
// text reads "line <n>: \"<line>\" <reason>" (n the reader's line counter);
// without one it is the reason alone.
void NoteDbReadFailure(const char* reason, const char* line);
// A value line refused for `status` (one of the three value statuses
// above): remembered with its reason ("is not a number", "is not a finite
// number", "does not fit its field"), written to stderr as the value reader
// reports its failures ("Db0698:stat=%x line=%d buf=[%s]"); returns status.
DbStatus FailDbValueLine(DbStatus status, const char* line);
// Forgets the remembered failure.
void ClearDbReadFailure();
