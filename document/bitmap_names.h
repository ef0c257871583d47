#pragma once
// Which bitmap file names a drawing accepts.
//
// A bitmap entity's `filename` may come from a drawing file or a recovery
// journal ("BITMAP" lines), both of which may lie in a shared folder and
// be written by someone else. Such a name is only copied from or deleted
// when it is one of the names the program itself writes, and only in the
// folder that name belongs to:
//   - a saved drawing stores the image number alone, "%03d.bmp" (three or
//     more decimal digits and ".bmp");
//   - the image of a saved drawing lies beside it: the drawing's path
//     without its last three characters ("plan.db" -> "plan") followed by
//     the stored name ("plan000.bmp");
//   - working copies lie in the temporary folder (registry folder 3): a
//     journal name without its ".tmp" followed by "%03d.bmp" or
//     "%03d.bmptmp".
// Folders are compared after resolving links and "..": a name that leads
// anywhere else, or a link or folder in the name's place, is refused.
// The drawing file container and the recovery journal both use these
// checks; paths are program paths (CP932, '\' or '/').
#include <string>
#include <string_view>

// "%03d.bmp": at least three decimal digits, then ".bmp" (nothing else).
bool IsStoredBitmapName(std::string_view name);
// The image beside a drawing for a stored name; empty when the name is not
// a stored name or the drawing path is shorter than four characters.
std::string DrawingBitmapPath(std::string_view drawingPath, std::string_view storedName);
// `path` is an image of the drawing: its file name is the drawing's stem
// followed by a stored name, its folder resolves to the drawing's folder,
// and nothing but a regular file (or nothing yet) has that name.
bool IsDrawingBitmapPath(const char* path, const char* drawingPath);
// `path` is a working copy: a journal-made stem followed by "%03d.bmp" or
// "%03d.bmptmp", directly in the temporary folder (resolved), and nothing
// but a regular file (or nothing yet) has that name.
bool IsTempBitmapPath(const char* path);
// A bitmap copy may read `path`: an image of the drawing or a working copy.
bool IsBitmapSourcePath(const char* path, const char* drawingPath);
// Deletes `path` only when it is an image of the drawing or a working copy
// and a regular file; true when it was deleted.
bool RemoveBitmapFile(const char* path, const char* drawingPath);
