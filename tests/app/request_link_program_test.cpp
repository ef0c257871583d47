// The built program and the 2D application's stand-in on one virtual X
// display: requests sent over the link once the program listens (NEW,
// FIGINFO, and ADD from a second start's command line) reach the drawing;
// and a request line that no program can take ends the start at once.
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QTimer>
#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "app/process_state.h"
#include "app/qt_documents.h"
#include "app/qt_main_frame.h"
#include "app/qt_request_link.h"
#include "app/request_link.h"
#include "convert/read_request.h"
#include "platform/paths.h"
#include "platform/recording_messages.h"
#include "platform/settings.h"
#include "platform/shared_process_data.h"
#include "platform/window_messages.h"
#include "tests/app/program_run.h"
#include "tests/app/qt_application.h"
#include "tests/support/os_checks.h"
#include "tests/support/temp_folder.h"

namespace {

bool OnPath(const std::string& program) {
  const std::string command = "command -v " + program + " >/dev/null 2>&1";
  return std::system(command.c_str()) == 0;
}

// The program serves its link on the UI thread with a short time-out: a
// peer that connects and says nothing is dropped without a request, and the
// next peer is served as usual.
class SilentPeerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetProcessState();
    if (const char* old = std::getenv("XDG_RUNTIME_DIR")) oldRuntime_ = old;
    ::setenv("XDG_RUNTIME_DIR", runtime_.path().c_str(), 1);
  }
  void TearDown() override {
    ResetProcessState();
    if (oldRuntime_) {
      ::setenv("XDG_RUNTIME_DIR", oldRuntime_->c_str(), 1);
    } else {
      ::unsetenv("XDG_RUNTIME_DIR");
    }
  }
  struct MainWindow : Window {
    int64_t HandleWindowMessage(uint32_t, uint64_t, int64_t) override { return 0; }
  };
  struct Host : RequestLinkHost {
    explicit Host(Window* window) : window(window) {}
    Window* MainWindow() override { return window; }
    Window* window;
  };
  TempFolder runtime_;
  std::optional<std::string> oldRuntime_;
};

TEST_F(SilentPeerTest, ASilentPeerIsDroppedAndTheNextOneServed) {
  MainWindow window;
  KVT_CSharedProcessData shared;
  ASSERT_TRUE(shared.Create());
  shared.Set3DHwnd(&window);
  const int fd = PublishedLinkSocket();
  ASSERT_GE(fd, 0);
  const std::string path = LinkSocketPath(LinkSide::k3D);
  Host host(&window);
  RequestLink link(host);

  const int silent = ConnectToLink(path);
  ASSERT_GE(silent, 0);
  pollfd p{fd, POLLIN, 0};
  ASSERT_EQ(::poll(&p, 1, 20000), 1);
  EXPECT_FALSE(ServeRequestConnection(link, 100));
  EXPECT_FALSE(link.RequestPending());
  ::close(silent);

  std::string answer;
  bool sent = false;
  std::thread client([&] {
    sent = SendLinkRequest(path, LinkMessage{"APP_VAMO_3D:3DVIEW", "3DVIEW,NEW,/req/a.ini"}, &answer, 20000);
  });
  ASSERT_EQ(::poll(&p, 1, 20000), 1);
  EXPECT_TRUE(ServeRequestConnection(link, 20000));
  client.join();
  EXPECT_TRUE(sent);
  EXPECT_EQ(answer, "OK");
  EXPECT_TRUE(link.RequestPending());
  EXPECT_EQ(GetPendingReadRequest().file, "/req/a.ini");
}

