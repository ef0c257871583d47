#pragma once
// The mini windows of a drawing in the program: tool windows floating over
// the main window, each with a 2D face (QtCanvasView) of its own view
// (CNAROView of the window's kind), and, for the clip window, a control bar
// at the bottom (standard directions, turn and tilt, zoom, move, the clip
// box's faces, the fill-mode menu, redraw and fit). A window remembers its
// place per kind (shown at it, kept when hidden or gone); the full window
// is at most half the screen in each direction, the others the screen.
// Closing it while its view redraws asks every drawing to stop drawing and
// tries again, or warns when nothing was drawing. Activating another
// drawing's window hides the windows of a drawing, activating one of its
// own shows them again.
#include <QPointer>
#include <QWidget>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>

#include "app/document_commands.h"
#include "app/mini_windows.h"

class MainFrame;
class QComboBox;
class QDoubleSpinBox;
class QPushButton;
class QTimer;
class QtCanvasView;

// The commands of the drawing the clip window's bar starts in its view:
// codes 5 and 6 (the clip box), 10 and 11 (copying what the window shows);
// 0 for the other codes. Before 10 starts, the bar's direction is kept as
// the Smp integer of kClipCopyDirectionKey.
constexpr uint32_t kCmdClipBox = 32393;
constexpr uint32_t kCmdClipBoxClear = 32394;
constexpr uint32_t kCmdClipCopy = 31629;
constexpr uint32_t kCmdClipCopyOn = 31630;
constexpr const char* kClipCopyDirectionKey = "CopyFromClipWindow_Direction";
constexpr uint32_t ClipViewBarCommand(int code) {
  return code == 5    ? kCmdClipBox
         : code == 6  ? kCmdClipBoxClear
         : code == 10 ? kCmdClipCopy
         : code == 11 ? kCmdClipCopyOn
                      : 0;
}

// The values of the clip window's bar and what its buttons ask of the view.
class QtClipViewBar : public QWidget {
 public:
  // `notify` gets the code and flags of a button (the codes of the
  // control bar: 0 preset, 1 turn, 2 zoom, 3 move, 4 box face, 5 and 6 the
  // clip box's commands, 7 fill menu, 8 redraw, 9 fit, 10 and 11 the copy
  // commands).
  QtClipViewBar(QWidget* parent, std::function<void(int code, int flags)> notify);
  void SetDirection(int direction);
  int Direction() const;
  double Angle() const;
  double Scale() const;
  double Move() const;
  double BoxSize() const;
  // Where the fill-menu button is, in screen pixels (its lower left).
  QPoint FillButtonPosition() const;
  // The buttons by code and flags, for tests.
  QPushButton* Button(int code, int flags) const;

 private:
  QPushButton* AddButton(const char* text, int code, int flags);
  std::function<void(int, int)> m_notify;
  QComboBox* m_direction = nullptr;
  QDoubleSpinBox* m_angle = nullptr;
  QDoubleSpinBox* m_scale = nullptr;
  QDoubleSpinBox* m_move = nullptr;
  QDoubleSpinBox* m_box = nullptr;
  QComboBox* m_boxAxis = nullptr;
  std::map<std::pair<int, int>, QPushButton*> m_buttons;
};

// The window of a mini frame.
class QtMiniFrameWidget : public QWidget {
 public:
  QtMiniFrameWidget(QWidget* owner, int kind);
  int Kind() const { return m_kind; }
  // The owner's answers: a close asked for (the window itself never
  // closes), and the window shown or hidden.
  void SetHandlers(std::function<void()> close, std::function<void(bool shown)> shown) {
    m_close = std::move(close);
    m_shown = std::move(shown);
  }

 protected:
  void closeEvent(QCloseEvent* event) override;
  void showEvent(QShowEvent* event) override;
  void hideEvent(QHideEvent* event) override;

 private:
  int m_kind;
  std::function<void()> m_close;
  std::function<void(bool)> m_shown;
};

class QtMiniFrame : public MiniFrameWindow {
 public:
  QtMiniFrame(MainFrame& mainFrame, CNARODoc& document, int kind, const MiniWindowParams& params);
  // Saves the place; the view leaves the drawing; the window goes.
  ~QtMiniFrame() override;
  // False when the view could not take its canvas (the window is not made).
  bool Made() const;

  void SetParams(const MiniWindowParams& params) override;
  MiniWindowParams GetParams() const override { return m_params; }
  void SetClipDirection(int direction) override;
  bool IsRedrawing() override;
  void ShowWindow(bool show) override;
  CNAROView* View() override { return m_view.get(); }

  QtMiniFrameWidget* Widget() const { return m_widget; }
  QtCanvasView* Face() const { return m_face; }
  QtClipViewBar* Bar() const { return m_bar; }
  // A button of the bar: the view does what the control bar's code asks.
  void OnBarNotify(int code, int flags);

 private:
  void RequestClose();
  void SavePlace();
  void SetViewTimer(int id, int periodMs);

  CNARODoc& m_document;
  int m_kind;
  MiniWindowParams m_params;
  QPointer<QtMiniFrameWidget> m_widget;
  QtCanvasView* m_face = nullptr;
  QtClipViewBar* m_bar = nullptr;
  std::unique_ptr<MiniFrameViewHost> m_host;
  DocumentCommandTarget m_target;
  std::unique_ptr<CNAROView> m_view;
  std::map<int, QTimer*> m_timers;
  QMetaObject::Connection m_activation;
};

// The drawings' mini windows float over the frame from now on (the maker
// of app/mini_windows.h); null takes it back.
void InstallQtMiniFrames(MainFrame* frame);
