#pragma once
// What kind of pipe joint a joint is and how large its ends are: the branch
// kind from the routes that meet at it, the joint's file word (from the
// branch-kind table "uben%03d.tb" or the type-change list), and the port
// line sizes and lengths from the joint size file "%sj%03d%s.sz" of the
// part's size series. All routines work on one filled JointWorkRecord
// (parts/material_classes.h). UI thread only.
#include <cstdint>

struct JointWorkRecord;

// Statuses.
inline constexpr int kUbenNoRow = 251151;            // no row with that number
inline constexpr int kUbenUnreadable = 251152;       // "uben%03d.tb" cannot be opened
inline constexpr int kJointSizeFirstLine = 255001;   // the size file's first line is no integer
inline constexpr int kJointSizeNoRow = 255002;       // no size row matches
inline constexpr int kJointSizeUnreadable = 255003;  // the size file cannot be opened
inline constexpr int kTypeChangeListEmpty = 0x42108001;

// Sets `branchKind` (1..19) from the connected ports and their angles (the
// define symbol "JointGosa", 1..5, else 2, is the angle tolerance). A
// changed kind may re-read the joint's uben row or clear its word, row and
// series. Always 0.
int DetermineJointBranchKind(JointWorkRecord* record);

// The file word of a joint without a row number: "bendo", "reibai" or
// "non" for refrigerant pipes, else the token of the type-change entry of
// the joint's part number at the position of its branch kind. 0; -1 when
// the part number has no entry; kTypeChangeListEmpty.
int SelectJointFileWord(JointWorkRecord* record);

// The row `rowNumber` of "uben%03d.tb" (the branch kind): its word (at most
// 10 characters) and part number, both cleared first. 0, kUbenNoRow,
// kUbenUnreadable.
int LookupUbenRow(int branchKind, int rowNumber, char word[11], int32_t* partNumber);

// The size look-up of the joint builder: ReadJointSizeFile with size
// conversion, and without it when that fails (the second attempt's record
// is kept whatever its result).
int ReadJointSizes(JointWorkRecord* record);

// One pass over the joint's size file (`convert`: compare sizes through
// the size systems of "ksizch.tb"). 0 (also for the words "non", "bendo",
// "reibai", "tanbu" and an empty file); kJointSizeFirstLine,
// kJointSizeNoRow, kJointSizeUnreadable; the statuses of the size-system
// and part-head readers.
int ReadJointSizeFile(JointWorkRecord* record, bool convert);

// 1 when ports 0 and 2 exchange their roles for the row match (the figure
// variant is negated), else 0.
int CheckBranchSizeOrder(JointWorkRecord* record);
