// Routes become solids end to end: a handover with a rectangular duct run
// (three routes joined by two elbows) and a steel pipe run with a tee,
// written as the 2D application hands it over, is read with the shipped
// tables; every route gets its solids, each route's body is exported to
// VRML as a closed mesh, and the interference check finds the pipe that
// crosses the duct.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "app/interference_check.h"
#include "app/process_state.h"
#include "app/read_drawing.h"
#include "app/startup.h"
#include "app/vrml_export.h"
#include "convert/handover_description.h"
#include "document/database.h"
#include "platform/recording_messages.h"
#include "platform/settings.h"
#include "store/db_file.h"
#include "store/dictionary.h"
#include "store/domain_records.h"
#include "store/entity_classes.h"
#include "store/primitives.h"
#include "store/search.h"
#include "store/store.h"
#include "tests/app/app_test_support.h"
#include "tests/app/handover_read_fixture.h"
#include "tests/document/read_drawing_support.h"
#include "tests/support/temp_folder.h"

namespace {

// The route line tag of a route whose line lies hidden in its solids.
constexpr int kRouteLineHidden = 4;

// The drawing, its spec lists, layers and sheet, as the bundled example
// writes them (data/base/examples/office-floor/office-2f.desc).
const char kHead[] = R"(handover 1
startup vamo.ini
  ZumenFileName=routes.zmn
  ZumenID=1
  Action=NEW
  Sheet1=1F
middle routes.mid id=1
drawing
  unit=1
  scale=1
global 1
  kind=1
  specKind=8193
  ductSpec=1,1,給気,SA
  pipeSpec=1,11,冷水往,CS
global 1
  kind=1
  specKind=8194
  ductSpec=1,1,給気,SA
  pipeSpec=1,11,冷水往,CS
layer 10
  number=10
  name=空調ダクト
  kind=4
layer 11
  number=11
  name=空調配管
  kind=4
group
  name=G
  read=1
sheet
  name=1F
  floorName=1F
  floorLevel=0
  read=1
)";

// One conveyance figure: its class, element, part code and name, size
// class, points, connections and links; a line on its 2D layer stands for
// its drawing.
struct Part {
  int figureClass;
  int element;
  const char* code;
  const char* name;
  int sizeClass;
  double length;
  const char* points;
  std::vector<std::string> connections;
  std::vector<std::string> links;
};

std::string Figure(const Part& p) {
  std::ostringstream s;
  const bool duct = p.sizeClass != 0;
  s << "figure\n  kind=8193\n  class=" << p.figureClass << "\n  category=2\n  element=" << p.element << "\n";
  s << "prim\n  kind=2\n  layer=" << (duct ? 10 : 11) << "\n  lineFont=1\n  start=0,0\n  end=1,0\n";
  s << "attr\n  kind=8193\n  code=" << p.code << "\n  name=" << p.name << "\n  sizeClass=" << p.sizeClass
    << "\n  specIndex=0\n";
  if (p.length > 0.0) s << "  length=" << p.length << "\n";
  s << "  points=" << p.points << "\n";
  for (const std::string& c : p.connections) s << (duct ? "  rectConnection=" : "  roundConnection=") << c << "\n";
  for (const std::string& l : p.links) s << "  link=" << l << "\n";
  s << "end\n";
  return s.str();
}

// The supply duct, 600 x 300 at centre height 3000: A along y = 0 from
// x = 0 to the elbow at (4000, 0) (3700 long), B up to the elbow at
// (4000, 4000), C on to x = 7000. The pipe, 80A at height 3000, runs along
// x = 2000 from y = -1500 to the tee at (2000, 1500) and on to y = 2500,
// with a branch to x = 1000: it passes through duct A.
std::string Description() {
  const char* rect = "600,300,0,0,3500";
  auto rc = [&](int own, int partner) { return std::to_string(own) + "," + std::to_string(partner) + "," + rect; };
  auto pc = [](int own, int partner) { return std::to_string(own) + "," + std::to_string(partner) + ",80,0,0"; };
  // clang-format off
  const std::vector<Part> parts = {
      {8704, 101, "DKAKUST", "直管", 2, 3700, "0,0,3000;3700,0,3000", {rc(0, 1), rc(1, 0)}, {"102,1,0,1,0"}},
      {8704, 102, "DKAKUL90", "エルボ", 2, 0, "4000,0,3000;3700,0,3000;4000,300,3000",
       {rc(0, -1), rc(1, 0), rc(2, 0)}, {"101,1,0,1,0", "103,0,0,2,0"}},
      {8704, 103, "DKAKUST", "直管", 2, 3400, "4000,300,3000;4000,3700,3000", {rc(0, 1), rc(1, 0)},
       {"102,2,0,0,0", "104,1,0,1,0"}},
      {8704, 104, "DKAKUL90", "エルボ", 2, 0, "4000,4000,3000;4000,3700,3000;4300,4000,3000",
       {rc(0, -1), rc(1, 0), rc(2, 0)}, {"103,1,0,1,0", "105,0,0,2,0"}},
      {8704, 105, "DKAKUST", "直管", 2, 2700, "4300,4000,3000;7000,4000,3000", {rc(0, 1), rc(1, 0)},
       {"104,2,0,0,0"}},
      {8706, 201, "PSGPBST", "直管", 0, 2880, "2000,-1500,3000;2000,1380,3000", {pc(0, 1), pc(1, 0)},
       {"202,1,0,1,0"}},
      {8706, 202, "JSGPBTEE", "チーズ", 0, 0, "2000,1500,3000;2000,1380,3000;2000,1620,3000;1880,1500,3000",
       {pc(0, -1), pc(1, 0), pc(2, 0), pc(3, 0)}, {"201,1,0,1,0", "203,0,0,2,0", "204,0,0,3,0"}},
      {8706, 203, "PSGPBST", "直管", 0, 880, "2000,1620,3000;2000,2500,3000", {pc(0, 1), pc(1, 0)},
       {"202,2,0,0,0"}},
      {8706, 204, "PSGPBST", "直管", 0, 880, "1880,1500,3000;1000,1500,3000", {pc(0, 1), pc(1, 0)},
       {"202,3,0,0,0"}},
  };
  // clang-format on
  std::string text = kHead;
  for (const Part& p : parts) text += Figure(p);
  return text;
}

