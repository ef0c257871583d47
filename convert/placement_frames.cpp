// Placement frames of converted parts and the placing of kept 2D equipment
// drawings on their boxes.
//
// Parts are built in their own frame (X along the part, Z up) and turned
// onto the figure's frame afterwards; the frame's translation is left to
// the caller, who moves the chain by the frame origin. A kept equipment
// drawing has its plan view laid on the top of the box and its elevation
// views on the sides, so that an equipment without a 3D model still shows
// its symbol on a box of the right size.
#include "convert/placement_frames.h"

#include <algorithm>
#include <cmath>

#include "convert/equipment_converter.h"
#include "convert/figure_services.h"
#include "convert/frame_math.h"
#include "convert/open_vamo2d.h"
#include "entitygeom/entity_transforms.h"
#include "entitygeom/mirror.h"
#include "entitygeom/offset_rotate.h"
#include "entitygeom/transform.h"
#include "geometry/kernel.h"
#include "geometry/plane2d.h"
#include "geometry/point_ops.h"
#include "geometry/vector.h"
#include "handover/fpoint_points.h"
#include "parts/geometry_helpers.h"
#include "platform/mode.h"
#include "platform/text.h"
#include "store/dictionary.h"
#include "store/store.h"

namespace {

using pointops::Cross;

// An axis 128 units long has scale 1.
constexpr double kAxisUnit = 128.0;
// Views of a kept equipment drawing, by figure group number.
constexpr int kViewCount = 5;

bool AxesDiffer(const Point3d& a, const Point3d& b) {
  return std::fabs(a.x - b.x) > 0.1 || std::fabs(a.y - b.y) > 0.1 || std::fabs(a.z - b.z) > 0.1;
}

// The matrix that takes part coordinates onto the frame of the unit
// direction x and the unit reference z (no translation).
Matrix4d FrameToModel(const Point3d& x, const Point3d& z) {
  Matrix4d toFrame;
  Matrix4d fromFrame;
  AxisFrameMatricesZ(x, z, &toFrame, &fromFrame);
  return fromFrame;
}

Matrix4d Product(const Matrix4d& a, const Matrix4d& b) {
  Matrix4d out;
  MatrixMultiply(a, b, &out);
  return out;
}

Matrix4d Translation(double x, double y, double z) {
  Matrix4d m;
  MatrixTranslate(Point3d{x, y, z}, 1, &m);
  return m;
}

Matrix4d RotationZ(double angle) {
  Matrix4d m;
  MatrixRotateZ(angle, &m);
  return m;
}

double Rounded2(double value) {
  double out = value;
  RoundToDecimals(value, 2, 0, &out);
  return out;
}

// Turns every entity, mirroring it in X first when asked. Model entities.
void OrientChain(Index* chain, bool mirrored, const Matrix4d& m) {
  for (Index* e = chain; e != nullptr; e = e->next) {
    if (mirrored) MirrorEntityX(e, 1);
    TransformEntityLinear(e, 1, &m);
  }
}

void RaiseEveryEntity(Index* chain, double lift) {
  const Point3d offset{0.0, 0.0, lift};
  for (Index* e = chain; e != nullptr; e = e->next) AddOffsetToEntity(e, 1, &offset);
}

// The height of the box top above the frame origin's level: size and
// offset (already scaled) turned onto the frame, the higher of the two.
double BoxTopHeight(const Matrix4d& m, const Point3d& offset, const Point3d& size) {
  Point3d top;
  AddPoints(size, offset, &top);
  Point3d turnedTop;
  Point3d turnedOffset;
  MultiplyPointMatrix(top, m, &turnedTop);
  MultiplyPointMatrix(offset, m, &turnedOffset);
  return std::max(turnedTop.z, turnedOffset.z);
}

}  // namespace

// ---- Frames.

int GetFrameScale(const FPointArray& frame, double* sx, double* sy, double* sz) {
  if (frame.size() < 4) return 0;
  const double x = (frame[1] - frame[0]).Length() / kAxisUnit;
  const double y = (frame[2] - frame[0]).Length() / kAxisUnit;
  const double z = (frame[3] - frame[0]).Length() / kAxisUnit;
  if (sx != nullptr) *sx = x;
  if (sy != nullptr) *sy = y;
  if (sz != nullptr) *sz = z;
  return 1;
}

int GetPointListScale(const FPointArray& points, double* sx, double* sy, double* sz) {
  return GetFrameScale(points, sx, sy, sz);
}

