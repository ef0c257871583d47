#pragma once
// The screen and paper tables of a drawing and the saved zoom layouts.
//
// A drawing has 63 screens (numbers 1..63). Each has a name, a flag byte and
// a paper; the Database holds one ScreenData63 and one PaperData63.
//
// Screen order and tabs. All 63 screens stand in one display order, the
// sort order (sort positions 0..62); the screens shown as tabs, taken in
// sort order, are the tabs (tab positions 0.. count-1). Both live in each
// screen's flag byte, which is what the drawing stores:
//   bits 0-5  the screen's sort position,
//   bit 7     the screen is shown as a tab,
//   bit 6     not ours: kept as it was read.
// The stored bytes are taken as they are; the order is derived from them
// when asked: screens by sort position, a tie (a damaged table) by screen
// number. A table whose bytes are all 0 (a drawing that never stored an
// order) reads as the default table. Every change of the order rewrites the
// positions of all screens as 0..62.
#include <cstdint>
#include <string>
#include <vector>

// The paper of one screen, or one entry of the paper list: a name, a number
// (the list entry's own number; -1 for a size that is not in the list) and
// the width and height in drawing units (millimetres).
struct PaperSizeUnit {
  std::string name;
  int32_t number = 0;
  double width = 0.0;
  double height = 0.0;
};

// The paper every screen has until the drawing says otherwise: A3 landscape.
inline constexpr char kDefaultPaperName[] = "A3";
constexpr int32_t kDefaultPaperNumber = 3;
constexpr double kDefaultPaperWidth = 420.0;
constexpr double kDefaultPaperHeight = 297.0;
// The number of a paper whose size no list entry has.
constexpr int32_t kCustomPaperNumber = -1;

class ScreenData63 {
 public:
  static constexpr int kCount = 63;
  static constexpr uint8_t kTabBit = 0x80;
  static constexpr uint8_t kSortBits = 0x3F;

  ScreenData63() { SetDef(); }
  // Empty names; screens in number order, screen 1 the only tab.
  void SetDef();

  // Index 0..62 (screen - 1): 1 with the stored flag byte and the name; 0
  // outside (the outputs untouched). SetData stores the byte as given.
  int GetData(int index, uint8_t* flag, std::string* name) const;
  void SetData(int index, uint8_t flag, const char* name);
  // Screen 1..63; an empty name outside, and nothing set (null: empty).
  const std::string& GetScreenName(int screen) const;
  void SetScreenName(int screen, const char* name);
  // 1 when the screen was never given a name of its own: empty, or the
  // name the 2D application gives, "画面%02d" with the screen's number.
  int HasDefaultName(int screen) const;

  // Sort order. A position outside 0..62 or a screen outside 1..63 answers
  // 0 (screens) or -1 (positions).
  int SortToScreen(int sort) const;
  int ScreenToSort(int screen) const;
  // 1 when the screen at the sort position is shown as a tab.
  int IsUseTab(int sort) const;
  // Shows or hides the screen at the sort position; 1 when it changed.
  int SetUseTab(int sort, int on);
  // Moves the screen at sort position `from` to position `to`, the screens
  // between moving up or down by one; 1 when it moved.
  int Sort(int from, int to);

  // Tabs: the screens shown as tabs, in sort order.
  int GetTabCount() const;
  // The screen of a tab, 0 past the last tab (or before the first).
  int TabToScreen(int tab) const;
  // The tab of a screen; -1 when it has no tab.
  int ScreenToTab(int screen) const;
  int TabToSort(int tab) const;   // -1 past the last tab
  int SortToTab(int sort) const;  // -1 when that screen has no tab

  // The last tab change, for the tab sheets of the other views: the view
  // that made it (not owned, compared only) and the tab to bring into
  // sight. Whoever reads them clears them; not stored.
  const void* m_pChangedBy = nullptr;
  int32_t m_nChangedTab = -1;

