// The rebuild of one wall with holes. In the wall's local frame (x along
// the wall, y up, z through the thickness) the wall is a box and every
// opening a rectangle of its x-y face: the front and back faces are tiled
// into rectangles around the holes, every hole gets its reveals, and the
// top, bottom and end faces are split where holes cut through them. Walls
// whose ends are cut at an angle in plan keep the angle through the near
// and far x of their ends.
#include <algorithm>
#include <cmath>

#include "convert_arch_elec/board_geometry.h"
#include "convert_arch_elec/opening_editors.h"
#include "entitygeom/entity_transforms.h"
#include "geometry/kernel.h"
#include "geometry/point_ops.h"
#include "handover/figure_props.h"
#include "store/dictionary.h"
#include "store/index.h"
#include "store/primitives.h"

namespace {

using pointops::Sub;

// The comparisons below are loose by this much: 5.0005 counts as equal to 5, while 5.002 counts as
// above it. Apart from rounding at the limit, two values are either equal, below or above, so
// `!Above` reads as "at or below" and `!WallRebuildBelow` as "at or above".
constexpr double kWallRebuildTol = 0.001;
// Pieces this thin, narrow or low are not worth a face.
constexpr double kLeastPieceSize = 0.1;

bool WallRebuildEqual(double a, double b) { return std::fabs(a - b) <= kWallRebuildTol; }
bool WallRebuildBelow(double a, double b) { return a < b - kWallRebuildTol; }  // a below (left of) b
bool Above(double a, double b) { return a > b + kWallRebuildTol; }             // a above (right of) b

Point3d WallRebuildP(const double v[3]) { return Point3d{v[0], v[1], v[2]}; }
double PlanLength(const Point3d& v) { return std::hypot(v.x, v.y); }
// A vector of length zero comes back unchanged, which avoids a division by zero.
Point3d WallRebuildUnit(const Point3d& v) {
  const double l = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
  return l == 0.0 ? v : Point3d{v.x / l, v.y / l, v.z / l};
}
double WallRebuildAngleXZ(const Point3d& v) { return FPoint(v.x, v.y, v.z).GetAngleXZ(); }

// Closed spans [a0, a1] and [b0, b1] share a point: some end of one lies
// within the other.
bool SpansOverlap(double a0, double a1, double b0, double b1) {
  // The tolerance widens both ends, so holes that merely touch side by side, such as 0 to 1000 and
  // 1000 to 2000, count as overlapping in x.
  auto within = [](double v, double lo, double hi) { return !WallRebuildBelow(v, lo) && !Above(v, hi); };
  return within(a0, b0, b1) || within(a1, b0, b1) || within(b0, a0, a1) || within(b1, a0, a1);
}

// j's vertical span meets the band between bottom and top.
bool MeetsBand(const OpeningBox& j, double bottom, double top) {
  // The edges of the band are left out. For a band from 0 to 1000, an opening from 1000 to 2000
  // only touches it and does not meet it, while one from 900 to 2000 does.
  auto strictlyInside = [&](double v) { return Above(v, bottom) && WallRebuildBelow(v, top); };
  return strictlyInside(j.top) || strictlyInside(j.bottom) || (WallRebuildBelow(j.bottom, top) && Above(j.top, top)) ||
         (WallRebuildBelow(j.bottom, bottom) && Above(j.top, bottom));
}

}  // namespace

