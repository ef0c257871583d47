// Reading parts from the user part libraries: paths, the index file, the
// part data file, plate parts, and the entities made from a fetched part.
#include "parts/user_part_library.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "parts/conveyance_helpers.h"
#include "parts/part_head.h"
#include "parts/table_files.h"
#include "platform/line_file.h"
#include "platform/paths.h"
#include "platform/settings.h"
#include "store/db_file.h"
#include "store/dictionary.h"
#include "store/entity_classes.h"
#include "store/index.h"
#include "store/part_files.h"
#include "store/primitives.h"
#include "store/store.h"
#include "store/value_lines.h"

namespace {

// Means "no height record seen" and is compared exactly.
constexpr double kNoHeight = -300000.0;
constexpr uint32_t kMeasureBit = 0x8000000;  // a line or arc drawn as a dimension
constexpr uint8_t kSizedLineKind = 125;
constexpr int kStyleOffset = 4;  // the style word of every primitive block
// The most lines an index file is searched through: a damaged file costs
// no more than this.
constexpr long kMaxIndexLines = 200000;

// The library's own folder: the user part root followed by `sub`, or the
// settings folder. Empty when neither is set, so that nothing is looked up
// relative to the working folder or the file system's top.
std::string LibraryFolder(int32_t library, const char* sub, int systemFolder) {
  if (IsUserAreaPart(library)) {
    char root[kMaxPath] = {};
    GetUserPartRoot(library, root, sizeof root);
    if (root[0] == '\0') return std::string();
    return std::string(root) + "\\" + sub + "\\";
  }
  // `sub` plays no part here, and LibraryFile adds no separator between this setting and the file
  // name.
  return RegCtrl::GetRegString(systemFolder);
}

int LibraryFile(int32_t library, const char* sub, int systemFolder, const std::string& name, std::string* path) {
  if (!path) return kPartPathRefused;
  // Cleared before the folder is known, so a refusal leaves the caller an empty path and not an
  // earlier one.
  path->clear();
  const std::string folder = LibraryFolder(library, sub, systemFolder);
  if (folder.empty()) return kPartPathRefused;
  *path = folder + name;
  return 0;
}

// A plate code names a file inside the plate folder: nothing that could
// lead out of it.
bool IsSafePlateCode(const char* code) {
  if (!code || !*code) return false;
  if (std::strstr(code, "..")) return false;
  for (const char* c = code; *c; ++c)
    if (*c == '\\' || *c == '/' || *c == ':') return false;
  return true;
}

// Library 12 with code "0034" and ".par" gives T0120034.par. The code is checked before any folder
// is looked up.
int PlateFile(int32_t library, const char* code, const char* extension, std::string* path) {
  if (!path) return kPartPathRefused;
  path->clear();
  if (!IsSafePlateCode(code)) return kPartPathRefused;
  return LibraryFile(library, "MyPlate", kFolderPlateParts,
                     FormatString("T%03d%s%s", static_cast<int>(library), code, extension), path);
}

// Parses an index line; false when it does not give twelve fields.
bool ParseIndexLine(const std::string& line, PartIndexEntry* entry) {
  std::string name(line.size() + 1, '\0');
  int32_t* v = entry->values;
  // Twelve fields are the name and eleven numbers. %s stops at a blank, so a name cannot contain
  // one; text after the twelfth field is ignored. A line that fails part way may already have
  // overwritten some of the entry's values.
  if (std::sscanf(line.c_str(), "%s%d%d%d%d%d%d%d%d%d%d%d", name.data(), &v[0], &v[1], &v[2], &v[3], &v[4], &v[5],
                  &v[6], &v[7], &v[8], &v[9], &v[10]) != 12)
    return false;
  // Assigning through c_str() drops the zero padding of the buffer, which would otherwise stay in
  // the name and spoil comparisons.
  entry->name = name.c_str();
  return true;
}

// The line number a key stands for: a non-zero decimal that prints back as
// the key itself; 0 when the key is a name.
long KeyLineNumber(const std::string& key) {
  if (key.empty()) return 0;
  errno = 0;
  char* end = nullptr;
  const long n = std::strtol(key.c_str(), &end, 10);
  if (errno != 0 || n == 0) return 0;
  return std::to_string(n) == key ? n : 0;
}

bool IsPrimitiveKind(uint32_t kind) {
  return (kind >= 122 && kind <= 126) || (kind >= 140 && kind <= 151) || kind == 153 || kind == 154 || kind == 157 ||
         kind == 160 || kind == 161;
}

// The class of the entity a primitive becomes.
int32_t ClassOfPrimitive(uint32_t kind, const SubrecordNode* node) {
  // Lines and arcs split on the measure bit: with it both become class 57, without it 51 and 53.
  // Kinds not listed fall to 58, so call this only for kinds that passed IsPrimitiveKind.
  switch (kind) {
    case kKindPpoint:
      return 50;
    case kKindPline:
      return static_cast<const PLine*>(node->data)->mea & kMeasureBit ? 57 : 51;
    case 124:
      return 52;
    case 125:
      return static_cast<const PArc*>(node->data)->mea & kMeasureBit ? 57 : 53;
    case kKindPtext:
      return 56;
    case 160:
      return 54;
    case 161:
      return 55;
    default:
      return 58;  // solids
  }
}

uint16_t* StyleWordAt(void* data, int32_t length, int offset) {
  // The whole two-byte word must lie inside the record: with length 38 offset 36 is accepted, with
  // length 37 it gives null, and callers then leave the style alone.
  if (offset < 0 || offset + 2 > length) return nullptr;
  return reinterpret_cast<uint16_t*>(static_cast<unsigned char*>(data) + offset);
}

// The style words a solid pair or a flat primitive carries, by data offset.
std::vector<int> StyleOffsets(uint32_t kind) {
  // A kind with several offsets has one style word at each of them, and Create3DPartFromChain
  // fills those that are zero. An empty list means the record is copied without a style.
  switch (kind) {
    case 145:
      return {4, 36, 132};
    case 146:
    case 150:
      return {4, 36, 156};
    case 147:
      return {4, 36, 164};
    case 148:
    case 157:
      return {4, 60, 180};
    case 149:
      return {4, 52, 188};
    case 153:
      return {4, 156, 36};
    case 154:
    case 184:
      return {};
    default:
      return {kStyleOffset};
  }
}

// The kinds of IsPrimitiveKind plus 131 and 184. Create3DPartFromChain accepts these two, while
// ClassifyRunRecords passes over them.
bool IsPartPrimitiveKind(uint32_t kind) {
  return (kind >= 122 && kind <= 126) || kind == 131 || (kind >= 140 && kind <= 151) || kind == 153 || kind == 154 ||
         kind == 157 || kind == 160 || kind == 161 || kind == 184;
}

}  // namespace

