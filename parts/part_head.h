#pragma once
// The part head table: part head number -> part name, library number,
// class value and third value.
//
// Two tables: the system's "Ubzihed.tb" (folder 6) and the user's
// "<user part root>\MyTable\UbzihedUser.tb", used for the numbers that
// belong to the user area (IsUserAreaPart). Rows "%d %s %d %d %d": number,
// name (no blanks, EUC-JP), library number, class value, third value; the
// first row of a number wins. Each table is read on first use into a cache
// that lives for the process (an empty one is read again at the next call);
// ResetPartHeadTable() empties both. UI thread only.
#include <cstdint>
#include <string>

// Results of GetPartHead.
inline constexpr int kPartHeadNotFound = 721151;  // no row (or no table)
inline constexpr int kPartHeadBadClass = 721155;  // class value above 1001
// Result of FitTextToWidth for a width outside 2..1023.
inline constexpr int kFitTextBadWidth = 108021;

// Looks up a part head number. Every output given (each may be null) is
// cleared first; then with a row: `name` the part name (EUC-JP, at most 40
// columns), `library` the part library number, `classValue` the part class
// value, `third` the third value, and 0. kPartHeadNotFound without a row;
// kPartHeadBadClass (outputs cleared) when the class value, read unsigned,
// is above 1001.
int GetPartHead(int32_t partNumber, std::string* name, int32_t* library, int32_t* classValue, int32_t* third);

// Fits an EUC-JP text to `width` columns (a single-byte or half-width kana
// character is one column, any other character two): a wider text is cut
// at a character boundary (a two-column character that would cross the
// width is dropped); a narrower one gets `fill` once per missing column,
// after the text when `after` is non-zero, else in front of it. A text of
// several lines is as wide as its widest line. 0; kFitTextBadWidth (output
// untouched) for a width outside 2..1023.
int FitTextToWidth(int width, const char* source, const char* fill, int after, std::string* out);

// Seeds the system table's cache with a row (replacing one of the same
// number), as if the table held it; the name in EUC-JP. The table file is
// then not read until the cache is emptied.
void SetPartHeadRow(int32_t partNumber, const char* name, int32_t library, int32_t classValue, int32_t third);
// Empties both caches; part of the process reset.
void ResetPartHeadTable();
