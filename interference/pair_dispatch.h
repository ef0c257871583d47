#pragma once
// Whether two geometric primitives (store subrecords, store/primitives.h)
// touch or overlap.
//
// `InterferePrimitivePair` is the one entry: it picks the row function of
// the first operand's kind and returns 0 (meet) or -1 (apart). Each row
// decides the pairs it owns with a test of its own or a kernel pair
// intersection (interference/*_tests.h, facet_kernel.h), and passes every
// other pair on to the row of the second kind with the operands swapped:
// `Row(b, kindA, a, contact, tessellation)`. The matrix of who decides what is built so
// that a passed pair is always decided by the row receiving it; nothing is
// passed back.
//
// Row contract (every row below):
//   a        the row's own primitive, read only: the block of the row's kind
//            (`PPoint` for InterferePpoint, `SCircle2` for InterfereScircle2,
//            `Brep` for InterfereBrep ...).
//   kindB    the second operand's subrecord kind (kKind... of
//            store/dictionary.h).
//   b        the second operand's block, read only.
//   contact  three doubles owned by the caller, never null. Only the kernel
//            pair intersections and facet tests write it (with a point where
//            the bodies touch); every other test leaves it as it was, so a
//            caller that wants a position presets it.
//   tessellation  how curved solids and paths are divided into the facets
//            the tests sample (the check's settings, CheckTessellation).
//   result   kPairMeet (0) when the primitives meet; any other value means
//            apart or not decidable (interference/results.h). A row answers
//            kPairNullOperand (-1) when either primitive is null
//            (InterferePline: -123) and kPairKindNotHandled (-2) for a second
//            kind it does not handle (InterferePline: -21); other codes are
//            the row's own and nobody outside the rows tells them apart.
//
// Lengths compare with 0.001 inclusive (touching meets); arc and fan angles
// are stored in degrees and turned into radians with the kernel's pi.
//
// Not re-entrant: the kernel tests the rows call share the process-wide work
// meshes and abort indicator. No state survives a call.
#include <cstdint>

#include "geometry/tessellation_settings.h"
#include "geometry/vector.h"
#include "interference/results.h"

// The common shape of all row functions.
using PrimitivePairRow = int (*)(const void* a, int32_t kindB, const void* b, Point3d* contact,
                                 const TessellationSettings& tessellation);

// 0 when primitive a (of kindA) and primitive b (of kindB) meet, -1 when
// they are apart, when either is null, or when kindA has no row (every kind
// other than 122-125, 140-150, 153, 154, 157 and 184; `sball` 151 is
// handled only as the second operand). `contact` as in the row contract.
[[nodiscard]] int InterferePrimitivePair(int32_t kindA, const void* a, int32_t kindB, const void* b, Point3d* contact,
                                         const TessellationSettings& tessellation);

// The row of a first-operand kind, or null for a kind without a row.
PrimitivePairRow FindPrimitivePairRow(int32_t kind);

// True when the primitive's wire flag (bit 31 of its flags word: `sur` of
// the header, `sur[0]` of `srectangle2` and `srectangle8`) is set: a flat
// primitive then meets only along its boundary. False for null, for kinds
// without a flags word (points, curves) and for unknown kinds.
bool IsWirePrimitive(int32_t kind, const void* prim);

// ---------------------------------------------------------------------------
// Rows, one per first-operand kind (the row's own block in brackets).

[[nodiscard]] int InterferePpoint(const void* a, int32_t kindB, const void* b, Point3d* contact,
                                  const TessellationSettings& tessellation);  // 122 PPoint
[[nodiscard]] int InterferePline(const void* a, int32_t kindB, const void* b, Point3d* contact,
                                 const TessellationSettings& tessellation);  // 123 PLine
[[nodiscard]] int InterferePcircle(const void* a, int32_t kindB, const void* b, Point3d* contact,
                                   const TessellationSettings& tessellation);  // 124 PCircle
[[nodiscard]] int InterfereParc(const void* a, int32_t kindB, const void* b, Point3d* contact,
                                const TessellationSettings& tessellation);  // 125 PArc
[[nodiscard]] int InterfereScircle(const void* a, int32_t kindB, const void* b, Point3d* contact,
                                   const TessellationSettings& tessellation);  // 140 SCircle
[[nodiscard]] int InterfereSarc(const void* a, int32_t kindB, const void* b, Point3d* contact,
                                const TessellationSettings& tessellation);  // 141 SArc
[[nodiscard]] int InterfereSrectangle(const void* a, int32_t kindB, const void* b, Point3d* contact,
                                      const TessellationSettings& tessellation);  // 142 SRectangle
[[nodiscard]] int InterfereSfan(const void* a, int32_t kindB, const void* b, Point3d* contact,
                                const TessellationSettings& tessellation);  // 143 SFan
[[nodiscard]] int InterfereSpolygon(const void* a, int32_t kindB, const void* b, Point3d* contact,
                                    const TessellationSettings& tessellation);  // 144 SPolygon
[[nodiscard]] int InterfereSline2(const void* a, int32_t kindB, const void* b, Point3d* contact,
                                  const TessellationSettings& tessellation);  // 145 SLine2
[[nodiscard]] int InterfereScircle2(const void* a, int32_t kindB, const void* b, Point3d* contact,
                                    const TessellationSettings& tessellation);  // 146 SCircle2
[[nodiscard]] int InterfereSarc2(const void* a, int32_t kindB, const void* b, Point3d* contact,
                                 const TessellationSettings& tessellation);  // 147 SArc2
[[nodiscard]] int InterfereSrectangle2(const void* a, int32_t kindB, const void* b, Point3d* contact,
                                       const TessellationSettings& tessellation);  // 148 SRectangle2
[[nodiscard]] int InterfereSfan2(const void* a, int32_t kindB, const void* b, Point3d* contact,
                                 const TessellationSettings& tessellation);  // 149 SFan2
[[nodiscard]] int InterfereSpolygon2(const void* a, int32_t kindB, const void* b, Point3d* contact,
                                     const TessellationSettings& tessellation);  // 150 SPolygon2
[[nodiscard]] int InterfereSrectcircle(const void* a, int32_t kindB, const void* b, Point3d* contact,
                                       const TessellationSettings& tessellation);  // 153 SRectCircle
[[nodiscard]] int InterfereSpolyline(const void* a, int32_t kindB, const void* b, Point3d* contact,
                                     const TessellationSettings& tessellation);  // 154 SPolyline
[[nodiscard]] int InterfereSrectangle8(const void* a, int32_t kindB, const void* b, Point3d* contact,
                                       const TessellationSettings& tessellation);  // 157 SRectangle8
[[nodiscard]] int InterfereBrep(const void* a, int32_t kindB, const void* b, Point3d* contact,
                                const TessellationSettings& tessellation);  // 184 Brep
