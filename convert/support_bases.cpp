// Points of 2D part figures turned into 3D geometry outside the route
// network: concrete bases, mounts and maintenance spaces drawn as flat
// outlines, the cones that mark the open ports of equipment drawn with
// ports, and the matrix that places a standard part on its figure's frame.
#include <cmath>
#include <cstring>

#include "convert/equipment_converter.h"
#include "convert/figure_services.h"
#include "convert/frame_math.h"
#include "convert/open_vamo2d.h"
#include "convert/placement_frames.h"
#include "document/database.h"
#include "entitygeom/entity_transforms.h"
#include "geometry/plane2d.h"
#include "geometry/point_ops.h"
#include "geometry/vector.h"
#include "handover/fpoint_points.h"
#include "parts/conveyance_helpers.h"
#include "store/dictionary.h"
#include "store/entity_classes.h"
#include "store/primitives.h"
#include "store/search.h"
#include "store/store.h"

namespace {

using pointops::Sub;

constexpr double kSupportBasesAxisUnit = 128.0;
// Mode number of the 2D entities of a base whose solid could not be built.
constexpr int32_t kUnbuiltBaseModeNo = 6;
// The solid of a base is made by the panel and extrusion builders of the
// architecture conversion; until those are part of this program a flat
// base keeps its 2D outline and reports this status.
constexpr int kSupportBaseSolidUnavailable = 251301;

Point3d SupportBasesUnit(const Point3d& v) {
  Point3d out;
  NormalizeVector(v, &out);
  return out;
}

Matrix4d SupportBasesFrameToModel(const Point3d& x, const Point3d& z) {
  Matrix4d toFrame;
  Matrix4d fromFrame;
  AxisFrameMatricesZ(x, z, &toFrame, &fromFrame);
  return fromFrame;
}

// At least four points that share their z within 0.1.
bool IsFlatOutline(const FPointArray& points) {
  if (points.size() < 4) return false;
  for (const FPoint& p : points) {
    if (std::fabs(p.z - points[0].z) > 0.1) return false;
  }
  return true;
}

void SupportBasesPutPoint(double out[3], const Point3d& p) {
  out[0] = p.x;
  out[1] = p.y;
  out[2] = p.z;
}

}  // namespace

// ---- Placement matrix of a standard part.

void BuildPlacementMatrix(const FPointArray& frame, bool uniformScale, Matrix4d* matrix, Matrix4d* scaleMatrix,
                          bool* mirrored) {
  double sx = 1.0, sy = 1.0, sz = 1.0;
  const bool whole = GetFrameScale(frame, &sx, &sy, &sz) != 0;
  if (uniformScale && whole) {
    const double s = CompareWithTolerance(sz, 1.0) != 0 ? (sx + sy + sz) / 3.0 : (sx + sy) / 2.0;
    sx = sy = sz = s;
  }
  Matrix4d m;
  MatrixScaleXYZ(Point3d{sx, sy, sz}, &m);
  if (scaleMatrix != nullptr) *scaleMatrix = m;

  bool isMirrored = false;
  if (whole) {
    const Point3d p0 = ToPoint(frame[0]);
    Point3d x = SupportBasesUnit(Sub(ToPoint(frame[1]), p0));
    const Point3d y = SupportBasesUnit(Sub(ToPoint(frame[2]), p0));
    const Point3d z = SupportBasesUnit(Sub(ToPoint(frame[3]), p0));
    // z x x is the Y axis of a right-handed frame.
    Point3d n;
    PerpendicularToBoth(x, z, &n);
    isMirrored = PointsDiffer3D(n, y, 0.1) != 0;
    if (isMirrored) {
      x = Point3d{-x.x, -x.y, -x.z};
      Matrix4d mirror;
      MatrixIdentity(&mirror);
      mirror.m[0][0] = -1.0;
      MatrixMultiply(m, mirror, &m);
    }
    MatrixMultiply(m, SupportBasesFrameToModel(x, z), &m);
  }
  // A frame without its axes still places the part at its origin.
  if (!frame.empty()) {
    m.m[3][0] = frame[0].x;
    m.m[3][1] = frame[0].y;
    m.m[3][2] = frame[0].z;
  }
  if (matrix != nullptr) *matrix = m;
  if (mirrored != nullptr) *mirrored = isMirrored;
}

// ---- Port cones.

