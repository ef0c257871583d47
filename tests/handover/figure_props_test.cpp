/*
 * Checks the text form of the figure model: lines of "key=value" are parsed into primitives,
 * attributes, figures and drawing-level properties, which are then scaled, moved and written back
 * as text. A factory picks the class from the kind field, and the round-trip tests parse the
 * formatted text again and expect the same text from it. Malformed text must give a failure or no
 * object. Expected coordinates follow from one order of calls, scale first and then offset, so an
 * original 10 with scale 2 and offset 5 ends at 25. The drawing offset is process state, so the
 * fixture resets the model around each test.
 */
#include "handover/figure_props.h"

#include <gtest/gtest.h>

#include <cmath>
#include <utility>

#include "handover/layer_reset.h"
#include "handover/pen_tables.h"
#include "platform/text.h"

namespace {

class FigurePropsTest : public ::testing::Test {
 protected:
  // ResetFigureModel sets the drawing offset and height back to zero; without it, values set in
  // one test would still hold in the next.
  void SetUp() override {
    ResetHandoverLayer();
    ResetFigureModel();
  }
  void TearDown() override {
    ResetHandoverLayer();
    ResetFigureModel();
  }
};

// ---- Field texts and values.

TEST_F(FigurePropsTest, FieldTextAcceptsOnlyWellFormedLines) {
  struct Case {
    std::string text;
    bool ok;
    // Fields left in the bag afterwards. A failed parse must leave none, not even those read
    // before the bad line, as with "a=1" ahead of "noequals".
    size_t fields;
  };
  const Case cases[] = {
      {"", true, 0},
      {"a=1\nb=2\n", true, 2},
      {"a=1\r\nb=2", true, 2},   // CR LF, last line without its end
      {"\n\na=1\n\n", true, 1},  // empty lines skipped
      {"a=x=y\n", true, 1},      // the value keeps later '='
      {"a=\n", true, 1},         // empty value
      {"a.b_c-d=1\n", true, 1},
      {"a=1\nnoequals\n", false, 0},
      {"=1\n", false, 0},                    // empty key
      {"a b=1\n", false, 0},                 // blank in the key
      {std::string("a=1\0b", 5), false, 0},  // NUL byte
      {"a=1\rb=2\n", false, 0},              // a lone CR inside a line
      {"a=\x01\n", false, 0},                // control byte
      {"a=1\tb\n", true, 1},                 // TAB is kept
  };
  for (const Case& c : cases) {
    OTFieldBag bag;
    // An old field goes in first so that the count also proves replacement: the empty text must
    // end with 0 fields, not 1.
    bag.Add("old", "x");
    EXPECT_EQ(ParseFieldText(c.text, &bag), c.ok) << c.text;
    EXPECT_EQ(bag.Fields().size(), c.fields) << c.text;
  }
  OTFieldBag bag;
  ASSERT_TRUE(ParseFieldText("k=1\nk=2\nv=a=b\n", &bag));
  // A repeated key keeps its values in the order of the lines. Find gives the first of them and
  // FindAll the whole list.
  EXPECT_EQ(*bag.Find("k"), "1");
  EXPECT_EQ(bag.FindAll("k"), (std::vector<std::string>{"1", "2"}));
  EXPECT_EQ(*bag.Find("v"), "a=b");
}

TEST_F(FigurePropsTest, NumbersAndPointsParseStrictly) {
  struct NumCase {
    const char* text;
    bool ok;
    double value;
  };
  const NumCase nums[] = {
      {"1", true, 1.0},  {"-2.5", true, -2.5}, {"1e3", true, 1000.0}, {"0.1", true, 0.1}, {"", false, 0},
      {" 1", false, 0},  {"1 ", false, 0},     {"+1", false, 0},      {"1,5", false, 0},  {"nan", false, 0},
      {"inf", false, 0}, {"1e999", false, 0},  {"0x10", false, 0},    {"abc", false, 0},
  };
  for (const NumCase& c : nums) {
    // The preset shows that a refused text does not write to the output. "1e999" is well formed
    // but overflows a double, so it is refused instead of giving infinity.
    double v = -99.0;
    EXPECT_EQ(ParseFieldNumber(c.text, &v), c.ok) << c.text;
    EXPECT_EQ(v, c.ok ? c.value : -99.0) << c.text;
  }
  int64_t i = 0;
  // One below the smallest 32-bit integer, so the result needs the 64-bit type. The twenty nines
  // below do not fit 64 bits and must fail rather than wrap around.
  EXPECT_TRUE(ParseFieldInt("-2147483649", &i));
  EXPECT_EQ(i, -2147483649LL);
  EXPECT_FALSE(ParseFieldInt("1.0", &i));
  EXPECT_FALSE(ParseFieldInt("99999999999999999999", &i));

  FPoint p;
  // A point takes two or three numbers, and a missing third one means z = 0. The empty parts in
  // the bad texts are errors and do not count as zero.
  EXPECT_TRUE(ParseFieldPoint("1,2", &p));
  EXPECT_EQ(p.x, 1.0);
  EXPECT_EQ(p.z, 0.0);
  EXPECT_TRUE(ParseFieldPoint("1,2,3", &p));
  EXPECT_EQ(p.z, 3.0);
  for (const char* bad : {"1", "1,2,3,4", "1,,2", "1;2", ",", "1,2,"}) {
    EXPECT_FALSE(ParseFieldPoint(bad, &p)) << bad;
  }
  // The list starts with a point so that the empty text can be seen to clear it: no points at all
  // is a valid value, not a parse error.
  FPointArray pts{{9, 9}};
  EXPECT_TRUE(ParseFieldPoints("", &pts));
  EXPECT_TRUE(pts.empty());
  EXPECT_TRUE(ParseFieldPoints("0,0;1,0,5;1,1", &pts));
  ASSERT_EQ(pts.size(), 3u);
  EXPECT_EQ(pts[1].z, 5.0);
  // A separator must stand between two points, so a leading, trailing or doubled ';' fails. On
  // failure the caller's list keeps its single point.
  for (const char* bad : {"0,0;", ";0,0", "0,0;;1,1", "0,0;x,1"}) {
    FPointArray keep{{7, 7}};
    EXPECT_FALSE(ParseFieldPoints(bad, &keep)) << bad;
    EXPECT_EQ(keep.size(), 1u) << bad;
  }
}

TEST_F(FigurePropsTest, NumbersRoundTripExactlyInEveryLocaleIndependentForm) {
  // Seventeen significant digits are enough for a double to come back bit for bit, hence the exact
  // comparison. The values include a fraction without a finite binary form and the smallest normal
  // double.
  for (double v : {0.1, -1.0 / 3.0, 1e300, 123456789.123456789, -0.0, 2.2250738585072014e-308}) {
    double back = 0.0;
    ASSERT_TRUE(ParseFieldNumber(FormatFieldNumber(v), &back)) << FormatFieldNumber(v);
    EXPECT_EQ(back, v);
  }
  // 2.5 is exact in binary and prints short, while 0.1 is not and shows its full 17 digits. Both
  // texts parse back to the value they came from.
  EXPECT_EQ(FormatFieldNumber(2.5), "2.5");
  EXPECT_EQ(FormatFieldNumber(0.1), "0.10000000000000001");  // "%.17g"
}

TEST_F(FigurePropsTest, TextEscapesKeepCp932CharactersWhole) {
  // "表示" has the trail byte 0x5C in its first character: it is copied,
  // never taken for an escape.
  const std::string hyouji = Utf8ToSjis("表示");
  // Guards the test itself: if the conversion gave other bytes, the checks on the trail byte below
  // would prove nothing.
  ASSERT_EQ(hyouji[1], '\\');
  EXPECT_EQ(EscapeFieldText(hyouji), hyouji);
  // Mixes real backslashes, a line feed, a carriage return and a control byte with characters
  // whose trail byte is 0x5C. The last such character stands directly before a real backslash, so
  // an escaper working byte by byte would double the wrong one.
  const std::string mixed = hyouji + "n\\a\nb\r\x01" + Utf8ToSjis("ソ") + "\\";
  const std::string escaped = EscapeFieldText(mixed);
  EXPECT_EQ(escaped.find('\n'), std::string::npos);
  EXPECT_EQ(escaped.find('\r'), std::string::npos);
  std::string back;
  ASSERT_TRUE(UnescapeFieldText(escaped, &back));
  EXPECT_EQ(back, mixed);
  // Four bytes are the two characters, two bytes each.
  EXPECT_EQ(SjisToUtf8(back.substr(0, 4)), "表示");

  // A lead byte without its trail is written as its code so that it cannot
  // swallow the escape after it.
  const std::string lone = std::string("\x95") + "\n";
  // Copied raw, 0x95 would pair with the backslash of the escaped line feed, since 0x95 0x5C is
  // the first character of the string above, and a plain "n" would be left over.
  ASSERT_TRUE(UnescapeFieldText(EscapeFieldText(lone), &back));
  EXPECT_EQ(back, lone);

  // In order: a backslash with nothing after it, an unknown escape letter, a code with one hex
  // digit, and a code whose digits are not hex. The output string must stay as it was in each
  // case.
  for (const char* bad : {"\\", "a\\t", "\\x4", "\\xZZ"}) {
    std::string keep = "keep";
    EXPECT_FALSE(UnescapeFieldText(bad, &keep)) << bad;
    EXPECT_EQ(keep, "keep");
  }
}

TEST_F(FigurePropsTest, FormatFieldTextKeepsOneLinePerField) {
  OTFieldBag bag;
  bag.Add("raw", "a\nb");   // a raw line feed must not break the line
  bag.Add("bad key", "x");  // cannot be read back: left out
  bag.AddText("t", "x\\y");
  bag.AddPoint("p", FPoint(1, 2, 3));
  const std::string text = FormatFieldText(bag);
  // Add stores its value as given, so the line feed in "raw" is escaped when the line is written.
  // AddText has already escaped its backslash, and formatting must not double it again: x\y is
  // stored and written with two backslashes, not four.
  EXPECT_EQ(text, "raw=a\\nb\nt=x\\\\y\np=1,2,3\n");
  OTFieldBag back;
  ASSERT_TRUE(ParseFieldText(text, &back));
  std::string t;
  ASSERT_TRUE(back.GetText("raw", &t));
  EXPECT_EQ(t, "a\nb");
  ASSERT_TRUE(back.GetText("t", &t));
  EXPECT_EQ(t, "x\\y");
}

// ---- Primitives.

TEST_F(FigurePropsTest, EveryPrimitiveKindParsesAndFormatsBack) {
  // These fields stand ahead of the kind line in the texts below, so the parser has to find the
  // kind wherever it is.
  const std::string common = "color=16711935\nlayer=12\nlineFont=3\ngroup=7\npenWidth=0.35\n";
  // The order counts: the loop expects kind 1 from the first text and one more from each text
  // after it.
  const std::string texts[] = {
      "kind=1\np=1,2,3\n",
      "kind=2\nstart=0,0\nend=10,0\n",
      "kind=3\npoints=0,0;10,0;10,10\nclose=0\nfill=1\npattern=-1\n",
      "kind=4\ncenter=5,5\nradius=2.5\n",
      "kind=5\nstart=10,0\nend=0,10\ncenter=0,0\nradius=10\n",
      "kind=6\ncenter=1,1\na=4\nb=2\nrotation=30\n",
      "kind=7\nstart=4,0\nend=0,2\ncenter=0,0\na=4\nb=2\nrotation=0\n",
      "kind=8\np1=0,0\np2=10,0\np3=10,3\np4=0,3\ntext=A\\nB\nfont=@MS Gothic\nheight=3\nwidth=2\n"
      "spacing=0.5\nlineSpacing=4\nslant=15\nvertical=1\n",
  };
  int kind = 1;
  for (const std::string& t : texts) {
    auto prim = otCreatePrimitiveProperty(common + t + "extra=kept\n");
    ASSERT_TRUE(prim) << t;
    EXPECT_EQ(prim->GetKind(), kind);
    EXPECT_EQ(prim->color, 0xFF00FFu);
    EXPECT_EQ(prim->layer, 12);
    EXPECT_EQ(prim->lineFont, 3);
    EXPECT_EQ(prim->groupNumber, 7);
    EXPECT_DOUBLE_EQ(prim->penWidth, 0.35);
    const std::string formatted = FormatPrimitiveText(*prim);
    // A key that no primitive class uses must survive parsing and formatting, so that data from
    // other writers is not lost.
    EXPECT_NE(formatted.find("extra=kept\n"), std::string::npos);
    auto again = otCreatePrimitiveProperty(formatted);
    ASSERT_TRUE(again) << formatted;
    // The comparison is with the first formatted text, not with the input, whose order of keys
    // need not be the formatter's. Once formatted, a text must no longer change.
    EXPECT_EQ(FormatPrimitiveText(*again), formatted);
    ++kind;
  }
  auto text = otCreatePrimitiveProperty("kind=8\ntext=A\\r\\nB\nfont=@MS Gothic\nvertical=1\np4=0,3\n");
  ASSERT_TRUE(text);
  const auto& t = static_cast<const OTPrimTextProperty&>(*text);
  // The text value is unescaped while parsing, so the two escapes become a real carriage return
  // and line feed.
  EXPECT_EQ(t.text, "A\r\nB");
  EXPECT_EQ(t.fontName, "@MS Gothic");
  EXPECT_EQ(t.vertical, 1);
  // The corner keys count from 1 and the array from 0, so p4 is corners[3].
  EXPECT_EQ(t.corners[3].y, 3.0);
  EXPECT_EQ(text->groupNumber, -1);  // no group

  auto poly = otCreatePrimitiveProperty("kind=3\n");
  ASSERT_TRUE(poly);
  const auto& pl = static_cast<const OTPrimPolylineProperty&>(*poly);
  // A polyline without points still parses; code that walks the points has to cope with an empty
  // list.
  EXPECT_TRUE(pl.points.empty());
  EXPECT_EQ(pl.fillIndicator, -1);  // outline unless told
}

TEST_F(FigurePropsTest, PrimitiveTextsThatDoNotParseGiveNothing) {
  // A bare kind line is enough for a valid primitive, as "kind=3" shows above, so a text here
  // fails through its one bad field. The limits are tight: 9 is one past the last kind, and
  // 2147483648 is one past the largest int.
  for (const char* bad : {
           "",  // no kind
           "kind=0\n",
           "kind=9\n",
           "kind=x\n",
           "kind=2\nstart=0,0\nend=1\n",  // bad point
           "kind=2\ncolor=-1\n",          // colour is unsigned
           "kind=2\ncolor=4294967296\n",  // beyond 32 bits
           "kind=2\nlayer=2147483648\n",  // beyond int
           "kind=4\nradius=nan\n",
           "kind=8\ntext=bad\\q\n",
           "kind=3\npoints=0,0;\n",
       }) {
    EXPECT_FALSE(otCreatePrimitiveProperty(bad)) << bad;
  }
}

TEST_F(FigurePropsTest, PrimitiveScaleOffsetAndElevationMoveEveryPoint) {
  auto arc = otCreatePrimitiveProperty("kind=5\nstart=10,0\nend=0,10\ncenter=0,0,1\nradius=10\npenWidth=0.5\n");
  ASSERT_TRUE(arc);
  arc->Scale(2.0);
  // The height is a separate argument because the offset point's own z is ignored: the centre's z
  // becomes 1 * 2 + 5 = 7, and the 999 has no effect.
  arc->Offset(FPoint(100, 200, 999), 5.0);  // the offset's z is not the height
  const auto& a = static_cast<const OTPrimArcProperty&>(*arc);
  // Scaled first and then moved: 10 * 2 + 100 = 120. In the other order it would be 220.
  EXPECT_EQ(a.start.x, 120.0);
  EXPECT_EQ(a.end.y, 220.0);
  EXPECT_EQ(a.center.z, 7.0);
  // A radius is a length, so it takes the scale and not the offset: 10 * 2 = 20.
  EXPECT_EQ(a.radius, 20.0);
  EXPECT_EQ(arc->penWidth, 0.5);  // pen widths are the converter's
  // Sets z rather than adding to it: the centre goes from 7 to -3, not to 4.
  arc->SetElevation(-3.0);
  EXPECT_EQ(a.start.z, -3.0);
  EXPECT_EQ(a.center.z, -3.0);

  auto text = otCreatePrimitiveProperty("kind=8\np2=1,0\nheight=3\nwidth=2\nspacing=1\nlineSpacing=4\nslant=10\n");
  ASSERT_TRUE(text);
  text->Scale(0.5);
  const auto& t = static_cast<const OTPrimTextProperty&>(*text);
  EXPECT_EQ(t.corners[1].x, 0.5);
  EXPECT_EQ(t.height, 1.5);
  EXPECT_EQ(t.width, 1.0);
  EXPECT_EQ(t.spacing, 0.5);
  // Character sizes and spacings are lengths and halve with the corners. The slant is not a length
  // and keeps its 10.
  EXPECT_EQ(t.lineSpacing, 2.0);
  EXPECT_EQ(t.slant, 10.0);
}

// ---- Attributes.

TEST_F(FigurePropsTest, AttributesOfEveryKindParseAndFormatBack) {
  auto mark =
      otCreateAttributeProperty("kind=1\nid=4\np=10,0\nq=0,0\ncode=15\nsize=2\nangle=30\nsize2=1\ncircle=0.5\n");
  ASSERT_TRUE(mark);
  // The factory returns the base type, so the cast proves which class the kind selected; a wrong
  // class gives null and the assertion stops the test before the members are read.
  auto* m = dynamic_cast<OTEndMarkAttribute*>(mark.get());
  ASSERT_TRUE(m);
  EXPECT_EQ(m->id, 4);
  EXPECT_EQ(m->code, 15);
  EXPECT_EQ(m->location.x, 10.0);
  EXPECT_EQ(m->angle, 30.0);

  auto frame =
      otCreateAttributeProperty("kind=2\nshape=2\nsize1=1\nsize2=0.5\ncolor=255\nlayer=3\nlineFont=1\npenWidth=0.2\n");
  ASSERT_TRUE(dynamic_cast<OTTextFrameAttribute*>(frame.get()));
  EXPECT_EQ(static_cast<OTTextFrameAttribute&>(*frame).shape, 2);

  auto color = otCreateAttributeProperty("kind=3\ncolor=65280\n");
  ASSERT_TRUE(dynamic_cast<OTColorAttribute*>(color.get()));
  EXPECT_EQ(static_cast<OTColorAttribute&>(*color).color, 0xFF00u);

  // Kinds without a class of their own keep every field for the converters.
  auto generic =
      otCreateAttributeProperty("kind=20\nid=2\nservice=12\nname=" + EscapeFieldText(Utf8ToSjis("給水")) + "\n");
  ASSERT_TRUE(generic);
  EXPECT_EQ(generic->GetKind(), 20);
  // The generic attribute has no members for these keys, so callers read them from the bag by
  // type: GetInt parses the number and GetText undoes the escapes.
  int64_t service = 0;
  ASSERT_TRUE(generic->fields.GetInt("service", &service));
  EXPECT_EQ(service, 12);
  std::string name;
  ASSERT_TRUE(generic->fields.GetText("name", &name));
  EXPECT_EQ(SjisToUtf8(name), "給水");

  for (OTAttributeProperty* a : {mark.get(), frame.get(), color.get(), generic.get()}) {
    const std::string text = FormatAttributeText(*a);
    auto again = otCreateAttributeProperty(text);
    ASSERT_TRUE(again) << text;
    EXPECT_EQ(FormatAttributeText(*again), text);
  }
  // In order: no text, no kind, an end mark code that is out of range, a point with one number,
  // and a colour that is not a number.
  for (const char* bad : {"", "id=1\n", "kind=1\ncode=64\n", "kind=1\np=1\n", "kind=3\ncolor=red\n"}) {
    EXPECT_FALSE(otCreateAttributeProperty(bad)) << bad;
  }
}

// ---- Figures.

std::unique_ptr<OTEntityProperty> MakeFigure(const std::string& text) {
  auto f = otCreateEntityProperty(text);
  // EXPECT is used because ASSERT needs a function returning void. A failure is recorded and the
  // null pointer still goes back to the caller.
  EXPECT_TRUE(f) << text;
  return f;
}

TEST_F(FigurePropsTest, FigureTextGivesKindClassCategoryAndElement) {
  // The element number is the largest unsigned 64-bit value. It would not fit a signed parser, so
  // it shows that the full range gets through.
  auto f = MakeFigure("kind=16386\nclass=4001\ncategory=4\nelement=18446744073709551615\nnote=x\n");
  ASSERT_TRUE(f);
  EXPECT_EQ(f->GetKind(), 16386);
  EXPECT_EQ(f->classCode, 4001u);
  EXPECT_EQ(f->GetClassCategory(), 4);
  EXPECT_EQ(f->elementNumber, 18446744073709551615ull);
  EXPECT_EQ(f->level, 0);
  const std::string text = FormatEntityText(*f);
  auto again = otCreateEntityProperty(text);
  ASSERT_TRUE(again);
  EXPECT_EQ(FormatEntityText(*again), text);
  EXPECT_NE(text.find("note=x\n"), std::string::npos);
  // Beyond the missing kinds, these are range checks: category 6 and level 33 are too large, the
  // element number has no sign, and class 4294967296 is one above 32 bits.
  for (const char* bad : {"", "class=1\n", "kind=1\ncategory=6\n", "kind=1\nelement=-1\n", "kind=1\nlevel=33\n",
                          "kind=1\nclass=4294967296\n"}) {
    EXPECT_FALSE(otCreateEntityProperty(bad)) << bad;
  }
}

TEST_F(FigurePropsTest, ItemAnswersByRecordType) {
  auto f = MakeFigure("kind=1\n");
  struct Case {
    // The record's type: 5 is a primitive, 6 an attribute, 4 a figure and 9 the end of a figure; 3
    // opens a sheet.
    int type;
    std::string text;
    // What the walk does next: 0 goes on with the next record, whether the item was kept or
    // dropped; 1 means that the caller reads a child figure; 2 means that this figure is finished.
    int answer;
  };
  const Case cases[] = {
      {5, "kind=2\nstart=0,0\nend=1,0\n", 0},
      {5, "not a primitive", 0},  // dropped
      {6, "kind=3\ncolor=1\n", 0},
      {6, "kind=1\ncode=99\n", 0},  // dropped
      {4, "kind=2\n", 1},           // a child figure without level
      {4, "kind=2\nlevel=1\n", 1},
      {4, "kind=2\nlevel=3\n", 1},   // deeper is still below this one
      {4, "kind=2\nlevel=0\n", 2},   // a figure of this level: the end is missing
      {4, "kind=2\nlevel=40\n", 0},  // too deep: dropped
      {9, "", 2},
      {-1, "name=sheet\n", 2},  // no figure item at all
      {3, "", 2},
  };
  // One figure takes all the records, so the counts below show what was kept: one of the two
  // primitive texts and one of the two attribute texts parse.
  for (const Case& c : cases) EXPECT_EQ(f->AddItemProperty(c.text, c.type), c.answer) << c.type << " " << c.text;
  // Bad items answer 0 like good ones, so one unreadable record costs that item and not the rest
  // of the figure.
  EXPECT_EQ(f->primitives.size(), 1u);
  EXPECT_EQ(f->attributes.size(), 1u);
  EXPECT_TRUE(f->children.empty());  // the caller adds children
}

// One record of a sheet as the figure walk meets it: the record's type, its
// text and, for a figure, its items.
struct Rec {
  int type;
  std::string text;
  std::vector<Rec> items;
};

// The figure walk of the converter over records laid out as in a middle
// file: the items follow the figure, and after the last item (or after a
// missing end record) come the records that follow the figure's subtree.
void FillItems(OTEntityProperty* fig, const std::vector<const Rec*>& after) {
  // Takes records in file order until one answers 2. That record is not consumed here, since it
  // may be the start of the next figure.
  for (const Rec* item : after) {
    const int answer = fig->AddItemProperty(item->text, item->type);
    if (answer == 2) return;
    if (answer == 1) {
      auto child = otCreateEntityProperty(item->text);
      // A child whose text does not parse is skipped together with its items, which hang on its
      // own record and so cannot fall to the parent.
      if (!child) continue;
      std::vector<const Rec*> childAfter;
      for (const Rec& r : item->items) childAfter.push_back(&r);
      // The child is filled before it is attached, so while it takes items its level is the one
      // read from its own text.
      FillItems(child.get(), childAfter);
      // Ownership passes to the parent here and child is null afterwards.
      fig->AddChildEntity(std::move(child));
    }
  }
}

TEST_F(FigurePropsTest, FigureMissingItsEndRecordDoesNotSwallowTheNextFigure) {
  const std::string line = "kind=2\nstart=0,0\nend=1,0\n";
  // Figure A lacks its end record; B follows it in the sheet, then the next
  // sheet's record.
  Rec child{4, "kind=5\nlevel=1\n", {{5, line, {}}, {9, "", {}}}};
  // The list stops at the child, with no type 9 record. The child does have its end record, so
  // only the outer figure is left open.
  Rec a{4, "kind=1\nlevel=0\n", {{5, line, {}}, child}};
  Rec b{4, "kind=2\nlevel=0\n", {{5, line, {}}, {9, "", {}}}};
  Rec nextSheet{3, "name=S2\n", {}};

  std::vector<const Rec*> afterA;
  for (const Rec& r : a.items) afterA.push_back(&r);
  // B comes directly after A's last item, as it would in the file. Both have level 0, so
  // AddItemProperty answers 2 for B and the walk of A stops there.
  afterA.push_back(&b);
  afterA.push_back(&nextSheet);
  auto figA = MakeFigure(a.text);
  FillItems(figA.get(), afterA);
  EXPECT_EQ(figA->primitives.size(), 1u);
  ASSERT_EQ(figA->children.size(), 1u);  // its own child, not B
  EXPECT_EQ(figA->children[0]->kind, 5);
  EXPECT_EQ(figA->children[0]->primitives.size(), 1u);

  // The last figure of a sheet without its end record stops at the next
  // sheet's record.
  std::vector<const Rec*> afterB = {&b.items[0], &nextSheet};
  auto figB = MakeFigure("kind=2\n");
  FillItems(figB.get(), afterB);
  EXPECT_EQ(figB->primitives.size(), 1u);
  EXPECT_TRUE(figB->children.empty());
}

TEST_F(FigurePropsTest, FindAttributeCountsByKindAndId) {
  auto f = MakeFigure("kind=1\n");
  f->AddItemProperty("kind=1\nid=1\ncode=1\n", 6);
  f->AddItemProperty("kind=3\ncolor=5\n", 6);
  f->AddItemProperty("kind=1\nid=2\ncode=2\n", 6);
  f->AddItemProperty("kind=1\nid=1\ncode=3\n", 6);
  struct Case {
    // An id of 0 matches any id and n counts from 1 in order of adding. So {1, 0, 3} is the third
    // end mark, code 3, and {1, 1, 2} is the same one as the second with id 1. The colour
    // attribute between them is not counted.
    int kind, id, n, code;  // code 0: none
  };
  const Case cases[] = {{1, 0, 1, 1}, {1, 0, 2, 2}, {1, 0, 3, 3}, {1, 0, 4, 0},
                        {1, 1, 2, 3}, {1, 2, 1, 2}, {1, 0, 0, 0}, {2, 0, 1, 0}};
  for (const Case& c : cases) {
    // The cast runs before the null check, which is fine because a null pointer stays null. The
    // cases with an answer ask for kind 1, so the class fits.
    auto* a = static_cast<OTEndMarkAttribute*>(f->FindAttribute(c.kind, c.id, c.n));
    if (c.code == 0) {
      EXPECT_FALSE(a) << c.kind << c.id << c.n;
    } else {
      ASSERT_TRUE(a);
      EXPECT_EQ(a->code, c.code);
    }
  }
  EXPECT_TRUE(f->FindAttribute(3, 0, 1));
}

TEST_F(FigurePropsTest, FigureScaleMovesAttributePointsButLeavesTheirSizes) {
  auto f = MakeFigure("kind=1\n");
  f->AddItemProperty("kind=2\nstart=0,0\nend=10,0\n", 5);
  f->AddItemProperty("kind=3\npoints=0,0;1,1\nfill=-1\n", 5);
  f->AddItemProperty("kind=1\np=10,0\nq=0,0\ncode=8\nsize=2\n", 6);
  f->AddItemProperty("kind=2\nshape=1\nsize1=3\n", 6);
  auto child = MakeFigure("kind=2\n");
  child->AddItemProperty("kind=4\ncenter=1,1\nradius=1\n", 5);
  f->AddChildEntity(std::move(child));

  // The figure hands both calls on to its primitives, its attributes' points and its children. The
  // line's end and the mark become 10 * 2 + 5 = 25, and z becomes 0 * 2 + 1 = 1.
  f->Scale(2.0);
  f->Offset(FPoint(5, 0, 0), 1.0);
  const auto& line = static_cast<OTPrimLineProperty&>(*f->primitives[0]);
  const auto* mark = static_cast<OTEndMarkAttribute*>(f->FindAttribute(1, 0, 1));
  const auto* frame = static_cast<OTTextFrameAttribute*>(f->FindAttribute(2, 0, 1));
  // The end mark still sits on the line's end after scale and offset.
  EXPECT_EQ(line.end.x, 25.0);
  EXPECT_EQ(mark->location.x, line.end.x);
  EXPECT_EQ(mark->location.z, line.end.z);
  // The mark's second point is a position too, not a vector, so it moves along and still meets the
  // line's start: 0 * 2 + 5 = 5.
  EXPECT_EQ(mark->direction.x, line.start.x);
  EXPECT_EQ(mark->size, 2.0);
  EXPECT_EQ(frame->size1, 3.0);
  EXPECT_EQ(static_cast<OTPrimPolylineProperty&>(*f->primitives[1]).points[1].y, 2.0);
  const auto& circle = static_cast<OTPrimCircleProperty&>(*f->children[0]->primitives[0]);
  // The child's centre goes through the same steps, 1 * 2 + 5 = 7, so a child's coordinates are
  // drawing coordinates and not relative to its parent.
  EXPECT_EQ(circle.center.x, 7.0);
  EXPECT_EQ(circle.radius, 2.0);
  EXPECT_EQ(circle.center.z, 1.0);

  // The attributes' own scaling takes their sizes.
  f->FindAttribute(1, 0, 1)->Scale(0.5);
  f->FindAttribute(2, 0, 1)->Scale(0.5);
  EXPECT_EQ(mark->size, 1.0);
  // The attribute's own Scale changes sizes and leaves points alone; halving the location as well
  // would pull the mark off the line's end.
  EXPECT_EQ(mark->location.x, 25.0);
  EXPECT_EQ(frame->size1, 1.5);
}

TEST_F(FigurePropsTest, AddedChildrenGetTheirDepthAndDeepTreesAreSafe) {
  auto grandchild = MakeFigure("kind=3\n");
  auto child = MakeFigure("kind=2\n");
  // The grandchild is attached while its parent still stands alone, at depth 1 at most. Attaching
  // the parent to the top afterwards must shift the whole subtree, which gives the grandchild
  // level 2.
  child->AddChildEntity(std::move(grandchild));
  auto top = MakeFigure("kind=1\n");
  top->AddChildEntity(std::move(child));
  EXPECT_EQ(top->children[0]->level, 1);
  EXPECT_EQ(top->children[0]->children[0]->level, 2);
  // The result points into the tree and the parent keeps ownership, so the two addresses are
  // compared.
  EXPECT_EQ(top->FindChildEntity(2), top->children[0].get());
  EXPECT_FALSE(top->FindChildEntity(3));  // direct children only
  EXPECT_NE(FormatEntityText(*top->children[0]).find("level=1\n"), std::string::npos);

  // A long chain of nested figures is scaled and freed without recursion.
  auto root = MakeFigure("kind=1\n");
  OTEntityProperty* tail = root.get();
  for (int i = 0; i < 200000; ++i) {
    auto next = std::make_unique<OTEntityProperty>();
    next->kind = 2;
    // The raw pointer is taken before the move, because next is null once the parent owns it.
    OTEntityProperty* raw = next.get();
    // Pushed straight into the list, without AddChildEntity, so the levels in this chain are not
    // set and no depth check comes into play.
    tail->children.push_back(std::move(next));
    tail = raw;
  }
  tail->AddItemProperty("kind=1\np=1,1\n", 5);
  root->Scale(3.0);
  // The point sits on the deepest figure, so 1 * 3 = 3 proves that the scale reached the end of
  // all 200000 levels.
  EXPECT_EQ(static_cast<OTPrimPointProperty&>(*tail->primitives[0]).position.x, 3.0);
  // Freed explicitly so that the teardown of the chain is part of the test. One stack frame per
  // level would overflow the stack. After this, tail points to freed memory.
  root.reset();
}

// ---- Drawing-level properties.

TEST_F(FigurePropsTest, DrawingInformationSheetsAndReadFlags) {
  OTZumenProperty z;
  EXPECT_TRUE(z.Parse("unit=1\nscale=0.01\nviewRotationKind=2\nviewRotationAngle=90\n"));
  EXPECT_EQ(z.unitFactor, 1.0);
  EXPECT_EQ(z.scaleFactor, 0.01);
  // The text does not name the sheet factor; with unit 1 and scale 0.01 it comes out as 0.01, and
  // the formatter writes it like the other fields.
  EXPECT_EQ(z.sheetFactor, 0.01);
  EXPECT_EQ(z.viewRotationKind, 2);
  EXPECT_EQ(z.viewRotationAngle, 90.0);
  EXPECT_EQ(FormatZumenText(z), "unit=1\nscale=0.01\nsheetFactor=0.01\nviewRotationKind=2\nviewRotationAngle=90\n");
  // A zero or negative factor would collapse or mirror the drawing, so it is refused, as are texts
  // that are not numbers and a rotation kind with a fraction.
  for (const char* bad : {"unit=0\n", "scale=-1\n", "unit=x\n", "viewRotationKind=1.5\n"}) {
    OTZumenProperty keep;
    EXPECT_FALSE(keep.Parse(bad)) << bad;
    EXPECT_EQ(keep.unitFactor, 1.0);
  }

  const std::string floor1 = Utf8ToSjis("１階");
  // The result is the zero-based place in the list, or negative on failure. A refused group takes
  // no place, so group number 3 lands at 1, directly after group number 1 at 0.
  EXPECT_EQ(z.AddSheetGrp(1, "name=G1\n"), 0);
  EXPECT_LT(z.AddSheetGrp(2, "broken"), 0);
  EXPECT_EQ(z.AddSheetGrp(3, "name=G3\nread=0\n"), 1);
  OTSheetProperty s;
  s.name = "S1";
  s.floorName = floor1;
  s.scale = 100;
  s.floorLevel = 3000;
  // The first argument is the group's place in the list, as returned above, and not its number. 0
  // is group number 1, and 1 is group number 3.
  EXPECT_EQ(z.AddSheet(0, 1, FormatSheetText(s)), 0);
  EXPECT_EQ(z.AddSheet(0, 2, "name=S2\nscale=0\n"), 1);  // scale 0 is allowed
  EXPECT_LT(z.AddSheet(0, 3, "scale=-5\n"), 0);
  // No group stands at place 5, so the sheet is refused although its text is fine.
  EXPECT_LT(z.AddSheet(5, 1, "name=X\n"), 0);
  EXPECT_EQ(z.AddSheet(1, 1, "name=T1\nread=1\n"), 0);

  // Lookups use the numbers instead of the places: group number 1, sheet number 1.
  const OTSheetProperty* s1 = z.FindSheet(1, 1);
  ASSERT_TRUE(s1);
  EXPECT_EQ(s1->floorName, floor1);
  EXPECT_EQ(s1->scale, 100.0);
  EXPECT_EQ(s1->floorLevel, 3000.0);
  EXPECT_FALSE(z.FindSheetGrp(2));
  EXPECT_FALSE(z.FindSheet(1, 3));
  EXPECT_FALSE(z.IsReadSheet(1, 1));  // not read until marked
  EXPECT_FALSE(z.IsReadSheetGrp(3));
  // The sheet was added with read=1 to a group with read=0 and still answers true, so a sheet's
  // flag is judged without its group's.
  EXPECT_TRUE(z.IsReadSheet(3, 1));
  // Marks what is present as read, including group 3, whose text said read=0. Group 9 does not
  // exist and stays unread.
  z.SetDefaultReadSheet();
  EXPECT_TRUE(z.IsReadSheetGrp(3));
  EXPECT_TRUE(z.IsReadSheet(1, 2));
  EXPECT_FALSE(z.IsReadSheet(9, 1));
  EXPECT_EQ(FormatSheetGroupText(*z.FindSheetGrp(1)), "name=G1\nread=1\n");
}

TEST_F(FigurePropsTest, LineFontsMapToPatternsOfTheTable) {
  // Pattern 20 is given a name and two dashes so that the name lookup below has a known answer.
  LinePattern table;
  LinePatternDef dashed;
  dashed.name = "MyDash";
  dashed.dashes[0] = 6;
  dashed.dashes[1] = 2;
  table.SetPattern(20, dashed);

  OTZumenProperty z;
  // The four accepted fonts name their pattern in different ways: by number, by name, by dashes
  // and not at all. The results 0 to 3 are their places in the list.
  EXPECT_EQ(z.AddLineFont("number=1\npattern=5\n"), 0);
  EXPECT_EQ(z.AddLineFont("number=2\nname=MyDash\n"), 1);
  EXPECT_EQ(z.AddLineFont("number=3\ndashes=6,2\n"), 2);
  EXPECT_EQ(z.AddLineFont("number=4\n"), 3);
  EXPECT_LT(z.AddLineFont("pattern=1\n"), 0);  // no number
  // Pattern numbers end at 32, and twelve dashes are more than a font can hold. A refused font
  // leaves nothing behind, so number 5 can be tried again.
  EXPECT_LT(z.AddLineFont("number=5\npattern=33\n"), 0);
  EXPECT_LT(z.AddLineFont("number=5\ndashes=1,2,3,4,5,6,7,8,9,10,11,12\n"), 0);
  EXPECT_LT(z.AddLineFont("number=5\ndashes=1,-2\n"), 0);
  // Pattern 1 is the fallback: it answers for a font not mapped yet, for a name without a table to
  // look in, and for a font number that does not exist.
  EXPECT_EQ(z.GetLinePatterNumber(2), 1);  // not mapped yet

  OTZumenProperty noTable;
  noTable.AddLineFont("number=2\nname=MyDash\n");
  noTable.SetDefaultLineFont(nullptr);
  EXPECT_EQ(noTable.GetLinePatterNumber(2), 1);

  z.SetDefaultLineFont(&table);
  EXPECT_EQ(z.GetLinePatterNumber(1), 5);
  // Found by name: "MyDash" was stored as pattern 20 above.
  EXPECT_EQ(z.GetLinePatterNumber(2), 20);
  // The expected value comes from the same search instead of a fixed number, because the nearest
  // pattern depends on what the table holds besides number 20.
  EXPECT_EQ(z.GetLinePatterNumber(3), table.FindNear(z.lineFonts[2].dashes.data(), 2, 1, 32));
  // A font with neither number, name nor dashes is searched as an empty dash list, so it gets the
  // pattern nearest to having no dashes.
  EXPECT_EQ(z.GetLinePatterNumber(4), table.FindNear(nullptr, 0, 1, 32));
  EXPECT_EQ(z.GetLinePatterNumber(99), 1);

  OTLineFont back;
  ASSERT_TRUE(ParseLineFont(FormatLineFontText(z.lineFonts[2]), &back));
  EXPECT_EQ(back.dashes, z.lineFonts[2].dashes);
}

TEST_F(FigurePropsTest, LayerPropertyReadsTheIndexEntryData) {
  OTLayerProperty layer;
  const std::string name = Utf8ToSjis("配管");
  const std::string text = "name=" + EscapeFieldText(name) + "\nkind=4\nstate1=2\nstate2=0\n";
  // The index entry's data: the key (layer 7, little-endian), then the text.
  ASSERT_TRUE(layer.Parse(std::string("\x07\0\0\0", 4) + text));
  // The number comes from the four key bytes 07 00 00 00, as the text has no number line.
  EXPECT_EQ(layer.number, 7);
  EXPECT_EQ(layer.name, name);
  EXPECT_EQ(layer.kind, 4);
  EXPECT_EQ(layer.state1, 2);

  // Without the key bytes in front, the number line in the text decides.
  ASSERT_TRUE(layer.Parse(text + "number=9\n"));
  EXPECT_EQ(layer.number, 9);

  ASSERT_TRUE(layer.Parse(""));  // no data: unnamed
  EXPECT_TRUE(layer.name.empty());
  EXPECT_EQ(layer.state1, 0);
  // The length is passed because the key holds zero bytes that would end a C string. 0x0A is also
  // a line feed, so the key must be taken off before the rest is read as lines.
  ASSERT_TRUE(layer.Parse(std::string("\x0A\0\0\0", 4)));  // key 10 and nothing else
  EXPECT_EQ(layer.number, 10);

  // A name is set first to show that a failed parse clears the former content. This differs from
  // the number and point parsers, which leave the caller's value alone.
  layer.name = "x";
  EXPECT_FALSE(layer.Parse("state1=256\n"));
  EXPECT_TRUE(layer.name.empty());  // reset
  EXPECT_FALSE(layer.Parse("name=a\x01\n"));

  OTLayerProperty src;
  src.number = 3;
  src.name = name;
  src.kind = 1;
  src.state2 = 1;
  OTLayerProperty back;
  ASSERT_TRUE(back.Parse(FormatLayerText(src)));
  // Comparing the two formatted texts checks the written fields in one step.
  EXPECT_EQ(FormatLayerText(back), FormatLayerText(src));
}

TEST_F(FigurePropsTest, GlobalPropertiesKeepTheirFields) {
  // 15 is the largest kind accepted, and 16 fails below. The value field has no special meaning
  // here and is written back as it came.
  auto g = otCreateGlobalProperty("kind=15\nvalue=3\n");
  ASSERT_TRUE(g);
  EXPECT_EQ(g->kind, 15);
  EXPECT_EQ(FormatGlobalText(*g), "kind=15\nvalue=3\n");
  for (const char* bad : {"", "kind=16\n", "kind=-1\n", "value=1\n", "bad"}) EXPECT_FALSE(otCreateGlobalProperty(bad));
}

TEST_F(FigurePropsTest, DrawingOffsetIsProcessWide) {
  // The result tells whether there is anything to apply: false for a zero offset with zero height,
  // true when either one is set, as the next two calls show.
  EXPECT_FALSE(OTPropertyFormat::SetOffset(FPoint(), 0.0));
  EXPECT_TRUE(OTPropertyFormat::SetOffset(FPoint(1, 2, 3), 0.0));
  EXPECT_TRUE(OTPropertyFormat::SetOffset(FPoint(), 4.0));
  EXPECT_EQ(OTPropertyFormat::GetHeight(), 4.0);
  EXPECT_TRUE(OTPropertyFormat::SetOffset(FPoint(5, 6, 0), 1.0));
  EXPECT_EQ(OTPropertyFormat::GetOffset().y, 6.0);
  // An offset that is not a number is refused and also clears the stored one. The height was 1
  // from the call before, so the 0 below shows that nothing old is kept.
  EXPECT_FALSE(OTPropertyFormat::SetOffset(FPoint(NAN, 0, 0), 1.0));
  EXPECT_EQ(OTPropertyFormat::GetHeight(), 0.0);
  // Set once more so that the reset has something to clear.
  OTPropertyFormat::SetOffset(FPoint(5, 6, 0), 1.0);
  ResetFigureModel();
  EXPECT_EQ(OTPropertyFormat::GetOffset().x, 0.0);
  EXPECT_EQ(OTPropertyFormat::GetHeight(), 0.0);
}

TEST_F(FigurePropsTest, PointAnglesLengthsAndUnitVectors) {
  EXPECT_DOUBLE_EQ(FPoint(0, 1).GetAngleXY(), 90.0);
  EXPECT_DOUBLE_EQ(FPoint(-1, 0).GetAngleXY(), 180.0);
  EXPECT_DOUBLE_EQ(FPoint(0, -1).GetAngleXY(), -90.0);
  // A zero vector has no direction and answers 0. Other angles are in degrees and signed, so
  // straight down is -90 and not 270.
  EXPECT_EQ(FPoint().GetAngleXY(), 0.0);
  // z counts too: 9 + 16 + 144 = 169, whose root is 13.
  EXPECT_DOUBLE_EQ(FPoint(3, 4, 12).Length(), 13.0);
  const FPoint u = FPoint(3, 4, 0).ToUnitVector();
  EXPECT_DOUBLE_EQ(u.x, 0.6);
  EXPECT_DOUBLE_EQ(u.y, 0.8);
  // Dividing by a length of zero would give values that are not numbers, so the zero vector comes
  // back as it is and callers have to expect a result without length 1.
  const FPoint zero = FPoint().ToUnitVector();
  EXPECT_EQ(zero.Length(), 0.0);
}

// ---- Equipment attributes.

TEST_F(FigurePropsTest, EquipmentAttributeParsesEveryFieldAndFormatsBack) {
  const std::string text =
      "kind=12289\nid=0\ngroup=1\nboxExtension=2.5\nlength=600\nwidth=400\nheight=300\n"
      "boxOffset=100,0,5\ncolor=65280\nfill=0\ncode=A3W11\nname=" +
      EscapeFieldText(Utf8ToSjis("送風機")) +
      "\nclassification=x\naltName1=a1\naltName2=a2\n"
      "frame=0,0,0;128,0,0;0,128,0;0,0,128\n"
      "connection=10,20,0;2;21;50.5;2;80;18446744073709551615\n"
      "connection=1,2,3;0;0;0;1;0;0\n"
      "outline=1;0,0;600,0;600,400\noutline=0\nextra=kept\n";
  auto parsed = otCreateAttributeProperty(text);
  auto* a = dynamic_cast<EquipmentAttribute*>(parsed.get());
  ASSERT_TRUE(a);
  EXPECT_EQ(a->groupFlag, 1);
  EXPECT_EQ(a->boxExtension, 2.5);
  EXPECT_EQ(a->length, 600.0);
  EXPECT_EQ(a->width, 400.0);
  EXPECT_EQ(a->height, 300.0);
  EXPECT_EQ(a->boxOffset.x, 100.0);
  EXPECT_EQ(a->boxOffset.z, 5.0);
  EXPECT_EQ(a->color, 0xFF00u);
  EXPECT_EQ(a->code, "A3W11");
  EXPECT_EQ(SjisToUtf8(a->name), "送風機");
  EXPECT_EQ(a->altName1, "a1");
  EXPECT_EQ(a->altName2, "a2");
  ASSERT_EQ(a->frame.size(), 4u);
  EXPECT_EQ(a->frame[3].z, 128.0);
  // A connection has seven parts split by ';': position, class, subclass, first value, end flag,
  // second value and connected element. The first one here reads 10,20,0 then 2, 21, 50.5, 2, 80
  // and the largest 64-bit number.
  ASSERT_EQ(a->connections.size(), 2u);
  EXPECT_EQ(a->connections[0].position.y, 20.0);
  EXPECT_EQ(a->connections[0].connectionClass, 2);
  EXPECT_EQ(a->connections[0].subClass, 21);
  EXPECT_EQ(a->connections[0].firstValue, 50.5);
  EXPECT_EQ(a->connections[0].endFlag, 2);
  EXPECT_EQ(a->connections[0].secondValue, 80.0);
  EXPECT_EQ(a->connections[0].connectedElement, 18446744073709551615ull);
  EXPECT_EQ(a->connections[1].position.z, 3.0);
  // An outline starts with its flag, and the points follow. "outline=0" is a flag without points
  // and still counts as a record, so that the number and order of outlines are kept.
  ASSERT_EQ(a->outlines.size(), 2u);
  EXPECT_EQ(a->outlines[0].flag, 1);
  ASSERT_EQ(a->outlines[0].points.size(), 3u);
  EXPECT_EQ(a->outlines[0].points[2].y, 400.0);
  EXPECT_EQ(a->outlines[1].flag, 0);
  EXPECT_TRUE(a->outlines[1].points.empty());
  EXPECT_TRUE(a->normalizedCode.empty());

  // The input has no such key, so the field was empty until now. Setting it shows that a value
  // added after parsing is written out and read back.
  a->normalizedCode = "A0W11";
  const std::string formatted = FormatAttributeText(*a);
  auto again = otCreateAttributeProperty(formatted);
  ASSERT_TRUE(again) << formatted;
  EXPECT_EQ(FormatAttributeText(*again), formatted);
  auto* b = dynamic_cast<EquipmentAttribute*>(again.get());
  ASSERT_TRUE(b);
  EXPECT_EQ(b->normalizedCode, "A0W11");
  EXPECT_EQ(b->connections.size(), 2u);
  EXPECT_EQ(b->outlines.size(), 2u);
  std::string extra;
  EXPECT_TRUE(b->fields.GetText("extra", &extra));
  EXPECT_EQ(extra, "kept");
  // Every list key is written once per record, never doubled by the bag.
  size_t count = 0;
  // The typed list writes its two records. Four would mean that the bag had kept the same lines
  // and written them again, and each round trip would then double them.
  for (size_t at = formatted.find("connection="); at != std::string::npos; at = formatted.find("connection=", at + 1)) {
    ++count;
  }
  EXPECT_EQ(count, 2u);
}

TEST_F(FigurePropsTest, EquipmentRecordsThatDoNotParseFailTheWholeText) {
  // The record shapes are fixed: a connection has exactly seven parts, and a triangle has three
  // vertices of seven numbers each. A surplus part fails just like a missing one, so a shifted
  // record cannot be read into the wrong fields.
  const char* bad[] = {
      "kind=12289\nconnection=1,2,3;0;0;0;1;0\n",             // six parts
      "kind=12289\nconnection=1,2,3;0;0;0;1;0;0;9\n",         // eight parts
      "kind=12289\nconnection=1,2,3;x;0;0;1;0;0\n",           // class not a number
      "kind=12289\nconnection=1,2,3;0;0;0;1;0;-1\n",          // negative element
      "kind=12289\nconnection=1,2,3;4294967296;0;0;1;0;0\n",  // class beyond int
      "kind=12289\nconnection=1,2,3;0;0;inf;1;0;0\n",         // not finite
      "kind=12289\noutline=\n",                               // no flag
      "kind=12289\noutline=1;0,0;a,b\n",                      // bad point
      "kind=12289\nframe=0,0;1\n",
      "kind=12289\nlength=big\n",
      "kind=12289\ncolor=-1\n",
      "kind=12290\ntriangle=0,0,0,0,0,0,0;1,0,0,0,0,0,0\n",                  // two vertices
      "kind=12290\ntriangle=0,0,0,0,0,0,256;1,0,0,0,0,0,0;0,1,0,0,0,0,0\n",  // flag beyond a byte
      "kind=12290\ntriangle=0,0,0,0,0,0;1,0,0,0,0,0,0;0,1,0,0,0,0,0\n",      // six numbers
      "kind=16397\ndiameter=nan\n",
  };
  for (const char* text : bad) EXPECT_FALSE(otCreateAttributeProperty(text)) << text;
}

TEST_F(FigurePropsTest, StandardPartAndRoundBodyParseAndFormatBack) {
  auto part = otCreateAttributeProperty(
      "kind=12290\ntriangle=0,0,0,0,0,1,1;100,0,0,0,0,1,0;0,100,0.5,0,0,1,255\n"
      "triangle=1,1,1,0,0,0,0;2,2,2,0,0,0,0;3,3,3,0,0,0,0\n");
  auto* p = dynamic_cast<StandardPartAttribute*>(part.get());
  ASSERT_TRUE(p);
  ASSERT_EQ(p->triangles.size(), 2u);
  EXPECT_EQ(p->triangles[0].v[1].position.x, 100.0);
  EXPECT_EQ(p->triangles[0].v[2].position.z, 0.5);
  // Of a vertex's seven numbers the first three are the position, the next three go to extra and
  // the last is the flag, which must fit 0 to 255.
  EXPECT_EQ(p->triangles[0].v[0].extra[2], 1.0);
  EXPECT_EQ(p->triangles[0].v[2].flag, 255);
  EXPECT_EQ(p->triangles[1].v[2].position.y, 3.0);

  // A part without triangles is valid, so an empty list does not mean that the parse failed.
  auto empty = otCreateAttributeProperty("kind=12290\n");
  ASSERT_TRUE(dynamic_cast<StandardPartAttribute*>(empty.get()));
  EXPECT_TRUE(static_cast<StandardPartAttribute&>(*empty).triangles.empty());

  auto round = otCreateAttributeProperty("kind=16397\ndiameter=250\nheight=900\n");
  auto* r = dynamic_cast<RoundBodyAttribute*>(round.get());
  ASSERT_TRUE(r);
  EXPECT_EQ(r->diameter, 250.0);
  EXPECT_EQ(r->height, 900.0);

  for (OTAttributeProperty* a : {part.get(), empty.get(), round.get()}) {
    const std::string text = FormatAttributeText(*a);
    auto again = otCreateAttributeProperty(text);
    ASSERT_TRUE(again) << text;
    EXPECT_EQ(FormatAttributeText(*again), text);
  }
}

TEST_F(FigurePropsTest, ConveyancePartPortsAndDirectionPointsMoveWithTheFigure) {
  auto figure = otCreateEntityProperty("kind=8193\ncategory=2\nelement=9\n");
  ASSERT_TRUE(figure);
  ASSERT_EQ(figure->AddItemProperty("kind=8193\ncode=PIPE\npoints=0,0,0;100,0,0\ndirections=0,0,0;0,10,0\n"
                                    "extraPoints=0,0,0;1,0,0\nrectConnection=1,2,300,200,0,0,5\n",
                                    6),
            0);
  figure->Scale(2.0);
  figure->Offset(FPoint(1000, 2000), 50);
  const OTAttributeProperty* a = figure->FindAttribute(kConveyancePartKind, 0, 1);
  ASSERT_NE(a, nullptr);
  FPointArray points;
  FPointArray directions;
  FPointArray extra;
  // These points live as text in the bag and not in members, so moving the figure has to rewrite
  // the fields. Reading them back through GetPoints shows the new values.
  ASSERT_TRUE(a->fields.GetPoints("points", &points));
  ASSERT_TRUE(a->fields.GetPoints("directions", &directions));
  ASSERT_TRUE(a->fields.GetPoints("extraPoints", &extra));
  ASSERT_EQ(points.size(), 2u);
  // 100 * 2 + 1000 = 1200, while the y of 0 takes just the offset, 2000. The direction point
  // follows the same rule, 10 * 2 + 2000 = 2020, because it is a position and not a vector.
  EXPECT_EQ(points[1].x, 1200.0);
  EXPECT_EQ(points[1].y, 2000.0);
  EXPECT_EQ(points[1].z, 50.0);
  EXPECT_EQ(directions[1].y, 2020.0);
  EXPECT_EQ(extra[1].x, 1.0);                                         // a unit vector of the part frame
  EXPECT_EQ(*a->fields.Find("rectConnection"), "1,2,300,200,0,0,5");  // sizes are no points
  EXPECT_EQ(*a->fields.Find("code"), "PIPE");
}

TEST_F(FigurePropsTest, EquipmentPointsMoveWithTheFigureAndSizesOnlyByTheirOwnScale) {
  auto figure = otCreateEntityProperty("kind=12289\ncategory=3\nelement=7\n");
  ASSERT_TRUE(figure);
  ASSERT_EQ(figure->AddItemProperty("kind=12289\nlength=600\nwidth=400\nheight=300\nboxOffset=10,20,30\n"
                                    "boxExtension=5\nframe=1,2,0;129,2,0;1,130,0;1,2,128\n"
                                    "connection=4,5,6;0;0;25;2;32;0\noutline=1;1,1;2,2\n",
                                    6),
            0);
  ASSERT_EQ(figure->AddItemProperty("kind=16397\ndiameter=250\nheight=900\n", 6), 0);
  ASSERT_EQ(figure->AddItemProperty("kind=12290\ntriangle=1,0,0,0,0,0,0;0,1,0,0,0,0,0;0,0,1,0,0,0,0\n", 6), 0);
  // The pointers are taken once and used after the moves below: the figure changes its attributes
  // in place and keeps owning them.
  auto* a = dynamic_cast<EquipmentAttribute*>(figure->FindAttribute(kEquipmentAttributeKind, 0, 1));
  auto* r = dynamic_cast<RoundBodyAttribute*>(figure->FindAttribute(kRoundBodyAttributeKind, 0, 1));
  auto* p = dynamic_cast<StandardPartAttribute*>(figure->FindAttribute(kStandardPartAttributeKind, 0, 1));
  ASSERT_TRUE(a && r && p);

  figure->Scale(2.0);
  figure->Offset(FPoint(1000, 2000), 50);
  // 1 * 2 + 1000 = 1002 for x and 2 * 2 + 2000 = 2004 for y. The end of the first axis at 129 goes
  // to 1258, so the axis grows from 128 to 256 and the frame itself carries the scale.
  EXPECT_EQ(a->frame[0].x, 1002.0);
  EXPECT_EQ(a->frame[0].y, 2004.0);
  EXPECT_EQ(a->frame[0].z, 50.0);
  EXPECT_EQ(a->frame[1].x, 1258.0);  // the axis doubles: scale 2
  EXPECT_EQ(a->frame[3].z, 306.0);
  EXPECT_EQ(a->connections[0].position.x, 1008.0);
  // 6 * 2 + 50 = 62: z takes the height, which is passed apart from the offset point.
  EXPECT_EQ(a->connections[0].position.z, 62.0);
  EXPECT_EQ(a->connections[0].firstValue, 25.0);  // values are no points
  EXPECT_EQ(a->outlines[0].points[1].y, 2004.0);
  // Sizes stay for the attribute's own Scale; part triangles never move.
  EXPECT_EQ(a->length, 600.0);
  EXPECT_EQ(a->boxOffset.x, 10.0);
  EXPECT_EQ(r->diameter, 250.0);
  EXPECT_EQ(p->triangles[0].v[0].position.x, 1.0);

  // Now the attributes' own Scale: lengths, the box extension and the box offset halve. The offset
  // counts as a size, so it did not move with the figure before and goes from 20 to 10 here.
  a->Scale(0.5);
  r->Scale(0.5);
  EXPECT_EQ(a->length, 300.0);
  EXPECT_EQ(a->width, 200.0);
  EXPECT_EQ(a->height, 150.0);
  EXPECT_EQ(a->boxExtension, 2.5);
  EXPECT_EQ(a->boxOffset.y, 10.0);
  EXPECT_EQ(r->diameter, 125.0);
  EXPECT_EQ(r->height, 450.0);
}

}  // namespace

