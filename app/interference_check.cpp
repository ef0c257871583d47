#include "app/interference_check.h"

#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "app/drawing_io.h"
#include "app/render_commands.h"
#include "commands/naro_cmd.h"
#include "document/database.h"
#include "document/drawing_file.h"
#include "document/shading.h"
#include "document/shading_flags.h"
#include "interference/kanshou_command.h"
#include "interference/result_record.h"
#include "interference/view_filter.h"
#include "platform/messages.h"
#include "platform/paths.h"
#include "platform/text.h"
#include "render3d/render_property.h"
#include "render3d/shading_build.h"
#include "store/db_file.h"
#include "store/store.h"

namespace {

constexpr int kActionCheckAll = 2;
constexpr int kActionClearance = 3;

const char* Caption() { return JpEn("干渉チェック", "Interference check"); }

int Fail(const char* what, const char* detail, DbStatus status) {
  return ReportFileFailure(Caption(), what, detail, status);
}

// The options of a check run from the command line: every obstacle kind,
// sleeves, cable ways, 3D shapes and hangers; no joint parts, no duct
// branches of every kind, no colouring, no check within one system.
void SetOptions(UCmdBar_T_Kanshou* bar, const KanshouSetting* options) {
  KanshouSetting setting;
  if (options)
    setting = *options;
  else
    GetDefaultInterferenceOptions(&setting);
  setting.range = 10;
  bar->m_setting = setting;
  bar->m_strBallRadius = "100";
}

struct OptionName {
  const char* name;
  int KanshouSetting::*field;
};

const OptionName kOptionNames[] = {
    {"joint-parts", &KanshouSetting::withJointParts},
    {"all-duct-branches", &KanshouSetting::withAllDuctBranches},
    {"cable-ways", &KanshouSetting::checkCableWays},
    {"shapes", &KanshouSetting::checkShapes},
    {"sleeves", &KanshouSetting::checkSleeves},
    {"hangers", &KanshouSetting::withHangers},
    {"architecture", &KanshouSetting::architectureObstacles},
    {"parts", &KanshouSetting::partObstacles},
    {"steel", &KanshouSetting::steelObstacles},
    {"shape-obstacles", &KanshouSetting::shapeObstacles},
    {"colour", &KanshouSetting::colourAfterCheck},
    {"within-system", &KanshouSetting::withinSystem},
};

// A drawing read into a Database of its own, current while it lives.
class LoadedDrawing {
 public:
  explicit LoadedDrawing(const char* path) {
    DbFile* in = OpenDbFile(path, 'r');
    if (!in) {
      m_nResult = Fail(JpEn("ファイルを開けません。", "Cannot open the file."), path, 0);
      return;
    }
    m_drawing.Shading().settings = ProgramShadingSettings();
    m_drawing.PushCurrent(nullptr);
    m_bPushed = true;
    SBarSetText(JpEn("読み込み中... <ESC>:中止", "Reading... <ESC>: Cancel"));
    const DbStatus loaded = LoadDbEntities(in);
    CloseDbFile(in);
    if (loaded != 0) {
      m_nResult = ReportReadFailure(Caption(), path, loaded);
      return;
    }
    // The appendix of a drawing file (OLE items, property texts, bitmap
    // images) goes with the copy the check may write.
    // No trailer is no error; damaged items show in m_bAppendixWhole.
    (void)ReadDrawingAppendix(m_drawing, path, &m_bAppendixWhole);
    m_drawing.LoadDrawingTables();
    m_nResult = 0;
  }
  ~LoadedDrawing() {
    if (!m_bPushed) return;
    DeleteDrawingOleItems(m_drawing);
    m_drawing.FreeEntities();
    m_drawing.PopCurrent();
  }
  LoadedDrawing(const LoadedDrawing&) = delete;
  LoadedDrawing& operator=(const LoadedDrawing&) = delete;

  bool Ok() const { return m_nResult == 0; }
  // False when OLE items the file announces could not all be read.
  bool AppendixWhole() const { return m_bAppendixWhole; }
  Database& Drawing() { return m_drawing; }

