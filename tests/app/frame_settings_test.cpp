/*
 * Runs the settings commands of the frame through FrameSettings and checks what reaches the
 * program's tables, the files in the settings folder and the host. Scripted dialogs change the
 * tables they are given and answer ok or cancel, so a cancelled change must show nowhere, while an
 * accepted one is saved, taken over and followed by the redraws that depend on it. Other tests
 * write table files directly, whole or damaged, and check that a reader takes a file entirely or
 * leaves its table as it was. Colours, patterns, pens and papers are process-wide, so they are
 * reset around each test.
 */
#include "app/frame_settings.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "app/process_state.h"
#include "commands/toolbar_ui.h"
#include "document/screen_tables.h"
#include "platform/cmd_ctrl.h"
#include "platform/paths.h"
#include "platform/settings.h"
#include "platform/text.h"
#include "tests/app/listed_combo.h"
#include "tests/support/temp_folder.h"

namespace {

class SettingsRecordingHost : public FrameSettingsHost {
 public:
  std::vector<std::string> calls;
  bool moveWindow = false;
  void SendTabColours() override { calls.push_back("tab colours"); }
  void RedrawAllCanvases() override { calls.push_back("canvases"); }
  void InvalidateAllShading() override { calls.push_back("shading"); }
  void ApplyTileMenu(const TileMenuTable& table) override {
    calls.push_back("tile menu " + std::to_string(table.tileSize));
  }
  // The host holds the visible state itself: the command reads it here and the menu check follows
  // it, so showing or hiding must update moveWindow.
  bool CoordinateMoveWindowVisible() override { return moveWindow; }
  void ShowCoordinateMoveWindow(bool show) override {
    moveWindow = show;
    calls.push_back(show ? "move window on" : "move window off");
  }
  bool OpenDrawing(const std::string& path) override {
    calls.push_back("open " + path);
    return true;
  }
};

// Each dialog changes what it is given in a known way and answers `ok`.
class ScriptedSettingsDialogs : public FrameSettingsDialogs {
 public:
  bool ok = true;
  int menuChoice = 0;
  std::vector<std::string> menuItems;
  std::vector<std::string> calls;
  // The changes are made even when ok is false, so a command that handed over the program's own
  // tables instead of copies would fail the cancel checks. 280 lies beyond 255, so colour numbers
  // do not fit a byte.
  bool EditDrawTables(ColorTable& colors, LinePattern& patterns, PenWidth& pens) override {
    calls.push_back("draw tables");
    colors.colors[5] = MakeRenderColor(1, 2, 3);
    colors.colors[280] = MakeRenderColor(9, 8, 7);
    LinePatternDef dash;
    dash.name = "mine";
    dash.dashes[0] = 2.5;
    dash.dashes[1] = 1.25;
    patterns.SetPattern(7, dash);
    pens.SetPrintWidth(3, 0.65);
    return ok;
  }
  bool EditPlotTables(PlotLinePattern& mhgl, PlotLinePattern& hpgl, PlotPenWidth& pens) override {
    // The name of pattern 7 goes into the call to show that the dialog was given the program's
    // current patterns.
    calls.push_back("plot tables " + mhgl.Patterns().GetPatternName(7));
    mhgl.SetLineType(2, 4);
    hpgl.SetLineType(3, 5);
    pens.SetPlotPen(1, 6);
    pens.SetPlotWidth(1, 0.7);
    return ok;
  }
  bool EditPaperSizes(PaperSizeControl& papers) override {
    calls.push_back("papers");
    papers.papers.push_back({"Mine", -1, 500.0, 300.0});
    return ok;
  }
  bool EditTileMenu(TileMenuTable& table, const CmdCtrl&) override {
    calls.push_back("tile menu");
    table.tileSize = 64;
    table.fontSize = 200;  // out of range: pulled in
    return ok;
  }
  void RunUtilityDialog(uint32_t id) override { calls.push_back("utility " + std::to_string(id)); }
  int RunNewDrawingMenu(const std::vector<std::string>& items) override {
    menuItems.clear();
    for (const std::string& item : items) menuItems.push_back(SjisToUtf8(item));
    return menuChoice;
  }
  void EditNewDrawingTemplate() override { calls.push_back("template settings"); }
};

class FrameSettingsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetProcessState();
    ResetColorPalette();
    ResetPenTables();
    PaperData63::ResetList();
    SetSettingsHomeForTest(home.path().c_str());
    RegCtrl::SetRegString(11, (home.path() + "/").c_str());
    settings.AddCommands(router);
  }
  void TearDown() override {
    ResetProcessState();
    ResetColorPalette();
    ResetPenTables();
    PaperData63::ResetList();
  }

  TempFolder home;
  SettingsRecordingHost host;
  ScriptedSettingsDialogs dialogs;
  CmdCtrl commands;
  FrameSettings settings{host, dialogs, commands};
  CommandRouter router;
};

