#pragma once
// `vamo3d --interfere DRAWING [OUT]` and
// `vamo3d --interfere DRAWING --clearance A B`: the interference check of a
// stored drawing without windows.
//
// The drawing (plain or packed store file) is read into a drawing of its
// own with its tables; the interference-check command runs on it with the
// options given, by default every obstacle kind, sleeves, cable ways, 3D
// shapes and hangers on; joint parts, all duct branches, colouring after
// the check and the within-system check off; ball radius 100.
#include <cstdint>
#include <cstdio>

// Checks the whole drawing and prints one line per hit of the result list
// to `out` (UTF-8): the hit number, the two element names and the contact
// position; without hits one line that says so. With `copy` (a program path, may be null) the drawing with its
// interference record and balls is written there; an existing file is
// never overwritten and a failed write leaves no file. 0 on success, else 1
// after a message.
// `options` (may be null) replaces the default options.
struct KanshouSetting;
int RunInterferenceCheck(const char* drawing, const char* copy, FILE* out, const KanshouSetting* options = nullptr);

// Prints one line per hit of the current drawing's interference record that
// passes the list filter, as RunInterferenceCheck does (nothing when there
// are none); the number of lines.
int PrintInterferenceHits(FILE* out);

// The display filter of the drawing's 3D view, as a check in a window and
// the check of a stored drawing both take it: the drawing's layer flags
// (hidden, translucent), its mode-number flags and its transparency, and
// the sheets the 3D views show.
class Database;
struct KanshouViewFilter;
KanshouViewFilter DrawingViewFilter(Database& drawing);

// The default options of a check run from the command line (and of the
// check's bar in a window).
void GetDefaultInterferenceOptions(KanshouSetting* options);

// Switches the options named in `list` on or off: names separated by
// commas, out of "joint-parts", "all-duct-branches", "cable-ways",
// "shapes", "sleeves", "hangers", "architecture", "parts", "steel",
// "shape-obstacles", "colour", "within-system". False, with the options
// unchanged, when a name is unknown or the list is empty.
bool SetInterferenceOptions(const char* list, bool on, KanshouSetting* options);

// Measures how far element A must move up and down to clear element B
// (numbers as the store prints them, or decimal) and prints the message of
// the measurement to `out` (UTF-8). 0 when measured (also when the two do
// not interfere), 1 after a message for an unreadable drawing or an unknown
// element number.
int RunClearanceCheck(const char* drawing, const char* elementA, const char* elementB, FILE* out);
