// Region boxes, part heads, ports and outlines of equipment and mapped
// conveyance parts. Box geometry is checked against corners worked out by
// hand from L, W, H, the box offset and the frame; no table file exists in
// these tests, as for a drawing whose equipment is found nowhere.
#include "convert/region_boxes.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "convert/equipment_converter.h"
#include "convert/layer_reset.h"
#include "convert/open_vamo2d.h"
#include "convert/placement_frames.h"
#include "document/database.h"
#include "handover/figure_props.h"
#include "platform/mode.h"
#include "platform/text.h"
#include "store/dictionary.h"
#include "store/domain_records.h"
#include "store/entity_classes.h"
#include "store/primitives.h"
#include "store/store.h"
#include "tests/convert/convert_test_support.h"

namespace {

// Passed to the builders throughout; the part-head and outline tests read it back from the low 16
// bits of the entity's layer value.
constexpr int kRegionBoxesLayer = 12;
// For sizes and radii taken straight from a record. Points go through ExpectVec with the wider
// 1e-6, since turned frames bring in sine and cosine rounding.
constexpr double kRegionBoxesTol = 1e-9;

// Frees the chain when the scope ends, which also covers the early return of a failed ASSERT.
// Copying is deleted because two owners would free the same chain twice.
struct RegionBoxesChainOwner {
  Index* head = nullptr;
  explicit RegionBoxesChainOwner(Index* h) : head(h) {}
  ~RegionBoxesChainOwner() { FreeEntityChain(head); }
  RegionBoxesChainOwner(const RegionBoxesChainOwner&) = delete;
  RegionBoxesChainOwner& operator=(const RegionBoxesChainOwner&) = delete;
};

int RegionBoxesChainLength(const Index* chain) {
  int n = 0;
  for (; chain != nullptr; chain = chain->next) ++n;
  return n;
}

// n counts from 1. The result is null for a null entity or an absent subrecord, and otherwise
// points into the entity's own data, so it must not be used after the chain owner is gone. The
// caller casts it to the type that belongs to the kind.
const void* Data(Index* e, int kind, int n = 1) {
  SubrecordNode* node = e != nullptr ? FindNthSubrecord(e->firstSubrecord, kind, n) : nullptr;
  return node != nullptr ? node->data : nullptr;
}

int32_t RegionBoxesIntSubrecord(Index* e, int kind) {
  // -1 stands for a missing subrecord, which differs from the colours the tests expect, so a
  // missing colour shows up as a plain mismatch.
  int32_t value = -1;
  return GetSubrecord(e, kind, 1, &value) == 0 ? value : -1;
}

int32_t RegionBoxesClassOf(const Index* e) {
  int32_t classNo = 0;
  GetEntityClass(e, &classNo);
  return classNo;
}

struct RegionBoxesVec {
  double x, y, z;
};
RegionBoxesVec operator+(RegionBoxesVec a, RegionBoxesVec b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
RegionBoxesVec operator*(RegionBoxesVec a, double f) { return {a.x * f, a.y * f, a.z * f}; }
// Right-handed product: (0,0,1) x (1,0,0) gives (0,1,0). FaceCorners relies on this order to get Y
// from normal and X; swapping the operands would mirror the corners.
RegionBoxesVec Cross(RegionBoxesVec a, RegionBoxesVec b) {
  return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
RegionBoxesVec V(const double p[3]) { return {p[0], p[1], p[2]}; }

void ExpectVec(RegionBoxesVec got, RegionBoxesVec want, const char* what) {
  EXPECT_NEAR(got.x, want.x, 1e-6) << what;
  EXPECT_NEAR(got.y, want.y, 1e-6) << what;
  EXPECT_NEAR(got.z, want.z, 1e-6) << what;
}

// The four corners of a rectangle face of a box record, in the order
// (-x -y), (+x -y), (+x +y), (-x +y), the face's Y axis being normal x X.
std::vector<RegionBoxesVec> FaceCorners(const SRectangle& face) {
  // The face stores its centre, X axis and normal but Y has to be derived. The product has unit
  // length only while normal and X are perpendicular unit vectors, so a skewed or scaled axis in
  // the record would shift the corners and fail the comparison.
  const RegionBoxesVec o = V(face.o), x = V(face.x), y = Cross(V(face.z), V(face.x));
  // r holds full side lengths, hence the halves. A centre of (400,200,0) with r = 600 by 400 gives
  // (100,0), (700,0), (700,400) and (100,400) at z 0.
  const double hw = face.r[0] / 2.0, hd = face.r[1] / 2.0;
  return {o + x * -hw + y * -hd, o + x * hw + y * -hd, o + x * hw + y * hd, o + x * -hw + y * hd};
}

// The corners of a box lying in a frame: local box from `low` to `high`
// mapped by origin + u X + v Y + w Z (unit axes).
std::vector<RegionBoxesVec> FrameCorners(RegionBoxesVec origin, RegionBoxesVec ax, RegionBoxesVec ay, RegionBoxesVec az,
                                         RegionBoxesVec low, RegionBoxesVec high, double w) {
  // low and high count with their x and y; their z is ignored and w sets the height along az. The
  // corner order matches FaceCorners, so the two lists can be compared index by index.
  const auto at = [&](double u, double v) { return origin + ax * u + ay * v + az * w; };
  return {at(low.x, low.y), at(high.x, low.y), at(high.x, high.y), at(low.x, high.y)};
}

// A frame with origin p0 and axes of the given unit directions and scales.
FPointArray RegionBoxesFrame(FPoint p0, RegionBoxesVec ax, RegionBoxesVec ay, RegionBoxesVec az, double sx = 1,
                             double sy = 1, double sz = 1) {
  // An axis of scale 1 ends 128 units from p0, and scale 2 ends at 256. The builder is expected to
  // recover both direction and scale from these end points.
  const auto end = [&](RegionBoxesVec d, double s) {
    return FPoint(p0.x + d.x * 128 * s, p0.y + d.y * 128 * s, p0.z + d.z * 128 * s);
  };
  return {p0, end(ax, sx), end(ay, sy), end(az, sz)};
}

// Holds one piece of equipment that the tests alter as needed. Length, width and height all
// differ, so a builder that mixed up two axes would give wrong corners.
class RegionBoxesTest : public converttest::ConverterFixture {
 protected:
  void SetUp() override {
    // The base SetUp has to be called by hand, because this override replaces it.
    ConverterFixture::SetUp();
    equipment_.code = "X0Z99TESTBOX";
    equipment_.length = 600;
    equipment_.width = 400;
    equipment_.height = 300;
    // Shifts the box along its own X axis before the frame is applied, so a turned or scaled frame
    // turns or scales the shift too.
    equipment_.boxOffset = FPoint(100, 0, 0);
    equipment_.frame = RegionBoxesFrame(FPoint(0, 0, 0), {1, 0, 0}, {0, 1, 0}, {0, 0, 1});
  }

  EquipmentAttribute equipment_;
};

// ---- Region boxes of equipment.

TEST_F(RegionBoxesTest, BoxFromSizeOffsetAndFrame) {
  // The origin, axis directions and scales are kept apart here so that the expected corners can be
  // worked out without the 128-unit frame encoding that the builder reads.
  struct Case {
    const char* what;
    FPoint p0;
    RegionBoxesVec ax, ay, az;
    double sx, sy, sz;
  };
  const Case cases[] = {
      {"unit frame at the origin", FPoint(0, 0, 0), {1, 0, 0}, {0, 1, 0}, {0, 0, 1}, 1, 1, 1},
      {"moved frame", FPoint(1000, -2000, 50), {1, 0, 0}, {0, 1, 0}, {0, 0, 1}, 1, 1, 1},
      {"turned by 90 degrees", FPoint(10, 20, 30), {0, 1, 0}, {-1, 0, 0}, {0, 0, 1}, 1, 1, 1},
      {"turned by 30 degrees",
       FPoint(-5, 7, 0),
       {std::cos(M_PI / 6), std::sin(M_PI / 6), 0},
       {-std::sin(M_PI / 6), std::cos(M_PI / 6), 0},
       {0, 0, 1},
       1,
       1,
       1},
      {"scaled axes", FPoint(0, 0, 0), {1, 0, 0}, {0, 1, 0}, {0, 0, 1}, 2, 1, 0.5},
      {"scaled and turned", FPoint(3, 4, 5), {0, 1, 0}, {-1, 0, 0}, {0, 0, 1}, 0.5, 2, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    equipment_.frame = RegionBoxesFrame(c.p0, c.ax, c.ay, c.az, c.sx, c.sy, c.sz);
    RegionBoxesChainOwner box(
        converter_.Equipment().BuildEquipmentRegionBox(&equipment_, kRegionBoxesLayer, 5, nullptr));
    ASSERT_NE(box.head, nullptr);
    EXPECT_EQ(RegionBoxesClassOf(box.head), 59);
    // The box is one single entity, not a chain of faces.
    EXPECT_EQ(box.head->next, nullptr);
    EXPECT_EQ(RegionBoxesIntSubrecord(box.head, kKindColor), 5);
    const auto* solid = static_cast<const SRectangle2*>(Data(box.head, kKindSrectangle2));
    ASSERT_NE(solid, nullptr);

    // Local box: x 100..700, y 0..400, z 0..300, each axis scaled.
    const RegionBoxesVec low{100 * c.sx, 0, 0}, high{700 * c.sx, 400 * c.sy, 0};
    const RegionBoxesVec o{c.p0.x, c.p0.y, c.p0.z};
    // Expected corners are built apart from the converter. For "scaled and turned" the local x
    // range is 50..350 and y is 0..800, so the first corner is (3, 4 + 50, 5) = (3,54,5) and the
    // third (3 - 800, 4 + 350, 5) = (-797,354,5), with the top face at z 5 + 900 = 905.
    const std::vector<RegionBoxesVec> bottom = FrameCorners(o, c.ax, c.ay, c.az, low, high, 0);
    const std::vector<RegionBoxesVec> top = FrameCorners(o, c.ax, c.ay, c.az, low, high, 300 * c.sz);
    // s[0] is the bottom face and s[1] the top one; a swap would fail on the z values.
    const std::vector<RegionBoxesVec> gotBottom = FaceCorners(solid->s[0]);
    const std::vector<RegionBoxesVec> gotTop = FaceCorners(solid->s[1]);
    for (size_t i = 0; i < 4; ++i) {
      ExpectVec(gotBottom[i], bottom[i], "bottom corner");
      ExpectVec(gotTop[i], top[i], "top corner");
    }
    // The scales end up in the stored side lengths, while the face axes stay unit vectors.
    EXPECT_NEAR(solid->s[0].r[0], 600 * c.sx, kRegionBoxesTol);
    EXPECT_NEAR(solid->s[0].r[1], 400 * c.sy, kRegionBoxesTol);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(solid->l[i], 1);
  }
}

TEST_F(RegionBoxesTest, BoxCentreBeforePlacement) {
  // The unit frame at the origin leaves the local record as built.
  RegionBoxesChainOwner box(converter_.Equipment().BuildEquipmentRegionBox(&equipment_, kRegionBoxesLayer, 0, nullptr));
  ASSERT_NE(box.head, nullptr);
  const auto* solid = static_cast<const SRectangle2*>(Data(box.head, kKindSrectangle2));
  ASSERT_NE(solid, nullptr);
  // The offset places the low edge of the box and not its centre: x is 100 + 600 / 2 = 400 and y
  // is 0 + 400 / 2 = 200.
  ExpectVec(V(solid->s[0].o), {400, 200, 0}, "bottom centre");
  ExpectVec(V(solid->s[1].o), {400, 200, 300}, "top centre");
  ExpectVec(V(solid->s[0].x), {1, 0, 0}, "face axis");
  ExpectVec(V(solid->s[0].z), {0, 0, 1}, "face normal");
  EXPECT_EQ(GetSubrecord(box.head, kKindColor, 1, nullptr) == 0, false);  // colour 0: none
}

TEST_F(RegionBoxesTest, SizesAreRoundedToTwoDecimalsHalvesAway) {
  // 600.125 is exact in binary, so this is a true half and must go up to 600.13; rounding halves
  // to even would give 600.12. The width of 400.004 checks the downward direction.
  equipment_.length = 600.125;
  equipment_.width = 400.004;
  equipment_.height = 299.995;
  equipment_.boxOffset = FPoint(0, 0, 0);
  RegionBoxesChainOwner box(converter_.Equipment().BuildEquipmentRegionBox(&equipment_, kRegionBoxesLayer, 0, nullptr));
  ASSERT_NE(box.head, nullptr);
  const auto* solid = static_cast<const SRectangle2*>(Data(box.head, kKindSrectangle2));
  ASSERT_NE(solid, nullptr);
  EXPECT_NEAR(solid->s[0].r[0], 600.13, 1e-9);
  EXPECT_NEAR(solid->s[0].r[1], 400.0, 1e-9);
  // The height is read as the distance between the two face centres, where 299.995 has to arrive
  // as 300.00.
  EXPECT_NEAR(solid->s[1].o[2] - solid->s[0].o[2], 300.0, 1e-9);
}

TEST_F(RegionBoxesTest, RoundBodyBecomesACylinderAtTheOrigin) {
  RoundBodyAttribute round;
  round.diameter = 500;
  round.height = 800;
  // Moved and turned by 90 degrees, so that the checks below show the frame is applied to a
  // cylinder as well as to a box.
  equipment_.frame = RegionBoxesFrame(FPoint(100, 200, 10), {0, 1, 0}, {-1, 0, 0}, {0, 0, 1});
  RegionBoxesChainOwner box(converter_.Equipment().BuildEquipmentRegionBox(&equipment_, kRegionBoxesLayer, 0, &round));
  ASSERT_NE(box.head, nullptr);
  EXPECT_EQ(Data(box.head, kKindSrectangle2), nullptr);
  const auto* cylinder = static_cast<const SCircle2*>(Data(box.head, kKindScircle2));
  ASSERT_NE(cylinder, nullptr);
  // The box offset and L, W, H do not apply to a round body.
  ExpectVec(V(cylinder->s[0].o), {100, 200, 10}, "bottom centre");
  // The bottom centre lies on the frame's origin and the height runs along the frame's Z: 10 + 800
  // = 810.
  ExpectVec(V(cylinder->s[1].o), {100, 200, 810}, "top centre");
  ExpectVec(V(cylinder->s[0].z), {0, 0, 1}, "normal");
  ExpectVec(V(cylinder->s[0].x), {0, 1, 0}, "first axis along the frame's X");
  for (int i = 0; i < 2; ++i) {
    // Half the diameter of 500. Both radii are stored and must agree, or the body would be an
    // ellipse.
    EXPECT_NEAR(cylinder->s[i].r[0], 250, kRegionBoxesTol);
    EXPECT_NEAR(cylinder->s[i].r[1], 250, kRegionBoxesTol);
  }
  EXPECT_EQ(cylinder->l, 1);
}

TEST_F(RegionBoxesTest, ShortFrameIsNeitherScaledNorTurned) {
  // Three points instead of four. Read as a full frame, the second point would turn X towards the
  // model's Y and, at 256 units, double the length. The box must only be moved: 50 + 400 = 450, 60
  // + 200 = 260, and the length stays 600.
  equipment_.frame = {FPoint(50, 60, 70), FPoint(50, 316, 70), FPoint(0, 0, 0)};
  RegionBoxesChainOwner box(converter_.Equipment().BuildEquipmentRegionBox(&equipment_, kRegionBoxesLayer, 0, nullptr));
  ASSERT_NE(box.head, nullptr);
  const auto* solid = static_cast<const SRectangle2*>(Data(box.head, kKindSrectangle2));
  ASSERT_NE(solid, nullptr);
  ExpectVec(V(solid->s[0].o), {450, 260, 70}, "bottom centre moved by p0 only");
  EXPECT_NEAR(solid->s[0].r[0], 600, kRegionBoxesTol);
}

TEST_F(RegionBoxesTest, DebugModeDrawsTheBoxInItsOwnStyle) {
  SetDebugMode(1);
  RegionBoxesChainOwner box(converter_.Equipment().BuildEquipmentRegionBox(&equipment_, kRegionBoxesLayer, 5, nullptr));
  ASSERT_NE(box.head, nullptr);
  // Debug mode overrides the colour 5 that was passed in.
  EXPECT_EQ(RegionBoxesIntSubrecord(box.head, kKindColor), 7);
  // Only the low byte of the style value is compared. A missing style would read as -1 and give
  // 255 here, so it cannot pass by accident.
  EXPECT_EQ(RegionBoxesIntSubrecord(box.head, kKindStyle) & 0xFF, 5);
}

// ---- Part heads.

TEST_F(RegionBoxesTest, PartHeadCarriesPointNameAndUnknownCategory) {
  equipment_.frame = RegionBoxesFrame(FPoint(11, 22, 33), {1, 0, 0}, {0, 1, 0}, {0, 0, 1});
  // With an empty main name the first alternative wins, although the second one is filled too.
  equipment_.name = "";
  equipment_.altName1 = Jp("洗面器");
  equipment_.altName2 = "second";
  RegionBoxesChainOwner head(converter_.Equipment().BuildEquipmentPartHead(&equipment_, kRegionBoxesLayer, 4));
  ASSERT_NE(head.head, nullptr);
  EXPECT_EQ(RegionBoxesClassOf(head.head), 77);
  // Equipment heads and mapped part heads share class 77; the variant tells them apart, 88 here
  // and 24 for mapped parts.
  EXPECT_EQ(head.head->variant, 88);
  int32_t layer = 0;
  GetEntityLayer(head.head, &layer);
  EXPECT_EQ(layer & 0xFFFF, kRegionBoxesLayer);
  EXPECT_EQ(RegionBoxesIntSubrecord(head.head, kKindColor), 4);
  const auto* point = static_cast<const PPoint*>(Data(head.head, kKindPpoint));
  ASSERT_NE(point, nullptr);
  ExpectVec(V(point->p), {11, 22, 33}, "head point");
  const auto* name = static_cast<const char*>(Data(head.head, kKindName));
  ASSERT_NE(name, nullptr);
  // The store keeps the name in EUC, so it is turned back into UTF-8 before the comparison.
  EXPECT_EQ(EucToUtf8(name), "洗面器");
  TypeRecord type{};
  // Asserted, because the zero-initialised record would otherwise make the checks for 0
  // meaningless.
  ASSERT_EQ(GetSubrecord(head.head, kKindType, 1, &type), 0);
  EXPECT_EQ(type.dat[0], 0);
  EXPECT_EQ(type.dat[1], 99);
  EXPECT_EQ(type.dat[2], 0);
}

// The first non-empty text of name, first alternative, second alternative and code is taken. The
// language mode matters in the last two rows, where the four are empty and a fixed text is used.
TEST_F(RegionBoxesTest, PartHeadNameFallsBackInOrder) {
  struct Case {
    const char* name;
    const char* alt1;
    const char* alt2;
    const char* code;
    bool english;
    const char* expected;
  };
  const Case cases[] = {
      {"main", "alt1", "alt2", "CODE", false, "main"}, {"", "alt1", "alt2", "CODE", false, "alt1"},
      {"", "", "alt2", "CODE", false, "alt2"},         {"", "", "", "CODE", false, "CODE"},
      {"", "", "", "", false, "不明な器具"},           {"", "", "", "", true, "Unknown Equipment"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.expected);
    // Set on each pass, so the English row does not depend on the mode left by the rows before it.
    SetEngMode(c.english ? 1 : 0);
    equipment_.name = c.name;
    equipment_.altName1 = c.alt1;
    equipment_.altName2 = c.alt2;
    equipment_.code = c.code;
    RegionBoxesChainOwner head(converter_.Equipment().BuildEquipmentPartHead(&equipment_, kRegionBoxesLayer, 0));
    ASSERT_NE(head.head, nullptr);
    const auto* name = static_cast<const char*>(Data(head.head, kKindName));
    ASSERT_NE(name, nullptr);
    EXPECT_EQ(EucToUtf8(name), c.expected);
  }
}

TEST_F(RegionBoxesTest, LongNameIsCutOnACharacterBoundary) {
  std::string sixty;
  for (int i = 0; i < 60; ++i) sixty += "機";
  // The attribute is filled in Shift-JIS while the stored name is EUC, so the cut has to respect
  // the characters of the stored encoding.
  equipment_.name = Utf8ToSjis(sixty);
  RegionBoxesChainOwner head(converter_.Equipment().BuildEquipmentPartHead(&equipment_, kRegionBoxesLayer, 0));
  ASSERT_NE(head.head, nullptr);
  const auto* name = static_cast<const char*>(Data(head.head, kKindName));
  ASSERT_NE(name, nullptr);
  // The character takes two bytes in EUC, so sixty of them need 120 and the stored 50 bytes hold
  // exactly 25.
  EXPECT_EQ(std::strlen(name), 50u);
  // The expected text is cut in UTF-8, where the same character is longer, hence the
  // multiplication by its own size instead of by two.
  EXPECT_EQ(EucToUtf8(name), sixty.substr(0, 25 * std::string("機").size()));
}

// The limit counts bytes, not characters, and a character that would cross it is dropped whole, so
// the result may be shorter than the limit.
TEST(CutEucText, KeepsWholeCharacters) {
  struct Case {
    std::string text;
    size_t max;
    std::string expected;
  };
  const std::string kanji = Utf8ToEuc("機");  // two bytes
  const std::string kana = Utf8ToEuc("ｱ");    // 0x8E + one byte
  const std::string ab = "ab";
  // ab plus two kanji is six bytes: a limit of 5 falls inside the second kanji and leaves four
  // bytes. The lead bytes 0x8E and 0x8F open characters of two and three bytes. The lone 0xB5 goes
  // even though the text is far below its limit, because its second byte is missing.
  const Case cases[] = {
      {ab + kanji + kanji, 5, ab + kanji},  // the second kanji would cross
      {ab + kanji + kanji, 6, ab + kanji + kanji},
      {kana + "x", 1, ""},
      {kana + "x", 3, kana + "x"},
      {"\x8F\xA1\xA1z", 2, ""},  // a three-byte character
      {"\x8F\xA1\xA1z", 3, "\x8F\xA1\xA1"},
      {ab + "\xB5", 10, ab},  // a broken last character
      {"", 50, ""},
  };
  for (const Case& c : cases) EXPECT_EQ(CutEucText(c.text, c.max), c.expected);
}

// ---- Ports.

TEST(GetPortKindCode, ByClassSubClassAndEnd) {
  struct Case {
    int c, s, e, expected;
  };
  // The end flag changes the code within one class: class 0 gives 72 at end 2 and 71 at end 1. For
  // class 5 the sub-class decides as well: 21 gives 58 or 87 depending on the end, while 3 gives
  // 0, the result for a combination without a code.
  const Case cases[] = {
      {0, 0, 2, 72},  {0, 17, 1, 71}, {2, 0, 2, 122}, {3, 5, 0, 121},
      {5, 21, 2, 58}, {5, 21, 1, 87}, {5, 3, 2, 0},   {1, 3, 1, 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(GetPortKindCode(c.c, c.s, c.e), c.expected) << c.c << "," << c.s << "," << c.e;
  }
}

TEST_F(RegionBoxesTest, PortsCarryPositionKindAndValuesNewestFirst) {
  // The sub-class stays at its default here; class 0 with end flag 2 must give kind 72. The second
  // connection, class 5, sub-class 21 and end 1, must give 87.
  EquipmentConnection a;
  a.position = FPoint(1, 2, 3);
  a.connectionClass = 0;
  a.endFlag = 2;
  a.firstValue = 25.0;
  a.secondValue = 40.0;
  EquipmentConnection b;
  b.position = FPoint(4, 5, 6);
  b.connectionClass = 5;
  b.subClass = 21;
  b.endFlag = 1;
  b.firstValue = 50.0;
  b.secondValue = 65.0;
  equipment_.connections = {a, b};

  RegionBoxesChainOwner ports(converter_.Equipment().BuildEquipmentPorts(&equipment_, kRegionBoxesLayer));
  ASSERT_EQ(RegionBoxesChainLength(ports.head), 2);
  struct Want {
    RegionBoxesVec at;
    int kind;
    double first, second;
  };
  // b comes before a, the reverse of the order in connections. The values all differ, so a swap of
  // ports or of first and second value is noticed.
  const Want wants[] = {{{4, 5, 6}, 87, 50.0, 65.0}, {{1, 2, 3}, 72, 25.0, 40.0}};
  Index* e = ports.head;
  for (const Want& want : wants) {
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(RegionBoxesClassOf(e), 79);
    // The null output only asks whether the subrecord exists: outside debug mode a port has no
    // colour of its own.
    EXPECT_EQ(GetSubrecord(e, kKindColor, 1, nullptr) == 0, false);
    const auto* point = static_cast<const PPoint*>(Data(e, kKindPpoint));
    ASSERT_NE(point, nullptr);
    ExpectVec(V(point->p), want.at, "port position");
    // The node is fetched instead of its data alone because the record length is checked too,
    // before the fixed offsets below are read.
    SubrecordNode* node = FindNthSubrecord(e->firstSubrecord, kKindKutidt, 1);
    ASSERT_NE(node, nullptr);
    ASSERT_EQ(node->length, 80);
    const auto* bytes = static_cast<const uint8_t*>(node->data);
    int32_t kind = 0;
    double second = 0, first = 0;
    // The fields are copied out by byte offset, which pins the layout and avoids reading a double
    // through a pointer that may be misaligned. The second value comes before the first: bytes
    // 32..39 against 56..63.
    std::memcpy(&kind, bytes + 16, 4);
    std::memcpy(&second, bytes + 32, 8);
    std::memcpy(&first, bytes + 56, 8);
    EXPECT_EQ(kind, want.kind);
    EXPECT_EQ(second, want.second);
    EXPECT_EQ(first, want.first);
    // Whatever lies outside the three fields has to be zero, so leftover memory in the record
    // would be caught.
    for (size_t i = 0; i < 80; ++i) {
      if ((i >= 16 && i < 20) || (i >= 32 && i < 40) || (i >= 56 && i < 64)) continue;
      EXPECT_EQ(bytes[i], 0) << "byte " << i;
    }
    e = e->next;
  }
}

TEST_F(RegionBoxesTest, PortsAreMarkedInDebugModeAndAbsentWithoutConnections) {
  EXPECT_EQ(converter_.Equipment().BuildEquipmentPorts(&equipment_, kRegionBoxesLayer), nullptr);
  SetDebugMode(1);
  // One default-made connection is enough to get a port; the test looks at nothing but its colour.
  equipment_.connections.resize(1);
  RegionBoxesChainOwner ports(converter_.Equipment().BuildEquipmentPorts(&equipment_, kRegionBoxesLayer));
  ASSERT_NE(ports.head, nullptr);
  EXPECT_EQ(RegionBoxesIntSubrecord(ports.head, kKindColor), 3);
}

// ---- Outlines.

TEST_F(RegionBoxesTest, OutlinesOfDrawnRecordsOnly) {
  // Outlines take their colour from the equipment; the builder call has no colour argument, unlike
  // the box and the part head.
  equipment_.color = 0x0000FF;
  EquipmentOutline drawn;
  drawn.flag = 1;
  drawn.points = {FPoint(0, 0, 5), FPoint(100, 0, 5), FPoint(100, 50, 5)};
  EquipmentOutline hidden;
  hidden.flag = 0;
  hidden.points = {FPoint(0, 0, 0), FPoint(1, 1, 0)};
  EquipmentOutline second;
  // Flag 3 is drawn just like flag 1, while flag 0 leaves the record out.
  second.flag = 3;
  second.points = {FPoint(-1, -2, -3), FPoint(4, 5, 6)};
  equipment_.outlines = {drawn, hidden, second};

  // The index comes from the same converter, so the expected colour word below does not depend on
  // how the palette is laid out.
  const int colorIndex = converter_.GetColorIndex(equipment_.color, false, false);
  RegionBoxesChainOwner outlines(converter_.Equipment().BuildEquipmentOutlines(&equipment_, kRegionBoxesLayer));
  ASSERT_EQ(RegionBoxesChainLength(outlines.head), 2);
  const EquipmentOutline* expected[] = {&second, &drawn};  // newest first
  Index* e = outlines.head;
  for (const EquipmentOutline* want : expected) {
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(RegionBoxesClassOf(e), 58);
    EXPECT_EQ(e->variant, 62);
    int32_t mode = 0, modeno = 0, layer = 0;
    GetEntityMode(e, &mode, &modeno);
    GetEntityLayer(e, &layer);
    EXPECT_EQ(mode, 1);
    EXPECT_EQ(modeno, 5);
    EXPECT_EQ(layer & 0xFFFF, kRegionBoxesLayer);
    const auto* polyline = static_cast<const SPolyline*>(Data(e, kKindSpolyline));
    ASSERT_NE(polyline, nullptr);
    // The colour index sits above the low five bits of a fixed pattern: index 3 would give
    // 0xC0600060.
    EXPECT_EQ(polyline->head.sur, 0xC0600000u | (static_cast<uint32_t>(colorIndex) << 5));
    EXPECT_EQ(polyline->flg, 1u);
    // Asserted, since the loop indexes want->points by the stored count and would run past its end
    // if the record had more vertices.
    ASSERT_EQ(polyline->cnt, static_cast<int32_t>(want->points.size()));
    for (int i = 0; i < polyline->cnt; ++i) {
      EXPECT_EQ(polyline->p[i].typ, 1);
      EXPECT_EQ(polyline->p[i].sty, 0);
      ExpectVec({polyline->p[i].x, polyline->p[i].y, polyline->p[i].z},
                {want->points[i].x, want->points[i].y, want->points[i].z}, "vertex");
    }
    e = e->next;
  }
}

TEST_F(RegionBoxesTest, FilledEquipmentHasNoOutlines) {
  EquipmentOutline drawn;
  drawn.flag = 1;
  drawn.points = {FPoint(0, 0, 0), FPoint(1, 0, 0)};
  equipment_.outlines = {drawn};
  // The fill mode outweighs the flag of the outline: the same record would be drawn if the
  // equipment were not filled.
  equipment_.fillMode = 1;
  EXPECT_EQ(converter_.Equipment().BuildEquipmentOutlines(&equipment_, kRegionBoxesLayer), nullptr);
}

// ---- Mapped conveyance parts.

TEST_F(RegionBoxesTest, PartBoxStandsOnTheOffsetAlongThePartDirections) {
  ConveyancePartAttribute part;
  part.partCode = "HANGER01";
  part.points = {FPoint(1000, 500, 200)};
  // X along the model's Y, Y along -X.
  part.directions = {FPoint(0, 0, 0), FPoint(0, 10, 0), FPoint(-10, 0, 0), FPoint(0, 0, 10)};
  RegionBoxesChainOwner box(converter_.Equipment().BuildPartRegionBox(&part, FPoint(-50, -25, 10), FPoint(100, 50, 30),
                                                                      kRegionBoxesLayer, 6));
  ASSERT_NE(box.head, nullptr);
  EXPECT_EQ(RegionBoxesClassOf(box.head), 59);
  EXPECT_EQ(RegionBoxesIntSubrecord(box.head, kKindColor), 6);
  const auto* solid = static_cast<const SRectangle2*>(Data(box.head, kKindSrectangle2));
  ASSERT_NE(solid, nullptr);
  // Local box x -50..50, y -25..25, z 10..40 around the part's origin.
  const RegionBoxesVec o{1000, 500, 200}, ax{0, 1, 0}, ay{-1, 0, 0}, az{0, 0, 1};
  // The offset is the low corner of the box and not its centre. The first bottom corner is
  // therefore 50 back along X and 25 back along Y: (1000 + 25, 500 - 50, 200 + 10) =
  // (1025,450,210), and the top face lies 30 higher at z 240.
  const std::vector<RegionBoxesVec> bottom = FrameCorners(o, ax, ay, az, {-50, -25, 0}, {50, 25, 0}, 10);
  const std::vector<RegionBoxesVec> top = FrameCorners(o, ax, ay, az, {-50, -25, 0}, {50, 25, 0}, 40);
  const std::vector<RegionBoxesVec> gotBottom = FaceCorners(solid->s[0]);
  const std::vector<RegionBoxesVec> gotTop = FaceCorners(solid->s[1]);
  for (size_t i = 0; i < 4; ++i) {
    ExpectVec(gotBottom[i], bottom[i], "bottom corner");
    ExpectVec(gotTop[i], top[i], "top corner");
  }
}

TEST_F(RegionBoxesTest, RoundHorizontalPartIsACylinderAlongY) {
  ConveyancePartAttribute part;
  // This part code gives a cylinder where HANGER01 above gives a box.
  part.partCode = "DSNTKIKI02";
  part.points = {FPoint(10, 20, 30)};
  part.directions = {FPoint(0, 0, 0), FPoint(10, 0, 0), FPoint(0, 10, 0), FPoint(0, 0, 10)};
  RegionBoxesChainOwner box(
      converter_.Equipment().BuildPartRegionBox(&part, FPoint(7, 7, 7), FPoint(200, 900, 55), kRegionBoxesLayer, 0));
  ASSERT_NE(box.head, nullptr);
  const auto* cylinder = static_cast<const SCircle2*>(Data(box.head, kKindScircle2));
  ASSERT_NE(cylinder, nullptr);
  // Offset and height are not used.
  ExpectVec(V(cylinder->s[0].o), {10, 20, 30}, "bottom centre");
  // The second size value is the length, 20 + 900 = 920 along the part's Y.
  ExpectVec(V(cylinder->s[1].o), {10, 920, 30}, "top centre");
  ExpectVec(V(cylinder->s[0].x), {0, 0, 1}, "first axis");
  ExpectVec(V(cylinder->s[0].z), {0, 1, 0}, "normal");
  // The first size value is the diameter, so 200 gives a radius of 100.
  EXPECT_NEAR(cylinder->s[1].r[0], 100, kRegionBoxesTol);
  EXPECT_NEAR(cylinder->s[1].r[1], 100, kRegionBoxesTol);
}

TEST_F(RegionBoxesTest, MappedPartHeadTypeAndName) {
  struct Case {
    double d, e, f;
    int expected[3];
  };
  // The three values are cut towards zero, so 3.9 becomes 3 and -2.7 becomes -2. Three zeros turn
  // into 0, 99, 0, the type of an equipment head; one non-zero value is enough to keep the triple
  // as given, as in 0, 0, 7.
  const Case cases[] = {
      {0, 0, 0, {0, 99, 0}},    {0, 0, 7, {0, 0, 7}},       {3.9, 0, 0, {3, 0, 0}},
      {0, -2.7, 0, {0, -2, 0}}, {12, 34, 56, {12, 34, 56}},
  };
  ConveyancePartAttribute part;
  part.partCode = "UTMCODE";
  // Two points, to show that the head sits on the first one.
  part.points = {FPoint(5, 6, 7), FPoint(8, 9, 10)};
  for (const Case& c : cases) {
    double values[26] = {};
    // The type is read from elements 3 to 5 of the value array; the rest stay zero on each pass.
    values[3] = c.d;
    values[4] = c.e;
    values[5] = c.f;
    RegionBoxesChainOwner head(converter_.Equipment().BuildMappedPartHead(&part, values, kRegionBoxesLayer, 2));
    ASSERT_NE(head.head, nullptr);
    EXPECT_EQ(RegionBoxesClassOf(head.head), 77);
    EXPECT_EQ(head.head->variant, 24);
    TypeRecord type{};
    ASSERT_EQ(GetSubrecord(head.head, kKindType, 1, &type), 0);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(type.dat[i], c.expected[i]) << c.d << "," << c.e << "," << c.f;
    const auto* point = static_cast<const PPoint*>(Data(head.head, kKindPpoint));
    ASSERT_NE(point, nullptr);
    ExpectVec(V(point->p), {5, 6, 7}, "first point");
  }
}

TEST_F(RegionBoxesTest, MappedPartHeadNameFallsBackToCodeThenUnknown) {
  // Zeros are enough here, because the name comes from the part and not from the value array.
  double values[26] = {};
  ConveyancePartAttribute part;
  struct Case {
    const char* name;
    const char* code;
    const char* expected;
  };
  const Case cases[] = {{"Hanger", "HGR1", "Hanger"}, {"", "HGR1", "HGR1"}, {"", "", "不明な部材"}};
  for (const Case& c : cases) {
    part.partName = c.name;
    part.partCode = c.code;
    RegionBoxesChainOwner head(converter_.Equipment().BuildMappedPartHead(&part, values, kRegionBoxesLayer, 0));
    ASSERT_NE(head.head, nullptr);
    const auto* name = static_cast<const char*>(Data(head.head, kKindName));
    ASSERT_NE(name, nullptr);
    EXPECT_EQ(EucToUtf8(name), c.expected);
  }
}

// A null attribute gives a null chain from each of the six builders, so nothing has to be freed
// and no owner is needed.
TEST_F(RegionBoxesTest, NullAttributesMakeNothing) {
  EXPECT_EQ(converter_.Equipment().BuildEquipmentRegionBox(nullptr, kRegionBoxesLayer, 0, nullptr), nullptr);
  EXPECT_EQ(converter_.Equipment().BuildEquipmentPartHead(nullptr, kRegionBoxesLayer, 0), nullptr);
  EXPECT_EQ(converter_.Equipment().BuildEquipmentPorts(nullptr, kRegionBoxesLayer), nullptr);
  EXPECT_EQ(converter_.Equipment().BuildEquipmentOutlines(nullptr, kRegionBoxesLayer), nullptr);
  EXPECT_EQ(converter_.Equipment().BuildPartRegionBox(nullptr, FPoint(), FPoint(1, 1, 1), kRegionBoxesLayer, 0),
            nullptr);
  EXPECT_EQ(converter_.Equipment().BuildMappedPartHead(nullptr, nullptr, kRegionBoxesLayer, 0), nullptr);
}

TEST_F(RegionBoxesTest, FailedBoxAddsItsMessage) {
  // English mode lets the messages be compared as plain text below.
  SetEngMode(1);
  // From here on store allocations fail, which makes both builders return null although their
  // attributes are filled in.
  FailStoreAllocationsAfterForTest(0);
  EXPECT_EQ(converter_.Equipment().BuildEquipmentRegionBox(&equipment_, kRegionBoxesLayer, 0, nullptr), nullptr);
  ConveyancePartAttribute part;
  // Gives the part its origin, as in the box tests above.
  part.points = {FPoint()};
  EXPECT_EQ(converter_.Equipment().BuildPartRegionBox(&part, FPoint(), FPoint(1, 1, 1), kRegionBoxesLayer, 0), nullptr);
  // Lifts the forced failure again. The setting is not part of the fixture object, so it must not
  // stay on for the code that runs afterwards.
  FailStoreAllocationsAfterForTest(-1);
  // One message per failed builder, in the order of the calls. The size is asserted before the two
  // entries are indexed.
  ASSERT_EQ(converter_.Context().m_conversionMessages.size(), 2u);
  EXPECT_EQ(converter_.Context().m_conversionMessages[0],
            "Failed to convert equipment into existing-region-box figures.");
  EXPECT_EQ(converter_.Context().m_conversionMessages[1],
            "Failed to create existing-region-box figures for duct/pipe parts.");
}

}  // namespace
