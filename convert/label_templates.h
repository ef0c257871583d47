#pragma once
// Label templates of routes: texts with placeholders between percent signs
// ("%サイズ(自動)%", "%高さ(1)%", ...) filled for one route entity (class
// 91): its size in the format set for its material class, the service
// abbreviation or name, the material name, the height of its axis, top or
// bottom, its slope and the length of the labelled run.
//
// Stateless: every call reads its settings, tables and records again.
// Texts are Shift-JIS. UI thread only (the store is not re-entrant).
#include <cstdint>
#include <string>

class Database;
struct Index;

// Fills `templ` for `route` with the axis height `z` (the height of the
// middle of the route's label line). 0 when the text was built; the store
// status of a missing `pline`, `jktype` or `zflag` or of a failing look-up;
// -1 whenever the text is empty at the end.
int FormatLabelTemplate(Database* db, Index* route, double z, const char* templ, std::string* out);

// Half the route's vertical size around `z`: *centre = z, *bottom and *top
// below and above. 0, or the store status of a missing `pline` or `jktype`;
// the three values are always set.
int GetRouteHalfSize(Database* db, Index* route, double z, double* centre, double* bottom, double* top);

// The smallest standard length of the material's FLX table that is greater
// than `length` (or `length` itself when none is). 1 when the material names
// an FLX table whose file could be read (*out set), else 0.
int GetFlexStandardLength(int32_t material, double length, double* out);

// The full path of the FLX table file the material names; empty when none.
std::string GetFlexTableFile(int32_t material);
