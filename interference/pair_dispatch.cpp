/*
 * Turns a kind number and an untyped block into either a pair test or a flag lookup, each through
 * a switch over the kind. The pair entry looks up the first operand's row, runs it and reduces its
 * answer to two values, while the wire query reads the block directly and calls no row. Nothing
 * here checks that a kind matches its block, so a wrong kind makes the block be read as another
 * struct.
 */
#include "interference/pair_dispatch.h"

#include "store/dictionary.h"
#include "store/primitives.h"

PrimitivePairRow FindPrimitivePairRow(int32_t kind) {
  switch (kind) {
    case kKindPpoint:
      return InterferePpoint;
    case kKindPline:
      return InterferePline;
    case kKindPcircle:
      return InterferePcircle;
    case kKindParc:
      return InterfereParc;
    case kKindScircle:
      return InterfereScircle;
    case kKindSarc:
      return InterfereSarc;
    case kKindSrectangle:
      return InterfereSrectangle;
    case kKindSfan:
      return InterfereSfan;
    case kKindSpolygon:
      return InterfereSpolygon;
    case kKindSline2:
      return InterfereSline2;
    case kKindScircle2:
      return InterfereScircle2;
    case kKindSarc2:
      return InterfereSarc2;
    case kKindSrectangle2:
      return InterfereSrectangle2;
    case kKindSfan2:
      return InterfereSfan2;
    case kKindSpolygon2:
      return InterfereSpolygon2;
    case kKindSrectcircle:
      return InterfereSrectcircle;
    case kKindSpolyline:
      return InterfereSpolyline;
    case kKindSrectangle8:
      return InterfereSrectangle8;
    case kKindBrep:
      return InterfereBrep;
    default:
      return nullptr;  // `sball` among them: decided only as a second operand
  }
}

int InterferePrimitivePair(int32_t kindA, const void* a, int32_t kindB, const void* b, Point3d* contact,
                           const TessellationSettings& tessellation) {
  if (a == nullptr || b == nullptr) return kPairNullOperand;
  const PrimitivePairRow row = FindPrimitivePairRow(kindA);
  // The operands are not swapped here, so a pair with `sball` first ends as apart even when the
  // other kind's row could decide it; callers pass `sball` as b.
  if (row == nullptr) return kPairApart;
  // Row codes stop here: a -21 from InterferePline becomes -1, so an undecidable pair counts as
  // apart.
  return row(a, kindB, b, contact, tessellation) == kPairMeet ? kPairMeet : kPairApart;
}

bool IsWirePrimitive(int32_t kind, const void* prim) {
  if (prim == nullptr) return false;
  uint32_t flags = 0;
  switch (kind) {
    case kKindSarc:
      flags = static_cast<const SArc*>(prim)->sur;
      break;
    case kKindScircle:
    case kKindSrectangle:
    case kKindSfan:
    case kKindSpolygon:
    case kKindSline2:
    case kKindScircle2:
    case kKindSarc2:
    case kKindSpolygon2:
    case kKindSball:
    case kKindSrectcircle:
    case kKindSpolyline:
      // All of these begin with the common solid header.
      flags = static_cast<const SolidHeader*>(prim)->sur;
      break;
    case kKindSrectangle2:
    case kKindSrectangle8:
      // `srectangle8` is read through SRectangle2 as well, so both structs must keep `sur[0]` at
      // the same offset.
      flags = static_cast<const SRectangle2*>(prim)->sur[0];
      break;
    case kKindSfan2:
      flags = static_cast<const SFan2*>(prim)->sur[0];
      break;
    case kKindBrep:
      flags = static_cast<const Brep*>(prim)->sur;
      break;
    default:
      return false;
  }
  return (flags & kSurHidden) != 0;
}
