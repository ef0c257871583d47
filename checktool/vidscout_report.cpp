#include "checktool/vidscout_report.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <utility>

#include "checktool/check_text.h"
#include "checktool/spawn.h"
#include "platform/messages.h"
#include "platform/text.h"

namespace {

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
  return "";
#endif
}

}  // namespace

LibrarySearch LibrarySearch::OfThisMachine() {
  LibrarySearch search;
  const std::string triplet = MultiarchTriplet();
  if (!triplet.empty()) {
    search.systemFolders.push_back("/lib/" + triplet);
    search.systemFolders.push_back("/usr/lib/" + triplet);
  }
  for (const char* folder : {"/lib64", "/usr/lib64", "/lib", "/usr/lib"}) search.systemFolders.push_back(folder);
  if (const char* path = std::getenv("LD_LIBRARY_PATH")) search.libraryPath = path;
  return search;
}

bool SpawningStarter::Start(const std::string& path, const std::vector<std::string>& args) {
  return !path.empty() && SpawnDetached(path, args) != -1;
}

CVidscoutReportDlg::CVidscoutReportDlg(LibrarySearch search, std::string subProgramPath, ProgramStarter& starter)
    : search_(std::move(search)), subProgramPath_(std::move(subProgramPath)), starter_(&starter) {}

bool CVidscoutReportDlg::OnInitDialog() {
  page_ = MakeVidscoutReportPage();
  caption_ = "Vidscout Ver.1.2.0 for xxxx MODUN";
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
  candidates_.clear();
  for (const std::string& folder : search_.systemFolders) AddLibraryCandidates(folder, candidates_);
  if (search_.libraryPath) AddLibraryCandidates(*search_.libraryPath, candidates_);
  for (const std::string& candidate : candidates_)
    if (IsFile(candidate)) return true;
  return false;
}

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
  return ownPath.substr(0, slash + 1) + kSubProgramName;
}

std::string OwnExecutablePath() {
  std::string buf(4096, '\0');
  const ssize_t n = ::readlink("/proc/self/exe", buf.data(), buf.size());
  if (n <= 0 || static_cast<size_t>(n) >= buf.size()) return {};
  buf.resize(static_cast<size_t>(n));
  return buf;
}

int RunVidscout() {
  SpawningStarter starter;
  CVidscoutReportDlg dlg(LibrarySearch::OfThisMachine(), SubProgramPath(OwnExecutablePath()), starter);
  dlg.OnInitDialog();
  return dlg.SubProgramStarted() ? 0 : 1;
}
