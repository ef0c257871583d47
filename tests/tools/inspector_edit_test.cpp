// The inspector's writers: a text typed into a value row lands in the field
// that row shows, by the number rules, on a new version of the record; and
// records and subrecords are deleted, a measurepnt never.
#include "tools/inspector_edit.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/recording_messages.h"
#include "platform/text.h"
#include "store/domain_records.h"
#include "store/entity_classes.h"
#include "store/primitives.h"
#include "store/value_records.h"
#include "tests/parts/drawing_network_support.h"
#include "tools/inspector_dump.h"
#include "tools/inspector_layouts.h"

namespace {

using drawingtest::DrawingFixture;

// The ordinal (label rows not counted) of the n-th row labelled `utf8`.
int EditOrdinalOf(int32_t kind, const void* data, const std::string& utf8, int n = 1) {
  std::vector<InspectorRow> rows;
  InspectorFieldRows(kind, data, 0, &rows);
  int ordinal = 0;
  for (const InspectorRow& row : rows) {
    if (row.kind == '0') continue;
    if (SjisToUtf8(row.label) == utf8 && --n == 0) return ordinal;
    ++ordinal;
  }
  ADD_FAILURE() << "no row " << utf8;
  return -1;
}

class InspectorEditTest : public DrawingFixture {
 protected:
  // A stored record holding one subrecord of the kind.
  template <typename T>
  Index* Holding(int32_t kind, const T& block) {
    Index* e = Make(kClassLine);
    EXPECT_EQ(AddSubrecords(e, kind, {&block}), 0);
    return e;
  }
  template <typename T>
  T Read(const Index* e, int32_t kind) {
    T block{};
    EXPECT_EQ(GetSubrecord(e, kind, 1, &block), 0);
    return block;
  }
};

TEST_F(InspectorEditTest, NumbersFollowTheHexAndDecimalRules) {
  const struct {
    const char* typed;
    int32_t stored;
  } cases[] = {{"0x1F", 31}, {"0x1F.0", 0}, {"", 0}, {"-5", -5}, {"12abc", 12}, {"0X1F", 0}, {"0x(1F)", 0}};
  for (const auto& c : cases) {
    Index* e = Holding(kKindColor, int32_t{99});
    EXPECT_EQ(WriteSubrecordField(0, e, c.typed, kKindColor, 1), 0) << c.typed;
    EXPECT_EQ(Read<int32_t>(e, kKindColor), c.stored) << c.typed;
  }
  std::string empty;
  EXPECT_FALSE(IsHexText(&empty));
  EXPECT_EQ(empty, "0");
  EXPECT_EQ(HexStrToInt("0x00000001:00000002"), 0x100000002ull);

  // A byte row shows two hexadecimal digits but reads decimal text.
  ModelMaskRecord mask{};
  Index* masks = Holding(kKindModelmask, mask);
  ASSERT_EQ(WriteSubrecordField(3, masks, "10", kKindModelmask, 1), 0);
  EXPECT_EQ(Read<ModelMaskRecord>(masks, kKindModelmask).mask[3], 10);
  // A key row takes the text it shows.
  Index* keys = Holding(kKindIno, uint64_t{0});
  ASSERT_EQ(WriteSubrecordField(0, keys, "0x00000001:00000002", kKindIno, 1), 0);
  EXPECT_EQ(Read<uint64_t>(keys, kKindIno), 0x100000002ull);
  // A real row takes a hexadecimal value as its number.
  Index* reals = Holding(kKindPitch, 0.0);
  ASSERT_EQ(WriteSubrecordField(0, reals, "0x10", kKindPitch, 1), 0);
  EXPECT_EQ(Read<double>(reals, kKindPitch), 16.0);
  // No such subrecord, a kind without a writer: nothing written.
  EXPECT_NE(WriteSubrecordField(0, reals, "1", kKindPitch, 2), 0);
  Brep brep{};
  Index* breps = Holding(kKindBrep, brep);
  EXPECT_NE(WriteSubrecordField(0, breps, "1", kKindBrep, 1), 0);
}

TEST_F(InspectorEditTest, PackedPartsKeepTheirNeighbours) {
  PLine line{};
  line.sty = 0x0203;
  line.sur = 0xFFFFFFFFu;
  Index* e = Holding(kKindPline, line);
  ASSERT_EQ(WriteSubrecordField(EditOrdinalOf(kKindPline, &line, "　pw"), e, "5", kKindPline, 1), 0);
  EXPECT_EQ(Read<PLine>(e, kKindPline).sty, 0x0503);
  ASSERT_EQ(WriteSubrecordField(EditOrdinalOf(kKindPline, &line, "　fill"), e, "0", kKindPline, 1), 0);
  EXPECT_EQ(Read<PLine>(e, kKindPline).sur, 0xFF1FFFFFu);
  // A value wider than its part is cut to it.
  ASSERT_EQ(WriteSubrecordField(EditOrdinalOf(kKindPline, &line, "　h"), e, "7", kKindPline, 1), 0);
  EXPECT_EQ(Read<PLine>(e, kKindPline).sur, 0xFF1FFFFFu);

  ZflagRecord zflag{};
  zflag.dat[7] = 250;
  Index* z = Holding(kKindZflag, zflag);
  ASSERT_EQ(WriteSubrecordField(EditOrdinalOf(kKindZflag, &zflag, "　Hi"), z, "3", kKindZflag, 1), 0);
  EXPECT_EQ(Read<ZflagRecord>(z, kKindZflag).dat[7], 3250);
  ASSERT_EQ(WriteSubrecordField(EditOrdinalOf(kKindZflag, &zflag, "[8]"), z, "8", kKindZflag, 1), 0);
  EXPECT_EQ(Read<ZflagRecord>(z, kKindZflag).dat[8], 8);
}

TEST_F(InspectorEditTest, TextsAreConvertedAndCut) {
  JointRecord joint{};
  Index* e = Holding(kKindJoint, joint);
  // The first row keeps the bytes as typed, the second converts them.
  const std::string sjis = Utf8ToSjis("継手");
  ASSERT_EQ(WriteSubrecordField(EditOrdinalOf(kKindJoint, &joint, "　original", 1), e, sjis, kKindJoint, 1), 0);
  EXPECT_EQ(std::string(Read<JointRecord>(e, kKindJoint).name), sjis);
  ASSERT_EQ(WriteSubrecordField(EditOrdinalOf(kKindJoint, &joint, "　ToSJIS", 1), e, sjis, kKindJoint, 1), 0);
  EXPECT_EQ(std::string(Read<JointRecord>(e, kKindJoint).name), Utf8ToEuc("継手"));
  // jtype holds 11 bytes: ten characters stay.
  ASSERT_EQ(WriteSubrecordField(EditOrdinalOf(kKindJoint, &joint, "　original", 2), e, "ABCDEFGHIJKLMN", kKindJoint, 1),
            0);
  EXPECT_EQ(std::string(Read<JointRecord>(e, kKindJoint).jtype), "ABCDEFGHIJ");
  // A double-byte character is never cut in half.
  ASSERT_EQ(WriteSubrecordField(EditOrdinalOf(kKindJoint, &joint, "　ToSJIS", 2), e, Utf8ToSjis("あいうえおか"),
                                kKindJoint, 1),
            0);
  EXPECT_EQ(std::string(Read<JointRecord>(e, kKindJoint).jtype), Utf8ToEuc("あいうえお"));

  // A text kind and the text of a ptext.
  const std::string old = Utf8ToEuc("古い名前");
  Index* named = Make(kClassLine);
  ASSERT_EQ(AddSubrecords(named, kKindName, {old.c_str()}), 0);
  ASSERT_EQ(WriteSubrecordField(1, named, Utf8ToSjis("新しい名前"), kKindName, 1), 0);
  char* text = nullptr;
  ASSERT_EQ(GetSubrecord(named, kKindName, 1, &text), 0);
  EXPECT_EQ(std::string(text), Utf8ToEuc("新しい名前"));
  DbFree(text);
  PText ptext{};
  ptext.text = const_cast<char*>("abc");
  Index* texts = Holding(kKindPtext, ptext);
  ASSERT_EQ(
      WriteSubrecordField(EditOrdinalOf(kKindPtext, &ptext, "　ToSJIS", 2), texts, Utf8ToSjis("文字"), kKindPtext, 1),
      0);
  void* data = nullptr;
  ASSERT_EQ(GetSubrecordData(texts, kKindPtext, 1, &data), 0);
  EXPECT_EQ(std::string(static_cast<PText*>(data)->text), Utf8ToEuc("文字"));
}

TEST_F(InspectorEditTest, APolylinesCountAddsOrDropsPoints) {
  SPolylinePoint points[2] = {{1, 0x0102, 0, 1, 2, 3}, {2, 0, 0, 4, 5, 6}};
  SPolyline poly{};
  poly.cnt = 2;
  poly.p = points;
  Index* e = Holding(kKindSpolyline, poly);
  const int count = EditOrdinalOf(kKindSpolyline, &poly, "cnt  ");
  ASSERT_EQ(WriteSubrecordField(count, e, "3", kKindSpolyline, 1), 0);
  void* data = nullptr;
  ASSERT_EQ(GetSubrecordData(e, kKindSpolyline, 1, &data), 0);
  const SPolyline* grown = static_cast<SPolyline*>(data);
  ASSERT_EQ(grown->cnt, 3);
  EXPECT_EQ(grown->p[1].x, 4);
  EXPECT_EQ(grown->p[2].typ, 0);
  EXPECT_EQ(grown->p[2].sty, 0);
  EXPECT_EQ(grown->p[2].z, 0);
  // The second point's y: six rows a point follow the count's.
  ASSERT_EQ(WriteSubrecordField(count + 6 + 5, e, "9.5", kKindSpolyline, 1), 0);
  ASSERT_EQ(GetSubrecordData(e, kKindSpolyline, 1, &data), 0);
  EXPECT_EQ(static_cast<SPolyline*>(data)->p[1].y, 9.5);
  ASSERT_EQ(WriteSubrecordField(count, e, "1", kKindSpolyline, 1), 0);
  ASSERT_EQ(GetSubrecordData(e, kKindSpolyline, 1, &data), 0);
  EXPECT_EQ(static_cast<SPolyline*>(data)->cnt, 1);
  EXPECT_EQ(static_cast<SPolyline*>(data)->p[0].sty, 0x0102);
  // A count beyond the working copy stays inside it.
  ASSERT_EQ(WriteSubrecordField(count, e, "5000", kKindSpolyline, 1), 0);
  ASSERT_EQ(GetSubrecordData(e, kKindSpolyline, 1, &data), 0);
  EXPECT_EQ(static_cast<SPolyline*>(data)->cnt, 1024);
}

TEST_F(InspectorEditTest, AppliedEditsMakeOneNewVersion) {
  Index* e = Make(kClassLine);
  ASSERT_EQ(AddSubrecords(e, kKindColor, {&e->layer}), 0);
  SCircle circle{};
  Index* child = AllocEntity();
  PPoint point{};
  ASSERT_EQ(AddSubrecords(child, kKindPpoint, {&point}), 0);
  circle.head.children = child;
  ASSERT_EQ(AddSubrecords(e, kKindScircle, {&circle}, ChildCopy::kShare), 0);
  StoreAll();
  const EntityId id = Id(e);
  // Rows of the subrecord node open with three label rows.
  std::vector<InspectorPendingEdit> edits = {
      {1, 0, -1, -1, 3, 3, "7"},   {1, 0, -1, -1, 3, 3, "8"},  // the later edit of a row wins
      {0, -1, -1, -1, 0, 0, "5"},                              // a header row: passed over
      {2, 1, 0, -1, 0, 0, "x"},                                // a child entity's name: passed over
      {3, 1, 0, 0, 10, 5, "42.5"},                             // the child's ppoint: p[0]
  };
  Index* stored = ApplyInspectorEdits(&db_, id, edits);
  ASSERT_NE(stored, nullptr);
  Index* live = nullptr;
  ASSERT_EQ(FindEntityByNumber(id, &live), 0);
  EXPECT_EQ(live, stored);
  EXPECT_EQ(Read<int32_t>(live, kKindColor), 8);
  EXPECT_EQ(live->older, e) << "one new version over the old one";
  Index* held = ChildEntityAt(live, 2, 1);
  ASSERT_NE(held, nullptr);
  EXPECT_EQ(Read<PPoint>(held, kKindPpoint).p[0], 42.5);
  EXPECT_EQ(Read<int32_t>(e, kKindColor), 1) << "the old version is unchanged";
  EXPECT_EQ(ApplyInspectorEdits(&db_, 12345, edits), nullptr);
}

TEST_F(InspectorEditTest, DeletionsOfRecordsAndSubrecords) {
  RecordingMessages messages;
  Index* e = Make(kClassLine);
  ASSERT_EQ(AddSubrecords(e, kKindColor, {&e->layer}), 0);
  MeasurePntRecord anchor{};
  ASSERT_EQ(AddSubrecords(e, kKindMeasurepnt, {&anchor}), 0);
  StoreAll();
  const EntityId id = Id(e);
  EXPECT_FALSE(DeleteInspectorNode(&db_, id, 1, 1));
  ASSERT_EQ(messages.FailTextsUtf8().size(), 1u);
  EXPECT_EQ(messages.FailTextsUtf8()[0], "measurepntは削除出来ません(サブレコード)");
  Index* live = nullptr;
  ASSERT_EQ(FindEntityByNumber(id, &live), 0);
  EXPECT_EQ(live, e) << "the refused deletion changes nothing";
  ASSERT_TRUE(DeleteInspectorNode(&db_, id, 1, 0));
  ASSERT_EQ(FindEntityByNumber(id, &live), 0);
  EXPECT_EQ(CountSubrecords(live, kKindColor), 0);
  EXPECT_EQ(CountSubrecords(live, kKindMeasurepnt), 1);
  EXPECT_FALSE(DeleteInspectorNode(&db_, id, 2, 0));
  ASSERT_TRUE(DeleteInspectorNode(&db_, id, 0, -1));
  EXPECT_NE(FindEntityByNumber(id, &live), 0);
  EXPECT_FALSE(DeleteInspectorNode(&db_, id, 0, -1));
}

}  // namespace
