// Electrical figures (category 5): equipment, cable ways (electric_converter_cable_ways.cpp)
// and figures drawn at a level; the fill colours and counters of one
// conversion and their closing report.
#include "convert/electric_converter.h"

#include <cinttypes>
#include <cstdint>
#include <string>

#include "convert/equipment_conversion.h"
#include "convert/figure_services.h"
#include "convert/open_vamo2d.h"
#include "convert/part_mapping.h"
#include "convert/region_boxes.h"
#include "convert/standard_parts.h"
#include "convert_arch_elec/electric_components.h"
#include "convert_arch_elec/point_markers.h"
#include "document/database.h"
#include "entitygeom/entity_transforms.h"
#include "entitygeom/offset_rotate.h"
#include "geometry/vector.h"
#include "handover/figure_props.h"
#include "handover/fpoint_points.h"
#include "parts/entity_helpers.h"
#include "platform/jtext.h"
#include "platform/messages.h"
#include "platform/mode.h"
#include "platform/paths.h"
#include "platform/settings.h"
#include "platform/text.h"
#include "store/search.h"
#include "store/store.h"

namespace {

// ConvertElectric picks the conversion by these three kinds. A figure of any other kind is still
// converted, through ConvertAs2DFigure.
constexpr int kElectricEquipmentFigure = 20481;
constexpr int kCableWayFigure = 20482;
constexpr int kElectricLevelFigure = 20483;
constexpr int kDownlight = 2;
constexpr int kKeptElectric2DModeNo = 11;
constexpr uint32_t kGreyText = 0x404040;
constexpr int kDebugBodyColor = 5;
// Counted in bytes, not characters: a kanji takes two bytes in EUC, so 50 bytes hold 25 of them.
constexpr size_t kMaxNameBytes = 50;
constexpr double kCheckMarkerEyeDistance = 2000.0;

// Returns nullptr for a null figure as well as for one without the attribute, so callers need only
// one test. ConvertElecEquipment writes to the attribute through this pointer.
ElecEquipmentAttribute* FindElecEquipment(const OTEntityProperty* figure) {
  if (figure == nullptr) return nullptr;
  return dynamic_cast<ElecEquipmentAttribute*>(figure->FindAttribute(kElecEquipmentAttributeKind, 0, 1));
}

// Turns by the frame and moves by P0 every entity from `from` up to, not
// including, `stop`.
void PlaceEntities(Index* from, Index* stop, const Matrix4d& toWorld, const FPoint& p0) {
  const Point3d move = ToPoint(p0);
  for (Index* e = from; e != nullptr && e != stop; e = e->next) {
    // The turn has to come before the move, since a turn about the origin would swing the offset
    // as well. With a quarter turn and P0 = (1000, 0, 0), the point (100, 0, 0) goes to (0, 100,
    // 0) and then to (1000, 100, 0); in the other order it would end at (0, 1100, 0).
    TransformEntity(e, 1, &toWorld);
    AddOffsetToEntity(e, 1, &move);
  }
}

const char* EquipmentKindText(int kind) {
  switch (kind) {
    case 1:
      return JpEn("蛍光灯", "Fluorescent Light");
    case 2:
      return JpEn("ダウンライト", "Downlight");
    case 3:
      return JpEn("スイッチ", "Switch");
    case 4:
      return JpEn("コンセント", "Outlet");
    case 5:
      return JpEn("盤", "Panel");
    default:
      return JpEn("その他", "Others");
  }
}

}  // namespace

// Returns 1 for a null figure, and the equipment and level conversions also return 1 when they
// produce nothing. The result therefore does not tell whether entities were added to
// m_resultChain.
int ElectricConverter::ConvertElectric(OTEntityProperty* figure) {
  if (figure == nullptr) return 1;
  switch (figure->GetKind()) {
    case kElectricEquipmentFigure:
      return ConvertElecEquipment(figure);
    case kCableWayFigure:
      return ConvertCableWay(figure);
    case kElectricLevelFigure:
      return ConvertElecLevelFigure(figure);
    default:
      return m_figures.ConvertAs2DFigure(figure);
  }
}

