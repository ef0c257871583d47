#pragma once
// Message boxes, the message bar and the status bar with its progress.
//
// Texts are CP932 bytes, as everywhere in the program. Where they go is a
// back end: the console one (stderr, in UTF-8) for real runs and a
// recording one for tests. Formats of MBarAddText are fixed texts of the
// program: a text read from a file is always an argument, never a format.
#include <cstdarg>
#include <cstdint>
#include <string>

// Answers of the boxes (the values the program compares against).
enum MsgAnswer { kIdOk = 1, kIdCancel = 2, kIdYes = 6, kIdNo = 7 };

enum class BoxKind { Error, Warning, Information, Question, Failure };
enum class BoxButtons { Ok, OkCancel, YesNo };

// Boxes: caption first, then text. The ...OC boxes answer kIdOk or
// kIdCancel, the ...YN boxes kIdYes or kIdNo; `defaultButton` 1 or 2 is the
// button that has the focus.
int MBErrorO(const char* caption, const char* text);
int MBWarningO(const char* caption, const char* text);
int MBInformationO(const char* caption, const char* text);
int MBWarningOC(const char* caption, const char* text, int defaultButton);
int MBInformationOC(const char* caption, const char* text, int defaultButton);
int MBInformationYN(const char* caption, const char* text, int defaultButton);
int MBErrorYN(const char* caption, const char* text, int defaultButton);
int MBQuestionYN(const char* caption, const char* text, int defaultButton);
// A failure message; returns when it is acknowledged.
void FailMsg(const char* text, int kind, int value);
// The core library's plain message output: kind 1 shows the text in an
// error box (captioned "Vamo3D"), any other kind adds it to the message bar.
void OutputMsg(const char* text, int kind);

// The message bar.
void MBarAddText(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
void MBarShow(int show);
// Timing of a piece of work: 1 starts the clock, 0 adds the time since the
// last call to the message bar.
void MBarSetTime(int start);

// The status bar.
void SBarSetText(const char* text);
void SBarSetCmdID(int id);
void SBarSetCmd(const char* name);
void SBarSetArg(const char* text);
void SBarSetXY(double x, double y);
void SBarSetXYZ(double x, double y, double z);
void SBarClearXYZ();
// The message bar's log: 1 collects the lines added from now on, 0 ends the
// collecting and shows what was collected in the log window. Other values
// change nothing.
void SBarSetMBar(int value);
// Whether a progress is running now.
bool SBarProgressRunning();

// The status bar's panes beside the message pane.
enum class StatusPane { kCommand, kArgument, kX, kY, kZ };
// The text of a pane's number: the C locale's point, three decimals.
std::string StatusPaneNumber(double value);

// Progress: start, then advance by n or set a position; both answer non-zero
// when the user pressed ESC (on the console: Ctrl-C while progress runs),
// and the caller then cancels. One progress at a time.
void SBarStartProgress(int start, int total, int step);
int SBarOffsetPosProgress(int n);
int SBarSetPosProgress(int position);
void SBarEndProgress();

// Where messages go.
class MessageBackend {
 public:
  virtual ~MessageBackend() = default;
  virtual int Box(BoxKind kind, BoxButtons buttons, const char* caption, const char* text, int defaultButton) = 0;
  virtual void Fail(const char* text, int kind, int value) = 0;
  virtual void MessageBar(const char* line) = 0;
  virtual void StatusText(const char* text) = 0;
  virtual void ProgressStart(int start, int total) = 0;
  // Answers true when the user asked to stop.
  virtual bool ProgressPosition(int position, int total) = 0;
  virtual void ProgressEnd() = 0;
  // The panes of the status bar and the message bar's switches; a back end
  // without those bars ignores them.
  virtual void StatusPaneText([[maybe_unused]] StatusPane pane, [[maybe_unused]] const char* text) {}
  // The command pane shows the command's name (0: none).
  virtual void StatusCommandId([[maybe_unused]] int id) {}
  virtual void MessageBarShow([[maybe_unused]] int show) {}
  virtual void MessageBarLogMode([[maybe_unused]] int on) {}
};

// The back end in use (the console one unless another was set; not owned).
MessageBackend& CurrentMessageBackend();
void SetMessageBackend(MessageBackend* backend);

// The window of the program's bars (the main frame): while one is set, the
// status bar's pane texts go to it as the status-bar message (wParam 1 the
// command, 2 the argument, 3, 4, 5 X, Y, Z; lParam the CP932 text) and the
// log mode as the message-bar message (wParam 4, lParam 1 or 0), instead of
// to the back end. The command pane of SBarSetCmdID shows the name the
// namer gives (none: an empty pane). Null: none.
class Window;
void SetBarWindow(Window* window, uint32_t messageBarMessage, uint32_t statusBarMessage);
Window* BarWindow();
using CommandNamer = std::string (*)(int id);
void SetStatusCommandNamer(CommandNamer namer);

// Back to the console back end with no progress running, no bar window.
void ResetMessageState();
