/*
 * Drives the check dialog and the page it shows, from the start switch to the finished verdict.
 * OnInitDialog picks the mode and builds the page, and OnDocumentComplete then fills in texts and
 * images and sizes the window. Page events and menu commands both lead to CheckAndShow, which
 * calls RunCheck and fits the window again. The texts live twice, in m_strAnswer and m_strLog and
 * in the page elements, and UpdateData copies them in either direction. m_bChecked decides whether
 * the button starts a check or closes the dialog.
 */
#include "checktool/vidscout_dlg.h"

#include <cstdlib>
#include <new>

#include "checktool/check_text.h"
#include "checktool/display_probe.h"
#include "platform/messages.h"
#include "platform/text.h"

namespace {

// The caption of the dialog template; "xxxx MODUN" names the product.
constexpr const char* kCaptionTemplate = "Vidscout Ver.1.2.0 for xxxx MODUN";
constexpr const char* kBoxCaption = "Vidscout";
constexpr const char* kBodyId = "CVidscoutDlg";
constexpr int kBodyNotFound = -1;
constexpr int kPageWidth = 500;

// A missing attribute and a text without a leading number both count as 0.
int AttributeInt(const PageElement& e, const char* name) {
  auto it = e.attributes.find(name);
  return it == e.attributes.end() ? 0 : std::atoi(it->second.c_str());
}

// An entry of the page's event table.
struct PageEventEntry {
  const char* elementId;
  PageEvent event;
  void (CVidscoutDlg::*handler)(PageElement&);
};

}  // namespace

CVidscoutDlg::CVidscoutDlg(DisplayProbe& probe, Clipboard& clipboard) : m_pProbe(&probe), clipboard_(&clipboard) {}

// Returns false when no known switch is given. The dialog is then already ended with m_nMode at 0,
// which State reports as Refused.
bool CVidscoutDlg::OnInitDialog(const std::vector<std::string>& args) {
  m_nMode = 0;
  m_strProductName.clear();
  // The switch is compared whole: case matters and nothing may follow.
  if (!args.empty()) {
    if (args[0] == "/VM") {
      m_nMode = 1;
      m_strProductName = "Vamo MODUN";
    } else if (args[0] == "/NR") {
      m_nMode = 2;
      m_strProductName = "NARO";
    }
  }
  if (m_nMode == 0) {
    MBErrorO(kBoxCaption, Jp("Vidscoutを起動する必要があります。"));
    EndDialog(kIdOk);
    return false;
  }

  caption_ = kCaptionTemplate;
  // For "/NR" the caption becomes "Vidscout Ver.1.2.0 for NARO".
  SjisReplaceAll(caption_, "xxxx MODUN", m_strProductName);

  m_bWindowFitted = false;
  m_bChecked = false;
  m_bPageLoaded = false;
  // ReadDisplayDevices only adds bits, so the flags must start from zero here.
  m_nDeviceFlags = 0;

  // Collapsed until the page has loaded and given the window its size; the
  // page loads afresh (OnDocumentComplete follows).
  MoveWindow(0, 0, 0, 0);
  window_.shown = false;
  page_ = MakeVidscoutPage();
  return true;
}

