// The 63 screens of a drawing, their order and tabs, the paper of each and
// the process-wide paper list.
#include "document/screen_tables.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/settings.h"
#include "platform/text.h"

namespace {

// GetScreenName returns a reference, so a screen out of range needs a string that outlives the
// call; the function-local static is that string.
const std::string& EmptyName() {
  static const std::string empty;
  return empty;
}

// Takes the zero-based index. Callers holding a screen number pass screen - 1, so 1..63 becomes
// 0..62.
bool IsScreenIndex(int index) { return index >= 0 && index < ScreenData63::kCount; }

// The flag byte of the default table: screens in number order, screen 1 the
// only tab.
uint8_t DefaultFlag(int index) { return static_cast<uint8_t>(index == 0 ? ScreenData63::kTabBit | 0 : index); }

// Paper sizes compare to a millionth of a millimetre: sizes come from
// settings text and from products with a scale.
bool SameSize(double a, double b) { return std::fabs(a - b) <= 1e-6; }

// Compares exactly, unlike SameSize: two SetPaperSize overloads use it to tell whether anything
// changed, so a width that differs by 1e-9 still counts as a change.
bool SamePaper(const PaperSizeUnit& a, const PaperSizeUnit& b) {
  return a.name == b.name && a.number == b.number && a.width == b.width && a.height == b.height;
}

// %g keeps six significant digits and drops trailing zeros, so 420.0 and 297.0 with "x" give
// "420x297".
std::string SizeText(double width, double height, const char* separator) {
  char text[96];
  std::snprintf(text, sizeof text, "%g%s%g", width, separator, height);
  return text;
}

// The paper list in the settings: how many entries, and each entry.
constexpr char kPaperCountKey[] = "PaperCount";
// Load refuses a larger stored count and Save cuts the list here, so Save cannot store a count
// that Load finds too large.
constexpr int kMaxStoredPapers = 200;

std::string PaperKey(int n) {
  char key[32];
  std::snprintf(key, sizeof key, "Paper%d", n);
  return key;
}

bool ParseDouble(const std::string& text, double* value) {
  // For an empty text strtod gives 0 with the end pointer on the terminator, which the final test
  // would accept as a number.
  if (text.empty()) return false;
  char* end = nullptr;
  // strtod sets errno on a range error but does not clear it on success, so a stale value would
  // fail a good number.
  errno = 0;
  *value = std::strtod(text.c_str(), &end);
  // The whole text must be used up: "297mm" stops at the m and fails. "inf" and "nan" do parse,
  // and isfinite refuses them.
  return errno == 0 && end && *end == '\0' && std::isfinite(*value);
}

// "name,number,width,height": the last three fields are numbers, the name is
// everything before them (it may hold commas itself).
bool ParsePaper(const std::string& text, PaperSizeUnit* unit) {
  // The commas are found from the right. "A4,4,297,210" gives cuts 2, 4 and 8, hence name "A4",
  // number 4, width 297 and height 210.
  size_t cut[3];
  size_t end = text.size();
  for (int i = 2; i >= 0; --i) {
    // At end 0, end - 1 would wrap to the largest size_t and rfind would search the whole text
    // again. ",1,2" stops here for want of a third comma.
    const size_t comma = end == 0 ? std::string::npos : text.rfind(',', end - 1);
    if (comma == std::string::npos) return false;
    cut[i] = comma;
    end = comma;
  }
  double number = 0.0;
  double width = 0.0;
  double height = 0.0;
  if (!ParseDouble(text.substr(cut[0] + 1, cut[1] - cut[0] - 1), &number)) return false;
  if (!ParseDouble(text.substr(cut[1] + 1, cut[2] - cut[1] - 1), &width)) return false;
  if (!ParseDouble(text.substr(cut[2] + 1), &height)) return false;
  // The range is tested before the cast below, because converting a double that does not fit
  // int32_t is undefined. A fraction such as 4.5 is refused too.
  if (number != std::trunc(number) || number < -1e9 || number > 1e9) return false;
  if (!(width > 0.0) || !(height > 0.0)) return false;
  // The unit is filled before the name is tested, so an empty name returns false with the unit
  // already changed. Load drops the unit in that case.
  unit->name = text.substr(0, cut[0]);
  unit->number = static_cast<int32_t>(number);
  unit->width = width;
  unit->height = height;
  return !unit->name.empty();
}

}  // namespace

// ---------------------------------------------------------------------------
// Screens.

