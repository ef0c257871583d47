// Standard parts of equipment: a part of the drawing's part store placed on
// the equipment's frame (its placement record against the frame's axes,
// scale and handedness), the part head, the equipment colour rule, the
// colour paint and the failures.
#include "convert/standard_parts.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "convert/equipment_converter.h"
#include "convert/layer_reset.h"
#include "convert/open_vamo2d.h"
#include "document/database.h"
#include "handover/figure_props.h"
#include "platform/mode.h"
#include "platform/text.h"
#include "store/dictionary.h"
#include "store/entity_classes.h"
#include "store/primitives.h"
#include "store/store.h"
#include "tests/convert/convert_test_support.h"

namespace {

// The layer handed to each conversion here; the placement test looks for it again in the low 16
// bits of the part's layer word.
constexpr int kStandardPartsLayer = 12;

// Owns a chain handed out through &head and frees it at the end of the scope, also when an ASSERT
// leaves the test early. Do not copy one: both copies would free the same entities.
struct StandardPartsChainOwner {
  Index* head = nullptr;
  ~StandardPartsChainOwner() { FreeEntityChain(head); }
};

int StandardPartsChainLength(const Index* chain) {
  int n = 0;
  for (; chain != nullptr; chain = chain->next) ++n;
  return n;
}

// Reads the first placement record of an entity. The record is zeroed first, so a failed read
// gives zeros and a recorded failure, not stray memory. It has to be EXPECT here, since a function
// with a return value cannot hold an ASSERT.
Brep BrepOf(Index* e) {
  Brep brep;
  std::memset(&brep, 0, sizeof brep);
  EXPECT_EQ(GetSubrecord(e, kKindBrep, 1, &brep), 0);
  return brep;
}

// Gives -1 for an entity without a colour, so a comparison with an expected positive colour fails
// there instead of passing by chance.
int32_t ColorOf(Index* e) {
  int32_t value = -1;
  return GetSubrecord(e, kKindColor, 1, &value) == 0 ? value : -1;
}

class StandardPartsTest : public converttest::ConverterFixture {
 protected:
  // The mode is set after the base class has done its own set-up, so this value is the one the
  // tests run with. The missing-part test compares a message with English text.
  void SetUp() override {
    ConverterFixture::SetUp();
    SetEngMode(1);
  }

