#pragma once
// The control bar of a drawing window's 3D face: a strip of buttons along
// the bottom of the 3D window whose clicks become the frame's render
// control messages (0x414, app/child_frame.h): back to the 2D face (code
// 0; not in the 3D edition, whose window goes with its 3D view), redraw (4), the layer list (3), the screenshots to the
// clipboard (6) and to a file (7), texts and 2D figures shown or hidden (9 / 8), simplified drawing while moving on or
// off (15 / 16); its context menu is the shading menu (1). Its buttons show the frame's state (UpdateButtons, from the
// frame's idle beat). Under the 2D application (software type 5) it also names the 2D drawing the model was read from
// (its number, name and first sheet).
#include <QWidget>
#include <cstdint>
#include <vector>

class CNAROFrame;
class QLabel;
class QToolButton;

class QtRenderControlBar : public QWidget {
 public:
  QtRenderControlBar(QWidget* parent, CNAROFrame& frame);
  // The frame goes first: the bar sends nothing more.
  void Detach() { m_frame = nullptr; }
  // Checks the toggles by the frame's render property and the program's
  // switch.
  void UpdateButtons();
  // The button of a control code, null when the bar has none.
  QToolButton* Button(int code) const;
  // The 2D drawing's line, null outside software type 5.
  QLabel* DrawingInfo() const { return m_info; }

 protected:
  void contextMenuEvent(QContextMenuEvent* event) override;

 private:
  QToolButton* AddButton(int code, const char* japanese, const char* english, bool checkable);
  void Send(uint64_t code, int64_t data);

  CNAROFrame* m_frame;
  QLabel* m_info = nullptr;
  std::vector<std::pair<int, QToolButton*>> m_buttons;
};

// The control codes of the bar's buttons.
constexpr int kControlClose3D = 0;
constexpr int kControlShadingMenu = 1;
constexpr int kControlLayerList = 3;
constexpr int kControlRedraw = 4;
constexpr int kControlCopyScreenshot = 6;
constexpr int kControlSaveScreenshot = 7;
constexpr int kControlHideTexts = 8;
constexpr int kControlShowTexts = 9;
constexpr int kControlSimpleOn = 15;
constexpr int kControlSimpleOff = 16;
