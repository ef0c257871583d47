// 2D figures kept as drawing entities: the subrecords written (checked
// byte by byte at their file offsets), the style words, the end marks and
// text frames of a figure, the layer look-ups and the drawing box.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "convert/layer_reset.h"
#include "convert/open_vamo2d.h"
#include "convert/primitive_converter.h"
#include "document/database.h"
#include "entitygeom/text_geometry.h"
#include "handover/figure_props.h"
#include "handover/pen_tables.h"
#include "platform/color_palette.h"
#include "platform/text.h"
#include "store/dictionary.h"
#include "store/entity_classes.h"
#include "store/primitives.h"
#include "store/store.h"
#include "tests/convert/convert_test_support.h"

namespace {

// Layer the tests convert to unless they name another; it lies between 1 and 1536, so the
// converter stores it unchanged.
constexpr int kLayer = 7;

// The bytes of the n-th subrecord of a kind (empty when there is none).
std::vector<uint8_t> Bytes(Index* e, int kind, int n = 1) {
  // n counts from 1. A null entity is treated like an absent subrecord, so a caller sees an empty
  // vector and its size check fails instead of the test crashing.
  SubrecordNode* node = e ? FindNthSubrecord(e->firstSubrecord, kind, n) : nullptr;
  if (node == nullptr) return {};
  const auto* data = static_cast<const uint8_t*>(node->data);
  // The copy is shallow: the bytes outlive the entity, but a pointer held among them (the point
  // list of a polyline) still leads into the entity's memory.
  return std::vector<uint8_t>(data, data + node->length);
}

// Reads a T out of the raw bytes. memcpy is used because the vector gives no promise that the
// offset suits T's alignment.
template <typename T>
T At(const std::vector<uint8_t>& bytes, size_t offset) {
  T value{};
  // EXPECT_LE records the failure but does not stop the function, so the range is tested again
  // before the copy; a read past the end then yields a zero value.
  EXPECT_LE(offset + sizeof(T), bytes.size());
  if (offset + sizeof(T) <= bytes.size()) std::memcpy(&value, bytes.data() + offset, sizeof(T));
  return value;
}

// A point is three doubles in a row, 24 bytes in all, so a point at offset 24 is followed directly
// by the next one at 48.
void FigurePrimitivesExpectPoint(const std::vector<uint8_t>& bytes, size_t offset, double x, double y, double z) {
  EXPECT_NEAR(At<double>(bytes, offset), x, 1e-9) << "x at " << offset;
  EXPECT_NEAR(At<double>(bytes, offset + 8), y, 1e-9) << "y at " << offset;
  EXPECT_NEAR(At<double>(bytes, offset + 16), z, 1e-9) << "z at " << offset;
}

int FigurePrimitivesChainLength(const Index* chain) {
  int n = 0;
  for (; chain != nullptr; chain = chain->next) ++n;
  return n;
}

// Gives -1 when the subrecord is absent, and the tests use -1 as the expected value for "not
// written". A stored -1 could not be told apart from that.
int32_t IntSubrecord(Index* e, int kind) {
  int32_t value = -1;
  return GetSubrecord(e, kind, 1, &value) == 0 ? value : -1;
}

// Owns a chain made by the converter.
struct ChainOwner {
  Index* head = nullptr;
  explicit ChainOwner(Index* h) : head(h) {}
  // Also runs with a null head, when a conversion made nothing, so FreeEntityChain is called with
  // null too.
  ~ChainOwner() { FreeEntityChain(head); }
  // A copied owner would free the same chain a second time.
  ChainOwner(const ChainOwner&) = delete;
  ChainOwner& operator=(const ChainOwner&) = delete;
};

// Gives every primitive the same style, which the expected numbers rely on: red is colour 1, line
// font 4 gives pattern 5 and 0.25 mm gives pen 5. The primitive's layer 3 differs from kLayer, so
// a check for kLayer shows that the argument of the conversion decides.
template <typename P>
std::unique_ptr<P> Styled(std::unique_ptr<P> p) {
  p->color = MakeRenderColor(255, 0, 0);
  p->layer = 3;
  p->lineFont = 4;
  p->penWidth = 0.25;
  return p;
}

std::unique_ptr<OTPrimLineProperty> Line(FPoint a, FPoint b) {
  auto p = Styled(std::make_unique<OTPrimLineProperty>());
  p->start = a;
  p->end = b;
  return p;
}

// An arc property holds its two end points, not angles, so whole turns are lost here: -90 and 270
// degrees give the same start point. The converter has to work the angles out again from the
// centre.
std::unique_ptr<OTPrimArcProperty> Arc(FPoint centre, double r, double fromDeg, double toDeg) {
  auto p = Styled(std::make_unique<OTPrimArcProperty>());
  // Pi is rounded to nine decimals, so end points are off by a tiny amount; the angle checks
  // therefore allow 1e-6 degrees.
  const double k = 3.141592654 / 180.0;
  p->center = centre;
  p->radius = r;
  p->start = centre + FPoint(r * std::cos(fromDeg * k), r * std::sin(fromDeg * k));
  p->end = centre + FPoint(r * std::cos(toDeg * k), r * std::sin(toDeg * k));
  return p;
}

// The two indicators choose what the converter makes: fill -1 with pattern 0 is an outline, fill 0
// with pattern -1 a coloured region, and 0 with 0 gives nothing.
std::unique_ptr<OTPrimPolylineProperty> Polyline(const FPointArray& points, int fill, int pattern) {
  auto p = Styled(std::make_unique<OTPrimPolylineProperty>());
  p->points = points;
  p->fillIndicator = fill;
  p->patternIndicator = pattern;
  return p;
}

// A horizontal (or vertical) text in the box from (x0, y0), width w and
// height h.
std::unique_ptr<OTPrimTextProperty> Text(const std::string& text, double w, double h, int vertical = 0) {
  auto p = Styled(std::make_unique<OTPrimTextProperty>());
  p->text = text;
  // The corners run counter-clockwise from the lower left and are called P1 to P4 in the checks
  // below. For w = 40 and h = 6 they are (10, 20), (50, 20), (50, 26) and (10, 26).
  p->corners[0] = FPoint(10, 20, 0);
  p->corners[1] = FPoint(10 + w, 20, 0);
  p->corners[2] = FPoint(10 + w, 20 + h, 0);
  p->corners[3] = FPoint(10, 20 + h, 0);
  // These sizes matter only as proportions, since the converter scales them until the text fills
  // the box: spacing to width stays 0.25 and line spacing to height stays 1/3.
  p->width = 2.0;
  p->height = 3.0;
  p->spacing = 0.5;
  p->lineSpacing = 1.0;
  p->slant = 0.0;
  p->vertical = vertical;
  return p;
}

class FigurePrimitivesTest : public converttest::ConverterFixture {
 protected:
  void SetUp() override {
    ConverterFixture::SetUp();
    // The pen tables are shared beyond a single test, so they are reset both before and after each
    // one; the pen numbers expected below hold only for the default table.
    ResetPenTables();
    OTLineFont font;
    font.number = 4;
    font.pattern = 5;
    // Number 4 is the line font set by Styled. Its pattern 5 becomes the low byte of the style
    // word, so without this entry the style checks would have no pattern to find.
    converter_.Context().m_zumen.lineFonts.push_back(font);
  }
  void TearDown() override {
    ConverterFixture::TearDown();
    ResetPenTables();
  }