// Starts the counts and the cable way layers afresh, so it must run before the first figure of a
// conversion; a later call would lose what ReportElectricResult is to show.
void ElectricConverter::LoadElectricColors() {
  m_elecUndefinedWays = 0;
  m_elecUnconvertible = 0;
  m_cableWayLayers.clear();
  // Both colours hold a number before the settings are read into them.
  m_elecPartFillColor = 174;
  m_elecEquipFillColor = 171;
  GetIniInt("CGFillColorElBuhin", m_elecPartFillColor);
  GetIniInt("CGFillColorKikiEtc", m_elecEquipFillColor);
}

void ElectricConverter::ReportElectricResult() {
  // The count goes between the two halves of each sentence.
  const char* shownIn2D = JpEn("２Ｄ図形として読み込みます。", "The figures will be shown in 2D.");
  if (m_elecUndefinedWays > 0) {
    const std::string text =
        std::string(JpEn("電気ダクト・ラックに未知の部材が", "There were ")) + std::to_string(m_elecUndefinedWays) +
        JpEn("個ありました。", " undefined figures inside electrical cable duct/trays.") + shownIn2D;
    FailMsg(text.c_str(), 20, 0);
  }
  if (m_elecUnconvertible > 0) {
    const std::string text =
        std::string(JpEn("電気ダクト・ラックに３Ｄ図形に変換できない部材が", "There are ")) +
        std::to_string(m_elecUnconvertible) +
        JpEn("個ありました。", " figures which could not be converted to 3D inside electrical cable duct/trays.") +
        shownIn2D;
    FailMsg(text.c_str(), 20, 0);
  }
}

// Equipment whose code has part records is built as a standard part; the rest goes to
// ConvertElecComponent. Both ways leave one chain, which is raised, numbered, linked to its
// element and only then added to m_resultChain.
int ElectricConverter::ConvertElecEquipment(OTEntityProperty* figure) {
  ElecEquipmentAttribute* attribute = FindElecEquipment(figure);
  if (attribute == nullptr || attribute->points.empty()) return 1;
  const uint64_t element = figure->elementNumber;

  const int lineColor = m_figures.GetColorIndex(attribute->lineColor, false, false);
  bool found = false;
  int layer = 0;
  m_parts.FindChildLayerKind(figure, &found, &layer);

  attribute->lookupCode = ElecLookupCode(attribute->code);
  const Database::PartRecords* records = nullptr;
  // Without a database, records stays null and the figure takes the component way.
  if (m_db != nullptr && !m_db->FindPartText(attribute->lookupCode, &records)) {
    records = nullptr;
    // The first figure that brings the list keeps it for every later figure
    // of the same code.
    const auto* list =
        dynamic_cast<const StandardPartAttribute*>(figure->FindAttribute(kStandardPartAttributeKind, 0, 1));
    // The list is registered first and then looked up again, because the conversion below works on
    // the database's records and not on the figure's attribute. If either step fails, records is
    // null and the component way is taken.
    if (list != nullptr && SetPartText(m_db, attribute->lookupCode, *list) &&
        !m_db->FindPartText(attribute->lookupCode, &records)) {
      records = nullptr;
    }
  }

  Index* chain = nullptr;
  Index* first = nullptr;
  if (records != nullptr) {
    ElectricStandardPart part;
    part.frame = attribute->points;
    part.normalizedCode = attribute->lookupCode;
    part.color = attribute->fillColor;
    const int result = m_parts.ConvertStandardEquipment(&part, records, layer, lineColor, std::string(), &chain);
    // A result of 1 or more without entities falls back to the plain figure. A result below 1
    // without entities leaves chain null, and the figure then adds nothing.
    if (result >= 1 && chain == nullptr) chain = m_figures.ConvertFigureTree(figure, 0, 0);
    if (chain != nullptr) {
      // The name falls back to the code, and when both are empty to the text for unknown
      // equipment.
      const std::string& name = !attribute->name.empty()   ? attribute->name
                                : !attribute->code.empty() ? attribute->code
                                                           : std::string();
      const std::string euc = CutEucText(
          name.empty() ? std::string(JpEn("不明な器具", "Unknown Equipment")) : SjisToEucText(name), kMaxNameBytes);
      // Only a lack of memory fails the write: the equipment then goes without
      // its name.
      (void)AddSubrecords(chain, kKindName, {euc.c_str()});
    }
  } else {
    ConvertElecComponent(figure, layer, lineColor, &chain, &first);
  }
  if (chain == nullptr) return 1;
  // Heights are given above the sheet's floor, as for every other figure.
  RaiseChain(chain, m_sheetLevel);

  // Numbering comes before the links below, which store entity ids.
  if (!NumberFigureChain(chain)) return 1;
  m_figures.LinkChainEntities(element, chain, nullptr);
  if (m_db != nullptr) {
    // Only the box way of ConvertElecComponent sets first. The id is carried in the pointer
    // argument as a plain number, so it must never be dereferenced.
    if (first != nullptr) {
      m_db->SetEntityData(element, reinterpret_cast<void*>(static_cast<uintptr_t>(EntityIdOf(*first))));
    }
    m_db->AddEntityLink(element, EntityIdOf(*chain));
  }
  m_figures.SetChainSheetNumber(chain);
  LinkEntityChain(&m_resultChain, chain);
  return 1;
}

