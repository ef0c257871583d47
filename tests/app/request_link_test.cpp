/*
 * Checks the request link from both ends: the handling of a notification inside the program, and
 * the sockets and message framing that carry it from another process. A notification is first
 * checked and parsed into the process-wide pending read request; a later idle pass then looks for
 * a matching open document or asks for a new drawing. A recording host stands in for the windows
 * and turns the link's actions into text lines, so a test compares a whole sequence at once. Since
 * the pending request outlives a single link object, the fixtures reset the process state before
 * and after a test. The socket tests use a temporary runtime folder and put one side of the
 * exchange on a second thread, because a sender waits for its answer.
 */
#include "app/request_link.h"

#include <gtest/gtest.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <map>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "app/process_state.h"
#include "convert/read_request.h"
#include "convert/startup_info.h"
#include "platform/messages.h"
#include "platform/recording_messages.h"
#include "platform/shared_process_data.h"
#include "platform/window_messages.h"
#include "tests/support/temp_folder.h"

namespace {

// Only the addresses of these bytes matter: they serve as distinct window identities and must not
// be used as real Window objects. Slot 0 is the main window, 1 the frame, and 2 and 3 the views,
// so ViewWin takes 0 or 1.
char g_windowIds[4];
Window* MainWin() { return reinterpret_cast<Window*>(&g_windowIds[0]); }
Window* FrameWin() { return reinterpret_cast<Window*>(&g_windowIds[1]); }
Window* ViewWin(int i) { return reinterpret_cast<Window*>(&g_windowIds[2 + i]); }

// Turns an identity into a fixed word, so that expected calls can be written as plain strings. An
// unknown pointer gives "?" and a null one "null", which makes a wrong target visible in a failed
// comparison.
std::string Name(Window* w) {
  if (w == MainWin()) return "main";
  if (w == FrameWin()) return "frame";
  if (w == ViewWin(0)) return "view0";
  if (w == ViewWin(1)) return "view1";
  return w ? "?" : "null";
}

// Answers as told and records every action as a line.
class RecordingLinkHost : public RequestLinkHost {
 public:
  // The fields down to the documents are the answers a test sets beforehand; calls and figureInfo
  // are what it reads afterwards.
  std::string requestText;
  bool echo = false;
  bool viewActive = false;
  Window* activeFrame = nullptr;
  std::map<std::string, StartupInfo> files;
  std::vector<RequestDocument> documents;
  std::vector<std::string> calls;
  std::string figureInfo;

  std::string RequestText() override { return requestText; }
  bool EchoRequests() override { return echo; }
  // The line holds the window, the message and wParam, in that order. The last argument is left
  // out, so no expectation here covers it.
  void PostMessage(Window* w, uint32_t message, uint64_t wParam, int64_t) override {
    calls.push_back("post " + Name(w) + " " + std::to_string(message) + " " + std::to_string(wParam));
  }
  Window* MainWindow() override { return MainWin(); }
  // Without an active view the text is not stored, so a test can tell a refused text from a
  // delivered one.
  bool SetActiveViewFigureInfo(const std::string& text) override {
    if (!viewActive) return false;
    figureInfo = text;
    return true;
  }
  Window* ActiveChildFrame() override { return activeFrame; }
  bool ReadStartupInfo(StartupInfo* info, const std::string& path) override {
    // Recorded before the lookup, so a failed read leaves its line too; the case of the unreadable
    // start-up file depends on that.
    calls.push_back("read " + path);
    const auto it = files.find(path);
    if (it == files.end()) return false;
    *info = it->second;
    return true;
  }
  std::vector<RequestDocument> Documents() override { return documents; }
  Window* ActivateDocument(size_t index) override {
    // The line keeps the true index, while the returned window is one of just two identities.
    // Document 2 gives 2 % 2 = 0, which is why "activate 2" is followed by "queue view0".
    calls.push_back("activate " + std::to_string(index));
    return ViewWin(static_cast<int>(index % 2));
  }
  void QueueCommand(Window* w, uint64_t id) override { calls.push_back("queue " + Name(w) + " " + std::to_string(id)); }
  void PrepareNewDocument() override { calls.push_back("prepare new"); }
};

// These two are lines as PostMessage of the recording host writes them: the window, the message
// number, then wParam. A change of that format must be made here as well.
const std::string kWake = "post main 0 0";
const std::string kNewDrawing = "post main 273 57600";

class RequestLinkTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The reset comes first because the pending request belongs to the process, and one left by an
    // earlier test would look like this test's result.
    ResetProcessState();
    SetMessageBackend(&messages_);
  }
  void TearDown() override { ResetProcessState(); }

  // Runs one notification through the fixture's link. The size is one more than the string's
  // length, so the closing zero is among the bytes given, as c_str() guarantees it is there.
  bool Notify(const std::string& requestText, const std::string& data = "APP_VAMO_3D:3DVIEW") {
    host_.requestText = requestText;
    return link_.OnCopyData(data.c_str(), data.size() + 1);
  }
  // The initialiser fills the whole record first; the three fields set afterwards are the ones the
  // document search is tested with.
  static StartupInfo Info(const std::string& path, const std::string& name, int id) {
    StartupInfo info;
    InitStartupInfo(&info);
    info.zumenFilePath = path;
    info.zumenFileName = name;
    info.zumenId = id;
    return info;
  }
  static RequestDocument Doc(int templateIndex, const std::string& title, int number, const std::string& path,
                             const std::string& name, bool views = true) {
    return RequestDocument{templateIndex, title, number, path, name, views};
  }

  RecordingMessages messages_;
  // Declared before link_, which is built from it and refers to it: members are constructed in
  // this order and destroyed in reverse, so the host outlives the link.
  RecordingLinkHost host_;
  RequestLink link_{host_};
};

