#pragma once
// The part move (command 32399): the user picks a part in the 3D window
// with Shift held; the command highlights it, finds the part it interferes
// with (from the stored interference result), shows an arrow and a scale
// ruler in the bar's direction with the clearance needed to get free, and
// on the bar's send hands the move to the 2D application
// ("APP_VAMO_2D:BZIMOVE" with a file of raw values). The 2D application
// moves its figure and sends the drawing again ("3DVIEW,REP,"); the read
// re-converts it into the same drawing and starts this command again,
// whose Begin checks the saved move against the interference result:
// pairs that came free leave the record and their partners lose the
// interference colour.
//
// Points are in model coordinates: the 3D window hands its picks so (its
// own z negated), the hit and the ray direction alike.
//
// UI thread only.
#include <cstdint>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "commands/command_bar.h"
#include "commands/naro_cmd.h"
#include "geometry/vector.h"

class Database;

inline constexpr int kBuzaiMoveCommandId = 32399;

// What the move file holds (MoveData::Serialize).
struct MoveDataItem {
  Point3d point{0, 0, 0};  // the part's reference point
  uint64_t element = 0;    // its 2D element
};
struct MoveData {
  Point3d point{0, 0, 0};      // the picked point
  Point3d direction{0, 0, 0};  // the move direction (zero without a preview)
  double distance = 0;
  std::vector<std::string> sheets;  // CP932
  std::vector<MoveDataItem> items;
  // The file's body, little-endian: seven doubles (point, direction,
  // distance), int32 sheet count n, n NUL-ended texts, int32 item count m,
  // m items {x, y, z, int64 element}. Its length is 64 + the texts'
  // lengths + n + 32 m.
  std::string Serialize() const;
};

// The bar's direction index as the preview takes it: a negative index
// becomes 5, any other is taken modulo 6.
int NormalizeMoveDirection(int index);
// The unit direction and the second vector of a direction index 0..5
// (+x, -x, +y, -y, down, up), before the part's frame turns them.
void MoveDirectionVectors(int index, Point3d* direction, Point3d* second);
// Moves the marker point off the part towards the viewer by the part's
// section size b plus 325: in height always, along x too when the part's
// axis is vertical. `ray` is the pick's ray direction. True when the
// figure has a section (a cylinder, polygon, arc or rectangle solid of two
// sections); the point moves by 325 without one.
bool OffsetMarkerPoint(const Index* figure, const Point3d& ray, const Point3d& axis, Point3d* marker);

// The move waiting for the 2D application's answer (one per program).
struct PendingMove {
  uint64_t element = 0;  // 0: nothing pending
  std::set<uint64_t> moved;
  std::set<uint64_t> partners;
  Point3d direction{0, 0, 0};
  // The drawing whose part was handed over: only its own answer is
  // checked against the numbers above.
  const Database* drawing = nullptr;
};
PendingMove& GetPendingMove();
// The drawing whose part was handed over, by its title ("" when no move
// waits); a "3DVIEW,REP," request is matched against it.
std::string& PendingMoveTarget();
// Whether the drawing shows a move preview left by a hand-over.
bool ShowsMovePreview(const Database* database);
// Forgets the pending move, the target and the previews (a process reset).
void ResetPartMoveState();

// The ruler colours of the preview (the measure command's colours in the
// windowed program); without a source the datum axes' defaults.
using MoveRulerColours = std::function<void(uint32_t colours[8])>;
void SetMoveRulerColours(MoveRulerColours source);

class UCmdBar_T_BuzaiMove : public NaroCmdBar {
 public:
  // States: the command sets 1 and 4, the bar 5, 6 and 7 and then has
  // Execute run (step 31105).
  static constexpr int kStatePick = 1;
  static constexpr int kStateDistance = 4;
  static constexpr int kStateSend = 5;
  static constexpr int kStateClear = 6;
  static constexpr int kStateDirection = 7;

  const char* GetCaption() const override;
  void SetOK(bool enable);
  void SetClear(bool enable);
  void SetDirection(bool enable);
  // The clearance: the move forward (>= 0) and backward (<= 0) that frees
  // the part; SetNoKansyo: the part interferes with nothing known.
  void SetKansyo(double forward, double backward);
  void SetNoKansyo();

  int m_nState = kStatePick;
  int m_nDirection = 0;
  double m_dDistance = 0;
  bool m_bOkEnabled = false;
  bool m_bClearEnabled = false;
  bool m_bDirectionEnabled = false;
  bool m_bHasClearance = false;
  double m_dForward = 0;
  double m_dBackward = 0;
};

class UCmd_T_BuzaiMove : public NaroCmd {
 public:
  UCmd_T_BuzaiMove();
  ~UCmd_T_BuzaiMove() override;
  static NaroCmd* CreateObject();

  int Begin(bool preselected) override;
  int End(bool cancelled) override;
  int NextArg(int repeat, int stackCount) override;
  int Execute(int repeat) override;
  int OnPick3D(uint64_t entity, const double* hit) override;
  const char* GetCommandName() const override;

  UCmdBar_T_BuzaiMove* GetBar() const { return m_pBar; }
  // A pick as the 3D window hands it (model coordinates).
  void SetPick(uint64_t entity, const Point3d& hit, const Point3d& ray);
  uint64_t Element() const { return m_nElement; }
  const std::set<uint64_t>& Moved() const { return m_moved; }
  const std::set<uint64_t>& Partners() const { return m_partners; }
  const Point3d& MarkerPoint() const { return m_marker; }
  const Point3d& PartAxis() const { return m_axis; }
  const MoveData& Data() const { return m_data; }
  // The text of the last hand-over ("" when none) and its file's bytes.
  const std::string& LastText() const { return m_lastText; }
  const std::string& LastFile() const { return m_lastFile; }

  bool SelectPart(uint64_t picked);
  void FindInterferencePartner();
  void ShowMovePreview();
  void UpdateClearance();
  // Checks the saved move after the 2D application's answer.
  void RecheckPendingMove();
  // Builds the move file and the text; false when the file cannot be
  // written (nothing is left).
  bool WriteMoveDataFile(std::string* text);

 private:
  bool SelectGroupPart(uint64_t picked);
  void SavePendingMove();
  void ResetSelection();
  void ShowPickGuide();

  UCmdBar_T_BuzaiMove* m_pBar = nullptr;
  uint64_t m_nPicked = 0;
  Point3d m_marker{0, 0, 0};  // the pick point, moved off the part
  Point3d m_model{0, 0, 0};   // the pick point
  Point3d m_ray{0, 0, 0};
  Point3d m_axis{0, 0, 0};
  Point3d m_up{0, 0, 0};
  MoveData m_data;
  bool m_bSent = false;
  uint64_t m_nElement = 0;
  std::set<uint64_t> m_moved;
  std::set<uint64_t> m_partners;
  std::string m_lastText;
  std::string m_lastFile;
  std::string m_lastPath;
};
