#pragma once
// What the argument getters need of the windows: the cursor unit of a
// client point of the view that has the drawing current (its window, its
// scale, origin and scroll, the view frame under the point), the modifier
// keys held, and the tooltip the entity getter shows at the cursor. The
// window system installs both for the life of the windows.
#include <cstdint>
#include <string>
#include <vector>

#include "commands/arg_getter.h"
#include "commands/get_ents.h"

class QtGetterTipSink : public GetterTipSink {
 public:
  // Slot 1 shows at the cursor (an empty text hides it); slot 2 is not
  // shown.
  void ShowTip(int slot, const std::string& text, int x, int y) override;
  // The text slot 1 shows now (CP932), empty when hidden.
  const std::string& ShownText() const { return m_shown; }

 private:
  std::string m_shown;
};

// The mark choice (a list of the marks' names, several may be chosen) and
// the entity number (decimal, or hexadecimal after "0x" or "N") of the
// entity getter, as modal dialogs over the active window.
class QtGetEntsDialogs : public GetEntsDialogs {
 public:
  bool ChooseMarks(const std::vector<std::string>& names, std::vector<int>* chosen) override;
  bool AskEntityNumber(uint64_t* number) override;
};
// An entity number as the user types it; false for anything else.
bool ParseEntityNumberText(const std::string& text, uint64_t* number);

// Installs the cursor source, the tip sink and the dialogs (true) or removes
// them.
void InstallGetterInput(bool on);
// The sink installed now, or null.
const QtGetterTipSink* InstalledGetterTipSink();
