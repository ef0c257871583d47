// Dimension figures made into measure entities: the extension lines turned,
// trimmed and measured, the value and text forms, the fit of chained
// dimensions and their shared extension lines, and the category dispatch
// from a figure to the filed chain.
#include "convert/dimensions.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "convert/handover_description.h"
#include "convert/layer_reset.h"
#include "convert/open_vamo2d.h"
#include "convert/read_command.h"
#include "convert/read_request.h"
#include "convert/read_summary.h"
#include "document/database.h"
#include "document/drawing_tables.h"
#include "document/table_entities.h"
#include "handover/figure_props.h"
#include "platform/recording_messages.h"
#include "platform/settings.h"
#include "store/dictionary.h"
#include "store/primitives.h"
#include "store/search.h"
#include "store/store.h"
#include "store/store_context.h"
#include "store/value_records.h"
#include "tests/convert/convert_test_support.h"
#include "tests/document/read_drawing_support.h"
#include "tests/support/temp_folder.h"

namespace {

// In these tests this bit of mea tells the two forms apart: the value form sets it on the main
// line or arc, and the text form leaves it clear.
constexpr uint32_t kValueMarkBit = 1u << 27;
// Set in mea on shaped extension lines. It equals the literal 0x200000 that the point test
// compares with.
constexpr uint32_t kExtensionBit = 1u << 21;

// ---- Hand-made chains (the entities as the 2D conversion leaves them).

Index* NewOfClass(int classNo) {
  // A failed allocation is reported without stopping the test, so the pointer is checked before
  // the class is written and the caller may get null back.
  Index* e = nullptr;
  EXPECT_EQ(NewEntity(&e), kDbOk);
  if (e != nullptr) e->classNo = static_cast<uint16_t>(classNo);
  return e;
}

Index* LineEntity(double x0, double y0, double x1, double y1, uint32_t mea = 0) {
  Index* e = NewOfClass(51);
  // Zeroing the whole record first puts both z values at 0 and leaves fields not set here in a
  // known state, which later whole-record comparisons rely on.
  PLine line{};
  line.s[0] = x0;
  line.s[1] = y0;
  line.e[0] = x1;
  line.e[1] = y1;
  line.mea = mea;
  EXPECT_EQ(AddSubrecords(e, kKindPline, {&line}), kDbOk);
  return e;
}

Index* ArcEntity() {
  Index* e = NewOfClass(53);
  PArc arc{};
  arc.r[0] = arc.r[1] = 100.0;
  arc.x[0] = 1.0;
  arc.y[1] = 1.0;
  arc.e = 90.0;
  EXPECT_EQ(AddSubrecords(e, kKindParc, {&arc}), kDbOk);
  return e;
}

Index* PointEntity(double x, double y) {
  Index* e = NewOfClass(50);
  PPoint point{};
  point.p[0] = x;
  point.p[1] = y;
  EXPECT_EQ(AddSubrecords(e, kKindPpoint, {&point}), kDbOk);
  return e;
}

Index* TextEntity(const char* text, double w = 30.0, double h = 40.0) {
  Index* e = NewOfClass(kClassText);
  PText ptext{};
  ptext.angle_mode = 2;
  ptext.w = w;
  ptext.h = h;
  // The cast is there because the record's text field is a plain char pointer. The string passed
  // in should outlive the call; the tests use literals or a local that lives to the end of the
  // test.
  ptext.text = const_cast<char*>(text);
  EXPECT_EQ(AddSubrecords(e, kKindPtext, {&ptext}), kDbOk);
  return e;
}

// The chain of the entities in the order given (the first is the head).
Index* Chain(std::initializer_list<Index*> entities) {
  Index* head = nullptr;
  std::vector<Index*> list(entities);
  // LinkEntityChain puts an entity in front of the head, so the list is walked backwards. For {a,
  // b, main} it links main, then b, then a, and a ends up as the head.
  for (auto it = list.rbegin(); it != list.rend(); ++it) LinkEntityChain(&head, *it);
  return head;
}

std::vector<Index*> DimensionsEntities(Index* chain) {
  std::vector<Index*> all;
  for (Index* e = chain; e != nullptr; e = e->next) all.push_back(e);
  return all;
}

PLine LineOf(const Index* e) {
  PLine line{};
  // Subrecords are counted from 1 within their kind. If the entity has no line record, the check
  // fails the test but the function still returns a zeroed line, so follow-up failures showing
  // zeros usually start here.
  EXPECT_EQ(GetSubrecord(e, kKindPline, 1, &line), kDbOk);
  return line;
}

MeasureSizeRecord MeasureOf(const Index* e) {
  MeasureSizeRecord record{};
  EXPECT_EQ(GetSubrecord(e, kKindMeasuresize, 1, &record), kDbOk);
  return record;
}

std::vector<Index*> OfVariant(Index* chain, int variant) {
  std::vector<Index*> found;
  for (Index* e = chain; e != nullptr; e = e->next) {
    // Class and variant are tested together, so plain lines and texts still in the chain are
    // passed over. Matches come back in chain order, which the order-sensitive checks on x values
    // and spans depend on.
    if (e->classNo == kClassMeasure && e->variant == variant) found.push_back(e);
  }
  return found;
}

// The x of each extension line's last end (the object point it marks).
std::vector<double> ObjectXs(Index* chain) {
  std::vector<double> xs;
  for (Index* e : OfVariant(chain, kVariantExtensionLine)) xs.push_back(LineOf(e).e[0]);
  return xs;
}

// Counts the entities filed in the current store. Tests take it before and after an operation on a
// loose chain to show that removed entities were not filed on the way out.
int StoreLength() {
  int n = 0;
  for (Index* e = CurrentStore().StoreHead; e != nullptr; e = e->next) ++n;
  return n;
}

class DimensionTest : public converttest::ConverterFixture {
 protected:
  // The base fixture is set up first, then the record of default sizes is filled. Tests may change
  // defaults_ before passing it on, as the arc test does with round.
  void SetUp() override {
    ConverterFixture::SetUp();
    SetDefaultMeasureSize(&defaults_);
  }
  void TearDown() override {
    // The loose chain belongs to the fixture and is freed before the base fixture is torn down.
    // Tests that go through the converter leave chain_ null, so this call also has to accept null.
    FreeEntityChain(chain_);
    ConverterFixture::TearDown();
  }

