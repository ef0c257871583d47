// The connection-port table of a part library: reading a part's ports,
// inserting and deleting rows, and making port entities from them.
#include "parts/port_table.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "parts/conveyance_helpers.h"
#include "parts/table_files.h"
#include "platform/paths.h"
#include "platform/settings.h"
#include "store/dictionary.h"
#include "store/domain_records.h"
#include "store/index.h"
#include "store/primitives.h"
#include "store/status.h"
#include "store/store.h"
#include "store/user_part_path.h"

namespace {

constexpr int32_t kClassPort = 79;
constexpr uint8_t kPortPointKind = 4;
// A table longer than this is damaged: the rest is not read.
constexpr size_t kMaxTableRows = 200000;
// The longest part name a row is written with, far below the line limit
// so that a written row always reads back whole.
constexpr size_t kMaxPartName = 255;

// The twelve fields of one row.
struct PortRow {
  std::string name;
  KutidtRecord record{};
};

// Parses a row; false when the line does not give all twelve fields.
bool ParseRow(const char* line, PortRow* row) {
  const size_t length = std::strlen(line);
  if (length > kMaxTableLine) return false;
  std::string name(length + 1, '\0');
  KutidtRecord r{};
  // The name is read into a buffer as long as the line, so %s cannot overrun.
  if (std::sscanf(line, "%s%lf%lf%d%d%d%lf%lf%lf%lf%lf%lf", name.data(), &r.x, &r.y, &r.kuti, &r.kigu[0], &r.kigu[1],
                  &r.kdat[0], &r.kdat[1], &r.kdat[2], &r.kdat[3], &r.takasa, &r.nagasa) != 12)
    return false;
  name.resize(std::strlen(name.c_str()));
  row->name = std::move(name);
  row->record = r;
  return true;
}

std::string FormatRow(const char* name, const KutidtRecord& r) {
  return FormatString("%s %lf %lf %d %d %d %lf %lf %lf %lf %lf %lf", name, r.x, r.y, r.kuti, r.kigu[0], r.kigu[1],
                      r.kdat[0], r.kdat[1], r.kdat[2], r.kdat[3], r.takasa, r.nagasa);
}

// The eleven values, reals compared exactly (a record read from the table
// compares equal to its row).
bool SameValues(const KutidtRecord& a, const KutidtRecord& b) {
  return a.x == b.x && a.y == b.y && a.kuti == b.kuti && a.kigu[0] == b.kigu[0] && a.kigu[1] == b.kigu[1] &&
         a.kdat[0] == b.kdat[0] && a.kdat[1] == b.kdat[1] && a.kdat[2] == b.kdat[2] && a.kdat[3] == b.kdat[3] &&
         a.takasa == b.takasa && a.nagasa == b.nagasa;
}

// A name that a row can carry: not empty, not too long, and nothing that
// would split the row or the line (blanks, control bytes).
bool IsWritableName(const char* name) {
  if (!name || !*name) return false;
  const size_t length = std::strlen(name);
  if (length > kMaxPartName) return false;
  for (size_t i = 0; i < length; ++i) {
    const unsigned char c = static_cast<unsigned char>(name[i]);
    if (c <= 0x20 || c == 0x7f) return false;
  }
  return true;
}

// A work entity holding lines; never stored.
Index* NewWorkEntity() { return AllocEntity(); }

// The text of a `name` node (always terminated within its length).
const char* NodeText(const SubrecordNode* node) {
  if (!node->data || node->length <= 0) return "";
  const char* text = static_cast<const char*>(node->data);
  return std::memchr(text, '\0', static_cast<size_t>(node->length)) ? text : "";
}

// Reads every line of an existing table for a rewrite, which must carry
// every byte over: a line beyond kMaxTableLine, a NUL byte or more than
// kMaxTableRows lines cannot be held whole, so the table counts as
// unreadable then (kPortTableFileError) and nothing is rewritten. A store
// status when a line cannot be stored.
int ReadWholeTable(const char* path, Index* entity) {
  if (IsDirectory(path)) return kPortTableFileError;
  FILE* file = OpenFile(path, "rb");
  if (!file) return kPortTableFileError;
  int status = 0;
  size_t rows = 0;
  std::string line;
  bool any = false;
  int c = 0;
  const auto add = [&]() {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    status = ++rows > kMaxTableRows ? kPortTableFileError : AddSubrecords(entity, kKindName, {line.c_str()});
    line.clear();
    any = false;
  };
  while (status == 0 && (c = std::fgetc(file)) != EOF) {
    if (c == '\n') {
      add();
      continue;
    }
    any = true;
    if (c == '\0' || line.size() >= kMaxTableLine) status = kPortTableFileError;
    line += static_cast<char>(c);
  }
  if (status == 0 && std::ferror(file)) status = kPortTableFileError;
  if (status == 0 && any) add();
  std::fclose(file);
  return status;
}

}  // namespace

int GetUkutiTablePath(int32_t library, std::string* path) {
  if (!path) return -1;
  path->clear();
  char root[kMaxPath] = {};
  GetUserPartRoot(library, root, sizeof root);
  const int number = static_cast<int>(library);
  if (root[0] != '\0') {
    *path = FormatString("%s\\MyTable\\Ukuti%03d.tb", root, number);
    return 0;
  }
  const std::string folder = RegCtrl::GetRegString(kFolderSystemTables);
  if (folder.empty()) return -1;
  *path = folder + FormatString("Ukuti%03d.tb", number);
  return 0;
}

