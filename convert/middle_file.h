#pragma once
// The middle file: the binary file in which the 2D application hands over a
// drawing (a header, the drawing information, global properties, sheet
// groups with sheets, figures with their items, a keyed index, line fonts
// and an optional companion file). The reader only finds records and hands
// out their data texts; the figure model (platform/figure_props.h) parses
// them.
//
// One middle file is open at a time (a process-wide reader). A position is
// a 64-bit file offset of a record; 0 means none. Text results are emptied
// first and stay empty on any failure. Closing the file deletes it and its
// companion file, unless debug mode is on or a file named by the path
// followed by ".$$$" exists (the companion file goes in any case).
#include <cstdint>
#include <string>

// Record types.
constexpr int kMiddleDrawingInfo = 0;
constexpr int kMiddleIndexEntry = 1;
constexpr int kMiddleSheetGroup = 2;
constexpr int kMiddleSheet = 3;
constexpr int kMiddleFigure = 4;
constexpr int kMiddlePrimitive = 5;
constexpr int kMiddleAttribute = 6;
constexpr int kMiddleLineFont = 7;
constexpr int kMiddleGlobalProperty = 8;
constexpr int kMiddleItemEnd = 9;
constexpr int kMiddleCompanion = 10;

// Opens the file (replacing, and so removing, any open one): the drawing
// identity (non-zero) on success, 0 on failure. A file that fails to open
// as a middle file is left on the disk.
int64_t MiddleFileOpen(const std::string& path);
bool MiddleFileGetDrawingText(int64_t handle, std::string* text);
int64_t MiddleFileFirstGlobalProperty(int64_t handle, int kind);
int64_t MiddleFileNextGlobalProperty(int64_t position);
bool MiddleFileGetGlobalPropertyText(int64_t position, std::string* text);
int64_t MiddleFileFirstSheetGroup(int64_t handle);
int64_t MiddleFileNextSheetGroup(int64_t position);
bool MiddleFileGetSheetGroupText(int64_t position, std::string* text);
int64_t MiddleFileFirstSheet(int64_t sheetGroup);
int64_t MiddleFileNextSheet(int64_t position);
bool MiddleFileGetSheetText(int64_t position, std::string* text);
int64_t MiddleFileFirstFigure(int64_t sheet);
int64_t MiddleFileNextFigure(int64_t position);
bool MiddleFileGetFigureText(int64_t position, std::string* text);
int64_t MiddleFileFirstItem(int64_t figure);
int64_t MiddleFileNextItem(int64_t position);
// The record's type when it is 4, 5, 6 or 9, otherwise -1 (text read for
// any type).
int MiddleFileGetItemText(int64_t position, std::string* text);
int64_t MiddleFileFirstLineFont(int64_t handle);
int64_t MiddleFileNextLineFont(int64_t position);
bool MiddleFileGetLineFontText(int64_t position, std::string* text);
bool MiddleFileGetTextByKey(int64_t handle, uint32_t key, std::string* text);
// Closes (and removes) the open file; false only for a null handle.
bool MiddleFileClose(int64_t handle);

// Closes any open file without removing it (process reset).
void ResetMiddleFileReader();