  // A horizontal dimension of 1000: the main line at y 100, extension
  // lines drawn up from the object points to y 120 (and more, at x 250,
  // 500, ... when asked), the value text above, as ConvertFigureTree
  // leaves them: the last primitive drawn first.
  void MakeHorizontal(int extensionLines, bool withText = true) {
    std::vector<Index*> list;
    if (withText) list.push_back(TextEntity("1000"));
    // The loop takes the tail of this table, so x 1000 and x 0 are present whenever two or more
    // lines are asked for. For 3 lines it starts at index 2 and yields 250, 1000, 0; for 4 it
    // yields 500, 250, 1000, 0. Five is the most it can supply.
    const double xs[] = {750.0, 500.0, 250.0, 1000.0, 0.0};
    for (int i = 5 - extensionLines; i < 5; ++i) list.push_back(LineEntity(xs[i], 0.0, xs[i], 120.0));
    list.push_back(LineEntity(0.0, 100.0, 1000.0, 100.0));
    // Linking backwards keeps the list order in the chain: text at the head, main line at the
    // tail. chain_ has to be empty beforehand, or the new entities land in front of the old ones.
    for (auto it = list.rbegin(); it != list.rend(); ++it) LinkEntityChain(&chain_, *it);
  }

  MeasureSizeRecord defaults_{};
  Index* chain_ = nullptr;
};

TEST_F(DimensionTest, ExtensionLinesAreTurnedTrimmedToTheMainLineAndMeasured) {
  const uint32_t marks = 0x1FFFFFFu;  // both end marks and the bits around them
  Index* text = TextEntity("1000");
  // Both extension lines are drawn from the object point at y 0 up past the main line at y 100,
  // one by 20 and the other by 30, so that each must get its own measured overshoot.
  Index* left = LineEntity(0.0, 0.0, 0.0, 120.0, marks);
  Index* right = LineEntity(1000.0, 0.0, 1000.0, 130.0);
  Index* parallel = LineEntity(0.0, 300.0, 1000.0, 300.0);
  Index* main = LineEntity(0.0, 100.0, 1000.0, 100.0);
  chain_ = Chain({text, parallel, right, left, main});

  Index* foundText = nullptr;
  Index* foundMain = nullptr;
  // The ratio of 2 multiplies what is measured on the drawing: overshoots of 20 and 30 become 40
  // and 60, and the text size of 30 by 40 becomes 60 by 80.
  ASSERT_EQ(BuildDimensionEntities(chain_, defaults_, 2.0, &foundText, &foundMain), kDbOk);
  EXPECT_EQ(foundText, text);
  ASSERT_EQ(foundMain, main);
  EXPECT_EQ(main->classNo, kClassMeasure);
  EXPECT_EQ(main->variant, kVariantDimensionLine);
  EXPECT_EQ(text->classNo, kClassText) << "the text stays until a form takes it";

  // firstY and lastY are the y of the line's start and end after shaping, and value is the
  // overshoot expected in offset_u.
  struct Case {
    Index* line;
    double firstY, lastY, value;
    uint32_t mea;
  };
  const Case cases[] = {
      {left, 100.0, 0.0, 40.0, (marks & ~0x1DFE000u) | kExtensionBit},  // overshoot 20 at ratio 2
      {right, 100.0, 0.0, 60.0, kExtensionBit},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.line->classNo, kClassMeasure);
    EXPECT_EQ(c.line->variant, kVariantExtensionLine);
    const PLine line = LineOf(c.line);
    EXPECT_DOUBLE_EQ(line.s[1], c.firstY) << "the far end, moved onto the main line";
    EXPECT_DOUBLE_EQ(line.e[1], c.lastY) << "the object point";
    EXPECT_EQ(line.mea, c.mea);
    const MeasureSizeRecord record = MeasureOf(c.line);
    EXPECT_DOUBLE_EQ(record.offset_u, c.value);
    EXPECT_EQ(record.offset_d, 0.0);
    // The record of an extension line starts as a copy of the defaults handed in; the overshoot
    // and the other offset are then set over it.
    EXPECT_EQ(record.round, defaults_.round);
    EXPECT_EQ(record.text_w, defaults_.text_w);
  }
  // A line that never crosses the main line is turned, not measured.
  const PLine turned = LineOf(parallel);
  // The start and end have changed places, which is all that happens to this line's geometry. It
  // gets no size record because there is no crossing from which to measure an overshoot.
  EXPECT_DOUBLE_EQ(turned.s[0], 1000.0);
  EXPECT_DOUBLE_EQ(turned.e[0], 0.0);
  EXPECT_EQ(CountSubrecords(parallel, kKindMeasuresize), 0);