// ---- The notification ---------------------------------------------------------

TEST_F(RequestLinkTest, NotificationIsCheckedBeforeTheRequestText) {
  // The good text has 18 bytes, so the first case pads it with 242 zeros to exactly 260, the
  // longest size accepted, and the second with 243.
  const std::string good = "APP_VAMO_3D:3DVIEW";
  struct Case {
    std::string what;
    std::string data;  // the bytes given, all of them
    bool accepted;
  };
  // The comparison is exact and case-sensitive up to the first zero or the end of the given bytes,
  // whichever comes first. That is why "junk" behind a zero does no harm, while an X directly
  // after the command does.
  const std::vector<Case> cases = {
      {"exactly 260 bytes", good + std::string(260 - good.size(), '\0'), true},
      {"261 bytes", good + std::string(261 - good.size(), '\0'), false},
      {"no end zero", good, true},
      {"empty", "", false},
      {"lower-case target", "app_vamo_3d:3DVIEW", false},
      {"lower-case command", "APP_VAMO_3D:3dview", false},
      {"no colon", "APP_VAMO_3D3DVIEW", false},
      {"more after the command", "APP_VAMO_3D:3DVIEWX", false},
      {"other target", "APP_VAMO_2D:3DVIEW", false},
      {"text ends at its zero", good + std::string(1, '\0') + "junk", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Both the process state and the link are fresh for each case, since the file is kept in the
    // first and the pending flag in the second. Otherwise an accepted case would show through in
    // the refused one after it.
    ResetProcessState();
    host_.calls.clear();
    RequestLink link(host_);
    host_.requestText = "3DVIEW,NEW,/req/a.txt";
    EXPECT_EQ(link.OnCopyData(c.data.data(), c.data.size()), c.accepted);
    EXPECT_EQ(link.RequestPending(), c.accepted);
    // The request text is valid in all cases, so an empty file shows that a refused notification
    // ended the work before the text was parsed.
    EXPECT_EQ(GetPendingReadRequest().file, c.accepted ? "/req/a.txt" : "");
  }
  // A null pointer is refused even though the size claims ten bytes.
  EXPECT_FALSE(link_.OnCopyData(nullptr, 10));
}

TEST_F(RequestLinkTest, RequestTextsSetModeFileAndCancel) {
  struct Case {
    std::string text;
    bool accepted;
    int mode;
    std::string file;
    bool cancel;
  };
  // The cancel mark is cut out wherever it stands after the start, and the rest is joined:
  // "3DVIEW,ADD,,CANCEL/req/d.txt" becomes "3DVIEW,ADD,/req/d.txt". This happens before the prefix
  // is compared, so the XYZ case is refused and still leaves the cancel flag set.
  const std::vector<Case> cases = {
      {"3DVIEW,NEW,/req/a.txt", true, kReadModeNew, "/req/a.txt", false},
      {"3DVIEW,ADD,/req/b.txt", true, kReadModeAdd, "/req/b.txt", false},
      {"3DVIEW,REP,/req/c.txt", true, kReadModeRep, "/req/c.txt", false},
      {"3DVIEW,REP,/req/c.txt,CANCEL", true, kReadModeRep, "/req/c.txt", true},
      {"3DVIEW,ADD,,CANCEL/req/d.txt", true, kReadModeAdd, "/req/d.txt", true},
      // Only the first mark goes.
      {"3DVIEW,NEW,/a,CANCEL,CANCEL", true, kReadModeNew, "/a,CANCEL", true},
      // At the very start the mark stays, and then no prefix matches.
      {",CANCEL3DVIEW,NEW,/req/a.txt", false, kReadModeNew, "", false},
      {"3dview,new,/req/a.txt", false, kReadModeNew, "", false},
      {"3DVIEW,MOVE,/req/a.txt", false, kReadModeNew, "", false},
      {"3DVIEW,XYZ,/a,CANCEL", false, kReadModeNew, "", true},
      {"", false, kReadModeNew, "", false},
      // The text is data, never a format.
      {"3DVIEW,NEW,/%s%n%d.txt", true, kReadModeNew, "/%s%n%d.txt", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    ResetProcessState();
    host_.calls.clear();
    RequestLink link(host_);
    host_.requestText = c.text;
    const std::string data = "APP_VAMO_3D:3DVIEW";
    EXPECT_EQ(link.OnCopyData(data.c_str(), data.size() + 1), c.accepted);
    EXPECT_EQ(link.RequestPending(), c.accepted);
    const PendingReadRequest& request = GetPendingReadRequest();
    EXPECT_EQ(request.mode, c.mode);
    EXPECT_EQ(request.file, c.file);
    EXPECT_EQ(request.cancel, c.cancel);
    // The wake-up goes out just for an accepted request. It is the sole action at this point:
    // reading the file and activating a document are left to the idle pass.
    EXPECT_EQ(host_.calls, c.accepted ? std::vector<std::string>{kWake} : std::vector<std::string>{});
  }
}

TEST_F(RequestLinkTest, DebugModeEchoesTheRequestTextAsPlainText) {
  host_.echo = true;
  ASSERT_TRUE(Notify("3DVIEW,NEW,/%s%n%d.txt"));
  const std::vector<std::string> lines = messages_.MessageBarUtf8();
  ASSERT_FALSE(lines.empty());
  std::string all;
  // The lines are joined first, so the test does not depend on how the echo is divided into
  // message bar entries.
  for (const std::string& line : lines) all += line;
  EXPECT_NE(all.find("<OnCopyData>\r\n"), std::string::npos);
  EXPECT_NE(all.find("Vamo>>3DVIEW,NEW,/%s%n%d.txt\r\n"), std::string::npos);

  // The earlier echo must go, or the check for an empty message bar below would fail on old lines.
  messages_.Clear();
  host_.echo = false;
  ASSERT_TRUE(Notify("3DVIEW,NEW,/a.txt"));
  EXPECT_TRUE(messages_.MessageBarUtf8().empty());
}

TEST_F(RequestLinkTest, FigureInfoGoesToTheActiveViewAndFrame) {
  // One receiver is enough for acceptance: the view takes the text, the frame gets a command, and
  // the request is refused only when both are absent.
  struct Case {
    bool view;
    bool frame;
    bool accepted;
  };
  for (const Case c :
       {Case{true, true, true}, Case{false, true, true}, Case{true, false, true}, Case{false, false, false}}) {
    SCOPED_TRACE(std::to_string(c.view) + std::to_string(c.frame));
    host_.calls.clear();
    host_.figureInfo.clear();
    host_.viewActive = c.view;
    host_.activeFrame = c.frame ? FrameWin() : nullptr;
    EXPECT_EQ(Notify("3DVIEW,FIGINFO,pipe %s 100A"), c.accepted);
    EXPECT_EQ(host_.figureInfo, c.view ? "pipe %s 100A" : "");
    EXPECT_EQ(host_.calls, c.frame ? std::vector<std::string>{"post frame 273 32402"} : std::vector<std::string>{});
    // Figure information is delivered within the notification itself, so it leaves nothing for the
    // idle pass.
    EXPECT_FALSE(link_.RequestPending());
  }
}

// ---- The idle pass -------------------------------------------------------------

TEST_F(RequestLinkTest, IdlePassActivatesTheMatchingDocumentOrOpensANewOne) {
  // Drawing number 7 is what the cases play against: ADD matches a document numbered 1 by path and
  // name alone, while REP passes over number 6.
  host_.files["/req/plan.txt"] = Info("/dwg/", "plan.dwg", 7);
  struct Case {
    std::string what;
    std::string text;
    std::string moveTarget;
    std::vector<RequestDocument> documents;
    std::vector<std::string> calls;  // after the wake-up
    int modeAfter;
  };
  // For REP with move target "B", document 0 fails on its title, document 1 on its number 6, and
  // document 2 fits. In the case without views, document 1 would fit but shares template 0 with
  // the viewless match, so the search goes on at template 1 and takes document 2. When no document
  // fits, the mode falls back to NEW; an unreadable start-up file leaves it as it was.
  const std::vector<Case> cases = {
      {"NEW reads nothing",
       "3DVIEW,NEW,/req/plan.txt",
       "",
       {Doc(0, "A", 7, "/dwg/", "plan.dwg")},
       {"prepare new", kNewDrawing},
       kReadModeNew},
      {"ADD takes the first of two",
       "3DVIEW,ADD,/req/plan.txt",
       "",
       {Doc(0, "A", 1, "/dwg/", "plan.dwg"), Doc(0, "B", 7, "/dwg/", "plan.dwg")},
       {"read /req/plan.txt", "activate 0", "queue view0 31534"},
       kReadModeAdd},
      {"ADD compares path and name case-sensitively",
       "3DVIEW,ADD,/req/plan.txt",
       "",
       {Doc(0, "A", 7, "/DWG/", "plan.dwg"), Doc(0, "B", 7, "/dwg/", "PLAN.dwg")},
       {"read /req/plan.txt", "prepare new", kNewDrawing},
       kReadModeNew},
      {"REP needs the move target's title and the number",
       "3DVIEW,REP,/req/plan.txt",
       "B",
       {Doc(0, "A", 7, "/dwg/", "plan.dwg"), Doc(0, "B", 6, "/dwg/", "plan.dwg"), Doc(0, "B", 7, "/dwg/", "plan.dwg")},
       {"read /req/plan.txt", "activate 2", "queue view0 31534"},
       kReadModeRep},
      {"REP whose move target is no title",
       "3DVIEW,REP,/req/plan.txt",
       "Z",
       {Doc(0, "A", 7, "/dwg/", "plan.dwg")},
       {"read /req/plan.txt", "prepare new", kNewDrawing},
       kReadModeNew},
      {"a match without views ends its template only",
       "3DVIEW,ADD,/req/plan.txt",
       "",
       {Doc(0, "A", 7, "/dwg/", "plan.dwg", false), Doc(0, "B", 7, "/dwg/", "plan.dwg"),
        Doc(1, "C", 7, "/dwg/", "plan.dwg")},
       {"read /req/plan.txt", "activate 2", "queue view0 31534"},
       kReadModeAdd},
      {"an unreadable start-up file does nothing",
       "3DVIEW,ADD,/req/none.txt",
       "",
       {Doc(0, "A", 7, "/dwg/", "plan.dwg")},
       {"read /req/none.txt"},
       kReadModeAdd},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ResetProcessState();
    RequestLink link(host_);
    host_.calls.clear();
    host_.documents = c.documents;
    // Has to follow the reset and precede the notification. The REP case that activates document 2
    // relies on the notification leaving this value alone.
    GetPendingReadRequest().partMoveDrawing = c.moveTarget;
    host_.requestText = c.text;
    // 19 is the 18 characters of the notification and its closing zero.
    ASSERT_TRUE(link.OnCopyData("APP_VAMO_3D:3DVIEW", 19));
    // Drops the wake-up line, so that what follows is the work of the idle pass alone.
    host_.calls.clear();
    link.HandlePendingRequest();
    // The flag falls even when the start-up file could not be read, so a bad request is not tried
    // again at the next idle pass.
    EXPECT_FALSE(link.RequestPending());
    EXPECT_EQ(host_.calls, c.calls);
    EXPECT_EQ(GetPendingReadRequest().mode, c.modeAfter);
    // Handled once: a second pass does nothing.
    host_.calls.clear();
    link.HandlePendingRequest();
    EXPECT_TRUE(host_.calls.empty());
  }
}

TEST_F(RequestLinkTest, OnlyTheLastOfTwoNotificationsBeforeTheIdlePassCounts) {
  host_.files["/req/first.txt"] = Info("/dwg/", "first.dwg", 1);
  host_.files["/req/second.txt"] = Info("/dwg/", "second.dwg", 2);
  host_.documents = {Doc(0, "A", 1, "/dwg/", "first.dwg"), Doc(0, "B", 2, "/dwg/", "second.dwg")};
  // The first request differs in mode, file and cancel mark, so a leftover of any of the three
  // would show below.
  ASSERT_TRUE(Notify("3DVIEW,REP,/req/first.txt,CANCEL"));
  ASSERT_TRUE(Notify("3DVIEW,ADD,/req/second.txt"));
  EXPECT_FALSE(GetPendingReadRequest().cancel);
  host_.calls.clear();
  link_.HandlePendingRequest();
  // One read and one activation: the first request is replaced, not queued. Index 1 gives the
  // second view identity.
  EXPECT_EQ(host_.calls, (std::vector<std::string>{"read /req/second.txt", "activate 1", "queue view1 31534"}));
}

TEST_F(RequestLinkTest, WithoutAPendingRequestTheIdlePassDoesNothing) {
  link_.HandlePendingRequest();
  // With neither view nor frame the figure information is refused, and a refused request must not
  // leave the idle pass anything to do.
  EXPECT_FALSE(Notify("3DVIEW,FIGINFO,x"));
  link_.HandlePendingRequest();
  EXPECT_TRUE(host_.calls.empty());
}

// ---- The command line ----------------------------------------------------------

TEST(RequestCommandLineTest, TheTextAfterTheFirstSlashIsTheNotification) {
  struct Case {
    std::string line;
    std::optional<std::string> notification;
  };
  // The target before the colon must be exactly APP_VAMO_3D, but the command after it is not
  // judged at this stage: "x/y" is returned as it stands, its own slash included.
  const std::vector<Case> cases = {
      {"vamo3d /APP_VAMO_3D:3DVIEW", "APP_VAMO_3D:3DVIEW"},
      {"/usr/bin/vamo3d /APP_VAMO_3D:3DVIEW", std::nullopt},  // the first "/" is the program's
      {"vamo3d /APP_VAMO_3D:x/y", "APP_VAMO_3D:x/y"},
      {"/APP_VAMO_3D:3DVIEW", std::nullopt},  // "/" at the start does not count
      {"vamo3d APP_VAMO_3D:3DVIEW", std::nullopt},
      {"vamo3d /APP_VAMO_3D", std::nullopt},
      {"vamo3d /:APP_VAMO_3D", std::nullopt},
      {"vamo3d /app_vamo_3d:3DVIEW", std::nullopt},
      {"vamo3d /APP_VAMO_3DX:3DVIEW", std::nullopt},
      {"", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    EXPECT_EQ(CommandLineNotification(c.line), c.notification);
  }
}

// `vamo3d /APP_VAMO_3D:3DVIEW TEXT`: the notification and the request text
// are checked before anything starts up.
TEST(RequestCommandLineTest, ARequestLineIsCheckedBeforeAnythingStarts) {
  struct Case {
    std::vector<std::string> args;
    const char* error;  // a part of the error; null: accepted
  };
  // The prefix has 15 characters, so this text is 15 bytes over the limit; its form is otherwise
  // good, which leaves the length as the reason for the refusal.
  const std::string tooLong = "3DVIEW,FIGINFO," + std::string(kLinkMaxTextBytes, 'x');
  // The path rule holds for the three requests that name a file. FIGINFO carries free text, so
  // "pipe 100A" and even an empty text are accepted.
  const std::vector<Case> cases = {
      {{"/APP_VAMO_3D:3DVIEW", "3DVIEW,NEW,/h/vamo.ini"}, nullptr},
      {{"/APP_VAMO_3D:3DVIEW", "3DVIEW,ADD,/h/vamo.ini,CANCEL"}, nullptr},
      {{"/APP_VAMO_3D:3DVIEW", "3DVIEW,REP,/h/vamo.ini"}, nullptr},
      {{"/APP_VAMO_3D:3DVIEW", "3DVIEW,FIGINFO,pipe 100A"}, nullptr},
      {{"/APP_VAMO_3D:3DVIEW", "3DVIEW,FIGINFO,"}, nullptr},
      {{"/APP_VAMO_3D:3DVIEW"}, "expects the notification and one request text"},
      {{"/APP_VAMO_3D:3DVIEW", "3DVIEW,NEW,/a", "more"}, "expects the notification"},
      {{"/APP_VAMO_3D:OTHER", "3DVIEW,NEW,/a"}, "the notification must be /APP_VAMO_3D:3DVIEW"},
      {{"/app_vamo_3d:3DVIEW", "3DVIEW,NEW,/a"}, "the notification must be"},
      {{"/APP_VAMO_3D", "3DVIEW,NEW,/a"}, "the notification must be"},
      {{"/", "3DVIEW,NEW,/a"}, "the notification must be"},
      // Another start's working folder is not this one.
      {{"/APP_VAMO_3D:3DVIEW", "3DVIEW,NEW,vamo.ini"}, "must be an absolute path"},
      {{"/APP_VAMO_3D:3DVIEW", "3DVIEW,ADD,"}, "must be an absolute path"},
      {{"/APP_VAMO_3D:3DVIEW", "3DVIEW,new,/a"}, "must start with"},
      {{"/APP_VAMO_3D:3DVIEW", ",CANCEL3DVIEW,NEW,/a"}, "must start with"},
      {{"/APP_VAMO_3D:3DVIEW", ""}, "must start with"},
      {{"/APP_VAMO_3D:3DVIEW", tooLong}, "too long"},
  };
  for (const Case& c : cases) {
    // One case has no second argument, so it must not be indexed there; the cut to 40 characters
    // keeps the overlong text out of the trace.
    SCOPED_TRACE(c.args.size() > 1 ? c.args[0] + " " + c.args[1].substr(0, 40) : c.args[0]);
    // True for the malformed lines as well: the leading slash of the first argument decides, so a
    // mistyped request gets an error of its own and is not taken for some other kind of argument.
    EXPECT_TRUE(IsCommandLineRequest(c.args));
    CommandLineRequest request;
    std::string error;
    const bool ok = ParseCommandLineRequest(c.args, &request, &error);
    if (!c.error) {
      EXPECT_TRUE(ok) << error;
      // The slash that marks the argument is no longer part of the notification.
      EXPECT_EQ(request.notification, "APP_VAMO_3D:3DVIEW");
      EXPECT_EQ(request.text, c.args[1]);
    } else {
      EXPECT_FALSE(ok);
      EXPECT_NE(error.find(c.error), std::string::npos) << error;
    }
  }
  EXPECT_FALSE(IsCommandLineRequest({}));
  // A slash in a later argument does not count.
  EXPECT_FALSE(IsCommandLineRequest({"--info", "/a"}));
}

// ---- The link's sockets and framing ---------------------------------------------

// Each test runs with a runtime folder of its own.
class LinkSocketTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetProcessState();
    const char* old = std::getenv("XDG_RUNTIME_DIR");
    // The value is copied because changing the environment may invalidate the pointer from getenv.
    // The optional also keeps a variable that was unset apart from one that was set but empty, so
    // TearDown can restore either.
    if (old) oldRuntime_ = old;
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
  // lstat looks at the entry itself and does not follow a symbolic link. A missing entry gives 0,
  // which cannot equal the permissions the tests expect.
  static mode_t ModeOf(const std::string& path) {
    struct stat st;
    return ::lstat(path.c_str(), &st) == 0 ? st.st_mode : 0;
  }
  // Serves one connection of the listening socket on a thread of its own.
  static std::thread ServeOnce(int fd, LinkHandler handler, bool* served) {
    // The handler is copied into the thread, but served is a pointer to the caller's variable: the
    // caller keeps it alive and reads it only after the join. The wait is limited to 20 seconds,
    // so a client that never connects gives false and not a hang.
    return std::thread([fd, handler, served] {
      pollfd p{fd, POLLIN, 0};
      *served = ::poll(&p, 1, 20000) == 1 && ServeLinkConnection(fd, handler, 20000);
    });
  }

  TempFolder runtime_;
  std::optional<std::string> oldRuntime_;
  RecordingLinkHost host_;
};

TEST_F(LinkSocketTest, EachSideHasAPrivateFolderUnderTheRuntimeFolder) {
  EXPECT_EQ(LinkFolder(LinkSide::k3D), runtime_.path() + "/vamo3d-link");
  EXPECT_EQ(LinkSocketPath(LinkSide::k2D), runtime_.path() + "/vamo2d-link/link.sock");
  const std::string folder = LinkFolder(LinkSide::k3D);
  ASSERT_TRUE(PrepareLinkFolder(folder));
  // The mask removes the file type bits that st_mode also holds.
  EXPECT_EQ(ModeOf(folder) & 0777, 0700u);
  EXPECT_TRUE(PrepareLinkFolder(folder));  // the own folder again

  // Three folders are refused: one that others may read, a symbolic link although it leads to the
  // good folder, and an empty path.
  const std::string open = runtime_.File("open");
  ASSERT_EQ(::mkdir(open.c_str(), 0755), 0);
  EXPECT_FALSE(PrepareLinkFolder(open));
  const std::string link = runtime_.File("link");
  ASSERT_EQ(::symlink(folder.c_str(), link.c_str()), 0);
  EXPECT_FALSE(PrepareLinkFolder(link));
  EXPECT_FALSE(PrepareLinkFolder(""));

  ::unsetenv("XDG_RUNTIME_DIR");
  // Without a runtime folder the name carries the effective user id, which keeps the folders of
  // different users apart.
  const std::string fallback = LinkFolder(LinkSide::k2D);
  EXPECT_NE(fallback.find("vamo2d-link-" + std::to_string(::geteuid())), std::string::npos);
}

TEST_F(LinkSocketTest, OnlyTheSameUserIsAPeer) {
  EXPECT_TRUE(PeerUidAllowed(::geteuid()));
  EXPECT_FALSE(PeerUidAllowed(::geteuid() + 1));
  // Both ends of a socket pair belong to this process, so the peer's user is the caller's own.
  int fds[2];
  ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM, 0, fds), 0);
  EXPECT_TRUE(PeerAllowed(fds[0]));
  ::close(fds[0]);
  ::close(fds[1]);
  EXPECT_FALSE(PeerAllowed(-1));
}

