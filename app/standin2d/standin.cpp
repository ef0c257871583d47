/*
 * Turns command-line words into a checked request or serve set-up, and turns messages from the
 * program into answers, printed lines and follow-up requests. ParseStandinArgs produces the
 * options that the answer and follow-up functions later read, and nothing else is kept between
 * calls. Functions that do not apply to a message return an empty string, so the caller can try
 * each in turn. Two of them open the file a hand-back names, so they need it still on disk when
 * they are called.
 */
#include "app/standin2d/standin.h"

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>

namespace {
// The whole text must be a decimal number from 0 to 1000000, so "12x" and "-1" are refused; *count
// is written only on success.
bool ParseCount(const std::string& text, int* count) {
  if (text.empty()) return false;
  char* end = nullptr;
  // strtol sets errno on overflow but never clears it, so a value left from an earlier call would
  // refuse a good number.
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
    // strtod leaves end at its start when it finds no number, which refuses an empty field as in
    // "1,,3".
    if (end == p) return false;
    p = end;
    if (i < 2) {
      if (*p != ',') return false;
      ++p;
    }
  }
  return *p == '\0';
}

// The file a "[THRDCON(" hand-back names in its last quoted field, without
// the "@OUT" a linked program puts behind it.
std::string StandinHandBackPath(const std::string& text) {
  if (text.rfind("[THRDCON(", 0) != 0) return "";
  // Searches backwards for the closing quote, then for the one before it, so earlier quoted fields
  // are skipped: the last field "/tmp/a@OUT" gives /tmp/a.
  const size_t end = text.rfind('"');
  if (end == std::string::npos || end == 0) return "";
  const size_t begin = text.rfind('"', end - 1);
  if (begin == std::string::npos) return "";
  std::string path = text.substr(begin + 1, end - begin - 1);
  const std::string out = "@OUT";
  // The strict comparison keeps a name that is nothing but "@OUT" from becoming an empty path.
  if (path.size() > out.size() && path.compare(path.size() - out.size(), out.size(), out) == 0)
    path.resize(path.size() - out.size());
  return path;
}

// Reads `size` bytes at *at; false past the end.
bool StandinTake(const std::string& bytes, size_t* at, void* out, size_t size) {
  // Compares with the bytes that remain instead of adding size to *at, so the sum cannot wrap. On
  // failure neither *at nor the output changes.
  if (*at > bytes.size() || bytes.size() - *at < size) return false;
  std::memcpy(out, bytes.data() + *at, size);
  *at += size;
  return true;
}

std::string StandinNumber(double value) {
  char text[64];
  // %g keeps six significant digits, so 1234567 prints as 1.23457e+06.
  std::snprintf(text, sizeof text, "%g", value);
  return text;
}

