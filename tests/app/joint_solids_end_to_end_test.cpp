// Pipe joints become solids end to end: a handover with one 50A white steel
// pipe run (two tees, a lateral, two elbows, a reducer to 40A and two
// caps), written as the 2D application hands it over, is read with the
// shipped tables; every joint gets its bodies, and in the VRML export each
// joint body meets the pipe bodies face to face at each of its ports: the
// end rings of the joint and of the pipe lie in the port face, share their
// centre and have the pipe's radius, with no gap and no overlap.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "app/process_state.h"
#include "app/read_drawing.h"
#include "app/startup.h"
#include "app/vrml_export.h"
#include "convert/handover_description.h"
#include "document/database.h"
#include "geometry/point_ops.h"
#include "geometry/vector.h"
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

using namespace pointops;

// How far apart two rings may lie, and how much their radii may differ.
constexpr double kMeetTolerance = 0.5;

const char kHead[] = R"(handover 1
startup vamo.ini
  ZumenFileName=joints.zmn
  ZumenID=1
  Action=NEW
  Sheet1=1F
middle joints.mid id=1
drawing
  unit=1
  scale=1
global 1
  kind=1
  specKind=8193
  pipeSpec=1,11,冷水往,CS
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

// One conveyance figure of the pipe run.
struct Part {
  int element;
  const char* code;
  const char* name;
  const char* points;
  std::vector<std::string> connections;
  std::vector<std::string> links;
};

std::string Figure(const Part& p) {
  std::ostringstream s;
  s << "figure\n  kind=8193\n  class=8706\n  category=2\n  element=" << p.element << "\n";
  s << "prim\n  kind=2\n  layer=11\n  lineFont=1\n  start=0,0\n  end=1,0\n";
  s << "attr\n  kind=8193\n  code=" << p.code << "\n  name=" << p.name << "\n  sizeClass=0\n  specIndex=0\n";
  s << "  points=" << p.points << "\n";
  for (const std::string& c : p.connections) s << "  roundConnection=" << c << "\n";
  for (const std::string& l : p.links) s << "  link=" << l << "\n";
  s << "end\n";
  return s.str();
}

