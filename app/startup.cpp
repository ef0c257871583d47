#include "app/startup.h"

#include <string>

#include "convert/kosho_label_converter.h"
#include "entitygeom/entity_transforms.h"
#include "geometry/tessellate.h"
#include "platform/mode.h"
#include "platform/settings.h"
#include "render3d/shading.h"

int StartUp(const char* profile, bool english) {
  // The drawings reach the renderer and the label converter through the
  // interfaces they own.
  InstallShadingRenderer();
  InstallLabelConverter();
  // The store reaches the geometry of whole entities through slots.
  InstallEntityTransformHooks();
  SetEngMode(english ? 1 : 0);
  SetSoftwareType(5);
  std::string root = std::string("Software\\DIVAVAR\\") + (profile && *profile ? profile : "NARO");
  if (english) root += "_ENG";
  RegCtrl::SetRootKey(root.c_str());
  if (!IniCtrl::Load()) return 0;
  SetIniDouble("Khkigoubangou", 0.0);
  SmpCtrl::Load();
  Smp2Ctrl::Load();
  DefCtrl::Load();
  // Arc and circle tessellation of the drawing code.
  ArcChordLength = RegCtrl::GetRegDouble(2003);
  ArcMaxSegments = RegCtrl::GetRegInt(2004);
  ArcMinSegments = RegCtrl::GetRegInt(2005);
  return 1;
}

void ShutDown(bool startupComplete) {
  if (startupComplete) {
    IniCtrl::Save();
    SmpCtrl::Save();
    Smp2Ctrl::Save();
    DefCtrl::Save();
  }
  IniCtrl::Delete();
  SmpCtrl::Delete();
  Smp2Ctrl::Delete();
  DefCtrl::Delete();
}
