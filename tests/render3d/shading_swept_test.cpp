#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <memory>
#include <utility>
#include <vector>

#include "document/database.h"
#include "geometry/tessellate.h"
#include "render3d/layer_reset.h"
#include "render3d/render_property.h"
#include "render3d/shading_converters.h"
#include "render3d/shading_model.h"
#include "store/dictionary.h"
#include "store/primitives.h"

namespace {

constexpr double kPiValue = 3.14159265358979323846;
constexpr uint32_t kShadingSweptNoEdges = 1u << 30;
constexpr uint32_t kShadingSweptNoFaces = 1u << 31;

// A point as the records store it (z negated).
struct P3 {
  double x, y, z;
};
P3 Minus(const P3& a, const P3& b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
P3 Cross(const P3& a, const P3& b) { return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x}; }
double ShadingSweptDot(const P3& a, const P3& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
double Len(const P3& a) { return std::sqrt(ShadingSweptDot(a, a)); }
bool Near(const P3& a, const P3& b, double tolerance = 1e-3) { return Len(Minus(a, b)) <= tolerance; }
// A model point in the records' coordinates.
P3 Stored(double x, double y, double z) { return {x, y, -z}; }

P3 Position(const RenderMesh& m, int i) {
  const float* v = m.vertices.data() + 6 * i;
  return {v[0], v[1], v[2]};
}
P3 Normal(const RenderMesh& m, int i) {
  const float* v = m.vertices.data() + 6 * i + 3;
  return {v[0], v[1], v[2]};
}

void Set(double out[3], double x, double y, double z) {
  out[0] = x;
  out[1] = y;
  out[2] = z;
}

// The triangles of several meshes welded by position: whether every edge
// is met by exactly two triangles running it in opposite directions (a
// closed, consistently wound surface), and the volume it encloses, positive
// when the triangles face out ((p1 - p0) x (p2 - p1) on the stored floats,
// as the smooth normals are made).
struct Closure {
  bool closed = true;
  double volume = 0;
  double area = 0;
};

Closure Close(const std::vector<const RenderMesh*>& meshes) {
  std::vector<P3> welded;
  const auto weld = [&](const P3& p) {
    for (size_t i = 0; i < welded.size(); ++i) {
      if (Near(welded[i], p)) return static_cast<int>(i);
    }
    welded.push_back(p);
    return static_cast<int>(welded.size() - 1);
  };
  std::map<std::pair<int, int>, int> directed;
  Closure out;
  for (const RenderMesh* m : meshes) {
    for (int t = 0; t < m->triangleCount; ++t) {
      const uint16_t* tri = m->triangles.data() + 3 * t;
      const P3 p[3] = {Position(*m, tri[0]), Position(*m, tri[1]), Position(*m, tri[2])};
      const int w[3] = {weld(p[0]), weld(p[1]), weld(p[2])};
      if (w[0] == w[1] || w[1] == w[2] || w[2] == w[0]) continue;  // a degenerate triangle closes nothing
      for (int k = 0; k < 3; ++k) ++directed[{w[k], w[(k + 1) % 3]}];
      out.volume += ShadingSweptDot(p[0], Cross(p[1], p[2])) / 6.0;
      out.area += Len(Cross(Minus(p[1], p[0]), Minus(p[2], p[1]))) / 2.0;
    }
  }
  for (const auto& [edge, count] : directed) {
    const auto back = directed.find({edge.second, edge.first});
    if (count != 1 || back == directed.end() || back->second != 1) out.closed = false;
  }
  return out;
}

class SweptShadingTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetRender3dLayer();
    // The converters divide with the drawing's shading settings.
  }
  void TearDown() override { ResetRender3dLayer(); }

  // The entity's meshes in the order they were made.
  std::vector<const RenderMesh*> Meshes() const {
    std::vector<const RenderMesh*> out;
    for (const RenderMesh* m = entity_->meshes; m; m = m->next) out.push_back(m);
    std::reverse(out.begin(), out.end());
    return out;
  }
  // Every edge line of the entity as its two stored end points.
  std::vector<std::pair<P3, P3>> Edges() const {
    std::vector<std::pair<P3, P3>> out;
    for (const RenderMesh* m : Meshes()) {
      for (uint32_t e = 0; e < m->edgeCount; ++e) {
        out.emplace_back(Position(*m, m->edges[2 * e]), Position(*m, m->edges[2 * e + 1]));
      }
    }
    return out;
  }
  bool HasEdge(const P3& a, const P3& b) const {
    for (const auto& [p, q] : Edges()) {
      if ((Near(p, a) && Near(q, b)) || (Near(p, b) && Near(q, a))) return true;
    }
    return false;
  }

