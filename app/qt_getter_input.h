#pragma once
// What the argument getters need of the windows: the cursor unit of a
// client point of the view that has the drawing current (its window, its
// scale, origin and scroll, the view frame under the point), the modifier
// keys held, and the tooltip the entity getter shows at the cursor. The
// window system installs both for the life of the windows.
#include <string>

#include "commands/arg_getter.h"
#include "commands/get_ents.h"

class ViewCursorSource : public ArgCursorSource {
 public:
  bool HasViewWindow() const override;
  void BuildCursorUnit(int x, int y, ArgUnitPnt* unit) const override;
  int ReadModifierKeys() const override;
};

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

// Installs the cursor source and the tip sink (true) or removes them.
void InstallGetterInput(bool on);
// The sink installed now, or null.
const QtGetterTipSink* InstalledGetterTipSink();
