// The sub-program's window: the page's texts and images as the dialog
// leaves them, the mouse on its buttons, the menu, the swallowed keys, and
// the real check of this machine on a display (xvfb-run).
#include "checktool_qt/vidscout_window.h"

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QApplication>
#include <QClipboard>
#include <QKeyEvent>
#include <QLabel>
#include <QLibraryInfo>
#include <QMouseEvent>
#include <QPainter>
#include <QPlainTextEdit>
#include <QTest>
#include <QWheelEvent>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <optional>

#include "checktool/display_probe.h"
#include "checktool/vidscout_dlg.h"
#include "platform/layer_reset.h"
#include "platform/recording_messages.h"
#include "platform/text.h"
#include "tests/checktool/fake_probe.h"
#include "tests/support/os_checks.h"
#include "tests/support/temp_folder.h"

namespace {

// The text of the log view before a check, for a window started with /NR.
const char* kIntro =
    "このチェックツールはNAROの3D描画を事前にチェックするためのものです。"
    "NAROが使用する Microsoft DirectX が、お使いのPCで動作するか否かを判定します。\n\n"
    "このチェックツールは機械的な動作判定を行いますが、NAROの3D描画を保障するものではありません。\n";

// Called by the fixture before a widget is made, since Qt widgets need an application object.
// Later calls return at once.
void EnsureApplication() {
  if (QApplication::instance()) return;
  const char* display = std::getenv("DISPLAY");
  // An empty DISPLAY counts as none. The last argument 0 leaves a platform chosen from outside in
  // place, and the variable has to be set before QApplication is built, which reads it.
  if (!display || !*display) setenv("QT_QPA_PLATFORM", "offscreen", 0);
  // Static, because QApplication keeps referring to argc and argv for as long as it lives.
  static int argc = 1;
  static char name[] = "test_checktool_qt";
  static char* argv[] = {name, nullptr};
  // Lives until the test program ends: Qt allows one per process.
  [[maybe_unused]] static QApplication* application = new QApplication(argc, argv);
}

std::string Utf8(const QString& s) { return s.toStdString(); }
// The program's own text for an id, converted for comparison with the window's UTF-8 text.
std::string S(int id) { return SjisToUtf8(VidscoutString(id)); }

// The artwork of an image as it shows on the white page.
QImage OnWhite(const char* name) {
  // The name must be one FindPageImage knows, since its result is dereferenced at once. Names here
  // have no ".gif", unlike the page's "src" values.
  const QPixmap art = DrawPageImage(*FindPageImage(name));
  QImage image(art.size(), QImage::Format_RGB32);
  // Filled first, so transparent parts of the artwork show white and not whatever the new image
  // happened to hold.
  image.fill(Qt::white);
  QPainter p(&image);
  p.drawPixmap(0, 0, art);
  return image;
}

// Whether the window's picture holds `label`'s image where the label shows
// it (centred in the label).
bool ShowsImage(const QImage& shot, QWidget* window, QLabel* label, const char* name) {
  // The expected size comes from the artwork, not from the label, which may be larger.
  const QImage expected = OnWhite(name);
  const QPoint labelAt = label->mapTo(window, QPoint(0, 0));
  // A label 100 wide with an image 60 wide puts the image 20 to the right of the label's edge. For
  // an odd difference the division drops the half pixel.
  const QPoint at =
      labelAt + QPoint((label->width() - expected.width()) / 2, (label->height() - expected.height()) / 2);
  // An exact comparison, pixel by pixel. Both sides are brought to one format first, because
  // QImage treats pictures of different formats as unequal.
  return shot.copy(QRect(at, expected.size())).convertToFormat(QImage::Format_RGB32) == expected;
}

// Compares the pixmap a label holds, not what is painted. ARGB32 keeps the transparency in the
// comparison, where ShowsImage compares against white.
bool SameImage(const QPixmap& a, const char* name) {
  return a.toImage().convertToFormat(QImage::Format_ARGB32) ==
         DrawPageImage(*FindPageImage(name)).toImage().convertToFormat(QImage::Format_ARGB32);
}

// The window's picture holds what `widget` draws of itself.
bool ShowsWidget(const QImage& shot, QWidget* window, QWidget* widget) {
  // The widget paints itself into a picture of its own, and the same area of the window's picture
  // must match it. This catches a widget that is covered or not repainted.
  const QImage own = widget->grab().toImage().convertToFormat(QImage::Format_RGB32);
  const QRect at(widget->mapTo(window, QPoint(0, 0)), own.size());
  return shot.copy(at).convertToFormat(QImage::Format_RGB32) == own;
}

// The name goes into a shell command unquoted, so it is meant for plain program names such as
// "xvfb-run". The shell's `command -v` exits with 0 when it finds one.
bool OnPathForWindowTest(const char* program) {
  const std::string command = std::string("command -v ") + program + " >/dev/null 2>&1";
  return std::system(command.c_str()) == 0;
}

// Runs the cases `filter` of this program again on a virtual display.
bool RunOnVirtualDisplay(const std::string& filter, std::string* output) {
  // The TempFolder lasts for this statement only and just lends its path: the log file lies beside
  // that folder, not in it.
  const std::string log = TempFolder().path() + "-display.txt";
  // The sharding variables are removed, or the second run might assign the wanted case to another
  // shard and skip it. Dropping WAYLAND_DISPLAY and naming xcb makes Qt use the virtual X display.
  // The path under /proc names this very program and holds because this process waits until the
  // command ends.
  const std::string command =
      "env -u GTEST_SHARD_INDEX -u GTEST_TOTAL_SHARDS -u GTEST_SHARD_STATUS_FILE -u WAYLAND_DISPLAY "
      "QT_QPA_PLATFORM=xcb XDG_RUNTIME_DIR=/tmp ASAN_OPTIONS=detect_leaks=0 timeout 300 " +
      XvfbRunPrefix() + "/proc/" + std::to_string(getpid()) + "/exe --gtest_filter=" + filter + " >'" + log + "' 2>&1";
  const int status = std::system(command.c_str());
  *output = ReadWholeFile(log);
  // The output has been read by now, so the file can go whether the run passed or not.
  std::filesystem::remove(log);
  // The exit status means something only after a normal exit; a run killed by a signal counts as
  // failed.
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

class VidscoutWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetPlatformLayer();
    messages_.emplace();
    EnsureApplication();
    probe_.devices = {GoodDevice()};
  }
  void TearDown() override {
    // The window was built on *dlg_, and the dialog on the probe and the clipboard, so they are
    // taken down in that order.
    window_.reset();
    dlg_.reset();
    messages_.reset();
    ResetPlatformLayer();
  }

