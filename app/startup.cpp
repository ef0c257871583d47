#include "app/startup.h"

#include <string>

#include "convert/kosho_label_converter.h"
#include "entitygeom/entity_transforms.h"
#include "geometry/tessellate.h"
#include "platform/mode.h"
#include "platform/settings.h"
#include "platform/single_instance.h"
#include "render3d/render_property.h"
#include "render3d/shading.h"

namespace {

// Define symbols an installation sets. The solid builders make a view of a
// pipe, joint or single-line figure only when its switch is 1, and a
// missing switch reads 0: the 3D model (view 0) is on, the five drawn views
// stay off. Duct flanges take their widths (mm) from the angle flanges of
// the usual duct standards: rectangular by the longer side (up to 450, 750,
// 1500, 2200, beyond), round by the diameter in the two flange series. A
// user's own value is never replaced.
void SetInstallationDefaults() {
  static const struct {
    const char* key;
    double value;
  } kDefaults[] = {{"Jointcal0", 1.0},   {"Tansencal0", 1.0},  {"DChaba1", 25.0},    {"DChaba2", 30.0},
                   {"DChaba3", 40.0},    {"DChaba4", 40.0},    {"DChaba5", 50.0},    {"DCenhabat1", 25.0},
                   {"DCenhabat2", 30.0}, {"DCenhabat3", 40.0}, {"DCenhabak1", 25.0}, {"DCenhabak2", 30.0},
                   {"DCenhabak3", 40.0}};
  for (const auto& entry : kDefaults) {
    double value = 0.0;
    if (!GetIniDouble(entry.key, value)) SetIniDouble(entry.key, entry.value);
  }
}

}  // namespace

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
  // A second running instance is only told that it is one; the marker's
  // fallback folder is the temporary folder of this root.
  CheckSingleInstance();
  if (!IniCtrl::Load()) return 0;
  SetIniDouble("Khkigoubangou", 0.0);
  SetInstallationDefaults();
  SmpCtrl::Load();
  Smp2Ctrl::Load();
  DefCtrl::Load();
  // The shading settings the user saved (the 3D views, the VRML export).
  LoadRenderProperty();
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
  ReleaseSingleInstance();
}
