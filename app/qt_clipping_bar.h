#pragma once
// The window's view of the clipping command's bar (UCmdBar_T_Clipping):
// the mode (planes or box), the clipping switch, the list of planes, the
// step of the move buttons, the box's axes and edge, the floor clip and the
// end button. Choices go into the bar's members as the user makes them;
// every button sets the bar's action value and posts the bar action (31200),
// the end button posts Execute (31205).
//
// UI thread only.
#include <vector>

#include "app/qt_command_frame.h"

class QCheckBox;
class QComboBox;
class QDoubleSpinBox;
class QLabel;
class QListWidget;
class QPushButton;
class QRadioButton;
class UCmdBar_T_Clipping;

class QtClippingBarView : public QtCommandBarView {
 public:
  QtClippingBarView(UCmdBar_T_Clipping* bar, NaroCmd* command, QWidget* parent);

  void Refresh() override;
  void Detach() override;

  // Sets the action value and posts the bar action (Execute for the end).
  void Press(int action);

  // The widgets, for tests.
  QPushButton* Button(int action) const;
  QComboBox* Floors() const { return m_floors; }
  QListWidget* Planes() const { return m_planes; }
  QCheckBox* ClipSwitch() const { return m_clipOn; }
  QLabel* State() const { return m_state; }

 private:
  void TakeValues();

  UCmdBar_T_Clipping* m_bar;
  bool m_refreshing = false;
  QRadioButton* m_planeMode = nullptr;
  QRadioButton* m_boxMode = nullptr;
  QCheckBox* m_clipOn = nullptr;
  QListWidget* m_planes = nullptr;
  QDoubleSpinBox* m_distance = nullptr;
  QCheckBox* m_axes[3] = {};
  QDoubleSpinBox* m_cube = nullptr;
  QComboBox* m_floors = nullptr;
  QLabel* m_state = nullptr;
  std::vector<std::pair<int, QPushButton*>> m_buttons;
};

// Registers the view for the bar's class (InstallQtCommandFrames does).
void RegisterQtClippingBarView();
