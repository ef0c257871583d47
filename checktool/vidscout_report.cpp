/*
 * Looks for the EGL library as a file in the loader's folders and, when it is there, starts the
 * sub-program. RunVidscout ties the steps together: the folders are gathered, the sub-program's
 * path is derived from the own executable, and one call of OnInitDialog does the search, the start
 * and the end. The library is not opened, so a hit means that a regular file of that name exists,
 * not that it can be loaded. The dialog keeps a pointer to the starter, which must therefore
 * outlive it.
 */
#include "checktool/vidscout_report.h"

#include <glob.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <set>
#include <utility>

#include "checktool/check_text.h"
#include "checktool/spawn.h"
#include "platform/messages.h"
#include "platform/text.h"

namespace {

// stat follows symbolic links, so a library name that links to a versioned file counts, while a
// link without a target or a folder does not.
bool IsFile(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// The loader's multiarch folder name of this build.
const char* MultiarchTriplet() {
#if defined(__x86_64__)
  return "x86_64-linux-gnu";
#elif defined(__aarch64__)
  return "aarch64-linux-gnu";
#elif defined(__i386__)
  return "i386-linux-gnu";
#elif defined(__arm__)
  return "arm-linux-gnueabihf";
#else
  // The empty name makes OfThisMachine leave out the multiarch folders.
  return "";
#endif
}

std::string ReportTrim(const std::string& s) {
  // The carriage return is in the set so that lines ending in CR LF lose it as well.
  const size_t b = s.find_first_not_of(" \t\r");
  if (b == std::string::npos) return {};
  const size_t e = s.find_last_not_of(" \t\r");
  return s.substr(b, e - b + 1);
}

// Works depth first: folders of an included file land in the list at the place of the include
// line. All levels share `read` and `folders`, which is what ends a circle of includes.
void ReportReadLoaderConfig(const std::string& file, std::set<std::string>& read, std::vector<std::string>& folders) {
  // A file that includes itself, directly or not, is read once.
  if (!read.insert(file).second) return;
  std::ifstream in(file);
  if (!in) return;
  const size_t slash = file.rfind('/');
  const std::string base = slash == std::string::npos ? std::string() : file.substr(0, slash + 1);
  std::string line;
  while (std::getline(in, line)) {
    const size_t hash = line.find('#');
    // The comment goes before the trimming, so "/opt/lib # drivers" ends up as "/opt/lib".
    if (hash != std::string::npos) line.erase(hash);
    line = ReportTrim(line);
    if (line.empty()) continue;
    auto keyword = [&](const char* word) {
      const size_t n = std::char_traits<char>::length(word);
      // A blank must follow the word, so a longer word that merely begins with it is not taken for
      // the keyword.
      return line.compare(0, n, word) == 0 && line.size() > n && (line[n] == ' ' || line[n] == '\t');
    };
    if (keyword("hwcap")) continue;
    if (keyword("include")) {
      std::string pattern = ReportTrim(line.substr(7));
      if (pattern.empty()) continue;
      if (pattern[0] != '/') pattern = base + pattern;
      glob_t found{};
      // Without flags glob sorts its matches, so included files are read in a stable order.
      if (::glob(pattern.c_str(), 0, nullptr, &found) == 0) {
        for (size_t i = 0; i < found.gl_pathc; ++i) ReportReadLoaderConfig(found.gl_pathv[i], read, folders);
      }
      ::globfree(&found);
      continue;
    }
    folders.push_back(line);
  }
}

}  // namespace

std::vector<std::string> LibrarySearch::LoaderConfigFolders(const std::string& configFile) {
  std::set<std::string> read;
  std::vector<std::string> folders;
  ReportReadLoaderConfig(configFile, read, folders);
  return folders;
}

LibrarySearch LibrarySearch::OfThisMachine() {
  LibrarySearch search;
  const std::string triplet = MultiarchTriplet();
  if (!triplet.empty()) {
    search.systemFolders.push_back("/lib/" + triplet);
    search.systemFolders.push_back("/usr/lib/" + triplet);
  }
  // Folders the machine adds for its graphics drivers (/usr/local/lib, a
  // vendor's folder) are named only there.
  for (std::string& folder : LoaderConfigFolders("/etc/ld.so.conf")) search.systemFolders.push_back(std::move(folder));
  for (const char* folder : {"/lib64", "/usr/lib64", "/lib", "/usr/lib"}) search.systemFolders.push_back(folder);
  if (const char* path = std::getenv("LD_LIBRARY_PATH")) search.libraryPath = path;
  return search;
}

bool SpawningStarter::Start(const std::string& path, const std::vector<std::string>& args) {
  // An empty path arrives when the own executable could not be found out; it counts as a failed
  // start and nothing is spawned.
  return !path.empty() && SpawnDetached(path, args) != -1;
}

CVidscoutReportDlg::CVidscoutReportDlg(LibrarySearch search, std::string subProgramPath, ProgramStarter& starter)
    : search_(std::move(search)), subProgramPath_(std::move(subProgramPath)), starter_(&starter) {}

// The return value is true on both paths, and so is the cancel result; whether the start worked is
// told by SubProgramStarted.
bool CVidscoutReportDlg::OnInitDialog() {
  page_ = MakeVidscoutReportPage();
  caption_ = "Vidscout Ver.1.2.0 for xxxx MODUN";
  // Turns the caption into "Vidscout Ver.1.2.0 for NARO".
  SjisReplaceAll(caption_, "xxxx MODUN", "NARO");

  const char* missing = Jp("必要なファイルが見つかりませんでした。");
  if (FindEglLibrary()) {
    started_ = starter_->Start(subProgramPath_, {"/NR"});
    if (!started_) MBErrorO("Vidscout", missing);
  } else {
    // There is no diagnostic program of the system to open instead.
    MBErrorO("Vidscout", missing);
  }
  ended_ = true;
  endResult_ = kIdCancel;
  return true;
}

bool CVidscoutReportDlg::FindEglLibrary() {
  // Clearing keeps a second search from piling up candidates. The list is completed before the
  // first file test, so Candidates() shows all places even after an early hit.
  candidates_.clear();
  for (const std::string& folder : search_.systemFolders) AddLibraryCandidates(folder, candidates_);
  if (search_.libraryPath) AddLibraryCandidates(*search_.libraryPath, candidates_);
  for (const std::string& candidate : candidates_)
    if (IsFile(candidate)) return true;
  return false;
}

// The list is taken by value because the loop eats it from the front. "/a:/b" yields
// "/a/libEGL.so.1" and "/b/libEGL.so.1". System folders pass through here too, so a separator
// inside one would split it.
void CVidscoutReportDlg::AddLibraryCandidates(std::string folders, std::vector<std::string>& candidates) {
  for (;;) {
    const size_t cut = folders.find_first_of(":;");
    const std::string piece = folders.substr(0, cut);
    // Pieces are taken as they stand; "dir/" gives "dir//name", which the
    // file system reads as "dir/name".
    candidates.push_back(piece.empty() ? std::string(kEglLibraryName) : piece + "/" + kEglLibraryName);
    if (cut == std::string::npos) break;
    folders.erase(0, cut + 1);
  }
}

void CVidscoutReportDlg::OnDocumentComplete() {
  for (PageElement& e : page_.elements)
    if (e.id == "image") e.attributes["src"] = "NG.gif";
}

std::vector<std::pair<int, const char*>> CVidscoutReportDlg::ShowContextMenu() const {
  return {{kCmdReportExit, Jp("終了(&E)")}};
}

void CVidscoutReportDlg::OnExit() {
  ended_ = true;
  endResult_ = 0;
}

std::string SubProgramPath(const std::string& ownPath) {
  const size_t slash = ownPath.rfind('/');
  if (slash == std::string::npos) return {};
  // The slash is kept: "/opt/x/tool" gives "/opt/x/vidscout-sub".
  return ownPath.substr(0, slash + 1) + kSubProgramName;
}

std::string OwnExecutablePath() {
  std::string buf(4096, '\0');
  const ssize_t n = ::readlink("/proc/self/exe", buf.data(), buf.size());
  // readlink cuts a long path without an error and writes no terminator. A completely filled
  // buffer may hold a cut path, so it is treated as unknown.
  if (n <= 0 || static_cast<size_t>(n) >= buf.size()) return {};
  buf.resize(static_cast<size_t>(n));
  return buf;
}

int RunVidscout() {
  SpawningStarter starter;
  CVidscoutReportDlg dlg(LibrarySearch::OfThisMachine(), SubProgramPath(OwnExecutablePath()), starter);
  dlg.OnInitDialog();
  // Zero says that the sub-program was launched; its verdict on the display does not reach this
  // exit code.
  return dlg.SubProgramStarted() ? 0 : 1;
}
