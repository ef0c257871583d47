// Steel members as part entities with swept-rectangle or cylinder solids
// (convert/steel_sections.h), and the converter's entry for their figures.
#include "convert/steel_sections.h"

#include <cmath>
#include <cstring>
#include <vector>

#include "convert/conveyance_attribute.h"
#include "convert/conveyance_converter.h"
#include "convert/figure_services.h"
#include "convert/open_vamo2d.h"
#include "document/database.h"
#include "geometry/point_ops.h"
#include "handover/fpoint_points.h"
#include "store/dictionary.h"
#include "store/entity_classes.h"
#include "store/entity_edits.h"
#include "store/primitives.h"
#include "store/store.h"

namespace {

using pointops::Add;
using pointops::Scale;

// The child figure whose painted polyline gives the member its fill colour.
constexpr uint32_t kFillColorChildClass = 9229;
// Draw kind of a member painted with its fill colour.
constexpr int32_t kFillDrawKind = 1;
// Edge flag of every edge of a member's solids.
constexpr int32_t kSteelEdgeFlag = 1;

// Fills one end of a swept solid. The vectors are stored as given, so callers pass unit vectors.
// r0 and r1 are width and depth for a rectangle, but the same radius twice for a cylinder. Fields
// other than o, x, z and r keep what they held, so the record must be zeroed beforehand.
void SetFace(const Point3d& centre, const Point3d& u, const Point3d& v, double r0, double r1, SCircle* face) {
  PointToArray(centre, face->o);
  PointToArray(u, face->x);
  PointToArray(v, face->z);
  face->r[0] = r0;
  face->r[1] = r1;
}

// One rectangle of a section layout: centre = O + u * along + w * across.
struct LayoutRow {
  // Offsets and sizes are in the units of the member's points; along and width run on u, across
  // and depth on w.
  double along;
  double across;
  double width;
  double depth;
};

// Appends the layout's rectangles (in layout order) with one append.
int AddLayout(const FPointArray& points, const std::vector<LayoutRow>& rows, Index* entity) {
  // The frame is made before anything is appended, so a refused member leaves the entity as it
  // was.
  Point3d u{}, w{}, v{}, e{};
  if (entity == nullptr || GetSectionFrame(points, &u, &w, &v, &e) == 0) return 0;
  const Point3d origin = ToPoint(points[0]);
  // Sized up front and never grown, because sources holds pointers into this vector until the
  // append below has run.
  std::vector<SRectangle2> records(rows.size());
  std::vector<const void*> sources(rows.size());
  for (size_t i = 0; i < rows.size(); ++i) {
    const LayoutRow& r = rows[i];
    const Point3d centre = Add(origin, Add(Scale(u, r.along), Scale(w, r.across)));
    MakeSweptRectangle(centre, u, v, e, r.width, r.depth, &records[i]);
    sources[i] = &records[i];
  }
  return AddSubrecords(entity, kKindSrectangle2, sources.data(), sources.size()) == kDbOk ? 1 : 0;
}

}  // namespace

int GetSectionFrame(const FPointArray& points, Point3d* u, Point3d* w, Point3d* v, Point3d* e) {
  if (points.size() != 3) return 0;
  const Point3d q0 = ToPoint(points[0]);
  const Point3d q1 = ToPoint(points[1]);
  const Point3d q2 = ToPoint(points[2]);
  Point3d along{}, first{}, alongUnit{}, firstUnit{};
  SubtractPoints(q1, q0, &along);
  SubtractPoints(q2, q0, &first);
  // A member without length or without a side point has no section plane.
  if (NormalizeVector(along, &alongUnit) != 0 || NormalizeVector(first, &firstUnit) != 0) return 0;
  Point3d second{};
  // With q1 - q0 along +Z and q2 - q0 along +X, u is (1, 0, 0), v is (0, 0, 1) and w is (0, -1,
  // 0).
  RotateVector90AboutAxis(firstUnit, alongUnit, &second);
  // Any output may be null when the caller does not need that axis.
  if (u != nullptr) *u = firstUnit;
  if (w != nullptr) *w = second;
  if (v != nullptr) *v = alongUnit;
  // Left unnormalised: the sweep moves the first face by e, so it must carry the member's full
  // length.
  if (e != nullptr) *e = along;
  return 1;
}

