// The index builder of a user part library: recording part offsets and
// plate lines by name, and writing the index file from them.
#include "parts/part_index_builder.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "parts/user_part_library.h"
#include "platform/atomic_file.h"
#include "platform/paths.h"
#include "store/dictionary.h"
#include "store/domain_records.h"
#include "store/index.h"
#include "store/status.h"
#include "store/store.h"

namespace {

// The text of a `name` node when it is terminated within its length, else
// null (a damaged node never counts as any name).
const char* NodeText(const SubrecordNode* node) {
  if (!node->data || node->length <= 0) return nullptr;
  const char* text = static_cast<const char*>(node->data);
  return std::memchr(text, '\0', static_cast<size_t>(node->length)) ? text : nullptr;
}

// The integers of the n-th `ktype` (from 1), or null.
KtypeRecord* NthRecord(Index* builder, int n) {
  SubrecordNode* node = FindNthSubrecord(builder->firstSubrecord, kKindKtype, n);
  if (!node || !node->data || node->length < static_cast<int32_t>(sizeof(KtypeRecord))) return nullptr;
  return static_cast<KtypeRecord*>(node->data);
}

// The record of the key: the n-th `ktype` when the key is the n-th `name`;
// else a new pair is appended. 0 with *record, or a store status.
int RecordOf(Index* builder, const char* key, KtypeRecord** record) {
  *record = nullptr;
  int n = 0;
  for (const SubrecordNode* node = builder->firstSubrecord; node; node = node->next) {
    if (node->kind != static_cast<uint32_t>(kKindName)) continue;
    ++n;
    const char* text = NodeText(node);
    if (text && std::strcmp(text, key) == 0) {
      *record = NthRecord(builder, n);
      if (*record) return 0;
      break;  // names and records out of step: the entry cannot be had
    }
  }
  if (*record == nullptr && n > 0 && CountSubrecords(builder, kKindKtype) != n) return kStAddSubrecordsBadKind;
  KtypeRecord fresh;
  for (int32_t& value : fresh.dat) value = -1;
  DbStatus status = AddSubrecords(builder, kKindName, {key});
  if (status != 0) return status;
  status = AddSubrecords(builder, kKindKtype, {&fresh});
  if (status != 0) {
    // Keep the names and records in step.
    DeleteSubrecord(builder, kKindName, CountSubrecords(builder, kKindName));
    return status;
  }
  *record = NthRecord(builder, n + 1);
  return *record ? 0 : kStAddSubrecordsNoMemory;
}

}  // namespace

int GetCsvField(const char* line, std::string* text, int field) {
  if (text) text->clear();
  if (!line || field < 1) return -1;
  const char* start = line;
  for (int i = 1; i < field; ++i) {
    const char* comma = std::strchr(start, ',');
    if (!comma) return -1;
    start = comma + 1;
  }
  const char* end = std::strchr(start, ',');
  const size_t length = end ? static_cast<size_t>(end - start) : std::strlen(start);
  if (text) text->assign(start, length);
  return static_cast<int>(length);
}

int SetPartIndexOffset(Index* builder, Index* part, int32_t offset) {
  if (!builder) return kStAddSubrecordsNullEntity;
  char* name = nullptr;
  const DbStatus status = GetSubrecord(part, kKindName, 1, &name);
  if (status != 0) return status;
  const std::string whole = name ? name : "";
  DbFree(name);
  int variant = 0;
  std::string key = whole;
  if (!whole.empty() && whole[0] >= '1' && whole[0] <= '8') {
    variant = whole[0] - '0';
    key = whole.substr(1);
  }
  KtypeRecord* record = nullptr;
  const int result = RecordOf(builder, key.c_str(), &record);
  if (result != 0) return result;
  record->dat[variant] = offset;
  return 0;
}

int SetPartPlateEntry(Index* builder, const char* name, int32_t lineOffset, int32_t plate) {
  if (!builder) return kStAddSubrecordsNullEntity;
  KtypeRecord* record = nullptr;
  const int result = RecordOf(builder, name ? name : "", &record);
  if (result != 0) return result;
  record->dat[9] = lineOffset;
  record->dat[10] = plate;
  return 0;
}

int ReadNumberedPartList(int32_t library, Index* builder, int count) {
  for (int plate = 1; plate < count; ++plate) {
    std::string path;
    if (GetUserPlateParamPath(library, FormatString("%04d", plate).c_str(), &path) != 0) continue;
    if (IsDirectory(path.c_str())) continue;
    FILE* file = OpenFile(path.c_str(), "rb");
    if (!file) continue;
    // Lines end at LF; the offset of a line is the byte where it begins, as
    // the plate reader seeks to it.
    long begin = 0;
    long position = 0;
    std::string line;
    bool any = false;
    // Whether the line's name has ended (a comma was met): nothing more of
    // the line is kept, however long it runs.
    bool named = false;
    int status = 0;
    int c = 0;
    const auto record = [&]() {
      if (!line.empty() && line.back() == '\r') line.pop_back();
      std::string name;
      if (GetCsvField(line.c_str(), &name, 1) > 0)
        status = SetPartPlateEntry(builder, name.c_str(), static_cast<int32_t>(begin), plate);
      line.clear();
      any = false;
      named = false;
    };
    while (status == 0 && (c = std::fgetc(file)) != EOF) {
      ++position;
      if (c == '\n') {
        record();
        begin = position;
        continue;
      }
      any = true;
      // The name ends at the first comma; a NUL ends what a text can hold.
      if (c != '\0' && !named) line += static_cast<char>(c);
      if (c == ',') named = true;
    }
    if (status == 0 && any) record();
    std::fclose(file);
    if (status != 0) return status;
  }
  return 0;
}

int WritePartIndexTo(int32_t library, Index* builder, AtomicFile* file) {
  if (!builder || !file) return kPartIndexWriteFailed;
  std::string path;
  if (GetUserPartIndexPath(library, &path) != 0 || path.empty()) return kPartIndexWriteFailed;
  if (std::strchr(",;*?\"<>|", path[0])) return kPartIndexWriteFailed;
  if (!file->Open(path.c_str(), true)) return kPartIndexWriteFailed;
  bool written = true;
  for (int n = 1; written; ++n) {
    const SubrecordNode* name = FindNthSubrecord(builder->firstSubrecord, kKindName, n);
    const KtypeRecord* record = NthRecord(builder, n);
    if (!name || !record) break;
    const char* text = NodeText(name);
    const int32_t* v = record->dat;
    written = std::fprintf(file->Stream(), "%s %d %d %d %d %d %d %d %d %d %d %d\n", text ? text : "", v[0], v[1], v[2],
                           v[3], v[4], v[5], v[6], v[7], v[8], v[9], v[10]) > 0;
  }
  if (!written) {
    file->Abandon();
    return kPartIndexWriteFailed;
  }
  return 0;
}

int WritePartIndexFile(int32_t library, Index* builder) {
  AtomicFile file;
  const int status = WritePartIndexTo(library, builder, &file);
  if (status != 0) return status;
  return file.Commit() ? 0 : kPartIndexWriteFailed;
}
