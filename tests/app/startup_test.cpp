/*
 * Drives NaroApp's start-up and exit with a scripted host in place of the window system, and
 * checks what was asked of the host, what the user was shown and what was left on disk. Settings
 * go to a temporary home folder, so a value written there before InitInstance plays the part of an
 * earlier run, and the files found there after the exit show what was saved. Several tests loop
 * over cases inside one fixture, so a case sees the folder as the one before it left it unless it
 * clears it first.
 */
#include "app/startup.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/process_state.h"
#include "app/render_commands.h"
#include "canvas2d/gaiji_table.h"
#include "document/shading_settings.h"
#include "platform/mode.h"
#include "platform/recording_messages.h"
#include "platform/settings.h"
#include "platform/single_instance.h"
#include "platform/text.h"
#include "tests/support/os_checks.h"
#include "tests/support/temp_folder.h"

namespace {

// A machine and window system that answer as scripted and record every
// step start-up asks of them, in order.
class RecordingStartupHost : public StartupHost {
 public:
  // Compared as a whole with an expected list, so an override that records nothing, such as
  // ToolkitVersion, can be called at any point without changing the result.
  std::vector<std::string> calls;
  int bitsPerPixel = 32;
  bool frameMade = true;
  bool barsMade = true;
  // What had happened by the time the main frame was made.
  bool storesLoadedAtFrame = false;
  double arcChordAtFrame = 0.0;
  std::string gaijiAtFrame;  // the strokes of the external character 0x0041

  int ScreenBitsPerPixel() override {
    calls.push_back("screen");
    return bitsPerPixel;
  }
  void SetWorkingFolder(const std::string& folder) override { calls.push_back("folder " + folder); }
  void RegisterDocumentTemplate(int id) override { calls.push_back("template " + std::to_string(id)); }
  bool CreateMainFrame(int id) override {
    calls.push_back("frame " + std::to_string(id));
    double value = -1.0;
    // GetIniDouble returns 1 when the loaded store has the key and 0 once the store is freed, so
    // the result serves as a probe here; the value itself is not used.
    storesLoadedAtFrame = GetIniDouble("Khkigoubangou", value) == 1;
    arcChordAtFrame = ProgramShadingSettings().drawingDivision.chordLength;
    // The table file lists this character as 0041, while the lookup takes it as 0x8F0041. A null
    // result becomes an empty string, because a std::string must not be assigned a null pointer.
    const char* strokes = FindGaijiStrokes(0x8F0041);
    gaijiAtFrame = strokes ? strokes : "";
    return frameMade;
  }
  bool CreateBars() override {
    calls.push_back("bars");
    return barsMade;
  }
  // The 6 and 4 given here come back as "(Qt = 6.4)" in the message expected when the bars cannot
  // be made.
  void ToolkitVersion(int* major, int* minor) override {
    *major = 6;
    *minor = 4;
  }
  void InitializeMenus() override { calls.push_back("menus"); }
  void SetMainWindow(bool drop) override { calls.push_back(std::string("main window, drop ") + (drop ? "on" : "off")); }
  void ShowMainFrameMaximized() override { calls.push_back("show"); }
  void UpdateFrameTitle() override { calls.push_back("title"); }
  void HandleCommandLineRequest() override { calls.push_back("request"); }
};

constexpr char kRoot[] = "Software\\DIVAVAR\\NARO";

// Gives a test a fresh process state, a recorder for message boxes and a settings folder inside
// home_. The set-up runs once per test and not once per loop case, so a loop that needs a clean
// start has to repeat it.
class StartupTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetProcessState();
    messages_ = std::make_unique<RecordingMessages>();
    SetSettingsHomeForTest(home_.path().c_str());
    // Values an earlier run left are written under the root start-up uses.
    RegCtrl::SetRootKey(kRoot);
  }
  void TearDown() override {
    messages_.reset();
    ResetProcessState();
  }
  std::string SettingsFile(const char* name) const { return GetSettingsFolder() + name; }
  // A keyed store as an earlier run saved it.
  static void SaveStoreInt(KeyedStore& store, const char* key, int value) {
    // Loading first keeps the keys already in the file: three values are saved to the Ini store
    // one after another in a later test, and they all have to survive. Delete then drops the copy
    // in memory, so start-up has to read the value back from disk.
    store.Load();
    store.SetInt(key, value);
    store.Save();
    store.Delete();
  }

  TempFolder home_;
  std::unique_ptr<RecordingMessages> messages_;
  RecordingStartupHost host_;
};

