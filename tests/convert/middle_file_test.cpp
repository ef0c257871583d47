/*
 * Builds small binary middle files with MiddleFileWriter, opens them and checks the reader's
 * answers for well-formed and for damaged content. Opening answers the drawing identity as the
 * handle, or 0 on failure; later calls take that handle or a record position, and a 0 ends a walk.
 * The reader keeps one open file for the process, which is why a position alone can address a
 * record. Node positions and offsets are taken from the writer only after it has built the bytes.
 * A handover remembered for the open file decides later whether it is deleted, so several tests
 * also look at the disk.
 */
#include "convert/middle_file.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "convert/layer_reset.h"
#include "convert/middle_file_writer.h"
#include "platform/mode.h"
#include "platform/paths.h"
#include "tests/support/temp_folder.h"

namespace {

// Overwrites four bytes in place, low byte first: 0x10000001 becomes 01 00 00 10. The string must
// already reach at + 4, because indexing does not extend it.
void PutU32(std::string* bytes, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) (*bytes)[at + i] = static_cast<char>((v >> (8 * i)) & 0xFF);
}

// The open file and the remembered handover are process state that outlives a test body, so
// TearDown resets the reader. That happens while temp_ still exists, so the file is closed before
// its folder object is destroyed.
class MiddleFileTest : public ::testing::Test {
 protected:
  void SetUp() override { ResetConvertLayer(); }
  void TearDown() override {
    ResetMiddleFileReader();
    ResetConvertLayer();
  }

  // A failed write is reported but does not stop the test; the path comes back either way. The
  // default name is reused, so a test that writes again while its first file is open passes
  // another name.
  std::string Write(const MiddleFileWriter& writer, const std::string& name = "m.bin") {
    const std::string path = temp_.File(name);
    EXPECT_TRUE(writer.WriteFile(path));
    return path;
  }
  // Takes raw bytes instead of a writer, for content that was patched or cut after Build.
  std::string WriteBytes(const std::string& bytes, const std::string& name = "m.bin") {
    const std::string path = temp_.File(name);
    WriteWholeFile(path, bytes);
    return path;
  }

  TempFolder temp_;
};

// Sheet-group / sheet / figure walk with the item walk of child figures.
std::vector<std::string> WalkItems(int64_t figure) {
  // Each item becomes "type:text", and the items of a child figure follow it, indented by two
  // spaces for each level.
  std::vector<std::string> seen;
  std::string text;
  for (int64_t item = MiddleFileFirstItem(figure); item != 0; item = MiddleFileNextItem(item)) {
    const int type = MiddleFileGetItemText(item, &text);
    seen.push_back(std::to_string(type) + ":" + text);
    if (type == kMiddleFigure) {
      for (const std::string& inner : WalkItems(item)) seen.push_back("  " + inner);
    }
    // The test comes after the push, so the end record itself shows up in the result. Without the
    // break the walk would ask for the record behind the figure's end; -1 stops it at a record
    // that is no item.
    if (type == kMiddleItemEnd || type == -1) break;
  }
  return seen;
}

