#pragma once
// The render control bar of a drawing window's 3D face (the strip below
// the 3D window) and the view buttons that sit on the 3D window. Every
// control sends its code of the render control message (0x414) to the
// child frame, as the frame's bar would: close, shading menu, view panel,
// layer list, redraw, play and record (with the video settings), screenshots (clipboard, file, file
// of a given size), text on and off, the 2D application's base point, the
// stored views (keep, list, go to), the view presets and the simplified
// drawing; the view buttons' own switch is messages 0x417 / 0x418.
#include <QToolBar>
#include <QWidget>

#include "render3d/render_wnd.h"

class CNAROFrame;
class QAction;
class QLabel;
class QMenu;
class QToolButton;

class QtRenderControlBar : public QToolBar {
 public:
  QtRenderControlBar(QWidget* parent, CNAROFrame& frame);
  // The frame goes first: the bar sends nothing more.
  void Detach() { m_frame = nullptr; }

  // The actions by their role (for tests and the tool tips).
  enum Control {
    kClose,
    kShadingMenu,
    kViewPanel,
    kLayerList,
    kRedraw,
    kPlay,
    kRecord,
    kPause,
    kStop,
    kCopy,
    kSaveFile,
    kSaveSized,
    kText,
    kBasePoint,
    kKeepView,
    kStoredViews,
    kDirections,
    kSimple,
    kViewButtons,
    kVideoSettings,
    kControlCount
  };
  QAction* ActionOf(Control control) const { return m_actions[control]; }
  // The menus behind kBasePoint, kStoredViews and kDirections (made anew
  // when they open; the stored views list the kept views).
  QMenu* BasePointMenu() const { return m_basePointMenu; }
  QMenu* StoredViewsMenu() const { return m_storedViewsMenu; }
  QMenu* DirectionsMenu() const { return m_directionsMenu; }
  // The checks follow the frame (text shown, simplified drawing, view
  // buttons shown, view panel flag).
  void UpdateChecks();
  // The 2D drawing's line, null outside software type 5.
  QLabel* DrawingInfo() const { return m_info; }

 private:
  int64_t Send(uint64_t code, int64_t data);
  void PlayOrRecord(bool record);
  void SaveSized();
  void FillStoredViews();

  CNAROFrame* m_frame;
  QLabel* m_info = nullptr;
  QAction* m_actions[kControlCount] = {};
  QMenu* m_basePointMenu = nullptr;
  QMenu* m_storedViewsMenu = nullptr;
  QMenu* m_directionsMenu = nullptr;
};

// The view buttons on a 3D window: the six view presets and the home view
// (Shift held: the camera flies there), kept in the window's top right
// corner. Hidden and shown by ChangeDisplay.
class QtViewButtons : public QWidget, public RenderViewButtons {
 public:
  // `frame`: where the presets go (render control code 14).
  QtViewButtons(QWidget* renderWidget, Window* frame);
  void CheckPosition() override;
  void ChangeDisplay() override;
  bool IsHidden() const override { return m_hidden; }
  void Activate(bool active) override;
  // The button of a preset (1..7).
  QToolButton* PresetButton(int preset) const;

 private:
  Window* m_frame;
  bool m_hidden = false;
  bool m_active = true;
  QToolButton* m_buttons[7] = {};
};

// The names of the presets 1..7 (CP932).
const char* ViewPresetName(int preset);

class Database;
class RenderProperty;
// The layer list of the 3D face (render control code 3): every layer that
// holds shading data, with its number, name and count, checked while the
// view shows it. OK takes the checks into the view's layer flags; true
// when a flag changed.
bool RunShadingLayerList(QWidget* parent, Database& db, RenderProperty& property);
// The mode numbers 0..63 the shading data is made of, checked while shown
// (bit 0 of a flag clear); OK takes the checks into `flags`.
bool RunShadingModeNumbers(QWidget* parent, uint8_t flags[64]);