 private:
  // The screens (0..62) in sort order, derived from the flag bytes.
  void Order(int order[kCount]) const;
  // False for a table of zeros, which stands for the default table.
  bool HoldsOrder() const;
  // The flag byte in effect: the stored one, or the default table's.
  uint8_t EffectiveFlag(int index) const;
  // Rewrites every screen's position from the order, keeping its tab bit.
  void StoreOrder(const int order[kCount]);

  std::string names_[kCount];
  uint8_t flags_[kCount] = {};
};

// The list of papers a screen can take (the paper-size control). One per
// process, shared by every drawing: PaperData63::m_PSC.
class PaperSizeControl {
 public:
  PaperSizeControl() { SetDef(); }
  // The built-in list: A0..A4 landscape (numbers 0..4) and JIS B2..B4
  // landscape (numbers 12..14).
  void SetDef();
  std::vector<PaperSizeUnit> papers;
};

class PaperData63 {
 public:
  PaperData63() { SetDef(); }
  void SetDef();  // every screen on the default paper

  // The paper of screen 1..63, null outside.
  const PaperSizeUnit* GetUnit(int screen) const;
  // Takes the unit as it is (nothing outside 1..63).
  void SetPaperSize(int screen, const PaperSizeUnit& unit);
  // Takes entry `index` of the paper list; true when the screen's paper
  // changed (false for an index or screen out of range, or the same paper).
  bool SetPaperSize(int screen, int index);
  // Takes width and height times scale: the first list entry of that size
  // (to 1e-6) when there is one, else a paper of its own (number -1, named
  // "<width>x<height>"); true when the screen's paper changed. Sizes that
  // are not finite and positive are refused (false).
  bool SetPaperSize(int screen, double width, double height, double scale);
  double GetPaperSizeX(int screen) const;  // 0 outside 1..63
  double GetPaperSizeY(int screen) const;
  // The list index of the screen's paper: the first entry with its name and
  // size; -1 when none (or the screen is out of range).
  int GetPaperSizePos(int screen) const;
  // 1 and the paper's name, followed by " (<width> x <height>)" when
  // withSize is non-zero; 0 outside 1..63 (name untouched).
  int GetPaperName(int screen, std::string* name, int withSize) const;

  // The names of the paper list, in order (the list emptied first).
  static void GetPaperNameList(std::vector<std::string>* list);
  // The paper list from the settings (Smp2 "PaperCount" and "Paper1".. as
  // "name,number,width,height"); without a stored list, or with a damaged
  // one, the built-in list. Returns the number of papers read from the
  // settings (0 when the built-in list was taken).
  static int Load();
  // The paper list into the settings (Smp2) and the settings file; 1 when
  // the file was written.
  static int Save();
  // The built-in list again (process reset).
  static void ResetList();

  static PaperSizeControl m_PSC;

 private:
  PaperSizeUnit units_[ScreenData63::kCount];
};

// One saved view of a canvas: scale, origin and scroll origin. A zoom whose
// scale x or scale y is 0 holds no zoom.
class ZoomData {
 public:
  virtual ~ZoomData() = default;
  double scaleX = 0.0;  // pixels per drawing unit along x
  double scaleY = 0.0;  // pixels per drawing unit along y (negative: y up)
  double originX = 0.0;
  double originY = 0.0;
  int32_t scrollX = 0;  // bitmap pixel at the window's top left
  int32_t scrollY = 0;
};

// The saved layout of one child window of a drawing: the window rectangle
// as fractions of the frame's client area, the screen it shows and its zoom.
// Stored in the drawing as a `mat4` of the screen entity.
class LayoutData {
 public:
  virtual ~LayoutData() = default;
  double left = 0.0;
  double top = 0.0;
  double right = 0.0;
  double bottom = 0.0;
  int32_t maximized = 0;
  int32_t screen = 0;
  ZoomData zoom;
};