TEST_F(LinkSocketTest, FramingRefusesLengthsAboveTheLimitsBeforeReadingTheBody) {
  int fds[2];
  ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM, 0, fds), 0);
  // A frame starts with two 32-bit lengths, target then text, lowest byte first: 260 is 0x104 and
  // is sent as 04 01 00 00. Writing just these eight bytes lets the test announce a body that
  // never comes.
  auto header = [&](uint32_t target, uint32_t text) {
    unsigned char bytes[8];
    for (int i = 0; i < 4; ++i) {
      bytes[i] = static_cast<unsigned char>(target >> (8 * i));
      bytes[4 + i] = static_cast<unsigned char>(text >> (8 * i));
    }
    ASSERT_EQ(::write(fds[1], bytes, 8), 8);
  };
  LinkMessage message;
  header(kLinkMaxTargetBytes + 1, 0);
  // No body was sent, so a reader that waited for one would run into its time-out. The eight
  // header bytes are consumed, and the next header is read from its own start.
  EXPECT_EQ(ReadLinkMessage(fds[0], &message, 1000), LinkRead::kTooLong);
  header(0, kLinkMaxTextBytes + 1);
  EXPECT_EQ(ReadLinkMessage(fds[0], &message, 1000), LinkRead::kTooLong);
  header(0xffffffffu, 0xffffffffu);
  EXPECT_EQ(ReadLinkMessage(fds[0], &message, 1000), LinkRead::kTooLong);

  // At the limits the message goes through whole.
  const LinkMessage big{std::string(kLinkMaxTargetBytes, 'T'), std::string(1000, 'x')};
  // Writing and reading happen one after the other on this thread, so the message has to fit in
  // the socket's buffer. Here the target is at its limit, while the text is kept to 1000 bytes.
  ASSERT_TRUE(WriteLinkMessage(fds[1], big, 1000));
  ASSERT_EQ(ReadLinkMessage(fds[0], &message, 1000), LinkRead::kOk);
  EXPECT_EQ(message.target, big.target);
  EXPECT_EQ(message.text, big.text);
  const LinkMessage empty{"", ""};
  ASSERT_TRUE(WriteLinkMessage(fds[1], empty, 1000));
  ASSERT_EQ(ReadLinkMessage(fds[0], &message, 1000), LinkRead::kOk);
  EXPECT_TRUE(message.target.empty());
  // The writer keeps the same limits as the reader and refuses such a message itself.
  EXPECT_FALSE(WriteLinkMessage(fds[1], LinkMessage{std::string(kLinkMaxTargetBytes + 1, 'T'), ""}, 1000));
  EXPECT_FALSE(WriteLinkMessage(fds[1], LinkMessage{"", std::string(kLinkMaxTextBytes + 1, 'x')}, 1000));

  // A body cut short, then the end.
  header(5, 0);
  // Two of the five announced bytes arrive. The end inside a message is reported as broken; the
  // end where a new message would begin, in the read after that, is an ordinary close.
  ASSERT_EQ(::write(fds[1], "ab", 2), 2);
  ::close(fds[1]);
  EXPECT_EQ(ReadLinkMessage(fds[0], &message, 1000), LinkRead::kBroken);
  EXPECT_EQ(ReadLinkMessage(fds[0], &message, 1000), LinkRead::kClosed);
  ::close(fds[0]);
}

