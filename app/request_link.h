#pragma once
// Requests of the 2D application: the notification the main frame accepts
// (OnCopyData: target "APP_VAMO_3D:3DVIEW", the request text read from the
// shared process data), the pending request it records in the process-wide
// read request (convert/read_request.h), and the idle pass that turns a
// pending request into an activated or a new drawing window. The same
// notification comes from the command line of a second start.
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
  virtual bool SetActiveViewFigureInfo(const std::string& text) {
    (void)text;
    return false;
  }
  // The active child frame, null when none.
  virtual Window* ActiveChildFrame() { return nullptr; }

  // Reads the start-up information file (default: ReadStartupInfoFile).
  virtual bool ReadStartupInfo(StartupInfo* info, const std::string& path);
  // The open drawings in template order.
  virtual std::vector<RequestDocument> Documents() { return {}; }
  // Updates every view of the document (index into Documents()), restores
  // the child frame of its last view when minimised and activates it;
  // answers the last view's window.
  virtual Window* ActivateDocument(size_t index) {
    (void)index;
    return nullptr;
  }
  // Queues a command for a window to the next idle step of the main frame.
  virtual void QueueCommand(Window* window, uint64_t commandId) { (void)window, (void)commandId; }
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

// Serves one connection waiting on the program's listening socket: the
// request text becomes the shared text and the target goes to OnCopyData;
// the 2D application is answered "OK" or "NG". A peer that does not finish
// its message within timeoutMs is dropped.
bool ServeRequestConnection(RequestLink& link, int timeoutMs = kLinkAnswerTimeoutMs);

// The base-point link of the child frames over the real link.
class SocketSharedProcessData : public SharedProcessData {
 public:
  bool Create() override;
  bool Send(const std::string& request, const std::string& data) override;
  std::string GetData() override;

 private:
  KVT_CSharedProcessData m_link;
};