void MakeSweptRectangle(const Point3d& centre, const Point3d& u, const Point3d& v, const Point3d& e, double width,
                        double depth, SRectangle2* out) {
  if (out == nullptr) return;
  // SetFace writes only part of each face, so the rest of the record gets its zeros here.
  std::memset(out, 0, sizeof(*out));
  SetFace(centre, u, v, width, depth, &out->s[0]);
  SetFace(Add(centre, e), u, v, width, depth, &out->s[1]);
  for (int32_t& flag : out->l) flag = kSteelEdgeFlag;
}

// The two legs meet at u = d without overlapping. For a = 100, b = 80, c = 6, d = 8 the first is
// 92 x 6 centred on (54, 3), covering u 8 to 100, and the second is 8 x 80 centred on (4, 40).
int BuildAngleSection(const FPointArray& points, double a, double b, double c, double d, Index* entity) {
  return AddLayout(points, {{d + (a - d) / 2.0, c / 2.0, a - d, c}, {d / 2.0, b / 2.0, d, b}}, entity);
}

// The web lies at w 0 to c between two flanges of full depth b. For a = 200, b = 80, c = 7, d = 11
// it is 178 x 7 centred on (100, 3.5), with the flanges centred at u = 5.5 and 194.5.
int BuildChannelSection(const FPointArray& points, double a, double b, double c, double d, Index* entity) {
  return AddLayout(points, {{a / 2.0, c / 2.0, a - 2.0 * d, c}, {d / 2.0, b / 2.0, d, b}, {a - d / 2.0, b / 2.0, d, b}},
                   entity);
}

// Differs from the channel only in the web, which sits at half the flange depth: b = 100 and c = 6
// put it at w 47 to 53.
int BuildHSection(const FPointArray& points, double a, double b, double c, double d, Index* entity) {
  return AddLayout(points, {{a / 2.0, b / 2.0, a - 2.0 * d, c}, {d / 2.0, b / 2.0, d, b}, {a - d / 2.0, b / 2.0, d, b}},
                   entity);
}

// Here a is measured along w and b along u, the reverse of the other sections. For a = 100, b =
// 60, c = d = 5 the top and bottom walls are 50 x 5 at w = 47.5 and -47.5, and the side walls 5 x
// 100 at u = -27.5 and 27.5.
int BuildBoxSection(const FPointArray& points, double a, double b, double c, double d, Index* entity) {
  return AddLayout(points,
                   {{0.0, (a - d) / 2.0, b - 2.0 * c, d},
                    {0.0, -(a - d) / 2.0, b - 2.0 * c, d},
                    {-(b - c) / 2.0, 0.0, c, a},
                    {(b - c) / 2.0, 0.0, c, a}},
                   entity);
}

// Takes two points where the other sections take three, since a circle needs no side point.
int BuildRoundSection(const FPointArray& points, double diameter, Index* entity) {
  if (entity == nullptr || points.size() != 2) return 0;
  const Point3d q0 = ToPoint(points[0]);
  const Point3d q1 = ToPoint(points[1]);
  Point3d along{}, v{}, axis{};
  SubtractPoints(q1, q0, &along);
  if (NormalizeVector(along, &v) != 0) return 0;
  NormalizeVector(Point3d{1.0, 1.0, 1.0}, &axis);
  SCircle2 cylinder{};
  const double r = diameter / 2.0;
  SetFace(q0, axis, v, r, r, &cylinder.s[0]);
  SetFace(q1, axis, v, r, r, &cylinder.s[1]);
  cylinder.l = kSteelEdgeFlag;
  return AddSubrecords(entity, kKindScircle2, {&cylinder}) == kDbOk ? 1 : 0;
}

