// Conveyance parts that the equipment path builds (shape codes 1100 and
// 1101): their orientation frame is derived from their ports, then they are
// built as mapped parts (convert/mapped_parts.cpp). And the straight stub
// of an equipment with a box extension.
#include "convert/equipment_made_parts.h"

#include <cmath>
#include <string>

#include "convert/conveyance_attribute.h"
#include "convert/conveyance_conversion.h"
#include "convert/conveyance_converter.h"
#include "convert/equipment_converter.h"
#include "convert/figure_services.h"
#include "convert/open_vamo2d.h"
#include "convert/part_codes.h"
#include "convert_arch_elec/entity_kind.h"
#include "document/database.h"
#include "document/entity_links.h"
#include "geometry/point_ops.h"
#include "geometry/vector.h"
#include "handover/core_tables.h"
#include "handover/figure_props.h"
#include "handover/fpoint_points.h"
#include "parts/conveyance_helpers.h"
#include "parts/entity_helpers.h"
#include "parts/geometry_helpers.h"
#include "platform/jtext.h"
#include "platform/mode.h"
#include "platform/text.h"
#include "store/dictionary.h"
#include "store/domain_records.h"
#include "store/entity_classes.h"
#include "store/entity_edits.h"
#include "store/primitives.h"
#include "store/search.h"
#include "store/store.h"

