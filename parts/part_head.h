#pragma once
// The part-head table: part number -> part name, library number, class
// value and joint size-file number.
//
// The family's part-head tables are not loaded yet: the look-up answers
// from rows that their users (and tests) register, empty at start.
// ResetPartHeadTable() empties it (process reset). UI thread only.
#include <cstdint>
#include <string>

// Results of GetPartHead.
inline constexpr int kPartHeadNotFound = 721151;  // no row (or no table)
inline constexpr int kPartHeadBadClass = 721155;  // class value above 1001

// Looks up a part number. Every output given (each may be null) is cleared
// first; then with a row: `name` the part name (EUC-JP), `library` the part
// library number, `classValue` the part class value, `third` the joint
// size-file number, and 0. kPartHeadNotFound without a row;
// kPartHeadBadClass (outputs cleared) when the class value, read unsigned,
// is above 1001.
int GetPartHead(int32_t partNumber, std::string* name, int32_t* library, int32_t* classValue,
                int32_t* third);

// Registers (replaces) the row of a part number; the name in EUC-JP.
void SetPartHeadRow(int32_t partNumber, const char* name, int32_t library, int32_t classValue,
                    int32_t third);
// Empties the table; part of the process reset.
void ResetPartHeadTable();
