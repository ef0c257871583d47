/*
 * Answers a close request from the state of the drawings, and opens help through a host the caller
 * passes in. A refused close and a failed help start show their own message here, so callers only
 * act on the result.
 */
#include "app/main_frame_close.h"

#include "app/document_list.h"
#include "platform/messages.h"
#include "platform/paths.h"
#include "platform/settings.h"
#include "platform/text.h"

MainFrameCloseAnswer CheckMainFrameClose(MainFrameCloseHost& host) {
  if (!AnyDocumentDrawing()) return MainFrameCloseAnswer::kClose;
  // Only this branch posts another close; after a refusal the user has to ask again.
  if (StopAllDrawing()) {
    host.RepostClose();
    return MainFrameCloseAnswer::kRetried;
  }
  // The same texts in both languages.
  MBErrorO(Jp("終了"), Jp("処理中のウィンドウがあります。\n終了できません。"));
  return MainFrameCloseAnswer::kRefused;
}

bool HelpHost::OpenHelpContents(const std::string&) { return false; }

std::string HelpFilePath() { return WithTrailingSeparator(RegCtrl::GetRegString(2)) + "help/index.html"; }

bool ShowHelpContents(HelpHost& host) {
  host.CancelModes();
  if (host.OpenHelpContents(HelpFilePath())) return true;
  // The text exists in Japanese only.
  MBWarningO(Jp("ヘルプ"), Jp("ヘルプが起動できません。"));
  return false;
}
