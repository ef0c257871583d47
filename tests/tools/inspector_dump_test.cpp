// The inspector's tree, record headers and dump text: the nodes of records
// and child chains, the header by layer range, sheet and 2D figure, and
// the dump of representative records (one file per family of layouts)
// compared byte for byte with the files kept in tests/tools/data/inspector.
// VAMO_UPDATE_INSPECTOR_DUMPS=1 writes the files anew (review them after).
#include "tools/inspector_dump.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "document/handover_records.h"
#include "platform/text.h"
#include "store/domain_records.h"
#include "store/entity_classes.h"
#include "store/primitives.h"
#include "store/value_records.h"
#include "tests/parts/drawing_network_support.h"

namespace {

using drawingtest::DrawingFixture;

// The dump is in Shift-JIS and this source is in UTF-8, so texts are converted before they are
// compared or shown in a failure.
std::string DumpUtf8(const std::string& sjis) { return SjisToUtf8(sjis); }

// Records are built by hand from zeroed blocks, with only the telling fields set, and are then
// compared as tree nodes, as rows or as whole dumps.
class InspectorDumpTest : public DrawingFixture {
 protected:
  template <typename T>
  void Add(Index* e, int32_t kind, const T& block) {
    ASSERT_EQ(AddSubrecords(e, kind, {&block}), 0) << kind;
  }
  void AddText(Index* e, int32_t kind, const std::string& utf8) {
    // Record texts are kept in EUC while the dump comes out in Shift-JIS, so each text with
    // Japanese characters also tests that conversion.
    const std::string euc = Utf8ToEuc(utf8);
    ASSERT_EQ(AddSubrecords(e, kind, {euc.c_str()}), 0) << kind;
  }
  // A child entity for a chain: an entname (when given) and a ppoint.
  static Index* Child(const char* name, double x) {
    // The child is only allocated, not added to the drawing. It is reached through the children
    // pointer of the block it is hung on.
    Index* child = AllocEntity();
    child->classNo = kClassLine;
    if (name) {
      const std::string euc = Utf8ToEuc(name);
      EXPECT_EQ(AddSubrecords(child, kKindEntname, {euc.c_str()}), 0);
    }
    PPoint point{};
    point.p[0] = x;
    EXPECT_EQ(AddSubrecords(child, kKindPpoint, {&point}), 0);
    return child;
  }

