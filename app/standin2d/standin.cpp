#include "app/standin2d/standin.h"

#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <sstream>

namespace {
bool ParseCount(const std::string& text, int* count) {
  if (text.empty()) return false;
  char* end = nullptr;
  errno = 0;
  const long value = std::strtol(text.c_str(), &end, 10);
  if (errno != 0 || *end != '\0' || value < 0 || value > 1000000) return false;
  *count = static_cast<int>(value);
  return true;
}

// "x,y,z" with three numbers.
bool IsPoint(const std::string& text) {
  const char* p = text.c_str();
  for (int i = 0; i < 3; ++i) {
    char* end = nullptr;
    std::strtod(p, &end);
    if (end == p) return false;
    p = end;
    if (i < 2) {
      if (*p != ',') return false;
      ++p;
    }
  }
  return *p == '\0';
}

StandinOptions Refuse(const std::string& why) {
  StandinOptions options;
  options.error = why;
  return options;
}
}  // namespace

StandinOptions ParseStandinArgs(const std::vector<std::string>& args) {
  if (args.empty()) return Refuse("no action");
  StandinOptions options;
  if (args[0] == "send") {
    if (args.size() < 3 || args.size() > 4) return Refuse("send takes a mode, an argument and --cancel");
    const std::string& mode = args[1];
    if (mode != "NEW" && mode != "ADD" && mode != "REP" && mode != "FIGINFO") {
      return Refuse("unknown mode " + mode);
    }
    bool cancel = false;
    if (args.size() == 4) {
      if (args[3] != "--cancel") return Refuse("unknown option " + args[3]);
      cancel = true;
    }
    options.action = StandinOptions::kSend;
    options.requestText = "3DVIEW," + mode + "," + args[2] + (cancel ? ",CANCEL" : "");
    if (options.requestText.size() > kLinkMaxTextBytes) return Refuse("request too long");
    return options;
  }
  if (args[0] == "serve") {
    options.action = StandinOptions::kServe;
    for (size_t i = 1; i < args.size(); i += 2) {
      if (i + 1 >= args.size()) return Refuse(args[i] + " needs a value");
      const std::string& value = args[i + 1];
      if (args[i] == "--base") {
        if (!IsPoint(value)) return Refuse("--base takes x,y,z");
        options.baseAnswer = "BASE:" + value;
      } else if (args[i] == "--error") {
        options.baseAnswer = "ERROR:" + value;
      } else if (args[i] == "--count") {
        if (!ParseCount(value, &options.count)) return Refuse("--count takes a number");
      } else {
        return Refuse("unknown option " + args[i]);
      }
    }
    return options;
  }
  return Refuse("unknown action " + args[0]);
}

std::string StandinAnswer(const StandinOptions& options, const LinkMessage& message) {
  if (message.target == "APP_VAMO_2D:BASEPOINT") return options.baseAnswer;
  return "OK";
}

std::string StandinLine(const LinkMessage& message) {
  std::string line = message.target + "\t" + message.text;
  // One message, one line.
  for (char& c : line) {
    if (c == '\n' || c == '\r') c = ' ';
  }
  return line;
}

std::string StandinFileLine(const LinkMessage& message) {
  const std::string& text = message.text;
  if (text.rfind("[THRDCON(", 0) != 0) return "";
  const size_t end = text.rfind('"');
  if (end == std::string::npos || end == 0) return "";
  const size_t begin = text.rfind('"', end - 1);
  if (begin == std::string::npos) return "";
  std::ifstream in(text.substr(begin + 1, end - begin - 1), std::ios::binary);
  if (!in) return "file\t<unreadable>";
  std::stringstream bytes;
  bytes << in.rdbuf();
  std::string line = "file\t";
  for (const char c : bytes.str()) {
    if (c == '\r')
      line += "\\r";
    else if (c == '\n')
      line += "\\n";
    else
      line += c;
  }
  return line;
}

const char* StandinUsage() {
  return "usage: vamo2d-standin send NEW|ADD|REP|FIGINFO <argument> [--cancel]\n"
         "       vamo2d-standin serve [--base x,y,z | --error <text>] [--count n]\n";
}
