// The reader of handover descriptions (see the header and
// docs/handover-format.md).
#include "convert/handover_description.h"

#include <algorithm>
#include <cstdio>

#include "convert/middle_file.h"
#include "platform/paths.h"
#include "platform/text.h"

// The reading position of one file. Each nested ReadSource has its own, so an included file counts
// its lines from 1 and the including file's count goes on afterwards.
struct HandoverDescription::Source {
  std::string display;  // the file's name as the user wrote it (UTF-8)
  std::string name;     // the same in CP932 (compared for include cycles)
  std::string folder;   // where its includes are read from (program path)
  int line = 0;         // the line being read (1-based)
  int statements = 0;   // statements read so far
};

namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

// Splits a statement into words separated by blanks.
std::vector<std::string> Words(const std::string& line) {
  // Runs of blanks make no empty words. Statement takes words[0] unchecked, which holds because
  // ReadSource hands it only lines that start with a non-blank byte.
  std::vector<std::string> words;
  size_t at = 0;
  while (at < line.size()) {
    while (at < line.size() && IsBlank(line[at])) ++at;
    if (at == line.size()) break;
    const size_t start = at;
    while (at < line.size() && !IsBlank(line[at])) ++at;
    words.push_back(line.substr(start, at - start));
  }
  return words;
}

// A decimal number without sign in [min, max]; "0x" hex too when allowed.
bool ParseNumber(const std::string& text, bool hexAllowed, unsigned long long min, unsigned long long max,
                 unsigned long long* value) {
  int base = 10;
  size_t start = 0;
  if (hexAllowed && text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
    base = 16;
    start = 2;
  }
  // Twenty characters hold the longest 64-bit decimal number; leading zeros count towards the
  // limit. Empty text is refused here too.
  if (start >= text.size() || text.size() - start > 20) return false;
  unsigned long long result = 0;
  for (size_t i = start; i < text.size(); ++i) {
    const char c = text[i];
    int digit;
    if (c >= '0' && c <= '9') {
      digit = c - '0';
    } else if (base == 16 && c >= 'a' && c <= 'f') {
      digit = c - 'a' + 10;
    } else if (base == 16 && c >= 'A' && c <= 'F') {
      digit = c - 'A' + 10;
    } else {
      return false;
    }
    // Tests result * base + digit <= max without overflowing. With max 15, "16" has result 1 and
    // digit 6: (15 - 6) / 10 is 0, so it is refused; for "15", (15 - 5) / 10 is 1 and it passes.
    // The subtraction needs max to be at least the largest digit, as it is for the callers here.
    if (result > (max - static_cast<unsigned long long>(digit)) / static_cast<unsigned long long>(base)) return false;
    result = result * static_cast<unsigned long long>(base) + static_cast<unsigned long long>(digit);
  }
  if (result < min) return false;
  *value = result;
  return true;
}

// Only ASCII passes, so a key has the same bytes in UTF-8 and in CP932.
bool IsKeyChar(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' || c == '.' || c == '-';
}

std::string Quote(const std::string& text) { return "\"" + text + "\""; }

}  // namespace

// Returns false so that callers can end with "return Fail(...)". A message already set is kept,
// which makes Error() the first fault and not a later one that follows from it.
bool HandoverDescription::Fail(const Source& source, const std::string& what) {
  if (m_error.empty()) m_error = source.display + ":" + std::to_string(source.line) + ": " + what;
  return false;
}

// Errors inside the text carry the bare file name and a line; a file that cannot be read has no
// line and is reported with its path as given.
bool HandoverDescription::ReadFile(const std::string& path) {
  const std::string name = PathFileName(path);
  Source whole;
  whole.display = DisplayPath(name);
  std::string text;
  bool tooLarge = false;
  if (!ReadFileBytes(path, &text, kMaxFileBytes, &tooLarge)) {
    m_error = DisplayPath(path) + (tooLarge ? ": the file is larger than 64 MiB" : ": cannot read the file");
    return false;
  }
  return ReadText(text, whole.display, PathFolder(path));
}

