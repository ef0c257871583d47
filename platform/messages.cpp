/*
 * Routes message boxes, message bar lines, status texts and progress to the current back end,
 * which is the console object until another is set. Pane texts, the bar's show switch and its log
 * mode go to the bar window instead while one is set; boxes, added lines and progress do not. The
 * free functions replace null texts with empty ones before passing them on. Progress is held in
 * one global record, and its start and end calls must pair up because the console back end swaps
 * the SIGINT handler between them.
 */
#include "platform/messages.h"

#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <string>

#include "platform/clock.h"
#include "platform/paths.h"
#include "platform/text.h"
#include "platform/window_messages.h"

namespace {

// Of this type because a signal handler may portably write little else; ProgressPosition polls it,
// so an interrupt takes effect at the next reported position.
volatile std::sig_atomic_t g_interrupted = 0;

void OnInterrupt(int) { g_interrupted = 1; }

const char* KindLabel(BoxKind kind) {
  switch (kind) {
    case BoxKind::Error:
      return "Error";
    case BoxKind::Warning:
      return "Warning";
    case BoxKind::Information:
      return "Information";
    case BoxKind::Question:
      return "Question";
    case BoxKind::Failure:
      return "Failure";
  }
  // Reached only by a value outside the enumerators; the empty text keeps the result valid for
  // printf's %s.
  return "";
}

// Real runs: messages to stderr in UTF-8; a progress bar when stderr is a
// terminal; Ctrl-C while progress runs counts as ESC. Boxes cannot be
// answered on the console: each takes its default button.
class ConsoleMessages : public MessageBackend {
 public:
  int Box(BoxKind kind, BoxButtons buttons, const char* caption, const char* text, int defaultButton) override {
    // Moves off an unfinished progress bar first, or the message would be appended to the bar's
    // line.
    EndBarLine();
    std::fprintf(stderr, "[%s] %s: %s\n", KindLabel(kind), SjisToUtf8(caption ? caption : "").c_str(),
                 SjisToUtf8(text ? text : "").c_str());
    switch (buttons) {
      case BoxButtons::Ok:
        return kIdOk;
      case BoxButtons::OkCancel:
        // Only 2 selects the second button; any other value, 0 included, counts as the first.
        return defaultButton == 2 ? kIdCancel : kIdOk;
      case BoxButtons::YesNo:
        return defaultButton == 2 ? kIdNo : kIdYes;
    }
    return kIdOk;
  }
  void Fail(const char* text, int, int) override {
    EndBarLine();
    std::fprintf(stderr, "[Failure] %s\n", SjisToUtf8(text ? text : "").c_str());
  }
  void MessageBar(const char* line) override {
    EndBarLine();
    std::string s = SjisToUtf8(line ? line : "");
    std::fputs(s.c_str(), stderr);
    // Adds a line break only where the text lacks one, so an empty text still yields one blank
    // line.
    if (s.empty() || s.back() != '\n') std::fputc('\n', stderr);
  }
  void StatusText(const char*) override {}
  void ProgressStart(int, int) override {
    // Drops an interrupt left from before, which would otherwise cancel the new progress at its
    // first position.
    g_interrupted = 0;
    struct sigaction sa {};
    sa.sa_handler = OnInterrupt;
    sigemptyset(&sa.sa_mask);
    // Saves the previous action for ProgressEnd to restore. A second start without an end between
    // would save this class's own handler and lose the original, which is why SBarStartProgress
    // ends a running progress first.
    sigaction(SIGINT, &sa, &oldInt_);
    handlerSet_ = true;
    lastPercent_ = -1;
    // Asked once per progress: a position is reported often, and a system
    // call each time would cost more than the work it reports on.
    barShown_ = isatty(fileno(stderr)) != 0 ? 1 : 0;
  }
  bool ProgressPosition(int position, int total) override {
    if (barShown_ < 0) barShown_ = isatty(fileno(stderr)) != 0 ? 1 : 0;  // a position without start
    if (barShown_ != 0 && total > 0) {
      // The product is formed in double, so a large position cannot overflow int. The cast cuts
      // the fraction: 2 of 3 gives 66.
      int percent = static_cast<int>(100.0 * position / total);
      if (percent < 0) percent = 0;
      if (percent > 100) percent = 100;
      // Redraws only when the whole percentage changes, which limits terminal output to about a
      // hundred writes however often positions arrive.
      if (percent != lastPercent_) {
        lastPercent_ = percent;
        // One mark for each 5 percent: 47 gives 9 marks and 11 blanks. The clamping above keeps
        // both precisions between 0 and 20; the carriage return makes each bar overwrite the last.
        int filled = percent / 5;
        std::fprintf(stderr, "\r[%.*s%.*s] %3d%%", filled, "####################", 20 - filled, "                    ",
                     percent);
        std::fflush(stderr);
        onBarLine_ = true;
      }
    }
    return g_interrupted != 0;
  }
  void ProgressEnd() override {
    EndBarLine();
    // Without a matching start oldInt_ holds no saved action, so the flag keeps it from being
    // installed.
    if (handlerSet_) sigaction(SIGINT, &oldInt_, nullptr);
    handlerSet_ = false;
    // Makes the next position ask about the terminal again, even if it comes without a start.
    barShown_ = -1;
    g_interrupted = 0;
  }

