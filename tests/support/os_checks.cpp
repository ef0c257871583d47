#include "tests/support/os_checks.h"

#include <gtest/gtest.h>
#include <iconv.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <filesystem>

std::vector<std::string> FolderNames(const std::string& folder) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) names.push_back(entry.path().filename());
  std::sort(names.begin(), names.end());
  return names;
}

int RunWithFileSizeLimit(long limit, const std::function<int()>& body) {
  std::fflush(nullptr);
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::signal(SIGXFSZ, SIG_IGN);
    const rlimit r = {static_cast<rlim_t>(limit), static_cast<rlim_t>(limit)};
    ::setrlimit(RLIMIT_FSIZE, &r);
    ::_exit(body());
  }
  int status = 0;
  if (pid < 0 || ::waitpid(pid, &status, 0) != pid) return 100;
  return WIFEXITED(status) ? WEXITSTATUS(status) : 100;
}

std::string IconvConvert(const std::string& in, const char* from, const char* to) {
  iconv_t cd = iconv_open(to, from);
  if (cd == reinterpret_cast<iconv_t>(-1)) {
    ADD_FAILURE() << "iconv cannot convert " << from << " to " << to;
    return "";
  }
  std::string source = in;
  std::string out(in.size() * 4 + 16, '\0');
  char* src = source.data();
  size_t left = source.size();
  char* dst = out.data();
  size_t room = out.size();
  if (iconv(cd, &src, &left, &dst, &room) == static_cast<size_t>(-1)) ADD_FAILURE() << "iconv failed on " << in;
  iconv_close(cd);
  out.resize(out.size() - room);
  return out;
}

std::string XvfbRunPrefix() {
  // A block of eight displays per process (200..8199; two programs meet
  // only when their ids agree modulo 1000, and then -a still moves on), and
  // within it the next display at each call: the server of the previous
  // call may still be ending, and one that ends after the next has started
  // on its number may take that server's socket away with its own.
  static std::atomic<int> calls{0};
  const int display = 200 + static_cast<int>(getpid() % 1000) * 8 + calls++ % 8;
  return "xvfb-run -a -n " + std::to_string(display) + " -s '-screen 0 1280x1024x24' ";
}

std::string ProbeVideo(const std::string& path) {
  const std::string command =
      "ffprobe -v error -count_frames -select_streams v:0 -show_entries "
      "stream=codec_name,width,height,nb_read_frames -of csv=p=0 '" +
      path + "' 2>&1";
  std::string out;
  if (FILE* pipe = popen(command.c_str(), "r")) {
    char buffer[256];
    while (fgets(buffer, sizeof buffer, pipe)) out += buffer;
    pclose(pipe);
  }
  while (!out.empty() && (out.back() == '\n' || out.back() == '\r')) out.pop_back();
  return out;
}
