// Conveyance parts that the equipment path builds (shape codes 1100 and
// 1101): their orientation frame is derived from their ports, then they are
// built as mapped parts (convert/mapped_parts.cpp). And the straight stub
// of an equipment with a box extension.
#include "convert/equipment_made_parts.h"

#include <cmath>
#include <string>

#include "convert/conveyance_attribute.h"
#include "convert/open_vamo2d.h"
#include "convert_arch_elec/entity_kind.h"
#include "document/database.h"
#include "geometry/vector.h"
#include "parts/conveyance_helpers.h"
#include "parts/entity_helpers.h"
#include "parts/geometry_helpers.h"
#include "parts/table_files.h"
#include "platform/mode.h"
#include "store/dictionary.h"
#include "store/domain_records.h"
#include "store/entity_classes.h"
#include "store/entity_edits.h"
#include "store/primitives.h"
#include "store/search.h"
#include "store/store.h"

namespace {

// Shape codes: a part whose code takes its size (1100) and one built as a
// surface (1101).
constexpr int kSizedEquipmentPart = 1100;
constexpr int kSurfaceEquipmentPart = 1101;

bool UnitVector(const Point3d& d, Point3d* out) {
  const double length = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
  if (length == 0.0) return false;
  *out = {d.x / length, d.y / length, d.z / length};
  return true;
}

Point3d Cross(const Point3d& a, const Point3d& b) {
  return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

FPoint ToFPoint(const Point3d& p) { return FPoint(p.x, p.y, p.z); }

// Stub port kinds whose connection adds its length to the box extension.
constexpr int kStubPortKind76 = 4;
constexpr int kStubPortKind80 = 5;
// The draw kind of a stub coloured by its equipment's box.
constexpr int32_t kBoxColourDrawKind = 3;

struct StubValues {
  int portKind = 0;
  double width = 0.0;
  double height = 0.0;  // 0: round
};

// The stub's keys of the attribute text; a value that does not read counts
// as absent.
StubValues ReadStubValues(const EquipmentAttribute& attribute) {
  StubValues v;
  int64_t kind = 0;
  if (attribute.fields.GetInt("stubPortKind", &kind) && kind >= INT32_MIN && kind <= INT32_MAX) {
    v.portKind = static_cast<int>(kind);
  }
  attribute.fields.GetDouble("stubWidth", &v.width);
  attribute.fields.GetDouble("stubHeight", &v.height);
  return v;
}

double StubPortLength(int portKind) {
  if (portKind == kStubPortKind76) return 76.0;
  if (portKind == kStubPortKind80) return 80.0;
  return 0.0;
}

Point3d Along(const Point3d& p, const Point3d& axis, double t) {
  return {p.x + axis.x * t, p.y + axis.y * t, p.z + axis.z * t};
}

EquipmentAttribute* FindEquipment(const OTEntityProperty* figure) {
  if (figure == nullptr) return nullptr;
  return dynamic_cast<EquipmentAttribute*>(figure->FindAttribute(kEquipmentAttributeKind, 0, 1));
}

}  // namespace

bool GetEquipmentStubRun(const EquipmentAttribute& attribute, Point3d* start, Point3d* end) {
  if (attribute.frame.size() < 4) return false;
  const StubValues stub = ReadStubValues(attribute);
  const double back = StubPortLength(stub.portKind);
  const double run = attribute.boxExtension + back;
  if (!(run > 0.0) || !(stub.width > 0.0)) return false;
  const FPoint& o = attribute.frame[0];
  const FPoint& z = attribute.frame[3];
  Point3d axis;
  if (!UnitVector({z.x - o.x, z.y - o.y, z.z - o.z}, &axis)) return false;
  const Point3d origin{o.x, o.y, o.z};
  // A rectangular stub reaches back over its port's connection; a round
  // one starts at the origin.
  *start = stub.height != 0.0 ? Along(origin, axis, -back) : origin;
  *end = Along(*start, axis, run);
  return true;
}

bool ConvertEquipmentStub(OpenVamo2D* converter, OTEntityProperty* figure) {
  const EquipmentAttribute* attribute = FindEquipment(figure);
  if (converter == nullptr || attribute == nullptr || attribute->groupFlag == 1) return false;
  Point3d start;
  Point3d end;
  if (!GetEquipmentStubRun(*attribute, &start, &end)) return false;
  const StubValues stub = ReadStubValues(*attribute);
  const FPoint& o = attribute->frame[0];
  const FPoint& x = attribute->frame[1];
  Point3d a1;
  Point3d a3;
  if (!UnitVector({x.x - o.x, x.y - o.y, x.z - o.z}, &a1) ||
      !UnitVector({end.x - start.x, end.y - start.y, end.z - start.z}, &a3)) {
    return false;
  }

  // The box's colour: the equipment's own colour when its first outline is
  // drawn and it is not filled by its code.
  int32_t boxColour = -2;
  if (!attribute->outlines.empty() && attribute->outlines.front().flag != 0 && attribute->fillMode == 0) {
    boxColour = converter->GetColorIndex(attribute->color, false, true);
  }
  int layer = 1;
  int colour = 0;
  converter->FindFigureLayerAndColor(figure, &layer, &colour, false);

  Index* entity = nullptr;
  if (CreateEntity(kClassSurface, layer, 1, 1, &entity) != 0 || entity == nullptr) return false;
  bool ok = true;
  if (stub.height != 0.0) {
    SRectangle section{};
    SRectangle2 solid{};
    ok = MakeRectRecord(start, stub.width, stub.height, a3, a1, &section) == 0;
    if (ok) {
      MakeBoxRecord(section, {end.x - start.x, end.y - start.y, end.z - start.z}, &solid);
      ok = AddSubrecords(entity, kKindSrectangle2, {&solid}) == 0;
    }
  } else {
    SCircle2 solid{};
    for (int i = 0; i < 2; ++i) {
      const Point3d& c = i == 0 ? start : end;
      SCircle& s = solid.s[i];
      s.o[0] = c.x, s.o[1] = c.y, s.o[2] = c.z;
      s.x[0] = a1.x, s.x[1] = a1.y, s.x[2] = a1.z;
      s.z[0] = a3.x, s.z[1] = a3.y, s.z[2] = a3.z;
      s.r[0] = s.r[1] = stub.width / 2.0;
    }
    solid.l = 1;
    ok = AddSubrecords(entity, kKindScircle2, {&solid}) == 0;
  }
  if (ok && colour > 0) {
    const int32_t value = colour;
    ok = AddSubrecords(entity, kKindColor, {&value}) == 0;
  }
  if (ok) {
    const int32_t style = MakeStyleCode(1, "solid");
    ok = AddSubrecords(entity, kKindStyle, {&style}) == 0;
  }
  if (ok && boxColour >= 1) SetEntityDrawCodes(entity, kBoxColourDrawKind, boxColour);
  if (ok) ok = AssignEntityNumbers(entity) == 0;
  if (!ok) {
    FreeEntity(entity);
    return false;
  }
  if (converter->m_db != nullptr) converter->m_db->AddEntityLink(figure->elementNumber, EntityIdOf(*entity));
  converter->SetChainSheetNumber(entity);
  LinkEntityChain(&converter->m_resultChain, entity);
  return true;
}

bool OpenVamo2D::ConvertEquipmentPart(OTEntityProperty* figure, int shapeCode, int material, int partNumber,
                                      int jointTable) {
  if (figure == nullptr) return false;
  if (shapeCode != kSizedEquipmentPart && shapeCode != kSurfaceEquipmentPart) return false;
  OTAttributeProperty* attribute = figure->FindAttribute(kConveyancePartAttributeKind, 0, 1);
  ConveyancePartAttribute part;
  if (attribute == nullptr || !ReadConveyancePartFields(*attribute, &part)) return false;

  Index* work = nullptr;
  if (NewEntity(&work) != 0 || work == nullptr) return false;
  struct WorkGuard {
    Index* entity;
    ~WorkGuard() { FreeEntity(entity); }
  } guard{work};
  if (BuildPartPorts(work, figure, shapeCode) != 0) return false;
  Point3d port1;
  Point3d port2;
  double sizes[kPortSizeCount] = {};
  if (GetSubrecord(work, kKindLoc, 1, &port1) != 0 || GetSubrecord(work, kKindLoc, 2, &port2) != 0 ||
      GetSubrecord(work, kKindKazu, 2, sizes) != 0) {
    return false;
  }

  // The frame the mapped part is oriented by: origin, then three axes.
  Point3d axes[3];
  if (shapeCode == kSizedEquipmentPart) {
    // The size of the far port completes the code the mapping table knows.
    part.partCode += std::to_string(static_cast<int>(sizes[0]));
    Point3d direction;
    if (GetSubrecord(work, kKindVec, 1, &direction) != 0) {
      if (part.directions.empty()) return false;
      direction = {part.directions[0].x, part.directions[0].y, part.directions[0].z};
    }
    if (!UnitVector({port2.x - port1.x, port2.y - port1.y, port2.z - port1.z}, &axes[0]) ||
        !UnitVector({direction.x - port1.x, direction.y - port1.y, direction.z - port1.z}, &axes[1])) {
      return false;
    }
    axes[2] = Cross(axes[0], axes[1]);
  } else {
    if (!UnitVector({port1.x - port2.x, port1.y - port2.y, port1.z - port2.z}, &axes[0])) return false;
    if (PerpendicularVector(axes[0], &axes[1]) != 0) return false;
    axes[2] = Cross(axes[0], axes[1]);
    part.shapeValues[1] = sizes[4];
    part.shapeValues[0] = 2.0 * sizes[4] + sizes[0];
  }
  part.extraPoints = {FPoint(0.0, 0.0, 0.0), ToFPoint(axes[0]), ToFPoint(axes[1]), ToFPoint(axes[2])};
  // Every later reader of the figure sees the completed code and frame.
  AddConveyancePartFields(part, &attribute->fields);

  Index* chain = nullptr;
  if (ConvertMappedPart(figure, &chain) == 0) return false;
  if (chain == nullptr) return true;  // a steel member: its converter placed it

  if (shapeCode == kSizedEquipmentPart) {
    Index* heads = nullptr;
    ExtractEntitiesByKind(kClassPartHead, &chain, &heads);
    TypeRecord type{};
    if (heads != nullptr && GetSubrecord(heads, kKindType, 1, &type) == 0) {
      if (material >= 0) type.dat[0] = material;
      if (partNumber >= 0) type.dat[1] = partNumber;
      if (jointTable >= 0) type.dat[2] = jointTable;
      // Over the record just read, in place: nothing to allocate.
      (void)UpdateSubrecords(heads, kKindType, {&type});
    }
    SetChainSheetNumber(heads);
    SetChainSheetNumber(chain);
    LinkEntityChain(&m_resultChain, heads);
    LinkEntityChain(&m_resultChain, chain);
  } else {
    Index* bodies = nullptr;
    ExtractEntitiesByKind(kClassPart, &chain, &bodies);
    if (bodies != nullptr) {
      bodies->classNo = kClassSurface;
      (void)DeleteSubrecordsOfKind(bodies, kKindGroup);
      SetChainSheetNumber(bodies);
      LinkEntityChain(&m_resultChain, bodies);
    }
    // The rest was linked to the element when it was made.
    if (m_db != nullptr) {
      for (const Index* e = chain; e != nullptr; e = e->next) {
        m_db->RemoveEntityLink(figure->elementNumber, EntityIdOf(*e));
      }
    }
    FreeEntityChain(chain);
  }
  return true;
}

bool ConvertEquipmentWithPorts(OpenVamo2D* converter, OTEntityProperty* figure) {
  const EquipmentAttribute* attribute = FindEquipment(figure);
  if (converter == nullptr || attribute == nullptr || figure->children.empty() || !figure->children.front()) {
    return false;
  }
  const OTEntityProperty& child = *figure->children.front();
  if (child.primitives.empty() || !child.primitives.front()) return false;
  const OTPrimitiveProperty& first = *child.primitives.front();
  const int layer = converter->MapLayerNumber(first.layer);
  const int colour = IsDebugMode() ? 0 : converter->GetColorIndex(first.color, false, false);

  Index* chain = converter->BuildPortCone(&first, 0, attribute);
  if (chain == nullptr) {
    converter->m_logList.push_back(converter->MakeEquipmentLogLine(figure));
    ++converter->m_equipmentFailed;
    return true;
  }
  int missing = 0;
  Index* outlines = converter->BuildEquipmentOutlines(attribute, layer, &missing);
  Index* box = converter->BuildEquipmentRegionBox(attribute, layer, colour, nullptr);
  Index* head = converter->BuildEquipmentPartHead(attribute, layer, colour);
  Index* ports = converter->BuildEquipmentPorts(attribute, layer);
  const bool partial = box == nullptr || head == nullptr || (!attribute->outlines.empty() && outlines == nullptr) ||
                       (!attribute->connections.empty() && ports == nullptr);
  for (Index* piece : {outlines, box, head, ports}) {
    if (piece != nullptr) LinkEntityChain(&chain, piece);
  }
  if (AssignEntityNumbers(chain) != 0) {
    FreeEntityChain(chain);  // unnumbered entities never enter the drawing
    converter->m_logList.push_back(converter->MakeEquipmentLogLine(figure));
    ++converter->m_equipmentFailed;
    return true;
  }
  SetGroupLinks(chain);
  if (partial) {
    ++converter->m_equipmentPartial;
  } else {
    ++converter->m_equipmentConverted;
  }
  const std::string nameEuc = SjisToEucText(attribute->name);
  const std::string codeEuc = SjisToEucText(attribute->code);
  for (Index* e = chain; e != nullptr; e = e->next) {
    if (e->classNo == kClassSurface) (void)PackEntityKind(e, nameEuc.c_str(), codeEuc.c_str(), 2, 0, 0);
  }
  if (Database* db = converter->m_db) {
    for (const Index* e = chain; e != nullptr; e = e->next) db->AddEntityLink(figure->elementNumber, EntityIdOf(*e));
    for (const EquipmentConnection& c : attribute->connections) {
      if (c.connectedElement != 0) db->m_mapPartLinks[figure->elementNumber].insert(c.connectedElement);
    }
  }
  converter->SetChainSheetNumber(chain);
  LinkEntityChain(&converter->m_resultChain, chain);
  return true;
}