TEST_F(LinkSocketTest, ARequestOverThePublishedSocketReachesTheNotification) {
  KVT_CSharedProcessData shared;
  ASSERT_TRUE(shared.Create());
  // The window is published before any request is served.
  shared.Set3DHwnd(MainWin());
  EXPECT_EQ(PublishedLinkWindow(), MainWin());
  const int fd = PublishedLinkSocket();
  ASSERT_GE(fd, 0);
  const std::string path = LinkSocketPath(LinkSide::k3D);
  EXPECT_EQ(ModeOf(path) & 0777, 0600u);
  EXPECT_EQ(ModeOf(LinkFolder(LinkSide::k3D)) & 0777, 0700u);

  // It replaces the main window alone, so the request text comes through the base class's own
  // RequestText and not from a prepared string as in the recording host.
  struct PlainHost : RequestLinkHost {
    Window* MainWindow() override { return MainWin(); }
  } host;
  RequestLink link(host);
  std::string answer;
  bool sent = false;
  // SendLinkRequest waits for the answer that this thread gives in ServeRequestConnection, so the
  // two cannot share a thread.
  std::thread client([&] {
    sent = SendLinkRequest(path, LinkMessage{"APP_VAMO_3D:3DVIEW", "3DVIEW,REP,/req/a.txt,CANCEL"}, &answer, 20000);
  });
  pollfd p{fd, POLLIN, 0};
  // A listening socket becomes readable when a connection waits, so the serving call below has
  // something to accept.
  ASSERT_EQ(::poll(&p, 1, 20000), 1);
  EXPECT_TRUE(ServeRequestConnection(link));
  // sent and answer are written by the client's thread and may be read only after this join.
  client.join();
  EXPECT_TRUE(sent);
  EXPECT_EQ(answer, "OK");
  EXPECT_TRUE(link.RequestPending());
  EXPECT_EQ(GetPendingReadRequest().file, "/req/a.txt");
  EXPECT_TRUE(GetPendingReadRequest().cancel);
  EXPECT_EQ(shared.GetData(), "3DVIEW,REP,/req/a.txt,CANCEL");

  // A refused request is answered too.
  std::thread refused([&] {
    sent = SendLinkRequest(path, LinkMessage{"APP_VAMO_3D:OTHER", "3DVIEW,NEW,/x"}, &answer, 20000);
  });
  ASSERT_EQ(::poll(&p, 1, 20000), 1);
  // True means that a request was read and answered, not that it was accepted; the refusal is in
  // the answer "NG".
  EXPECT_TRUE(ServeRequestConnection(link));
  refused.join();
  EXPECT_TRUE(sent);
  EXPECT_EQ(answer, "NG");

  // Nothing waits: nothing is served.
  EXPECT_FALSE(ServeRequestConnection(link));
  // A second listener on the same socket is refused while this one runs;
  // its probe is a connection that says nothing, which is not served.
  EXPECT_LT(ListenOnLink(path), 0);
  // The probe's connection is still waiting in the queue and is taken off here.
  ASSERT_EQ(::poll(&p, 1, 20000), 1);
  EXPECT_FALSE(ServeRequestConnection(link));
}