  // Starts the next case on an empty entity.
  void Renew() { entity_ = std::make_unique<RenderEntity>(); }

  Database db_;
  std::unique_ptr<RenderEntity> entity_ = std::make_unique<RenderEntity>();
};

// ---- Records ------------------------------------------------------------------

// A tube of radius r along +x from x = 0 to x = length (the sections stored
// in that order, or the other way round), or a corner tube that turns at
// (1000, 0, 0) towards +y and ends at (1000, 1000, 0).
SCircle2 Tube(double r, bool corner, bool reversed = false, double length = 1000) {
  SCircle2 rec{};
  rec.head.col = 3;
  SCircle* s0 = &rec.s[reversed ? 1 : 0];
  SCircle* s1 = &rec.s[reversed ? 0 : 1];
  Set(s0->o, 0, 0, 0);
  Set(s0->z, 1, 0, 0);
  Set(s0->x, 0, 1, 0);
  s0->r[0] = r;
  s1->r[0] = r;
  if (corner) {
    Set(s1->o, 1000, 1000, 0);
    Set(s1->z, 0, 1, 0);
    Set(s1->x, -1, 0, 0);
    rec.l = 2;
  } else {
    Set(s1->o, length, 0, 0);
    Set(s1->z, 1, 0, 0);
    Set(s1->x, 0, 1, 0);
    rec.l = 1;
  }
  s0->head.col = s1->head.col = 3;
  return rec;
}

// Sections along +x from x = 0 to x = 1000 with their frame (x across, z
// along the body).
template <typename Section>
void PlaceAlongX(Section* s0, Section* s1) {
  Set(s0->o, 0, 0, 0);
  Set(s1->o, 1000, 0, 0);
  for (Section* s : {s0, s1}) {
    Set(s->z, 1, 0, 0);
    Set(s->x, 0, 1, 0);
  }
}

SPolygon2 Prism(int n0, int n1) {
  SPolygon2 rec{};
  PlaceAlongX(&rec.s[0], &rec.s[1]);
  rec.s[0].r = rec.s[1].r = 100;
  rec.s[0].n = n0;
  rec.s[1].n = n1;
  rec.l = 1;
  return rec;
}

SRectangle2 Duct(uint32_t side0, uint32_t side1, uint32_t side2, uint32_t side3) {
  SRectangle2 rec{};
  rec.col = 5;
  PlaceAlongX(&rec.s[0], &rec.s[1]);
  for (SRectangle& s : rec.s) {
    s.r[0] = 200;
    s.r[1] = 100;
  }
  rec.sur[0] = side0;
  rec.sur[1] = side1;
  rec.sur[2] = side2;
  rec.sur[3] = side3;
  for (int32_t& l : rec.l) l = 1;
  return rec;
}

SFan2 Sector() {
  SFan2 rec{};
  PlaceAlongX(&rec.s[0], &rec.s[1]);
  for (SFan& s : rec.s) {
    s.r[0] = 100;
    s.s = 0;
    s.e = 90;
  }
  rec.l = 1;
  return rec;
}

SRectCircle Transition(uint32_t rectWord = 0) {
  SRectCircle rec{};
  PlaceAlongX(&rec.r, &rec.c);
  rec.r.r[0] = 200;
  rec.r.r[1] = 100;
  rec.c.r[0] = 80;
  rec.r.head.sur = rectWord;
  return rec;
}

SArc2 ArcSurface() {
  SArc2 rec{};
  PlaceAlongX(&rec.s[0], &rec.s[1]);
  for (SArc& s : rec.s) {
    s.r[0] = 100;
    s.s = 0;
    s.e = 180;
  }
  rec.l = 1;
  return rec;
}

