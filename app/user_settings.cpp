/*
 * Writes the user's files and settings into one archive file and reads such a file back. An export
 * turns the checked sections of a table into items, and each item into records: file contents,
 * single typed values or deletion orders. The settings stores travel as a text dump, which is
 * stored as one more file and restored after the import has extracted it. Records carry no type
 * number, so writer and reader must recognise the same tags and agree on the size of what follows.
 * Paths are resolved in one place for both directions.
 */
#include "app/user_settings.h"

#include <dirent.h>
#include <fnmatch.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <map>

#include "app/document_list.h"
#include "app/render_commands.h"
#include "platform/atomic_file.h"
#include "platform/line_file.h"
#include "platform/messages.h"
#include "platform/mode.h"
#include "platform/paths.h"
#include "platform/settings.h"
#include "platform/text.h"
#include "render3d/render_property.h"

namespace {

// Stands for the folder that UserPartFolder() gives on the PC at hand, so the files land in the
// reading PC's own part folder.
constexpr const char* kUserSettingsPartFolderTag = "<UserBuzaiFolder>";
// Where the settings dump travels: the temporary folder of the PC that
// reads the file (the temporary folder lies outside the base folder here).
constexpr const char* kUserSettingsTempFolderTag = "<TempFolder>";
// The start of the tag only. A letter and '>' follow, then the key: i is a 32-bit integer, t a
// text, d a double.
constexpr const char* kUserSettingsSimple2Tag = "<Simple2:";
// An item with this tag is stored as its name alone; the import deletes what the rest of it
// matches.
constexpr const char* kUserSettingsDeleteTag = "<delete>";
constexpr const char* kUserSettingsRegistryTag = "<Registry>";
// A binary value of the dump holds at most this many bytes (" %02x" each in
// a 4096-byte line).
constexpr size_t kUserSettingsDumpBinaryLimit = 1365;

// ---- The archive -----------------------------------------------------------

class UserSettingsOut {
 public:
  // The stream is borrowed: neither this class nor UserSettingsIn closes it.
  explicit UserSettingsOut(FILE* f) : m_file(f) {}
  // A failure stays noted whatever is written later, so callers may write everything and ask
  // Failed() once at the end.
  void Bytes(const void* data, size_t n) {
    if (n && std::fwrite(data, 1, n, m_file) != n) m_failed = true;
  }
  void U8(uint8_t v) { Bytes(&v, 1); }
  // Numbers are stored with the lowest byte first whatever the machine's own order: 0x1234 becomes
  // 34 12.
  void U16(uint16_t v) {
    const uint8_t b[2] = {static_cast<uint8_t>(v), static_cast<uint8_t>(v >> 8)};
    Bytes(b, 2);
  }
  void U32(uint32_t v) {
    for (int i = 0; i < 4; ++i) U8(static_cast<uint8_t>(v >> (8 * i)));
  }
  void U64(uint64_t v) {
    for (int i = 0; i < 8; ++i) U8(static_cast<uint8_t>(v >> (8 * i)));
  }
  // Stores the bit pattern, so the value comes back exactly, without rounding through text.
  void Double(double v) {
    uint64_t bits;
    std::memcpy(&bits, &v, sizeof bits);
    U64(bits);
  }
  // The narrow form of an archived string.
  void String(const std::string& s) {
    // The length takes the shortest form that fits: 200 is C8, 300 is FF 2C 01, 70000 is FF FF FF
    // 70 11 01 00. The 16-bit form stops below 0xFFFE, because that value marks a wide text for
    // the reader and 0xFFFF announces a longer length.
    const uint64_t n = s.size();
    if (n < 0xFF) {
      U8(static_cast<uint8_t>(n));
    } else if (n < 0xFFFE) {
      U8(0xFF);
      U16(static_cast<uint16_t>(n));
    } else if (n < 0xFFFFFFFFull) {
      U8(0xFF);
      U16(0xFFFF);
      U32(static_cast<uint32_t>(n));
    } else {
      U8(0xFF);
      U16(0xFFFF);
      U32(0xFFFFFFFF);
      U64(n);
    }
    Bytes(s.data(), s.size());
  }
  bool Failed() const { return m_failed; }