void OrientChainToAxes(const FPoint& x, const FPoint& y, const FPoint& z, Index* chain) {
  Point3d ux = ToPoint(x.ToUnitVector());
  const Point3d uy = ToPoint(y.ToUnitVector());
  const Point3d uz = ToPoint(z.ToUnitVector());
  Matrix4d m = FrameToModel(ux, uz);
  // z x x is the Y axis of a right-handed frame; anything else is a frame
  // drawn mirrored, which the part follows by a mirror in its own X.
  Point3d c;
  PerpendicularToBoth(ux, uz, &c);
  const bool mirrored = AxesDiffer(c, uy);
  if (mirrored) {
    ux = Point3d{-ux.x, -ux.y, -ux.z};
    m = FrameToModel(ux, uz);
  }
  OrientChain(chain, mirrored, m);
}

int OrientChainToPointList(const FPointArray& points, Index* chain) {
  if (points.size() < 4) return 0;
  OrientChainToAxes(points[1] - points[0], points[2] - points[0], points[3] - points[0], chain);
  return 1;
}

int OrientChainToFrame(const FPointArray& frame, Index* chain) { return OrientChainToPointList(frame, chain); }

// ---- Part directions.

void EquipmentConverter::GetPartDirections(const ConveyancePartAttribute* attribute, FPoint* xOut, FPoint* zOut,
                                           int* mirroredOut) {
  const FPointArray* d = attribute != nullptr ? &attribute->directions : nullptr;
  const size_t n = d != nullptr ? d->size() : 0;
  Point3d x{1.0, 0.0, 0.0};
  Point3d y{0.0, 1.0, 0.0};
  Point3d z{0.0, 0.0, 1.0};
  if (n >= 2 && n <= 4) {
    x = ToPoint((*d)[1] - (*d)[0]);
    if (n >= 3) {
      y = ToPoint((*d)[2] - (*d)[0]);
    } else if (std::fabs(x.x) > 0.001 || std::fabs(x.y) > 0.001) {
      y = Point3d{-x.y, x.x, 0.0};
    } else {
      y = Point3d{0.0, 1.0, 0.0};  // a part that points straight up or down
    }
    if (n == 4) {
      z = ToPoint((*d)[3] - (*d)[0]);
    } else {
      UnitCrossProduct(x, y, &z);
    }
  } else {
    AddConversionMessage(JpEn("ベクトルを求めることのできない搬送部材がありました",
                              "There are duct/pipe parts whose vectors could not be calculated."));
  }
  NormalizeVector(x, &x);
  NormalizeVector(y, &y);
  NormalizeVector(z, &z);
  Point3d c;
  PerpendicularToBoth(x, z, &c);
  if (xOut != nullptr) *xOut = ToFPoint(x);
  if (zOut != nullptr) *zOut = ToFPoint(z);
  if (mirroredOut != nullptr) *mirroredOut = AxesDiffer(c, y) ? 1 : 0;
}

int EquipmentConverter::OrientChainToPartDirections(const ConveyancePartAttribute* attribute, Index* chain) {
  if (attribute == nullptr) return 0;
  FPoint x;
  FPoint z;
  int mirrored = 0;
  GetPartDirections(attribute, &x, &z, &mirrored);
  Point3d ux = ToPoint(x);
  if (mirrored != 0) ux = Point3d{-ux.x, -ux.y, -ux.z};
  OrientChain(chain, mirrored != 0, FrameToModel(ux, ToPoint(z)));
  return 1;
}

// ---- Kept drawings on boxes.

int EquipmentConverter::LiftFigureOntoBox(const EquipmentAttribute* attribute, Index* chain) {
  if (attribute == nullptr) return 1;
  const FPointArray& f = attribute->frame;
  // Without a whole frame the drawing is raised in the model's own axes.
  Point3d x{1.0, 0.0, 0.0};
  Point3d z{0.0, 0.0, 1.0};
  if (f.size() >= 4) {
    x = ToPoint((f[1] - f[0]).ToUnitVector());
    z = ToPoint((f[3] - f[0]).ToUnitVector());
  }
  const Matrix4d m = FrameToModel(x, z);
  Point3d size{Rounded2(attribute->length), Rounded2(attribute->width), Rounded2(attribute->height)};
  Point3d offset = ToPoint(attribute->boxOffset);
  double sx = 1.0, sy = 1.0, sz = 1.0;
  if (GetFrameScale(f, &sx, &sy, &sz) != 0) {
    size = Point3d{size.x * sx, size.y * sy, size.z * sz};
    offset = Point3d{offset.x * sx, offset.y * sy, offset.z * sz};
  }
  const double originZ = f.empty() ? 0.0 : f[0].z;
  RaiseEveryEntity(chain, BoxTopHeight(m, offset, size) + originZ);
  return 1;
}