// A strip 100 wide that runs along +x, turns at a corner and ends heading
// +y at (1000, 1000, 0); its section lines lie across the path in the
// plane z = 0 (flat) or upright along z.
SLine2 Strip(bool upright) {
  SLine2 rec{};
  Set(rec.s[0].o, 0, 0, 0);
  Set(rec.s[0].z, 1, 0, 0);
  Set(rec.s[1].o, 1000, 1000, 0);
  Set(rec.s[1].z, 0, 1, 0);
  if (upright) {
    Set(rec.s[0].x, 0, 0, 1);
    Set(rec.s[1].x, 0, 0, 1);
  } else {
    Set(rec.s[0].x, 0, 1, 0);
    Set(rec.s[1].x, -1, 0, 0);
  }
  rec.s[0].w = rec.s[1].w = 100;
  rec.l[0] = rec.l[1] = 2;
  return rec;
}

// ---- Tubes ----------------------------------------------------------------------

TEST_F(SweptShadingTest, StraightTubeIsAClosedTubeWithTwoCapsAndNoLinesAlongIt) {
  for (const bool reversed : {false, true}) {
    SCOPED_TRACE(reversed ? "sections stored end first" : "sections stored start first");
    Renew();
    const double r = 100, length = 1000;
    const SCircle2 rec = Tube(r, false, reversed, length);
    ASSERT_EQ(ConvertScircle2(db_, entity_.get(), &rec), 1);
    const std::vector<const RenderMesh*> meshes = Meshes();
    ASSERT_EQ(meshes.size(), 3u) << "the tube, then the two caps";
    const RenderMesh& tube = *meshes[0];
    EXPECT_EQ(tube.edgeCount, 0u) << "a straight tube has no lines along it";
    EXPECT_EQ(tube.colour, 3u);
    const int g = tube.vertexCount / 2;
    ASSERT_EQ(tube.vertexCount, 2 * g) << "two points a generator";
    EXPECT_EQ(tube.triangleCount, 2 * g) << "closed round: as many strips as generators";
    // Area at the default division within 1% of the true cylinder.
    const double area = Close({&tube}).area;
    EXPECT_NEAR(area, 2 * kPiValue * r * length, 0.01 * 2 * kPiValue * r * length);
    // The smooth normals point out of the tube.
    for (int i = 0; i < tube.vertexCount; ++i) {
      const P3 p = Position(tube, i);
      const P3 radial{0, p.y, p.z};
      EXPECT_GT(ShadingSweptDot(Normal(tube, i), radial) / Len(radial), 0.99) << "vertex " << i;
    }
    // The caps: one triangle and one edge line per generator, facing away
    // from the tube, the one at x = 0 whichever section is stored first.
    for (int k = 1; k <= 2; ++k) {
      const RenderMesh& cap = *meshes[k];
      EXPECT_EQ(cap.triangleCount, g);
      EXPECT_EQ(cap.edgeCount, static_cast<uint32_t>(g));
      const bool atStart = Position(cap, cap.vertexCount - 1).x < 1;
      EXPECT_EQ(atStart, k == 1) << "the first cap is at the first section";
      EXPECT_NEAR(Normal(cap, cap.vertexCount - 1).x, atStart ? -1.0 : 1.0, 1e-6);
    }
    const Closure all = Close(meshes);
    EXPECT_TRUE(all.closed) << "every edge is shared by two triangles";
    EXPECT_GT(all.volume, 0.98 * kPiValue * r * r * length) << "wound to face out";
  }
}

TEST_F(SweptShadingTest, CornerTubeDoublesTheCornerAndDrawsACrease) {
  const SCircle2 rec = Tube(100, true);
  ASSERT_EQ(ConvertScircle2(db_, entity_.get(), &rec), 1);
  const std::vector<const RenderMesh*> meshes = Meshes();
  ASSERT_EQ(meshes.size(), 3u);
  const RenderMesh& tube = *meshes[0];
  ASSERT_EQ(tube.vertexCount % 4, 0) << "four points a generator";
  const int g = tube.vertexCount / 4;
  ASSERT_GT(g, 2);
  // The crease: one line per generator round the corner ring, nothing else.
  ASSERT_EQ(tube.edgeCount, static_cast<uint32_t>(g));
  for (uint32_t e = 0; e < tube.edgeCount; ++e) {
    const P3 a = Position(tube, tube.edges[2 * e]);
    const P3 b = Position(tube, tube.edges[2 * e + 1]);
    // The mitre plane through the corner (1000, 0, 0) halves the turn.
    EXPECT_NEAR(a.x - 1000, -a.y, 1e-2);
    EXPECT_NEAR(b.x - 1000, -b.y, 1e-2);
  }
  // Both copies of each corner point lie on the crease; their normals are
  // those of their own leg (across x before, across y after the corner).
  for (int i = 0; i < g; ++i) {
    const int before = 4 * i + 1;
    const int after = 4 * i + 2;
    EXPECT_TRUE(Near(Position(tube, before), Position(tube, after)));
    const P3 n1 = Normal(tube, before);
    const P3 n2 = Normal(tube, after);
    EXPECT_NEAR(n1.x, 0, 1e-4) << "generator " << i;
    EXPECT_NEAR(n2.y, 0, 1e-4) << "generator " << i;
    if (std::fabs(n1.y) > 0.1) {
      EXPECT_LT(ShadingSweptDot(n1, n2), 0.99) << "no smoothing across the corner at generator " << i;
    }
  }
  const Closure all = Close(meshes);
  EXPECT_TRUE(all.closed);
  EXPECT_GT(all.volume, 0);
}