// The run at height 3000: pipe 301 along y = 0 from a cap at x = -120 to
// the tee at (2000, 0), 302 on to a lateral at (3000, 0) whose branch 309
// leaves at 45 degrees towards (3700, 700), 310 on to the elbow at
// (4000, 0), 303 up to the elbow at (4000, 2000), 304 on to the reducer at
// (6000, 2000), then 305 (40A) to x = 8000, where it stays open. The first
// tee's branch 306 runs up into the branch of a second tee at (2000, 1500),
// whose run goes on as 307 to a cap at x = 880 and as 308 to x = 3000,
// open. Every fitting is drawn with its ports 120 from its centre.
std::string Description() {
  auto pc = [](int own, int partner, int size) {
    return std::to_string(own) + "," + std::to_string(partner) + "," + std::to_string(size) + ",0,0";
  };
  const std::vector<std::string> pipe50 = {pc(0, 1, 50), pc(1, 0, 50)};
  // clang-format off
  const std::vector<Part> parts = {
      {405, "JSGPWCAP", "キャップ", "-120,0,3000;0,0,3000", {pc(0, -1, 50), pc(1, 0, 50)}, {"301,0,0,1,0"}},
      {301, "PSGPWST", "直管", "0,0,3000;1880,0,3000", pipe50, {"405,1,0,0,0", "401,1,0,1,0"}},
      {401, "JSGPWTEE", "チーズ", "2000,0,3000;1880,0,3000;2120,0,3000;2000,120,3000",
       {pc(0, -1, 50), pc(1, 0, 50), pc(2, 0, 50), pc(3, 0, 50)}, {"301,1,0,1,0", "302,0,0,2,0", "306,0,0,3,0"}},
      {302, "PSGPWST", "直管", "2120,0,3000;2880,0,3000", pipe50, {"401,2,0,0,0", "408,1,0,1,0"}},
      {408, "JSGPWTEE", "チーズ", "3000,0,3000;2880,0,3000;3120,0,3000;3084.853,84.853,3000",
       {pc(0, -1, 50), pc(1, 0, 50), pc(2, 0, 50), pc(3, 0, 50)}, {"302,1,0,1,0", "310,0,0,2,0", "309,0,0,3,0"}},
      {310, "PSGPWST", "直管", "3120,0,3000;3880,0,3000", pipe50, {"408,2,0,0,0", "402,1,0,1,0"}},
      {309, "PSGPWST", "直管", "3084.853,84.853,3000;3700,700,3000", pipe50, {"408,3,0,0,0"}},
      {402, "JSGPWL90", "エルボ", "4000,0,3000;3880,0,3000;4000,120,3000",
       {pc(0, -1, 50), pc(1, 0, 50), pc(2, 0, 50)}, {"310,1,0,1,0", "303,0,0,2,0"}},
      {303, "PSGPWST", "直管", "4000,120,3000;4000,1880,3000", pipe50, {"402,2,0,0,0", "403,1,0,1,0"}},
      {403, "JSGPWL90", "エルボ", "4000,2000,3000;4000,1880,3000;4120,2000,3000",
       {pc(0, -1, 50), pc(1, 0, 50), pc(2, 0, 50)}, {"303,1,0,1,0", "304,0,0,2,0"}},
      {304, "PSGPWST", "直管", "4120,2000,3000;5880,2000,3000", pipe50, {"403,2,0,0,0", "404,1,0,1,0"}},
      {404, "JSGPWRED", "径違いソケット", "6000,2000,3000;5880,2000,3000;6120,2000,3000",
       {pc(0, -1, 50), pc(1, 0, 50), pc(2, 0, 40)}, {"304,1,0,1,0", "305,0,0,2,0"}},
      {305, "PSGPWST", "直管", "6120,2000,3000;8000,2000,3000", {pc(0, 1, 40), pc(1, 0, 40)}, {"404,2,0,0,0"}},
      {306, "PSGPWST", "直管", "2000,120,3000;2000,1380,3000", pipe50, {"401,3,0,0,0", "407,1,0,1,0"}},
      {407, "JSGPWTEE", "チーズ", "2000,1500,3000;2000,1380,3000;1880,1500,3000;2120,1500,3000",
       {pc(0, -1, 50), pc(1, 0, 50), pc(2, 0, 50), pc(3, 0, 50)}, {"306,1,0,1,0", "307,0,0,2,0", "308,0,0,3,0"}},
      {307, "PSGPWST", "直管", "1880,1500,3000;1000,1500,3000", pipe50, {"407,2,0,0,0", "406,1,0,1,0"}},
      {406, "JSGPWCAP", "キャップ", "880,1500,3000;1000,1500,3000", {pc(0, -1, 50), pc(1, 0, 50)}, {"307,1,0,1,0"}},
      {308, "PSGPWST", "直管", "2120,1500,3000;3000,1500,3000", pipe50, {"407,3,0,0,0"}},
  };
  // clang-format on
  std::string text = kHead;
  for (const Part& p : parts) text += Figure(p);
  return text;
}

bool HoldsSolid(const Index* e) {
  if (e->classNo != kClassPipe && e->classNo != kClassPart) return false;
  for (int32_t kind : {kKindScircle2, kKindSarc2, kKindSpolygon2}) {
    if (CountSubrecords(e, kind) > 0) return true;
  }
  return false;
}

// One port of a built joint: the face point of its port line (view 0)
// and the direction from the joint out along the port.
struct Port {
  Point3d face;
  Point3d out;
};

// A joint node of the drawing with its word, its ports and copies of its
// bodies.
struct Joint {
  EntityId id = 0;
  std::string word;
  std::vector<Port> ports;
  std::vector<Index*> bodies;
};

