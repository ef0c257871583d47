/*
 * Collects facts about the machine and the running program and lays them out as text pages with
 * tabs and CRLF line ends. GatherSystemInfo reads the /proc and /etc text files, the mounted
 * disks, the loaded shared objects and the settings into one SystemInfoFacts. The page functions
 * only format that record, so they can be called in any order once it is filled. The screen size,
 * colour depth, renderer, product and version are not set by GatherSystemInfo; pages 2 and 4 show
 * whatever the record holds for them. Names read as UTF-8 from the system are converted to CP932
 * before they are stored.
 */
#include "app/system_info.h"

#include <link.h>
#include <sys/statvfs.h>
#include <sys/utsname.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <set>

#include "platform/mode.h"
#include "platform/paths.h"
#include "platform/settings.h"
#include "platform/text.h"

namespace {

// The shared objects the report lists, in this order, by the start of their
// file names; objects that are not loaded are left out.
const char* const kSystemInfoLibraries[] = {
    "ld-linux",
    "libc.so",
    "libm.so",
    "libstdc++.so",
    "libgcc_s.so",
    "libQt6Core.so",
    "libQt6Gui.so",
    "libQt6Widgets.so",
    "libQt6OpenGL.so",
    "libQt6OpenGLWidgets.so",
    "libQt6PrintSupport.so",
    "libGL.so",
    "libGLX.so",
    "libEGL.so",
    "libOpenGL.so",
    "libX11.so",
    "libxcb.so",
    "libfontconfig.so",
    "libfreetype.so",
    "libz.so",
};

std::string SystemInfoReadFile(const char* path) {
  std::string bytes;
  (void)ReadFileBytes(path, &bytes, 1 << 20);  // a file that cannot be read gives no facts
  return bytes;
}

// The value of a "Key: 1234 kB" line of /proc/meminfo, in kB; -1 when absent.
double SystemInfoMemValue(const std::string& text, const char* key) {
  // A newline goes before both the key and the text, so the key matches only at the start of a
  // line, the first line included.
  const std::string wanted = std::string("\n") + key + ":";
  const size_t at = ("\n" + text).find(wanted);
  if (at == std::string::npos) return -1;
  // `at` counts in the text with the added newline, hence the -1. For "MemTotal: 1234 kB" `at` is
  // 0 and `wanted` has 10 characters, so parsing starts at index 9, just after the colon; strtod
  // skips the blanks and stops before "kB".
  return std::strtod(text.c_str() + at + wanted.size() - 1, nullptr);
}

// A mount point of /proc/mounts with its octal escapes (\040 for a space).
std::string SystemInfoUnescape(const std::string& s) {
  std::string out;
  for (size_t i = 0; i < s.size(); ++i) {
    // An escape needs three more characters, all octal digits: \040 becomes character 32, a space.
    // Any other backslash is copied as it stands.
    if (s[i] == '\\' && i + 3 < s.size()) {
      const std::string digits = s.substr(i + 1, 3);
      if (digits.size() == 3 && digits.find_first_not_of("01234567") == std::string::npos) {
        out += static_cast<char>(std::strtol(digits.c_str(), nullptr, 8));
        i += 3;
        continue;
      }
    }
    out += s[i];
  }
  return out;
}

// Callback of dl_iterate_phdr. The main program is reported with an empty name and is skipped;
// returning 0 keeps the iteration going, as any other value would end it.
int SystemInfoCollectObject(dl_phdr_info* info, size_t, void* data) {
  auto* names = static_cast<std::vector<std::string>*>(data);
  if (info->dlpi_name && *info->dlpi_name) names->push_back(info->dlpi_name);
  return 0;
}

// The count must not be negative, since the cast would turn it into a huge length;
// SystemInfoTabCount gives at least 1.
std::string SystemInfoTabs(int count) { return std::string(static_cast<size_t>(count), '\t'); }

}  // namespace

