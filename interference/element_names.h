#pragma once
// The names under which the interference check lists its elements.
//
// A list name tells the user what an element is: its service, the sort
// name of the 2D element it came from, its layer, its name and its size,
// joined by JoinElementName with "," (English mode) or "，" (Japanese
// mode):
//   service, sort name [, layer part] , name part [, size part]
// The layer part is left out when it is empty or the element's layer group
// is a gas group; the size part when it is empty. The name part is always
// there (an empty service word makes the name begin with the separator).
//
// All texts are Shift-JIS (CP932); names read from entities (EUC-JP) are
// converted first. The command gives the drawing (its Database; the current
// drawing when the command is null) and the owner caches of the pair loops.
//
// UI thread only.
#include <cstdint>
#include <string>

#include "convert/gas_layer_group.h"

class Database;
class UCmd_T_Kanshou;
struct Index;

// The list name of the element with that number, built by its class:
//   58 surface NameSurface, 59 3D part NameByNameParts (without layer),
//   63 building frame NameBuildingFrame, 69 steel NameSteel, 75 pipe
//   NamePipe, 76 duct NameDuct, any other NameByLayer.
// False (and `out` emptied) when the number is not found or the entity has
// no class.
bool GetElementName(UCmd_T_Kanshou* command, uint64_t number, std::string* out);

// Joins the five parts of a list name (see above) into `out`.
void JoinElementName(UCmd_T_Kanshou* command, const Index* entity, const std::string& layerPart,
                     const std::string& namePart, const std::string& sizePart, std::string* out);

// The service word of the element's layer group: the first of the keys
// "HVAC"/"空調", "Plumbing"/"衛生", "Electric"/"電気" (also for
// "Conduit Pipe"/"電気パイプ"), "Architecture"/"建築", "Gas"/"ガス",
// "Base"/"基本" that the group name contains, compared without regard to
// case; `out` untouched when the layer has no group name or no key matches.
void GetServiceWord(UCmd_T_Kanshou* command, const Index* entity, std::string* out);

// The sort name of the 2D element the element came from (the first text of
// its sort record); `out` untouched when there is none. The key entity is
// a surface's part head, a 3D part's group neighbour (second link, else
// first), else the element itself; without a link of the key the element's
// first `ino` (139) is tried.
void GetSortName(UCmd_T_Kanshou* command, const Index* entity, std::string* out);

// IsGasLayerGroup and IsGasLayerGroupOfLayer: convert/gas_layer_group.h.

// The list names of single classes (see GetElementName). `out` receives
// the whole list name.
void NameByLayer(UCmd_T_Kanshou* command, const Index* entity, std::string* out);
void NameByNameParts(UCmd_T_Kanshou* command, const Index* entity, std::string* out, bool withLayer);
void NamePipe(UCmd_T_Kanshou* command, const Index* entity, std::string* out);
void NameDuct(UCmd_T_Kanshou* command, const Index* entity, std::string* out);
void NameSurface(UCmd_T_Kanshou* command, const Index* entity, std::string* out);
void NameSteel(UCmd_T_Kanshou* command, const Index* entity, std::string* out);
void NameBuildingFrame(UCmd_T_Kanshou* command, const Index* entity, std::string* out);

// The part name of a part number from the part table, in Shift-JIS: true
// with it (an empty text for -1); false (`out` emptied) when the table has
// no such part.
bool GetPartTableName(UCmd_T_Kanshou* command, int32_t partNumber, std::string* out);