void ScreenData63::SetDef() {
  for (int i = 0; i < kCount; ++i) {
    names_[i].clear();
    flags_[i] = DefaultFlag(i);
  }
}

int ScreenData63::GetData(int index, uint8_t* flag, std::string* name) const {
  if (!IsScreenIndex(index)) return 0;
  if (flag) *flag = flags_[index];
  if (name) *name = names_[index];
  return 1;
}

void ScreenData63::SetData(int index, uint8_t flag, const char* name) {
  if (!IsScreenIndex(index)) return;
  flags_[index] = flag;
  names_[index] = name ? name : "";
}

// The reference points into the table, so a later SetScreenName or SetDef changes the text seen
// through it.
const std::string& ScreenData63::GetScreenName(int screen) const {
  return IsScreenIndex(screen - 1) ? names_[screen - 1] : EmptyName();
}

void ScreenData63::SetScreenName(int screen, const char* name) {
  if (IsScreenIndex(screen - 1)) names_[screen - 1] = name ? name : "";
}

int ScreenData63::HasDefaultName(int screen) const {
  if (!IsScreenIndex(screen - 1)) return 0;
  const std::string& name = names_[screen - 1];
  if (name.empty()) return 1;
  char number[16];
  // Two digits at least: screen 7 matches "画面07" but not "画面7". The default name of another screen
  // counts as a name of its own.
  std::snprintf(number, sizeof number, "%02d", screen);
  return name == std::string(Jp("画面")) + number ? 1 : 0;
}

// Once StoreOrder has run this holds even with no tab left, since the positions 1..62 are
// themselves non-zero.
bool ScreenData63::HoldsOrder() const {
  return std::any_of(std::begin(flags_), std::end(flags_), [](uint8_t f) { return f != 0; });
}

uint8_t ScreenData63::EffectiveFlag(int index) const { return HoldsOrder() ? flags_[index] : DefaultFlag(index); }

void ScreenData63::Order(int order[kCount]) const {
  for (int i = 0; i < kCount; ++i) order[i] = i;
  if (!HoldsOrder()) return;  // the default table: number order
  // The mask keeps tab bits out of the comparison: bytes 0x82, 0x00, 0x01 on the first three
  // screens sort as 2, 0, 1 and put index 1 first. Ties fall to screen number only because the
  // sort is stable and starts from number order.
  std::stable_sort(order, order + kCount,
                   [this](int a, int b) { return (flags_[a] & kSortBits) < (flags_[b] & kSortBits); });
}

// The order must name each index 0..62 once and be derived beforehand, as Order reads the bytes
// overwritten here. Without the default fill, writing positions into a table of zeros would make
// it count as stored and screen 1 would lose its tab.
void ScreenData63::StoreOrder(const int order[kCount]) {
  // A table of zeros stands for the default one: its tab bits come from
  // there before the positions are written.
  if (!HoldsOrder()) {
    for (int i = 0; i < kCount; ++i) flags_[i] = DefaultFlag(i);
  }
  for (int sort = 0; sort < kCount; ++sort) {
    uint8_t& flag = flags_[order[sort]];
    // Bits 6 and 7 survive: 0xC5 moved to position 2 becomes 0xC2.
    flag = static_cast<uint8_t>((flag & ~kSortBits) | sort);
  }
}

int ScreenData63::SortToScreen(int sort) const {
  if (!IsScreenIndex(sort)) return 0;
  int order[kCount];
  Order(order);
  return order[sort] + 1;
}

int ScreenData63::ScreenToSort(int screen) const {
  if (!IsScreenIndex(screen - 1)) return -1;
  int order[kCount];
  Order(order);
  return static_cast<int>(std::find(order, order + kCount, screen - 1) - order);
}

int ScreenData63::IsUseTab(int sort) const {
  if (!IsScreenIndex(sort)) return 0;
  int order[kCount];
  Order(order);
  return (EffectiveFlag(order[sort]) & kTabBit) ? 1 : 0;
}

int ScreenData63::SetUseTab(int sort, int on) {
  if (!IsScreenIndex(sort)) return 0;
  // IsUseTab answers exactly 0 or 1, so any non-zero request is reduced to 1 before the
  // comparison.
  if (IsUseTab(sort) == (on ? 1 : 0)) return 0;
  int order[kCount];
  Order(order);
  // Positions are written before the tab bit, which turns a table of zeros into an explicit
  // default one. Hiding screen 1 then leaves its byte 0 while the other 62 are non-zero, so the
  // table is not read as the default again.
  StoreOrder(order);
  uint8_t& flag = flags_[order[sort]];
  flag = static_cast<uint8_t>(on ? (flag | kTabBit) : (flag & ~kTabBit));
  return 1;
}