  // The window of a dialog started with `args` whose page has loaded.
  VidscoutSubWindow& Open(DisplayProbe& probe, std::vector<std::string> args = {"/NR"}) {
    dlg_ = std::make_unique<CVidscoutDlg>(probe, clipboard_);
    EXPECT_TRUE(dlg_->OnInitDialog(args));
    dlg_->OnDocumentComplete();
    // Built after the page has loaded, so the window starts out with the loaded texts and images.
    // A further Open() replaces it, and references to the earlier window end with it.
    window_ = std::make_unique<VidscoutSubWindow>(*dlg_);
    window_->show();
    // Lets the pending show and layout events run, so that a grab sees the window as laid out.
    QCoreApplication::processEvents();
    return *window_;
  }
  VidscoutSubWindow& Open() { return Open(probe_); }

  static void Click(QWidget* widget) {
    QTest::mouseClick(widget, Qt::LeftButton);
    // Handles what the click has posted, such as repaints, before the test looks at the window.
    QCoreApplication::processEvents();
  }

  std::optional<RecordingMessages> messages_;
  FakeProbe probe_;
  FakeClipboard clipboard_;
  std::unique_ptr<CVidscoutDlg> dlg_;
  std::unique_ptr<VidscoutSubWindow> window_;
};

TEST_F(VidscoutWindowTest, TheCheckButtonShowsTheVerdictInTheWindow) {
  const std::string head = "【チェック結果】\n";
  const std::string usable = "お使いのPCは、NAROの3D描画に対応しています。\n\n";
  const std::string notUsable = "お使いのPCは、NAROの3D描画に対応していません。\n\n";
  struct Case {
    // Null stands for an empty device list, not for a device with unknown memory.
    const char* memory;
    const char* image;
    std::string answer;
    // Null means that the log must hold no memory remark at all.
    const char* logNote;
  };
  const Case cases[] = {
      {"8 MB", "NG", head + notUsable + S(115), "8 MB (ERR_MEMORYSIZE)"},
      {"32 MB", "OK", head + usable + S(116), "32 MB (WARNING_MEMORYSIZE)"},
      {"33 MB", "OK", head + usable, nullptr},
      {"n/a", "NG", head + notUsable + S(115), "n/a (ERR_MEMORYSIZE)"},
      {nullptr, "OK", head + usable, nullptr},  // no display devices at all
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.memory ? c.memory : "no devices");
    // SetUp and the previous round leave a device behind, which would spoil the case without
    // devices.
    probe_.devices.clear();
    if (c.memory) probe_.devices = {GoodDevice(c.memory)};
    VidscoutSubWindow& w = Open();
    EXPECT_EQ(Utf8(w.VerdictText()->text()), "判定開始ボタンでチェックを開始します");
    EXPECT_EQ(Utf8(w.LogView()->toPlainText()), kIntro);
    EXPECT_TRUE(ShowsImage(w.grab().toImage(), &w, w.VerdictImage(), "DEF"));

    Click(w.CheckButton());
    // ASSERT, because the texts below say nothing about a verdict if the click did not start the
    // check.
    ASSERT_TRUE(dlg_->Checked());
    EXPECT_EQ(Utf8(w.VerdictText()->text()), c.answer);
    const std::string log = Utf8(w.LogView()->toPlainText());
    if (c.logNote) {
      EXPECT_NE(log.find(c.logNote), std::string::npos) << log;
    } else {
      EXPECT_EQ(log.find("MEMORYSIZE"), std::string::npos) << log;
    }
    // The window's picture shows the verdict's image and its text.
    const QImage shot = w.grab().toImage();
    // Taken from the painted window rather than from the page's "src", so it also proves that the
    // dialog's change reached the widget.
    EXPECT_TRUE(ShowsImage(shot, &w, w.VerdictImage(), c.image));
    EXPECT_TRUE(ShowsImage(shot, &w, w.CheckButton(), "CH3"));
    EXPECT_TRUE(ShowsWidget(shot, &w, w.VerdictText()));
    EXPECT_TRUE(w.isVisible());
  }
}

