#pragma once
// Symbol, mark and line-style tables of the CAD family.
//
// The solid builders look up the details of the symbols they draw with a
// part: the line style of a symbol line ("utansty.tp", folder 11), the
// renumbering of symbols ("kigouchg.kh"), the size and kind of a drawing
// mark ("Mark.tb" and define symbols), the per-standard replacement of
// a symbol file ("tablechg.kh"), special joint values ("tokusyu.kh"), valve
// symbol numbers ("ubenkigo.tb") and the names of buried parts
// ("buribzi.tb"); all but "utansty.tp" are in folder 6. Lines follow
// parts/table_files.h (cut to kMaxTableLine bytes, unparsable lines
// skipped); the ".kh" tables start with ten header lines.
//
// "buribzi.tb" is read once per process (at most kMaxBuribziRows rows) and
// kept until ResetSymbolTableCaches(); the other tables are read at every
// call. UI thread only.
#include <cstddef>
#include <cstdint>

// ---- Status codes
// ---------------------------------------------------------------------------------

inline constexpr int kUtanstyMissing = 720191;
inline constexpr int kUtanstyBadLine = 720192;
inline constexpr int kUtanstyNoLine = 720193;
inline constexpr int kKigouchgNotListed = 707232;
inline constexpr int kKigouchgMissing = 707233;
inline constexpr int kKhHeaderShort = 7072310;  // "kigouchg.kh", "tokusyu.kh"
inline constexpr int kMarkBadSymbol = 303263745;
inline constexpr int kTablechgNotFound = 707212;
inline constexpr int kTablechgMissing = 707213;
inline constexpr int kTablechgHeaderShort = 7072110;
inline constexpr int kTablechgGroupShort = 7072111;
inline constexpr int kTablechgBadRow = 7072112;
inline constexpr int kTablechgZeroFlag = 7072113;
inline constexpr int kTablechgPathTooLong = 7072114;  // replaced path does not fit
inline constexpr int kTokusyuNotListed = 707242;
inline constexpr int kTokusyuMissing = 707243;
inline constexpr int kUbenkigoMissing = 354648065;
inline constexpr int kUbenkigoBadColumn = 354648066;
inline constexpr int kUbenkigoNotListed = 354648067;
inline constexpr int kBuribziMissing = 275865601;
inline constexpr int kBuribziNotFound = 275865603;

// Names of "buribzi.tb" are cut to this many bytes; the cache keeps at most
// kMaxBuribziRows rows.
inline constexpr size_t kMaxBuribziName = 1023;
inline constexpr size_t kMaxBuribziRows = 200000;

// ---- Readers
// --------------------------------------------------------------------------------------

// The style code of line style n: line n (from 1) of "utansty.tp" (folder
// 11), "%d %s" = pen, line type. A non-zero numeric type v gives (pen << 8)
// | v, a type name MakeStyleCode(pen, name). 0; kUtanstyMissing (a failure
// message names the file); kUtanstyNoLine (n < 1 or no line n);
// kUtanstyBadLine. *code is 0 on failure.
int ReadUtanstyTable(int32_t n, int32_t* code);

// The new number of a symbol from "kigouchg.kh" (rows "%d %d" = old, new;
// the first row of a number counts). 0; kKigouchgNotListed,
// kKigouchgMissing, kKhHeaderShort with the number unchanged.
int ReadKigouchgTable(int32_t* symbol);

// The kind (0, 100 or 101) and size of drawing mark `symbol` from the
// define symbols "Kscale" (50), "Syuku%d%d" (50), "Ksiz%d%d%d" (4) and
// "Kkankaku" (40); symbol 0 asks for the mark spacing only. Joint marks
// (1000..1699, 4100..4499 and ductile-iron joint symbols) take their group
// from the section "図面記号" of "Mark.tb". 0; kMarkBadSymbol (kind and size
// 0) when the thousands digit (symbol / 1000) lies outside 0..8 or the
// hundreds digit outside 0..9 (negative numbers below -99).
int ReadMarkTable(int32_t symbol, int32_t* kind, double* size);

// Replaces the file name of a symbol file path by the one the current
// job standard number ("Khsiyoubangou") lists for it in "tablechg.kh". `path`
// holds a terminated text within `size` bytes. 0 (path replaced, or
// unchanged when the standard number is 0 or missing); kTablechgNotFound,
// kTablechgMissing, kTablechgHeaderShort, kTablechgGroupShort,
// kTablechgBadRow, kTablechgZeroFlag, kTablechgPathTooLong, each with the
// path unchanged.
int ReadTablechgTable(char* path, size_t size);

// What ReadTokusyuTable needs of a joint: the kind field of its joint type
// (the second jktype code) and the entity connected at each of its four
// ports (0 = none).
struct TokusyuJoint {
  int32_t kind;
  uint64_t portEntities[4];
};
// The special joint values of joint j: out = (j, v1, v2, v3, v4). With a
// job standard number above 0 and a joint of kind 2, v1..v4 come from the
// first row of "tokusyu.kh" whose first value is j, each 0 for a port
// without an entity; otherwise they stay 0. 0; kTokusyuNotListed,
// kTokusyuMissing, kKhHeaderShort (out = (j, 0, 0, 0, 0)).
int ReadTokusyuTable(int32_t joint, const TokusyuJoint& record, int32_t out[5]);

// Column c (0..9; 0 is the valve number) of the first row of valve v in
// "ubenkigo.tb" (ten integers a row). 0; kUbenkigoBadColumn,
// kUbenkigoMissing, kUbenkigoNotListed (out 0).
int ReadUbenkigoTable(int32_t valve, int column, int32_t* out);

// The name of buried part (k1, k2, k3, k4, k5) from "buribzi.tb" (rows
// "%d,%d,%d,%lg,%lg,%s"; enclosing double quotes removed; the first row of
// a key counts; keys compare exactly). The name is copied into `text`
// (`size` bytes, cut and terminated). 0; kBuribziMissing (first use, file
// missing); kBuribziNotFound (empty text) when the table is empty or the key
// absent.
int ReadBuribziTable(int32_t k1, int32_t k2, int32_t k3, double k4, double k5, char* text, size_t size);

// Forgets the cached "buribzi.tb" (process reset).
void ResetSymbolTableCaches();