int ScreenData63::Sort(int from, int to) {
  if (!IsScreenIndex(from) || !IsScreenIndex(to) || from == to) return 0;
  int order[kCount];
  Order(order);
  const int moved = order[from];
  // Moving 1 to 3 turns 0,1,2,3 into 0,2,3,1; moving 3 to 1 gives 0,3,1,2. The second case copies
  // backward because its target overlaps the source on the right.
  if (from < to)
    std::copy(order + from + 1, order + to + 1, order + from);
  else
    std::copy_backward(order + to, order + from, order + from + 1);
  order[to] = moved;
  StoreOrder(order);
  return 1;
}

int ScreenData63::GetTabCount() const {
  int count = 0;
  for (int sort = 0; sort < kCount; ++sort) count += IsUseTab(sort);
  return count;
}

int ScreenData63::TabToSort(int tab) const {
  if (tab < 0) return -1;
  for (int sort = 0; sort < kCount; ++sort) {
    // The countdown runs only at positions shown as tabs. With tabs at sort 0, 4 and 7, tab 1
    // drops to 0 at position 0 and is answered by 4.
    if (IsUseTab(sort) && tab-- == 0) return sort;
  }
  return -1;
}

int ScreenData63::SortToTab(int sort) const {
  if (!IsScreenIndex(sort) || !IsUseTab(sort)) return -1;
  // The tabs before the position give its tab number, the inverse of TabToSort: with tabs at 0, 4
  // and 7, sort 4 is tab 1.
  int tab = 0;
  for (int s = 0; s < sort; ++s) tab += IsUseTab(s);
  return tab;
}

int ScreenData63::TabToScreen(int tab) const {
  const int sort = TabToSort(tab);
  return sort < 0 ? 0 : SortToScreen(sort);
}

int ScreenData63::ScreenToTab(int screen) const {
  const int sort = ScreenToSort(screen);
  return sort < 0 ? -1 : SortToTab(sort);
}

// ---------------------------------------------------------------------------
// Papers.

PaperSizeControl PaperData63::m_PSC;

// The whole vector is replaced, so pointers to entries end here and an index may name another
// paper afterwards. Screens hold copies and keep theirs.
void PaperSizeControl::SetDef() {
  papers = {
      {"A0", 0, 1189.0, 841.0}, {"A1", 1, 841.0, 594.0},  {"A2", 2, 594.0, 420.0},  {"A3", 3, 420.0, 297.0},
      {"A4", 4, 297.0, 210.0},  {"B2", 12, 728.0, 515.0}, {"B3", 13, 515.0, 364.0}, {"B4", 14, 364.0, 257.0},
  };
}

// These values equal entry 3 of the built-in list, so GetPaperSizePos answers 3 for a new table
// while that list is in use.
void PaperData63::SetDef() {
  for (PaperSizeUnit& unit : units_) {
    unit.name = kDefaultPaperName;
    unit.number = kDefaultPaperNumber;
    unit.width = kDefaultPaperWidth;
    unit.height = kDefaultPaperHeight;
  }
}

const PaperSizeUnit* PaperData63::GetUnit(int screen) const {
  return IsScreenIndex(screen - 1) ? &units_[screen - 1] : nullptr;
}

void PaperData63::SetPaperSize(int screen, const PaperSizeUnit& unit) {
  if (IsScreenIndex(screen - 1)) units_[screen - 1] = unit;
}

bool PaperData63::SetPaperSize(int screen, int index) {
  if (!IsScreenIndex(screen - 1) || index < 0 || static_cast<size_t>(index) >= m_PSC.papers.size()) return false;
  const PaperSizeUnit& paper = m_PSC.papers[static_cast<size_t>(index)];
  PaperSizeUnit& unit = units_[screen - 1];
  if (SamePaper(unit, paper)) return false;
  unit = paper;
  return true;
}

