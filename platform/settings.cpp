/*
 * Keeps the program's settings as key=value text files in a per-user folder, and works out the
 * program's default folders. A KeyedStore holds the pairs of one file in memory: Load parses the
 * file, Save rewrites it whole, and the getters and setters between them touch memory alone.
 * RegCtrl puts numbered settings on a store that loads itself on first use and is saved after each
 * RegCtrl set call. The Ini, Smp, Smp2 and Def stores rely on explicit Load and Save calls. The
 * location of the files follows g_root and g_homeOverride, which are read anew on each path
 * request.
 */
#include "platform/settings.h"

#include <strings.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string_view>
#include <vector>

#include "platform/messages.h"
#include "platform/paths.h"
#include "platform/text.h"

struct KeyedStore::Impl {
  // Held decoded; the map's ordering makes Save write the keys in sorted order.
  std::map<std::string, std::string> values;
  bool damaged = false;  // the file on disk did not parse when loaded
};

namespace {

const char kDefaultRoot[] = "Software\\DIVAVAR\\NARO";
// Load demands exactly this as the first line, so changing the text would make existing files
// count as damaged.
const char kHeader[] = "; Vamo3D settings";

// Set through RegCtrl::SetRootKey, where null or empty brings the default back. A change moves the
// settings and temp folders at once, but only the numbered store notices and reloads itself.
std::string g_root = kDefaultRoot;
// When not empty, replaces the XDG and HOME lookups for both the settings and the temp folder.
std::string g_homeOverride;

// Text of a settings file: '%', '=' (in keys) and control bytes are written
// as %XX. '%' is never the trail byte of a CP932 character, so encoded texts
// stay unambiguous.
std::string Encode(std::string_view s, bool key) {
  std::string out;
  // The bytes are taken as unsigned; as plain char, CP932 bytes from 0x80 up could be negative and
  // pass the test for control bytes. The key "a=b%" becomes "a%3Db%25", while the same text as a
  // value becomes "a=b%25".
  for (unsigned char c : s) {
    if (c < 0x20 || c == '%' || c == 0x7F || (key && c == '=')) {
      char buf[4];
      std::snprintf(buf, sizeof buf, "%%%02X", c);
      out += buf;
    } else {
      out += static_cast<char>(c);
    }
  }
  return out;
}

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

// Undoes Encode, taking hex digits of either case: "%3D" gives 3 * 16 + 13 = 61, which is '='. A
// '%' without two hex digits after it returns false, and `out` then holds only the part decoded so
// far.
bool Decode(std::string_view s, std::string& out) {
  out.clear();
  for (size_t i = 0; i < s.size(); ++i) {
    if (s[i] != '%') {
      out += s[i];
      continue;
    }
    int hi = i + 1 < s.size() ? HexDigit(s[i + 1]) : -1;
    int lo = i + 2 < s.size() ? HexDigit(s[i + 2]) : -1;
    if (hi < 0 || lo < 0) return false;
    out += static_cast<char>(hi * 16 + lo);
    i += 2;
  }
  return true;
}

// The folder of the root: "Software\A\B" -> "<config home>/A/B".
std::string RootFolderPart() {
  std::string_view r = g_root;
  const std::string_view prefix = "Software\\";
  // The length is tested first because strncasecmp would otherwise compare past the end of a
  // shorter root.
  if (r.size() >= prefix.size() && strncasecmp(r.data(), prefix.data(), prefix.size()) == 0)
    r.remove_prefix(prefix.size());
  std::string out;
  for (char c : r) {
    // A root is a registry path: keep it inside the settings home.
    if (c == '/') c = '\\';
    out += c;
  }
  // Drop empty, "." and ".." components.
  std::string clean;
  size_t start = 0;
  // Splits at the backslashes, to which slashes were converted above, so neither kind can carry a
  // ".." through: "Software\..\A\\B" gives "A/B". The `<=` allows one last pass with an empty
  // part, which is dropped like the others.
  while (start <= out.size()) {
    size_t end = out.find('\\', start);
    if (end == std::string::npos) end = out.size();
    std::string part = out.substr(start, end - start);
    if (!part.empty() && part != "." && part != "..") {
      if (!clean.empty()) clean += '/';
      clean += part;
    }
    start = end + 1;
  }
  // A root with no usable component still gets a folder of its own and not the settings home
  // itself.
  return clean.empty() ? "Vamo3D" : clean;
}

std::string EnvFolder(const char* var, const char* fallbackUnderHome) {
  const char* v = std::getenv(var);
  // Only an absolute path counts; a relative value is treated like an unset variable.
  if (v && *v == '/') return Utf8ToSjis(v);
  const char* home = std::getenv("HOME");
  // /tmp stands in for the home folder when HOME is unset or empty.
  std::string h = home && *home ? Utf8ToSjis(home) : std::string("/tmp");
  return JoinPath(h, fallbackUnderHome);
}

std::string ProgramFolder() {
  char buf[4096];
  // readlink writes no terminating zero, so one byte of the buffer is held back for it.
  ssize_t n = ::readlink("/proc/self/exe", buf, sizeof buf - 1);
  if (n <= 0) return "./";
  buf[n] = '\0';
  std::string p = Utf8ToSjis(buf);
  size_t slash = p.rfind('/');
  return slash == std::string::npos ? std::string("./") : p.substr(0, slash + 1);
}

std::string BaseFolder() {
  // The environment variable overrides the base folder; without it the base is the folder of the
  // executable.
  const char* v = std::getenv("VAMO3D_BASE");
  if (v && *v) return WithTrailingSeparator(Utf8ToSjis(v));
  return ProgramFolder();
}

std::string TempFolder() {
  // Without an override and with the default root this gives "<cache home>/DIVAVAR/NARO/tmp/". The
  // folder is created as well, so merely asking for the default of string 3 touches the disk.
  std::string cache =
      g_homeOverride.empty() ? EnvFolder("XDG_CACHE_HOME", ".cache") : JoinPath(g_homeOverride, "cache");
  std::string folder = WithTrailingSeparator(JoinPath(JoinPath(cache, RootFolderPart()), "tmp"));
  MakeDirectories(folder.c_str(), /*privateToUser=*/true);
  return folder;
}

// The numbered values, loaded on first use for the current settings folder.
KeyedStore g_registry("registry");
// The folder g_registry was last loaded for; empty means it must be loaded on the next access.
std::string g_registryLoadedFor;

KeyedStore& Registry() {
  std::string folder = GetSettingsFolder();
  if (g_registryLoadedFor != folder) {
    // Recorded before Load and whatever its result, so a file that cannot be read is reported once
    // and not on each access. Load clears the old values first, so nothing from the former folder
    // carries over.
    g_registryLoadedFor = folder;
    g_registry.Load();
  }
  return g_registry;
}

// The letter separates the value types, so one number can hold an int, a double and a string side
// by side: ('I', 12) gives "I12". The char is joined to the string, not added as a number.
std::string NumberKey(char kind, int number) { return kind + std::to_string(number); }

struct IntDefault {
  int number;
  int value;
};
// Numbers missing from this table default to 0, and doubles likewise to 0.0.
const IntDefault kIntDefaults[] = {
    {12, 4}, {21, 7}, {2002, 10}, {2004, 180}, {2005, 8}, {3005, 50}, {3007, 1},
};
struct DoubleDefault {
  int number;
  double value;
};
// 3002-3004: the 2D view's pan step (a quarter of the window), its zoom step
// and its wheel zoom per notch.
const DoubleDefault kDoubleDefaults[] = {{2003, 10.0}, {3001, 1.0}, {3002, 0.25}, {3003, 2.0}, {3004, 1.25}};

// Worked out on each call and not stored, so the results follow changes in the environment and the
// root.
std::string DefaultString(int number) {
  switch (number) {
    case 1:
      return BaseFolder();
    case 2:
      return ProgramFolder();
    case 3:
      return TempFolder();
    case 4:
      return WithTrailingSeparator(EnvFolder("HOME", ""));
    case 5:
      return WithTrailingSeparator(JoinPath(BaseFolder(), "parametric"));
    case 6:
    case 11:
      return WithTrailingSeparator(JoinPath(BaseFolder(), "table"));
    case 7:
      return BaseFolder();
    case 9:
      return ProgramFolder();
    case 10:
      return WithTrailingSeparator(JoinPath(BaseFolder(), "buzai"));
    default:
      return "";
  }
}

void ShowDamaged(const std::string& path) {
  std::string text = FormatString("%s\n%s",
                                  JpEn("設定ファイルが壊れています。既定の設定を使います。",
                                       "The settings file is damaged. The default settings are used."),
                                  path.c_str());
  MBWarningO(JpEn("設定", "Settings"), text.c_str());
}

}  // namespace