// Tries a mapped parametric part first, then a box with body and head, and at last the plain 2D
// figure. Parts are built in local coordinates and must be placed exactly once; `placed` records
// whether the main chain has been.
int ElectricConverter::ConvertElecComponent(OTEntityProperty* figure, int layer, int lineColor, Index** chain,
                                            Index** first) {
  *first = nullptr;
  const ElecEquipmentAttribute* attribute = FindElecEquipment(figure);
  if (attribute == nullptr) return 1;
  const ElecEquipmentAttribute& e = *attribute;
  const bool debug = IsDebugMode() != 0;

  // A fill colour of -1 means the figure has none of its own and takes the one from the settings.
  const int fillColor = e.fillColor == -1 ? m_elecPartFillColor
                                          : m_figures.GetColorIndex(static_cast<uint32_t>(e.fillColor), true, false);
  FPointArray local;
  Matrix4d toWorld;
  bool valid = MakeElecComponentFrame(e.points, &local, &toWorld);
  const bool checkMarker = valid && IsCheckSymbolName(e.code);
  Index* debugChain = nullptr;
  bool placed = false;

  if (valid) {
    // A downlight of shape 1 with unequal sides skips the mapping: 150 by 200 goes straight to the
    // box, while 150 by 150 tries the mapping first.
    bool boxRoute = e.equipmentKind == kDownlight && e.shape == 1 && e.depth != e.width && !checkMarker;
    if (!boxRoute) {
      PartMappingEntry entry;
      // Only a negative part number selects a parametric part, and it is passed on with its sign
      // turned: -12 becomes 12. The entry is read only after the look-up has succeeded.
      const bool built =
          m_parts.FindBuzaiConvUnit(e.code, &entry) && entry.partNumber < 0 &&
          m_parts.ConvertParametricEquipment(nullptr, e.code, FPoint(e.depth, e.width, e.height), local, layer,
                                             lineColor, -entry.partNumber, entry.name, entry.rotationMode, entry.angles,
                                             entry.offsets, entry.parameters, chain);
      if (built) {
        if (checkMarker) {
          Point3d top;
          // The matrix only turns, so the first frame point is added afterwards to reach the
          // marker's top in the drawing.
          TransformPoint(Point3d{0.0, 0.0, static_cast<double>(e.height)}, toWorld, &top);
          AddCheckMarkerKeyframe(e.name, FPoint(top.x, top.y, top.z) + e.points[0],
                                 (e.points[1] - e.points[0]).ToUnitVector(), figure->elementNumber);
        }
        if (debug) {
          for (Index* x = *chain; x != nullptr; x = x->next) SetPrimitiveStyleFields(x, 1, 0);
          // In debug mode a body that cannot be built makes the whole component invalid, even
          // though the mapped part was built.
          valid = BuildElecComponentBody(local, e, layer, kDebugBodyColor, &debugChain, nullptr) == 1;
        }
      } else if (checkMarker) {
        // A check marker has no box to fall back on; without a mapped part it is logged and kept
        // as a 2D figure.
        valid = false;
      } else {
        boxRoute = true;
      }
    }
    if (boxRoute) {
      const auto* opening =
          dynamic_cast<const RoundBodyAttribute*>(figure->FindAttribute(kRoundBodyAttributeKind, 0, 1));
      Index* views = m_figures.ConvertFigureTree(figure, layer, 0);
      if (views != nullptr && opening != nullptr) {
        // A body of the opening's size stands for the drawing.
        FreeEntityChain(views);
        // Clearing the pointer matters twice: no freed views get linked, and the placing below,
        // which stops at views, then covers the whole chain.
        views = nullptr;
      }
      if (views != nullptr) {
        EquipmentAttribute box;
        box.code = e.code;
        box.length = e.width;
        box.width = e.depth;
        box.height = e.height;
        box.frame = e.points;
        // The offset is half of each size: width 200, depth 100 and height 50 give (-100, -50,
        // -25). A downlight keeps 0 in height.
        box.boxOffset = FPoint(-e.width / 2.0, -e.depth / 2.0, e.equipmentKind == kDownlight ? 0.0 : -e.height / 2.0);
        // 0 only when the main view's mark could not be stored: the views are
        // laid all the same.
        (void)m_parts.BuildEquipmentBox(&box, views, false, false, true);
        LinkEntityChain(chain, views);
      }
      // 0 when the shape has no body or the store ran out of memory; nothing is
      // kept, and the box goes on with its
      // views and head.
      (void)BuildElecComponentBody(local, e, layer, 0, chain, opening);
      *first = *chain;
      int type[3] = {0, 0, 0};
      valid = CreateElecBoxHead(local[0], e, layer, type, chain) == 1;
      // Body and head stand before the views in the chain and are still local. The views come from
      // the figure's own drawing, so the placing stops there.
      PlaceEntities(*chain, views, toWorld, e.points[0]);
      placed = true;
    }
  }

  // Also reached after the box way when its head failed. The chain then holds the views too, so
  // freeing it drops everything, and first must be cleared because it points into that chain.
  if (!valid) {
    m_logList.push_back(FormatElecEquipLogLine(figure));
    ++m_elecUnconvertible;
    FreeEntityChain(*chain);
    FreeEntityChain(debugChain);
    *first = nullptr;
    *chain = m_figures.ConvertFigureTree(figure, 0, 0);
    // A mode the store allows, on entities that are there: nothing that can
    // fail.
    for (Index* x = *chain; x != nullptr; x = x->next) (void)SetEntityMode(x, 1, kKeptElectric2DModeNo);
    return 1;
  }

  if (!debug) {
    const int color = checkMarker ? m_elecEquipFillColor : fillColor;
    for (Index* x = *chain; x != nullptr; x = x->next) SetPrimitiveStyleFields(x, 0, static_cast<uint32_t>(color));
  } else {
    // The markers are made from the local frame points and so need the same placing as the body.
    CreatePointMarkerEntities(local, layer, &debugChain);
  }
  // Without their colour records (store out of memory) the entities keep their
  // style colour.
  if (!placed) (void)PaintChainColor(lineColor, *chain);
  if (debugChain != nullptr) {
    // Each chain is placed before the two are joined; placing after the join would move entities
    // twice. On the box way the main chain already stands in place and only the markers move.
    PlaceEntities(debugChain, nullptr, toWorld, e.points[0]);
    if (!placed) {
      PlaceEntities(*chain, nullptr, toWorld, e.points[0]);
      placed = true;
    }
    LinkEntityChain(chain, debugChain);
  }
  // Reached unplaced by a mapped part without a debug chain, which is the normal case outside
  // debug mode.
  if (!placed) PlaceEntities(*chain, nullptr, toWorld, e.points[0]);
  return 1;
}