TEST_F(FrameSettingsTest, TheDrawTablesDialogChangesTheProgramsTablesOnlyOnOk) {
  dialogs.ok = false;
  ASSERT_TRUE(router.OnCommand(kCmdDrawTables));
  EXPECT_EQ(ColorPalette::GetRenderColor(5), ColorPalette::GetDefaultRenderColor(5));
  EXPECT_EQ(ApplicationPenWidth().GetPrintWidth(3), PenWidth().GetPrintWidth(3));
  EXPECT_TRUE(host.calls.empty());
  EXPECT_FALSE(FileExists(home.File("color.tb").c_str()));

  dialogs.ok = true;
  ASSERT_TRUE(router.OnCommand(kCmdDrawTables));
  EXPECT_EQ(ColorPalette::GetRenderColor(5), MakeRenderColor(1, 2, 3));
  EXPECT_EQ(ColorPalette::GetRenderColor(280), MakeRenderColor(9, 8, 7));
  EXPECT_EQ(ApplicationLinePattern().GetPatternName(7), "mine");
  EXPECT_DOUBLE_EQ(ApplicationPenWidth().GetPrintWidth(3), 0.65);
  EXPECT_EQ(host.calls, (std::vector<std::string>{"tab colours", "canvases", "shading"}));

  // The three files hold the tables: a fresh start reads them back.
  const ColorTable written = ColorTable::FromPalette();
  const LinePattern writtenPatterns = ApplicationLinePattern();
  ResetColorPalette();
  ResetPenTables();
  LoadDrawingTables();
  EXPECT_TRUE(ColorTable::FromPalette() == written);
  // Patterns are numbered from 1. The dashes are compared over the full array, so slots past the
  // dash count have to match as well.
  for (int n = 1; n <= kLinePatternCount; ++n) {
    EXPECT_EQ(ApplicationLinePattern().GetPatternName(n), writtenPatterns.GetPatternName(n)) << n;
    EXPECT_EQ(ApplicationLinePattern().GetDashCount(n), writtenPatterns.GetDashCount(n)) << n;
    for (int i = 0; i < kLinePatternMaxDashes; ++i)
      EXPECT_EQ(ApplicationLinePattern().GetPattern(n).dashes[i], writtenPatterns.GetPattern(n).dashes[i]) << n;
  }
  EXPECT_DOUBLE_EQ(ApplicationPenWidth().GetPrintWidth(3), 0.65);
}

