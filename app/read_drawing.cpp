#include "app/read_drawing.h"

#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "app/drawing_io.h"
#include "app/render_commands.h"
#include "convert/middle_file.h"
#include "convert/read_command.h"
#include "convert/read_request.h"
#include "document/database.h"
#include "document/drawing_file.h"
#include "document/drawing_version.h"
#include "document/shading.h"
#include "platform/messages.h"
#include "platform/paths.h"
#include "platform/text.h"
#include "store/db_file.h"
#include "store/entity_classes.h"
#include "store/store.h"

namespace {

const char* Caption() { return JpEn("図面の読み込み", "Read a drawing"); }

int Fail(const char* what, const char* path, DbStatus status) {
  return ReportFileFailure(Caption(), what, path, status);
}

// Keeps the texts the read shows (boxes, failure notes, message bar lines)
// in order for the caller to print; status texts and progress go on to the
// back end that was in place.
class CapturedMessages : public MessageBackend {
 public:
  CapturedMessages() : m_previous(CurrentMessageBackend()) { SetMessageBackend(this); }
  ~CapturedMessages() override { SetMessageBackend(&m_previous); }
  CapturedMessages(const CapturedMessages&) = delete;
  CapturedMessages& operator=(const CapturedMessages&) = delete;

  const std::vector<std::string>& Lines() const { return m_lines; }

  int Box(BoxKind /*kind*/, BoxButtons buttons, const char* /*caption*/, const char* text, int defaultButton) override {
    Add(text);
    if (buttons == BoxButtons::Ok) return kIdOk;
    const bool first = defaultButton != 2;
    if (buttons == BoxButtons::OkCancel) return first ? kIdOk : kIdCancel;
    return first ? kIdYes : kIdNo;
  }
  void Fail(const char* text, int /*kind*/, int /*value*/) override { Add(text); }
  void MessageBar(const char* line) override { Add(line); }
  void StatusText(const char* text) override { m_previous.StatusText(text); }
  void ProgressStart(int start, int total) override { m_previous.ProgressStart(start, total); }
  bool ProgressPosition(int position, int total) override { return m_previous.ProgressPosition(position, total); }
  void ProgressEnd() override { m_previous.ProgressEnd(); }

 private:
  void Add(const char* text) { m_lines.emplace_back(text ? text : ""); }

  MessageBackend& m_previous;
  std::vector<std::string> m_lines;
};

// The ids of the live entities of the current store.
std::set<EntityId> LiveEntities() {
  std::set<EntityId> ids;
  for (Index* e = CurrentStore().StoreHead; e; e = e->next)
    if (!(e->flags & kFlagsDelBit)) ids.insert(EntityIdOf(*e));
  return ids;
}

// A new drawing as a new document starts it: the system entity with this
// program's version stamp, and the drawing's table entities.
bool StartNewDrawing(Database& drawing) {
  if (!StampDrawingVersion()) return false;
  drawing.LoadDrawingTables();
  LoadKeyframes(drawing);  // the display flags of a drawing that stores none
  return true;
}

// Puts the drawing away after the job: its journal is of no further use
// (the result went whole to OUT, or nowhere), its protect file goes.
void CloseDrawing(Database& drawing) {
  DeleteDrawingOleItems(drawing);
  drawing.CloseJournal(1);
  drawing.ClearDocument();
  drawing.PopCurrent();
}

// A message for the terminal: UTF-8, one line end at its end, no "\r".
void PrintMessage(const std::string& sjis, FILE* out) {
  std::string text;
  for (char c : SjisToUtf8(sjis))
    if (c != '\r') text += c;
  if (text.empty() || text.back() != '\n') text += '\n';
  std::fputs(text.c_str(), out);
}

}  // namespace

bool ParseReadMode(const char* word, int* mode) {
  if (!word || !mode) return false;
  static const struct {
    const char* name;
    int mode;
  } kModes[] = {{"new", kReadModeNew}, {"add", kReadModeAdd}, {"rep", kReadModeRep}};
  for (const auto& entry : kModes) {
    if (strcasecmp(word, entry.name) == 0) {
      *mode = entry.mode;
      return true;
    }
  }
  return false;
}

