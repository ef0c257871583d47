// Equipment figures (class category 3): sanitary fixtures, air-conditioning
// units, nozzles, tanks, check markers and the like. Each figure with an
// equipment attribute becomes, in this order of preference, the stored
// standard part its drawing supplies, the library or parametric part its
// code is mapped to, or a region box of its size with a part head, ports
// and outlines and its 2D drawing laid onto the box. Every figure is
// counted as converted, partial (some pieces missing) or failed.
#include "convert/equipment_conversion.h"

#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "convert/equipment_converter.h"
#include "convert/equipment_made_parts.h"
#include "convert/figure_services.h"
#include "convert/frame_math.h"
#include "convert/open_vamo2d.h"
#include "convert/part_mapping.h"
#include "convert/region_boxes.h"
#include "convert/standard_parts.h"
#include "convert_arch_elec/entity_kind.h"
#include "document/database.h"
#include "document/entity_links.h"
#include "entitygeom/entity_transforms.h"
#include "geometry/kernel.h"
#include "geometry/vector.h"
#include "handover/figure_props.h"
#include "parts/entity_helpers.h"
#include "parts/table_files.h"
#include "platform/jtext.h"
#include "platform/mode.h"
#include "platform/text.h"
#include "store/dictionary.h"
#include "store/index.h"
#include "store/primitives.h"
#include "store/search.h"
#include "store/store.h"