namespace {

using pointops::Cross;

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

namespace {

// The box's colour: the equipment's own colour when its first outline is
// drawn and it is not filled by its code; -2 otherwise.
int32_t BoxColour(EquipmentConverter* converter, const EquipmentAttribute& attribute) {
  if (!attribute.outlines.empty() && attribute.outlines.front().flag != 0 && attribute.fillMode == 0) {
    return converter->Context().m_figures.GetColorIndex(attribute.color, false, true);
  }
  return -2;
}

// The stub solid from `start` to `end` (a surface entity, numbered), its
// section turned by `across`; layer and colour of the figure's first drawn
// primitive. Null when the entity cannot be made.
Index* MakeStubEntity(EquipmentConverter* converter, const OTEntityProperty* figure, const StubValues& stub,
                      const Point3d& start, const Point3d& end, const Point3d& across, int32_t boxColour) {
  Point3d a3;
  if (!UnitVector({end.x - start.x, end.y - start.y, end.z - start.z}, &a3)) return nullptr;
  int layer = 1;
  int colour = 0;
  converter->FindFigureLayerAndColor(figure, &layer, &colour, false);

  Index* entity = nullptr;
  if (CreateEntity(kClassSurface, layer, 1, 1, &entity) != 0 || entity == nullptr) return nullptr;
  bool ok = true;
  if (stub.height != 0.0) {
    SRectangle section{};
    SRectangle2 solid{};
    ok = MakeRectRecord(start, stub.width, stub.height, a3, across, &section) == 0;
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
      s.x[0] = across.x, s.x[1] = across.y, s.x[2] = across.z;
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
    return nullptr;
  }
  return entity;
}

// Links the stub to the figure's element, gives it the current sheet and
// puts it in front of the result chain.
void KeepStub(EquipmentConverter* converter, const OTEntityProperty* figure, Index* stub) {
  if (converter->Context().m_db != nullptr)
    converter->Context().m_db->AddEntityLink(figure->elementNumber, EntityIdOf(*stub));
  converter->Context().m_figures.SetChainSheetNumber(stub);
  LinkEntityChain(&converter->Context().m_resultChain, stub);
}

}  // namespace

bool ConvertEquipmentStub(EquipmentConverter* converter, OTEntityProperty* figure) {
  const EquipmentAttribute* attribute = FindEquipment(figure);
  if (converter == nullptr || attribute == nullptr || attribute->groupFlag == 1) return false;
  Point3d start;
  Point3d end;
  if (!GetEquipmentStubRun(*attribute, &start, &end)) return false;
  const FPoint& o = attribute->frame[0];
  const FPoint& x = attribute->frame[1];
  Point3d a1;
  if (!UnitVector({x.x - o.x, x.y - o.y, x.z - o.z}, &a1)) return false;
  Index* stub =
      MakeStubEntity(converter, figure, ReadStubValues(*attribute), start, end, a1, BoxColour(converter, *attribute));
  if (stub == nullptr) return false;
  KeepStub(converter, figure, stub);
  return true;
}

namespace {

// Figure kind of an HVAC equipment whose box stands on the HVAC duct layer.
constexpr int kHvacBoxFigureKind = 8713;
// Temporary layers of the box until the service layer groups replace them.
constexpr int kHvacDuctLayer = 4;
constexpr int kPlumbingDuctLayer = 3;
// The box is built as the elbow-like fitting of shape code 70 at its
// connecting port.
constexpr int kBoxShapeCode = 70;
// Duct kind of the box record.
constexpr int kBoxDuctKind = 14;
constexpr uint64_t kNoElement = ~uint64_t{0};

// The connection the box joins its run by: the first with a connected
// element; the first of all when none has one or that one has no class.
const EquipmentConnection* PickBoxConnection(const EquipmentAttribute& attribute) {
  if (attribute.connections.empty()) return nullptr;
  for (const EquipmentConnection& c : attribute.connections) {
    if (c.connectedElement != 0) return c.connectionClass != 0 ? &c : &attribute.connections.front();
  }
  return &attribute.connections.front();
}

// "a,b": two integers; false (outputs untouched) when absent or unreadable.
bool ReadEdgeSizes(const EquipmentAttribute& attribute, int64_t sizes[2]) {
  const std::string* value = attribute.fields.Find("edgeSizes");
  if (value == nullptr) return false;
  const size_t comma = value->find(',');
  if (comma == std::string::npos) return false;
  int64_t a = 0;
  int64_t b = 0;
  if (!ParseFieldInt(value->substr(0, comma), &a) || !ParseFieldInt(value->substr(comma + 1), &b)) return false;
  sizes[0] = a;
  sizes[1] = b;
  return true;
}

struct BoxFrame {
  Point3d centre;
  Point3d axes[3];  // unit axes a1 (width), a2 (length), a3 (height)
  double half[3];   // h1, h2, h3
};

// The box of the frame; false when the frame has fewer than four points,
// an axis of no length, or W, L or H is 0.
bool GetBoxFrame(const EquipmentAttribute& a, BoxFrame* box) {
  if (a.frame.size() < 4 || a.width == 0.0 || a.length == 0.0 || a.height == 0.0) return false;
  const FPoint& o = a.frame[0];
  double units[3];
  for (int i = 0; i < 3; ++i) {
    const FPoint& p = a.frame[static_cast<size_t>(i) + 1];
    const Point3d d{p.x - o.x, p.y - o.y, p.z - o.z};
    units[i] = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z) / 128.0;
    if (!UnitVector(d, &box->axes[i])) return false;
  }
  box->half[0] = units[0] * a.width / 2.0;
  box->half[1] = units[1] * a.length / 2.0;
  box->half[2] = units[2] * a.height / 2.0;
  const double offset[3] = {a.boxOffset.x, a.boxOffset.y, a.boxOffset.z};
  Point3d m{o.x, o.y, o.z};
  for (int i = 0; i < 3; ++i) m = Along(m, box->axes[i], offset[i] * units[i] + box->half[i]);
  box->centre = m;
  return true;
}

Vec3Record ToRecord(const Point3d& p) { return Vec3Record{{p.x, p.y, p.z}}; }

// The work entity of a duct box: its two ports, part records, colour and,
// with a box, the three axis lines and the box record. 0 or a status.
int FillBoxWorkEntity(EquipmentConverter* converter, const OTEntityProperty* figure,
                      const EquipmentAttribute& attribute, const EquipmentConnection& connection, const BoxFrame* box,
                      Index* work) {
  const int figureKind = GetConveyanceFigureKind(*figure);
  const int sizeClass = connection.connectionClass;
  int shapeCode = 0;
  int material = 0;
  int partNumber = 0;
  const bool duct = sizeClass == 2 || sizeClass == 3;
  if (sizeClass == 2) {
    shapeCode = 55, material = 101, partNumber = 101;
  } else if (sizeClass == 3) {
    shapeCode = 50, material = 30, partNumber = 25;
  }
  if (const DbStatus st = SetKsanValue(work, kBoxShapeCode); st != 0) return static_cast<int>(st);
  const int layer = figureKind == kHvacBoxFigureKind ? kHvacDuctLayer : kPlumbingDuctLayer;
  if (const DbStatus st = SetEntityLayer(work, layer); st != 0) return static_cast<int>(st);
  if (const DbStatus st = SetEntityMode(work, 1, duct ? 3 : 4); st != 0) return static_cast<int>(st);

  // Port 1 in the middle of the run, port 2 at its far end towards the
  // connected figure; both of the run's size.
  KazuRecord sizes{};
  for (double& v : sizes.dat) v = -1.0;
  if (connection.connectedElement != 0) {
    sizes.dat[kazu_field::kSize1] = connection.sizes[0];
    sizes.dat[kazu_field::kSize2] = connection.sizes[1];
    sizes.dat[3] = connection.sizes[4];
  } else {
    int64_t edges[2] = {0, 0};
    ReadEdgeSizes(attribute, edges);
    sizes.dat[kazu_field::kSize1] = static_cast<double>(edges[0]) / 3.0;
    sizes.dat[kazu_field::kSize2] = static_cast<double>(edges[1]) / 3.0;
  }
  const FPoint& p = connection.position;
  const FPoint& q = connection.endPosition;
  const Point3d ports[2] = {{(p.x + q.x) / 2.0, (p.y + q.y) / 2.0, (p.z + q.z) / 2.0}, {q.x, q.y, q.z}};
  for (int i = 0; i < 2; ++i) {
    JktableRecord link{};
    link.GrpNo_A = figure->elementNumber;
    link.GrpNo_B = kNoElement;
    link.CtrNo_A1 = i;
    link.CtrNo_A2 = -1;
    if (i == 1) {
      if (connection.connectedElement != 0) link.GrpNo_B = connection.connectedElement;
      link.CtrNo_A2 = 0;
      link.CtrNo_B1 = connection.values[0];
      link.CtrNo_B2 = connection.values[1];
      link.Setuzoku = connection.values[2];
    }
    const Vec3Record loc = ToRecord(ports[i]);
    DbStatus st = AddSubrecords(work, kKindKazu, {&sizes});
    if (st == 0) st = AddSubrecords(work, kKindJktable, {&link});
    if (st == 0) st = AddSubrecords(work, kKindLoc, {&loc});
    if (st != 0) return static_cast<int>(st);
  }

  // Service of the run's spec entry (none found: the default service).
  int serviceCode = -1;
  std::string serviceName;
  std::string symbol;
  converter->Context().m_conveyanceParts.FindSpecEntryByNumber(figureKind, sizeClass, connection.specNumber,
                                                               &serviceCode, &serviceName, &symbol);
  const int combination = converter->Context().m_conveyanceParts.GetServiceCode(figureKind, sizeClass, serviceCode);
  int symbolNumber = 0;
  converter->Context().m_conveyanceParts.FindPipeServiceSymbol(symbol, &symbolNumber);
  const int symbolMode = GetPartSymbolMode(figureKind, sizeClass, 1);
  if (const int st = converter->Context().m_conveyanceParts.WritePartAttributes(
          work, combination, shapeCode, material, partNumber, -1, std::string(), symbolNumber, symbolMode, nullptr,
          figureKind, nullptr);
      st != 0) {
    return st;
  }

  const int32_t colour = BoxColour(converter, attribute);
  if (const DbStatus st = AddSubrecords(work, kKindColor, {&colour}); st != 0) return static_cast<int>(st);

  if (box != nullptr) {
    // The axis lines across the box: length, width, height.
    for (const int i : {1, 0, 2}) {
      const Point3d from = Along(box->centre, box->axes[i], -box->half[i]);
      const Point3d to = Along(box->centre, box->axes[i], box->half[i]);
      const Loc2Record line{{{from.x, from.y, from.z}, {to.x, to.y, to.z}}};
      if (const DbStatus st = AddSubrecords(work, kKindLoc2, {&line}); st != 0) return static_cast<int>(st);
    }
    DuctRecord record{};
    record.type = MakeDuctType(5, kBoxDuctKind, 0);
    record.para[10] = 2.0 * box->half[1];
    record.para[11] = 2.0 * box->half[0];
    record.para[12] = 2.0 * box->half[2];
    if (const DbStatus st = AddSubrecords(work, kKindDuct, {&record}); st != 0) return static_cast<int>(st);
  }
  return 0;
}

}  // namespace

