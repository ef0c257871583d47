#pragma once
// The windows of the two check programs, in Qt Widgets: the sub-program's
// page laid out as its HTML page is (banner, verdict image and text, the
// check button, the detail log, the copy button, footer), driven by the
// dialog of checktool/vidscout_dlg.h, which keeps the page's state; and the
// message boxes and clipboard of a desktop session. The programs choose
// these windows when a display can be opened (DisplayAvailable) and the
// terminal form of checktool/ otherwise.
#include <QDialog>
#include <QPixmap>
#include <memory>
#include <string>
#include <vector>

#include "checktool/vidscout_dlg.h"
#include "checktool/vidscout_page.h"
#include "platform/messages.h"

class DisplayProbe;
class QContextMenuEvent;
class QEvent;
class QLabel;
class QObject;
class QPlainTextEdit;

// Whether a display session is there that a window can be opened on:
// WAYLAND_DISPLAY or DISPLAY is set and its socket takes a connection.
bool DisplayAvailable();

// The Qt platforms the programs' windows may open on, in the order Qt is
// to try them ("wayland;xcb", "xcb", ...): those whose display answers and
// whose plugin Qt has (in QT_PLUGIN_PATH or Qt's own plugin folder); a
// QT_QPA_PLATFORM of the user's is taken as it stands while a display
// answers. Empty when no window can be opened: Qt ends the program when it
// finds no platform, and the programs take their terminal form instead.
std::string WindowPlatforms();

// The artwork of a page image, drawn by the program itself at its page
// size: buttons with their labels, the verdict marks, the banners with the
// tool's title and the product name of the switch.
QPixmap DrawPageImage(const PageImage& image);

// The desktop's clipboard (the text goes out in UTF-8).
class QtClipboard : public Clipboard {
 public:
  bool SetText(const std::string& cp932) override;
};

// Message boxes as Qt message boxes; everything else goes where it went
// before (the console). Set while it lives.
class QtCheckMessages : public MessageBackend {
 public:
  QtCheckMessages();
  ~QtCheckMessages() override;
  int Box(BoxKind kind, BoxButtons buttons, const char* caption, const char* text, int defaultButton) override;
  void Fail(const char* text, int kind, int value) override;
  void MessageBar(const char* line) override;
  void StatusText(const char* text) override;
  void ProgressStart(int start, int total) override;
  bool ProgressPosition(int position, int total) override;
  void ProgressEnd() override;

 private:
  MessageBackend* previous_;
};

// Page zoom (Ctrl with the mouse wheel) and page reload (F5) are swallowed.
bool VidscoutSwallowsEvent(const QEvent& event);

// The sub-program's page as a window over a started dialog (OnInitDialog
// and the first OnDocumentComplete done). Every page event goes to the
// dialog and the window then shows the page as the dialog left it; when
// the dialog ends, the window closes.
class VidscoutSubWindow : public QDialog {
 public:
  explicit VidscoutSubWindow(CVidscoutDlg& dlg, QWidget* parent = nullptr);
  ~VidscoutSubWindow() override;

  // Shows the page's state: caption, images, texts, window size.
  void Refresh();
  // A page event of an element, as the mouse raises it.
  void RaisePageEvent(const char* elementId, PageEvent event);
  // A command of the context menu.
  void RunCommand(int id);

  QLabel* CheckButton() const { return checkButton_; }
  QLabel* CopyButton() const { return copyButton_; }
  QLabel* VerdictImage() const { return verdictImage_; }
  QLabel* VerdictText() const { return verdictText_; }
  QPlainTextEdit* LogView() const { return log_; }

 protected:
  void contextMenuEvent(QContextMenuEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  QLabel* ImageLabel(const char* elementId);
  void ShowImage(QLabel* label, const char* elementId);

  CVidscoutDlg& dlg_;
  QLabel* header_ = nullptr;
  QLabel* verdictImage_ = nullptr;
  QLabel* verdictText_ = nullptr;
  QLabel* checkButton_ = nullptr;
  QLabel* detailsLabel_ = nullptr;
  QPlainTextEdit* log_ = nullptr;
  QLabel* copyButton_ = nullptr;
  QLabel* footer_ = nullptr;
  bool releaseOfDoubleClick_ = false;
};

// The sub-program in a window: starts the dialog with `args` (without the
// program's name); a refused start shows its box and answers 1. Otherwise
// shows the page and runs it until the window closes; 0. A QApplication
// must exist.
int RunVidscoutSubWindow(const std::vector<std::string>& args, DisplayProbe& probe, Clipboard& clipboard);
