#pragma once
// The handover description: a UTF-8 text that says, record by record, what
// a handover of the 2D application holds (its start-up file and its middle
// file). Reading one fills a MiddleFileWriter and the start-up file's bytes,
// so that a drawing can be handed over to the conversion without the 2D
// application. docs/handover-format.md describes the format for users.
//
// One statement per line. Blank lines and lines whose first non-blank byte
// is '#' are comments. A statement starts in column 1 with its keyword; the
// lines after it that start with a blank are the "key=value" lines of that
// record's text (leading blanks and a trailing CR dropped, converted to
// CP932, each followed by "\n"). The statements:
//   handover 1               the format and its version (first statement)
//   startup NAME             the start-up file (its lines follow)
//   middle NAME [id=N]       the middle file and its drawing identity
//   drawing                  record 0
//   global KIND              record 8 in section KIND (0..15)
//   layer KEY                record 1 filed under KEY (decimal or 0x hex)
//   linefont                 record 7
//   group / sheet            records 2 and 3 (a sheet under the last group)
//   figure                   record 4 of the last sheet, or a child figure of
//                            the innermost open figure
//   prim / attr              records 5 and 6 of the innermost open figure
//   end                      record 9: closes the innermost open figure
//   include NAME             reads NAME (same folder) in place
//
// Everything the input sizes is bounded: line length, figure nesting (32
// below a sheet's figure, as the reader keeps), include depth (16), file
// size. Errors name the file and the line ("office.desc:12: ...").
#include <set>
#include <string>
#include <vector>

#include "convert/middle_file_writer.h"

class HandoverDescription {
 public:
  // Limits on what a description may size.
  static constexpr size_t kMaxLineBytes = 1u << 20;
  static constexpr size_t kMaxFileBytes = 64u << 20;
  static constexpr int kMaxFigureDepth = 32;  // deepest child level
  static constexpr int kMaxIncludeDepth = 16;

  HandoverDescription() = default;
  HandoverDescription(const HandoverDescription&) = delete;
  HandoverDescription& operator=(const HandoverDescription&) = delete;

  // Reads the description file (a program path: CP932, '\' or '/'); its
  // includes are read from its folder. False, with Error() set, on the
  // first fault; the results are then incomplete and must not be written.
  bool ReadFile(const std::string& path);
  // Reads a description given as text (UTF-8); `name` stands for the file
  // in errors and `folder` is where includes are read from.
  bool ReadText(const std::string& text, const std::string& name, const std::string& folder);

  // The first fault, in UTF-8, "NAME:LINE: what" (empty after a success).
  const std::string& Error() const { return m_error; }

  // The start-up file's bare name (CP932) and its bytes: CP932 lines ended
  // by CR LF, "MiddleFilePath=" and "MiddleFileName=" first unless the
  // description gives them.
  const std::string& StartupName() const { return m_startupName; }
  std::string StartupBytes() const;
  // The middle file's bare name (CP932) and its contents.
  const std::string& MiddleName() const { return m_middleName; }
  const MiddleFileWriter& Writer() const { return m_writer; }

  int SheetCount() const { return m_sheetCount; }
  // Every figure record, child figures included.
  int FigureCount() const { return m_figureCount; }

  // Writes the middle file, then the start-up file, into `folder` (which
  // must exist), each whole or not at all, replacing older files of those
  // names. `startupPath` and `middlePath` receive the paths written. False,
  // with Error() set, when a file cannot be written.
  bool WriteFiles(const std::string& folder, std::string* startupPath, std::string* middlePath);

 private:
  struct Source;
  bool ReadSource(const std::string& text, const std::string& name, const std::string& folder, int depth);
  bool Statement(Source& source, const std::string& line);
  bool TextLine(Source& source, const std::string& line);
  bool Include(Source& source, const std::string& name, int depth);
  bool Finish(const Source& main);
  bool Fail(const Source& source, const std::string& what);

  MiddleFileWriter m_writer;
  std::string m_error;
  std::string m_startupName;
  std::string m_startupText;  // CP932 lines ended by "\n"
  bool m_startupGivesPath = false;
  bool m_startupGivesName = false;
  std::string m_middleName;
  bool m_hasDrawing = false;
  bool m_hasHandover = false;
  bool m_read = false;  // a description was read (once per object)

  // The record that text lines go to, and what kind of text it is.
  enum class Target { None, Startup, Node };
  Target m_target = Target::None;
  MiddleFileNode* m_node = nullptr;
  MiddleFileNode* m_lastGroup = nullptr;
  MiddleFileNode* m_lastSheet = nullptr;
  // The open figures, outermost first, with where each was opened.
  struct OpenFigure {
    MiddleFileNode* node;
    std::string file;
    int line;
  };
  std::vector<OpenFigure> m_open;
  std::vector<std::string> m_including;  // names of the files being read
  std::set<uint32_t> m_layerKeys;        // a key is filed once
  int m_sheetCount = 0;
  int m_figureCount = 0;
};
