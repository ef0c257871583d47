// The VRML97 shapes of an entity: colour resolution, the line rule, and the
// line sets, face sets and spheres written for each primitive kind.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <functional>
#include <limits>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "document/database.h"
#include "geometry/meshes.h"
#include "geometry/tessellate.h"
#include "platform/color_palette.h"
#include "store/dictionary.h"
#include "store/primitives.h"
#include "store/store.h"
#include "store/value_records.h"
#include "tests/support/temp_folder.h"
#include "tests/tools/vrml_file_text.h"
#include "tools/layer_reset.h"
#include "tools/open_vrml.h"

namespace {

// Builds entities from raw primitive records, has the VRML writer write them to a file in a
// temporary folder, and checks the text read back. NewEntity and Add make the input; Write opens
// the writer, runs the test's calls on it, closes it and returns the file's text; Shapes, Points,
// CoordIndex and ColourOf then cut that text into values to compare. The fixture gives the
// palette, the layer colour and the visibility map that the writer works from, so a test has to
// change these before it calls Write. The template tests pin the text to the character, while the
// others check the geometry within the rounding of the printed numbers.
constexpr int kLayer = 10;

// Releases an entity through FreeEntity when its pointer goes out of scope, so a test that leaves
// early on a failed ASSERT still frees what it built.
struct EntityDeleter {
  void operator()(Index* e) const { FreeEntity(e); }
};
using EntityPtr = std::unique_ptr<Index, EntityDeleter>;

// The entity goes on kLayer, whose default colour SetUp makes blue; a primitive without any colour
// of its own is therefore expected as kBlue.
EntityPtr NewEntity() {
  EntityPtr e(AllocEntity());
  e->layer = kLayer;
  return e;
}

// T is taken from the argument and nothing ties it to `kind`, so the caller must pass the block
// type that belongs to that kind. The ASSERT inside ends Add but not the calling test, which goes
// on without the record.
template <typename T>
void Add(Index* e, int32_t kind, const T& block) {
  ASSERT_EQ(AddSubrecords(e, kind, {&block}), 0u);
}

void Set3(double v[3], double x, double y, double z) {
  v[0] = x;
  v[1] = y;
  v[2] = z;
}

// ---- Reading the written text ---------------------------------------------

size_t Count(const std::string& text, const std::string& what) {
  size_t n = 0;
  // The search steps over the whole match, so matches do not overlap. Callers that count " -1"
  // pass the result of CoordIndex, because in a whole shape the text would also match coordinates
  // such as " -100.00" and the end of the colour index.
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + what.size())) ++n;
  return n;
}

// The text of each "Shape {" node, in order (nodes never nest here).
std::vector<std::string> Shapes(const std::string& text) {
  std::vector<std::string> out;
  size_t at = text.find("Shape {\n");
  while (at != std::string::npos) {
    const size_t next = text.find("Shape {\n", at + 1);
    // A piece runs up to the next "Shape {", so whatever stands between two shapes belongs to the
    // earlier one, and text before the first shape is dropped.
    out.push_back(text.substr(at, next == std::string::npos ? std::string::npos : next - at));
    at = next;
  }
  return out;
}

// The points of a node's "point [" list, turned back into model
// millimetres (the file has (x, z, -y) in the unit's scale).
std::vector<Point3d> Points(const std::string& shape, double scale = 1.0) {
  std::vector<Point3d> out;
  const size_t from = shape.find("point [ ");
  // A shape without a point list gives an empty vector, so callers check the size before they
  // index into it.
  if (from == std::string::npos) return out;
  const size_t to = shape.find(']', from);
  // 8 is the length of "point [ ". The commas are then blanked because the stream reads numbers
  // parted by white space; this also copes with a list that starts with a comma, as the later
  // shapes of a ring mesh do.
  std::string list = shape.substr(from + 8, to - from - 8);
  for (char& ch : list) {
    if (ch == ',') ch = ' ';
  }
  // Reads three numbers at a time and undoes the axis swap: "1000.00 3000.00 -2000.00" becomes the
  // model point (1000, 2000, 3000). An incomplete triple at the end is dropped.
  std::istringstream in(list);
  double a, b, c;
  while (in >> a >> b >> c) out.push_back(Point3d{a / scale, -c / scale, b / scale});
  return out;
}

// The text between "coordIndex [" and its "]".
std::string CoordIndex(const std::string& shape) {
  // Takes the first list in the text, so a text of several shapes has to be split by Shapes first
  // if a later one is wanted.
  const size_t from = shape.find("coordIndex [");
  // A missing list gives "", while a list that is there but has no faces keeps its blanks, as the
  // "  " of a fan without arc points shows.
  if (from == std::string::npos) return "";
  const size_t to = shape.find(']', from);
  // 12 is the length of "coordIndex [". Blanks, tabs and line breaks are kept, so comparisons with
  // this text also fix the layout of the list.
  return shape.substr(from + 12, to - from - 12);
}

// The colour of a line set, or the diffuse colour of a face set.
std::string ColourOf(const std::string& shape) {
  // The three tabs and the bracket pick the colour values and pass over the "color Color{" line
  // above them. 10 is the length of the searched text: three tabs and the seven characters of
  // "color [".
  size_t at = shape.find("\t\t\tcolor [");
  if (at != std::string::npos) return shape.substr(at + 10, shape.find(']', at) - at - 10);
  at = shape.find("diffuseColor ");
  // 13 is the length of "diffuseColor "; the value runs to the end of its line. A shape with
  // neither kind of colour gives "".
  if (at != std::string::npos) return shape.substr(at + 13, shape.find('\n', at) - at - 13);
  return "";
}

double Distance(const Point3d& a, const Point3d& b) {
  return std::sqrt((a.x - b.x) * (a.x - b.x) + (a.y - b.y) * (a.y - b.y) + (a.z - b.z) * (a.z - b.z));
}

// Colours of the test palette, as written.
const char* const kBlue = "0.000000 0.000000 1.000000";    // 4 (the layer's)
// These are compared as text, with six decimals. SetUp uses just 0 and 255 for the components,
// which are written as exactly 0 and 1, so no rounding enters the comparison.
const char* const kRed = "1.000000 0.000000 0.000000";     // 5
const char* const kGreen = "0.000000 1.000000 0.000000";   // 6
const char* const kYellow = "1.000000 1.000000 0.000000";  // 7
const char* const kCyan = "0.000000 1.000000 1.000000";    // 8
// Expected when the writer has no drawing to take colours from; even a primitive with its own
// colour number then gets this grey.
const char* const kDefault = "0.800000 0.800000 0.800000";

