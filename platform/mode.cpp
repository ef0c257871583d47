#include "platform/mode.h"

namespace {
int g_english = 0;
int g_softwareType = 0;
int g_debug = 0;
int g_dbMater = 0;
bool g_dblRunExe = false;
}  // namespace

int IsEngMode() { return g_english; }
void SetEngMode(int english) { g_english = english ? 1 : 0; }
int GetSoftwareType() { return g_softwareType; }
void SetSoftwareType(int type) { g_softwareType = type; }
const char* GetSoftwareName(int) { return "Vamo3D"; }
int IsDebugMode() { return g_debug; }
void SetDebugMode(int on) { g_debug = on ? 1 : 0; }
int IsDbMater() { return g_dbMater; }
void SetDbMater(int on) { g_dbMater = on ? 1 : 0; }

bool IsVamoGas() { return false; }
bool IsDblRunExe() { return g_dblRunExe; }
void SetDblRunExe(bool doubleStart) { g_dblRunExe = doubleStart; }

void ResetModeState() {
  g_english = 0;
  g_softwareType = 0;
  g_debug = 0;
  g_dbMater = 0;
  g_dblRunExe = false;
}
