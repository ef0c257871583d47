#pragma once
// The read-drawing command (id 31534): reads the start-up information file
// named by the pending request of the 2D application (convert/read_request.h),
// converts the middle file it points to into 3D entities of the command's
// drawing, shows the message the 2D application passed along, records the
// drawing information and, after a replacing read, asks for the part move.
//
// The command never asks for input: it is created, runs once inside one
// command bracket of its drawing and ends.
//
// UI thread only.
#include <string>

#include "commands/naro_cmd.h"

class Database;
class Window;
struct StartupInfo;

// Command ids.
constexpr int kReadDrawingCommandId = 31534;
constexpr int kPartMoveCommandId = 32399;

class UCmd_F_ReadVAMO_DDE : public NaroCmd {
 public:
  UCmd_F_ReadVAMO_DDE();
  ~UCmd_F_ReadVAMO_DDE() override;

  // The command table's factory: a new command owned by the caller.
  static NaroCmd* CreateObject();

  // No inputs; the done step follows the read. Always 1.
  int Begin(bool preselected) override;
  // The read. 1 when the command completed (also after a failed
  // conversion), 0 when the start-up information file cannot be read.
  int Execute(int repeat) override;
  const char* GetCommandName() const override;

  // The document window (child frame) the close request after an
  // unreadable start-up file and the part move after a replacing read are
  // posted to. Null (the default): the frame of the command's view
  // (GetFrameWnd), none for a command run without windows. After the read
  // (also without a request file) the frame of the command's view is asked
  // for its 3D window (ResetRenderCamera, which opens one where there is none).
  void SetChildFrame(Window* frame) { m_pChildFrame = frame; }
  Window* GetChildFrame() const { return m_pChildFrame; }

  // True when the command asks for the repeat step after its done step
  // (Begin clears it, so the plain done step follows).
  bool RepeatsAfterDone() const { return m_bRepeat; }

  // After Execute: true when the conversion ran to its end (or the request
  // was cancelled), false when it failed or the start-up information file
  // could not be read. A command run without a request file converts
  // nothing and answers true.
  bool Converted() const { return m_bConverted; }

 private:
  Window* m_pChildFrame = nullptr;
  bool m_bRepeat = false;
  bool m_bConverted = false;
};

// Converts the drawing of the start-up values into `db` (the current
// drawing): true when it was converted and committed, or at once when the
// pending request is cancelled; false on any failure (the store then holds
// what it held before the figure pass). The middle file name must be a bare
// file name (IsBareFileName) of the middle file folder. Only a conversion
// that ran to its end remembers the read handover (convert/middle_file.h):
// the caller consumes it once the drawing is safe. Any handover of an
// earlier read is forgotten first, its files left in place.
bool ConvertVamoDrawing(const StartupInfo& info, Database* db);

// The shading area of a read: the visible area of the 2D view (Point1 to
// Point3, times the scale factor) widened by three times its size on each
// side; both corners (0, 0) when the area has no width or no height.
void ComputeShadingArea(const StartupInfo& info, double scaleFactor, float lowerLeft[2], float upperRight[2]);

// The message of the 2D application to show: the ErrorMsg value without
// its leading '*' characters, every "<br>" a line feed. `boxed` tells
// whether it also goes to a message box (the value began with '*').
std::string PrepareStartupMessage(const std::string& errorMsg, bool* boxed);

// Switch the store's work-chain maps on / off; both empty the maps.
void EnableEntityDataMaps();
void DisableEntityDataMaps();
