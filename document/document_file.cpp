// Opening, creating and saving a drawing: where its file lies and how it
// came to be open, the open sequence, new drawings from templates, saving
// in place and under another name, the user name recorded in the drawing,
// the window title, renumbering and purging the history.
//
// How a drawing is open (m_nOrigin): 0 from a drawing file, 1 new from a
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
#include <string>
#include <vector>

#include "document/database.h"
#include "document/drawing_file.h"
#include "document/journal_file.h"
#include "document/login_user.h"
#include "document/shading.h"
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
constexpr uint16_t kClassBitmap = 60;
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
  if (e->classNo != kClassBitmap) return {};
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

void Database::InitFileState() {
  m_strFileName.clear();
  m_strFolder.clear();
  m_bJournal = 0;
  m_nOrigin = 0;
  m_pSavedHead = nullptr;
  m_pJournalHead = nullptr;
  m_nStatus = 0;
  m_nStoreStatus = 0;
  m_nNewNumber = 0;
}

void Database::ReleaseFileState() {
  if (UntouchedNewDrawing == this) UntouchedNewDrawing = nullptr;
}

int Database::SetDocumentPath(const char* path) {
  if (!path || !*path) {
    m_nStatus = kDocNoPath;
    return 0;
  }
  std::string folder, name, named;
  if (!ResolveProgramPath(path, &folder, &name, &named)) {
    m_nStatus = kDocNotFound;
    return 0;
  }
  if (folder.size() + name.size() > kMaxPath) {
    m_nStatus = kDocPathTooLong;
    return 0;
  }
  m_strFileName = name;
  m_strFolder = folder;
  // The kind is the one the path names (a link "plan.db" is a drawing
  // whatever its file is called).
  const std::string lower = AsciiLower(named);
  if (lower.size() >= 4) {
    if (EndsWith(lower, ".db")) return 1;
    if (EndsWith(lower, ".frm")) {
      m_nOrigin = 1;
      const int kind = FrameKindOfTemplate(named);
      m_nNewNumber = kind != 0 ? kind : ++NewDrawingCounter;
      return 1;
    }
    if (EndsWith(lower, ".tmp")) {
      m_strJournalPath = folder + name;
      m_strFileName.clear();
      m_strFolder.clear();
      m_nOrigin = 3;
      return 1;
    }
  }
  m_nStatus = kDocNotDrawing;
  m_strFileName.clear();
  m_strFolder.clear();
  m_strJournalPath.clear();
  m_nOrigin = 2;
  m_bJournal = 0;
  return 0;
}

int Database::CheckOpenFileAccess() {
  const std::string path = m_nOrigin == 3 ? m_strJournalPath : m_strFolder + m_strFileName;
  struct stat st;
  if (path.empty() || ::stat(NativePath(path).c_str(), &st) != 0) {
    m_nStatus = kDocNotFound;
    return 0;
  }
  if (S_ISDIR(st.st_mode)) {
    m_nStatus = kDocIsFolder;
    return 0;
  }
  if (!IsReadOnlyFile(path, st)) return 1;
  if (m_nOrigin == 0) {
    if (MBWarningOC(JpEn("開く", "Open"),
                    JpEn("このファイルは、読み取り専用です。\n読み取り専用モードで開きます。",
                         "This file is read-only.\nIt opens read-only."),
                    1) == kIdCancel) {
      m_nStatus = kDocCancelled;
      return 0;
    }
    m_nOrigin = 2;
  } else if (m_nOrigin == 3) {
    m_nStatus = kDocReadOnlyJournal;
    return 0;
  }
  return 1;
}

// ---------------------------------------------------------------------------
// Opening.

int Database::OpenDocumentFile(const char* path) {
  if (OpenDocumentSteps(path)) return 1;
  // The journal this open began holds nothing worth keeping; a restored
  // journal (origins 3 and 4) is the user's and stays.
  if (m_nOrigin != 3 && m_nOrigin != 4) (void)CloseJournal(1);
  return 0;
}