// Holds what outlives a single write: the folder, the drawing and the visibility map. Entities
// belong to the tests as local pointers and are freed when the test body ends, before TearDown
// drops the drawing.
class VrmlShapesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetToolsLayer();
    // Palette entries are set by static calls and not through the drawing, so they are put in
    // place again for each test.
    ColorPalette::SetRenderColor(4, MakeRenderColor(0, 0, 255));
    ColorPalette::SetRenderColor(5, MakeRenderColor(255, 0, 0));
    ColorPalette::SetRenderColor(6, MakeRenderColor(0, 255, 0));
    ColorPalette::SetRenderColor(7, MakeRenderColor(255, 255, 0));
    ColorPalette::SetRenderColor(8, MakeRenderColor(0, 255, 255));
    drawing_ = std::make_unique<Database>();
    // The colour number sits in the style word from bit 16 up: 4 << 16 is 0x40000, which makes
    // palette colour 4, the blue one, the default of kLayer.
    drawing_->Store().LayerDefaultStyle[kLayer] = 4u << 16;
  }
  void TearDown() override {
    // The drawing goes before the tools layer is reset, the reverse of SetUp, where the reset
    // comes first and the drawing is made after it.
    drawing_.reset();
    ResetToolsLayer();
  }

  // What the writer writes for `body`, with the writer's drawing set.
  std::string Write(const std::function<void(OpenVRML&)>& body, bool metres = false) {
    // Each call writes the same file name, so a second write in a test replaces the first. Earlier
    // results stay usable because the text is returned as a string.
    const std::string path = folder_.File("shapes.wrl");
    // The writer gets the address of the fixture's map, so a test fills or clears visibility_
    // before it writes.
    OpenVRML writer(&visibility_);
    // The pointer may be null: the "no drawing" case of the colour test resets drawing_ and relies
    // on the writer taking that.
    writer.SetDatabase(drawing_.get());
    EXPECT_TRUE(writer.Open(path.c_str(), metres));
    body(writer);
    // The file must be closed before it is read back, otherwise the text compared could lack its
    // end.
    EXPECT_TRUE(writer.Close());
    return vrmltest::ReadVrmlText(path);
  }
  // Writes one entity in millimetres. The setup runs on the open writer just before the entity, so
  // its switches apply to it. The expected result 1 says that the entity was handled, not that a
  // shape was written: hidden primitives also give 1 with an empty file.
  std::string WriteOne(const Index* e, const std::function<void(OpenVRML&)>& setup = nullptr) {
    return Write([&](OpenVRML& w) {
      if (setup) setup(w);
      EXPECT_EQ(w.WriteEntity(e), 1);
    });
  }

  TempFolder folder_;
  std::unique_ptr<Database> drawing_;
  VrmlVisibilityMap visibility_;
};

PLine Line(double x0, double y0, double z0, double x1, double y1, double z1) {
  // Zeroing the record matters: it leaves the colour, attribute and marker words at 0, which makes
  // a visible line in the entity's colour without markers or a dimension text.
  PLine p{};
  Set3(p.s, x0, y0, z0);
  Set3(p.e, x1, y1, z1);
  return p;
}

SCircle Disc(double r) {
  // A filled circle about the origin in the x-y plane: x is the direction of angle 0, z the normal
  // and r[0] the radius. The zeroed head leaves it visible and without a colour of its own.
  SCircle c{};
  Set3(c.x, 1, 0, 0);
  Set3(c.z, 0, 0, 1);
  c.r[0] = r;
  return c;
}

// ---- The entity --------------------------------------------------------------

TEST_F(VrmlShapesTest, NothingIsWrittenWithoutAFileOrAnEntity) {
  EntityPtr e = NewEntity();
  Add(e.get(), kKindPline, Line(0, 0, 0, 1, 1, 1));
  OpenVRML writer(nullptr);
  // This writer was never opened, so even a valid entity gives 0. It also has no visibility map.
  EXPECT_EQ(writer.WriteEntity(e.get()), 0);
  // The empty text shows besides that Open and Close add no header or trailer, which is why the
  // template tests can compare a whole file with one node.
  EXPECT_EQ(Write([](OpenVRML& w) { EXPECT_EQ(w.WriteEntity(nullptr), 0); }), "");
}

TEST_F(VrmlShapesTest, KindsWithoutShapesAndHiddenPrimitivesWriteNothing) {
  EntityPtr e = NewEntity();
  PPoint point{};
  Add(e.get(), kKindPpoint, point);
  PSpline spline{};
  Add(e.get(), kKindPspline, spline);
  SMesh mesh{};
  Add(e.get(), kKindSmesh, mesh);
  PLine hidden = Line(0, 0, 0, 1, 0, 0);
  // With the attribute word at 1 the line is hidden, although it would otherwise be written like
  // any other line.
  hidden.atr = 1;
  Add(e.get(), kKindPline, hidden);
  // A colour record changes how other primitives are coloured and has no shape itself, so it must
  // leave no trace in the file.
  int32_t colour = 5;
  Add(e.get(), kKindColor, colour);
  EXPECT_EQ(WriteOne(e.get()), "");
}

// A primitive with a coordinate, direction or length that is NaN, infinite
// or beyond the 3D view's float range cannot be placed: it is left out (as
// the 3D view leaves it out) and the rest of the entity is written as
// without it, with no "nan" or "inf" in the file.
TEST_F(VrmlShapesTest, PrimitivesWithAValueOutOfRangeAreLeftOut) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  const PLine good = Line(0, 0, 0, 1000, 0, 0);
  // The lambdas hold references to nan and inf, which works because both are locals that outlive
  // the table. Each one adds a single bad primitive to an entity that already has a good line.
  const struct {
    const char* what;
    std::function<void(Index*)> add;
  } cases[] = {
      {"line end", [&](Index* e) { Add(e, kKindPline, Line(0, 0, 0, nan, 0, 0)); }},
      {"line start", [&](Index* e) { Add(e, kKindPline, Line(-inf, 0, 0, 0, 0, 0)); }},
      {"ball centre",
       [&](Index* e) {
         SBall ball{};
         Set3(ball.o, 0, nan, 0);
         ball.r = 10;
         Add(e, kKindSball, ball);
       }},
      {"ball radius",
       [&](Index* e) {
         SBall ball{};
         ball.r = inf;
         Add(e, kKindSball, ball);
       }},
      {"disc normal",
       [&](Index* e) {
         SCircle disc = Disc(50);
         // Just one component of the normal is bad, while the centre and the radius stay valid;
         // that is enough to leave the disc out.
         disc.z[2] = nan;
         Add(e, kKindScircle, disc);
       }},
      // Finite, but beyond what the 3D view can show: its shapes would
      // overflow.
      {"line beyond the view's range", [&](Index* e) { Add(e, kKindPline, Line(0, 0, 0, 1e300, 0, 0)); }},
      {"disc radius beyond the view's range", [&](Index* e) { Add(e, kKindScircle, Disc(1e300)); }},
  };
  EntityPtr plain = NewEntity();
  Add(plain.get(), kKindPline, good);
  // The text of the good line alone is the measure for all the cases: an entity with a bad
  // primitive added must give exactly the same text.
  const std::string expected = WriteOne(plain.get());
  // Without this check the comparison below would also pass if the writer wrote nothing for either
  // entity.
  ASSERT_NE(expected, "");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EntityPtr e = NewEntity();
    Add(e.get(), kKindPline, good);
    c.add(e.get());
    const std::string text = WriteOne(e.get());
    EXPECT_EQ(text, expected);
    EXPECT_EQ(text.find("nan"), std::string::npos);
    EXPECT_EQ(text.find("inf "), std::string::npos);
  }
}