// Each step divides by 1024 until the value fits the next unit, and the last division is done in
// floating point to keep the decimals. 1536 gives "1.5 KB"; 5368709120 passes through 5242880 KB
// and 5120 MB to "5.00 GB". From 1024 TB up the text is empty.
std::string SystemInfoSizeText(uint64_t n) {
  if (n < 1024) return FormatString("%d", static_cast<int>(n));
  if (n < (1ull << 20)) return FormatString("%0.1f KB", static_cast<double>(n) / 1024);
  uint64_t m = n / 1024;
  if (m < (1ull << 20)) return FormatString("%0.1f MB", static_cast<double>(m) / 1024);
  m /= 1024;
  if (m < (1ull << 20)) return FormatString("%0.2f GB", static_cast<double>(m) / 1024);
  m /= 1024;
  if (m < (1ull << 20)) return FormatString("%0.2f TB", static_cast<double>(m) / 1024);
  return "";
}

// Tabs that fill a column of `width` characters with tab stops every 4, plus one as a gap. Width
// 16 and length 9 leave 7: one whole stop, one for the remainder and the gap make 3. A text that
// fills or exceeds the column still gets at least one tab, so the columns stay separated.
int SystemInfoTabCount(int width, int length) {
  const int c = width - length;
  return (c > 0 ? c / 4 : 0) + (c % 4 != 0 ? 1 : 0) + 1;
}

std::string SystemInfoMemoryText(double availableMb, double totalMb, int decimals) {
  return FormatString("%0.*f / %0.*f GB", decimals, availableMb / 1024, decimals, totalMb / 1024);
}

std::string SystemInfoColourText(int bits) {
  const char* bit = JpEn("ビット", "bit");
  switch (bits) {
    case 16:
      return FormatString("High Color( 16 %s )", bit);
    case 24:
      return FormatString("True Color( 24 %s )", bit);
    case 32:
      return FormatString("True Color( 32 %s )", bit);
    default:
      // Other depths are shown as the number of colours, 2 to the power of `bits`, so 8 gives 256;
      // pow returns a double, which is why the format is %f.
      return FormatString("%f %s", std::pow(2.0, bits), JpEn("色", " Colour"));
  }
}

// The scroll range widens the bitmap in both directions, so its factor counts twice. Factor 2 on
// 1920 x 1080 at 32 bits gives 4 * 2073600 / 1048576 * 32 / 8, about 31.6 MB. Starting with the
// factor keeps the product in floating point, clear of integer overflow.
double SystemInfoBitmapMb(const SystemInfoFacts& f) {
  return f.scrollFactor * f.scrollFactor * f.screenWidth * f.screenHeight / 1048576.0 * f.bitsPerPixel / 8;
}

// What follows ".so." in the name: "libz.so.1" gives "1", and a plain "libz.so" gives an empty
// text.
std::string SharedObjectVersion(const std::string& fileName) {
  const size_t so = fileName.find(".so.");
  if (so == std::string::npos) return "";
  return fileName.substr(so + 4);
}

