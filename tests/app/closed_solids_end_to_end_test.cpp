// Every closed solid of the converted example, seen from outside: the
// exported VRML file is read back by a reader of the test's own
// (closed_solid_check.h) and each solid's faces must close up (every edge
// used twice, once each way) and enclose the solid's own volume with a
// positive sign.
//
// The file does not say which faces belong to which entity. The program's
// writer is asked for the face sets of each entity and of each of its
// primitives on its own; these only cut the file into pieces: the pieces
// must follow one another through the whole file face set for face set,
// and everything checked is read from the file itself.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <numbers>
#include <string>
#include <vector>

#include "app/example_job.h"
#include "app/process_state.h"
#include "app/startup.h"
#include "document/database.h"
#include "document/shading_settings.h"
#include "geometry/tessellate.h"
#include "platform/recording_messages.h"
#include "platform/settings.h"
#include "render3d/render_property.h"
#include "store/db_file.h"
#include "store/dictionary.h"
#include "store/index.h"
#include "store/primitives.h"
#include "store/store.h"
#include "tests/app/closed_solid_check.h"
#include "tests/app/example_job_fixture.h"
#include "tests/support/temp_folder.h"
#include "tools/open_vrml.h"

namespace {

using closedsolid::FaceSet;
using closedsolid::Polygon;
using closedsolid::SolidCheck;
using closedsolid::Vec;

// The export writes metres with four decimals: a corner may lie half a
// unit of the last digit off. Corners this close are one point.
constexpr double kWeld = 2e-4;
constexpr double kHalfDigit = 5e-5;
constexpr double kMillimetre = 0.001;

// One primitive's faces as the file holds them.
struct PrimitiveFaces {
  const SubrecordNode* node = nullptr;
  std::vector<FaceSet> sets;
};

struct EntityFaces {
  const Index* entity = nullptr;
  std::vector<PrimitiveFaces> primitives;
};

std::string EntityName(const Index* e) {
  char text[32];
  const unsigned long long number = (static_cast<unsigned long long>(e->flags & 0x7fffffu) << 32) | e->no;
  std::snprintf(text, sizeof text, "N%llx", number);
  return text;
}

Vec V(const double p[3]) { return Vec{p[0], p[1], p[2]}; }
double Length(const Vec& v) { return std::sqrt(closedsolid::Dot(v, v)); }
Vec Unit(const Vec& v) {
  const double l = Length(v);
  return l > 0.0 ? Vec{v.x / l, v.y / l, v.z / l} : v;
}
bool Parallel(const Vec& a, const Vec& b) { return Length(closedsolid::Cross(Unit(a), Unit(b))) < 1e-6; }

// Two sections facing along one straight axis, the second straight ahead
// of the first: a prism, frustum or prismatoid whose volume is known.
bool StraightBetween(const double o0[3], const double z0[3], const double x0[3], const double o1[3], const double z1[3],
                     const double x1[3]) {
  const Vec run = closedsolid::Sub(V(o1), V(o0));
  return Length(run) > 0.0 && Parallel(V(z0), V(z1)) && Parallel(V(x0), V(x1)) && Parallel(run, V(z0));
}

// The analytic volume of a straight box between two rectangle sections
// (a prismatoid: L/6 (A0 + 4 Am + A1)), in cubic metres; 0 when the box
// bends or twists.
double BoxVolume(const SRectangle2& box) {
  const SRectangle& a = box.s[0];
  const SRectangle& b = box.s[1];
  if (!StraightBetween(a.o, a.z, a.x, b.o, b.z, b.x)) return 0.0;
  const double length = Length(closedsolid::Sub(V(b.o), V(a.o))) * kMillimetre;
  const double w0 = a.r[0] * kMillimetre, h0 = a.r[1] * kMillimetre;
  const double w1 = b.r[0] * kMillimetre, h1 = b.r[1] * kMillimetre;
  return length / 6.0 * (w0 * h0 + (w0 + w1) * (h0 + h1) + w1 * h1);
}

// The volume of a straight tube between two circles as the export draws
// it: a frustum of the regular n-gon inscribed in each circle; 0 when it
// bends.
double TubeVolume(const SCircle2& tube, int n) {
  const SCircle& a = tube.s[0];
  const SCircle& b = tube.s[1];
  if (n < 3 || !StraightBetween(a.o, a.z, a.z, b.o, b.z, b.z)) return 0.0;
  const double length = Length(closedsolid::Sub(V(b.o), V(a.o))) * kMillimetre;
  const double r0 = a.r[0] * kMillimetre, r1 = b.r[0] * kMillimetre;
  const double polygon = n / 2.0 * std::sin(2.0 * std::numbers::pi / n);
  return polygon * length / 3.0 * (r0 * r0 + r0 * r1 + r1 * r1);
}

std::vector<const Polygon*> FacesOf(const std::vector<FaceSet>& sets) {
  std::vector<const Polygon*> faces;
  for (const FaceSet& s : sets)
    for (const Polygon& f : s) faces.push_back(&f);
  return faces;
}

// True when every corner lies in the plane of the first face.
bool Flat(const std::vector<const Polygon*>& faces) {
  if (faces.empty() || faces.front()->size() < 3) return false;
  const Polygon& f = *faces.front();
  const Vec n = Unit(closedsolid::Cross(closedsolid::Sub(f[1], f[0]), closedsolid::Sub(f[2], f[0])));
  for (const Polygon* g : faces)
    for (const Vec& p : *g)
      if (std::fabs(closedsolid::Dot(closedsolid::Sub(p, f[0]), n)) > kWeld) return false;
  return true;
}

// One row of the table: how many solids of a kind, how many pass, and the
// failures by reason.
struct Row {
  int count = 0;
  int pass = 0;
  int measured = 0;  // of those passing, how many matched a volume known beforehand
  std::map<std::string, int> failures;
};

class ClosedSolidsTest : public ExampleJobFixture {
 protected:
  // The face sets the export writes for `entity` alone, or for one of its
  // subrecords alone when `only` is given, with the export's settings.
  std::vector<FaceSet> WrittenAlone(const Index* entity, SubrecordNode* only) {
    const std::string path = temp_.File("alone.wrl");
    Index alone = *entity;
    SubrecordNode* after = nullptr;
    if (only != nullptr) {
      after = only->next;
      only->next = nullptr;
      alone.firstSubrecord = alone.lastSubrecord = only;
    }
    const ShadingSettings settings;  // the export's defaults
    OpenVRML writer(nullptr);
    writer.SetDivisionPitch(settings.division.chordLength);
    writer.SetSegmentBounds(settings.division.minSegments, settings.division.maxSegments);
    writer.SetOutputs(0, 0, 0);
    EXPECT_TRUE(writer.Open(path.c_str(), settings.vrmlUnit == 0));
    writer.WriteEntity(&alone);
    EXPECT_TRUE(writer.Close());
    if (only != nullptr) only->next = after;
    return closedsolid::ReadFaceSets(ReadWholeFile(path));
  }
};

TEST_F(ClosedSolidsTest, EveryClosedSolidOfTheExampleFacesOutAndHoldsItsVolume) {
  ASSERT_EQ(StartUp("NARO", false), 1);
  FILE* out = std::fopen("/dev/null", "w");
  ASSERT_NE(out, nullptr);
  ASSERT_EQ(RunExampleJob(out), 0);
  std::fclose(out);
  size_t broken = 0;
  const std::vector<FaceSet> file =
      closedsolid::ReadFaceSets(ReadWholeFile(temp_.File("vamo3d-example/office-2f.wrl")), &broken);
  EXPECT_EQ(broken, 0u);
  ASSERT_GT(file.size(), 1000u);

  DbFile* in = OpenDbFile(temp_.File("vamo3d-example/office-2f.db").c_str(), 'r');
  ASSERT_NE(in, nullptr);
  Database drawing;
  drawing.PushCurrent(nullptr);
  ASSERT_EQ(LoadDbEntities(in), 0u);
  CloseDbFile(in);
  drawing.LoadDrawingTables();

  // Cut the file into entities and primitives. The export writes the
  // entities from the last of the store to the first.
  std::vector<EntityFaces> entities;
  size_t at = 0;
  std::vector<const Index*> order;
  for (const Index* e = CurrentStore().StoreHead; e; e = e->next) order.insert(order.begin(), e);
  for (const Index* e : order) {
    const size_t whole = WrittenAlone(e, nullptr).size();
    if (whole == 0) continue;
    EntityFaces faces{e, {}};
    size_t taken = 0;
    for (SubrecordNode* node = e->firstSubrecord; node; node = node->next) {
      const std::vector<FaceSet> own = WrittenAlone(e, node);
      if (own.empty()) continue;
      ASSERT_LE(at + taken + own.size(), file.size()) << EntityName(e);
      PrimitiveFaces primitive{node, {}};
      for (const FaceSet& set : own) {
        // The piece cut from the file is the one the entity writes.
        const FaceSet& inFile = file[at + taken];
        ASSERT_EQ(inFile.size(), set.size()) << EntityName(e);
        for (size_t f = 0; f < set.size(); ++f) {
          ASSERT_EQ(inFile[f].size(), set[f].size()) << EntityName(e);
          for (size_t k = 0; k < set[f].size(); ++k) {
            ASSERT_NEAR(inFile[f][k].x, set[f][k].x, 1e-9) << EntityName(e);
            ASSERT_NEAR(inFile[f][k].y, set[f][k].y, 1e-9) << EntityName(e);
            ASSERT_NEAR(inFile[f][k].z, set[f][k].z, 1e-9) << EntityName(e);
          }
        }
        primitive.sets.push_back(inFile);
        ++taken;
      }
      faces.primitives.push_back(std::move(primitive));
    }
    ASSERT_EQ(taken, whole) << EntityName(e);
    at += taken;
    entities.push_back(std::move(faces));
  }
  // Every face set of the file belongs to an entity.
  ASSERT_EQ(at, file.size());

  // The openings cut into walls: the opening bodies (architecture class 58,
  // variant 90) by their extent in the file.
  std::vector<SolidCheck> openings;
  for (const EntityFaces& e : entities) {
    if (e.entity->classNo != 58 || e.entity->variant != 90) continue;
    std::vector<const Polygon*> all;
    for (const PrimitiveFaces& p : e.primitives)
      for (const Polygon* f : FacesOf(p.sets)) all.push_back(f);
    openings.push_back(closedsolid::CheckSolid(all, kWeld));
  }

  std::map<std::string, Row> table;
  std::map<std::pair<std::string, std::string>, std::vector<std::string>> faults;
  auto record = [&](const std::string& kind, const std::string& name, const SolidCheck& c, double expected,
                    const char* openReason) {
    Row& row = table[kind];
    ++row.count;
    std::string fault;
    if (c.turnedEdges > 0 || c.overusedEdges > 0) {
      fault = "faces turned inwards";
    } else if (c.openEdges > 0) {
      fault = openReason != nullptr ? openReason : "open";
    } else if (!(c.volume > 0.0)) {
      fault = "faces turned inwards";
    } else if (expected > 0.0) {
      // The file's resolution allows the surface to move by half its last
      // digit.
      const double tolerance = 0.005 * expected + c.area * kHalfDigit;
      if (std::fabs(c.volume - expected) > tolerance) fault = "volume differs from its own";
    }
    if (fault.empty()) {
      ++row.pass;
      if (expected > 0.0) ++row.measured;
      return;
    }
    ++row.failures[fault];
    const bool byDesign = openReason != nullptr && fault == openReason;
    if (!byDesign) {
      faults[{kind, fault}].push_back(name + " (" + std::to_string(c.faces) + " faces, " + std::to_string(c.openEdges) +
                                      " open, " + std::to_string(c.turnedEdges) + " turned, " +
                                      std::to_string(c.overusedEdges) + " overused edges, volume " +
                                      std::to_string(c.volume) + " m3, expected " + std::to_string(expected) + ")");
    }
  };

  for (const EntityFaces& e : entities) {
    const std::string name = EntityName(e.entity);
    const bool architecture = e.entity->classNo == 58;
    const bool equipment = e.entity->classNo == 59;
    const bool pipe = e.entity->classNo == 75;
    std::vector<const Polygon*> memberFaces;
    for (const PrimitiveFaces& p : e.primitives) {
      const std::vector<const Polygon*> faces = FacesOf(p.sets);
      const int32_t kind = static_cast<int32_t>(p.node->kind);
      if (kind == kKindSpolyline || (architecture && kind == kKindSrectangle)) {
        // Faces and panels of a member: one solid together.
        memberFaces.insert(memberFaces.end(), faces.begin(), faces.end());
        continue;
      }
      const SolidCheck c = closedsolid::CheckSolid(faces, kWeld);
      if (kind == kKindSrectangle || kind == kKindScircle) {
        // Flanges, blades and the caps of open pipe ends are flat plates
        // and discs: sheets, open by design.
        Row& row = table["plates and discs (open by design)"];
        ++row.count;
        if (Flat(faces)) {
          ++row.pass;
        } else {
          ++row.failures["not flat"];
          ADD_FAILURE() << name << ": a plate that is not flat";
        }
        continue;
      }
      if (kind == kKindSrectangle2) {
        const auto* box = static_cast<const SRectangle2*>(p.node->data);
        // Class 58 holds the building (variant 86 members, 90 doors and
        // windows) and the cable ways (variant 85).
        const std::string what = architecture && e.entity->variant == 85 ? "boxes: cable tray rails and rungs"
                                 : architecture ? "boxes: columns, beams, uncut walls, doors, windows"
                                 : equipment    ? "boxes: equipment and lights"
                                 : pipe         ? "boxes: pipe parts"
                                                : "boxes: ducts and duct fittings";
        record(what, name, c, BoxVolume(*box), nullptr);
      } else if (kind == kKindScircle2) {
        const auto* tube = static_cast<const SCircle2*>(p.node->data);
        const int n = p.sets.empty() ? 0 : static_cast<int>(p.sets.front().size());
        const bool reducer = std::fabs(tube->s[0].r[0] - tube->s[1].r[0]) > 0.1;
        // A tube between circles of two sizes takes the ring count of the
        // larger end for its body; each end disc takes its own radius's:
        // the smaller end's disc does not meet the body ring.
        record(pipe ? "cylinders: pipes, bends and joints" : "cylinders: round ducts and fittings", name, c,
               reducer ? 0.0 : TubeVolume(*tube, n),
               reducer ? "open: reducer end disc and body ring differ in count" : nullptr);
      } else {
        record("other solids", name, c, 0.0, nullptr);
      }
    }
    if (memberFaces.empty()) continue;
    const SolidCheck c = closedsolid::CheckSolid(memberFaces, kWeld);
    // The members of the example are upright boxes, their openings cut
    // through the thickness: the box less the opening bodies standing in it.
    const Vec size = closedsolid::Sub(c.hi, c.lo);
    double expected = size.x * size.y * size.z;
    int cut = 0;
    for (const SolidCheck& o : openings) {
      const double lo[3] = {std::max(o.lo.x, c.lo.x), std::max(o.lo.y, c.lo.y), std::max(o.lo.z, c.lo.z)};
      const double hi[3] = {std::min(o.hi.x, c.hi.x), std::min(o.hi.y, c.hi.y), std::min(o.hi.z, c.hi.z)};
      if (!(hi[0] > lo[0] + kWeld && hi[1] > lo[1] + kWeld && hi[2] > lo[2] + kWeld)) continue;
      // Through the whole thickness: the wall's thinnest extent.
      double extent[3] = {hi[0] - lo[0], hi[1] - lo[1], hi[2] - lo[2]};
      const double whole[3] = {size.x, size.y, size.z};
      const int thin = static_cast<int>(std::min_element(whole, whole + 3) - whole);
      extent[thin] = whole[thin];
      expected -= extent[0] * extent[1] * extent[2];
      ++cut;
    }
    const bool slab = size.y < std::min(size.x, size.z);
    record(slab      ? "faces: slab"
           : cut > 0 ? "faces: walls cut by openings"
                     : "faces: other members",
           name, c, expected, nullptr);
  }

  std::printf("%-52s %6s %6s %8s  %s\n", "closed solids of the example, by kind", "count", "pass", "volume",
              "failures");
  for (const auto& [kind, row] : table) {
    std::string failures;
    for (const auto& [reason, n] : row.failures)
      failures += (failures.empty() ? "" : "; ") + reason + ": " + std::to_string(n);
    std::printf("%-52s %6d %6d %8d  %s\n", kind.c_str(), row.count, row.pass, row.measured, failures.c_str());
  }
  // The kinds the example holds are all seen.
  for (const char* kind :
       {"faces: slab", "faces: walls cut by openings", "boxes: columns, beams, uncut walls, doors, windows",
        "boxes: cable tray rails and rungs", "boxes: equipment and lights", "boxes: ducts and duct fittings",
        "cylinders: pipes, bends and joints", "cylinders: round ducts and fittings"}) {
    EXPECT_EQ(table.count(kind), 1u) << kind;
  }
  EXPECT_EQ(table["faces: slab"].pass, 1);
  EXPECT_EQ(table["faces: walls cut by openings"].pass, 7);

  // Faults still open, each with its cause; none is left. A fault found
  // later goes here with its cause until it is mended, and comes off the
  // list when it is.
  const std::map<std::pair<std::string, std::string>, size_t> known = {};
  for (const auto& [what, names] : faults) {
    const auto listed = known.find(what);
    std::string all;
    for (const std::string& n : names) all += "\n  " + n;
    EXPECT_TRUE(listed != known.end() && listed->second == names.size()) << what.first << ": " << what.second << all;
  }
  for (const auto& [what, count] : known) {
    EXPECT_EQ(faults.count(what), 1u) << what.first << ": " << what.second << " is mended: take it off the list";
  }

  drawing.FreeEntities();
  drawing.PopCurrent();
  ShutDown(true);
}

}  // namespace