TEST_F(VrmlShapesTest, EntityColourFromLayerOwnColourOrTemporaryColour) {
  struct Case {
    const char* name;
    bool option;           // temporary colours on
    bool temporary;        // the entity has a tempcolor
    int32_t tempCol;       // its colour
    bool own;              // the entity has a color 7
    bool drawing;          // the writer has a drawing
    const char* plain;     // colour of the primitive without a colour
    const char* coloured;  // colour of the primitive with colour 5
  };
  // How the rows resolve: a temporary colour that is switched on overrides everything, so 6 makes
  // both lines green, and its number 0 falls back to the layer's blue. Otherwise a primitive's own
  // number wins (5, red), then the entity's colour record (7, yellow), then the layer (4, blue).
  const Case cases[] = {
      {"layer", false, false, 0, false, true, kBlue, kRed},
      {"own colour", false, false, 0, true, true, kYellow, kRed},
      {"temporary off", false, true, 6, true, true, kYellow, kRed},
      {"temporary on", true, true, 6, true, true, kGreen, kGreen},
      {"temporary on, no number", true, true, 0, true, true, kBlue, kBlue},
      {"no drawing", false, false, 0, true, false, kDefault, kDefault},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EntityPtr e = NewEntity();
    Add(e.get(), kKindPline, Line(0, 0, 0, 1, 0, 0));
    PLine coloured = Line(0, 0, 0, 0, 1, 0);
    coloured.col = 5;
    Add(e.get(), kKindPline, coloured);
    SCircle disc = Disc(10);
    disc.head.col = 5;
    // The disc has two colours on purpose, number 5 in its colour field and 8 in the face colour
    // bits of its surface word, so that the result shows which one was taken.
    disc.head.sur = 8u << kSurFillColorShift;  // face colour 8
    Add(e.get(), kKindScircle, disc);
    if (c.own) {
      int32_t own = 7;
      Add(e.get(), kKindColor, own);
    }
    if (c.temporary) {
      TempColorRecord temp{1, c.tempCol};
      Add(e.get(), kKindTempcolor, temp);
    }
    // Nothing makes the drawing again within the test, so the row without a drawing has to stay
    // the last one.
    if (!c.drawing) drawing_.reset();
    const std::vector<std::string> shapes =
        Shapes(WriteOne(e.get(), [&](OpenVRML& w) { w.SetTempColor(c.option ? 1 : 0); }));
    // The shapes come in the order in which the primitives were added: plain line, coloured line,
    // disc.
    ASSERT_EQ(shapes.size(), 3u);
    EXPECT_EQ(ColourOf(shapes[0]), c.plain);
    EXPECT_EQ(ColourOf(shapes[1]), c.coloured);
    // A solid takes its face colour after its colour number, unless fixed.
    const bool fixed = c.option && c.temporary;
    // In the "layer" row, for instance, the disc comes out cyan and not red, as face colour 8 goes
    // before colour number 5. With a temporary colour in force, or without a drawing, it matches
    // the coloured line.
    EXPECT_EQ(ColourOf(shapes[2]), fixed || !c.drawing ? c.coloured : kCyan);
  }
}

TEST_F(VrmlShapesTest, LineRuleKeepsSolidsAndObeysTheVisibility) {
  EntityPtr e = NewEntity();
  Add(e.get(), kKindPline, Line(0, 0, 0, 100, 0, 0));
  PArc arc{};
  Set3(arc.x, 1, 0, 0);
  Set3(arc.y, 0, 1, 0);
  arc.r[0] = 50;
  arc.e = 90;
  Add(e.get(), kKindParc, arc);
  PCircle circle{};
  Set3(circle.x, 1, 0, 0);
  Set3(circle.y, 0, 1, 0);
  circle.r[0] = 50;
  Add(e.get(), kKindPcircle, circle);
  SPolylinePoint pts[2] = {{0, 0, 0, 0, 0, 0}, {0, 0, 0, 100, 100, 0}};
  SPolyline poly{};
  // In this form the polyline counts as a line set, so it follows the line rule; as a polygon it
  // would be a face and stay visible.
  poly.head.sur = 0x10;  // drawn as lines
  poly.cnt = 2;
  poly.p = pts;
  Add(e.get(), kKindSpolyline, poly);
  // The fifth line-like primitive: although it has a normal like the disc, the arc is written as a
  // line set and obeys the line rule. Together with line, arc, circle and polyline this gives the
  // 5 of the table.
  SArc rim{};
  Set3(rim.x, 1, 0, 0);
  Set3(rim.z, 0, 0, 1);
  rim.r[0] = 30;
  rim.e = 180;
  Add(e.get(), kKindSarc, rim);
  Add(e.get(), kKindScircle, Disc(20));

  struct Case {
    int lines;
    int visibility;  // -2: no entry
    size_t lineSets;
  };
  // An entry of 0 behaves as no entry and leaves the choice to the line switch. An entry of 1
  // shows the lines although the switch is off, and -1 hides them although it is on. The disc is
  // written in every row.
  const Case cases[] = {{1, -2, 5}, {1, 0, 5}, {0, -2, 0}, {0, 0, 0}, {0, 1, 5}, {1, -1, 0}};
  for (const Case& c : cases) {
    visibility_.clear();
    // The map was cleared just before, so -2 really means that the entity has no entry, which is a
    // different case from an entry of 0.
    if (c.visibility != -2) visibility_[e.get()] = c.visibility;
    const std::string text = WriteOne(e.get(), [&](OpenVRML& w) { w.SetOutputs(c.lines, 1, 1); });
    EXPECT_EQ(Count(text, "IndexedLineSet"), c.lineSets) << c.lines << " " << c.visibility;
    EXPECT_EQ(Count(text, "IndexedFaceSet"), 1u) << c.lines << " " << c.visibility;
  }
}

// ---- Lines and curves ---------------------------------------------------------

TEST_F(VrmlShapesTest, LineTemplate) {
  EntityPtr e = NewEntity();
  Add(e.get(), kKindPline, Line(1000, 2000, 3000, -500, 0, 250));
  // The model point (-500, 0, 250) is written as "-500.00 250.00 -0.00": z moves to the middle,
  // and y is negated, which turns 0 into a printed "-0.00". Expected texts have to keep that sign.
  EXPECT_EQ(WriteOne(e.get()),
            "Shape {\n"
            "\tgeometry IndexedLineSet {\n"
            "\t\tcoord Coordinate {\n"
            "\t\t\tpoint [ 1000.00 3000.00 -2000.00\n"
            "\t\t\t,-500.00 250.00 -0.00 ]\n"
            "\t\t}\n"
            "\t\tcolor Color{\n"
            "\t\t\tcolor [0.000000 0.000000 1.000000]\n"
            "\t\t}\n"
            "\t\tcoordIndex [0 1 -1]\n"
            "\t\tcolorIndex [0 0 -1]\n"
            "\t}\n"
            "}\n");
}

TEST_F(VrmlShapesTest, CircleIsAClosedLineSetOnItsRadius) {
  // A circle in the vertical plane x-z about (10, 20, 30).
  EntityPtr e = NewEntity();
  PCircle circle{};
  Set3(circle.o, 10, 20, 30);
  Set3(circle.x, 1, 0, 0);
  Set3(circle.y, 0, 0, 1);
  circle.r[0] = 100;
  Add(e.get(), kKindPcircle, circle);
  const std::vector<std::string> shapes = Shapes(WriteOne(e.get()));
  ASSERT_EQ(shapes.size(), 1u);
  const std::vector<Point3d> points = Points(shapes[0]);
  const size_t n = points.size();
  // Nine points are eight segments, since the first point is repeated at the end to close the
  // circle.
  ASSERT_GE(n, 9u);
  for (const Point3d& p : points) {
    // Coordinates are printed with two decimals, so each can be off by 0.005. Over three axes that
    // is at most about 0.0087, which is why distances are checked to 0.01 and single coordinates
    // to 0.005.
    EXPECT_NEAR(Distance(p, Point3d{10, 20, 30}), 100, 0.01);
    EXPECT_NEAR(p.y, 20, 0.005);
  }
  EXPECT_NEAR(Distance(points.front(), points.back()), 0, 0.01);
  // n - 1 segments, and n zeros before the end of the colour index.
  EXPECT_EQ(Count(CoordIndex(shapes[0]), " -1"), n - 1);
  // The literal already holds the first zero and the loop adds n - 1 more, so the list has one
  // zero for each point.
  std::string zeros = "\t\tcolorIndex [0";
  for (size_t i = 1; i < n; ++i) zeros += " 0";
  EXPECT_NE(shapes[0].find("\t\tcolorPerVertex  FALSE\n" + zeros + " -1]\n"), std::string::npos);
  // The index list pairs neighbours, 0 1 then 1 2, so the curve is a row of two-point lines and
  // not one long polyline.
  EXPECT_NE(shapes[0].find("\t\tcoordIndex [\n\t\t\t0 1 -1\n\t\t\t1 2 -1"), std::string::npos);
}