  // The main line's record carries the text's sizes and its string.
  const MeasureSizeRecord value = MeasureOf(main);
  EXPECT_EQ(CountSubrecords(main, kKindMeasuresize), 1);
  // The sizes come from the text entity, 30 and 40 times the ratio of 2, and replace the defaults
  // in the record.
  EXPECT_DOUBLE_EQ(value.text_w, 60.0);
  EXPECT_DOUBLE_EQ(value.text_h, 80.0);
  EXPECT_EQ(value.text_ow, 0.0);
  EXPECT_EQ(value.text_oh, 0.0);
  EXPECT_EQ(value.text_lr, 0.0);
  EXPECT_EQ(value.extra7, 0.0);
  EXPECT_EQ(value.offset_u, defaults_.offset_u) << "the main line's own record is the start";
  EXPECT_STREQ(value.extra_name, "1000");
}

TEST_F(DimensionTest, TheMainLinesOwnRecordTakesTheValueTextCutOnACharacterBoundary) {
  // Two digits and 17 two-byte EUC-JP characters: 36 bytes, and the 35th
  // is the first byte of the last character.
  std::string euc = "12";
  for (int i = 0; i < 17; ++i) euc += "\xA4\xA2";
  Index* main = LineEntity(0.0, 100.0, 1000.0, 100.0);
  // End marks left a record on the main line (and a stray second one).
  MeasureSizeRecord marks = defaults_;
  // The odd dot size marks the first record. Finding 9.0 afterwards shows that the first one was
  // kept and the stray one dropped, not the other way round.
  marks.dot = 9.0;
  MeasureSizeRecord stray = defaults_;
  ASSERT_EQ(AddSubrecords(main, kKindMeasuresize, {&marks, &stray}), kDbOk);
  chain_ = Chain({TextEntity(euc.c_str()), main});

  // Both result pointers may be null when the caller does not need the text or the main line.
  ASSERT_EQ(BuildDimensionEntities(chain_, defaults_, 1.0, nullptr, nullptr), kDbOk);
  EXPECT_EQ(CountSubrecords(main, kKindMeasuresize), 1);
  const MeasureSizeRecord record = MeasureOf(main);
  EXPECT_EQ(record.dot, 9.0) << "the mark sizes stay";
  // 34 bytes are the two digits and 16 whole characters. Keeping a 35th byte would leave half a
  // character at the end of the name.
  EXPECT_EQ(std::string(record.extra_name), euc.substr(0, 34));
}

// The point record is replaced by a line record with both ends at the point, so code that reads
// extension lines can treat the entity like any other.
TEST_F(DimensionTest, APointAmongTheExtensionLinesBecomesALineOfNoLength) {
  Index* point = PointEntity(500.0, 20.0);
  chain_ = Chain({point, LineEntity(0.0, 100.0, 1000.0, 100.0)});
  ASSERT_EQ(BuildDimensionEntities(chain_, defaults_, 1.0, nullptr, nullptr), kDbOk);
  EXPECT_EQ(point->variant, kVariantExtensionLine);
  EXPECT_EQ(CountSubrecords(point, kKindPpoint), 0);
  const PLine line = LineOf(point);
  EXPECT_EQ(line.mea, 0x200000u);
  // Both arrays decay to pointers here, so one loop checks the start and the end.
  for (const double* end : {line.s, line.e}) {
    EXPECT_EQ(end[0], 500.0);
    EXPECT_EQ(end[1], 20.0);
  }
}

TEST_F(DimensionTest, ValueFormKeepsTheLastTwoExtensionLinesAndDropsTheTexts) {
  MakeHorizontal(4);
  // The chain now runs note, 1000, then the lines at x 500, 250, 1000 and 0, then the main line.
  // Both texts have to go, including the one at the head.
  LinkEntityChain(&chain_, TextEntity("note"));  // a second text, first in the chain
  const int stored = StoreLength();

  // The head is passed by address because the entities at the front are removed; chain_ must
  // follow to the first survivor, or TearDown would free entities that are already gone.
  ASSERT_EQ(MakeValueDimension(&chain_, defaults_, 1.0, 0.01), kDbOk);
  for (Index* e : DimensionsEntities(chain_)) EXPECT_EQ(e->classNo, kClassMeasure) << "no text is left";
  // Of the four extension lines the last two in chain order stay. The lines at x 500 and 250 stand
  // earlier in the chain and are dropped.
  EXPECT_EQ(ObjectXs(chain_), (std::vector<double>{1000.0, 0.0})) << "the two drawn first";
  const std::vector<Index*> main = OfVariant(chain_, kVariantDimensionLine);
  ASSERT_EQ(main.size(), 1u);
  EXPECT_NE(LineOf(main[0]).mea & kValueMarkBit, 0u);
  EXPECT_DOUBLE_EQ(MeasureOf(main[0]).round, 0.01);
  // What left the chain was freed, not entered into the store (the leak
  // check of the test program sees a lost entity).
  EXPECT_EQ(StoreLength(), stored);
}

