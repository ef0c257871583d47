#pragma once
// A plain drop-down as the frame and the managers fill and update it: its
// rows in UTF-8 and the row selected (-2 while nobody chose one).
#include <string>
#include <vector>

#include "commands/toolbar_ui.h"
#include "platform/text.h"

class ListedCombo : public ToolbarCombo {
 public:
  void ResetContent() override { rows.clear(); }
  void AddString(const std::string& text) override { rows.push_back(SjisToUtf8(text)); }
  void SetCurSel(int index) override { selected = index; }
  std::vector<std::string> rows;
  int selected = -2;
};