namespace {

constexpr int kClassPart3D = 59;
// Names of equipment entities are cut to this many EUC-JP bytes.
constexpr size_t kEquipmentNameBytes = 50;
// Kind word of an equipment's 3D part (display name and code, no prefix
// and no suffix).
constexpr int kEquipmentEntityKind = 2;
// The eye of a check marker's key frame stands this far behind the marker.
constexpr double kEquipmentConversionCheckMarkerEyeDistance = 3000.0;
// Figure group number of pieces that the view placement leaves alone.
constexpr int32_t kUnplacedFigureGroup = -1;

const char* const kCheckSymbolNames[] = {
    "A0Z11%3DCHECKMEN",   "S0Z11%3DCHECKMEN",    "E0X113DCHECKMEN",     "A0Z13%3DCHECKASHIBA", "S0Z13%3DCHECKASHIBA",
    "E0X133DCHECKASHIBA", "A0Z12%3DCHECKDAISYA", "S0Z12%3DCHECKDAISYA", "E0X123DCHECKDAISYA",
};

const char* const kCouplerCodes[] = {
    "A0S93%FRON_COUPLER2", "A1S93%FRON_COUPLER2", "A2S93%FRON_COUPLER2",
    "A3S93%FRON_COUPLER2", "A4S93%FRON_COUPLER2", "A5S93%FRON_COUPLER2",
};

EquipmentAttribute* FindEquipmentAttribute(const OTEntityProperty* figure) {
  if (figure == nullptr) return nullptr;
  return dynamic_cast<EquipmentAttribute*>(figure->FindAttribute(kEquipmentAttributeKind, 0, 1));
}

// The figure's connections become the part links of the element, next to
// the links it has already (a group collects those of its members).
void AddNumberLinks(Database* db, uint64_t element, const std::vector<EquipmentConnection>& connections) {
  if (db == nullptr || element == 0) return;
  for (const EquipmentConnection& c : connections) {
    if (c.connectedElement != 0) db->Links().PartLinks()[element].insert(c.connectedElement);
  }
}

// The name subrecord of the chain's first entity: replaces its first
// `name`, or adds one. False when the name could not be stored.
bool SetFirstEntityName(Index* chain, const EquipmentAttribute& attribute) {
  if (chain == nullptr) return true;
  const std::string euc = CutEucText(SjisToEucText(EquipmentDisplayName(attribute)), kEquipmentNameBytes);
  return SetSubrecords(chain, kKindName, {euc.c_str()}) == kDbOk;
}

// Sets the figure group number of an entity (its first `figgroupno`).
// False when it could not be stored.
bool SetFigureGroup(Index* entity, int32_t group) {
  return entity == nullptr || SetSubrecords(entity, kKindFiggroupno, {&group}) == kDbOk;
}

// A kept equipment drawing lies in the drawing plane (height 0) as the 2D
// application drew it. The view placement moves the views it places (figure
// groups 0..4) onto the box; whatever it leaves (no figure group, or
// kUnplacedFigureGroup: the plain drawing and the outlines) is raised to
// the sheet's level, as every figure kept as drawn is.
void RaiseUnplacedToSheet(Index* chain, double level) {
  if (level == 0.0) return;
  Matrix4d move;
  MatrixTranslate(Point3d{0.0, 0.0, level}, 1, &move);
  for (Index* e = chain; e != nullptr; e = e->next) {
    int32_t group = kUnplacedFigureGroup;
    if (GetSubrecord(e, kKindFiggroupno, 1, &group) == 0 && group >= 0 && group <= 4) continue;
    TransformEntity(e, 1, &move);
  }
}

// Rebuilds the placement of a library part whose rotation and offset come
// from its mapping row: row rotation and offset first, then the frame.
void RebuildMappedPlacement(const EquipmentAttribute& attribute, const PartMappingEntry& entry, Brep* brep) {
  Matrix4d m;
  MatrixIdentity(&m);
  const double* a = entry.angles;
  if (a[0] != 0.0 || a[1] != 0.0 || a[2] != 0.0) {
    Matrix4d rx, ry, rz, xy;
    MatrixRotateX(-a[0] * kRadiansPerDegree, &rx);
    MatrixRotateY(-a[1] * kRadiansPerDegree, &ry);
    MatrixRotateZ(-a[2] * kRadiansPerDegree, &rz);
    MatrixMultiply(rx, ry, &xy);
    MatrixMultiply(xy, rz, &m);
  }
  const double offset[3] = {std::atof(entry.offsets[0].c_str()), std::atof(entry.offsets[1].c_str()),
                            std::atof(entry.offsets[2].c_str())};
  if (offset[0] != 0.0 || offset[1] != 0.0 || offset[2] != 0.0) {
    for (int i = 0; i < 3; ++i) m.m[3][i] = offset[i];
  }
  Matrix4d placement;
  MatrixIdentity(&placement);
  bool mirrored = false;
  BuildPlacementMatrix(attribute.frame, true, &placement, nullptr, &mirrored);
  Matrix4d result;
  MatrixMultiply(m, placement, &result);
  for (int r = 0; r < 4; ++r) {
    for (int c = 0; c < 4; ++c) brep->matSet[r][c] = result.m[r][c];
  }
  brep->fMirror = mirrored ? 1 : 0;
}

// Depth-first search of the figure's children for the first primitive that
// is drawn (not a circle or ellipse of colour 255).
const OTPrimitiveProperty* FindDrawnPrimitive(const OTEntityProperty* figure) {
  for (const auto& child : figure->children) {
    if (!child) continue;
    for (const auto& p : child->primitives) {
      if (!p) continue;
      const bool hidden = p->color == 255 && (p->kind == kPrimCircle || p->kind == kPrimEllipse);
      if (!hidden) return p.get();
    }
    if (const OTPrimitiveProperty* found = FindDrawnPrimitive(child.get())) return found;
  }
  return nullptr;
}

}  // namespace

bool IsCheckSymbolName(const std::string& code) {
  for (const char* name : kCheckSymbolNames) {
    if (code == name) return true;
  }
  return false;
}

bool IsCouplerCode(const std::string& code) {
  for (const char* name : kCouplerCodes) {
    if (code == name) return true;
  }
  return false;
}

std::string NormalizeEquipmentCode(const std::string& code) {
  if (code.size() < 3 || code[1] == '0') return code;
  std::string normalized = code;
  normalized[1] = '0';
  return normalized;
}

std::string EquipmentDisplayName(const EquipmentAttribute& attribute) {
  for (const std::string* text : {&attribute.name, &attribute.altName1, &attribute.altName2, &attribute.code}) {
    if (!text->empty()) return *text;
  }
  return JpEn("不明な器具", "Unknown Equipment");
}

int EquipmentConverter::ConvertEquipmentCategory(OTEntityProperty* figure) {
  if (figure != nullptr && figure->GetKind() == kEquipmentFigureKind) return ConvertEquipmentFigure(figure, 0);
  return m_figures.ConvertAs2DFigure(figure);
}

