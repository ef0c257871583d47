/*
 * Checks the path from a text description of a drawing handover to the two files made from it, a
 * start-up file and a middle file. The fixture's Read puts description files in a temporary folder
 * and parses the first one; WriteFiles then produces the output, which the tests compare byte for
 * byte or read back through the start-up and middle file readers. Parsing has to succeed before
 * writing, and the output folder has to exist by then. The middle file reader and the convert
 * layer keep state outside the test objects, so the fixture resets both around each test.
 */
#include "convert/handover_description.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <utility>
#include <vector>

#include "convert/layer_reset.h"
#include "convert/middle_file.h"
#include "convert/startup_info.h"
#include "handover/figure_props.h"
#include "platform/paths.h"
#include "platform/text.h"
#include "tests/support/temp_folder.h"

namespace {

class HandoverDescriptionTest : public ::testing::Test {
 protected:
  void SetUp() override { ResetConvertLayer(); }
  void TearDown() override {
    // Tests leave the middle files they open unclosed, so the reader is reset here. TearDown runs
    // before the fixture's members are destroyed, which means temp_ still exists at this point.
    ResetMiddleFileReader();
    ResetConvertLayer();
  }

  // Writes the files (name, UTF-8 text) into the test folder and reads the
  // first of them.
  bool Read(HandoverDescription* description, const std::vector<std::pair<std::string, std::string>>& files) {
    // All files are written before the first is parsed, because an include is looked up by bare
    // name beside the file that names it. The list must not be empty, since front() is taken
    // below. A repeated name replaces the earlier text, which the tests that call Read in a loop
    // depend on.
    for (const auto& [name, text] : files) WriteWholeFile(temp_.File(name), text);
    return description->ReadFile(temp_.File(files.front().first));
  }

