/*
 * Packs a routine's source number and the number of its failed check into one 32-bit result and
 * names the results as compile-time constants. MakeDbStatus builds a value, DbStatusSource and
 * DbStatusDigit take it apart again, and IsDbStatus separates a status from an ordinary answer.
 * The value depends on nothing but the pair of numbers, so two constants with the same pair would
 * be equal and a caller could not tell them apart. For the same reason, renumbering a constant
 * changes the value that its callers see.
 */
#pragma once
// Store status: the 32-bit result of every store routine. 0 is success;
// anything else reads 0xD, the four decimal digits of the routine's source
// number (one hexadecimal digit each), the error digit of the check that
// failed (numbered from 1 in the routine's order of checks), then 00.
// Example: 0xd1031300 is source 1031 (GetSubrecord), check 3.
//
// Read as a signed value every status is negative, which lets routines that
// answer a count, a kind or a yes/no in the same result keep the two apart.
// Callers test a status against 0 and pass a non-zero status on unchanged.
#include <cstdint>

using DbStatus = int32_t;

// Both arguments are cut to their fields without complaint: only the last four decimal digits of
// `source` and the low four bits of `digit` survive, so a source above 9999 or a digit above 15
// would collide with another status.
constexpr DbStatus MakeDbStatus(int source, int digit) {
  // Each decimal digit gets a hexadecimal place of its own, which makes the source readable in a
  // hex dump. Source 87 with digit 2 gives the digits 0, 0, 8, 7 and then 2, so the result is
  // 0xD0087200.
  return static_cast<DbStatus>(0xD0000000u | static_cast<uint32_t>((source / 1000) % 10) << 24 |
                               static_cast<uint32_t>((source / 100) % 10) << 20 |
                               static_cast<uint32_t>((source / 10) % 10) << 16 |
                               static_cast<uint32_t>(source % 10) << 12 | static_cast<uint32_t>(digit & 0xF) << 8);
}

// True for a value in the status range (0xd0000000 and above as unsigned).
constexpr bool IsDbStatus(int32_t value) { return (static_cast<uint32_t>(value) >> 28) == 0xD; }
// The source number (0..9999) and the error digit of a status.
constexpr int DbStatusSource(DbStatus s) {
  // Goes through unsigned so that the shifts bring in zeros and not copies of the sign bit.
  // 0xD0087200 yields 0, 0, 8 and 7, hence 87. The top four bits are not checked, so a value that
  // is no status still gives a number.
  const uint32_t u = static_cast<uint32_t>(s);
  return static_cast<int>(((u >> 24) & 0xF) * 1000 + ((u >> 20) & 0xF) * 100 + ((u >> 16) & 0xF) * 10 +
                          ((u >> 12) & 0xF));
}
// Reads bits 8 to 11 only; the low byte is ignored.
constexpr int DbStatusDigit(DbStatus s) { return static_cast<int>((static_cast<uint32_t>(s) >> 8) & 0xF); }

// Zero lies outside the range that IsDbStatus accepts, so IsDbStatus answers false for success as
// well as for a count.
constexpr DbStatus kDbOk = 0;