TEST_F(VrmlShapesTest, ArcRunsFromItsStartToItsEndAngle) {
  struct Case {
    Point3d x, y;  // the arc's two in-plane axes
  };
  // The axes are unit vectors at right angles; the last pair is turned in plan (0.6 and 0.8 give
  // length 1) and has its second axis pointing down, so that mixed-up axes or a lost sign would
  // show.
  const Case cases[] = {{{1, 0, 0}, {0, 1, 0}}, {{0, 1, 0}, {0, 0, 1}}, {{0.6, 0.8, 0}, {0, 0, -1}}};
  for (const Case& c : cases) {
    EntityPtr e = NewEntity();
    PArc arc{};
    Set3(arc.o, 100, 200, 300);
    Set3(arc.x, c.x.x, c.x.y, c.x.z);
    Set3(arc.y, c.y.x, c.y.y, c.y.z);
    arc.r[0] = 50;
    arc.s = 30;
    arc.e = 120;
    Add(e.get(), kKindParc, arc);
    const std::vector<std::string> shapes = Shapes(WriteOne(e.get()));
    ASSERT_EQ(shapes.size(), 1u);
    const std::vector<Point3d> points = Points(shapes[0]);
    ASSERT_GE(points.size(), 2u);
    // The expected point at an angle: centre plus radius times (cos of the first axis + sin of the
    // second). At 30 degrees in the first case this is (143.30, 225, 300).
    const auto at = [&](double degrees) {
      const double t = degrees * 3.141592654 / 180;
      return Point3d{100 + 50 * (std::cos(t) * c.x.x + std::sin(t) * c.y.x),
                     200 + 50 * (std::cos(t) * c.x.y + std::sin(t) * c.y.y),
                     300 + 50 * (std::cos(t) * c.x.z + std::sin(t) * c.y.z)};
    };
    EXPECT_NEAR(Distance(points.front(), at(30)), 0, 0.01);
    EXPECT_NEAR(Distance(points.back(), at(120)), 0, 0.01);
    // 75 is halfway between 30 and 120. The middle index hits it when the arc has an even number
    // of equal segments, that is an odd number of points.
    EXPECT_NEAR(Distance(points[points.size() / 2], at(75)), 0, 0.01);
  }
}

TEST_F(VrmlShapesTest, MarkersAtTheEndsOfLinesAndArcsAreBallsOfTheMeasureSize) {
  MeasureSizeRecord measure{};
  measure.dot = 2;  // paper size: 2 / 0.02 = 100 model units
  EntityPtr e = NewEntity();
  Add(e.get(), kKindMeasuresize, measure);
  PLine line = Line(0, 0, 0, 1000, 0, 0);
  line.mea = 1u << 19 | 1u << 13;  // start and end marker
  Add(e.get(), kKindPline, line);
  PArc arc{};
  Set3(arc.x, 1, 0, 0);
  Set3(arc.y, 0, 1, 0);
  arc.r[0] = 500;
  arc.e = 90;
  // An arc keeps its marker flags in other bits than a line. It starts at angle 0 with radius 500,
  // so its one ball must sit at (500, 0, 0).
  arc.mea = 1u << 24;  // start marker only
  Add(e.get(), kKindParc, arc);
  const std::string text = WriteOne(e.get());
  // Two balls from the line and one from the arc; all of them take the entity's measure size and
  // so share the radius 100.
  EXPECT_EQ(Count(text, "geometry Sphere"), 3u);
  EXPECT_EQ(Count(text, "\t\t\tradius 100\t\t}\n"), 3u);
  EXPECT_NE(text.find("\ttranslation 0.00 0.00 -0.00\n"), std::string::npos);
  EXPECT_NE(text.find("\ttranslation 1000.00 0.00 -0.00\n"), std::string::npos);
  EXPECT_NE(text.find("\ttranslation 500.00 0.00 -0.00\n"), std::string::npos);

  // Without its own record the drawing's default record applies.
  CurrentDrawingContext().MeasureSizeBlock.dot = 1;
  EntityPtr plain = NewEntity();
  Add(plain.get(), kKindPline, line);
  EXPECT_EQ(Count(WriteOne(plain.get()), "\t\t\tradius 50\t\t}\n"), 2u);
}

TEST_F(VrmlShapesTest, DimensionLineCarriesItsValueText) {
  EntityPtr e = NewEntity();
  PLine line = Line(0, 0, 0, 1000, 0, 0);
  // The line keeps its line set and gets a text node besides. The value is the line's own length:
  // from x = 0 to x = 1000 gives "1000".
  line.mea = kMeaN;
  Add(e.get(), kKindPline, line);
  const std::string text = WriteOne(e.get());
  EXPECT_EQ(Count(text, "geometry IndexedLineSet"), 1u);
  EXPECT_EQ(Count(text, "geometry Text"), 1u);
  EXPECT_NE(text.find("\"1000\""), std::string::npos);
}

TEST_F(VrmlShapesTest, EllipseLinesLieOnTheEllipse) {
  EntityPtr e = NewEntity();
  PEllipse ellipse{};
  Set3(ellipse.o, 0, 0, 0);
  // The first radius belongs to this axis and the second to the next, so the long half-axis of 200
  // lies along the model's y; swapped radii would break the ellipse equation below.
  Set3(ellipse.x, 0, 1, 0);
  Set3(ellipse.y, -1, 0, 0);
  ellipse.r[0] = 200;
  ellipse.r[1] = 100;
  Add(e.get(), kKindPellipse, ellipse);
  const std::vector<std::string> shapes = Shapes(WriteOne(e.get()));
  ASSERT_EQ(shapes.size(), 1u);
  const std::vector<Point3d> points = Points(shapes[0]);
  ASSERT_GE(points.size(), 9u);
  // The divisors are the squared radii. Rounding x by 0.005 near 100 shifts the sum by about
  // 0.0001, well inside the tolerance of 0.001.
  for (const Point3d& p : points) {
    // Radius 200 along y, 100 along x.
    EXPECT_NEAR(p.y * p.y / 40000 + p.x * p.x / 10000, 1.0, 1e-3);
    EXPECT_NEAR(p.z, 0, 1e-9);
  }
}

TEST_F(VrmlShapesTest, PolylineAsLinesClosesBackOnItsFirstPoint) {
  SPolylinePoint pts[3] = {{0, 0, 0, 0, 0, 0}, {0, 0, 0, 100, 0, 0}, {0, 0, 0, 100, 100, 0}};
  SPolyline poly{};
  poly.head.sur = 0x10;
  // With this flag set, the three stored points give four written ones, as the first is repeated
  // at the end, and so three segments: 0 1, 1 2 and 2 3.
  poly.flg = 1;
  poly.cnt = 3;
  poly.p = pts;
  EntityPtr e = NewEntity();
  Add(e.get(), kKindSpolyline, poly);
  const std::vector<std::string> shapes = Shapes(WriteOne(e.get()));
  ASSERT_EQ(shapes.size(), 1u);
  EXPECT_EQ(Points(shapes[0]).size(), 4u);
  EXPECT_EQ(CoordIndex(shapes[0]), "\n\t\t\t0 1 -1\n\t\t\t1 2 -1\n\t\t\t2 3 -1");
  EXPECT_NE(shapes[0].find("\t\tcolorIndex [0 0 0 0 -1]\n"), std::string::npos);
}

TEST_F(VrmlShapesTest, PolygonPolylinesOfThreeOrFourPoints) {
  SPolylinePoint pts[5] = {
      {0, 0, 0, 0, 0, 0}, {0, 0, 0, 100, 0, 0}, {0, 0, 0, 100, 100, 0}, {0, 0, 0, 0, 100, 0}, {0, 0, 0, 0, 50, 0}};
  struct Case {
    int count;
    uint32_t sur;
    int result;
    const char* index;  // null: nothing written
  };
  // A result of 1 with nothing written is the hidden polygon: it was handled. A result of 0 means
  // that the point count does not fit: a face takes three or four points, and the line form needs
  // more than one.
  const Case cases[] = {{3, 0, 1, " 0 1 2 -1 "}, {4, 0, 1, " 0 1 2 3 -1 "},   {5, 0, 0, nullptr},
                        {2, 0, 0, nullptr},      {4, kSurHidden, 1, nullptr}, {1, 0x10, 0, nullptr}};
  for (const Case& c : cases) {
    SPolyline poly{};
    poly.head.sur = c.sur;
    poly.cnt = c.count;
    poly.p = pts;
    const double rgb[3] = {1, 1, 1};
    const std::string text =
        Write([&](OpenVRML& w) { EXPECT_EQ(w.WriteSpolyline(kLayer, rgb, false, &poly), c.result); });
    if (c.index) {
      ASSERT_EQ(Shapes(text).size(), 1u) << c.count;
      EXPECT_EQ(CoordIndex(text), c.index);
      EXPECT_EQ(Points(text).size(), static_cast<size_t>(c.count));
    } else {
      EXPECT_EQ(text, "") << c.count;
    }
  }
}

