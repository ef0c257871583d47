#pragma once
// Program-wide modes of the core library: language, software type, debug
// switches. Set once at start-up; read everywhere.

// Non-zero in English mode (chosen once at start).
int IsEngMode();
void SetEngMode(int english);

// Software type: the program runs as type 5 only.
int GetSoftwareType();
void SetSoftwareType(int type);

// 0: the product name, 1: the caption of the program's message boxes.
const char* GetSoftwareName(int which);

int IsDebugMode();
void SetDebugMode(int on);

// Non-zero while the progress display of store writes and reads is on.
int IsDbMater();
void SetDbMater(int on);

// True in the 2D application's gas edition, which keeps gas pipes and gas
// equipment on layers of their own and colours gas parts itself. Start-up
// takes the edition from the settings; off unless they say otherwise.
bool IsVamoGas();
void SetVamoGas(bool gas);

// The option flag words of the user and of debugging (kept in the settings
// between runs; start-up reads them, exit writes them back).
int GetUserOptionFlag();
void SetUserOptionFlag(int flags);
int GetDebugOptionFlag();
void SetDebugOptionFlag(int flags);

// The two fill-mode flags of the 2D drawing: each of the 7 low bits selects
// a category of figures drawn filled; higher bits are dropped. All set (127)
// until start-up reads the user's choice.
constexpr int kDrawFillModeAll = 0x7F;
int GetDrawFillMode();
void SetDrawFillMode(int flags);
int GetDrawFillMode2();
void SetDrawFillMode2(int flags);

// The tint in percent of faces filled without a fill colour of their own
// (registry 3005) and the hatch switch (registry 3007, 0: no face is
// hatched). 50 and 1 until start-up reads the settings.
constexpr int kDefaultFillTintPercent = 50;
int GetFillTintPercent();
void SetFillTintPercent(int percent);
int GetHatchSwitch();
void SetHatchSwitch(int on);

// True when another instance of the program was already running at this
// start (a double start); the program still runs.
bool IsDblRunExe();
void SetDblRunExe(bool doubleStart);

// The running program's version as drawings are stamped with it:
// (major << 24) | (minor << 16) | (build << 8) | revision. 8.0.0.0: newer
// than every format step older drawings are converted through.
constexpr unsigned kAppVersion = 0x08000000u;
unsigned GetAppVersionEX();

// Non-zero when drawings are opened without a recovery journal (the
// setting "DbNotBackup").
int IsDbNotBackup();
void SetDbNotBackup(int on);

// Non-zero when new drawings start from the user's own template (registry
// string 2001) instead of the standard one.
int IsCustomFrm();
void SetCustomFrm(int on);

// Application types of the edition: the school edition (asks for the user
// name of every drawing it opens), the debug type, and the raster type
// (drawings carry a scanned raster underlay). All off in this edition unless
// start-up or a test switches them on.
int IsAppTypeSchool();
int IsAppTypeDebug();
int IsAppTypeRaster();
void SetAppTypes(int school, int debug, int raster);

// Switches of the 2D drawing, all 0 until someone sets them:
// - IsNotGrayMaskEnt: non-zero draws grey-marked layers in their own
//   colours (0: in the grey-mask colour);
// - IsDrawPrintPen: non-zero lets the 2D views draw line patterns and pen
//   widths at their printed size;
// - IsNotInterruptDraw: non-zero makes every redraw of the 2D views run to
//   its end without taking input.
int IsNotGrayMaskEnt();
void SetNotGrayMaskEnt(int on);
int IsDrawPrintPen();
void SetDrawPrintPen(int on);
int IsNotInterruptDraw();
void SetNotInterruptDraw(int on);
// The axis-arrow display: while non-zero the 2D primitives show their
// axes as arrows (the main frame's command 31019 toggles it; 0 at start).
int IsDrawAxisArrows();
void SetDrawAxisArrows(int on);

// Debug switches of the commands, off at start: IsDebugGetArgMsg traces the
// getters' begin, end, cancel, stop and restart on the message bar;
// IsDebugCmdTime times each execution's phases there.
int IsDebugGetArgMsg();
void SetDebugGetArgMsg(int on);
int IsDebugCmdTime();
void SetDebugCmdTime(int on);

// The mouse switches of the 2D views:
// - IsDblClickRun: non-zero runs a double-click command on a left double
//   click and marks it in the context menu (1 at start);
// - GetWheelType: how the wheel and the middle button act (0 at start):
//   with 2, 3 or 4 the running command gets them first; then 1 and 4 zoom
//   by a step per notch, 0 and 3 by the wheel zoom, and 2 leaves both to
//   the command alone (the middle button does not pan).
int IsDblClickRun();
void SetDblClickRun(int on);
int GetWheelType();
void SetWheelType(int type);
// - IsVScrollWheel: non-zero makes a vertical scroll that the user does not
//   work on the scroll bar itself turn the view's wheel (0 at start).
int IsVScrollWheel();
void SetVScrollWheel(int on);

// Back to the modes at start (tests).
void ResetModeState();
