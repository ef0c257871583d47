// Cable ways (electrical figures of kind 20482): cable ducts, raceways and
// busways become closed bodies, cable trays side rails and rungs; sleeves
// and fittings without a builder stay 2D. A built cable way gets a label
// head; every cable way, built or 2D, a system number, the record of its
// defining points and the link to its 2D element.
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "convert/electric_converter.h"
#include "convert/figure_services.h"
#include "convert/open_vamo2d.h"
#include "convert_arch_elec/cable_duct_bodies.h"
#include "convert_arch_elec/point_markers.h"
#include "convert_arch_elec/tray_rails.h"
#include "convert_arch_elec/tray_rungs.h"
#include "document/database.h"
#include "entitygeom/offset_rotate.h"
#include "geometry/kernel.h"
#include "geometry/point_ops.h"
#include "handover/figure_props.h"
#include "handover/fpoint_points.h"
#include "parts/entity_helpers.h"
#include "parts/system_numbers.h"
#include "parts/table_files.h"
#include "platform/jtext.h"
#include "platform/mode.h"
#include "platform/text.h"
#include "store/dictionary.h"
#include "store/entity_classes.h"
#include "store/primitives.h"
#include "store/store.h"

using namespace pointops;

namespace {

enum CableWayKind { kCableDuct = 1, kCableTray = 2, kRaceway = 3, kBusway = 7 };

// Variant of the label head (class 77) of a converted electrical figure.
constexpr uint16_t kVariantLabelHead = 87;
// Mode number of an electrical figure kept as drawn.
constexpr int32_t kElectric2DModeNo = 11;
constexpr int kLastFitting = 18;

const char* KindName(int kind) {
  switch (kind) {
    case 1:
      return JpEn("電気ダクト", "Cable Duct");
    case 2:
      return JpEn("ケーブルラック", "Cable Tray");
    case 3:
      return JpEn("レースウェイ", "Raceway");
    case 4:
      return JpEn("スリーブ箱", "Sleeve Box");
    case 5:
      return JpEn("鋼製スリーブ", "Sleeve Iron");
    case 6:
      return JpEn("丸スリーブ", "Round Sleeve Iron");
    case 7:
      return JpEn("バスダクト", "Busway");
    default:
      return JpEn("不明（電気）", "Unknown(Electric)");
  }
}

// The log suffix of a fitting ("" for those without one).
const char* FittingSuffix(int fitting) {
  switch (fitting) {
    case 1:
      return JpEn("-直線", "-Straight");
    case 2:
      return JpEn("-外直角Ｌ型", "-Outer right angle 90 Deg radius elbow");
    case 3:
      return JpEn("-Ｌ型分岐・水平ベンド・任意角ベンド", "-90 Deg elbow/Horizontal elbow/Free angle elbow");
    case 4:
      return JpEn("-Ｔ分岐", "-Tee");
    case 5:
      return JpEn("-Ｘ分岐", "-Cross");
    case 6:
      return JpEn("-特殊Ｔ型分岐", "-Particular Tee");
    case 7:
      return JpEn("-インサイドベンド", "-Inside Elbow");
    case 8:
      return JpEn("-アウトサイドベンド", "-Outside Elbow");
    case 9:
      return JpEn("-インサイドＴ分岐", "-Inside Tee");
    case 10:
      return JpEn("-アウトサイドＴ分岐", "-Outside Tee");
    case 11:
      return JpEn("-水平自在継ぎ金具", "-Horizontal free angle joint");
    case 12:
      return JpEn("-子桁付水平自在継ぎ金具", "-Horizontal free angle joint with rung");
    case 17:
    case 18:
      return JpEn("-上下自在継ぎ金具", "-Vertical free angle joint");
    default:
      return "";
  }
}

// Fittings whose label says "Fitting".
bool LabelledAsFitting(int fitting) {
  return (fitting >= 2 && fitting <= 8) || fitting == 11 || fitting == 12 || fitting >= 17;
}

CableWayAttribute* FindCableWay(const OTEntityProperty* figure) {
  if (figure == nullptr) return nullptr;
  return dynamic_cast<CableWayAttribute*>(figure->FindAttribute(kCableWayAttributeKind, 0, 1));
}

bool IsZeroPoint(const FPoint& p) {
  return std::fabs(p.x) <= kLengthTolerance && std::fabs(p.y) <= kLengthTolerance && std::fabs(p.z) <= kLengthTolerance;
}

// The frame a vertical tray fitting is built in: its bend lies in the
// frame's xy plane. False when the fitting is level (no frame).
bool MakeTrayFrame(int fitting, const std::vector<Point3d>& q, Matrix4d* toFrame, Matrix4d* fromFrame) {
  std::vector<int> tested;
  Point3d reference{};
  const Point3d x = Neg(UnitOrZero(q[1]));
  switch (fitting) {
    case 2:
    case 3:
    case 11:
    case 12:
      tested = {1, 2};
      // Never fails.
      (void)PerpendicularToBoth(x, UnitOrZero(q[3]), &reference);
      break;
    case 4:
    case 5:
      tested = {1, 2, 3};
      reference = UnitOrZero(q[2]);
      break;
    case 6:
      tested = {1, 2};
      reference = UnitOrZero(q[2]);
      break;
    case 7:
    case 8:
    case 17:
    case 18:
      tested = {1, 2};
      reference = UnitOrZero(q[4]);
      break;
    default:
      return false;
  }
  bool level = true;
  for (int i : tested) level = level && q[i].z == q[0].z;
  if (level) return false;
  AxisFrameMatrices(x, reference, toFrame, fromFrame);
  return true;
}

// True when every end section of the entity's bands and boxes is square:
// its two directions meet at a right angle (0.001).
bool SectionsSquare(const Index* entity) {
  const auto square = [](const double a[3], const double b[3]) {
    return std::fabs(a[0] * b[0] + a[1] * b[1] + a[2] * b[2]) <= kLengthTolerance;
  };
  for (int n = 1, count = CountSubrecords(entity, kKindSline2); n <= count; ++n) {
    SLine2 band{};
    if (GetSubrecord(entity, kKindSline2, n, &band) != kDbOk) return false;
    for (const SLine2Section& s : band.s) {
      if (!square(s.x, s.z)) return false;
    }
  }
  for (int n = 1, count = CountSubrecords(entity, kKindSrectangle2); n <= count; ++n) {
    SRectangle2 box{};
    if (GetSubrecord(entity, kKindSrectangle2, n, &box) != kDbOk) return false;
    for (const SRectangle& s : box.s) {
      if (!square(s.x, s.z)) return false;
    }
  }
  return true;
}

}  // namespace

