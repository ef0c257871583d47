#pragma once
// Building the index file of a user part library (parts/user_part_library.h
// describes the files).
//
// While a library's parts are written back, the rebuild records where each
// part variant and each plate parameter line lies in a work entity, the
// index builder: its n-th `name` (100) is a part name without the variant
// digit, its n-th `ktype` (35) that part's integers, of which 0..8 are the
// data offsets of variants 0..8, 9 the line offset in the plate parameter
// file and 10 the plate number (a new record starts with all twenty -1).
// The index file is then written from the builder, one line per name.
//
// UI thread only. The builder is any entity (AllocEntity); nothing is
// stored.
#include <cstdint>
#include <string>

class AtomicFile;
struct Index;

// The one code of WritePartIndexFile: a refused path, a file that cannot be
// created or written.
inline constexpr int kPartIndexWriteFailed = 1160847361;

// Field `field` (1 = first) of a comma-separated line, as it stands: the
// length of the field, or -1 with an empty text when the line has fewer
// fields (or `field` is below 1).
int GetCsvField(const char* line, std::string* text, int field);

// Records `offset` as the data offset of the part's variant: a first
// character 1..8 of the part's first `name` is the variant and the rest
// the key, else variant 0 and the whole name. 0, or the store status of
// reading the name or of adding the records.
int SetPartIndexOffset(Index* builder, Index* part, int32_t offset);

// Integers 9 and 10 of the name's record (a new record when the name is
// not recorded yet). 0 or a store status.
int SetPartPlateEntry(Index* builder, const char* name, int32_t lineOffset, int32_t plate);

// For plate numbers 1..count-1: every line of the library's plate parameter
// file "T%03d%04d.par" is recorded under its first field with the byte
// offset at which it begins and the plate number. Plates without a file are
// passed over; lines with an empty first field are not recorded (they
// would give an index line without a name). 0 or the first failing status.
int ReadNumberedPartList(int32_t library, Index* builder, int count);

// Writes the index text of the builder to an open AtomicFile for the
// library's index path, not yet committed (the caller commits it, or lets
// it go, together with the data file it belongs to). 0 or
// kPartIndexWriteFailed (a path that begins with one of , ; * ? " < > |
// is refused; nothing is left then).
int WritePartIndexTo(int32_t library, Index* builder, AtomicFile* file);

// The library's index file, written whole or not at all. 0 or
// kPartIndexWriteFailed (the old file is then as it was).
int WritePartIndexFile(int32_t library, Index* builder);
