// Cylinder tests with a volume check: a `scircle2` against a `scircle2` or
// an `srectangle2`, asking with a side flag whether the facets of one solid
// reach into the other taken straight along its chord.
#include "interference/cylinder_volume.h"

#include "geometry/kernel.h"
#include "geometry/meshes.h"
#include "interference/facet_kernel.h"
#include "interference/volume_overlap.h"

namespace {

// World-to-solid frame of a solid taken straight along the chord between its
// end centres: origin o[0], z along the chord, x along x[0]. x[0] is made
// square to the chord first: it is square to the end's own axis, which
// differs from the chord's direction on a bend, and a frame built on a
// slanted x would shorten the chord and move the far end off the axis. False
// when the end centres coincide (no chord to build on): the volume check is
// then left out.
bool ChordFrame(const Point3d o[2], const Point3d x[2], Matrix4d* to_frame, double* length) {
  const Point3d chord{o[1].x - o[0].x, o[1].y - o[0].y, o[1].z - o[0].z};
  const double l = GetDistance3D(o[0], o[1]);
  if (CompareWithTolerance(l, 0.0) == 0) return false;
  Point3d axis, across, side;
  NormalizeVector(chord, &axis);
  UnitCrossProduct(axis, x[0], &across);  // square to the chord, whatever x[0]
  UnitCrossProduct(across, axis, &side);  // x[0] less its part along the chord
  Matrix4d shift, turn, turn_back;
  MatrixTranslate(o[0], -1, &shift);
  AxisFrameMatricesZ(side, axis, &turn, &turn_back);
  MatrixMultiply(shift, turn, to_frame);
  *length = l;
  return true;
}

bool DiscsMeet(const CircleSolidGroup& tube, const Point3d t1[3], const Point3d t2[3], Point3d* hit) {
  for (int e = 0; e < 2; ++e) {
    if (TriangleAgainstDisc(tube.o[e], tube.z[e], tube.r[e], t1, hit) == 1) return true;
    if (TriangleAgainstDisc(tube.o[e], tube.z[e], tube.r[e], t2, hit) == 1) return true;
  }
  return false;
}

int CoplanarTubesVerdict(const CircleSolidGroup& c1, const CircleSolidGroup& c2, Point3d* contact) {
  ConvexSolid s1, s2;
  if (!ConvexCylinderOf(c1.o, c1.z, c1.x, c1.r, &s1) || !ConvexCylinderOf(c2.o, c2.z, c2.x, c2.r, &s2))
    return kPairApart;
  return ConvexSolidsOverlap(s1, s2, contact) ? kPairMeet : kPairApart;
}

}  // namespace

int IntersectScircle2Scircle2(const CircleSolidGroup& cylinder1, const CircleSolidGroup& cylinder2, Point3d* contact,
                              int* side_flag, const TessellationSettings& tessellation) {
  Matrix4d frame;
  double length = 0.0;
  bool volume = false;
  unsigned char flags[kCircleSectionFlagCount] = {};
  if (side_flag != nullptr) {
    *side_flag = kSideEndOnly;
    volume = ChordFrame(cylinder1.o, cylinder1.x, &frame, &length);
  }

  int rows1[kMeshStride], rows2[kMeshStride];
  const int columns1 = MeshCircleSolid(cylinder1, tessellation, KernelWorkMesh, rows1);
  const int columns2 = MeshCircleSolid(cylinder2, tessellation, KernelWorkMesh2, rows2);
  Point3d* const lists1[2] = {KernelPointBuffers[0], KernelPointBuffers[1]};
  Point3d* const lists2[2] = {KernelPointBuffers[2], KernelPointBuffers[3]};
  MeshQuadWalker first, second;
  StartMeshQuadWalker(&first, KernelWorkMesh, columns1, rows1, lists1);
  StartMeshQuadWalker(&second, KernelWorkMesh2, columns2, rows2, lists2);

  // Quads of cylinder 1 as triangles against the quads and end discs of
  // cylinder 2.
  MeshQuad q1, q2;
  while (NextMeshQuad(&first, &q1)) {
    Point3d t1[3], t2[3];
    QuadTriangles(q1.p, t1, t2);
    RewindMeshQuads(&second);
    while (NextMeshQuad(&second, &q2)) {
      if (side_flag == nullptr) {
        if (QuadBoxesApart(q2.p, q1.p) != 0) continue;
      } else if (*side_flag == kSideEndOnly && !q1.joined && volume) {
        if (FacetAgainstCylinder(q2.p, frame, cylinder1.r[0], length, flags)) *side_flag = kSideCrossing;
      }
      // Faces lying in one plane where their areas overlap: the tubes
      // either touch along them or share volume beyond them, which the
      // facets cannot tell; straight tubes are decided by their volumes,
      // other tubes (and every pair under a side flag) count as touching.
      const bool plain = !q1.joined && !q2.joined;
      Point3d hit;
      for (int k = 0; k < 2; ++k) {
        bool coplanar = false;
        if (IntersectQuadTriangle(q2.p, k == 0 ? t1 : t2, &hit, &coplanar) == 1) {
          *contact = hit;
          if (side_flag != nullptr) *side_flag = kSideCrossing;
          return kPairMeet;
        }
        if (plain && coplanar) {
          // The sleeve tests' side flag keeps its own rule: apart.
          if (side_flag != nullptr) return kPairApart;
          return CoplanarTubesVerdict(cylinder1, cylinder2, contact);
        }
      }
    }
    Point3d hit;
    if (DiscsMeet(cylinder2, t1, t2, &hit)) {
      *contact = hit;
      if (side_flag != nullptr) *side_flag = kSideCrossing;
      return kPairMeet;
    }
  }

  // Quads of cylinder 2 against the end discs of cylinder 1.
  RewindMeshQuads(&second);
  while (NextMeshQuad(&second, &q2)) {
    Point3d t1[3], t2[3];
    QuadTriangles(q2.p, t1, t2);
    Point3d hit;
    if (DiscsMeet(cylinder1, t1, t2, &hit)) {
      *contact = hit;
      return kPairMeet;
    }
  }

  // The volume check found cylinder 2 reaching into cylinder 1 although no
  // facets cross.
  if (side_flag != nullptr && *side_flag == kSideCrossing) {
    *contact = cylinder1.o[0];
    return kPairMeet;
  }
  return kPairApart;
}

