// A framed message of the link to the 2D application, as the peer's bytes
// arrive on the socket, read by ReadLinkMessage: any bytes end in one of its
// answers, and a message it takes holds no more than the limits allow.
#include <sys/socket.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>

#include "platform/shared_process_data.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // Whole inputs fit into the socket's buffer: the peer's side is written
  // and closed before the read starts.
  if (size > 64 * 1024) return 0;
  int fds[2];
  if (socketpair(AF_UNIX, SOCK_STREAM, 0, fds) != 0) return 0;
  int buffer = 256 * 1024;
  setsockopt(fds[0], SOL_SOCKET, SO_SNDBUF, &buffer, sizeof buffer);
  setsockopt(fds[1], SOL_SOCKET, SO_RCVBUF, &buffer, sizeof buffer);
  size_t done = 0;
  while (done < size) {
    const ssize_t n = write(fds[0], data + done, size - done);
    if (n <= 0) break;
    done += static_cast<size_t>(n);
  }
  close(fds[0]);
  if (done == size) {
    LinkMessage message;
    const LinkRead r = ReadLinkMessage(fds[1], &message, 1000);
    if (r == LinkRead::kOk &&
        (message.target.size() > kLinkMaxTargetBytes || message.text.size() > kLinkMaxTextBytes)) {
      __builtin_trap();
    }
  }
  close(fds[1]);
  return 0;
}
