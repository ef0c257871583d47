// The joint's branch kind, file word and size row.
//
// The branch kind comes from which ports hold a route and the angles
// between their port lines; the file word from the uben row the joint
// names, from the refrigerant rules or from the type-change list; the size
// row from the joint size file of the part's size series, matched on the
// compare sizes of the ports (sizes taken into the part's size system when
// the look-up converts). The tables are read at each call.
#include "solids/joints/joint_tables.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <utility>

#include "geometry/vector.h"
#include "handover/core_tables.h"
#include "parts/connection_lookups.h"
#include "parts/geometry_helpers.h"
#include "parts/material_classes.h"
#include "parts/part_head.h"
#include "parts/size_tables.h"
#include "parts/symbol_tables.h"
#include "parts/table_files.h"
#include "platform/text.h"

static_assert(kTypeChangeListEmpty == kTypeChangeTableEmpty, "one status for an empty type-change list");

namespace {

constexpr int kPortCount = 4;
constexpr double kDefaultAngleTolerance = 2.0;
// Two ports are a 45-degree corner within this, whatever the tolerance.
constexpr double kCorner45Tolerance = 5.711;
// Line codes of ports whose line a negative bend radius lengthens.
constexpr int kBendLineCodes[] = {8, 15, 16, 17, 18, 19, 26, 70};
// The longest path handed to the table-change look-up.
constexpr size_t kMaxSizeFilePath = 4096;
// Columns of a size row: four port groups, symbol, view mask, size name,
// eleven part index values.
constexpr int kSizeRowColumns = 30;

// Copies `text` into `out` (capacity bytes with the terminator), cut
// without splitting a double-byte character.
void CopyCut(const char* text, char* out, size_t capacity) {
  const size_t length = std::strlen(text);
  size_t end = 0;
  while (end < length) {
    const size_t width = IsSjisLeadByte(static_cast<unsigned char>(text[end])) && end + 1 < length ? 2 : 1;
    if (end + width > capacity - 1) break;
    end += width;
  }
  std::memcpy(out, text, end);
  out[end] = '\0';
}

bool WordIs(const char* word, const char* name) { return std::strcmp(word, name) == 0; }

// Define symbol `name`, or `fallback` when it is missing.
double DefineSymbolOr(const char* name, double fallback) {
  double value = fallback;
  if (GetDefineSymbol(name, &value) != 0) return fallback;
  return value;
}

// "SEdanochionoff": reducing joints put the larger end at port 0.
bool LargerEndFirst() { return DefineSymbolOr("SEdanochionoff", 0.0) != 0.0; }

// The angle tolerance of the branch kinds: "JointGosa" when it lies in
// 1..5, else 2.
double AngleTolerance() {
  double value = 0.0;
  if (GetDefineSymbol("JointGosa", &value) != 0 || value < 1.0 || value > 5.0) return kDefaultAngleTolerance;
  return value;
}

// The angle in degrees between the port lines of ports a and b, each line
// running from end2 to end1 (0 when a line has no length).
double PortAngle(const JointWorkRecord& record, int a, int b) {
  const JointPort& pa = record.ports[a];
  const JointPort& pb = record.ports[b];
  double angle = 0.0;
  if (GetAngleBetweenLines(PointFromArray(pa.end1), PointFromArray(pa.end2), PointFromArray(pb.end1),
                           PointFromArray(pb.end2), &angle) != 0)
    angle = 0.0;
  return angle;
}

bool Near(double angle, double target, double tolerance) { return std::fabs(angle - target) < tolerance; }

// The number of connected ports a branch kind needs (0 outside 1..19).
int PortsNeeded(int kind) {
  if (IsJointBunkiType_End(kind)) return 1;
  if (IsJointBunkiType_Straight(kind) || IsJointBunkiType_Corner(kind)) return 2;
  if (kind == 7 || kind == 8 || kind == 15) return 4;
  if (IsJointBunkiType_Separate(kind)) return 3;
  return 0;
}

// Kind of a two-port joint (ports 0 and 2).
int TwoPortKind(double angle, double t) {
  if (Near(angle, 45.0, kCorner45Tolerance)) return 2;
  if (Near(angle, 90.0, t)) return 3;
  if (Near(angle, 22.5, t)) return 16;
  if (Near(angle, 11.25, t)) return 17;
  if (Near(angle, 5.625, t)) return 19;
  if (Near(angle, 30.0, t)) return 18;
  if (Near(angle, 0.0, t)) return 4;
  return 12;
}

// The two-branch rule shared by the kinds of ports 0, 2, 3 and of all four
// ports: `square` when both branches stand at 90 degrees to the main route
// and opposite each other, `diagonal` when both stand at 45 and 90 degrees
// apart, else `other`.
int BranchPairKind(const JointWorkRecord& record, double t, int square, int diagonal, int other) {
  const double a02 = PortAngle(record, 0, 2);
  const double a03 = PortAngle(record, 0, 3);
  const double a23 = PortAngle(record, 2, 3);
  if (Near(a02, 90.0, t) && Near(a03, 90.0, t) && Near(a23, 180.0, 2.0 * t)) return square;
  if (Near(a02, 45.0, t) && Near(a03, 45.0, t) && Near(a23, 90.0, t)) return diagonal;
  return other;
}

// The size systems of a joint's part and of its ports' materials.
struct SizeSystems {
  int part = 0;
  int port[kPortCount] = {};
  bool portHas[kPortCount] = {};
};

// Compare size of port k: its size1, in the part's size system when
// `convert` (ports without a size system count as system 0).
int CompareSize(const JointWorkRecord& record, const SizeSystems& systems, int k, bool convert, double* out) {
  *out = record.ports[k].size1;
  if (!convert) return 0;
  return ReadKsizchTable(systems.portHas[k] ? systems.port[k] : 0, record.ports[k].size1, systems.part, out);
}

// One size row of the joint size file.
struct SizeRow {
  double size[kPortCount];
  double length[kPortCount];
  double fourth[kPortCount];
  int code[kPortCount];
  int symbol;
  int viewMask;
  char name[256];
  int partIndex[11];
};

bool ScanSizeRow(const std::string& line, SizeRow* row) {
  const int n = std::sscanf(
      line.c_str(), "%lf%lf%lf%d%lf%lf%lf%d%lf%lf%lf%d%lf%lf%lf%d%d%d%255s%d%d%d%d%d%d%d%d%d%d%d", &row->size[0],
      &row->length[0], &row->fourth[0], &row->code[0], &row->size[1], &row->length[1], &row->fourth[1], &row->code[1],
      &row->size[2], &row->length[2], &row->fourth[2], &row->code[2], &row->size[3], &row->length[3], &row->fourth[3],
      &row->code[3], &row->symbol, &row->viewMask, row->name, &row->partIndex[0], &row->partIndex[1],
      &row->partIndex[2], &row->partIndex[3], &row->partIndex[4], &row->partIndex[5], &row->partIndex[6],
      &row->partIndex[7], &row->partIndex[8], &row->partIndex[9], &row->partIndex[10]);
  return n == kSizeRowColumns;
}

bool IsBendLineCode(int code) {
  for (int c : kBendLineCodes) {
    if (c == code) return true;
  }
  return false;
}

// Ports 0 and 2 exchange their whole blocks; each turns its line round.
void ExchangeMainAndBranch(JointWorkRecord* record, SizeSystems* systems) {
  std::swap(record->ports[0], record->ports[2]);
  std::swap(systems->port[0], systems->port[2]);
  std::swap(systems->portHas[0], systems->portHas[2]);
  for (int k : {0, 2}) {
    JointPort& port = record->ports[k];
    for (int i = 0; i < 3; ++i) std::swap(port.end1[i], port.end2[i]);
  }
}

}  // namespace

