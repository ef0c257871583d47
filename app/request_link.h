#pragma once
// Requests of the 2D application: the notification the main frame accepts
// (OnCopyData: target "APP_VAMO_3D:3DVIEW", the request text read from the
// shared process data), the pending request it records in the process-wide
// read request (convert/read_request.h), and the idle pass that turns a
// pending request into an activated or a new drawing window. The same
// notification, with its request text, comes on the command line of a
// start of the program (CommandLineRequest), which hands it to a program
// that runs already or takes it itself.
//
// Request texts: "3DVIEW,NEW,<file>", "3DVIEW,ADD,<file>",
// "3DVIEW,REP,<file>" (<file>: the start-up information file) and
// "3DVIEW,FIGINFO,<text>"; ",CANCEL" anywhere after the first character is
// taken out and marks the request cancelled.
//
// Everything that needs documents or windows goes through RequestLinkHost;
// its defaults are a program without windows. UI thread only.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "app/child_frame.h"
#include "platform/shared_process_data.h"

class Window;
struct StartupInfo;

constexpr uint32_t kWmNull = 0x0000;
constexpr uint64_t kCmdReadDrawing = 31534;
constexpr uint64_t kCmdFigureInfo = 32402;
// The largest notification (with its end zero).
constexpr size_t kMaxNotificationBytes = 260;

// What the idle pass needs to know of one open drawing.
struct RequestDocument {
  int templateIndex = 0;  // documents of one template are listed together, in order
  std::string title;
  int32_t number = 0;  // the drawing number of the request that made it
  std::string path;    // the drawing path of that request
  std::string name;    // the drawing name of that request
  bool hasViews = false;
};

class RequestLinkHost {
 public:
  virtual ~RequestLinkHost() = default;
  // The request text left by the 2D application (default: the shared text).
  virtual std::string RequestText();
  // Whether request texts are echoed on the message bar (default: debug mode).
  virtual bool EchoRequests();
  // Posts a message (default: platform/window_messages.h).
  virtual void PostMessage(Window* window, uint32_t message, uint64_t wParam, int64_t lParam);
  // The main frame's window (the wake-up and the new-drawing command go to it).
  virtual Window* MainWindow() { return nullptr; }

  // Figure information: stores the text in the drawing of the active 2D
  // view; false when no 2D view is active.
  virtual bool SetActiveViewFigureInfo([[maybe_unused]] const std::string& text) { return false; }
  // The active child frame, null when none.
  virtual Window* ActiveChildFrame() { return nullptr; }

  // Reads the start-up information file (default: ReadStartupInfoFile).
  virtual bool ReadStartupInfo(StartupInfo* info, const std::string& path);
  // The open drawings in template order.
  virtual std::vector<RequestDocument> Documents() { return {}; }
  // Updates every view of the document (index into Documents()), restores
  // the child frame of its last view when minimised and activates it;
  // answers the last view's window.
  virtual Window* ActivateDocument([[maybe_unused]] size_t index) { return nullptr; }
  // Queues a command for a window to the next idle step of the main frame.
  virtual void QueueCommand([[maybe_unused]] Window* window, [[maybe_unused]] uint64_t commandId) {}
  // Before a new drawing window: hides the main window (the read shows it
  // again) and shows the top child frame maximised, when there is one.
  virtual void PrepareNewDocument() {}
};

class RequestLink {
 public:
  explicit RequestLink(RequestLinkHost& host) : m_host(host) {}
  // A notification: data of `length` bytes (its end zero counted). True when
  // the request was accepted.
  bool OnCopyData(const void* data, size_t length);
  // Whether a NEW, ADD or REP request waits for the idle pass.
  bool RequestPending() const { return m_pending; }
  // The idle pass's part: handles the waiting request, if any.
  void HandlePendingRequest();

 private:
  RequestLinkHost& m_host;
  bool m_pending = false;
};

// The notification a command line carries: the text after its first "/"
// (at a position above 0) when that starts with "APP_VAMO_3D:"; nothing
// otherwise.
std::optional<std::string> CommandLineNotification(const std::string& commandLine);

// A request on the command line. The 2D application leaves nothing in
// shared memory before this program runs, so the request text comes on the
// command line too: `vamo3d /APP_VAMO_3D:3DVIEW "3DVIEW,NEW,<file>"`.
struct CommandLineRequest {
  std::string notification;  // what follows the "/" ("APP_VAMO_3D:3DVIEW")
  std::string text;          // the request text
};
// Whether the arguments after the program name are a request line (the
// first starts with "/").
bool IsCommandLineRequest(const std::vector<std::string>& args);
// Checks a request line: exactly the notification and the request text;
// the notification is found with CommandLineNotification in the command
// line "<program> <first argument>" and must be one the program accepts;
// the text must be NEW, ADD or REP with an absolute start-up file path, or
// FIGINFO (",CANCEL" allowed as in a notification). False with *error
// saying what is wrong.
bool ParseCommandLineRequest(const std::vector<std::string>& args, CommandLineRequest* request, std::string* error);

enum class HandOverResult {
  kNoProgram,  // no start of the program listens for this user
  kTaken,      // the running program accepted the request
  kRefused,    // it answered that it does not take it
  kFailed,     // it listens but did not answer in time
};
// Hands the request to the start of the program that listens already, as
// the 2D application does.
HandOverResult HandRequestToRunningProgram(const CommandLineRequest& request);

// The program's answer to one message of the link: the request text
// becomes the shared text and the target goes to OnCopyData; "OK" when
// the request was accepted, else "NG".
std::string AnswerLinkRequest(RequestLink& link, const LinkMessage& message);

// Serves one connection waiting on the program's listening socket: reads
// the message, answers it (AnswerLinkRequest). A peer that does not finish
// its message within timeoutMs is dropped. This waits for the peer; the
// windowed program reads its connections with LinkMessageReader instead.
bool ServeRequestConnection(RequestLink& link, int timeoutMs = kLinkAnswerTimeoutMs);

// Accepts a connection waiting on the listening socket, non-blocking and
// close-on-exec; -1 when none waited, or when the peer is another user's
// (its connection is closed then).
int AcceptLinkConnection(int listenFd);

// One message of the link taken in as its bytes arrive, so that a peer that
// is slow or says nothing never holds the reader: the frame of
// platform/shared_process_data.h (two lengths, target, text). Bytes after
// the message are ignored.
class LinkMessageReader {
 public:
  enum class State {
    kMore,      // the message is not whole yet
    kComplete,  // Message() holds it
    kTooLong,   // a length is above its limit (refused before its body)
  };
  State Feed(const char* data, size_t size);
  State GetState() const { return m_state; }
  const LinkMessage& Message() const { return m_message; }

 private:
  std::string m_bytes;
  State m_state = State::kMore;
  LinkMessage m_message;
};

// The base-point link of the child frames over the real link.
class SocketSharedProcessData : public SharedProcessData {
 public:
  bool Create() override;
  bool Send(const std::string& request, const std::string& data) override;
  std::string GetData() override;

 private:
  KVT_CSharedProcessData m_link;
};