 private:
  void EndBarLine() {
    if (onBarLine_) std::fputc('\n', stderr);
    onBarLine_ = false;
  }
  struct sigaction oldInt_ {};
  bool handlerSet_ = false;
  bool onBarLine_ = false;
  int barShown_ = -1;  // stderr is a terminal: 1, 0, or -1 not asked since the last progress
  int lastPercent_ = -1;
};

ConsoleMessages g_console;
MessageBackend* g_backend = nullptr;

struct Progress {
  bool running = false;
  int start = 0;
  int total = 0;
  int position = 0;
} g_progress;

uint64_t g_timerStart = 0;

Window* g_barWindow = nullptr;
uint32_t g_messageBarMessage = 0;
uint32_t g_statusBarMessage = 0;
CommandNamer g_commandNamer = nullptr;

// A pane's text: to the bar window when there is one, else to the back end.
void ShowPaneText(StatusPane pane, const char* text) {
  // The pane number is sent one higher than its enumerator, so kCommand (0) travels as 1 and kZ
  // (4) as 5. The text travels as a bare pointer.
  if (g_barWindow) {
    (void)SendWindowMessage(g_barWindow, g_statusBarMessage, static_cast<uint64_t>(pane) + 1,  // answers 0
                            reinterpret_cast<int64_t>(text));
    return;
  }
  CurrentMessageBackend().StatusPaneText(pane, text);
}

int ShowBox(BoxKind kind, BoxButtons buttons, const char* caption, const char* text, int def) {
  return CurrentMessageBackend().Box(kind, buttons, caption ? caption : "", text ? text : "", def);
}

// Stores the absolute position but reports it relative to the start: with start 10, total 30 and
// position 15 the back end gets 5 of 20, shown as 25%. So `total` is the end position, not a
// length.
int Report(int position) {
  g_progress.position = position;
  return CurrentMessageBackend().ProgressPosition(position - g_progress.start, g_progress.total - g_progress.start) ? 1
                                                                                                                    : 0;
}

}  // namespace

MessageBackend& CurrentMessageBackend() { return g_backend ? *g_backend : g_console; }
void SetMessageBackend(MessageBackend* backend) { g_backend = backend; }

int MBErrorO(const char* c, const char* t) { return ShowBox(BoxKind::Error, BoxButtons::Ok, c, t, 1); }
int MBWarningO(const char* c, const char* t) { return ShowBox(BoxKind::Warning, BoxButtons::Ok, c, t, 1); }
int MBInformationO(const char* c, const char* t) { return ShowBox(BoxKind::Information, BoxButtons::Ok, c, t, 1); }
int MBWarningOC(const char* c, const char* t, int d) {
  return ShowBox(BoxKind::Warning, BoxButtons::OkCancel, c, t, d);
}
int MBInformationOC(const char* c, const char* t, int d) {
  return ShowBox(BoxKind::Information, BoxButtons::OkCancel, c, t, d);
}
int MBInformationYN(const char* c, const char* t, int d) {
  return ShowBox(BoxKind::Information, BoxButtons::YesNo, c, t, d);
}
int MBErrorYN(const char* c, const char* t, int d) { return ShowBox(BoxKind::Error, BoxButtons::YesNo, c, t, d); }
int MBQuestionYN(const char* c, const char* t, int d) { return ShowBox(BoxKind::Question, BoxButtons::YesNo, c, t, d); }

void FailMsg(const char* text, int kind, int value) { CurrentMessageBackend().Fail(text ? text : "", kind, value); }

void OutputMsg(const char* text, int kind) {
  if (kind == 1)
    MBErrorO("Vamo3D", text ? text : "");
  else
    CurrentMessageBackend().MessageBar(text ? text : "");
}

void MBarAddText(const char* fmt, ...) {
  va_list ap;
  va_start(ap, fmt);
  va_list copy;
  va_copy(copy, ap);
  // The first pass only measures the text. It uses up the copied argument list, leaving `ap`
  // intact for the second pass.
  int n = std::vsnprintf(nullptr, 0, fmt, copy);
  va_end(copy);
  std::string line;
  if (n > 0) {
    // One extra byte for the terminator vsnprintf writes; the second resize removes it from the
    // string again.
    line.resize(static_cast<size_t>(n) + 1);
    std::vsnprintf(line.data(), line.size(), fmt, ap);
    line.resize(static_cast<size_t>(n));
  }
  va_end(ap);
  CurrentMessageBackend().MessageBar(line.c_str());
}

