/*
 * Holds the program-wide modes in file-local variables, each read through a getter. A setter only
 * changes what the next getter call returns: it stores nothing in the settings and notifies
 * nobody, so code that copied a value earlier keeps the old one. Most switches are reduced to 0 or
 * 1, the fill modes are masked, and types, option words, the tint and the hatch switch are kept
 * exactly as given. The variables have no locking.
 */
#include "platform/mode.h"

namespace {
int g_english = 0;
int g_softwareType = 0;
int g_debug = 0;
int g_dbMater = 0;
bool g_dblRunExe = false;
bool g_vamoGas = false;
int g_userOptionFlag = 0;
int g_debugOptionFlag = 0;
// Starts with all category bits set, so figures count as filled until a choice is stored.
int g_drawFillMode = kDrawFillModeAll;
int g_drawFillMode2 = kDrawFillModeAll;
int g_fillTintPercent = kDefaultFillTintPercent;
int g_hatchSwitch = 1;
int g_dbNotBackup = 0;
int g_customFrm = 0;
int g_appSchool = 0;
int g_appDebug = 0;
int g_appRaster = 0;
int g_notGrayMaskEnt = 0;
int g_drawPrintPen = 0;
int g_notInterruptDraw = 0;
int g_dblClickRun = 1;
int g_wheelType = 0;
int g_vScrollWheel = 0;
int g_drawAxisArrows = 0;
int g_debugGetArgMsg = 0;
int g_debugCmdTime = 0;
}  // namespace

int IsDebugGetArgMsg() { return g_debugGetArgMsg; }
// Any non-zero argument is stored as 1, so callers may pass a masked flag such as 0x20 and readers
// still see 1.
void SetDebugGetArgMsg(int on) { g_debugGetArgMsg = on ? 1 : 0; }
int IsDebugCmdTime() { return g_debugCmdTime; }
void SetDebugCmdTime(int on) { g_debugCmdTime = on ? 1 : 0; }

int IsEngMode() { return g_english; }
void SetEngMode(int english) { g_english = english ? 1 : 0; }
int GetSoftwareType() { return g_softwareType; }
void SetSoftwareType(int type) { g_softwareType = type; }
// The argument is ignored: every value gets the same static text, which the caller must not free.
const char* GetSoftwareName(int) { return "Vamo3D"; }
int IsDebugMode() { return g_debug; }
void SetDebugMode(int on) { g_debug = on ? 1 : 0; }
int IsDbMater() { return g_dbMater; }
void SetDbMater(int on) { g_dbMater = on ? 1 : 0; }

bool IsVamoGas() { return g_vamoGas; }
void SetVamoGas(bool gas) { g_vamoGas = gas; }
int GetUserOptionFlag() { return g_userOptionFlag; }
void SetUserOptionFlag(int flags) { g_userOptionFlag = flags; }
int GetDebugOptionFlag() { return g_debugOptionFlag; }
void SetDebugOptionFlag(int flags) { g_debugOptionFlag = flags; }
int GetDrawFillMode() { return g_drawFillMode; }
// Drops bits above the low seven: 0x181 is stored as 0x01, and -1 as 0x7F.
void SetDrawFillMode(int flags) { g_drawFillMode = flags & kDrawFillModeAll; }
int GetDrawFillMode2() { return g_drawFillMode2; }
void SetDrawFillMode2(int flags) { g_drawFillMode2 = flags & kDrawFillModeAll; }
int GetFillTintPercent() { return g_fillTintPercent; }
// No clamping to 0..100 takes place, so readers receive whatever was passed.
void SetFillTintPercent(int percent) { g_fillTintPercent = percent; }
int GetHatchSwitch() { return g_hatchSwitch; }
// Unlike the 0 or 1 switches this keeps the given number, so test it against zero and not for
// equality with 1.
void SetHatchSwitch(int on) { g_hatchSwitch = on; }
bool IsDblRunExe() { return g_dblRunExe; }
void SetDblRunExe(bool doubleStart) { g_dblRunExe = doubleStart; }

unsigned GetAppVersionEX() { return kAppVersion; }
int IsDbNotBackup() { return g_dbNotBackup; }
void SetDbNotBackup(int on) { g_dbNotBackup = on ? 1 : 0; }
int IsCustomFrm() { return g_customFrm; }
void SetCustomFrm(int on) { g_customFrm = on ? 1 : 0; }
int IsAppTypeSchool() { return g_appSchool; }
int IsAppTypeDebug() { return g_appDebug; }
int IsAppTypeRaster() { return g_appRaster; }
// Replaces all three types together; to change one, pass the current values of the other two.
void SetAppTypes(int school, int debug, int raster) {
  g_appSchool = school ? 1 : 0;
  g_appDebug = debug ? 1 : 0;
  g_appRaster = raster ? 1 : 0;
}

int IsNotGrayMaskEnt() { return g_notGrayMaskEnt; }
void SetNotGrayMaskEnt(int on) { g_notGrayMaskEnt = on ? 1 : 0; }
int IsDrawPrintPen() { return g_drawPrintPen; }
void SetDrawPrintPen(int on) { g_drawPrintPen = on ? 1 : 0; }
int IsNotInterruptDraw() { return g_notInterruptDraw; }
void SetNotInterruptDraw(int on) { g_notInterruptDraw = on ? 1 : 0; }
int IsDrawAxisArrows() { return g_drawAxisArrows; }
void SetDrawAxisArrows(int on) { g_drawAxisArrows = on ? 1 : 0; }

int IsDblClickRun() { return g_dblClickRun; }
void SetDblClickRun(int on) { g_dblClickRun = on ? 1 : 0; }
int IsVScrollWheel() { return g_vScrollWheel; }
void SetVScrollWheel(int on) { g_vScrollWheel = on ? 1 : 0; }
int GetWheelType() { return g_wheelType; }
void SetWheelType(int type) { g_wheelType = type; }

// Repeats the initial values of the variables above. A new mode needs its start value in both
// places, or its last setting would survive a reset. Not everything returns to zero: the
// double-click and hatch switches go back to 1, both fill modes to all bits and the tint to its
// default.
void ResetModeState() {
  g_dblClickRun = 1;
  g_wheelType = 0;
  g_vScrollWheel = 0;
  g_notGrayMaskEnt = 0;
  g_drawPrintPen = 0;
  g_notInterruptDraw = 0;
  g_drawAxisArrows = 0;
  g_english = 0;
  g_softwareType = 0;
  g_debug = 0;
  g_dbMater = 0;
  g_dblRunExe = false;
  g_vamoGas = false;
  g_userOptionFlag = 0;
  g_debugOptionFlag = 0;
  g_drawFillMode = kDrawFillModeAll;
  g_drawFillMode2 = kDrawFillModeAll;
  g_fillTintPercent = kDefaultFillTintPercent;
  g_hatchSwitch = 1;
  g_dbNotBackup = 0;
  g_customFrm = 0;
  g_appSchool = g_appDebug = g_appRaster = 0;
  g_debugGetArgMsg = 0;
  g_debugCmdTime = 0;
}