int DetermineJointBranchKind(JointWorkRecord* record) {
  const double t = AngleTolerance();
  const int oldKind = record->branchKind;
  bool on[kPortCount];
  int n = 0;
  for (int k = 0; k < kPortCount; ++k) {
    on[k] = record->ports[k].routeId != 0;
    if (on[k]) ++n;
  }

  int kind = oldKind;
  if (n == 1) {
    if (on[0]) {
      kind = 1;
    } else if (on[2]) {
      kind = 11;
    }
  } else if (n == 2) {
    if (on[0] && on[2]) kind = TwoPortKind(PortAngle(*record, 0, 2), t);
  } else if (n == 3) {
    if (on[0]) {
      if (on[2] && on[3]) {
        kind = BranchPairKind(*record, t, 9, 10, 13);
      } else if (on[1] && on[2]) {
        const double a02 = PortAngle(*record, 0, 2);
        kind = Near(a02, 45.0, t) ? 5 : Near(a02, 90.0, t) ? 6 : 14;
      }
    }
  } else if (n == 4) {
    kind = BranchPairKind(*record, t, 8, 7, 15);
  }
  record->branchKind = kind;

  if (kind == oldKind) return 0;
  // A bend keeps its row when it only turns by another angle.
  if (WordIs(record->fileWord, "bendo") && n == 2 && kind != 4) return 0;
  if (oldKind == 0) return 0;
  if (n < PortsNeeded(oldKind) ||
      LookupUbenRow(kind, record->jointNumber, record->fileWord, &record->jointPartNumber) != 0) {
    record->fileWord[0] = '\0';
    record->jointNumber = 0;
    record->jointPartNumber = record->jointType[0];
  }
  return 0;
}