TEST_F(DimensionTest, ValueFormMarksAnArcMainLineAndCanKeepTheRecordsFactor) {
  Index* arc = ArcEntity();
  chain_ = Chain({TextEntity("90"), LineEntity(0.0, 0.0, 0.0, 120.0), arc});
  // The factor 5 reaches the arc's size record through the defaults. Passing kKeepValueFactor in
  // place of a number must leave it there, whereas the test before this one sees it replaced by
  // 0.01.
  defaults_.round = 5.0;
  ASSERT_EQ(MakeValueDimension(&chain_, defaults_, 1.0, kKeepValueFactor), kDbOk);
  PArc record{};
  ASSERT_EQ(GetSubrecord(arc, kKindParc, 1, &record), kDbOk);
  // An arc holds the mark in its own record's mea, so the value form has to handle both kinds of
  // main entity.
  EXPECT_NE(record.mea & kValueMarkBit, 0u);
  EXPECT_EQ(MeasureOf(arc).round, 5.0);
}

// Without a line or arc there is nothing to serve as the main line. Both forms then report success
// and leave the texts untouched; in particular the value form must not drop them.
TEST_F(DimensionTest, TextsAloneMakeNoDimensionInEitherForm) {
  for (const bool valueForm : {true, false}) {
    SCOPED_TRACE(valueForm ? "value form" : "text form");
    // Frees the two texts left by the previous pass; in the first pass the chain is still null.
    FreeEntityChain(chain_);
    chain_ = Chain({TextEntity("A"), TextEntity("B")});
    const DbStatus status =
        valueForm ? MakeValueDimension(&chain_, defaults_, 1.0, 0.01) : MakeTextDimension(&chain_, defaults_, 1.0);
    ASSERT_EQ(status, kDbOk);
    const std::vector<Index*> left = DimensionsEntities(chain_);
    ASSERT_EQ(left.size(), 2u);
    for (Index* e : left) {
      EXPECT_EQ(e->classNo, kClassText);
      EXPECT_EQ(CountSubrecords(e, kKindMeasuresize), 0);
    }
  }
}

// Unlike the value form, which cuts the extension lines down to two, this form keeps all three.
// The text entity leaves the chain and its content becomes a text record on the main line.
TEST_F(DimensionTest, TextFormPutsTheTextFlatOnTheMainLineAndKeepsEveryExtensionLine) {
  MakeHorizontal(3);
  ASSERT_EQ(MakeTextDimension(&chain_, defaults_, 1.0), kDbOk);
  const std::vector<Index*> main = OfVariant(chain_, kVariantDimensionLine);
  ASSERT_EQ(main.size(), 1u);
  for (Index* e : DimensionsEntities(chain_)) EXPECT_NE(e->classNo, kClassText);
  EXPECT_EQ(OfVariant(chain_, kVariantExtensionLine).size(), 3u);
  EXPECT_EQ(LineOf(main[0]).mea & kValueMarkBit, 0u);

  SubrecordNode* node = FindNthSubrecord(main[0]->firstSubrecord, kKindPtext, 1);
  ASSERT_NE(node, nullptr);
  // These three settings are checked by byte offset in the text record, so a change to the layout
  // of PText breaks the checks even when the conversion is right.
  const auto* bytes = static_cast<const uint8_t*>(node->data);
  EXPECT_EQ(bytes[104], 1);
  EXPECT_EQ(bytes[105], 1);
  EXPECT_EQ(bytes[106], 3);
  EXPECT_STREQ(static_cast<const PText*>(node->data)->text, "1000");

  // Three extension lines are not fitted.
  const PLine before = LineOf(main[0]);
  FitMainDimensionLine(chain_);
  const PLine after = LineOf(main[0]);
  // Comparing the whole record also catches a changed mea or z, not just moved ends.
  EXPECT_EQ(std::memcmp(&before, &after, sizeof before), 0);
}