int Database::OpenDocumentSteps(const char* path) {
  CurrentDrawing current(this);
  m_bJournal = IsDbNotBackup() ? 0 : 1;
  if (!SetDocumentPath(path) || !CheckOpenFileAccess()) return 0;
  (void)CreateJournal();
  if (!ProtectOnOpen()) return 0;
  // What a killed save of this drawing left beside it goes (only files of
  // runs that ended, never a user's).
  if (m_nOrigin != 1 && m_nOrigin != 3) (void)RemoveDeadTemporaries(NativePath(m_strFolder), NativePath(m_strFileName));

  const bool restore = m_nOrigin == 3 || m_nOrigin == 4;
  if (restore) {
    if (!RestoreFromJournal()) return 0;
    (void)ReopenRestoredJournal();
    CountHistorySteps();
  } else if (!ReadDrawingFile(*this)) {
    return 0;
  }

  // The tables of the drawing: loaded, older drawings converted, then
  // written back normalised so that every table entity exists.
  BuildViewRecords();
  LoadMasks();
  LoadLayerTables();
  LoadMeasureSize();
  LoadScreens();
  LoadKeyframes(*this);
  if (!restore && !CheckDrawingVersion()) return 0;
  NameUnnamedLayers(nullptr);
  // A table that cannot be written now is written again by the next save,
  // which fails when it still cannot be.
  (void)SaveMasks();
  (void)SaveLayerTables();
  (void)SaveMeasureSize();
  (void)SaveScreens();
  SaveKeyframes(*this);
  DetectAxes();
  // Which entities came from which 2D element, as the last save kept it.
  LoadEntityLinks();

  if (restore) {
    // A restored drawing differs from every file: it counts as modified.
    m_pSavedHead = nullptr;
    m_pJournalHead = nullptr;
  } else {
    if (m_nOrigin != 1 && IsAppTypeSchool() && !IsAppTypeDebug() && !AskLoginUser()) {
      m_nStatus = kDocNoUserName;
      return 0;
    }
    (void)WriteJournalBase();
    m_pSavedHead = m_store.StoreHead;
    m_pJournalHead = m_store.StoreHead;
  }

  if ((m_nOrigin == 0 || m_nOrigin == 2) && IsAppTypeRaster()) (void)LoadRasterUnderlay();
  std::string title;
  UpdateDocumentTitle(&title);

  // The first new drawing goes again when the user opens a drawing before
  // doing anything with it.
  if (m_nOrigin == 1 && m_nNewNumber == 1) {
    UntouchedNewDrawing = this;
    return 1;
  }
  if (m_nOrigin == 1 && (m_nNewNumber > 0 || m_nNewNumber == -3 || m_nNewNumber == -4)) {
    UntouchedNewDrawing = nullptr;
    return 1;
  }
  if (Database* untouched = UntouchedNewDrawing; untouched && untouched != this && !untouched->IsDocumentModified()) {
    if (Window* window = untouched->GetViewWindow(0)) PostWindowMessage(window, kWmCommand, kIdFileClose, 0);
  }
  UntouchedNewDrawing = nullptr;
  return 1;
}