// Pipes and ducts are bodies of two-section solids; centre lines, end
// marks and part heads are not.
bool HoldsSolid(const Index* e) {
  if (e->classNo != kClassPipe && e->classNo != kClassDuct) return false;
  for (int32_t kind : {kKindSline2, kKindScircle2, kKindSarc2, kKindSrectangle2, kKindSfan2, kKindSpolygon2,
                       kKindSrectcircle, kKindSrectangle8}) {
    if (CountSubrecords(e, kind) > 0) return true;
  }
  return false;
}

// What the read left of one route.
struct RouteBodies {
  EntityId id = 0;
  int material = 0;
  int lineTag = -1;
  int named = 0;               // ids in its `bziidx`
  int found = 0;               // of those, entities of the drawing
  std::vector<Index*> bodies;  // copies of the pipe and duct bodies it names
};

// The faces of every IndexedFaceSet of a VRML text, each as its corner
// points (as written: equal coordinates are the same point).
using VrmlPoint = std::tuple<std::string, std::string, std::string>;
std::vector<std::vector<VrmlPoint>> FacesOf(const std::string& text) {
  std::vector<std::vector<VrmlPoint>> faces;
  for (size_t at = text.find("IndexedFaceSet"); at != std::string::npos; at = text.find("IndexedFaceSet", at + 1)) {
    const size_t from = text.find("point [", at) + 7;
    std::string list = text.substr(from, text.find(']', from) - from);
    for (char& c : list)
      if (c == ',') c = ' ';
    std::vector<VrmlPoint> points;
    std::istringstream pointText(list);
    std::string x, y, z;
    while (pointText >> x >> y >> z) points.emplace_back(x, y, z);
    const size_t indexFrom = text.find("coordIndex [", at) + 12;
    std::string indices = text.substr(indexFrom, text.find(']', indexFrom) - indexFrom);
    for (char& c : indices)
      if (c == ',') c = ' ';
    std::istringstream indexText(indices);
    std::vector<VrmlPoint> face;
    int index = 0;
    while (indexText >> index) {
      if (index >= 0) {
        face.push_back(points.at(static_cast<size_t>(index)));
        continue;
      }
      faces.push_back(face);
      face.clear();
    }
  }
  return faces;
}

class RouteSolidsEndToEndTest : public HandoverReadTest {
 protected:
  void TearDown() override {
    for (RouteBodies& r : routes_) {
      for (Index* e : r.bodies) FreeEntity(e);
    }
    HandoverReadTest::TearDown();
  }

  void Read() { ReadHandover(Description(), "routes"); }

  // The routes of the written drawing, with copies of their bodies.
  void CollectRoutes() {
    Database db;
    DbFile* in = OpenDbFile(drawing_.c_str(), 'r');
    ASSERT_NE(in, nullptr);
    db.PushCurrent(nullptr);
    ASSERT_EQ(LoadDbEntities(in), 0u);
    CloseDbFile(in);
    for (Index* e = CurrentStore().StoreHead; e != nullptr; e = e->next) {
      if ((e->flags & kFlagsDelBit) != 0 || e->classNo != kClassRoute) continue;
      RouteBodies r;
      r.id = EntityIdOf(*e);
      JktypeRecord jk{};
      if (GetSubrecord(e, kKindJktype, 1, &jk) == 0) r.material = jk.dat[jktype_field::kMaterial];
      PLine line{};
      if (GetSubrecord(e, kKindPline, 1, &line) == 0) r.lineTag = line.atr;
      r.named = CountSubrecords(e, kKindBziidx);
      for (int n = 1; n <= r.named; ++n) {
        EntityId id = 0;
        Index* solid = nullptr;
        if (GetSubrecord(e, kKindBziidx, n, &id) != 0 || FindEntityByNumber(id, &solid) != 0 || solid == nullptr)
          continue;
        ++r.found;
        // The named entity heads its piece; the piece's bodies are members
        // of its group.
        Index* group = nullptr;
        EXPECT_EQ(CopyEntityGroup(id, &group), 0);
        while (group != nullptr) {
          Index* member = group;
          UnlinkEntity(&group, member);
          if (HoldsSolid(member)) {
            r.bodies.push_back(member);
          } else {
            FreeEntity(member);
          }
        }
      }
      routes_.push_back(r);
    }
    documenttest::PopDrawing(&db);
  }