// The windowed program's reader takes a message in pieces as they come.
TEST(LinkMessageReaderTest, TakesTheFrameInPiecesAndRefusesLongLengths) {
  // Builds a frame with lengths chosen apart from the body, so that a test can announce more than
  // it sends.
  auto frame = [](uint32_t targetSize, uint32_t textSize, const std::string& body) {
    std::string bytes(8, '\0');
    for (int i = 0; i < 4; ++i) {
      bytes[i] = static_cast<char>(targetSize >> (8 * i));
      bytes[4 + i] = static_cast<char>(textSize >> (8 * i));
    }
    return bytes + body;
  };
  using State = LinkMessageReader::State;
  const std::string whole = frame(18, 6, "APP_VAMO_3D:3DVIEW3DVIEW") + "after";
  // Byte by byte, and in one piece with bytes after the message.
  LinkMessageReader slow;
  for (size_t i = 0; i < whole.size(); ++i) {
    const State state = slow.Feed(&whole[i], 1);
    // The message is complete at 8 + 18 + 6 = 32 bytes, so byte 31 still gives kMore and byte 32
    // kComplete. The five bytes of "after" do not change the state, nor do they enter the text
    // checked below.
    EXPECT_EQ(state, i + 1 < 8 + 18 + 6 ? State::kMore : State::kComplete) << i;
  }
  LinkMessageReader fast;
  EXPECT_EQ(fast.Feed(whole.data(), whole.size()), State::kComplete);
  for (const LinkMessageReader* reader : {&slow, &fast}) {
    EXPECT_EQ(reader->Message().target, "APP_VAMO_3D:3DVIEW");
    EXPECT_EQ(reader->Message().text, "3DVIEW");
  }
  // An empty message is a message.
  LinkMessageReader empty;
  const std::string none = frame(0, 0, "");
  // Eight header bytes with both lengths zero already make a complete message.
  EXPECT_EQ(empty.Feed(none.data(), none.size()), State::kComplete);
  EXPECT_EQ(empty.Message().target, "");
  // Lengths above the limits are refused from the header alone.
  for (const auto& [target, text] : std::vector<std::pair<uint32_t, uint32_t>>{
           {kLinkMaxTargetBytes + 1, 0}, {0, kLinkMaxTextBytes + 1}, {0xffffffffu, 0xffffffffu}}) {
    LinkMessageReader reader;
    const std::string header = frame(target, text, "");
    EXPECT_EQ(reader.Feed(header.data(), header.size()), State::kTooLong);
    // The refusal is final: further bytes do not bring the reader back to work.
    EXPECT_EQ(reader.Feed("x", 1), State::kTooLong);
  }
  // At the limits the body is read whole.
  LinkMessageReader big;
  const std::string largest = frame(kLinkMaxTargetBytes, kLinkMaxTextBytes,
                                    std::string(kLinkMaxTargetBytes, 'T') + std::string(kLinkMaxTextBytes, 'x'));
  // One byte short of both limits together is still incomplete, so the last byte must be what
  // completes it.
  EXPECT_EQ(big.Feed(largest.data(), largest.size() - 1), State::kMore);
  EXPECT_EQ(big.Feed(&largest.back(), 1), State::kComplete);
  EXPECT_EQ(big.Message().text.size(), kLinkMaxTextBytes);
}