// ---- Surfaces ------------------------------------------------------------------

TEST_F(VrmlShapesTest, SphereTemplate) {
  EntityPtr e = NewEntity();
  SBall ball{};
  Set3(ball.o, 1000, 2000, 3000);
  ball.r = 250;
  Add(e.get(), kKindSball, ball);
  // The same ball again but hidden; the expected text has just one Transform, so it must add
  // nothing.
  SBall hidden = ball;
  hidden.head.sur = kSurHidden;
  Add(e.get(), kKindSball, hidden);
  const std::string expected =
      "Transform {\n"
      "\ttranslation 1.0000 3.0000 -2.0000\n"
      "\tchildren [ Shape {\n"
      "\t\tgeometry Sphere {\n"
      "\t\t\tradius 0.25\t\t}\n"
      "\t\tappearance Appearance {\n"
      "\t\t\tmaterial Material {\n"
      "\t\t\t\tdiffuseColor 0.000000 0.000000 1.000000\n"
      "\t\t\t\tambientIntensity 0.7\n"
      "\t\t\t\temissiveColor 0.2 0.2 0.2\n"
      "\t\t\t\tshininess 1\n"
      "\t\t\t\tspecularColor 0.7 0.7 0.7\n"
      "\t\t\t\ttransparency 0\n"
      "\t\t\t}\n"
      "\t\t}\n"
      "\t} ]\n"
      "}\n";
  // Written in metres, which WriteOne has no switch for: 1000 becomes 1.0000 with four decimals
  // instead of the two used for millimetres, and the radius 250 becomes 0.25.
  EXPECT_EQ(Write([&](OpenVRML& w) { w.WriteEntity(e.get()); }, true), expected);
}

TEST_F(VrmlShapesTest, RectangleFaceTemplate) {
  EntityPtr e = NewEntity();
  SCircle rect{};
  Set3(rect.o, 0, 0, 100);
  Set3(rect.x, 1, 0, 0);
  Set3(rect.z, 0, 0, 1);
  rect.r[0] = 200;
  rect.r[1] = 100;
  Add(e.get(), kKindSrectangle, rect);
  // The sides of 200 and 100 are full lengths, so the corners lie at x = +-100 and y = +-50, all
  // at z = 100. In the model they run (100, -50), (100, 50), (-100, 50), (-100, -50),
  // counter-clockwise seen from the normal's side. The layer's transparency must reach the
  // material's last line.
  EXPECT_EQ(WriteOne(e.get(), [](OpenVRML& w) { w.SetLayerTransparency(kLayer, 0.25); }),
            "Shape {\n"
            "\tgeometry IndexedFaceSet {\n"
            "\t\tcoord Coordinate {\n"
            "\t\t\tpoint [ 100.00 100.00 50.00\n"
            "\t\t\t,100.00 100.00 -50.00\n"
            "\t\t\t,-100.00 100.00 -50.00\n"
            "\t\t\t,-100.00 100.00 50.00]\n"
            "\t\t}\n"
            "\t\tcoordIndex [ 0 1 2 3 -1 ]\n"
            "\t\tsolid\tFALSE\n"
            "\t\tcreaseAngle\t25\n"
            "\t}\n"
            "\tappearance Appearance {\n"
            "\t\tmaterial Material {\n"
            "\t\t\tdiffuseColor 0.000000 0.000000 1.000000\n"
            "\t\t\tambientIntensity 0.7\n"
            "\t\t\temissiveColor 0.2 0.2 0.2\n"
            "\t\t\tshininess 1\n"
            "\t\t\tspecularColor 0.7 0.7 0.7\n"
            "\t\t\ttransparency 0.25\n"
            "\t\t}\n"
            "\t}\n"
            "}\n");
}

TEST_F(VrmlShapesTest, FanFacesShareTheCentreLast) {
  struct Case {
    double start, end;
  };
  const Case cases[] = {{0, 360}, {0, 90}, {45, 270}};
  for (const Case& c : cases) {
    EntityPtr e = NewEntity();
    SFan fan{};
    Set3(fan.o, 10, 20, 30);
    Set3(fan.x, 0, 1, 0);
    Set3(fan.z, 1, 0, 0);
    fan.r[0] = 80;
    fan.s = c.start;
    fan.e = c.end;
    Add(e.get(), kKindSfan, fan);
    const std::vector<std::string> shapes = Shapes(WriteOne(e.get()));
    ASSERT_EQ(shapes.size(), 1u);
    const std::vector<Point3d> points = Points(shapes[0]);
    ASSERT_GE(points.size(), 3u);
    // The centre is the last point, so n is both the number of rim points and the index of the
    // centre.
    const int n = static_cast<int>(points.size()) - 1;
    EXPECT_NEAR(Distance(points.back(), Point3d{10, 20, 30}), 0, 0.005);
    for (int i = 0; i < n; ++i) {
      EXPECT_NEAR(Distance(points[i], Point3d{10, 20, 30}), 80, 0.01);
      EXPECT_NEAR(points[i].x, 10, 0.005);
    }
    if (c.end - c.start < 360) {
      // Angle 0 along x (0, 1, 0), 90 degrees along z x x = (0, 0, 1).
      const double t = c.end * 3.141592654 / 180;
      EXPECT_NEAR(Distance(points[n - 1], Point3d{10, 20 + 80 * std::cos(t), 30 + 80 * std::sin(t)}), 0, 0.01);
    }
    // The first triangle is written apart because the later ones begin with a line break and a
    // comma. For n = 4 the list is 4 0 1, 4 1 2, 4 2 3: n - 1 triangles, each starting at the
    // centre.
    std::string index = " " + std::to_string(n) + " 0 1 -1";
    for (int i = 1; i <= n - 2; ++i) {
      index += "\n\t\t," + std::to_string(n) + " " + std::to_string(i) + " " + std::to_string(i + 1) + " -1";
    }
    EXPECT_EQ(CoordIndex(shapes[0]), index + " ");
    EXPECT_NE(shapes[0].find("\t\t}\n\tcoordIndex [ "), std::string::npos);
  }
}

TEST_F(VrmlShapesTest, FanWithoutArcPointsNamesNoMissingPoint) {
  const double rgb[3] = {1, 1, 1};
  const std::string text = Write([&](OpenVRML& w) {
    // A radius of 0 gives no rim points, yet the call still succeeds and writes the centre.
    EXPECT_EQ(w.WriteFan(kLayer, rgb, Point3d{1, 2, 3}, Point3d{0, 0, 1}, Point3d{1, 0, 0}, 0.0, 0, 360), 1);
  });
  EXPECT_EQ(Points(text).size(), 1u);
  // The two blanks are the ones after the opening and before the closing bracket. With one point
  // in the list, any triangle here would name a point that is not there.
  EXPECT_EQ(CoordIndex(text), "  ");
}