int SelectJointFileWord(JointWorkRecord* record) {
  int refrigerant = 0;
  int other = 0;
  for (const JointPort& port : record->ports) {
    if (port.routeId == 0) continue;
    if (IsKanzai_Haikan_Reibaikan(port.routeType[3], 0)) {
      ++refrigerant;
      const char* word = IsJointBunkiType_Corner(record->branchKind)     ? "bendo"
                         : IsJointBunkiType_Separate(record->branchKind) ? "reibai"
                                                                         : "non";
      CopyCut(word, record->fileWord, sizeof record->fileWord);
    } else {
      ++other;
    }
  }
  if (refrigerant > 0 && other > 0) CopyCut("non", record->fileWord, sizeof record->fileWord);
  if (refrigerant == 0 && WordIs(record->fileWord, "reibai")) record->fileWord[0] = '\0';
  if (record->fileWord[0] != '\0') return 0;

  std::string text;
  const int status = FindTypeChangeEntry(record->jointType[0], &text);
  if (status != 0) return status;
  // Token 0 is the part number, token k the word of branch kind k.
  int index = 0;
  size_t at = 0;
  while (true) {
    while (at < text.size() && (text[at] == ' ' || text[at] == '\t' || text[at] == '\n')) ++at;
    if (at == text.size()) break;
    size_t end = at;
    while (end < text.size() && text[end] != ' ' && text[end] != '\t' && text[end] != '\n') ++end;
    if (index == record->branchKind) {
      CopyCut(text.substr(at, end - at).c_str(), record->fileWord, sizeof record->fileWord);
      return 0;
    }
    ++index;
    at = end;
  }
  CopyCut("non", record->fileWord, sizeof record->fileWord);
  return 0;
}

int LookupUbenRow(int branchKind, int rowNumber, char word[11], int32_t* partNumber) {
  word[0] = '\0';
  *partNumber = 0;
  char name[32];
  std::snprintf(name, sizeof name, "uben%03d.tb", branchKind);
  TableFile file;
  // The tables of kinds that have no joints need not exist: not reported.
  if (!file.Open(kFolderSystemTables, name)) return kUbenUnreadable;
  std::string line;
  while (file.ReadLine(line)) {
    int number = 0;
    char text[256];
    int part = 0;
    if (std::sscanf(line.c_str(), "%d%255s%d", &number, text, &part) != 3) continue;
    if (number != rowNumber) continue;
    CopyCut(text, word, 11);
    *partNumber = part;
    return 0;
  }
  return kUbenNoRow;
}

int ReadJointSizes(JointWorkRecord* record) {
  JointWorkRecord unconverted = *record;
  if (ReadJointSizeFile(record, true) == 0) return 0;
  const int status = ReadJointSizeFile(&unconverted, false);
  *record = unconverted;
  return status;
}