// The windowed program reads each connection as its bytes arrive: a peer
// that began its message and then says nothing does not hold the windows
// while the next peer's request is taken, and is dropped after its
// time-out without a request.
class QtRequestLinkTest : public QtFrameTest {
 protected:
  void SetUp() override {
    QtFrameTest::SetUp();
    if (const char* old = std::getenv("XDG_RUNTIME_DIR")) oldRuntime_ = old;
    ::setenv("XDG_RUNTIME_DIR", runtime_.path().c_str(), 1);
    SetMessageBackend(&messages_);
    SetSettingsHomeForTest(runtime_.path().c_str());
    RegCtrl::SetRegString(2, (std::string(VAMO_SOURCE_DIR) + "/data/base/").c_str());
  }
  void TearDown() override {
    QtFrameTest::TearDown();
    if (oldRuntime_) {
      ::setenv("XDG_RUNTIME_DIR", oldRuntime_->c_str(), 1);
    } else {
      ::unsetenv("XDG_RUNTIME_DIR");
    }
  }
  // What the peer's socket shows without waiting: 1 a byte, 0 closed by
  // the program, -1 still open with nothing to read.
  static int Peek(int fd) {
    char byte;
    const ssize_t n = ::recv(fd, &byte, 1, MSG_DONTWAIT | MSG_PEEK);
    if (n > 0) return 1;
    if (n == 0) return 0;
    return (errno == EAGAIN || errno == EWOULDBLOCK) ? -1 : 0;
  }
  TempFolder runtime_;
  std::optional<std::string> oldRuntime_;
  RecordingMessages messages_;
};

TEST_F(QtRequestLinkTest, ASilentPeerDoesNotHoldTheWindowsWhileAnotherIsServed) {
  QtDocuments documents(*frame_, nullptr, nullptr);
  {
    QtRequestLink link(*frame_, documents);
    ASSERT_TRUE(link.Start());
    const std::string path = LinkSocketPath(LinkSide::k3D);
    const int silent = ConnectToLink(path);
    ASSERT_GE(silent, 0);
    // Three bytes of a header, then nothing.
    ASSERT_EQ(::send(silent, "\x12\0\0", 3, MSG_NOSIGNAL), 3);
    QCoreApplication::processEvents();

    std::atomic<bool> done{false};
    std::string answer;
    bool sent = false;
    std::thread peer([&] {
      sent = SendLinkRequest(path, LinkMessage{"APP_VAMO_3D:3DVIEW", "3DVIEW,NEW,/req/a.ini"}, &answer, 20000);
      done = true;
    });
    while (!done) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    peer.join();
    EXPECT_TRUE(sent);
    EXPECT_EQ(answer, "OK");
    EXPECT_EQ(GetPendingReadRequest().file, "/req/a.ini");
    // Served while the silent peer was still connected.
    EXPECT_EQ(Peek(silent), -1);

    // Its time-out drops it; nothing of it was taken.
    int seen = -1;
    QTimer guard;  // only against a hang: the drop comes long before
    guard.setSingleShot(true);
    guard.start(20000);
    while (seen != 0 && guard.isActive()) {
      QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
      seen = Peek(silent);
    }
    EXPECT_EQ(seen, 0);
    ::close(silent);
    EXPECT_EQ(GetPendingReadRequest().file, "/req/a.ini");
  }
  documents.CloseAll();
}

#ifdef VAMO3D_PATH
// The environment of a windowed run under a virtual display, all in `home`.
std::vector<std::string> WindowedRunEnvironment(const std::string& home) {
  return {std::string("VAMO3D=") + VAMO3D_PATH, "HOME=" + home, "XDG_CONFIG_HOME=" + home + "/config",
          "XDG_CACHE_HOME=" + home + "/cache", "XDG_RUNTIME_DIR=" + home, "QT_QPA_PLATFORM=xcb",
          // The window system's D-Bus connection is kept to the end.
          "ASAN_OPTIONS=detect_leaks=0", std::string("PATH=") + (getenv("PATH") ? getenv("PATH") : "/usr/bin:/bin")};
}