// ---- RegCtrl ---------------------------------------------------------------

void RegCtrl::SetRootKey(const char* root) { g_root = root && *root ? root : kDefaultRoot; }
std::string RegCtrl::GetRootKey() { return g_root; }

// The default goes into v first, and GetInt writes to v only on success. A missing or unparsable
// value therefore yields the default: number 12 gives 4 until something else is stored.
// GetRegDouble works the same way.
int RegCtrl::GetRegInt(int number) {
  int v = 0;
  for (const auto& d : kIntDefaults)
    if (d.number == number) v = d.value;
  Registry().GetInt(NumberKey('I', number).c_str(), v);
  return v;
}

double RegCtrl::GetRegDouble(int number) {
  double v = 0.0;
  for (const auto& d : kDoubleDefaults)
    if (d.number == number) v = d.value;
  Registry().GetDouble(NumberKey('D', number).c_str(), v);
  return v;
}

std::string RegCtrl::GetRegString(int number) {
  std::string v;
  // A stored empty string counts as a value; the default applies only when the key is absent.
  if (Registry().GetString(NumberKey('S', number).c_str(), v)) return v;
  return DefaultString(number);
}

void RegCtrl::SetRegInt(int number, int value) {
  Registry().SetInt(NumberKey('I', number).c_str(), value);
  // Each numbered setting is written to disk at once, the whole file every time, so callers need
  // no separate save. The return value is dropped; Save itself shows the message on failure.
  Registry().Save();
}