SystemInfoFacts GatherSystemInfo() {
  SystemInfoFacts f;
  // The operating system.
  std::string os = JpEn("不明", "Unknown");
  const std::string release = SystemInfoReadFile("/etc/os-release");
  // The added newline shifts the index by one, so `pretty` is where the key itself starts in
  // `release`, and the value follows its 12 characters.
  const size_t pretty = ("\n" + release).find("\nPRETTY_NAME=");
  if (pretty != std::string::npos) {
    std::string name = release.substr(pretty + 12);
    name = name.substr(0, name.find('\n'));
    // Quotes are removed only as a pair; the length test keeps a lone quote from counting as both
    // ends.
    if (name.size() >= 2 && name.front() == '"' && name.back() == '"') name = name.substr(1, name.size() - 2);
    if (!name.empty()) os = Utf8ToSjis(name);
  }
  utsname uts;
  if (::uname(&uts) == 0) os += FormatString(" %s %s", uts.sysname, uts.release);
  // The width is that of this process's own pointers.
  os += sizeof(void*) == 4 ? " ( 32bit )" : " ( 64bit )";
  f.os = os;

  // Memory: the physical memory, and what may still be committed as the
  // virtual memory.
  const std::string meminfo = SystemInfoReadFile("/proc/meminfo");
  const double total = SystemInfoMemValue(meminfo, "MemTotal");
  const double available = SystemInfoMemValue(meminfo, "MemAvailable");
  const double limit = SystemInfoMemValue(meminfo, "CommitLimit");
  const double committed = SystemInfoMemValue(meminfo, "Committed_AS");
  // An absent key reads as -1, so all four figures must be present; otherwise page 1 leaves out
  // both memory lines.
  if (total > 0 && available >= 0 && limit > 0 && committed >= 0) {
    f.memoryKnown = true;
    f.physicalTotalMb = total / 1024;
    f.physicalAvailableMb = available / 1024;
    f.virtualTotalMb = limit / 1024;
    // With overcommit the committed memory can exceed the limit; that shows as 0, not as a
    // negative amount.
    f.virtualAvailableMb = limit > committed ? (limit - committed) / 1024 : 0;
  }

  // The disks: every mounted block device once.
  const std::string mounts = SystemInfoReadFile("/proc/mounts");
  std::set<std::string> seen;
  size_t start = 0;
  while (start < mounts.size()) {
    size_t end = mounts.find('\n', start);
    if (end == std::string::npos) end = mounts.size();
    const std::string line = mounts.substr(start, end - start);
    start = end + 1;
    char device[512], point[1024];
    // The field widths leave one byte in each buffer for the terminating zero.
    if (std::sscanf(line.c_str(), "%511s %1023s", device, point) != 2) continue;
    // Only /dev/ entries reach the set, and the first mount point of a device wins, so a device
    // mounted twice is listed once.
    if (std::strncmp(device, "/dev/", 5) != 0 || !seen.insert(device).second) continue;
    SystemInfoDrive drive;
    // The path must be unescaped before statvfs, which needs the real name of the folder.
    const std::string mountPoint = SystemInfoUnescape(point);
    drive.label = Utf8ToSjis(FormatString("%s(%s)", device + 5, mountPoint.c_str()));
    struct statvfs vfs;
    // A disk that cannot be examined stays in the list without sizes, and page 1 passes over it.
    if (::statvfs(mountPoint.c_str(), &vfs) == 0) {
      drive.sized = true;
      // The cast comes before the multiplication so that the byte count is worked out in 64 bits;
      // f_frsize is the unit in which both block counts are given.
      drive.freeBytes = static_cast<uint64_t>(vfs.f_bfree) * vfs.f_frsize;
      drive.totalBytes = static_cast<uint64_t>(vfs.f_blocks) * vfs.f_frsize;
    }
    f.drives.push_back(drive);
  }

  // The shared objects of the program.
  std::vector<std::string> objects;
  dl_iterate_phdr(&SystemInfoCollectObject, &objects);
  // The outer loop runs over the wanted names, which gives the report the table's order, not the
  // load order; the break takes only the first object for each.
  for (const char* wanted : kSystemInfoLibraries) {
    for (const std::string& object : objects) {
      const std::string name = PathFileName(object);
      if (name.compare(0, std::strlen(wanted), wanted) != 0) continue;
      SystemInfoLibrary library;
      library.name = name;
      // A loaded name is often a link that carries only the main version. If libz.so.1 leads to
      // libz.so.1.2.3, the file version is 1.2.3 and the product version 1. When the path cannot
      // be resolved the loaded name serves for both; realpath allocates its result, so it is freed
      // here, and freeing null does nothing.
      char* resolved = ::realpath(object.c_str(), nullptr);
      library.fileVersion = SharedObjectVersion(resolved ? PathFileName(resolved) : name);
      std::free(resolved);
      library.productVersion = SharedObjectVersion(name);
      // The resolved file may have no ".so." in its name; the version of the loaded name then
      // stands in.
      if (library.fileVersion.empty()) library.fileVersion = library.productVersion;
      f.libraries.push_back(library);
      break;
    }
  }

  f.scrollFactor = RegCtrl::GetRegDouble(3001);
  f.baseFolder = RegCtrl::GetRegString(1);
  f.homeFolder = RegCtrl::GetRegString(2);
  f.tempFolder = RegCtrl::GetRegString(3);
  return f;
}

