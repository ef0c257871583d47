/*
 * Takes requests of the 2D application from a socket or a command line and turns them into work on
 * drawing windows. A message of the link first becomes the shared text; OnCopyData then checks the
 * notification and reads that text back through the host. Read requests are only recorded and
 * marked as waiting, and HandlePendingRequest later finds the open drawing or asks for a new one.
 * The command-line functions check a request by the same prefixes and send it over the same link.
 */
#include "app/request_link.h"

#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "convert/read_request.h"
#include "convert/startup_info.h"
#include "platform/messages.h"
#include "platform/mode.h"
#include "platform/text.h"
#include "platform/window_messages.h"

namespace {
constexpr const char kOwnTarget[] = "APP_VAMO_3D";
constexpr const char kOwnCommand[] = "3DVIEW";
constexpr const char kCancel[] = ",CANCEL";
constexpr const char kFigInfo[] = "3DVIEW,FIGINFO,";
constexpr uint64_t kNewDrawingCommand = 57600;

bool StartsWith(const std::string& text, const char* prefix) {
  return text.compare(0, std::strlen(prefix), prefix) == 0;
}

// The request text without its cancel mark; a ",CANCEL" at the very start
// is part of the text, not a mark.
std::string WithoutCancel(std::string text, bool* cancel) {
  // Only the first mark counts and only it is removed: "3DVIEW,NEW,/a,CANCEL" gives
  // "3DVIEW,NEW,/a" with cancel set. When the first one stands at position 0, later ones stay in
  // the text too.
  const size_t cancelAt = text.find(kCancel);
  *cancel = cancelAt != std::string::npos && cancelAt > 0;
  if (*cancel) text.erase(cancelAt, std::strlen(kCancel));
  return text;
}

const struct {
  const char* prefix;
  int mode;
} kModes[] = {{"3DVIEW,NEW,", kReadModeNew}, {"3DVIEW,ADD,", kReadModeAdd}, {"3DVIEW,REP,", kReadModeRep}};
}  // namespace

std::string RequestLinkHost::RequestText() { return KVT_CSharedProcessData().GetData(); }

bool RequestLinkHost::EchoRequests() { return IsDebugMode() != 0; }

void RequestLinkHost::PostMessage(Window* window, uint32_t message, uint64_t wParam, int64_t lParam) {
  PostWindowMessage(window, message, wParam, lParam);
}

bool RequestLinkHost::ReadStartupInfo(StartupInfo* info, const std::string& path) {
  return ReadStartupInfoFile(info, path);
}

bool RequestLink::OnCopyData(const void* data, size_t length) {
  if (!data || length == 0 || length > kMaxNotificationBytes) return false;
  const char* bytes = static_cast<const char*>(data);
  // strnlen stops at the end zero but does not read past length, so data without an end zero is
  // taken as well.
  const std::string notification(bytes, ::strnlen(bytes, length));
  const size_t colon = notification.find(':');
  if (colon == std::string::npos || notification.compare(0, colon, kOwnTarget) != 0 ||
      notification.compare(colon + 1, std::string::npos, kOwnCommand) != 0) {
    return false;
  }

  std::string text = m_host.RequestText();
  if (m_host.EchoRequests()) {
    MBarAddText("%s", JpEn("\r\n――――――――――――――――\r\n", "\r\n--------------------------------\r\n"));
    MBarAddText("%s", "<OnCopyData>\r\n");
    MBarAddText("Vamo>>%s\r\n", text.c_str());
  }

  bool cancel = false;
  text = WithoutCancel(std::move(text), &cancel);
  PendingReadRequest& request = GetPendingReadRequest();
  request.cancel = cancel;

  for (const auto& entry : kModes) {
    if (!StartsWith(text, entry.prefix)) continue;
    // The file is what follows the prefix. One flag serves all requests, so two that arrive before
    // an idle pass lead to one handling.
    SetPendingReadRequest(text.substr(std::strlen(entry.prefix)), entry.mode, cancel);
    m_pending = true;
    // Wakes the message loop so that the idle pass runs.
    m_host.PostMessage(m_host.MainWindow(), kWmNull, 0, 0);
    return true;
  }

  if (StartsWith(text, kFigInfo)) {
    const bool stored = m_host.SetActiveViewFigureInfo(text.substr(std::strlen(kFigInfo)));
    // With an active child frame the answer is true whether or not the text was stored; without
    // one it tells whether it was.
    Window* frame = m_host.ActiveChildFrame();
    if (frame) {
      m_host.PostMessage(frame, kWmCommand, kCmdFigureInfo, 0);
      return true;
    }
    return stored;
  }
  return false;
}