int GetUserPartIndexPath(int32_t library, std::string* path) {
  return LibraryFile(library, "MyBuzai", kFolderPartLibraries, FormatString("Ubda%03d.idx", static_cast<int>(library)),
                     path);
}

int GetUserPartDataPath(int32_t library, std::string* path) {
  return LibraryFile(library, "MyBuzai", kFolderPartLibraries, FormatString("Ubda%03d.prt", static_cast<int>(library)),
                     path);
}

int GetUserPlatePartPath(int32_t library, const char* plateCode, std::string* path) {
  return PlateFile(library, plateCode, ".tnp", path);
}

int GetUserPlateParamPath(int32_t library, const char* plateCode, std::string* path) {
  return PlateFile(library, plateCode, ".par", path);
}

int ReadPartIndexLine(int32_t library, std::string* key, PartIndexEntry* entry) {
  if (!key || !entry) return kPartIndexNameNotFound;
  std::string path;
  const bool havePath = GetUserPartIndexPath(library, &path) == 0;
  TableFile file;
  // Decides the kind of search before the file is opened, because a missing index has a different
  // status for each kind.
  const long n = KeyLineNumber(*key);
  std::string line;
  if (n != 0) {
    if (!havePath || !file.OpenPath(path.c_str())) return kPartIndexMissingByLine;
    line.clear();
    // Lines count from 1 and `line` ends up holding the n-th. Each line counts, even one that
    // would not parse. A negative n skips the loop.
    for (long i = 1; i <= n; ++i)
      if (!file.ReadLine(line)) return kPartIndexShort;
    // A negative key hands the parser an empty text and so ends as kPartIndexBadLine.
    if (!ParseIndexLine(n > 0 ? line : std::string(), entry)) return kPartIndexBadLine;
    *key = entry->name;
    return 0;
  }
  if (!havePath || !file.OpenPath(path.c_str())) return kPartIndexMissing;
  // A scratch entry, so that a line that fails half way does not disturb what the caller's entry
  // holds.
  PartIndexEntry parsed;
  for (long i = 0; i < kMaxIndexLines && file.ReadLine(line); ++i) {
    // Unparsable lines are passed over but still count towards kMaxIndexLines.
    if (!ParseIndexLine(line, &parsed)) continue;
    // The entry is filled before the names are compared: after kPartIndexNameNotFound it holds the
    // last readable line, so callers must go by the status. When a name occurs twice, the first
    // line wins.
    std::memcpy(entry->values, parsed.values, sizeof entry->values);
    entry->name = parsed.name;
    if (parsed.name == *key) return 0;
  }
  return kPartIndexNameNotFound;
}

