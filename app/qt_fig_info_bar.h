#pragma once
// The window's view of the figure information's bar (UCmdBar_T_FigInfo):
// the 2D application's answer (or a table of the program's own) with the
// picked figure's layer and colour texts; an empty bar says that a figure
// is to be picked.
//
// UI thread only.
#include "app/qt_command_frame.h"

class QLabel;
class QPlainTextEdit;
class UCmdBar_T_FigInfo;

class QtFigInfoBarView : public QtCommandBarView {
 public:
  QtFigInfoBarView(UCmdBar_T_FigInfo* bar, NaroCmd* command, QWidget* parent);

  void Refresh() override;
  void Detach() override;

  // What the view shows, as text (for tests and the clipboard).
  QString ShownText() const;

 private:
  UCmdBar_T_FigInfo* m_bar;
  QLabel* m_layer = nullptr;
  QLabel* m_colour = nullptr;
  QPlainTextEdit* m_answer = nullptr;
};

// Registers the view for the bar's class (InstallQtCommandFrames does).
void RegisterQtFigInfoBarView();