TEST_F(StartupTest, CompleteStartRunsItsStepsInOrder) {
  // Read once under kRoot and expected in both cases, so the folder has to come out the same under
  // the English root.
  const std::string homeFolder = RegCtrl::GetRegString(2);
  const struct {
    bool english;
    int dragAccept;
    std::vector<std::string> calls;
  } cases[] = {
      {false,
       0,
       {"screen", "folder " + homeFolder, "template 131", "frame 130", "bars", "menus", "main window, drop off", "show",
        "title", "request"}},
      {true,
       1,
       {"screen", "folder " + homeFolder, "template 5131", "frame 5130", "bars", "menus", "main window, drop on",
        "show", "title", "request"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.english);
    // DragAccept has to be saved under the root this case's program will use, and SetUp chose only
    // the one for the Japanese program. Start-up must end on the same root, which is checked
    // below.
    RegCtrl::SetRootKey(c.english ? "Software\\DIVAVAR\\NARO_ENG" : kRoot);
    SaveStoreInt(DefCtrl::Store(), "DragAccept", c.dragAccept);
    // Assigning a new value empties the recorded calls while the object, which the app is given by
    // reference, stays the same.
    host_ = RecordingStartupHost();
    NaroApp app(host_, "NARO", c.english);
    ASSERT_TRUE(app.InitInstance());
    EXPECT_EQ(host_.calls, c.calls);
    EXPECT_TRUE(app.StartupComplete());
    EXPECT_EQ(RegCtrl::GetRootKey(), c.english ? "Software\\DIVAVAR\\NARO_ENG" : kRoot);
    EXPECT_EQ(IsEngMode(), c.english ? 1 : 0);
    EXPECT_EQ(GetSoftwareType(), 5);
    EXPECT_FALSE(IsVamoGas());
    EXPECT_TRUE(HoldsSingleInstance());
    // The settings and the values taken from them are there before any window.
    EXPECT_TRUE(host_.storesLoadedAtFrame);
    EXPECT_EQ(host_.arcChordAtFrame, 10.0);
    // rfind with position 0 can match only at the very start, so a result of 0 means "begins
    // with". The same test is used for the messages below.
    EXPECT_EQ(app.BuildDateText().rfind("Compiled at ", 0), 0u) << app.BuildDateText();
    EXPECT_TRUE(messages_->Events().empty());
    // The next case starts another NaroApp in this same process, so the single instance has to be
    // given up here.
    app.ExitInstance();
    EXPECT_FALSE(HoldsSingleInstance());
  }
}

// Every step that can fail ends start-up with its message, and the exit
// that follows frees the stores but saves nothing and writes no value.
TEST_F(StartupTest, FailedStepEndsStartUpAndTheExitSavesNothing) {
  const std::string missing = home_.File("missing/");
  // A regular file where a folder is needed: no folder can be made beneath it, whatever rights the
  // user running the test has.
  WriteWholeFile(home_.File("plain-file"), "x");
  // The last host call places each check within start-up: the folder checks come before the host
  // is asked anything, the colour depth comes next, and the settings store is read after the
  // working folder is set but before the document template is registered.
  const struct {
    const char* name;
    std::function<void(RecordingStartupHost&, RecordingMessages&)> script;
    const char* caption;   // UTF-8; nullptr: the caption of the program
    const char* text;      // UTF-8, the start of the box's text
    const char* lastCall;  // the start of the last step asked of the host; nullptr: none
  } cases[] = {
      {"home folder missing",
       [&](RecordingStartupHost&, RecordingMessages&) { RegCtrl::SetRegString(2, missing.c_str()); }, nullptr,
       "ホームフォルダーがありません。\n", nullptr},
      {"temporary folder cannot be made",
       [&](RecordingStartupHost&, RecordingMessages&) {
         RegCtrl::SetRegString(3, (home_.File("plain-file") + "/tmp/").c_str());
       },
       nullptr, "一時フォルダーを作成できません。\n", nullptr},
      {"8-bit display, OK",
       [](RecordingStartupHost& host, RecordingMessages& messages) {
         // OK means ending the program here; Cancel, tested further down, carries on in spite of
         // the warning.
         host.bitsPerPixel = 8;
         messages.ScriptAnswers({kIdOk});
       },
       nullptr, "ハイカラー(16Bit=65,536色)以上で動作します。\n", "screen"},
      {"settings store unreadable",
       [this](RecordingStartupHost&, RecordingMessages&) {
         // A link to itself cannot be opened, whoever runs the test.
         std::filesystem::create_directories(GetSettingsFolder());
         // The loop has just removed the settings folder, which is why it is made again before the
         // link is put in it. A failed assertion here leaves only this lambda, and the case then
         // goes on.
         ASSERT_EQ(symlink("Ini.txt", SettingsFile("Ini.txt").c_str()), 0);
       },
       "設定", "設定ファイルを読めません。\n", "folder"},
      {"main frame not made", [](RecordingStartupHost& host, RecordingMessages&) { host.frameMade = false; }, "初期化",
       "ﾒｲﾝﾌﾚｰﾑの作成に失敗しました", "frame 130"},
      {"bars not made", [](RecordingStartupHost& host, RecordingMessages&) { host.barsMade = false; }, "初期化",
       "ﾒｲﾝﾌﾚｰﾑの作成に失敗しました(Qt = 6.4)", "bars"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Repeats TearDown and SetUp by hand, in their order, so that nothing a failed start left in
    // the process reaches the next case.
    messages_.reset();
    ResetProcessState();
    messages_ = std::make_unique<RecordingMessages>();
    SetSettingsHomeForTest(home_.path().c_str());
    RegCtrl::SetRootKey(kRoot);
    // home_ outlives a case, and with it the registry file holding a bad folder path or the
    // Ini.txt link to itself. Left in place, they would make a later case fail at the wrong step.
    // The script runs after this because it writes into the same folder.
    std::filesystem::remove_all(GetSettingsFolder());
    host_ = RecordingStartupHost();
    c.script(host_, *messages_);

    NaroApp app(host_, "NARO", false);
    EXPECT_FALSE(app.InitInstance());
    EXPECT_FALSE(app.StartupComplete());
    const auto boxes = messages_->Boxes();
    // An assertion that stops the test, since boxes[0] is read next. Exactly one box also shows
    // that a failure is not reported twice.
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(SjisToUtf8(boxes[0].caption), c.caption ? c.caption : "Vamo3D");
    EXPECT_EQ(SjisToUtf8(boxes[0].text).rfind(c.text, 0), 0u) << SjisToUtf8(boxes[0].text);
    // Start-up stopped at the failing step.
    if (c.lastCall == nullptr) {
      EXPECT_TRUE(host_.calls.empty());
    } else {
      ASSERT_FALSE(host_.calls.empty());
      EXPECT_EQ(host_.calls.back().rfind(c.lastCall, 0), 0u) << host_.calls.back();
    }

    // Taken after the failed start and before the exit, so that whatever start-up itself wrote is
    // not blamed on the exit. File names are compared for the whole folder, contents only for the
    // registry.
    const std::vector<std::string> filesBefore = FolderNames(GetSettingsFolder());
    const std::string registryBefore = ReadWholeFile(SettingsFile("registry.txt"));
    // Drops the box of the failed start, so the check for no events below covers the two exits
    // alone.
    messages_->Clear();
    app.ExitInstance();
    app.ExitInstance();  // a second exit finds nothing left to do
    EXPECT_EQ(FolderNames(GetSettingsFolder()), filesBefore);
    EXPECT_EQ(ReadWholeFile(SettingsFile("registry.txt")), registryBefore);
    EXPECT_TRUE(messages_->Events().empty());
    double value = -1.0;
    EXPECT_EQ(GetIniDouble("Khkigoubangou", value), 0);  // the store is freed
    EXPECT_FALSE(HoldsSingleInstance());
  }
}

TEST_F(StartupTest, LowColorDepthWarnsAndCancelGoesOn) {
  const struct {
    int bits;
    bool warned;
  } cases[] = {{8, true}, {15, true}, {16, false}, {0, false}};
  // The limit lies between 15 and 16 bits. A depth of 0 brings no warning although it is below 16,
  // so the check is not a plain comparison with 16.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.bits);
    messages_->Clear();
    messages_->ScriptAnswers({kIdCancel});
    host_ = RecordingStartupHost();
    host_.bitsPerPixel = c.bits;
    // The warning exists in Japanese only.
    NaroApp app(host_, "NARO", true);
    EXPECT_TRUE(app.InitInstance());
    const auto boxes = messages_->Boxes();
    ASSERT_EQ(boxes.size(), c.warned ? 1u : 0u);
    if (c.warned) {
      EXPECT_EQ(boxes[0].kind, BoxKind::Warning);
      EXPECT_EQ(boxes[0].buttons, BoxButtons::OkCancel);
      const std::string text = SjisToUtf8(boxes[0].text);
      EXPECT_NE(text.find("256色では正常に表示されません。\n"), std::string::npos) << text;
      // Compares the end of the text: the offset is its length less the length of the closing
      // line, both in UTF-8 bytes.
      EXPECT_EQ(text.substr(text.size() - std::string("\n\nVamo3Dを終了します。").size()), "\n\nVamo3Dを終了します。");
    }
    // Ends without saving, so the next case does not start from stores this one wrote.
    app.Exit(false);
  }
}

TEST_F(StartupTest, StartTakesTheValuesOfTheSettings) {
  RegCtrl::SetRegDouble(3001, 5.0);
  RegCtrl::SetRegInt(15, 0x21);
  RegCtrl::SetRegInt(14, 3);
  RegCtrl::SetRegInt(25, 2);
  RegCtrl::SetRegInt(3005, 30);
  RegCtrl::SetRegInt(3007, 0);
  // Saved with eight bits set to show the mask at work: 0xFF & 0x7F gives the 127 expected from
  // GetDrawFillMode below.
  SaveStoreInt(Smp2Ctrl::Store(), "DrawFillModeFlag", 0xFF);
  SaveStoreInt(IniCtrl::Store(), "VamoGas", 1);
  SaveStoreInt(IniCtrl::Store(), "AppTypeRaster", 1);
  SaveStoreInt(IniCtrl::Store(), "CustomFrm", 1);

  NaroApp app(host_, "NARO", false);
  ASSERT_TRUE(app.InitInstance());
  // 5.0 was stored above, so start-up itself puts 1.0 over whatever this setting held.
  EXPECT_EQ(RegCtrl::GetRegDouble(3001), 1.0);
  // Never set: the defaults of the settings.
  EXPECT_EQ(ProgramShadingSettings().drawingDivision.chordLength, 10.0);
  EXPECT_EQ(ProgramShadingSettings().drawingDivision.maxSegments, 180);
  EXPECT_EQ(ProgramShadingSettings().drawingDivision.minSegments, 8);
  EXPECT_EQ(app.PaperLength(), 10);
  // The second fill mode was not saved above, so this 127 is its default and not a masked value.
  EXPECT_EQ(GetDrawFillMode2(), 127);
  // Set by an earlier run.
  EXPECT_EQ(GetDrawFillMode(), 0x7F);  // only the low 7 bits
  EXPECT_EQ(GetUserOptionFlag(), 0x21);
  EXPECT_EQ(GetDebugOptionFlag(), 3);
  EXPECT_EQ(GetFillTintPercent(), 30);
  EXPECT_EQ(GetHatchSwitch(), 0);
  EXPECT_EQ(app.PrintPreviewPages(), 2);
  EXPECT_TRUE(IsVamoGas());
  // The type stays 5 with the VamoGas flag on, just as in the complete start where that flag is
  // off.
  EXPECT_EQ(GetSoftwareType(), 5);
  EXPECT_EQ(IsAppTypeRaster(), 1);
  // Not saved above, and neither is the flag behind IsDbNotBackup: these two zeros are defaults,
  // unlike the values around them.
  EXPECT_EQ(IsAppTypeSchool(), 0);
  EXPECT_EQ(IsCustomFrm(), 1);
  EXPECT_EQ(IsDbNotBackup(), 0);
  app.Exit(false);
}

TEST_F(StartupTest, ExternalCharactersAreReadBeforeTheFrameAndFreedAtExit) {
  TempFolder tables;
  RegCtrl::SetRegString(11, tables.path().c_str());
  // The rows are out of order and their strokes differ, so finding m0000n9600 for 0041 shows that
  // the lookup goes by code and does not simply take the first row.
  WriteWholeFile(tables.File("naro.ga"), "0042,m0000n0096\n0041,m0000n9600\n");
  NaroApp app(host_, "NARO", false);
  ASSERT_TRUE(app.InitInstance());
  EXPECT_EQ(host_.gaijiAtFrame, "m0000n9600");
  app.ExitInstance();
  EXPECT_EQ(FindGaijiStrokes(0x8F0041), nullptr);
  EXPECT_EQ(GaijiTable()[0].code, 0);
}

TEST_F(StartupTest, ExitAfterACompleteStartKeepsWhatChanged) {
  // The order of the rows matters. They share one home folder, and the command-line job expects
  // none of the store files to exist, which would fail once the saving exit had written them.
  const struct {
    const char* name;
    bool save;  // ExitInstance, or the exit of a command-line job
  } cases[] = {{"command-line job", false}, {"exit", true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    host_ = RecordingStartupHost();
    NaroApp app(host_, "NARO", false);
    ASSERT_TRUE(app.InitInstance());
    SetUserOptionFlag(7);
    SetDebugOptionFlag(2);
    app.SetPrintPreviewPages(3);
    SetDrawFillMode(5);
    SetDrawFillMode2(6);
    app.SetRecentFileCount(4);
    app.Recent().Add("/drawings/a.db");
    if (c.save)
      app.ExitInstance();
    else
      app.Exit(false);

    // The saving exit writes the 3 to setting 25 and then leaves the app's own count at 0;
    // Exit(false) leaves the count alone and the setting unwritten.
    EXPECT_EQ(app.PrintPreviewPages(), c.save ? 0 : 3);
    EXPECT_EQ(RegCtrl::GetRegInt(15), c.save ? 7 : 0);
    EXPECT_EQ(RegCtrl::GetRegInt(14), c.save ? 2 : 0);
    EXPECT_EQ(RegCtrl::GetRegInt(25), c.save ? 3 : 0);
    for (const char* store : {"Ini.txt", "Smp.txt", "Smp2.txt", "Def.txt"})
      EXPECT_EQ(std::filesystem::exists(SettingsFile(store)), c.save) << store;
    EXPECT_FALSE(HoldsSingleInstance());
    if (!c.save) continue;
    // The exit freed the stores, so this one is loaded from its file again. That makes the values
    // below the ones on disk and not leftovers in memory.
    Smp2Ctrl::Load();
    int fill = 0;
    int fill2 = 0;
    std::string recent;
    EXPECT_EQ(GetSmp2Int("DrawFillModeFlag", fill), 1);
    EXPECT_EQ(GetSmp2Int("DrawFillModeFlag2", fill2), 1);
    EXPECT_EQ(GetSmp2CString("RecentFile1", recent), 1);
    EXPECT_EQ(fill, 5);
    EXPECT_EQ(fill2, 6);
    EXPECT_EQ(recent, "/drawings/a.db");
    Smp2Ctrl::Delete();
  }
}

// The command-line jobs start and end through the process's own object.
TEST_F(StartupTest, CommandLineStartUpAndShutDown) {
  ASSERT_EQ(StartUp("NARO", false), 1);
  EXPECT_TRUE(HoldsSingleInstance());
  ShutDown(true);
  EXPECT_TRUE(std::filesystem::exists(SettingsFile("Ini.txt")));
  EXPECT_FALSE(HoldsSingleInstance());

  // With the home folder missing, StartUp returns 0, and the ShutDown that follows has to cope
  // with a start that never completed.
  RegCtrl::SetRegString(2, home_.File("missing/").c_str());
  EXPECT_EQ(StartUp("NARO", false), 0);
  ShutDown(false);
  ShutDown(false);  // without a StartUp before
  EXPECT_FALSE(HoldsSingleInstance());
}

}  // namespace
