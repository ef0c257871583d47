// Opening, creating and saving a drawing: where its file lies and how it
// came to be open, the open sequence, new drawings from templates, saving
// in place and under another name, the user name recorded in the drawing,
// the window title, renumbering and purging the history.
//
// How a drawing is open (File().Origin()): 0 from a drawing file, 1 new from a
// template, 2 read-only, 3 restored from a journal opened by name, 4
// restored from the journal offered when the drawing was opened. Only
// origin 0 and 4 drawings save in place; the others take a new name.
#include "document/document_file.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "document/command_history.h"
#include "document/database.h"
#include "document/drawing_file.h"
#include "document/drawing_tables.h"
#include "document/entity_links.h"
#include "document/file_state.h"
#include "document/handover_data.h"
#include "document/journal_file.h"
#include "document/login_user.h"
#include "document/raster_underlay.h"
#include "document/shading.h"
#include "document/view_registry.h"
#include "platform/atomic_file.h"
#include "platform/clock.h"
#include "platform/jtext.h"
#include "platform/messages.h"
#include "platform/mode.h"
#include "platform/paths.h"
#include "platform/settings.h"
#include "platform/text.h"
#include "platform/window_messages.h"
#include "store/dictionary.h"
#include "store/entity_classes.h"
#include "store/history.h"
#include "store/read_failure.h"
#include "store/renumber.h"
#include "store/store.h"

int32_t NewDrawingCounter = 0;

// ---------------------------------------------------------------------------
// Frame templates, the user-name dialog.

namespace {

struct FrameTemplate {
  const char* name;
  int kind;
};
constexpr FrameTemplate kFrameTemplates[] = {
    {"gaiji.frm", -1},   {"kigou.frm", -2},    {"punit.frm", -3},     {"punit2.frm", -3},   {"punit3.frm", -3},
    {"punit4.frm", -3},  {"ptanpin5.frm", -4}, {"ptanpin5w.frm", -4}, {"ptanpin3.frm", -4}, {"ptanpin3w.frm", -4},
    {"knippou.frm", -5}, {"knippou1.frm", -5}, {"knippou2.frm", -5},
};

// Lower case of the ASCII letters only: the names compared are ASCII, and
// the bytes of a CP932 character never make one of them.
std::string AsciiLower(std::string_view s) {
  std::string out(s);
  for (char& c : out)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return out;
}

bool EndsWith(const std::string& s, std::string_view suffix) {
  return s.size() >= suffix.size() && s.compare(s.size() - suffix.size(), suffix.size(), suffix) == 0;
}

LoginUserDialog* g_loginUserDialog = nullptr;

}  // namespace

int FrameKindOfTemplate(std::string_view fileName) {
  const std::string lower = AsciiLower(fileName);
  for (const FrameTemplate& t : kFrameTemplates)
    if (lower == t.name) return t.kind;
  return 0;
}

const char* FrameKindTitle(int kind) {
  switch (kind) {
    case -1:
      return Jp("外字作成フレーム");
    case -2:
      return Jp("記号作成フレーム");
    case -3:
      return Jp("配管ユニット図フレーム");
    case -4:
      return Jp("単品加工図フレーム");
    case -5:
      return Jp("日報フレーム");
    default:
      return nullptr;
  }
}

void SetLoginUserDialog(LoginUserDialog* dialog) { g_loginUserDialog = dialog; }

LoginUserDialog& GetLoginUserDialog() { return g_loginUserDialog ? *g_loginUserDialog : RecordedLoginUser(); }

RecordedLoginUserDialog& RecordedLoginUser() {
  static RecordedLoginUserDialog dialog;
  return dialog;
}

bool RecordedLoginUserDialog::Run(std::string* name) {
  prefills_.push_back(name ? *name : std::string());
  if (answers_.empty()) return false;
  if (name) *name = answers_.front();
  answers_.erase(answers_.begin());
  return true;
}

void ResetDocumentFileState() {
  NewDrawingCounter = 0;
  g_loginUserDialog = nullptr;
  RecordedLoginUser().Reset();
}

// ---------------------------------------------------------------------------
// Paths.