bool ConvertEquipmentBox(EquipmentConverter* converter, OTEntityProperty* figure) {
  const EquipmentAttribute* attribute = FindEquipment(figure);
  if (converter == nullptr || attribute == nullptr) return false;
  if (attribute->groupFlag != 1) return ConvertEquipmentStub(converter, figure);

  // A box without the run of its connection has no port to stand on.
  const EquipmentConnection* connection = PickBoxConnection(*attribute);
  if (connection == nullptr || !connection->hasRun) return false;
  BoxFrame frame;
  const bool hasBox = GetBoxFrame(*attribute, &frame);

  Index* work = nullptr;
  if (NewEntity(&work) != 0 || work == nullptr) return false;
  Index* built = nullptr;
  Index* stub = nullptr;
  int status = FillBoxWorkEntity(converter, figure, *attribute, *connection, hasBox ? &frame : nullptr, work);

  // The stub leaves the box's bottom face along its third axis.
  const StubValues stubValues = ReadStubValues(*attribute);
  const double run = attribute->boxExtension + StubPortLength(stubValues.portKind);
  if (status == 0 && hasBox && run > 0.0 && stubValues.width > 0.0) {
    const Point3d start = Along(frame.centre, frame.axes[2], -frame.half[2]);
    const Point3d end = Along(start, frame.axes[2], -run);
    stub = MakeStubEntity(converter, figure, stubValues, start, end, frame.axes[0], BoxColour(converter, *attribute));
    if (stub == nullptr) status = 1;
  }
  if (status == 0) status = converter->Context().m_conveyanceParts.BuildPartStructure(kBoxShapeCode, work, &built);
  FreeEntity(work);
  if (status != 0) {
    // Nothing of a failed box stays: the equipment is converted the
    // ordinary way instead.
    FreeEntityChain(built);
    FreeEntity(stub);
    return false;
  }

  const std::string nameEuc = SjisToEucText(attribute->name);
  const std::string codeEuc = SjisToEucText(attribute->code);
  for (Index* e = built; e != nullptr; e = e->next) {
    if (e->classNo == kClassBranch) {
      // Only a lack of memory fails the write: the branch then shows no name,
      // code or kind.
      (void)PackEntityKind(e, nameEuc.c_str(), codeEuc.c_str(), kEntityKindConveyance, 0, 0);
    }
    if (converter->Context().m_db != nullptr)
      converter->Context().m_db->AddEntityLink(figure->elementNumber, EntityIdOf(*e));
  }
  converter->Context().m_figures.SetChainSheetNumber(built);
  LinkEntityChain(&converter->Context().m_convertedParts, built);
  if (stub != nullptr) KeepStub(converter, figure, stub);
  return true;
}