// A start with a request line while no program runs opens its windows and
// hands the request to its own link: the drawing of the start-up file
// opens (and not the bundled example).
TEST(RequestLinkProgramTest, AStartWithARequestLineAndNoProgramHandlesItItself) {
  if (!OnPath("xvfb-run")) GTEST_SKIP() << "xvfb-run missing";
  TempFolder temp;
  const std::string home = temp.path();
  const std::string copy =
      "cp -r '" + std::string(VAMO_SOURCE_DIR) + "/data/base/examples/office-floor/handover' '" + home + "/handover'";
  ASSERT_EQ(std::system(copy.c_str()), 0);
  std::vector<std::string> env = WindowedRunEnvironment(home);
  env.push_back("VAMO3D_TEST_REQUEST=" + home + "/report.txt");
  const int status = RunShellScript("timeout 300 " + XvfbRunPrefix() +
                                        "\"$VAMO3D\" /APP_VAMO_3D:3DVIEW "
                                        "\"3DVIEW,NEW,$HOME/handover/vamo.ini\" >\"$HOME/out.txt\" 2>\"$HOME/err.txt\"",
                                    env);
  const std::string details = "program's errors:\n" + ReadWholeFile(home + "/err.txt");
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << details;
  EXPECT_EQ(ReadWholeFile(home + "/report.txt"),
            "1\ttitle=office-2f.zmn (3D) \tdocuments=1\tqueued=0\tdrawing=1||office-2f.zmn\tfiginfo=\n")
      << details;
}

// Started without arguments on a display, the program opens the bundled
// example in a drawing window titled after its 2D drawing, and removes the
// copy it read once the read has finished.
TEST(RequestLinkProgramTest, AWindowedStartOpensTheBundledExample) {
  if (!OnPath("xvfb-run") || !OnPath("xwininfo")) GTEST_SKIP() << "xvfb-run or xwininfo missing";
  TempFolder temp;
  const std::string home = temp.path();
  // The script waits (at most two minutes) until the main window's title
  // names the example's drawing and no copy is left in the program's
  // temporary folder (under the cache folder here), then ends the program.
  const std::string script = XvfbRunPrefix() +
                             "sh -c '"
                             "\"$0\" >\"$1/out.txt\" 2>\"$1/err.txt\" & pid=$!; i=0; "
                             "while [ $i -lt 480 ]; do "
                             "  if xwininfo -root -tree 2>/dev/null | grep -q \"office-2f.zmn (3D) \" && "
                             "     [ -z \"$(find \"$1/cache\" -name \"example-*\" 2>/dev/null)\" ]; then "
                             "    echo shown; kill $pid; wait $pid; exit 0; fi; "
                             "  if ! kill -0 $pid 2>/dev/null; then echo ended; exit 1; fi; "
                             "  sleep 0.25; i=$((i+1)); done; "
                             "kill $pid; echo not shown; exit 1' \"$VAMO3D\" \"$HOME\" >\"$HOME/result.txt\" 2>&1";
  const int status = RunShellScript(script, WindowedRunEnvironment(home));
  ASSERT_NE(status, -1);
  const std::string result = ReadWholeFile(home + "/result.txt");
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << result << "\nprogram's errors:\n"
                                                             << ReadWholeFile(home + "/err.txt");
  EXPECT_EQ(result.rfind("shown\n", 0), 0u) << result;
}

