#include "canvas2d/face_aliases.h"

#include "platform/text.h"

namespace {

int CompareFaceNames(std::string_view a, std::string_view b) {
  size_t n = a.size() < b.size() ? a.size() : b.size();
  for (size_t i = 0; i < n; ++i) {
    unsigned char x = static_cast<unsigned char>(a[i]);
    unsigned char y = static_cast<unsigned char>(b[i]);
    if (x >= 'A' && x <= 'Z') x = static_cast<unsigned char>(x - 'A' + 'a');
    if (y >= 'A' && y <= 'Z') y = static_cast<unsigned char>(y - 'A' + 'a');
    if (x != y) return x < y ? -1 : 1;
  }
  if (a.size() == b.size()) return 0;
  return a.size() < b.size() ? -1 : 1;
}

// The faces of the 2D application's drawings and the installed families
// that stand in for them, best first. Japanese faces go to the IPA fonts
// (Debian's fonts-ipafont-gothic, and -mincho where installed), ending in
// DejaVu Sans so that Latin texts still draw on a machine without them;
// Latin faces go to the metric-compatible Liberation faces where installed,
// else to DejaVu.
struct FontAlias {
  const char* name;  // UTF-8
  const char* candidates[4];
};

constexpr FontAlias kFontAliases[] = {
    {"MS Gothic", {"IPAGothic", "DejaVu Sans"}},
    {"ＭＳ ゴシック", {"IPAGothic", "DejaVu Sans"}},
    {"MS UI Gothic", {"IPAPGothic", "IPAGothic", "DejaVu Sans"}},
    {"MS PGothic", {"IPAPGothic", "IPAGothic", "DejaVu Sans"}},
    {"ＭＳ Ｐゴシック", {"IPAPGothic", "IPAGothic", "DejaVu Sans"}},
    {"MS Mincho", {"IPAMincho", "IPAGothic", "DejaVu Serif"}},
    {"ＭＳ 明朝", {"IPAMincho", "IPAGothic", "DejaVu Serif"}},
    {"MS PMincho", {"IPAPMincho", "IPAMincho", "IPAGothic", "DejaVu Serif"}},
    {"ＭＳ Ｐ明朝", {"IPAPMincho", "IPAMincho", "IPAGothic", "DejaVu Serif"}},
    {"Meiryo", {"IPAPGothic", "IPAGothic", "DejaVu Sans"}},
    {"メイリオ", {"IPAPGothic", "IPAGothic", "DejaVu Sans"}},
    {"Arial", {"Liberation Sans", "DejaVu Sans"}},
    {"Tahoma", {"DejaVu Sans"}},
    {"Verdana", {"DejaVu Sans"}},
    {"Microsoft Sans Serif", {"DejaVu Sans"}},
    {"MS Sans Serif", {"DejaVu Sans"}},
    {"Times New Roman", {"Liberation Serif", "DejaVu Serif"}},
    {"Century", {"DejaVu Serif"}},
    {"MS Serif", {"DejaVu Serif"}},
    {"Courier New", {"Liberation Mono", "DejaVu Sans Mono"}},
};

}  // namespace

bool FaceNameLess::operator()(const std::string& a, const std::string& b) const { return CompareFaceNames(a, b) < 0; }

std::vector<std::string> FontAliasCandidates(std::string_view utf8Name) {
  std::vector<std::string> out;
  for (const FontAlias& alias : kFontAliases) {
    if (CompareFaceNames(alias.name, utf8Name) != 0) continue;
    for (const char* candidate : alias.candidates) {
      if (candidate) out.emplace_back(candidate);
    }
    break;
  }
  return out;
}

std::string FallbackFaceName() { return JpEn("ＭＳ ゴシック", "MS Gothic"); }