TEST_F(DimensionTest, TheMainLineIsFittedOnlyBetweenTwoDistinctExtensionLines) {
  struct Case {
    const char* name;
    double secondX;  // the second extension line's x
    bool fitted;
  };
  const Case cases[] = {
      {"apart", 1000.0, true},
      {"within 0.1", 0.09, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FreeEntityChain(chain_);
    // Already shaped: first ends on the dimension line at y 100.
    Index* main = LineEntity(200.0, 100.0, 800.0, 100.0);
    // The entities are given their class and variant by hand, so the fit is tested apart from the
    // shaping that normally comes before it.
    main->classNo = kClassMeasure;
    main->variant = kVariantDimensionLine;
    Index* a = LineEntity(c.secondX, 100.0, c.secondX, 0.0);
    Index* b = LineEntity(0.0, 100.0, 0.0, 0.0);
    for (Index* e : {a, b}) {
      e->classNo = kClassMeasure;
      e->variant = kVariantExtensionLine;
    }
    chain_ = Chain({a, b, main});
    FitMainDimensionLine(chain_);
    const PLine line = LineOf(main);
    EXPECT_EQ(line.s[0], c.fitted ? c.secondX : 200.0);
    EXPECT_EQ(line.e[0], c.fitted ? 0.0 : 800.0);
  }
}

TEST_F(DimensionTest, ASharedExtensionLineLeavesTheLaterChainOnly) {
  struct Case {
    const char* name;
    double offset;  // of the later copy's ends
    bool removed;
  };
  const Case cases[] = {{"same line", 0.0, true}, {"within 0.1", 0.05, true}, {"apart", 0.2, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // These chains are local and not held in chain_, so each pass has to free them itself.
    Index* previous = Chain({LineEntity(1000.0, 100.0, 1000.0, 0.0)});
    Index* shared = LineEntity(1000.0 + c.offset, 100.0, 1000.0 + c.offset, 0.0);
    Index* own = LineEntity(2000.0, 100.0, 2000.0, 0.0);
    Index* current = Chain({shared, own});
    for (Index* e : {previous, shared, own}) {
      e->classNo = kClassMeasure;
      e->variant = kVariantExtensionLine;
    }
    const int stored = StoreLength();
    EXPECT_EQ(RemoveSharedExtensionLine(previous, &current), c.removed);
    EXPECT_EQ(DimensionsEntities(current).size(), c.removed ? 1u : 2u);
    // The shared line is the head of the later chain, so removing it must move the caller's
    // pointer on to the next entity. The earlier chain keeps its copy.
    EXPECT_EQ(current, c.removed ? own : shared);
    EXPECT_EQ(DimensionsEntities(previous).size(), 1u);
    EXPECT_EQ(StoreLength(), stored);
    FreeEntityChain(previous);
    FreeEntityChain(current);
  }
}

// ---- Figures through the category entry.

std::unique_ptr<OTEntityProperty> DimensionsFigure(const std::string& head,
                                                   const std::vector<std::string>& primitives) {
  // Builds a figure from its property text and adds the primitives in drawing order. A head that
  // makes no figure fails the test and gives back null.
  std::unique_ptr<OTEntityProperty> figure = otCreateEntityProperty(head);
  EXPECT_NE(figure, nullptr) << head;
  if (figure == nullptr) return nullptr;
  for (const std::string& p : primitives) EXPECT_EQ(figure->AddItemProperty(p, 5), 0) << p;
  return figure;
}

// The primitives of a horizontal dimension from x0 to x1 (main line at y
// 100 drawn from x0 + inset to x1 - inset, extension lines up from y 0 to
// 120, the value text above).
std::vector<std::string> HorizontalPrimitives(double x0, double x1, double inset = 0.0) {
  auto line = [](double a, double b, double c, double d) {
    // std::to_string writes six decimals, enough for the finest value used here, 3000.05, to be
    // written without loss.
    return "kind=2\nlayer=3\nstart=" + std::to_string(a) + "," + std::to_string(b) + "\nend=" + std::to_string(c) +
           "," + std::to_string(d) + "\n";
  };
  const double mid = (x0 + x1) / 2;
  // The main line must stay the first element, because the chained test overwrites it by index.
  // The text box is 160 wide around the middle, x 420 to 580 for a span of 0 to 1000, and the text
  // reads 1000 whatever the span is.
  return {line(x0 + inset, 100, x1 - inset, 100), line(x0, 0, x0, 120), line(x1, 0, x1, 120),
          "kind=8\nlayer=3\ntext=1000\nheight=40\nwidth=30\np1=" + std::to_string(mid - 80) +
              ",110\np2=" + std::to_string(mid + 80) + ",110\np3=" + std::to_string(mid + 80) +
              ",150\np4=" + std::to_string(mid - 80) + ",150\n"};
}

std::unique_ptr<OTEntityProperty> Dimension(int kind, const std::string& flags, uint64_t element = 500) {
  return DimensionsFigure(
      "kind=" + std::to_string(kind) + "\ncategory=1\nelement=" + std::to_string(element) + "\n" + flags,
      HorizontalPrimitives(0, 1000));
}

TEST_F(DimensionTest, TheFigureClassAndItsFlagsPickTheFormAndTheValueFactor) {
  MeasureSizeRecord drawing{};
  // The present sizes are read first so that writing them back changes just the factor.
  db_.GetMeasureSize(&drawing);
  drawing.round = 7.0;  // the drawing's own factor, kept where no factor is given
  db_.Tables().SetMeasureSize(&drawing);
  struct Case {
    int kind;
    const char* flags;
    bool valueForm;
    double factor;
  };
  // Classes 4115 and 4116 read dimensionFlag in opposite senses: 1 gives the value form for the
  // first and the text form for the second. For both, unitFlag chooses between 0.01 and 1.0.
  // Classes 4098 and 4117 keep the drawing's factor of 7. The factor column is not used in text
  // form rows, where 7 is expected as well.
  const Case cases[] = {
      {4115, "dimensionFlag=1\nunitFlag=1\n", true, 0.01},
      {4115, "dimensionFlag=1\n", true, 1.0},
      {4115, "unitFlag=1\n", false, 0.0},
      {4116, "unitFlag=1\n", true, 0.01},
      {4116, "", true, 1.0},
      {4116, "dimensionFlag=1\n", false, 0.0},
      {4119, "", false, 0.0},
      {4098, "", true, 7.0},
      {4117, "unitFlag=1\n", true, 7.0},
      {4117, "dimensionFlag=2\n", false, 0.0},
      {4115, "dimensionFlag=x\nunitFlag=1\n", false, 0.0},  // a flag that does not read is 0
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.kind) + " " + c.flags);
    // The chain is freed and the pointer cleared together. Clearing it is needed because the free
    // takes the pointer by value, and the next conversion would otherwise meet a dangling head.
    FreeEntityChain(converter_.Context().m_resultChain);
    converter_.Context().m_resultChain = nullptr;
    auto figure = Dimension(c.kind, c.flags);
    ASSERT_NE(figure, nullptr);
    Index* local = nullptr;
    EXPECT_EQ(converter_.ConvertDimensionCategory(figure.get(), &local), 1);
    EXPECT_EQ(local, nullptr) << "the chain is filed by the converter";
    const std::vector<Index*> main = OfVariant(converter_.Context().m_resultChain, kVariantDimensionLine);
    ASSERT_EQ(main.size(), 1u);
    EXPECT_EQ(OfVariant(converter_.Context().m_resultChain, kVariantExtensionLine).size(), 2u);
    EXPECT_EQ(DimensionsEntities(converter_.Context().m_resultChain).size(), 3u)
        << "the value text is gone in both forms";
    const PLine line = LineOf(main[0]);
    if (c.valueForm) {
      EXPECT_NE(line.mea & kValueMarkBit, 0u);
      // A text record on the main line belongs to the text form. In the value form the string is
      // found just in extra_name, which both forms fill.
      EXPECT_EQ(CountSubrecords(main[0], kKindPtext), 0);
      EXPECT_DOUBLE_EQ(MeasureOf(main[0]).round, c.factor);
    } else {
      EXPECT_EQ(line.mea & kValueMarkBit, 0u);
      EXPECT_EQ(CountSubrecords(main[0], kKindPtext), 1);
      EXPECT_DOUBLE_EQ(MeasureOf(main[0]).round, 7.0);
    }
    EXPECT_STREQ(MeasureOf(main[0]).extra_name, "1000");
  }
}