  // One folder serves the whole test, so several Read calls in one test share it, and output
  // written to temp_.path() lands beside the descriptions.
  TempFolder temp_;
};

// Every record kind, a child figure, an include and a Japanese value.
const char kFull[] =
    "handover 1\n"
    "# a comment\n"
    "startup vamo.ini\n"
    "  ZumenFileName=office-2f.zmn\n"
    "\tSheet1=2F\n"
    "middle office.mid id=7\n"
    "\n"
    "drawing\n"
    "  unit=1\r\n"
    "  scale=50\n"
    "global 3\n"
    "  kind=3\n"
    "  pipeSpec=1,2,配管,a=b\n"
    "layer 0x10\n"
    "  number=16\n"
    "  name=建築\n"
    "linefont\n"
    "  number=2\n"
    "  dashes=6,2\n"
    "include part.desc\n"
    "  # an indented comment\n"
    "group\n"
    "  name=B\n";

// Has no "handover 1" line, which an included file may leave out. The first "end" closes the
// level=1 child and the second its parent, so the "sheet" after them is legal. The group and
// sheets opened here end when kFull continues with its own "group".
const char kPart[] =
    "group\n"
    "  name=Office\n"
    "sheet\n"
    "  name=2F\n"
    "  floorLevel=4000\n"
    "figure\n"
    "  kind=1\n"
    "  element=1001\n"
    "prim\n"
    "  kind=2\n"
    "  start=0,0\n"
    "  end=1000,0\n"
    "figure\n"
    "  kind=1\n"
    "  level=1\n"
    "attr\n"
    "  kind=3\n"
    "  color=255\n"
    "end\n"
    "end\n"
    "sheet\n"
    "  name=3F\n";

// Flattens a figure's items into "type:text" strings, depth first, with each nested level indented
// by two more spaces. For the outer figure of kPart, "prim" gives "5:", the child figure "4:", the
// child's attr "  6:", the child's end marker "  9:" and the parent's own end marker "9:".
std::vector<std::string> Items(int64_t figure) {
  std::vector<std::string> seen;
  std::string text;
  for (int64_t item = MiddleFileFirstItem(figure); item != 0; item = MiddleFileNextItem(item)) {
    const int type = MiddleFileGetItemText(item, &text);
    // The reader hands out CP932 text; converting it keeps the expected strings in this UTF-8
    // source comparable.
    seen.push_back(std::to_string(type) + ":" + SjisToUtf8(text));
    // The item handle of a nested figure also serves as a figure handle, so the same walk can
    // start from it.
    if (type == kMiddleFigure)
      for (const std::string& inner : Items(item)) seen.push_back("  " + inner);
    // Tested after the push, so the end marker shows up in the result and a figure that lacks one
    // makes the comparison fail.
    if (type == kMiddleItemEnd || type == -1) break;
  }
  return seen;
}

// Follows one description through both outputs and back. The expected values double as a statement
// of how text is normalised on the way: indentation and CR are dropped, record order is kept, and
// Japanese text becomes CP932.
TEST_F(HandoverDescriptionTest, WrittenHandoverReadsBackThroughTheStartupAndMiddleFileReaders) {
  HandoverDescription description;
  ASSERT_TRUE(Read(&description, {{"main.desc", kFull}, {"part.desc", kPart}})) << description.Error();
  // Sheet 3F counts although it holds no figure, and the nested figure counts as well as its
  // parent.
  EXPECT_EQ(description.SheetCount(), 2);
  EXPECT_EQ(description.FigureCount(), 2);
  const std::string out = temp_.File("out");
  // WriteFiles refuses a folder that does not exist, so it is made first.
  MakeDirectories(out.c_str());
  std::string startupPath;
  std::string middlePath;
  ASSERT_TRUE(description.WriteFiles(out, &startupPath, &middlePath)) << description.Error();
  EXPECT_EQ(startupPath, out + "/vamo.ini");
  EXPECT_EQ(middlePath, out + "/office.mid");

  // The start-up file: CR LF lines, the middle file named before the
  // description's own lines.
  EXPECT_EQ(ReadWholeFile(startupPath),
            "MiddleFilePath=\r\nMiddleFileName=office.mid\r\nZumenFileName=office-2f.zmn\r\nSheet1=2F\r\n");
  StartupInfo info;
  ASSERT_TRUE(ReadStartupInfoFile(&info, startupPath));
  // The file has MiddleFilePath with no value, and the reader fills in the folder of the start-up
  // file with a trailing slash. That slash is why path and name can simply be joined for
  // MiddleFileOpen below.
  EXPECT_EQ(info.middleFilePath, out + "/");
  EXPECT_EQ(info.middleFileName, "office.mid");
  EXPECT_EQ(info.zumenFileName, "office-2f.zmn");
  EXPECT_EQ(info.sheets, std::vector<std::string>{"2F"});

  const int64_t handle = MiddleFileOpen(info.middleFilePath + info.middleFileName);
  // The handle is the number from "id=7" in the middle statement, not a running count.
  ASSERT_EQ(handle, 7);
  std::string text;
  ASSERT_TRUE(MiddleFileGetDrawingText(handle, &text));
  // The source line "  unit=1" ends in CR LF and the next in LF alone; both come back without
  // indent and with a plain LF.
  EXPECT_EQ(text, "unit=1\nscale=50\n");
  const int64_t global = MiddleFileFirstGlobalProperty(handle, 3);
  ASSERT_NE(global, 0);
  ASSERT_TRUE(MiddleFileGetGlobalPropertyText(global, &text));
  // Only the first '=' of a text line separates key from value, so "a=b" survives inside the value
  // of pipeSpec.
  EXPECT_EQ(text, Utf8ToSjis("kind=3\npipeSpec=1,2,配管,a=b\n"));
  EXPECT_EQ(MiddleFileNextGlobalProperty(global), 0);
  ASSERT_TRUE(MiddleFileGetTextByKey(handle, 0x10, &text));
  // The text fetched by key has four bytes ahead of the record's own lines, so the comparison
  // starts after them. The key 0x10 in the description and number=16 are the same value.
  EXPECT_EQ(text.substr(4), Utf8ToSjis("number=16\nname=建築\n"));
  const int64_t font = MiddleFileFirstLineFont(handle);
  ASSERT_TRUE(MiddleFileGetLineFontText(font, &text));
  EXPECT_EQ(text, "number=2\ndashes=6,2\n");

  std::vector<std::string> groups;
  std::vector<std::string> sheets;
  std::vector<std::string> items;
  // Walks groups, sheets and figures in file order; a handle of 0 ends each level. Group B has no
  // sheet and 3F no figure, so their inner loops do not run. The included group Office comes
  // before B because an include takes effect where it stands.
  for (int64_t g = MiddleFileFirstSheetGroup(handle); g != 0; g = MiddleFileNextSheetGroup(g)) {
    MiddleFileGetSheetGroupText(g, &text);
    groups.push_back(text);
    for (int64_t s = MiddleFileFirstSheet(g); s != 0; s = MiddleFileNextSheet(s)) {
      MiddleFileGetSheetText(s, &text);
      sheets.push_back(text);
      for (int64_t f = MiddleFileFirstFigure(s); f != 0; f = MiddleFileNextFigure(f)) {
        MiddleFileGetFigureText(f, &text);
        items.push_back("figure:" + text);
        for (const std::string& item : Items(f)) items.push_back(item);
      }
    }
  }
  EXPECT_EQ(groups, (std::vector<std::string>{"name=Office\n", "name=B\n"}));
  EXPECT_EQ(sheets, (std::vector<std::string>{"name=2F\nfloorLevel=4000\n", "name=3F\n"}));
  EXPECT_EQ(items, (std::vector<std::string>{"figure:kind=1\nelement=1001\n", "5:kind=2\nstart=0,0\nend=1000,0\n",
                                             "4:kind=1\nlevel=1\n", "  6:kind=3\ncolor=255\n", "  9:", "9:"}));
}

TEST_F(HandoverDescriptionTest, OutputIsTheSameWhereverAndWheneverItIsWritten) {
  // Two copies of the description in different folders, read by two
  // objects: the files carry no path and no clock.
  std::vector<std::string> bytes;
  // The folders differ in both name and depth, so a path that leaked into either file would make
  // the bytes differ. Each folder needs its own part.desc for the include to resolve.
  for (const char* sub : {"one", "another/deeper"}) {
    const std::string folder = temp_.File(sub);
    MakeDirectories(folder.c_str());
    WriteWholeFile(folder + "/main.desc", kFull);
    WriteWholeFile(folder + "/part.desc", kPart);
    HandoverDescription description;
    ASSERT_TRUE(description.ReadFile(folder + "/main.desc")) << description.Error();
    std::string startup;
    std::string middle;
    ASSERT_TRUE(description.WriteFiles(folder, &startup, &middle)) << description.Error();
    bytes.push_back(ReadWholeFile(startup) + "|" + ReadWholeFile(middle));
  }
  EXPECT_EQ(bytes[0], bytes[1]);
}

// Without these two lines the writer puts its own MiddleFilePath and MiddleFileName in front. Here
// the description gives both, so nothing is added and its order, name before path, is kept.
TEST_F(HandoverDescriptionTest, StartupLinesThatNameTheMiddleFileAreKept) {
  HandoverDescription description;
  ASSERT_TRUE(Read(&description, {{"d.desc",
                                   "handover 1\nstartup s.ini\n  MiddleFileName=m.mid\n  MiddleFilePath=sub\n"
                                   "middle m.mid\n"}}))
      << description.Error();
  // StartupBytes returns the start-up file's content without writing anything to disk.
  EXPECT_EQ(description.StartupBytes(), "MiddleFileName=m.mid\r\nMiddleFilePath=sub\r\n");
  EXPECT_EQ(description.SheetCount(), 0);
}

TEST_F(HandoverDescriptionTest, FaultsNameTheFileAndTheLine) {
  const std::string head = "handover 1\nstartup s.ini\nmiddle m.mid\n";
  const std::string sheet = head + "group\nsheet\n";
  std::string deep = sheet;
  for (int i = 0; i <= HandoverDescription::kMaxFigureDepth + 1; ++i) deep += "figure\n";
  // A whole description and the exact message expected for it. Changing the wording of a message,
  // or adding a line to head or sheet, means updating the cases that depend on it.
  struct Case {
    std::string text;
    std::string error;
  };
  const Case cases[] = {
      {"", "d.desc:1: the description must start with \"handover 1\""},
      {"# only\n\n", "d.desc:2: the description must start with \"handover 1\""},
      {"startup s.ini\n", "d.desc:1: the description must start with \"handover 1\""},
      {"handover 2\n", "d.desc:1: unknown format version \"2\" (this reader knows 1)"},
      {"handover\n", "d.desc:1: \"handover\" needs an argument"},
      {"handover 1 2\n", "d.desc:1: unexpected \"2\" after \"handover\""},
      {head + "handover 1\n", "d.desc:4: \"handover\" must be the first statement of its file"},
      {"handover 1\n  unit=1\n", "d.desc:2: a text line outside a record"},
      {head + "  unit=1\n", "d.desc:4: a text line outside a record"},
      {head + "drawing\n  no equals\n", "d.desc:5: a text line must be \"key=value\""},
      {head + "drawing\n  =1\n", "d.desc:5: a text line must be \"key=value\""},
      {head + "drawing\n  sc ale=1\n", "d.desc:5: the key \"sc ale\" may hold only letters, digits, '_', '.' and '-'"},
      {head + "drawing\n  text=a\001b\n", "d.desc:5: a control character in the line"},
      {head + "drawing\n  text=\xF0\x9F\x98\x80\n",
       "d.desc:5: the line holds a character CP932 lacks (or bytes that are not UTF-8)"},
      {head + "drawing\n  text=\xFF\n",
       "d.desc:5: the line holds a character CP932 lacks (or bytes that are not UTF-8)"},
      {head + "Drawing\n", "d.desc:4: unknown statement \"Drawing\""},
      {head + "drawing x\n", "d.desc:4: unexpected \"x\" after \"drawing\""},
      {head + "drawing\ndrawing\n", "d.desc:5: a second \"drawing\" record"},
      {head + "startup t.ini\n", "d.desc:4: a second \"startup\" statement"},
      {head + "middle n.mid\n", "d.desc:4: a second \"middle\" statement"},
      {"handover 1\nstartup a\nmiddle a\n", "d.desc:3: the start-up file and the middle file have the same name"},
      {"handover 1\nstartup ../s.ini\n",
       "d.desc:2: the name \"../s.ini\" is not a bare file name (no folder, no \"..\")"},
      {"handover 1\nmiddle dir\\m.mid\n",
       "d.desc:2: the name \"dir\\m.mid\" is not a bare file name (no folder, no \"..\")"},
      {"handover 1\nmiddle \xF0\x9F\x98\x80.mid\n",
       "d.desc:2: the name \"\xF0\x9F\x98\x80.mid\" holds a character CP932 lacks"},
      {"handover 1\nmiddle m.mid id=0\n", "d.desc:2: expected \"id=N\" (N from 1 to 2147483647), not \"id=0\""},
      {"handover 1\nmiddle m.mid id=2147483648\n",
       "d.desc:2: expected \"id=N\" (N from 1 to 2147483647), not \"id=2147483648\""},
      {"handover 1\nmiddle m.mid 7\n", "d.desc:2: expected \"id=N\" (N from 1 to 2147483647), not \"7\""},
      {head + "global 16\n", "d.desc:4: the global property kind must be 0 to 15, not \"16\""},
      {head + "global -1\n", "d.desc:4: the global property kind must be 0 to 15, not \"-1\""},
      {head + "layer 0x100000000\n",
       "d.desc:4: the layer key must be a number from 0 to 4294967295 (or 0x hex), not \"0x100000000\""},
      {head + "layer 12a\n", "d.desc:4: the layer key must be a number from 0 to 4294967295 (or 0x hex), not \"12a\""},
      {head + "layer 16\nlayer 0x10\n", "d.desc:5: a second \"layer\" entry with the key 0x10"},
      {head + "sheet\n", "d.desc:4: \"sheet\" before any \"group\""},
      {head + "figure\n", "d.desc:4: \"figure\" outside a sheet (no \"sheet\" since the last \"group\")"},
      {sheet + "group\nfigure\n", "d.desc:7: \"figure\" outside a sheet (no \"sheet\" since the last \"group\")"},
      {head + "prim\n", "d.desc:4: \"prim\" outside a figure"},
      {head + "attr\n", "d.desc:4: \"attr\" outside a figure"},
      {head + "end\n", "d.desc:4: \"end\" without an open figure"},
      {sheet + "figure\nend\nend\n", "d.desc:8: \"end\" without an open figure"},
      {sheet + "figure\nfigure\nend\n", "d.desc:6: a figure left open (no \"end\")"},
      {sheet + "figure\nsheet\n",
       "d.desc:7: \"sheet\" inside a figure: the figure of d.desc:6 is not closed with \"end\""},
      {sheet + "figure\ngroup\n",
       "d.desc:7: \"group\" inside a figure: the figure of d.desc:6 is not closed with \"end\""},
      {deep, "d.desc:39: figures nested deeper than 32"},
      {"handover 1\nstartup s.ini\n", "d.desc:2: no \"middle\" statement names the middle file"},
      {"handover 1\nmiddle m.mid\ngroup\n", "d.desc:3: no \"startup\" statement names the start-up file"},
      {head + "include\n", "d.desc:4: \"include\" needs an argument"},
      {head + "include missing.desc\n", "d.desc:4: cannot read the included file \"missing.desc\""},
      {head + "include ../d.desc\n", "d.desc:4: the name \"../d.desc\" is not a bare file name (no folder, no \"..\")"},
      {head + "include d.desc\n", "d.desc:4: include cycle: \"d.desc\" is already being read"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    // A fresh object for each case keeps records and errors of the previous one out. The file name
    // must stay "d.desc", because the messages quote it and the last case includes the file from
    // itself.
    HandoverDescription description;
    EXPECT_FALSE(Read(&description, {{"d.desc", c.text}}));
    EXPECT_EQ(description.Error(), c.error);
  }
}

// The accepting side of the depth limit: 33 figures, depths 0 to 32, each closed by its own "end".
TEST_F(HandoverDescriptionTest, FiguresNestAsDeepAsTheReaderKeeps) {
  std::string text = "handover 1\nstartup s.ini\nmiddle m.mid\ngroup\nsheet\n";
  for (int i = 0; i <= HandoverDescription::kMaxFigureDepth; ++i) text += "figure\n  kind=1\n";
  for (int i = 0; i <= HandoverDescription::kMaxFigureDepth; ++i) text += "end\n";
  HandoverDescription description;
  ASSERT_TRUE(Read(&description, {{"d.desc", text}})) << description.Error();
  EXPECT_EQ(description.FigureCount(), HandoverDescription::kMaxFigureDepth + 1);
}

TEST_F(HandoverDescriptionTest, IncludesFaultInTheIncludedFileAndStopAtTheirBounds) {
  // A fault inside an included file names that file and its line.
  {
    HandoverDescription description;
    EXPECT_FALSE(Read(&description, {{"a.desc", "handover 1\ninclude b.desc\n"}, {"b.desc", "\n\nbogus\n"}}));
    EXPECT_EQ(description.Error(), "b.desc:3: unknown statement \"bogus\"");
  }
  // A cycle through a second file.
  {
    HandoverDescription description;
    // An included file may begin with its own "handover 1". The cycle is reported where it closes,
    // in b.desc, not in the file that started it.
    EXPECT_FALSE(
        Read(&description, {{"a.desc", "handover 1\ninclude b.desc\n"}, {"b.desc", "handover 1\ninclude a.desc\n"}}));
    EXPECT_EQ(description.Error(), "b.desc:2: include cycle: \"a.desc\" is already being read");
  }
  // A chain of includes: 16 deep reads, 17 deep does not.
  for (const int length : {HandoverDescription::kMaxIncludeDepth, HandoverDescription::kMaxIncludeDepth + 1}) {
    SCOPED_TRACE(length);
    std::vector<std::pair<std::string, std::string>> files = {
        {"main.desc", "handover 1\nstartup s.ini\nmiddle m.mid\ninclude i1.desc\n"}};
    for (int i = 1; i <= length; ++i) {
      const std::string next = i < length ? "include i" + std::to_string(i + 1) + ".desc\n" : "group\n";
      files.push_back({"i" + std::to_string(i) + ".desc", "# file " + std::to_string(i) + "\n" + next});
    }
    HandoverDescription description;
    const bool ok = Read(&description, files);
    if (length <= HandoverDescription::kMaxIncludeDepth) {
      EXPECT_TRUE(ok) << description.Error();
    } else {
      EXPECT_FALSE(ok);
      EXPECT_EQ(description.Error(), "i16.desc:2: includes nested deeper than 16");
    }
  }
  // After an include the text lines have no record to go to.
  {
    HandoverDescription description;
    EXPECT_FALSE(
        Read(&description, {{"a.desc", "handover 1\ndrawing\ninclude b.desc\n  unit=1\n"}, {"b.desc", "# nothing\n"}}));
    EXPECT_EQ(description.Error(), "a.desc:4: a text line outside a record");
  }
}

TEST_F(HandoverDescriptionTest, LongLinesAndMissingFilesAreRefused) {
  {
    HandoverDescription description;
    // The value alone fills the limit, so the key and '=' in front of it push the line over.
    const std::string text =
        "handover 1\ndrawing\n  text=" + std::string(HandoverDescription::kMaxLineBytes, 'a') + "\n";
    EXPECT_FALSE(Read(&description, {{"d.desc", text}}));
    EXPECT_EQ(description.Error(), "d.desc:3: the line is longer than 1 MiB");
  }
  {
    HandoverDescription description;
    // With no file there is no line to name, so the message has the full path and no number,
    // unlike a missing include, which is reported at the line that asks for it.
    EXPECT_FALSE(description.ReadFile(temp_.File("absent.desc")));
    EXPECT_EQ(description.Error(), temp_.File("absent.desc") + ": cannot read the file");
  }
}

TEST_F(HandoverDescriptionTest, WritingNeedsAnExistingFolderAndReplacesOlderFiles) {
  HandoverDescription description;
  // The three leading bytes are a UTF-8 byte order mark, which must be skipped for "handover" to
  // count as the first statement.
  ASSERT_TRUE(Read(&description, {{"d.desc", "\xEF\xBB\xBFhandover 1\nstartup s.ini\nmiddle m.mid\n"}}));
  std::string startup;
  std::string middle;
  // A failed write must also leave the missing folder uncreated; the check after the message
  // covers that.
  EXPECT_FALSE(description.WriteFiles(temp_.File("nowhere"), &startup, &middle));
  EXPECT_EQ(description.Error(), temp_.File("nowhere") + ": no such folder");
  EXPECT_FALSE(FileExists(temp_.File("nowhere").c_str()));

  HandoverDescription again;
  ASSERT_TRUE(Read(&again, {{"d.desc", "handover 1\nstartup s.ini\nmiddle m.mid\n"}}));
  // Leaves an older file under the output name; the exact comparison below shows that its content
  // is replaced, not appended to.
  WriteWholeFile(temp_.File("s.ini"), "old");
  ASSERT_TRUE(again.WriteFiles(temp_.path(), &startup, &middle)) << again.Error();
  EXPECT_EQ(ReadWholeFile(startup), "MiddleFilePath=\r\nMiddleFileName=m.mid\r\n");
  // With no "id=" in the middle statement the handle is 1.
  EXPECT_EQ(MiddleFileOpen(middle), 1);
}

// The building and electrical parts of the bundled example: every record
// parses in the figure model, so that no figure is dropped as unreadable,
// and the members are those of the example floor.
TEST_F(HandoverDescriptionTest, ShippedExampleBuildingAndElectricalPartsRead) {
  // VAMO_SOURCE_DIR has to be defined by the build as a string literal, since it is turned into a
  // std::string here.
  const std::string source = std::string(VAMO_SOURCE_DIR) + "/data/base/examples/office-floor/";
  // The main file is made up here and opens the group and sheet that the figures of both parts go
  // into. Unlike a record waiting for text lines, an open sheet carries over into an included
  // file.
  std::vector<std::pair<std::string, std::string>> files = {
      {"main.desc",
       "handover 1\nstartup s.ini\n  Sheet1=2F\nmiddle m.mid\ngroup\n  name=Office\nsheet\n  name=2F\n"
       "  floorLevel=4000\ninclude architecture.desc\ninclude electrical.desc\n"}};
  // Include accepts bare file names only, so the parts are copied next to main.desc instead of
  // being named by path.
  for (const char* name : {"architecture.desc", "electrical.desc"})
    files.push_back({name, ReadWholeFile(source + name)});
  HandoverDescription description;
  ASSERT_TRUE(Read(&description, files)) << description.Error();
  // Both path arguments may be null when the caller already knows the file names.
  ASSERT_TRUE(description.WriteFiles(temp_.path(), nullptr, nullptr)) << description.Error();
  const int64_t handle = MiddleFileOpen(temp_.File("m.mid"));
  ASSERT_NE(handle, 0);

  std::map<std::string, int> members;  // "category/kind/class" -> figures
  int unreadable = 0;
  std::string text;
  // Just the first sheet of the first group is walked, which is where main.desc puts the parts'
  // figures.
  const int64_t sheet = MiddleFileFirstSheet(MiddleFileFirstSheetGroup(handle));
  for (int64_t f = MiddleFileFirstFigure(sheet); f != 0; f = MiddleFileNextFigure(f)) {
    ASSERT_TRUE(MiddleFileGetFigureText(f, &text));
    const auto figure = otCreateEntityProperty(text);
    // Counted rather than asserted, so one run gives the full number of unreadable figures.
    if (!figure) {
      ++unreadable;
      continue;
    }
    ++members[std::to_string(figure->category) + "/" + std::to_string(figure->kind) + "/" +
              std::to_string(figure->classCode)];
    bool hasPrimitive = false;
    for (int64_t item = MiddleFileFirstItem(f); item != 0; item = MiddleFileNextItem(item)) {
      const int type = MiddleFileGetItemText(item, &text);
      if (type == kMiddleItemEnd) break;
      hasPrimitive = hasPrimitive || type == kMiddlePrimitive;
      // A nested figure counts as a failure too, because the example's figures are expected to be
      // flat. ADD_FAILURE does not stop the test, so each bad item is printed.
      if ((type == kMiddlePrimitive && !otCreatePrimitiveProperty(text)) ||
          (type == kMiddleAttribute && !otCreateAttributeProperty(text)) || type == kMiddleFigure) {
        ADD_FAILURE() << "item " << SjisToUtf8(text);
      }
    }
    EXPECT_TRUE(hasPrimitive) << "a figure without a drawing";
  }
  EXPECT_EQ(unreadable, 0);
  // The whole map is compared, so a missing class, an extra one or a changed count fails. The
  // counts add up to 81 figures; editing the example parts means updating them.
  const std::map<std::string, int> expected = {
      {"1/1/0", 7},          // dimensions
      {"4/1/0", 7},          // grid lines
      {"4/16385/8192", 12},  // columns
      {"4/16385/8197", 11},  // walls
      {"4/16385/8199", 17},  // beams
      {"4/16385/8202", 1},   // slab
      {"4/16385/8204", 1},   // door
      {"4/16385/8205", 6},   // windows
      {"5/20481/0", 12},     // ceiling lights
      {"5/20482/0", 2},      // cable trays
      {"5/20483/0", 5},      // conduits
  };
  EXPECT_EQ(members, expected);
  // Each layer is looked up by key and must hold the same number in its text. Parse is given the
  // text as fetched, including the four leading bytes that the first test cuts off.
  for (const uint32_t key : {201u, 209u, 221u}) {
    ASSERT_TRUE(MiddleFileGetTextByKey(handle, key, &text)) << key;
    OTLayerProperty layer;
    EXPECT_TRUE(layer.Parse(text)) << key;
    EXPECT_EQ(layer.number, static_cast<int>(key));
  }
}

}  // namespace