 private:
  Database m_drawing;
  bool m_bPushed = false;
  bool m_bAppendixWhole = true;
  int m_nResult = 1;
};

std::string IdText(EntityId id) {
  char text[kEntityNumberTextSize];
  if (FormatEntityNumber(id, text, sizeof text) != 0) return "?";
  std::string s(text);
  while (!s.empty() && (s.back() == '\n' || s.back() == '\r')) s.pop_back();
  return s;
}

// A message text for the terminal: UTF-8, line ends without "\r".
std::string TerminalText(const std::string& sjis) {
  std::string text = SjisToUtf8(sjis);
  std::string out;
  out.reserve(text.size());
  for (char c : text)
    if (c != '\r') out += c;
  return out;
}

bool ParseUnsigned(const char* text, int base, uint64_t* value) {
  if (!text || !*text) return false;
  for (const char* p = text; *p; ++p) {
    const bool digit = base == 16 ? std::isxdigit(static_cast<unsigned char>(*p)) != 0 : (*p >= '0' && *p <= '9');
    if (!digit) return false;
  }
  errno = 0;
  char* end = nullptr;
  const unsigned long long parsed = std::strtoull(text, &end, base);
  if (errno != 0 || !end || *end) return false;
  *value = parsed;
  return true;
}

// The stored entity that a command-line element number names: "N" and 8
// hex digits (the short form of a store file's id line) or 16 (the whole
// id), "0x" and the whole id in hex, or a decimal number: the whole id when
// it carries mode bits, else the entity's number, looked up among the model
// entities (mode 1) first, then the others; a number that several entities
// share is not accepted. 0 when nothing (or more than one) is found.
EntityId ResolveElementNumber(const char* text) {
  uint64_t value = 0;
  EntityId id = 0;
  if (!text) return 0;
  if (text[0] == 'N' || text[0] == 'n') {
    const size_t digits = std::strlen(text + 1);
    if (!ParseUnsigned(text + 1, 16, &value)) return 0;
    if (digits <= 8)
      id = EntityIdFromShort(static_cast<uint32_t>(value));
    else if (digits == 16)
      id = value;
    else
      return 0;
  } else if (text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
    if (!ParseUnsigned(text + 2, 16, &value)) return 0;
    id = value;
  } else {
    if (!ParseUnsigned(text, 10, &value) || value == 0) return 0;
    if (value > kIdNumberMask) {
      id = value;
    } else {
      for (int mode : {1, 2, 3, 0}) {
        std::vector<EntityId> found;
        for (int modeno = 0; modeno < 64; ++modeno) {
          const EntityId candidate = MakeEntityId(value, mode, modeno);
          Index* entity = nullptr;
          if (FindEntityByNumber(candidate, &entity) == 0 && entity) found.push_back(candidate);
        }
        if (found.size() > 1) return 0;
        if (found.size() == 1) return found.front();
      }
      return 0;
    }
  }
  Index* entity = nullptr;
  if (FindEntityByNumber(id, &entity) != 0 || !entity) return 0;
  return id;
}

// Takes the lines of the message bar (and failure notes) for the caller to
// print; everything else goes on to the back end that was in place.
class CapturedMessages : public MessageBackend {
 public:
  CapturedMessages() : m_previous(CurrentMessageBackend()) { SetMessageBackend(this); }
  ~CapturedMessages() override { SetMessageBackend(&m_previous); }
  CapturedMessages(const CapturedMessages&) = delete;
  CapturedMessages& operator=(const CapturedMessages&) = delete;

  const std::vector<std::string>& Lines() const { return m_lines; }

  int Box(BoxKind kind, BoxButtons buttons, const char* caption, const char* text, int defaultButton) override {
    return m_previous.Box(kind, buttons, caption, text, defaultButton);
  }
  void Fail(const char* text, int kind, int value) override { m_previous.Fail(text, kind, value); }
  void MessageBar(const char* line) override { m_lines.emplace_back(line ? line : ""); }
  void StatusText(const char* text) override { m_previous.StatusText(text); }
  void ProgressStart(int start, int total) override { m_previous.ProgressStart(start, total); }
  bool ProgressPosition(int position, int total) override { return m_previous.ProgressPosition(position, total); }
  void ProgressEnd() override { m_previous.ProgressEnd(); }

 private:
  MessageBackend& m_previous;
  std::vector<std::string> m_lines;
};

}  // namespace

KanshouViewFilter DrawingViewFilter(Database& drawing) {
  KanshouViewFilter filter;
  GetFrameLayerFlags(&drawing, filter.layerFlags);
  GetShadingModelMask(&drawing, filter.modeNumberFlags);
  filter.hiddenSheets = RenderProperty::HiddenRenderSheets();
  filter.alpha = drawing.Shading().settings.alpha;
  return filter;
}

void GetDefaultInterferenceOptions(KanshouSetting* options) {
  if (!options) return;
  KanshouSetting setting;
  setting.checkCableWays = 1;
  setting.checkShapes = 1;
  setting.checkSleeves = 1;
  setting.withHangers = 1;
  setting.architectureObstacles = 1;
  setting.partObstacles = 1;
  setting.steelObstacles = 1;
  setting.shapeObstacles = 1;
  setting.range = 10;
  *options = setting;
}