// A file that is not whole, not ours or damaged anywhere changes nothing.
TEST_F(FrameSettingsTest, AForeignOrDamagedTableFileLeavesTheTableAlone) {
  // The good row before the bad one matters: in the case with 300, colour 5 has already been read
  // when the error turns up, and it must still not reach the table. The reader therefore has to
  // accept the whole file before it changes its target. A colour is six hex digits, and a row has
  // two fields with a tab between them.
  const struct {
    const char* name;
    const char* text;
  } cases[] = {
      {"no header", "5\t010203\n"},
      {"other header", "ColorTable 2\n5\t010203\n"},
      {"number out of range", "VamoColorTable 1\n5\t010203\n300\t010203\n"},
      {"short colour", "VamoColorTable 1\n5\t0102\n"},
      {"not hex", "VamoColorTable 1\n5\t01020G\n"},
      {"extra field", "VamoColorTable 1\n5\t010203\tx\n"},
      {"binary", "\x01\x02\x03"},
  };
  const std::string path = home.File("color.tb");
  for (const auto& c : cases) {
    {
      // The block closes the stream, which writes out the buffered text before the reader opens
      // the file.
      std::ofstream file(path, std::ios::binary | std::ios::trunc);
      file << c.text;
    }
    ColorTable table = ColorTable::FromPalette();
    EXPECT_FALSE(ReadColorTable(path, &table)) << c.name;
    EXPECT_TRUE(table == ColorTable::FromPalette()) << c.name;
  }
  // A pattern row is number, dashes and name. The numbers start at 1, a dash may not be negative,
  // and the count of dashes is limited by kLinePatternMaxDashes.
  const struct {
    const char* name;
    const char* text;
  } patternCases[] = {
      {"negative dash", "VamoLinePatternTable 1\n2\t1,-1\tx\n"},
      {"too many dashes", "VamoLinePatternTable 1\n2\t1,1,1,1,1,1,1,1,1,1,1,1\tx\n"},
      {"number 0", "VamoLinePatternTable 1\n0\t1\tx\n"},
      {"no name field", "VamoLinePatternTable 1\n2\t1\n"},
  };
  for (const auto& c : patternCases) {
    {
      std::ofstream file(home.File("linepattern.tb"), std::ios::binary | std::ios::trunc);
      file << c.text;
    }
    LinePattern table;
    EXPECT_FALSE(ReadLinePatternTable(home.File("linepattern.tb"), &table)) << c.name;
    EXPECT_EQ(table.GetPatternName(2), LinePattern().GetPatternName(2)) << c.name;
  }
  // Pens run to 16, so 17 is refused. "nan" is a text that the standard number parsers accept, so
  // it needs a check of its own beyond parsing.
  const struct {
    const char* name;
    const char* text;
  } penCases[] = {
      {"negative width", "VamoPenWidthTable 1\n3\t-0.5\n"},
      {"pen 17", "VamoPenWidthTable 1\n17\t0.5\n"},
      {"not a number", "VamoPenWidthTable 1\n3\tnan\n"},
  };
  for (const auto& c : penCases) {
    {
      std::ofstream file(home.File("penwidth.tb"), std::ios::binary | std::ios::trunc);
      file << c.text;
    }
    PenWidth table;
    EXPECT_FALSE(ReadPenWidthTable(home.File("penwidth.tb"), &table)) << c.name;
    EXPECT_EQ(table.GetPrintWidth(3), PenWidth().GetPrintWidth(3)) << c.name;
  }
}