// Works out the wall's local axes, both matrices and the slant of its ends from its primitives.
// The result is kept, so later calls return at once; a failure leaves `frameComputed` unset and
// the next call tries again. NearX, FarX and the final transform in RebuildWall rely on this
// having succeeded.
bool OpenWall::WallData::ComputeFrame() {
  if (frameComputed) return true;
  if (!AllocFrame()) return false;
  leftOffset = rightOffset = 0.0;
  leftOffsetFar = rightOffsetFar = false;

  Point3d o{0, 0, 0}, v{0, 0, 0}, e1{0, 0, 0}, e2{0, 0, 0};
  double l1 = 0.0, l2 = 0.0;
  bool firstFace = true;
  const Point3d down{0.0, 0.0, -1.0};
  for (const SubrecordNode* node : primitives) {
    // A box replaces whatever earlier primitives gave and sets `firstFace` again, so the next
    // polyline after it is read as well.
    if (node->kind == kKindSrectangle2) {
      const auto* box = static_cast<const SRectangle2*>(node->data);
      o = WallRebuildP(box->s[0].o);
      UnitCrossProduct(Sub(WallRebuildP(box->s[1].o), WallRebuildP(box->s[0].o)), down, &v);
      e1 = WallRebuildP(box->s[0].x);
      e2 = WallRebuildP(box->s[1].x);
      l1 = box->s[0].r[0];
      l2 = box->s[1].r[0];
      firstFace = true;
    } else if (node->kind == kKindSpolyline) {
      // In a run of polylines just the first one describes the wall; the others are passed over
      // without checking their corner count.
      if (!firstFace) continue;
      firstFace = false;
      const auto* face = static_cast<const SPolyline*>(node->data);
      if (face->cnt != 4) return false;
      Point3d p[4];
      for (int i = 0; i < 4; ++i) p[i] = Point3d{face->p[i].x, face->p[i].y, face->p[i].z};
      // Shifts the corners round by one, keeping their order, so that p[0] to p[1] is the longer
      // side in plan. With sides of 200 and 5000, the 200 side comes first and the old p[1] to
      // p[2], the 5000 side, takes its place.
      if (PlanLength(Sub(p[1], p[0])) < PlanLength(Sub(p[3], p[0]))) {
        const Point3d first = p[0];
        p[0] = p[1];
        p[1] = p[2];
        p[2] = p[3];
        p[3] = first;
      }
      o = p[0];
      v = Sub(p[1], p[0]);
      // `e1` becomes the right end and `e2` the left end further down. A direction with a negative
      // plan angle runs the other way along the wall, so the two ends swap roles. The tolerance
      // keeps an angle that rounding puts just under zero in the first case.
      if (FPoint(v.x, v.y, v.z).GetAngleXY() >= -kWallRebuildTol) {
        e1 = Sub(p[1], p[2]);
        e2 = Sub(p[0], p[3]);
      } else {
        e1 = Sub(p[0], p[3]);
        e2 = Sub(p[2], p[1]);
      }
      // The lengths must be taken before the edges are made unit vectors; the end offsets need
      // both.
      l1 = PlanLength(e1);
      l2 = PlanLength(e2);
      e1 = WallRebuildUnit(e1);
      e2 = WallRebuildUnit(e2);
    } else {
      return false;
    }
  }
  Point3d n{0, 0, 0};
  UnitCrossProduct(v, down, &n);
  // A wall without piece counts uses its stored angle; otherwise the angle is measured from the
  // direction just found.
  const double a = pieceCounts.empty() ? angle : FPoint(v.x, v.y, v.z).GetAngleXY();
  Matrix4d rz, ry, rx, m;
  // `toLocal` turns about z, then about y by the angle still left in the normal, and last a
  // quarter turn about x brings height onto local y. It holds no translation, so it suits
  // directions as it is, but points need `origin` taken off separately.
  MatrixRotateZ(DegToRad(a), &rz);
  const Point3d turned = TransformedDirection(n, rz);
  const double l = DegToRad(WallRebuildAngleXZ(turned));
  MatrixRotateY(-l, &ry);
  MatrixRotateX(DegToRad(90.0), &rx);
  MatrixMultiply(rz, ry, &m);
  MatrixMultiply(m, rx, toLocal.get());

  // `toWorld` undoes the three turns with opposite angles in the opposite order and then moves to
  // the origin. A change to the order or signs above has to be mirrored here, or rebuilt faces
  // land in the wrong place.
  Matrix4d back, t;
  MatrixRotateX(DegToRad(-90.0), &rx);
  MatrixRotateY(l, &ry);
  MatrixRotateZ(DegToRad(-a), &rz);
  MatrixTranslate(o, 1, &t);
  MatrixMultiply(rx, ry, &back);
  MatrixMultiply(back, rz, &back);
  MatrixMultiply(back, t, toWorld.get());
  origin = o;

  const Point3d e1l = TransformedDirection(e1, *toLocal);
  const Point3d e2l = TransformedDirection(e2, *toLocal);
  const double angleA = WallRebuildAngleXZ(e1l);
  const double angleB = WallRebuildAngleXZ(e2l);
  // Angles within the tolerance of a multiple of 90 degrees count as square and leave the offset
  // at zero.
  auto slanted = [](double deg) {
    const double m = std::fabs(deg);
    return std::fabs(m) > kWallRebuildTol && std::fabs(m - 90.0) > kWallRebuildTol &&
           std::fabs(m - 180.0) > kWallRebuildTol && std::fabs(m - 270.0) > kWallRebuildTol;
  };
  if (slanted(angleA)) {
    // The offset is how far the end shifts along the wall between its two faces. An end edge 283
    // long at 45 degrees has a unit x of about 0.707, which gives an offset of about 200.
    rightOffset = std::fabs(e1l.x * l1);
    rightOffsetFar = angleA > 90.0;
  }
  if (slanted(angleB)) {
    leftOffset = std::fabs(e2l.x * l2);
    leftOffsetFar = angleB <= 90.0;
  }
  frameComputed = true;
  return true;
}