TEST_F(SweptShadingTest, TightBendStretchesItsFoldedLinesBetweenTheSections) {
  // A bend whose radius is below the tube's: the kernel folds the inner
  // generator lines into 2 or 3 points; the grid stretches them to the
  // others' count, their ends staying on the two sections.
  SCircle2 rec = Tube(100, true);
  rec.l = 4;
  rec.r = 30;
  ASSERT_EQ(ConvertScircle2(db_, entity_.get(), &rec), 1);
  const RenderMesh& tube = *Meshes()[0];
  const std::vector<const RenderMesh*> meshes = Meshes();
  const int g = meshes[1]->vertexCount - 1;  // the first cap: one point per generator and its centre
  ASSERT_GT(g, 2);
  ASSERT_EQ(tube.vertexCount % g, 0);
  const int m = tube.vertexCount / g;
  ASSERT_GT(m, 4) << "a bend has many stations";
  int folded = 0;
  for (int i = 0; i < g; ++i) {
    EXPECT_NEAR(Position(tube, i * m).x, 0, 1e-3) << "generator " << i << " starts on the first section";
    EXPECT_NEAR(Position(tube, i * m + m - 1).y, 1000, 1e-3) << "generator " << i << " ends on the second";
    bool flat = true;
    for (int j = 2; j < m - 1; ++j) flat = flat && Near(Position(tube, i * m + j), Position(tube, i * m + 1));
    if (flat) ++folded;
  }
  EXPECT_GT(folded, 0) << "some inner lines fold";
  EXPECT_LT(folded, g);
}

TEST_F(SweptShadingTest, TubeSkipsWhatItsWordsSwitchOff) {
  struct Case {
    const char* name;
    uint32_t head;
    uint8_t headAtr;
    uint32_t cap0;
    size_t meshes;
  };
  const Case cases[] = {
      {"all on", 0, 0, 0, 3},
      {"tube hidden", 0, 1, 0, 2},
      {"tube without faces or lines", kShadingSweptNoEdges | kShadingSweptNoFaces, 0, 0, 2},
      {"first cap without faces or lines", 0, 0, kShadingSweptNoEdges | kShadingSweptNoFaces, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Renew();
    SCircle2 rec = Tube(100, false);
    rec.head.sur = c.head;
    rec.head.atr = c.headAtr;
    rec.s[0].head.sur = c.cap0;
    ASSERT_EQ(ConvertScircle2(db_, entity_.get(), &rec), 1);
    EXPECT_EQ(Meshes().size(), c.meshes);
  }
  // A cap with lines only is an outline; its render colour wins.
  Renew();
  SCircle2 rec = Tube(100, false);
  rec.s[0].head.sur = kShadingSweptNoFaces | (9u << 5);
  ASSERT_EQ(ConvertScircle2(db_, entity_.get(), &rec), 1);
  const RenderMesh& cap = *Meshes()[1];
  EXPECT_EQ(cap.triangleCount, 0);
  EXPECT_GT(cap.edgeCount, 0u);
  EXPECT_EQ(cap.colour, 9u);
  // A section without a colour of its own takes the body's.
  Renew();
  rec = Tube(100, false);
  rec.s[1].head.col = 0;
  ASSERT_EQ(ConvertScircle2(db_, entity_.get(), &rec), 1);
  EXPECT_EQ(Meshes()[2]->colour, 3u);
}

// ---- Degenerate records ---------------------------------------------------------

TEST_F(SweptShadingTest, DegenerateRecordsMakeNothingAndCountNothing) {
  struct Case {
    const char* name;
    SPolygon2 rec;
  };
  SPolygon2 flat = Prism(6, 6);
  flat.s[1].r = 0.001;
  const Case cases[] = {
      {"6 corners at the start, 8 at the end", Prism(6, 8)},
      {"2 corners", Prism(2, 2)},
      {"182 corners", Prism(182, 182)},
      {"no radius at the end", flat},
  };
  ModelOf(db_).unconverted.currentKind = kKindSpolygon2;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(ConvertSpolygon2(db_, entity_.get(), &c.rec), 0);
    EXPECT_EQ(entity_->meshes, nullptr);
  }
  SCircle2 thin = Tube(100, false);
  thin.s[1].r[0] = 0.0005;
  EXPECT_EQ(ConvertScircle2(db_, entity_.get(), &thin), 0);
  SRectangle2 duct = Duct(0, 0, 0, 0);
  duct.s[0].r[1] = 0;
  EXPECT_EQ(ConvertSrectangle2(db_, entity_.get(), &duct), 0);
  EXPECT_EQ(entity_->meshes, nullptr);
  EXPECT_TRUE(ModelOf(db_).unconverted.counts.empty());
}

