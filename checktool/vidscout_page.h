#pragma once
// The pages of the two check programs, kept as data: their elements in
// document order with their ids, attributes ("src", "width", ...), inner
// texts and styles, and the images they name. There is no browser here;
// the programs show the page on the terminal (RenderVidscoutPage).
#include <map>
#include <string>
#include <string_view>
#include <vector>

struct PageElement {
  std::string id;
  std::string tag;  // "body", "img", "td", "textarea", "div", "p", "table"
  std::map<std::string, std::string> attributes;
  std::string innerText;   // CP932
  int fontSize = 0;        // style, 0 when not set
  std::string fontFamily;  // style, CP932
};

struct HtmlPage {
  std::string title;
  std::vector<PageElement> elements;  // document order; the body first

  PageElement* Find(std::string_view id);
  const PageElement* Find(std::string_view id) const;
  // Takes an element out of the page (a page that lacks it).
  bool Remove(std::string_view id);
};

// An image of the programs. The artwork is not kept: on a terminal an image
// shows as its text.
struct PageImage {
  const char* name;  // resource name, in capitals
  int width;
  int height;
  const char* role;
  const char* terminalText;  // UTF-8; empty for decoration
};

// The image that an element's "src" names ("ch1.gif", "CH1.gif"; letter
// case does not matter), or null.
const PageImage* FindPageImage(std::string_view fileName);
// The "src" of an image: its name with ".gif".
std::string ImageSource(const char* name);

// The page of the sub-program (HTML page 104) as it is loaded.
HtmlPage MakeVidscoutPage();
// The page of the main program (HTML page 105).
HtmlPage MakeVidscoutReportPage();

// Height of the sub-program's page body in pixels: the page's table, grown
// by the lines of the verdict text that do not fit its cell.
int VidscoutPageHeight(const HtmlPage& page);
