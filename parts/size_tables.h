#pragma once
// Size, inch and insulation tables of the CAD family: insulation thickness
// by size, pipe joint dimensions by nominal size, the size system of a part
// or a pipe material and the conversion between size systems, clearances,
// size steps, sprinkler and foam head tables and the inch name of a size.
//
// Files are opened through TableFile (parts/table_files.h): folder 6 system
// tables, 11 tables of the installation; lines that do not parse are
// skipped. "bsiztype.tb", "ksiztype.tb" and "uinch.tb" are read once per
// process into ordered maps (the first row of a key wins, at most 200000
// rows kept); the maps are filled by the first call that finds them empty
// and ResetSizeTableCaches() empties them. Every other table is read at
// each call. Texts are Shift-JIS as they stand in the file. UI thread only.
#include <string>

// ---- Status codes ---------------------------------------------------------------------------------

inline constexpr int kPipeSizeNotFound = 721173;
inline constexpr int kPipeSizeFileMissing = 721174;
inline constexpr int kBsiztypeFileMissing = 707043;
inline constexpr int kBsiztypeNotListed = 707042;
inline constexpr int kBsiztypeOutOfRange = 707045;
inline constexpr int kKsiztypeNoMaterialClass = 721424;
inline constexpr int kKsiztypeNotListed = 721421;
inline constexpr int kKsiztypeOutOfRange = 721425;
inline constexpr int kKsizchFileMissing = 721433;
inline constexpr int kHeadSizeTableBad = 72002;
inline constexpr int kInchFileMissing = 521990;
inline constexpr int kInchNotListed = 521991;

// Entries of a head size table.
inline constexpr int kHeadSizeEntries = 21;
// The longest word of a pipe size table header that is kept (bytes).
inline constexpr size_t kMaxPipeTableWord = 255;
// The longest inch name that is returned (bytes; callers' buffers hold at
// least this plus a terminator).
inline constexpr size_t kMaxInchName = 1023;

// ---- Readers --------------------------------------------------------------------------------------

// Insulation thickness of size x from table n: n in 1..9999 the table
// "udan%04d.tb" (rows "key thickness", "//" comment lines; the first row
// with x <= key or key 0 stops, else the last row counts; 0 without rows or
// file); n < 0 the fixed thickness -n; otherwise 0. Always 0.
int ReadInsulationThickness(int n, double x, double* thickness);
// The path of insulation table n: folder 11 for n above 8999, else folder
// 6, followed by "udan%04d.tb" (empty when the folder is not set). Always 0.
int GetUdanTablePath(int n, std::string* path);

// The row of nominal size x of a pipe size table. `name` is a file name or
// path; a name containing "upipe" is looked for first in folder 11 by its
// part from "upipe" on, then as given. The header row "%d %s %s" gives the
// table type and two words (each cut to kMaxPipeTableWord bytes); every row
// of 14 fields (ten sizes, an integer, three reals) fills sizes[10],
// *rowValue and group[2..4] (group[0] and group[1] are cleared) until the
// row whose first size is x. With selector 1 or 2 and x != 0 the sizes 1..8
// are shifted so that the size named by the nominal-0 row's first (1) or
// second (2) trailing real becomes size 1. 0; kPipeSizeNotFound (outputs
// hold the last row read); kPipeSizeFileMissing (outputs cleared).
int ReadPipeSizeTable(const char* name, double x, int* tableType, std::string* word1, std::string* word2,
                      double sizes[10], int* rowValue, double group[5], int selector);

// Size system (0..9) of part number `part` from "bsiztype.tb" (rows "%d %s
// %d"). 0; kBsiztypeFileMissing (file missing when the map is empty);
// kBsiztypeNotListed; kBsiztypeOutOfRange with the listed value. The size
// system is 0 unless a row gave it.
int ReadBsiztypeTable(int part, int* sizeSystem);
// Size system (0..9) of pipe material `material` from "ksiztype.tb".
// 0; kKsiztypeNoMaterialClass (material class bits, mode 3, of 0xF0FF all
// 0); kKsiztypeNotListed (also when the file is missing);
// kKsiztypeOutOfRange with the listed value. 0 unless a row gave it.
int ReadKsiztypeTable(int material, int* sizeSystem);
// Size x of size system i in size system j by "ksizch.tb" (rows of ten
// reals, -1 where a system has none, ascending). x itself when i == j,
// x == 0, i or j outside 0..9, or no row gives it. 0;
// kKsizchFileMissing (out 0).
int ReadKsizchTable(int i, double x, int j, double* out);
// The value of the first row of "space%03d_%03d.tb" (folder 11, rows
// "%lf %lf %lf": not used, size, value) whose size is exactly x; 0 when
// none or no file. Always 0.
int ReadSpaceTable(int a, int b, double x, double* out);
// The first row of "uksiz%03d.sz" with x <= its size: *size and *extra its
// columns 2 and 3; without such a row the values read last (0 and 0 when
// none); both x when the table is missing. Always 0.
int ReadSizeStepTable(int n, double x, double* size, double* extra);
// Head size table: "awatbl%d.tb" (define symbol "Pawahed") when keys[0]
// is exactly 1 on entry, else "sptable.tb" (folder 6). Up to 21 rows "%lf
// %lf" fill keys[i] and values[i] in turn; entries past the last line are
// unchanged. 0; kHeadSizeTableBad when the file is missing or the last line
// read does not give two reals.
int ReadHeadSizeTable(double keys[kHeadSizeEntries], double values[kHeadSizeEntries]);
// values[k] of the last k in 1..20 with keys[k] >= x; values[0] when none.
// Always 0.
int LookupHeadSizeTable(double x, const double keys[kHeadSizeEntries], const double values[kHeadSizeEntries],
                        double* value);
// The inch name of size x (exact) from "uinch.tb" (rows "%lf %s"), cut to
// kMaxInchName bytes. 0; kInchFileMissing (file missing when the map is
// empty); kInchNotListed (size not listed or its name empty). The text is
// empty on failure.
int ReadInchTable(double x, std::string* text);

// Empties the "bsiztype.tb", "ksiztype.tb" and "uinch.tb" maps (process
// reset).
void ResetSizeTableCaches();
