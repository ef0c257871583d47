// The part library rebuild command: the number list, the overwrite
// question, and the rebuild of one library's data and index files.
#include "parts/update_index_command.h"

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "parts/part_index_builder.h"
#include "parts/user_part_library.h"
#include "platform/atomic_file.h"
#include "platform/failure.h"
#include "platform/jtext.h"
#include "platform/messages.h"
#include "platform/paths.h"
#include "platform/text.h"
#include "store/db_file.h"
#include "store/dictionary.h"
#include "store/index.h"
#include "store/part_files.h"
#include "store/store.h"

namespace {

constexpr int32_t kClassSystem = 1;
constexpr int32_t kClassPartDef = 7;
// Plate numbers 1..9999 are looked for.
constexpr int kPlateNumberEnd = 10000;

UpdateIndexDialog* g_dialog = nullptr;

RecordedUpdateIndexDialog& StandIn() {
  static RecordedUpdateIndexDialog dialog;
  return dialog;
}

// The value of a text's leading digits (blanks before them allowed), held
// within 0..kMaxLibraryNumber + 1 so that nothing overflows; a minus sign
// gives -1, text without digits 0.
long LeadingNumber(const std::string& text) {
  const char* p = text.c_str();
  while (*p == ' ' || *p == '\t') ++p;
  if (*p == '-') return -1;
  if (*p == '+') ++p;
  long value = 0;
  for (; *p >= '0' && *p <= '9'; ++p) {
    value = value * 10 + (*p - '0');
    if (value > static_cast<long>(kMaxLibraryNumber)) return static_cast<long>(kMaxLibraryNumber) + 1;
  }
  return value;
}

std::string Trimmed(const std::string& text) {
  const size_t first = text.find_first_not_of(" \t");
  if (first == std::string::npos) return std::string();
  return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

// "File No:%d 変換を中止しました" and two line ends.
std::string CancelledText(int32_t library) {
  return FormatString("File No:%d ", static_cast<int>(library)) + Jp("変換を中止しました") + "\r\n\r\n";
}

// The lines of the files' names in the messages, as the system words them.
std::string FilesText(int32_t library) {
  return Jp("ファイル：") +
         FormatString("ubda%03d.idx, ubda%03d.prt ", static_cast<int>(library), static_cast<int>(library));
}

void FailWithLibrary(const char* head, int32_t library, int kind, int code) {
  const std::string text = head + FormatString("%3d\r\n", static_cast<int>(library));
  FailMsg(text.c_str(), kind, code);
}

// The first entity of the class in the chain, or null.
Index* FirstOfClass(Index* chain, int32_t classNo) {
  for (Index* e = chain; e; e = e->next)
    if (e->classNo == classNo) return e;
  return nullptr;
}

// The library's system entity, made and put at the front of the chain when
// the data file had none; its `filename` names the data path when it has
// none, and its `entitycount` becomes the registry's count. Null when it
// cannot be made.
Index* PrepareSystemEntity(IdxFileEntry* entry, const std::string& dataPath) {
  Index* system = FirstOfClass(entry->chain, kClassSystem);
  if (!system) {
    system = AllocEntity();
    if (!system) return nullptr;
    system->flags = 2u << 30 | 1u << 24;
    system->layer = 1;
    system->classNo = kClassSystem;
    LinkEntityChain(&entry->chain, system);
  }
  if (CountSubrecords(system, kKindFilename) == 0) {
    const std::string name = SjisToEucText(dataPath);
    if (AddSubrecords(system, kKindFilename, {name.c_str()}) != 0) return nullptr;
  }
  const int32_t count = entry->count;
  if (SetSubrecords(system, kKindEntitycount, {&count}) != 0) return nullptr;
  return system;
}

}  // namespace

int RecordedUpdateIndexDialog::DoModal(std::string* libraryList, int* flag) {
  ++calls;
  if (answer == 1) {
    if (libraryList) *libraryList = list;
    if (flag) *flag = updateWithoutAsking;
  }
  return answer;
}

void SetUpdateIndexDialog(UpdateIndexDialog* dialog) { g_dialog = dialog; }
UpdateIndexDialog& GetUpdateIndexDialog() { return g_dialog ? *g_dialog : StandIn(); }
RecordedUpdateIndexDialog& RecordedUpdateIndex() { return StandIn(); }
void ResetUpdateIndexDialog() {
  g_dialog = nullptr;
  StandIn() = RecordedUpdateIndexDialog();
}

int ParseLibraryNumbers(const char* text, std::vector<uint32_t>* numbers) {
  if (!numbers) return VAMO_FAIL(kLibraryNumbersNone);
  numbers->clear();
  const std::string list = text ? text : "";
  size_t items = 0;
  size_t start = 0;
  while (start <= list.size()) {
    size_t comma = list.find(',', start);
    if (comma == std::string::npos) comma = list.size();
    const std::string item = Trimmed(list.substr(start, comma - start));
    start = comma + 1;
    if (item.empty()) continue;  // "3,,4" and a trailing comma list nothing
    ++items;
    const size_t minus = item.find('-');
    if (minus == std::string::npos) {
      const long value = LeadingNumber(item);
      if (value >= 0 && value <= static_cast<long>(kMaxLibraryNumber)) numbers->push_back(static_cast<uint32_t>(value));
      continue;
    }
    const long first = LeadingNumber(item.substr(0, minus));
    const long last = std::min(LeadingNumber(item.substr(minus + 1)), static_cast<long>(kMaxLibraryNumber));
    for (long value = first; value <= last; ++value) numbers->push_back(static_cast<uint32_t>(value));
  }
  if (numbers->empty()) return VAMO_FAIL(kLibraryNumbersNone);
  if (numbers->size() < items) return VAMO_FAIL(kLibraryNumbersDropped);
  return 0;
}

bool WritePrtEntities(DbFile* file, int32_t /*library*/, const Index* part, std::string* error) {
  std::string ignored;
  std::string& text = error ? *error : ignored;
  if (!part) {
    text = Jp("null pointer detected! 処理を中止します。");
    return false;
  }
  char classLine[160];
  if (!FormatDbClassLine(*part, classLine, sizeof classLine)) {
    text = Jp("未知のEntity typeがPRTファイルにありました。処理を中止します。");
    return false;
  }
  // Facet sets would have to become a solid record, which needs a
  // converter this program does not have: such a part is refused before a
  // line of it is written.
  bool facets = false;
  bool code = false;
  for (const SubrecordNode* n = part->firstSubrecord; n; n = n->next) {
    if (n->kind == static_cast<uint32_t>(kKindSpolyline)) facets = true;
    if (n->kind == static_cast<uint32_t>(kKindName)) code = true;
  }
  if (facets) {
    text = code ? Jp("アウトプロセスではサポートされません") : Jp("部材コードの取得に失敗しました。処理を中止します。");
    return false;
  }
  ShowProgressDots(1);
  WriteDbEntityHead(file, *part, classLine);
  for (const SubrecordNode* n = part->firstSubrecord; n; n = n->next) {
    const DbStatus status = WriteDbSubrecord(file, n);
    if (status != 0) {
      text = FormatString("%s (%d)", Jp("サブレコードを書き込めませんでした。処理を中止します。"), status);
      return false;
    }
  }
  if (WriteDbLine("EE\n", file) < 0) {
    text = Jp("PRTファイルに書き込めませんでした。処理を中止します。");
    return false;
  }
  return true;
}

int ConvertPartLibrary(int32_t library) {
  IdxFileEntry* entry = FindIdxFileEntry(library);
  if (!entry) return kConvertLibraryNotRegistered;
  Index* builder = AllocEntity();
  if (!builder) return kConvertLibraryNoWorkEntity;
  std::string dataPath;
  // The new data file is written beside the old one and takes its name
  // only when the index is ready too; the entities in the registry were
  // read from the old one before.
  DbFile* file = GetUserPartDataPath(library, &dataPath) == 0 ? OpenDbFile(dataPath.c_str(), 'W') : nullptr;
  if (!file) {
    FreeEntity(builder);
    return kConvertLibraryDataNotCreated;
  }
  const auto giveUp = [&](int result) {
    AbandonDbFile(file);
    FreeEntity(builder);
    return result;
  };

  Index* system = PrepareSystemEntity(entry, dataPath);
  if (!system) return giveUp(kConvertLibraryNoWorkEntity);
  if (WriteDbEntityTo(file, system) != 0) return giveUp(kConvertLibraryDataNotCreated);

  // The parts in the order they were read: the chain holds the last read
  // at its head.
  std::vector<const Index*> parts;
  for (Index* e = entry->chain; e; e = e->next)
    if (e->classNo == kClassPartDef) parts.push_back(e);
  std::reverse(parts.begin(), parts.end());

  SBarStartProgress(0, static_cast<int>(parts.size()), 1);
  for (const Index* part : parts) {
    if (SBarOffsetPosProgress(1) != 0) {
      SBarEndProgress();
      return giveUp(kConvertLibraryCancelled);
    }
    const long offset = std::ftell(file->stream);
    if (offset < 0 || offset > INT32_MAX) {
      SBarEndProgress();
      return giveUp(kConvertLibraryDataNotCreated);
    }
    // A part without a name is written but cannot be found by name.
    if (CountSubrecords(part, kKindName) > 0 &&
        SetPartIndexOffset(builder, const_cast<Index*>(part), static_cast<int32_t>(offset)) != 0) {
      SBarEndProgress();
      return giveUp(kConvertLibraryNoWorkEntity);
    }
    std::string error;
    if (!WritePrtEntities(file, library, part, &error)) {
      SBarEndProgress();
      const std::string text = error + "\n(db2122_ForUpdateIdx)";
      MBErrorO("Vamo3D", text.c_str());
      return giveUp(kConvertLibraryPartNotWritten);
    }
  }
  SBarEndProgress();

  if (ReadNumberedPartList(library, builder, kPlateNumberEnd) != 0) return giveUp(kConvertLibraryPlatesNotRead);
  AtomicFile index;
  if (WritePartIndexTo(library, builder, &index) != 0) return giveUp(kConvertLibraryIndexNotWritten);
  FreeEntity(builder);
  // Both files are whole: the data file takes its name first, then the
  // index that points into it.
  if (CloseDbFile(file) != 0) return kConvertLibraryDataNotCreated;
  return index.Commit() ? kConvertLibraryDone : kConvertLibraryIndexNotWritten;
}

UCmd_T_UpdateIdxFile::UCmd_T_UpdateIdxFile() : NaroCmd(false, true) {}

NaroCmd* UCmd_T_UpdateIdxFile::CreateObject() { return new UCmd_T_UpdateIdxFile(); }

const char* UCmd_T_UpdateIdxFile::GetCommandName() const {
  return JpEn("部材ライブラリの更新", "Update Part Libraries");
}

int UCmd_T_UpdateIdxFile::Begin(bool /*preselected*/) {
  ResetEntityGetter();
  std::string list = m_strLibraries;
  int flag = m_bUpdateWithoutAsking;
  const int result = GetUpdateIndexDialog().DoModal(&list, &flag);
  // The rebuild runs once; the command then ends.
  m_bRunsAgain = false;
  if (result == 1) {
    m_strLibraries = list;
    m_bUpdateWithoutAsking = flag;
    m_bRun = 1;
  }
  return 1;
}

int UCmd_T_UpdateIdxFile::ConfirmIdxOverwrite(int32_t library) {
  if (m_bUpdateWithoutAsking) return 1;
  std::string path;
  if (GetUserPartIndexPath(library, &path) != 0 || !FileExists(path.c_str())) return 1;
  const size_t cut = path.find_last_of("\\/");
  const std::string folder = cut == std::string::npos ? std::string() : path.substr(0, cut);
  const std::string name = cut == std::string::npos ? path : path.substr(cut + 1);
  const std::string text = Jp("ファイルが既に存在しています。\nファイルを更新してもよろしいですか？\n\nパス：") +
                           folder + Jp("\nファイル名：") + name;
  if (MBQuestionYN(Jp("ファイル更新の確認"), text.c_str(), 1) == kIdYes) return 1;
  MBarAddText("%s", (FilesText(library) + Jp("キャンセルされました") + "\r\n\r\n").c_str());
  return 0;
}

int UCmd_T_UpdateIdxFile::Execute(int /*repeat*/) {
  if (!m_bRun) return 1;
  std::vector<uint32_t> numbers;
  const int parsed = ParseLibraryNumbers(m_strLibraries.c_str(), &numbers);
  if (parsed == kLibraryNumbersNone) {
    FailMsg(Jp("ファイルNoの値が不正です"), 12, 0);
    return 1;
  }
  if (parsed == kLibraryNumbersDropped) FailMsg(Jp("ファイルNoの値が不正なデータを無視しました"), 21, 0);

  const int count = static_cast<int>(numbers.size());
  for (int i = 0; i < count; ++i) {
    const int32_t library = static_cast<int32_t>(numbers[static_cast<size_t>(i)]);
    const std::string status =
        FormatString("File No:%d (%d/%d)", static_cast<int>(library), i + 1, count) + Jp("を変換中（ESC:中止）");
    SBarSetText(status.c_str());
    SBarStartProgress(0, 10, 1);
    const bool escape = SBarSetPosProgress(0) != 0;
    SBarEndProgress();
    if (escape) {
      MBarAddText("%s", CancelledText(library).c_str());
      break;
    }

    int loaded = LoadIdxFileEntities(library);
    if (loaded == 2) {
      // A library without a data file is built from its plate files alone.
      std::string dataPath;
      if (GetUserPartDataPath(library, &dataPath) == 0 && !FileExists(dataPath.c_str()))
        loaded = RegisterIdxFile(library) < 0 ? -1 : 0;
    }
    if (loaded != 0 && loaded != 1) {
      // A data file that cannot be read is left alone, and said so.
      FailWithLibrary(Jp("IDX、PRTファイルを更新出来ませんでした\r\nファイルNo = "), library, 1, loaded);
      continue;
    }

    if (!ConfirmIdxOverwrite(library)) {
      UnregisterIdxFile(library);
      continue;
    }

    const int result = ConvertPartLibrary(library);
    if (result == kConvertLibraryCancelled) {
      // The old files are as they were: nothing to remove.
      UnregisterIdxFile(library);
      MBarAddText("%s", CancelledText(library).c_str());
      break;
    }
    if (result != kConvertLibraryDone) {
      FailWithLibrary(Jp("IDX、PRTファイルを更新出来ませんでした\r\nファイルNo = "), library, 1, result);
    } else {
      MBarAddText("%s", (FilesText(library) + Jp("更新しました") + "\r\n\r\n").c_str());
    }
    const int released = UnregisterIdxFile(library);
    if (released != 0) {
      const std::string text = std::string(Jp("開放するファイルNoのファイルが見つかりません\r\nファイルNo = ")) +
                               FormatString("%3d", static_cast<int>(library));
      FailMsg(text.c_str(), 21, released);
    }
  }
  SBarSetText("");
  SBarEndProgress();
  return 1;
}
