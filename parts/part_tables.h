#pragma once
// Spec texts, part sets and parametric parts of the part tables.
//
// Spec text tables ("UpSpec000.tb" in folder 8, the user's
// "<root>\MySpec\UpSpec200.tb"): comma-separated rows; "1,<part number>"
// opens a part's block, each following "2,<text>" is one of its texts.
// Set and stand tables (folder 6): "Ubzi%03d.set" rows "%s %d" (part name,
// set number), "Ubzi%03d.dai" rows "%d %s" (set number, set name).
// Parametric tables ("Parametric.tb" in folder 11, "ParametricDef.tb" in
// folder 6, the user's "<root>\MyTable\ParametricUser.tb"): comma-separated
// rows, field 2 the parametric number, field 56 the part class number,
// field 57 the third value.
//
// The spec text cache and the parametric cache are filled on first use and
// kept for the process (a file that cannot be opened is tried again at the
// next call); ResetPartTableCaches() empties them. UI thread only.
#include <cstdint>

struct Index;

// Adds the spec texts of part `part` of library `library` (0 = standard) to
// the entity as `string` subrecords (EUC-JP). The standard table is read
// through the cache; a user library's table at every call (its first block
// of the part only).
void SetPartSpecTexts(int32_t library, int32_t part, Index* entity);
// Fills the spec text cache from the table on first use, then adds the
// part's texts (EUC-JP, each cut to 255 bytes) to the entity in order.
void ReadSpecTextsCached(int folder, const char* file, int32_t part, Index* entity);

// The `type` record of a part set: {group, base class, set number}. For
// class 99 or a class not in the part class table {0, 99, 0}; 10000 as the
// set number when the class has no ".set" table. Always 0.
int GetPartSetDai(int32_t partClass, const char* partName, int32_t type[3]);
// The `type` record of a parametric part: {group of the class, class,
// third value} from the user's table (flag != 0) or the installation's and
// the system's tables; class 150 when the number is in none. Always 1.
int GetParametricPart(int flag, int32_t parametric, int32_t type[3]);

// Empties the spec text and parametric caches and the part class table of
// GetParametricPart (process reset).
void ResetPartTableCaches();