TEST_F(FrameSettingsTest, TablesWrittenWholeReadBackEqual) {
  ColorTable colors;
  // Each number gets its own colour, so swapped rows would show. The mask keeps the 24 bits that
  // six hex digits can hold: 256 gives 0x01030500, cut to 0x030500.
  for (int n = 0; n < kPaletteSize; ++n) colors.colors[n] = static_cast<uint32_t>(n * 0x010305) & 0xFFFFFF;
  ASSERT_TRUE(WriteColorTable(home.File("c.tb"), colors));
  ColorTable read;
  ASSERT_TRUE(ReadColorTable(home.File("c.tb"), &read));
  EXPECT_TRUE(read == colors);

  LinePattern patterns;
  LinePatternDef odd;
  odd.name = Utf8ToSjis("一点\t鎖線");  // a tab in a name becomes a space
  odd.dashes[0] = 0.1;
  // One third has no finite decimal form, and the check below asks for exact equality, so the file
  // must hold enough digits to restore the same double.
  odd.dashes[1] = 1.0 / 3.0;
  patterns.SetPattern(32, odd);
  ASSERT_TRUE(WriteLinePatternTable(home.File("p.tb"), patterns));
  LinePattern readPatterns;
  ASSERT_TRUE(ReadLinePatternTable(home.File("p.tb"), &readPatterns));
  EXPECT_EQ(SjisToUtf8(readPatterns.GetPatternName(32)), "一点 鎖線");
  EXPECT_EQ(readPatterns.GetPattern(32).dashes[1], 1.0 / 3.0);
  EXPECT_EQ(readPatterns.GetDashCount(1), 0);  // solid stays solid

  PenWidth pens;
  pens.SetPrintWidth(16, 3.125);
  ASSERT_TRUE(WritePenWidthTable(home.File("w.tb"), pens));
  PenWidth readPens;
  // A different width is set beforehand, so the comparison fails if the read leaves pen 16
  // untouched.
  readPens.SetPrintWidth(16, 9.0);
  ASSERT_TRUE(ReadPenWidthTable(home.File("w.tb"), &readPens));
  for (int pen = 1; pen <= kPenCount; ++pen) EXPECT_EQ(readPens.GetPrintWidth(pen), pens.GetPrintWidth(pen)) << pen;

  // A write into a folder that is not there fails and leaves no file.
  EXPECT_FALSE(WriteColorTable(home.File("missing/c.tb"), colors));
}

TEST_F(FrameSettingsTest, PlotSettingsStartFromTheirFilesAndSaveOnOk) {
  ApplicationLinePattern().SetPattern(7, LinePatternDef{"seven", {1.0, 1.0}});
  dialogs.ok = false;
  ASSERT_TRUE(router.OnCommand(kCmdPlotSettings));
  EXPECT_FALSE(FileExists(home.File("plotlinepattern_mhgl.tb").c_str()));
  dialogs.ok = true;
  ASSERT_TRUE(router.OnCommand(kCmdPlotSettings));
  EXPECT_EQ(dialogs.calls, (std::vector<std::string>{"plot tables seven", "plot tables seven"}));
  PlotLinePattern_MHGL mhgl;
  PlotLinePattern_HPGL hpgl;
  PlotPenWidth pens;
  ASSERT_TRUE(mhgl.Load());
  ASSERT_TRUE(hpgl.Load());
  ASSERT_TRUE(pens.Load());
  EXPECT_EQ(mhgl.GetLineType(2), 4);
  EXPECT_EQ(mhgl.GetLineType(3), 0);
  EXPECT_EQ(hpgl.GetLineType(3), 5);
  EXPECT_EQ(pens.GetPlotPen(1), 6);
  EXPECT_DOUBLE_EQ(pens.GetPlotWidth(1), 0.7);
  // The stored width is kept over the pen's own width next time.
  ApplicationPenWidth().SetPrintWidth(1, 0.9);
  pens.SetPenWidth(ApplicationPenWidth());
  EXPECT_DOUBLE_EQ(pens.GetPlotWidth(1), 0.7);
  // Values outside the plotter's ranges are refused.
  mhgl.SetLineType(2, kPlotLineTypeMax + 1);
  mhgl.SetLineType(33, 1);
  pens.SetPlotPen(1, 0);
  pens.SetPlotWidth(1, -1.0);
  EXPECT_EQ(mhgl.GetLineType(2), 4);
  EXPECT_EQ(pens.GetPlotPen(1), 6);
  EXPECT_DOUBLE_EQ(pens.GetPlotWidth(1), 0.7);
}