int ReadPartRecordAt(const char* path, int32_t offset, Index** chain) {
  if (!chain) return kPartDataUnreadable;
  *chain = nullptr;
  if (!path || !*path) return kPartDataUnreadable;
  DbFile* file = OpenDbArchive(path, 'r');
  if (!file) return kPartDataUnreadable;
  int status = 0;
  if (GetDbFileVersion(file) < 1) {
    status = kPartDataUnreadable;
  } else if (offset < 0) {
    // -1 marks a variant the part does not have; the line reader would
    // otherwise stay where it is and hand out the wrong entity.
    status = -1;
  } else {
    // The offset is a position in the data file taken from the index, so index and data file must
    // belong to the same rebuild.
    status = SeekDbFile(file, offset, 0);
    if (status == 0) {
      Index* entity = nullptr;
      // Reads the one entity at that position. On failure anything already built is freed and
      // *chain stays null.
      status = ReadEntityFromStream(file, 0, &entity);
      if (status == 0)
        *chain = entity;
      else
        FreeEntityChain(entity);
    }
  }
  CloseDbFile(file);
  return status;
}

int ReadPlatePart(const char* templatePath, const char* paramPath, int32_t offset, Index** chain) {
  if (!chain) return kPlatePartUnreadable;
  *chain = nullptr;
  if (!templatePath || !paramPath) return kPlatePartUnreadable;
  // Declared outside the block because the text must outlive the parameter file: the template read
  // below still takes its values from it.
  std::string values;
  {
    L4X_File parameters;
    if (!parameters.ReadOpen(paramPath)) return kPlatePartUnreadable;
    // A negative offset or a failed seek gives 1, which tells a missing variant apart from a file
    // that cannot be read.
    if (offset < 0 || parameters.Seek(offset, 0) != 0) return 1;
    if (!parameters.ReadLine(values)) return kPlatePartUnreadable;
  }
  DbFile* file = OpenDbArchive(templatePath, 'r');
  if (!file) return kPlatePartUnreadable;
  // Remains the result when the version check fails and nothing is read.
  int status = kPlatePartUnreadable;
  if (GetDbFileVersion(file) >= 1) {
    // The template is read in parameter mode: its placeholders take their
    // values from this list, which is cleared again at once so that no
    // later read sees a freed text.
    ReadCommaValue(0, values.c_str());
    // Set only after the value list is in place, since the read that follows draws on both.
    file->parameterMode = 1;
    Index* read = nullptr;
    status = ReadDbEntities(file, &read);
    ReadCommaValue(0, static_cast<const char*>(nullptr));
    if (status == 0)
      *chain = read;
    else
      FreeEntityChain(read);
  }
  CloseDbFile(file);
  return status;
}

int ReadUserPartLine(int32_t library, int variant, const PartIndexEntry& entry, Index** chain) {
  if (!chain) return kPartVariantRange;
  *chain = nullptr;
  // Values 0 to 8 of the index entry are data file offsets, one for each variant. Variant 9 is a
  // plate part: value 9 is the offset of its line in the parameter file and value 10 its plate
  // code.
  if (variant >= 0 && variant <= 8) {
    std::string path;
    if (GetUserPartDataPath(library, &path) != 0) return kPartDataUnreadable;
    return ReadPartRecordAt(path.c_str(), entry.values[variant], chain);
  }
  if (variant == 9) {
    // Plate code 34 becomes "0034", so library 12 reads T0120034.tnp and T0120034.par.
    const std::string code = FormatString("%04d", static_cast<int>(entry.values[10]));
    std::string templatePath, paramPath;
    if (GetUserPlatePartPath(library, code.c_str(), &templatePath) != 0 ||
        GetUserPlateParamPath(library, code.c_str(), &paramPath) != 0)
      return kPlatePartUnreadable;
    return ReadPlatePart(templatePath.c_str(), paramPath.c_str(), entry.values[9], chain);
  }
  return kPartVariantRange;
}