TEST_F(SweptShadingTest, PointOutsideTheFloatRangeDropsTheSurfaceAndCountsTheKind) {
  SLine2 rec = Strip(false);
  rec.l[0] = rec.l[1] = 1;
  Set(rec.s[1].o, 1e39, 0, 0);
  ModelOf(db_).unconverted.currentKind = kKindSline2;
  EXPECT_EQ(ConvertSline2(db_, entity_.get(), &rec), 0);
  EXPECT_EQ(entity_->meshes, nullptr);
  EXPECT_EQ(ModelOf(db_).unconverted.counts[kKindSline2], 1);
}

// ---- Closed solids ---------------------------------------------------------------

TEST_F(SweptShadingTest, ClosedSolidsAreWatertightAndFaceOut) {
  struct Case {
    const char* name;
    int (*convert)(Database&, RenderEntity*);
    double volume;  // of the true solid
    double tolerance;
  };
  const double hexagon = 3 * std::sqrt(3.0) / 2 * 100 * 100;
  const Case cases[] = {
      {"duct",
       [](Database& db, RenderEntity* e) {
         const SRectangle2 r = Duct(0, 0, 0, 0);
         return ConvertSrectangle2(db, e, &r);
       },
       200 * 100 * 1000.0, 1e-6},
      {"duct with corner directions",
       [](Database& db, RenderEntity* e) {
         SRectangle8 r{};
         r.base = Duct(0, 0, 0, 0);
         for (auto& end : r.v) {
           for (auto& d : end) Set(d, 1, 0, 0);
         }
         return ConvertSrectangle8(db, e, &r);
       },
       200 * 100 * 1000.0, 1e-6},
      {"hexagonal prism",
       [](Database& db, RenderEntity* e) {
         const SPolygon2 r = Prism(6, 6);
         return ConvertSpolygon2(db, e, &r);
       },
       hexagon * 1000, 1e-6},
      {"quarter sector",
       [](Database& db, RenderEntity* e) {
         const SFan2 r = Sector();
         return ConvertSfan2(db, e, &r);
       },
       kPiValue * 100 * 100 / 4 * 1000, 0.02},
      {"rectangle to circle",
       [](Database& db, RenderEntity* e) {
         const SRectCircle r = Transition();
         return ConvertSrectcircle(db, e, &r);
       },
       0, 0},
      {"corner tube stored end first",
       [](Database& db, RenderEntity* e) {
         const SCircle2 r = Tube(100, true, true);
         return ConvertScircle2(db, e, &r);
       },
       0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Renew();
    ASSERT_EQ(c.convert(db_, entity_.get()), 1);
    const Closure closure = Close(Meshes());
    EXPECT_TRUE(closure.closed);
    EXPECT_GT(closure.volume, 0) << "every face faces out";
    if (c.volume > 0) {
      EXPECT_NEAR(closure.volume, c.volume, c.tolerance * c.volume);
    }
  }
}

// ---- Edge lines of the ducts and strips -------------------------------------------

TEST_F(SweptShadingTest, DuctCornerLinesFollowTheSideWords) {
  struct Case {
    const char* name;
    uint32_t words[4];
    std::vector<int> corners;  // corner lines drawn along the duct
  };
  const Case cases[] = {
      {"all sides with lines", {0, 0, 0, 0}, {0, 1, 2, 3}},
      {"side 1 without lines", {0, kShadingSweptNoEdges, 0, 0}, {0, 3}},
      {"no side with lines",
       {kShadingSweptNoEdges, kShadingSweptNoEdges, kShadingSweptNoEdges, kShadingSweptNoEdges},
       {}},
  };
  // Corner k of the sections (as RectCornersInFrame places them: x across
  // is +y, up is z), stored coordinates.
  const double cy[4] = {100, 100, -100, -100};
  const double cz[4] = {-50, 50, 50, -50};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Renew();
    const SRectangle2 rec = Duct(c.words[0], c.words[1], c.words[2], c.words[3]);
    ASSERT_EQ(ConvertSrectangle2(db_, entity_.get(), &rec), 1);
    std::vector<int> drawn;
    for (int k = 0; k < 4; ++k) {
      if (HasEdge(Stored(0, cy[k], cz[k]), Stored(1000, cy[k], cz[k]))) drawn.push_back(k);
    }
    EXPECT_EQ(drawn, c.corners);
  }
}

