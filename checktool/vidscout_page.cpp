/*
 * Builds the two check pages as plain element lists and answers questions about them: which
 * element has an id, which image a src names, how tall the body must be. A page is returned by
 * value, so its holder can change it without touching another copy. Elements and images are tied
 * together by file name alone: an element carries a src, and FindPageImage looks that text up in a
 * constant table. Element texts are written here in UTF-8 and go through Jp before they are
 * stored, since the elements hold CP932.
 */
#include "checktool/vidscout_page.h"

#include <algorithm>
#include <cctype>

#include "platform/text.h"

namespace {

// Names stand without their ending, because FindPageImage strips ".gif" before it compares. The
// last column stays UTF-8 and does not go through Jp, unlike the element texts. The table is
// constant and lives as long as the program, so pointers into it stay valid.
const PageImage kImages[] = {
    {"CH1", 260, 50, "check button, normal", "[ 判定開始 ]"},
    {"CH2", 260, 50, "check button under the mouse", "[ 判定開始 ]"},
    {"CH3", 260, 50, "check button after a check", "[ 判定終了 ]"},
    {"CP1", 130, 15, "copy button, normal", "[ クリップボードへコピー ]"},
    {"CP2", 130, 15, "copy button under the mouse", "[ クリップボードへコピー ]"},
    {"DEF", 80, 80, "verdict before any check", "[－]"},
    {"OK", 80, 80, "verdict: the display can be used", "[○]"},
    {"NG", 80, 80, "verdict: the display cannot be used", "[×]"},
    {"HEADER", 500, 60, "header banner, started for Vamo MODUN", ""},
    {"HEADER_U", 500, 60, "header banner, started for NARO", ""},
    {"FOOTER", 500, 40, "footer banner", ""},
    {"SPACER", 1, 10, "transparent spacer", ""},
};

// The size test comes first so that one index serves both texts. The casts matter because toupper
// is undefined for a negative char.
bool SameLetters(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (std::toupper(static_cast<unsigned char>(a[i])) != std::toupper(static_cast<unsigned char>(b[i]))) return false;
  }
  return true;
}

PageElement Image(const char* id, const char* src, int width, int height) {
  PageElement e;
  e.id = id;
  e.tag = "img";
  e.attributes["src"] = src;
  e.attributes["width"] = std::to_string(width);
  e.attributes["height"] = std::to_string(height);
  return e;
}

PageElement TextElement(const char* id, const char* tag, const char* utf8Text) {
  PageElement e;
  e.id = id;
  e.tag = tag;
  e.innerText = Jp(utf8Text);
  return e;
}

}  // namespace

// The pointer leads into the vector, so adding or removing elements can invalidate it. If an id
// occurs twice, the first in document order is found.
PageElement* HtmlPage::Find(std::string_view id) {
  for (auto& e : elements)
    if (e.id == id) return &e;
  return nullptr;
}

const PageElement* HtmlPage::Find(std::string_view id) const {
  for (const auto& e : elements)
    if (e.id == id) return &e;
  return nullptr;
}

// Takes out the first match and leaves later ones. Elements behind it move up one place, so
// pointers from an earlier Find must be fetched again.
bool HtmlPage::Remove(std::string_view id) {
  auto it = std::find_if(elements.begin(), elements.end(), [&](const PageElement& e) { return e.id == id; });
  if (it == elements.end()) return false;
  elements.erase(it);
  return true;
}

const PageImage* FindPageImage(std::string_view fileName) {
  std::string_view name = fileName;
  // "ch1.gif" is cut to "ch1" and then matches CH1; a name without the ending is compared as it
  // is. A bare ".gif" is not longer than four characters, stays whole and matches nothing.
  if (name.size() > 4 && SameLetters(name.substr(name.size() - 4), ".gif")) name.remove_suffix(4);
  for (const auto& image : kImages)
    if (SameLetters(image.name, name)) return &image;
  return nullptr;
}