TEST_F(VrmlShapesTest, PolygonFanAboutItsCentre) {
  EntityPtr e = NewEntity();
  SPolygon hexagon{};
  Set3(hexagon.o, 0, 0, 500);
  Set3(hexagon.x, 1, 0, 0);
  Set3(hexagon.z, 0, 0, 1);
  hexagon.r = 100;
  hexagon.n = 6;
  Add(e.get(), kKindSpolygon, hexagon);
  SPolygon line = hexagon;
  // Two corners enclose no area, so this polygon is skipped and the entity still gives a single
  // shape.
  line.n = 2;  // no face
  Add(e.get(), kKindSpolygon, line);
  const std::vector<std::string> shapes = Shapes(WriteOne(e.get()));
  ASSERT_EQ(shapes.size(), 1u);
  const std::vector<Point3d> points = Points(shapes[0]);
  // Here the centre is point 0 and the six corners follow, the other way round from a fan, whose
  // centre comes last.
  ASSERT_EQ(points.size(), 7u);
  EXPECT_NEAR(Distance(points[0], Point3d{0, 0, 500}), 0, 0.005);
  EXPECT_NEAR(Distance(points[1], Point3d{100, 0, 500}), 0, 0.005);
  for (int i = 1; i <= 6; ++i) {
    EXPECT_NEAR(Distance(points[i], points[0]), 100, 0.01);
    // i % 6 + 1 is the next corner and takes 6 back to 1. In a regular hexagon the side is as long
    // as the radius, so both distances are 100.
    EXPECT_NEAR(Distance(points[i], points[i % 6 + 1]), 100, 0.01);
  }
  // Each triangle names the previous corner, the centre and the next corner. The list opens with
  // the one that closes the ring, from corner 6 to corner 1.
  EXPECT_EQ(CoordIndex(shapes[0]),
            " 6 0 1 -1\n\t\t,1 0 2 -1\n\t\t,2 0 3 -1\n\t\t,3 0 4 -1\n\t\t,4 0 5 -1\n\t\t,5 0 6 -1 ");
}

TEST_F(VrmlShapesTest, EveryTriangleIsItsOwnShape) {
  std::vector<Point3d> triangles;
  for (int i = 0; i < 100; ++i) {
    const double x = i;
    triangles.insert(triangles.end(), {Point3d{x, 0, 0}, Point3d{x + 1, 0, 0}, Point3d{x, 1, 0}});
  }
  triangles.push_back(Point3d{5, 5, 5});  // a rest that is no triangle
  const double rgb[3] = {1, 0, 0};
  const std::string text =
      Write([&](OpenVRML& w) { EXPECT_EQ(w.WriteTriangleShapes(kLayer, rgb, triangles.data(), triangles.size()), 1); });
  const std::vector<std::string> shapes = Shapes(text);
  ASSERT_EQ(shapes.size(), 100u);
  EXPECT_EQ(Count(text, "appearance Appearance"), 100u);
  EXPECT_EQ(CoordIndex(shapes[99]), " 0 1 2 -1 ");
  EXPECT_EQ(Points(shapes[99]).size(), 3u);
  // Triangle 99 starts at x = 99 and its second corner lies at 99 + 1 = 100, which shows that the
  // last shape holds the last whole triangle.
  EXPECT_NEAR(Points(shapes[99])[1].x, 100, 1e-9);

  // A placed part whose shape cannot be had writes nothing.
  EntityPtr e = NewEntity();
  Brep brep{};
  Add(e.get(), kKindBrep, brep);
  EXPECT_EQ(WriteOne(e.get()), "");
}

// ---- Meshes and bands ------------------------------------------------------------

TEST_F(VrmlShapesTest, RingMeshOfLongRingsIsCutIntoShapesOfTwoRings) {
  constexpr int kRings = 4;
  constexpr int kSize = 181;
  int sizes[kRings];
  for (int r = 0; r < kRings; ++r) {
    sizes[r] = kSize;
    // The mesh is the shared kernel work mesh, addressed by position in the ring and then by ring.
    // x holds the position and y the ring number, so a written point tells where it came from.
    for (int i = 0; i < kSize; ++i) *MeshPoint(KernelWorkMesh, i, r) = Point3d{double(i), double(r), 0};
  }
  const double rgb[3] = {1, 1, 1};
  const std::string text =
      Write([&](OpenVRML& w) { EXPECT_EQ(w.WriteRingMesh(kLayer, rgb, KernelWorkMesh, kRings, sizes), 1); });
  const std::vector<std::string> shapes = Shapes(text);
  // Four rings have three gaps and each gap becomes a shape of its own. The inner rings are
  // therefore written twice, once for the gap on either side.
  ASSERT_EQ(shapes.size(), 3u);
  for (size_t s = 0; s < shapes.size(); ++s) {
    const std::vector<Point3d> points = Points(shapes[s]);
    ASSERT_EQ(points.size(), 2u * kSize);
    // Shape s holds rings s and s + 1.
    EXPECT_EQ(points.front().y, double(s));
    EXPECT_EQ(points.back().y, double(s + 1));
    // 181 points along a ring leave 180 steps, and each step is one quad.
    EXPECT_EQ(Count(CoordIndex(shapes[s]), " -1"), size_t(kSize - 1));
  }
  // Only the very first point goes without a comma.
  EXPECT_NE(shapes[0].find("point [ 0.00"), std::string::npos);
  EXPECT_NE(shapes[1].find("point [ \n\t\t\t,0.00"), std::string::npos);
  // A quad joins i, i + 1 on the first ring with i + 1 + 181, i + 181 on the second: for i = 0
  // that is 0 1 182 181. Searching backwards from position 0 asks whether the list starts with
  // this text.
  EXPECT_EQ(CoordIndex(shapes[0]).rfind(" 0 1 182 181 -1\n\t\t\t,1 2 183 182 -1\n", 0), 0u);
}

TEST_F(VrmlShapesTest, RingMeshJoinsRingsOfDifferentSizes) {
  struct Case {
    std::vector<int> sizes;
    const char* index;
  };
  // Points are numbered ring after ring, so for {3, 2} the rings are 0 1 2 and 3 4. The first step
  // gives the quad 0 1 4 3; then the shorter ring is used up and its last point takes the triangle
  // 1 2 4. Short rings share one index list, as {2, 2, 3} shows.
  const Case cases[] = {
      {{3, 3}, " 0 1 4 3 -1\n\t\t\t,1 2 5 4 -1 "}, {{3, 2}, " 0 1 4 3 -1\n\t\t\t,1 2 4 -1 "},
      {{2, 3}, " 0 1 3 2 -1\n\t\t\t,1 4 3 -1 "},   {{2, 2, 3}, " 0 1 3 2 -1\n\t\t\t,2 3 5 4 -1\n\t\t\t,3 6 5 -1 "},
      {{3, 1}, " 0 1 3 -1\n\t\t\t,1 2 3 -1 "},
  };
  const double rgb[3] = {1, 1, 1};
  for (const Case& c : cases) {
    const std::string text = Write([&](OpenVRML& w) {
      // The points are whatever the work mesh holds at the time; the index list depends on the
      // ring sizes, and that is what is compared.
      w.WriteRingMesh(kLayer, rgb, KernelWorkMesh, static_cast<int>(c.sizes.size()), c.sizes.data());
    });
    EXPECT_EQ(CoordIndex(text), c.index);
  }
}