TEST_F(SweptShadingTest, SectorDropsALineOnlyWhereBothFacesMeetingThereHaveNone) {
  struct Case {
    const char* name;
    uint32_t words[3];  // first flat side, arc surface, second flat side
    bool apexLine;      // where the two flat sides meet
    bool arcStartLine;  // where the first flat side meets the arc surface
  };
  const Case cases[] = {
      {"all faces with lines", {0, 0, 0}, true, true},
      {"first flat side without lines", {kShadingSweptNoEdges, 0, 0}, true, true},
      {"both flat sides without lines", {kShadingSweptNoEdges, 0, kShadingSweptNoEdges}, false, true},
      {"first flat side and arc without lines", {kShadingSweptNoEdges, kShadingSweptNoEdges, 0}, true, false},
  };
  // The sector spans 0..90 degrees from +y about +x: its arc starts at
  // (x, 100, 0).
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Renew();
    SFan2 rec = Sector();
    for (int k = 0; k < 3; ++k) rec.sur[k] = c.words[k];
    ASSERT_EQ(ConvertSfan2(db_, entity_.get(), &rec), 1);
    EXPECT_EQ(HasEdge(Stored(0, 0, 0), Stored(1000, 0, 0)), c.apexLine);
    EXPECT_EQ(HasEdge(Stored(0, 100, 0), Stored(1000, 100, 0)), c.arcStartLine);
  }
}