// The request line of a start without a display and without a running
// program: a malformed line is a usage error (2) before anything starts;
// a good one finds no program to take it and cannot start one (1). Nothing
// of the start-up file is touched.
TEST(RequestLinkProgramTest, ARequestLineWithoutDisplayOrProgramEndsWithOneLine) {
  TempFolder temp;
  const std::string home = temp.path();
  struct Case {
    std::string notification;
    std::string text;
    int exitCode;
    const char* says;
  };
  const std::vector<Case> cases = {
      {"/APP_VAMO_3D:3DVIEW", "3DVIEW,NEW," + home + "/none/vamo.ini", 1, "no Vamo3D runs to take the request"},
      {"/APP_VAMO_3D:OTHER", "3DVIEW,NEW," + home + "/vamo.ini", 2, "vamo3d: request: the notification must be"},
      {"/APP_VAMO_3D:3DVIEW", "3DVIEW,NEW,vamo.ini", 2, "must be an absolute path"},
      {"/APP_VAMO_3D:3DVIEW", "3DVIEW,OPEN,/x", 2, "must start with"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.notification + " " + c.text);
    const std::vector<std::string> env = {"HOME=" + home, "XDG_CONFIG_HOME=" + home + "/config",
                                          "XDG_CACHE_HOME=" + home + "/cache", "XDG_RUNTIME_DIR=" + home,
                                          "ASAN_OPTIONS=detect_leaks=1"};
    const int status = RunShellScript("\"$VAMO3D\" \"$N\" \"$T\" >\"$HOME/out.txt\" 2>\"$HOME/err.txt\"", [&] {
      std::vector<std::string> all = env;
      all.push_back(std::string("VAMO3D=") + VAMO3D_PATH);
      all.push_back("N=" + c.notification);
      all.push_back("T=" + c.text);
      return all;
    }());
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), c.exitCode);
    const std::string err = ReadWholeFile(home + "/err.txt");
    EXPECT_NE(err.find(c.says), std::string::npos) << err;
    EXPECT_EQ(ReadWholeFile(home + "/out.txt"), "");
    if (c.exitCode == 1) {
      EXPECT_EQ(err.find('\n'), err.size() - 1) << err;
    }
  }
  // No settings were made: nothing started up.
  EXPECT_NE(::access((home + "/config").c_str(), F_OK), 0);
}