TEST_F(VidscoutWindowTest, TheButtonsFollowTheMouseAndASecondClickCloses) {
  VidscoutSubWindow& w = Open();
  // Sends the event straight to the widget, independent of the real pointer. sendEvent returns
  // after the handler has run, so the local event may end here and no event processing is needed.
  auto hover = [](QWidget* widget, QEvent::Type type) {
    QEvent event(type);
    QApplication::sendEvent(widget, &event);
  };
  EXPECT_TRUE(SameImage(w.CheckButton()->pixmap(), "CH1"));
  hover(w.CheckButton(), QEvent::Enter);
  EXPECT_TRUE(SameImage(w.CheckButton()->pixmap(), "CH2"));
  hover(w.CheckButton(), QEvent::Leave);
  EXPECT_TRUE(SameImage(w.CheckButton()->pixmap(), "CH1"));
  hover(w.CopyButton(), QEvent::Enter);
  EXPECT_TRUE(SameImage(w.CopyButton()->pixmap(), "CP2"));
  hover(w.CopyButton(), QEvent::Leave);
  EXPECT_TRUE(SameImage(w.CopyButton()->pixmap(), "CP1"));

  Click(w.CheckButton());
  // After the check the button keeps its "end" image under the mouse.
  hover(w.CheckButton(), QEvent::Enter);
  EXPECT_TRUE(SameImage(w.CheckButton()->pixmap(), "CH3"));
  hover(w.CheckButton(), QEvent::Leave);
  EXPECT_TRUE(SameImage(w.CheckButton()->pixmap(), "CH3"));
  EXPECT_TRUE(w.isVisible());

  Click(w.CheckButton());
  EXPECT_TRUE(dlg_->Ended());
  EXPECT_FALSE(w.isVisible());
  // The dialog's end result becomes the window's result: kIdOk by the button, 0 by the exit
  // command.
  EXPECT_EQ(w.result(), kIdOk);
}