TEST_F(VrmlShapesTest, BandFacesStepAlongBothPaths) {
  struct Case {
    int nA, nB;
    std::vector<std::vector<int>> faces;
  };
  // Path A has the points 0 to nA - 1 and path B follows on. For 5 and 3 points, A makes four
  // steps and B two, so quads where both step alternate with triangles where A steps alone: 0 5 6
  // 1, then 1 6 2. With 2 and 4 points B takes the extra steps.
  const Case cases[] = {
      {5, 3, {{0, 5, 6, 1}, {1, 6, 2}, {2, 6, 7, 3}, {3, 7, 4}}},
      {3, 3, {{0, 3, 4, 1}, {1, 4, 5, 2}}},
      {2, 4, {{0, 2, 3}, {0, 3, 4, 1}, {1, 4, 5}}},
      {2, 2, {{0, 2, 3, 1}}},
      {1, 1, {}},
  };
  for (const Case& c : cases) {
    std::vector<std::vector<int>> got;
    int i = 0, j = 0;
    while (i < c.nA - 1 || j < c.nB - 1) {
      int face[4];
      bool triangle = false;
      // The call itself moves i and j forward, and the loop relies on that to end. A result other
      // than 0 stops it, and the face list then fails the comparison.
      if (OpenVRML::NextBandFace(&i, &j, c.nA, c.nB, face, &triangle) != 0) break;
      // A triangle fills the first three entries of the face; the fourth is not read.
      got.emplace_back(face, face + (triangle ? 3 : 4));
    }
    EXPECT_EQ(got, c.faces) << c.nA << " " << c.nB;
  }
  int i = 0, j = 0, face[4];
  bool triangle;
  // A path without points has nothing to step along and is refused, on either side.
  EXPECT_EQ(OpenVRML::NextBandFace(&i, &j, 0, 3, face, &triangle), -1);
  EXPECT_EQ(OpenVRML::NextBandFace(&i, &j, 3, 0, face, &triangle), -1);
}

TEST_F(VrmlShapesTest, StraightBandIsOneQuad) {
  const double rgb[3] = {1, 1, 1};
  // Two straight paths of length 1000 along x, 100 apart in y. Each gives just its two ends, so
  // the band has four points.
  const VrmlBandPath a{{0, 0, 0}, {1, 0, 0}, {0, 0, 0}, {1000, 0, 0}, {1, 0, 0}, {1000, 0, 0}, 1, 0};
  const VrmlBandPath b{{0, 100, 0}, {1, 0, 0}, {0, 0, 0}, {1000, 100, 0}, {1, 0, 0}, {1000, 0, 0}, 1, 0};
  const std::string text = Write([&](OpenVRML& w) { EXPECT_EQ(w.WriteBand(kLayer, rgb, a, b), 1); });
  ASSERT_EQ(Shapes(text).size(), 1u);
  // Points 0 and 1 are path a, 2 and 3 path b; the quad goes across to b, along it and back over
  // a's end.
  EXPECT_EQ(CoordIndex(text), " 0 2 3 1 -1 ");
  const std::vector<Point3d> points = Points(text);
  ASSERT_EQ(points.size(), 4u);
  EXPECT_NEAR(Distance(points[1], Point3d{1000, 0, 0}), 0, 1e-9);
  EXPECT_NEAR(Distance(points[3], Point3d{1000, 100, 0}), 0, 1e-9);
}

// ---- Solids of two end sections ---------------------------------------------------

SLine2 Wall(double dir) {
  SLine2 wall{};
  for (int k = 0; k < 2; ++k) {
    Set3(wall.s[k].o, 1000.0 * k, 0, 0);
    Set3(wall.s[k].x, 0, 1, 0);
    Set3(wall.s[k].z, dir, 0, 0);
    wall.s[k].w = 200;
    wall.l[k] = 1;
  }
  return wall;
}

TEST_F(VrmlShapesTest, SectionLinesJoinedByABand) {
  for (double dir : {1.0, -1.0}) {
    EntityPtr e = NewEntity();
    Add(e.get(), kKindSline2, Wall(dir));
    const std::vector<std::string> shapes = Shapes(WriteOne(e.get()));
    ASSERT_EQ(shapes.size(), 1u);
    const std::vector<Point3d> points = Points(shapes[0]);
    ASSERT_EQ(points.size(), 4u);
    // The band runs along the sections' direction.
    const double from = dir > 0 ? 0 : 1000;
    EXPECT_NEAR(points[0].x, from, 1e-9);
    EXPECT_NEAR(points[1].x, 1000 - from, 1e-9);
    // Which side comes first is left open, hence the absolute value; the next check then demands
    // that the other path lies on the opposite side.
    EXPECT_NEAR(std::fabs(points[0].y), 100, 1e-9);
    EXPECT_NEAR(points[2].y, -points[0].y, 1e-9);
    EXPECT_EQ(CoordIndex(shapes[0]), " 0 2 3 1 -1 ");
  }
}

// A round bar of radius 50 standing on the origin, 1000 high, with nothing hidden. The caps'
// surface words live in the two sections, apart from that of the body.
SCircle2 Cylinder() {
  SCircle2 c{};
  for (int k = 0; k < 2; ++k) {
    Set3(c.s[k].o, 0, 0, 1000.0 * k);
    Set3(c.s[k].x, 1, 0, 0);
    Set3(c.s[k].z, 0, 0, 1);
    c.s[k].r[0] = 50;
  }
  c.l = 1;
  return c;
}

TEST_F(VrmlShapesTest, CylinderBodyOnItsRadiusWithCaps) {
  struct Case {
    uint32_t body, cap0, cap1;
    size_t shapes;
  };
  // The body and the two caps are hidden independently, so the shape count is 3 less the number of
  // hidden parts.
  const Case cases[] = {{0, 0, 0, 3}, {0, kSurHidden, 0, 2}, {kSurHidden, 0, 0, 2}, {0, kSurHidden, kSurHidden, 1}};
  for (const Case& c : cases) {
    SCircle2 cylinder = Cylinder();
    cylinder.head.sur = c.body;
    // The shift binds before the |, so the first section gets face colour 6 next to its hidden
    // bit. The body must stay blue, as this word belongs to the cap.
    cylinder.s[0].head.sur = c.cap0 | 6u << kSurFillColorShift;
    cylinder.s[1].head.sur = c.cap1;
    EntityPtr e = NewEntity();
    Add(e.get(), kKindScircle2, cylinder);
    const std::vector<std::string> shapes = Shapes(WriteOne(e.get()));
    ASSERT_EQ(shapes.size(), c.shapes);
    if (c.body == 0) {
      const std::vector<Point3d> points = Points(shapes[0]);
      ASSERT_GE(points.size(), 16u);
      for (const Point3d& p : points) {
        EXPECT_NEAR(std::hypot(p.x, p.y), 50, 0.01);
        // Points lie at the two ends and nowhere between: the mantle of a straight bar needs no
        // rings along its length.
        EXPECT_TRUE(std::fabs(p.z) < 0.005 || std::fabs(p.z - 1000) < 0.005) << p.z;
      }
      EXPECT_EQ(ColourOf(shapes[0]), kBlue);
    }
    if (c.cap0 == 0) {
      // The first cap takes its section's face colour.
      EXPECT_EQ(ColourOf(shapes[c.body == 0 ? 1 : 0]), kGreen);
    }
  }
}

TEST_F(VrmlShapesTest, ArcAndFanSectionBodies) {
  SArc2 arc{};
  SFan2 fan{};
  for (int k = 0; k < 2; ++k) {
    Set3(arc.s[k].o, 0, 0, 1000.0 * k);
    Set3(arc.s[k].x, 1, 0, 0);
    Set3(arc.s[k].z, 0, 0, 1);
    arc.s[k].r[0] = 50;
    arc.s[k].e = 180;
    Set3(fan.s[k].o, 0, 0, 1000.0 * k);
    Set3(fan.s[k].x, 1, 0, 0);
    Set3(fan.s[k].z, 0, 0, 1);
    fan.s[k].r[0] = 50;
    fan.s[k].e = 90;
  }
  arc.l = fan.l = 1;
  // The first word stays 0, so cap 1 shows the layer's blue. The red set here must come out on cap
  // 2, and the green of the third word on neither cap.
  fan.sur[1] = 5u << kSurFillColorShift;
  fan.sur[2] = 6u << kSurFillColorShift;
  EntityPtr e = NewEntity();
  Add(e.get(), kKindSarc2, arc);
  Add(e.get(), kKindSfan2, fan);
  const std::vector<std::string> shapes = Shapes(WriteOne(e.get()));
  // The arc is an open shell and gets no caps, while the fan's sections are areas and close its
  // two ends.
  ASSERT_EQ(shapes.size(), 4u);  // arc body, fan body, two fan caps
  for (const Point3d& p : Points(shapes[0])) {
    EXPECT_NEAR(std::hypot(p.x, p.y), 50, 0.01);
    EXPECT_GE(p.y, -0.005);  // the half on the side of +y
  }
  EXPECT_EQ(ColourOf(shapes[2]), kBlue);  // cap 1: the solid's first word
  EXPECT_EQ(ColourOf(shapes[3]), kRed);   // cap 2: the second word
}

