// Sleeves: the display names by part code, and the sleeve built from the
// part's two ports by type, size and enlargement, with its links, or
// refused (the caller then keeps the figure as 2D).
#include "convert/sleeves.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "convert/conveyance_attribute.h"
#include "convert/conveyance_converter.h"
#include "convert/open_vamo2d.h"
#include "convert_arch_elec/entity_kind.h"
#include "document/database.h"
#include "parts/table_files.h"
#include "platform/mode.h"
#include "platform/paths.h"
#include "platform/settings.h"
#include "platform/text.h"
#include "store/dictionary.h"
#include "store/entity_classes.h"
#include "store/primitives.h"
#include "store/store.h"
#include "tests/convert/convert_test_support.h"
#include "tests/support/temp_folder.h"

namespace {

constexpr int kSleevesFigurePart = 8193;
constexpr int kSleevesPlumbingPipe = 8962;

struct Rect {
  // The third value goes into value5 of the connections; the 1005 case below enlarges both sides
  // by it.
  double width, height, flow;
};

// A sleeve from (0,0,0) up to (0,0,150): rectangular when `rect` is given,
// round of diameter `diameter` when that is above 0, else without sizes.
ConveyancePartAttribute Sleeve(const std::string& code, const Rect* rect, double diameter) {
  ConveyancePartAttribute part;
  part.partCode = code;
  part.partName = "Sleeve";
  // The distance between the two ports is the sleeve's length, which appears as 150L in the
  // labels.
  part.points = {FPoint(0, 0, 0), FPoint(0, 0, 150)};
  // Each port gets a connection that names the other one as partner: 0 to 1 and 1 to 0. A
  // rectangle takes precedence over a diameter, and with neither the part has ports but no
  // connections.
  for (int own : {0, 1}) {
    if (rect != nullptr) {
      ConveyanceRectConnection c;
      c.own = own;
      c.partner = 1 - own;
      c.width = rect->width;
      c.height = rect->height;
      c.value5 = rect->flow;
      part.rectConnections.push_back(c);
    } else if (diameter > 0.0) {
      ConveyanceRoundConnection c;
      c.own = own;
      c.partner = 1 - own;
      c.diameter = diameter;
      part.roundConnections.push_back(c);
    }
  }
  return part;
}

// A null part gives a figure without the attribute, which ConvertSleeve has to refuse. The caller
// keeps ownership and must hold the figure during the conversion.
std::unique_ptr<OTEntityProperty> SleevesFigure(uint64_t element, const ConveyancePartAttribute* part) {
  auto figure = std::make_unique<OTEntityProperty>();
  figure->kind = kSleevesFigurePart;
  figure->category = 2;
  figure->classCode = kSleevesPlumbingPipe;
  figure->elementNumber = element;
  if (part != nullptr) {
    auto attribute = std::make_unique<OTAttributeProperty>(kConveyancePartAttributeKind);
    AddConveyancePartFields(*part, &attribute->fields);
    figure->attributes.push_back(std::move(attribute));
  }
  return figure;
}

// The table folder points to an empty temporary folder, so a size-step table exists only in the
// test that writes one.
class SleevesTest : public converttest::ConverterFixture {
 protected:
  void SetUp() override {
    ConverterFixture::SetUp();
    SetSettingsHomeForTest(temp_.path().c_str());
    RegCtrl::SetRegString(kFolderSystemTables, (temp_.path() + "/").c_str());
    SetEngMode(1);
    converter_.Context().m_zumen.sheetFactor = 100.0;
  }
  void TearDown() override {
    // The language mode outlives a test, so it is set back here whatever the test left.
    SetEngMode(0);
    ConverterFixture::TearDown();
  }
  TempFolder temp_;
};

// Codes must match in full and in case: a different last digit or lower-case letters give an empty
// name. The mode is looked at on each call, so switching it changes the language at once.
TEST_F(SleevesTest, DisplayNamesByPartCode) {
  EXPECT_EQ(SleeveDisplayName("SLEBSDT000"), "Sleeve");
  EXPECT_EQ(SleeveDisplayName("SLEBS01R1C"), "Sleeve for Pipe With Guard");
  EXPECT_EQ(SleeveDisplayName("ESLVVOD000"), "Round Sleeve Iron");
  EXPECT_EQ(SleeveDisplayName("SLEBSDT001"), "");
  EXPECT_EQ(SleeveDisplayName("slebsdt000"), "");
  SetEngMode(0);
  EXPECT_EQ(SleeveDisplayName("SLEBSDT000"), Jp("スリーブ"));
  EXPECT_EQ(SleeveDisplayName("SLEBDCT160"), Jp("実管ｽﾘｰﾌﾞ(内フランジ)"));
}

TEST_F(SleevesTest, SleeveIsBuiltByTypeAndSize) {
  // The size label of the builder tells the type and the sizes it got.
  const Rect rect{300, 200, 50};
  struct Case {
    const char* what;
    const char* code;
    int shape;
    const Rect* rect;
    double diameter;
    const char* label;
    const char* displayName;  // "" none
  };
  // With the 300 x 200 rectangle and value 50, shape 1005 adds 2 x 50 / 100 = 1 to each side and
  // gives 301x201, while 1004 keeps 300x200. Shape 1003 is the one case whose label leaves out the
  // length.
  const Case cases[] = {
      // 1005 with rectangular connections: type 4, each size + 2 x 50 / 100.
      {"wide rectangular", "SLEBDCT000", 1005, &rect, 0, "301x201x150L", "Box Iron"},
      {"rectangular", "SLEBDCTB00", 1004, &rect, 0, "300x200x150L", "Box Wood"},
      {"round", "SLEBSDT000", 1000, nullptr, 100, "100dia.x150L", "Sleeve"},
      {"round through a beam", "SLEBSPIH00", 1003, nullptr, 80, "80dia.", "Sleeve for Beam"},
      {"code without a name", "SLEBXXX000", 1001, nullptr, 65, "65dia.x150L", ""},
      // Without its size-step table a pipe sleeve keeps its diameter.
      {"pipe sleeve, no step table", "SLEBS01R0C", 1000, nullptr, 40, "40dia.x150L", "Sleeve for Pipe"},
  };
  // A new element number per case keeps the links of an earlier case from satisfying the check at
  // the end of the loop.
  uint64_t element = 100;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The result chain must be empty before each conversion, because the checks below take its
    // first two entities as the label and the body.
    FreeEntityChain(converter_.Context().m_resultChain);
    converter_.Context().m_resultChain = nullptr;
    const ConveyancePartAttribute part = Sleeve(c.code, c.rect, c.diameter);
    auto figure = SleevesFigure(++element, &part);
    ASSERT_TRUE(converter_.Conveyance().ConvertSleeve(figure.get(), c.shape));
    Index* label = converter_.Context().m_resultChain;
    ASSERT_NE(label, nullptr);
    ASSERT_NE(label->next, nullptr);
    Index* body = label->next;
    EXPECT_EQ(label->classNo, kClassPartHead);
    EXPECT_EQ(body->classNo, kClassPart);
    void* text = nullptr;
    ASSERT_EQ(GetSubrecordData(label, kKindName, 1, &text), 0);
    // The name record is stored in EUC, so it is converted before it is compared with the UTF-8
    // literal.
    EXPECT_EQ(EucToUtf8(static_cast<const char*>(text)), c.label);
    std::string name;
    std::string code;
    // An unknown part code still gives a sleeve, but the body then carries no kind record; the
    // call must return false for it.
    EXPECT_EQ(GetEntityKind(body, 1, &name, &code, nullptr), *c.displayName != '\0');
    if (*c.displayName != '\0') {
      EXPECT_EQ(name, c.displayName);
      EXPECT_EQ(code, c.code);
    }
    // Label and body alike must lead back to the 2D element they were made from.
    for (const Index* e = label; e != nullptr; e = e->next) EXPECT_EQ(db_.FindEntityLink(EntityIdOf(*e)), element);
  }
}

