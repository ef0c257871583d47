/*
 * Answers the conversion's dialogs without showing a window: scripted fields decide the replies,
 * and public fields record what was asked. The progress bar it hands out keeps no state but writes
 * through to its owner. A process-wide pointer selects the installed dialogs, with the recorded
 * object as fallback.
 */
#include "document/convert_dialogs.h"

#include <memory>

class RecordedConvertDialogs::Bar : public DbConvertBar {
 public:
  explicit Bar(RecordedConvertDialogs* owner) : owner_(owner) {}
  void SetMaxima(int bar1, int bar2, int bar3) override { owner_->maxima = {bar1, bar2, bar3}; }
  void SetPosition(int bar, int position) override {
    // An index outside 0 to 2 leaves no trace, not even an event; the position itself is stored
    // unclamped.
    if (bar < 0 || bar >= kBarCount) return;
    owner_->positions[static_cast<size_t>(bar)] = position;
    owner_->barEvents.push_back({bar, position});
  }
  void SetCheck(int bar) override {
    if (bar < 0 || bar >= kBarCount) return;
    owner_->checks[static_cast<size_t>(bar)] = true;
    owner_->barEvents.push_back({bar, -1});
  }

 private:
  RecordedConvertDialogs* owner_;
};

bool RecordedConvertDialogs::RunConvertDialog(int* ignoreConvert, int* layerOption) {
  ++dialogCalls;
  shownIgnore = ignoreConvert ? *ignoreConvert : -1;
  shownLayerOption = layerOption ? *layerOption : -1;
  // A refusal is already counted above, but leaves both of the caller's values untouched.
  if (!answerOk) return false;
  if (ignoreConvert && chosenIgnore >= 0) *ignoreConvert = chosenIgnore;
  if (layerOption && chosenLayerOption >= 0) *layerOption = chosenLayerOption;
  return true;
}

// Records are not cleared here, so a second bar starts with the first one's checks still set.
DbConvertBar* RecordedConvertDialogs::CreateConvertBar() {
  if (failCreateBar) return nullptr;
  ++barsCreated;
  return new Bar(this);
}

void RecordedConvertDialogs::DestroyConvertBar(DbConvertBar* bar) {
  if (!bar) return;
  ++barsDestroyed;
  delete bar;
}

void RecordedConvertDialogs::EnableMainWindow(bool enabled) {
  mainWindowEnabled = enabled;
  enableCalls.push_back(enabled);
}

namespace {

ConvertDialogs* g_installed = nullptr;

std::unique_ptr<RecordedConvertDialogs>& StandIn() {
  static std::unique_ptr<RecordedConvertDialogs> standIn = std::make_unique<RecordedConvertDialogs>();
  return standIn;
}

}  // namespace

void SetConvertDialogs(ConvertDialogs* dialogs) { g_installed = dialogs; }

ConvertDialogs* GetConvertDialogs() { return g_installed ? g_installed : StandIn().get(); }

RecordedConvertDialogs& DefaultConvertDialogs() { return *StandIn(); }

void ResetConvertDialogs() {
  g_installed = nullptr;
  StandIn() = std::make_unique<RecordedConvertDialogs>();
}