int ElectricConverter::CheckCableWayAttribute(const FPointArray& local, const CableWayAttribute& way) {
  const int fitting = way.fitting;
  bool defined = false;
  switch (way.wayKind) {
    case kCableDuct:
    case kRaceway:
    case kBusway:
      defined = fitting != 6;
      break;
    case kCableTray:
      defined = fitting != 9 && fitting != 10;
      break;
    default:
      break;
  }
  if (fitting < 1 || fitting > kLastFitting || !defined) return kCableWayUndefined;
  size_t needed = 4;
  if (fitting == 4 || fitting == 7 || fitting == 8 || fitting == 17 || fitting == 18) needed = 5;
  if (fitting == 5 || fitting == 9 || fitting == 10 || fitting == 13) needed = 6;
  if (local.size() < needed) return 0;
  for (size_t i = 1; i < local.size(); ++i) {
    if (IsZeroPoint(local[i])) return 0;
  }
  if (way.width < 1 || way.height < 1) return 0;
  return 1;
}

int ElectricConverter::CheckCableWaySections(Index* chain) {
  for (const Index* e = chain; e != nullptr; e = e->next) {
    if (!SectionsSquare(e)) return 0;
  }
  return 1;
}

std::string ElectricConverter::FormatCableWayLogLine(const OTEntityProperty* figure) {
  const uint64_t element = figure != nullptr ? figure->elementNumber : 0;
  std::string line = std::to_string(element);
  const CableWayAttribute* way = FindCableWay(figure);
  if (way == nullptr) return line + JpEn(",不明（ダクトラック)", ",Unknown(Cable Duct/Tray)");
  // The 2D application's log names this column in Japanese only; English
  // mode gets an English word.
  line += std::string(",,") + JpEn("ダクトラック", "Cable Duct/Tray") + "," + KindName(way->wayKind) +
          FittingSuffix(way->fitting) + "," + std::to_string(way->width) + "," + std::to_string(way->height);
  return line;
}