TEST_F(MiddleFileTest, WrittenFileReadsBackInTheConverterOrder) {
  MiddleFileWriter w;
  w.SetDrawingId(42);
  w.SetDrawingText("zumen");
  w.AddGlobalProperty(0, "g0");
  w.AddGlobalProperty(3, "g3a");
  w.AddGlobalProperty(3, "g3b");
  w.AddGlobalProperty(15, "g15");
  MiddleFileNode& group1 = w.AddSheetGroup("group1", 11);
  // This reference is used again after sheetB and group2 have been added, so the writer must not
  // move its nodes when siblings are added.
  MiddleFileNode& sheetA = group1.AddSheet("sheetA");
  group1.AddSheet("sheetB");
  w.AddSheetGroup("group2").AddSheet("sheetC").AddFigure("figC");
  MiddleFileNode& fig = sheetA.AddFigure("fig1");
  fig.AddPrimitive("line");
  fig.AddAttribute("attr");
  MiddleFileNode& child = fig.AddChildFigure("child");
  child.AddPrimitive("circle");
  sheetA.AddFigure("fig2");
  w.AddLineFont("font1");
  w.AddLineFont("font2");
  w.AddIndexEntry(0x10000001u, "layer");
  const int64_t h = MiddleFileOpen(Write(w));
  // The handle is the identity set above, not a counter, so its value can be predicted.
  ASSERT_EQ(h, 42);

  std::string text;
  EXPECT_TRUE(MiddleFileGetDrawingText(h, &text));
  EXPECT_EQ(text, "zumen");

  std::vector<std::string> groups;
  for (int64_t g = MiddleFileFirstSheetGroup(h); g != 0; g = MiddleFileNextSheetGroup(g)) {
    ASSERT_TRUE(MiddleFileGetSheetGroupText(g, &text));
    // The group text is copied into line before the inner loops run, because they read into the
    // same text variable.
    std::string line = text + "[";
    for (int64_t s = MiddleFileFirstSheet(g); s != 0; s = MiddleFileNextSheet(s)) {
      ASSERT_TRUE(MiddleFileGetSheetText(s, &text));
      line += text + "(";
      for (int64_t f = MiddleFileFirstFigure(s); f != 0; f = MiddleFileNextFigure(f)) {
        ASSERT_TRUE(MiddleFileGetFigureText(f, &text));
        line += text + " ";
      }
      line += ")";
    }
    groups.push_back(line + "]");
  }
  // sheetB has no figures and gives empty brackets. It is also the last sheet of group1, so the
  // result shows that the sheet walk does not run on into sheetC of group2.
  EXPECT_EQ(groups, (std::vector<std::string>{"group1[sheetA(fig1 fig2 )sheetB()]", "group2[sheetC(figC )]"}));

  std::vector<std::string> fonts;
  for (int64_t p = MiddleFileFirstLineFont(h); p != 0; p = MiddleFileNextLineFont(p)) {
    ASSERT_TRUE(MiddleFileGetLineFontText(p, &text));
    fonts.push_back(text);
  }
  EXPECT_EQ(fonts, (std::vector<std::string>{"font1", "font2"}));

  std::vector<std::string> globals;
  // Kinds run from 0 to 15. The file fills the first, the last and one with two entries, and the
  // empty kinds in between must add nothing.
  for (int kind = 0; kind < 16; ++kind) {
    for (int64_t p = MiddleFileFirstGlobalProperty(h, kind); p != 0; p = MiddleFileNextGlobalProperty(p)) {
      ASSERT_TRUE(MiddleFileGetGlobalPropertyText(p, &text));
      globals.push_back(std::to_string(kind) + ":" + text);
    }
  }
  EXPECT_EQ(globals, (std::vector<std::string>{"0:g0", "3:g3a", "3:g3b", "15:g15"}));
  // Kinds just outside the range are answered with 0 and not used to look up a section.
  EXPECT_EQ(MiddleFileFirstGlobalProperty(h, 16), 0);
  EXPECT_EQ(MiddleFileFirstGlobalProperty(h, -1), 0);

  // Items of a figure: the child figure's own items are walked from it; the
  // parent's walk skips them and ends at the parent's end record.
  EXPECT_EQ(WalkItems(fig.position),
            (std::vector<std::string>{"5:line", "6:attr", "4:child", "  5:circle", "  9:", "9:"}));

  EXPECT_TRUE(MiddleFileGetTextByKey(h, 0x10000001u, &text));
  // A keyed text starts with its own key as four bytes, low byte first. The explicit length 4 is
  // needed because the key contains zero bytes, at which a plain literal would end after \x01.
  EXPECT_EQ(text, std::string("\x01\x00\x00\x10", 4) + "layer");
  EXPECT_TRUE(MiddleFileClose(h));
}

TEST_F(MiddleFileTest, KeyedLookupKeepsTheFirstOfTwoEntriesAndChecksTheHandle) {
  MiddleFileWriter w;
  w.SetDrawingId(-5);  // a negative identity is sign-extended into the handle
  w.AddIndexEntry(0xF0000002u, "first");
  w.AddIndexEntry(0xF0000002u, "second");
  w.AddIndexEntry(7u, "");
  const int64_t h = MiddleFileOpen(Write(w));
  ASSERT_EQ(h, -5);
  std::string text = "stale";
  EXPECT_TRUE(MiddleFileGetTextByKey(h, 0xF0000002u, &text));
  // The first four bytes are the key, so the entry's own text starts at offset 4. An entry with no
  // text still answers these four bytes, as the size check for key 7 shows.
  EXPECT_EQ(text.substr(4), "first");
  EXPECT_TRUE(MiddleFileGetTextByKey(h, 7u, &text));
  EXPECT_EQ(text.size(), 4u);
  // The old content is put in so that the next check proves that a failed lookup clears the text
  // and does not just leave it alone.
  text = "stale";
  // 0x70000002 differs from the stored 0xF0000002 in the top bit alone, so the lookup has to
  // compare all 32 bits.
  EXPECT_FALSE(MiddleFileGetTextByKey(h, 0x70000002u, &text));
  EXPECT_EQ(text, "");
  text = "stale";
  EXPECT_FALSE(MiddleFileGetTextByKey(h + 1, 7u, &text));
  EXPECT_EQ(text, "");
  EXPECT_FALSE(MiddleFileGetDrawingText(0, &text));
  EXPECT_EQ(MiddleFileFirstSheetGroup(h + 1), 0);
}

