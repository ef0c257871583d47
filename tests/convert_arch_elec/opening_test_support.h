#pragma once
// Walls, slabs and openings for the opening editor tests: records built by
// hand in world coordinates, entities of class 58 carrying them, a stand-in
// for the interference check's primitive-pair test, and readers of the
// faces a rebuild writes.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <iterator>
#include <vector>

#include "convert_arch_elec/opening_editors.h"
#include "convert_arch_elec/outline_tests.h"
#include "convert_arch_elec/primitive_pair_slot.h"
#include "entitygeom/primitive_extents.h"
#include "face_test_support.h"
#include "store/dictionary.h"
#include "store/index.h"
#include "store/primitives.h"
#include "store/store.h"

namespace openingtest {

constexpr int32_t kLayer = 3;
constexpr uint32_t kNoEdges = 0x40000000u;

// A box of the given extents as an srectangle2 running along y (an opening
// through a wall along x) or along x (a wall).
inline SRectangle2 BoxAlongY(double x0, double x1, double y0, double y1, double z0, double z1) {
  SRectangle2 box{};
  for (int k = 0; k < 2; ++k) {
    SRectangle& s = box.s[k];
    s.o[0] = (x0 + x1) / 2;
    s.o[1] = k == 0 ? y0 : y1;
    s.o[2] = (z0 + z1) / 2;
    s.x[0] = 1.0;  // width along x
    s.z[1] = 1.0;  // axis along y; height along z x x = (0, 0, -1)
    s.r[0] = x1 - x0;
    s.r[1] = z1 - z0;
  }
  box.l[0] = box.l[1] = box.l[2] = box.l[3] = 1;
  return box;
}

inline SRectangle2 BoxAlongX(double x0, double x1, double y0, double y1, double z0, double z1) {
  SRectangle2 box{};
  for (int k = 0; k < 2; ++k) {
    SRectangle& s = box.s[k];
    s.o[0] = k == 0 ? x0 : x1;
    s.o[1] = (y0 + y1) / 2;
    s.o[2] = (z0 + z1) / 2;
    s.x[1] = 1.0;  // width (the thickness) along y
    s.z[0] = 1.0;  // axis along x; height along z
    s.r[0] = y1 - y0;
    s.r[1] = z1 - z0;
  }
  box.l[0] = box.l[1] = box.l[2] = box.l[3] = 1;
  return box;
}

// A cylinder of radius r around the line through (cx, *, cz) along y.
inline SCircle2 CylinderAlongY(double cx, double cz, double r, double y0, double y1) {
  SCircle2 c{};
  for (int k = 0; k < 2; ++k) {
    SCircle& s = c.s[k];
    s.o[0] = cx;
    s.o[1] = k == 0 ? y0 : y1;
    s.o[2] = cz;
    s.x[0] = 1.0;
    s.z[1] = 1.0;
    s.r[0] = s.r[1] = r;
  }
  c.l = 1;
  return c;
}

// A closed 3- or 4-vertex face, every edge drawn.
struct FaceRecord {
  SPolyline poly{};
  SPolylinePoint points[4]{};
  explicit FaceRecord(std::initializer_list<Point3d> corners) {
    int i = 0;
    for (const Point3d& p : corners) {
      points[i].typ = 1;
      points[i].x = p.x;
      points[i].y = p.y;
      points[i].z = p.z;
      ++i;
    }
    poly.flg = 1;
    poly.cnt = i;
    poly.p = points;
  }
  FaceRecord(const FaceRecord& other) : poly(other.poly) {
    std::copy(std::begin(other.points), std::end(other.points), points);
    poly.p = points;
  }
  FaceRecord& operator=(const FaceRecord&) = delete;
};

// An entity of class 58 with the records of one kind; null when refused.
inline Index* Member(int variant, int32_t kind, std::initializer_list<const void*> records) {
  Index* e = nullptr;
  if (CreateEntityWithVariant(58, variant, 7, kLayer, &e) != 0) return nullptr;
  if (records.size() != 0 && AddSubrecords(e, kind, records) != 0) {
    FreeEntity(e);
    return nullptr;
  }
  return e;
}

// The stand-in primitive-pair test: primitives meet when their boxes do.
inline int BoxesMeet(int32_t kindA, const void* a, int32_t kindB, const void* b, Point3d* /*contact*/,
                     const TessellationSettings&) {
  Point3d minA{}, maxA{}, minB{}, maxB{};
  if (GetPrimitiveExtents(static_cast<uint32_t>(kindA), a, &minA, &maxA) != 0) return -1;
  if (GetPrimitiveExtents(static_cast<uint32_t>(kindB), b, &minB, &maxB) != 0) return -1;
  const bool apart =
      minA.x > maxB.x || minB.x > maxA.x || minA.y > maxB.y || minB.y > maxA.y || minA.z > maxB.z || minB.z > maxA.z;
  return apart ? -1 : 0;
}

// One written face with its fill word.
struct WrittenFace {
  facetest::Face face;
  uint32_t sur = 0;
};

inline std::vector<WrittenFace> ReadWrittenFaces(Index* entity) {
  std::vector<WrittenFace> out;
  for (const SubrecordNode* node = entity->firstSubrecord; node != nullptr; node = node->next) {
    if (node->kind != kKindSpolyline) continue;
    const auto* poly = static_cast<const SPolyline*>(node->data);
    WrittenFace w;
    w.sur = poly->head.sur;
    w.face.closed = poly->flg;
    for (int32_t i = 0; i < poly->cnt; ++i) {
      w.face.points.push_back(Point3d{poly->p[i].x, poly->p[i].y, poly->p[i].z});
      w.face.marks.push_back(poly->p[i].sty);
      w.face.pens.push_back(poly->p[i].typ);
    }
    out.push_back(w);
  }
  return out;
}

// True when every vertex of the face has y within 1e-3 of `y` (the
// rebuilds turn the faces through the kernel's rounded pi and back).
inline bool FaceAtY(const facetest::Face& face, double y) {
  for (const Point3d& p : face.points) {
    if (std::fabs(p.y - y) > 1e-3) return false;
  }
  return true;
}

inline int CountKind(const Index* entity, uint32_t kind) {
  int n = 0;
  for (const SubrecordNode* node = entity->firstSubrecord; node != nullptr; node = node->next) n += node->kind == kind;
  return n;
}

// Installs the stand-in pair test for the fixture's lifetime.
class OpeningFixture : public facetest::MemberStoreTest {
 protected:
  void SetUp() override {
    MemberStoreTest::SetUp();
    SetPrimitivePairTest(BoxesMeet);
  }
  void TearDown() override {
    SetPrimitivePairTest(nullptr);
    MemberStoreTest::TearDown();
  }
  // Puts the entity at the head of the fixture's chain (freed afterwards).
  Index* Keep(Index* e) {
    EXPECT_NE(e, nullptr);
    if (e != nullptr) LinkEntityChain(&chain_, e);
    return e;
  }
};

}  // namespace openingtest