void RegCtrl::SetRegDouble(int number, double value) {
  Registry().SetDouble(NumberKey('D', number).c_str(), value);
  Registry().Save();
}

void RegCtrl::SetRegString(int number, const char* value) {
  Registry().SetString(NumberKey('S', number).c_str(), value ? value : "");
  Registry().Save();
}

std::string RegCtrl::GetTempDirectory() {
  std::string t = WithTrailingSeparator(GetRegString(3));
  // The folder may come from a stored string and not from TempFolder, so it is created here too.
  MakeDirectories(t.c_str(), /*privateToUser=*/true);
  return t;
}

std::string RegCtrl::GetBaseDirectory() { return GetRegString(1); }
std::string RegCtrl::GetUserBuzaiDirectory() { return GetRegString(7); }
KeyedStore& RegCtrl::Store() { return Registry(); }

std::string GetSettingsFolder() {
  std::string home = g_homeOverride.empty() ? EnvFolder("XDG_CONFIG_HOME", ".config") : g_homeOverride;
  return WithTrailingSeparator(JoinPath(home, RootFolderPart()));
}

void SetSettingsHomeForTest(const char* folder) { g_homeOverride = folder ? folder : ""; }

// ---- KeyedStore ------------------------------------------------------------

KeyedStore::Impl* KeyedStore::impl() {
  // Created on first need, so a store that is never loaded or set costs nothing. The const
  // overload below creates nothing and may return null, which is why the getters test impl_ first.
  if (!impl_) impl_ = new Impl;
  return impl_;
}
const KeyedStore::Impl* KeyedStore::impl() const { return impl_; }