void CVidscoutDlg::OnDocumentComplete() {
  UpdateData(false);
  UpdateData(true);
  m_strAnswer = Jp("判定開始ボタンでチェックを開始します");
  m_strLog =
      Jp("このチェックツールはMODUNの3D描画を事前にチェックするためのものです。"
         "MODUNが使用する Microsoft DirectX が、お使いのPCで動作するか否かを判定します。\n\n");
  m_strLog += Jp("このチェックツールは機械的な動作判定を行いますが、MODUNの3D描画を保障するものではありません。\n");
  if (m_nMode != 1) SjisReplaceAll(m_strLog, "MODUN", m_strProductName);
  // Until this call the new texts exist in the members alone; an UpdateData(true) before it would
  // replace them with the page's old ones.
  UpdateData(false);

  PageElement* log = page_.Find("Text_DispLog");
  PageElement* answer = page_.Find("Text_Anser");
  PageElement* label = page_.Find("Table_Text");
  // Returning here, or at one of the element checks below, leaves m_bPageLoaded false, so State
  // keeps saying Loading.
  if (!log || !answer || !label) return;
  log->fontSize = 11;
  log->fontFamily = Jp("ＭＳ ゴシック");
  answer->fontSize = 12;
  answer->fontFamily = Jp("ＭＳ Ｐゴシック");
  label->fontSize = 12;
  label->fontFamily = Jp("ＭＳ ゴシック");

  if (!page_.Find("Btn_Vidscout")) return;
  SetImage("Btn_Vidscout", "CH1");
  if (!page_.Find("Btn_Clip")) return;
  SetImage("Btn_Clip", "CP1");
  if (!page_.Find("Img_Anser")) return;
  SetImage("Img_Anser", "DEF");

  // A failed fit is tolerated on the first load only.
  if (FitWindowToPage() != 0 && m_bPageLoaded) {
    MBErrorO(kBoxCaption, Jp("サイズの更新に失敗しました。"));
    EndDialog(kIdOk);
    return;
  }
  // Set after the fit has been judged, so that the first load still sees it false.
  m_bPageLoaded = true;

  // Read after the fit, which gives the client area its final width.
  const int clientWidth = window_.ClientWidth();
  if (PageElement* header = page_.Find("Img_Header")) {
    if (m_nMode == 2) header->attributes["src"] = ImageSource("HEADER_U");
    header->attributes["width"] = std::to_string(clientWidth);
    if (PageElement* footer = page_.Find("Img_Footer")) footer->attributes["width"] = std::to_string(clientWidth);
  }
}

int CVidscoutDlg::FitWindowToPage() {
  PageElement* body = page_.Find(kBodyId);
  if (!body) return kBodyNotFound;
  // The first fit imposes the fixed width by writing it into the page; later fits use whatever the
  // attribute holds.
  if (!m_bWindowFitted) body->attributes["scrollWidth"] = std::to_string(kPageWidth);
  const int w = AttributeInt(*body, "scrollWidth");
  const int h = VidscoutPageHeight(page_) - 3;

  int left = window_.left;
  int top = window_.top;
  // Position is halved once, with fractions cut off: 101 becomes 50. Without the flag the window
  // would creep towards the top left corner at every fit, such as the one after a check.
  if (!m_bWindowFitted) {
    left = static_cast<int>(left * 0.5);
    top = static_cast<int>(top * 0.5);
    m_bWindowFitted = true;
  }
  // Two moves: the first tells how much the frame takes, the second gives
  // the client area the page's size.
  MoveWindow(left, top, w, h);
  const int cw = window_.ClientWidth();
  const int ch = window_.ClientHeight();
  // Adds the frame to the wanted size. With w = 500 and a client width of 484 the frame takes 16,
  // and 2 * 500 - 484 = 516 leaves 500 for the page.
  MoveWindow(left, top, 2 * w - cw, 2 * h - ch);

  window_.onTop = true;
  window_.shown = true;
  ++window_.showCount;
  return 0;
}

// Returns true when a handler ran. An ended dialog, an unknown element or a pair without a table
// entry gives false and changes nothing.
bool CVidscoutDlg::DispatchPageEvent(const char* elementId, PageEvent event) {
  // The page's event table, in the order the page declares it.
  static const PageEventEntry kEvents[] = {
      {"Btn_Vidscout", PageEvent::MouseOver, &CVidscoutDlg::OnCheckMouseOver},
      {"Btn_Vidscout", PageEvent::Click, &CVidscoutDlg::OnClickCheck},
      {"Btn_Vidscout", PageEvent::MouseOut, &CVidscoutDlg::OnCheckMouseOut},
      {"Btn_Clip", PageEvent::MouseOver, &CVidscoutDlg::OnClipMouseOver},
      {"Btn_Clip", PageEvent::Click, &CVidscoutDlg::OnClickClip},
      {"Btn_Clip", PageEvent::MouseOut, &CVidscoutDlg::OnClipMouseOut},
  };
  if (ended_) return false;
  PageElement* element = page_.Find(elementId);
  if (!element) return false;
  for (const auto& entry : kEvents) {
    if (entry.event == event && element->id == entry.elementId) {
      (this->*entry.handler)(*element);
      return true;
    }
  }
  return false;
}

void CVidscoutDlg::OnCheckMouseOver(PageElement& element) {
  // Once a check has run, CheckAndShow has put CH3 on the button, and hovering must not replace
  // it.
  if (!m_bChecked) element.attributes["src"] = ImageSource("CH2");
}

void CVidscoutDlg::OnCheckMouseOut(PageElement& element) {
  if (!m_bChecked) element.attributes["src"] = ImageSource("CH1");
}