TEST_F(FigurePropsTest, ArchitectureAttributesParseFormatBackAndScaleWithTheFigure) {
  auto figure = otCreateEntityProperty("kind=16385\ncategory=4\nclass=8196\nelement=12\n");
  ASSERT_TRUE(figure);
  ASSERT_EQ(figure->AddItemProperty("kind=16385\noutline=0,0,3000;0,0,0;100,0\nreferencePoints=0,0;1,0;1,1\n"
                                    "memberText=H-300\nsectionSizes=300,150,6.5,9\nhaunchKind=5\n"
                                    "haunchValues=1,2,3,4,5,6,600\narcMask=6\nlevelFlag=1\nfittingKind=2\n"
                                    "fittingFlags=3\nboxSizes=400,500\ntrapezoidWidth=250\nextra=kept\n",
                                    6),
            0);
  auto* m = dynamic_cast<ArchMemberAttribute*>(figure->FindAttribute(kArchMemberAttributeKind, 0, 1));
  ASSERT_TRUE(m);
  // The third outline point has two numbers and gets z = 0, so points with and without height can
  // stand in one list.
  ASSERT_EQ(m->outline.size(), 3u);
  EXPECT_EQ(m->outline[0].z, 3000.0);
  EXPECT_EQ(m->text, "H-300");
  EXPECT_EQ(m->sectionSizes[2], 6.5);
  EXPECT_EQ(m->haunchKind, 5);
  EXPECT_EQ(m->haunchValues[6], 600.0);
  EXPECT_EQ(m->arcMask, 6);
  EXPECT_EQ(m->levelFlag, 1);
  EXPECT_EQ(m->fittingKind, 2);
  EXPECT_EQ(m->fittingFlags, 3);
  EXPECT_EQ(m->boxSizes[1], 500.0);
  EXPECT_EQ(m->boxSizes[2], 0.0);  // a shorter list leaves the rest 0

  auto group = otCreateAttributeProperty(
      "kind=16386\ncategory=Wall\npieceBreaks=2,4\n"
      "record=0.5;3;255;2;65280;1;0,0,0;100,0,0;100,0,3000\nrecord=0;7;0;0;0;0\n");
  auto* g = dynamic_cast<ArchGroupAttribute*>(group.get());
  ASSERT_TRUE(g);
  EXPECT_EQ(g->category, "Wall");
  EXPECT_EQ(g->pieceBreaks, (std::vector<int>{2, 4}));
  // A record has six leading parts, which are line width, layer, line colour, line font, fill
  // colour and fill flag, and then its points. The second record has no points and is still kept.
  ASSERT_EQ(g->records.size(), 2u);
  EXPECT_EQ(g->records[0].lineWidth, 0.5);
  EXPECT_EQ(g->records[0].layer, 3u);
  EXPECT_EQ(g->records[0].lineColor, 255u);
  EXPECT_EQ(g->records[0].lineFont, 2);
  EXPECT_EQ(g->records[0].fillColor, 65280u);
  EXPECT_EQ(g->records[0].hasFill, 1);
  ASSERT_EQ(g->records[0].points.size(), 3u);
  EXPECT_EQ(g->records[0].points[2].z, 3000.0);
  EXPECT_TRUE(g->records[1].points.empty());

  // The casts give both pointers one type, which the braced list needs before the loop can take
  // them.
  for (const OTAttributeProperty* a :
       {static_cast<const OTAttributeProperty*>(m), static_cast<const OTAttributeProperty*>(group.get())}) {
    const std::string text = FormatAttributeText(*a);
    auto again = otCreateAttributeProperty(text);
    ASSERT_TRUE(again) << text;
    EXPECT_EQ(FormatAttributeText(*again), text);
  }

  // Every length is a drawing length: sizes scale with the points, and
  // only the points move.
  figure->Scale(2.0);
  figure->Offset(FPoint(1000, 2000), 50);
  // 100 * 2 + 1000 = 1200 for x, and the top outline point becomes 3000 * 2 + 50 = 6050 in z.
  EXPECT_EQ(m->outline[2].x, 1200.0);
  EXPECT_EQ(m->outline[0].z, 6050.0);
  EXPECT_EQ(m->referencePoints[2].y, 2002.0);
  // Unlike the lengths of equipment attributes, these sizes double together with the figure: 300
  // becomes 600. They take no offset.
  EXPECT_EQ(m->sectionSizes[0], 600.0);
  EXPECT_EQ(m->haunchValues[6], 1200.0);
  EXPECT_EQ(m->trapezoidWidth, 500.0);
  // This attribute belongs to no figure, so the test makes the two calls itself, in the same order
  // of scale and then offset.
  g->ScalePoints(2.0);
  g->Offset(FPoint(10, 20), 5);
  // The line width counts as a length here and doubles to 1.0, whereas a primitive's pen width
  // stays as it is.
  EXPECT_EQ(g->records[0].lineWidth, 1.0);
  EXPECT_EQ(g->records[0].points[1].x, 210.0);
  // 3000 * 2 + 5 = 6005. The point's x is 100 * 2 + 10 = 210.
  EXPECT_EQ(g->records[0].points[2].z, 6005.0);

  // Each text breaks one limit: at most four section sizes, flags from 0 to 255, six leading parts
  // in a record, a line font within 16 bits and a layer within 32. An empty part in a number list
  // is an error as well.
  const char* bad[] = {
      "kind=16385\nsectionSizes=1,2,3,4,5\n",  // more numbers than sizes
      "kind=16385\nhaunchValues=1,x\n",
      "kind=16385\nlevelFlag=256\n",
      "kind=16385\nhaunchKind=-1\n",
      "kind=16386\nrecord=0;1;0;0;0\n",        // five header parts
      "kind=16386\nrecord=0;1;0;65536;0;0\n",  // line font beyond 16 bits
      "kind=16386\nrecord=0;1;0;0;0;0;1,b\n",  // bad point
      "kind=16386\nrecord=0;4294967296;0;0;0;0\n",
      "kind=16386\npieceBreaks=1,,2\n",
  };
  for (const char* text : bad) EXPECT_FALSE(otCreateAttributeProperty(text)) << text;
}