int WriteUkutiTable(const char* path, Index* entity, int mode) {
  if (mode != 0 && mode != 1) return 0;
  if (!path || !*path || !entity) return kPortTableFileError;
  if (mode == 0) {
    TableFile file;
    if (!file.OpenPath(path)) return kPortTableFileError;
    int status = 0;
    std::string line;
    for (size_t rows = 0; rows < kMaxTableRows && file.ReadLine(line); ++rows) {
      // A NUL inside a line would cut the stored text short: the line ends there.
      status = AddSubrecords(entity, kKindName, {line.c_str()});
      if (status != 0) break;
    }
    return status;
  }

  // The new table goes to a file beside the old one and replaces it in one
  // rename: a failed write never leaves a half table behind.
  std::string bytes;
  for (const SubrecordNode* node = entity->firstSubrecord; node; node = node->next) {
    if (node->kind != static_cast<uint32_t>(kKindName)) continue;
    bytes += NodeText(node);
    bytes += '\n';
  }
  return WriteFileAtomically(path, bytes) ? 0 : kPortTableFileError;
}

int ReadUkutiTable(int32_t library, const char* partName, KutidtRecord* record, int mode) {
  const char* name = partName ? partName : "";
  if (!record) return mode > 0 ? kPortRowNotFound : mode < 0 ? kPortRowNotDeleted : kPortRowBadName;
  if (mode == 0 && !IsWritableName(name)) return kPortRowBadName;

  Index* input = NewWorkEntity();
  Index* output = NewWorkEntity();
  if (!input || !output) {
    FreeEntity(input);
    FreeEntity(output);
    return kStNewEntityNoMemory;
  }

  std::string path;
  const bool havePath = GetUkutiTablePath(library, &path) == 0;
  int failure = 0;
  if (havePath && mode > 0) {
    const int status = WriteUkutiTable(path.c_str(), input, 0);
    if (status != 0 && status != kPortTableFileError) failure = status;  // a missing table has no rows
  } else if (havePath && FileExists(path.c_str())) {
    // A rewrite replaces the table: a table that cannot be read whole is
    // left as it is rather than replaced by the rows that could be read.
    failure = ReadWholeTable(path.c_str(), input);
  }

  const std::string newRow = mode == 0 ? FormatRow(name, *record) : std::string();
  int n = 1;
  PortRow row;
  for (const SubrecordNode* node = input->firstSubrecord; node && n != 0 && failure == 0; node = node->next) {
    if (node->kind != static_cast<uint32_t>(kKindName)) continue;
    if (!ParseRow(NodeText(node), &row)) {
      // Not a row of ours: a rewrite carries it over as it stands.
      if (mode <= 0) failure = AddSubrecords(output, kKindName, {NodeText(node)});
      continue;
    }
    const bool same = row.name == name;
    if (mode > 0) {
      if (same) {
        if (n == mode) {
          *record = row.record;
          n = 0;
        } else {
          ++n;
        }
      }
      continue;
    }
    if (mode < 0) {
      if (same && n == 1 && SameValues(row.record, *record)) {
        n = -1;
        continue;
      }
    } else if (n == 1 && std::strcmp(name, row.name.c_str()) < 0) {
      failure = AddSubrecords(output, kKindName, {newRow.c_str()});
      n = -1;
      if (failure != 0) break;
    }
    failure = AddSubrecords(output, kKindName, {FormatRow(row.name.c_str(), row.record).c_str()});
  }

  if (failure == 0 && mode <= 0) {
    if (mode == 0 && n == 1) failure = AddSubrecords(output, kKindName, {newRow.c_str()});
    if (failure == 0) failure = havePath ? WriteUkutiTable(path.c_str(), output, 1) : kPortTableFileError;
  }
  FreeEntity(input);
  FreeEntity(output);

  if (failure != 0) return failure;
  if (mode > 0 && n != 0) return kPortRowNotFound;
  if (mode < 0 && n == 1) return kPortRowNotDeleted;
  return 0;
}

int CreateConnectionPorts(int32_t library, const char* partName, int32_t layer, int32_t modeNo, Index** chain) {
  if (!chain) return kStNewEntityNoMemory;
  *chain = nullptr;
  for (int k = 1;; ++k) {
    KutidtRecord record{};
    if (ReadUkutiTable(library, partName, &record, k) != 0) return 0;
    Index* port = nullptr;
    DbStatus status = CreateEntity(kClassPort, layer, 1, modeNo, &port);
    if (status == 0) {
      PPoint point{};
      point.atr = kPortPointKind;
      point.p[0] = record.x;
      point.p[1] = record.y;
      point.p[2] = record.takasa;
      status = AddSubrecords(port, kKindPpoint, {&point});
      if (status == 0) status = AddSubrecords(port, kKindKutidt, {&record});
      if (status != 0) FreeEntity(port);
    }
    if (status != 0) {
      FreeEntityChain(*chain);
      *chain = nullptr;
      return status;
    }
    LinkEntityChain(chain, port);
  }
}