TEST_F(MiddleFileTest, FirstChildSkipsTheParentDataRoundedUpToEightBytes) {
  MiddleFileWriter w;
  MiddleFileNode& group = w.AddSheetGroup("12345");
  group.AddSheet("s");
  const int64_t h = MiddleFileOpen(Write(w));
  ASSERT_NE(h, 0);
  const int64_t g = MiddleFileFirstSheetGroup(h);
  ASSERT_EQ(g, group.position);
  // The record header takes 24 bytes, and the 5 bytes of "12345" are padded to 8, so the first
  // child lies at 24 + 8 = 32.
  EXPECT_EQ(MiddleFileFirstSheet(g), g + 32);
  // Wrong types along the way answer 0.
  EXPECT_EQ(MiddleFileFirstFigure(g), 0);
  EXPECT_EQ(MiddleFileFirstSheet(MiddleFileFirstSheet(g)), 0);
  std::string text = "stale";
  EXPECT_FALSE(MiddleFileGetSheetText(g, &text));
  EXPECT_EQ(text, "");
}

TEST_F(MiddleFileTest, FigureWithoutItemsHandsOutTheNextRecordAsItsFirstItem) {
  MiddleFileWriter w;
  // Without automatic end records nothing lies between the two figures, so the record behind
  // "empty" is its sibling.
  w.SetAutoEnd(false);
  MiddleFileNode& sheet = w.AddSheetGroup("g").AddSheet("s");
  MiddleFileNode& empty = sheet.AddFigure("empty");
  MiddleFileNode& next = sheet.AddFigure("next");
  ASSERT_NE(MiddleFileOpen(Write(w)), 0);
  // The first item is simply the record behind the figure's data; whether it belongs to the figure
  // is not checked. A caller sees the sibling as if it were a child figure.
  EXPECT_EQ(MiddleFileFirstItem(empty.position), next.position);
  std::string text;
  EXPECT_EQ(MiddleFileGetItemText(next.position, &text), kMiddleFigure);
  EXPECT_EQ(text, "next");
  // A record of another type is read but answered -1.
  MiddleFileWriter w2;
  MiddleFileNode& group = w2.AddSheetGroup("gg");
  ASSERT_NE(MiddleFileOpen(Write(w2, "m2.bin")), 0);
  EXPECT_EQ(MiddleFileGetItemText(group.position, &text), -1);
  // Unlike the typed getters, which clear the text for a wrong type, this one fills it even though
  // it answers -1.
  EXPECT_EQ(text, "gg");
}

TEST_F(MiddleFileTest, EmptyGlobalSectionsAndIdentityZero) {
  MiddleFileWriter w;
  w.SetDrawingId(0);
  w.AddGlobalProperty(4, "g4");
  // The identity doubles as the success value, so an identity of 0 looks like a failed open, and
  // the calls below refuse the handle 0.
  ASSERT_EQ(MiddleFileOpen(Write(w)), 0);  // opens, but the identity is 0
  std::string text;
  EXPECT_FALSE(MiddleFileGetDrawingText(0, &text));
  EXPECT_EQ(MiddleFileFirstGlobalProperty(0, 4), 0);

  MiddleFileWriter w2;
  w2.AddGlobalProperty(4, "g4");
  const int64_t h = MiddleFileOpen(Write(w2, "m2.bin"));
  ASSERT_NE(h, 0);
  // Kinds 3 and 5 are the neighbours of the only filled kind; an empty section must not answer the
  // record of the one beside it.
  EXPECT_EQ(MiddleFileFirstGlobalProperty(h, 3), 0);
  EXPECT_EQ(MiddleFileFirstGlobalProperty(h, 5), 0);
  const int64_t p = MiddleFileFirstGlobalProperty(h, 4);
  ASSERT_NE(p, 0);
  EXPECT_EQ(MiddleFileNextGlobalProperty(p), 0);  // next is a sheet group, or the end
}