void RequestLink::HandlePendingRequest() {
  if (!m_pending) return;
  // Cleared first, so that the early return below leaves nothing waiting either.
  m_pending = false;
  PendingReadRequest& request = GetPendingReadRequest();
  StartupInfo info;
  InitStartupInfo(&info);
  bool handled = false;
  if (request.mode != kReadModeNew) {
    if (!m_host.ReadStartupInfo(&info, request.file)) {
      // The request vanishes: no window, no message.
      DestroyStartupInfo(&info);
      return;
    }
    const std::vector<RequestDocument> documents = m_host.Documents();
    int skipTemplate = -1;
    for (size_t i = 0; i < documents.size() && !handled; ++i) {
      const RequestDocument& doc = documents[i];
      // Documents of one template stand together, so remembering one index is enough. With
      // templates 0, 0, 1 and a match on the first without views, the second is passed over and
      // the third is still examined.
      if (doc.templateIndex == skipTemplate) continue;
      if (doc.path != info.zumenFilePath || doc.name != info.zumenFileName) continue;
      // ADD is content with the path and name; REP also wants the same drawing number and title.
      if (request.mode == kReadModeRep && (doc.number != info.zumenId || doc.title != request.partMoveDrawing)) {
        continue;
      }
      // The first match ends the search of its template.
      skipTemplate = doc.templateIndex;
      if (!doc.hasViews) continue;
      Window* view = m_host.ActivateDocument(i);
      m_host.QueueCommand(view, kCmdReadDrawing);
      handled = true;
    }
  }
  // An ADD or REP that found no drawing with views goes on as NEW. As request is a reference, the
  // process-wide mode changes too.
  if (!handled) {
    request.mode = kReadModeNew;
    m_host.PrepareNewDocument();
    m_host.PostMessage(m_host.MainWindow(), kWmCommand, kNewDrawingCommand, 0);
  }
  DestroyStartupInfo(&info);
}

std::optional<std::string> CommandLineNotification(const std::string& commandLine) {
  // In "vamo3d /APP_VAMO_3D:3DVIEW" the slash is at 7, and the colon is at 11 of the rest. The
  // command after the colon is not checked here.
  const size_t slash = commandLine.find('/');
  if (slash == std::string::npos || slash == 0) return std::nullopt;
  const std::string rest = commandLine.substr(slash + 1);
  const size_t colon = rest.find(':');
  if (colon == std::string::npos || colon == 0 || rest.compare(0, colon, kOwnTarget) != 0) {
    return std::nullopt;
  }
  return rest;
}

bool IsCommandLineRequest(const std::vector<std::string>& args) { return !args.empty() && StartsWith(args[0], "/"); }

bool ParseCommandLineRequest(const std::vector<std::string>& args, CommandLineRequest* request, std::string* error) {
  if (args.size() != 2) {
    *error = "expects the notification and one request text";
    return false;
  }
  // The command line as the 2D application starts the program: its name,
  // then the notification.
  const std::optional<std::string> notification = CommandLineNotification("vamo3d " + args[0]);
  const std::string own = std::string(kOwnTarget) + ":" + kOwnCommand;
  if (!notification || *notification != own) {
    *error = "the notification must be /" + own + ", not \"" + args[0] + "\"";
    return false;
  }
  const std::string& text = args[1];
  if (text.size() > kLinkMaxTextBytes) {
    *error = "the request text is too long";
    return false;
  }
  bool cancel = false;
  const std::string plain = WithoutCancel(text, &cancel);
  bool known = StartsWith(plain, kFigInfo);
  for (const auto& entry : kModes) {
    if (!StartsWith(plain, entry.prefix)) continue;
    // The running program's working folder is not this one: a relative
    // path would name another file there.
    if (!StartsWith(plain.substr(std::strlen(entry.prefix)), "/")) {
      *error = "the start-up file must be an absolute path, not \"" + plain.substr(std::strlen(entry.prefix)) + "\"";
      return false;
    }
    known = true;
  }
  if (!known) {
    *error =
        "the request text must start with 3DVIEW,NEW, 3DVIEW,ADD, 3DVIEW,REP, or 3DVIEW,FIGINFO, not \"" + text + "\"";
    return false;
  }
  // The request is filled only after the checks have passed. Its text keeps the cancel mark, since
  // the receiver's OnCopyData takes it out itself.
  request->notification = *notification;
  request->text = text;
  return true;
}