bool PaperData63::SetPaperSize(int screen, double width, double height, double scale) {
  if (!IsScreenIndex(screen - 1)) return false;
  const double w = width * scale;
  const double h = height * scale;
  // The products are tested, not the inputs, so an overflow, a zero scale or a negative scale is
  // refused before the screen is touched.
  if (!std::isfinite(w) || !std::isfinite(h) || !(w > 0.0) || !(h > 0.0)) return false;
  PaperSizeUnit paper;
  // 210 by 148.5 at scale 2 becomes 420 by 297 and takes the listed A3 whole, name and number
  // included. 297 by 420 does not match it, as width is compared only with width.
  const auto listed = std::find_if(m_PSC.papers.begin(), m_PSC.papers.end(), [&](const PaperSizeUnit& p) {
    return SameSize(p.width, w) && SameSize(p.height, h);
  });
  if (listed != m_PSC.papers.end()) {
    paper = *listed;
  } else {
    paper.name = SizeText(w, h, "x");
    paper.number = kCustomPaperNumber;
    paper.width = w;
    paper.height = h;
  }
  PaperSizeUnit& unit = units_[screen - 1];
  if (SamePaper(unit, paper)) return false;
  unit = paper;
  return true;
}

double PaperData63::GetPaperSizeX(int screen) const {
  const PaperSizeUnit* unit = GetUnit(screen);
  return unit ? unit->width : 0.0;
}

double PaperData63::GetPaperSizeY(int screen) const {
  const PaperSizeUnit* unit = GetUnit(screen);
  return unit ? unit->height : 0.0;
}

int PaperData63::GetPaperSizePos(int screen) const {
  const PaperSizeUnit* unit = GetUnit(screen);
  if (!unit) return -1;
  for (size_t i = 0; i < m_PSC.papers.size(); ++i) {
    const PaperSizeUnit& p = m_PSC.papers[i];
    // The number plays no part, so a paper whose name and size match is found even when its number
    // differs from the entry's.
    if (p.name == unit->name && SameSize(p.width, unit->width) && SameSize(p.height, unit->height))
      return static_cast<int>(i);
  }
  return -1;
}

int PaperData63::GetPaperName(int screen, std::string* name, int withSize) const {
  const PaperSizeUnit* unit = GetUnit(screen);
  if (!unit) return 0;
  if (name) {
    *name = unit->name;
    if (withSize) *name += " (" + SizeText(unit->width, unit->height, " x ") + ")";
  }
  return 1;
}

void PaperData63::GetPaperNameList(std::vector<std::string>* list) {
  if (!list) return;
  list->clear();
  for (const PaperSizeUnit& paper : m_PSC.papers) list->push_back(paper.name);
}

int PaperData63::Load() {
  KeyedStore& store = Smp2Ctrl::Store();
  int count = 0;
  // Set first, so that each early return below leaves the built-in list in place.
  m_PSC.SetDef();
  if (!store.GetInt(kPaperCountKey, count) || count < 1 || count > kMaxStoredPapers) return 0;
  // Entries gather in a local list and replace the shared one only after the last has parsed, so a
  // failure midway cannot leave half a list.
  std::vector<PaperSizeUnit> papers;
  for (int n = 1; n <= count; ++n) {
    std::string text;
    PaperSizeUnit unit;
    // One bad entry means the list was not written by us: the built-in
    // list is safer than a list with holes.
    if (!store.GetString(PaperKey(n).c_str(), text) || !ParsePaper(text, &unit)) return 0;
    papers.push_back(unit);
  }
  m_PSC.papers = std::move(papers);
  return count;
}

int PaperData63::Save() {
  KeyedStore& store = Smp2Ctrl::Store();
  int oldCount = 0;
  // The former count is read before it is overwritten; the loop that removes leftover entries
  // needs it.
  if (!store.GetInt(kPaperCountKey, oldCount)) oldCount = 0;
  const int count = static_cast<int>(std::min<size_t>(m_PSC.papers.size(), kMaxStoredPapers));
  for (int n = 1; n <= count; ++n) {
    const PaperSizeUnit& paper = m_PSC.papers[static_cast<size_t>(n - 1)];
    char numbers[128];
    // 17 significant digits bring a double back unchanged. Commas in the name do no harm, since
    // ParsePaper splits from the right.
    std::snprintf(numbers, sizeof numbers, ",%d,%.17g,%.17g", paper.number, paper.width, paper.height);
    store.SetString(PaperKey(n).c_str(), (paper.name + numbers).c_str());
  }
  // Shrinking from 8 papers to 5 removes Paper6 to Paper8. The cap bounds the loop when the stored
  // count is too large.
  for (int n = count + 1; n <= std::min(oldCount, kMaxStoredPapers); ++n) store.Remove(PaperKey(n).c_str());
  store.SetInt(kPaperCountKey, count);
  return Smp2Ctrl::Save();
}

void PaperData63::ResetList() { m_PSC.SetDef(); }