int CreatePartByHead(int32_t partHead, std::string* key, int variant, Index** chain) {
  // Cleared first, so that a failure in the head or index lookup also leaves the caller with null.
  if (chain) *chain = nullptr;
  int32_t library = 0;
  int status = GetPartHead(partHead, nullptr, &library, nullptr, nullptr);
  if (status != 0) return status;
  PartIndexEntry entry;
  // `key` works both ways: a key that is a line number is replaced by the part name found on that
  // line.
  status = ReadPartIndexLine(library, key, &entry);
  if (status != 0) return status;
  return ReadUserPartLine(library, variant, entry, chain);
}

// Turns each primitive of a part into an entity of its own. Style, size, height and real records
// are not copied where they stand: they are held back and applied to the next primitive, then
// reset. The order of the subrecords therefore carries meaning, and a modifier after the last
// primitive has no effect.
int ClassifyRunRecords(Index* part, int32_t layer, int32_t mode, int32_t modeNo, Index** chain) {
  if (!chain) return -1;
  *chain = nullptr;
  if (!part) return -1;
  int32_t style = 0;
  double size = 0.0;
  double height = kNoHeight;
  double marker = 0.0;
  bool made = false;
  for (SubrecordNode* node = part->firstSubrecord; node; node = node->next) {
    const uint32_t kind = node->kind;
    if (!node->data) continue;
    if (kind == static_cast<uint32_t>(kKindStyle) && node->length >= 4) {
      std::memcpy(&style, node->data, sizeof style);
      continue;
    }
    if (kind == static_cast<uint32_t>(kKindSize) && node->length >= 8) {
      std::memcpy(&size, node->data, sizeof size);
      continue;
    }
    if (kind == static_cast<uint32_t>(kKindHeight) && node->length >= 8) {
      std::memcpy(&height, node->data, sizeof height);
      continue;
    }
    if (kind == static_cast<uint32_t>(kKindReal) && node->length >= 8) {
      std::memcpy(&marker, node->data, sizeof marker);
      continue;
    }
    // Other kinds and short records are skipped without a reset, so pending modifiers survive them
    // and reach the next primitive.
    if (!IsPrimitiveKind(kind) || node->length < 8) continue;

    int32_t classNo = ClassOfPrimitive(kind, node);
    // A marker in the preceding real record overrides the class derived from the kind; other
    // values leave it as it is.
    if (marker == -1.0)
      classNo = 32;
    else if (marker == -2.0)
      classNo = 62;
    else if (marker == -3.0)
      classNo = 33;

    // The primitive's own style word wins and moves to the entity: the copy
    // is made with the word cleared, the part keeps its value.
    uint16_t* word = StyleWordAt(node->data, node->length, kStyleOffset);
    const uint16_t ownStyle = word ? *word : 0;
    // Replaces a pending style record: with 5 pending and 7 in the primitive, the entity gets 7.
    if (ownStyle != 0) style = ownStyle;
    const bool isLine = kind == static_cast<uint32_t>(kKindPline);
    // Written into the part's own record before the copy is taken, so the new entity carries it
    // too. Unlike the style word, it is not put back afterwards.
    if (isLine && (size != 0.0 || height != kNoHeight)) static_cast<PLine*>(node->data)->atr = kSizedLineKind;

    Index* entity = nullptr;
    // A primitive whose entity cannot be created is dropped and the walk goes on with the next
    // one.
    if (CreateEntity(classNo, layer, mode, modeNo, &entity) == 0) {
      DbStatus status = 0;
      if (style != 0) status = AddSubrecords(entity, kKindStyle, {&style});
      if (word) *word = 0;
      if (status == 0) status = AddSubrecords(entity, static_cast<int32_t>(kind), {node->data});
      // Put back whether or not the copy succeeded; otherwise a second use of the same part would
      // find its style lost.
      if (word) *word = ownStyle;
      if (status == 0 && isLine && size != 0.0) status = AddSubrecords(entity, kKindSize, {&size});
      if (status == 0 && isLine && height != kNoHeight) status = AddSubrecords(entity, kKindHeight, {&height});
      if (status == 0) {
        LinkEntityChain(chain, entity);
        made = true;
      } else {
        // Not linked yet, so it has to be freed here; linked entities belong to the caller's
        // chain.
        FreeEntity(entity);
      }
    }
    // Reset after a failed primitive as well, so that its modifiers do not pass to the next one.
    style = 0;
    size = 0.0;
    height = kNoHeight;
    marker = 0.0;
  }
  // One entity is enough for success; -1 means that the chain is empty.
  return made ? 0 : -1;
}