// This class counts as converted, but its primitives are filed as they are: the text, drawn last,
// comes first, followed by the three lines. Even dimensionFlag=1 does not turn them into measure
// entities.
TEST_F(DimensionTest, ClassKeptAsDrawnStaysTwoDimensional) {
  auto figure = Dimension(4114, "dimensionFlag=1\n");
  EXPECT_EQ(converter_.ConvertDimensionCategory(figure.get(), nullptr), 1);
  EXPECT_EQ(converter_.Context().m_keptAs2D, 1);
  std::vector<int> classes;
  for (Index* e : DimensionsEntities(converter_.Context().m_resultChain)) classes.push_back(e->classNo);
  EXPECT_EQ(classes, (std::vector<int>{56, 51, 51, 51}));
}

TEST_F(DimensionTest, TheFiledChainIsNumberedLinkedToItsElementAndLiftedToTheSheet) {
  // The two factors give 50 / 0.5 = 100, so a mix-up of multiplying and dividing would show in the
  // measured overshoot of 20 * 100 = 2000.
  converter_.Context().m_zumen.scaleFactor = 0.5;
  converter_.Context().m_zumen.sheetFactor = 50.0;  // sheet scale 100
  for (const double level : {0.0, 250.0}) {
    SCOPED_TRACE(level);
    FreeEntityChain(converter_.Context().m_resultChain);
    converter_.Context().m_resultChain = nullptr;
    converter_.Context().m_sheetLevel = level;
    auto figure = Dimension(4116, "", 4242);
    ASSERT_EQ(converter_.ConvertDimensionCategory(figure.get(), nullptr), 1);
    const std::vector<Index*> all = DimensionsEntities(converter_.Context().m_resultChain);
    ASSERT_EQ(all.size(), 3u);
    for (Index* e : all) {
      EXPECT_NE(GetEntityNumber(*e), 0u);
      EXPECT_EQ(db_.FindEntityLink(EntityIdOf(*e)), 4242u);
      const PLine line = LineOf(e);
      // The sheet level goes into the z of both ends. The second pass with 250 shows that it is
      // really applied, since 0 is what the lines had before.
      EXPECT_EQ(line.s[2], level);
      EXPECT_EQ(line.e[2], level);
    }
    // The overshoot of 20 at the sheet's scale.
    for (Index* e : OfVariant(converter_.Context().m_resultChain, kVariantExtensionLine)) {
      EXPECT_DOUBLE_EQ(MeasureOf(e).offset_u, 2000.0);
    }
  }
}

