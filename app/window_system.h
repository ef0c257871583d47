#pragma once
// The program with its windows (Qt 6 Widgets), and whether it can have them.

// True when a window system can run here: a display is named (DISPLAY or
// WAYLAND_DISPLAY), or QT_QPA_PLATFORM names a platform that needs none
// (e.g. "offscreen").
bool WindowSystemAvailable();

struct CommandLineRequest;

// Starts the program with its main window and runs it until the window
// closes; the exit code. `english` is the language already decided. A
// request of the command line (checked already) goes to the program's own
// link once it has started; without one the bundled example is opened
// (not while a test hook VAMO3D_TEST_* is set).
int RunWithWindows(int argc, char** argv, bool english, const CommandLineRequest* request = nullptr);

// Qt takes the user's locale for every category when its application
// object is made. The program's files, messages and handover texts write
// and read numbers with a decimal point whatever the user's language, so
// the numeric category goes back to "C" right after; the others (text
// codes, collation) stay the user's.
void KeepNumbersInCLocale();

// Qt's own dialogs (file dialogs, standard buttons) speak the interface
// language: in the Japanese interface Qt's Japanese translations (Debian's
// qt6-translations-l10n) are installed into the application, which must
// exist, and owns them. The translator installed, null in English mode and
// when the translations are missing (Qt's English stays).
class QTranslator;
QTranslator* InstallQtTranslations(bool english);