bool SetInterferenceOptions(const char* list, bool on, KanshouSetting* options) {
  if (!list || !*list || !options) return false;
  KanshouSetting changed = *options;
  const std::string text(list);
  size_t start = 0;
  while (true) {
    const size_t comma = text.find(',', start);
    const std::string name = text.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
    const OptionName* found = nullptr;
    for (const OptionName& option : kOptionNames)
      if (name == option.name) found = &option;
    if (!found) return false;
    changed.*(found->field) = on ? 1 : 0;
    if (comma == std::string::npos) break;
    start = comma + 1;
  }
  *options = changed;
  return true;
}

int PrintInterferenceHits(FILE* out) {
  // The record's hits as the result list shows them. The bar's rows need
  // the elements' links to the 2D drawing, which a drawing read from a
  // file does not have, so the rows are taken from the record itself.
  FKanshouEntity record;
  record.Load();
  const KanshouListFilterView filter;
  int hits = 0;
  for (const KanshouPair* pair : record.pairs) {
    if (!pair || !filter.Passes(pair->number)) continue;
    ++hits;
    std::fprintf(out, "%d\t%s\t%s\t%s\t%s\t%.1f,%.1f,%.1f\n", static_cast<int>(pair->number), IdText(pair->id1).c_str(),
                 TerminalText(pair->name1).c_str(), IdText(pair->id2).c_str(), TerminalText(pair->name2).c_str(),
                 pair->position.x, pair->position.y, pair->position.z);
  }
  return hits;
}

int RunInterferenceCheck(const char* drawingPath, const char* copy, FILE* out, const KanshouSetting* options) {
  if (copy && FileExists(copy))
    return Fail(JpEn("書き出し先のファイルが既にあります。", "The file to write exists already."), copy, 0);
  LoadedDrawing loaded(drawingPath);
  if (!loaded.Ok()) return 1;
  // Hidden layers and mode numbers are left out of the check, as in a
  // window: the display flags stored with the drawing (the defaults when it
  // stores none), as the drawing opened in a window has them. Read here
  // rather than through the installed renderer, which a job without
  // windows may lack.
  LoadShadingSettings(loaded.Drawing());
  int checked = 0;
  {
    const KanshouViewFilter filter = DrawingViewFilter(loaded.Drawing());
    UCmd_T_Kanshou command;
    SetOptions(command.m_pBar, options);
    command.Begin(false);
    command.m_pViewFilter = &filter;
    command.m_pBar->m_nAction = kActionCheckAll;
    RunCommandStep(&command, 0);
    checked = command.m_nCheckStatus;
  }

  const int hits = PrintInterferenceHits(out);
  // A check that finds nothing says so, so that no output is never the
  // only answer (unless the check ended early).
  if (hits == 0 && checked == 0)
    std::fprintf(out, "%s\n", TerminalText(JpEn("干渉はありません。", "No interference found.")).c_str());
  std::fflush(out);
  // A check that ended early (its error box said so) is no answer: the
  // hits it listed are a part, and no copy of a part-checked drawing is
  // written.
  if (checked != 0) return 1;
  if (!copy) return 0;
  // A copy without the OLE items past the damage would pass for the whole
  // drawing (the read's box said which part is damaged).
  if (!loaded.AppendixWhole())
    return Fail(JpEn("ファイルを最後まで読めませんでした。", "The file could not be read to its end."), drawingPath, 0);
  return WriteDrawingToNewFile(loaded.Drawing(), copy, true, Caption());
}

int RunClearanceCheck(const char* drawingPath, const char* elementA, const char* elementB, FILE* out) {
  LoadedDrawing loaded(drawingPath);
  if (!loaded.Ok()) return 1;
  const EntityId a = ResolveElementNumber(elementA);
  if (a == 0) return Fail(JpEn("要素番号が見つかりません。", "No element has this number."), elementA, 0);
  const EntityId b = ResolveElementNumber(elementB);
  if (b == 0) return Fail(JpEn("要素番号が見つかりません。", "No element has this number."), elementB, 0);

  std::vector<std::string> lines;
  {
    UCmd_T_Kanshou command;
    SetOptions(command.m_pBar, nullptr);
    command.Begin(false);
    Index* first = nullptr;
    Index* second = nullptr;
    FindEntityByNumber(a, &first);
    FindEntityByNumber(b, &second);
    command.m_pairInput.AddUnit(ArgUnitEnt(a, first ? first->classNo : 0));
    command.m_pairInput.AddUnit(ArgUnitEnt(b, second ? second->classNo : 0));
    command.m_pBar->m_nAction = kActionClearance;
    CapturedMessages captured;
    RunCommandStep(&command, 0);
    lines = captured.Lines();
  }
  for (const std::string& line : lines) {
    std::string text = TerminalText(line);
    if (text.empty() || text.back() != '\n') text += '\n';
    std::fputs(text.c_str(), out);
  }
  std::fflush(out);
  return 0;
}
