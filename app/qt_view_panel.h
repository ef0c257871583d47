#pragma once
// The saved-views panel of a drawing window's 3D face (left of the 3D
// window) and the slider between the two. The panel lists the drawing's
// saved views (app/view_panel.h): Add keeps the camera's view under a new
// name, Rename and Delete change the list, Go To (or a double click) puts
// the camera there (render request code 7; Shift held: it flies there,
// code 6), Play and Record tour the views (render request code 1, with the
// render property's video request for Record); each change of the list is
// reported to the frame with render request code 0. The slider reports its drag to
// the frame with message 0x412 (0 track, 2 drop, 3 cancel by Esc or a
// lost grab), the pointer's x in the frame's client area.
#include <QWidget>

class CNAROFrame;
class QListWidget;
class QPushButton;

class QtSavedViewsPanel : public QWidget {
 public:
  QtSavedViewsPanel(QWidget* parent, CNAROFrame& frame);
  // The frame goes first: the panel sends nothing more.
  void Detach() { m_frame = nullptr; }
  // Lists the drawing's saved views again (the selection kept by index).
  void Refresh();
  QListWidget* List() const { return m_list; }
  enum Button { kAdd, kRename, kDelete, kGoTo, kPlay, kRecord, kVideoSettings, kButtonCount };
  QPushButton* ButtonOf(Button button) const { return m_buttons[button]; }

  // What the buttons do (the rename asks for the name first).
  void AddView();
  void RenameView(int index, const std::string& name);
  void DeleteView(int index);
  // Goes to the view at once, or with `fly` flies there from the home
  // view (render request code 6).
  void GoToView(int index, bool fly = false);
  // The tour through the saved views, recorded as a video with `record`
  // (the recording's file and settings as the video settings say).
  void PlayTour(bool record);

 private:
  void Changed();
  void AskRename();
  CNAROFrame* m_frame;
  QListWidget* m_list = nullptr;
  QPushButton* m_buttons[kButtonCount] = {};
};

class QtViewPanelSlider : public QWidget {
 public:
  QtViewPanelSlider(QWidget* parent, CNAROFrame& frame);
  void Detach() { m_frame = nullptr; }

 protected:
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;

 private:
  void Report(uint64_t code, int x);
  CNAROFrame* m_frame;
  bool m_dragging = false;
};
