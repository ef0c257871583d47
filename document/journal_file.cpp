// The recovery journal and the protect file of a drawing.
//
// The journal is a store file (store/journal.h) that receives the whole
// store once after the drawing is read, and every change, undo, redo and
// bitmap name while it is edited; after a crash the next open rebuilds
// the drawing from it. The protect file beside the drawing tells other
// users and later starts that the drawing is open, where, and which
// journal belongs to it.
#include "document/journal_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "document/database.h"
#include "document/document_file.h"
#include "document/file_state.h"
#include "platform/clock.h"
#include "platform/jtext.h"
#include "platform/messages.h"
#include "platform/mode.h"
#include "platform/paths.h"
#include "platform/settings.h"
#include "platform/text.h"
#include "store/db_file.h"
#include "store/entity_classes.h"
#include "store/journal.h"
#include "store/store.h"

// ---------------------------------------------------------------------------
// Names, locks and the protect file's text.

namespace {

bool IsSeparator(char c) { return c == '/' || c == '\\'; }

// A taken name is counted up at most this often before journaling stops.
constexpr int kMaxNameBumps = 999;
// The computer name as a protect file holds it.
constexpr size_t kMaxComputerName = 15;

bool AllDigits(std::string_view s) {
  for (char c : s)
    if (c < '0' || c > '9') return false;
  return !s.empty();
}

}  // namespace

std::string FormatJournalName(std::string_view prefix, const LocalTime& t) {
  return "$~" + std::string(prefix) +
         FormatString("T%02d%02d%02d%02d%02d%02d%03d.tmp", t.year - 1900, t.month, t.day, t.hour, t.minute, t.second,
                      t.millisecond);
}

bool BumpJournalName(std::string* name) {
  constexpr std::string_view kTmp = ".tmp";
  if (name->size() < kTmp.size() + 3 || name->compare(name->size() - kTmp.size(), kTmp.size(), kTmp) != 0) return false;
  const size_t end = name->size() - kTmp.size();
  if (!AllDigits(std::string_view(*name).substr(end - 3, 3))) return false;
  for (size_t i = end; i-- > end - 3;) {
    char& c = (*name)[i];
    if (c != '9') {
      ++c;
      return true;
    }
    c = '0';
  }
  return true;  // "999" wrapped to "000"
}

bool HasJournalStem(std::string_view name, std::string_view suffix, size_t minDigits, size_t maxDigits) {
  if (name.size() <= suffix.size() || name.substr(name.size() - suffix.size()) != suffix) return false;
  const std::string_view stem = name.substr(0, name.size() - suffix.size());
  for (char c : stem)
    if (IsSeparator(c)) return false;
  size_t digits = 0;
  while (digits < stem.size() && std::isdigit(static_cast<unsigned char>(stem[stem.size() - 1 - digits]))) ++digits;
  if (digits < minDigits || digits > maxDigits || digits == stem.size()) return false;
  return stem[stem.size() - 1 - digits] == 'T';
}

bool IsJournalFileName(std::string_view name) {
  // Years since 1900 take two digits before 2000 and three after.
  return HasJournalStem(name, ".tmp", 15, 16);
}

