#include "app/clip_camera.h"

#include <algorithm>
#include <cmath>
#include <iterator>

#include "entitygeom/view_extents.h"

namespace {

constexpr double kPi = 3.141592654;
double ToRad(double degrees) { return degrees * kPi / 180.0; }
double ToDeg(double radians) { return radians * 180.0 / kPi; }

// The rotation matrices of the kernel, 3x3, as a row vector turns by them.
Matrix4d Rotation(int axis, double degrees) {
  Matrix4d m;
  if (axis == 0) MatrixRotateX(ToRad(degrees), &m);
  if (axis == 1) MatrixRotateY(ToRad(degrees), &m);
  if (axis == 2) MatrixRotateZ(ToRad(degrees), &m);
  return m;
}
Matrix4d Product(const Matrix4d& a, const Matrix4d& b, const Matrix4d& c) {
  Matrix4d ab, abc;
  MatrixMultiply(a, b, &ab);
  MatrixMultiply(ab, c, &abc);
  return abc;
}
// The sign the kernel gives sin(angle) at [row][col] of a rotation about
// `axis` (the decompositions below read the angles back through it).
double SineSign(int axis, int row, int col) { return Rotation(axis, 30).m[row][col] > 0 ? 1.0 : -1.0; }

// The angle of a rotation about `axis` from its sine at [row][col] and its
// cosine.
double AngleFrom(int axis, int row, int col, double sine, double cosine) {
  return ToDeg(std::atan2(sine * SineSign(axis, row, col), cosine));
}

// The directions of the box turned by the view, and its frame.
void FrameBox(const Matrix4d& view, ClipFrameRecord* box) {
  (void)NormalizeVector(TransformedDirection(box->axisStored, view), &box->axis);  // a zero direction stays zero
  (void)NormalizeVector(TransformedDirection(box->referenceStored, view), &box->reference);
  AxisFrameMatrices(box->axis, box->reference, &box->sheetToFrame, &box->frameToSheet);
}

// The box's bounds: its corners through the view and into its frame.
void BoundBox(const Matrix4d& view, ClipFrameRecord* box) {
  const Point3d a = TransformedDirection(TransformedPoint(box->cornerA, view), box->sheetToFrame);
  const Point3d b = TransformedDirection(TransformedPoint(box->cornerB, view), box->sheetToFrame);
  BoundingBoxOfTwoPoints(a, b, &box->clipMin, &box->clipMax);
}

// The x and y extent of the eight corners through the view.
ClipZoomRect ViewRectOf(const Point3d corners[8], const Matrix4d& view) {
  ClipZoomRect r;
  for (int i = 0; i < 8; ++i) {
    const Point3d q = TransformedPoint(corners[i], view);
    r.x1 = i == 0 ? q.x : std::min(r.x1, q.x);
    r.x2 = i == 0 ? q.x : std::max(r.x2, q.x);
    r.y1 = i == 0 ? q.y : std::min(r.y1, q.y);
    r.y2 = i == 0 ? q.y : std::max(r.y2, q.y);
  }
  return r;
}

}  // namespace

StandardViewPreset GetStandardViewPreset(int kind) {
  struct Row {
    double x, z;
    int32_t code;
    int shown[3];
  };
  static constexpr Row kRows[10] = {
      {0, 0, 11, {6, 11, 21}},    {90, 0, 12, {7, 12, 22}},   {90, -90, 13, {7, 13, 23}}, {90, 90, 15, {7, 15, 25}},
      {90, 180, 14, {7, 14, 24}}, {70, -30, 16, {7, 16, 26}}, {70, 30, 17, {7, 17, 26}},  {70, -120, 18, {7, 18, 26}},
      {70, 120, 19, {7, 19, 26}}, {0, 0, 30, {7, 26, 30}},
  };
  const Row& row = kRows[kind >= 1 && kind <= 9 ? kind : 0];
  StandardViewPreset preset;
  std::fill(std::begin(preset.modelMask), std::end(preset.modelMask), uint8_t{0xFF});
  for (int n : {1, 2, 3, 4, 5, 8, 9, 10}) preset.modelMask[n] &= static_cast<uint8_t>(~3u);
  for (int n : row.shown) preset.modelMask[n] &= static_cast<uint8_t>(~3u);
  preset.angles = Point3d{row.x, 0, row.z};
  preset.viewCode = row.code;
  return preset;
}