int RunReadDrawing(const char* startup, const char* outPath, const ReadDrawingOptions& options, FILE* out) {
  if (!startup || !outPath) return 1;
  ForgetReadHandover();
  if (FileExists(outPath))
    return Fail(JpEn("書き出し先のファイルが既にあります。", "The file to write exists already."), outPath, 0);

  Database drawing;
  drawing.Shading().settings = ProgramShadingSettings();
  int mode = options.mode;
  if (!options.into.empty()) {
    DbFile* in = OpenDbFile(options.into.c_str(), 'r');
    if (!in) return Fail(JpEn("ファイルを開けません。", "Cannot open the file."), options.into.c_str(), 0);
    drawing.PushCurrent(nullptr);
    const DbStatus loaded = LoadDbEntities(in);
    CloseDbFile(in);
    if (loaded != 0) {
      CloseDrawing(drawing);
      return ReportReadFailure(Caption(), options.into.c_str(), loaded);
    }
    // A drawing file brings its appendix (OLE items, property texts, the
    // thumbnail's screen, its bitmap images) along to OUT. A drawing whose
    // OLE items are damaged is not read into: OUT would pass for the whole
    // drawing without them (the read's box said which part is damaged).
    bool oleItemsWhole = true;
    // No trailer is no error; damaged items show in oleItemsWhole.
    (void)ReadDrawingAppendix(drawing, options.into.c_str(), &oleItemsWhole);
    if (!oleItemsWhole) {
      CloseDrawing(drawing);
      return Fail(JpEn("ファイルを最後まで読めませんでした。", "The file could not be read to its end."),
                  options.into.c_str(), 0);
    }
    // A drawing without entities reads like a new one; a drawing of an
    // older version is brought up to date first, as an open does.
    const bool empty = LiveEntities().empty();
    if ((empty && !StartNewDrawing(drawing)) || (!empty && !drawing.CheckDrawingVersion())) {
      const bool refused = !empty;
      CloseDrawing(drawing);
      return refused ? 1
                     : Fail(JpEn("新しい図面を作れません。", "A new drawing cannot be made."), options.into.c_str(), 0);
    }
    if (!empty) {
      drawing.LoadDrawingTables();
      LoadKeyframes(drawing);  // its stored display flags, as an open takes them
    }
  } else {
    drawing.PushCurrent(nullptr);
    if (!StartNewDrawing(drawing)) {
      CloseDrawing(drawing);
      return Fail(JpEn("新しい図面を作れません。", "A new drawing cannot be made."), outPath, 0);
    }
    // An ADD or REP request without an open drawing of its own opens a new
    // one and is read as NEW.
    mode = kReadModeNew;
  }

  const std::set<EntityId> before = LiveEntities();
  SetPendingReadRequest(startup, mode, options.cancel);
  int done = 0;
  bool converted = false;
  std::vector<std::string> lines;
  {
    CapturedMessages captured;
    UCmd_F_ReadVAMO_DDE command;
    command.SetDatabase(&drawing);
    command.Begin(false);
    done = RunCommandStep(&command, 0);
    converted = command.Converted();
    lines = captured.Lines();
  }
  const std::set<EntityId> after = LiveEntities();
  // The request is handled; the part-move drawing stays as the read left it.
  GetPendingReadRequest().file.clear();
  GetPendingReadRequest().cancel = false;

  int made = 0;
  for (Index* e = CurrentStore().StoreHead; e; e = e->next)
    if (!(e->flags & kFlagsDelBit) && e->classNo != kClassCommand && !before.count(EntityIdOf(*e))) ++made;
  int deleted = 0;
  for (EntityId id : before)
    if (!after.count(id)) ++deleted;

  int result = 0;
  if (done && converted) {
    // The display flags the read gave the drawing (the shading flags of its
    // new layers, the labels shown) go with it, as a save stores them.
    SaveKeyframes(drawing);
    result = WriteDrawingToNewFile(drawing, outPath, options.packed, Caption());
    if (result == 0)
      std::fprintf(out, "%s: %d entities made, %d deleted\n", DisplayPath(outPath).c_str(), made, deleted);
  } else {
    std::fprintf(out, "%s: %s, nothing written\n", DisplayPath(startup).c_str(), done ? "not converted" : "not read");
    result = 1;
  }
  // The files handed over go only once OUT holds the drawing made from them;
  // after any failure they stay, so that the request can be read again.
  if (result == 0)
    ConsumeReadHandover();
  else
    ForgetReadHandover();
  // A message shown in a box goes to the failure list as well: print it once.
  for (size_t i = 0; i < lines.size(); ++i)
    if (i == 0 || lines[i] != lines[i - 1]) PrintMessage(lines[i], out);
  std::fflush(out);

  CloseDrawing(drawing);
  return result;
}