int EquipmentConverter::ConvertEquipmentFigure(OTEntityProperty* figure, uint64_t groupElement) {
  EquipmentAttribute* attribute = FindEquipmentAttribute(figure);
  if (attribute == nullptr) {
    m_logList.push_back(MakeEquipmentLogLine(figure));
    ++m_equipmentFailed;
    return 0;
  }
  if (groupElement == 0) groupElement = figure->elementNumber;

  if (IsCheckSymbolName(attribute->code)) AddCheckMarkerKeyframe(attribute, figure->elementNumber);
  // Couplers drawn with their ports are built from them.
  if (IsCouplerCode(attribute->code) && ConvertEquipmentWithPorts(this, figure)) return 1;

  if (attribute->groupFlag == 1) {
    for (const auto& child : figure->children) {
      if (child && child->GetKind() == kEquipmentFigureKind) ConvertEquipmentFigure(child.get(), groupElement);
    }
    // A group standing for a duct box; one that cannot be built as a box
    // takes the ordinary way below.
    if (ConvertEquipmentBox(this, figure)) return 1;
  }

  Index* chain = nullptr;
  const int convertedBefore = m_equipmentConverted;
  ConvertEquipment(figure, &chain);
  if (chain != nullptr) {
    if (m_db != nullptr) {
      for (Index* e = chain; e != nullptr; e = e->next) m_db->AddEntityLink(groupElement, EntityIdOf(*e));
    }
    AddNumberLinks(m_db, groupElement, attribute->connections);
    m_figures.SetChainSheetNumber(chain);
    Index* part = nullptr;
    if (FindChainEntityByKind(kClassPart3D, chain, &part) == 0 && part != nullptr) {
      const std::string name = SjisToEucText(attribute->name);
      const std::string code = SjisToEucText(attribute->code);
      // A part without its kind is made only in part.
      if (PackEntityKind(part, name.c_str(), code.c_str(), kEquipmentEntityKind, 0, 0) != kDbOk &&
          m_equipmentConverted > convertedBefore) {
        --m_equipmentConverted;
        ++m_equipmentPartial;
      }
    }
    LinkEntityChain(&m_resultChain, chain);
  }
  // A single equipment with a box extension gets its straight stub.
  if (attribute->groupFlag == 0 && attribute->boxExtension > 0.0) ConvertEquipmentBox(this, figure);
  return 1;
}

