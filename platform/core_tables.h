#pragma once
// Look-ups of the CAD family's material, duct-type and service tables.
//
// The family's table files have formats not known here and are not read:
// each look-up answers from a table that its users (and tests) register,
// empty at start, so that an unregistered code answers false, 0 or no
// name. ResetCoreTables() empties them all (process reset).
//
// Material codes are the codes held in the fourth integer of a `jktype`
// (30) record; service numbers the seventh integer of the first `zflag`
// (11). UI thread only.
#include <cstdint>
#include <string>

// ---- Material predicates. The optional second argument (the family's
// usage argument, callers pass 0) does not change the answer.

// Flexible duct or round pipe.
bool IsKanzai_FlexOrEnkan(int material, int usage = 0);
// Refrigerant pipe (a pair of pipes; sizes read as "%g(%g)").
bool IsKanzai_Haikan_Reibaikan(int material, int usage = 0);
// Round (spiral) duct.
bool IsKanzai_Duct_Maru_Enkei(int material, int usage = 0);

// Bits of the material register; one material may have several.
inline constexpr unsigned kKanzaiFlexOrEnkan = 0x1;
inline constexpr unsigned kKanzaiHaikanReibaikan = 0x2;
inline constexpr unsigned kKanzaiDuctMaruEnkei = 0x4;
// Registers the predicates that hold for a material (replaces earlier
// bits; 0 removes the material).
void SetKanzaiFlags(int material, unsigned flags);

// ---- Services.

// True when the service number is a duct (air) service.
bool IsDuctYoutoNumber(int service);
// Registers (or with false removes) a duct service.
void SetDuctYoutoNumber(int service, bool duct);

// ---- Duct types.

// The fitting kind (1..18) of a duct type code; 0 for an unregistered code.
int GetDuctType_Kind(int ductType);
// Registers the kind of a duct type code (0 removes it).
void SetDuctTypeKind(int ductType, int kind);

// ---- The service table.

// The family's service table as its users see it: Initialize, then look up
// names by service number. Names are Shift-JIS (CP932) texts.
class YoutoTable {
 public:
  // Loads the table of the given selector (callers pass 0); 1 when it holds
  // any service, else 0. The look-ups below answer from the registered
  // services whether or not it was called.
  int Initialize(int selector);
  // True with the service's name; false (name untouched) for an unknown
  // number or a null output.
  bool GetName(int service, std::string* name) const;
};
// Registers the name of a service number (CP932; an empty name removes it).
void SetYoutoName(int service, const char* name);

// Empties every table above; part of the process reset.
void ResetCoreTables();

// ---- Joint symbols.

// True when the symbol number is one of the core library's ductile-iron
// joint symbols.
bool IsDakutairuTugiteKigouNumber(int symbol);
// Registers (or with false removes) a ductile-iron joint symbol number.
void SetDakutairuTugiteKigouNumber(int symbol, bool holds);

// ---- Further material predicates (registered with SetKanzaiFlags, like
// the ones above; the usage argument does not change the answer).

inline constexpr unsigned kKanzaiDuctFlexGroup = 0x100;   // flexible duct group
inline constexpr unsigned kKanzaiHaikanEnkan = 0x200;     // lead pipe
inline constexpr unsigned kKanzaiHaikanPorikan = 0x400;   // poly pipe
inline constexpr unsigned kKanzaiDuctMaruSp = 0x800;      // special round duct
bool IsKanzai_Duct_FlexGroup(int material, int usage = 0);
bool IsKanzai_Haikan_Enkan(int material, int usage = 0);
bool IsKanzai_Haikan_Porikan(int material, int usage = 0);
bool IsKanzai_Duct_Maru_Sp(int material, int usage = 0);

// True when a joint file name names a bend ("bendo").
bool IsJointFileName_Bendo(const char* fileName);

// Round flexible ducts: the flexible round duct and the fixed-length
// flexible round duct (registered with SetKanzaiFlags).
inline constexpr unsigned kKanzaiDuctMaruFlex = 0x10000;
inline constexpr unsigned kKanzaiDuctMaruTeijyakuFlex = 0x20000;
bool IsKanzai_Duct_Maru_Flex(int material, int usage = 0);
bool IsKanzai_Duct_Maru_TeijyakuFlex(int material, int usage = 0);

// Rectangular and round ducts (registered with SetKanzaiFlags).
inline constexpr unsigned kKanzaiDuctKaku = 0x40000;
inline constexpr unsigned kKanzaiDuctMaru = 0x80000;
bool IsKanzai_Duct_Kaku(int material, int usage = 0);
bool IsKanzai_Duct_Maru(int material, int usage = 0);

// ---- Further duct type decoders.

// Box kinds: fitting kinds 14 (box) and 18 (chamber).
bool IsDuctBuzaiType_Kind_Box(int ductType);
// The sub type / joint type of a duct type code; 0 for an unregistered
// code. Registering 0 removes it.
int GetDuctType_SubType(int ductType);
int GetDuctType_JointType(int ductType);
void SetDuctTypeSubType(int ductType, int subType);
void SetDuctTypeJointType(int ductType, int jointType);

// Builds a duct type code from its three parts, (joint type << 24) |
// (kind << 16) | sub type (sub type 0..0xffff, kind 0..0xff), and registers
// the parts so that GetDuctType_Kind, GetDuctType_SubType and
// GetDuctType_JointType read them back.
int MakeDuctType(int jointType, int kind, int subType);

// ---- Figure forms.

// True for a figure drawn in single-line form: the drawing style code (the
// third integer of a `jktype`) is not 0.
bool IsTansen(int drawingStyle);
