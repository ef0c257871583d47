#pragma once
// The message back end of the tests: records every box, failure, bar line
// and progress call, answers boxes from a script and can press ESC at a
// chosen progress step.
#include <deque>
#include <string>
#include <vector>

#include "platform/messages.h"

class RecordingMessages : public MessageBackend {
 public:
  struct Event {
    enum Type { Box, Fail, MessageBar, StatusText, ProgressStart, ProgressStep, ProgressEnd };
    Event(Type t = Box) : type(t) {}
    Type type;
    BoxKind kind = BoxKind::Error;
    BoxButtons buttons = BoxButtons::Ok;
    std::string caption;  // as given (CP932)
    std::string text;     // as given (CP932)
    int value = 0;        // fail kind, default button, progress position
    int total = 0;
  };

  // Installs itself as the back end; the destructor puts the console back.
  RecordingMessages();
  ~RecordingMessages() override;
  RecordingMessages(const RecordingMessages&) = delete;
  RecordingMessages& operator=(const RecordingMessages&) = delete;

  // The next boxes answer these, in order; without a script a box answers
  // its default button (OK for OK-only boxes).
  void ScriptAnswers(std::initializer_list<int> answers);
  // The n-th progress call (1-based, counted from the next start) answers
  // ESC, and every later one too until the progress ends.
  void EscAtProgressStep(int n);

  const std::vector<Event>& Events() const { return events_; }
  std::vector<Event> Boxes() const;
  // Texts in UTF-8, for readable test expectations.
  std::vector<std::string> BoxTextsUtf8() const;
  std::vector<std::string> MessageBarUtf8() const;
  std::vector<std::string> FailTextsUtf8() const;
  int ProgressSteps() const { return stepsSinceStart_; }
  void Clear() { events_.clear(); }

  int Box(BoxKind kind, BoxButtons buttons, const char* caption, const char* text, int defaultButton) override;
  void Fail(const char* text, int kind, int value) override;
  void MessageBar(const char* line) override;
  void StatusText(const char* text) override;
  void ProgressStart(int start, int total) override;
  bool ProgressPosition(int position, int total) override;
  void ProgressEnd() override;
  void StatusPaneText(StatusPane pane, const char* text) override;
  void StatusCommandId(int id) override { commandId_ = id; }
  void MessageBarLogMode(int on) override { logModes_.push_back(on); }

  // What the status bar's panes show now (CP932), the command id shown
  // last and every log-mode switch, oldest first.
  const std::string& PaneText(StatusPane pane) const { return panes_[static_cast<int>(pane)]; }
  int CommandId() const { return commandId_; }
  const std::vector<int>& LogModes() const { return logModes_; }

 private:
  std::string panes_[5];
  int commandId_ = 0;
  std::vector<int> logModes_;
  std::vector<Event> events_;
  std::deque<int> answers_;
  int escAt_ = 0;
  int stepsSinceStart_ = 0;
};
