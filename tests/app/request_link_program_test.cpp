// The built program and the 2D application's stand-in on one virtual X
// display: a NEW request with the example's start-up file, sent over the
// link once the program listens, opens a new drawing with its window.
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "app/process_state.h"
#include "app/request_link.h"
#include "convert/read_request.h"
#include "platform/paths.h"
#include "platform/shared_process_data.h"
#include "platform/window_messages.h"
#include "tests/app/program_run.h"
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

#ifdef VAMO3D_PATH
TEST(RequestLinkProgramTest, ANewRequestFromTheStandInOpensADrawingWindow) {
  if (!OnPath("xvfb-run")) GTEST_SKIP() << "xvfb-run missing";
  const std::string program = VAMO3D_PATH;
  const std::string standin = PathFolder(program) + "/vamo2d-standin";
  ASSERT_EQ(::access(standin.c_str(), X_OK), 0) << standin << " not built";
  TempFolder temp;
  const std::string home = temp.path();
  const std::string copy =
      "cp -r '" + std::string(VAMO_SOURCE_DIR) + "/data/base/examples/office-floor/handover' '" + home + "/handover'";
  ASSERT_EQ(std::system(copy.c_str()), 0);

  // The stand-in tries (for at most a minute) until the program listens;
  // the program writes the new drawing's title to report.txt and ends once
  // the drawing has its window. The script gives it two more minutes.
  const std::string script =
      "xvfb-run -a -s '-screen 0 1280x1024x24' sh -c '"
      "\"$0\" >\"$1/out.txt\" 2>\"$1/err.txt\" & pid=$!; i=0; "
      "while [ $i -lt 240 ]; do "
      "  if \"$2\" send NEW \"$1/handover/vamo.ini\" >>\"$1/send.txt\" 2>&1; then echo sent; break; fi; "
      "  if ! kill -0 $pid 2>/dev/null; then echo ended early; exit 1; fi; "
      "  sleep 0.25; i=$((i+1)); done; "
      "j=0; while [ $j -lt 480 ]; do "
      "  if ! kill -0 $pid 2>/dev/null; then wait $pid; echo \"ended $?\"; exit 0; fi; "
      "  sleep 0.25; j=$((j+1)); done; "
      "kill $pid; echo no drawing window; exit 1' \"$VAMO3D\" \"$HOME\" \"$STANDIN\" >\"$HOME/result.txt\" 2>&1";
  std::vector<std::string> env = {
      "VAMO3D=" + program, "STANDIN=" + standin, "HOME=" + home, "XDG_CONFIG_HOME=" + home + "/config",
      "XDG_CACHE_HOME=" + home + "/cache", "XDG_RUNTIME_DIR=" + home, "VAMO3D_TEST_REQUEST=" + home + "/report.txt",
      "QT_QPA_PLATFORM=xcb",
      // The window system's D-Bus connection is kept to the end.
      "ASAN_OPTIONS=detect_leaks=0", std::string("PATH=") + (getenv("PATH") ? getenv("PATH") : "/usr/bin:/bin")};
  const int status = RunShellScript(script, env);
  ASSERT_NE(status, -1);
  const std::string result = ReadWholeFile(home + "/result.txt");
  const std::string details = result + "\nstand-in:\n" + ReadWholeFile(home + "/send.txt") + "\nprogram's errors:\n" +
                              ReadWholeFile(home + "/err.txt");
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << details;
  // Accepted by the program, which then ended by itself with success.
  EXPECT_NE(result.find("sent\nended 0\n"), std::string::npos) << details;
  EXPECT_NE(ReadWholeFile(home + "/send.txt").find("OK\n"), std::string::npos) << details;
  // The first new drawing of the run.
  const std::string report = ReadWholeFile(home + "/report.txt");
  ASSERT_GE(report.size(), 4u) << details;
  EXPECT_EQ(report.substr(report.size() - 4), "(1)\n") << report;
}
#endif

}  // namespace