// One run of the program under a virtual display, driven as the 2D
// application drives it: the stand-in sends NEW with a copy of the
// example's handover; once the read finished, FIGINFO, then a second
// `vamo3d` started with an ADD request line for the same drawing hands it
// to the first. The program writes one line per settled request.
TEST(RequestLinkProgramTest, RequestsOfTheStandInAndOfASecondStartReachTheDrawing) {
  if (!OnPath("xvfb-run")) GTEST_SKIP() << "xvfb-run missing";
  const std::string program = VAMO3D_PATH;
  const std::string standin = PathFolder(program) + "/vamo2d-standin";
  ASSERT_EQ(::access(standin.c_str(), X_OK), 0) << standin << " not built";
  TempFolder temp;
  const std::string home = temp.path();
  // The copy keeps the marker that stops a read from consuming the middle
  // file: the ADD reads it again.
  const std::string copy =
      "cp -r '" + std::string(VAMO_SOURCE_DIR) + "/data/base/examples/office-floor/handover' '" + home + "/handover'";
  ASSERT_EQ(std::system(copy.c_str()), 0);

  // The stand-in tries (for at most a minute) until the program listens;
  // the read and the 3D view of the example take a while under the
  // sanitizers (each wait ends after two minutes).
  const std::string script =
      XvfbRunPrefix() +
      "sh -c '"
      "\"$0\" >\"$1/out.txt\" 2>\"$1/err.txt\" & pid=$!; i=0; "
      "while [ $i -lt 240 ]; do "
      "  if \"$2\" send NEW \"$1/handover/vamo.ini\" >>\"$1/send.txt\" 2>&1; then echo sent; break; fi; "
      "  if ! kill -0 $pid 2>/dev/null; then echo ended early; exit 1; fi; "
      "  sleep 0.25; i=$((i+1)); done; "
      "j=0; while [ ! -s \"$1/report.txt\" ]; do "
      "  if ! kill -0 $pid 2>/dev/null; then wait $pid; echo \"ended early $?\"; exit 1; fi; "
      "  if [ $j -ge 480 ]; then kill $pid; echo no first report; exit 1; fi; "
      "  sleep 0.25; j=$((j+1)); done; "
      "\"$2\" send FIGINFO \"pipe 100A\" >>\"$1/send.txt\" 2>&1; echo \"figinfo $?\"; "
      "\"$0\" /APP_VAMO_3D:3DVIEW \"3DVIEW,ADD,$1/handover/vamo.ini\" >\"$1/second.txt\" 2>&1; echo \"second $?\"; "
      "j=0; while [ $j -lt 480 ]; do "
      "  if ! kill -0 $pid 2>/dev/null; then wait $pid; echo \"ended $?\"; exit 0; fi; "
      "  sleep 0.25; j=$((j+1)); done; "
      "kill $pid; echo no second report; exit 1' \"$VAMO3D\" \"$HOME\" \"$STANDIN\" >\"$HOME/result.txt\" 2>&1";
  std::vector<std::string> env = {
      "VAMO3D=" + program, "STANDIN=" + standin, "HOME=" + home, "XDG_CONFIG_HOME=" + home + "/config",
      "XDG_CACHE_HOME=" + home + "/cache", "XDG_RUNTIME_DIR=" + home, "VAMO3D_TEST_REQUEST=" + home + "/report.txt",
      "VAMO3D_TEST_REQUESTS=2", "QT_QPA_PLATFORM=xcb",
      // The window system's D-Bus connection is kept to the end.
      "ASAN_OPTIONS=detect_leaks=0", std::string("PATH=") + (getenv("PATH") ? getenv("PATH") : "/usr/bin:/bin")};
  const int status = RunShellScript(script, env);
  ASSERT_NE(status, -1);
  const std::string result = ReadWholeFile(home + "/result.txt");
  const std::string report = ReadWholeFile(home + "/report.txt");
  const std::string details = result + "\nstand-in:\n" + ReadWholeFile(home + "/send.txt") + "\nsecond start:\n" +
                              ReadWholeFile(home + "/second.txt") + "\nreport:\n" + report + "\nprogram's errors:\n" +
                              ReadWholeFile(home + "/err.txt");
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << details;
  // Both requests of the stand-in were taken, the second start handed its
  // request over and ended, and the program ended by itself after the
  // second request.
  EXPECT_EQ(result, "sent\nfiginfo 0\nsecond 0\nended 0\n") << details;
  // (Before the program listened, the stand-in's tries said so.)
  const std::string sent = ReadWholeFile(home + "/send.txt");
  EXPECT_TRUE(sent.size() >= 6 && sent.compare(sent.size() - 6, 6, "OK\nOK\n") == 0) << details;
  EXPECT_EQ(ReadWholeFile(home + "/second.txt"), "") << details;
  // NEW: a drawing window with the converted drawing, named after the
  // 2D drawing of the start-up file. ADD of the same drawing: still that
  // one drawing, whose read is queued again; the figure information went
  // to it.
  EXPECT_EQ(report,
            "1\ttitle=office-2f.zmn (3D) \tdocuments=1\tqueued=0\tdrawing=1||office-2f.zmn\tfiginfo=\n"
            "2\ttitle=office-2f.zmn (3D) \tdocuments=1\tqueued=1\tdrawing=1||office-2f.zmn\tfiginfo=pipe 100A\n")
      << details;
}