 private:
  FILE* m_file;
  bool m_failed = false;
};

// Reading stops for good at the first field the file does not hold whole.
class UserSettingsIn {
 public:
  explicit UserSettingsIn(FILE* f) : m_file(f) {}
  // After one short read each later call fails without touching the file. The caller must not use
  // the data of a failed read.
  bool Bytes(void* data, size_t n) {
    if (m_ended) return false;
    if (n && std::fread(data, 1, n, m_file) != n) m_ended = true;
    return !m_ended;
  }
  bool U8(uint8_t& v) { return Bytes(&v, 1); }
  bool U16(uint16_t& v) {
    uint8_t b[2];
    if (!Bytes(b, 2)) return false;
    v = static_cast<uint16_t>(b[0] | (b[1] << 8));
    return true;
  }
  bool U32(uint32_t& v) {
    uint8_t b[4];
    if (!Bytes(b, 4)) return false;
    v = 0;
    for (int i = 3; i >= 0; --i) v = (v << 8) | b[i];
    return true;
  }
  bool U64(uint64_t& v) {
    uint8_t b[8];
    if (!Bytes(b, 8)) return false;
    v = 0;
    for (int i = 7; i >= 0; --i) v = (v << 8) | b[i];
    return true;
  }
  bool Double(double& v) {
    uint64_t bits;
    if (!U64(bits)) return false;
    std::memcpy(&v, &bits, sizeof v);
    return true;
  }
  // The narrow form, and the wide form (0xFF, 0xFFFE, then a length and
  // UTF-16 code units) that older writers used for Unicode texts.
  bool String(std::string& s) {
    // The loop goes round a second time only after the wide mark, which stands before the length
    // proper: FF FE FF 03 announces three UTF-16 units, six bytes. If the mark's value comes again
    // it is taken as a length.
    bool wide = false;
    uint64_t n = 0;
    for (;;) {
      uint8_t b;
      if (!U8(b)) return false;
      if (b < 0xFF) {
        n = b;
        break;
      }
      uint16_t w;
      if (!U16(w)) return false;
      if (w == 0xFFFE && !wide) {
        wide = true;
        continue;
      }
      if (w < 0xFFFF) {
        n = w;
        break;
      }
      uint32_t d;
      if (!U32(d)) return false;
      if (d < 0xFFFFFFFF) {
        n = d;
        break;
      }
      if (!U64(n)) return false;
      break;
    }
    // Never more than the file can still hold.
    std::string bytes;
    const uint64_t size = wide ? n * 2 : n;
    // The division detects a doubled length that has wrapped round, such as 2^63 units giving 0
    // bytes. The size is compared with the rest of the file before resize, so a damaged length
    // cannot ask for a huge block of memory.
    if (size / (wide ? 2 : 1) != n || !Skippable(size)) {
      m_ended = true;
      return false;
    }
    bytes.resize(size);
    if (!Bytes(bytes.data(), bytes.size())) return false;
    s = wide ? WideToProgram(bytes) : bytes;
    return true;
  }
  // Reads n bytes in the writer's chunks, handing each to `sink`; a file
  // that ends early hands what it holds and ends the reading.
  template <typename Sink>
  void Content(uint64_t n, Sink&& sink) {
    char buffer[kUserSettingsChunk];
    while (n > 0 && !m_ended) {
      const size_t want = n > kUserSettingsChunk ? kUserSettingsChunk : static_cast<size_t>(n);
      const size_t got = std::fread(buffer, 1, want, m_file);
      // The sink sees non-empty pieces only, so for a record of length 0 it is not called at all.
      if (got) sink(buffer, got);
      if (got != want) m_ended = true;
      n -= got;
    }
  }
  // Looks one byte ahead and puts it back. Finding the end here does not set m_ended: that is how
  // a file that stops neatly between two records differs from one cut off inside a record.
  bool AtEnd() {
    if (m_ended) return true;
    const int c = std::fgetc(m_file);
    if (c == EOF) return true;
    std::ungetc(c, m_file);
    return false;
  }
  bool Ended() const { return m_ended; }

 private:
  // Whether `n` bytes remain in the file.
  bool Skippable(uint64_t n) {
    // Measures by going to the end of the file, so the old position must be restored before
    // anything else is read.
    const long here = std::ftell(m_file);
    if (here < 0 || std::fseek(m_file, 0, SEEK_END) != 0) return false;
    const long end = std::ftell(m_file);
    std::fseek(m_file, here, SEEK_SET);
    return end >= here && static_cast<uint64_t>(end - here) >= n;
  }
  static std::string WideToProgram(const std::string& units) {
    std::string utf8;
    // Units have their low byte first; an odd last byte is left out.
    for (size_t i = 0; i + 1 < units.size(); i += 2) {
      uint32_t c = static_cast<uint8_t>(units[i]) | (static_cast<uint8_t>(units[i + 1]) << 8);
      if (c >= 0xD800 && c < 0xDC00 && i + 3 < units.size()) {
        const uint32_t low = static_cast<uint8_t>(units[i + 2]) | (static_cast<uint8_t>(units[i + 3]) << 8);
        if (low >= 0xDC00 && low < 0xE000) {
          // Joins the two halves of a surrogate pair: D83D and DE00 give 0x1F600. The extra step
          // of i passes over the second half.
          c = 0x10000 + ((c - 0xD800) << 10) + (low - 0xDC00);
          i += 2;
        }
      }
      // Encodes the code point as UTF-8 in one to four bytes: 0x3042 becomes E3 81 82. UTF-8 is
      // just the way to Utf8ToSjis, which gives the program's text.
      if (c < 0x80) {
        utf8 += static_cast<char>(c);
      } else if (c < 0x800) {
        utf8 += static_cast<char>(0xC0 | (c >> 6));
        utf8 += static_cast<char>(0x80 | (c & 0x3F));
      } else if (c < 0x10000) {
        utf8 += static_cast<char>(0xE0 | (c >> 12));
        utf8 += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        utf8 += static_cast<char>(0x80 | (c & 0x3F));
      } else {
        utf8 += static_cast<char>(0xF0 | (c >> 18));
        utf8 += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        utf8 += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        utf8 += static_cast<char>(0x80 | (c & 0x3F));
      }
    }
    return Utf8ToSjis(utf8);
  }