HandOverResult HandRequestToRunningProgram(const CommandLineRequest& request) {
  const std::string path = LinkSocketPath(LinkSide::k3D);
  // A separate first connection tells "nobody listens" from a request that failed on the way, for
  // which SendLinkRequest only answers false.
  const int probe = ConnectToLink(path);
  if (probe < 0) return HandOverResult::kNoProgram;
  // Only a look: the program drops a peer that says nothing.
  ::close(probe);
  std::string answer;
  if (!SendLinkRequest(path, LinkMessage{request.notification, request.text}, &answer, kLinkAnswerTimeoutMs)) {
    return HandOverResult::kFailed;
  }
  return answer == "OK" ? HandOverResult::kTaken : HandOverResult::kRefused;
}

std::string AnswerLinkRequest(RequestLink& link, const LinkMessage& message) {
  // The text must be in place before OnCopyData, whose host by default reads it from there. The 1
  // added below counts the end zero, so a target of 259 bytes is the longest that passes the size
  // check.
  SetSharedProcessText(message.text);
  return link.OnCopyData(message.target.c_str(), message.target.size() + 1) ? "OK" : "NG";
}

bool ServeRequestConnection(RequestLink& link, int timeoutMs) {
  const int fd = PublishedLinkSocket();
  if (fd < 0) return false;
  return ServeLinkConnection(
      fd, [&link](const LinkMessage& message) { return AnswerLinkRequest(link, message); }, timeoutMs);
}

int AcceptLinkConnection(int listenFd) {
  int fd;
  do {
    // A signal can interrupt the call before a connection is taken, so it is tried again. The
    // descriptor returned is the caller's to close.
    fd = ::accept4(listenFd, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) return -1;
  if (!PeerAllowed(fd)) {
    ::close(fd);
    return -1;
  }
  return fd;
}

LinkMessageReader::State LinkMessageReader::Feed(const char* data, size_t size) {
  // Once complete or too long, the reader stays so; a further message needs a new reader.
  if (m_state != State::kMore) return m_state;
  constexpr size_t kHeader = 8;
  // Never more than the header and the largest body are kept.
  const size_t room = kHeader + kLinkMaxTargetBytes + kLinkMaxTextBytes - m_bytes.size();
  // The room is that of the largest whole frame, so a message within the limits fits and the
  // subtraction above cannot go below zero.
  m_bytes.append(data, std::min(size, room));
  if (m_bytes.size() < kHeader) return m_state;
  auto length = [this](size_t at) {
    uint32_t value = 0;
    // Lengths are four bytes, lowest first: 12 00 00 00 in hex is 18, the size of
    // "APP_VAMO_3D:3DVIEW". The cast to unsigned char keeps bytes from 80 hex up from being
    // sign-extended.
    for (int i = 0; i < 4; ++i) value |= static_cast<uint32_t>(static_cast<unsigned char>(m_bytes[at + i])) << (8 * i);
    return value;
  };
  const uint32_t targetSize = length(0);
  const uint32_t textSize = length(4);
  if (targetSize > kLinkMaxTargetBytes || textSize > kLinkMaxTextBytes) {
    m_state = State::kTooLong;
    return m_state;
  }
  if (m_bytes.size() < kHeader + targetSize + textSize) return m_state;
  m_message.target = m_bytes.substr(kHeader, targetSize);
  m_message.text = m_bytes.substr(kHeader + targetSize, textSize);
  m_bytes.clear();
  m_state = State::kComplete;
  return m_state;
}

bool SocketSharedProcessData::Create() { return m_link.Create(); }

bool SocketSharedProcessData::Send(const std::string& request, const std::string& data) {
  return m_link.Send2DApp(request.c_str(), data.c_str());
}

std::string SocketSharedProcessData::GetData() { return m_link.GetData(); }