// Starts from fresh options, whose action is kUsage, so nothing parsed before the refusal reaches
// the caller.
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
    // For example, "send ADD a.txt --cancel" becomes "3DVIEW,ADD,a.txt,CANCEL".
    options.requestText = "3DVIEW," + mode + "," + args[2] + (cancel ? ",CANCEL" : "");
    if (options.requestText.size() > kLinkMaxTextBytes) return Refuse("request too long");
    return options;
  }
  if (args[0] == "serve") {
    options.action = StandinOptions::kServe;
    // Options come in name and value pairs, hence the step of 2. A repeated option overwrites the
    // earlier one, and --base and --error share one field, so the later of the two wins.
    for (size_t i = 1; i < args.size(); i += 2) {
      if (i + 1 >= args.size()) return Refuse(args[i] + " needs a value");
      const std::string& value = args[i + 1];
      if (args[i] == "--base") {
        if (!IsPoint(value)) return Refuse("--base takes x,y,z");
        options.baseAnswer = "BASE:" + value;
      } else if (args[i] == "--error") {
        options.baseAnswer = "ERROR:" + value;
      } else if (args[i] == "--figinfo") {
        options.figInfoAnswer = value;
      } else if (args[i] == "--rep") {
        options.repFile = value;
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

// Figure-information and part-move messages also get a plain "OK" here; their real reply is the
// separate request StandinFollowUp builds.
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
  const std::string path = StandinHandBackPath(message.text);
  if (path.empty()) return "";
  // The move file is raw values: StandinMoveLine shows it.
  if (message.text.rfind("[THRDCON(102,", 0) == 0) return "";
  std::ifstream in(path, std::ios::binary);
  if (!in) return "file\t<unreadable>";
  std::stringstream bytes;
  // An empty file inserts nothing and gives the bare "file" and tab, distinct from an unreadable
  // one.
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

std::string StandinFollowUp(const StandinOptions& options, const LinkMessage& message) {
  if (message.target == "APP_VAMO_2D:BZIMOVE") return options.repFile.empty() ? "" : "3DVIEW,REP," + options.repFile;
  if (message.target != "APP_VAMO_2D:FIGINFO") return "";
  // Without --figinfo, a message text of "12,3" gives "3DVIEW,FIGINFO,FIGURE 12,3".
  return "3DVIEW,FIGINFO," + (options.figInfoAnswer.empty() ? "FIGURE " + message.text : options.figInfoAnswer);
}

std::string StandinMoveLine(const LinkMessage& message) {
  if (message.text.rfind("[THRDCON(102,", 0) != 0) return "";
  std::ifstream in(StandinHandBackPath(message.text), std::ios::binary);
  if (!in) return "move\t<unreadable>";
  std::stringstream content;
  content << in.rdbuf();
  const std::string bytes = content.str();
  size_t at = 0;
  uint32_t length = 0;
  double values[7] = {};
  int32_t sheets = 0;
  // The leading length counts the bytes after itself, so a file cut short is refused before its
  // values are used. With no sheets and no items the file holds 4 + 56 + 4 + 4 = 68 bytes and the
  // length reads 64. The cast widens the length before anything is compared with the file size.
  if (!StandinTake(bytes, &at, &length, 4) || bytes.size() != 4 + static_cast<size_t>(length) ||
      !StandinTake(bytes, &at, values, sizeof values) || !StandinTake(bytes, &at, &sheets, 4) || sheets < 0)
    return "move\t<unreadable>";
  std::string line = "move\tlength=" + std::to_string(length) + " point=" + StandinNumber(values[0]) + "," +
                     StandinNumber(values[1]) + "," + StandinNumber(values[2]) +
                     " direction=" + StandinNumber(values[3]) + "," + StandinNumber(values[4]) + "," +
                     StandinNumber(values[5]) + " distance=" + StandinNumber(values[6]) + " sheets=";
  // Sheet names follow one another, each closed by a zero byte. Every round uses up at least one
  // byte or returns, so a huge count stops at the end of the data.
  for (int32_t i = 0; i < sheets; ++i) {
    const size_t end = bytes.find('\0', at);
    if (end == std::string::npos) return "move\t<unreadable>";
    line += (i ? "|" : "") + bytes.substr(at, end - at);
    at = end + 1;
  }
  int32_t items = 0;
  if (!StandinTake(bytes, &at, &items, 4) || items < 0) return "move\t<unreadable>";
  line += " items=";
  // Each item takes 32 bytes, three doubles and a 64-bit element number, and prints as
  // "x,y,z:element" with ";" between items.
  for (int32_t i = 0; i < items; ++i) {
    double xyz[3] = {};
    int64_t element = 0;
    if (!StandinTake(bytes, &at, xyz, sizeof xyz) || !StandinTake(bytes, &at, &element, 8)) return "move\t<unreadable>";
    line += (i ? ";" : "") + StandinNumber(xyz[0]) + "," + StandinNumber(xyz[1]) + "," + StandinNumber(xyz[2]) + ":" +
            std::to_string(element);
  }
  return line;
}

const char* StandinUsage() {
  return "usage: vamo2d-standin send NEW|ADD|REP|FIGINFO <argument> [--cancel]\n"
         "       vamo2d-standin serve [--base x,y,z | --error <text>] [--figinfo <text>]\n"
         "                            [--rep <startup file>] [--count n]\n";
}
