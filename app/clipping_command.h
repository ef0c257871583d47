#pragma once
// The clipping command (32403): cuts the drawing's 3D view with planes.
//
// Plane mode: each Shift+click on a figure in the 3D view adds a plane
// through the hit point, facing away from the viewer. Box mode: a pick
// places a box of six inward-facing planes around the hit point. The bar
// moves planes and box faces, makes floor clips (two level planes at floor
// heights of the drawing's sheets) and switches clipping on and off. The
// records stay in the drawing's shading data between runs of the command;
// the planes last sent stay in force in the 3D window after it ends.
//
// Coordinates are the 3D window's, whose z axis points opposite to the
// model's: a model height h is z = -h.
//
// UI thread only.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "commands/command_bar.h"
#include "commands/naro_cmd.h"
#include "document/clip_records.h"
#include "document/handover_records.h"

inline constexpr int kClippingCommandId = 32403;
// At most this many user planes.
inline constexpr size_t kMaxUserClips = 32;
// Marker colours of an active and an inactive face.
inline constexpr uint16_t kClipActiveColour = 291;
inline constexpr uint16_t kClipInactiveColour = 299;

// The bar's action values.
enum ClippingAction {
  kClipActionPick = 1,       // Execute: a clip at the picked figure
  kClipActionPlaneMode = 2,  // mode chosen
  kClipActionBoxMode = 3,
  kClipActionIncrease = 4,  // move the chosen plane / grow the box
  kClipActionDecrease = 5,  // the other way / shrink the box
  kClipActionAxes = 6,      // box axes chosen
  kClipActionSelect = 7,    // a user record chosen
  kClipActionFloor = 8,     // floor clip
  kClipActionSwitch = 9,    // clipping switched on or off
  kClipActionEnd = 10,      // Execute: the command ends
};

// One floor of the drawing: its name and model height.
struct FloorInfo {
  std::string name;
  double height = 0;
};

// The floors of the drawing's sheets, highest first: sheets without a floor
// name are skipped, and a sheet whose height equals that of the floor taken
// last gives no second entry.
std::vector<FloorInfo> ClipFloorList(std::vector<SheetMapEntry> sheets);
// The edge of the plane markers: 1.2 times the largest extent of the scene
// box, counting x as at least 500 (so never below 600).
double ClipSceneBoxSize(const float minimum[3], const float maximum[3]);

// The command's bar: its state in plain members; the window's view shows
// them and sets the action value.
class UCmdBar_T_Clipping : public NaroCmdBar {
 public:
  UCmdBar_T_Clipping(std::vector<ClipVectorData>& userRecords, std::vector<ClipVectorData>& boxFaces);

  const char* GetCaption() const override;

  // Appends to the command's user records.
  void AddData(const ClipVectorData& record);
  // The floors the floor clip offers (highest first); the lowest is chosen.
  void SetFloorInfo(std::vector<FloorInfo> floors);
  // The box axes chosen: bits 1 X, 2 Y, 4 Z.
  int GetDirection() const { return m_nDirection; }
  // The step of the plus and minus buttons in plane (0) or box (1) mode.
  double GetDistance(int boxMode) const { return m_dDistance[boxMode ? 1 : 0]; }
  // The edge of a new box.
  double GetCubeSpace() const { return m_dCubeSpace; }
  // The chosen user record; negative when none.
  int GetSelData() const;
  // The floor clip's heights (model heights): `upper` the floor above the
  // chosen one (the chosen one's own height when it is the highest),
  // `lower` the chosen floor's. False when no floor is chosen.
  bool GetFloorHeight(double* upper, double* lower) const;
  // Whether the 3D view clips now.
  void SetClipState(bool state);

  int m_nAction = kClipActionPick;
  // The command's mode as it wrote it: 0 plane, 1 box.
  int m_nMode = 0;
  // The clipping-on switch per mode.
  int m_bClipOn[2] = {1, 1};
  int m_nDirection = 7;
  double m_dDistance[2] = {100.0, 100.0};
  double m_dCubeSpace = 1000.0;
  int m_nSelected = -1;
  int m_nFloor = -1;
  std::vector<FloorInfo> m_floors;
  bool m_bClipState = false;
  std::vector<ClipVectorData>& m_userRecords;
  std::vector<ClipVectorData>& m_boxFaces;
};

class UCmd_T_Clipping : public NaroCmd {
 public:
  UCmd_T_Clipping();
  ~UCmd_T_Clipping() override;
  static NaroCmd* CreateObject();

  int Begin(bool preselected) override;
  int End(bool cancelled) override;
  int NextArg(int repeat, int stackCount) override;
  int Execute(int repeat) override;
  int BarAction(int repeat, int index) override;
  int OnPick3DEx(uint64_t entity, const double* hit, const double* normal) override;
  const char* GetCommandName() const override;

  // Adds a user record; false (with a warning) when there are 32 already.
  bool AddClip(const ClipVectorData& record);
  // Sends the enabled records of the list as the 3D window's planes when
  // the bar's switch for the mode is on or `forced`, and shows the list's
  // markers; true when planes went to the window.
  bool ApplyClips(const std::vector<ClipVectorData>& records, bool forced);
  // Sends the planes (empty: clears them when the window clips); false
  // without a frame, or when there was nothing to clear.
  bool SendClipPlanes(const std::vector<ClipVectorData>* records);
  // Colours the box faces of the chosen axes active, the others inactive.
  void SetActiveFaces(int axes);
  // Marks user record i alone as selected.
  void SelectClip(int index);
  // Highlights the picked figure; false when it cannot be a reference.
  bool SelectReference(uint64_t entity);
  bool SelectGroupReference(uint64_t entity);
  // Shows the markers of the list in the 3D view.
  void ShowMarkers(const std::vector<ClipVectorData>& records);

  UCmdBar_T_Clipping* Bar() const { return m_pBar.get(); }
  std::vector<ClipVectorData>& UserRecords() { return m_userRecords; }
  std::vector<ClipVectorData>& BoxFaces() { return m_boxFaces; }
  int BoxMode() const { return m_nBoxMode; }
  double SceneBoxSize() const { return m_dBoxSize; }
  const Point3d& SceneCentre() const { return m_center; }
  // The pick the next Execute works on (3D window coordinates), as
  // OnPick3DEx leaves it.
  void SetPick(uint64_t entity, const Point3d& point, const Point3d& normal);
  const Point3d& PickPoint() const { return m_pickPoint; }
  const Point3d& PickNormal() const { return m_pickNormal; }

 private:
  void ShowPickGuide();

  std::unique_ptr<UCmdBar_T_Clipping> m_pBar;
  uint64_t m_nPicked = 0;
  Point3d m_center{0, 0, 0};
  Point3d m_pickPoint{0, 0, 0};
  Point3d m_pickNormal{0, 0, 0};
  double m_dBoxSize = 0;
  int m_nBoxMode = 0;
  std::vector<ClipVectorData> m_userRecords;
  std::vector<ClipVectorData> m_boxFaces;
};