int ReadJointSizeFile(JointWorkRecord* record, bool convert) {
  const char* word = record->fileWord;
  if (WordIs(word, "non") || WordIs(word, "bendo") || WordIs(word, "reibai") || WordIs(word, "tanbu")) return 0;

  // Compare sizes.
  SizeSystems systems;
  double c[kPortCount];
  int status = ReadBsiztypeTable(record->jointPartNumber, &systems.part);
  if (status != 0) return status;
  for (int k = 0; k < kPortCount; ++k) {
    c[k] = record->ports[k].size1;
    systems.portHas[k] = ReadKsiztypeTable(record->ports[k].routeType[3], &systems.port[k]) == 0;
    if (systems.portHas[k] && convert) {
      status = ReadKsizchTable(systems.port[k], record->ports[k].size1, systems.part, &c[k]);
      if (status != 0) return status;
    }
  }

  // The size file of the part's size series.
  int32_t series = 0;
  status = GetPartHead(record->jointPartNumber, nullptr, nullptr, nullptr, &series);
  if (status != 0) return status;
  const std::string folder = GetTableFolder(kFolderSystemTables);
  if (folder.empty()) return kJointSizeUnreadable;
  // The word comes from the drawing or a table: one that would name a file
  // outside the table folder names none.
  if (std::strchr(word, '/') != nullptr || std::strchr(word, '\\') != nullptr || std::strstr(word, "..") != nullptr)
    return kJointSizeUnreadable;
  char fileName[64];
  std::snprintf(fileName, sizeof fileName, "j%03d%s.sz", static_cast<int>(series), word);
  const std::string joined = folder + fileName;
  if (joined.size() >= kMaxSizeFilePath) return kJointSizeUnreadable;
  char path[kMaxSizeFilePath];
  std::memcpy(path, joined.c_str(), joined.size() + 1);
  ReadTablechgTable(path, sizeof path);  // no replacement is no failure
  TableFile file;
  // Size files of series that have no joints need not exist: not reported.
  if (!file.OpenPath(path)) return kJointSizeUnreadable;

  std::string line;
  if (!file.ReadLine(line)) return 0;  // an empty file gives no row
  int mode = 0;
  if (std::sscanf(line.c_str(), "%d", &mode) != 1) return kJointSizeFirstLine;
  const bool exact = mode < 0 || (record->jointFlags & 2) != 0;
  record->figureVariant = mode < 0 ? -mode : mode;

  // A straight reducer: one size for both ends, or the larger end first.
  if (record->figureVariant == 1 && record->branchKind == 4) {
    if (!LargerEndFirst()) {
      record->ports[2].size1 = record->ports[0].size1;
    } else if (record->ports[2].size1 > record->ports[0].size1) {
      ExchangeMainAndBranch(record, &systems);
    }
    for (int k = 0; k < kPortCount; ++k) {
      status = CompareSize(*record, systems, k, convert, &c[k]);
      if (status != 0) return status;
    }
    std::swap(record->ports[1].size1, record->ports[2].size1);
    std::swap(c[1], c[2]);
  }

  int m = 0;  // the row's group 0 belongs to port m
  int o = 2;  // the row's group 2 to port o
  bool first = true;
  SizeRow row;
  bool matched = false;
  while (file.ReadLine(line)) {
    if (!ScanSizeRow(line, &row)) continue;
    if (first) {
      first = false;
      if (!exact && row.size[3] == 0.0 && CheckBranchSizeOrder(record) == 1) {
        m = 2;
        o = 0;
        for (int k = 0; k < kPortCount; ++k) {
          double size = 0.0;
          if (CompareSize(*record, systems, k, convert, &size) == 0) c[k] = size;
        }
      }
    }
    const bool mainFits = row.size[0] == c[m];
    const bool runFits = row.size[1] == 0.0 || row.size[1] >= c[m + 1];
    const bool branchFits = row.size[2] == c[o] || (!exact && row.size[2] > c[o]);
    if (mainFits && runFits && branchFits) {
      matched = true;
      break;
    }
  }
  if (!matched) return kJointSizeNoRow;

  CopyCut(row.name, record->sizeName, sizeof record->sizeName);
  record->symbolNumber = row.symbol;
  record->extraFigureMask = row.viewMask;
  const bool dummy = IsDamyBuzai(record->jointPartNumber, 0);
  const bool bendShortened = record->bendRadius < 0.0;
  bool anyBendLine = false;
  bool haveHalf = false;
  double half = 0.0;
  for (int k = 0; k < kPortCount; ++k) {
    JointPort& port = record->ports[k];
    const int g = (m + k) % kPortCount;
    double size = row.size[g];
    if (c[k] == size) {
      size = port.size1;
    } else if (convert) {
      status = ReadKsizchTable(systems.part, size, systems.port[k], &size);
      if (status != 0) return status;
    }
    port.lineSize1 = size;
    port.lineSize2 = size;
    port.lineLength = row.length[g];
    port.lineValue3 = row.length[g];
    port.lineValue4 = row.fourth[g];
    port.lineCode = row.code[g];
    // A joint drawn larger (lsun): its ports reach half the drawn size.
    if (row.length[g] > 0.0 && (haveHalf || record->lsunScale > 0.0)) {
      if (!haveHalf) {
        half = record->lsunScale / 2.0;
        record->lsunScale = half / row.length[g];
        haveHalf = true;
      }
      port.lineLength = half;
      port.lineValue3 = half;
    }
    double gap = 0.0;
    ReadSpaceTable(port.routeType[3], port.lineCode, port.lineSize1, &gap);
    if (!dummy) {
      port.lineLength += gap / 2.0;
      port.lineValue3 += gap / 2.0;
      port.lineValue4 -= gap / 2.0;
    }
    if (bendShortened && IsBendLineCode(port.lineCode)) {
      const double by = dummy ? record->bendRadius / 2.0 : record->bendRadius;
      port.lineLength -= by;
      port.lineValue3 -= by;
      anyBendLine = true;
    }
  }
  if (bendShortened && !anyBendLine) record->bendRadius = 0.0;
  for (int i = 0; i < 11; ++i) record->partIndex[i] = row.partIndex[i];
  return 0;
}

int CheckBranchSizeOrder(JointWorkRecord* record) {
  const int v = record->figureVariant;
  JointPort* ports = record->ports;
  if (v == 1) {
    if (record->branchKind != 9) return 0;
    if (!LargerEndFirst()) {
      const double larger = std::fmax(ports[0].size1, ports[2].size1);
      ports[3].size1 = larger;
      if (ports[0].size1 > ports[2].size1) ports[2].size1 = larger;
    }
    record->figureVariant = -v;
    return 1;
  }
  if (v > 1) {
    if (ports[2].size1 > ports[0].size1) {
      record->figureVariant = -v;
      return 1;
    }
    return 0;
  }
  record->figureVariant = -v;
  return 0;
}
