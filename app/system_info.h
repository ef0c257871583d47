#pragma once
// What the system-information dialog tells the support staff about this
// PC, gathered from Linux's own sources: the operating system
// (/etc/os-release and uname), memory (/proc/meminfo), the mounted disks
// (/proc/mounts and statvfs), the screen and the OpenGL renderer (given by
// the window system), the shared objects loaded into the program
// (dl_iterate_phdr) and the program's folders. The report texts, which the
// dialog copies to the clipboard, are built here; the dialog shows the same
// facts on its pages. Texts are CP932 and chosen by IsEngMode.
#include <cstdint>
#include <string>
#include <vector>

struct SystemInfoDrive {
  std::string label;  // the row text: "<name>(<mount point>)"
  bool sized = false;
  uint64_t freeBytes = 0;
  uint64_t totalBytes = 0;
};

struct SystemInfoLibrary {
  std::string name;
  std::string fileVersion;
  std::string productVersion;
};

struct SystemInfoFacts {
  std::string os;
  bool memoryKnown = false;
  double physicalAvailableMb = 0, physicalTotalMb = 0;
  double virtualAvailableMb = 0, virtualTotalMb = 0;
  std::vector<SystemInfoDrive> drives;
  // The screen, from the window system.
  int screenWidth = 0, screenHeight = 0, bitsPerPixel = 0;
  std::string glRenderer;
  double scrollFactor = 1.0;  // settings double 3001
  std::vector<SystemInfoLibrary> libraries;
  std::string product, version;
  std::string baseFolder, homeFolder, tempFolder;
};

// A size in bytes as the drive list shows it: "1023", "1.0 KB", "1.5 MB",
// "2.00 GB", "3.00 TB"; empty from 1024 TB on.
std::string SystemInfoSizeText(uint64_t bytes);
// The tab characters that pad a text of `length` to `width` in the library
// list of the report.
int SystemInfoTabCount(int width, int length);
// "%0.3f / %0.3f GB" and the like: available and total of megabytes.
std::string SystemInfoMemoryText(double availableMb, double totalMb, int decimals);
// "High Color( 16 bit )", "True Color( 32 bit )", else 2^bits colours.
std::string SystemInfoColourText(int bitsPerPixel);
// The bitmap memory one drawing's view needs, in MB.
double SystemInfoBitmapMb(const SystemInfoFacts& facts);

// The facts this PC gives without the window system (the screen and the
// renderer stay empty); the program's product and version texts are the
// caller's.
SystemInfoFacts GatherSystemInfo();
// The version of a shared object from its file name: "libQt6Core.so.6.4.2"
// gives "6.4.2", "libc.so.6" "6"; empty when the name carries none.
std::string SharedObjectVersion(const std::string& fileName);

// The report text of page 1 (system), 2 (display and bitmap memory), 3
// (libraries) or 4 (product and folders).
std::string SystemInfoPageText(int page, const SystemInfoFacts& facts);
// Whether the product page is shown: not under software type 5.
bool SystemInfoHasProductPage();
// What the copy button puts on the clipboard: the pages' texts, each
// followed by "\r\n" but the product page, which is there only when shown.
std::string SystemInfoClipboardText(const SystemInfoFacts& facts);
