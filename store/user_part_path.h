#pragma once
// Where the user part libraries live.
//
// A part library is a numbered pair of files, "Ubda%03d.prt" (the parts'
// entities in the store's text form) and "Ubda%03d.idx" (where each part
// lies in it). The system's libraries are in the part library folder
// (settings folder 10); the user's own are under the user part root, in
// its "MyBuzai" folder. Paths are built as the system builds them ('\'
// separators, CP932); the file functions accept them as they are.
#include <cstddef>
#include <cstdint>

// 1 when library `number` belongs to the user: 101, 103, 105, 107 and 109;
// 200..999 unless the system table "GenuineInUserArea.tb" (settings folder
// 6, one number per line as its first field) lists it (all of them when
// the table cannot be read); never 1000 and above or negative numbers.
int IsUserAreaPart(int32_t number);

// The user part root, without a trailing separator: the Ini string
// "BuzaiFolder" as stored when the Ini integer "BuzaiFolderUse" is non-zero
// and the string is there and not empty, else settings folder 7 with its
// trailing separators cut. Empty when the library is not the user's. Always
// 0 (the text is cut to `size`).
int GetUserPartRoot(int32_t number, char* text, size_t size);

// The path of the part data file of library `number`: folder 10 followed by
// "Ubda%03d.prt" for a system library, the user part root followed by
// "\MyBuzai\Ubda%03d.prt" for a user library. 0; -1 (and an empty path)
// when the path does not fit `size`, so that a cut path is never opened.
int GetUserPartDataPath(int32_t number, char* path, size_t size);