Index* EquipmentConverter::BuildPortCone(const OTPrimitiveProperty* port, int /*index*/,
                                         const EquipmentAttribute* equipment) {
  if (port == nullptr || equipment == nullptr || port->GetKind() != kPrimPolyline) return nullptr;
  int64_t connection = -1;
  port->fields.GetInt("connection", &connection);
  if (connection >= 0) return nullptr;
  const auto* outline = static_cast<const OTPrimPolylineProperty*>(port);
  if (outline->points.size() != 3) return nullptr;
  const FPointArray& frame = equipment->frame;
  if (frame.size() < 4) return nullptr;

  const Point3d a = ToPoint(outline->points[0]);
  const Point3d b = ToPoint(outline->points[1]);
  const Point3d c = ToPoint(outline->points[2]);
  Point3d mid;
  MidPoint(a, b, &mid);
  const double r = GetDistance3D(a, mid);

  SCircle2 cone{};
  SupportBasesPutPoint(cone.s[0].o, mid);
  SupportBasesPutPoint(cone.s[0].x, SupportBasesUnit(Sub(mid, a)));
  SupportBasesPutPoint(cone.s[0].z, SupportBasesUnit(Sub(mid, c)));
  cone.s[0].r[0] = r;
  cone.s[0].r[1] = r;
  SupportBasesPutPoint(cone.s[1].o, c);
  std::memcpy(cone.s[1].x, cone.s[0].x, sizeof cone.s[1].x);
  std::memcpy(cone.s[1].z, cone.s[0].z, sizeof cone.s[1].z);
  cone.s[1].r[0] = 0.5;
  cone.s[1].r[1] = 0.5;
  cone.l = 1;
  cone.r = 0.0;

  Index* e = m_figures.CreatePrimitiveEntity(kClassSurface, port, 0, false);
  if (e == nullptr) return nullptr;
  if (AddSubrecords(e, kKindScircle2, {&cone}) != 0) {
    FreeEntity(e);
    return nullptr;
  }

  // The cone is drawn in the plan of the 2D drawing: take it to the origin
  // with its axis on X, then onto the equipment's frame.
  const Point3d origin = ToPoint(frame[0]);
  Matrix4d m;
  MatrixTranslate(mid, -1, &m);
  Matrix4d step;
  MatrixRotateZ(PointAngle2D(c, mid), &step);
  MatrixMultiply(m, step, &m);
  const Point3d axis = SupportBasesUnit(Sub(origin, ToPoint(frame[1])));
  const Point3d reference = SupportBasesUnit(Sub(ToPoint(frame[3]), origin));
  MatrixMultiply(m, SupportBasesFrameToModel(axis, reference), &m);
  MatrixMultiply(m, *MatrixTranslate(origin, 1, &step), &m);
  TransformEntity(e, 1, &m);
  return e;
}

// ---- Support bases.

int EquipmentConverter::ConvertSupportBase(OTEntityProperty* figure) {
  if (figure == nullptr) return 0;
  ConveyancePartAttribute part;
  if (!ReadConveyancePartAttribute(*figure, &part)) return 0;
  // The outline is stored relative to the second point.
  FPointArray points = part.points;
  if (points.size() >= 2) {
    const FPoint d = points[0] - points[1];
    for (size_t i = 2; i < points.size(); ++i) points[i] = points[i] + d;
  }
  if (!IsFlatOutline(points)) return 0;

  const bool isBase = part.partCode == "DSNTBASEO0";
  const bool isMount = part.partCode == "DSNTMOUNT0";
  if (isBase || isMount) m_hasSupportBases = true;

  Index* chain = m_figures.ConvertFigureTree(figure, 0, 0);
  int layer = 1;
  int color = 0;
  FindFigureLayerAndColor(figure, &layer, &color, false);
  if (isBase) {
    color = 24;
  } else if (isMount) {
    color = 9;
  } else if (part.partCode == "DSNTMSPACE") {
    color = 59;
  }
  if (chain != nullptr) layer = chain->layer;

  // No solid builder: the outline stays as 2D entities of its own mode
  // number, so that it can be told apart from converted bases.
  const int status = kSupportBaseSolidUnavailable;
  for (Index* e = chain; e != nullptr; e = e->next) SetEntityMode(e, 1, kUnbuiltBaseModeNo);

  if (chain != nullptr && AssignEntityNumbers(chain) != kDbOk) {
    FreeEntityChain(chain);  // unnumbered entities never enter the drawing
    chain = nullptr;
  }
  if (chain != nullptr) {
    SetChainColor(chain, color);
    SetGroupLinks(chain);
    if (m_db != nullptr) m_db->AddEntityLink(figure->elementNumber, EntityIdOf(*chain));
    m_figures.SetChainSheetNumber(chain);
    LinkEntityChain(&m_resultChain, chain);
  }
  if (isBase || isMount) m_baseLayers[layer] = 1;
  return status;
}