int EquipmentConverter::LiftPartFigureOntoBox(const ConveyancePartAttribute* attribute, const FPoint& offset,
                                              const FPoint& size, Index* chain) {
  if (attribute == nullptr) return 1;
  FPoint x;
  FPoint z;
  int mirrored = 0;
  GetPartDirections(attribute, &x, &z, &mirrored);
  const Matrix4d m = FrameToModel(ToPoint(x), ToPoint(z));
  const double originZ = attribute->points.empty() ? 0.0 : attribute->points[0].z;
  RaiseEveryEntity(chain, BoxTopHeight(m, ToPoint(offset), ToPoint(size)) + originZ);
  return 1;
}

int EquipmentConverter::BuildEquipmentBox(const EquipmentAttribute* attribute, Index* chain, bool markView0,
                                          bool applyScale, bool keepMainView) {
  if (attribute == nullptr) return 1;
  const FPointArray& f = attribute->frame;
  // Without a frame there is no box to place the views on.
  if (f.size() < 4) return 1;

  const int mainView = attribute->code.size() >= 2 ? attribute->code[1] - '0' : -1;
  double ox = attribute->boxOffset.x, oy = attribute->boxOffset.y, oz = attribute->boxOffset.z;
  double length = Rounded2(attribute->length);
  double width = Rounded2(attribute->width);
  double height = Rounded2(attribute->height);
  double sx = 1.0, sy = 1.0, sz = 1.0;
  if (applyScale && GetFrameScale(f, &sx, &sy, &sz) != 0) {
    ox *= sx;
    length *= sx;
    oy *= sy;
    width *= sy;
    oz *= sz;
    height *= sz;
  }

  const Point3d p0 = ToPoint(f[0]);
  const Point3d x = ToPoint((f[1] - f[0]).ToUnitVector());
  const Point3d yRaw = ToPoint(f[2] - f[0]);
  const Point3d z = ToPoint((f[3] - f[0]).ToUnitVector());
  const Matrix4d place = Product(FrameToModel(x, z), Translation(p0.x, p0.y, p0.z));
  const bool leftHanded = DotProduct(Cross(x, yRaw), z) < 0.0;

  Matrix4d rx;
  MatrixRotateX(-kHalfPi, &rx);
  const Matrix4d rzPlus = RotationZ(kHalfPi);
  const Matrix4d rzMinus = RotationZ(-kHalfPi);
  const Matrix4d rzPi = RotationZ(kPi);
  Matrix4d flipY;
  MatrixIdentity(&flipY);
  flipY.m[1][1] = -1.0;
  // Flattens the drawing onto the plane z = 0 around the frame origin.
  Matrix4d flatten = Translation(-p0.x, -p0.y, 0.0);
  flatten.m[2][2] = 0.0;
  auto planTurn = [&](double angle) { return Product(flatten, RotationZ(angle)); };
  const double ax = VectorAngle2D(Point3d{x.x, x.y, 0.0});
  const double ay = VectorAngle2D(Point3d{yRaw.x, yRaw.y, 0.0});

  const Matrix4d base[kViewCount] = {
      Translation(0.0, 0.0, oz + height),
      Product(rx, Translation(0.0, oy, 0.0)),
      Product(Product(rx, rzPi), Translation(0.0, oy + width, 0.0)),
      Product(Product(rx, rzMinus), Translation(ox + length, 0.0, 0.0)),
      Product(Product(rx, rzPlus), Translation(ox, 0.0, 0.0)),
  };
  // The main view lies in the drawing as it was drawn: it is taken back
  // from the frame's plan turn first.
  const double mainTurn[kViewCount] = {ax, ax, ax - kPi, ay, ay - kPi};
  // Each view stands half a unit off its face so that it is not hidden.
  const int nudgeAxis[kViewCount] = {2, 1, 1, 0, 0};
  const double nudge[kViewCount] = {0.5, -0.5, 0.5, 0.5, -0.5};

  Matrix4d view[kViewCount];
  for (int n = 0; n < kViewCount; ++n) {
    const Matrix4d other = leftHanded ? Product(base[n], flipY) : base[n];
    Matrix4d v = other;
    if (n == mainView) {
      if (!keepMainView || n == 0) {
        v = Product(planTurn(mainTurn[n]), base[n]);
      } else if (n != 1) {
        v = base[n];
      }
    }
    v.m[3][nudgeAxis[n]] += nudge[n];
    view[n] = Product(v, place);
  }

  // Every view is laid even when a mark cannot be stored; the answer then
  // says that the drawing is placed without it.
  int result = 1;
  for (Index* e = chain; e != nullptr; e = e->next) {
    int32_t group = -1;
    if (GetSubrecord(e, kKindFiggroupno, 1, &group) != 0) continue;
    if (group < 0 || group >= kViewCount) continue;
    TransformEntity(e, 1, &view[group]);
    if ((markView0 && group == 0) || (!markView0 && group == mainView)) {
      if (AddSubrecords(e, kKindFiggroupno, {&group}) != kDbOk) result = 0;
    }
  }
  return result;
}
