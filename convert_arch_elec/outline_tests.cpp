/*
 * Decides by counting crossings where points lie relative to a closed outline and which vertices a
 * point can see. HitsEdge finds where a segment meets one edge, and ResolveVertexHits corrects the
 * tally where the segment runs through a vertex; the parity test and the visibility test both rest
 * on this pair. FindPointInsideOutline proposes candidates and checks them with IsPointOnOutline
 * and the parity test, and its result is a suitable viewpoint for ClassifyOutlineVertices. The
 * remaining shape, slope and entity helpers stand apart from that chain.
 */
#include "convert_arch_elec/outline_tests.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "convert_arch_elec/member_records.h"
#include "geometry/plane2d.h"
#include "geometry/vector.h"
#include "handover/figure_props.h"
#include "parts/conveyance_helpers.h"
#include "store/index.h"
#include "store/store.h"

using namespace archmember;

namespace {

constexpr double kOnOutline = 0.1;
// Measured from the first point's z, so two later points may differ by up to 0.2 and still pass.
constexpr double kFlatTolerance = 0.1;

// Hits are gathered by rising edge index, and the pairing in ResolveVertexHits relies on that
// order.
struct EdgeHit {
  Point3d at;
  size_t edge;
};

// Takes out of `count` the hits that go through a vertex rather than across
// an edge: two successive hits (the last paired with the first) at the same
// point are one pass through the vertex between their edges (minus 1) or a
// touch of it (minus 2), told apart by whether the line a-b crosses the
// chord between the vertex's two neighbours.
int ResolveVertexHits(const Point3d& a, const Point3d& b, const std::vector<EdgeHit>& hits,
                      const FPointArray& outline) {
  int count = static_cast<int>(hits.size());
  if (hits.size() < 2) return count;
  const size_t n = outline.size();
  // Two hits form a single pair; closing the ring as well would compare the same two again and
  // subtract twice.
  const size_t pairs = hits.size() == 2 ? 1 : hits.size();
  for (size_t k = 0; k < pairs; ++k) {
    const EdgeHit* h0 = &hits[k];
    const EdgeHit* h1 = &hits[(k + 1) % hits.size()];
    if (PointsDiffer2D(h0->at, h1->at) != 0) continue;
    // Hits are in edge order, so at point 0 the edge that ends there (the
    // last) comes after the one that starts there.
    if (h0->edge == (h1->edge + 1) % n) std::swap(h0, h1);
    // After the swap h0's edge ends at the vertex and h1's starts there, so their far ends are its
    // neighbours. With 4 points and hits on edges 0 and 3, h0 becomes edge 3 and the neighbours of
    // point 0 are points 3 and 1.
    const Point3d before = ToPoint(outline[h0->edge]);
    const Point3d after = ToPoint(outline[(h1->edge + 1) % n]);
    Point3d cross;
    // Two hits at one vertex thus become 1 for a pass through it and 0 for a touch.
    count -= SegmentIntersection2D(a, b, before, after, &cross) == 0 ? 1 : 2;
  }
  return count;
}

bool HitsEdge(const Point3d& a, const Point3d& b, const FPointArray& outline, size_t i, Point3d* at) {
  const size_t n = outline.size();
  return LineLineIntersectOnSegments(a, b, ToPoint(outline[i]), ToPoint(outline[(i + 1) % n]), kParallelTolerance,
                                     at) == 0;
}

}  // namespace

int SegmentCrossesOutlineOdd(const FPoint& from, const FPoint& to, const FPointArray& outline) {
  const Point3d a = ToPoint(from);
  const Point3d b = ToPoint(to);
  std::vector<EdgeHit> hits;
  for (size_t i = 0; i < outline.size(); ++i) {
    Point3d at;
    if (HitsEdge(a, b, outline, i, &at)) hits.push_back({at, i});
  }
  const int count = ResolveVertexHits(a, b, hits, outline);
  // The remainder of a negative count is negative in C++, and the added 2 keeps the parity right:
  // -3 gives -1, then 1.
  return (count % 2 + 2) % 2 == 1 ? 1 : 0;
}

int IsPointOnOutline(const FPointArray& outline, const FPoint& point) {
  const size_t n = outline.size();
  const Point3d q = ToPoint(point);
  for (size_t i = 0; i < n; ++i) {
    Point3d nearest;
    double distance = 0.0;
    DistanceToSegment2D(ToPoint(outline[i]), ToPoint(outline[(i + 1) % n]), q, &nearest, &distance);
    if (distance <= kOnOutline) return 1;
  }
  return 0;
}

int FindPointInsideOutline(const FPointArray& outline, FPoint* point) {
  const size_t n = outline.size();
  if (n == 0 || point == nullptr) return 0;
  double minX = outline[0].x, maxX = outline[0].x, minY = outline[0].y, maxY = outline[0].y;
  FPoint sum;
  for (const FPoint& p : outline) {
    minX = std::min(minX, p.x);
    maxX = std::max(maxX, p.x);
    minY = std::min(minY, p.y);
    maxY = std::max(maxY, p.y);
    sum = sum + p;
  }
  // This point lies 1000 below the plan box and so outside the outline, which is why an odd number
  // of crossings from it means inside.
  const FPoint reference((minX + maxX) / 2.0, minY - 1000.0, 0.0);
  auto accept = [&](const FPoint& candidate) {
    *point = candidate;
    return IsPointOnOutline(outline, candidate) == 0 && SegmentCrossesOutlineOdd(reference, candidate, outline) == 1;
  };
  if (accept(FPoint((minX + maxX) / 2.0, (minY + maxY) / 2.0, 0.0))) return 1;
  if (accept(sum * (1.0 / static_cast<double>(n)))) return 1;
  // Each chord skips one vertex, so it can land inside a corner when both centres miss. For the L
  // (0,0), (10,0), (10,2), (2,2), (2,10), (0,10), the box centre (5,5) and the mean (4,4) lie in
  // the notch, each after two crossings; points 0 and 2 then give (5,1), after one.
  for (size_t j = 2; j <= n + 1; ++j) {
    if (accept((outline[(j - 2) % n] + outline[j % n]) * 0.5)) return 1;
  }
  return 0;
}