// Moves x just when it lies on an end of the wall; positions in between are the same on both
// faces. The `Far` flags tell that the far face is the one cut back. With the right end at 5000,
// `rightOffset` 200 and `rightOffsetFar` false, NearX gives 4800 and FarX 5000.
double OpenWall::WallData::NearX(double x, const OpeningBox& wallBox) const {
  if (WallRebuildEqual(x, wallBox.left)) return leftOffsetFar ? wallBox.left : wallBox.left + leftOffset;
  if (WallRebuildEqual(x, wallBox.right)) return rightOffsetFar ? wallBox.right : wallBox.right - rightOffset;
  return x;
}

double OpenWall::WallData::FarX(double x, const OpeningBox& wallBox) const {
  if (WallRebuildEqual(x, wallBox.left)) return leftOffsetFar ? wallBox.left + leftOffset : wallBox.left;
  if (WallRebuildEqual(x, wallBox.right)) return rightOffsetFar ? wallBox.right - rightOffset : wallBox.right;
  return x;
}

// Handles the holes one by one: finds the free cell around a hole, tiles the cell's remainder with
// up to four pieces, then grows the hole to the whole cell so later holes treat that area as
// taken. This overwrites `*holes`, so callers needing the real openings must pass a copy. A hole
// from 1000 to 2000 by 900 to 2100 in a 5000 by 3000 wall gives full-height strips 0 to 1000 and
// 2000 to 5000, and pieces 1000 wide above and below.
std::vector<OpeningBox> OpenWall::TileWallFace(std::vector<OpeningBox>* holes, const OpeningBox& wallBox) {
  std::vector<OpeningBox> pieces;
  std::vector<OpeningBox>& boxes = *holes;
  const bool thickEnough = wallBox.far - wallBox.near > kLeastPieceSize;
  auto addPiece = [&](double left, double top, double right, double bottom) {
    if (!thickEnough || right - left <= kLeastPieceSize || top - bottom <= kLeastPieceSize) return;
    OpeningBox piece;
    piece.left = left;
    piece.top = top;
    piece.right = right;
    piece.bottom = bottom;
    piece.near = wallBox.near;
    piece.far = wallBox.far;
    pieces.push_back(piece);
  };
  for (size_t i = 0; i < boxes.size(); ++i) {
    OpeningBox& box = boxes[i];
    double topLimit = wallBox.top;
    double bottomLimit = wallBox.bottom;
    double leftLimit = wallBox.left;
    double rightLimit = wallBox.right;
    bool haveAbove = false, haveBelow = false;
    // The vertical limits come first, from holes that overlap this one in x: the lowest bottom
    // above it and the highest top below it. The side search needs this band to decide which
    // neighbours are in the way.
    for (size_t j = 0; j < boxes.size(); ++j) {
      if (j == i) continue;
      const OpeningBox& other = boxes[j];
      if (!SpansOverlap(box.left, box.right, other.left, other.right)) continue;
      if (!WallRebuildBelow(other.bottom, box.top) && (!haveAbove || other.bottom < topLimit)) {
        topLimit = other.bottom;
        haveAbove = true;
      }
      if (!Above(other.top, box.bottom) && (!haveBelow || other.top > bottomLimit)) {
        bottomLimit = other.top;
        haveBelow = true;
      }
    }
    bool haveLeft = false, haveRight = false;
    for (size_t j = 0; j < boxes.size(); ++j) {
      if (j == i) continue;
      const OpeningBox& other = boxes[j];
      // A neighbour touching the hole's side bounds it whatever its height; one further away
      // counts only if it meets the band.
      const bool left = WallRebuildEqual(other.right, box.left) ||
                        (WallRebuildBelow(other.right, box.left) && MeetsBand(other, bottomLimit, topLimit));
      if (left && (!haveLeft || other.right > leftLimit)) {
        leftLimit = other.right;
        haveLeft = true;
      }
      const bool right = WallRebuildEqual(other.left, box.right) ||
                         (Above(other.left, box.right) && MeetsBand(other, bottomLimit, topLimit));
      if (right && (!haveRight || other.left < rightLimit)) {
        rightLimit = other.left;
        haveRight = true;
      }
    }
    if (Above(box.left, leftLimit)) {
      addPiece(leftLimit, topLimit, box.left, bottomLimit);
    } else {
      // No strip fits here, so the hole's side snaps to the limit. A hole starting at -50 in a
      // wall starting at 0 is trimmed to 0, and the pieces above and below then stay inside the
      // cell.
      box.left = leftLimit;
    }
    if (Above(rightLimit, box.right)) {
      addPiece(box.right, topLimit, rightLimit, bottomLimit);
    } else {
      box.right = rightLimit;
    }
    // The side strips already took the full height of the band, so these two pieces are only as
    // wide as the hole.
    if (Above(topLimit, box.top)) addPiece(box.left, topLimit, box.right, box.top);
    if (WallRebuildBelow(bottomLimit, box.bottom)) addPiece(box.left, box.bottom, box.right, bottomLimit);
    box.left = leftLimit;
    box.top = topLimit;
    box.right = rightLimit;
    box.bottom = bottomLimit;
  }
  return pieces;
}