TEST_F(DimensionTest, ChainedDimensionsAreFittedAndKeepASharedExtensionLineOnce) {
  auto group = DimensionsFigure("kind=4112\ncategory=1\nelement=900\n", {});
  ASSERT_NE(group, nullptr);
  // Two chained dimensions 0..1000 and 1000..2500 whose main lines stop
  // short of their extension lines, then one whose two extension lines
  // start at one point.
  const auto part = [](const std::vector<std::string>& primitives, const char* flags = "") {
    return DimensionsFigure(std::string("kind=4098\ncategory=1\nlevel=1\n") + flags, primitives);
  };
  // With an inset of 50 the main lines are drawn from 50 to 950 and from 1050 to 2450, so reaching
  // the extension lines proves that the fit took place.
  group->AddChildEntity(part(HorizontalPrimitives(0, 1000, 50)));
  group->AddChildEntity(part(HorizontalPrimitives(1000, 2500, 50), "dimensionFlag=1\n"));
  group->AddChildEntity(DimensionsFigure("kind=4099\nlevel=1\n", HorizontalPrimitives(5000, 6000)));  // not a part
  std::vector<std::string> collapsed = HorizontalPrimitives(3000, 3000.05);
  // The two extension lines lie 0.05 apart, under the 0.1 limit. The main line is replaced by one
  // from 2900 to 3100 so that an unwanted fit would be plain to see.
  collapsed[0] = "kind=2\nlayer=3\nstart=2900,100\nend=3100,100\n";
  group->AddChildEntity(part(collapsed));

  ASSERT_EQ(converter_.ConvertDimensionCategory(group.get(), nullptr), 1);
  Index* result = converter_.Context().m_resultChain;
  const std::vector<Index*> mains = OfVariant(result, kVariantDimensionLine);
  ASSERT_EQ(mains.size(), 3u) << "the figure of another class is no part";
  // Each part is put in front of the ones before it: the last part first.
  std::vector<std::pair<double, double>> spans;
  for (Index* m : mains) spans.emplace_back(LineOf(m).s[0], LineOf(m).e[0]);
  EXPECT_EQ(spans[0].first, 2900.0) << "extension lines at one point leave the main line as drawn";
  EXPECT_EQ(spans[0].second, 3100.0);
  EXPECT_EQ(spans[1].first, 2500.0);  // fitted between the extension lines' first ends
  // This end still reaches x 1000 although the part's own extension line there is removed as
  // shared. The fit needs two extension lines, so it has to run before the shared one is taken
  // out.
  EXPECT_EQ(spans[1].second, 1000.0);
  EXPECT_EQ(spans[2].first, 1000.0);
  EXPECT_EQ(spans[2].second, 0.0);

  // x = 1000 is drawn by both of the first two parts and kept by the first.
  EXPECT_EQ(ObjectXs(result), (std::vector<double>{3000.05, 3000.0, 2500.0, 1000.0, 0.0}));
  // The parts carry no element number of their own; their entities are linked to that of the
  // group.
  for (Index* e : DimensionsEntities(result)) EXPECT_EQ(db_.FindEntityLink(EntityIdOf(*e)), 900u);
  EXPECT_EQ(CountSubrecords(mains[1], kKindPtext), 1) << "the flagged part takes the text form";
  EXPECT_EQ(CountSubrecords(mains[2], kKindPtext), 0);
}

TEST_F(DimensionTest, AStoreFailureFailsTheFigureAndFilesNothing) {
  // Each allocation of the conversion in turn fails: a figure that reports
  // failure has filed nothing (and, under the leak check, lost nothing).
  int failures = 0;
  for (int allowed = 0; allowed < 80; ++allowed) {
    SCOPED_TRACE(allowed);
    FreeEntityChain(converter_.Context().m_resultChain);
    converter_.Context().m_resultChain = nullptr;
    auto figure = Dimension(4116, "");
    // The limit is set after the figure is built and lifted right after the conversion, so that
    // just the conversion's own allocations are counted and the checks below can use the store
    // normally.
    FailStoreAllocationsAfterForTest(allowed);
    const int result = converter_.ConvertDimensionCategory(figure.get(), nullptr);
    FailStoreAllocationsAfterForTest(-1);
    if (result == 0) {
      ++failures;
      EXPECT_EQ(converter_.Context().m_resultChain, nullptr);
    }
  }
  // Guards the test itself: if the limit never took effect, every pass would succeed and the check
  // for an empty result would not run at all.
  EXPECT_GT(failures, 0);
}

// ---- A handover read end to end.

// A handover of one sheet with a dimension of 3600 (figure class 4116, the
// 2D application's value form) beside a plain line.
const char kDimensionHandover[] = R"(handover 1
startup vamo.ini
  ZumenFileName=dims.zmn
  ZumenID=7
  Sheet1=1F
middle dims.mid id=7
drawing
  unit=1
  scale=1
layer 3
  number=3
  name=Dimensions
group
  name=G
  read=1
sheet
  name=1F
  floorName=1F
  floorLevel=0
  scale=1
  read=1