  // An equipment whose axes are the given vectors from p0 (each 128 long
  // at scale 1).
  static EquipmentAttribute Equipment(const FPoint& p0, const FPoint& x, const FPoint& y, const FPoint& z) {
    EquipmentAttribute a;
    // The two codes differ so that a test can tell which one was used: the placement record must
    // carry normalizedCode, while the colour rule looks at code.
    a.code = "S3100%TOILET";
    a.normalizedCode = "S0100%TOILET";
    // The frame holds four points, not vectors: the origin, then the end of each axis. With p0
    // (100, 200, 50) and x (0, 128, 0) the second point is (100, 328, 50).
    a.frame = {p0, p0 + x, p0 + y, p0 + z};
    return a;
  }
};

// ---- Placement on the frame.

struct FrameCase {
  const char* what;
  FPoint p0, x, y, z;
  bool mirrored;
};

TEST_F(StandardPartsTest, StoredPartIsPlacedOnTheFrameAxes) {
  // 30 degrees: c is about 0.866 and s is 0.5. In the scaled case X is 256 long, so its expected
  // row is (1.732, 1, 0); the Y row is (-0.5, 0.866, 0) and the Z row (0, 0, 0.5).
  const double c = std::cos(M_PI / 6), s = std::sin(M_PI / 6);
  const FrameCase cases[] = {
      {"turned 90 degrees about Z", {100, 200, 50}, {0, 128, 0}, {-128, 0, 0}, {0, 0, 128}, false},
      {"left-handed (mirrored)", {100, 200, 50}, {0, 128, 0}, {128, 0, 0}, {0, 0, 128}, true},
      {"scaled 2, 1, 0.5 and turned 30 degrees",
       {-40, 15, 3},
       {256 * c, 256 * s, 0},
       {-128 * s, 128 * c, 0},
       {0, 0, 64},
       false},
      {"lying on its side (X up)", {0, 0, 0}, {0, 0, 128}, {0, 128, 0}, {-128, 0, 0}, false},
  };
  for (const FrameCase& k : cases) {
    SCOPED_TRACE(k.what);
    EquipmentAttribute a = Equipment(k.p0, k.x, k.y, k.z);
    // Declared inside the loop, so the chain of one case is freed before the next case converts.
    StandardPartsChainOwner chain;
    ASSERT_EQ(converter_.Equipment().ConvertStoredStandardEquipment(&a, nullptr, kStandardPartsLayer, 0, "Toilet",
                                                                    &chain.head),
              0);
    // Two entities are required before going on, because head->next is used below without a test
    // for null.
    ASSERT_EQ(StandardPartsChainLength(chain.head), 2);

    // The part head first, at the frame origin.
    Index* head = chain.head;
    EXPECT_EQ(head->classNo, kClassPartHead);
    EXPECT_EQ(head->variant, 24);
    PPoint pp{};
    ASSERT_EQ(GetSubrecord(head, kKindPpoint, 1, &pp), 0);
    EXPECT_NEAR(pp.p[0], k.p0.x, 1e-9);
    EXPECT_NEAR(pp.p[1], k.p0.y, 1e-9);
    EXPECT_NEAR(pp.p[2], k.p0.z, 1e-9);

    // The part: each local axis goes onto the frame's axis with its scale
    // (axis length / 128), whatever the handedness; the origin onto p0.
    Index* part = head->next;
    EXPECT_EQ(part->classNo, kClassPart);
    // Just the low 16 bits are compared with the layer; whatever the upper half of the word holds
    // is left out of this check.
    EXPECT_EQ(part->layer & 0xffff, kStandardPartsLayer);
    const Brep brep = BrepOf(part);
    const FPoint axes[3] = {k.x, k.y, k.z};
    // The rows are the images of the local axes and row 3 is the shift, so a point is multiplied
    // as a row vector from the left. The last column must therefore stay 0, 0, 0, 1.
    for (int row = 0; row < 3; ++row) {
      EXPECT_NEAR(brep.matSet[row][0], axes[row].x / 128, 1e-9) << "row " << row;
      EXPECT_NEAR(brep.matSet[row][1], axes[row].y / 128, 1e-9) << "row " << row;
      EXPECT_NEAR(brep.matSet[row][2], axes[row].z / 128, 1e-9) << "row " << row;
      EXPECT_NEAR(brep.matSet[row][3], 0.0, 1e-12) << "row " << row;
    }
    EXPECT_NEAR(brep.matSet[3][0], k.p0.x, 1e-9);
    EXPECT_NEAR(brep.matSet[3][1], k.p0.y, 1e-9);
    EXPECT_NEAR(brep.matSet[3][2], k.p0.z, 1e-9);
    EXPECT_NEAR(brep.matSet[3][3], 1.0, 1e-12);
    // The flag comes in addition to the matrix and does not replace it: in the mirrored case the
    // rows still equal the given axes. There X x Y is (0, 0, -1) against a Z of (0, 0, 1), which
    // makes the frame left-handed.
    EXPECT_EQ(brep.fMirror, k.mirrored ? 1 : 0);
    EXPECT_STREQ(brep.code, "S0100%TOILET");
  }
}

TEST_F(StandardPartsTest, ShortFrameKeepsThePartUnturnedAtItsOrigin) {
  EquipmentAttribute a;
  a.normalizedCode = "S0100%TOILET";
  // Just two of the four points. The second lies 256 along Y, so a converter that used this lone
  // axis would turn the part and scale it by 2; the unit rows below show that it is ignored, while
  // the first point still gives the shift.
  a.frame = {FPoint(7, 8, 9), FPoint(7, 8 + 256, 9)};
  StandardPartsChainOwner chain;
  ASSERT_EQ(
      converter_.Equipment().ConvertStoredStandardEquipment(&a, nullptr, kStandardPartsLayer, 0, "x", &chain.head), 0);
  ASSERT_EQ(StandardPartsChainLength(chain.head), 2);
  const Brep brep = BrepOf(chain.head->next);
  // Exact comparison is right here: unit rows and the copied origin involve no division, unlike
  // the axis rows of a full frame.
  for (int r = 0; r < 3; ++r)
    for (int col = 0; col < 4; ++col) EXPECT_DOUBLE_EQ(brep.matSet[r][col], r == col ? 1.0 : 0.0);
  EXPECT_DOUBLE_EQ(brep.matSet[3][0], 7);
  EXPECT_DOUBLE_EQ(brep.matSet[3][1], 8);
  EXPECT_DOUBLE_EQ(brep.matSet[3][2], 9);
  EXPECT_EQ(brep.fMirror, 0);
  PPoint pp{};
  ASSERT_EQ(GetSubrecord(chain.head, kKindPpoint, 1, &pp), 0);
  EXPECT_DOUBLE_EQ(pp.p[0], 7);
  EXPECT_DOUBLE_EQ(pp.p[1], 8);
  EXPECT_DOUBLE_EQ(pp.p[2], 9);
}

TEST_F(StandardPartsTest, HeadNameIsStoredInEucJp) {
  EquipmentAttribute a = Equipment({0, 0, 0}, {128, 0, 0}, {0, 128, 0}, {0, 0, 128});
  // The name goes in through Jp and must come out as EUC-JP. The expected bytes are made from the
  // same literal by Utf8ToEuc, so the comparison is byte for byte.
  const std::string name = Jp("洋風便器");
  StandardPartsChainOwner chain;
  ASSERT_EQ(
      converter_.Equipment().ConvertStoredStandardEquipment(&a, nullptr, kStandardPartsLayer, 0, name, &chain.head), 0);
  void* text = nullptr;
  // This call gives the address of the stored text instead of filling a struct. The text is then
  // read up to its closing zero, so it has to be stored with one.
  ASSERT_EQ(GetSubrecordData(chain.head, kKindName, 1, &text), 0);
  ASSERT_NE(text, nullptr);
  EXPECT_EQ(std::string(static_cast<const char*>(text)), Utf8ToEuc("洋風便器"));
}

// A name that does not fit the placement record is refused rather than cut
// (a cut name would name another part): no chain and no message.
TEST_F(StandardPartsTest, OverlongPartNameIsRefused) {
  EquipmentAttribute a = Equipment({0, 0, 0}, {128, 0, 0}, {0, 128, 0}, {0, 0, 128});
  // 55 characters are one too many. The second half of the test shows that 54, which take 55 bytes
  // with the closing zero, still fit and come back uncut.
  a.normalizedCode = std::string(55, 'S');
  // A non-null value that is no entity, so a null afterwards can only have been written by the
  // converter. It is a plain pointer and not a chain owner, which would try to free this address
  // if it were left standing.
  Index* chain = reinterpret_cast<Index*>(&a);  // must be cleared
  EXPECT_EQ(converter_.Equipment().ConvertStoredStandardEquipment(&a, nullptr, kStandardPartsLayer, 0, "x", &chain),
            -1);
  EXPECT_EQ(chain, nullptr);
  EXPECT_TRUE(converter_.Context().m_conversionMessages.empty());

  a.normalizedCode = std::string(54, 'S');
  StandardPartsChainOwner fits;
  EXPECT_EQ(converter_.Equipment().ConvertStoredStandardEquipment(&a, nullptr, kStandardPartsLayer, 0, "x", &fits.head),
            0);
  EXPECT_EQ(std::string(BrepOf(fits.head->next).code), a.normalizedCode);
}

// ---- Colours.

struct ColorCase {
  const char* what;
  const char* code;
  int outlineFlag;  // -1: no outline
  int fillMode;
  int drawKind;   // expected bits 21-23 of the part's surface word
  int drawValue;  // expected bits 5-20; -1: the render colour of the RGB
};

TEST_F(StandardPartsTest, EquipmentColourRule) {
  // Three different numbers, so the result tells which branch was taken. A code beginning with S
  // gives 172 or 171, one beginning with A gives 173 or 171, and the E code gives 0 whatever is
  // set here. "A1" has no third character and falls to 171.
  converter_.Context().m_fillColorCeramic = 172;
  converter_.Context().m_fillColorNozzle = 173;
  converter_.Context().m_fillColorOther = 171;
  const ColorCase cases[] = {
      {"drawn outline, no fill mode: outline colour", "S0100%X", 1, 0, 3, -1},
      {"drawn outline with fill mode: colour of the code", "S0100%X", 1, 1, 0, 172},
      {"outline not drawn: colour of the code", "S0100%X", 0, 0, 0, 172},
      {"sanitary, other third character", "S0W00%X", -1, 0, 0, 171},
      {"air conditioning nozzle", "A1W00%X", -1, 0, 0, 173},
      {"air conditioning, other", "A010%X", -1, 0, 0, 171},
      {"electrical code: none", "E0W00%X", -1, 0, 0, 0},
      {"two characters", "A1", -1, 0, 0, 171},
  };
  const uint32_t rgb = 0x00336699;
  for (const ColorCase& k : cases) {
    SCOPED_TRACE(k.what);
    EquipmentAttribute a = Equipment({0, 0, 0}, {128, 0, 0}, {0, 128, 0}, {0, 0, 128});
    a.code = k.code;
    a.color = rgb;
    a.fillMode = k.fillMode;
    // With -1 the outline list stays empty, which is not the same input as one outline whose flag
    // is 0.
    if (k.outlineFlag >= 0) {
      EquipmentOutline outline;
      outline.flag = k.outlineFlag;
      a.outlines.push_back(outline);
    }
    StandardPartsChainOwner chain;
    ASSERT_EQ(
        converter_.Equipment().ConvertStoredStandardEquipment(&a, nullptr, kStandardPartsLayer, 0, "x", &chain.head),
        0);
    const uint32_t sur = BrepOf(chain.head->next).sur;
    // The expected index of the RGB is asked from the same converter that made the part, so the
    // test does not have to know the palette number.
    const int expected = k.drawValue < 0 ? converter_.GetColorIndex(rgb, true, false) : k.drawValue;
    // Kind and value share one word: three bits from bit 21, sixteen from bit 5. Colour 172 with
    // kind 0 adds 172 * 32 = 5504 to the word.
    EXPECT_EQ((sur >> 21) & 7u, static_cast<uint32_t>(k.drawKind));
    EXPECT_EQ((sur >> 5) & 0xffffu, static_cast<uint32_t>(expected));
  }
}

TEST_F(StandardPartsTest, CallerColourPaintsEveryEntity) {
  EquipmentAttribute a = Equipment({0, 0, 0}, {128, 0, 0}, {0, 128, 0}, {0, 0, 128});
  StandardPartsChainOwner chain;
  ASSERT_EQ(
      converter_.Equipment().ConvertStoredStandardEquipment(&a, nullptr, kStandardPartsLayer, 9, "x", &chain.head), 0);
  // Walks head and part alike: painting just one of them would leave the other with a different
  // colour or none.
  for (Index* e = chain.head; e != nullptr; e = e->next) EXPECT_EQ(ColorOf(e), 9);
}

TEST_F(StandardPartsTest, StoredPartMadeWholeOnlyWithHeadNameAndColour) {
  // Out of memory at each allocation in turn: the answer 0 (made whole)
  // only for a part whose head carries its name and whose every entity
  // carries the caller's colour; less is 1 (made in part) or -1.
  for (int after = 0;; ++after) {
    SCOPED_TRACE(after);
    ASSERT_LT(after, 100);
    EquipmentAttribute a = Equipment({0, 0, 0}, {128, 0, 0}, {0, 128, 0}, {0, 0, 128});
    StandardPartsChainOwner chain;
    // Switched on after the equipment is built and off again straight after the call, before any
    // continue, so neither the checks nor the next round run out of memory. Whatever was made in
    // part is freed by the chain owner.
    FailStoreAllocationsAfterForTest(after);
    const int result =
        converter_.Equipment().ConvertStoredStandardEquipment(&a, nullptr, kStandardPartsLayer, 9, "x", &chain.head);
    FailStoreAllocationsAfterForTest(-1);
    if (result != 0) continue;
    ASSERT_NE(chain.head, nullptr);
    EXPECT_EQ(chain.head->classNo, kClassPartHead);
    EXPECT_EQ(CountSubrecords(chain.head, kKindName), 1);
    for (Index* e = chain.head; e != nullptr; e = e->next) EXPECT_EQ(ColorOf(e), 9);
    break;
  }
}

TEST_F(StandardPartsTest, PaintChainColorReplacesOnlyForPositiveColours) {
  Index* e = AllocEntity();
  StandardPartsChainOwner chain{e};
  const int32_t old = 33;
  ASSERT_EQ(AddSubrecords(e, kKindColor, {&old}), 0);
  // Zero and negative colours mean nothing to paint. That counts as success, and the colour 33 has
  // to survive both calls.
  EXPECT_TRUE(PaintChainColor(0, e));
  EXPECT_TRUE(PaintChainColor(-2, e));
  EXPECT_EQ(ColorOf(e), 33);
  EXPECT_TRUE(PaintChainColor(5, e));
  EXPECT_EQ(ColorOf(e), 5);
  // The old colour is overwritten in place; a second colour subrecord beside it would make this
  // count 2.
  EXPECT_EQ(CountSubrecords(e, kKindColor), 1);

  // An entity without a colour needs a new subrecord: out of memory the
  // caller learns that the chain is not painted.
  Index* bare = AllocEntity();
  StandardPartsChainOwner second{bare};
  // With 0 the very next allocation fails. The entity is made before this line, so what fails is
  // the new colour subrecord.
  FailStoreAllocationsAfterForTest(0);
  EXPECT_FALSE(PaintChainColor(5, bare));
  FailStoreAllocationsAfterForTest(-1);
  EXPECT_EQ(CountSubrecords(bare, kKindColor), 0);
}

// ---- Failures and the part store.

TEST_F(StandardPartsTest, MissingLibraryPartGivesTheMessageAndNoChain) {
  EquipmentAttribute a = Equipment({0, 0, 0}, {128, 0, 0}, {0, 128, 0}, {0, 0, 128});
  const double angles[3] = {0, 0, 0};
  const std::string offsets[3] = {"0", "0", "0"};
  Index* chain = nullptr;
  // The number and name of a part that cannot be found. In contrast to the overlong name, which
  // fails silently, this failure has to leave exactly one message.
  EXPECT_EQ(converter_.Equipment().ConvertMappedStandardEquipment(&a, kStandardPartsLayer, 0, 987654, "NOPART", 0,
                                                                  angles, offsets, 0, &chain),
            -1);
  EXPECT_EQ(chain, nullptr);
  ASSERT_EQ(converter_.Context().m_conversionMessages.size(), 1u);
  EXPECT_EQ(converter_.Context().m_conversionMessages[0], "Failed to convert to standard equipment figure.");
}

TEST_F(StandardPartsTest, SetPartTextKeepsTheTrianglesUnderTheName) {
  StandardPartAttribute part;
  // Each vertex gets values derived from its index, so a mixed-up vertex or coordinate shows:
  // vertex 2 is (2, 4, 6) with extra 2.5 and flag 202, as checked below on the second triangle.
  StandardPartTriangle t;
  for (int k = 0; k < 3; ++k) {
    t.v[k].position = FPoint(k, 2.0 * k, 3.0 * k);
    t.v[k].extra[1] = 0.5 + k;
    t.v[k].flag = 200 + k;
  }
  part.triangles = {t, t};
  // An empty name and a missing database are both refused with false, not stored under some
  // default.
  EXPECT_FALSE(SetPartText(&db_, "", part));
  EXPECT_FALSE(SetPartText(nullptr, "S0100%X", part));
  ASSERT_TRUE(SetPartText(&db_, "S0100%X", part));
  const Database::PartRecords* found = nullptr;
  ASSERT_TRUE(db_.FindPartText("S0100%X", &found));
  ASSERT_EQ(found->records.size(), 2u);
  const Database::PartVertex& v = found->records[1].v[2];
  EXPECT_DOUBLE_EQ(v.x, 2);
  EXPECT_DOUBLE_EQ(v.y, 4);
  EXPECT_DOUBLE_EQ(v.z, 6);
  EXPECT_DOUBLE_EQ(v.extra[1], 2.5);
  EXPECT_EQ(v.flag, 202);

  // Storing again under the same name replaces the triangles: one record is expected, not three.
  // The pointer is looked up anew after the second store instead of being reused.
  part.triangles.resize(1);
  ASSERT_TRUE(SetPartText(&db_, "S0100%X", part));
  ASSERT_TRUE(db_.FindPartText("S0100%X", &found));
  EXPECT_EQ(found->records.size(), 1u);
}

}  // namespace