TEST_F(VidscoutWindowTest, ADoubleClickOnTheButtonChecksWithoutClosing) {
  VidscoutSubWindow& w = Open();
  // The window system's order of a double click: the second press comes
  // as the double click.
  auto send = [&](QEvent::Type type) {
    // A point within the button, given in its own coordinates; the event also wants it in screen
    // coordinates.
    const QPointF at(10, 10);
    // The first button argument is the one that changed, the second those still held, so a release
    // reports none.
    QMouseEvent event(type, at, w.CheckButton()->mapToGlobal(at), Qt::LeftButton,
                      type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(w.CheckButton(), &event);
  };
  // Two releases arrive. Were each taken as a click, the first would check and the second would
  // close the window before the verdict could be read.
  for (QEvent::Type type :
       {QEvent::MouseButtonPress, QEvent::MouseButtonRelease, QEvent::MouseButtonDblClick, QEvent::MouseButtonRelease})
    send(type);
  EXPECT_TRUE(dlg_->Checked());
  EXPECT_FALSE(dlg_->Ended());
  EXPECT_TRUE(w.isVisible());
  // The next click is the end.
  send(QEvent::MouseButtonPress);
  send(QEvent::MouseButtonRelease);
  EXPECT_TRUE(dlg_->Ended());
}

TEST_F(VidscoutWindowTest, TheCopyButtonAndTheMenu) {
  VidscoutSubWindow& w = Open();
  // Before a check the copy gives the introduction.
  Click(w.CopyButton());
  ASSERT_EQ(clipboard_.texts.size(), 1u);
  EXPECT_EQ(SjisToUtf8(clipboard_.texts[0]), kIntro);
  EXPECT_TRUE(SameImage(w.CopyButton()->pixmap(), "CP1"));

  // Passes the command on directly, without opening the menu.
  w.RunCommand(kCmdStartCheck);
  EXPECT_TRUE(dlg_->Checked());
  EXPECT_TRUE(SameImage(w.CheckButton()->pixmap(), "CH3"));
  w.RunCommand(kCmdCopyToClipboard);
  ASSERT_EQ(clipboard_.texts.size(), 2u);
  // The clipboard holds the dialog's Shift-JIS log and the view shows Qt text; converted to UTF-8
  // they must be the same, so nothing is lost on the way to the view.
  EXPECT_EQ(SjisToUtf8(clipboard_.texts[1]), Utf8(w.LogView()->toPlainText()));
  w.RunCommand(kCmdExit);
  EXPECT_FALSE(w.isVisible());
  EXPECT_EQ(w.result(), 0);
}

TEST_F(VidscoutWindowTest, PageZoomAndReloadAreSwallowed) {
  struct Case {
    const char* name;
    // A maker instead of an event, so that each case builds its own when it is tried, and key and
    // wheel events fit in one table.
    std::function<std::unique_ptr<QEvent>()> make;
    bool swallowed;
  };
  auto wheel = [](Qt::KeyboardModifiers modifiers) {
    // 120 is the usual angle value for one notch of a mouse wheel.
    return std::make_unique<QWheelEvent>(QPointF(5, 5), QPointF(5, 5), QPoint(), QPoint(0, 120), Qt::NoButton,
                                         modifiers, Qt::NoScrollPhase, false);
  };
  const Case cases[] = {
      {"Ctrl and the wheel", [&] { return wheel(Qt::ControlModifier); }, true},
      {"the wheel alone", [&] { return wheel(Qt::NoModifier); }, false},
      {"F5", [] { return std::make_unique<QKeyEvent>(QEvent::KeyPress, Qt::Key_F5, Qt::NoModifier); }, true},
      {"F4", [] { return std::make_unique<QKeyEvent>(QEvent::KeyPress, Qt::Key_F4, Qt::NoModifier); }, false},
  };
  // Asks the filter function alone. The part below sends an event through the application, to show
  // that the window really uses it.
  for (const Case& c : cases) EXPECT_EQ(VidscoutSwallowsEvent(*c.make()), c.swallowed) << c.name;

  // Ctrl and the wheel over the log leave its text size alone.
  VidscoutSubWindow& w = Open();
  const int before = w.LogView()->font().pixelSize();
  auto event = wheel(Qt::ControlModifier);
  // Sent to the viewport, since that is the child in which a scrolling text view receives its
  // wheel events.
  QApplication::sendEvent(w.LogView()->viewport(), event.get());
  EXPECT_EQ(w.LogView()->font().pixelSize(), before);
}

TEST_F(VidscoutWindowTest, TheSwitchNamesTheProductOrRefusesTheStart) {
  struct Case {
    std::vector<std::string> args;
    const char* caption;  // null: refused
    // The artwork's name for FindPageImage. The page writes the one for /VM as "Header.gif", here
    // it is "HEADER".
    const char* header;
  };
  const Case cases[] = {
      {{"/NR"}, "Vidscout Ver.1.2.0 for NARO", "HEADER_U"},
      {{"/VM"}, "Vidscout Ver.1.2.0 for Vamo MODUN", "HEADER"},
      {{}, nullptr, nullptr},
      {{"/vm"}, nullptr, nullptr},
      {{"/VMX"}, nullptr, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args.empty() ? "no argument" : c.args[0]);
    // A new recorder for each case, so the box counts below are those of this start alone.
    messages_.emplace();
    if (!c.caption) {
      // A refused start goes through the program's own entry, which returns 1 and, as createCalls
      // shows, does not touch the probe.
      EXPECT_EQ(RunVidscoutSubWindow(c.args, probe_, clipboard_), 1);
      ASSERT_EQ(messages_->Boxes().size(), 1u);
      EXPECT_EQ(SjisToUtf8(messages_->Boxes()[0].text), "Vidscoutを起動する必要があります。");
      EXPECT_EQ(probe_.createCalls, 0);
      continue;
    }
    VidscoutSubWindow& w = Open(probe_, c.args);
    EXPECT_EQ(Utf8(w.windowTitle()), c.caption);
    // The labels carry the ids of the page's elements as object names.
    QLabel* header = w.findChild<QLabel*>("Img_Header");
    ASSERT_NE(header, nullptr);
    EXPECT_TRUE(ShowsImage(w.grab().toImage(), &w, header, c.header));
    EXPECT_TRUE(messages_->Boxes().empty());
  }
}

TEST_F(VidscoutWindowTest, TheDesktopClipboardTakesTheTextInUtf8) {
  QtClipboard clipboard;
  // Jp gives the text in Shift-JIS, as the dialog does; the desktop must receive the same
  // characters, including the line break.
  ASSERT_TRUE(clipboard.SetText(Jp("デバイスの情報\nCPU ： x")));
  EXPECT_EQ(Utf8(QGuiApplication::clipboard()->text()), "デバイスの情報\nCPU ： x");
}

// The variables of a display session, put back as they were.
class DisplaySessionTest : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const char* name : kNames) {
      const char* value = std::getenv(name);
      // An unset variable is kept apart from an empty one, so that TearDown can tell them apart.
      // The value is copied because the text getenv points to may change once the environment
      // does.
      kept_.emplace_back(name, value ? std::optional<std::string>(value) : std::nullopt);
      unsetenv(name);
    }
    // A display server that takes connections (nobody answers them).
    listening_ = ::socket(AF_UNIX, SOCK_STREAM, 0);
    // If this fails SetUp stops, but TearDown still runs, and by now it has the saved variables to
    // restore.
    ASSERT_GE(listening_, 0);
    socketPath_ = temp_.File("wayland-7");
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    // Strictly smaller, to leave room for the closing zero that the zeroed address provides. A
    // long temporary path fails here instead of being cut short.
    ASSERT_LT(socketPath_.size(), sizeof(addr.sun_path));
    std::memcpy(addr.sun_path, socketPath_.c_str(), socketPath_.size());
    ASSERT_EQ(::bind(listening_, reinterpret_cast<sockaddr*>(&addr), sizeof(addr)), 0);
    // The system completes connections into this queue without an accept(), which is all that the
    // test for an answering display needs.
    ASSERT_EQ(::listen(listening_, 16), 0);
    // A plugin folder with a Wayland platform.
    std::filesystem::create_directories(temp_.File("plugins/platforms"));
    // An empty file is enough, because WindowPlatforms is expected to go by its presence and no
    // plugin is loaded here.
    WriteWholeFile(temp_.File("plugins/platforms/libqwayland-generic.so"), "");
  }
  void TearDown() override {
    if (listening_ >= 0) ::close(listening_);
    for (const auto& [name, value] : kept_) value ? setenv(name, value->c_str(), 1) : unsetenv(name);
  }
  // Null removes the variable, while "" sets it to an empty value. The tables use both.
  static void Set(const char* name, const char* value) { value ? setenv(name, value, 1) : unsetenv(name); }

  // A variable set by a test of this fixture must be in this list, or its value would leak into
  // later tests.
  static constexpr const char* kNames[] = {"DISPLAY", "WAYLAND_DISPLAY", "XDG_RUNTIME_DIR", "QT_QPA_PLATFORM",
                                           "QT_PLUGIN_PATH"};
  std::vector<std::pair<const char*, std::optional<std::string>>> kept_;
  TempFolder temp_;
  int listening_ = -1;
  std::string socketPath_;
};