// Keeps a level view towards the marker. Dropping z shortens the direction, so it is made a unit
// vector again: (0.6, 0, 0.8) becomes (1, 0, 0). For a point at x = 5000 the eye is then at x =
// 3000, at the point's own height.
void ElectricConverter::AddCheckMarkerKeyframe(const std::string& name, const FPoint& point, const FPoint& direction,
                                               uint64_t element) {
  FPoint d = direction;
  d.z = 0.0;
  d = d.ToUnitVector();
  if (d.x == 0.0 && d.y == 0.0) return;  // an upright marker looks nowhere
  CheckMarkerKeyframe keyframe;
  keyframe.eye = point - d * kCheckMarkerEyeDistance;
  keyframe.direction = d;
  keyframe.name = name;
  keyframe.flag = 1;
  keyframe.element = element;
  m_checkMarkerKeyframes.push_back(keyframe);
}

// Sets the texts to the figure's level before the conversion, so that the entities are made from
// the changed corners; the sheet level is applied to the finished chain. The figure must not be
// null, which ConvertElectric has checked.
int ElectricConverter::ConvertElecLevelFigure(OTEntityProperty* figure) {
  const auto* attribute = dynamic_cast<const ElecLevelAttribute*>(figure->FindAttribute(kElecLevelAttributeKind, 0, 1));
  if (attribute == nullptr) return 1;
  // Only the figure's own texts: those of its child figures keep their place.
  for (auto& item : figure->primitives) {
    if (auto* text = dynamic_cast<OTPrimTextProperty*>(item.get())) {
      SetTextItemLevel(text, attribute->grey, attribute->level);
    }
  }
  Index* chain = m_figures.ConvertFigureTree(figure, 0, 0);
  if (chain == nullptr) return 1;
  RaiseChain(chain, m_sheetLevel);
  if (!NumberFigureChain(chain)) return 1;
  if (m_db != nullptr) m_db->AddEntityLink(figure->elementNumber, EntityIdOf(*chain));
  m_figures.SetChainSheetNumber(chain);
  LinkEntityChain(&m_resultChain, chain);
  return 1;
}

void ElectricConverter::SetTextItemLevel(OTPrimTextProperty* item, int grey, double level) {
  if (item == nullptr) return;
  // The level replaces the old height and is not added to it, so a second call with the same level
  // changes nothing.
  for (FPoint& p : item->corners) p.z = level;
  if (grey == 1) item->color = kGreyText;
}

// Gives one comma-separated line, such as "42,,Electrical Component,Downlight-A1" in English. A
// null figure is written as element 0 with the unknown text.
std::string ElectricConverter::FormatElecEquipLogLine(const OTEntityProperty* figure) {
  const int64_t element = figure != nullptr ? static_cast<int64_t>(figure->elementNumber) : 0;
  const std::string number = FormatString("%" PRId64, element);
  const ElecEquipmentAttribute* attribute = FindElecEquipment(figure);
  if (attribute == nullptr) return number + JpEn(",不明(電気部品)", ",Unknown(Electrical Component)");
  return number + JpEn(",,電気部品,", ",,Electrical Component,") + EquipmentKindText(attribute->equipmentKind) + "-" +
         attribute->name;
}
