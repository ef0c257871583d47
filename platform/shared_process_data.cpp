/*
 * Exchanges framed messages over Unix-domain stream sockets, one request and one answer per
 * connection. The serving side goes from ListenOnLink to ServeLinkConnection, which reads a
 * request, calls the handler and writes its text back; the asking side does the mirror image in
 * SendLinkRequest. KVT_CSharedProcessData puts process-wide state on top: one window, one
 * listening socket and one text, shared by all its objects. Create must succeed on an object
 * before its Set3DHwnd opens the socket.
 */
#include "platform/shared_process_data.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace {

std::string g_sharedText;
Window* g_window = nullptr;
int g_listenFd = -1;
// Kept so that ResetSharedProcessData removes the very name that was bound, even if the
// environment has changed since.
std::string g_listenPath;

// A relative path in either variable is ignored. The uid is added only in the temporary folder,
// which users share: uid 1000 without either variable gives "/tmp/vamo2d-link-1000" for the 2D
// side.
std::string RuntimeBase(LinkSide side) {
  const char* name = side == LinkSide::k3D ? "vamo3d-link" : "vamo2d-link";
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  if (runtime && runtime[0] == '/') {
    std::string base = runtime;
    if (base.back() != '/') base += '/';
    return base + name;
  }
  const char* tmp = std::getenv("TMPDIR");
  std::string base = (tmp && tmp[0] == '/') ? tmp : "/tmp";
  if (base.back() != '/') base += '/';
  return base + name + "-" + std::to_string(static_cast<unsigned long>(::geteuid()));
}

bool FillAddress(const std::string& path, sockaddr_un* address) {
  std::memset(address, 0, sizeof *address);
  address->sun_family = AF_UNIX;
  // The >= leaves room for the end zero, which the memset has already put there. A longer path is
  // refused, since a cut one would name a different socket.
  if (path.empty() || path.size() >= sizeof address->sun_path) return false;
  std::memcpy(address->sun_path, path.data(), path.size());
  return true;
}

using SteadyClock = std::chrono::steady_clock;

// Waits until the descriptor is ready for `events` or the deadline passes.
bool WaitFor(int fd, short events, SteadyClock::time_point deadline) {
  for (;;) {
    // Worked out anew on each round, so a signal that interrupts poll doesn't lengthen the wait.
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - SteadyClock::now()).count();
    if (left < 0) return false;
    pollfd p{fd, events, 0};
    const int r = ::poll(&p, 1, static_cast<int>(left));
    // An error or hang-up also counts as ready; the caller's next recv or send then reports it.
    if (r > 0) return true;
    if (r == 0) return false;
    if (errno != EINTR) return false;
  }
}

// Reads exactly `size` bytes. 1 done, 0 closed before the first byte, -1
// failed, short or late.
int ReadExactly(int fd, char* buffer, size_t size, SteadyClock::time_point deadline) {
  size_t got = 0;
  while (got < size) {
    // The sockets themselves are blocking; MSG_DONTWAIT makes each call return at once, so that
    // only WaitFor waits and the deadline holds.
    const ssize_t n = ::recv(fd, buffer + got, size - got, MSG_DONTWAIT);
    if (n > 0) {
      got += static_cast<size_t>(n);
      continue;
    }
    if (n == 0) return got == 0 ? 0 : -1;
    if (errno == EINTR) continue;
    if (errno != EAGAIN && errno != EWOULDBLOCK) return -1;
    if (!WaitFor(fd, POLLIN, deadline)) return -1;
  }
  return 1;
}

bool WriteAll(int fd, const char* data, size_t size, SteadyClock::time_point deadline) {
  size_t done = 0;
  while (done < size) {
    // MSG_NOSIGNAL turns a write to a closed peer into an EPIPE error; without it SIGPIPE would
    // end the process by default.
    const ssize_t n = ::send(fd, data + done, size - done, MSG_DONTWAIT | MSG_NOSIGNAL);
    if (n > 0) {
      done += static_cast<size_t>(n);
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK) return false;
    if (!WaitFor(fd, POLLOUT, deadline)) return false;
  }
  return true;
}