std::string KeyedStore::FilePath() const { return GetSettingsFolder() + name_ + ".txt"; }

// Replaces the values in memory with those of the file. Returns 0 only when an existing file
// cannot be opened; a missing or a damaged file gives 1 and an empty store. Unsaved changes are
// lost in every case, as the values are cleared first.
int KeyedStore::Load() {
  Impl* d = impl();
  d->values.clear();
  d->damaged = false;
  std::string path = FilePath();
  FILE* f = OpenFile(path.c_str(), "rb");
  if (!f) {
    if (errno == ENOENT || errno == ENOTDIR) return 1;  // absent: an empty store
    MBErrorO(JpEn("設定", "Settings"),
             FormatString("%s\n%s", JpEn("設定ファイルを読めません。", "Cannot read the settings file."), path.c_str())
                 .c_str());
    return 0;
  }
  std::string content;
  char buf[4096];
  size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) content.append(buf, n);
  bool readError = std::ferror(f) != 0;
  std::fclose(f);

  // Encode writes control bytes as %XX, so a raw zero byte cannot come from Save.
  bool damaged = readError || content.find('\0') != std::string::npos;
  std::map<std::string, std::string> values;
  bool first = true;
  size_t pos = 0;
  // Lines are gathered in a local map that replaces the store's only after the last line has
  // parsed, so one bad line leaves the store empty and not half filled. An empty file never enters
  // the loop and counts as an empty store.
  while (!damaged && pos < content.size()) {
    size_t end = content.find('\n', pos);
    if (end == std::string::npos) end = content.size();
    std::string_view line(content.data() + pos, end - pos);
    pos = end + 1;
    // Accepts files whose lines end in CR LF.
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (first) {
      first = false;
      // The header must be the very first line; even a blank line or a comment before it marks the
      // file as damaged.
      if (line != kHeader) damaged = true;
      continue;
    }
    if (line.empty() || line[0] == ';') continue;
    // The first '=' ends the key, since Encode escapes it in keys; further ones belong to the
    // value. "a%3Db=c=d" gives the key "a=b" and the value "c=d". An empty key is refused here
    // just as the setters ignore one.
    size_t eq = line.find('=');
    std::string key, value;
    if (eq == 0 || eq == std::string_view::npos || !Decode(line.substr(0, eq), key) ||
        !Decode(line.substr(eq + 1), value)) {
      damaged = true;
      break;
    }
    // When a key appears twice, the later line wins.
    values[key] = value;
  }
  if (damaged) {
    // Remembered for Save, which moves the unreadable file to a ".damaged" name before writing a
    // new one.
    d->damaged = true;
    ShowDamaged(path);
    return 1;
  }
  d->values = std::move(values);
  return 1;
}

// Writes the whole store, creating the folder if needed. Returns 1 on success, or 0 after showing
// an error box; the values in memory stay as they are either way.
int KeyedStore::Save() {
  Impl* d = impl();
  std::string folder = GetSettingsFolder();
  std::string path = FilePath();
  auto fail = [&]() {
    MBErrorO(
        JpEn("設定", "Settings"),
        FormatString("%s\n%s", JpEn("設定ファイルを保存できません。", "Cannot save the settings file."), path.c_str())
            .c_str());
    return 0;
  };
  if (!MakeDirectories(folder.c_str(), /*privateToUser=*/true)) return fail();
  // A file that did not parse is kept aside before it is replaced.
  if (d->damaged && FileExists(path.c_str())) RenameFile(path.c_str(), (path + ".damaged").c_str());
  // Must match what Load expects: the header line first, then one encoded pair per line.
  std::string text = std::string(kHeader) + "\n";
  for (const auto& [k, v] : d->values) text += Encode(k, true) + "=" + Encode(v, false) + "\n";
  // A new file beside the old one, synced, then renamed over it.
  if (!WriteFileAtomically(path, text)) return fail();
  // Cleared only once the new file is in place, so the flag survives a failed save.
  d->damaged = false;
  return 1;
}

