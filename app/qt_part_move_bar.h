#pragma once
// The window's view of the part move's bar (UCmdBar_T_BuzaiMove): the move
// direction, the distance, the clearance found, and the send and clear
// buttons. A choice sets the bar's state (7 direction, 5 send, 6 clear) and
// posts Execute (31205).
//
// UI thread only.
#include "app/qt_command_frame.h"

class QComboBox;
class QDoubleSpinBox;
class QLabel;
class QPushButton;
class UCmdBar_T_BuzaiMove;

class QtPartMoveBarView : public QtCommandBarView {
 public:
  QtPartMoveBarView(UCmdBar_T_BuzaiMove* bar, NaroCmd* command, QWidget* parent);

  void Refresh() override;
  void Detach() override;

  QComboBox* DirectionBox() const { return m_direction; }
  QDoubleSpinBox* DistanceBox() const { return m_distance; }
  QPushButton* SendButton() const { return m_send; }
  QPushButton* ClearButton() const { return m_clear; }
  QLabel* ClearanceLabel() const { return m_clearance; }

 private:
  void Press(int state);

  UCmdBar_T_BuzaiMove* m_bar;
  QComboBox* m_direction = nullptr;
  QDoubleSpinBox* m_distance = nullptr;
  QLabel* m_clearance = nullptr;
  QPushButton* m_send = nullptr;
  QPushButton* m_clear = nullptr;
  bool m_refreshing = false;
};

// Registers the view for the bar's class (InstallQtCommandFrames does).
void RegisterQtPartMoveBarView();