TEST_F(DisplaySessionTest, ADisplayCountsOnlyWhenItAnswers) {
  struct Case {
    const char* x;
    const char* wayland;
    const char* runtime;  // "temp": the temporary folder
    bool answers;
  };
  // Either kind of display is enough, as the last row shows: its X display is dead and the Wayland
  // socket answers.
  const Case cases[] = {
      {nullptr, nullptr, nullptr, false},
      {":59000", nullptr, nullptr, false},  // no server of that number
      {"", "", nullptr, false},
      {"nonsense", nullptr, nullptr, false},
      {":1x", nullptr, nullptr, false},
      {nullptr, "no-such-wayland-0", "temp", false},
      {nullptr, "wayland-7", nullptr, false},  // a relative name without its folder
      {nullptr, "wayland-7", "temp", true},
      {":59000", "SOCKET", nullptr, true},
  };
  for (const Case& c : cases) {
    Set("DISPLAY", c.x);
    // "SOCKET" stands for the path of the listening socket, known only at run time. That path is
    // absolute, so the row needs no XDG_RUNTIME_DIR, unlike the plain name "wayland-7".
    Set("WAYLAND_DISPLAY", c.wayland && std::string(c.wayland) == "SOCKET" ? socketPath_.c_str() : c.wayland);
    Set("XDG_RUNTIME_DIR", c.runtime ? temp_.path().c_str() : nullptr);
    EXPECT_EQ(DisplayAvailable(), c.answers) << (c.x ? c.x : "-") << " " << (c.wayland ? c.wayland : "-");
  }
}

