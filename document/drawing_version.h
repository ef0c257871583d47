#pragma once
// The version stamp of a drawing and the conversion of drawings stored by
// older versions of the program (Database::CheckDrawingVersion and the
// conversion phases are members of Database, document/database.h).
//
// The stamp is the pair of `version` subrecords of the drawing's `system`
// entity: the version that last stored it, (major << 24) | (minor << 16) |
// (build << 8) | revision (the oldest drawings hold small numbers such as
// 600), and the format flag, 0 or 1. A larger flag cannot be read. Opening
// rewrites the stamp with the running version (GetAppVersionEX) and flag 1.
//
// UI thread only.
#include <cstdint>

#include "store/status.h"

struct Index;

// Stored versions that decide which conversion steps a drawing needs
// (compared unsigned). 0: no stamp, the full conversion.
constexpr uint32_t kVersionNoStamp = 0;
constexpr uint32_t kVersionEarlyStamps = 1537;        // stamps 600 .. 1537 of the first releases
constexpr uint32_t kVersionTypeMasks = 0x6030000;     // below: per-variant display masks copied
constexpr uint32_t kVersionAutoData = 0x6040000;      // below: route and branch links repaired
constexpr uint32_t kVersionSectionMarks = 0x7000000;  // below: section marks completed
// Only major and minor decide whether a drawing is newer than the program.
constexpr uint32_t kVersionMajorMinorMask = 0xFFFF0000u;

// Open statuses (File().Status() of the drawing) the check sets; 8 (cancelled) is
// kDrawingStatusCancelled of document/drawing_file.h.
constexpr int32_t kDrawingStatusUnknownVersion = 17;  // the format flag is above 1
constexpr int32_t kDrawingStatusConvertError = 18;    // a conversion phase or its window failed

// The line type older drawings used for what is now line type 33.
constexpr uint16_t kOldLineType = 7;
constexpr uint16_t kNewLineType = 33;

// A drawing this program makes (not one it reads): the current store's
// system entity (class 1, mode 0, mode number 0), made and committed when
// the store has none, gets the running version and format flag 1, so that
// the drawing is neither converted nor warned about when it is opened
// again. True when the stamp was written.
bool StampDrawingVersion();

// In every `steel` entity of the chain (null: the current store's), the
// flag byte of each `srectangle2` and of the first `scircle2` is copied
// into their two end sections. Returns 1.
int SyncSteelSectionFlags(Index* chain);

// Line type 7 becomes 33 in every primitive of the entity, the entities
// of nested child chains included. A null entity is ignored.
void ConvertEntityLineTypes(Index* entity);
// The same for the data of one subrecord of the kind (the kind's full
// block, as the store keeps it). Kinds without line types are left alone.
void ConvertPrimitiveLineType(int32_t kind, void* data);

// Copies of every live entity of the class in the current store, as a new
// chain in store order (*out null when there are none). On failure *out
// is null and nothing leaks.
DbStatus CloneEntitiesOfClass(int32_t classNo, Index** out);
