// vamo2d-standin: a stand-in for the 2D application on this user's link.
// "send" hands a request to the running program and prints its answer
// (exit 0 when accepted); "serve" plays the 2D side: answers base-point
// requests and prints every message the program hands back as a line.
#include <poll.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "app/standin2d/standin.h"
#include "platform/shared_process_data.h"

namespace {
int Send(const StandinOptions& options) {
  std::string answer;
  if (!SendLinkRequest(LinkSocketPath(LinkSide::k3D), LinkMessage{kStandinRequestTarget, options.requestText}, &answer,
                       kLinkAnswerTimeoutMs)) {
    std::fprintf(stderr, "vamo2d-standin: Vamo3D is not there or did not answer\n");
    return 2;
  }
  std::printf("%s\n", answer.c_str());
  return answer == "OK" ? 0 : 1;
}

int Serve(const StandinOptions& options) {
  const std::string folder = LinkFolder(LinkSide::k2D);
  if (!PrepareLinkFolder(folder)) {
    std::fprintf(stderr, "vamo2d-standin: cannot use the folder %s\n", folder.c_str());
    return 2;
  }
  const std::string path = LinkSocketPath(LinkSide::k2D);
  const int fd = ListenOnLink(path);
  if (fd < 0) {
    std::fprintf(stderr, "vamo2d-standin: cannot listen on %s\n", path.c_str());
    return 2;
  }
  int served = 0;
  while (options.count == 0 || served < options.count) {
    pollfd p{fd, POLLIN, 0};
    if (::poll(&p, 1, -1) <= 0) continue;
    std::string followUp;
    const bool ok = ServeLinkConnection(
        fd,
        [&options, &followUp](const LinkMessage& message) {
          std::printf("%s\n", StandinLine(message).c_str());
          // The file a hand-back names is read before the answer, as the
          // 2D application does: the program removes it once answered.
          const std::string file = StandinFileLine(message);
          if (!file.empty()) std::printf("%s\n", file.c_str());
          const std::string move = StandinMoveLine(message);
          if (!move.empty()) std::printf("%s\n", move.c_str());
          std::fflush(stdout);
          followUp = StandinFollowUp(options, message);
          return StandinAnswer(options, message);
        },
        kLinkAnswerTimeoutMs);
    if (ok) ++served;
    // The answer to a request goes back as a request of the 2D side, once
    // the program is free to take it.
    if (ok && !followUp.empty()) {
      std::string answer;
      const bool taken = SendLinkRequest(LinkSocketPath(LinkSide::k3D), LinkMessage{kStandinRequestTarget, followUp},
                                         &answer, kLinkAnswerTimeoutMs);
      std::printf("sent\t%s\t%s\n", followUp.c_str(), taken ? answer.c_str() : "<no answer>");
      std::fflush(stdout);
    }
  }
  ::close(fd);
  ::unlink(path.c_str());
  return 0;
}
}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  const StandinOptions options = ParseStandinArgs(args);
  switch (options.action) {
    case StandinOptions::kSend:
      return Send(options);
    case StandinOptions::kServe:
      return Serve(options);
    case StandinOptions::kUsage:
      break;
  }
  if (!options.error.empty()) std::fprintf(stderr, "vamo2d-standin: %s\n", options.error.c_str());
  std::fputs(StandinUsage(), stderr);
  return 2;
}