bool ConveyanceConverter::ConvertEquipmentPart(OTEntityProperty* figure, int shapeCode, int material, int partNumber,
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
    m_figures.SetChainSheetNumber(heads);
    m_figures.SetChainSheetNumber(chain);
    LinkEntityChain(&m_resultChain, heads);
    LinkEntityChain(&m_resultChain, chain);
  } else {
    Index* bodies = nullptr;
    ExtractEntitiesByKind(kClassPart, &chain, &bodies);
    if (bodies != nullptr) {
      bodies->classNo = kClassSurface;
      // The bodies are there: nothing that can fail.
      (void)DeleteSubrecordsOfKind(bodies, kKindGroup);
      m_figures.SetChainSheetNumber(bodies);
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

bool ConvertEquipmentWithPorts(EquipmentConverter* converter, OTEntityProperty* figure) {
  const EquipmentAttribute* attribute = FindEquipment(figure);
  if (converter == nullptr || attribute == nullptr || figure->children.empty() || !figure->children.front()) {
    return false;
  }
  const OTEntityProperty& child = *figure->children.front();
  if (child.primitives.empty() || !child.primitives.front()) return false;
  const OTPrimitiveProperty& first = *child.primitives.front();
  const int layer = converter->Context().m_figures.MapLayerNumber(first.layer);
  const int colour = IsDebugMode() ? 0 : converter->Context().m_figures.GetColorIndex(first.color, false, false);

  Index* chain = converter->BuildPortCone(&first, 0, attribute);
  if (chain == nullptr) {
    converter->Context().m_logList.push_back(converter->MakeEquipmentLogLine(figure));
    ++converter->Context().m_equipmentFailed;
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
    converter->Context().m_logList.push_back(converter->MakeEquipmentLogLine(figure));
    ++converter->Context().m_equipmentFailed;
    return true;
  }
  SetGroupLinks(chain);
  if (partial) {
    ++converter->Context().m_equipmentPartial;
  } else {
    ++converter->Context().m_equipmentConverted;
  }
  const std::string nameEuc = SjisToEucText(attribute->name);
  const std::string codeEuc = SjisToEucText(attribute->code);
  for (Index* e = chain; e != nullptr; e = e->next) {
    // Only a lack of memory fails the write: the surface then shows no name,
    // code or kind.
    if (e->classNo == kClassSurface) (void)PackEntityKind(e, nameEuc.c_str(), codeEuc.c_str(), 2, 0, 0);
  }
  if (Database* db = converter->Context().m_db) {
    for (const Index* e = chain; e != nullptr; e = e->next) db->AddEntityLink(figure->elementNumber, EntityIdOf(*e));
    for (const EquipmentConnection& c : attribute->connections) {
      if (c.connectedElement != 0) db->Links().PartLinks()[figure->elementNumber].insert(c.connectedElement);
    }
  }
  converter->Context().m_figures.SetChainSheetNumber(chain);
  LinkEntityChain(&converter->Context().m_resultChain, chain);
  return true;
}