int Database::NewFromTemplate() {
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
  const bool unchangedSinceJournal = db.IsChangedSinceJournal() == 0;
  bool saved = db.SaveMasks() != 0;
  saved = db.SaveLayerTables() != 0 && saved;
  saved = db.SaveMeasureSize() != 0 && saved;
  saved = db.SaveScreens() != 0 && saved;
  SaveKeyframes(db);
  // The links of the 2D elements go with every save, so that a later read
  // of the same 2D drawing replaces their entities instead of adding them
  // again; before the highest numbers, since a new link table takes one.
  saved = db.SaveEntityLinks() != 0 && saved;
  saved = db.SaveMaxNumbers() != 0 && saved;
  if (unchangedSinceJournal) db.m_pJournalHead = db.m_store.StoreHead;
  if (!saved) {
    db.m_nStatus = kDocWriteError;
    db.m_nStoreStatus = 0;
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

}  // namespace

int Database::SaveDocumentFile(const char* path) {
  if (!path) return SaveInPlace();
  std::string name, folder;
  if (!SplitSavePath(path, &name, &folder)) return 0;
  // The resolved paths are compared, not the texts: the drawing's own
  // file named another way must neither meet its own protect file nor get
  // a second copy.
  if (!m_strFileName.empty() && IsSameDrawingFile(folder, name, m_strFolder, m_strFileName)) return SaveInPlace();

  CurrentDrawing current(this);
  const std::string target = folder + name;
  if (!ProtectSaveTarget(target.c_str())) return 0;
  if (!SaveTablesForWrite(*this) || !WriteDrawingFile(*this, target.c_str())) {
    DeleteTargetProtectFile(target.c_str());
    return 0;
  }
  (void)WriteUserPartTexts();
  if (IsAppTypeRaster()) (void)SaveRasterAs(target.c_str());
  DeleteProtectFile();
  m_strFolder = folder;
  m_strFileName = name;
  m_pSavedHead = m_store.StoreHead;
  m_nOrigin = 0;
  // The protect file the target got above is the drawing's own now: it is
  // replaced by one that names the journal under its new name.
  m_bOwnsProtectFile = 1;
  DeleteProtectFile();
  (void)RenameJournal();
  (void)ProtectOnOpen();
  std::string title;
  UpdateDocumentTitle(&title);
  // The OLE items hold no server here, so there are no host names to give.
  AdviseRenumbering(m_store);
  return 1;
}

int Database::SaveInPlace() {
  if (!CanSaveInPlace()) return 0;
  CurrentDrawing current(this);
  if (!SaveTablesForWrite(*this) || !WriteToOwnFile()) return 0;
  (void)WriteUserPartTexts();
  if (IsAppTypeRaster()) (void)SaveRasterInPlace();
  m_nOrigin = 0;
  m_pSavedHead = m_store.StoreHead;
  AdviseRenumbering(m_store);
  return 1;
}

int Database::CanSaveInPlace() {
  if (m_nOrigin == 1 || m_nOrigin == 2 || m_nOrigin == 3) {
    m_nStatus = kDocNoSaveInPlace;
    return 0;
  }
  return 1;
}

int Database::WriteToOwnFile() {
  const std::string path = m_strFolder + m_strFileName;
  return WriteDrawingFile(*this, path.c_str());
}

int Database::SplitSavePath(const char* path, std::string* name, std::string* folder) {
  std::string resolvedFolder, resolvedName, named;
  if (!ResolveProgramPath(path, &resolvedFolder, &resolvedName, &named)) {
    m_nStatus = kDocBadSavePath;
    return 0;
  }
  if (resolvedFolder.size() + resolvedName.size() > kMaxPath) {
    m_nStatus = kDocPathTooLong;
    return 0;
  }
  const std::string lower = AsciiLower(named);
  if (lower.size() <= 3 || !EndsWith(lower, ".db")) {
    m_nStatus = kDocBadExtension;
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
  const std::string path = db.m_strFolder + db.m_strFileName;
  if (!path.empty()) text += "\n" + path;
  text += "\n" + why;
  text += FormatString("\n(0x%08x)", static_cast<unsigned>(db.m_nStoreStatus));
  MBErrorO(caption, text.c_str());
  return true;
}

}  // namespace

void Database::ShowDocumentError(const char* caption) {
  const char* text = nullptr;
  switch (m_nStatus) {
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
      if (ShowReadFailure(*this, caption)) return;
      [[fallthrough]];
    case kDocWriteError:
    case kDocRestoreError: {
      const char* format = m_nStatus == kDocReadError ? JpEn("図面の読込みでエラーが発生しました。(stat=%d, 0x%08x)",
                                                             "Reading the drawing failed. (stat=%d, 0x%08x)")
                           : m_nStatus == kDocWriteError
                               ? JpEn("図面の保存でエラーが発生しました。(stat=%d, 0x%08x)",
                                      "Saving the drawing failed. (stat=%d, 0x%08x)")
                               : JpEn("仮登録の復元に失敗しました。(stat=%d, 0x%08x)",
                                      "Restoring the recovery journal failed. (stat=%d, 0x%08x)");
      char buffer[256];
      // The format is one of the fixed texts above.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
      FormatBounded(buffer, sizeof buffer, format, m_nStoreStatus, static_cast<unsigned>(m_nStoreStatus));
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

void Database::GetDocumentFileName(std::string* out) const { *out = m_strFileName; }

void Database::GetDocumentPathName(std::string* out) const { *out = m_strFolder + m_strFileName; }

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

void Database::UpdateDocumentTitle(std::string* out) {
  std::string title;
  switch (m_nOrigin) {
    case 1:
      if (const char* frame = FrameKindTitle(m_nNewNumber)) {
        title = frame;
      } else if (GetSoftwareType() != 5) {
        title = FormatString("%s%d", Jp("新規図面"), m_nNewNumber);
      } else if (m_strZumenFileName.empty()) {
        title = FormatString("%s(%d)", Jp("３Ｄ図面"), m_nNewNumber);
      } else {
        // Several 3D drawings of one 2D drawing are numbered above the
        // highest number the open ones carry.
        int number = 1;
        for (const Database* other : AllDatabases) {
          if (other == this) continue;
          const int claimed = TitleNumber(other->m_strTitle, m_strZumenFileName);
          if (claimed >= number) number = claimed + 1;
        }
        title = number > 1 ? FormatString("%s(%d) (3D) ", m_strZumenFileName.c_str(), number)
                           : m_strZumenFileName + " (3D) ";
      }
      break;
    case 2:
      title = m_strFileName + Jp("（読み取り専用）");
      break;
    case 3:
      title = Jp("復元図面[") + PathFileName(m_strRestoredJournal) + "]";
      break;
    case 4:
      title = m_strFileName + Jp("（復元図面[") + PathFileName(m_strRestoredJournal) + Jp("]）");
      break;
    default:
      title = m_strFileName;
      break;
  }
  m_strTitle = title;
  if (out) *out = std::move(title);
}

int Database::IsGaijiFrame() const { return m_nOrigin == 1 && m_nNewNumber == -1 ? 1 : 0; }
int Database::IsSymbolFrame() const { return m_nOrigin == 1 && m_nNewNumber == -2 ? 1 : 0; }
int Database::IsPipeUnitFrame() const { return m_nOrigin == 1 && m_nNewNumber == -3 ? 1 : 0; }
int Database::IsSingleItemFrame() const { return m_nOrigin == 1 && m_nNewNumber == -4 ? 1 : 0; }
int Database::IsDailyReportFrame() const { return m_nOrigin == 1 && m_nNewNumber == -5 ? 1 : 0; }

int Database::IsDocumentModified() const {
  if (IsGaijiFrame() || IsSymbolFrame()) return 0;
  return m_store.StoreHead != m_pSavedHead ? 1 : 0;
}

void Database::ClearSavedEntityTop() { m_pSavedHead = nullptr; }

// ---------------------------------------------------------------------------
// The user name.

int Database::AskLoginUser() {
  // Prefilled with the name of the last author of the drawing.
  std::string name;
  for (Index* e = m_store.StoreHead; e; e = e->next) {
    if (e->classNo != kClassAuthor || (e->flags & kFlagsDelBit)) continue;
    void* data = nullptr;
    if (GetSubrecordData(e, kKindString, 1, &data) == kDbOk && data) name = SjisText(static_cast<const char*>(data));
    break;
  }
  // The dialog is modal: the windows it disables while it runs are its own
  // business.
  if (!GetLoginUserDialog().Run(&name)) return 0;

  CurrentDrawing current(this);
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

void Database::ClearDocument() {
  CurrentDrawing current(this);
  (void)CloseJournal(0);
  (void)DeleteJournalFile();
  DeleteProtectFile();
  DeleteBitmapTemps();
  if (m_store.ChainFront()) {
    FreeEntities();
    FreeViewRecords();
  }
  // The items name entities that are gone now.
  FreeOleItems();
  // Nothing may compare equal to an entity that is gone.
  m_pSavedHead = nullptr;
  m_pJournalHead = nullptr;
}

int Database::RenumberDrawing() {
  CurrentDrawing current(this);
  // No hidden version may keep a number that a renumbered entity takes:
  // the redo tail and the history go first.
  DropRedoTail();
  DiscardHistory();
  if (!RenumberStore()) return 0;
  ReconcileOleItems(0, nullptr);
  FreeViewRecords();
  BuildViewRecords();
  (void)SaveMasks();
  (void)SaveLayerTables();
  (void)SaveMeasureSize();
  (void)SaveScreens();
  SaveKeyframes(*this);
  (void)TruncateJournal();
  (void)WriteJournalBase();
  // The numbers differ from the file's now.
  ClearSavedEntityTop();
  std::string title;
  UpdateDocumentTitle(&title);
  return 1;
}

int Database::RenumberStore() {
  CurrentDrawing current(this);
  std::memset(m_store.MaxNumberTable, 0, sizeof m_store.MaxNumberTable);
  if (RenumberEntitiesKeepingLinks(m_store.StoreHead, 1) != 0) return 0;
  IndexMapRemoveAll();
  IndexMapAdds(m_store.StoreHead);
  return 1;
}

int Database::PurgeHistory() {
  CurrentDrawing current(this);
  if (IsDocumentModified()) ClearSavedEntityTop();
  DropRedoTail();
  DiscardHistory();
  ReconcileOleItems(0, nullptr);
  (void)TruncateJournal();
  (void)WriteJournalBase();
  return 1;
}

void Database::DiscardHistory() {
  CurrentDrawing current(this);
  const std::string tempFolder = RegCtrl::GetTempDirectory();
  // The working copies of the bitmap versions that go, and whether the
  // heads remembered at the last save and journal base go with them.
  std::vector<std::string> noted;
  bool savedHeadGoes = false;
  bool journalHeadGoes = false;
  for (Index* e = m_store.StoreHead; e; e = e->next) {
    if (!(e->flags & kFlagsDelBit) && e->classNo != kCommandBoundaryClass) continue;
    savedHeadGoes = savedHeadGoes || e == m_pSavedHead;
    journalHeadGoes = journalHeadGoes || e == m_pJournalHead;
    std::string name = TempBitmapName(e, tempFolder);
    if (!name.empty() && std::find(noted.begin(), noted.end(), name) == noted.end()) noted.push_back(std::move(name));
  }
  ::PurgeHistory();
  if (savedHeadGoes) m_pSavedHead = nullptr;
  if (journalHeadGoes) m_pJournalHead = nullptr;
  for (Index* e = m_store.StoreHead; e && !noted.empty(); e = e->next) {
    const std::string name = TempBitmapName(e, tempFolder);
    if (!name.empty()) noted.erase(std::remove(noted.begin(), noted.end(), name), noted.end());
  }
  // Only files inside the program's own temporary folder are deleted.
  for (const std::string& name : noted) RemoveTempFile(name.c_str());
  m_nUndoSteps = 0;
}