bool HandoverDescription::ReadText(const std::string& text, const std::string& name, const std::string& folder) {
  // The writer, the name fields and the counts are never reset, so a second description would be
  // mixed into the first.
  if (m_read) {
    m_error = name + ": a description object reads one description only";
    return false;
  }
  // Set before reading starts, so an object whose read failed halfway cannot be used again either.
  m_read = true;
  m_error.clear();
  if (!ReadSource(text, name, folder, 0)) return false;
  Source main;
  main.display = name;
  // The last line of the text, for faults that show only at the end. "a\nb" has one newline plus
  // an open line, so 2; "a\nb\n" has two newlines and gives 2 as well.
  main.line =
      static_cast<int>(std::count(text.begin(), text.end(), '\n')) + (text.empty() || text.back() == '\n' ? 0 : 1);
  return Finish(main);
}

bool HandoverDescription::ReadSource(const std::string& text, const std::string& name, const std::string& folder,
                                     int depth) {
  Source source;
  source.display = name;
  source.name = Utf8ToSjis(name);
  source.folder = folder;
  // The stack of files being read, which Include searches for cycles. The loop below leaves only
  // by break or its condition, never by return, so the matching pop_back is always reached.
  m_including.push_back(source.name);
  // A file starts without a current record: a text line before its first statement is an error,
  // even when the including file had a record open for text.
  m_target = Target::None;
  size_t at = 0;
  // A byte order mark is no part of the first line.
  if (text.compare(0, 3, "\xEF\xBB\xBF") == 0) at = 3;
  bool ok = true;
  while (ok && at < text.size()) {
    size_t end = text.find('\n', at);
    if (end == std::string::npos) end = text.size();
    ++source.line;
    // Checked before the line is copied, and for comment lines too.
    if (end - at > kMaxLineBytes) {
      ok = Fail(source, "the line is longer than 1 MiB");
      break;
    }
    std::string line = text.substr(at, end - at);
    at = end + 1;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    size_t first = 0;
    while (first < line.size() && IsBlank(line[first])) ++first;
    // Skipped lines leave m_target alone, so blank lines and comments may stand between the text
    // lines of one record. Comments are skipped before the control character check.
    if (first == line.size() || line[first] == '#') continue;
    // Bytes from 0x80 up pass, since they belong to UTF-8 characters; whether CP932 has them is
    // decided at the conversion.
    for (char c : line) {
      const unsigned char u = static_cast<unsigned char>(c);
      if ((u < 0x20 && c != '\t') || u == 0x7F) {
        ok = Fail(source, "a control character in the line");
        break;
      }
    }
    if (!ok) break;
    // Column 1 alone tells the two kinds of line apart: a statement with a blank before it would
    // be taken as a text line.
    if (first == 0) {
      // Only the main file must name the format; an included file may.
      ok = Statement(source, line);
      if (ok && depth == 0 && !m_hasHandover) ok = Fail(source, "the description must start with \"handover 1\"");
      ++source.statements;
    } else {
      ok = TextLine(source, line.substr(first));
    }
  }
  // Reached for a main file that is empty or holds comments only. An empty text never raised the
  // line number, so it is set to 1 for the message.
  if (ok && depth == 0 && source.statements == 0) {
    if (source.line == 0) source.line = 1;
    ok = Fail(source, "the description must start with \"handover 1\"");
  }
  m_including.pop_back();
  // Back in the including file no record is current, so text lines after an "include" do not reach
  // the record before it.
  m_target = Target::None;
  return ok;
}