// The electrical attributes read the texts of the bundled example (the
// texts below are its own) and write every field back.
TEST_F(FigurePropsTest, ElectricalAttributesParseTheExampleTextsFormatBackAndScaleWithTheFigure) {
  auto figure = otCreateEntityProperty("kind=20482\ncategory=5\nelement=5000001\n");
  ASSERT_TRUE(figure);
  ASSERT_EQ(figure->AddItemProperty("kind=20482\nwayKind=2\nframeColor=16711935\nfitting=1\nwidth=300\nheight=100\n"
                                    "bendForm=1\nbendRadius=300\nendLength=150\nsideWidth=2\nrungWidth=25\n"
                                    "rungPitch=300\nrungHeight=15\nrungColor=65280\nrungCount=3\n"
                                    "paletteFlags=1,0,2\n"
                                    "points=600,6600,3170;13800,6600,3170;600,6750,3170;600,6600,3270\n"
                                    "name=tray 300W\n",
                                    6),
            0);
  auto* way = dynamic_cast<CableWayAttribute*>(figure->FindAttribute(kCableWayAttributeKind, 0, 1));
  ASSERT_TRUE(way);
  EXPECT_EQ(way->wayKind, 2);
  EXPECT_EQ(way->frameColor, 16711935u);
  EXPECT_EQ(way->fitting, 1);
  EXPECT_EQ(way->width, 300);
  EXPECT_EQ(way->height, 100);
  EXPECT_EQ(way->bendForm, 1);
  EXPECT_EQ(way->bendRadius, 300);
  EXPECT_EQ(way->endLength, 150);
  EXPECT_EQ(way->sideWidth, 2);
  EXPECT_EQ(way->rungWidth, 25);
  EXPECT_EQ(way->rungPitch, 300);
  EXPECT_EQ(way->rungHeight, 15);
  EXPECT_EQ(way->rungColor, 65280u);
  EXPECT_EQ(way->rungCount, 3);
  EXPECT_EQ(way->paletteFlags[0], 1);
  EXPECT_EQ(way->paletteFlags[2], 2);
  EXPECT_EQ(way->paletteFlags[3], 0);  // a shorter list leaves the rest 0
  ASSERT_EQ(way->points.size(), 4u);
  EXPECT_EQ(way->points[3].z, 3270.0);

  auto equipment = otCreateAttributeProperty(
      "kind=20481\nequipmentKind=1\nlineColor=16711935\nfillColor=-1\nshape=1\nwidth=1250\ndepth=300\nheight=100\n"
      "points=1800,1800,2700;1801,1800,2700;1800,1801,2700;1800,1800,2701\ncode=L1250\nname=FL40W\n");
  auto* e = dynamic_cast<ElecEquipmentAttribute*>(equipment.get());
  ASSERT_TRUE(e);
  EXPECT_EQ(e->equipmentKind, 1);
  EXPECT_EQ(e->lineColor, 16711935u);
  // The fill colour is signed and accepts -1, which the unsigned frame and line colours could not
  // hold.
  EXPECT_EQ(e->fillColor, -1);
  EXPECT_EQ(e->shape, 1);
  EXPECT_EQ(e->width, 1250);
  EXPECT_EQ(e->depth, 300);
  EXPECT_EQ(e->height, 100);
  ASSERT_EQ(e->points.size(), 4u);
  EXPECT_EQ(e->points[1].x, 1801.0);
  EXPECT_EQ(e->code, "L1250");
  EXPECT_EQ(e->name, "FL40W");
  EXPECT_TRUE(e->lookupCode.empty());
  // The text left this field empty; it is filled so that the round trip below also covers a value
  // set after parsing.
  e->lookupCode = "L0250";

  auto level = otCreateAttributeProperty("kind=20483\nlevel=3000\ngrey=1\n");
  auto* l = dynamic_cast<ElecLevelAttribute*>(level.get());
  ASSERT_TRUE(l);
  EXPECT_EQ(l->level, 3000.0);
  EXPECT_EQ(l->grey, 1);

  for (const OTAttributeProperty* a :
       {static_cast<const OTAttributeProperty*>(way), static_cast<const OTAttributeProperty*>(equipment.get()),
        static_cast<const OTAttributeProperty*>(level.get())}) {
    const std::string text = FormatAttributeText(*a);
    auto again = otCreateAttributeProperty(text);
    ASSERT_TRUE(again) << text;
    EXPECT_EQ(FormatAttributeText(*again), text);
  }
  // The cable way has no member for the name, so it travels in the bag and must come out again
  // unchanged.
  EXPECT_NE(FormatAttributeText(*way).find("name=tray 300W\n"), std::string::npos) << "unknown keys are kept";
  EXPECT_NE(FormatAttributeText(*equipment).find("lookupCode=L0250\n"), std::string::npos);

  // Every length is a drawing length; the level is a height like a z.
  figure->Scale(0.5);
  figure->Offset(FPoint(1000, 2000), 50);
  // 13800 * 0.5 + 1000 = 7900 for x, and 3270 * 0.5 + 50 = 1685 for z.
  EXPECT_EQ(way->points[1].x, 7900.0);
  EXPECT_EQ(way->points[3].z, 1685.0);
  // The sizes are whole numbers and scale along with the points, without the offset: 300 * 0.5 =
  // 150.
  EXPECT_EQ(way->width, 150);
  EXPECT_EQ(way->rungWidth, 13);  // 12.5 rounds to a whole unit
  EXPECT_EQ(way->rungCount, 3);   // a count, not a length
  e->ScalePoints(2.0);
  e->Offset(FPoint(10, 20), 5);
  // 1800 * 2 + 10 = 3610, and z is 2700 * 2 + 5 = 5405.
  EXPECT_EQ(e->points[0].x, 3610.0);
  EXPECT_EQ(e->points[0].z, 5405.0);
  EXPECT_EQ(e->depth, 600);
  l->ScalePoints(2.0);
  l->Offset(FPoint(10, 20), 5);
  // 3000 * 2 + 5 = 6005: the level takes the scale and the height, while the x and y of the offset
  // do not touch it.
  EXPECT_EQ(l->level, 6005.0);
}

TEST_F(FigurePropsTest, ElectricalAttributeTextsThatDoNotParseGiveNothing) {
  // There are four palette flags, each from 0 to 255, so a fifth one fails. A width with a
  // fraction is refused in the text, although scaling may round one to a whole unit later.
  for (const char* text : {"kind=20482\npaletteFlags=0,0,0,0,0\n", "kind=20482\npaletteFlags=256\n",
                           "kind=20482\npaletteFlags=-1\n", "kind=20482\nwidth=3.5\n", "kind=20481\nfillColor=x\n",
                           "kind=20481\npoints=1,2;x\n", "kind=20483\ngrey=256\n", "kind=20483\nlevel=high\n"}) {
    EXPECT_FALSE(otCreateAttributeProperty(text)) << text;
  }
}