// Thickness values are scaled by code: 650 gives 6.5 for an angle, channel or H, while 60 gives 6
// for both wall pairs of a box, which does not read values[3].
int BuildSteelSection(const std::string& code, const double values[4], const FPointArray& points, Index* entity) {
  if (values == nullptr) return 0;
  const double a = values[0], b = values[1];
  if (code == kSteelAngleCode) return BuildAngleSection(points, a, b, values[2] / 100.0, values[3] / 100.0, entity);
  if (code == kSteelChannelCode) {
    return BuildChannelSection(points, a, b, values[2] / 100.0, values[3] / 100.0, entity);
  }
  if (code == kSteelHCode) return BuildHSection(points, a, b, values[2] / 100.0, values[3] / 100.0, entity);
  if (code == kSteelBoxCode) return BuildBoxSection(points, a, b, values[2] / 10.0, values[2] / 10.0, entity);
  if (code == kSteelRoundCode) return BuildRoundSection(points, values[0] / 10.0, entity);
  return 0;
}

// Returns 1 once the entity is in the result chain, even if it has no solid; 0 means nothing was
// added to that chain.
int ConveyanceConverter::ConvertSteelSection(OTEntityProperty* figure) {
  ConveyancePartAttribute part;
  if (figure == nullptr || !ReadConveyancePartAttribute(*figure, &part)) return 0;

  // Layer and colour of the first primitives that give them, child by
  // child; the walk ends after the child in which both were found.
  int layer = 1;
  // Layer 1 and colour 0 remain when no child holds a primitive.
  int color = 0;
  bool layerFound = false;
  bool colorFound = false;
  for (const std::unique_ptr<OTEntityProperty>& child : figure->children) {
    if (child == nullptr) continue;
    for (const std::unique_ptr<OTPrimitiveProperty>& primitive : child->primitives) {
      if (primitive == nullptr) continue;
      if (!layerFound) {
        layer = m_figures.MapLayerNumber(primitive->layer);
        layerFound = true;
      }
      if (!colorFound) {
        color = m_figures.GetColorIndex(primitive->color, false, false);
        colorFound = true;
      }
    }
    if (layerFound && colorFound) break;
  }

  Index* entity = CreateEntityWithStyle(kClassPart, layer, color, 0, 0);
  if (entity == nullptr) return 0;
  entity->variant = static_cast<uint16_t>(kSteelSectionVariant);
  // A member whose points do not fit its section stays an entity without
  // a solid, so that it keeps its place in the drawing's links.
  BuildSteelSection(part.partCode, part.partValues, part.points, entity);

  for (const std::unique_ptr<OTEntityProperty>& child : figure->children) {
    if (child == nullptr || child->classCode != kFillColorChildClass) continue;
    const OTPrimPolylineProperty* polyline = child->FindPrimPolyline();
    if (polyline != nullptr && polyline->fillIndicator >= 0 && polyline->patternIndicator < 0) {
      SetEntityDrawCodes(entity, kFillDrawKind, m_figures.GetColorIndex(polyline->color, true, false));
    }
    // Only the first child of this class counts, even when its polyline is missing or does not
    // qualify.
    break;
  }

  // Numbering comes before the link below, which is made from the entity's id. On failure the
  // entity is not yet in the result chain, so it is freed here.
  if (AssignEntityNumbers(entity) != kDbOk) {
    FreeEntityChain(entity);
    return 0;
  }
  if (m_db != nullptr) m_db->AddEntityLink(figure->elementNumber, EntityIdOf(*entity));
  m_figures.SetChainSheetNumber(entity);
  LinkEntityChain(&m_resultChain, entity);
  return 1;
}