// The view angles are the Z-X-Z decomposition of the sheet-to-model
// rotation X(a) Y(b) Z(c) = Z(-twist) X(90 - vertical) Z(-horizontal): a
// sheet direction turns by the left factor first (on the screen: the
// twist), then tilts from the plan, then turns about the drawing's
// vertical (the right factor, in model space: the horizontal angle).
ViewAngles AxisToView(const Point3d& angles) {
  const Matrix4d m = Product(Rotation(0, angles.x), Rotation(1, angles.y), Rotation(2, angles.z));
  const double tilt = ToDeg(std::acos(std::clamp(m.m[2][2], -1.0, 1.0)));
  double alpha = 0, gamma = 0;
  const double s = std::sin(ToRad(tilt));
  if (std::fabs(s) > 1e-12) {
    // Row 2 is the tilt's row 2 turned by the right factor; column 2 the
    // tilt's column 2 turned by the left one.
    const double r = Rotation(0, tilt).m[2][1], c = Rotation(0, tilt).m[1][2];
    gamma = AngleFrom(2, 1, 0, m.m[2][0] / r, m.m[2][1] / r);
    alpha = AngleFrom(2, 0, 1, m.m[0][2] / c, m.m[1][2] / c);
  } else {
    // Straight down or up: one turn about Z, all of it the horizontal
    // angle (a turn of the plan is one about the drawing's vertical).
    gamma = AngleFrom(2, 0, 1, m.m[0][1], m.m[0][0]);
  }
  return ViewAngles{0.0 - gamma, 90 - tilt, 0.0 - alpha};
}

Point3d ViewToAxis(const ViewAngles& view) {
  const Matrix4d m = Product(Rotation(2, -view.twist), Rotation(0, 90 - view.vertical), Rotation(2, -view.horizontal));
  // m = X(a) Y(b) Z(c): X leaves row 0 alone and Z column 2.
  const double sb = std::clamp(m.m[0][2] * SineSign(1, 0, 2), -1.0, 1.0);
  const double b = ToDeg(std::asin(sb));
  const double cb = std::cos(ToRad(b));
  double a = 0, c = 0;
  if (std::fabs(cb) > 1e-12) {
    c = AngleFrom(2, 0, 1, m.m[0][1] / cb, m.m[0][0] / cb);
    a = AngleFrom(0, 1, 2, m.m[1][2] / cb, m.m[2][2] / cb);
  } else {
    // Y turned a quarter: all of the rest about X.
    a = AngleFrom(0, 2, 1, m.m[2][1], m.m[1][1]);
  }
  return Point3d{a, b, c};
}

double RoundOff(double value, int decimals) {
  const double k = std::pow(10.0, decimals);
  return std::round(value * k) / k;
}

Point3d TurnViewAngles(const Point3d& angles, int direction, double angle) {
  ViewAngles view = AxisToView(angles);
  switch (direction) {
    case 1:
      view.horizontal -= angle;
      break;
    case 2:
      view.vertical += angle;
      break;
    case 3:
      view.vertical -= angle;
      break;
    default:
      view.horizontal += angle;
      break;
  }
  view.vertical = std::clamp(view.vertical, -90.0, 90.0);
  view.horizontal = RoundOff(view.horizontal, 2);
  view.vertical = RoundOff(view.vertical, 2);
  view.twist = RoundOff(view.twist, 2);
  const Point3d axis = ViewToAxis(view);
  return Point3d{RoundOff(axis.x, 8), RoundOff(axis.y, 8), RoundOff(axis.z, 8)};
}

