#pragma once
// The command bar of the interference check and the records it exchanges
// with the command.
//
// The bar shows the check options, the result list, the exclusion list and
// the clearance gauge; its buttons set an action code that the command reads
// at each step. This one keeps everything in memory: its "controls" are
// plain members that a program entry, a test or the window's view of the
// bar (app/qt_kanshou_bar.h) sets, and its lists are vectors that they
// read back. Every operation that changes what the bar shows tells its
// frame (NaroCmdBar::Changed). The command relies only on the operations
// and members below.
#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "commands/command_bar.h"
#include "geometry/vector.h"

// The check options, thirteen ints; non-zero means on.
struct KanshouSetting {
  int withJointParts = 0;
  int withAllDuctBranches = 0;
  int checkCableWays = 0;
  int checkShapes = 0;
  int checkSleeves = 0;
  int withHangers = 0;
  int architectureObstacles = 0;
  int partObstacles = 0;
  int steelObstacles = 0;
  int shapeObstacles = 0;
  int colourAfterCheck = 0;
  int withinSystem = 0;
  // 0 the picked runs, 10 the whole drawing, other values a connection-walk
  // mode applied to each picked run.
  int range = 0;
};

// An element pair: smaller and larger 64-bit element id, compared unsigned,
// first then second.
struct KanshouKey {
  uint64_t first = 0;
  uint64_t second = 0;
  KanshouKey() = default;
  // Orders the two ids.
  KanshouKey(uint64_t a, uint64_t b) : first(a < b ? a : b), second(a < b ? b : a) {}
  bool operator<(const KanshouKey& o) const { return first != o.first ? first < o.first : second < o.second; }
  bool operator==(const KanshouKey& o) const { return first == o.first && second == o.second; }
};

// One row of the result list.
struct TKanshouData {
  std::string name1;  // Shift-JIS
  std::string name2;
  Point3d position{0, 0, 0};
  uint64_t reserved1 = 0;  // left 0
  uint64_t reserved2 = 0;
  int32_t number = 0;  // hit number
  uint64_t id1 = 0;    // element ids as stored
  uint64_t id2 = 0;
  uint64_t link1 = 0;  // links to the 2D elements
  uint64_t link2 = 0;
  std::set<uint64_t> members;  // rack-run members with grouping, else empty
};

// One row of the exclusion list.
struct TKanshouExclusion {
  uint64_t id1 = 0;
  uint64_t id2 = 0;
  std::string name1;
  std::string name2;
  uint64_t link1 = 0;
  uint64_t link2 = 0;
  Point3d position{0, 0, 0};
};

class UCmdBar_T_Kanshou : public NaroCmdBar {
 public:
  UCmdBar_T_Kanshou() = default;
  virtual ~UCmdBar_T_Kanshou();
  // "Interference check" in the language of the program.
  const char* GetCaption() const override;
  UCmdBar_T_Kanshou(const UCmdBar_T_Kanshou&) = delete;
  UCmdBar_T_Kanshou& operator=(const UCmdBar_T_Kanshou&) = delete;

  // Takes the controls' values into the members (TRUE) or back (FALSE).
  // Without controls there is nothing to move; kept for the command's
  // step order.
  int UpdateData(int save);

  // The options of the next check.
  void GetKanshouFlag(KanshouSetting& setting) const { setting = m_setting; }
  // Ball radius text, preview-mark radius text and the ball colour flag.
  void GetBallSize(std::string& ballRadius, std::string& markRadius, int& colourFlag) const;

  int GetCurrentPage() const { return m_nPage; }
  void ChangePage(int page) {
    m_nPage = page;
    Changed();
  }

  // The result list.
  void ClearList(int flag);
  void AddList(const TKanshouData& row) { m_rows.push_back(row); }
  void EndList() {
    m_bListEnded = 1;
    Changed();
  }
  void SetListCount(int count) {
    m_nListCount = count;
    Changed();
  }
  int GetListSelected() const { return m_nSelected; }
  void SetListSelected(int number) {
    m_nSelected = number;
    Changed();
  }
  // The element pairs of all selected rows.
  void GetListSelectedAll(std::set<KanshouKey>& keys) const { keys = m_selectedKeys; }
  // Drops the selected rows from the list and empties the selection.
  void DeleteListSelectedAll();
  void OnBnClickedSSizebtn() { m_nSizeFlag = 0; }

  // The exclusion list.
  void ClearExlist() {
    m_exclusions.clear();
    m_nSelectedExclusion = -1;
    Changed();
  }
  void AddExlist(const TKanshouExclusion& row) {
    m_exclusions.push_back(row);
    Changed();
  }
  // The element pair of the selected exclusion row; false without one.
  bool GetSelectedExlist(uint64_t* id1, uint64_t* id2) const;
  void DelSelectedExlist();
  void ClearExlistSelection() { m_nSelectedExclusion = -1; }

  void SetGaugeData(int number, double upward, double downward);
  // Replaces `numbers` by the hit numbers the user chose in the bar.
  void GetAdditional(std::vector<uint32_t>& numbers) const { numbers = m_additional; }
  void EnableReleaseBtn(int on) {
    m_bReleaseEnabled = on;
    Changed();
  }
  void SetVamoInfo(int number, const std::string& path, const std::string& name, const std::string& sheet);
  // A pick in the 3D window handed on by the command (the bar window's
  // message 0x415); kept for the caller to read.
  void ReceivePick3D(uintptr_t pick) {
    m_nLastPick = pick;
    ++m_nPickCount;
  }

  // ---- Members the command reads and writes directly.
  int m_nAction = 0;    // pending action code
  int m_nSizeFlag = 0;  // the size button's state

  // ---- The "controls", set and read by the program entry or a test.
  KanshouSetting m_setting;
  // Both radii are device millimetres (the balls are stored with their
  // radius negated, so they keep their size on the screen at any zoom): a
  // few millimetres mark a hit without hiding the drawing round it.
  std::string m_strBallRadius = "5";
  std::string m_strMarkRadius = "5";
  int m_nBallColourFlag = 1;
  int m_nPage = 0;
  std::vector<TKanshouData> m_rows;
  int m_nListCount = 0;
  int m_bListEnded = 0;
  int m_nClearFlag = -1;  // the flag of the last ClearList
  int m_nSelected = 0;
  std::set<KanshouKey> m_selectedKeys;
  std::vector<TKanshouExclusion> m_exclusions;
  int m_nSelectedExclusion = -1;  // index into m_exclusions, -1 none
  std::vector<uint32_t> m_additional;
  int m_bReleaseEnabled = 0;
  int m_nGaugeNumber = 0;
  double m_dGaugeUp = 0;
  double m_dGaugeDown = 0;
  int m_nInfoNumber = 0;
  std::string m_strInfoPath;
  std::string m_strInfoName;
  std::string m_strInfoSheet;
  uintptr_t m_nLastPick = 0;
  int m_nPickCount = 0;
};