figure
  kind=4116
  category=1
  element=3001
  dimensionFlag=0
  unitFlag=0
prim
  kind=2
  layer=3
  start=0,-500
  end=3600,-500
prim
  kind=2
  layer=3
  start=0,-800
  end=0,-300
prim
  kind=2
  layer=3
  start=3600,-800
  end=3600,-300
prim
  kind=8
  layer=3
  p1=1500,-450
  p2=2100,-450
  p3=2100,-250
  p4=1500,-250
  text=3600
  height=200
  width=150
end
figure
  kind=1
  category=0
  element=3002
prim
  kind=2
  layer=3
  start=0,0
  end=3600,0
end
)";

// Runs the whole read command on a fresh drawing instead of calling the converter. The convert
// layer and the pending read request outlive a test, so both are reset before and after each one.
class DimensionReadTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetConvertLayer();
    ResetPendingReadRequest();
    messages_ = std::make_unique<RecordingMessages>();
    SetSettingsHomeForTest(temp_.path().c_str());
    // A fatal failure inside a helper ends just that helper. The wrapper makes it end SetUp too,
    // so no test runs without a drawing.
    ASSERT_NO_FATAL_FAILURE(documenttest::PushNewDrawing(&db_));
  }
  void TearDown() override {
    // The drawing is taken off while the database still exists; resetting db_ first would leave
    // PopDrawing with a null pointer.
    documenttest::PopDrawing(db_.get());
    db_.reset();
    messages_.reset();
    ResetConvertLayer();
    ResetPendingReadRequest();
  }

  // Collects the filed entities of one class. The id and cursor carry the position from one search
  // call to the next, and the walk ends on a nonzero status or a null cursor.
  static std::vector<Index*> Stored(int classNo) {
    std::vector<Index*> found;
    EntityId id = 0;
    Index* cursor = nullptr;
    for (DbStatus s = FindEntity(kSearchFirst, 0, classNo, 0, &id, &cursor); s == 0 && cursor;
         s = FindEntity(kSearchNext, 0, classNo, 0, &id, &cursor)) {
      found.push_back(cursor);
    }
    return found;
  }

  TempFolder temp_;
  std::unique_ptr<RecordingMessages> messages_;
  std::unique_ptr<Database> db_;
};

TEST_F(DimensionReadTest, AHandedOverDimensionBecomesMeasureEntities) {
  HandoverDescription description;
  ASSERT_TRUE(description.ReadText(kDimensionHandover, "dims.desc", temp_.path())) << description.Error();
  std::string startup, middle;
  ASSERT_TRUE(description.WriteFiles(temp_.path(), &startup, &middle)) << description.Error();
  // The request has to be pending before the command begins, since the command itself is given no
  // file name here.
  SetPendingReadRequest(startup, kReadModeNew, false);

  UCmd_F_ReadVAMO_DDE command;
  // The command gets the address of a plain char as its frame, so nothing on the path run here may
  // use it as a real Window.
  static char frame;
  command.SetChildFrame(reinterpret_cast<Window*>(&frame));
  ASSERT_EQ(command.Begin(false), 1);
  EXPECT_EQ(RunCommandStep(&command, 0), 1);
  ASSERT_TRUE(command.Converted()) << ::testing::PrintToString(messages_->FailTextsUtf8());

  // Index 1 is the category given in the dimension figure. The plain line has category 0 and so
  // must not appear in these counts.
  const ReadCategoryCounts& dimensions = LastReadSummary().categories.at(1);
  EXPECT_EQ(dimensions.figures, 1);
  EXPECT_EQ(dimensions.converted, 1);
  EXPECT_TRUE(dimensions.kept.empty());

  std::vector<Index*> main, extension;
  for (Index* e : Stored(kClassMeasure)) {
    (e->variant == kVariantDimensionLine ? main : extension).push_back(e);
    EXPECT_EQ(db_->FindEntityLink(EntityIdOf(*e)), 3001u);
  }
  ASSERT_EQ(main.size(), 1u);
  ASSERT_EQ(extension.size(), 2u);
  EXPECT_NE(LineOf(main[0]).mea & kValueMarkBit, 0u);
  const MeasureSizeRecord value = MeasureOf(main[0]);
  EXPECT_STREQ(value.extra_name, "3600");
  // unitFlag is 0 in the handover, which for class 4116 means a factor of 1.
  EXPECT_DOUBLE_EQ(value.round, 1.0);
  for (Index* e : extension) {
    const PLine line = LineOf(e);
    EXPECT_DOUBLE_EQ(line.s[1], -500.0) << "from the main line";
    EXPECT_DOUBLE_EQ(line.e[1], -800.0) << "to the object point";
    // The extension lines run from y -800 to -300 and cross the main line at -500, which leaves an
    // overshoot of 200 at scale 1.
    EXPECT_DOUBLE_EQ(MeasureOf(e).offset_u, 200.0);
  }
  EXPECT_TRUE(Stored(kClassText).empty()) << "the value text went into the main line's record";
  EXPECT_EQ(Stored(51).size(), 1u) << "the plain line stays a line";
}

}  // namespace
