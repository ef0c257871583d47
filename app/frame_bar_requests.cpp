/*
 * Turns the numeric requests sent to the frame's bars into calls on the bar interfaces, and works
 * out the texts and choices that go with them. A request arrives as a number and a 64-bit value,
 * and the number decides whether the value is read as a pointer, a flag or a plain integer. The
 * message-bar requests pass through a class that keeps the log mode and the collected text between
 * calls. The other functions keep nothing themselves and work on what their arguments give them.
 */
#include "app/frame_bar_requests.h"

#include <cctype>

#include "platform/accel_key_table.h"
#include "platform/cmd_ctrl.h"
#include "platform/messages.h"
#include "platform/text.h"

namespace {

enum FrameBarRequest : uint64_t {
  kFrameBarRequestAdd = 0,
  kFrameBarRequestShow = 1,
  kFrameBarRequestTime = 2,
  kFrameBarRequestClear = 3,
  kFrameBarRequestLogMode = 4,
  kFrameBarRequestShowAgain = 5,
};

// A null pointer becomes an empty text, because building a std::string from null is undefined.
const char* FrameBarRequestText(int64_t lParam) {
  const char* text = reinterpret_cast<const char*>(lParam);
  return text ? text : "";
}

// FilterFrameCommand keeps these two ids out of the history even if their rows carry the history
// flag.
constexpr int kFrameBarFirstRowCommand = 32767;
constexpr int kFrameBarExitCommand = 57665;

}  // namespace

int64_t FrameMessageBarRequests::Handle(uint64_t wParam, int64_t lParam) {
  switch (wParam) {
    case kFrameBarRequestAdd:
      AddMessage(FrameBarRequestText(lParam));
      break;
    case kFrameBarRequestShow:
      m_bar.Show(lParam != 0);
      break;
    case kFrameBarRequestTime:
      m_bar.SetTime(lParam);
      break;
    case kFrameBarRequestClear:
      m_bar.ClearMessages();
      break;
    case kFrameBarRequestLogMode:
      SetLogMode(static_cast<int>(lParam));
      break;
    case kFrameBarRequestShowAgain:
      // Passing the bar its own current state repeats the show or hide without changing whether it
      // is visible.
      m_bar.Show(m_bar.IsShown());
      break;
    default:
      break;
  }
  return 0;
}

void FrameMessageBarRequests::AddMessage(const std::string& text) {
  // The log gets "ab" as "ab\n" and "ab\n" unchanged. An empty text adds nothing to the log, yet
  // the bar below still receives it.
  if (m_logMode) {
    m_logText += text;
    // The log window shows one message a line, as the bar does.
    if (!text.empty() && text.back() != '\n') m_logText += '\n';
  }
  m_bar.AddMessage(text);
}

// The open log window is closed on either change, so an old text never stays beside a new
// collection. Switching off keeps m_logText, so a second call with 0 opens the same text again;
// the next switch on clears it.
void FrameMessageBarRequests::SetLogMode(int on) {
  m_logMode = on;
  m_bar.CloseLogWindow();
  if (m_logMode) {
    m_logText.clear();
  } else if (!m_logText.empty()) {
    m_bar.OpenLogWindow(m_logText);
  }
}

int64_t HandleStatusBarRequest(FrameStatusBar& bar, uint64_t wParam, int64_t lParam) {
  // The cast is made for every request, but the pointer is read for 0 to 5 alone; elsewhere lParam
  // may be a plain number and must not be followed.
  const char* text = reinterpret_cast<const char*>(lParam);
  switch (wParam) {
    case 0:
      bar.SetMessage(text ? text : "");
      return 0;
    case 1:
      bar.SetCommand(text ? text : "");
      return 0;
    case 2:
      bar.SetArgument(text ? text : "");
      return 0;
    case 3:
    case 4:
    case 5:
      // Requests 3, 4 and 5 become axes 0, 1 and 2, so request 4 sets Y.
      bar.SetCoordinate(static_cast<int>(wParam - 3), text ? text : "");
      return 0;
    case 6:
      // The animation value is dropped while the message bar is shown.
      if (!bar.MessageBarShown()) bar.SetMessageBarAnimation(lParam);
      return 0;
    case 7: {
      // The caller must supply three consecutive ints: lower, upper and step. Null starts no
      // progress and answers 0.
      const int* values = reinterpret_cast<const int*>(lParam);
      if (!values) return 0;
      return bar.StartProgress(values[0], values[1], values[2]);
    }
    case 8:
      return bar.EndProgress();
    case 9:
      return bar.SetPosProgress(static_cast<int>(lParam));
    case 10:
      return bar.OffsetPosProgress(static_cast<int>(lParam));
    case 11:
      return bar.ProgressShown() ? 1 : 0;
    default:
      return 0;
  }
}

int PlatformStartProgress(int lower, int upper, int step) {
  SBarStartProgress(lower, upper, step);
  return 1;
}