bool HandoverDescription::Statement(Source& source, const std::string& line) {
  const std::vector<std::string> words = Words(line);
  const std::string& keyword = words[0];
  // Cleared first, so that a statement without text, such as "handover" or "middle", does not
  // leave the previous record open for the text lines that follow.
  m_target = Target::None;
  m_node = nullptr;
  const size_t args = words.size() - 1;
  // words[0] is the keyword, so words[most + 1] is the first surplus word: with most 1 that is
  // words[2].
  auto wantArgs = [&](size_t least, size_t most) {
    if (args < least) return Fail(source, Quote(keyword) + " needs " + (least == 1 ? "an argument" : "arguments"));
    if (args > most) return Fail(source, "unexpected " + Quote(words[most + 1]) + " after " + Quote(keyword));
    return true;
  };
  // Names of files: bare names in CP932.
  auto fileName = [&](const std::string& utf8, std::string* cp932) {
    bool exact = false;
    *cp932 = Utf8ToSjis(utf8, &exact);
    if (!exact) return Fail(source, "the name " + Quote(utf8) + " holds a character CP932 lacks");
    if (!IsBareFileName(*cp932))
      return Fail(source, "the name " + Quote(utf8) + " is not a bare file name (no folder, no \"..\")");
    return true;
  };
  // Guards the statements that belong outside figures. The message names the file and line of the
  // innermost open figure, which may lie in another file than the current statement.
  auto noOpenFigure = [&]() {
    if (m_open.empty()) return true;
    const OpenFigure& open = m_open.back();
    return Fail(source, Quote(keyword) + " inside a figure: the figure of " + open.file + ":" +
                            std::to_string(open.line) + " is not closed with \"end\"");
  };

  if (keyword == "handover") {
    if (!wantArgs(1, 1)) return false;
    // ReadSource raises the count only after a statement has been handled, so it is still 0 for
    // the first one of each file.
    if (source.statements != 0) return Fail(source, "\"handover\" must be the first statement of its file");
    if (words[1] != "1") return Fail(source, "unknown format version " + Quote(words[1]) + " (this reader knows 1)");
    m_hasHandover = true;
    return true;
  }
  // Allowed inside an open figure: the included file then adds to that figure and may even close
  // it. With only the main file on the stack the size is 1, so a direct include has depth 1.
  if (keyword == "include") {
    if (!wantArgs(1, 1)) return false;
    std::string name;
    if (!fileName(words[1], &name)) return false;
    return Include(source, words[1], static_cast<int>(m_including.size()));
  }
  if (keyword == "startup") {
    if (!wantArgs(1, 1) || !noOpenFigure()) return false;
    if (!m_startupName.empty()) return Fail(source, "a second \"startup\" statement");
    std::string name;
    if (!fileName(words[1], &name)) return false;
    // "startup" and "middle" may come in either order, so both compare with the other's name,
    // which is empty until given. Equal names would make one file replace the other on writing.
    if (name == m_middleName) return Fail(source, "the start-up file and the middle file have the same name");
    m_startupName = name;
    m_target = Target::Startup;
    return true;
  }
  if (keyword == "middle") {
    if (!wantArgs(1, 2) || !noOpenFigure()) return false;
    if (!m_middleName.empty()) return Fail(source, "a second \"middle\" statement");
    std::string name;
    if (!fileName(words[1], &name)) return false;
    if (name == m_startupName) return Fail(source, "the start-up file and the middle file have the same name");
    // The drawing identity is 1 unless "id=N" gives another.
    unsigned long long id = 1;
    if (args == 2) {
      if (words[2].compare(0, 3, "id=") != 0 || !ParseNumber(words[2].substr(3), false, 1, 2147483647ull, &id))
        return Fail(source, "expected \"id=N\" (N from 1 to 2147483647), not " + Quote(words[2]));
    }
    m_middleName = name;
    m_writer.SetDrawingId(static_cast<int32_t>(id));
    return true;
  }
  if (keyword == "drawing") {
    if (!wantArgs(0, 0) || !noOpenFigure()) return false;
    if (m_hasDrawing) return Fail(source, "a second \"drawing\" record");
    m_hasDrawing = true;
    m_node = &m_writer.DrawingNode();
  } else if (keyword == "global") {
    if (!wantArgs(1, 1) || !noOpenFigure()) return false;
    unsigned long long kind = 0;
    if (!ParseNumber(words[1], false, 0, 15, &kind))
      return Fail(source, "the global property kind must be 0 to 15, not " + Quote(words[1]));
    m_node = &m_writer.AddGlobalProperty(static_cast<int>(kind), std::string());
  } else if (keyword == "layer") {
    if (!wantArgs(1, 1) || !noOpenFigure()) return false;
    unsigned long long key = 0;
    if (!ParseNumber(words[1], true, 0, 0xFFFFFFFFull, &key))
      return Fail(source, "the layer key must be a number from 0 to 4294967295 (or 0x hex), not " + Quote(words[1]));
    // A look-up by key finds the first entry only.
    if (!m_layerKeys.insert(static_cast<uint32_t>(key)).second)
      return Fail(source, "a second \"layer\" entry with the key " + words[1]);
    m_node = &m_writer.AddIndexEntry(static_cast<uint32_t>(key), std::string());
  } else if (keyword == "linefont") {
    if (!wantArgs(0, 0) || !noOpenFigure()) return false;
    m_node = &m_writer.AddLineFont(std::string());
  } else if (keyword == "group") {
    if (!wantArgs(0, 0) || !noOpenFigure()) return false;
    // The group, the sheet and the open figures are kept as plain pointers into the writer's tree,
    // so its nodes must not move when others are added.
    m_lastGroup = &m_writer.AddSheetGroup(std::string());
    // Without this, a figure after the new group would still go to the last sheet of the previous
    // group.
    m_lastSheet = nullptr;
    m_node = m_lastGroup;
  } else if (keyword == "sheet") {
    if (!wantArgs(0, 0) || !noOpenFigure()) return false;
    if (m_lastGroup == nullptr) return Fail(source, "\"sheet\" before any \"group\"");
    m_lastSheet = &m_lastGroup->AddSheet(std::string());
    ++m_sheetCount;
    m_node = m_lastSheet;
  } else if (keyword == "figure") {
    if (!wantArgs(0, 0)) return false;
    if (m_open.empty()) {
      if (m_lastSheet == nullptr)
        return Fail(source, "\"figure\" outside a sheet (no \"sheet\" since the last \"group\")");
      m_node = &m_lastSheet->AddFigure(std::string());
    } else {
      // The sheet's figure is level 0. With 32 figures open the new one is level 32 and passes;
      // with 33 open it would be level 33 and is refused.
      if (static_cast<int>(m_open.size()) > kMaxFigureDepth)
        return Fail(source, "figures nested deeper than " + std::to_string(kMaxFigureDepth));
      m_node = &m_open.back().node->AddChildFigure(std::string());
    }
    // The place is stored because the "end" may be missing, or may stand in another file; later
    // messages point here.
    m_open.push_back(OpenFigure{m_node, source.display, source.line});
    ++m_figureCount;
  } else if (keyword == "prim" || keyword == "attr") {
    if (!wantArgs(0, 0)) return false;
    if (m_open.empty()) return Fail(source, Quote(keyword) + " outside a figure");
    MiddleFileNode* figure = m_open.back().node;
    m_node = keyword == "prim" ? &figure->AddPrimitive(std::string()) : &figure->AddAttribute(std::string());
  } else if (keyword == "end") {
    if (!wantArgs(0, 0)) return false;
    if (m_open.empty()) return Fail(source, "\"end\" without an open figure");
    // The end record goes into the figure before the figure leaves the stack. It stays the current
    // record, so text lines after "end" are its own.
    m_node = &m_open.back().node->AddEnd();
    m_open.pop_back();
  } else {
    return Fail(source, "unknown statement " + Quote(keyword));
  }
  m_target = Target::Node;
  return true;
}