namespace {

// A file system path taken apart as the system's full-path look-up takes
// it: absolute (a relative path is taken from the working folder), "."
// and ".." taken out by the text. `name` is empty when the path ends in a
// separator, "." or "..".
bool SplitNativePath(std::string native, std::string* nativeFolder, std::string* nativeName) {
  if (native.empty()) return false;
  if (native[0] != '/') {
    std::vector<char> cwd(PATH_MAX + 1);
    if (!::getcwd(cwd.data(), cwd.size())) return false;
    native = std::string(cwd.data()) + "/" + native;
  }
  std::vector<std::string> parts;
  bool endsInFolder = false;
  size_t start = 0;
  while (start <= native.size()) {
    size_t end = native.find('/', start);
    if (end == std::string::npos) end = native.size();
    const std::string part = native.substr(start, end - start);
    endsInFolder = part.empty() || part == "." || part == "..";
    if (part == "..") {
      if (!parts.empty()) parts.pop_back();
    } else if (!part.empty() && part != ".") {
      parts.push_back(part);
    }
    start = end + 1;
  }
  nativeFolder->assign("/");
  nativeName->clear();
  if (!endsInFolder && !parts.empty()) {
    *nativeName = parts.back();
    parts.pop_back();
  }
  for (const std::string& part : parts) *nativeFolder += part + "/";
  return true;
}

// A program path resolved as the full-path look-up resolves it
// (SplitNativePath), then, when it names a symbolic link, the file the
// link leads to: a drawing opened or saved through a link is that file,
// so that its saves, its protect file and its images go where the file
// is, and the link stays. Links in the folders are kept as named. The
// file need not exist, but its folder must. `named`, when given, gets the
// name as the path gives it (the link's own name), which says what kind
// of file the user asked for.
bool ResolveProgramPath(const char* path, std::string* folder, std::string* name, std::string* named = nullptr) {
  if (!path || !*path) return false;
  std::string nativeFolder, nativeName;
  if (!SplitNativePath(NativePath(path), &nativeFolder, &nativeName)) return false;
  if (named) *named = ProgramPathFromArgument(nativeName);
  if (!nativeName.empty()) {
    const std::string named = nativeFolder + nativeName;
    const std::string followed = FollowFileLinks(named);
    if (followed != named && !SplitNativePath(followed, &nativeFolder, &nativeName)) return false;
  }
  struct stat st;
  if (::stat(nativeFolder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return false;
  *folder = ProgramPathFromArgument(nativeFolder);
  *name = ProgramPathFromArgument(nativeName);
  return true;
}

// Whether two folder + name pairs name one file: the same existing file
// (device and inode), or names equal byte for byte in one folder once the
// folders are resolved (links followed). So a relative path, "./", a link
// to the folder or, on a file system that ignores letter case, another
// case of an existing file all name the drawing's own file.
bool IsSameDrawingFile(const std::string& folderA, const std::string& nameA, const std::string& folderB,
                       const std::string& nameB) {
  const std::string a = folderA + nameA;
  const std::string b = folderB + nameB;
  if (IsSameFile(a.c_str(), b.c_str())) return true;
  if (nameA != nameB) return false;
  char* realA = ::realpath(NativePath(folderA).c_str(), nullptr);
  char* realB = ::realpath(NativePath(folderB).c_str(), nullptr);
  const bool same = realA && realB && std::strcmp(realA, realB) == 0;
  std::free(realA);
  std::free(realB);
  return same;
}

// A file without write permission for anyone (the read-only attribute's
// counterpart), or one this user may not write.
bool IsReadOnlyFile(const std::string& path, const struct stat& st) {
  return (st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0 || ::access(NativePath(path).c_str(), W_OK) != 0;
}

// The drawing is current while one of these lives.
class CurrentDrawing {
 public:
  explicit CurrentDrawing(Database* db) : db_(db), pushed_(CurrentDatabase != db) {
    if (pushed_) db_->PushCurrent(nullptr);
  }
  ~CurrentDrawing() {
    if (pushed_) db_->PopCurrent();
  }
  CurrentDrawing(const CurrentDrawing&) = delete;
  CurrentDrawing& operator=(const CurrentDrawing&) = delete;

 private:
  Database* db_;
  bool pushed_;
};

constexpr int32_t kClassAuthor = 10;
constexpr int32_t kClassLoginUser = 11;
constexpr uint16_t kFileClassBitmap = 60;
constexpr char kTempBitmapSuffix[] = ".bmptmp";
// A highest number above this asks for a renumbering.
constexpr int32_t kRenumberAdviceLimit = 0x3FFFFFFF;
// The close command of a document window.
constexpr uint64_t kIdFileClose = 0xE102;

std::string EucText(const std::string& sjis) {
  std::string euc(2 * sjis.size() + 1, '\0');
  SjisToEucString(sjis.c_str(), euc.data());
  euc.resize(std::strlen(euc.c_str()));
  return euc;
}

std::string SjisText(const char* euc) {
  std::string sjis(euc ? euc : "");
  EucToSjisString(sjis.c_str(), sjis.data());
  sjis.resize(std::strlen(sjis.c_str()));
  return sjis;
}

// A bitmap entity's working copy in the temporary folder, as a program
// path; empty for any other entity or name.
std::string TempBitmapName(Index* e, const std::string& tempFolder) {
  if (e->classNo != kFileClassBitmap) return {};
  void* data = nullptr;
  if (GetSubrecordData(e, kKindFilename, 1, &data) != kDbOk || !data) return {};
  std::string name = SjisText(static_cast<const char*>(data));
  const std::string lower = AsciiLower(name);
  if (!EndsWith(lower, kTempBitmapSuffix) || name.compare(0, tempFolder.size(), tempFolder) != 0) return {};
  return name;
}

}  // namespace

// ---------------------------------------------------------------------------
// File state and the path of an open.

void DocumentFileState::InitFileState() {
  FileName().clear();
  Folder().clear();
  Journaling() = 0;
  Origin() = 0;
  SavedHead() = nullptr;
  JournalHead() = nullptr;
  Status() = 0;
  StoreStatus() = 0;
  NewNumber() = 0;
}

void DocumentFileState::ReleaseFileState() {
  if (UntouchedNewDrawing == &m_db) UntouchedNewDrawing = nullptr;
}

int DocumentFileState::SetDocumentPath(const char* path) {
  if (!path || !*path) {
    Status() = kDocNoPath;
    return 0;
  }
  std::string folder, name, named;
  if (!ResolveProgramPath(path, &folder, &name, &named)) {
    Status() = kDocNotFound;
    return 0;
  }
  if (folder.size() + name.size() > kMaxPath) {
    Status() = kDocPathTooLong;
    return 0;
  }
  FileName() = name;
  Folder() = folder;
  // The kind is the one the path names (a link "plan.db" is a drawing
  // whatever its file is called).
  const std::string lower = AsciiLower(named);
  if (lower.size() >= 4) {
    if (EndsWith(lower, ".db")) return 1;
    if (EndsWith(lower, ".frm")) {
      Origin() = 1;
      const int kind = FrameKindOfTemplate(named);
      NewNumber() = kind != 0 ? kind : ++NewDrawingCounter;
      return 1;
    }
    if (EndsWith(lower, ".tmp")) {
      JournalPath() = folder + name;
      FileName().clear();
      Folder().clear();
      Origin() = 3;
      return 1;
    }
  }
  Status() = kDocNotDrawing;
  FileName().clear();
  Folder().clear();
  JournalPath().clear();
  Origin() = 2;
  Journaling() = 0;
  return 0;
}

int DocumentFileState::CheckOpenFileAccess() {
  const std::string path = Origin() == 3 ? JournalPath() : Folder() + FileName();
  struct stat st;
  if (path.empty() || ::stat(NativePath(path).c_str(), &st) != 0) {
    Status() = kDocNotFound;
    return 0;
  }
  if (S_ISDIR(st.st_mode)) {
    Status() = kDocIsFolder;
    return 0;
  }
  if (!IsReadOnlyFile(path, st)) return 1;
  if (Origin() == 0) {
    if (MBWarningOC(JpEn("開く", "Open"),
                    JpEn("このファイルは、読み取り専用です。\n読み取り専用モードで開きます。",
                         "This file is read-only.\nIt opens read-only."),
                    1) == kIdCancel) {
      Status() = kDocCancelled;
      return 0;
    }
    Origin() = 2;
  } else if (Origin() == 3) {
    Status() = kDocReadOnlyJournal;
    return 0;
  }
  return 1;
}

// ---------------------------------------------------------------------------
// Opening.

int DocumentFileState::OpenDocumentFile(const char* path) {
  if (OpenDocumentSteps(path)) return 1;
  // The journal this open began holds nothing worth keeping; a restored
  // journal (origins 3 and 4) is the user's and stays.
  if (Origin() != 3 && Origin() != 4) (void)CloseJournal(1);
  return 0;
}

int DocumentFileState::OpenDocumentSteps(const char* path) {
  CurrentDrawing current(&m_db);
  Journaling() = IsDbNotBackup() ? 0 : 1;
  if (!SetDocumentPath(path) || !CheckOpenFileAccess()) return 0;
  (void)CreateJournal();  // always 1: without a journal the drawing is worked on unjournaled
  if (!ProtectOnOpen()) return 0;
  // What a killed save of this drawing left beside it goes (only files of
  // runs that ended, never a user's).
  if (Origin() != 1 && Origin() != 3) (void)RemoveDeadTemporaries(NativePath(Folder()), NativePath(FileName()));

  const bool restore = Origin() == 3 || Origin() == 4;
  if (restore) {
    if (!RestoreFromJournal()) return 0;
    (void)ReopenRestoredJournal();  // always 1: warns and works on unjournaled
    m_db.History().CountHistorySteps();
  } else if (!ReadDrawingFile(m_db)) {
    return 0;
  }

  // The tables of the drawing: loaded, older drawings converted, then
  // written back normalised so that every table entity exists.
  m_db.Views().BuildViewRecords();
  m_db.Tables().LoadMasks();
  m_db.Tables().LoadLayerTables();
  m_db.Tables().LoadMeasureSize();
  m_db.Tables().LoadScreens();
  LoadKeyframes(m_db);
  if (!restore && !CheckDrawingVersion()) return 0;
  m_db.Tables().NameUnnamedLayers(nullptr);
  // A table that cannot be written now is written again by the next save,
  // which fails when it still cannot be.
  (void)m_db.Tables().SaveMasks();
  (void)m_db.Tables().SaveLayerTables();
  (void)m_db.Tables().SaveMeasureSize();
  (void)m_db.Tables().SaveScreens();
  SaveKeyframes(m_db);
  m_db.Tables().DetectAxes();
  // Which entities came from which 2D element, as the last save kept it.
  m_db.Links().LoadEntityLinks();

  if (restore) {
    // A restored drawing differs from every file: it counts as modified.
    SavedHead() = nullptr;
    JournalHead() = nullptr;
  } else {
    if (Origin() != 1 && IsAppTypeSchool() && !IsAppTypeDebug() && !AskLoginUser()) {
      Status() = kDocNoUserName;
      return 0;
    }
    (void)WriteJournalBase();  // on failure journaling stops, and the work goes on without it
    SavedHead() = m_db.Store().StoreHead;
    JournalHead() = m_db.Store().StoreHead;
  }

  // A raster that cannot be loaded leaves the drawing without its underlay.
  if ((Origin() == 0 || Origin() == 2) && IsAppTypeRaster()) (void)LoadRasterUnderlay();
  std::string title;
  UpdateDocumentTitle(&title);

  // The first new drawing goes again when the user opens a drawing before
  // doing anything with it.
  if (Origin() == 1 && NewNumber() == 1) {
    UntouchedNewDrawing = &m_db;
    return 1;
  }
  if (Origin() == 1 && (NewNumber() > 0 || NewNumber() == -3 || NewNumber() == -4)) {
    UntouchedNewDrawing = nullptr;
    return 1;
  }
  if (Database* untouched = UntouchedNewDrawing;
      untouched && untouched != &m_db && !untouched->File().IsDocumentModified()) {
    if (Window* window = untouched->GetViewWindow(0)) PostWindowMessage(window, kWmCommand, kIdFileClose, 0);
  }
  UntouchedNewDrawing = nullptr;
  return 1;
}

int DocumentFileState::NewFromTemplate() {
  const std::string standard = RegCtrl::GetRegString(2) + "naro.frm";
  const std::string user = IsCustomFrm() ? RegCtrl::GetRegString(2001) : std::string();
  if (user.empty()) return OpenDocumentFile(standard.c_str());
  if (OpenDocumentFile(user.c_str())) return 1;
  MBWarningO(JpEn("新規図面", "New drawing"),
             JpEn("ツール－オプションで指定されたテンプレートファイルが存在しません。\n"
                  "標準のテンプレートファイルを開きます。",
                  "The template file chosen in Tools - Options does not exist.\n"
                  "The standard template opens."));
  SetCustomFrm(0);
  ClearDocument();
  return OpenDocumentFile(standard.c_str());
}

// ---------------------------------------------------------------------------
// Saving.

namespace {

// The tables into their entities right before a write: false when one
// could not be written (the drawing would lose it).
bool SaveTablesForWrite(Database& db) {
  // The table entities a save adds or replaces (an older drawing lacks
  // some) are no change of the user's: a drawing unchanged since its
  // journal base stays so, and its journal goes at the close as that of
  // any drawing that was only opened and saved.
  const bool unchangedSinceJournal = db.File().IsChangedSinceJournal() == 0;
  bool saved = db.Tables().SaveMasks() != 0;
  saved = db.Tables().SaveLayerTables() != 0 && saved;
  saved = db.Tables().SaveMeasureSize() != 0 && saved;
  saved = db.Tables().SaveScreens() != 0 && saved;
  SaveKeyframes(db);
  // The links of the 2D elements go with every save, so that a later read
  // of the same 2D drawing replaces their entities instead of adding them
  // again; before the highest numbers, since a new link table takes one.
  saved = db.Links().SaveEntityLinks() != 0 && saved;
  saved = db.Tables().SaveMaxNumbers() != 0 && saved;
  if (unchangedSinceJournal) db.File().JournalHead() = db.Store().StoreHead;
  if (!saved) {
    db.File().Status() = kDocWriteError;
    db.File().StoreStatus() = 0;
  }
  return saved;
}

// The advice after a save when a highest number passed half its range.
void AdviseRenumbering(const StoreContext& store) {
  for (int32_t number : store.MaxNumberTable) {
    if (number > kRenumberAdviceLimit) {
      MBWarningO(JpEn("図面の保存", "Save drawing"),
                 JpEn("この図面は要素番号が過半数を超えています。\n"
                      "次回【ツール－要素－要素番号の付け直し】を行うことをお勧めします。",
                      "The entity numbers of this drawing have passed half their range.\n"
                      "Renumber the entities (Tools - Entities - Renumber) next time."));
      return;
    }
  }
}

// The files saved beside the drawing once it is written: the user's parts
// and the raster underlay. The drawing stands written either way, but a
// file that was not written must not pass for saved: the user is told.
void SaveSideFiles(const Database& db, bool raster, const std::function<int()>& saveRaster) {
  if (!db.PartTexts().empty() && !db.WriteUserPartTexts()) {
    MBWarningO(JpEn("図面の保存", "Save drawing"),
               JpEn("ユーザー部品のファイルを保存できませんでした。", "A user part file could not be saved."));
  }
  if (raster && !saveRaster()) {
    MBWarningO(JpEn("図面の保存", "Save drawing"),
               JpEn("ラスタのファイルを保存できませんでした。", "The raster file could not be saved."));
  }
}

}  // namespace

int DocumentFileState::SaveDocumentFile(const char* path) {
  if (!path) return SaveInPlace();
  std::string name, folder;
  if (!SplitSavePath(path, &name, &folder)) return 0;
  // The resolved paths are compared, not the texts: the drawing's own
  // file named another way must neither meet its own protect file nor get
  // a second copy.
  if (!FileName().empty() && IsSameDrawingFile(folder, name, Folder(), FileName())) return SaveInPlace();

  CurrentDrawing current(&m_db);
  const std::string target = folder + name;
  if (!ProtectSaveTarget(target.c_str())) return 0;
  if (!SaveTablesForWrite(m_db) || !WriteDrawingFile(m_db, target.c_str())) {
    DeleteTargetProtectFile(target.c_str());
    return 0;
  }
  SaveSideFiles(m_db, IsAppTypeRaster() && Raster() && Raster()->HoldsLoadedRaster(),
                [&] { return SaveRasterAs(target.c_str()); });
  DeleteProtectFile();
  Folder() = folder;
  FileName() = name;
  SavedHead() = m_db.Store().StoreHead;
  Origin() = 0;
  // The protect file the target got above is the drawing's own now: it is
  // replaced by one that names the journal under its new name.
  OwnsProtectFile() = 1;
  DeleteProtectFile();
  (void)RenameJournal();  // always 1: it warns itself
  (void)ProtectOnOpen();  // the drawing is saved: a protect file it cannot take leaves it unprotected
  std::string title;
  UpdateDocumentTitle(&title);
  // The OLE items hold no server here, so there are no host names to give.
  AdviseRenumbering(m_db.Store());
  return 1;
}

int DocumentFileState::SaveInPlace() {
  if (!CanSaveInPlace()) return 0;
  CurrentDrawing current(&m_db);
  if (!SaveTablesForWrite(m_db) || !WriteToOwnFile()) return 0;
  SaveSideFiles(m_db, IsAppTypeRaster() && Raster() && Raster()->HoldsLoadedRaster(),
                [&] { return SaveRasterInPlace(); });
  Origin() = 0;
  SavedHead() = m_db.Store().StoreHead;
  AdviseRenumbering(m_db.Store());
  return 1;
}

int DocumentFileState::CanSaveInPlace() {
  if (Origin() == 1 || Origin() == 2 || Origin() == 3) {
    Status() = kDocNoSaveInPlace;
    return 0;
  }
  return 1;
}

int DocumentFileState::WriteToOwnFile() {
  const std::string path = Folder() + FileName();
  return WriteDrawingFile(m_db, path.c_str());
}

int DocumentFileState::SplitSavePath(const char* path, std::string* name, std::string* folder) {
  std::string resolvedFolder, resolvedName, named;
  if (!ResolveProgramPath(path, &resolvedFolder, &resolvedName, &named)) {
    Status() = kDocBadSavePath;
    return 0;
  }
  if (resolvedFolder.size() + resolvedName.size() > kMaxPath) {
    Status() = kDocPathTooLong;
    return 0;
  }
  const std::string lower = AsciiLower(named);
  if (lower.size() <= 3 || !EndsWith(lower, ".db")) {
    Status() = kDocBadExtension;
    return 0;
  }
  if (name) *name = resolvedName;
  if (folder) *folder = resolvedFolder;
  return 1;
}

// ---------------------------------------------------------------------------
// Messages, names, title.

namespace {

// A read that stopped at a line it refused: the box names the file, the
// line and why, as the command-line jobs do. False when the reader
// remembered no such line (the status alone is all there is to show).
bool ShowReadFailure(const Database& db, const char* caption) {
  const std::string why = DescribeDbReadFailure();
  if (why.empty()) return false;
  std::string text = JpEn("図面の読込みでエラーが発生しました。", "Reading the drawing failed.");
  const std::string path = db.File().Folder() + db.File().FileName();
  if (!path.empty()) text += "\n" + path;
  text += "\n" + why;
  text += FormatString("\n(0x%08x)", static_cast<unsigned>(db.File().StoreStatus()));
  MBErrorO(caption, text.c_str());
  return true;
}

}  // namespace

void DocumentFileState::ShowDocumentError(const char* caption) {
  const char* text = nullptr;
  switch (Status()) {
    case kDocNoPath:
      text = JpEn("ファイル名が指定されていません。", "No file name was given.");
      break;
    case kDocBadSavePath:
      text = JpEn("指定されたファイル名が無効です。", "The file name is not valid.");
      break;
    case kDocBadExtension:
      text = JpEn("拡張子が不正です。", "The file name extension is wrong.");
      break;
    case kDocNotFound:
      text = JpEn("指定されたファイルが見つかりません。", "The file was not found.");
      break;
    case kDocPathTooLong:
      text = JpEn("ファイルの絶対パスが長すぎます。", "The full path of the file is too long.");
      break;
    case kDocNotDrawing:
      text = JpEn("このファイルは図面ファイルではありません。", "This file is not a drawing file.");
      break;
    case kDocIsFolder:
      text = JpEn("指定されたファイル名は、ディレクトリです。", "The name given is a folder.");
      break;
    case kDocCancelled:
      FailMsg(JpEn("図面の読込みが中止されました", "Reading the drawing was cancelled"), 20, 0);
      return;
    case kDocReadOnlyJournal:
      text = JpEn("読み取り専用の仮登録ファイルは開けません。", "A read-only recovery journal cannot be opened.");
      break;
    case kDocNoComputerName:
      text = JpEn("プロテクトＩＤが設定されていません。", "The protect ID (computer name) is not set.");
      break;
    case kDocNotReadable:
      text = JpEn("この図面を開くことができません。ファイルが壊れている可能性があります。",
                  "This drawing cannot be opened. The file may be damaged.");
      break;
    case kDocNotWritable:
      text = JpEn("指定のファイルへの保存ができません。現在使用中か読み取り専用の可能性があります。",
                  "The drawing cannot be saved to this file. It may be in use or read-only.");
      break;
    case kDocReadError:
      if (ShowReadFailure(m_db, caption)) return;
      [[fallthrough]];
    case kDocWriteError:
    case kDocRestoreError: {
      const char* format = Status() == kDocReadError ? JpEn("図面の読込みでエラーが発生しました。(stat=%d, 0x%08x)",
                                                            "Reading the drawing failed. (stat=%d, 0x%08x)")
                           : Status() == kDocWriteError
                               ? JpEn("図面の保存でエラーが発生しました。(stat=%d, 0x%08x)",
                                      "Saving the drawing failed. (stat=%d, 0x%08x)")
                               : JpEn("仮登録の復元に失敗しました。(stat=%d, 0x%08x)",
                                      "Restoring the recovery journal failed. (stat=%d, 0x%08x)");
      char buffer[256];
      // The format is one of the fixed texts above.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
      FormatBounded(buffer, sizeof buffer, format, StoreStatus(), static_cast<unsigned>(StoreStatus()));
#pragma GCC diagnostic pop
      MBErrorO(caption, buffer);
      return;
    }
    case kDocStreamError:
      text = JpEn("図面の保存でファイルエラーが発生しました。", "A file error occurred while saving the drawing.");
      break;
    case kDocCloseError:
      text = JpEn("図面の保存でクローズエラーが発生しました。", "The saved drawing could not be closed.");
      break;
    case kDocUnknownVersion:
      text = JpEn("図面のバージョンが認識できません。", "The version of the drawing is not known.");
      break;
    case kDocConversionFailed:
      text = JpEn("コンバートでエラーが発生しました。", "The conversion failed.");
      break;
    case kDocNoSaveInPlace:
      text = JpEn("この図面は、上書き保存できません。「名前を付けて保存」で別の名前を付けて下さい。",
                  "This drawing cannot be saved in place. Save it under another name (Save As).");
      break;
    case kDocEmpty:
      text = JpEn("データが空のため開くことができません。", "The drawing holds no data and cannot be opened.");
      break;
    case kDocNoUserName:
      text = JpEn("作成者の設定ができないため、開くことができません。",
                  "The drawing cannot be opened without its user name.");
      break;
    case kDocRestoreCancelled:
      FailMsg(JpEn("仮登録の復元が中止されました", "Restoring the recovery journal was cancelled"), 20, 0);
      return;
    case kDocBadJournalVersion:
      text = JpEn("仮登録ファイルのバージョンが不正です。", "The version of the recovery journal is wrong.");
      break;
    case kDocJournalNotOpened:
      text = JpEn("この仮登録ファイルを開くことができません。", "This recovery journal cannot be opened.");
      break;
    default:
      return;
  }
  MBErrorO(caption, text);
}

void DocumentFileState::GetDocumentFileName(std::string* out) const { *out = FileName(); }

void DocumentFileState::GetDocumentPathName(std::string* out) const { *out = Folder() + FileName(); }

namespace {

// The number a title of another drawing claims for the drawing name: 1 for
// "<name> (3D) ", n for "<name>(n-1) (3D) ", else 0.
int TitleNumber(const std::string& title, const std::string& name) {
  const std::string plain = name + " (3D) ";
  if (title == plain) return 1;
  constexpr std::string_view kTail = ") (3D) ";
  if (title.size() <= kTail.size() || title.compare(title.size() - kTail.size(), kTail.size(), kTail) != 0) return 0;
  const std::string rest = title.substr(0, title.size() - kTail.size());
  const size_t open = rest.rfind('(');
  if (open == std::string::npos || open + 1 == rest.size() || rest.compare(0, open, name) != 0 || open != name.size())
    return 0;
  long long n = 0;
  for (size_t i = open + 1; i < rest.size(); ++i) {
    if (rest[i] < '0' || rest[i] > '9') return 0;
    n = n * 10 + (rest[i] - '0');
    if (n > INT_MAX - 1) return 0;
  }
  return n > 0 ? static_cast<int>(n) : 0;
}

}  // namespace

void DocumentFileState::UpdateDocumentTitle(std::string* out) {
  std::string title;
  switch (Origin()) {
    case 1:
      if (const char* frame = FrameKindTitle(NewNumber())) {
        title = frame;
      } else if (GetSoftwareType() != 5) {
        title = FormatString("%s%d", Jp("新規図面"), NewNumber());
      } else if (m_db.Handover().ZumenFileName().empty()) {
        title = FormatString("%s(%d)", Jp("３Ｄ図面"), NewNumber());
      } else {
        // Several 3D drawings of one 2D drawing are numbered above the
        // highest number the open ones carry.
        int number = 1;
        for (const Database* other : AllDatabases) {
          if (other == &m_db) continue;
          const int claimed = TitleNumber(other->File().Title(), m_db.Handover().ZumenFileName());
          if (claimed >= number) number = claimed + 1;
        }
        title = number > 1 ? FormatString("%s(%d) (3D) ", m_db.Handover().ZumenFileName().c_str(), number)
                           : m_db.Handover().ZumenFileName() + " (3D) ";
      }
      break;
    case 2:
      title = FileName() + Jp("（読み取り専用）");
      break;
    case 3:
      title = Jp("復元図面[") + PathFileName(RestoredJournal()) + "]";
      break;
    case 4:
      title = FileName() + Jp("（復元図面[") + PathFileName(RestoredJournal()) + Jp("]）");
      break;
    default:
      title = FileName();
      break;
  }
  Title() = title;
  if (out) *out = std::move(title);
}

int DocumentFileState::IsGaijiFrame() const { return Origin() == 1 && NewNumber() == -1 ? 1 : 0; }
int DocumentFileState::IsSymbolFrame() const { return Origin() == 1 && NewNumber() == -2 ? 1 : 0; }
int DocumentFileState::IsPipeUnitFrame() const { return Origin() == 1 && NewNumber() == -3 ? 1 : 0; }
int DocumentFileState::IsSingleItemFrame() const { return Origin() == 1 && NewNumber() == -4 ? 1 : 0; }
int DocumentFileState::IsDailyReportFrame() const { return Origin() == 1 && NewNumber() == -5 ? 1 : 0; }

int DocumentFileState::IsDocumentModified() const {
  if (IsGaijiFrame() || IsSymbolFrame()) return 0;
  return m_db.Store().StoreHead != SavedHead() ? 1 : 0;
}

void DocumentFileState::ClearSavedEntityTop() { SavedHead() = nullptr; }

// ---------------------------------------------------------------------------
// The user name.

int DocumentFileState::AskLoginUser() {
  // Prefilled with the name of the last author of the drawing.
  std::string name;
  for (Index* e = m_db.Store().StoreHead; e; e = e->next) {
    if (e->classNo != kClassAuthor || (e->flags & kFlagsDelBit)) continue;
    void* data = nullptr;
    if (GetSubrecordData(e, kKindString, 1, &data) == kDbOk && data) name = SjisText(static_cast<const char*>(data));
    break;
  }
  // The dialog is modal: the windows it disables while it runs are its own
  // business.
  if (!GetLoginUserDialog().Run(&name)) return 0;

  CurrentDrawing current(&m_db);
  Index* user = nullptr;
  if (NewEntity(&user) != kDbOk || !user) return 0;
  const std::string euc = EucText(name);
  const int32_t login = static_cast<int32_t>(LocalTimeToSeconds(GetLocalTimeNow()));
  const int32_t saved = 0;
  if (SetEntityMode(user, 0, 0) != kDbOk || SetEntityClass(user, kClassLoginUser) != kDbOk ||
      SetEntityLayer(user, 1) != kDbOk || AddSubrecords(user, kKindString, {euc.c_str()}) != kDbOk ||
      AddSubrecords(user, kKindTime, {&login, &saved}) != kDbOk || CommitEntity(user, kCommitAdd) != kDbOk) {
    FreeEntity(user);
    return 0;
  }
  return 1;
}

// ---------------------------------------------------------------------------
// Clearing, renumbering, purging.

void DocumentFileState::ClearDocument() {
  CurrentDrawing current(&m_db);
  // The drawing goes: a journal that cannot be closed or deleted was reported by a box.
  (void)CloseJournal(0);
  (void)DeleteJournalFile();
  DeleteProtectFile();
  DeleteBitmapTemps();
  if (m_db.Store().ChainFront()) {
    m_db.FreeEntities();
    m_db.Views().FreeViewRecords();
  }
  // The items name entities that are gone now.
  m_db.Views().FreeOleItems();
  // Nothing may compare equal to an entity that is gone.
  SavedHead() = nullptr;
  JournalHead() = nullptr;
}

int CommandHistory::RenumberDrawing() {
  CurrentDrawing current(&m_db);
  // No hidden version may keep a number that a renumbered entity takes:
  // the redo tail and the history go first.
  DropRedoTail();
  DiscardHistory();
  if (!RenumberStore()) return 0;
  m_db.ReconcileOleItems(0, nullptr);
  m_db.Views().FreeViewRecords();
  m_db.Views().BuildViewRecords();
  // A table that cannot be written now is written again by the next save.
  (void)m_db.Tables().SaveMasks();
  (void)m_db.Tables().SaveLayerTables();
  (void)m_db.Tables().SaveMeasureSize();
  (void)m_db.Tables().SaveScreens();
  SaveKeyframes(m_db);
  // A journal that cannot start again stops (with a box); the drawing goes on.
  (void)m_db.File().TruncateJournal();
  (void)m_db.File().WriteJournalBase();
  // The numbers differ from the file's now.
  m_db.File().ClearSavedEntityTop();
  std::string title;
  m_db.File().UpdateDocumentTitle(&title);
  return 1;
}

int CommandHistory::RenumberStore() {
  CurrentDrawing current(&m_db);
  std::memset(m_db.Store().MaxNumberTable, 0, sizeof m_db.Store().MaxNumberTable);
  if (m_db.Links().RenumberEntitiesKeepingLinks(m_db.Store().StoreHead, 1) != 0) return 0;
  IndexMapRemoveAll();
  IndexMapAdds(m_db.Store().StoreHead);
  return 1;
}

int CommandHistory::PurgeHistory() {
  CurrentDrawing current(&m_db);
  if (m_db.File().IsDocumentModified()) m_db.File().ClearSavedEntityTop();
  DropRedoTail();
  DiscardHistory();
  m_db.ReconcileOleItems(0, nullptr);
  // A journal that cannot start again stops (with a box); the drawing goes on.
  (void)m_db.File().TruncateJournal();
  (void)m_db.File().WriteJournalBase();
  return 1;
}

void CommandHistory::DiscardHistory() {
  CurrentDrawing current(&m_db);
  const std::string tempFolder = RegCtrl::GetTempDirectory();
  // The working copies of the bitmap versions that go, and whether the
  // heads remembered at the last save and journal base go with them.
  std::vector<std::string> noted;
  bool savedHeadGoes = false;
  bool journalHeadGoes = false;
  for (Index* e = m_db.Store().StoreHead; e; e = e->next) {
    if (!(e->flags & kFlagsDelBit) && e->classNo != kCommandBoundaryClass) continue;
    savedHeadGoes = savedHeadGoes || e == m_db.File().SavedHead();
    journalHeadGoes = journalHeadGoes || e == m_db.File().JournalHead();
    std::string name = TempBitmapName(e, tempFolder);
    if (!name.empty() && std::find(noted.begin(), noted.end(), name) == noted.end()) noted.push_back(std::move(name));
  }
  ::PurgeHistory();
  if (savedHeadGoes) m_db.File().SavedHead() = nullptr;
  if (journalHeadGoes) m_db.File().JournalHead() = nullptr;
  for (Index* e = m_db.Store().StoreHead; e && !noted.empty(); e = e->next) {
    const std::string name = TempBitmapName(e, tempFolder);
    if (!name.empty()) noted.erase(std::remove(noted.begin(), noted.end(), name), noted.end());
  }
  // Only files inside the program's own temporary folder are deleted.
  for (const std::string& name : noted) RemoveTempFile(name.c_str());
  UndoCount() = 0;
}

// ---------------------------------------------------------------------------
// The drawing's names for these, which the other folders call.

int Database::OpenDocumentFile(const char* path) { return File().OpenDocumentFile(path); }

int Database::NewFromTemplate() { return File().NewFromTemplate(); }

int Database::SaveDocumentFile(const char* path) { return File().SaveDocumentFile(path); }

void Database::ShowDocumentError(const char* caption) { File().ShowDocumentError(caption); }

void Database::GetDocumentPathName(std::string* out) const { File().GetDocumentPathName(out); }

void Database::UpdateDocumentTitle(std::string* out) { File().UpdateDocumentTitle(out); }

int Database::IsPipeUnitFrame() const { return File().IsPipeUnitFrame(); }

int Database::IsSingleItemFrame() const { return File().IsSingleItemFrame(); }

int Database::IsDocumentModified() const { return File().IsDocumentModified(); }

void Database::ClearSavedEntityTop() { File().ClearSavedEntityTop(); }

void Database::ClearDocument() { File().ClearDocument(); }