void MBarShow(int show) {
  if (g_barWindow) {
    (void)SendWindowMessage(g_barWindow, g_messageBarMessage, 1, show);  // answers 0
    return;
  }
  CurrentMessageBackend().MessageBarShow(show);
}

void MBarSetTime(int start) {
  // Both kinds of call restart the clock, so successive calls with 0 time successive phases: calls
  // at 1000, 1500 and 1800 ms, the first with 1, add "0.500 s" and "0.300 s".
  uint64_t now = GetTickMs();
  if (!start) MBarAddText("%.3f s", static_cast<double>(now - g_timerStart) / 1000.0);
  g_timerStart = now;
}

void SBarSetText(const char* text) { CurrentMessageBackend().StatusText(text ? text : ""); }
void SetBarWindow(Window* window, uint32_t messageBarMessage, uint32_t statusBarMessage) {
  g_barWindow = window;
  g_messageBarMessage = messageBarMessage;
  g_statusBarMessage = statusBarMessage;
}

Window* BarWindow() { return g_barWindow; }

void SetStatusCommandNamer(CommandNamer namer) { g_commandNamer = namer; }

void SBarSetCmdID(int id) {
  if (!g_barWindow) {
    CurrentMessageBackend().StatusCommandId(id);
    return;
  }
  // Held in a local so that the pointer passed on stays valid throughout the send. Id 0 never
  // reaches the namer.
  const std::string name = id != 0 && g_commandNamer ? g_commandNamer(id) : std::string();
  ShowPaneText(StatusPane::kCommand, name.c_str());
}
void SBarSetCmd(const char* name) { ShowPaneText(StatusPane::kCommand, name ? name : ""); }
void SBarSetArg(const char* text) { ShowPaneText(StatusPane::kArgument, text ? text : ""); }

std::string StatusPaneNumber(double value) {
  // A value no pane can show (not a number, past any drawing) shows as
  // nothing rather than as a row of digits.
  if (!(value > -1e12 && value < 1e12)) return std::string();
  // Ample room: within the limits above the longest text has a sign, 13 digits, the point and
  // three decimals.
  char text[48];
  std::snprintf(text, sizeof text, "%.3f", value);
  return text;
}

void SBarSetXY(double x, double y) {
  ShowPaneText(StatusPane::kX, StatusPaneNumber(x).c_str());
  ShowPaneText(StatusPane::kY, StatusPaneNumber(y).c_str());
  // Blanks Z, so that a value from an earlier SBarSetXYZ does not stay beside a 2D position.
  ShowPaneText(StatusPane::kZ, "");
}

void SBarSetXYZ(double x, double y, double z) {
  ShowPaneText(StatusPane::kX, StatusPaneNumber(x).c_str());
  ShowPaneText(StatusPane::kY, StatusPaneNumber(y).c_str());
  ShowPaneText(StatusPane::kZ, StatusPaneNumber(z).c_str());
}

void SBarClearXYZ() {
  for (StatusPane pane : {StatusPane::kX, StatusPane::kY, StatusPane::kZ}) ShowPaneText(pane, "");
}

void SBarSetMBar(int value) {
  if (value != 0 && value != 1) return;
  if (g_barWindow) {
    (void)SendWindowMessage(g_barWindow, g_messageBarMessage, 4, value);  // answers 0
    return;
  }
  CurrentMessageBackend().MessageBarLogMode(value);
}

bool SBarProgressRunning() { return g_progress.running; }

void SBarStartProgress(int start, int total, int) {
  // Ends the old progress before the record is overwritten, so each start the back end sees
  // follows a completed end.
  if (g_progress.running) CurrentMessageBackend().ProgressEnd();
  // The position begins at `start`, so the first SBarOffsetPosProgress advances from there and not
  // from 0.
  g_progress = {true, start, total, start};
  CurrentMessageBackend().ProgressStart(start, total);
}

int SBarOffsetPosProgress(int n) { return Report(g_progress.position + n); }
int SBarSetPosProgress(int position) { return Report(position); }

void SBarEndProgress() {
  // Makes a repeated end harmless: the back end hears of it once only.
  if (!g_progress.running) return;
  g_progress.running = false;
  CurrentMessageBackend().ProgressEnd();
}

void ResetMessageState() {
  // Must come before g_backend is cleared, so that the end reaches the back end in use; otherwise
  // the console would receive it instead.
  SBarEndProgress();
  g_progress = {};
  g_backend = nullptr;
  g_timerStart = 0;
  g_barWindow = nullptr;
  g_commandNamer = nullptr;
}