TEST_F(SweptShadingTest, StripDrawsACreaseOnlyWhereItTurns) {
  struct Case {
    const char* name;
    bool upright;
    P3 corner1, corner2;  // the corners of the two long edges
    bool crease;
  };
  const Case cases[] = {
      {"flat strip", false, Stored(950, 50, 0), Stored(1050, -50, 0), false},
      {"upright strip", true, Stored(1000, 0, 50), Stored(1000, 0, -50), true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Renew();
    const SLine2 rec = Strip(c.upright);
    ASSERT_EQ(ConvertSline2(db_, entity_.get(), &rec), 1);
    ASSERT_EQ(Meshes().size(), 1u);
    EXPECT_EQ(HasEdge(c.corner1, c.corner2), c.crease);
    // The two end lines across the strip.
    const P3 start1 = c.upright ? Stored(0, 0, 50) : Stored(0, 50, 0);
    const P3 start2 = c.upright ? Stored(0, 0, -50) : Stored(0, -50, 0);
    EXPECT_TRUE(HasEdge(start1, start2));
    EXPECT_GT(Meshes()[0]->triangleCount, 0);
  }
}

TEST_F(SweptShadingTest, HiddenStripAndArcSurfaceKeepTheirSectionLines) {
  SLine2 strip = Strip(false);
  strip.head.atr = 1;
  ASSERT_EQ(ConvertSline2(db_, entity_.get(), &strip), 1);
  ASSERT_EQ(Meshes().size(), 1u);
  EXPECT_EQ(Meshes()[0]->triangleCount, 0);
  EXPECT_EQ(Meshes()[0]->edgeCount, 2u);

  Renew();
  SArc2 arc = ArcSurface();
  arc.head.atr = 1;
  arc.s[1].sur = kShadingSweptNoEdges;
  ASSERT_EQ(ConvertSarc2(db_, entity_.get(), &arc), 1);
  ASSERT_EQ(Meshes().size(), 1u);
  const RenderMesh& m = *Meshes()[0];
  EXPECT_EQ(m.triangleCount, 0);
  // Only the first section's arc: every line at x = 0.
  ASSERT_GT(m.edgeCount, 0u);
  for (const auto& [a, b] : Edges()) {
    EXPECT_NEAR(a.x, 0, 1e-6);
    EXPECT_NEAR(b.x, 0, 1e-6);
  }
}

TEST_F(SweptShadingTest, ArcSurfaceIsDoubleSidedWithItsLongEdges) {
  const SArc2 rec = ArcSurface();
  ASSERT_EQ(ConvertSarc2(db_, entity_.get(), &rec), 1);
  ASSERT_EQ(Meshes().size(), 1u);
  const RenderMesh& m = *Meshes()[0];
  // Two points a generator, both sides: the back repeats the front.
  const int g = m.vertexCount / 4;
  ASSERT_EQ(m.vertexCount, 4 * g);
  EXPECT_EQ(m.triangleCount, 4 * (g - 1));
  // The first and the last generator and both section arcs.
  EXPECT_EQ(m.edgeCount, static_cast<uint32_t>(2 + 2 * (g - 1)));
  // Half a tube: the area of half a cylinder, twice.
  EXPECT_NEAR(Close({&m}).area, 2 * kPiValue * 100 * 1000, 0.02 * 2 * kPiValue * 100 * 1000);
}

TEST_F(SweptShadingTest, TransitionKeepsTheRectangleLinesWhenOnlyItsEdgeBitIsSet) {
  const SRectCircle rec = Transition(kShadingSweptNoEdges);
  ASSERT_EQ(ConvertSrectcircle(db_, entity_.get(), &rec), 1);
  for (const auto& [a, b] : std::vector<std::pair<P3, P3>>{{Stored(0, 100, -50), Stored(0, 100, 50)},
                                                           {Stored(0, 100, 50), Stored(0, -100, 50)},
                                                           {Stored(0, -100, 50), Stored(0, -100, -50)},
                                                           {Stored(0, -100, -50), Stored(0, 100, -50)}}) {
    EXPECT_TRUE(HasEdge(a, b));
  }
  EXPECT_TRUE(Close(Meshes()).closed);
}

// ---- The 16-bit index limit ----------------------------------------------------------

TEST_F(SweptShadingTest, LargestDoubleSidedArcGridConvertsWithEveryIndexInRange) {
  // The finest division: 180 segments a turn on nearly the whole arc (181
  // generators) and a curve path of as many stations as the kernel's grid
  // holds (182 points a generator), so that the double-sided grid has more
  // vertices than one record can address.
  db_.Shading().settings.division = TessellationSettings{0.01, 8, 180};
  SArc2 rec{};
  Set(rec.s[0].o, 0, 0, 0);
  Set(rec.s[0].z, 1, 0, 0);
  Set(rec.s[0].x, 0, 1, 0);
  Set(rec.s[1].o, 1000, 1000, 300);
  Set(rec.s[1].z, 0, 1, 0);
  Set(rec.s[1].x, -1, 0, 0);
  for (SArc& s : rec.s) {
    s.r[0] = 100;
    s.s = 0;
    s.e = 359.9;
  }
  rec.l = 5;
  ASSERT_EQ(ConvertSarc2(db_, entity_.get(), &rec), 1);
  int vertices = 0;
  int triangles = 0;
  for (const RenderMesh* m : Meshes()) {
    ASSERT_LE(m->vertexCount, kMaxRenderMeshVertices);
    vertices += m->vertexCount;
    triangles += m->triangleCount;
    for (uint16_t i : m->triangles) ASSERT_LT(i, m->vertexCount);
    for (uint16_t i : m->edges) ASSERT_LT(i, m->vertexCount);
  }
  EXPECT_GT(Meshes().size(), 1u) << "split into several records";
  EXPECT_GT(vertices, 65535);
  EXPECT_EQ(triangles, 2 * 2 * 180 * 181) << "every triangle of both sides kept";
}

}  // namespace