int Create3DPartFromChain(Index* part, int32_t layer, int32_t mode, int32_t modeNo, Index** entity) {
  if (!entity) return kStNewEntityNoMemory;
  *entity = nullptr;
  Index* made = nullptr;
  const DbStatus created = CreateEntity(kClassPart, layer, mode, modeNo, &made);
  if (created != 0) return created;
  uint16_t style = 0;
  double size = 0.0;
  double height = kNoHeight;
  std::vector<unsigned char> copy;
  // A null part is accepted and gives a part entity without primitives.
  for (const SubrecordNode* node = part ? part->firstSubrecord : nullptr; node; node = node->next) {
    const uint32_t kind = node->kind;
    if (!node->data || node->length <= 0) continue;
    if (kind == static_cast<uint32_t>(kKindStyle) && node->length >= 4) {
      int32_t value = 0;
      std::memcpy(&value, node->data, sizeof value);
      // Only the low 16 bits fit a style word: 0x12345 becomes 0x2345.
      style = static_cast<uint16_t>(value & 0xffff);
      continue;
    }
    if (kind == static_cast<uint32_t>(kKindSize) && node->length >= 8) {
      std::memcpy(&size, node->data, sizeof size);
      continue;
    }
    if (kind == static_cast<uint32_t>(kKindHeight) && node->length >= 8) {
      std::memcpy(&height, node->data, sizeof height);
      continue;
    }
    if (!IsPartPrimitiveKind(kind)) continue;
    // A primitive with a pending size or height is left out of the part entity; the pair is reset
    // below, so the one after it is taken again.
    if (size == 0.0 && height == kNoHeight) {
      // The styles are filled in on a copy: the part's own record stays as read.
      copy.assign(static_cast<const unsigned char*>(node->data),
                  static_cast<const unsigned char*>(node->data) + node->length);
      for (int offset : StyleOffsets(kind)) {
        uint16_t* word = StyleWordAt(copy.data(), node->length, offset);
        // Only empty words are filled, so a style the primitive brought along wins. The pending
        // style is not reset after a primitive, as it is in ClassifyRunRecords, but holds until
        // the next style record.
        if (word && *word == 0) *word = style;
      }
      const DbStatus status = AddSubrecords(made, static_cast<int32_t>(kind), {copy.data()});
      if (status != 0) {
        // Nothing partial is handed out: one record that cannot be added discards the entity, and
        // *entity stays null.
        FreeEntity(made);
        return status;
      }
    }
    size = 0.0;
    height = kNoHeight;
  }
  *entity = made;
  return 0;
}

int CopyAs3DPart(int variant, Index* part, int32_t layer, int32_t modeNo, Index** chain) {
  if (!chain) return kPartCopyVariantRange;
  *chain = nullptr;
  if (variant < 0 || variant > 9) return kPartCopyVariantRange;
  if (!part) return -1;
  // A plate part is copied as a whole and made a part; the other variants are split into single
  // entities by ClassifyRunRecords. Both ways use mode 1.
  if (variant == 9) {
    Index* copy = nullptr;
    DbStatus status = CopyEntityChain(part, &copy);
    // A copy that reports success but yields nothing counts as a failure, so the setters below are
    // not called with null.
    if (status == 0 && !copy) status = -1;
    if (status == 0) status = SetEntityClass(copy, kClassPart);
    if (status == 0) status = SetEntityLayer(copy, layer);
    if (status == 0) status = SetEntityMode(copy, 1, modeNo);
    // Each setter runs only while the status is 0, so the first failure arrives here unchanged and
    // the whole copy is freed.
    if (status != 0) {
      FreeEntityChain(copy);
      return status;
    }
    *chain = copy;
    return 0;
  }
  const int status = ClassifyRunRecords(part, layer, 1, modeNo, chain);
  if (status != 0) {
    FreeEntityChain(*chain);
    *chain = nullptr;
  }
  return status;
}