void CVidscoutDlg::OnClickCheck(PageElement& element) {
  // After a check the button is the "end" button.
  if (m_bChecked) {
    EndDialog(kIdOk);
    return;
  }
  CheckAndShow(element);
}

void CVidscoutDlg::CheckAndShow(PageElement& button) {
  const bool notUsable = RunCheck();
  // Set whatever the verdict, even if the probe failed. A second check is thereby ruled out: the
  // next click ends the dialog and the menu entry is disabled.
  m_bChecked = true;
  button.attributes["src"] = ImageSource("CH3");
  SetImage("Img_Anser", notUsable ? "NG" : "OK");
  // The new texts change the page's height.
  FitWindowToPage();
}

void CVidscoutDlg::OnClipMouseOver(PageElement& element) { element.attributes["src"] = ImageSource("CP2"); }

void CVidscoutDlg::OnClickClip(PageElement& element) {
  CopyLogToClipboard();
  element.attributes["src"] = ImageSource("CP1");
}

void CVidscoutDlg::OnClipMouseOut(PageElement& element) { element.attributes["src"] = ImageSource("CP1"); }

std::vector<MenuItem> CVidscoutDlg::ShowContextMenu() const {
  return {
      {kCmdStartCheck, Jp("チェックの開始(&S)"), !m_bChecked},
      {kCmdCopyToClipboard, Jp("クリップボードへのコピー(&C)"), true},
      {kCmdExit, Jp("終了(&E)"), true},
  };
}

bool CVidscoutDlg::OnCommand(int id) {
  if (ended_) return false;
  // Looks the command up in a freshly built menu, so the enabled state shown to the user also
  // decides whether the command runs.
  for (const MenuItem& item : ShowContextMenu()) {
    if (item.id != id) continue;
    if (!item.enabled) return false;
    switch (id) {
      case kCmdStartCheck:
        OnStartCheck();
        break;
      case kCmdCopyToClipboard:
        CopyLogToClipboard();
        break;
      case kCmdExit:
        EndDialog(0);
        break;
    }
    return true;
  }
  return false;
}

// The check does not depend on the button. If the page lacks it, the check still runs and the
// window is fitted, but the button and verdict images are left alone.
void CVidscoutDlg::OnStartCheck() {
  if (PageElement* button = page_.Find("Btn_Vidscout")) {
    CheckAndShow(*button);
    return;
  }
  RunCheck();
  m_bChecked = true;
  FitWindowToPage();
}

void CVidscoutDlg::CopyLogToClipboard() {
  // Takes over the log as it stands on the page, so the copy matches what is displayed.
  UpdateData(true);
  // The copy is sized to the log, however long it is.
  std::string text;
  try {
    text = m_strLog;
  } catch (const std::bad_alloc&) {
    MBInformationO(kBoxCaption, Jp("クリップボードへのコピーに失敗しました。"));
    return;
  }
  clipboard_->SetText(text);
}

// True copies from the page to the members, false the other way. If an element is missing, its
// member keeps its value.
void CVidscoutDlg::UpdateData(bool saveAndValidate) {
  PageElement* answer = page_.Find("Text_Anser");
  PageElement* log = page_.Find("Text_DispLog");
  if (saveAndValidate) {
    if (answer) m_strAnswer = answer->innerText;
    if (log) m_strLog = log->innerText;
  } else {
    if (answer) answer->innerText = m_strAnswer;
    if (log) log->innerText = m_strLog;
  }
}

DialogState CVidscoutDlg::State() const {
  // Tested first because an ended dialog may also be loaded or checked. Mode 0 tells a refused
  // start from a normal close.
  if (ended_) return m_nMode == 0 ? DialogState::Refused : DialogState::Closed;
  if (!m_bPageLoaded) return DialogState::Loading;
  return m_bChecked ? DialogState::Done : DialogState::Ready;
}

void CVidscoutDlg::SetImage(const char* elementId, const char* imageName) {
  if (PageElement* e = page_.Find(elementId)) e->attributes["src"] = ImageSource(imageName);
}

// Records the end and its result but stops nothing, so callers with further steps have to return
// themselves.
void CVidscoutDlg::EndDialog(int result) {
  ended_ = true;
  endResult_ = result;
}

void CVidscoutDlg::MoveWindow(int left, int top, int width, int height) {
  window_.left = left;
  window_.top = top;
  window_.width = width;
  window_.height = height;
}
