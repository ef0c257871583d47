#pragma once
// The material class check of the CAD family: the class bits of a material
// code (mode 3, the fourth integer of a `jktype`) or a part code (mode 0).
//
// Bits: 0xF000 round duct, 0xF00 rectangular duct, 0xFF00 any duct. The
// classes come from the family's material tables, which are not read here:
// the check answers from a table its users (and tests) register, empty at
// start, so a code whose class was never registered has no bits (0).
// The finer material predicates are the IsKanzai_* of
// platform/core_tables.h. UI thread only.

// The class bits of the duct materials.
inline constexpr int kMaterialClassRoundDuct = 0xF000;
inline constexpr int kMaterialClassRectDuct = 0x0F00;
inline constexpr int kMaterialClassDuct = kMaterialClassRoundDuct | kMaterialClassRectDuct;  // 0xFF00

// True when class bits (of CheckMaterial) mark a duct material of any shape.
constexpr bool IsDuctMaterialClass(int bits) { return (bits & kMaterialClassDuct) != 0; }

// The class bits of a material (mode 3) or part code (mode 0).
int CheckMaterial(int material, int mode);
// Registers the class bits of a code (replaces earlier bits).
void SetMaterialClass(int material, int mode, int bits);
// Empties the table; part of the process state reset.
void ResetMaterialClasses();