// ---- Entity records, subrecords, chains (store core) ----
constexpr DbStatus kStRemoveEntityNoHeadOrEntity = MakeDbStatus(14, 1);
// Sources are written as plain decimals. A leading zero would make the literal octal: 0016 would
// mean 14, the source of the constant above.
constexpr DbStatus kStRemoveSubrecordNodeNull = MakeDbStatus(16, 1);
constexpr DbStatus kStNextSubrecordOfKindNone = MakeDbStatus(20, 1);
constexpr DbStatus kStNextSubrecordOfKindWithPrevNone = MakeDbStatus(23, 1);
constexpr DbStatus kStOverwriteSubrecordNoNode = MakeDbStatus(87, 1);
constexpr DbStatus kStOverwriteSubrecordNoMemory = MakeDbStatus(87, 2);
constexpr DbStatus kStCopySubrecordOutNoNode = MakeDbStatus(88, 1);
constexpr DbStatus kStCopySubrecordOutNoMemory = MakeDbStatus(88, 2);
// IsEntityMasked otherwise answers 0 or 1. This status is non-zero too, so a plain non-zero test
// treats a null entity as hidden.
constexpr DbStatus kStIsEntityMaskedNullEntity = MakeDbStatus(97, 1);
constexpr DbStatus kStNewEntityNoStore = MakeDbStatus(1003, 1);
constexpr DbStatus kStNewEntityNoMemory = MakeDbStatus(1003, 2);
constexpr DbStatus kStCommitEntityNullEntity = MakeDbStatus(1004, 1);
constexpr DbStatus kStCommitEntityBadOperation = MakeDbStatus(1004, 2);
// One status covers several rules of a commit: the allowed mode and modeno pairs, the layer range
// and the class range. It does not tell which of them was broken.
constexpr DbStatus kStCommitEntityBadModeLayerClass = MakeDbStatus(1004, 3);
constexpr DbStatus kStCommitEntityNoStoredVersion = MakeDbStatus(1004, 4);
// Digit 5 has no constant here. The digits name particular checks, so the gap must not be closed
// by renumbering this one.
constexpr DbStatus kStCommitEntityNumbersExhausted = MakeDbStatus(1004, 6);
constexpr DbStatus kStAddSubrecordsNullEntity = MakeDbStatus(1005, 1);
constexpr DbStatus kStAddSubrecordsBadKind = MakeDbStatus(1005, 2);
constexpr DbStatus kStAddSubrecordsNoMemory = MakeDbStatus(1005, 3);
// GetSubrecords answers with the number of buffers filled, so its result must go through
// IsDbStatus or a sign test; a comparison with 0 would take a count for a failure.
constexpr DbStatus kStGetSubrecordsNullEntity = MakeDbStatus(1006, 1);
constexpr DbStatus kStGetSubrecordsBadKind = MakeDbStatus(1006, 2);
constexpr DbStatus kStGetSubrecordsCopyFailed = MakeDbStatus(1006, 3);
constexpr DbStatus kStDeleteSubrecordsOfKindNullEntity = MakeDbStatus(1007, 1);
constexpr DbStatus kStSetEntityClassNullEntity = MakeDbStatus(1012, 1);
constexpr DbStatus kStSetEntityClassBadClass = MakeDbStatus(1012, 2);
constexpr DbStatus kStGetEntityClassNullEntity = MakeDbStatus(1013, 1);
constexpr DbStatus kStSetEntityLayerNullEntity = MakeDbStatus(1014, 1);
constexpr DbStatus kStGetEntityLayerNullEntity = MakeDbStatus(1015, 1);
constexpr DbStatus kStCopyEntityByNumberNotFound = MakeDbStatus(1016, 1);
// RelinkNeighbour relies on the difference between this status and the one above: lack of memory
// ends the repair, while any other failure of the copy only passes the neighbour over.
constexpr DbStatus kStCopyEntityByNumberNoMemory = MakeDbStatus(1016, 2);
constexpr DbStatus kStGetEntityIdNullEntity = MakeDbStatus(1017, 1);
constexpr DbStatus kStCopySubrecordsNullEntity = MakeDbStatus(1019, 1);
constexpr DbStatus kStCopySubrecordsNoMemory = MakeDbStatus(1019, 2);
constexpr DbStatus kStUpdateSubrecordsNullEntity = MakeDbStatus(1020, 1);
constexpr DbStatus kStUpdateSubrecordsBadKind = MakeDbStatus(1020, 2);
// Source 1020 has no status for a missing subrecord, because UpdateSubrecords just stops at the
// first source that has none to overwrite.
constexpr DbStatus kStUpdateSubrecordsOverwriteFailed = MakeDbStatus(1020, 3);
constexpr DbStatus kStSetSubrecordsNullEntity = MakeDbStatus(1021, 1);
constexpr DbStatus kStSetSubrecordsBadKind = MakeDbStatus(1021, 2);
constexpr DbStatus kStSetSubrecordsWriteFailed = MakeDbStatus(1021, 3);
constexpr DbStatus kStSetMaxNumberBadMode = MakeDbStatus(1024, 1);
constexpr DbStatus kStGetMaxNumberBadMode = MakeDbStatus(1025, 1);
constexpr DbStatus kStSetEntityModeNullEntity = MakeDbStatus(1027, 1);
constexpr DbStatus kStSetEntityModeBadMode = MakeDbStatus(1027, 2);
constexpr DbStatus kStGetEntityModeNullEntity = MakeDbStatus(1028, 1);
constexpr DbStatus kStGetSubrecordNullEntity = MakeDbStatus(1031, 1);
constexpr DbStatus kStGetSubrecordBadKind = MakeDbStatus(1031, 2);
constexpr DbStatus kStGetSubrecordMissing = MakeDbStatus(1031, 3);
// The subrecord was found but its data could not be copied out, unlike digit 3, where there was no
// such subrecord.
constexpr DbStatus kStGetSubrecordCopyFailed = MakeDbStatus(1031, 4);
constexpr DbStatus kStReplaceSubrecordNullEntity = MakeDbStatus(1032, 1);
constexpr DbStatus kStReplaceSubrecordBadKind = MakeDbStatus(1032, 2);
constexpr DbStatus kStReplaceSubrecordMissing = MakeDbStatus(1032, 3);
constexpr DbStatus kStReplaceSubrecordOverwriteFailed = MakeDbStatus(1032, 4);
// The cursor searches each hand their own "none" status to WalkStoreChain, which returns it for a
// bad direction or an empty cursor as well as for an exhausted chain.
constexpr DbStatus kStFindEntityByKindNone = MakeDbStatus(1033, 1);
constexpr DbStatus kStNextSubrecordNone = MakeDbStatus(1067, 1);
// Only a null entity gives a status; a position past the last node is answered with kind 0.
constexpr DbStatus kStGetNthSubrecordKindNullEntity = MakeDbStatus(1068, 1);
constexpr DbStatus kStGetNthSubrecordCopyNullEntity = MakeDbStatus(1069, 1);
constexpr DbStatus kStGetNthSubrecordCopyMissing = MakeDbStatus(1069, 2);
constexpr DbStatus kStGetNthSubrecordCopyFailed = MakeDbStatus(1069, 3);
constexpr DbStatus kStReplaceNthSubrecordNullEntity = MakeDbStatus(1070, 1);
constexpr DbStatus kStReplaceNthSubrecordMissing = MakeDbStatus(1070, 2);
constexpr DbStatus kStReplaceNthSubrecordOverwriteFailed = MakeDbStatus(1070, 3);
// Stands for a failed copy of a later member only. When the first copy fails, CopyEntityGroup
// returns that copy's own status, so callers can meet source 1016 too.
constexpr DbStatus kStCopyEntityGroupNoMemory = MakeDbStatus(1077, 1);
// One unfit entity rejects the whole chain, and nothing of it is committed.
constexpr DbStatus kStAddEntityChainBadEntity = MakeDbStatus(1078, 1);
constexpr DbStatus kStAssignEntityNumbersExhausted = MakeDbStatus(1079, 1);
constexpr DbStatus kStAssignEntityNumbersEmptyChain = MakeDbStatus(1079, 2);
constexpr DbStatus kStDeleteSubrecordNullEntity = MakeDbStatus(1095, 1);
constexpr DbStatus kStDeleteSubrecordBadKind = MakeDbStatus(1095, 2);
constexpr DbStatus kStDeleteSubrecordMissing = MakeDbStatus(1095, 3);
constexpr DbStatus kStDeleteNthSubrecordNullEntity = MakeDbStatus(1096, 1);
constexpr DbStatus kStDeleteNthSubrecordMissing = MakeDbStatus(1096, 2);
constexpr DbStatus kStGetEntityOfKindOtherClass = MakeDbStatus(1099, 1);
// Follows digit 1 directly, with no constant for digit 2. The entity exists but has another class
// under digit 1; here the id itself found nothing.
constexpr DbStatus kStGetEntityOfKindNotFound = MakeDbStatus(1099, 3);
constexpr DbStatus kStUndoStepsTooFew = MakeDbStatus(1102, 1);
constexpr DbStatus kStRedoStepsTooFew = MakeDbStatus(1103, 1);
constexpr DbStatus kStUndoStepTooFew = MakeDbStatus(1106, 1);
constexpr DbStatus kStUndoStepComplete = MakeDbStatus(1106, 2);
constexpr DbStatus kStRedoStepTooFew = MakeDbStatus(1107, 1);
constexpr DbStatus kStRedoStepComplete = MakeDbStatus(1107, 2);
constexpr DbStatus kStFindEntityNone = MakeDbStatus(1201, 1);  // also FindEntityMasked
constexpr DbStatus kStFindEntityByAttributesNone = MakeDbStatus(1203, 1);
constexpr DbStatus kStGetSubrecordDataNullEntity = MakeDbStatus(1302, 1);
constexpr DbStatus kStGetSubrecordDataMissing = MakeDbStatus(1302, 2);
constexpr DbStatus kStGetNthSubrecordNullEntity = MakeDbStatus(1303, 1);
constexpr DbStatus kStGetNthSubrecordMissing = MakeDbStatus(1303, 2);
constexpr DbStatus kStCopyEntityChainNoMemory = MakeDbStatus(1413, 1);
// CopyEntityByNumber reports an unknown id under its own source, 1016, so a test for this value
// does not cover it.
constexpr DbStatus kStFindEntityByNumberNotFound = MakeDbStatus(1503, 1);
constexpr DbStatus kStGetChildChainSlotNoChain = MakeDbStatus(1601, 1);
constexpr DbStatus kStFindEntityByNameNone = MakeDbStatus(1602, 1);