int ClassifyOutlineVertices(const FPoint& point, const FPointArray& outline, std::vector<uint8_t>* flags) {
  const size_t n = outline.size();
  flags->assign(n, kVertexVisible);
  const Point3d a = ToPoint(point);
  int hidden = 0;
  for (size_t i = 0; i < n; ++i) {
    const Point3d vertex = ToPoint(outline[i]);
    const size_t before = (i + n - 1) % n;  // the two edges that meet at the vertex
    std::vector<EdgeHit> hits;
    for (size_t e = 0; e < n; ++e) {
      // These two edges meet the sight line at its target and would hide each vertex from any
      // point.
      if (e == i || e == before) continue;
      Point3d at;
      if (!HitsEdge(a, vertex, outline, e, &at)) continue;
      // Another edge may also touch the vertex's position, for instance where a point is repeated;
      // that is the end of the sight line and blocks nothing.
      if (std::fabs(at.x - vertex.x) <= kLengthTolerance && std::fabs(at.y - vertex.y) <= kLengthTolerance) continue;
      hits.push_back({at, e});
    }
    if (ResolveVertexHits(a, vertex, hits, outline) > 0) {
      (*flags)[i] = kVertexHidden;
      ++hidden;
    }
  }
  return hidden;
}

int IsOutlineSelfIntersecting(const FPointArray& outline) {
  const size_t n = outline.size();
  if (n <= 3) return 0;
  for (size_t i = 0; i + 1 < n; ++i) {
    // The second condition matters for edge 0 alone, whose neighbour is also the last edge: with 5
    // points it is tested against edges 2 and 3, but not 4, which ends at point 0.
    for (size_t j = i + 2; j < n && (j + 1) % n != i; ++j) {
      Point3d at;
      if (LineLineIntersectOnSegments(ToPoint(outline[i]), ToPoint(outline[i + 1]), ToPoint(outline[j]),
                                      ToPoint(outline[(j + 1) % n]), kParallelTolerance, &at) == 0) {
        return 1;
      }
    }
  }
  return 0;
}

int IsFlatOutline(const FPointArray& outline, int check) {
  if (outline.size() < 4) return 0;
  if (check == 0) return 1;
  for (size_t i = 2; i < outline.size(); ++i) {
    if (std::fabs(outline[i].z - outline[0].z) > kFlatTolerance) return 0;
  }
  return 1;
}

int IsRectangularVerticalFace(const FPointArray& outline, int refuse) {
  if (refuse != 0) return 0;
  if (outline.size() != 4 && outline.size() != 5) return 0;
  if (CompareWithTolerance(outline[0].z, outline[1].z) != 0) return 0;
  if (outline.size() == 4) return 1;
  Point3d at;
  return LineLineIntersectOnSegments(ToPoint(outline[0]), ToPoint(outline[3]), ToPoint(outline[2]), ToPoint(outline[4]),
                                     kParallelTolerance, &at) == 0
             ? 1
             : 0;
}

int SlopedMemberFits(const FPointArray& outline, int segments, const double* lengths, const double* depths,
                     int divide) {
  // The bound on segments also keeps k below 2, the size of slanted.
  if (segments >= 4 || outline.size() < 3) return 0;
  const FPoint span = outline[0] - outline[2];
  double theta = span.GetAngleXZ();
  if (theta < 0.0) theta += 360.0;
  const auto strictlyBetween = [theta](double lo, double hi) {
    return CompareWithTolerance(theta, lo) > 0 && CompareWithTolerance(theta, hi) < 0;
  };
  if (strictlyBetween(60.0, 120.0) || strictlyBetween(240.0, 300.0)) return 0;
  // With fewer than two segments the arrays are not read. Past this line the slope limits keep c
  // at 0.5 or more, so the divisions stay finite.
  if (segments < 2) return 1;
  const double c = std::fabs(std::cos(DegToRad(theta)));
  const double s = std::fabs(std::sin(DegToRad(theta)));
  double slanted[2] = {0.0, 0.0};
  for (int k = 0; k <= segments - 2; ++k) {
    const double e = divide != 0 ? depths[k] / c : depths[k];
    // At 30 degrees a depth of 10 needs a length of 4.33, or 5 with divide set. The last segment's
    // length and depth are not read.
    if (s * c * e > lengths[k]) return 0;
    slanted[k] = depths[k] / c;
  }
  // The sum uses the depths over c whatever divide says: two depths of 10 at 30 degrees take 23.1,
  // so a span of 23 is refused and one of 24 fits.
  return slanted[0] + slanted[1] > span.Length() ? 0 : 1;
}

DbStatus CreateEntityWithVariant(int32_t classNo, int32_t variant, int32_t modeNo, int32_t layer, Index** entity) {
  // CreateEntity takes the layer before the mode number, the reverse of the order here, and all
  // are plain integers.
  const DbStatus status = CreateEntity(classNo, layer, 1, modeNo, entity);
  if (status == 0 && variant > 0) (*entity)->variant = static_cast<uint16_t>(variant);
  return status;
}

void CopyPoint3(const FPoint& source, FPoint* destination) {
  // Only the coordinates are assigned, so any other member of the destination keeps its value.
  destination->x = source.x;
  destination->y = source.y;
  destination->z = source.z;
}
