/*
 * Stands in for the user interface in tests: constructing a RecordingMessages makes it the current
 * back end, and calls then arrive through the MessageBackend overrides. Most of them append an
 * Event to one list, in call order, which the query methods filter by type. Box takes its answers
 * from a queue filled beforehand, and the progress calls count steps to decide when to report ESC.
 */
#include "platform/recording_messages.h"

#include "platform/text.h"

RecordingMessages::RecordingMessages() { SetMessageBackend(this); }

RecordingMessages::~RecordingMessages() {
  // Another back end may have been installed since; it must stay in place when this object goes
  // away.
  if (&CurrentMessageBackend() == this) SetMessageBackend(nullptr);
}

void RecordingMessages::ScriptAnswers(std::initializer_list<int> answers) {
  // Answers are appended, so scripting {1} and then {2} answers the next two boxes with 1 and 2.
  answers_.insert(answers_.end(), answers.begin(), answers.end());
}

void RecordingMessages::EscAtProgressStep(int n) { escAt_ = n; }

std::vector<RecordingMessages::Event> RecordingMessages::Boxes() const {
  std::vector<Event> out;
  for (const auto& e : events_)
    if (e.type == Event::Box) out.push_back(e);
  return out;
}

namespace {
std::vector<std::string> TextsUtf8(const std::vector<RecordingMessages::Event>& events,
                                   RecordingMessages::Event::Type type) {
  std::vector<std::string> out;
  for (const auto& e : events)
    if (e.type == type) out.push_back(SjisToUtf8(e.text));
  return out;
}
}  // namespace

std::vector<std::string> RecordingMessages::BoxTextsUtf8() const { return TextsUtf8(events_, Event::Box); }
std::vector<std::string> RecordingMessages::MessageBarUtf8() const { return TextsUtf8(events_, Event::MessageBar); }
std::vector<std::string> RecordingMessages::FailTextsUtf8() const { return TextsUtf8(events_, Event::Fail); }

int RecordingMessages::Box(BoxKind kind, BoxButtons buttons, const char* caption, const char* text, int defaultButton) {
  Event e(Event::Box);
  e.kind = kind;
  e.buttons = buttons;
  e.caption = caption;
  e.text = text;
  e.value = defaultButton;
  events_.push_back(e);
  // A scripted answer is used up and returned as it is, without checking that the box has such a
  // button.
  if (!answers_.empty()) {
    int a = answers_.front();
    answers_.pop_front();
    return a;
  }
  switch (buttons) {
    case BoxButtons::Ok:
      return kIdOk;
    case BoxButtons::OkCancel:
      // Buttons count from 1, so 2 is the second button; other values count as the first.
      return defaultButton == 2 ? kIdCancel : kIdOk;
    case BoxButtons::YesNo:
      return defaultButton == 2 ? kIdNo : kIdYes;
  }
  return kIdOk;
}

void RecordingMessages::Fail(const char* text, int kind, int value) {
  Event e(Event::Fail);
  e.text = text;
  // The event has no fields of its own for a failure: `kind` goes into value and `value` into
  // total.
  e.value = kind;
  e.total = value;
  events_.push_back(e);
}

void RecordingMessages::MessageBar(const char* line) {
  Event e(Event::MessageBar);
  e.text = line;
  events_.push_back(e);
}

void RecordingMessages::StatusText(const char* text) {
  Event e(Event::StatusText);
  e.text = text;
  events_.push_back(e);
}

void RecordingMessages::ProgressStart(int start, int total) {
  Event e(Event::ProgressStart);
  e.value = start;
  e.total = total;
  events_.push_back(e);
  // Restarting here and not in ProgressEnd keeps ProgressSteps() readable after a run has ended.
  stepsSinceStart_ = 0;
}

bool RecordingMessages::ProgressPosition(int position, int total) {
  Event e(Event::ProgressStep);
  e.value = position;
  e.total = total;
  events_.push_back(e);
  ++stepsSinceStart_;
  // With escAt_ 3, calls 1 and 2 return false and calls from the third on return true; 0 or less
  // turns ESC off. escAt_ outlives a run, so the next one is interrupted at the same step.
  return escAt_ > 0 && stepsSinceStart_ >= escAt_;
}

void RecordingMessages::ProgressEnd() { events_.emplace_back(Event::ProgressEnd); }

void RecordingMessages::StatusPaneText(StatusPane pane, const char* text) {
  panes_[static_cast<int>(pane)] = text ? text : "";
}