bool IsAcceptableJournalPath(const std::string& path) {
  if (path.empty() || !IsJournalFileName(PathFileName(path))) return false;
  const std::string temp = RegCtrl::GetTempDirectory();
  if (!IsInsideFolder(path.c_str(), temp.c_str())) return false;
  struct stat st;
  return ::lstat(NativePath(path).c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

void GetProtectFilePathFor(const std::string& path, std::string* out) {
  if (path.size() < 2) {
    out->clear();
    return;
  }
  *out = path.substr(0, path.size() - 2) + "$" + path.substr(path.size() - 2);
}

FILE* OpenLockedFile(const std::string& path, LockedOpen mode, unsigned permissions) {
  int flags = O_RDWR | O_CLOEXEC | O_NOFOLLOW;
  const char* streamMode = "r+";
  switch (mode) {
    case LockedOpen::kCreateNew:
      flags |= O_CREAT | O_EXCL;
      streamMode = "w";
      break;
    case LockedOpen::kTruncate:
      flags |= O_CREAT;
      streamMode = "w";
      break;
    case LockedOpen::kAppend:
      flags |= O_APPEND;
      streamMode = "a+";
      break;
    case LockedOpen::kReadWrite:
      flags |= O_CREAT;
      break;
    case LockedOpen::kReadWriteOld:
      break;
    case LockedOpen::kReadOld:
      flags = O_RDONLY | O_CLOEXEC | O_NOFOLLOW;
      streamMode = "r";
      break;
  }
  const int fd = ::open(NativePath(path).c_str(), flags, static_cast<mode_t>(permissions));
  if (fd < 0) return nullptr;
  // An open-file-description lock belongs to this open, not to the
  // process: a second open, here or in another process, is refused.
  struct flock lock = {};
  lock.l_type = mode == LockedOpen::kReadOld ? F_RDLCK : F_WRLCK;
  lock.l_whence = SEEK_SET;
  if (::fcntl(fd, F_OFD_SETLK, &lock) != 0) {
    const int error = errno == EACCES ? EAGAIN : errno;
    ::close(fd);
    errno = error;
    return nullptr;
  }
  // Emptied only once locked, so that a file in use is never emptied.
  if (mode == LockedOpen::kTruncate && ::ftruncate(fd, 0) != 0) {
    const int error = errno;
    ::close(fd);
    errno = error;
    return nullptr;
  }
  FILE* stream = ::fdopen(fd, streamMode);
  if (!stream) {
    const int error = errno;
    ::close(fd);
    errno = error;
  }
  return stream;
}

std::string FileErrorText(int error) {
  switch (error) {
    case EAGAIN:
      return JpEn("ファイルは他で使用中です。", "The file is in use.");
    case EACCES:
    case EPERM:
      return JpEn("アクセスが拒否されました。", "Access denied.");
    case ENOENT:
      return JpEn("ファイルまたはフォルダが見つかりません。", "File or folder not found.");
    case ENOSPC:
      return JpEn("ディスクがいっぱいです。", "The disk is full.");
    default:
      return std::strerror(error);
  }
}

namespace {

const char* Caption() { return JpEn("仮登録", "Recovery journal"); }

// The computer name as the protect file holds it; empty when unknown.
std::string ComputerName() {
  std::string name = GetHostName();
  if (name.size() > kMaxComputerName) name.resize(kMaxComputerName);
  return name;
}

std::string ProtectText(const std::string& host, const std::string& journal) { return host + "\n" + journal; }

// Replaces the whole text of an open protect file.
bool RewriteStream(FILE* stream, const std::string& text) {
  std::fflush(stream);
  if (::ftruncate(::fileno(stream), 0) != 0) return false;
  std::rewind(stream);
  if (std::fwrite(text.data(), 1, text.size(), stream) != text.size()) return false;
  return std::fflush(stream) == 0 && !std::ferror(stream);
}

// The protect file's lines, without their line ends (at most two used).
std::vector<std::string> ReadLines(FILE* stream) {
  std::vector<std::string> lines;
  std::string all;
  char buffer[1024];
  size_t n;
  std::rewind(stream);
  while ((n = std::fread(buffer, 1, sizeof buffer, stream)) > 0 && all.size() < 65536) all.append(buffer, n);
  size_t start = 0;
  while (start <= all.size() && lines.size() < 2) {
    size_t end = all.find('\n', start);
    if (end == std::string::npos) end = all.size();
    std::string line = all.substr(start, end - start);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(std::move(line));
    start = end + 1;
  }
  return lines;
}

// Moves a file to a name that must not exist yet: a file of that name is
// never replaced. False (errno EEXIST for a taken name) when not moved.
bool MoveNoReplace(const std::string& from, const std::string& to) {
  const std::string a = NativePath(from), b = NativePath(to);
  if (::renameat2(AT_FDCWD, a.c_str(), AT_FDCWD, b.c_str(), RENAME_NOREPLACE) == 0) return true;
  if (errno != EINVAL && errno != ENOSYS) return false;
  // A file system without the exclusive rename: a new link fails on a
  // taken name just as well.
  if (::link(a.c_str(), b.c_str()) != 0) return false;
  ::unlink(a.c_str());
  return true;
}

// A new journal, locked, in the temporary folder under the name or, while
// that is taken, the name counted up. A name is taken when its creation
// finds a file there: checking and creating are one step, so two drawings
// never share a journal.
FILE* OpenNewJournal(std::string name, std::string* path) {
  const std::string folder = RegCtrl::GetTempDirectory();
  for (int bumps = 0;; ++bumps) {
    if (FILE* stream = OpenLockedFile(folder + name, LockedOpen::kCreateNew)) {
      *path = folder + name;
      return stream;
    }
    if (errno != EEXIST || bumps == kMaxNameBumps || !BumpJournalName(&name)) return nullptr;
  }
}

}  // namespace

// ---------------------------------------------------------------------------
// The journal.

DocumentFileState::~DocumentFileState() {
  // A journal still open when the drawing goes is closed (the lock goes
  // with it; the file stays, as after a crash).
  if (m_journalFile.stream) std::fclose(m_journalFile.stream);
}

void DocumentFileState::InitJournalState() {
  JournalPath().clear();
  JournalFile() = {};
  OwnsProtectFile() = 0;
}

std::string DocumentFileState::MakeJournalName() const {
  std::string prefix;
  if (Origin() == 0 || Origin() == 2 || Origin() == 4) {
    if (FileName().size() >= 2) prefix = FileName().substr(0, FileName().size() - 2);
  } else if (Origin() == 1) {
    const char* title = FrameKindTitle(NewNumber());
    prefix = title ? std::string(title) + "." : FormatString("%s%d.", Jp("新規図面"), NewNumber());
  }
  return FormatJournalName(prefix, GetLocalTimeNow());
}

int DocumentFileState::CreateJournal() {
  if (Origin() == 3 || Origin() == 4) return 1;
  if (Journaling() == 0) {
    JournalPath() = kNoJournal;
    return 1;
  }
  std::string path;
  FILE* stream = OpenNewJournal(MakeJournalName(), &path);
  if (!stream) {
    MBWarningO(Caption(), JpEn("仮登録ファイルが作成できませんでした。\n仮登録なしで図面を開きます。",
                               "The recovery journal could not be created.\nThe drawing opens without one."));
    Journaling() = 0;
    JournalPath() = kNoJournal;
    return 1;
  }
  InitDbFileOnStream(&JournalFile(), stream);
  JournalPath() = path;
  return 1;
}

int DocumentFileState::WriteJournalBase() {
  if (Journaling() == 0 || !JournalFile().stream) return 1;
  unsigned total = 0;
  for (const Index* e = m_db.Store().StoreHead; e; e = e->next) total += m_db.CountSubrecordsDeep(e);
  SBarSetText(JpEn("仮登録ﾌｧｲﾙを作成中（ESC:中止）", "Writing the recovery journal (ESC: stop)"));
  SBarStartProgress(0, static_cast<int>(total), 1);
  SetDbMater(1);
  FILE* stream = JournalFile().stream;
  const bool headerFailed = WriteDbHeaderLine(stream) != 0;
  const int cancelled = headerFailed ? 0 : WriteJournalChain(&JournalFile(), m_db.Store().StoreHead);
  SBarSetText("");
  SetDbMater(0);
  SBarEndProgress();
  const bool failed = headerFailed || std::fflush(stream) != 0 || std::ferror(stream);
  if (cancelled == 1 || failed) {
    if (cancelled == 1)
      FailMsg(JpEn("仮登録が中止されました（この図面は仮登録されません）",
                   "The recovery journal was cancelled (this drawing has none)."),
              20, 0);
    else
      FailMsg(JpEn("仮登録でエラーが発生しました（この図面は仮登録されません）",
                   "The recovery journal failed (this drawing has none)."),
              20, errno);
    CloseJournal(1);
    JournalPath() = kNoJournal;
    Journaling() = 0;
    // The protect file must not name a journal that is gone: the next
    // open would take it for one held by a running program.
    if (OwnsProtectFile()) {
      DeleteProtectFile();
      ProtectOnOpen();
    }
    return 0;
  }
  JournalHead() = m_db.Store().StoreHead;
  return FlushJournal();
}

int DocumentFileState::WriteJournalBitmap(uint64_t entityId, const char* path) {
  if (Journaling() == 0 || !JournalFile().stream || !path) return 1;
  std::string euc(2 * std::strlen(path) + 1, '\0');
  SjisToEucString(path, euc.data());
  euc.resize(std::strlen(euc.c_str()));
  ::WriteJournalBitmap(&JournalFile(), entityId, euc.c_str());
  return FlushJournal();
}

int DocumentFileState::TruncateJournal() {
  if (!JournalFile().stream) return 1;
  // Emptied in place: the lock stays, so no other program can take the
  // journal between a close and a reopen.
  FILE* stream = JournalFile().stream;
  const bool ok = std::fflush(stream) == 0 && ::ftruncate(::fileno(stream), 0) == 0;
  if (ok) {
    std::rewind(stream);
    std::clearerr(stream);
    return 1;
  }
  MBErrorO(Caption(), JpEn("仮登録ファイルを空にできません。\n仮登録を中止します。",
                           "The recovery journal cannot be emptied.\nJournaling stops."));
  std::fclose(stream);
  JournalFile() = {};
  Journaling() = 0;
  JournalPath() = kNoJournal;
  return 0;
}

int DocumentFileState::CloseJournal(int deleteFile) {
  if (!JournalFile().stream) return 1;
  const int closed = std::fclose(JournalFile().stream);
  JournalFile() = {};
  if (closed != 0) {
    MBErrorO(Caption(), JpEn("仮登録ファイルが閉じられません。", "The recovery journal cannot be closed."));
    return 0;
  }
  if (deleteFile) {
    // A journal that is gone is named no more: a later clean-up would
    // otherwise fail to delete it again and say so.
    if (RemoveTempFile(JournalPath().c_str())) JournalPath().clear();
    return 1;
  }
  // A kept journal loses the "$~" that marks one in use; it stays under
  // its old name when the new one is taken.
  const std::string folder = PathFolder(JournalPath());
  const std::string name = PathFileName(JournalPath());
  if (name.size() > 2 && name.compare(0, 2, "$~") == 0) {
    const std::string kept = folder + name.substr(2);
    if (MoveNoReplace(JournalPath(), kept)) JournalPath() = kept;
  }
  return 1;
}

int DocumentFileState::DeleteJournalFile() {
  if (JournalPath().empty() || JournalPath() == kNoJournal) return 1;
  if (IsChangedSinceJournal() || Origin() == 3 || Origin() == 4) return 1;
  if (!RemoveTempFile(JournalPath().c_str())) {
    MBErrorO(
        Caption(),
        (std::string(JpEn("仮登録ファイルが削除できませんでした。\n", "The recovery journal could not be deleted.\n")) +
         JournalPath())
            .c_str());
    return 0;
  }
  JournalPath().clear();
  return 1;
}

int DocumentFileState::IsChangedSinceJournal() const { return m_db.Store().StoreHead != JournalHead() ? 1 : 0; }

int DocumentFileState::RenameJournal() {
  if (Journaling() == 0 || !JournalFile().stream) return 1;
  CloseJournal(0);
  const std::string old = JournalPath();
  const std::string folder = RegCtrl::GetTempDirectory();
  std::string name = MakeJournalName();
  bool moved = false;
  // The moved journal never replaces a file of the new name.
  for (int bumps = 0;; ++bumps) {
    moved = MoveNoReplace(old, folder + name);
    if (moved || errno != EEXIST || bumps == kMaxNameBumps || !BumpJournalName(&name)) break;
  }
  FILE* stream = nullptr;
  if (moved) {
    JournalPath() = folder + name;
    stream = OpenLockedFile(JournalPath(), LockedOpen::kAppend);
    if (stream) {
      InitDbFileOnStream(&JournalFile(), stream);
      return 1;
    }
  } else {
    // The old journal could not be moved (it stays, closed and kept): a
    // new journal under the new name with a fresh base stands in for it,
    // so that nothing is ever appended to a journal without its base.
    std::string path;
    stream = OpenNewJournal(MakeJournalName(), &path);
    if (stream) {
      InitDbFileOnStream(&JournalFile(), stream);
      JournalPath() = path;
      WriteJournalBase();  // reports its own failure
      return 1;
    }
  }
  MBWarningO(Caption(), JpEn("仮登録ファイル名の変更ができません。\n以後、仮登録は行われません。",
                             "The recovery journal cannot be renamed.\nJournaling stops."));
  Journaling() = 0;
  JournalPath() = kNoJournal;
  return 1;
}

int DocumentFileState::RestoreFromJournal() {
  DbFile* file = OpenDbFile(JournalPath().c_str(), 'r');
  if (!file) {
    Status() = 25;
    return 0;
  }
  SBarSetText(JpEn("仮登録ﾌｧｲﾙを読込中（ESC:中止）", "Reading the recovery journal (ESC: stop)"));
  bool progress = false;
  if (file->stream) {
    const long start = std::ftell(file->stream);
    struct stat st;
    if (start >= 0 && ::fstat(::fileno(file->stream), &st) == 0) {
      SBarStartProgress(static_cast<int>(start), static_cast<int>(st.st_size), 1);
      progress = true;
    }
  }
  SetDbMater(1);
  bool ok = false;
  if (GetDbFileVersion(file) < 1) {
    Status() = 24;
  } else {
    const int32_t status = ReadDbJournal(file);
    if (status == 1) {
      Status() = 22;  // the progress display's ESC answer ends the replay
    } else if (status != 0) {
      Status() = 23;
      StoreStatus() = status;
    } else if (!m_db.Store().StoreHead) {
      Status() = 20;
    } else {
      ok = true;
    }
  }
  SBarSetText("");
  SetDbMater(0);
  if (progress) SBarEndProgress();
  CloseDbFile(file);
  if (!ok) return 0;
  RestoredJournal() = JournalPath();
  return 1;
}

int DocumentFileState::ReopenRestoredJournal() {
  if (Journaling() == 1) {
    if (FILE* stream = OpenLockedFile(JournalPath(), LockedOpen::kAppend)) {
      InitDbFileOnStream(&JournalFile(), stream);
      return 1;
    }
    MBWarningO(Caption(), JpEn("復元した仮登録ファイルに、仮登録することができません。\n仮登録なしで図面を開きます。",
                               "The restored recovery journal cannot be continued.\nThe drawing opens without one."));
    Journaling() = 0;
  }
  JournalPath() = kNoJournal;
  return 1;
}

// ---------------------------------------------------------------------------
// The protect file.

void DocumentFileState::GetProtectFilePath(std::string* out) const {
  GetProtectFilePathFor(Folder() + FileName(), out);
}

int DocumentFileState::ProtectOnOpen() {
  if (Origin() != 0) return 1;
  const std::string host = ComputerName();
  if (host.empty()) {
    Status() = 10;
    return 0;
  }
  std::string protect;
  GetProtectFilePath(&protect);
  const char* open = JpEn("開く", "Open");
  // Asks whether to open read-only: OK gives origin 2, Cancel status 8.
  auto readOnly = [&](const std::string& text) {
    if (MBWarningOC(open, text.c_str(), 1) == kIdCancel) {
      Status() = 8;
      return 0;
    }
    Origin() = 2;
    return 1;
  };
  FILE* stream = OpenLockedFile(protect, LockedOpen::kReadWrite, kProtectFileMode);
  bool writable = stream != nullptr;
  // A protect file that may not be written (another user's, in a shared
  // folder) still says who has the drawing open.
  if (!stream && (errno == EACCES || errno == EPERM || errno == EROFS)) {
    const int error = errno;
    stream = OpenLockedFile(protect, LockedOpen::kReadOld);
    if (!stream) errno = error;
  }
  if (!stream) {
    return readOnly(
        std::string(JpEn("保護ファイルの作成ができませんでした。\n（", "The protect file could not be made.\n(")) +
        FileErrorText(errno) + JpEn("）\n読み取り専用モードで開きます。\n", ")\nThe drawing opens read-only.\n"));
  }
  const std::vector<std::string> lines = ReadLines(stream);
  const bool empty = lines.size() == 1 && lines[0].empty();
  if (empty && !writable) {
    std::fclose(stream);
    return readOnly(
        std::string(JpEn("保護ファイルの作成ができませんでした。\n（", "The protect file could not be made.\n(")) +
        FileErrorText(EACCES) + JpEn("）\n読み取り専用モードで開きます。\n", ")\nThe drawing opens read-only.\n"));
  }
  if (empty) {
    const bool written = RewriteStream(stream, ProtectText(host, JournalPath()));
    const int error = errno;
    std::fclose(stream);
    if (!written)
      return readOnly(
          std::string(JpEn("保護ファイルの作成ができませんでした。\n（", "The protect file could not be made.\n(")) +
          FileErrorText(error) + JpEn("）\n読み取り専用モードで開きます。\n", ")\nThe drawing opens read-only.\n"));
    OwnsProtectFile() = 1;
    return 1;
  }
  std::fclose(stream);
  const std::string& other = lines[0];
  if (other != host) {
    return readOnly(std::string(JpEn("この図面は既にID:", "This drawing is open on the computer ID:")) + other +
                    JpEn("のマシンで開かれているか、\n前回異常終了しています。\n読み取り専用モードで開きます。\n\n"
                         "異常終了している場合は、\n",
                         ",\nor the program ended abnormally there.\nThe drawing opens read-only.\n\n"
                         "If it ended abnormally, open this drawing on\n") +
                    other + JpEn("のマシンでこの図面を開いてみて下さい。\n", " once.\n"));
  }
  const std::string journal = lines.size() > 1 ? lines[1] : std::string();
  // The protect file lies beside the drawing, often in a shared folder,
  // and anyone may have written it: only a journal of this user's own
  // temporary folder, named as journals are named, is offered for
  // restoring and appending. Anything else counts as no journal at all.
  const bool acceptable = journal != kNoJournal && IsAcceptableJournalPath(journal);
  if (!acceptable) {
    return readOnly(std::string(JpEn("この図面は既に開かれているか、前回\n仮登録なしで異常終了しています。\n"
                                     "読み取り専用モードで開きます。\n\n異常終了している場合は、\n"
                                     "この図面が開かれていないことを確認して\n保護ファイル（",
                                     "This drawing is open, or the program ended abnormally\nwithout a "
                                     "recovery journal.\nThe drawing opens read-only.\n\nIf it ended "
                                     "abnormally, make sure the drawing is not open\nand delete the protect "
                                     "file (")) +
                    protect + JpEn("）\nを削除して下さい。", ")."));
  }
  FILE* held = OpenLockedFile(journal, LockedOpen::kReadWriteOld);
  if (!held) {
    // A running program holds the journal.
    return readOnly(std::string(JpEn("この図面は既に開かれています。\n読み取り専用モードで開きます。\n\n"
                                     "開かれていないのに、このメッセージが出る場合は、\n保護ファイル（",
                                     "This drawing is open already.\nThe drawing opens read-only.\n\nIf it is "
                                     "not open, delete the protect file (")) +
                    protect + JpEn("）\nを削除して下さい。", ")."));
  }
  std::fclose(held);
  const std::string question =
      std::string(JpEn("この図面は、前回異常終了しています。\n仮登録を復元しますか？\n（",
                       "The program ended abnormally with this drawing open.\nRestore the recovery journal?\n(")) +
      journal +
      JpEn(
          "）\n\n「いいえ」を選択した場合は、\n仮登録ファイルは残ったままになります。\n"
          "必要なければ仮登録操作で削除して下さい。",
          ")\n\nWith No the journal stays where it is;\ndelete it with the journal command when it is not "
          "needed.");
  if (MBInformationYN(JpEn("復元", "Restore"), question.c_str(), 1) == kIdYes) {
    CloseJournal(1);  // the journal just made for this open
    Origin() = 4;
    JournalPath() = journal;
  } else if (FILE* again = OpenLockedFile(protect, LockedOpen::kReadWrite, kProtectFileMode)) {
    const bool written = RewriteStream(again, ProtectText(host, JournalPath()));
    std::fclose(again);
    if (!written)
      return readOnly(
          std::string(JpEn("保護ファイルの作成ができませんでした。\n（", "The protect file could not be made.\n(")) +
          FileErrorText(errno) + JpEn("）\n読み取り専用モードで開きます。\n", ")\nThe drawing opens read-only.\n"));
  } else {
    return readOnly(
        std::string(JpEn("保護ファイルの作成ができませんでした。\n（", "The protect file could not be made.\n(")) +
        FileErrorText(errno) + JpEn("）\n読み取り専用モードで開きます。\n", ")\nThe drawing opens read-only.\n"));
  }
  OwnsProtectFile() = 1;
  return 1;
}

int DocumentFileState::ProtectSaveTarget(const char* path) {
  const std::string host = ComputerName();
  if (host.empty()) {
    Status() = 10;
    return 0;
  }
  const char* save = JpEn("保存", "Save");
  std::string protect;
  GetProtectFilePathFor(path ? path : "", &protect);
  FILE* stream = OpenLockedFile(protect, LockedOpen::kReadWrite, kProtectFileMode);
  bool written = false;
  int error = errno;
  if (stream) {
    const std::vector<std::string> lines = ReadLines(stream);
    if (!(lines.size() == 1 && lines[0].empty())) {
      std::fclose(stream);
      MBErrorO(save, JpEn("指定のファイルは既に開かれているか、前回異常終了しています。\n"
                          "このファイルへの保存はできません。",
                          "The file is open, or the program ended abnormally with it open.\n"
                          "It cannot be saved to."));
      Status() = 0;
      return 0;
    }
    written = RewriteStream(stream, ProtectText(host, JournalPath()));
    error = errno;
    std::fclose(stream);
  }
  if (written) return 1;
  MBErrorO(save,
           (std::string(JpEn("保護ファイルの作成ができませんでした。\n（", "The protect file could not be made.\n(")) +
            FileErrorText(error) + JpEn("）\nこのファイルへの保存はできません。", ")\nIt cannot be saved to."))
               .c_str());
  Status() = 0;
  return 0;
}

namespace {

void RemoveProtectFile(const std::string& protect) {
  if (RemoveFile(protect.c_str())) return;
  MBWarningO(JpEn("閉じる", "Close"),
             (std::string(JpEn("保護ファイル（", "The protect file (")) + protect +
              JpEn("）\nが削除できませんでした。\nこのファイルをｴｸｽﾌﾟﾛｰﾗで必ず削除して下さい。",
                   ")\ncould not be deleted.\nDelete it with the file manager."))
                 .c_str());
}

}  // namespace

void DocumentFileState::DeleteTargetProtectFile(const char* path) {
  std::string protect;
  GetProtectFilePathFor(path ? path : "", &protect);
  if (!protect.empty()) RemoveProtectFile(protect);
}

void DocumentFileState::DeleteProtectFile() {
  if (OwnsProtectFile() != 1) return;
  std::string protect;
  GetProtectFilePath(&protect);
  RemoveProtectFile(protect);
  OwnsProtectFile() = 0;
}

// ---------------------------------------------------------------------------
// The drawing's names for these, which the other folders call.

int Database::CloseJournal(int deleteFile) { return File().CloseJournal(deleteFile); }