int PlatformEndProgress() {
  SBarEndProgress();
  return 1;
}

int64_t HandleTipRequest(FrameToolTips& tips, const MainFrameIdleQueue& hover, bool tip2Enabled,
                         const FrameTipRequest& request) {
  int x = request.x;
  int y = request.y;
  // Both coordinates must be negative to mean the cursor: (-1, -1) is replaced, while (-5, 300) is
  // kept as a screen point.
  if (x < 0 && y < 0) {
    x = hover.LastCursorPosition().x;
    y = hover.LastCursorPosition().y;
  }
  switch (request.kind) {
    case 1:
      // The condition covers hiding too: a null text for tip 1 does not reach the tip while the
      // hover information is off.
      if (hover.HoverShown()) tips.SetTip(1, request.text, x, y, request.flags, request.window);
      break;
    case 2:
      if (tip2Enabled) tips.SetTip(2, request.text, x, y, request.flags, request.window);
      break;
    case 3:
      tips.SetTip(3, request.text, x, y, request.flags, request.window);
      break;
    default:
      break;
  }
  return 0;
}

std::string CommandTipText(const CmdCtrl& commands, const AccelKeyTable& defaultKeys, const AccelKeyTable& userKeys,
                           int id, const std::string& explanation) {
  std::string text;
  if (!commands.GetCmdName(id, &text)) return std::string();
  // '*' is ASCII below 0x40, which no CP932 trail byte is.
  const std::string shown = explanation.substr(0, explanation.find('*'));
  std::string keys;
  for (const AccelKeyTable* table : {&defaultKeys, &userKeys}) {
    for (const AccelKey& key : table->FindByCmd(id)) {
      const std::string name = AccelKeyName(key.modifiers, key.key);
      // A key without a name is skipped before the separator is added, so no empty entry shows
      // between commas.
      if (name.empty()) continue;
      if (!keys.empty()) keys += " , ";
      keys += name;
    }
  }
  if (!keys.empty()) text += std::string(Jp("　( ")) + keys + " )";
  if (!shown.empty()) text += "\n" + shown;
  return text;
}

// Gives one table's answer, unlike CommandTipText, which lists the keys of both.
std::string MenuKeyName(const AccelKeyTable& defaultKeys, const AccelKeyTable& userKeys, int id) {
  std::string name = defaultKeys.GetAccelKeyName(id);
  if (name.empty()) name = userKeys.GetAccelKeyName(id);
  return name;
}

MenuCharAnswer MenuCharMatch(const std::vector<std::string>& texts, int highlighted, char pressed) {
  MenuCharAnswer answer;
  const int count = static_cast<int>(texts.size());
  if (count == 0) return answer;
  // The cast to unsigned char is needed because toupper is undefined for negative values, which
  // CP932 bytes can be in a signed char.
  const char key[3] = {'&', static_cast<char>(std::toupper(static_cast<unsigned char>(pressed))), 0};
  int first = -1;
  int found = 0;
  // The start may equal count when the last item is highlighted; the remainder in the loop brings
  // it back to 0. With "&Copy", "&Open", "&Close", item 0 highlighted and 'c' pressed, the order
  // is 1, 2, 0: two match and item 2 is selected. Pressing again from 2 selects 0.
  const int start = highlighted >= 0 && highlighted < count ? highlighted + 1 : 0;
  // The search goes the whole round even after a match, since only the full count tells execute
  // from select.
  for (int n = 0; n < count; ++n) {
    const int item = (start + n) % count;
    // "&" and an ASCII letter: no CP932 trail byte is '&' (0x26), so the
    // pair cannot start inside a double-byte character.
    if (texts[item].find(key) == std::string::npos) continue;
    if (first < 0) first = item;
    ++found;
  }
  if (found == 0) return answer;
  answer.item = first;
  answer.action = found == 1 ? MenuCharAction::kExecute : MenuCharAction::kSelect;
  return answer;
}

std::string NumPadKey(const std::string& text, char key) {
  if (key >= '0' && key <= '9') return text + key;
  switch (key) {
    case '.':
      return text.find('.') == std::string::npos ? text + '.' : text;
    case '-':
      // The sign is a switch: "12" becomes "-12" and then "12" again. An empty text becomes "-",
      // so the sign may be typed first.
      return !text.empty() && text[0] == '-' ? text.substr(1) : "-" + text;
    case 'B':
      return text.empty() ? text : text.substr(0, text.size() - 1);
    case 'C':
      return std::string();
    default:
      return text;
  }
}

void FilterFrameCommand(CmdCtrl& commands, int id) {
  if (id == kFrameBarFirstRowCommand || id == kFrameBarExitCommand) return;
  // An id without a row in the table gives null here and is not recorded.
  const CmdUnit* row = commands.Find(id);
  if (row && (row->flags & kCmdFlagHistory)) commands.AddHistory(id);
}
