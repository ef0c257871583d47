#pragma once
// The MDI child window of a drawing in the main window: a QMdiSubWindow
// that is the window system of the drawing's child frame (CNAROFrame). Its
// 3D face is a QtRenderWindow with the render control bar below it (the
// view panel and panel slider are not built: the frame works without them);
// its 2D face is the QtCanvasView of the frame's 2D view, in the view's
// part of the client area, shown while there is no 3D window.
// Files dropped on the window go to the frame; wheel turns over the 3D
// window pass through the frame (its simplified-drawing period), whose
// idle timer ends the period.
#include <QMdiSubWindow>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "app/child_frame.h"
#include "app/document_commands.h"
#include "app/naro_view.h"

class CNARODoc;
class MainFrame;
class QtCanvasView;
class QtRenderControlBar;
class QtRenderWindow;
class QTabBar;
class QTimer;

class QtChildFrame : public QMdiSubWindow, public ChildFrameHost {
 public:
  // `closing` is asked when the user closes the window: true when the
  // drawing went (the window then goes too).
  QtChildFrame(MainFrame& mainFrame, CNARODoc& document, std::function<bool(QtChildFrame*)> closing);
  ~QtChildFrame() override;

  CNAROFrame& Frame() { return *m_frame; }
  // True when `frame` is this window's frame (false once it went).
  bool Holds(const CNAROFrame& frame) const { return m_frame.get() == &frame; }
  CNARODoc& Document() { return m_document; }
  // The 3D window's widget while the 3D face exists.
  QtRenderWindow* RenderWidget() const { return m_render; }
  // The render control bar while the 3D face exists.
  QtRenderControlBar* RenderControlBar() const { return m_controlBar; }
  // The 2D face: the widget of the frame's 2D view, and its screen tabs
  // below it (a click switches the view's screen, the context menu inserts
  // or hides a tab, a double click renames, a drag moves).
  QtCanvasView* CanvasWidget() const { return m_canvasView; }
  QTabBar* ScreenTabs() const { return m_tabs; }
  // Prints what the 2D face shows into a PDF file of one page the size of
  // the screen's paper (the face's image as large as fits, centred). False
  // when the file could not be made.
  bool PrintScreenToPdf(const std::string& path);
  // Prints what the 3D face shows into a PDF file (app/qt_render_print.h);
  // false without a 3D face or when the file could not be made.
  bool PrintRenderFaceToPdf(const std::string& path, int* pages);
  CNAROView* View() const { return m_view.get(); }
  // The frame and its 3D window go (before the drawing goes).
  void Detach();
  // Opens a dropped drawing file as a drawing of its own (set by the
  // owner of the drawings; without it such drops open nothing).
  void SetDocumentOpener(std::function<bool(const std::string&)> opener) { m_opener = std::move(opener); }

  // ChildFrameHost
  void ClientRect(int* left, int* top, int* right, int* bottom) const override;
  int BarThickness() const override;
  int HorizontalDpi() const override;
  bool IsMaximised() const override { return isMaximized(); }
  std::unique_ptr<CRenderWnd> MakeRenderWindow(Database& db, RenderProperty& property) override;
  void ReleaseRenderWindow(CRenderWnd& window) override;
  void DestroyPart(Part part) override;
  void MovePart(Part part, int x, int y, int width, int height) override;
  void ShowPart(Part part, bool show) override;
  void CloseFrame() override;
  std::string CommandName(int id) override;
  bool RunScreenshotDialog(const std::string& folder, std::string* path) override;
  int RunShadingMenu(int x, int y, bool full, bool hasShadingData) override;
  bool RunLayerList() override;
  bool RunModeNumberMask(uint8_t flags[64]) override;
  void StartTimer(int id, int periodMs) override;
  void StopTimer(int id) override;
  void ActivateFrame() override;
  void FocusFrame() override { setFocus(); }
  void SystemCommand(int command) override;
  int RunDropMenu() override;
  void OpenDocument(const std::string& path) override;
  // The tab sheet and the render control bar are built; the 2D face pans
  // by mouse and keys.
  bool CreatePart(Part part) override;
  bool HideScrollBars() const override { return true; }
  std::string TabName(int tab) override;

 protected:
  void closeEvent(QCloseEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dragMoveEvent(QDragMoveEvent* event) override;
  void dropEvent(QDropEvent* event) override;

 private:
  MainFrame& m_mainFrame;
  CNARODoc& m_document;
  std::function<bool(QtChildFrame*)> m_closing;
  QWidget* m_client = nullptr;
  QtRenderWindow* m_render = nullptr;
  QtRenderControlBar* m_controlBar = nullptr;
  QtCanvasView* m_canvasView = nullptr;
  QTabBar* m_tabs = nullptr;
  // While the tabs are rebuilt from the view their signals say nothing.
  bool m_rebuildingTabs = false;
  bool m_faceShown = true;
  bool m_tabsShown = true;
  void RebuildTabs(const std::vector<std::string>& names, int current);
  void TabMenu(const QPoint& at);
  // The tab sheet's request to the frame: code and the two numbers.
  void TabRequest(int code, int a, int b);
  std::unique_ptr<CNAROFrame> m_frame;
  // The frame's 2D view (its canvas shows on m_canvasView) and what it
  // reaches: the drawing's command manager; the view goes before the frame.
  std::unique_ptr<ChildFrameViewHost> m_viewHost;
  DocumentCommandTarget m_viewTarget;
  std::unique_ptr<CNAROView> m_view;
  std::function<bool(const std::string&)> m_opener;
  QTimer* m_idleTimer = nullptr;
  // The 2D view's timers by id: started with a period, stopped with 0.
  void SetViewTimer(int id, int periodMs);
  std::map<int, QTimer*> m_viewTimers;
};