  FILE* m_file;
  bool m_ended = false;
};

// ---- Items and stored names ------------------------------------------------

bool UserSettingsLeadByte(unsigned char c) { return (c >= 0x81 && c <= 0x9F) || (c >= 0xE0 && c <= 0xFC); }

// The components of a path with '\' separators; a CP932 trail byte 0x5C
// separates nothing.
std::vector<std::string> UserSettingsSplit(const std::string& path) {
  // Begins with one empty component, so the result is never empty and callers may use back(). A
  // path that ends in a separator yields an empty last component.
  std::vector<std::string> parts(1);
  for (size_t i = 0; i < path.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(path[i]);
    // Both bytes of a two-byte character are copied together, so the second one is not tested: 95
    // 5C is one character, not a byte and a separator.
    if (UserSettingsLeadByte(c) && i + 1 < path.size()) {
      parts.back() += path[i];
      parts.back() += path[++i];
    } else if (c == '\\') {
      parts.emplace_back();
    } else {
      parts.back() += path[i];
    }
  }
  return parts;
}

// Where an item or a stored name leads: the folder (ending with '/'), the
// stored-name prefix of the files found there, and the last component (a
// pattern for an item, a name for a record).
struct UserSettingsPlace {
  std::string root;
  std::string folder;
  std::string storedPrefix;
  std::string last;
};

// A path of the table or of a user-settings file stays below its root: no
// absolute path, no empty, "." or ".." component.
bool UserSettingsResolve(std::string item, UserSettingsPlace* place) {
  // Accepts both separators. Replacing byte by byte splits no character, since '/' does not occur
  // as a CP932 trail byte.
  std::replace(item.begin(), item.end(), '/', '\\');
  std::string tag;
  for (const char* candidate : {kUserSettingsPartFolderTag, kUserSettingsTempFolderTag}) {
    if (item.compare(0, std::strlen(candidate), candidate) == 0) tag = candidate;
  }
  std::string rest = item.substr(tag.size());
  if (!tag.empty()) {
    // A tag must be followed by a separator; "<TempFolder>x" leads nowhere.
    if (rest.empty() || rest[0] != '\\') return false;
    rest.erase(0, 1);
    place->root = tag == kUserSettingsPartFolderTag ? UserPartFolder() : RegCtrl::GetTempDirectory();
    if (place->root.empty()) return false;
  } else {
    place->root = RegCtrl::GetBaseDirectory();
  }
  place->root = WithTrailingSeparator(place->root);
  const std::vector<std::string> parts = UserSettingsSplit(rest);
  // Tested before any folder is put together, and for the last component too, so "a\..\b" and "a\"
  // are both refused.
  for (const std::string& part : parts) {
    if (part.empty() || part == "." || part == "..") return false;
  }
  // For "<TempFolder>\a\*.txt" the folder becomes the temporary folder plus "a/", the stored
  // prefix "<TempFolder>/a/" and the last component "*.txt". The stored name keeps the tag instead
  // of this PC's folder.
  place->folder = place->root;
  place->storedPrefix = tag.empty() ? std::string() : tag + "/";
  for (size_t i = 0; i + 1 < parts.size(); ++i) {
    place->folder += parts[i] + "/";
    place->storedPrefix += parts[i] + "/";
  }
  place->last = parts.back();
  return true;
}

// The names in the folder that match the pattern, sorted; "." and ".." are
// never among them.
std::vector<std::string> UserSettingsMatches(const UserSettingsPlace& place) {
  // A folder that cannot be opened gives an empty list, the same as one without a match.
  std::vector<std::string> names;
  DIR* dir = ::opendir(NativePath(place.folder).c_str());
  if (!dir) return names;
  const std::string pattern = NativePath(place.last);
  while (const dirent* entry = ::readdir(dir)) {
    const std::string name = entry->d_name;
    if (name == "." || name == "..") continue;
    // Pattern and name are compared in their native form, and the name is then converted for the
    // program. With FNM_NOESCAPE a backslash in the pattern stands for itself.
    if (::fnmatch(pattern.c_str(), name.c_str(), FNM_NOESCAPE) == 0) names.push_back(ProgramPathFromArgument(name));
  }
  ::closedir(dir);
  // Gives records an order that does not depend on how the file system lists its entries.
  std::sort(names.begin(), names.end());
  return names;
}

// Uses lstat, so a link does not pass as the file it points at.
bool UserSettingsIsRegularFile(const std::string& path) {
  struct stat st;
  return ::lstat(NativePath(path).c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// The records of one file item; false when the pattern matched nothing or
// cannot be resolved.
bool UserSettingsExportFiles(UserSettingsOut& out, const std::string& item) {
  UserSettingsPlace place;
  if (!UserSettingsResolve(item, &place)) return false;
  const std::vector<std::string> names = UserSettingsMatches(place);
  for (const std::string& name : names) {
    const std::string stored = place.storedPrefix + name;
    MBarAddText("Export %s\r\n", stored.c_str());
    // Folders and anything else but a regular file (a link to one is read)
    // give no record.
    std::string bytes;
    if (!ReadFileBytes(place.folder + name, &bytes)) continue;
    out.String(stored);
    // The length goes before the content, which is possible because the file has been read whole.
    out.U64(bytes.size());
    size_t at = 0;
    for (size_t chunk : UserSettingsChunks(bytes.size())) {
      out.Bytes(bytes.data() + at, chunk);
      at += chunk;
    }
  }
  // True as soon as a name matched, even if none of the matches could be read.
  return !names.empty();
}

// The item serves as the record's tag, and the value follows in the form its letter names.
// "<Simple2:i>Width" has the key "Width". UserSettingsImportSimple2 must read exactly what is
// written here, or the next record starts at the wrong byte.
void UserSettingsExportSimple2(UserSettingsOut& out, const std::string& item) {
  out.String(item);
  const size_t close = item.find('>');
  const std::string key = close == std::string::npos ? std::string() : item.substr(close + 1);
  if (item.find("<Simple2:i>") != std::string::npos) {
    int value = 0;
    (void)GetSmp2Int(key.c_str(), value);  // a missing key exports 0
    out.U32(static_cast<uint32_t>(value));
    MBarAddText("Export %s\r\n", item.c_str());
  } else if (item.find("<Simple2:t>") != std::string::npos) {
    std::string value;
    (void)GetSmp2CString(key.c_str(), value);  // a missing key exports an empty text
    out.String(value);
    MBarAddText("Export %s\r\n", item.c_str());
  }
  if (item.find("<Simple2:d>") != std::string::npos) {
    double value = 0.0;
    (void)GetSmp2Double(key.c_str(), value);  // a missing key exports 0.0
    out.Double(value);
    MBarAddText("Export %s\r\n", item.c_str());
  }
}

// The names are collected before the first deletion, so the folder is not read while it changes. A
// pattern that cannot be resolved deletes nothing.
void UserSettingsDeleteFiles(const std::string& pattern) {
  UserSettingsPlace place;
  if (!UserSettingsResolve(pattern, &place)) return;
  for (const std::string& name : UserSettingsMatches(place)) {
    const std::string path = place.folder + name;
    // Only regular files below the root, never through a link.
    const bool deleted =
        UserSettingsIsRegularFile(path) && IsInsideFolder(path.c_str(), place.root.c_str()) && RemoveFile(path.c_str());
    MBarAddText(deleted ? "Delete %s\r\n" : "Can't Delete %s\r\n", path.c_str());
  }
}

// A file record; false when the file could not be written.
bool UserSettingsImportFile(UserSettingsIn& in, const std::string& tag) {
  // On entry the reader stands just behind the stored name; on return it must stand behind the
  // content, whether or not the file could be created.
  uint64_t n = 0;
  if (!in.U64(n)) return true;  // the caller reports the end
  UserSettingsPlace place;
  AtomicFile file;
  // Until the place is resolved the stored name serves as the target, so that the message below
  // has something to show.
  std::string target = tag;
  bool open = false;
  if (UserSettingsResolve(tag, &place)) {
    target = place.folder + place.last;
    struct stat st;
    // Something that is missing or a regular file may be written; a folder or a link under that
    // name is left alone.
    const bool replaceable = ::lstat(NativePath(target).c_str(), &st) != 0 || S_ISREG(st.st_mode);
    // Sub-folders are made as needed, and the folder is then checked to lie inside the root. The
    // root itself is not created here.
    const bool folderInside = place.folder == place.root || (MakeDirectories(place.folder.c_str()) &&
                                                             IsInsideFolder(place.folder.c_str(), place.root.c_str()));
    open = replaceable && folderInside && file.Open(target.c_str(), /*replaceExisting=*/true);
  }
  if (!open) {
    MBarAddText("Can't Open %s\r\n", target.c_str());
    // Reads the content and drops it, so that the next record's name is found where it begins.
    in.Content(n, [](const char*, size_t) {});
    return false;
  }
  MBarAddText("Extract %s\r\n", target.c_str());
  FILE* stream = file.Stream();
  in.Content(n, [stream](const char* data, size_t size) { (void)std::fwrite(data, 1, size, stream); });
  return file.Commit();
}

void UserSettingsImportSimple2(UserSettingsIn& in, const std::string& tag) {
  const size_t close = tag.find('>');
  const std::string key = close == std::string::npos ? std::string() : tag.substr(close + 1);
  if (tag.find("<Simple2:i>") != std::string::npos) {
    uint32_t value;
    if (!in.U32(value)) return;
    // The cast gives negative values back: -1 was stored as FFFFFFFF.
    SetSmp2Int(key.c_str(), static_cast<int32_t>(value));
    MBarAddText("Extract %s\r\n", tag.c_str());
  } else if (tag.find("<Simple2:t>") != std::string::npos) {
    std::string value;
    if (!in.String(value)) return;
    SetSmp2String(key.c_str(), value.c_str());
    MBarAddText("Extract %s\r\n", tag.c_str());
  }
  if (tag.find("<Simple2:d>") != std::string::npos) {
    double value;
    if (!in.Double(value)) return;
    SetSmp2Double(key.c_str(), value);
    MBarAddText("Extract %s\r\n", tag.c_str());
  }
}

// ---- The settings dump -----------------------------------------------------

struct UserSettingsStoreName {
  // The heading of the store's section in the dump.
  const char* name;
  KeyedStore& (*store)();
};

KeyedStore& UserSettingsIniStore() { return IniCtrl::Store(); }
KeyedStore& UserSettingsSmpStore() { return SmpCtrl::Store(); }
KeyedStore& UserSettingsSmp2Store() { return Smp2Ctrl::Store(); }
KeyedStore& UserSettingsDefStore() { return DefCtrl::Store(); }

// The names are part of the dump's format. RestoreSettingsStores passes over a section whose name
// is not here, so renaming an entry would lose that section of existing dumps.
const UserSettingsStoreName kUserSettingsStores[] = {{"registry", &RegCtrl::Store},
                                                     {"Ini", &UserSettingsIniStore},
                                                     {"Smp", &UserSettingsSmpStore},
                                                     {"Smp2", &UserSettingsSmp2Store},
                                                     {"Def", &UserSettingsDefStore}};

// The cast matters where char is signed: CP932 bytes from 0x80 up would be negative and count as
// control bytes.
bool UserSettingsHasControlByte(const std::string& s) {
  return std::any_of(s.begin(), s.end(), [](char c) { return static_cast<unsigned char>(c) < 0x20 || c == 0x7F; });
}

}  // namespace

std::vector<size_t> UserSettingsChunks(uint64_t size) {
  std::vector<size_t> chunks;
  // With ">" a size that is an exact multiple ends in a full chunk, not in an extra empty one.
  // Size 0 still gives one chunk of 0.
  while (size > kUserSettingsChunk) {
    chunks.push_back(kUserSettingsChunk);
    size -= kUserSettingsChunk;
  }
  chunks.push_back(static_cast<size_t>(size));
  return chunks;
}

const std::string& ExportSection::DisplayName() const { return IsEngMode() ? english : japanese; }

std::vector<ExportSection> ParseExportTable(const std::vector<std::string>& lines) {
  std::vector<ExportSection> sections;
  bool englishLines = false;
  for (const std::string& line : lines) {
    if (line.empty()) continue;
    if (line[0] == '[') {
      std::string name = line;
      // Outer brackets are removed however many there are. "[A][B]" becomes "A][B", which gives
      // the Japanese name "A" and, two characters after the first ']', the English name "B". "[A]"
      // gives "A" for both.
      size_t first = name.find_first_not_of('[');
      name = first == std::string::npos ? std::string() : name.substr(first);
      while (!name.empty() && name.back() == ']') name.pop_back();
      ExportSection section;
      const size_t close = name.find(']');
      if (close != std::string::npos && close > 0) {
        section.japanese = name.substr(0, close);
        section.english = close + 2 <= name.size() ? name.substr(close + 2) : std::string();
      } else {
        section.japanese = section.english = name;
      }
      sections.push_back(section);
      // A new section starts with its Japanese lines again.
      englishLines = false;
      continue;
    }
    // Lines above the first heading belong to no section and are dropped.
    if (sections.empty()) continue;
    ExportSection& section = sections.back();
    if (line[0] == ':') {
      // The marker is compared letter by letter, so tables must use this very spelling.
      if (line == ":<#Engrish#>") {
        englishLines = true;
        continue;
      }
      // Keeps the lines of the current language alone. After a change of language the table has to
      // be parsed again for its descriptions to follow.
      if (englishLines != (IsEngMode() != 0)) continue;
      section.description +=
          line.substr(line.find_first_not_of(':') == std::string::npos ? line.size() : line.find_first_not_of(':')) +
          "\r\n";
      continue;
    }
    // This line only sets the flag and does not become an item, since the dump is written
    // separately.
    if (line.find(kUserSettingsRegistryTag) != std::string::npos)
      section.registry = true;
    else
      section.items.push_back(line);
  }
  return sections;
}

// The list is emptied first, so after a failure the caller has no sections instead of old ones.
bool LoadExportTable(std::vector<ExportSection>* sections) {
  sections->clear();
  L4X_File file;
  const std::string path = WithTrailingSeparator(RegCtrl::GetRegString(6)) + "ExportTable.txt";
  if (!file.ReadOpen(path.c_str())) return false;
  std::vector<std::string> lines;
  std::string line;
  while (file.ReadLine(line)) lines.push_back(line);
  *sections = ParseExportTable(lines);
  return true;
}

ExportSelection CollectCheckedSections(const std::vector<ExportSection>& sections, const std::vector<bool>& checked) {
  ExportSelection selection;
  for (size_t i = 0; i < sections.size(); ++i) {
    // A list of ticks shorter than the sections counts the rest as unticked.
    if (i >= checked.size() || !checked[i]) continue;
    const ExportSection& section = sections[i];
    selection.items.insert(selection.items.end(), section.items.begin(), section.items.end());
    if (section.registry) selection.registry = true;
    // Both names go in, Japanese first, whatever the current language. UserSettingsFileContents
    // chooses by even and odd lines, so the order and the two lines per section must stay.
    selection.description += section.japanese + "\r\n" + section.english + "\r\n";
  }
  return selection;
}

std::string UserPartFolder() {
  int use = 0;
  std::string folder;
  (void)GetIniInt("BuzaiFolderUse", use);  // absent: the library's folder
  (void)GetIniString("BuzaiFolder", folder);
  // The user's own folder needs both the switch and a name; otherwise the library's folder is
  // taken. Trailing separators are then removed, except from a path of one character, so "/"
  // stays.
  if (use == 0 || folder.empty()) folder = RegCtrl::GetUserBuzaiDirectory();
  while (folder.size() > 1 && (folder.back() == '/' || folder.back() == '\\')) folder.pop_back();
  return folder;
}

bool WriteUserSettingsFile(const std::string& path, const std::string& dumpPath, const std::string& description,
                           const std::vector<std::string>& items) {
  AtomicFile file;
  if (!file.Open(path.c_str(), /*replaceExisting=*/true)) return false;
  UserSettingsOut out(file.Stream());
  // The head is version, dump flag and description; records follow up to the end of the file
  // without a count. Both readers below rely on this order.
  out.U32(kUserSettingsVersion);
  out.U32(dumpPath.empty() ? 0 : 1);
  out.String(description);
  for (const std::string& item : items) {
    // Tested before the value tag, as in ReadUserSettingsFile: an item that carries both is a
    // deletion and has no value after it.
    if (item.find(kUserSettingsDeleteTag) != std::string::npos) {
      out.String(item);
    } else if (item.find(kUserSettingsSimple2Tag) == std::string::npos) {
      (void)UserSettingsExportFiles(out, item);  // a pattern that matches nothing writes nothing
    } else {
      UserSettingsExportSimple2(out, item);
    }
  }
  // Stored under the temporary-folder tag, so the import extracts it into its own temporary
  // folder, where OnImportUserSettings looks for it by the same name.
  if (!dumpPath.empty())
    (void)UserSettingsExportFiles(out, std::string(kUserSettingsTempFolderTag) + "/" + PathFileName(dumpPath));
  return !out.Failed() && file.Commit();
}

bool ReadUserSettingsFile(const std::string& path, bool* registry) {
  // Cleared first, so each early return leaves the caller with "no dump".
  if (registry) *registry = false;
  FILE* f = OpenRegularFileForReading(path.c_str());
  if (!f) {
    MBarAddText("%s", JpEn("ファイルがオープンできませんでした\r\n", "Cannot open file.\r\n"));
    return false;
  }
  UserSettingsIn in(f);
  uint32_t version = 0;
  uint32_t flag = 0;
  std::string description;
  bool ok = in.U32(version);
  // The version is judged before anything else is read, and no record of a newer file is carried
  // out.
  if (ok && version > kUserSettingsVersion) {
    std::fclose(f);
    MBErrorO(JpEn("インポート", "Import"), JpEn("新しいバージョンのファイルのためインポートできません。",
                                                "Cannot import as the file has been created by a newer version."));
    return false;
  }
  ok = ok && in.U32(flag) && in.String(description);
  // A file that cannot be created does not stop the import; it is counted, and the total is
  // reported at the end.
  int failures = 0;
  while (ok && !in.AtEnd()) {
    std::string tag;
    if (!in.String(tag)) break;
    // Names are stored with '/', while the splitting of paths works with '\\'.
    std::replace(tag.begin(), tag.end(), '/', '\\');
    if (tag.find(kUserSettingsDeleteTag) != std::string::npos) {
      std::string pattern = tag;
      // What is left is an ordinary pattern: "<delete>a\*.old" becomes "a\*.old".
      pattern.erase(pattern.find(kUserSettingsDeleteTag), std::strlen(kUserSettingsDeleteTag));
      UserSettingsDeleteFiles(pattern);
    } else if (tag.find(kUserSettingsSimple2Tag) != std::string::npos) {
      UserSettingsImportSimple2(in, tag);
    } else if (!UserSettingsImportFile(in, tag)) {
      ++failures;
    }
  }
  const bool ended = in.Ended();
  std::fclose(f);
  // Passed on even when a record failed, so the caller may still restore the settings.
  if (registry) *registry = flag != 0;
  // A file cut short is reported in preference to failed records; what came before the cut has
  // already been carried out.
  if (ended) {
    MBErrorO(JpEn("インポート", "Import"),
             JpEn("ファイルが途中で終わっています。", "The file ends before its last record is complete."));
    return false;
  }
  if (failures >= 1) {
    if (IsEngMode())
      MBarAddText("Cannot create %d files.\r\n", failures);
    else
      MBarAddText("%d%s", failures, Jp("個のファイルが作成できませんでした。\r\n"));
    return false;
  }
  return true;
}

std::string UserSettingsFileContents(const std::string& path, uint32_t limit) {
  FILE* f = OpenRegularFileForReading(path.c_str());
  if (!f) return "";
  UserSettingsIn in(f);
  uint32_t version = 0, flag = 0;
  std::string description, contents;
  if (in.U32(version) && version <= limit && in.U32(flag) && in.String(description)) {
    // Files older than the limit hold a ready text; those of the limit's own version hold pairs of
    // names. A newer or unreadable file gives an empty text.
    if (version < limit) {
      contents = description;
    } else {
      // Japanese names on the even lines, English names on the odd ones.
      size_t start = 0;
      for (int line = 0; start < description.size(); ++line) {
        size_t end = description.find("\r\n", start);
        if (end == std::string::npos) end = description.size();
        if ((line % 2 == 1) == (IsEngMode() != 0)) contents += description.substr(start, end - start) + "\r\n";
        start = end + 2;
      }
    }
  }
  std::fclose(f);
  return contents;
}

bool DumpSettingsStores(const std::string& path) {
  FArchive file;
  if (!file.WriteOpen(path.c_str())) {
    MBarAddText("%s", Jp("レジストリ情報の書き出しに失敗しました\r\n"));
    return false;
  }
  for (const UserSettingsStoreName& entry : kUserSettingsStores) {
    (void)file.WriteLine(FormatString("[%s]\n", entry.name).c_str());  // Close reports a failed write
    for (const auto& [key, value] : entry.store().Values()) {
      // The reader splits a line at its first '=' and ends it at the line break, so such keys
      // cannot be stored. The size limit holds for plain texts as well. A refused entry costs a
      // warning; the others are still written.
      if (key.find('=') != std::string::npos || UserSettingsHasControlByte(key) ||
          value.size() > kUserSettingsDumpBinaryLimit) {
        MBarAddText("%s%s%s", Jp("[警告]レジストリキー("), key.c_str(), Jp(")の書き出しに失敗しました\r\n"));
        continue;
      }
      std::string line = key;
      // Values with control bytes are written as hex so that a line break in them cannot end the
      // line: bytes 01 0A become "=b: 01 0a". Others stay readable as "=s:text".
      if (UserSettingsHasControlByte(value)) {
        line += "=b:";
        for (unsigned char c : value) line += FormatString(" %02x", c);
      } else {
        line += "=s:" + value;
      }
      (void)file.WriteLine((line + "\n").c_str());  // Close reports a failed write
    }
  }
  if (!file.Close()) {
    MBarAddText("%s", Jp("レジストリ情報の書き出しに失敗しました\r\n"));
    return false;
  }
  return true;
}

bool RestoreSettingsStores(const std::string& path) {
  L4X_File file;
  if (!file.ReadOpen(path.c_str())) return false;
  // Everything is gathered here first, and the stores are changed only after the whole file has
  // been read.
  std::map<std::string, std::map<std::string, std::string>> values;
  std::string line, store;
  bool known = false;
  while (file.ReadLine(line)) {
    if (!line.empty() && line[0] == '[') {
      // Cuts the first and the last character: "[Ini]" gives "Ini".
      store = line.size() >= 2 ? line.substr(1, line.size() - 2) : std::string();
      known = std::any_of(std::begin(kUserSettingsStores), std::end(kUserSettingsStores),
                          [&](const UserSettingsStoreName& entry) { return store == entry.name; });
      continue;
    }
    const size_t eq = line.find('=');
    if (!known || eq == std::string::npos || eq == 0) continue;
    const std::string name = line.substr(0, eq);
    const char kind = eq + 1 < line.size() ? line[eq + 1] : '\0';
    // Skips '=', the kind and the ':': "A=s:xy" gives "xy". Later '=' characters belong to the
    // value.
    const std::string text = eq + 3 <= line.size() ? line.substr(eq + 3) : std::string();
    if (kind == 's') {
      values[store][name] = text;
    } else if (kind == 'b') {
      std::string bytes;
      // Each byte takes three characters, a space and two digits, so reading starts at 1 and goes
      // on in steps of three. It stops at the first group that is not hex and keeps the bytes
      // before it.
      for (size_t i = 1; i < text.size() && i < 4096; i += 3) {
        unsigned int byte;
        if (std::sscanf(text.c_str() + i, "%02x", &byte) != 1) break;
        bytes += static_cast<char>(byte);
      }
      // A key that comes twice keeps its last value.
      values[store][name] = bytes;
    } else if (kind == 'w' && text.size() > 2) {
      // DumpSettingsStores does not write this kind. The text's first two characters are passed
      // over and the hex number is stored as signed decimal: "0xffffffff" becomes "-1".
      unsigned long word = 0;
      if (std::sscanf(text.c_str() + 2, "%08lx", &word) == 1)
        values[store][name] = std::to_string(static_cast<int32_t>(static_cast<uint32_t>(word)));
    }
  }
  // Returns before any store has been changed.
  if (file.LineTooLong()) return false;
  bool saved = true;
  for (const UserSettingsStoreName& entry : kUserSettingsStores) {
    auto it = values.find(entry.name);
    // A store that is missing or empty in the dump is neither changed nor saved.
    if (it == values.end() || it->second.empty()) continue;
    KeyedStore& target = entry.store();
    // This PC keeps its own choice of the user-part folder.
    if (&target == &IniCtrl::Store()) {
      for (const char* own : {"BuzaiFolderUse", "BuzaiFolder"}) {
        // The present value replaces the dump's; where this PC has none, the dump's entry is
        // dropped, so the loop below does not introduce one.
        std::string mine;
        if (target.GetString(own, mine))
          it->second[own] = mine;
        else
          it->second.erase(own);
      }
    }
    // Adds to the store and overwrites: keys that the dump does not name keep their values.
    for (const auto& [key, value] : it->second) target.SetString(key.c_str(), value.c_str());
    // One store that cannot be saved does not keep the following ones from being restored.
    if (!target.Save()) saved = false;
  }
  return saved;
}

// Export and import both take the path from here; the import finds the extracted dump only because
// the file name is the same on both sides.
std::string SettingsDumpPath() { return RegCtrl::GetTempDirectory() + kSettingsDumpName; }

std::string DefaultUserSettingsPath() { return WithTrailingSeparator(RegCtrl::GetRegString(4)) + "User.ust"; }

// The running command is ended before the dialog opens. A cancel returns before any file is
// written, and false therefore means either cancelled or failed.
bool OnExportUserSettings(UserSettingsHost& host) {
  host.EndRunningCommand();
  ExportSelection selection;
  std::string path = DefaultUserSettingsPath();
  if (!host.RunExportDialog(&selection, &path)) return false;
  // The files and values hold the current render settings.
  SaveRenderSettings();
  MBarShow(1);
  std::string dumpPath;
  if (selection.registry) {
    const std::string dump = SettingsDumpPath();
    (void)RemoveFile(dump.c_str());  // absent the first time
    // Without a dump the file says it carries none.
    if (DumpSettingsStores(dump)) dumpPath = dump;
  }
  if (!WriteUserSettingsFile(path, dumpPath, selection.description, selection.items)) {
    MBErrorO(
        JpEn("ユーザー環境のエクスポート", "Export User Settings"),
        FormatString("%s\n%s", JpEn("ファイルを作成できませんでした。", "The file could not be created."), path.c_str())
            .c_str());
    return false;
  }
  MBarAddText("%s", JpEn("正常に終了しました\r\n", "Finished sucessfully.\r\n"));
  if (IsEngMode())
    MBarAddText("%s was created.\r\n", path.c_str());
  else
    MBarAddText("\r\n%s%s", path.c_str(), Jp("を作成しました"));
  return true;
}

// False stands for a cancelled dialog as well as for an import that failed in part. In the second
// case files and values already taken over remain.
bool OnImportUserSettings(UserSettingsHost& host) {
  host.EndRunningCommand();
  std::string path = DefaultUserSettingsPath();
  if (!host.RunImportDialog(&path)) return false;
  MBarShow(1);
  // Stored before the import, so that the reload below finds the current render settings wherever
  // the file brings none.
  SaveRenderSettings();
  // A dump left by an earlier export of this PC is never taken for the
  // file's.
  const std::string dump = SettingsDumpPath();
  (void)RemoveFile(dump.c_str());  // usually absent
  bool registry = false;
  const bool ok = ReadUserSettingsFile(path, &registry);
  bool restored = true;
  if (registry) {
    // Fails if the file announced a dump but its record could not be extracted, because the old
    // one has been removed above.
    restored = RestoreSettingsStores(dump);
    if (restored) (void)RemoveFile(dump.c_str());  // its values are in the stores now
  }
  // The imported shading settings reach the open drawings.
  LoadRenderProperty(&ProgramShadingSettings());
  // Order matters: the settings are loaded first, then handed to the drawings, then the shading is
  // rebuilt with them. This also runs after a failed import, since some records may have taken
  // effect.
  HandShadingSettings(ProgramShadingSettings());
  RebuildAllShading();
  host.ReloadAfterImport();
  if (!ok || !restored) return false;
  MBarAddText("%s", JpEn("正常に終了しました\r\n", "Finished sucessfully.\r\n"));
  return true;
}
