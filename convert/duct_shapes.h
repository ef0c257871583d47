#pragma once
// Duct type codes that the conversion writes into a part's `duct` record.
// The converter's special duct shapes are ConveyanceConverter operations
// (convert/conveyance_converter.h); the point and record routines they share are
// free functions of convert/subrecord_points.h and convert/duct_records.h.
//
// The family's duct type code is opaque here: the look-ups of
// handover/core_tables.h answer from registered codes, and MakeDuctType
// there builds and registers one. UI thread only.
#include "handover/core_tables.h"

// Joint type, fitting kind (1..18) and sub type of the duct types the
// special duct shapes write.
inline constexpr int kDuctKindHopper = 3;
inline constexpr int kDuctKindSDuct = 8;
inline constexpr int kDuctKindElbow = 10;
inline constexpr int kDuctKindHagoita = 13;
inline constexpr int kDuctSubTypeSplitElbow = 2561;