  static std::string Golden(const std::string& name) {
    // Built from the source directory set at compile time, so the tests find the files from any
    // working directory.
    return std::string(VAMO_SOURCE_DIR) + "/tests/tools/data/inspector/" + name;
  }
  // The dump of the records compared with the kept file.
  void ExpectDump(const std::vector<Index*>& records, bool childDump, const std::string& name) {
    // Takes the same way as the inspector: the records become root nodes first, and the text is
    // made from the nodes.
    std::vector<InspectorNode> roots;
    for (Index* record : records) ASSERT_TRUE(AddEntityNode(&roots, record));
    const std::string text = DumpTreeText(&db_, roots, childDump);
    // After writing, the comparison below still runs, against the file just written. A run in this
    // mode therefore proves nothing about the content.
    if (std::getenv("VAMO_UPDATE_INSPECTOR_DUMPS")) {
      std::filesystem::create_directories(std::filesystem::path(Golden(name)).parent_path());
      std::ofstream(Golden(name), std::ios::binary) << text;
    }
    // Binary on both sides, because the dump contains its own "\r\n" and a text stream could
    // change it on some platforms.
    std::ifstream in(Golden(name), std::ios::binary);
    ASSERT_TRUE(in) << Golden(name);
    std::stringstream kept;
    kept << in.rdbuf();
    // The failure prints the dump in UTF-8 so that it can be read, but the bytes compared are the
    // Shift-JIS ones.
    EXPECT_EQ(text, kept.str()) << name << ":\n" << DumpUtf8(text);
  }
};

TEST_F(InspectorDumpTest, RecordNodesNameTheTypeAndNumberTheSubrecords) {
  Index* pipe = Make(kClassPipe);
  PLine line{};
  Add(pipe, kKindPline, line);
  // A number is added only where a kind occurs more than once: the two lines become "pline[1]" and
  // "pline[2]", and the single colour stays plain.
  Add(pipe, kKindPline, line);
  Add(pipe, kKindColor, int32_t{3});
  SCircle circle{};
  circle.head.children = Child(nullptr, 1);
  circle.head.children->next = Child(nullptr, 2);
  // The circle carries a chain of two child entities, which must appear as nodes below the
  // subrecord.
  ASSERT_EQ(AddSubrecords(pipe, kKindScircle, {&circle}, ChildCopy::kShare), 0);
  std::vector<InspectorNode> roots;
  ASSERT_TRUE(AddEntityNode(&roots, pipe));
  // A null record is refused and adds no node, as the size check that follows confirms.
  EXPECT_FALSE(AddEntityNode(&roots, nullptr));
  ASSERT_EQ(roots.size(), 1u);
  char number[40];
  std::snprintf(number, sizeof number, "(0x%016llX)", static_cast<unsigned long long>(Id(pipe)));
  EXPECT_EQ(DumpUtf8(roots[0].text), "配管" + std::string(number));
  EXPECT_EQ(roots[0].data, Id(pipe));
  const std::vector<InspectorNode>& subs = roots[0].children;
  ASSERT_EQ(subs.size(), 4u);
  EXPECT_EQ(subs[0].text, "pline[1]");
  EXPECT_EQ(subs[1].text, "pline[2]");
  EXPECT_EQ(subs[2].text, "color");
  EXPECT_EQ(subs[3].text, "scircle");
  // The data is the position among all subrecords, counted from 1, and not the number within a
  // kind: the only colour has 3 because two lines stand before it.
  for (size_t i = 0; i < subs.size(); ++i) EXPECT_EQ(subs[i].data, i + 1);
  // Child entities without a name keep equal texts; each has its own
  // subrecord nodes.
  ASSERT_EQ(subs[3].children.size(), 2u);
  for (size_t i = 0; i < 2; ++i) {
    EXPECT_EQ(DumpUtf8(subs[3].children[i].text), "不明");
    EXPECT_EQ(subs[3].children[i].data, i + 1);
    ASSERT_EQ(subs[3].children[i].children.size(), 1u);
    EXPECT_EQ(subs[3].children[i].children[0].text, "ppoint");
  }

  // A kind the dictionary does not know is "不明" and still counts.
  Index* odd = AllocEntity();
  odd->classNo = 99;
  // The address only serves as a 32-bit zero for the colour; the circle has no other part in this
  // record.
  ASSERT_EQ(AddSubrecords(odd, kKindColor, {&circle.head.sur}), 0);
  ASSERT_EQ(AddSubrecords(odd, kKindColor, {&circle.head.sur}), 0);
  // The kind is changed after the block has been added as a normal colour, so only the lookup of
  // the name meets an unknown number.
  odd->firstSubrecord->kind = 200;
  ASSERT_TRUE(AddEntityNode(&roots, odd));
  EXPECT_EQ(DumpUtf8(roots[1].children[0].text), "不明");
  EXPECT_EQ(roots[1].children[1].text, "color");
  // The unknown subrecord still takes position 1, so the colour after it keeps 2 and a node leads
  // to the right block.
  EXPECT_EQ(roots[1].children[1].data, 2u);
  std::vector<InspectorRow> rows;
  EXPECT_TRUE(SubrecordRows(odd, 1, &rows));
  EXPECT_EQ(rows.size(), 3u) << "no field rows for an unknown kind";
  // The real kind is put back so that the record is freed as what it was built as.
  odd->firstSubrecord->kind = kKindColor;
  FreeEntity(odd);
}

TEST_F(InspectorDumpTest, DuplicateNamesAreNumberedOnce) {
  std::vector<InspectorNode> nodes{{"a", 1, {}}, {"b", 2, {}}, {"a", 3, {}}, {"a[1]", 4, {}}, {"a", 5, {}}};
  // The numbers are given in one pass over the original texts. An "a[1]" that was there before is
  // not compared with the new ones, so the result contains that text twice.
  NumberDuplicateSiblings(&nodes);
  std::vector<std::string> texts;
  for (const InspectorNode& n : nodes) texts.push_back(n.text);
  EXPECT_EQ(texts, (std::vector<std::string>{"a[1]", "b", "a[2]", "a[1]", "a[3]"}));
}

TEST_F(InspectorDumpTest, HeaderShowsTheLayerRangeSheetAndFigure) {
  SheetMapEntry sheet;
  // The "%d" would be replaced or would read a missing argument if the name were ever used as a
  // format.
  sheet.name = Utf8ToSjis("平面図%d");
  sheet.floorName = Utf8ToSjis("1階");
  sheet.floorLevel = 3500;
  db_.SetNameMapText(Utf8ToSjis("平面図%d"), sheet);
  // The list is read back because the database assigns the sheet number, and the records below
  // need it.
  std::vector<SheetMapEntry> sheets;
  db_.CopyPartsList(&sheets);
  ASSERT_EQ(sheets.size(), 1u);

  // The number in the range is counted from its start: 1025 is 1 in the second range and 1281 is 1
  // in the third, while 5 stays 5. The detail is a sublayer in the first range, a system number in
  // the third, and is not shown in the second even when it is 4. Layers 0 and 1537 fall outside
  // all three.
  const struct {
    int32_t layer;
    uint32_t detail;
    const char* line;     // the layer line
    const char* detail_;  // the detail line, or null
  } cases[] = {
      {5, 0, "レイヤー　　　　　汎用‐5（5）", nullptr},
      {5, 3, "レイヤー　　　　　汎用‐5（5）", "サブレイヤー　　　3"},
      {1025, 4, "レイヤー　　　　　建築‐1（1025）", nullptr},
      {1281, 7, "レイヤー　　　　　空衛‐1（1281）", "系統番号　　　　　7"},
      {0, 0, "レイヤー　　　　　システム（0）", nullptr},
      {1537, 0, "レイヤー　　　　　システム（1537）", nullptr},
  };
  for (const auto& c : cases) {
    // Records the store would not take (layer 0): they are shown, not stored.
    Index shown{};
    Index* record = &shown;
    record->flags = 1u << 30 | 1u << 24;
    record->classNo = kClassLine;
    record->layer = c.layer;
    record->layerHigh = c.detail;
    // The spare field holds the number of the sheet the record belongs to.
    record->spare = sheets[0].sheetNumber;
    std::string text;
    DumpRecordHeader(&db_, *record, &text);
    const std::string utf8 = DumpUtf8(text);
    EXPECT_NE(utf8.find(std::string(c.line) + "\r\n"), std::string::npos) << utf8;
    // Both labels are looked for in every case, so a detail printed under the wrong label fails as
    // well as a missing one.
    for (const char* label : {"サブレイヤー", "系統番号"}) {
      const bool expected = c.detail_ && std::string(c.detail_).find(label) == 0;
      EXPECT_EQ(utf8.find(label) != std::string::npos, expected) << label << "\n" << utf8;
    }
    if (c.detail_) {
      EXPECT_NE(utf8.find(std::string(c.detail_) + "\r\n"), std::string::npos) << utf8;
    }
    // The sheet's name is data: its "%d" stays as it is.
    EXPECT_NE(utf8.find("　シート名　　　平面図%d\r\n　階名　　　　　1階\r\n　階高さ　　　　3500\r\n"),
              std::string::npos)
        << utf8;
    std::vector<InspectorRow> rows;
    // The rows for the bar are made separately from the dump text, so the same facts are checked
    // again there.
    HeaderRows(&db_, *record, &rows);
    bool found = false;
    for (const InspectorRow& row : rows) {
      EXPECT_EQ(row.kind, '0');
      // The expected value is the dump line without its label and padding. Cutting by strlen works
      // because both are UTF-8 and the line starts with exactly these bytes.
      if (DumpUtf8(row.label) == "レイヤー")
        found = DumpUtf8(row.value) == std::string(c.line).substr(std::strlen("レイヤー　　　　　"));
      if (DumpUtf8(row.label) == "系統番号") {
        EXPECT_EQ(row.value, "7");
      }
    }
    EXPECT_TRUE(found) << c.layer;
  }

  // The figure number: a record's own link, or the first along its group.
  Index* a = Make(kClassLine);
  Index* b = Make(kClassLine);
  SetGroup(a, Id(b), 0);
  // The two records point at each other, so a walk that didn't notice its start would never end.
  SetGroup(b, Id(a), 0);  // back to a: the walk ends there
  a->spare = 9;
  StoreAll();
  EXPECT_EQ(FindFigureNumber(&db_, a), 0u);
  // The link is on b only, so asking for a must find 77 by going along the group.
  db_.AddEntityLink(77, Id(b));
  EXPECT_EQ(FindFigureNumber(&db_, a), 77u);
  // Without a database there are no links to look in, and the answer is 0, the same as for no
  // figure.
  EXPECT_EQ(FindFigureNumber(nullptr, a), 0u);
  std::string text;
  DumpRecordHeader(&db_, *a, &text);
  EXPECT_NE(DumpUtf8(text).find("Vamo 図形番号　　77\r\n"), std::string::npos);
  EXPECT_EQ(DumpUtf8(text).find("シート名"), std::string::npos) << "sheet 0 is not in the list";
}

TEST_F(InspectorDumpTest, ValuesAndTextsDumpAsKept) {
  Index* values = Make(kClassLine);
  values->layer = 1281;
  values->layerHigh = 7;
  Add(values, kKindSheetno, int32_t{-4});
  // Two 32-bit words stand for the index here, and the upper one is 0.
  const uint32_t index[2] = {0x1234ABCD, 0};
  Add(values, kKindIndex, index);
  Add(values, kKindStyle, uint32_t{0x0305});
  Add(values, kKindPitch, 12.5);
  // The group number needs more than 32 bits, so a dump that cut it would differ from the file.
  const GroupLinks group{0x100000002ull, 3};
  Add(values, kKindGroup, group);
  KtypeRecord ktype{};
  // All twenty values differ, from 0 to 209, so a swapped or skipped entry shows in the dump.
  for (int i = 0; i < 20; ++i) ktype.dat[i] = i * 11;
  Add(values, kKindKtype, ktype);
  ModelMaskRecord mask{};
  // The largest value is 63 * 3 = 189, which still fits a byte.
  for (int i = 0; i < 64; ++i) mask.mask[i] = static_cast<uint8_t>(i * 3);
  Add(values, kKindModelmask, mask);
  Mat3Record mat{};
  mat.m[1][1] = 1;
  Add(values, kKindMat3, mat);
  ZflagRecord zflag{};
  zflag.dat[7] = -12345;
  Add(values, kKindZflag, zflag);

  Index* texts = Make(kClassLine);
  // Another text with a percent sign: it must pass through the dump unchanged.
  AddText(texts, kKindName, "配管 100%d");
  AddText(texts, kKindDispName, "表示名");
  AddText(texts, kKindVamoCode, "P-01");
  NumberName number{3, {}};
  std::strcpy(number.text, Utf8ToEuc("番号").c_str());
  Add(texts, kKindNumbername, number);
  JointRecord joint{};
  joint.type = 1;
  joint.sno = 2;
  joint.kanidx = 0x500000001ull;
  joint.bnktype = 4;
  std::strcpy(joint.jtype, "T");
  std::strcpy(joint.name, Utf8ToEuc("継手").c_str());
  joint.r = 0.25;
  joint.bziidx = 9;
  Add(texts, kKindJoint, joint);
  MeasureSizeRecord measure{};
  measure.dot = 1;
  measure.arrow_w = 2;
  measure.arrow_h = 3;
  measure.offset_u = 4;
  measure.text_lr = 5;
  Add(texts, kKindMeasuresize, measure);
  // The records must be in the store before the dump, which leaves out roots it can't find there.
  StoreAll();
  ExpectDump({values}, false, "values.txt");
  ExpectDump({texts}, false, "texts.txt");
}

TEST_F(InspectorDumpTest, PrimitivesAndCompositesDumpAsKept) {
  Index* primitives = Make(kClassLine);
  primitives->layer = 1025;
  PLine line{};
  line.atr = 1;
  line.col = 12;
  line.sty = 0x0203;
  line.mea = 1u << 27 | 3u << 19;
  line.sur = 0x80200020u;
  line.e[0] = 100;
  Add(primitives, kKindPline, line);
  const std::string euc = Utf8ToEuc("文字%s");
  PText text{};
  text.dec.flags = 5u << 29 | 1u << 2;
  text.dec.sty = 0x0102;
  text.dec.col = 7;
  text.dec.p = 9;
  text.h = 2.5;
  // The record's text pointer is not const, hence the cast. The string must live until the record
  // has been added.
  text.text = const_cast<char*>(euc.c_str());
  std::strcpy(text.facename, "Gothic");
  Add(primitives, kKindPtext, text);
  SPolylinePoint points[2] = {{0, 0x0101, 0, 1, 2, 3}, {4, 0, 0, 4, 5, 6}};
  SPolyline poly{};
  // The count tells how many points are read behind the pointer, so it must match the array.
  poly.cnt = 2;
  poly.p = points;
  Add(primitives, kKindSpolyline, poly);
  Brep brep{};
  brep.fileNo = 0x0102;
  brep.matSet[0][0] = brep.matSet[1][1] = brep.matSet[2][2] = brep.matSet[3][3] = 1;
  std::strcpy(brep.code, "B-7");
  Add(primitives, kKindBrep, brep);
  PArc spiral{};
  // A spiral is stored in the same block type as an arc, so the kind alone decides how it is
  // named.
  spiral.r[0] = 50;
  spiral.e = 360;
  Add(primitives, kKindSpiral, spiral);

  Index* composites = Make(kClassPipe);
  composites->spare = 2;
  PPipe pipe{};
  pipe.sta.r[0] = pipe.end.r[0] = 25;
  pipe.end.o[0] = 1000;
  Add(composites, kKindPpipe, pipe);
  SCircle2 tube{};
  tube.head.hat = 0x12345678u;
  tube.l = 4;
  tube.r = 150;
  tube.s[1].o[2] = 300;
  Add(composites, kKindScircle2, tube);
  SLine2 ribbon{};
  ribbon.s[0].w = ribbon.s[1].w = 40;
  ribbon.l[0] = 1;
  Add(composites, kKindSline2, ribbon);
  SRectangle8 box{};
  // Two single entries in different corners of the array would change places in the dump if the
  // indices were taken in the wrong order.
  box.v[1][0][0] = 1;
  box.v[0][3][2] = -1;
  Add(composites, kKindSrectangle8, box);
  SCircle held{};
  held.r[0] = 5;
  // One child has a name, with a percent sign in it, and the next has none, so the dump covers
  // both headings.
  held.head.children = Child("ビュー%d", 1);
  held.head.children->next = Child(nullptr, 2);
  ASSERT_EQ(AddSubrecords(composites, kKindScircle, {&held}, ChildCopy::kShare), 0);
  StoreAll();
  ExpectDump({primitives}, false, "primitives.txt");
  ExpectDump({composites}, true, "composites.txt");
  // The same record again, but without its child entities, so the two files differ by what the
  // flag adds.
  ExpectDump({composites}, false, "composites_without_children.txt");
}

TEST_F(InspectorDumpTest, TheFileSkipsGoneRecordsAndIsWrittenWhole) {
  Index* kept = Make(kClassLine);
  Add(kept, kKindColor, int32_t{5});
  Index* gone = Make(kClassLine);
  StoreAll();
  std::vector<InspectorNode> roots;
  ASSERT_TRUE(AddEntityNode(&roots, kept));
  ASSERT_TRUE(AddEntityNode(&roots, gone));
  // The root was made while the record existed and stays in the tree, as it would if a record were
  // deleted while the inspector is open.
  DeleteEntityByNumber(Id(gone));
  const std::string text = DumpTreeText(&db_, roots, false);
  // The first and the last place of the label are the same, so no second record header was
  // written.
  EXPECT_EQ(text.find(Utf8ToSjis("インデックス番号")), text.rfind(Utf8ToSjis("インデックス番号")));
  // A block: every line behind two full-width spaces, closed by a line of
  // them alone and the record's blank line.
  EXPECT_NE(DumpUtf8(text).find("　　データ\r\n　　 5\r\n　　\r\n\r\n"), std::string::npos) << DumpUtf8(text);

  const std::string folder = std::filesystem::temp_directory_path() / ("vamo-inspector-" + std::to_string(getpid()));
  std::filesystem::create_directories(folder);
  const std::string path = folder + "/dump.txt";
  // The file must hold the same bytes as the text made in memory.
  ASSERT_TRUE(WriteDumpTree(&db_, roots, false, path));
  std::ifstream in(path, std::ios::binary);
  std::stringstream bytes;
  bytes << in.rdbuf();
  EXPECT_EQ(bytes.str(), text);
  // The folder doesn't exist and isn't created, so writing reports failure by its return value.
  EXPECT_FALSE(WriteDumpTree(&db_, roots, false, folder + "/missing/dump.txt"));
  std::filesystem::remove_all(folder);
}

}  // namespace