TEST_F(VrmlShapesTest, BoxBodyWritesItsVisibleSidesAndBothEnds) {
  SRectangle2 box{};
  for (int k = 0; k < 2; ++k) {
    Set3(box.s[k].o, 0, 1000.0 * k, 0);
    Set3(box.s[k].x, 1, 0, 0);
    Set3(box.s[k].z, 0, 1, 0);
    box.s[k].r[0] = 200;
    box.s[k].r[1] = 100;
  }
  for (int i = 0; i < 4; ++i) box.l[i] = 1;
  // One of the four sides is hidden, so three sides and two ends make the five shapes.
  box.sur[1] = kSurHidden;
  box.sur[2] = 7u << kSurFillColorShift;
  EntityPtr e = NewEntity();
  Add(e.get(), kKindSrectangle2, box);
  const std::vector<std::string> shapes = Shapes(WriteOne(e.get()));
  ASSERT_EQ(shapes.size(), 5u);  // sides 0, 2, 3 and two ends
  // Side 1 is left out, so side 2 moves up to become shape 1 and brings its yellow with it.
  EXPECT_EQ(ColourOf(shapes[1]), kYellow);
  for (size_t s = 0; s < 3; ++s) {
    const std::vector<Point3d> points = Points(shapes[s]);
    ASSERT_EQ(points.size(), 4u);
    for (const Point3d& p : points) {
      // The sections are 200 by 100 about the y axis, so the corners of each side lie at x = +-100
      // and z = +-50.
      EXPECT_NEAR(std::fabs(p.x), 100, 1e-9);
      EXPECT_NEAR(std::fabs(p.z), 50, 1e-9);
    }
  }

  // The eight-direction form leaves and enters along its corner directions.
  SRectangle8 box8{};
  box8.base = box;
  for (int k = 0; k < 2; ++k) {
    // All eight corner directions run straight along the body, so this form must give the same
    // five shapes as the plain box.
    for (int i = 0; i < 4; ++i) Set3(box8.v[k][i], 0, 1, 0);
  }
  EntityPtr e8 = NewEntity();
  Add(e8.get(), kKindSrectangle8, box8);
  EXPECT_EQ(Shapes(WriteOne(e8.get())).size(), 5u);
}

TEST_F(VrmlShapesTest, PolygonBodyJoinsTheCommonVertices) {
  SPolygon2 prism{};
  for (int k = 0; k < 2; ++k) {
    Set3(prism.s[k].o, 0, 0, 1000.0 * k);
    Set3(prism.s[k].x, 1, 0, 0);
    Set3(prism.s[k].z, 0, 0, 1);
    prism.s[k].r = 100;
  }
  prism.s[0].n = 6;
  // The sides join as many vertices as both ends have, here 6. The large end is written with 182
  // of its 400 vertices.
  prism.s[1].n = 400;  // more than both the other end and a buffer hold
  prism.l = 1;
  EntityPtr e = NewEntity();
  Add(e.get(), kKindSpolygon2, prism);
  const std::vector<std::string> shapes = Shapes(WriteOne(e.get()));
  // The six side faces come first, then the small end as shape 6 and the large one as shape 7.
  ASSERT_EQ(shapes.size(), 6u + 2u);
  for (size_t s = 0; s < 6; ++s) {
    for (const Point3d& p : Points(shapes[s])) EXPECT_NEAR(std::hypot(p.x, p.y), 100, 0.01);
  }
  EXPECT_EQ(Points(shapes[7]).size(), 183u);  // the big end: centre and 182 vertices
}

TEST_F(VrmlShapesTest, RectangleToCircleTransition) {
  SRectCircle t{};
  Set3(t.r.o, 0, 0, 0);
  Set3(t.r.x, 1, 0, 0);
  Set3(t.r.z, 0, 0, 1);
  t.r.r[0] = 300;
  t.r.r[1] = 200;
  Set3(t.c.o, 0, 0, 500);
  Set3(t.c.x, 1, 0, 0);
  Set3(t.c.z, 0, 0, 1);
  t.c.r[0] = 100;
  EntityPtr e = NewEntity();
  Add(e.get(), kKindSrectcircle, t);
  const std::vector<std::string> shapes = Shapes(WriteOne(e.get()));
  ASSERT_EQ(shapes.size(), 3u);  // body, circle cap, rectangle
  const std::vector<Point3d> points = Points(shapes[0]);
  // Points 0 to 7 alternate between the rectangle's corners and the circle's quarter points; the
  // points of the four arcs follow from index 8 on.
  ASSERT_GT(points.size(), 12u);
  // Half of 300 and of 200 puts the corners at x = +-150 and y = +-100. The quarter points lie on
  // the circle's axes, at radius 100 and z = 500.
  EXPECT_NEAR(Distance(points[0], Point3d{150, -100, 0}), 0, 1e-9);  // C0
  EXPECT_NEAR(Distance(points[1], Point3d{100, 0, 500}), 0, 1e-9);   // Q0
  EXPECT_NEAR(Distance(points[3], Point3d{0, 100, 500}), 0, 1e-9);   // Q1
  for (size_t i = 8; i < points.size(); ++i) {
    EXPECT_NEAR(Distance(points[i], Point3d{0, 0, 500}), 100, 0.01);
  }
  const std::string index = CoordIndex(shapes[0]);
  // The first four triangles stand on the rectangle's sides, two neighbouring corners (even
  // numbers) with the quarter point between them (odd). The last one, 0 7 6, closes the ring.
  EXPECT_EQ(index.rfind(" 2 1 0 -1\n\t\t\t,4 3 2 -1\n\t\t\t,6 5 4 -1\n\t\t\t,0 7 6 -1\n", 0), 0u);
  // Each quarter arc of n points fans n - 1 triangles to its corner.
  const size_t arcPoints = points.size() - 8;
  // Four side triangles, and four arcs that each have one triangle less than points: 4 + arcPoints
  // - 4.
  EXPECT_EQ(Count(index, " -1"), 4 + arcPoints - 4);
  // The first arc step, points 8 and 9, is joined to the corner with index 2, the one between the
  // first two quarter points.
  EXPECT_NE(index.find("\n\t\t\t,8 2 9 -1"), std::string::npos);
}

TEST_F(VrmlShapesTest, LargeSegmentSettingsStayWithinTheBuffers) {
  EntityPtr e = NewEntity();
  PCircle circle{};
  Set3(circle.x, 1, 0, 0);
  Set3(circle.y, 0, 1, 0);
  circle.r[0] = 100000;
  Add(e.get(), kKindPcircle, circle);
  Add(e.get(), kKindScircle, Disc(100000));
  const std::vector<std::string> shapes = Shapes(WriteOne(e.get(), [](OpenVRML& w) {
    // A tiny pitch on a radius of 100000 together with bounds of 1000 and 5000 asks for far more
    // segments than are written.
    w.SetDivisionPitch(1);
    w.SetSegmentBounds(1000, 5000);
  }));
  ASSERT_EQ(shapes.size(), 2u);
  // The curve stops at 180 segments, which is 181 points with the closing one. The disc has one
  // point more.
  EXPECT_EQ(Points(shapes[0]).size(), 181u);
  EXPECT_EQ(Points(shapes[1]).size(), 182u);
}

}  // namespace
