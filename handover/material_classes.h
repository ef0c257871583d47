#pragma once
// The material class check of the CAD family: the class bits of a material
// code (mode 3, the fourth integer of a `jktype`) or a part code (mode 0,
// the first integer of a `jktype`).
//
// Bits: 0xF000 round duct, 0xF00 rectangular duct, 0xFF00 any duct. The
// check answers first from what its users (and tests) registered, then
// from the table files, read once per process on the first look-up (and
// again after the reset): the classes of materials from the classBits
// column of "Kanzai.tb" (handover/core_tables.h), those of part codes from
// "BuzaiClass.tb" (system table folder 6): comma rows partCode,classBits
// (an integer, then "0x" and up to eight hex digits or a decimal integer;
// the rules of platform/table_report.h; the first row of a code counts). A
// code that neither names has no bits (0). The finer material predicates
// are the IsKanzai_* of handover/core_tables.h. UI thread only.
#include <cstddef>

struct TableRowCounts;

inline constexpr char kBuzaiClassTableFile[] = "BuzaiClass.tb";

// The class bits of the duct materials.
inline constexpr int kMaterialClassRoundDuct = 0xF000;
inline constexpr int kMaterialClassRectDuct = 0x0F00;
inline constexpr int kMaterialClassDuct = kMaterialClassRoundDuct | kMaterialClassRectDuct;  // 0xFF00

// True when class bits (of CheckMaterial) mark a duct material of any shape.
constexpr bool IsDuctMaterialClass(int bits) { return (bits & kMaterialClassDuct) != 0; }

// The class bits of a material (mode 3) or part code (mode 0).
int CheckMaterial(int material, int mode);
// Registers the class bits of a code (replaces earlier bits and what the
// files say).
void SetMaterialClass(int material, int mode, int bits);
// Reads "BuzaiClass.tb" unless it was read since start or the last reset;
// the counts of that read.
const TableRowCounts& LoadBuzaiClassTable();
// Empties the registered classes and forgets "BuzaiClass.tb"; part of the
// process state reset.
void ResetMaterialClasses();
