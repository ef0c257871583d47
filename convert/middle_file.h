#pragma once
// The middle file: the binary file in which the 2D application hands over a
// drawing (a header, the drawing information, global properties, sheet
// groups with sheets, figures with their items, a keyed index, line fonts
// and an optional companion file). The reader only finds records and hands
// out their data texts; the figure model (handover/figure_props.h) parses
// them.
//
// One middle file is open at a time (a process-wide reader). A position is
// a 64-bit file offset of a record; 0 means none. Text results are emptied
// first and stay empty on any failure. Closing the file never deletes it:
// the 2D application hands the file over to be consumed, but only once the
// drawing made from it is safe (see the read handover below).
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

// Opens the file (closing any open one): the drawing identity (non-zero) on
// success, 0 on failure, also for a file cut short (a section the header
// names lies past its end, or a line font's text does). No file is ever
// deleted here.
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
// The record's type when it is 4, 5, 6 or 9, otherwise kMiddleNoItem (text
// read for any type; nothing read without an open file or a record there).
constexpr int kMiddleNoItem = -1;
int MiddleFileGetItemText(int64_t position, std::string* text);
int64_t MiddleFileFirstLineFont(int64_t handle);
int64_t MiddleFileNextLineFont(int64_t position);
bool MiddleFileGetLineFontText(int64_t position, std::string* text);
bool MiddleFileGetTextByKey(int64_t handle, uint32_t key, std::string* text);
// Closes the open file (it stays on the disk); false only for a null handle.
bool MiddleFileClose(int64_t handle);

// Whether `name` is a bare file name: not empty, not "." or "..", and
// without '/', '\' or ':' (CP932 trail bytes are no separators). The
// names a start-up file or a middle file give for files of the handover
// folder must be such names, so that they cannot reach a file elsewhere.
bool IsBareFileName(const std::string& name);

// The read handover: the files a read request hands over to be consumed.
// They are deleted only once the drawing made from them is safe (written
// whole, or kept by its document), never after a failed or cancelled read.
// One handover is remembered per process; remembering a new one forgets the
// previous one (its files stay).
//
// Remembers the handover of the open file `handle`: the middle file itself
// unless debug mode is on or a file named by its path followed by ".$$$"
// exists, its companion file (a bare name of the same folder, checked when
// the file opened), and `deleteList` (may be empty: the delete list of a
// replacing read). False, with nothing remembered, when `handle` is not the
// open file.
bool RememberReadHandover(int64_t handle, const std::string& deleteList);
// Whether a handover is remembered.
bool HasReadHandover();
// Deletes the remembered files and forgets them: the middle file (unless
// debug mode is on or its marker exists by now), the companion file, and the
// delete list only when it lies in the program's temporary folder
// (RemoveTempFile).
void ConsumeReadHandover();
// Forgets the remembered files without deleting anything.
void ForgetReadHandover();

// Closes any open file and forgets the handover, deleting nothing (process
// reset).
void ResetMiddleFileReader();