int EquipmentConverter::ConvertEquipment(OTEntityProperty* figure, Index** chainOut) {
  EquipmentAttribute* attribute = FindEquipmentAttribute(figure);
  if (attribute == nullptr) {
    m_logList.push_back(MakeEquipmentLogLine(figure));
    ++m_equipmentFailed;
    return 0;
  }
  int layer = 1;
  int colour = 0;
  FindFigureLayerAndColor(figure, &layer, &colour, false);
  if (IsDebugMode()) colour = 0;

  attribute->normalizedCode = NormalizeEquipmentCode(attribute->code);

  const Database::PartRecords* records = nullptr;
  if (m_db != nullptr && !m_db->FindPartText(attribute->normalizedCode, &records)) {
    records = nullptr;
    const auto* standard =
        dynamic_cast<const StandardPartAttribute*>(figure->FindAttribute(kStandardPartAttributeKind, 0, 1));
    if (standard != nullptr && SetPartText(m_db, attribute->normalizedCode, *standard) &&
        !m_db->FindPartText(attribute->normalizedCode, &records)) {
      records = nullptr;
    }
  }

  Index* chain = nullptr;
  Index* debugChain = nullptr;
  Index* regionBox = nullptr;
  bool partial = false;
  PartMappingEntry entry;

  if (records != nullptr) {
    // The drawing defines the part.
    const int result =
        ConvertStoredStandardEquipment(attribute, records, layer, colour, EquipmentDisplayName(*attribute), &chain);
    if (result >= 1) {
      partial = true;
      if (chain == nullptr) {
        chain = m_figures.ConvertFigureTree(figure, 0, 0);
        RaiseChain(chain, m_sheetLevel);
      }
    }
    // A part without the equipment's name counts as made in part.
    if (!SetFirstEntityName(chain, *attribute)) partial = true;
  } else if (FindEquipmentMapping(attribute->code, &entry)) {
    const int n = entry.partNumber;
    if (n > 0) {
      const int result = ConvertMappedStandardEquipment(attribute, layer, colour, n, entry.name, entry.rotationMode,
                                                        entry.angles, entry.offsets, entry.variant, &chain);
      if (result == 1) {
        partial = true;
        if (chain == nullptr) {
          chain = m_figures.ConvertFigureTree(figure, 0, 0);
          RaiseChain(chain, m_sheetLevel);
        }
      } else if (result == 0 && chain != nullptr) {
        Index* second = chain->next;
        Brep brep{};
        if (second != nullptr && second->classNo == kClassPart3D && GetSubrecord(second, kKindBrep, 1, &brep) == 0) {
          brep.code[kBrepCodeSize - 1] = '\0';
          const Database::PartRecords* shape = nullptr;
          if (m_db == nullptr || !m_db->GetPartTextCurrent(brep.code, n, &shape)) {
            // Without its shape the part cannot be shown: the figure
            // yields nothing.
            FreeEntityChain(chain);
            return 0;
          }
          RebuildMappedPlacement(*attribute, entry, &brep);
          // Over the block just read, in place: nothing to allocate, so
          // nothing that can fail.
          (void)UpdateSubrecords(second, kKindBrep, {&brep});
          partial = true;
        }
      }
    } else {
      PrepareParametricEquipment(attribute, layer, colour, -n, entry.name, entry.rotationMode, entry.angles,
                                 entry.offsets, entry.parameters, &chain);
      if (chain == nullptr) {
        // The 2D drawing stands in for the part that could not be made.
        chain = m_figures.ConvertFigureTree(figure, 0, 0);
        RaiseChain(chain, m_sheetLevel);
        partial = chain != nullptr;
      }
    }
    if (IsDebugMode()) {
      const auto* roundBody =
          dynamic_cast<const RoundBodyAttribute*>(figure->FindAttribute(kRoundBodyAttributeKind, 0, 1));
      if (Index* kept = m_figures.ConvertFigureTree(figure, 0, 0)) LinkEntityChain(&debugChain, kept);
      if (Index* box = BuildEquipmentRegionBox(attribute, layer, colour, roundBody)) LinkEntityChain(&debugChain, box);
      if (Index* ports = BuildEquipmentPorts(attribute, layer)) LinkEntityChain(&debugChain, ports);
    }
  } else {
    // The region box: the equipment's size with its data and its drawing.
    const auto* roundBody =
        dynamic_cast<const RoundBodyAttribute*>(figure->FindAttribute(kRoundBodyAttributeKind, 0, 1));
    int missing = 0;
    Index* kept = m_figures.ConvertFigureTree(figure, 0, 0);
    if (roundBody != nullptr && kept != nullptr) {
      // A round body shows its cylinder, not its drawing.
      FreeEntityChain(kept);
      kept = nullptr;
    }
    Index* outlines = BuildEquipmentOutlines(attribute, layer, &missing);
    if (outlines == nullptr) {
      if (!attribute->outlines.empty()) ++missing;
    } else {
      for (Index* e = outlines; e != nullptr; e = e->next) {
        if (!SetFigureGroup(e, kUnplacedFigureGroup)) ++missing;
      }
    }
    if (roundBody != nullptr || attribute->length > 0.0 || attribute->width > 0.0 || attribute->height > 0.0) {
      regionBox = BuildEquipmentRegionBox(attribute, layer, colour, roundBody);
      if (regionBox == nullptr) ++missing;
    }
    Index* head = BuildEquipmentPartHead(attribute, layer, colour);
    if (head == nullptr) ++missing;
    Index* ports = BuildEquipmentPorts(attribute, layer);
    if (ports == nullptr && !attribute->connections.empty()) ++missing;

    if (kept != nullptr) LinkEntityChain(&chain, kept);
    if (outlines != nullptr) LinkEntityChain(&chain, outlines);
    if (chain != nullptr) {
      if (roundBody != nullptr) {
        if (!SetFigureGroup(chain, kUnplacedFigureGroup)) ++missing;
        RaiseUnplacedToSheet(chain, m_sheetLevel);
      } else if (attribute->height > 0.0) {
        if (BuildEquipmentBox(attribute, chain, false, true, false) == 0) ++missing;
        RaiseUnplacedToSheet(chain, m_sheetLevel);
      } else {
        // Lifted onto the box top from the frame's own height: nothing
        // stays in the drawing plane.
        LiftFigureOntoBox(attribute, chain);
      }
    }
    if (regionBox != nullptr) LinkEntityChain(&chain, regionBox);
    if (head != nullptr) LinkEntityChain(&chain, head);
    if (ports != nullptr) LinkEntityChain(&chain, ports);
    partial = missing > 0;
  }

  if (debugChain != nullptr && AssignEntityNumbers(debugChain) != kDbOk) {
    FreeEntityChain(debugChain);  // unnumbered entities never enter the drawing
    debugChain = nullptr;
  }
  if (debugChain != nullptr) {
    SetGroupLinks(debugChain);
    LinkEntityChain(chainOut, debugChain);
  }
  if (chain == nullptr) {
    m_logList.push_back(MakeEquipmentLogLine(figure));
    ++m_equipmentFailed;
    return 1;
  }
  if (AssignEntityNumbers(chain) != kDbOk) {
    FreeEntityChain(chain);  // unnumbered entities never enter the drawing
    m_logList.push_back(MakeEquipmentLogLine(figure));
    ++m_equipmentFailed;
    return 1;
  }
  SetGroupLinks(chain);
  LinkEntityChain(chainOut, chain);
  if (partial) {
    ++m_equipmentPartial;
  } else {
    ++m_equipmentConverted;
  }
  if (regionBox != nullptr && m_db != nullptr) {
    // The element's colour goes to its box (the number is the data word).
    m_db->SetEntityData(figure->elementNumber, reinterpret_cast<void*>(static_cast<uintptr_t>(EntityIdOf(*regionBox))));
  }
  return 1;
}