int ElectricConverter::ConvertCableWay(OTEntityProperty* figure) {
  CableWayAttribute* way = FindCableWay(figure);
  if (way == nullptr || way->points.empty()) return 1;
  const uint64_t element = figure->elementNumber;
  m_figures.RecordFigureSheet(element);

  const int frameColour =
      m_figures.GetColorIndex(way->frameColor, way->paletteFlags[0] != 0, way->paletteFlags[2] != 0);
  const int rungColour = m_figures.GetColorIndex(way->rungColor, way->paletteFlags[1] != 0, way->paletteFlags[3] != 0);
  bool found = false;
  int layer = 0;
  m_parts.FindChildLayerKind(figure, &found, &layer);
  m_cableWayLayers.insert(layer);

  const FPointArray& points = way->points;
  FPointArray local;
  std::vector<Point3d> q;
  for (const FPoint& p : points) {
    local.push_back(p - points[0]);
    q.push_back(ToPoint(local.back()));
  }

  Index* chain = nullptr;
  int result = CheckCableWayAttribute(local, *way);
  if (result == 1) {
    Matrix4d toFrame{}, fromFrame{};
    const bool framed = way->wayKind == kCableTray && MakeTrayFrame(way->fitting, q, &toFrame, &fromFrame);
    if (framed) {
      for (Point3d& p : q) TransformPoint(p, toFrame, &p);
    }
    if (way->wayKind == kCableTray) {
      result = BuildTrayFittingRails(q, *way, layer, frameColour, &chain);
      // The rails decide; a tray whose rungs cannot be made goes on without.
      if (result != 0) (void)BuildCableTrayRungs(q, *way, layer, rungColour, &chain);
    } else {
      result = BuildCableDuctBody(q, *way, layer, frameColour, &chain);
    }
    if (result != 0 && chain != nullptr) {
      for (Index* e = chain; e != nullptr; e = e->next) e->variant = static_cast<uint16_t>(kVariantElectricFigure);
      std::string label = KindName(way->wayKind);
      if (LabelledAsFitting(way->fitting)) label += JpEn("継手", "Fitting");
      if (GetSoftwareType() != 5) label += Jp("（KIRO・Vamo）");
      Index* head = nullptr;
      if (CreatePartHeadText(Point3d{}, 0, SjisToEucText(label).c_str(), layer, 1, &head) == kDbOk) {
        head->variant = kVariantLabelHead;
        const int32_t colourWord = frameColour;
        // Without its colour record (store out of memory) the head keeps its
        // style colour.
        (void)AddSubrecords(head, kKindColor, {&colourWord});
        LinkEntityChain(&chain, head);
      }
    }
    if (result == 1 && CheckCableWaySections(chain) != 1) result = 0;
    if (result == 1) {
      bool move = true;
      if (framed) move = TransformEntityChain(chain, fromFrame) == kDbOk;
      if (move) {
        const Point3d p0 = ToPoint(points[0]);
        for (Index* e = chain; e != nullptr; e = e->next) AddOffsetToEntity(e, 1, &p0);
      }
      if (IsDebugMode()) CreatePointMarkerEntities(points, layer, &chain);
    }
  }
  if (result != 1) {
    m_logList.push_back(FormatCableWayLogLine(figure));
    if (result == 0) {
      ++m_elecUnconvertible;
    } else {
      ++m_elecUndefinedWays;
    }
    FreeEntityChain(chain);
    chain = m_figures.ConvertFigureTree(figure, 0, 0);
    // A mode the store allows, on entities that are there: nothing that can
    // fail.
    for (Index* e = chain; e != nullptr; e = e->next) (void)SetEntityMode(e, 1, kElectric2DModeNo);
    if (chain == nullptr) return 1;
  }

  // Heights are given above the sheet's floor, as for every other figure.
  RaiseChain(chain, m_sheetLevel);
  if (!NumberFigureChain(chain)) return 1;
  int system = 0;
  // A number just handed out is in range: nothing that can fail.
  if (NewSystemNo(&system) == kDbOk) (void)SetSystemNoOnChain(chain, static_cast<uint32_t>(system), &m_systemMap);
  if (m_db != nullptr) m_db->AddEntityLink(element, EntityIdOf(*chain));
  // P0, P1 and P3 in drawing coordinates; a point the figure lacks is
  // written as P0 (only a 2D chain can lack one).
  double defining[9];
  for (int k = 0; k < 3; ++k) {
    const size_t i = k == 0 ? 0 : k == 1 ? 1 : 3;
    const FPoint& p = i < points.size() ? points[i] : points[0];
    defining[3 * k] = p.x;
    defining[3 * k + 1] = p.y;
    defining[3 * k + 2] = p.z;
  }
  // Only a lack of memory fails the write: the way is then kept without its
  // defining points.
  (void)AddSubrecords(chain, kKindMat3, {defining});
  m_figures.SetChainSheetNumber(chain);
  LinkEntityChain(&m_resultChain, chain);
  return 1;
}