// Lowest byte first, whatever the machine's own order: 260 (0x104) becomes 04 01 00 00.
void PutLength(char* out, uint32_t value) {
  for (int i = 0; i < 4; ++i) out[i] = static_cast<char>((value >> (8 * i)) & 0xff);
}

uint32_t GetLength(const char* in) {
  uint32_t value = 0;
  // The step through unsigned char matters: a byte of 0x80 or more in a signed char would be
  // sign-extended and set all the higher bits.
  for (int i = 0; i < 4; ++i) value |= static_cast<uint32_t>(static_cast<unsigned char>(in[i])) << (8 * i);
  return value;
}

int NewSocket() { return ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0); }

}  // namespace

std::string LinkFolder(LinkSide side) { return RuntimeBase(side); }

std::string LinkSocketPath(LinkSide side) { return LinkFolder(side) + "/link.sock"; }

bool PrepareLinkFolder(const std::string& folder) {
  if (folder.empty()) return false;
  if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) return false;
  struct stat st;
  // lstat looks at the name itself, so a symbolic link shows up as a link and fails the S_ISDIR
  // test below, even when it leads to a folder.
  if (::lstat(folder.c_str(), &st) != 0) return false;
  // A link, someone else's folder or one others may enter is not ours to use.
  if (!S_ISDIR(st.st_mode) || st.st_uid != ::geteuid()) return false;
  // Any group or other bit refuses the folder: 0750 & 077 leaves 050, while 0700 leaves 0.
  return (st.st_mode & 077) == 0;
}

bool PeerUidAllowed(uid_t peerUid) { return peerUid == ::geteuid(); }

bool PeerAllowed(int fd) {
  ucred cred{};
  socklen_t size = sizeof cred;
  if (::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &cred, &size) != 0 || size != sizeof cred) return false;
  return PeerUidAllowed(cred.uid);
}

bool WriteLinkMessage(int fd, const LinkMessage& message, int timeoutMs) {
  if (message.target.size() > kLinkMaxTargetBytes || message.text.size() > kLinkMaxTextBytes) return false;
  std::string frame(8, '\0');
  PutLength(frame.data(), static_cast<uint32_t>(message.target.size()));
  PutLength(frame.data() + 4, static_cast<uint32_t>(message.text.size()));
  frame += message.target;
  frame += message.text;
  return WriteAll(fd, frame.data(), frame.size(), SteadyClock::now() + std::chrono::milliseconds(timeoutMs));
}

LinkRead ReadLinkMessage(int fd, LinkMessage* message, int timeoutMs) {
  // One deadline covers header and body together, so a peer that sends byte by byte can't stretch
  // the read.
  const auto deadline = SteadyClock::now() + std::chrono::milliseconds(timeoutMs);
  char header[8];
  const int r = ReadExactly(fd, header, sizeof header, deadline);
  if (r == 0) return LinkRead::kClosed;
  if (r < 0) return LinkRead::kBroken;
  const uint32_t targetSize = GetLength(header);
  const uint32_t textSize = GetLength(header + 4);
  if (targetSize > kLinkMaxTargetBytes || textSize > kLinkMaxTextBytes) return LinkRead::kTooLong;
  std::string target(targetSize, '\0');
  std::string text(textSize, '\0');
  // A peer that closes right after the header makes ReadExactly return 0, which is a broken
  // message here, not kClosed. The caller's message is filled only once both parts are complete.
  if (targetSize && ReadExactly(fd, target.data(), targetSize, deadline) != 1) return LinkRead::kBroken;
  if (textSize && ReadExactly(fd, text.data(), textSize, deadline) != 1) return LinkRead::kBroken;
  message->target = std::move(target);
  message->text = std::move(text);
  return LinkRead::kOk;
}

int ConnectToLink(const std::string& path) {
  sockaddr_un address;
  if (!FillAddress(path, &address)) return -1;
  const int fd = NewSocket();
  if (fd < 0) return -1;
  int r;
  do {
    r = ::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address);
  } while (r != 0 && errno == EINTR);
  if (r != 0 || !PeerAllowed(fd)) {
    ::close(fd);
    return -1;
  }
  return fd;
}

