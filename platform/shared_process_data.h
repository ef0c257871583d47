#pragma once
// The link between the program and the 2D application. Each side listens on
// a Unix-domain stream socket in a folder of its own under the user's
// runtime folder ($XDG_RUNTIME_DIR; without it a folder of the user's own
// in the temporary folder): the folder is 0700, the socket 0600, and a
// connection from another user is refused (the peer's uid, SO_PEERCRED).
//
// One connection carries one message and its answer. A message is framed:
// two lengths (4 bytes each, little-endian: target, text), then the target
// bytes ("APP_VAMO_3D:3DVIEW", "APP_VAMO_2D:BASEPOINT", ...), then the text
// bytes (the request or the answer). Lengths above the limits below are
// refused before anything of the body is read.
//
// KVT_CSharedProcessData keeps the shape callers know: Create, Set3DHwnd,
// Send2DApp, GetData. The data it reads is one text for the process: the
// request text last received from the 2D application, or the answer to the
// last Send2DApp, whichever came last (the one shared area of the link).
//
// UI thread only (the program's side); the socket functions themselves keep
// no state and may run anywhere.
#include <sys/types.h>

#include <cstddef>
#include <functional>
#include <string>

class Window;

// A notification's target counts at most 260 bytes with its end zero.
constexpr size_t kLinkMaxTargetBytes = 260;
// Request and answer texts: a path with a little around it.
constexpr size_t kLinkMaxTextBytes = 32 * 1024;
// How long Send2DApp waits for the 2D application's answer.
constexpr int kLinkAnswerTimeoutMs = 10000;

struct LinkMessage {
  std::string target;
  std::string text;
};

enum class LinkSide { k3D, k2D };

// The side's own folder: "<runtime>/vamo3d-link" or "<runtime>/vamo2d-link",
// without $XDG_RUNTIME_DIR "<tmp>/vamo3d-link-<uid>" (the same for 2D).
std::string LinkFolder(LinkSide side);
// The side's socket in its folder ("link.sock").
std::string LinkSocketPath(LinkSide side);
// Makes the folder with mode 0700, or accepts the one there when it is a
// real folder (no link) of this user that no one else may enter.
bool PrepareLinkFolder(const std::string& folder);

// Whether a peer running as `peerUid` may talk to us: only our own user.
bool PeerUidAllowed(uid_t peerUid);
// The same for the peer of a connected socket (its SO_PEERCRED uid).
bool PeerAllowed(int fd);

enum class LinkRead { kOk, kClosed, kTooLong, kBroken, kTimeout };
// Writes one framed message; false when a length is above its limit or the
// socket fails or stalls for timeoutMs.
bool WriteLinkMessage(int fd, const LinkMessage& message, int timeoutMs);
// Reads one framed message; kTooLong when a length is above its limit
// (nothing of the body is read then), kClosed when the peer closed before
// the first byte, kBroken on a short or failing read.
LinkRead ReadLinkMessage(int fd, LinkMessage* message, int timeoutMs);

// Listens on the socket path (mode 0600; its folder must have been
// prepared). A socket left by a program that ended is replaced; one that
// answers is not (-1). -1 on failure, else the listening descriptor
// (non-blocking, close-on-exec).
int ListenOnLink(const std::string& path);
// Connects to the socket path; -1 when nothing listens there or the
// listener runs as another user.
int ConnectToLink(const std::string& path);

// Serves one waiting connection of the listening socket: checks the peer,
// reads its message, answers with the handler's text. False when no
// connection waited or the exchange failed.
using LinkHandler = std::function<std::string(const LinkMessage&)>;
bool ServeLinkConnection(int listenFd, const LinkHandler& handler, int timeoutMs);

// Sends a message to the side listening on the path and waits for its
// answer text. False when that side is not there, refused or did not answer
// in time.
bool SendLinkRequest(const std::string& path, const LinkMessage& request, std::string* answer, int timeoutMs);

class KVT_CSharedProcessData {
 public:
  // Makes sure the program's side of the link can exist (its folder);
  // false when it cannot be made safely.
  bool Create();
  // Publishes the window that the 2D application's requests are for and
  // opens the program's listening socket (once for the process).
  void Set3DHwnd(Window* window);
  // Sends a request to the 2D application and waits for its answer, which
  // GetData then reads. False when the 2D application is not there or did
  // not answer.
  bool Send2DApp(const char* target, const char* text);
  // The shared text (see above).
  std::string GetData() const;

 private:
  bool m_created = false;
};

// The window published with Set3DHwnd (null before), the listening socket
// (-1 when none).
Window* PublishedLinkWindow();
int PublishedLinkSocket();
// Sets the shared text: what the 2D application left with its request.
void SetSharedProcessText(const std::string& text);
// Closes the listening socket, forgets the window and the text.
void ResetSharedProcessData();