// The diameter 40 skips the row with 25 and takes 50, and the label shows the table's size. The
// table must be in the folder before the conversion runs.
TEST_F(SleevesTest, PipeSleeveTakesTheSizeOfItsStepTable) {
  // Rows "n size extra": the first size not below 40 is 50.
  WriteWholeFile(temp_.path() + "/uksiz011.sz", "1 25 0\n2 50 0\n3 80 0\n");
  const ConveyancePartAttribute part = Sleeve("SLEBS01R1C", nullptr, 40);
  auto figure = SleevesFigure(300, &part);
  ASSERT_TRUE(converter_.Conveyance().ConvertSleeve(figure.get(), 1000));
  void* text = nullptr;
  ASSERT_EQ(GetSubrecordData(converter_.Context().m_resultChain, kKindName, 1, &text), 0);
  EXPECT_EQ(EucToUtf8(static_cast<const char*>(text)), "50dia.x150L");
}

TEST_F(SleevesTest, SleevesThatCannotBeBuiltLeaveNothing) {
  const Rect rect{300, 200, 0};
  const ConveyancePartAttribute noSizes = Sleeve("SLEBSDT000", nullptr, 0);
  const ConveyancePartAttribute round = Sleeve("SLEBSDT000", nullptr, 100);
  const ConveyancePartAttribute roundWide = Sleeve("SLEBDCT000", nullptr, 100);
  // The connections still name port 1 as partner, but after the resize only port 0 exists.
  ConveyancePartAttribute onePort = Sleeve("SLEBSDT000", &rect, 0);
  onePort.points.resize(1);
  ConveyancePartAttribute samePoint = Sleeve("SLEBSDT000", nullptr, 100);
  // Equal ports leave a sleeve of length zero, without a direction.
  samePoint.points[1] = samePoint.points[0];
  struct Case {
    const char* what;
    const ConveyancePartAttribute* part;
    int shape;
  };
  // Most cases differ from a buildable sleeve in a single point, so the refusal can be traced to
  // it: the round part fails here only through shape 1006.
  const Case cases[] = {
      {"no attribute", nullptr, 1000},
      {"neither rectangular nor round connections", &noSizes, 1000},
      {"type the builder refuses", &round, 1006},
      {"1005 with round connections only", &roundWide, 1005},
      {"one port", &onePort, 1004},
      {"both ports at one point", &samePoint, 1000},
  };
  uint64_t element = 400;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto figure = SleevesFigure(++element, c.part);
    EXPECT_FALSE(converter_.Conveyance().ConvertSleeve(figure.get(), c.shape));
    // Nothing is freed between the cases: a refused sleeve must leave the chain null, and a
    // leftover would also show up in the cases after it.
    EXPECT_EQ(converter_.Context().m_resultChain, nullptr);
  }
}

}  // namespace