// A request that names a FIFO instead of a start-up file does not hold
// the program: the stand-in's ADD is answered at once, the program takes
// nothing from the FIFO (no writer ever opens it), and the figure
// information and the ADD of the real drawing that follow are served.
TEST(RequestLinkProgramTest, ARequestNamingAFifoIsAnsweredAndTheNextOnesServed) {
  if (!OnPath("xvfb-run")) GTEST_SKIP() << "xvfb-run missing";
  const std::string program = VAMO3D_PATH;
  const std::string standin = PathFolder(program) + "/vamo2d-standin";
  ASSERT_EQ(::access(standin.c_str(), X_OK), 0) << standin << " not built";
  TempFolder temp;
  const std::string home = temp.path();
  const std::string copy =
      "cp -r '" + std::string(VAMO_SOURCE_DIR) + "/data/base/examples/office-floor/handover' '" + home + "/handover'";
  ASSERT_EQ(std::system(copy.c_str()), 0);
  ASSERT_EQ(::mkfifo((home + "/fifo.ini").c_str(), 0600), 0);

  // Each send of the stand-in after the first is given five seconds: a
  // program blocked on the FIFO would never answer. (No tighter bound: the
  // sanitized program on a busy machine may be drawing the 3D view.)
  const std::string script =
      XvfbRunPrefix() +
      "sh -c '"
      "\"$0\" >\"$1/out.txt\" 2>\"$1/err.txt\" & pid=$!; i=0; "
      "while [ $i -lt 240 ]; do "
      "  if \"$2\" send NEW \"$1/handover/vamo.ini\" >>\"$1/send.txt\" 2>&1; then echo sent; break; fi; "
      "  if ! kill -0 $pid 2>/dev/null; then echo ended early; exit 1; fi; "
      "  sleep 0.25; i=$((i+1)); done; "
      "j=0; while [ ! -s \"$1/report.txt\" ]; do "
      "  if ! kill -0 $pid 2>/dev/null; then wait $pid; echo \"ended early $?\"; exit 1; fi; "
      "  if [ $j -ge 480 ]; then kill $pid; echo no first report; exit 1; fi; "
      "  sleep 0.25; j=$((j+1)); done; "
      "timeout 5 \"$2\" send ADD \"$1/fifo.ini\" >>\"$1/fifo.txt\" 2>&1; echo \"fifo $?\"; "
      "j=0; while [ \"$(wc -l <\"$1/report.txt\")\" -lt 2 ]; do "
      "  if ! kill -0 $pid 2>/dev/null; then wait $pid; echo \"ended early $?\"; exit 1; fi; "
      "  if [ $j -ge 480 ]; then kill $pid; echo no second report; exit 1; fi; "
      "  sleep 0.25; j=$((j+1)); done; "
      "timeout 5 \"$2\" send FIGINFO \"pipe 100A\" >>\"$1/send.txt\" 2>&1; echo \"figinfo $?\"; "
      "timeout 5 \"$2\" send ADD \"$1/handover/vamo.ini\" >>\"$1/send.txt\" 2>&1; echo \"add $?\"; "
      "j=0; while [ $j -lt 480 ]; do "
      "  if ! kill -0 $pid 2>/dev/null; then wait $pid; echo \"ended $?\"; exit 0; fi; "
      "  sleep 0.25; j=$((j+1)); done; "
      "kill $pid; echo no last report; exit 1' \"$VAMO3D\" \"$HOME\" \"$STANDIN\" >\"$HOME/result.txt\" 2>&1";
  std::vector<std::string> env = WindowedRunEnvironment(home);
  env.push_back("STANDIN=" + standin);
  env.push_back("VAMO3D_TEST_REQUEST=" + home + "/report.txt");
  env.push_back("VAMO3D_TEST_REQUESTS=3");
  const int status = RunShellScript(script, env);
  ASSERT_NE(status, -1);
  const std::string result = ReadWholeFile(home + "/result.txt");
  const std::string report = ReadWholeFile(home + "/report.txt");
  const std::string fifo = ReadWholeFile(home + "/fifo.txt");
  const std::string details = result + "\nFIFO request:\n" + fifo + "\nreport:\n" + report + "\nprogram's errors:\n" +
                              ReadWholeFile(home + "/err.txt");
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << details;
  EXPECT_EQ(result, "sent\nfifo 0\nfiginfo 0\nadd 0\nended 0\n") << details;
  EXPECT_TRUE(fifo == "OK\n" || fifo == "NG\n") << details;
  // The FIFO's request settled without a read; the figure information and
  // the real drawing's ADD reached the drawing after it.
  EXPECT_EQ(report,
            "1\ttitle=office-2f.zmn (3D) \tdocuments=1\tqueued=0\tdrawing=1||office-2f.zmn\tfiginfo=\n"
            "2\ttitle=office-2f.zmn (3D) \tdocuments=1\tqueued=0\tdrawing=1||office-2f.zmn\tfiginfo=\n"
            "3\ttitle=office-2f.zmn (3D) \tdocuments=1\tqueued=1\tdrawing=1||office-2f.zmn\tfiginfo=pipe 100A\n")
      << details;
}
#endif

}  // namespace
