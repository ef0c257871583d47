#pragma once
// The MDI child window of a drawing in the main window: a QMdiSubWindow
// that is the window system of the drawing's child frame (CNAROFrame). Its
// 3D face is a QtRenderWindow over the client area with the control bar
// (QtRenderControlBar) below it and, while the render property's view-panel
// flag is set, the saved-views panel with its slider on the left
// (app/qt_view_panel.h; the slider's drag shows as a guide line); its 2D face is the QtCanvasView of
// the frame's 2D view, in the view's part of the client area, with the
// frame's bars (the screen tabs, the tab slider, the scroll bars and the
// corner box) where the frame lays them out, shown while there is no 3D
// window and as the main window's options say.
// Files dropped on the window go to the frame; wheel turns over the 3D
// window pass through the frame (its simplified-drawing period), whose
// idle timer ends the period.
#include <QMdiSubWindow>
#include <QPoint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "app/child_frame.h"
#include "app/document_commands.h"
#include "app/frame_customise.h"
#include "app/naro_view.h"

class CNARODoc;
class MainFrame;
class QtCanvasView;
class QtRenderWindow;
class QImage;
class QPrintPreviewDialog;
class QPrinter;
class QScrollBar;
class QTabBar;
class QTimer;
class QToolButton;
class QtRenderControlBar;
class QtSavedViewsPanel;
class QtViewPanelSlider;

// A popup of the numbered items at the screen point, `corner` (0 top left,
// 1 top right, 2 bottom left, 3 bottom right) of the menu there; the
// chosen number, 0 when dismissed.
int RunNumberedPopupMenu(const std::vector<NaroViewHost::PopupItem>& items, QPoint at, int corner);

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
  // The 2D face: the widget of the frame's 2D view, and its screen tabs
  // below it (a click switches the view's screen, the context menu inserts
  // or hides a tab, a double click renames, a drag moves).
  QtCanvasView* CanvasWidget() const { return m_canvasView; }
  QTabBar* ScreenTabs() const { return m_tabs; }
  // The tab sheet's command buttons beside the tabs: the 3D view (31057,
  // checked while it is shown; its right click opens the shading menu),
  // the previous and next screen (30837, 30836) and the screen dialog
  // (30828). Their state follows the commands' on every idle beat. Null
  // for another id.
  QToolButton* TabSheetButton(uint32_t id) const;
  // The 2D face's scroll bars (null until made) and the 3D face's control
  // bar (null while there is no 3D face).
  QScrollBar* ScrollBar(bool vertical) const { return vertical ? m_vertical : m_horizontal; }
  QWidget* TabSlider() const { return m_tabSlider; }
  QtRenderControlBar* ControlBar() const { return m_controlBar; }
  // The 3D face's saved-views panel, its slider and the slider's guide
  // line (null while there is no 3D face).
  QtSavedViewsPanel* ViewPanel() const { return m_viewPanel; }
  QtViewPanelSlider* PanelSlider() const { return m_panelSlider; }
  QWidget* PanelGuideLine() const { return m_panelGuide; }
  // Prints what the 2D face shows into a PDF file of one page the size of
  // the screen's paper (the face's image as large as fits, centred). False
  // when the file could not be made.
  bool PrintScreenToPdf(const std::string& path);
  // The print preview of that page (57609), open beside the window until
  // the user closes it (it prints through the system's print dialog); null
  // when the face has no image or the page could not be set.
  QPrintPreviewDialog* OpenPrintPreview();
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
  bool CreatePart(Part part) override;
  void GuideLine(int x, bool draw) override;
  void UpdateViewList() override;
  bool HideScrollBars() const override;
  bool HideTabSheet() const override;
  std::string TabName(int tab) override;
  void SetScrollInfo(Part bar, int minimum, int maximum, int position, int page) override;
  bool FrameRectInClient(int* left, int* top, int* right, int* bottom, int* clientWidth,
                         int* clientHeight) const override;
  void MoveFrame(int left, int top, int right, int bottom) override;
  bool IsMinimised() const override { return isMinimized(); }
  void UpdateCommandButtons() override;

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
  QtCanvasView* m_canvasView = nullptr;
  QTabBar* m_tabs = nullptr;
  QWidget* m_tabSheet = nullptr;
  std::map<uint32_t, QToolButton*> m_tabButtons;
  QScrollBar* m_horizontal = nullptr;
  QScrollBar* m_vertical = nullptr;
  QWidget* m_sizeGrip = nullptr;
  QWidget* m_tabSlider = nullptr;
  QtRenderControlBar* m_controlBar = nullptr;
  QtSavedViewsPanel* m_viewPanel = nullptr;
  QtViewPanelSlider* m_panelSlider = nullptr;
  QWidget* m_panelGuide = nullptr;
  // While the frame sets a scroll bar its actions say nothing.
  bool m_settingScroll = false;
  // The parts of the 2D face the frame shows (the face itself aside).
  bool m_scrollShown = true;
  bool m_sliderShown = true;
  void ShowFaceBars();
  // The window menu: its close item the default, the next window added.
  void PrepareSystemMenu();
  // The screen's paper as the printer's whole page; false when refused.
  bool SetScreenPage(QPrinter& printer) const;
  static bool PaintScreenPage(QPrinter& printer, const QImage& image);
  QScrollBar* MakeScrollBar(bool vertical);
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