// Replaces the wall's faces by new ones in local coordinates and moves them to the world at the
// end. The steps depend on each other: frame, wall box, sorted holes, tiling, and only then the
// removal of the old faces.
bool OpenWall::RebuildWall(WallData& wall, const std::set<uint64_t>& openings) {
  Index* entity = wall.boardEntity;
  if (entity == nullptr) return false;
  if (wall.pieceCounts.empty() && openings.empty()) return false;
  if (!wall.ComputeFrame()) return false;

  OpeningBox& wb = BoardBox();
  LocalBox(wall.primitives, &wb, wall);
  std::vector<OpeningBox> boxes;
  if (!CollectOpeningBoxes(&boxes, wall, openings)) return false;

  if (boxes.size() > 1) {
    // Left to right order matters twice: an outer hole that starts further left comes before those
    // inside it, and the top and bottom faces are later laid in one pass along x.
    std::stable_sort(boxes.begin(), boxes.end(), [](const OpeningBox& a, const OpeningBox& b) {
      if (!WallRebuildEqual(a.left, b.left)) return a.left < b.left;
      return WallRebuildBelow(a.bottom, b.bottom);
    });
    std::vector<OpeningBox> kept;
    for (const OpeningBox& box : boxes) {
      if (!kept.empty()) {
        OpeningBox& last = kept.back();
        const bool inside = !WallRebuildBelow(box.left, last.left) && !Above(box.top, last.top) &&
                            !Above(box.right, last.right) && !WallRebuildBelow(box.bottom, last.bottom);
        if (inside) {
          // A hole inside another is cut with it; the outer one is cut as a
          // rectangle, since its shape no longer tells the whole hole.
          last.shape = nullptr;
          continue;
        }
      }
      kept.push_back(box);
    }
    boxes = kept;
  }
  const std::vector<OpeningBox> holes = boxes;

  // TileWallFace grows its boxes, so it works on this copy while `holes` keeps the true openings
  // for the reveals and edge faces.
  std::vector<OpeningBox> cells = boxes;
  const std::vector<OpeningBox> pieces = TileWallFace(&cells, wb);
  // No pieces result when there are no holes, the wall is too thin or the holes leave nothing
  // worth a face. Returning here comes before StripFaces removes anything.
  if (pieces.empty()) return false;

  StripFaces(entity, nullptr);
  SPolyline face{};
  face.flg = 1;
  face.cnt = 4;
  face.head.sur = (static_cast<uint32_t>(wall.colour & 0xFFFF) << 5) | kOpeningFaceNoEdges;
  const double L = wb.left, T = wb.top, R = wb.right, B = wb.bottom, N = wb.near, F = wb.far;
  auto nx = [&](double x) { return wall.NearX(x, wb); };
  auto fx = [&](double x) { return wall.FarX(x, wb); };
  auto quad = [&](Point3d a, Point3d b, Point3d c, Point3d d, uint8_t mask) {
    const double pts[12] = {a.x, a.y, a.z, b.x, b.y, b.z, c.x, c.y, c.z, d.x, d.y, d.z};
    AddFace(entity, &face, pts, mask);
  };

  // The wall is a closed solid: the near pieces face towards the near side
  // and the far pieces, their corners taken the other way round, towards
  // the far side.
  for (const OpeningBox& p : pieces) {
    quad({nx(p.left), p.top, N}, {nx(p.right), p.top, N}, {nx(p.right), p.bottom, N}, {nx(p.left), p.bottom, N}, 0);
    quad({fx(p.left), p.top, F}, {fx(p.left), p.bottom, F}, {fx(p.right), p.bottom, F}, {fx(p.right), p.top, F}, 0);
  }
  // `quad` refers to this same `face`, so clearing the flag affects the faces added from here on:
  // reveals, top, bottom and ends, but not the tiles.
  face.head.sur &= ~kOpeningFaceNoEdges;

  for (const OpeningBox& box : holes) {
    if (box.shape != nullptr) {
      // A shaped hole skips the rectangular reveals only if its own routine succeeds; otherwise it
      // falls through and gets them.
      if (box.shape->kind == kKindSpolyline && PolygonHole(entity, box, wall)) continue;
      if (box.shape->kind == kKindScircle2 && RoundHole(entity, box, wall)) continue;
    }
    // Reveals are clipped to the wall, and a side that reaches the wall's edge gets none. A door
    // whose bottom is at B gets left, top and right reveals but no sill.
    const double left = std::max(box.left, L), top = std::min(box.top, T);
    const double right = std::min(box.right, R), bottom = std::max(box.bottom, B);
    if (WallRebuildBelow(L, box.left)) quad({left, top, N}, {left, top, F}, {left, bottom, F}, {left, bottom, N}, 5);
    if (WallRebuildBelow(box.top, T)) quad({left, top, F}, {left, top, N}, {right, top, N}, {right, top, F}, 5);
    if (WallRebuildBelow(box.right, R))
      quad({right, top, F}, {right, top, N}, {right, bottom, N}, {right, bottom, F}, 5);
    if (WallRebuildBelow(B, box.bottom))
      quad({right, bottom, F}, {right, bottom, N}, {left, bottom, N}, {left, bottom, F}, 5);
  }

  // `f` and `l` mark how far the top and bottom faces have been laid. With a door from 1000 to
  // 1900 in a 5000 wall, the bottom gets 0 to 1000 here, `l` jumps to 1900, and 1900 to 5000
  // follows after the loops.
  double f = L, l = L;
  std::vector<OpeningBox> leftEnd, rightEnd;
  for (const OpeningBox& box : holes) {
    const bool round = box.shape != nullptr && box.shape->kind == kKindScircle2;
    // A round hole that just reaches the edge touches it at a single point, so it does not split
    // the face; one that goes beyond the edge does.
    if (!(round && WallRebuildEqual(box.top, T)) && !WallRebuildBelow(box.top, T)) {
      if (!Above(f, box.left)) quad({nx(f), T, N}, {fx(f), T, F}, {box.left, T, F}, {box.left, T, N}, 0);
      f = box.right;
    }
    if (!(round && WallRebuildEqual(box.bottom, B)) && !Above(box.bottom, B)) {
      if (!Above(l, box.left)) quad({fx(l), B, F}, {nx(l), B, N}, {box.left, B, N}, {box.left, B, F}, 0);
      l = box.right;
    }
    // Just ends without an offset are split by holes; a slanted end keeps one face over its full
    // height.
    if (!(round && WallRebuildEqual(box.left, L)) && wall.leftOffset == 0.0 && !Above(box.left, L))
      leftEnd.push_back(box);
    if (!(round && WallRebuildEqual(box.right, R)) && wall.rightOffset == 0.0 && !WallRebuildBelow(box.right, R))
      rightEnd.push_back(box);
  }
  // The end faces are laid upwards from B, so their holes need order by height instead of by x.
  auto byTop = [](const OpeningBox& a, const OpeningBox& b) { return WallRebuildBelow(a.top, b.top); };
  std::stable_sort(leftEnd.begin(), leftEnd.end(), byTop);
  std::stable_sort(rightEnd.begin(), rightEnd.end(), byTop);
  double m = B;
  for (const OpeningBox& box : leftEnd) {
    if (!Above(m, box.bottom)) quad({L, m, N}, {L, m, F}, {L, box.bottom, F}, {L, box.bottom, N}, 0);
    m = box.top;
  }
  double u = B;
  for (const OpeningBox& box : rightEnd) {
    if (!Above(u, box.bottom)) quad({R, u, F}, {R, u, N}, {R, box.bottom, N}, {R, box.bottom, F}, 0);
    u = box.top;
  }

  // Adds what remains beyond the last hole on each edge. Where no hole cut through, the marks
  // still stand at L or B and the whole face is made here. NearX and FarX give these faces the
  // slant of the ends.
  if (!Above(f, R)) quad({nx(f), T, N}, {fx(f), T, F}, {fx(R), T, F}, {nx(R), T, N}, 0);
  if (!Above(l, R)) quad({fx(l), B, F}, {nx(l), B, N}, {nx(R), B, N}, {fx(R), B, F}, 0);
  if (!Above(m, T)) quad({fx(L), T, F}, {nx(L), T, N}, {nx(L), m, N}, {fx(L), m, F}, 0);
  if (!Above(u, T)) quad({nx(R), T, N}, {fx(R), T, F}, {fx(R), u, F}, {nx(R), u, N}, 0);

  // The faces are still in local coordinates, so `toWorld` has to come first; the drawing frame's
  // matrix applies to world positions.
  TransformEntity(entity, 1, wall.toWorld.get());
  if (HasDrawingFrame()) TransformEntity(entity, 1, &BackwardMatrix());
  return true;
}
