#pragma once
// The main check program: looks for the graphics library that the renderer
// loads (EGL) where the dynamic loader looks for it, and starts the
// sub-program next to its own executable with "/NR"; without the library it
// tells the user. It does not wait for the sub-program, and it shows no
// page of its own on the terminal.
#include <optional>
#include <string>
#include <vector>

#include "checktool/vidscout_page.h"

// The library the renderer loads.
constexpr const char* kEglLibraryName = "libEGL.so.1";
// The file name of the sub-program.
constexpr const char* kSubProgramName = "vidscout-sub";
// The menu command of the main program's context menu.
constexpr int kCmdReportExit = 32772;

// Where the library is looked for: the loader's own folders, then the
// folders of LD_LIBRARY_PATH when it is set.
struct LibrarySearch {
  std::vector<std::string> systemFolders;
  std::optional<std::string> libraryPath;

  // The folders and the variable of this machine: the multiarch folders,
  // the folders of the loader's configuration (/etc/ld.so.conf), then the
  // loader's default folders.
  static LibrarySearch OfThisMachine();
  // The folders a loader configuration file names, in file order, with the
  // files of its "include" lines (glob patterns, relative ones from the
  // file's folder) read where they stand. Comments, "hwcap" lines and a
  // file included a second time are left out; a missing file names none.
  static std::vector<std::string> LoaderConfigFolders(const std::string& configFile);
};

// Starts a program; false when it could not be started.
class ProgramStarter {
 public:
  virtual ~ProgramStarter() = default;
  virtual bool Start(const std::string& path, const std::vector<std::string>& args) = 0;
};

// Starts programs with SpawnDetached.
class SpawningStarter : public ProgramStarter {
 public:
  bool Start(const std::string& path, const std::vector<std::string>& args) override;
};

class CVidscoutReportDlg {
 public:
  CVidscoutReportDlg(LibrarySearch search, std::string subProgramPath, ProgramStarter& starter);

  // The whole run: search, start the sub-program or tell the user, end.
  bool OnInitDialog();
  // True when the library is in one of the candidate files.
  bool FindEglLibrary();
  // Appends a candidate for every piece of a folder list (pieces separated
  // by ':' or ';', as the loader reads LD_LIBRARY_PATH); an empty piece
  // names the current folder.
  static void AddLibraryCandidates(std::string folders, std::vector<std::string>& candidates);
  void OnDocumentComplete();
  std::vector<std::pair<int, const char*>> ShowContextMenu() const;
  void OnExit();

  const std::vector<std::string>& Candidates() const { return candidates_; }
  const std::string& Caption() const { return caption_; }
  const HtmlPage& Page() const { return page_; }
  bool SubProgramStarted() const { return started_; }
  bool Ended() const { return ended_; }
  int EndResult() const { return endResult_; }

 private:
  LibrarySearch search_;
  std::string subProgramPath_;
  ProgramStarter* starter_;
  std::vector<std::string> candidates_;
  std::string caption_;
  HtmlPage page_;
  bool started_ = false;
  bool ended_ = false;
  int endResult_ = 0;
};

// The sub-program's path: `kSubProgramName` in the folder of `ownPath`;
// empty when `ownPath` names no folder.
std::string SubProgramPath(const std::string& ownPath);
// This program's executable (through /proc/self/exe); empty when unknown.
std::string OwnExecutablePath();

// The main program; 0 when the sub-program was started, else 1.
int RunVidscout();
