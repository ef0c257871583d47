#pragma once
// The two windows of the conversion of an older drawing: the question
// before it starts (the dialog) and the progress window while it runs.
//
// document/ cannot show windows; it reaches them through the
// ConvertDialogs installed here (the program installs the Qt ones in app/).
// With none installed a recorded stand-in answers: it says OK, keeps the
// dialog's settings as given and records every bar position and check
// mark, which is what the tests read.
//
// UI thread only.
#include <array>
#include <vector>

// The progress window: three bars, one per phase of the conversion, each
// running from 0 to its maximum and carrying a check mark once its phase is
// done.
class DbConvertBar {
 public:
  static constexpr int kBarCount = 3;
  virtual ~DbConvertBar() = default;
  virtual void SetMaxima(int bar1, int bar2, int bar3) = 0;
  // bar: 0, 1 or 2; the position is clamped by the window, not here.
  virtual void SetPosition(int bar, int position) = 0;
  virtual void SetCheck(int bar) = 0;
};

class ConvertDialogs {
 public:
  virtual ~ConvertDialogs() = default;
  // Shows the question. In: the check box "do not ask again" and the layer
  // option; on OK they hold what the user chose. True on OK.
  virtual bool RunConvertDialog(int* ignoreConvert, int* layerOption) = 0;
  // Creates the progress window on the main window and shows it without
  // activating it; null when it cannot be created.
  virtual DbConvertBar* CreateConvertBar() = 0;
  // Closes and destroys a window CreateConvertBar made.
  virtual void DestroyConvertBar(DbConvertBar* bar) = 0;
  // The main window's enabled state, kept across the dialog.
  virtual bool IsMainWindowEnabled() = 0;
  virtual void EnableMainWindow(bool enabled) = 0;
};

// The stand-in: scripted answers, recorded calls.
class RecordedConvertDialogs : public ConvertDialogs {
 public:
  struct BarEvent {
    int bar;
    int position;  // -1: the check mark was set
  };

  // Script.
  bool answerOk = true;
  bool failCreateBar = false;
  // When >= 0 the dialog hands these back instead of what it was given.
  int chosenIgnore = -1;
  int chosenLayerOption = -1;

  // Records.
  int dialogCalls = 0;
  int shownIgnore = -1;  // what the last dialog was given
  int shownLayerOption = -1;
  int barsCreated = 0;
  int barsDestroyed = 0;
  std::array<int, DbConvertBar::kBarCount> maxima{};
  std::array<int, DbConvertBar::kBarCount> positions{};
  std::array<bool, DbConvertBar::kBarCount> checks{};
  std::vector<BarEvent> barEvents;
  bool mainWindowEnabled = true;
  std::vector<bool> enableCalls;

  bool RunConvertDialog(int* ignoreConvert, int* layerOption) override;
  DbConvertBar* CreateConvertBar() override;
  void DestroyConvertBar(DbConvertBar* bar) override;
  bool IsMainWindowEnabled() override { return mainWindowEnabled; }
  void EnableMainWindow(bool enabled) override;

 private:
  class Bar;
};

// Installs the windows (null: the stand-in). Not owned.
void SetConvertDialogs(ConvertDialogs* dialogs);
// The installed windows, else the stand-in (never null).
ConvertDialogs* GetConvertDialogs();
// The process's stand-in (what GetConvertDialogs answers with none
// installed).
RecordedConvertDialogs& DefaultConvertDialogs();
// Uninstalls and puts a fresh stand-in in place (process reset).
void ResetConvertDialogs();
