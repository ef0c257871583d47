#pragma once
// Standard parts of equipment figures: the helpers behind the converter's
// stored, electrical and mapped standard parts (convert/standard_parts.cpp).
// UI thread only.
#include <cstdint>
#include <string>

#include "handover/figure_props.h"

class Database;
struct Index;

// What the electrical conversion hands over for an electrical equipment
// figure built as a stored standard part: its placement frame (p0 origin,
// p1/p2/p3 the ends of X/Y/Z, 128 units long at scale 1), the normalised
// code under which its part is stored, and its colour (RGB; -1 asks for
// the converter's default electrical colour).
struct ElectricStandardPart {
  FPointArray frame;
  std::string normalizedCode;
  int64_t color = -1;
};

// A library part: the part of head number `partNumber` named `partName`
// (Shift-JIS) in its variant, as a 3D part (class 59) on the layer, with
// the part's connection ports in front of it. Null when the part cannot be
// made (ports that cannot be made are left out).
Index* CreateLibraryPart(int partNumber, const std::string& partName, int layer, int variant);

// Colour > 0: every entity of the chain gets `color` (94) = colour,
// replacing an existing one. Otherwise nothing. False when an entity
// could not take the colour (out of memory; the entities after it are
// left as they were).
[[nodiscard]] bool PaintChainColor(int color, Index* chain);

// Keeps the standard part's triangles in the drawing's part store under
// the name (Database::FindPartText finds them afterwards), replacing an
// entry of that name. False for a null database, an empty name or when
// memory runs out.
bool SetPartText(Database* db, const std::string& name, const StandardPartAttribute& part);