int ListenOnLink(const std::string& path) {
  sockaddr_un address;
  if (!FillAddress(path, &address)) return -1;
  struct stat st;
  if (::lstat(path.c_str(), &st) == 0) {
    // Anything but a socket under this name is left alone and makes the call fail.
    if (!S_ISSOCK(st.st_mode)) return -1;
    // A trial connection tells a live listener from a leftover name. It sends nothing, so a
    // listener that serves it reads kClosed.
    const int other = ConnectToLink(path);
    if (other >= 0) {  // someone listens there already
      ::close(other);
      return -1;
    }
    ::unlink(path.c_str());
  }
  const int fd = NewSocket();
  if (fd < 0) return -1;
  // bind creates the name, so a leftover had to be unlinked first. O_NONBLOCK lets
  // ServeLinkConnection return at once when no connection waits.
  if (::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 ||
      ::chmod(path.c_str(), 0600) != 0 || ::listen(fd, 8) != 0 ||
      ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK) != 0) {
    ::close(fd);
    return -1;
  }
  return fd;
}

bool ServeLinkConnection(int listenFd, const LinkHandler& handler, int timeoutMs) {
  int fd;
  do {
    fd = ::accept4(listenFd, nullptr, nullptr, SOCK_CLOEXEC);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) return false;
  bool ok = false;
  if (PeerAllowed(fd)) {
    LinkMessage request;
    if (ReadLinkMessage(fd, &request, timeoutMs) == LinkRead::kOk) {
      // The answer carries the request's target back. The handler runs between the two timeouts,
      // so its own time isn't limited.
      LinkMessage answer{request.target, handler(request)};
      ok = WriteLinkMessage(fd, answer, timeoutMs);
    }
  }
  ::close(fd);
  return ok;
}

// Writing and reading each get the full timeoutMs, so the two together can take twice that. On
// failure *answer stays as it was; a null answer just drops the text.
bool SendLinkRequest(const std::string& path, const LinkMessage& request, std::string* answer, int timeoutMs) {
  const int fd = ConnectToLink(path);
  if (fd < 0) return false;
  LinkMessage reply;
  const bool ok = WriteLinkMessage(fd, request, timeoutMs) && ReadLinkMessage(fd, &reply, timeoutMs) == LinkRead::kOk;
  ::close(fd);
  if (ok && answer) *answer = std::move(reply.text);
  return ok;
}

bool KVT_CSharedProcessData::Create() {
  m_created = PrepareLinkFolder(LinkFolder(LinkSide::k3D));
  return m_created;
}

void KVT_CSharedProcessData::Set3DHwnd(Window* window) {
  g_window = window;
  // The window is replaced on every call, but the socket is opened only once. A failed
  // ListenOnLink leaves -1, so a later call tries again.
  if (!m_created || g_listenFd >= 0) return;
  g_listenPath = LinkSocketPath(LinkSide::k3D);
  g_listenFd = ListenOnLink(g_listenPath);
}

bool KVT_CSharedProcessData::Send2DApp(const char* target, const char* text) {
  if (!target || !text) return false;
  std::string answer;
  // On failure the shared text keeps its former value, so GetData may still return an older text.
  if (!SendLinkRequest(LinkSocketPath(LinkSide::k2D), LinkMessage{target, text}, &answer, kLinkAnswerTimeoutMs)) {
    return false;
  }
  g_sharedText = std::move(answer);
  return true;
}

std::string KVT_CSharedProcessData::GetData() const { return g_sharedText; }

Window* PublishedLinkWindow() { return g_window; }

int PublishedLinkSocket() { return g_listenFd; }

void SetSharedProcessText(const std::string& text) { g_sharedText = text; }

// Unlinks only while a socket is held: after a failed ListenOnLink the path is set, but the name
// may belong to another running program.
void ResetSharedProcessData() {
  if (g_listenFd >= 0) {
    ::close(g_listenFd);
    ::unlink(g_listenPath.c_str());
  }
  g_listenFd = -1;
  g_listenPath.clear();
  g_window = nullptr;
  g_sharedText.clear();
}