// ---- Store files and subrecord handlers ----
constexpr DbStatus kStReadDumpEntitiesFailed = MakeDbStatus(9, 1);
constexpr DbStatus kStReadV1EntitiesNoMemory = MakeDbStatus(76, 1);
constexpr DbStatus kStReadV1SubrecordUnknownName = MakeDbStatus(78, 1);
constexpr DbStatus kStDetectDbFileVersionUnknown = MakeDbStatus(94, 1);
constexpr DbStatus kStReadV1EntityFromStreamNoMemory = MakeDbStatus(100, 1);
constexpr DbStatus kStReadV1EntityFromStreamNotFound = MakeDbStatus(100, 2);
constexpr DbStatus kStSpolylineHandlerNoMemory = MakeDbStatus(633, 1);
constexpr DbStatus kStIsDbEndMarkerBadVersion = MakeDbStatus(696, 1);
constexpr DbStatus kStReadDbValueWrongTag = MakeDbStatus(698, 1);
constexpr DbStatus kStWriteDbSectionWriteError = MakeDbStatus(2105, 1);
constexpr DbStatus kStWriteDbEntityNullEntity = MakeDbStatus(2122, 1);
constexpr DbStatus kStWriteDbEntityUnnamedType = MakeDbStatus(2122, 2);
constexpr DbStatus kStWriteJournalEntityNullEntity = MakeDbStatus(2124, 1);
constexpr DbStatus kStWriteJournalEntityUnnamedType = MakeDbStatus(2124, 2);
constexpr DbStatus kStWriteDbSubrecordNullNode = MakeDbStatus(2125, 1);
constexpr DbStatus kStWriteDbSubrecordUnnamedKind = MakeDbStatus(2125, 2);
constexpr DbStatus kStReadV2EntityFromStreamNotFound = MakeDbStatus(2226, 1);
constexpr DbStatus kStReadDbEntityNoMemory = MakeDbStatus(2228, 1);
constexpr DbStatus kStReadDbEntityEndInBlock = MakeDbStatus(2228, 2);
constexpr DbStatus kStReadDbSubrecordNoNameLine = MakeDbStatus(2229, 1);
constexpr DbStatus kStSeekDbFileNullHandle = MakeDbStatus(2305, 1);
constexpr DbStatus kStSeekDbFilePacked = MakeDbStatus(2305, 2);

// The comma-value reader is the one routine whose two end results do not
// follow the layout: the low byte tells them apart.
constexpr DbStatus kStReadCommaValueNoList = static_cast<DbStatus>(0xd1505001u);
// Both values decode to source 1505 and digit 0, so DbStatusDigit cannot separate them and callers
// must compare whole values. IsDbStatus still accepts both.
constexpr DbStatus kStReadCommaValueExhausted = static_cast<DbStatus>(0xd1505000u);