TEST_F(MiddleFileTest, GlobalWalkStopsAtARecordOfAnotherKind) {
  MiddleFileWriter w;
  w.AddGlobalProperty(2, "a");
  w.AddGlobalProperty(2, "b").value = 9;  // stored in kind 2's section but saying 9
  const int64_t h = MiddleFileOpen(Write(w));
  const int64_t p = MiddleFileFirstGlobalProperty(h, 2);
  ASSERT_NE(p, 0);
  // The next call gets a position but no kind, so the kind stored in the following record is what
  // ends the walk.
  EXPECT_EQ(MiddleFileNextGlobalProperty(p), 0);
}

// Closing never deletes; the handover of the read deletes once consumed,
// as the keep rules allow. The companion file goes in any case.
TEST_F(MiddleFileTest, HandoverIsDeletedOnlyWhenConsumedAndAsTheKeepRulesAllow) {
  struct Case {
    const char* name;
    bool debug;
    // Whether an empty file named like the middle file plus ".$$$" lies beside it; its presence
    // alone keeps the middle file.
    bool marker;
    bool keptAfterConsuming;
  };
  const Case cases[] = {
      {"plain", false, false, false},
      {"debug", true, false, true},
      {"marker", false, true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SetDebugMode(c.debug ? 1 : 0);
    MiddleFileWriter w;
    w.SetCompanion("side.dat");
    const std::string path = Write(w, std::string(c.name) + ".bin");
    const std::string side = temp_.File("side.dat");
    if (c.marker) WriteWholeFile(path + ".$$$", "");
    const int64_t h = MiddleFileOpen(path);
    ASSERT_NE(h, 0);
    // A handle that is not the open one is refused and leaves no handover behind.
    EXPECT_FALSE(RememberReadHandover(h + 1, ""));
    EXPECT_FALSE(HasReadHandover());
    EXPECT_TRUE(RememberReadHandover(h, ""));
    // Closing comes before consuming on purpose: the handover must survive the close and still
    // know which files to delete.
    EXPECT_TRUE(MiddleFileClose(h));
    EXPECT_FALSE(MiddleFileClose(0));
    EXPECT_TRUE(FileExists(path.c_str())) << "closing deletes nothing";
    EXPECT_TRUE(FileExists(side.c_str()));
    ASSERT_TRUE(HasReadHandover());
    ConsumeReadHandover();
    EXPECT_FALSE(HasReadHandover());
    EXPECT_EQ(FileExists(path.c_str()), c.keptAfterConsuming);
    EXPECT_FALSE(FileExists(side.c_str()));  // always goes
  }
}

TEST_F(MiddleFileTest, ForgottenOrResetHandoverDeletesNothing) {
  MiddleFileWriter w;
  w.SetCompanion("side.dat");
  const std::string first = Write(w, "a.bin");
  const std::string second = Write(w, "b.bin");
  // Both files name the same companion, so its survival is checked for either of them.
  const int64_t h = MiddleFileOpen(first);
  ASSERT_NE(h, 0);
  ASSERT_TRUE(RememberReadHandover(h, ""));
  // Opening another file closes the first and deletes nothing.
  ASSERT_NE(MiddleFileOpen(second), 0);
  EXPECT_TRUE(FileExists(first.c_str()));
  // Forgetting has to come before the consume below, which would otherwise delete the middle file
  // and its companion.
  ForgetReadHandover();
  EXPECT_FALSE(HasReadHandover());
  ConsumeReadHandover();
  EXPECT_TRUE(FileExists(first.c_str()));
  EXPECT_TRUE(FileExists(temp_.File("side.dat").c_str()));

  // The process reset closes the file and forgets its handover.
  ASSERT_TRUE(RememberReadHandover(MiddleFileOpen(second), ""));
  ResetMiddleFileReader();
  EXPECT_FALSE(HasReadHandover());
  ConsumeReadHandover();
  EXPECT_TRUE(FileExists(second.c_str()));
  EXPECT_TRUE(FileExists(temp_.File("side.dat").c_str()));
  std::string text;
  EXPECT_FALSE(MiddleFileGetDrawingText(1, &text));
}

// Only the exact names "." and ".." are refused, so "..d.mid" passes. "C:d.mid" has no separator
// but is refused for its drive. A plain byte search for a backslash would wrongly refuse the CP932
// name.
TEST_F(MiddleFileTest, BareFileNames) {
  const struct {
    std::string name;
    bool bare;
  } cases[] = {
      // "\x95\x5C" is a CP932 character whose trail byte is 0x5C.
      {"d.mid", true},      {"..d.mid", true},     {"\x95\x5C.mid", true}, {"", false},
      {".", false},         {"..", false},         {"../d.mid", false},    {"..\\d.mid", false},
      {"sub/d.mid", false}, {"/tmp/d.mid", false}, {"C:\\d.mid", false},   {"C:d.mid", false},
  };
  for (const auto& c : cases) EXPECT_EQ(IsBareFileName(c.name), c.bare) << c.name;
}

TEST_F(MiddleFileTest, CompanionProblemsFailTheOpenAndKeepTheFile) {
  struct Case {
    const char* name;
    const char* companion;
    bool create;
  };
  const Case cases[] = {
      {"missing", "absent.dat", false},
      {"empty name", "", false},
      {"outside the folder", "../victim.txt", false},
      {"back separator", "..\\victim.txt", false},
  };
  // The middle file lies in a sub-folder; a file beside that folder must
  // survive a companion name that points at it.
  ASSERT_TRUE(MakeDirectories(temp_.File("sub").c_str()));
  const std::string victim = temp_.File("victim.txt");
  WriteWholeFile(victim, "keep");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MiddleFileWriter w;
    w.SetCompanion(c.companion, c.create);
    const std::string path = Write(w, "sub/m.bin");
    // For "../victim.txt" the target does exist, seen from the sub-folder, so it is the name that
    // fails the open and not a missing file.
    EXPECT_EQ(MiddleFileOpen(path), 0);
    EXPECT_TRUE(FileExists(path.c_str()));
    EXPECT_TRUE(FileExists(victim.c_str()));
  }
  // A companion record of another type fails as well.
  MiddleFileWriter w;
  w.SetCompanion("side.dat");
  std::string bytes = w.Build();
  // The record type lies 4 bytes into the record, behind the total length.
  PutU32(&bytes, static_cast<size_t>(w.CompanionOffset()) + 4, kMiddleLineFont);
  EXPECT_EQ(MiddleFileOpen(WriteBytes(bytes)), 0);
}

