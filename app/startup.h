#pragma once
// The start and the exit of the program: the application object NaroApp
// runs the start-up steps in their fixed order and, at exit, saves what
// start-up loaded and frees it. What belongs to the machine or the window
// system goes through StartupHost. The command-line jobs start and end
// through StartUp / ShutDown, which use a host without windows.
#include <memory>
#include <string>

#include "app/recent_files.h"

// What start-up needs of the machine and of the window system. Every
// default is that of a program without windows (a command-line job, a
// machine without a display): there is no screen, and every window step
// answers "done" without doing anything.
class StartupHost : public RecentFileHost {
 public:
  // Bits per pixel of the screen; 0 when there is no screen.
  virtual int ScreenBitsPerPixel();
  // Makes the folder (CP932, ending with a separator) the working folder of
  // the process. Without windows the working folder stays, so that the
  // relative paths of a command line keep their meaning.
  virtual void SetWorkingFolder(const std::string& folder);
  // Registers the one document type (drawings) with its resources: 131,
  // 5131 in English mode.
  virtual void RegisterDocumentTemplate(int resourceId);
  // Creates the main frame with its resources (130, 5130 in English mode),
  // an overlapped window whose title shows the drawing. False when it could
  // not be made.
  virtual bool CreateMainFrame(int resourceId);
  // Creates the frame's tool bars, status bar and message bar. False when
  // they could not be made (the bars have told the user which).
  virtual bool CreateBars();
  // The version of the window toolkit, named when the bars cannot be made.
  virtual void ToolkitVersion(int* major, int* minor);
  // The frame keeps its own menu (no drawing open) and the menu of the
  // drawing type, both made ready for the command control.
  virtual void InitializeMenus();
  // The frame becomes the main window; with `acceptDroppedFiles` it takes
  // files dropped onto it.
  virtual void SetMainWindow(bool acceptDroppedFiles);
  // Shows the frame maximised, lays it out and paints it.
  virtual void ShowMainFrameMaximized();
  virtual void UpdateFrameTitle();
  // Hands a request found on the command line to the request link.
  virtual void HandleCommandLineRequest();
  // True when the program had a main frame, whose going deletes the old
  // temporary files (app/temp_cleanup.h) at the exit of a complete start.
  // Without windows nothing is deleted.
  virtual bool CleansTemporaryFilesAtExit();
};

// Resources of the drawing type and of the main frame.
constexpr int kDocTemplateResource = 131;
constexpr int kDocTemplateResourceEnglish = 5131;
constexpr int kMainFrameResource = 130;
constexpr int kMainFrameResourceEnglish = 5130;

class NaroApp {
 public:
  // `english` is the language decided before anything started
  // (platform/language_pack.h); `profile` names the settings root
  // ("NARO" when null or empty). The host must outlive the object.
  NaroApp(StartupHost& host, const char* profile, bool english);
  ~NaroApp();
  NaroApp(const NaroApp&) = delete;
  NaroApp& operator=(const NaroApp&) = delete;

  // Runs the start-up steps; false on the first one that fails (the program
  // then ends, through ExitInstance).
  bool InitInstance();
  // The exit: after a complete start the values the program keeps between
  // runs are written and the settings stores saved; always the stores are
  // freed and the single-instance marker closed. Safe after a failed start
  // and when called twice.
  void ExitInstance();
  // The same, saving only when `saveSettings` is set too (the command-line
  // jobs leave the settings as they found them).
  void Exit(bool saveSettings);

  bool StartupComplete() const { return m_startupComplete; }
  // "Compiled at YYYY/MM/DD" from the program file's time; empty when the
  // file cannot be examined.
  const std::string& BuildDateText() const { return m_buildDate; }
  // The paper length of the 2D canvas (settings number 2002).
  int PaperLength() const { return m_paperLength; }
  // Pages of the print preview (settings number 25).
  int PrintPreviewPages() const { return m_printPreviewPages; }
  void SetPrintPreviewPages(int pages) { m_printPreviewPages = pages; }

  // The length of the recent-file list (the options confirmed); see
  // RecentFiles::SetCount.
  void SetRecentFileCount(int count);
  // Commands 57616..57631; false for other ids.
  bool OnRecentFileCommand(int commandId) { return m_recentFiles.OnCommand(commandId); }
  RecentFiles& Recent() { return m_recentFiles; }

 private:
  bool FolderCheck();
  bool ConfirmColorDepth();
  void ReportMainFrameFailure(bool withToolkitVersion);

  StartupHost& m_host;
  std::string m_profile;
  bool m_startupComplete = false;
  std::string m_buildDate;
  int m_paperLength = 0;
  int m_printPreviewPages = 0;
  RecentFiles m_recentFiles;
};

// The start of the command-line jobs: a NaroApp of the process with a host
// without windows. Returns 1 when it started, else 0 (start-up then ends,
// through ShutDown(false)).
int StartUp(const char* profile, bool english);
// Ends what StartUp began; saves the settings only when `startupComplete`
// is set and the start was complete. Without a StartUp before, the stores
// are freed and the marker closed all the same.
void ShutDown(bool startupComplete);
