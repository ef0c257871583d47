// Vamo3D: the 3D companion of the 2D building-services CAD application.
#include <cstdio>
#include <cstring>

#include "platform/mode.h"
#include "platform/settings.h"

namespace {
void PrintUsage() {
  std::printf(
      "Usage: vamo3d [/APP_VAMO_3D:<request>]\n"
      "\n"
      "Vamo3D turns the drawings of the 2D application into a 3D model.\n"
      "This build sets up the program's settings and exits; the drawing\n"
      "work is not built yet.\n");
}
}  // namespace

int main(int argc, char** argv) {
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) {
      PrintUsage();
      return 0;
    }
  }
  SetSoftwareType(5);
  RegCtrl::SetRootKey("Software\\DIVAVAR\\NARO");
  if (!IniCtrl::Load()) return 1;
  SmpCtrl::Load();
  Smp2Ctrl::Load();
  DefCtrl::Load();
  std::printf("%s: settings in %s\n", GetSoftwareName(0), GetSettingsFolder().c_str());
  std::printf("No drawing work is built yet; nothing to do.\n");
  IniCtrl::Delete();
  SmpCtrl::Delete();
  Smp2Ctrl::Delete();
  DefCtrl::Delete();
  return 0;
}