TEST_F(FrameSettingsTest, PaperListChangesSavesAndRedrawsOnlyOnOk) {
  const size_t before = PaperData63::m_PSC.papers.size();
  dialogs.ok = false;
  ASSERT_TRUE(router.OnCommand(kCmdPaperSizes));
  EXPECT_EQ(PaperData63::m_PSC.papers.size(), before);
  EXPECT_TRUE(host.calls.empty());
  dialogs.ok = true;
  ASSERT_TRUE(router.OnCommand(kCmdPaperSizes));
  ASSERT_EQ(PaperData63::m_PSC.papers.size(), before + 1);
  EXPECT_EQ(host.calls, (std::vector<std::string>{"canvases"}));
  // The settings hold the new list.
  PaperData63::ResetList();
  // After the reset the added paper is gone from memory, so finding it last in the list shows that
  // Load took it from the settings.
  EXPECT_GT(PaperData63::Load(), 0);
  ASSERT_EQ(PaperData63::m_PSC.papers.size(), before + 1);
  EXPECT_EQ(PaperData63::m_PSC.papers.back().name, "Mine");
}

TEST_F(FrameSettingsTest, TileMenuSettingsSaveAndApplyOnOkOnly) {
  dialogs.ok = false;
  ASSERT_TRUE(router.OnCommand(kCmdCustomiseTileMenu));
  EXPECT_EQ(settings.TileMenu(), TileMenuTable());
  EXPECT_FALSE(FileExists(TileMenuTablePath().c_str()));
  EXPECT_TRUE(host.calls.empty());
  dialogs.ok = true;
  ASSERT_TRUE(router.OnCommand(kCmdCustomiseTileMenu));
  EXPECT_EQ(settings.TileMenu().tileSize, 64);
  EXPECT_EQ(settings.TileMenu().fontSize, 24);
  EXPECT_EQ(host.calls, (std::vector<std::string>{"tile menu 64"}));
  TileMenuTable read;
  ASSERT_TRUE(read.Load(TileMenuTablePath()));
  EXPECT_EQ(read, settings.TileMenu());
  // The next frame starts from the saved settings, not the defaults.
  FrameSettings next(host, dialogs, commands);
  EXPECT_EQ(next.TileMenu(), settings.TileMenu());
  // A damaged file is not read: the table stays as it was.
  const char* damaged[] = {"VamoTileMenu 1\n48,9,0\n", "TileMenu 2\n48,9,0,0,0\n", "VamoTileMenu 1\n48,9,0,0,0x\n"};
  for (const char* text : damaged) {
    {
      std::ofstream file(TileMenuTablePath(), std::ios::binary | std::ios::trunc);
      file << text;
    }
    TileMenuTable table = read;
    EXPECT_FALSE(table.Load(TileMenuTablePath())) << text;
    EXPECT_EQ(table, read) << text;
  }
}

TEST_F(FrameSettingsTest, AppTypeComboFillsSelectsAndRefusesOutsideTheEightBits) {
  ListedCombo combo;
  EXPECT_FALSE(settings.FillCombo(31005, combo));
  ASSERT_TRUE(settings.FillCombo(kCmdAppType, combo));
  EXPECT_EQ(combo.rows.size(), 8u);
  EXPECT_EQ(combo.selected, 0);
  // The type is a single bit, 1 shifted left by the index: 3 gives 8 and 7 gives 128. An index
  // outside 0 to 7 is refused and the former type stays, so the rows depend on their order. The
  // answer is true even then, since it tells that the combo was recognised.
  const struct {
    int index;
    int type;
  } cases[] = {{3, 8}, {7, 128}, {8, 128}, {-1, 128}, {0, 1}, {100, 1}};
  for (const auto& c : cases) {
    EXPECT_TRUE(settings.SelectCombo(kCmdAppType, c.index));
    EXPECT_EQ(GetAppType(), c.type) << c.index;
  }
  // 3 has two bits set and 256 lies above the eighth bit, so both leave the type at 1.
  ResetAppType(3);  // not a single bit
  ResetAppType(256);
  EXPECT_EQ(GetAppType(), 1);
  ResetAppType(64);
  ASSERT_TRUE(settings.FillCombo(kCmdAppType, combo));
  EXPECT_EQ(combo.selected, 6);
  EXPECT_EQ(combo.rows[6], SjisToUtf8(AppTypeName(6)));
  EXPECT_FALSE(settings.SelectCombo(31005, 2));
  EXPECT_EQ(GetAppType(), 64);
}