std::string ImageSource(const char* name) { return std::string(name) + ".gif"; }

HtmlPage MakeVidscoutPage() {
  HtmlPage page;
  page.title = "Vidscout";
  PageElement body;
  body.id = "CVidscoutDlg";
  body.tag = "body";
  body.attributes["bgColor"] = "#999999";
  body.attributes["scroll"] = "no";
  page.elements.push_back(body);

  page.elements.push_back(Image("Img_Header", "Header.gif", 500, 60));
  page.elements.push_back(Image("SP_001", "Spacer.gif", 1, 10));
  PageElement verdictRow;
  verdictRow.id = "Table_001";
  verdictRow.tag = "table";
  verdictRow.attributes["width"] = "500";
  verdictRow.attributes["height"] = "100";
  page.elements.push_back(verdictRow);
  page.elements.push_back(Image("Img_Anser", "def.gif", 80, 80));
  PageElement answer = TextElement("Text_Anser", "td", "判定開始ボタンでチェックを開始します");
  answer.attributes["width"] = "330";
  page.elements.push_back(answer);
  page.elements.push_back(Image("SP_002", "Spacer.gif", 1, 10));
  page.elements.push_back(Image("Btn_Vidscout", "ch1.gif", 260, 50));
  page.elements.push_back(Image("SP_003", "Spacer.gif", 1, 10));
  page.elements.push_back(TextElement("Table_Text", "div", "<詳細>"));
  PageElement log = TextElement("Text_DispLog", "textarea", "チェックツールを準備しています。");
  log.attributes["name"] = "Text_DispLogArea";
  log.attributes["rows"] = "9";
  log.attributes["cols"] = "65";
  log.attributes["wrap"] = "hard";
  log.attributes["readOnly"] = "true";
  page.elements.push_back(log);
  PageElement clip = Image("Btn_Clip", "cp1.gif", 130, 15);
  clip.attributes["align"] = "right";
  page.elements.push_back(clip);
  page.elements.push_back(Image("Img_Footer", "Footer.gif", 500, 40));
  return page;
}

HtmlPage MakeVidscoutReportPage() {
  HtmlPage page;
  page.title = "Vidscout";
  PageElement body;
  body.id = "CVidscoutReportDlg";
  body.tag = "body";
  body.attributes["bgColor"] = "#FFFFFF";
  body.attributes["scroll"] = "no";
  page.elements.push_back(body);
  PageElement image = Image("image", "NG.gif", 40, 40);
  image.attributes["align"] = "right";
  page.elements.push_back(image);
  // This paragraph has no id, so code that wants it must go by its tag or its place in the list.
  PageElement text = TextElement("", "p", "このプログラムの実行に必要な EGL のライブラリが見つかりませんでした。");
  text.attributes["class"] = "maintext";
  text.fontFamily = Jp("ＭＳ Ｐゴシック");
  text.fontSize = 10;
  page.elements.push_back(text);
  return page;
}

// A page without the verdict element counts zero lines and gets the plain table height.
int VidscoutPageHeight(const HtmlPage& page) {
  constexpr int kTableHeight = 450;
  constexpr int kCellLines = 6;  // lines that the 100-pixel verdict cell holds
  constexpr int kLineHeight = 16;
  int lines = 0;
  if (const PageElement* answer = page.Find("Text_Anser")) {
    const std::string& t = answer->innerText;
    lines = static_cast<int>(std::count(t.begin(), t.end(), '\n'));
    // A last line without a newline counts too: "a\nb" and "a\nb\n" both give 2. Counting bytes
    // works in CP932, as no second byte of a character has the value of a newline.
    if (!t.empty() && t.back() != '\n') ++lines;
  }
  // Eight lines give 450 + 16 * 2 = 482; six or fewer leave 450, because max stops the difference
  // from shrinking the page.
  return kTableHeight + kLineHeight * std::max(0, lines - kCellLines);
}