TEST_F(DisplaySessionTest, TheWindowOpensOnlyOnAPlatformQtCanLoad) {
  // Qt's own plugin folder decides where no folder of ours is named.
  const bool qtHasWayland = std::filesystem::exists(QLibraryInfo::path(QLibraryInfo::PluginsPath).toStdString() +
                                                    "/platforms/libqwayland-generic.so") ||
                            std::filesystem::exists(QLibraryInfo::path(QLibraryInfo::PluginsPath).toStdString() +
                                                    "/platforms/libqwayland-egl.so");
  // The folder that holds "platforms", which is the level QT_PLUGIN_PATH has to name.
  const std::string plugins = temp_.File("plugins");
  struct Case {
    const char* name;
    bool wayland;        // WAYLAND_DISPLAY names the answering socket
    const char* x;       // DISPLAY
    bool pluginPath;     // QT_PLUGIN_PATH names the folder with the plugin
    const char* chosen;  // QT_QPA_PLATFORM
    // Empty when no window can be opened. A platform chosen by the user is handed back as it is,
    // but only while a display answers; without the plugin folder the Wayland result depends on
    // the Qt installed here.
    std::string expected;
  };
  const Case cases[] = {
      {"no session", false, nullptr, true, nullptr, ""},
      {"Wayland with its plugin", true, nullptr, true, nullptr, "wayland"},
      {"Wayland, Qt's own plugins only", true, nullptr, false, nullptr, qtHasWayland ? "wayland" : ""},
      {"an X display that does not answer", true, ":59000", true, nullptr, "wayland"},
      {"the user's platform while a display answers", true, nullptr, false, "minimal", "minimal"},
      {"the user's platform without a display", false, ":59000", true, "xcb", ""},
  };
  for (const Case& c : cases) {
    Set("WAYLAND_DISPLAY", c.wayland ? socketPath_.c_str() : nullptr);
    Set("DISPLAY", c.x);
    // A missing folder comes first, so the search has to go on to the second entry of the list.
    // The joined string lives until Set returns, and setenv copies it.
    Set("QT_PLUGIN_PATH", c.pluginPath ? ("/no/such/folder:" + plugins).c_str() : nullptr);
    Set("QT_QPA_PLATFORM", c.chosen);
    EXPECT_EQ(WindowPlatforms(), c.expected) << c.name;
  }
}