// A second start with a request line hands it to the program that listens,
// exactly as the 2D application's stand-in sends it.
TEST_F(LinkSocketTest, ACommandLineRequestGoesToTheProgramThatListens) {
  const CommandLineRequest request{"APP_VAMO_3D:3DVIEW", "3DVIEW,ADD,/h/vamo.ini"};
  // Nothing listens yet, which is reported differently from a program that listens and says no.
  EXPECT_EQ(HandRequestToRunningProgram(request), HandOverResult::kNoProgram);

  // The socket lies in this folder, so the folder has to exist before the listening starts.
  ASSERT_TRUE(PrepareLinkFolder(LinkFolder(LinkSide::k3D)));
  const int fd = ListenOnLink(LinkSocketPath(LinkSide::k3D));
  ASSERT_GE(fd, 0);
  for (const std::string answer : {"OK", "NG"}) {
    SCOPED_TRACE(answer);
    LinkMessage received;
    // The hand-over may look first with a connection that says nothing:
    // served until a message came.
    std::thread program([&] {
      // A connection without a message makes ServeLinkConnection return false and the loop turns
      // to the next one. Five turns and the time-out of the poll bound the thread, so the join
      // below cannot wait forever.
      for (int i = 0; i < 5; ++i) {
        pollfd p{fd, POLLIN, 0};
        if (::poll(&p, 1, 20000) != 1) return;
        const bool served = ServeLinkConnection(
            fd,
            [&](const LinkMessage& message) {
              received = message;
              return answer;
            },
            20000);
        if (served) return;
      }
    });
    const HandOverResult result = HandRequestToRunningProgram(request);
    program.join();
    EXPECT_EQ(result, answer == "OK" ? HandOverResult::kTaken : HandOverResult::kRefused);
    // Checked for "NG" too: a refused request has still arrived whole.
    EXPECT_EQ(received.target, request.notification);
    EXPECT_EQ(received.text, request.text);
  }
  ::close(fd);
}