bool EquipmentConverter::FindFigureLayerAndColor(const OTEntityProperty* figure, int* layer, int* color, bool render) {
  if (figure == nullptr) return false;
  const OTPrimitiveProperty* primitive = FindDrawnPrimitive(figure);
  if (primitive == nullptr) return false;
  *layer = m_figures.MapLayerNumber(primitive->layer);
  *color = m_figures.GetColorIndex(primitive->color, render, false);
  return true;
}

bool EquipmentConverter::AddCheckMarkerKeyframe(const EquipmentAttribute* attribute, uint64_t element) {
  if (attribute == nullptr || attribute->frame.size() < 4) return false;
  const FPointArray& frame = attribute->frame;
  FPoint eye = frame[0];
  FPoint direction = frame[1] - frame[0];
  double sx = 1.0, sy = 1.0, sz = 1.0;
  if (GetFrameScale(frame, &sx, &sy, &sz)) eye.z += sz * attribute->height;
  direction.z = 0.0;
  direction = direction.ToUnitVector();
  // A marker whose X axis stands upright looks nowhere.
  if (direction.x == 0.0 && direction.y == 0.0) return false;
  eye = eye - direction * kEquipmentConversionCheckMarkerEyeDistance;
  CheckMarkerKeyframe keyframe;
  keyframe.eye = eye;
  keyframe.direction = direction;
  keyframe.name = attribute->name;
  keyframe.flag = 1;
  keyframe.element = element;
  m_checkMarkerKeyframes.push_back(keyframe);
  return true;
}

std::string EquipmentConverter::MakeEquipmentLogLine(const OTEntityProperty* figure) {
  const int64_t element = figure != nullptr ? static_cast<int64_t>(figure->elementNumber) : 0;
  const EquipmentAttribute* attribute = FindEquipmentAttribute(figure);
  char number[32];
  std::snprintf(number, sizeof(number), "%" PRId64, element);
  if (attribute != nullptr) {
    return std::string(number) + ",," + JpEn("機器器具", "Equipments") + "," + attribute->name;
  }
  return std::string(number) + ",," + JpEn("不明(機器器具)", "Unknown(Equipments)");
}
