#pragma once
// File types of the external file that a drawing's import and export
// commands work on, by the file's extension.
#include <string_view>

class Database;

constexpr int kFileTypeNone = 0;
constexpr int kFileTypeDrawing = 1;  // "db"
constexpr int kFileTypeDwg = 4;
constexpr int kFileTypeDxf = 5;
constexpr int kFileType2DFamily = 15;  // "pvb", "pvn", "vmo"
constexpr int kFileTypeVrml = 16;      // "wrl"
constexpr int kFileTypeDwf = 17;

// The type of a path by the text after its last '.', compared without
// regard to ASCII case: "db" 1, "frm" 2, "rim" 3, "dwg" 4, "dxf" 5, "ceq" 6,
// "jwc" 7, "txt" 9, "csv" 10, "sfc" 11, "p21" 12, "ifc" 13, "jww" 14,
// "pvb"/"pvn"/"vmo" 15, "wrl" 16, "dwf" 17; 0 for anything else and for a
// path without '.'. The text after the dot is taken whole, folders
// included ("C:\v1.2\plan" gives "2\plan": 0).
int GetFileTypeFromPath(std::string_view path);

// The type of the drawing's external file (Database::File().ExternalFile()); 0
// for a null drawing.
int GetFileTypeFromExtension(const Database* db);
