#pragma once
// The VRML97 export command (command id 31533): writes the model entities
// of a drawing to the ".wrl" file named by the drawing's external file
// (Database::File().ExternalFile()), with a title, version lines and the
// drawing's viewpoints, through the writer OpenVRML.
//
// The program runs as software type 5: there is no options dialog and no
// picking; the options come from the shading settings (RenderProperty)
// and the drawing's shading flags, and the whole drawing is exported at
// once. The command runs on the drawing given at construction, which must
// be the current drawing while Begin and Execute run.
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "document/shading_flags.h"
#include "geometry/vector.h"

class Database;
class OpenVRML;
struct Index;

class UCmd_F_WriteVRML {
 public:
  static constexpr int kCommandId = 31533;

  explicit UCmd_F_WriteVRML(Database* db);
  ~UCmd_F_WriteVRML();
  UCmd_F_WriteVRML(const UCmd_F_WriteVRML&) = delete;
  UCmd_F_WriteVRML& operator=(const UCmd_F_WriteVRML&) = delete;

  // Prepares a run: false (the command ends without a word) when there is
  // no drawing or its external file is not a ".wrl" path; otherwise takes
  // the layer flags (GetFrameLayerFlags) and the mode-number flags of the
  // drawing and returns true. `noSelection` tells whether entities were
  // selected before the command started.
  bool Begin(bool noSelection);
  // Software type 5 has no input steps: true at once.
  bool NextArg(int pass, int depth);
  // Collects the exportable entities of the whole store (as copies, with
  // their shading-visibility overrides), writes them and, when the
  // settings ask for it, opens the file. True: the command is done (also
  // when nothing was exportable; the user was told).
  bool Execute(int pass);

  // True for a live model entity (mode 1, number not 0) on a layer 1..1549
  // not hidden by the layer flags (2), of a class the export does not skip,
  // with a mode number 1..63 not hidden by its flag (1); a measure (class
  // 57) only while the data mask does not hide measures (2).
  bool IsExportable(const Index* entity) const;
  // Writes the chain (in chain order) to `path` (a CP932 path) with the
  // settings' options. False after a message when the chain is empty or the
  // file cannot be created.
  bool WriteFile(const std::string& path, Index* chain);
  // The drawing's key frames as viewpoints (the drawing holds none yet).
  void WriteViewpoints(OpenVRML& writer);
  // Title (the path's last component) and the information lines of the
  // file ("Application : ...", "Version : ..."). True.
  static bool GetVersionTexts(const UCmd_F_WriteVRML* command, std::string* title, std::vector<std::string>* lines);

  // What a run leaves behind, for the caller and for tests.
  // The number of entities collected by the last Execute.
  int CollectedCount() const { return m_nCollected; }
  // The result of the last WriteFile (false before one ran).
  bool LastWriteResult() const { return m_bWritten; }
  const uint8_t* LayerFlags() const { return m_abLayerFlags; }
  const uint8_t* ModeNumberFlags() const { return m_abModeFlags; }

 private:
  Database* m_pDatabase;
  int m_nStepState = 0;
  uint8_t m_abLayerFlags[kShadingLayerFlagCount] = {};
  uint8_t m_abModeFlags[kShadingModeFlagCount] = {};
  std::map<const Index*, int> m_mapVisibility;
  int m_nCollected = 0;
  bool m_bWritten = false;
};

// One key frame of the drawing's camera path as the export reads it: its
// name (CP932), its stored position and its elevation and heading
// (radians).
struct KeyframeView {
  std::string name;
  float position[3];
  float elevation;
  float heading;
};

// The drawing's key frames with positions, in order. The drawing keeps
// none yet (its key frames carry only their image names): empty.
std::vector<KeyframeView> DrawingKeyframeViews(const Database* db);

// The viewpoint of a key frame: the eye (x, y, -z) of the stored position
// and a target one unit away along the direction (sin h cos e, cos h cos e,
// sin e) of heading h and elevation e. False for a null argument.
bool KeyframeViewpoint(const float position[3], float elevation, float heading, Point3d* eye, Point3d* target);

// Opens a written file in the desktop's default viewer (xdg-open, started
// without a shell, the absolute path as one argument, not waited for).
// False when it could not be started.
bool OpenInDesktopViewer(const std::string& path);

// Tests replace the viewer with their own function (null: xdg-open again).
using DesktopOpener = bool (*)(const std::string& path);
void SetDesktopOpenerForTest(DesktopOpener opener);
