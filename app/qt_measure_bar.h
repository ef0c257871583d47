#pragma once
// The window's view of the measure command's bar (UCmdBar_T_Measure): the
// rulers' colours and the clear button, which sets the bar's mode to clear
// and posts Execute (31205).
//
// UI thread only.
#include "app/qt_command_frame.h"

class QLabel;
class QPushButton;
class UCmdBar_T_Measure;

class QtMeasureBarView : public QtCommandBarView {
 public:
  QtMeasureBarView(UCmdBar_T_Measure* bar, NaroCmd* command, QWidget* parent);

  void Refresh() override;
  void Detach() override;

  QPushButton* ClearButton() const { return m_clear; }

 private:
  UCmdBar_T_Measure* m_bar;
  QLabel* m_swatches[3] = {};
  QPushButton* m_clear = nullptr;
};

// Registers the view for the bar's class (InstallQtCommandFrames does).
void RegisterQtMeasureBarView();