  // The caller owns the returned chain and hands it to a ChainOwner unless null is expected. A
  // suppress value of 1 drops outline polylines but keeps coloured regions.
  Index* Convert(OTPrimitiveProperty* p, int layer = kLayer, int suppress = 0) {
    return converter_.Primitives().ConvertPrimitive(p, layer, suppress);
  }
};

// ---- Entities and their style words.

TEST_F(FigurePrimitivesTest, AnEntityCarriesModeClassLayerAndStyle) {
  auto line = Line(FPoint(0, 0, 1), FPoint(5, 0, 1));
  ChainOwner made(Convert(line.get()));
  ASSERT_NE(made.head, nullptr);
  Index* e = made.head;
  EXPECT_EQ(e->next, nullptr);
  int32_t mode = 0, modeno = 0, classNo = 0, layer = 0;
  GetEntityMode(e, &mode, &modeno);
  GetEntityClass(e, &classNo);
  GetEntityLayer(e, &layer);
  EXPECT_EQ(mode, 1);
  EXPECT_EQ(modeno, 1);
  EXPECT_EQ(classNo, kClassLine);
  // The layer is in the low 16 bits of the value, so the upper bits are masked off before
  // comparing.
  EXPECT_EQ(layer & 0xFFFF, kLayer);
  EXPECT_EQ(GetEntityNumber(*e), 0u);
  EXPECT_EQ(IntSubrecord(e, kKindStyle), 5 << 8 | 5);  // pen 0.25 mm = 5, line font 4 -> pattern 5
  EXPECT_EQ(IntSubrecord(e, kKindColor), 1);           // red
  // A line record has 72 bytes: a head of 24, then the start point at 24 and the end point at 48.
  // The word at offset 8 carries the end marks and is 0 while there are none.
  const std::vector<uint8_t> b = Bytes(e, kKindPline);
  ASSERT_EQ(b.size(), 72u);
  EXPECT_EQ(At<uint32_t>(b, 8), 0u);
  FigurePrimitivesExpectPoint(b, 24, 0, 0, 1);
  FigurePrimitivesExpectPoint(b, 48, 5, 0, 1);
}

// Each value has its own range. A layer outside 1 to 1536 falls back to 1, while a colour, pattern
// or pen out of range counts as absent. The style word is pen << 8 | pattern.
TEST_F(FigurePrimitivesTest, CreateEntityWithStyleRangesTheStyleValues) {
  struct Case {
    const char* name;
    int layer, color, pattern, pen;
    int expectLayer, expectColor, expectStyle;
  };
  // With pen 16 and pattern 33 only the pen is kept, giving 16 << 8 = 4096; with pen 17 and
  // pattern 32 only the pattern, giving 32. When both are absent no style subrecord is written at
  // all, and a missing colour leaves out the colour subrecord in the same way.
  const Case cases[] = {
      {"all present", 12, 40, 3, 9, 12, 40, 9 << 8 | 3},
      {"layer 0", 0, 1, 1, 1, 1, 1, 1 << 8 | 1},
      {"layer 1537", 1537, 1, 1, 1, 1, 1, 1 << 8 | 1},
      {"layer 1536 kept", 1536, 1, 1, 1, 1536, 1, 1 << 8 | 1},
      {"pen and pattern absent", 5, 7, 0, 0, 5, 7, -1},
      {"pen only", 5, 7, 33, 16, 5, 7, 16 << 8},
      {"pattern only", 5, 7, 32, 17, 5, 7, 32},
      {"colour absent", 5, 0, 2, 2, 5, -1, 2 << 8 | 2},
      {"colour 257 absent", 5, 257, 2, 2, 5, -1, 2 << 8 | 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ChainOwner made(CreateEntityWithStyle(kClassLine, c.layer, c.color, c.pattern, c.pen));
    ASSERT_NE(made.head, nullptr);
    int32_t layer = 0;
    GetEntityLayer(made.head, &layer);
    EXPECT_EQ(layer & 0xFFFF, c.expectLayer);
    EXPECT_EQ(IntSubrecord(made.head, kKindColor), c.expectColor);
    EXPECT_EQ(IntSubrecord(made.head, kKindStyle), c.expectStyle);
  }
}

TEST_F(FigurePrimitivesTest, NothingIsMadeWithoutAnOpenStore) {
  // After this there is no store to allocate from, so both the low-level maker and the converter
  // above it must answer null rather than a half-built entity.
  ResetConvertLayer();
  EXPECT_EQ(CreateEntityWithStyle(kClassLine, 1, 1, 1, 1), nullptr);
  auto line = Line(FPoint(0, 0), FPoint(1, 0));
  EXPECT_EQ(Convert(line.get()), nullptr);
}

TEST_F(FigurePrimitivesTest, ColourIndexMapsToThePaletteAndIsCached) {
  // The paper's colour becomes light grey in every palette.
  const uint32_t paper = ColorPalette::GetDispColor(kColorPaper);
  EXPECT_EQ(converter_.GetColorIndex(paper, true, false), 9);
  EXPECT_EQ(converter_.GetColorIndex(paper, false, true), 9);
  EXPECT_EQ(converter_.GetColorIndex(paper, false, false), 9);
  // The colour need not equal a palette entry: blue 250 gets index 5, the same index that full
  // blue 255 gets for a text frame further down.
  EXPECT_EQ(converter_.GetColorIndex(MakeRenderColor(0, 0, 250), false, false), 5);
  EXPECT_EQ(converter_.GetColorIndex(MakeRenderColor(0, 120, 0), true, false), 12);
  // A value looked up once keeps its index for the whole conversion.
  ColorPalette::SetRenderColor(5, MakeRenderColor(10, 10, 10));
  // Same colour and same flags as the look-up before the palette change, so the answer comes from
  // the cache although entry 5 is now nearly black.
  EXPECT_EQ(converter_.GetColorIndex(MakeRenderColor(0, 0, 250), false, false), 5);
  // The render cache is separate: a fresh look-up sees the changed palette.
  EXPECT_NE(converter_.GetColorIndex(MakeRenderColor(0, 0, 250), true, false), 5);
}

TEST_F(FigurePrimitivesTest, PenIndexUsesTheTableAndIsCached) {
  EXPECT_EQ(converter_.GetPenIndex(0.25), 5);
  // Widths beyond the table go to its ends: 0 to pen 1 and 100 to pen 16.
  EXPECT_EQ(converter_.GetPenIndex(0.0), 1);
  EXPECT_EQ(converter_.GetPenIndex(100.0), 16);
  EXPECT_EQ(converter_.GetPenIndex(std::nan("")), 1);  // no nearest pen: the first
  PenWidth mine;
  mine.SetPrintWidth(2, 0.5);
  // The context keeps only a pointer to this local table, so no look-up may follow once the test
  // has returned.
  converter_.Context().m_penWidths = &mine;
  EXPECT_EQ(converter_.GetPenIndex(0.25), 5);  // cached
  // In the default table pen 9 is 0.5 mm. The new table gives pen 2 the same width, and since 0.5
  // has not been looked up before, the table is searched and the lower number wins the tie.
  EXPECT_EQ(converter_.GetPenIndex(0.5), 2);   // lower of the two 0.5 mm pens
}

TEST_F(FigurePrimitivesTest, PenWidthIsScaledByTheSheetPenFactor) {
  converter_.Context().m_sheetPenFactor = 2.0;  // 0.25 -> 0.5 mm, pen 9
  auto line = Line(FPoint(0, 0), FPoint(1, 0));
  ChainOwner made(Convert(line.get()));
  ASSERT_NE(made.head, nullptr);
  // The factor is applied before the pen is looked up, so the table sees 0.5 mm. The shift drops
  // the pattern in the low byte and leaves the pen alone.
  EXPECT_EQ(IntSubrecord(made.head, kKindStyle) >> 8, 9);
}

// ---- Symbol group and figure group numbers.

TEST_F(FigurePrimitivesTest, SymbolGroupPrimitivesGoToTheSymbolLayer) {
  // Four group numbers are compared: the symbol group moves the entity to layer 1024 whatever
  // layer is asked for, -1 writes no group subrecord, and an ordinary number such as 17 is written
  // as it is and keeps layer 33.
  auto first = Line(FPoint(0, 0), FPoint(1, 0));
  first->groupNumber = kSymbolGroupNumber;
  auto second = Line(FPoint(0, 0), FPoint(2, 0));
  second->groupNumber = kSymbolGroupNumber;
  auto plain = Line(FPoint(0, 0), FPoint(3, 0));
  plain->groupNumber = -1;
  auto grouped = Line(FPoint(0, 0), FPoint(4, 0));
  grouped->groupNumber = 17;

  ChainOwner a(Convert(first.get(), 33));
  ChainOwner b(Convert(second.get(), 33));
  ChainOwner c(Convert(plain.get(), 33));
  ChainOwner d(Convert(grouped.get(), 33));
  ASSERT_TRUE(a.head && b.head && c.head && d.head);
  int32_t layer = 0;
  GetEntityLayer(a.head, &layer);
  EXPECT_EQ(layer & 0xFFFF, 1024);
  EXPECT_EQ(IntSubrecord(a.head, kKindFiggroupno), 0);
  // The conversion changes the property itself: the symbol group number is replaced by 0, and that
  // 0 is also what the entity's group subrecord holds.
  EXPECT_EQ(first->groupNumber, 0);
  GetEntityLayer(c.head, &layer);
  EXPECT_EQ(layer & 0xFFFF, 33);
  EXPECT_EQ(CountSubrecords(c.head, kKindFiggroupno), 0);
  EXPECT_EQ(IntSubrecord(d.head, kKindFiggroupno), 17);

  ASSERT_EQ(converter_.Context().m_layers.size(), 1u);  // made once
  const ConvLayerRecord& symbol = *converter_.Context().m_layers[0];
  EXPECT_EQ(symbol.layer, 1024);
  EXPECT_EQ(symbol.flag1, 1);
  EXPECT_EQ(symbol.flag2, 1);
  EXPECT_EQ(symbol.name, Jp("シンボル図形"));
  EXPECT_EQ(symbol.kindName, Jp("電気"));
  EXPECT_TRUE(converter_.Context().m_hasSymbolLayer);
  EXPECT_EQ(converter_.GetLayerName(1024), Jp("シンボル図形"));
}

TEST_F(FigurePrimitivesTest, GroupedPrimitiveIsMadeWithItsGroupOrNotAtAll) {
  // Out of memory at each allocation in turn: a primitive of a figure
  // group without its group number would be laid into the wrong view.
  auto grouped = Line(FPoint(0, 0), FPoint(4, 0));
  grouped->groupNumber = 3;
  // The number of allocations allowed to succeed goes up by one each round, so the failure visits
  // every allocation of the conversion in turn. The first round that yields an entity ends the
  // loop; the limit of 20 stops it if none ever does.
  for (int after = 0;; ++after) {
    SCOPED_TRACE(after);
    ASSERT_LT(after, 20);
    FailStoreAllocationsAfterForTest(after);
    ChainOwner made(Convert(grouped.get(), 33));
    // Failing is switched off at once, so that the checks and the next steps work with normal
    // allocation.
    FailStoreAllocationsAfterForTest(-1);
    // Null is an accepted result for a failed round. What must not happen is an entity lacking its
    // group number, which the next check would report as -1.
    if (made.head == nullptr) continue;
    EXPECT_EQ(IntSubrecord(made.head, kKindFiggroupno), 3);
    break;
  }
}

// ---- Geometry by kind.

TEST_F(FigurePrimitivesTest, DegenerateLinesAndCirclesGiveNothing) {
  // The length limit lies between this 0.0005 and the unit lines used elsewhere. For circles it is
  // pinned down exactly: radius 0.001 gives nothing and 0.0011 gives an entity, so the radius must
  // be greater than 0.001.
  auto shortLine = Line(FPoint(0, 0), FPoint(0.0005, 0));
  EXPECT_EQ(Convert(shortLine.get()), nullptr);
  auto circle = Styled(std::make_unique<OTPrimCircleProperty>());
  circle->center = FPoint(1, 2, 3);
  circle->radius = 0.001;
  EXPECT_EQ(Convert(circle.get()), nullptr);
  circle->radius = 0.0011;
  ChainOwner made(Convert(circle.get()));
  ASSERT_NE(made.head, nullptr);
  EXPECT_EQ(made.head->classNo, 52);
  // A circle is stored like an ellipse with equal axes: centre at 24, the radius twice at 48 and
  // 56, then the unit vectors of the two axes at 72 and 96.
  const std::vector<uint8_t> b = Bytes(made.head, kKindPcircle);
  ASSERT_EQ(b.size(), 120u);
  FigurePrimitivesExpectPoint(b, 24, 1, 2, 3);
  EXPECT_DOUBLE_EQ(At<double>(b, 48), 0.0011);
  EXPECT_DOUBLE_EQ(At<double>(b, 56), 0.0011);
  FigurePrimitivesExpectPoint(b, 72, 1, 0, 0);
  FigurePrimitivesExpectPoint(b, 96, 0, 1, 0);

  auto ellipse = Styled(std::make_unique<OTPrimEllipseProperty>());
  ellipse->axisA = 2;
  // One axis below the limit is enough to drop the ellipse, even though the other is 2.
  ellipse->axisB = 0.0005;
  EXPECT_EQ(Convert(ellipse.get()), nullptr);
  auto other = Styled(std::make_unique<OTPrimPointProperty>());
  // The converter goes by the kind field and not by the C++ type, so a point property with an
  // unknown kind gives nothing.
  other->kind = 9;
  EXPECT_EQ(Convert(other.get()), nullptr);
}

TEST_F(FigurePrimitivesTest, ArcsBecomeArcsOrFullCircles) {
  struct Case {
    const char* name;
    double from, to;
    int expectClass;  // 53 arc, 52 circle
    double expectStart, expectEnd;
  };
  // The start angle is brought into 0 to 360 and the end raised above it: 350 to 10 is stored as
  // 350 to 370, and -90 to 0 as 270 to 360. A sweep of 0, or one less than 0.001 degrees short of
  // a full turn, becomes a circle: 10 to 9.9995 lacks 0.0005, while 10 to 9.99 lacks 0.01 and
  // stays an arc.
  const Case cases[] = {
      {"quarter", 0, 90, 53, 0, 90},
      {"across zero", 350, 10, 53, 350, 370},
      {"negative angles", -90, 0, 53, 270, 360},
      {"coincident ends", 45, 45, 52, 0, 0},
      {"within 0.001 of a full turn", 10, 9.9995, 52, 0, 0},
      {"359.99 degrees stays an arc", 10, 9.99, 53, 10, 369.99},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto arc = Arc(FPoint(5, 5, 2), 100.0, c.from, c.to);
    ChainOwner made(Convert(arc.get()));
    ASSERT_NE(made.head, nullptr);
    EXPECT_EQ(made.head->classNo, c.expectClass);
    if (c.expectClass == 52) {
      EXPECT_EQ(CountSubrecords(made.head, kKindParc), 0);
      const std::vector<uint8_t> b = Bytes(made.head, kKindPcircle);
      ASSERT_EQ(b.size(), 120u);
      EXPECT_DOUBLE_EQ(At<double>(b, 48), 100.0);
      continue;
    }
    // An arc record is laid out like the circle's first 120 bytes, followed by the start and end
    // angles in degrees at 120 and 128. The axes are not turned; the angles alone place the arc.
    const std::vector<uint8_t> b = Bytes(made.head, kKindParc);
    ASSERT_EQ(b.size(), 136u);
    FigurePrimitivesExpectPoint(b, 24, 5, 5, 2);
    EXPECT_DOUBLE_EQ(At<double>(b, 48), 100.0);
    EXPECT_DOUBLE_EQ(At<double>(b, 56), 100.0);
    FigurePrimitivesExpectPoint(b, 72, 1, 0, 0);
    FigurePrimitivesExpectPoint(b, 96, 0, 1, 0);
    EXPECT_NEAR(At<double>(b, 120), c.expectStart, 1e-6);
    EXPECT_NEAR(At<double>(b, 128), c.expectEnd, 1e-6);
  }
  auto flat = Arc(FPoint(0, 0), 0.0, 0, 90);
  EXPECT_EQ(Convert(flat.get()), nullptr);
}

TEST_F(FigurePrimitivesTest, EllipsesAndEllipticArcsTurnTheirAxes) {
  auto ellipse = Styled(std::make_unique<OTPrimEllipseProperty>());
  ellipse->center = FPoint(1, 2, 3);
  ellipse->axisA = 4;
  ellipse->axisB = 2;
  ellipse->rotation = 90;
  ChainOwner e(Convert(ellipse.get()));
  ASSERT_NE(e.head, nullptr);
  EXPECT_EQ(e.head->classNo, 54);
  std::vector<uint8_t> b = Bytes(e.head, kKindPellipse);
  ASSERT_EQ(b.size(), 112u);
  FigurePrimitivesExpectPoint(b, 24, 1, 2, 3);
  EXPECT_DOUBLE_EQ(At<double>(b, 48), 4);
  EXPECT_DOUBLE_EQ(At<double>(b, 56), 2);
  // A rotation of 90 degrees carries the first axis from (1, 0, 0) to (0, 1, 0) and the second
  // from (0, 1, 0) to (-1, 0, 0). The axis lengths stay unturned, and the vectors begin at 64
  // here, not at 72 as in a circle.
  FigurePrimitivesExpectPoint(b, 64, 0, 1, 0);
  FigurePrimitivesExpectPoint(b, 88, -1, 0, 0);

  auto arc = Styled(std::make_unique<OTPrimEllipticArcProperty>());
  arc->center = FPoint(0, 0, 0);
  arc->axisA = 4;
  arc->axisB = 2;
  arc->rotation = 30;
  // The points are one unit from the centre and so not on the 4 by 2 ellipse; only their direction
  // counts.
  arc->start = FPoint(std::cos(60 * 3.141592654 / 180), std::sin(60 * 3.141592654 / 180));  // 60 degrees
  arc->end = FPoint(-1, 0);                                                                 // 180 degrees
  ChainOwner a(Convert(arc.get()));
  ASSERT_NE(a.head, nullptr);
  EXPECT_EQ(a.head->classNo, 55);
  b = Bytes(a.head, kKindPelliparc);
  ASSERT_EQ(b.size(), 128u);
  // Stored angles are measured from the turned first axis, so the rotation of 30 is taken off: 60
  // - 30 = 30 and 180 - 30 = 150.
  EXPECT_NEAR(At<double>(b, 112), 30.0, 1e-6);
  EXPECT_NEAR(At<double>(b, 120), 150.0, 1e-6);

  arc->end = arc->start;  // a full turn: an ellipse
  ChainOwner full(Convert(arc.get()));
  ASSERT_NE(full.head, nullptr);
  EXPECT_EQ(full.head->classNo, 54);
  EXPECT_EQ(CountSubrecords(full.head, kKindPellipse), 1);
}

TEST_F(FigurePrimitivesTest, PointsKeepTheirPosition) {
  auto point = Styled(std::make_unique<OTPrimPointProperty>());
  point->position = FPoint(-1, 2.5, 7);
  ChainOwner made(Convert(point.get()));
  ASSERT_NE(made.head, nullptr);
  EXPECT_EQ(made.head->classNo, 50);
  const std::vector<uint8_t> b = Bytes(made.head, kKindPpoint);
  ASSERT_EQ(b.size(), 32u);
  // A point record puts its position at offset 8, unlike the lines and circles, whose first point
  // is at 24.
  FigurePrimitivesExpectPoint(b, 8, -1, 2.5, 7);
}

// ---- Polylines.

std::vector<FPoint> StoredPoints(const std::vector<uint8_t>& b) {
  std::vector<FPoint> points;
  // The record holds only the count at 36 and a pointer at 40; the points themselves belong to the
  // entity. The entity must therefore still be alive when this is called, even though the bytes
  // are a copy.
  const int32_t count = At<int32_t>(b, 36);
  const auto* list = At<const SPolylinePoint*>(b, 40);
  for (int32_t i = 0; i < count && list != nullptr; ++i) {
    EXPECT_EQ(list[i].typ, 1);
    EXPECT_EQ(list[i].sty, 0);
    points.emplace_back(list[i].x, list[i].y, list[i].z);
  }
  return points;
}

TEST_F(FigurePrimitivesTest, OutlinePolylinesAreThinnedSurfaces) {
  // Points closer than the tolerance to the one kept before them are dropped: (0.0005, 0) merges
  // into (0, 0) and (10, 0.0009) into (10, 0), which leaves three of the five.
  auto poly = Polyline({{0, 0}, {0.0005, 0}, {10, 0}, {10, 0.0009}, {10, 10}}, -1, 0);
  // The flag is the reverse of the stored word: closeFlag 0 means closed and is stored as 1 at
  // offset 32, closeFlag 1 means open and is stored as 0.
  poly->closeFlag = 0;
  ChainOwner closed(Convert(poly.get()));
  ASSERT_NE(closed.head, nullptr);
  EXPECT_EQ(closed.head->classNo, kClassSurface);
  EXPECT_EQ(closed.head->variant, 0);
  std::vector<uint8_t> b = Bytes(closed.head, kKindSpolyline);
  ASSERT_GE(b.size(), 48u);
  EXPECT_EQ(At<uint32_t>(b, 12), 0x10u);
  EXPECT_EQ(At<uint32_t>(b, 32), 1u);
  const std::vector<FPoint> kept = StoredPoints(b);
  ASSERT_EQ(kept.size(), 3u);
  EXPECT_DOUBLE_EQ(kept[1].x, 10);
  EXPECT_DOUBLE_EQ(kept[2].y, 10);

  poly->closeFlag = 1;
  ChainOwner open(Convert(poly.get()));
  ASSERT_NE(open.head, nullptr);
  EXPECT_EQ(At<uint32_t>(Bytes(open.head, kKindSpolyline), 32), 0u);

  // Thinning leaves a single point here, and one point makes no polyline.
  auto single = Polyline({{0, 0}, {0.0001, 0}}, -1, 0);
  EXPECT_EQ(Convert(single.get()), nullptr);
  EXPECT_EQ(Convert(poly.get(), kLayer, 1), nullptr);  // outlines suppressed
}

TEST_F(FigurePrimitivesTest, ColouredRegionsDropTheRepeatedFirstPoint) {
  // The last point is only 0.0001 from the first, so it counts as the repeated start and is
  // dropped. A region is closed by its own word at offset 32 and needs no closing point.
  auto region = Polyline({{0, 0}, {10, 0}, {10, 10}, {0, 0.0001}}, 0, -1);
  region->color = MakeRenderColor(0, 255, 0);
  ChainOwner made(Convert(region.get(), kLayer, 1));  // regions are kept where outlines are not
  ASSERT_NE(made.head, nullptr);
  EXPECT_EQ(made.head->classNo, kClassSurface);
  EXPECT_EQ(made.head->variant, 62);
  const std::vector<uint8_t> b = Bytes(made.head, kKindSpolyline);
  EXPECT_EQ(StoredPoints(b).size(), 3u);
  EXPECT_EQ(At<uint32_t>(b, 32), 1u);
  const int32_t color = IntSubrecord(made.head, kKindColor);
  EXPECT_EQ(color, 3);
  // The colour index is stored twice, in its own subrecord and in the flag word from bit 5 upward.
  // For green, 3 << 5 = 0x60, so the whole word is 0xC0200060; the two must agree.
  EXPECT_EQ(At<uint32_t>(b, 12), (1u << 21) | (1u << 30) | (1u << 31) | (static_cast<uint32_t>(color) << 5));

  // The count is judged after the repeated first point has gone: three points become two, too few
  // for a region.
  auto triangle = Polyline({{0, 0}, {10, 0}, {0, 0}}, 0, -1);
  EXPECT_EQ(Convert(triangle.get()), nullptr);
  auto hatched = Polyline({{0, 0}, {10, 0}, {10, 10}}, 0, 0);
  EXPECT_EQ(Convert(hatched.get()), nullptr);
  auto twoPoints = Polyline({{0, 0}, {10, 0}}, 2, -1);
  EXPECT_EQ(Convert(twoPoints.get()), nullptr);
}

TEST_F(FigurePrimitivesTest, ClassesWithOwnOutlinesDropOutlinePolylines) {
  for (uint32_t classCode : {9228u, 9229u, 9230u}) {
    SCOPED_TRACE(classCode);
    OTEntityProperty figure;
    figure.classCode = classCode;
    figure.primitives.push_back(Polyline({{0, 0}, {10, 0}, {10, 10}}, -1, 0));
    figure.primitives.push_back(Polyline({{0, 0}, {10, 0}, {10, 10}}, 0, -1));
    ChainOwner made(converter_.Primitives().ConvertFigurePrimitives(&figure, kLayer, 0));
    // The suppress argument is 0, so the class code alone removes the outline: 9228 and 9229 keep
    // just the region, while 9230 is not such a class and keeps both.
    EXPECT_EQ(FigurePrimitivesChainLength(made.head), classCode == 9230u ? 2 : 1);
    ASSERT_NE(made.head, nullptr);
    EXPECT_EQ(made.head->variant, 62);  // the region came last, so it leads
  }
}

// ---- Texts.

const PText* StoredText(Index* e) {
  // The result points into the entity and is not a copy, so it may be used only while the chain
  // that holds the entity lives.
  void* data = nullptr;
  return GetSubrecordData(e, kKindPtext, 1, &data) == 0 ? static_cast<const PText*>(data) : nullptr;
}

TEST_F(FigurePrimitivesTest, TextsFillTheirBox) {
  auto text = Text("AB", 40.0, 6.0);
  ChainOwner made(Convert(text.get()));
  ASSERT_NE(made.head, nullptr);
  EXPECT_EQ(made.head->classNo, 56);
  const std::vector<uint8_t> b = Bytes(made.head, kKindPtext);
  ASSERT_EQ(b.size(), 216u);
  // Bit 2 marks vertical writing and is clear for this horizontal text; the vertical test below
  // expects it set.
  const uint32_t flags = At<uint32_t>(b, 8);
  EXPECT_EQ(flags & (1u << 2), 0u);
  EXPECT_NE(flags & (1u << 28), 0u);
  EXPECT_EQ(flags & (1u << 27), 0u);
  EXPECT_EQ(b[16], 0);
  // A horizontal text starts at P1. The unit vectors at 56 and 80 give the writing direction and
  // the upward direction of the characters.
  FigurePrimitivesExpectPoint(b, 32, 10, 20, 0);
  FigurePrimitivesExpectPoint(b, 56, 1, 0, 0);
  FigurePrimitivesExpectPoint(b, 80, 0, 1, 0);
  EXPECT_EQ(b[104], 2);
  EXPECT_EQ(b[106], 0);
  EXPECT_EQ(b[180], 0);  // no installed fonts: no face name

  // The stored sizes measure exactly the box, and keep their proportions.
  const PText* stored = StoredText(made.head);
  ASSERT_NE(stored, nullptr);
  EXPECT_STREQ(stored->text, "AB");
  double width = 0.0, height = 0.0;
  // Measuring the stored text must give back the 40 by 6 box. This checks the scaled character
  // sizes together with the spacing, without repeating the converter's formula.
  MeasureTextExtents(*stored, &width, &height);
  EXPECT_NEAR(width, 40.0, 1e-9);
  EXPECT_NEAR(height, 6.0, 1e-9);
  // Text() sets spacing 0.5 to width 2, a ratio of 0.25, and line spacing 1 to height 3. Both
  // ratios survive because the sizes of each direction are scaled by one factor.
  EXPECT_NEAR(At<double>(b, 136) / At<double>(b, 120), 0.25, 1e-12);  // spacing / width
  EXPECT_NEAR(At<double>(b, 144) / At<double>(b, 128), 1.0 / 3.0, 1e-12);

  // The slant is kept in whole degrees, cut toward zero.
  auto slanted = Text("AB", 40.0, 6.0);
  slanted->slant = -12.7;
  ChainOwner s(Convert(slanted.get()));
  ASSERT_NE(s.head, nullptr);
  // Rounding down would give -13; the stored 16-bit value is -12.
  EXPECT_EQ(At<int16_t>(Bytes(s.head, kKindPtext), 176), -12);
}

TEST_F(FigurePrimitivesTest, VerticalTextsStartAtTheTopCorner) {
  auto text = Text("AB", 6.0, 40.0, 1);
  ChainOwner made(Convert(text.get()));
  ASSERT_NE(made.head, nullptr);
  const std::vector<uint8_t> b = Bytes(made.head, kKindPtext);
  EXPECT_NE(At<uint32_t>(b, 8) & (1u << 2), 0u);
  // The box is 6 wide and 40 high, so P4 is (10, 60). P1 - P4 = (0, -40) becomes the writing
  // direction (0, -1), and P3 - P4 = (6, 0) becomes (1, 0).
  FigurePrimitivesExpectPoint(b, 32, 10, 60, 0);  // P4
  FigurePrimitivesExpectPoint(b, 56, 0, -1, 0);   // P1 - P4
  FigurePrimitivesExpectPoint(b, 80, 1, 0, 0);    // P3 - P4
}

TEST_F(FigurePrimitivesTest, TextLinesAreJoinedAndLongTextsCut) {
  auto text = Text("A\r\nB", 40.0, 6.0);
  ChainOwner made(Convert(text.get()));
  ASSERT_NE(made.head, nullptr);
  // The line break CR LF becomes the two visible characters backslash and n, so the stored text is
  // four bytes long and stays on one line.
  EXPECT_STREQ(StoredText(made.head)->text, "A\\nB");

  auto longText = Text(std::string(1200, 'x'), 40.0, 6.0);
  ChainOwner cut(Convert(longText.get()));
  ASSERT_NE(cut.head, nullptr);
  EXPECT_EQ(std::strlen(StoredText(cut.head)->text), 1000u);

  // Long Japanese texts are cut between characters: a character across byte
  // 1000 is left out whole, one ending on it kept ("亜" has a trail byte that
  // could also be a lead byte).
  struct Cut {
    size_t pad;
    const char* tail;
    const char* kept;
  };
  // Each Japanese character here takes two bytes. After 999 bytes of padding the first one would
  // fill bytes 1000 and 1001, so nothing of it is kept; after 998 it fills 999 and 1000 and stays;
  // after 997 it ends at 999 and the second one is the one that crosses the limit.
  const Cut cuts[] = {
      {999, "配管", ""},
      {998, "配管", "配"},
      {998, "亜配", "亜"},
      {997, "亜配", "亜"},
  };
  for (const Cut& c : cuts) {
    SCOPED_TRACE(testing::Message() << c.pad << " " << c.tail);
    auto t = Text(std::string(c.pad, 'x') + Jp(c.tail), 40.0, 6.0);
    ChainOwner owner(Convert(t.get()));
    ASSERT_NE(owner.head, nullptr);
    // The stored text is EUC-JP, so it is turned back into UTF-8 before comparing. The padding is
    // plain ASCII and comes through unchanged.
    EXPECT_EQ(EucToUtf8(StoredText(owner.head)->text), std::string(c.pad, 'x') + c.kept);
  }

  // Shift-JIS becomes EUC-JP.
  auto japanese = Text(Jp("配管"), 40.0, 6.0);
  ChainOwner euc(Convert(japanese.get()));
  ASSERT_NE(euc.head, nullptr);
  EXPECT_EQ(EucToUtf8(StoredText(euc.head)->text), "配管");

  auto empty = Text("", 40.0, 6.0);
  EXPECT_EQ(Convert(empty.get()), nullptr);
}

TEST_F(FigurePrimitivesTest, FontNamesComeFromTheInstalledFonts) {
  const std::string gothic = Jp("ＭＳ ゴシック");
  const std::string pGothic = Jp("ＭＳ Ｐゴシック");
  // Arial is listed twice, so a name found more than once must still give one plain result.
  converter_.Context().m_fontNames = {"Arial", gothic, "Cour", "Arial"};
  struct Case {
    const char* name;
    std::string requested;
    std::string expected;
  };
  // A leading @ is taken off, then the name must match exactly. If it does not, the first P,
  // full-width or half-width, is dropped and the name tried once more: CourP gives Cour, but
  // PPCour gives PCour, which is not installed. A failed search leaves the face name empty and the
  // text is still made.
  const Case cases[] = {
      {"installed", "Arial", "Arial"},
      {"vertical form", "@Arial", "Arial"},
      {"case matters", "arial", ""},
      {"full-width P dropped", pGothic, gothic},
      {"vertical and full-width P", "@" + pGothic, gothic},
      {"half-width P dropped", "CourP", "Cour"},
      {"only the first P", "PPCour", ""},
      {"no P and not installed", "Helvetica", ""},
      {"32 bytes or more", std::string(27, 'a') + "Arial", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto text = Text("A", 10.0, 5.0);
    text->fontName = c.requested;
    ChainOwner made(Convert(text.get()));
    ASSERT_NE(made.head, nullptr);
    EXPECT_EQ(std::string(StoredText(made.head)->facename), c.expected);
  }
}

// ---- Figures: order, end marks and text frames.

TEST_F(FigurePrimitivesTest, FigureTreeLeadsWithItsOwnEntities) {
  OTEntityProperty figure;
  figure.primitives.push_back(Line(FPoint(0, 0), FPoint(1, 0)));
  figure.primitives.push_back(Line(FPoint(0, 0), FPoint(2, 0)));
  for (double x : {3.0, 4.0}) {
    auto child = std::make_unique<OTEntityProperty>();
    child->primitives.push_back(Line(FPoint(0, 0), FPoint(x, 0)));
    // The child now belongs to the figure, so the local pointer is empty afterwards.
    figure.AddChildEntity(std::move(child));
  }
  converter_.Context().m_sheetLevel = 250.0;
  ChainOwner made(converter_.ConvertFigureTree(&figure, kLayer, 1));
  std::vector<double> ends;
  for (Index* e = made.head; e != nullptr; e = e->next) {
    const std::vector<uint8_t> b = Bytes(e, kKindPline);
    ends.push_back(At<double>(b, 48));
    // The lines were drawn without a z, so the 250 read at offset 64 comes wholly from the sheet
    // level.
    EXPECT_DOUBLE_EQ(At<double>(b, 64), 250.0);  // lifted to the sheet elevation
  }
  // Each new entity goes to the front, so the figure's own lines come out as 2, 1 and the
  // children, also last one first, as 4, 3. The figure's own entities still precede those of its
  // children, an order callers may count on.
  EXPECT_EQ(ends, (std::vector<double>{2, 1, 4, 3}));

  // A figure without primitives or children gives a null chain, not an empty entity.
  OTEntityProperty empty;
  EXPECT_EQ(converter_.ConvertFigureTree(&empty, kLayer, 0), nullptr);
}

// Reads the flag word at offset 8, which lines and arcs have in common, so one helper serves both
// kinds.
uint32_t MarkWord(Index* e, int kind) { return At<uint32_t>(Bytes(e, kind), 8); }
// The marks are two six-bit fields in that word: bits 19 to 24 for the start of the curve and bits
// 13 to 18 for its end. A field of 0 means no mark.
uint32_t StartMark(uint32_t word) { return (word >> 19) & 0x3F; }
uint32_t EndMark(uint32_t word) { return (word >> 13) & 0x3F; }

TEST_F(FigurePrimitivesTest, EndMarksGoToTheMatchingLineEnd) {
  // A mark names the point it sits on and the point it looks toward. A line takes it only if its
  // two ends are those two points, in either order; the third line shares the location but leads
  // elsewhere, so it gets none.
  OTEntityProperty figure;
  figure.primitives.push_back(Line(FPoint(0, 0), FPoint(10, 0)));   // from P to Q
  figure.primitives.push_back(Line(FPoint(10, 0), FPoint(0, 0)));   // from Q to P
  figure.primitives.push_back(Line(FPoint(0, 0), FPoint(0, 10)));   // P, but not Q
  figure.primitives.push_back(Line(FPoint(50, 0), FPoint(60, 0)));  // second mark, to the end
  auto mark = std::make_unique<OTEndMarkAttribute>();
  mark->location = FPoint(0, 0);
  mark->direction = FPoint(10, 0);
  mark->code = 1;
  mark->size = 2;
  figure.attributes.push_back(std::move(mark));
  auto second = std::make_unique<OTEndMarkAttribute>();
  second->location = FPoint(60, 0);
  second->direction = FPoint(50, 0);
  second->code = 2;
  second->size = 2;
  figure.attributes.push_back(std::move(second));

  ChainOwner made(converter_.Primitives().ConvertFigurePrimitives(&figure, kLayer, 0));
  ASSERT_EQ(FigurePrimitivesChainLength(made.head), 4);
  Index* last = made.head;  // the chain is in reverse primitive order
  Index* third = last->next;
  Index* reversed = third->next;
  Index* forward = reversed->next;
  // The forward line begins at the mark's location (0, 0), so its start field is set. The reversed
  // line ends there, so the same mark lands in its end field.
  EXPECT_NE(StartMark(MarkWord(forward, kKindPline)), 0u);
  EXPECT_EQ(EndMark(MarkWord(forward, kKindPline)), 0u);
  EXPECT_EQ(StartMark(MarkWord(reversed, kKindPline)), 0u);
  EXPECT_NE(EndMark(MarkWord(reversed, kKindPline)), 0u);
  EXPECT_EQ(MarkWord(third, kKindPline), 0u);
  EXPECT_EQ(StartMark(MarkWord(last, kKindPline)), 0u);
  EXPECT_NE(EndMark(MarkWord(last, kKindPline)), 0u);
}

TEST_F(FigurePrimitivesTest, EndMarksReachArcEnds) {
  OTEntityProperty figure;
  figure.primitives.push_back(Arc(FPoint(0, 0), 10.0, 0, 90));
  auto atStart = std::make_unique<OTEndMarkAttribute>();
  atStart->location = FPoint(10, 0);
  // For an arc the direction is not its other end: that lies at (0, 10), yet the mark looks from
  // (10, 0) toward (10, 5), the way the arc sets off.
  atStart->direction = FPoint(10, 5);
  atStart->code = 1;
  atStart->size = 2;
  figure.attributes.push_back(std::move(atStart));
  ChainOwner made(converter_.Primitives().ConvertFigurePrimitives(&figure, kLayer, 0));
  ASSERT_NE(made.head, nullptr);
  const uint32_t word = MarkWord(made.head, kKindParc);
  EXPECT_NE(StartMark(word), 0u);
  EXPECT_EQ(EndMark(word), 0u);
}

Index* FrameLines(Index* chain, std::vector<std::pair<FPoint, FPoint>>* lines) {
  // Collects the two end points of every line in chain order and passes over the texts and
  // circles.
  for (Index* e = chain; e != nullptr; e = e->next) {
    if (e->classNo != kClassLine) continue;
    const std::vector<uint8_t> b = Bytes(e, kKindPline);
    lines->emplace_back(FPoint(At<double>(b, 24), At<double>(b, 32), At<double>(b, 40)),
                        FPoint(At<double>(b, 48), At<double>(b, 56), At<double>(b, 64)));
  }
  return chain;
}

TEST_F(FigurePrimitivesTest, TheFirstTextFrameFramesEveryText) {
  OTEntityProperty figure;
  figure.primitives.push_back(Text("AB", 40.0, 6.0));
  auto frame = std::make_unique<OTTextFrameAttribute>();
  frame->shape = 2;
  frame->size1 = 1.0;
  frame->size2 = 0.5;
  frame->color = MakeRenderColor(0, 0, 255);
  frame->lineFont = 4;
  frame->penWidth = 0.5;
  figure.attributes.push_back(std::move(frame));
  // Had this second frame been used, it would show as a circle of radius 30; only the four lines
  // of the first frame may appear.
  auto unused = std::make_unique<OTTextFrameAttribute>();
  unused->shape = 1;
  unused->size1 = 30;
  figure.attributes.push_back(std::move(unused));
  // The frame margins are given in sheet units and grow with this factor: size1 1.0 becomes 2 and
  // size2 0.5 becomes 1. The text box itself is not scaled.
  converter_.Context().m_zumen.sheetFactor = 2.0;

  ChainOwner made(converter_.Primitives().ConvertFigurePrimitives(&figure, kLayer, 0));
  std::vector<std::pair<FPoint, FPoint>> lines;
  FrameLines(made.head, &lines);
  ASSERT_EQ(FigurePrimitivesChainLength(made.head), 5);  // four frame lines before the text
  EXPECT_EQ(made.head->next->next->next->next->classNo, 56);
  ASSERT_EQ(lines.size(), 4u);
  // Centre (30, 23); half sizes 20 + 2 and 3 + 1 after the sheet factor.
  double minX = 1e9, maxX = -1e9, minY = 1e9, maxY = -1e9;
  // Only the overall extent is taken, so the check does not depend on the corner where the frame
  // starts or the order of its sides.
  for (const auto& l : lines) {
    for (const FPoint& p : {l.first, l.second}) {
      minX = std::min(minX, p.x);
      maxX = std::max(maxX, p.x);
      minY = std::min(minY, p.y);
      maxY = std::max(maxY, p.y);
    }
  }
  EXPECT_NEAR(minX, 8.0, 1e-9);
  EXPECT_NEAR(maxX, 52.0, 1e-9);
  EXPECT_NEAR(minY, 19.0, 1e-9);
  EXPECT_NEAR(maxY, 27.0, 1e-9);
  // The frame carries its own style, not the red 0.25 mm of the text: blue is colour 5, 0.5 mm is
  // pen 9 and line font 4 is pattern 5, giving 9 << 8 | 5 = 2309.
  EXPECT_EQ(IntSubrecord(made.head, kKindColor), 5);
  EXPECT_EQ(IntSubrecord(made.head, kKindStyle), 9 << 8 | 5);
  // The figure's attribute itself is left as it was.
  EXPECT_DOUBLE_EQ(static_cast<OTTextFrameAttribute*>(figure.attributes[0].get())->size1, 1.0);
}

TEST_F(FigurePrimitivesTest, TextFrameShapes) {
  // A 20 by 10 box with its centre at (10, 5). The circle is placed on that centre and takes size1
  // directly as its radius, without regard to the box's own size.
  const FPoint corners[4] = {FPoint(0, 0), FPoint(20, 0), FPoint(20, 10), FPoint(0, 10)};
  struct Case {
    const char* name;
    int shape;
    double size1, size2;
    int lines;
    int circles;
  };
  const Case cases[] = {
      {"circle", 1, 15, 0, 0, 1},
      {"circle of radius 0", 1, 0, 0, 0, 0},
      {"rectangle", 2, 1, 1, 4, 0},
      {"underline", 3, 1, 1, 1, 0},
      {"triangle", 4, 12, 0, 3, 0},
      {"diamond", 5, 15, 8, 4, 0},
      {"flat diamond has no zero-length sides", 5, 0, 0, 0, 0},
      {"unknown shape", 6, 5, 5, 0, 0},
      {"no shape", 0, 5, 5, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    OTTextFrameAttribute frame;
    frame.shape = c.shape;
    frame.size1 = c.size1;
    frame.size2 = c.size2;
    // May return null, for an unknown shape or when every part would have no length. The counting
    // loop then does not run and both counts stay 0.
    ChainOwner made(converter_.Primitives().BuildTextFrame(&frame, corners, kLayer));
    int lines = 0, circles = 0;
    for (Index* e = made.head; e != nullptr; e = e->next) {
      lines += e->classNo == kClassLine;
      circles += e->classNo == 52;
    }
    EXPECT_EQ(lines, c.lines);
    EXPECT_EQ(circles, c.circles);
    if (c.circles == 1) {
      const std::vector<uint8_t> b = Bytes(made.head, kKindPcircle);
      FigurePrimitivesExpectPoint(b, 24, 10, 5, 0);
      EXPECT_DOUBLE_EQ(At<double>(b, 48), 15);
      EXPECT_DOUBLE_EQ(At<double>(b, 56), 15);
    }
  }
  // The frame does not widen the drawing box.
  EXPECT_GT(converter_.Context().m_drawingBox[0], converter_.Context().m_drawingBox[3]);
}

TEST_F(FigurePrimitivesTest, VerticalTextsAreFramedFromTheirSecondCorner) {
  OTEntityProperty figure;
  // The text starts at P4 (10, 60) and is written down to P1 (10, 20). Its first side is therefore
  // the left edge of the column, and its second side runs from P1 to P2 (16, 20).
  figure.primitives.push_back(Text("AB", 6.0, 40.0, 1));
  auto frame = std::make_unique<OTTextFrameAttribute>();
  frame->shape = 3;  // underline: the frame's first side
  figure.attributes.push_back(std::move(frame));
  ChainOwner made(converter_.Primitives().ConvertFigurePrimitives(&figure, kLayer, 0));
  std::vector<std::pair<FPoint, FPoint>> lines;
  FrameLines(made.head, &lines);
  ASSERT_EQ(lines.size(), 1u);
  // The frame's first side is the text frame's second one: for a column
  // of characters written downward, the foot of the column.
  EXPECT_NEAR(lines[0].first.x, 10.0, 1e-9);
  EXPECT_NEAR(lines[0].second.x, 16.0, 1e-9);
  EXPECT_NEAR(lines[0].first.y, 20.0, 1e-9);
  EXPECT_NEAR(lines[0].second.y, 20.0, 1e-9);
}

// ---- Layers, links, the drawing box and utilities.

TEST_F(FigurePrimitivesTest, FindLayerNumberMatchesByNameAndNumber) {
  auto add = [&](int layer, const std::string& name, const std::string& kind) {
    auto r = std::make_unique<ConvLayerRecord>();
    r->layer = layer;
    r->name = name;
    r->kindName = kind;
    converter_.Context().m_layers.push_back(std::move(r));
  };
  add(4, "Pipe-main", "Base");
  // The layer list may hold empty entries, and the search must step over them to reach layers 5
  // and 6.
  converter_.Context().m_layers.push_back(nullptr);
  add(5, "Pipe-main-2", "Base");
  add(6, "Pipe", "Electric");
  struct Case {
    const char* name;
    const char* kind;
    const char* layerName;
    int number;
    int expected;
  };
  // With a number, that number must match and the given text may be any part of the name. With
  // number 0 the whole name must match, so "Pipe" finds layer 6 and not "Pipe-main". A null kind
  // accepts every kind, a given one must also match, and 0 means no layer was found.
  const Case cases[] = {
      {"number and start of the name", nullptr, "Pipe", 5, 5},
      {"number and inner part of the name", nullptr, "main-2", 5, 5},
      {"number but other name", nullptr, "Duct", 5, 0},
      {"number 0 needs the whole name", nullptr, "Pipe-main", 0, 4},
      {"number 0 and a part", nullptr, "Pipe-m", 0, 0},
      {"kind filters", "Electric", "Pipe", 0, 6},
      {"kind filters with number", "Base", "Pipe", 6, 0},
      {"case-sensitive", nullptr, "pipe", 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(converter_.FindLayerNumber(c.kind, c.layerName, c.number), c.expected);
  }
  EXPECT_EQ(converter_.GetLayerName(5), "Pipe-main-2");
  // Layer 9 is not among the converter's own records, so its name has to come from the database.
  db_.SetLayerName(9, "Stored");
  EXPECT_EQ(converter_.GetLayerName(9), "Stored");
}

TEST_F(FigurePrimitivesTest, LinkChainEntitiesLinksPartsUpToTheStop) {
  std::vector<Index*> made;
  Index* chain = nullptr;
  for (int classNo : {kClassSurface, kClassLine, kClassPipe, kClassPartHead, kClassDuct}) {
    Index* e = CreateEntityWithStyle(classNo, 1, 0, 0, 0);
    ASSERT_NE(e, nullptr);
    // Links are looked up by entity id, so each entity gets a number of its own, 100 to 104,
    // before any link is made.
    e->no = static_cast<uint32_t>(100 + made.size());
    made.push_back(e);
  }
  // Each call puts its entity at the head, so going backward leaves the chain in the order of the
  // vector, with the surface first and the duct last.
  for (auto it = made.rbegin(); it != made.rend(); ++it) LinkEntityChain(&chain, *it);
  ChainOwner owner(chain);
  db_.AddEntityLink(77, EntityIdOf(*made[2]));  // the pipe is linked already
  // The last argument is a stop mark and is not linked itself. The walk goes from the surface up
  // to, but not including, the duct, so a caller can link just the entities added in front of an
  // older chain.
  converter_.LinkChainEntities(55, made[0], made[4]);
  EXPECT_EQ(db_.FindEntityLink(EntityIdOf(*made[0])), 55u);
  EXPECT_EQ(db_.FindEntityLink(EntityIdOf(*made[1])), 0u);   // a line is not linked
  EXPECT_EQ(db_.FindEntityLink(EntityIdOf(*made[2])), 77u);  // kept
  EXPECT_EQ(db_.FindEntityLink(EntityIdOf(*made[3])), 55u);
  EXPECT_EQ(db_.FindEntityLink(EntityIdOf(*made[4])), 0u);  // the stop entity
}

TEST_F(FigurePrimitivesTest, DrawingBoxGrowsWithEveryPrimitive) {
  // The box holds the smallest x, y, z in 0 to 2 and the largest in 3 to 5. It starts with minimum
  // above maximum, so the first primitive sets both sides. The pointer leads into the context, so
  // later conversions show through it.
  double* box = converter_.Context().m_drawingBox;
  auto line = Line(FPoint(-5, 2, 1), FPoint(5, 3, 1));
  ChainOwner a(Convert(line.get()));
  EXPECT_DOUBLE_EQ(box[0], -5);
  EXPECT_DOUBLE_EQ(box[4], 3);
  auto ellipse = Styled(std::make_unique<OTPrimEllipseProperty>());
  ellipse->center = FPoint(0, 0, -2);
  ellipse->axisA = 8;
  ellipse->axisB = 6;
  ellipse->rotation = 90;  // the box keeps a along x, b along y
  ChainOwner b(Convert(ellipse.get()));
  EXPECT_DOUBLE_EQ(box[0], -8);
  EXPECT_DOUBLE_EQ(box[1], -6);
  EXPECT_DOUBLE_EQ(box[2], -2);
  EXPECT_DOUBLE_EQ(box[3], 8);
  EXPECT_DOUBLE_EQ(box[5], 1);

  // A text: its base point ± bytes × character width and ± height.
  PText text{};
  // The record holds a plain char pointer, so the text needs storage that lives through the call.
  // Three bytes at width 2 reach 6 to each side, hence 100 + 6 = 106 in x; the height gives 50 + 5
  // = 55 in y.
  char body[] = "abc";
  text.text = body;
  text.p[0] = 100;
  text.p[1] = 50;
  text.p[2] = 4;
  text.w = 2;
  text.h = 5;
  converter_.Primitives().ExtendDrawingBox(kKindPtext, &text);
  EXPECT_DOUBLE_EQ(box[3], 106);
  EXPECT_DOUBLE_EQ(box[4], 55);
  EXPECT_DOUBLE_EQ(box[5], 4);

  SPolylinePoint points[2] = {};
  points[0].x = -30;
  points[1].y = 70;
  SPolyline poly{};
  poly.p = points;
  // The array has two points but the count says one. The count decides, and a polyline with fewer
  // than two points must not touch the box.
  poly.cnt = 1;
  converter_.Primitives().ExtendDrawingBox(kKindSpolyline, &poly);  // too few points
  EXPECT_DOUBLE_EQ(box[0], -8);
  poly.cnt = 2;
  converter_.Primitives().ExtendDrawingBox(kKindSpolyline, &poly);
  EXPECT_DOUBLE_EQ(box[0], -30);
  EXPECT_DOUBLE_EQ(box[4], 70);
  // The kind alone tells how the data is to be read; for a kind without a box rule the data is
  // ignored.
  converter_.Primitives().ExtendDrawingBox(kKindColor, &poly);  // no box rule
  EXPECT_DOUBLE_EQ(box[0], -30);
}

TEST_F(FigurePrimitivesTest, PrependEntityCopyPutsADeepCopyFirst) {
  auto line = Line(FPoint(0, 0), FPoint(3, 4));
  ChainOwner original(Convert(line.get()));
  ASSERT_NE(original.head, nullptr);
  Index* head = nullptr;
  PrependEntityCopy(original.head, &head);
  // A null source adds nothing and leaves the head as it was, which the chain length of 1
  // confirms.
  PrependEntityCopy(nullptr, &head);
  // Ownership is taken only after both calls, because each of them may change the head.
  ChainOwner copies(head);
  ASSERT_EQ(FigurePrimitivesChainLength(head), 1);
  EXPECT_NE(head, original.head);
  // Comparing bytes works because a line record holds no pointer; the entities themselves differ,
  // so each owner can free its own.
  EXPECT_EQ(Bytes(head, kKindPline), Bytes(original.head, kKindPline));
  EXPECT_EQ(IntSubrecord(head, kKindStyle), IntSubrecord(original.head, kKindStyle));
}

TEST_F(FigurePrimitivesTest, UtilitiesWithoutAMiddleFile) {
  OTLayerProperty layer;
  layer.name = "old";
  layer.number = 4;
  // A missing text overwrites the old name with an empty one rather than leaving it, so a caller
  // cannot go on using a stale value.
  converter_.LoadPropertyByKey(12, &layer);  // nothing stored: an empty text
  EXPECT_EQ(layer.name, "");
  // A null property is accepted and passed over, and closing with no file open, just below, leaves
  // the handle at 0.
  converter_.LoadPropertyByKey(12, nullptr);
  converter_.CloseMiddleFile();
  EXPECT_EQ(converter_.Context().m_middleFile, 0);
  converter_.Context().m_keyframes.resize(3);
  converter_.ClearKeyframesAndActivate();
  EXPECT_TRUE(converter_.Context().m_keyframes.empty());
}

}  // namespace
