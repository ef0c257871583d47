// Sleeves: a sleeve does not become a route. Its figure's two ports give
// the ends of the sleeve body, which the sleeve builder makes with its size
// label; the body gets the display name of its part code.
#include "convert/sleeves.h"

#include <cmath>
#include <cstring>

#include "convert/conveyance_attribute.h"
#include "convert/conveyance_converter.h"
#include "convert/figure_services.h"
#include "convert/open_vamo2d.h"
#include "convert_arch_elec/entity_kind.h"
#include "document/database.h"
#include "geometry/vector.h"
#include "parts/sleeve_labels.h"
#include "parts/table_files.h"
#include "platform/jtext.h"
#include "platform/mode.h"
#include "platform/text.h"
#include "store/dictionary.h"
#include "store/entity_classes.h"
#include "store/store.h"

namespace {

// Sleeve type of the builder: the shape code less the first sleeve code.
// Shape 1005 with rectangular connections is the rectangular sleeve with
// its flanges added to the sizes.
constexpr int kWideRectangularShape = 1005;
constexpr int kRectangularShape = 1004;

// The size-step table of sleeves for pipes, and the codes that use it.
constexpr int kPipeSleeveStepTable = 11;
const char* const kStepSizedCodes[] = {"SLEBS01R0C", "SLEBS01R1C"};

// Ports of a sleeve closer than this in plan stand vertically.
constexpr double kSleevesPlanTolerance = 0.1;

struct SleeveName {
  const char* code;
  const char* english;
  const char* japanese;  // UTF-8, through JpEn
};

const SleeveName kSleeveNames[] = {
    {"SLEBDCTB00", "Box Wood", "箱（木）"},
    {"SLEBDCT000", "Box Iron", "箱（鉄）"},
    {"SLEBDCT160", "Rectangular Duct Inside Flange", "実管ｽﾘｰﾌﾞ(内フランジ)"},
    {"SLEBSPIS00", "Sleeve Paper", "スリーブ（紙）"},
    {"SLEBSPI000", "Sleeve Iron", "スリーブ（鉄）"},
    {"SLEBSPIJ00", "Sleeve for Round Duct", "実管ｽﾘｰﾌﾞ(ダクト用)"},
    {"SLEBS01R0C", "Sleeve for Pipe", "実管ｽﾘｰﾌﾞ(配管用ツバなし)"},
    {"SLEBS01R1C", "Sleeve for Pipe With Guard", "実管ｽﾘｰﾌﾞ(配管用ツバあり)"},
    {"SLEBSPIH00", "Sleeve for Beam", "梁貫通スリーブ"},
    {"ESLVBOX000", "Sleeve Box", "スリーブ箱"},
    {"ESLVIRN000", "Sleeve Iron", "鋼製スリーブ"},
    {"ESLVVOD000", "Round Sleeve Iron", "丸スリーブ"},
    {"SLEBSDT000", "Sleeve", "スリーブ"},
};

bool SleevesUnitVector(const Point3d& from, const Point3d& to, Point3d* out) {
  const Point3d d{to.x - from.x, to.y - from.y, to.z - from.z};
  const double length = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
  if (length == 0.0) return false;
  *out = {d.x / length, d.y / length, d.z / length};
  return true;
}

bool IsStepSized(const std::string& code) {
  for (const char* c : kStepSizedCodes) {
    if (code == c) return true;
  }
  return false;
}

}  // namespace

std::string SleeveDisplayName(const std::string& partCode) {
  for (const SleeveName& name : kSleeveNames) {
    if (partCode == name.code) return JpEn(name.japanese, name.english);
  }
  return std::string();
}

bool ConveyanceConverter::ConvertSleeve(OTEntityProperty* figure, int shapeCode) {
  if (figure == nullptr) return false;
  ConveyancePartAttribute part;
  if (!ReadConveyancePartAttribute(*figure, &part)) return false;

  Index* work = nullptr;
  if (NewEntity(&work) != 0 || work == nullptr) return false;
  // The work entity only carries the ports; it never enters the drawing.
  struct WorkGuard {
    Index* entity;
    ~WorkGuard() { FreeEntity(entity); }
  } guard{work};
  if (BuildPartPorts(work, figure, shapeCode) != 0) return false;

  Point3d port1;
  Point3d port2;
  Point3d axis;
  if (GetSubrecord(work, kKindLoc, 1, &port1) != 0 || GetSubrecord(work, kKindLoc, 2, &port2) != 0) return false;
  if (!SleevesUnitVector(port1, port2, &axis)) return false;

  Point3d orientation{1.0, 0.0, 0.0};
  Point3d direction;
  if (GetSubrecord(work, kKindVec, 1, &direction) == 0) {
    if (!SleevesUnitVector(port1, direction, &orientation)) return false;
  } else if (std::hypot(port2.x - port1.x, port2.y - port1.y) > kSleevesPlanTolerance) {
    orientation = AxisViewFrame(axis).World({1.0, 0.0, 0.0});
  }

  int layer = 1;
  int colour = 0;
  bool found = false;
  FindLineStyle(figure, &found, &layer, &colour);
  int ownColourFlag = 0;
  int ownColour = 0;
  if (part.gasColorFlag != 0) {
    ownColour = m_figures.GetColorIndex(part.gasColor, true, false);
    ownColourFlag = 1;
  } else {
    FindPolylineColor(figure, &found, &ownColourFlag, &ownColour);
    if (!found) ownColourFlag = 0;
  }

  int type = shapeCode - kSleeveShapeFirst;
  double x = 0.0;
  double y = 0.0;
  double enlargement = 0.0;
  if (!part.rectConnections.empty()) {
    const ConveyanceRectConnection& first = part.rectConnections.front();
    x = first.width;
    y = first.height;
    if (shapeCode == kWideRectangularShape) {
      type = kRectangularShape - kSleeveShapeFirst;
      const double sheetFactor = m_zumen.sheetFactor;
      if (sheetFactor != 0.0) enlargement = 2.0 * first.value5 / sheetFactor;
    }
  } else if (!part.roundConnections.empty()) {
    const ConveyanceRoundConnection& first = part.roundConnections.front();
    x = first.diameter;
    y = first.value2;
    double step = 0.0;
    double extra = 0.0;
    if (IsStepSized(part.partCode) && GetSizeStep(kPipeSleeveStepTable, first.diameter, 0, &step, &extra) == 0) {
      x = step;
      y = step;
    }
  } else {
    return false;
  }

  Index* chain = nullptr;
  if (CreateSleeveFigure(layer, colour, port1, port2, x + enlargement, y + enlargement, orientation, axis, type,
                         ownColourFlag, ownColour, &chain) != 1) {
    // A refused type leaves the out chain as it was: it was empty.
    return false;
  }

  const std::string name = SleeveDisplayName(part.partCode);
  const std::string nameEuc = SjisToEucText(name);
  const std::string codeEuc = SjisToEucText(part.partCode);
  for (Index* e = chain; e != nullptr; e = e->next) {
    if (e->classNo == kClassPart && !name.empty() &&
        PackEntityKind(e, nameEuc.c_str(), codeEuc.c_str(), 1, 0, 0) != 0) {
      FreeEntityChain(chain);
      return false;
    }
  }
  if (m_db != nullptr) {
    for (Index* e = chain; e != nullptr; e = e->next) m_db->AddEntityLink(figure->elementNumber, EntityIdOf(*e));
  }
  m_figures.SetChainSheetNumber(chain);
  LinkEntityChain(&m_resultChain, chain);
  return true;
}