// Drops the values in memory; the file stays. The store remains usable: getters then find nothing,
// and the next set or Load starts a new Impl.
void KeyedStore::Delete() {
  delete impl_;
  impl_ = nullptr;
}

int KeyedStore::GetInt(const char* key, int& value) const {
  if (!impl_ || !key) return 0;
  auto it = impl_->values.find(key);
  if (it == impl_->values.end()) return 0;
  const char* s = it->second.c_str();
  char* end = nullptr;
  // strtol sets errno on overflow but does not clear it on success, so an old ERANGE would spoil
  // the test below.
  errno = 0;
  long v = std::strtol(s, &end, 10);
  while (end && (*end == ' ' || *end == '\t')) ++end;
  // The whole text must be one number, apart from blanks around it: "12 " gives 12, while "",
  // "12x" and "3000000000" return 0 and leave `value` alone. The explicit limits matter where long
  // is wider than int.
  if (end == s || *end != '\0' || errno == ERANGE || v < INT32_MIN || v > INT32_MAX) return 0;
  value = static_cast<int>(v);
  return 1;
}

int KeyedStore::GetDouble(const char* key, double& value) const {
  if (!impl_ || !key) return 0;
  auto it = impl_->values.find(key);
  if (it == impl_->values.end()) return 0;
  const char* s = it->second.c_str();
  char* end = nullptr;
  double v = std::strtod(s, &end);
  while (end && (*end == ' ' || *end == '\t')) ++end;
  if (end == s || *end != '\0') return 0;
  value = v;
  return 1;
}

int KeyedStore::GetString(const char* key, std::string& value) const {
  if (!impl_ || !key) return 0;
  auto it = impl_->values.find(key);
  if (it == impl_->values.end()) return 0;
  value = it->second;
  return 1;
}

void KeyedStore::SetInt(const char* key, int value) {
  if (key && *key) impl()->values[key] = std::to_string(value);
}

void KeyedStore::SetDouble(const char* key, double value) {
  // 17 significant digits are enough for a double to read back exactly: 0.1 is stored as
  // 0.10000000000000001.
  if (key && *key) impl()->values[key] = FormatString("%.17g", value);
}

void KeyedStore::SetString(const char* key, const char* value) {
  // A null value stores an empty string and does not remove the key; Remove is for that.
  if (key && *key) impl()->values[key] = value ? value : "";
}

void KeyedStore::Remove(const char* key) {
  if (impl_ && key) impl_->values.erase(key);
}

// Returns a copy in key order, so the caller may change the store while going through it.
std::vector<std::pair<std::string, std::string>> KeyedStore::Values() const {
  if (!impl_) return {};
  return {impl_->values.begin(), impl_->values.end()};
}

// ---- The four stores -------------------------------------------------------

namespace {
// The names become file names, as in "Ini.txt", so changing one would leave the saved values
// behind.
KeyedStore g_ini("Ini"), g_smp("Smp"), g_smp2("Smp2"), g_def("Def");
const int kMruFrmCount = 10;
}  // namespace

KeyedStore& IniCtrl::Store() { return g_ini; }
int IniCtrl::Load() { return g_ini.Load(); }
int IniCtrl::ReLoad() { return g_ini.ReLoad(); }
int IniCtrl::Save() { return g_ini.Save(); }
void IniCtrl::Delete() { g_ini.Delete(); }

KeyedStore& SmpCtrl::Store() { return g_smp; }
int SmpCtrl::Load() { return g_smp.Load(); }
int SmpCtrl::Save() { return g_smp.Save(); }
void SmpCtrl::Delete() { g_smp.Delete(); }

KeyedStore& Smp2Ctrl::Store() { return g_smp2; }
int Smp2Ctrl::Load() { return g_smp2.Load(); }
int Smp2Ctrl::Save() { return g_smp2.Save(); }
void Smp2Ctrl::Delete() { g_smp2.Delete(); }