bool HandoverDescription::TextLine(Source& source, const std::string& line) {
  if (m_target == Target::None) return Fail(source, "a text line outside a record");
  size_t equals = line.find('=');
  size_t keyEnd = equals == std::string::npos ? line.size() : equals;
  // The first '=' ends the key. The value may be empty and may hold further '=' characters.
  if (equals == std::string::npos || equals == 0) return Fail(source, "a text line must be \"key=value\"");
  for (size_t i = 0; i < keyEnd; ++i)
    if (!IsKeyChar(line[i]))
      return Fail(source,
                  "the key " + Quote(line.substr(0, keyEnd)) + " may hold only letters, digits, '_', '.' and '-'");
  bool exact = false;
  // Key and value are converted as one line. A character that cannot be carried over exactly stops
  // the reading and is not replaced by a substitute.
  const std::string converted = Utf8ToSjis(line, &exact);
  if (!exact) return Fail(source, "the line holds a character CP932 lacks (or bytes that are not UTF-8)");
  if (m_target == Target::Startup) {
    const std::string key = line.substr(0, keyEnd);
    // Remembered so that StartupBytes does not add its own line for the same key. The comparison
    // is case-sensitive.
    if (key == "MiddleFilePath") m_startupGivesPath = true;
    if (key == "MiddleFileName") m_startupGivesName = true;
    m_startupText += converted;
    m_startupText += '\n';
    return true;
  }
  m_node->data += converted;
  m_node->data += '\n';
  return true;
}

