#pragma once
// Start-up with windows: the main frame, its bars and menus are Qt widgets
// made in the order the start-up sequence asks for them.
#include <functional>
#include <memory>
#include <string>

#include "app/main_frame_bars.h"
#include "app/startup.h"

class MainFrame;
class QtWindowSystem;

class QtStartupHost : public StartupHost, public FrameBarHost {
 public:
  // The window system must outlive the host.
  explicit QtStartupHost(QtWindowSystem& windows);
  ~QtStartupHost() override;

  // The frame once made (null before and after).
  MainFrame* Frame() const { return m_frame.get(); }
  // Hands the frame back to nothing: it is destroyed (before the exit).
  void DestroyFrame();
  // Keeps where the message bar is now for the next start (Smp2). The
  // frame does so itself when its close is accepted, while it still stands.
  void SaveMessageBarPlace();
  // At the exit: keeps the message bar's place unless the frame's close
  // kept it already (a closed frame no longer shows its bars).
  void KeepMessageBarPlaceAtExit();
  // Keeps the tool bars' places and visibility for the next start (Smp2
  // "ToolBarState"); kept with the message bar's place.
  void SaveToolBarState();
  // What opens a drawing as a new document (recent files, dropped files);
  // without it nothing can be opened.
  void SetDocumentOpener(std::function<bool(const std::string&)> opener) { m_opener = std::move(opener); }
  // Shows the recent-file list of `files` in the frame's menus.
  void ShowRecentFiles(const RecentFiles& files);

  // StartupHost
  int ScreenBitsPerPixel() override;
  void SetWorkingFolder(const std::string& folder) override;
  bool CreateMainFrame(int resourceId) override;
  bool CreateBars() override;
  void ToolkitVersion(int* major, int* minor) override;
  void InitializeMenus() override;
  void SetMainWindow(bool acceptDroppedFiles) override;
  void ShowMainFrameMaximized() override;
  void RemoveRecentFileItems(int firstId, int lastId) override;
  void SetDisabledItemText(int commandId, const char* text) override;
  bool OpenDocumentFile(const std::string& path) override;
  bool CleansTemporaryFilesAtExit() override { return true; }

  // FrameBarHost
  void RemoveCaption() override;
  void LoadAccelerators(int tableId) override;
  bool InitToolBars(const ToolBarSetup& setup) override;
  bool ShiftHeld() override;
  bool CreateMessageBar(const MessageBarSetup& setup) override;
  void LoadViewSettings() override;
  void SetTitle(const char* title) override;

 private:
  QtWindowSystem& m_windows;
  std::unique_ptr<MainFrame> m_frame;
  std::function<bool(const std::string&)> m_opener;
  bool m_placeKeptAtClose = false;
};