// Every corner point of the faces of a VRML file, in model coordinates
// (the file is in metres, its y the model's z and its z the model's -y).
std::vector<Point3d> MeshPoints(const std::string& text) {
  std::vector<Point3d> points;
  for (size_t at = text.find("IndexedFaceSet"); at != std::string::npos; at = text.find("IndexedFaceSet", at + 1)) {
    const size_t from = text.find("point [", at) + 7;
    std::string list = text.substr(from, text.find(']', from) - from);
    for (char& c : list)
      if (c == ',') c = ' ';
    std::istringstream in(list);
    double x = 0, y = 0, z = 0;
    while (in >> x >> y >> z) points.push_back(Point3d{x * 1000.0, -z * 1000.0, y * 1000.0});
  }
  return points;
}

// The ring of mesh points that lie in the plane through `face` across
// `out` and within `reach` of the face point: its centre, its radius (the
// largest distance from the centre) and how many points it has.
struct Ring {
  Point3d centre{};
  double radius = 0.0;
  int points = 0;
};
Ring RingAt(const std::vector<Point3d>& mesh, const Port& port, double reach) {
  // Each corner once (a ring repeats its first point, faces share
  // corners): the centre is the mean of a regular polygon's corners.
  std::vector<Point3d> in;
  for (const Point3d& p : mesh) {
    const Point3d d = Sub(p, port.face);
    // The export rounds to 0.1 mm.
    if (std::fabs(Dot(d, port.out)) > 0.2 || Length(d) > reach) continue;
    bool seen = false;
    for (const Point3d& q : in) seen = seen || Length(Sub(p, q)) < 0.01;
    if (!seen) in.push_back(p);
  }
  Ring ring;
  ring.points = static_cast<int>(in.size());
  if (in.empty()) return ring;
  for (const Point3d& p : in) {
    ring.centre.x += p.x / in.size();
    ring.centre.y += p.y / in.size();
    ring.centre.z += p.z / in.size();
  }
  for (const Point3d& p : in) ring.radius = std::max(ring.radius, Length(Sub(p, ring.centre)));
  return ring;
}

class JointSolidsEndToEndTest : public HandoverReadTest {
 protected:
  void TearDown() override {
    for (Joint& j : joints_) {
      for (Index* e : j.bodies) FreeEntity(e);
    }
    for (Index* e : pipes_) FreeEntity(e);
    HandoverReadTest::TearDown();
  }

  void Read() { ReadHandover(Description(), "joints"); }

  // The joints of the written drawing with their port lines and bodies,
  // and the bodies of the pipes.
  void Collect() {
    Database db;
    DbFile* in = OpenDbFile(drawing_.c_str(), 'r');
    ASSERT_NE(in, nullptr);
    db.PushCurrent(nullptr);
    ASSERT_EQ(LoadDbEntities(in), 0u);
    CloseDbFile(in);
    std::map<EntityId, size_t> byId;
    for (Index* e = CurrentStore().StoreHead; e != nullptr; e = e->next) {
      if ((e->flags & kFlagsDelBit) != 0 || e->classNo != kClassBranch) continue;
      JointRecord record{};
      if (GetSubrecord(e, kKindJoint, 1, &record) != 0) continue;
      Joint joint;
      joint.id = EntityIdOf(*e);
      joint.word.assign(record.jtype, strnlen(record.jtype, sizeof record.jtype));
      for (int32_t kind : {static_cast<int32_t>(kKindMkan), static_cast<int32_t>(kKindEkan)}) {
        for (int n = 1; n <= CountSubrecords(e, kind); ++n) {
          MkanRecord link{};
          Index* line = nullptr;
          PLine pline{};
          if (GetSubrecord(e, kind, n, &link) != 0 || link.shinidx[0] == 0 ||
              FindEntityByNumber(link.shinidx[0], &line) != 0 || line == nullptr ||
              GetSubrecord(line, kKindPline, 1, &pline) != 0) {
            continue;
          }
          const Point3d from{pline.s[0], pline.s[1], pline.s[2]};
          const Point3d to{pline.e[0], pline.e[1], pline.e[2]};
          const Point3d along = Sub(to, from);
          const double length = Length(along);
          // A port line without length leaves no face to meet at.
          EXPECT_GE(length, 0.1) << "a port line of joint " << std::hex << joint.id;
          if (length < 0.1) continue;
          joint.ports.push_back(Port{to, Point3d{along.x / length, along.y / length, along.z / length}});
        }
      }
      byId[joint.id] = joints_.size();
      joints_.push_back(joint);
    }
    for (Index* e = CurrentStore().StoreHead; e != nullptr; e = e->next) {
      if ((e->flags & kFlagsDelBit) != 0 || !HoldsSolid(e)) continue;
      EntityId owner = 0;
      const auto joint = GetSubrecord(e, kKindIno, 1, &owner) == 0 ? byId.find(owner & ~kIdDelBit) : byId.end();
      Index* copy = CloneEntity(e);
      if (joint != byId.end()) {
        joints_[joint->second].bodies.push_back(copy);
      } else {
        pipes_.push_back(copy);
      }
    }
    documenttest::PopDrawing(&db);
  }

