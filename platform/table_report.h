#pragma once
// The table files the program ships with: the report of one that cannot be
// read, and the reader of the comma-row tables of our own format.
//
// A table the shipped set must hold (material, part class, service and
// conveyance tables, the service combinations) that cannot be opened
// leaves every look-up of it empty: pipes and ducts then stay 2D, and the
// user would not know why. Its reader therefore calls ReportMissingTable,
// which warns once per file name per process and keeps the name so that a
// summary can list it. Tables that are optional by design (the user's own
// tables, size tables asked for by a number that may not exist) do not
// report. UI thread only.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// Warns (caption "Tables") that the table file `name` could not be read
// from `folder` (the folder string, CP932; empty when the folder is not
// set), naming both; the first call for a name shows the warning and adds
// the name to MissingTables(), later calls for it do nothing.
void ReportMissingTable(const char* name, const std::string& folder);
// The names reported since start or the last reset, in the order reported.
const std::vector<std::string>& MissingTables();
// Empties the list, so that names are reported again (process reset).
void ResetTableReport();

// ---- Comma-row table files ------------------------------------------------------------------------
//
// CP932 text, one row per line (LF or CR LF); a line is cut to
// kMaxTableRowLine bytes; an empty line or one whose first non-blank byte
// is "'" is a comment; a row is comma-separated fields without quoting,
// each trimmed of blanks and tabs; at most kMaxTableFileRows rows of a file
// are looked at.

inline constexpr size_t kMaxTableRowLine = 8192;
inline constexpr size_t kMaxTableFileRows = 200000;
inline constexpr size_t kMaxTableRowText = 255;

// What a row handler made of a row.
enum class TableRowResult { Added, Repeated, Bad };
// Handles the fields of one row.
using TableRowHandler = TableRowResult (*)(void* context, const std::vector<std::string>& fields);

// What one read of a table file found.
struct TableRowCounts {
  bool opened = false;  // the file was read
  size_t rows = 0;      // rows handed to the handler
  size_t added = 0;     // rows that added a unit
  size_t bad = 0;       // rows skipped because a field did not read
};

// The settings folder of the system tables, the one most tables lie in.
inline constexpr int kFolderSystemTables = 6;

// Reads the table file `name` of settings folder `folder` row by row; a
// file that cannot be opened (folder not set, no such file, unreadable) is
// reported with ReportMissingTable and gives counts with opened false.
TableRowCounts ReadTableRows(int folder, const char* name, TableRowHandler handler, void* context);
// The same for tables whose rows are not comma rows: the handler gets each
// row's whole line (blanks before it included), cut at 8192 bytes.
using TableLineHandler = TableRowResult (*)(void* context, const std::string& line);
TableRowCounts ReadTableLines(int folder, const char* name, TableLineHandler handler, void* context);

// Field readers of the rows. A decimal integer of int32 range (a leading
// '-' allowed, nothing else).
bool ReadTableInt(const std::string& text, int32_t* value);
// Bits: "0x" and one to eight hex digits, or a decimal integer.
bool ReadTableBits(const std::string& text, int* bits);
// A finite decimal number (C locale).
bool ReadTableNumber(const std::string& text, double* value);
// The text cut to kMaxTableRowText bytes without splitting a double-byte
// character.
std::string CutTableText(const std::string& text);
