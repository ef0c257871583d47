// The inspector's subrecord layouts: every layout fills its kind's block
// exactly as the dictionary sizes it, the packed words decode into their
// parts, and the value rows and text lines take their documented forms.
#include "tools/inspector_layouts.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/text.h"
#include "store/dictionary.h"
#include "store/domain_records.h"
#include "store/primitives.h"

namespace {

std::vector<InspectorRow> LayoutRowsOf(int32_t kind, const void* data, int depth = 0) {
  std::vector<InspectorRow> rows;
  InspectorFieldRows(kind, data, depth, &rows);
  return rows;
}

std::string LayoutTextOf(int32_t kind, const void* data) {
  std::string text;
  InspectorFieldText(kind, data, &text);
  return text;
}

// The (value, label) pairs of the rows below the label row `title`, up to
// the next label row; labels in UTF-8.
std::vector<std::pair<std::string, std::string>> LayoutPartsBelow(const std::vector<InspectorRow>& rows,
                                                                  const std::string& title) {
  // Only the first row with this title counts, and the title must match with its trailing spaces,
  // as in "sur  ". Without a match the result is empty, so a wrong title fails the comparison in
  // the calling test.
  std::vector<std::pair<std::string, std::string>> parts;
  bool inside = false;
  for (const InspectorRow& row : rows) {
    if (row.kind == '0') {
      // The next label row ends the section even when it belongs to a nested member, so a member
      // with labelled parts of its own yields just the rows before them.
      if (inside) break;
      inside = SjisToUtf8(row.label) == title;
      continue;
    }
    if (inside) parts.emplace_back(row.value, SjisToUtf8(row.label));
  }
  return parts;
}

// Unlike LayoutPartsBelow, this keeps the label rows too, so positions in the result match
// positions in the rows.
std::vector<std::pair<std::string, std::string>> LayoutPairs(const std::vector<InspectorRow>& rows) {
  std::vector<std::pair<std::string, std::string>> out;
  for (const InspectorRow& row : rows) out.emplace_back(row.value, SjisToUtf8(row.label));
  return out;
}

using LayoutParts = std::vector<std::pair<std::string, std::string>>;

TEST(InspectorLayoutsTest, EveryLayoutFillsItsKindsBlock) {
  for (int32_t kind = 1; kind <= 184; ++kind) {
    const int32_t size = GetSubrecordKindSize(kind);
    // An assertion rather than an expectation: the size of a kind without a layout would say
    // nothing.
    ASSERT_TRUE(HasInspectorLayout(kind)) << kind;
    if (size == 1) continue;  // a text kind: the text is the block
    EXPECT_EQ(InspectorLayoutSize(kind), size) << kind << " " << GetSubrecordKindName(kind);
  }
  for (const int32_t kind : {0, 185, 186, 200}) {
    EXPECT_FALSE(HasInspectorLayout(kind)) << kind;
    // The block is filled with non-zero values, so a kind outside the range that still read it
    // would have something to show.
    int32_t block[4] = {1, 2, 3, 4};
    EXPECT_TRUE(LayoutRowsOf(kind, block).empty()) << kind;
    EXPECT_EQ(LayoutTextOf(kind, block), "") << kind;
  }
}

TEST(InspectorLayoutsTest, PackedWordsShowTheirParts) {
  PLine line{};
  // Bit 31 alone must read as s = 1 and leave the other eight parts at zero. In mea, bit 27 alone
  // reads as n = 1, which makes it the lowest bit of n.
  line.sur = 0x80000000u;
  line.mea = 1u << 27;
  std::vector<InspectorRow> rows = LayoutRowsOf(kKindPline, &line);
  EXPECT_EQ(LayoutPartsBelow(rows, "sur  "), (LayoutParts{{"1", "　s"},
                                                          {"0", "　l"},
                                                          {"0", "　h"},
                                                          {"0", "　g"},
                                                          {"0", "　f"},
                                                          {"0", "　p"},
                                                          {"0", "　e"},
                                                          {"0", "　fill"},
                                                          {"0", "　fill_col"}}));
  EXPECT_EQ(LayoutPartsBelow(rows, "mea  "), (LayoutParts{{"0", "　s"}, {"0", "　e"}, {"1", "　n"}}));
  // Two bits in one word: 0x00200000 is the lowest bit of fill and 0x20 the lowest of fill_col, so
  // each part reads 1 and neither leaks into the other.
  line.sur = 0x00200020u;
  rows = LayoutRowsOf(kKindPline, &line);
  // Parts 7 and 8 are fill and fill_col, in the order of the list compared above.
  const LayoutParts surface = LayoutPartsBelow(rows, "sur  ");
  EXPECT_EQ(surface[7], (std::pair<std::string, std::string>{"1", "　fill"}));
  EXPECT_EQ(surface[8], (std::pair<std::string, std::string>{"1", "　fill_col"}));
  EXPECT_NE(LayoutTextOf(kKindPline, &line)
                .find(" sur   : s = 0 , l = 0 , h = 0 , g = 0\r\n"
                      "         f = 0 , p = 0 , e = 0\r\n"
                      "         fill = 1 , fill_col = 1\r\n"),
            std::string::npos)
      << LayoutTextOf(kKindPline, &line);

  SCircle circle{};
  // The hexadecimal digits split as 1 | 23 | 45 | 678: c = 1, a = 0x23 = 35 and p = 0x45 = 69. The
  // low twelve bits appear in no row.
  circle.head.hat = 0x12345678u;
  EXPECT_EQ(LayoutPartsBelow(LayoutRowsOf(kKindScircle, &circle), "hat  "),
            (LayoutParts{{"1", "　c"}, {"35", "　a"}, {"69", "　p"}}));
  EXPECT_NE(LayoutTextOf(kKindScircle, &circle).find(" hat   : c = 1 , a = 35 , p = 69\r\n"), std::string::npos);

  // The style subrecord has no label: its parts stand alone.
  const uint32_t style = 0x0305;
  // The high byte 0x03 is pw and the low byte 0x05 is lp. With no label row above them, the part
  // labels carry no leading full-width space.
  EXPECT_EQ(LayoutPairs(LayoutRowsOf(kKindStyle, &style)), (LayoutParts{{"3", "pw"}, {"5", "lp"}}));
  EXPECT_EQ(LayoutTextOf(kKindStyle, &style), " pw = 3 , lp = 5\r\n");

  Brep brep{};
  brep.fileNo = 0x0102;
  EXPECT_EQ(LayoutPartsBelow(LayoutRowsOf(kKindBrep, &brep), "fileNo "), (LayoutParts{{"1", "　pw"}, {"2", "　lp"}}));
  EXPECT_NE(LayoutTextOf(kKindBrep, &brep).find(" fileNo  : pw = 1 , lp = 2\r\n"), std::string::npos);
}

TEST(InspectorLayoutsTest, SingleValuesAndTheZflagsDerivedRows) {
  // The second word is all ones so that it would stand out if shown; just the first word gives a
  // row.
  const uint32_t index[2] = {0x2A, 0xFFFFFFFFu};
  EXPECT_EQ(LayoutPairs(LayoutRowsOf(kKindIndex, index)), (LayoutParts{{"0x0000002a", ""}}));
  EXPECT_EQ(LayoutTextOf(kKindIndex, index), " 0x0000002a\r\n");

  // The value is split by a division by 1000 that truncates toward zero: 12345 gives 12 and 345,
  // -12345 gives -12 and -345 with the sign on both parts, and 250 gives 0 and 250.
  const struct {
    int32_t value;
    const char* high;
    const char* low;
  } zflags[] = {{12345, "12", "345"}, {-12345, "-12", "-345"}, {250, "0", "250"}};
  for (const auto& c : zflags) {
    int32_t z[10] = {};
    z[7] = c.value;
    const std::vector<InspectorRow> rows = LayoutRowsOf(kKindZflag, z);
    // Ten stored values plus the two derived rows after [7], which push [8] to position 10. The
    // assertion also guards the indexing below.
    ASSERT_EQ(rows.size(), 12u);
    EXPECT_EQ(SjisToUtf8(rows[7].label), "[7]");
    EXPECT_EQ(LayoutPairs({rows[8], rows[9]}), (LayoutParts{{c.high, "　Hi"}, {c.low, "　Low"}})) << c.value;
    EXPECT_EQ(SjisToUtf8(rows[10].label), "[8]");
    EXPECT_NE(LayoutTextOf(kKindZflag, z).find(" Hi = " + std::string(c.high) + "\r\n Low = " + c.low + "\r\n"),
              std::string::npos);
  }
}

TEST(InspectorLayoutsTest, ArraysWrapTheirLines) {
  // Five values stand on a line, and a line that continues keeps its " , " before the break.
  int32_t ktype[20];
  for (int i = 0; i < 20; ++i) ktype[i] = i;
  EXPECT_EQ(
      LayoutTextOf(kKindKtype, ktype),
      " 0 , 1 , 2 , 3 , 4 , \r\n 5 , 6 , 7 , 8 , 9 , \r\n 10 , 11 , 12 , 13 , 14 , \r\n 15 , 16 , 17 , 18 , 19\r\n");
  int32_t aclay[22] = {};
  const std::string lines = LayoutTextOf(kKindAclay, aclay);
  // The search starts at size - 3 to skip the break that ends the text, so it finds the one before
  // the last line; + 2 steps over that break. The 22 values leave two for this line.
  EXPECT_EQ(lines.substr(lines.rfind("\r\n", lines.size() - 3) + 2), " 0 , 0\r\n");

  uint8_t mask[64] = {};
  // Ten bytes stand on a line, each line led by the index of its first byte, so byte 10 opens the
  // second line.
  mask[10] = 0xAB;
  const std::string bytes = LayoutTextOf(kKindModelmask, mask);
  size_t lineCount = 0;
  for (size_t at = 0; (at = bytes.find("\r\n", at)) != std::string::npos; at += 2) ++lineCount;
  // 64 bytes make six full lines and a seventh, starting at 60, with the last four. Each line ends
  // in a break, so counting breaks counts lines.
  EXPECT_EQ(lineCount, 7u);
  EXPECT_EQ(bytes.substr(0, 5), " 0 : ");
  EXPECT_NE(bytes.find(" , \r\n 10 : AB , 00"), std::string::npos);
  EXPECT_NE(bytes.find(" 60 : 00 , 00 , 00 , 00\r\n"), std::string::npos);

  // Keys stand one a line, the second under the first.
  const uint64_t group[2] = {0x100000002ull, 3};
  EXPECT_EQ(LayoutTextOf(kKindGroup, group), " 0x00000001:00000002 , \r\n 0x00000000:00000003\r\n");
  MkanRecord mkan{};
  // The label is printed once; the second key is indented by the eleven characters of " shinidx =
  // " to stand under the first.
  EXPECT_NE(
      LayoutTextOf(kKindMkan, &mkan).find(" shinidx = 0x00000000:00000000 , \r\n           0x00000000:00000000 , \r\n"),
      std::string::npos)
      << LayoutTextOf(kKindMkan, &mkan);
}

TEST(InspectorLayoutsTest, EmbeddedBlocksShowOneLevelDeeper) {
  // A spiral is an arc with no title.
  PArc arc{};
  // Non-zero values make the comparison cover more than two blank blocks.
  arc.r[0] = 2.5;
  arc.s = 10;
  EXPECT_EQ(LayoutPairs(LayoutRowsOf(kKindSpiral, &arc)), LayoutPairs(LayoutRowsOf(kKindParc, &arc)));
  EXPECT_EQ(LayoutTextOf(kKindSpiral, &arc), LayoutTextOf(kKindParc, &arc));

  PPipe pipe{};
  pipe.sta.sty = 0x0102;
  pipe.end.o[2] = 7;
  const std::vector<InspectorRow> rows = LayoutRowsOf(kKindPpipe, &pipe);
  std::vector<std::string> labels;
  for (const InspectorRow& row : rows) labels.push_back(SjisToUtf8(row.label));
  const auto sta = std::find(labels.begin(), labels.end(), "sta");
  ASSERT_NE(sta, labels.end());
  EXPECT_EQ(rows[static_cast<size_t>(sta - labels.begin())].kind, '0');
  // Members of the embedded block get one full-width space and the parts of its packed word two.
  // The row at + 4 is the high byte of 0x0102, hence the value 1.
  EXPECT_EQ(*(sta + 1), "　atr  ");
  EXPECT_EQ(*(sta + 3), "　sty  ");
  EXPECT_EQ(*(sta + 4), "　　pw");
  EXPECT_EQ(rows[static_cast<size_t>(sta - labels.begin()) + 4].value, "1");
  EXPECT_NE(std::find(labels.begin(), labels.end(), "end"), labels.end());
  // The text form, unlike the rows, does not indent the embedded members: atr starts at the same
  // margin as the sta title.
  EXPECT_NE(LayoutTextOf(kKindPpipe, &pipe).find(" sta :\r\n atr   = 0x00\r\n"), std::string::npos);

  // A scircle2: head, l and r, then its two circles.
  SCircle2 tube{};
  tube.l = 4;
  tube.r = 9;
  // A circle prints r as a pair, so "3 , 0" can only come from a circle and not from the tube's
  // own r, which is 9.
  tube.s[1].r[0] = 3;
  const std::string text = LayoutTextOf(kKindScircle2, &tube);
  const size_t l = text.find(" l     = 4\r\n r     = 9\r\n s[0] :\r\n atr   = 0x00\r\n");
  EXPECT_NE(l, std::string::npos) << text;
  EXPECT_NE(text.find(" s[1] :\r\n", l), std::string::npos);
  EXPECT_NE(text.find(" r     = 3 , 0\r\n"), std::string::npos);

  // A sline2's sections: a title row, then their members one level deeper.
  SLine2 ribbon{};
  ribbon.s[1].w = 40;
  const std::vector<InspectorRow> sections = LayoutRowsOf(kKindSline2, &ribbon);
  // The last section takes 29 rows, its title and 28 below it, with w at the very end. Adding a
  // member to the section changes this count.
  const LayoutParts tail = LayoutPairs({sections.end() - 29, sections.end()});
  EXPECT_EQ(tail.front(), (std::pair<std::string, std::string>{"", "s[1]"}));
  EXPECT_EQ(tail[1].second, "　atr  ");
  EXPECT_EQ(tail.back(), (std::pair<std::string, std::string>{"40", "　w    "}));

  // A mesh's grid points are labelled by row and column.
  SMesh mesh{};
  mesh.p[7][6][2] = 1.5;
  const std::vector<InspectorRow> grid = LayoutRowsOf(kKindSmesh, &mesh);
  // A grid point takes four rows, its label and three coordinates, so the last eight rows are
  // p[7][6] and p[7][7].
  const LayoutParts last = LayoutPairs({grid.end() - 8, grid.end()});
  EXPECT_EQ(last[0].second, "p[7][6] ");
  EXPECT_EQ(last[3], (std::pair<std::string, std::string>{"1.5", "　[2]"}));
  EXPECT_EQ(last[4].second, "p[7][7] ");
}

TEST(InspectorLayoutsTest, TextsShowStoredAndConverted) {
  // The %d must come out unchanged, which it would not if the text were itself used as a printf
  // format.
  const std::string euc = Utf8ToEuc("配管%d");
  const std::vector<InspectorRow> rows = LayoutRowsOf(kKindName, euc.c_str());
  ASSERT_EQ(rows.size(), 3u);
  EXPECT_EQ(rows[0].kind, '0');
  EXPECT_EQ(SjisToUtf8(rows[0].label), "name");
  // This row holds the stored EUC bytes, so it is compared raw; only the converted row below can
  // go through SjisToUtf8.
  EXPECT_EQ(rows[1].value, euc);
  EXPECT_EQ(rows[1].kind, '4');
  EXPECT_EQ(SjisToUtf8(rows[2].value), "配管%d");
  EXPECT_EQ(SjisToUtf8(rows[2].label), "　ToSJIS");
  EXPECT_EQ(LayoutTextOf(kKindName, euc.c_str()),
            " original = " + euc + "\r\n ToSJIS   = " + Utf8ToSjis("配管%d") + "\r\n");

  // ASCII has the same bytes in both encodings, so the two lines agree.
  NumberName number{7, "ABC"};
  EXPECT_EQ(LayoutTextOf(kKindNumbername, &number),
            " no   = 7\r\n name : original = ABC\r\n        ToSJIS   = ABC\r\n");
  const std::string code = "C-1";
  EXPECT_EQ(LayoutTextOf(kKindVamoCode, code.c_str()), " VamoCode = C-1\r\n");
}

TEST(InspectorLayoutsTest, IndentLabelAddsOrStripsFullWidthSpaces) {
  EXPECT_EQ(SjisToUtf8(IndentLabel(Utf8ToSjis("　pw"), 1)), "　　pw");
  // A depth of -1 removes both leading spaces here, not just one level.
  EXPECT_EQ(SjisToUtf8(IndentLabel(Utf8ToSjis("　　pw"), -1)), "pw");
  EXPECT_EQ(IndentLabel("", 0), "");
  // A trail byte 0x81 followed by '@' is no full-width space.
  const std::string kana = Utf8ToSjis("ア") + "@";
  EXPECT_EQ(IndentLabel(kana, -1), kana);
}

}  // namespace