TEST_F(VidscoutWindowTest, TheCheckOfThisMachineOnADisplay) {
  // On the offscreen platform the case starts itself again under xvfb-run. There the platform is
  // xcb, so this branch is skipped and the second run does the real work.
  if (QGuiApplication::platformName() == "offscreen") {
    if (!OnPathForWindowTest("xvfb-run")) GTEST_SKIP() << "needs a display (xvfb-run missing)";
    std::string output;
    EXPECT_TRUE(RunOnVirtualDisplay("VidscoutWindowTest.TheCheckOfThisMachineOnADisplay", &output)) << output;
    // The exit status alone is not enough: a filter that matches nothing, or a skipped case, also
    // ends with 0. This line proves that one test ran and passed.
    EXPECT_NE(output.find("[  PASSED  ] 1 test"), std::string::npos) << output;
    return;
  }
  // The program would choose its window here.
  EXPECT_TRUE(DisplayAvailable());
  EXPECT_FALSE(WindowPlatforms().empty());
  std::unique_ptr<DisplayProbe> probe = MakeEglProbe();
  VidscoutSubWindow& w = Open(*probe);
  // Waits until the window system has put the window on the screen; before that a click or a
  // picture would prove little.
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
  Click(w.CheckButton());
  ASSERT_TRUE(dlg_->Checked());
  const std::string answer = Utf8(w.VerdictText()->text());
  EXPECT_EQ(answer, SjisToUtf8(dlg_->Answer()));
  EXPECT_EQ(answer.rfind("【チェック結果】\n", 0), 0u) << answer;
  const std::string log = Utf8(w.LogView()->toPlainText());
  EXPECT_NE(log.find("CheckTool Version"), std::string::npos) << log;
  // What the window system shows: the verdict's image and text.
  const QImage shot = w.grab().toImage();
  // The verdict depends on the machine, so either is accepted. The window only has to show the
  // image that belongs to the dialog's own answer.
  const bool notUsable = dlg_->Page().Find("Img_Anser")->attributes.at("src") == "NG.gif";
  EXPECT_TRUE(ShowsImage(shot, &w, w.VerdictImage(), notUsable ? "NG" : "OK"));
  EXPECT_TRUE(ShowsWidget(shot, &w, w.VerdictText()));
  std::printf("verdict on this machine:\n%s\n", answer.c_str());
}

}  // namespace