int IntersectScircle2Srectangle2(const RectSolidGroup& rect, const CircleSolidGroup& cylinder, Point3d* contact,
                                 int* side_flag, int subject, const TessellationSettings& tessellation) {
  const double half_x = rect.w[0] / 2.0;
  const double half_y = rect.h[0] / 2.0;
  const bool box_subject = subject == 1;

  Matrix4d frame;
  double length = 0.0;
  bool volume = false;
  unsigned char circle_flags[kCircleSectionFlagCount] = {};
  unsigned char rect_flags[kBoxSectionFlagCount] = {};
  bool kept = false;  // the cap mark
  Point3d kept_point{0.0, 0.0, 0.0};
  if (side_flag != nullptr) {
    *side_flag = kSideEndOnly;
    volume =
        box_subject ? ChordFrame(rect.o, rect.x, &frame, &length) : ChordFrame(cylinder.o, cylinder.x, &frame, &length);
  }
  // The box's own check keeps touches of its end faces apart from
  // crossings.
  const bool cap_mode = side_flag != nullptr && box_subject;

  SolidFacetWalker walker;
  Point3d* const paths[2] = {KernelPointBuffers[0], KernelPointBuffers[1]};
  StartRectSolidWalker(&walker, rect, nullptr, true, true, paths, tessellation);
  int rows[kMeshStride];
  const int columns = MeshCircleSolid(cylinder, tessellation, KernelWorkMesh, rows);
  Point3d* const lists[2] = {KernelPointBuffers[2], KernelPointBuffers[3]};
  MeshQuadWalker mesh;
  StartMeshQuadWalker(&mesh, KernelWorkMesh, columns, rows, lists);

  auto remember = [&](const Point3d& hit) {
    kept = true;
    kept_point = hit;
    if (cap_mode) walker.skip_caps = true;
  };
  auto final_contact = [&](const Point3d& hit) {
    *contact = hit;
    if (side_flag != nullptr) *side_flag = kSideCrossing;
    return kPairMeet;
  };

  while (NextWalkerSide(&walker)) {
    SolidFacet f;
    while (NextSideFacet(&walker, &f)) {
      const bool cap = f.cap_end >= 0;
      Point3d t1[3], t2[3];
      QuadTriangles(f.p, t1, t2);
      if (side_flag != nullptr && !box_subject && *side_flag == kSideEndOnly && volume) {
        if (FacetAgainstCylinder(f.p, frame, cylinder.r[0], length, circle_flags)) *side_flag = kSideCrossing;
      }

      RewindMeshQuads(&mesh);
      MeshQuad q;
      while (NextMeshQuad(&mesh, &q)) {
        if (side_flag == nullptr) {
          if (QuadBoxesApart(q.p, f.p) != 0) continue;
        } else if (box_subject && *side_flag == kSideEndOnly && !q.joined && volume) {
          if (FacetAgainstBox(q.p, frame, half_y, half_x, length, rect_flags)) {
            *side_flag = kSideCrossing;
            if (kept) {
              *contact = kept_point;
              return kPairMeet;
            }
          }
        }
        Point3d hit;
        if (IntersectQuadTriangle(q.p, t1, &hit) == 1) {
          if (cap_mode && cap && *side_flag == kSideEndOnly) {
            remember(hit);
            SkipMeshColumn(&mesh);
            continue;
          }
          return final_contact(hit);
        }
        if (IntersectQuadTriangle(q.p, t2, &hit) == 1) {
          if (cap_mode && cap && (!q.joined || *side_flag == kSideEndOnly)) {
            remember(hit);
            SkipMeshColumn(&mesh);
            continue;
          }
          return final_contact(hit);
        }
      }

      // End discs. On a marked facet a disc contact is only remembered.
      const bool marked = side_flag != nullptr && (!box_subject || cap);
      if (kept && marked) continue;
      Point3d hit;
      if (DiscsMeet(cylinder, t1, t2, &hit)) {
        if (!marked) return final_contact(hit);
        remember(hit);
      }
    }
  }

  if (side_flag != nullptr && *side_flag == kSideCrossing) {
    if (kept) {
      *contact = kept_point;
    } else {
      *contact = box_subject ? rect.o[0] : cylinder.o[0];
    }
    return kPairMeet;
  }
  // A remembered cap contact alone is no meeting here.
  return kPairApart;
}