  // The VRML export of a drawing that holds the bodies' solids only.
  std::string ExportBodies(const std::vector<Index*>& bodies, const std::string& name) {
    const std::string path = temp_.File(name + ".vz");
    const std::string wrl = temp_.File(name + ".wrl");
    {
      Database db;
      SetCurrentDatabase(&db);
      std::vector<Index*> copies;
      for (const Index* e : bodies) {
        Index* copy = CloneEntity(e);
        // A flange's plate is one flat face, a sheet by design: the check
        // is on the solids.
        for (int32_t sheet : {kKindScircle, kKindSrectangle}) EXPECT_EQ(DeleteSubrecordsOfKind(copy, sheet), 0);
        copies.push_back(copy);
      }
      WriteEntitiesToFile(path, 'W', copies);
      SetCurrentDatabase(nullptr);
    }
    EXPECT_EQ(ExportVrmlFile(path.c_str(), wrl.c_str()), 0);
    return ReadWholeFile(wrl);
  }

  std::vector<RouteBodies> routes_;
};

TEST_F(RouteSolidsEndToEndTest, EveryRouteIsBuiltExportedClosedAndChecked) {
  ASSERT_EQ(StartUp("NARO", false), 1);
  ASSERT_NO_FATAL_FAILURE(Read());
  ASSERT_NO_FATAL_FAILURE(CollectRoutes());

  // The duct's three routes and the pipe's three (the tee's branches) stay
  // routes; every one names its solids and hides its line in them.
  int ducts = 0;
  int pipes = 0;
  for (const RouteBodies& r : routes_) {
    SCOPED_TRACE(::testing::Message() << "route " << std::hex << r.id << std::dec << " material " << r.material);
    (r.material == 101 ? ducts : pipes) += 1;
    EXPECT_GT(r.named, 0);
    EXPECT_EQ(r.found, r.named) << "every solid the route names is in the drawing";
    EXPECT_FALSE(r.bodies.empty()) << "a pipe or duct body";
    EXPECT_EQ(r.lineTag, kRouteLineHidden);
  }
  EXPECT_EQ(ducts, 3);
  EXPECT_EQ(pipes, 3);

  // Each route's body, exported alone, is closed: every edge of its faces
  // is used by two faces of one solid (solids of one body that touch, such
  // as the flange collars of two pieces, use an edge they share twice
  // each).
  for (size_t i = 0; i < routes_.size(); ++i) {
    const RouteBodies& r = routes_[i];
    if (r.bodies.empty()) continue;
    SCOPED_TRACE(::testing::Message() << "route " << std::hex << r.id);
    const std::vector<std::vector<VrmlPoint>> faces = FacesOf(ExportBodies(r.bodies, "body" + std::to_string(i)));
    ASSERT_FALSE(faces.empty());
    std::map<std::pair<VrmlPoint, VrmlPoint>, int> edges;
    for (const std::vector<VrmlPoint>& face : faces) {
      for (size_t k = 0; k < face.size(); ++k) {
        VrmlPoint a = face[k];
        VrmlPoint b = face[(k + 1) % face.size()];
        if (a == b) continue;
        if (b < a) std::swap(a, b);
        ++edges[{a, b}];
      }
    }
    int open = 0;
    for (const auto& [edge, uses] : edges) open += uses % 2;
    EXPECT_EQ(open, 0) << "edges used by an odd number of faces, of " << edges.size();
  }

  // The check finds the pipe where it passes through the duct.
  char* printed = nullptr;
  size_t size = 0;
  FILE* out = open_memstream(&printed, &size);
  EXPECT_EQ(RunInterferenceCheck(drawing_.c_str(), nullptr, out), 0);
  std::fclose(out);
  const std::string hits(printed, size);
  std::free(printed);
  bool crossing = false;
  std::istringstream lines(hits);
  for (std::string line; std::getline(lines, line);) {
    const bool duct = line.find("給気") != std::string::npos;
    const bool pipe = line.find("冷水往") != std::string::npos;
    const size_t comma = line.rfind('\t');
    double x = 0, y = 0, z = 0;
    if (duct && pipe && comma != std::string::npos &&
        std::sscanf(line.c_str() + comma + 1, "%lf,%lf,%lf", &x, &y, &z) == 3) {
      crossing = crossing || (std::fabs(x - 2000.0) <= 50.0 && std::fabs(y) <= 350.0 && std::fabs(z - 3000.0) <= 200.0);
    }
  }
  EXPECT_TRUE(crossing) << hits;
}

}  // namespace