namespace {

// The built programs on a virtual display: the main program starts the
// sub-program, whose page opens as a window of the display.
TEST(VidscoutProgramWindowTest, TheMainProgramOpensTheCheckWindowOnADisplay) {
  // Needs both tools: one provides the display, the other lists its windows.
  if (!OnPathForWindowTest("xvfb-run") || !OnPathForWindowTest("xwininfo"))
    GTEST_SKIP() << "xvfb-run or xwininfo missing";
  TempFolder temp;
  const std::string script = temp.File("run.sh"), log = temp.File("log");
  {
    std::FILE* f = std::fopen(script.c_str(), "w");
    ASSERT_NE(f, nullptr);
    // The script saves the main program's exit code in rc before another command overwrites it. It
    // then looks for the window's title up to 200 times with 0.1 seconds between, about 20 seconds
    // in all, and ends with 0 if the window was found and 3 if not.
    std::fprintf(
        f,
        "'%s' </dev/null; rc=$?\n"
        "for i in $(seq 200); do\n"
        "  if xwininfo -root -tree | grep -q 'Vidscout Ver.1.2.0 for NARO'; then echo \"window $rc\"; exit 0; fi\n"
        "  sleep 0.1\n"
        "done\n"
        "echo \"no window $rc\"; exit 3\n",
        VIDSCOUT_PATH);
    // Closing writes the buffered text out, which has to happen before the shell reads the script.
    std::fclose(f);
  }
  int status = 0;
  std::string output;
  // A virtual display that refused the program's very first connection
  // (seen on a loaded machine) is tried once more on another one; any other
  // failure is the program's.
  for (int attempt = 0; attempt < 2; ++attempt) {
    // WAYLAND_DISPLAY and QT_QPA_PLATFORM are removed, so the program itself has to find the
    // virtual X display. The limit of 120 seconds leaves ample time for the script's 20, and ">"
    // empties the log, so the output is that of the last attempt.
    const std::string command =
        "env -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM XDG_RUNTIME_DIR=/tmp ASAN_OPTIONS=detect_leaks=0 timeout 120 " +
        XvfbRunPrefix() + "sh '" + script + "' >'" + log + "' 2>&1";
    status = std::system(command.c_str());
    output = ReadWholeFile(log);
    if (output.find("could not connect to display") == std::string::npos) break;
  }
  // Status 0 comes from the script's "exit 0", reached only when the title was found.
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << output;
  // The main program ended at once, having started the sub-program.
  EXPECT_NE(output.find("window 0\n"), std::string::npos) << output;
}

}  // namespace

#if defined(VAMO_SANITIZER_RUNTIME)
// fontconfig keeps its font cache until the process ends and Qt never frees
// it, nor the D-Bus connection of a desktop session: not leaks of ours.
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\nleak:libdbus-1.so\n"; }
#endif