TEST_F(LinkSocketTest, TheBasePointRequestGetsThe2DApplicationsAnswer) {
  SocketSharedProcessData link;
  // The 2D application is not there.
  ASSERT_TRUE(link.Create());
  // Without a listener the sending fails at once to the caller, who then has no answer to parse.
  EXPECT_FALSE(link.Send("APP_VAMO_2D:BASEPOINT", "7"));

  const std::string folder = LinkFolder(LinkSide::k2D);
  ASSERT_TRUE(PrepareLinkFolder(folder));
  const std::string path = LinkSocketPath(LinkSide::k2D);
  // A socket left by a 2D application that ended is replaced.
  const int stale = ListenOnLink(path);
  ASSERT_GE(stale, 0);
  ::close(stale);
  EXPECT_FALSE(link.Send("APP_VAMO_2D:BASEPOINT", "7"));
  const int fd = ListenOnLink(path);
  ASSERT_GE(fd, 0);

  LinkMessage received;
  bool served = false;
  std::thread server = ServeOnce(
      fd,
      [&received](const LinkMessage& m) {
        received = m;
        return std::string("BASE:1.5,-2,300");
      },
      &served);
  const bool sent = link.Send("APP_VAMO_2D:BASEPOINT", "7");
  server.join();
  EXPECT_TRUE(served);
  ASSERT_TRUE(sent);
  EXPECT_EQ(received.target, "APP_VAMO_2D:BASEPOINT");
  EXPECT_EQ(received.text, "7");
  // The answer to Send is fetched through GetData. "BASE:1.5,-2,300" is split at the commas after
  // the colon into x 1.5, y -2 and z 300.
  const BasePointAnswer answer = ParseBasePointAnswer(link.GetData());
  EXPECT_EQ(answer.kind, BasePointAnswer::kPoint);
  EXPECT_DOUBLE_EQ(answer.x, 1.5);
  EXPECT_DOUBLE_EQ(answer.y, -2);
  EXPECT_DOUBLE_EQ(answer.z, 300);
  ::close(fd);
  ::unlink(path.c_str());
}

}  // namespace