bool HandoverDescription::Include(Source& source, const std::string& utf8Name, int depth) {
  const std::string name = Utf8ToSjis(utf8Name);
  // Only files still being read are searched, so the same file may be included twice in a row,
  // just not from within itself.
  for (const std::string& reading : m_including)
    if (reading == name) return Fail(source, "include cycle: " + Quote(utf8Name) + " is already being read");
  if (depth > kMaxIncludeDepth) return Fail(source, "includes nested deeper than " + std::to_string(kMaxIncludeDepth));
  // Joined without a separator, so the folder must bring its own. It is passed on unchanged to
  // nested includes, and all files therefore come from one folder.
  const std::string path = source.folder + name;
  std::string text;
  bool tooLarge = false;
  if (!ReadFileBytes(path, &text, kMaxFileBytes, &tooLarge))
    return Fail(source, tooLarge ? "the included file " + Quote(utf8Name) + " is larger than 64 MiB"
                                 : "cannot read the included file " + Quote(utf8Name));
  return ReadSource(text, utf8Name, source.folder, depth);
}

bool HandoverDescription::Finish(const Source& main) {
  // Reported at the line that opened the figure, not at the end of the text, and so set directly
  // and not through Fail.
  if (!m_open.empty()) {
    const OpenFigure& open = m_open.back();
    m_error = open.file + ":" + std::to_string(open.line) + ": a figure left open (no \"end\")";
    return false;
  }
  if (m_startupName.empty()) return Fail(main, "no \"startup\" statement names the start-up file");
  if (m_middleName.empty()) return Fail(main, "no \"middle\" statement names the middle file");
  return true;
}

std::string HandoverDescription::StartupBytes() const {
  std::string out;
  if (!m_startupGivesPath) out += "MiddleFilePath=\r\n";
  if (!m_startupGivesName) out += "MiddleFileName=" + m_middleName + "\r\n";
  // The collected text has "\n" ends only, since a CR at a line's end was dropped and one inside a
  // line refused. "A=1\n" therefore becomes "A=1\r\n" with no doubled CR.
  for (char c : m_startupText) {
    if (c == '\n') out += '\r';
    out += c;
  }
  return out;
}

bool HandoverDescription::WriteFiles(const std::string& folder, std::string* startupPath, std::string* middlePath) {
  // An error from the read blocks writing. A failed write sets the error too, so a second call on
  // the same object fails as well.
  if (m_startupName.empty() || m_middleName.empty() || !m_error.empty()) {
    if (m_error.empty()) m_error = "no description was read";
    return false;
  }
  if (!IsDirectory(folder.c_str())) {
    m_error = DisplayPath(folder) + ": no such folder";
    return false;
  }
  const std::string middle = JoinPath(folder, m_middleName);
  const std::string startup = JoinPath(folder, m_startupName);
  // The middle file first: a start-up file never names a middle file that
  // is not there yet.
  if (!WriteFileAtomically(middle, m_writer.Build())) {
    m_error = DisplayPath(middle) + ": cannot write the file";
    return false;
  }
  if (!WriteFileAtomically(startup, StartupBytes())) {
    m_error = DisplayPath(startup) + ": cannot write the file";
    return false;
  }
  // The paths are given out only after both files were written; a caller that does not need them
  // passes null.
  if (startupPath) *startupPath = startup;
  if (middlePath) *middlePath = middle;
  return true;
}
