/*
 * Pins the numeric value of the store's statuses. The first test goes through a table of
 * constants, builds the expected hexadecimal text from the source number and digit in each row,
 * and then checks that the reader functions get both parts back out of the constant. The second
 * covers the two constants that don't follow the layout and some values that must not be taken for
 * a status. Other store tests compare with the raw numbers, for example 0xd1201100 for
 * kStFindEntityNone, so a changed constant shows up there too.
 */
#include "store/status.h"

#include <gtest/gtest.h>

namespace {

// A status reads as text when printed in hexadecimal: source 1004 with digit 6 is 0xd1004600. A
// new status that follows the layout needs a row here. The digits of one source may have gaps, as
// 1004 goes from 4 to 6 and 1099 from 1 to 3.
TEST(storeStatus, LayoutOfEveryStatus) {
  struct Case {
    DbStatus status;
    // Four decimal digits at most, because the layout has four places for it; smaller numbers are
    // filled up with zeros, so 9 with digit 1 becomes d0009100.
    int source;
    // Tells the failures of one source apart and has a single place in the layout, so it can't go
    // above 9.
    int digit;
  } cases[] = {
      {kStRemoveEntityNoHeadOrEntity, 14, 1},
      {kStRemoveSubrecordNodeNull, 16, 1},
      {kStNextSubrecordOfKindNone, 20, 1},
      {kStNextSubrecordOfKindWithPrevNone, 23, 1},
      {kStOverwriteSubrecordNoNode, 87, 1},
      {kStOverwriteSubrecordNoMemory, 87, 2},
      {kStCopySubrecordOutNoNode, 88, 1},
      {kStCopySubrecordOutNoMemory, 88, 2},
      {kStIsEntityMaskedNullEntity, 97, 1},
      {kStNewEntityNoStore, 1003, 1},
      {kStNewEntityNoMemory, 1003, 2},
      {kStCommitEntityNullEntity, 1004, 1},
      {kStCommitEntityBadOperation, 1004, 2},
      {kStCommitEntityBadModeLayerClass, 1004, 3},
      {kStCommitEntityNoStoredVersion, 1004, 4},
      {kStCommitEntityNumbersExhausted, 1004, 6},
      {kStAddSubrecordsNullEntity, 1005, 1},
      {kStAddSubrecordsBadKind, 1005, 2},
      {kStAddSubrecordsNoMemory, 1005, 3},
      {kStGetSubrecordsNullEntity, 1006, 1},
      {kStGetSubrecordsBadKind, 1006, 2},
      {kStGetSubrecordsCopyFailed, 1006, 3},
      {kStDeleteSubrecordsOfKindNullEntity, 1007, 1},
      {kStSetEntityClassNullEntity, 1012, 1},
      {kStSetEntityClassBadClass, 1012, 2},
      {kStGetEntityClassNullEntity, 1013, 1},
      {kStSetEntityLayerNullEntity, 1014, 1},
      {kStGetEntityLayerNullEntity, 1015, 1},
      {kStCopyEntityByNumberNotFound, 1016, 1},
      {kStCopyEntityByNumberNoMemory, 1016, 2},
      {kStGetEntityIdNullEntity, 1017, 1},
      {kStCopySubrecordsNullEntity, 1019, 1},
      {kStCopySubrecordsNoMemory, 1019, 2},
      {kStUpdateSubrecordsNullEntity, 1020, 1},
      {kStUpdateSubrecordsBadKind, 1020, 2},
      {kStUpdateSubrecordsOverwriteFailed, 1020, 3},
      {kStSetSubrecordsNullEntity, 1021, 1},
      {kStSetSubrecordsBadKind, 1021, 2},
      {kStSetSubrecordsWriteFailed, 1021, 3},
      {kStSetMaxNumberBadMode, 1024, 1},
      {kStGetMaxNumberBadMode, 1025, 1},
      {kStSetEntityModeNullEntity, 1027, 1},
      {kStSetEntityModeBadMode, 1027, 2},
      {kStGetEntityModeNullEntity, 1028, 1},
      {kStGetSubrecordNullEntity, 1031, 1},
      {kStGetSubrecordBadKind, 1031, 2},
      {kStGetSubrecordMissing, 1031, 3},
      {kStGetSubrecordCopyFailed, 1031, 4},
      {kStReplaceSubrecordNullEntity, 1032, 1},
      {kStReplaceSubrecordBadKind, 1032, 2},
      {kStReplaceSubrecordMissing, 1032, 3},
      {kStReplaceSubrecordOverwriteFailed, 1032, 4},
      {kStFindEntityByKindNone, 1033, 1},
      {kStNextSubrecordNone, 1067, 1},
      {kStGetNthSubrecordKindNullEntity, 1068, 1},
      {kStGetNthSubrecordCopyNullEntity, 1069, 1},
      {kStGetNthSubrecordCopyMissing, 1069, 2},
      {kStGetNthSubrecordCopyFailed, 1069, 3},
      {kStReplaceNthSubrecordNullEntity, 1070, 1},
      {kStReplaceNthSubrecordMissing, 1070, 2},
      {kStReplaceNthSubrecordOverwriteFailed, 1070, 3},
      {kStCopyEntityGroupNoMemory, 1077, 1},
      {kStAddEntityChainBadEntity, 1078, 1},
      {kStAssignEntityNumbersExhausted, 1079, 1},
      {kStAssignEntityNumbersEmptyChain, 1079, 2},
      {kStDeleteSubrecordNullEntity, 1095, 1},
      {kStDeleteSubrecordBadKind, 1095, 2},
      {kStDeleteSubrecordMissing, 1095, 3},
      {kStDeleteNthSubrecordNullEntity, 1096, 1},
      {kStDeleteNthSubrecordMissing, 1096, 2},
      {kStGetEntityOfKindOtherClass, 1099, 1},
      {kStGetEntityOfKindNotFound, 1099, 3},
      {kStUndoStepsTooFew, 1102, 1},
      {kStRedoStepsTooFew, 1103, 1},
      {kStUndoStepTooFew, 1106, 1},
      {kStUndoStepComplete, 1106, 2},
      {kStRedoStepTooFew, 1107, 1},
      {kStRedoStepComplete, 1107, 2},
      {kStFindEntityNone, 1201, 1},
      {kStFindEntityByAttributesNone, 1203, 1},
      {kStGetSubrecordDataNullEntity, 1302, 1},
      {kStGetSubrecordDataMissing, 1302, 2},
      {kStGetNthSubrecordNullEntity, 1303, 1},
      {kStGetNthSubrecordMissing, 1303, 2},
      {kStCopyEntityChainNoMemory, 1413, 1},
      {kStFindEntityByNumberNotFound, 1503, 1},
      {kStGetChildChainSlotNoChain, 1601, 1},
      {kStFindEntityByNameNone, 1602, 1},
      {kStReadDumpEntitiesFailed, 9, 1},
      {kStReadV1EntitiesNoMemory, 76, 1},
      {kStReadV1SubrecordUnknownName, 78, 1},
      {kStDetectDbFileVersionUnknown, 94, 1},
      {kStReadV1EntityFromStreamNoMemory, 100, 1},
      {kStReadV1EntityFromStreamNotFound, 100, 2},
      {kStSpolylineHandlerNoMemory, 633, 1},
      {kStIsDbEndMarkerBadVersion, 696, 1},
      {kStReadDbValueWrongTag, 698, 1},
      {kStWriteDbSectionWriteError, 2105, 1},
      {kStWriteDbEntityNullEntity, 2122, 1},
      {kStWriteDbEntityUnnamedType, 2122, 2},
      {kStWriteJournalEntityNullEntity, 2124, 1},
      {kStWriteJournalEntityUnnamedType, 2124, 2},
      {kStWriteDbSubrecordNullNode, 2125, 1},
      {kStWriteDbSubrecordUnnamedKind, 2125, 2},
      {kStReadV2EntityFromStreamNotFound, 2226, 1},
      {kStReadDbEntityNoMemory, 2228, 1},
      {kStReadDbEntityEndInBlock, 2228, 2},
      {kStReadDbSubrecordNoNameLine, 2229, 1},
      {kStSeekDbFileNullHandle, 2305, 1},
      {kStSeekDbFilePacked, 2305, 2},
  };
  for (const Case& c : cases) {
    // The layout written out by hand: D, four decimal digits, the digit, 00.
    char expected[16];
    // The source is printed in decimal here while the constant below is printed in hexadecimal.
    // The texts agree only if each decimal digit sits in a hexadecimal digit of its own: 1106 is
    // stored as 0x1106 and not as 0x452.
    snprintf(expected, sizeof expected, "d%04d%d00", c.source, c.digit);
    char actual[16];
    snprintf(actual, sizeof actual, "%08x", static_cast<unsigned>(c.status));
    EXPECT_STREQ(actual, expected);
    // The leading d sets the top bit, so a status is negative as a 32-bit signed number. That
    // keeps it apart from 0 and from positive results.
    EXPECT_LT(c.status, 0) << actual;
    EXPECT_TRUE(IsDbStatus(c.status)) << actual;
    // The reverse direction: the readers must turn the digits back into the decimal number, so
    // 0xd1106200 gives 1106 and then 2.
    EXPECT_EQ(DbStatusSource(c.status), c.source) << actual;
    EXPECT_EQ(DbStatusDigit(c.status), c.digit) << actual;
  }
}

// Both constants have a 0 in the place where the table's statuses keep their digit, and they
// differ in the last byte, 01 against 00. They would fail the table test above, so their values
// are written out here.
TEST(storeStatus, TheCommaReaderDepartsFromTheLayout) {
  EXPECT_EQ(static_cast<uint32_t>(kStReadCommaValueNoList), 0xd1505001u);
  EXPECT_EQ(static_cast<uint32_t>(kStReadCommaValueExhausted), 0xd1505000u);
  EXPECT_LT(kStReadCommaValueNoList, 0);
  EXPECT_FALSE(IsDbStatus(0));
  // Functions such as GetSubrecords return a count or a status through the same result, so a
  // positive number must not pass for a failure.
  EXPECT_FALSE(IsDbStatus(186));
  // Negative, but it begins with b instead of d. The sign alone is therefore not enough to make a
  // value a status.
  EXPECT_FALSE(IsDbStatus(static_cast<int32_t>(0xB6079100u)));
}

}  // namespace