void Smp2Ctrl::AddMruFrm(const char* path) {
  if (!path || !*path) return;
  // Puts the path first and the older entries behind it, without a second copy of the same path:
  // adding b to a, b, c gives b, a, c. The old list is collected in full before any key is
  // rewritten, because both loops use the same keys. This changes memory only; Smp2Ctrl::Save
  // makes it last.
  std::vector<std::string> list{path};
  for (int i = 0; i < kMruFrmCount; ++i) {
    std::string p;
    if (GetMruFrm(i, p) && p != path) list.push_back(p);
  }
  for (int i = 0; i < kMruFrmCount; ++i) {
    std::string key = "MruFrm" + std::to_string(i + 1);
    // With ten entries and a new path the list has eleven, and the oldest is not written. Keys
    // beyond a shorter list are removed, so no old entries remain.
    if (i < static_cast<int>(list.size()))
      g_smp2.SetString(key.c_str(), list[i].c_str());
    else
      g_smp2.Remove(key.c_str());
  }
}

bool Smp2Ctrl::GetMruFrm(int index, std::string& path) {
  if (index < 0 || index >= kMruFrmCount) return false;
  // The index counts from 0 and the keys from 1: index 0 reads "MruFrm1" and index 9 "MruFrm10".
  std::string key = "MruFrm" + std::to_string(index + 1);
  return g_smp2.GetString(key.c_str(), path) != 0;
}

KeyedStore& DefCtrl::Store() { return g_def; }
int DefCtrl::Load() { return g_def.Load(); }
int DefCtrl::ReLoad() { return g_def.ReLoad(); }
int DefCtrl::Save() { return g_def.Save(); }
void DefCtrl::Delete() { g_def.Delete(); }

// The functions from here on are shorthands for the four stores. They work on memory alone: the
// getters return 0 and leave `value` alone when the key is absent, and the setters need a later
// Save.
int GetIniInt(const char* key, int& value) { return g_ini.GetInt(key, value); }
int GetIniDouble(const char* key, double& value) { return g_ini.GetDouble(key, value); }
int GetIniString(const char* key, std::string& value) { return g_ini.GetString(key, value); }
void SetIniInt(const char* key, int value) { g_ini.SetInt(key, value); }
void SetIniDouble(const char* key, double value) { g_ini.SetDouble(key, value); }
void SetIniString(const char* key, const char* value) { g_ini.SetString(key, value); }

int GetSmpInt(const char* key, int& value) { return g_smp.GetInt(key, value); }
void SetSmpInt(const char* key, int value) { g_smp.SetInt(key, value); }
void SetSmpString(const char* key, const char* value) { g_smp.SetString(key, value); }

int GetSmp2Int(const char* key, int& value) { return g_smp2.GetInt(key, value); }
int GetSmp2Double(const char* key, double& value) { return g_smp2.GetDouble(key, value); }
int GetSmp2CString(const char* key, std::string& value) { return g_smp2.GetString(key, value); }
void SetSmp2Int(const char* key, int value) { g_smp2.SetInt(key, value); }
void SetSmp2Double(const char* key, double value) { g_smp2.SetDouble(key, value); }
void SetSmp2String(const char* key, const char* value) { g_smp2.SetString(key, value); }

int GetDefInt(const char* key, int& value) { return g_def.GetInt(key, value); }

// Puts the folder choice back to its defaults and empties all five stores without saving; files on
// disk stay.
void ResetSettingsState() {
  g_root = kDefaultRoot;
  g_homeOverride.clear();
  g_ini.Delete();
  g_smp.Delete();
  g_smp2.Delete();
  g_def.Delete();
  g_registry.Delete();
  // Without this, Registry() could take the emptied store as already loaded for the same folder
  // and answer with defaults instead of the saved values.
  g_registryLoadedFor.clear();
}