// Damaged files: nothing loops, nothing reads outside the file, nothing
// allocates more than the file holds.
TEST_F(MiddleFileTest, DamagedRecordsEndTheWalkInsteadOfLooping) {
  MiddleFileWriter w;
  MiddleFileNode& g1 = w.AddSheetGroup("g1");
  g1.totalOverride = 8;  // smaller than its own header
  w.AddSheetGroup("g2");
  MiddleFileNode& sheet = w.AddSheetGroup("g3").AddSheet("s");
  MiddleFileNode& fig = sheet.AddFigure("f");
  // The walk cannot get past g1, so this figure is reached below through the position known to the
  // writer.
  fig.AddPrimitive("p").totalOverride = 1;
  w.AddLineFont("lf").totalOverride = 16;
  w.AddIndexEntry(1u, "a");
  w.AddIndexEntry(2u, "b");
  std::string bytes = w.Build();
  // An index entry with total 0 ends the index (no endless walk).
  PutU32(&bytes, static_cast<size_t>(w.IndexStart()), 0);
  const int64_t h = MiddleFileOpen(WriteBytes(bytes));
  ASSERT_NE(h, 0);
  const int64_t g = MiddleFileFirstSheetGroup(h);
  ASSERT_NE(g, 0);
  EXPECT_EQ(MiddleFileNextSheetGroup(g), 0);
  const int64_t item = MiddleFileFirstItem(fig.position);
  ASSERT_NE(item, 0);
  EXPECT_EQ(MiddleFileNextItem(item), 0);
  EXPECT_EQ(MiddleFileNextLineFont(MiddleFileFirstLineFont(h)), 0);
  std::string text;
  EXPECT_FALSE(MiddleFileGetTextByKey(h, 1u, &text));
}