// Pages run from 1 to 4, and any other number gives an empty text. Every line ends with CRLF, and
// facts that are not known are left out instead of being shown empty or as zero, such as the
// memory, a disk without sizes or the renderer.
std::string SystemInfoPageText(int page, const SystemInfoFacts& f) {
  std::string t;
  switch (page) {
    case 1:
      t = JpEn("○ システム情報 ○\r\n", "== System information ==\r\n");
      t += FormatString("OS\t\t: %s\r\n", f.os.c_str());
      if (f.memoryKnown) {
        t += FormatString("%s\t: %s\r\n", JpEn("物理メモリ", "Physical memory"),
                          SystemInfoMemoryText(f.physicalAvailableMb, f.physicalTotalMb, 3).c_str());
        t += FormatString("%s\t: %s\r\n", JpEn("仮想メモリ", "Virtual memory"),
                          SystemInfoMemoryText(f.virtualAvailableMb, f.virtualTotalMb, 1).c_str());
      }
      t += JpEn("\r\nHDD容量\r\n", "\r\nHDD Capacity\r\n");
      for (const SystemInfoDrive& d : f.drives) {
        if (!d.sized) continue;
        t += FormatString("  %s\t( %s / %s )\r\n", d.label.c_str(), SystemInfoSizeText(d.freeBytes).c_str(),
                          SystemInfoSizeText(d.totalBytes).c_str());
      }
      return t;
    case 2: {
      t = JpEn("○ BMPメモリ情報 ○\r\n", "== BMP Memory information ==\r\n");
      const std::string resolution = FormatString("%d %s %d", f.screenWidth, JpEn("×", "X"), f.screenHeight);
      t += FormatString("%s\t: %s\r\n", JpEn("画面解像度", "Resolution"), resolution.c_str());
      t += FormatString("%s\t: %0.1f MB\r\n", JpEn("BMPサイズ", "BMP Size"), SystemInfoBitmapMb(f));
      t += FormatString("%s\t\t: %s\r\n", JpEn("色数", "Colours"), SystemInfoColourText(f.bitsPerPixel).c_str());
      t += FormatString("%s\t: %0.1f\r\n", JpEn("スクロール範囲", "Scroll Range"), f.scrollFactor);
      if (!f.glRenderer.empty()) t += FormatString("OpenGL\t\t: %s\r\n", f.glRenderer.c_str());
      return t;
    }
    case 3:
      t = JpEn("○ DLLバージョン情報 ○\r\n", "== DLL Version information ==\r\n");
      t += JpEn("ファイル名", "File Name") + SystemInfoTabs(3) + JpEn("ファイルバージョン", "File Version") +
           SystemInfoTabs(8) + JpEn("プロダクトバージョン", "Product Version") + "\r\n";
      for (const SystemInfoLibrary& l : f.libraries) {
        // The same column widths, 16 and 44, apply to every row, so the versions line up whatever
        // the length of the name before them.
        t += l.name + SystemInfoTabs(SystemInfoTabCount(16, static_cast<int>(l.name.size()))) + l.fileVersion;
        t += SystemInfoTabs(SystemInfoTabCount(44, static_cast<int>(l.fileVersion.size()))) + l.productVersion;
        t += "\r\n";
      }
      return t;
    case 4:
      t = Jp("○ NARO情報 ○\r\n");
      t += "NARO\t" + f.product + "\r\n";
      t += std::string(Jp("バージョン\t")) + f.version + "\r\n";
      t += std::string(Jp("NAROフォルダ(BASE)\t: ")) + f.baseFolder + "\r\n";
      t += std::string(Jp("NAROフォルダ(HOME)\t: ")) + f.homeFolder + "\r\n";
      t += std::string(Jp("仮登録フォルダ\t\t: ")) + f.tempFolder + "\r\n";
      return t;
    default:
      return "";
  }
}

// Page 4 does not exist for software type 5. SystemInfoPageText does not test this itself, so a
// caller has to ask here first, as the clipboard text does.
bool SystemInfoHasProductPage() { return GetSoftwareType() != 5; }

std::string SystemInfoClipboardText(const SystemInfoFacts& f) {
  // Each page already ends its last line, so the extra CRLF makes a blank line between pages.
  std::string text =
      SystemInfoPageText(1, f) + "\r\n" + SystemInfoPageText(2, f) + "\r\n" + SystemInfoPageText(3, f) + "\r\n";
  if (SystemInfoHasProductPage()) text += SystemInfoPageText(4, f);
  return text;
}
