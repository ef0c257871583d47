#pragma once
// The frame's settings dialog (frame message 1038, command 31022): its pages
// in their fixed order, the settings each page edits, and what opening it
// does to the stores. Plain C++: the dialog itself is the window system's,
// reached through SettingsDialogRunner (app/qt_settings_dialog.h is the Qt
// one).
#include <cstdint>
#include <string>
#include <vector>

constexpr uint32_t kFrameMsgSettingsDialog = 1038;
constexpr uint32_t kCmdSettingsDialog = 31022;
// The trigger every open drawing selects again after the dialog's OK (its
// drop-downs show the new settings).
constexpr int kSettingsRefreshTrigger = 31408;

// Where a setting lives and what kind of value it is.
enum class SettingsStoreKind { kIni, kDef };
enum class SettingsFieldKind { kInt, kDouble, kText, kSwitch };

// One setting of a page: its key, kind and default (the value a key never
// written reads as), and the limits the dialog keeps a number in.
struct SettingsField {
  SettingsStoreKind store;
  const char* key;
  SettingsFieldKind kind;
  const char* captionJp;  // UTF-8, the field's label
  const char* captionEn;
  double defaultValue;      // numbers and switches
  const char* defaultText;  // texts (UTF-8)
  double minimum;
  double maximum;
};

// A page of the dialog: its id, group and page texts (UTF-8) and its
// settings. A page without settings stands in for one whose settings this
// program does not use; it shows its title and a notice.
struct SettingsPage {
  int id;
  const char* group;
  const char* page;
  std::vector<SettingsField> fields;
};

// The pages in the order the dialog shows them.
const std::vector<SettingsPage>& SettingsPages();
// The page of an id (null for an id no page has).
const SettingsPage* FindSettingsPage(int id);
// The notice a page without settings shows (CP932).
const char* SettingsStandInNotice();

// A setting's value as the dialog edits it.
struct SettingsValue {
  int number = 0;     // kInt, kSwitch (0 or 1)
  double real = 0.0;  // kDouble
  std::string text;   // kText (CP932)
  bool operator==(const SettingsValue&) const = default;
};
// The value held in the field's store, or its default when the key is not
// there (or is not a number of the field's kind).
SettingsValue ReadSettingsField(const SettingsField& field);
// Writes the value into the field's store (in memory; the dialog's OK
// saves the store). A number outside the field's limits is brought to the
// nearest limit; a switch stores 0 or 1.
void WriteSettingsField(const SettingsField& field, const SettingsValue& value);

// The dialog of the window system. Run shows the pages with `firstPage`
// selected (an id of the list; 0 or an id not on the list: the first page)
// and is modal; on OK it writes every field the user changed through
// WriteSettingsField before it answers true. `currentPage` receives the page
// shown when it closed.
class SettingsDialogRunner {
 public:
  virtual ~SettingsDialogRunner() = default;
  virtual bool Run(const std::vector<const SettingsPage*>& pages, int firstPage, int* currentPage) = 0;
};

// What opening the dialog asks of the rest of the program.
class SettingsDialogHost {
 public:
  virtual ~SettingsDialogHost() = default;
  // Whether the dialog's parent is the main frame (no other window holds
  // the message boxes).
  virtual bool ParentIsFrame() { return true; }
  // Every open drawing's command manager selects the trigger again.
  virtual void SelectTriggerInDocuments([[maybe_unused]] int trigger) {}
};

class IniSettingsDialog {
 public:
  // The runner may be null (nothing opens). Host and runner must outlive
  // the object.
  IniSettingsDialog(SettingsDialogHost& host, SettingsDialogRunner* runner) : m_host(host), m_runner(runner) {}

  // Message 1038: wParam the page to show first, 0 the page shown last.
  // The Ini and Def stores are saved first; OK saves them again with the
  // dialog's values and, with the frame as parent, every drawing selects
  // its trigger 31408 again; Cancel reads both stores back from their files,
  // so nothing the dialog touched stays. Opened without a page, the page
  // shown at its close is the next start's. Answers 0.
  int64_t Open(uint64_t wParam);
  // Whether the dialog is open (a second open meanwhile does nothing).
  bool IsOpen() const { return m_open; }
  int LastPage() const { return m_lastPage; }

 private:
  SettingsDialogHost& m_host;
  SettingsDialogRunner* m_runner;
  bool m_open = false;
  int m_lastPage = 0;
};