TEST_F(MiddleFileTest, PositionsAndLengthsBeyondTheFileAnswerNothing) {
  MiddleFileWriter w;
  MiddleFileNode& group = w.AddSheetGroup("group");
  w.AddIndexEntry(3u, "x");
  std::string bytes = w.Build();
  const size_t at = static_cast<size_t>(group.position);
  const int64_t size = static_cast<int64_t>(bytes.size());

  // The data length lies at offset 16. Added to the 24-byte header in 32 bits, 0xFFFFFFF0 would
  // wrap to 8 and pass for a tiny record.
  PutU32(&bytes, at + 16, 0xFFFFFFF0u);  // a data length of almost 4 GiB
  const int64_t h = MiddleFileOpen(WriteBytes(bytes));
  ASSERT_NE(h, 0);
  std::string text = "stale";
  EXPECT_FALSE(MiddleFileGetSheetGroupText(group.position, &text));
  EXPECT_EQ(text, "");
  EXPECT_EQ(MiddleFileFirstSheet(group.position), 0);
  EXPECT_EQ(MiddleFileGetItemText(group.position, &text), -1);
  // Covers positions before any record, at the end and past it. At size - 8 the position is inside
  // the file, but the 24-byte header no longer fits.
  for (int64_t p : {int64_t{0}, int64_t{-8}, size, size + 8, size - 8, int64_t{1} << 40}) {
    SCOPED_TRACE(p);
    EXPECT_EQ(MiddleFileNextItem(p), 0);
    EXPECT_EQ(MiddleFileNextSheetGroup(p), 0);
    EXPECT_EQ(MiddleFileFirstItem(p), 0);
    EXPECT_FALSE(MiddleFileGetFigureText(p, &text));
  }
}

TEST_F(MiddleFileTest, BrokenHeadersAndIndexesFailTheOpen) {
  MiddleFileWriter w;
  w.AddIndexEntry(1u, "a");
  const std::string good = w.Build();

  struct Case {
    const char* name;
    std::string bytes;
  };
  std::string wrongIndexType = good;
  PutU32(&wrongIndexType, static_cast<size_t>(w.IndexStart()) + 4, kMiddleSheet);
  std::string indexBeyondEnd = good;
  // The header field at 0x28 holds the end of the index; here it points 100 bytes past the file.
  PutU32(&indexBeyondEnd, 0x28, static_cast<uint32_t>(good.size() + 100));
  const Case cases[] = {
      {"short header", good.substr(0, 100)},
      {"index record of another type", wrongIndexType},
      {"index end beyond the file", indexBeyondEnd},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = WriteBytes(c.bytes);
    EXPECT_EQ(MiddleFileOpen(path), 0);
    EXPECT_TRUE(FileExists(path.c_str()));
  }
  EXPECT_EQ(MiddleFileOpen(temp_.File("never-written.bin")), 0);
  std::string text;
  EXPECT_FALSE(MiddleFileGetTextByKey(1, 1u, &text));
}

TEST_F(MiddleFileTest, FilesCutShortFailTheOpen) {
  // Without index entries nothing else notices a cut: the figures or line
  // fonts past it would be lost, and the read would consume the file.
  MiddleFileWriter w;
  MiddleFileNode& sheet = w.AddSheetGroup("g").AddSheet("s");
  MiddleFileNode& first = sheet.AddFigure("first");
  first.AddPrimitive("p1");
  MiddleFileNode& second = sheet.AddFigure("second");
  second.AddPrimitive("p2");
  w.AddLineFont("font one");
  MiddleFileNode& lastFont = w.AddLineFont("the last font");
  const std::string whole = w.Build();
  // The uncut file must open first, so that the failures below can come only from the cut.
  ASSERT_NE(MiddleFileOpen(WriteBytes(whole)), 0);

  struct Case {
    const char* where;
    size_t length;
  };
  // The first cut keeps the 24-byte header and the 6 letters of "second" but loses the padding and
  // p2. The second falls exactly between two records, so no half record gives it away. The third
  // leaves 5 of the font's 13 letters.
  const Case cases[] = {
      {"in the second figure", static_cast<size_t>(second.position) + 30},
      {"at the second figure", static_cast<size_t>(second.position)},
      {"in the last line font's text", static_cast<size_t>(lastFont.position) + 24 + 5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.where);
    // The whole file is still open under the default name, so the cut ones get their own.
    const std::string path = WriteBytes(whole.substr(0, c.length), "cut.bin");
    EXPECT_EQ(MiddleFileOpen(path), 0);
    EXPECT_TRUE(FileExists(path.c_str()));
  }
}

}  // namespace
