#pragma once
// The colour change's bar in the windowed program: what a pick does (paint,
// put the picked part back, put everything back) and the colour number of
// a paint. The choices go straight into the bar's members, which the
// command reads at its next pick. UI thread only.
#include "app/qt_command_frame.h"

class QButtonGroup;
class QSpinBox;
class UCmdBar_T_ChangeColor;

class QtChangeColorBarView : public QtCommandBarView {
 public:
  QtChangeColorBarView(UCmdBar_T_ChangeColor* bar, NaroCmd* command, QWidget* parent);
  void Refresh() override;
  void Detach() override;

 private:
  UCmdBar_T_ChangeColor* m_bar;
  QButtonGroup* m_modes = nullptr;
  QSpinBox* m_color = nullptr;
};

// Registers the view for the bar's class (InstallQtCommandFrames does).
void RegisterQtChangeColorBarView();