TEST_F(FrameSettingsTest, NewDrawingMenuListsTemplatesByFileNameThenTheSettingsItem) {
  const std::string settingsItem = "『新規図面』の設定...";
  // The menu lists the newest template first, then an empty separator and the settings item.
  // Choices count from 1 and skip the separator: with one template 2 is the settings item, with
  // none 1 is. 0 and a number past the end do nothing. File names are cut at either kind of slash.
  // In the third row choice 2 is a.frm, which is opened and moves to the top of the list.
  const struct {
    std::vector<const char*> templates;  // added oldest first
    int choice;
    std::vector<std::string> items;
    std::string call;  // what the choice did
    std::string top;   // the first template afterwards
  } cases[] = {
      {{}, 1, {settingsItem}, "template settings", ""},
      {{}, 0, {settingsItem}, "", ""},
      {{"C:\\frm\\a.frm", "/t/b.frm"},
       2,
       {"b.frm", "a.frm", "", settingsItem},
       "open C:\\frm\\a.frm",
       "C:\\frm\\a.frm"},
      {{"plain.frm"}, 1, {"plain.frm", "", settingsItem}, "open plain.frm", "plain.frm"},
      {{"x\\y.frm"}, 2, {"y.frm", "", settingsItem}, "template settings", "x\\y.frm"},
      {{"x\\y.frm"}, 5, {"y.frm", "", settingsItem}, "", "x\\y.frm"},
  };
  for (const auto& c : cases) {
    // The list lives in the settings store and would carry templates from one row to the next, so
    // its entries are removed first.
    for (int i = 1; i <= 32; ++i) Smp2Ctrl::Store().Remove(("MruFrm" + std::to_string(i)).c_str());
    for (const char* path : c.templates) Smp2Ctrl::AddMruFrm(path);
    host.calls.clear();
    dialogs.calls.clear();
    dialogs.menuChoice = c.choice;
    settings.RunNewDrawingMenu();
    EXPECT_EQ(dialogs.menuItems, c.items) << c.choice;
    // Host and dialog calls are joined into one list, so a choice that acted on both sides would
    // fail.
    std::vector<std::string> calls = host.calls;
    calls.insert(calls.end(), dialogs.calls.begin(), dialogs.calls.end());
    EXPECT_EQ(calls, c.call.empty() ? std::vector<std::string>{} : std::vector<std::string>{c.call}) << c.choice;
    std::string top;
    Smp2Ctrl::GetMruFrm(0, top);
    EXPECT_EQ(top, c.top);
  }
}

TEST_F(FrameSettingsTest, UtilityDialogsMoveWindowAndShadingRedraw) {
  // The utility commands have consecutive ids, 31050 to 31054, and the id is handed to the dialog
  // unchanged.
  for (uint32_t id = kCmdKoujiDialog; id <= kCmdKumiawaseDialog; ++id) EXPECT_TRUE(router.OnCommand(id));
  EXPECT_EQ(dialogs.calls, (std::vector<std::string>{"utility 31050", "utility 31051", "utility 31052", "utility 31053",
                                                     "utility 31054"}));
  EXPECT_FALSE(router.Update(kCmdCoordinateMoveWindow).checked);
  ASSERT_TRUE(router.OnCommand(kCmdCoordinateMoveWindow));
  EXPECT_TRUE(router.Update(kCmdCoordinateMoveWindow).checked);
  ASSERT_TRUE(router.OnCommand(kCmdCoordinateMoveWindow));
  EXPECT_FALSE(router.Update(kCmdCoordinateMoveWindow).checked);
  ASSERT_TRUE(router.OnCommand(kCmdRedrawAllShading));
  EXPECT_TRUE(router.OnCommand(kCmdAppType));  // the combo does the work
  EXPECT_EQ(host.calls, (std::vector<std::string>{"move window on", "move window off", "shading"}));
}

}  // namespace