bool ApplyStandardView(ViewRecord* record, int kind, ClipZoomRect* zoom) {
  const StandardViewPreset preset = GetStandardViewPreset(kind);
  ViewPlacement& p = record->placement[1];
  p.angles = preset.angles;
  p.modelNumber = preset.viewCode;
  std::copy(std::begin(preset.modelMask), std::end(preset.modelMask), record->modelMask);
  Point3d centre;
  (void)MidPoint(p.frameMin, p.frameMax, &centre);  // writes the point it returns
  Point3d corners[8];
  const ClipFrameRecord* box = record->clipFrames;
  const bool found =
      box && GetVisibleExtentsInView(box->axisStored, box->referenceStored, box->cornerA, box->cornerB,
                                     record->modelMask, record->layerMask, record->entityMask, corners) != 0;
  if (found) {
    (void)MidPoint(corners[0], corners[6], &p.target);  // writes the point it returns
    Matrix4d view, inverse;
    // The first matrix takes the sheet to the model, the second (the view)
    // the model to the sheet.
    (void)MakeViewTransform(centre, p.target, 1.0, p.angles.x, p.angles.y, p.angles.z, 1, &inverse,
                            &view);  // scale 1 never fails
    const ClipZoomRect r = ViewRectOf(corners, view);
    const double w = r.x2 - r.x1, h = r.y2 - r.y1;
    const double spanX = p.frameMax.x - p.frameMin.x, spanY = p.frameMax.y - p.frameMin.y;
    if (std::fabs(w) > 0.001) {
      p.scale = spanX / w;
      if (std::fabs(h) > 0.001) p.scale = std::min(p.scale, spanY / h);
    } else if (std::fabs(h) > 0.001) {
      p.scale = spanY / h;
    }
  }
  p.scale *= 0.9;
  if (!RebuildClipCamera(record)) return false;
  record->placement[0].angles = p.angles;
  record->placement[0].modelNumber = p.modelNumber;
  record->placement[0].target = p.target;
  if (!found) return false;
  const ClipZoomRect r = ViewRectOf(corners, record->modelToSheet);
  const double mx = (r.x2 - r.x1) * 0.05, my = (r.y2 - r.y1) * 0.05;
  *zoom = ClipZoomRect{r.x1 - mx, r.y1 - my, r.x2 + mx, r.y2 + my};
  return true;
}

bool RebuildClipCamera(ViewRecord* record) {
  const ViewPlacement& p = record->placement[1];
  Point3d centre;
  (void)MidPoint(p.frameMin, p.frameMax, &centre);  // writes the point it returns
  // The kernel's first matrix takes the sheet to the model (the centre of
  // the extents to the target), the second is the view.
  if (MakeViewTransform(centre, p.target, p.scale, p.angles.x, p.angles.y, p.angles.z, 1, &record->sheetToModel,
                        &record->modelToSheet) != 0)
    return false;
  RefreshClipBoxes(record);
  return true;
}

void RefreshClipBoxes(ViewRecord* record) {
  for (ClipFrameRecord* box = record->clipFrames; box; box = box->next) {
    FrameBox(record->modelToSheet, box);
    BoundBox(record->modelToSheet, box);
  }
}

void MoveClipTarget(ViewRecord* record, int direction, double distance) {
  Point3d screen{1, 0, 0};
  if (direction == 1) screen = Point3d{-1, 0, 0};
  if (direction == 2) screen = Point3d{0, 1, 0};
  if (direction == 3) screen = Point3d{0, -1, 0};
  Point3d d;
  (void)NormalizeVector(TransformedDirection(screen, record->sheetToModel), &d);  // a degenerate view moves nothing
  ViewPlacement& p = record->placement[1];
  p.target = Point3d{p.target.x + d.x * distance, p.target.y + d.y * distance, p.target.z + d.z * distance};
  record->placement[0].target = p.target;
  (void)RebuildClipCamera(record);  // the scale it had worked before
}

bool MoveClipBoxFace(ViewRecord* record, int flags, double distance) {
  ClipFrameRecord* first = record->clipFrames;
  if (!first) return false;
  Point3d axis;
  switch (flags & 0xF) {
    case 1:
      axis = first->referenceStored;
      break;
    case 2:
      UnitCrossProduct(first->axisStored, first->referenceStored, &axis);
      break;
    default:
      axis = first->axisStored;
      break;
  }
  (void)NormalizeVector(axis, &axis);  // a zero direction moves nothing
  const Point3d d{axis.x * distance, axis.y * distance, axis.z * distance};
  Point3d p = first->cornerA, q = first->cornerB;
  const double sign = (flags & 0x100) != 0 ? 1.0 : -1.0;
  if ((flags & 0x10) == 0)
    p = Point3d{p.x + sign * d.x, p.y + sign * d.y, p.z + sign * d.z};
  else
    q = Point3d{q.x - sign * d.x, q.y - sign * d.y, q.z - sign * d.z};
  for (ClipFrameRecord* box = first; box; box = box->next) {
    box->cornerA = p;
    box->cornerB = q;
    BoundBox(record->modelToSheet, box);
  }
  return true;
}