  // The mesh points of the bodies, through a drawing that holds only them
  // and its VRML export.
  std::vector<Point3d> Export(const std::vector<Index*>& bodies, const std::string& name) {
    const std::string path = temp_.File(name + ".vz");
    const std::string wrl = temp_.File(name + ".wrl");
    {
      Database db;
      SetCurrentDatabase(&db);
      std::vector<Index*> copies;
      for (const Index* e : bodies) copies.push_back(CloneEntity(e));
      WriteEntitiesToFile(path, 'W', copies);
      SetCurrentDatabase(nullptr);
    }
    EXPECT_EQ(ExportVrmlFile(path.c_str(), wrl.c_str()), 0);
    return MeshPoints(ReadWholeFile(wrl));
  }

  std::vector<Joint> joints_;
  std::vector<Index*> pipes_;
};

TEST_F(JointSolidsEndToEndTest, EveryJointMeetsItsPipesFaceToFace) {
  ASSERT_EQ(StartUp("NARO", false), 1);
  ASSERT_NO_FATAL_FAILURE(Read());
  ASSERT_NO_FATAL_FAILURE(Collect());

  // The fittings as built: two bends, the reducer, two tees (one entered
  // by its run, one by its branch), a lateral and two caps (one where the
  // pipe leaves, one where it arrives), each with bodies and a port line
  // at each pipe it joins.
  std::map<std::string, int> words;
  for (const Joint& j : joints_) {
    SCOPED_TRACE(::testing::Message() << "joint " << std::hex << j.id << std::dec << " " << j.word);
    ++words[j.word];
    EXPECT_FALSE(j.bodies.empty()) << summary_;
    EXPECT_EQ(j.ports.size(), j.word == "tee" || j.word == "tee45" ? 3u : j.word == "cap" ? 1u : 2u);
  }
  EXPECT_EQ(words, (std::map<std::string, int>{{"bendo", 2}, {"cap", 2}, {"red", 1}, {"tee", 2}, {"tee45", 1}}))
      << summary_;
  ASSERT_FALSE(pipes_.empty());

  const std::vector<Point3d> pipeMesh = Export(pipes_, "pipes");
  for (size_t i = 0; i < joints_.size(); ++i) {
    const Joint& j = joints_[i];
    if (j.bodies.empty()) continue;
    const std::vector<Point3d> jointMesh = Export(j.bodies, "joint" + std::to_string(i));
    for (const Port& port : j.ports) {
      SCOPED_TRACE(::testing::Message() << j.word << " port face " << port.face.x << "," << port.face.y << ","
                                        << port.face.z);
      // Both rings within the larger pipe's diameter of the face point.
      const Ring pipe = RingAt(pipeMesh, port, 70.0);
      const Ring joint = RingAt(jointMesh, port, 70.0);
      EXPECT_GE(pipe.points, 3) << "the pipe ends at the port face";
      EXPECT_GE(joint.points, 3) << "the joint's body ends at the port face";
      if (pipe.points < 3 || joint.points < 3) continue;
      EXPECT_LE(Length(Sub(joint.centre, port.face)), kMeetTolerance);
      EXPECT_LE(Length(Sub(pipe.centre, joint.centre)), kMeetTolerance);
      EXPECT_NEAR(pipe.radius, joint.radius, kMeetTolerance);
      EXPECT_GT(joint.radius, 20.0) << "a 40A or 50A pipe";
    }
  }
}

}  // namespace
