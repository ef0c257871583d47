// Subrecord field accessors: which instance and value each reads or writes,
// what a missing subrecord gives, the chain-wide style setters and the
// marks on the end sections of solids.
#include "parts/field_accessors.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "parts/entity_helpers.h"
#include "parts/layer_reset.h"
#include "store/dictionary.h"
#include "store/domain_records.h"
#include "store/primitives.h"
#include "store/store.h"
#include "store/value_records.h"

namespace {

// Entities made by New are listed in owned_ and freed in TearDown, so a test that stops early at a
// failed ASSERT doesn't leak them.
class FieldAccessorsTest : public ::testing::Test {
 protected:
  void SetUp() override { ResetPartsLayer(); }
  void TearDown() override {
    for (Index* e : owned_) FreeEntity(e);
    ResetPartsLayer();
  }
  // For loose entities only. Tests that free a whole chain take theirs from AllocEntity directly,
  // since an entity in both the chain and owned_ would be freed twice.
  Index* New(int classNo = 91) {
    Index* e = AllocEntity();
    e->classNo = static_cast<uint16_t>(classNo);
    owned_.push_back(e);
    return e;
  }
  static void AddZflag(Index* e, int first) {
    ZflagRecord z{};
    // Consecutive values make each one name its own slot: with first = 11, the value 13 can only
    // be dat[2] of that record.
    for (int i = 0; i < 10; ++i) z.dat[i] = first + i;
    ASSERT_EQ(AddSubrecords(e, kKindZflag, {&z}), 0);
  }
  static ZflagRecord Zflag(const Index* e, int n) {
    ZflagRecord z{};
    // EXPECT and not ASSERT, because ASSERT returns without a value and so works only in void
    // functions.
    EXPECT_EQ(GetSubrecord(e, kKindZflag, n, &z), 0);
    return z;
  }
  static uint32_t Style(const Index* e) {
    StyleRecord s{};
    EXPECT_EQ(GetSubrecord(e, kKindStyle, 1, &s), 0);
    return s.style;
  }
  std::vector<Index*> owned_;
};

TEST_F(FieldAccessorsTest, ReadersTakeTheirInstanceAndValue) {
  Index* full = New();
  AddZflag(full, 1);   // 1..10
  AddZflag(full, 11);  // 11..20
  const KsizehiRecord sizes{{12.5, 30.0}, {1, 2, 3}};
  ASSERT_EQ(AddSubrecords(full, kKindKsizehi, {&sizes}), 0);
  // The hundreds digit is the field index plus one, so a reader that takes the wrong field is seen
  // at once: field 2 is 303.
  const JktypeRecord jk{{101, 202, 303, 404, 505, 606}};
  ASSERT_EQ(AddSubrecords(full, kKindJktype, {&jk}), 0);
  JointRecord j1{}, j2{};
  j1.type = 5;
  j2.type = 6;
  ASSERT_EQ(AddSubrecords(full, kKindJoint, {&j1, &j2}), 0);
  DuctRecord d1{};
  d1.type = 2817;
  ASSERT_EQ(AddSubrecords(full, kKindDuct, {&d1}), 0);

  // Field n is dat[n], so with values from 1 the first record gives n + 1 and the readers ending
  // in Second give n + 11.
  EXPECT_EQ(GetSubrec11Field2(full), 3);
  EXPECT_EQ(GetSubrec11Field3(full), 4);
  EXPECT_EQ(GetSubrec11Field6(full), 7);
  EXPECT_EQ(GetSubrec11Field0Second(full), 11);
  EXPECT_EQ(GetSubrec11Field1Second(full), 12);
  EXPECT_EQ(GetSubrec11Field2Second(full), 13);
  EXPECT_EQ(GetSubrec11Field3Second(full), 14);
  // The size is dat[4] of the second record in tenths: 15 gives 1.5.
  EXPECT_DOUBLE_EQ(GetSubrec11Size(full), 1.5);
  EXPECT_EQ(GetKsizehiSize1(full), 12.5);
  EXPECT_EQ(GetKsizehiSize2(full), 30.0);
  EXPECT_EQ(GetSubrec30Field0(full), 101);
  EXPECT_EQ(GetSubrec30Field2(full), 303);
  EXPECT_EQ(GetSubrec30Field3(full), 404);
  EXPECT_EQ(GetJointValue(full, 1), 5);
  EXPECT_EQ(GetJointValue(full, 2), 6);
  // Instances count from 1, and one past the last gives -1 like a missing subrecord.
  EXPECT_EQ(GetJointValue(full, 3), -1);
  EXPECT_EQ(GetSubrec34Value(full, 1), 2817);
  EXPECT_EQ(GetSubrec34Value(full, 2), -1);

  // One `zflag` only: the first-instance readers answer, the second-instance
  // ones give their missing values.
  Index* one = New();
  AddZflag(one, 1);
  EXPECT_EQ(GetSubrec11Field6(one), 7);
  EXPECT_EQ(GetSubrec11Field0Second(one), -1);
  EXPECT_EQ(GetSubrec11Field3Second(one), -1);
  // The missing value -1 read in tenths gives -0.1, so callers must not test this size against -1.
  EXPECT_DOUBLE_EQ(GetSubrec11Size(one), -0.1);

  // A null entity must read the same as one with no subrecords. The casts give both list items one
  // type, which the loop's initializer list needs.
  for (const Index* e : {static_cast<const Index*>(New()), static_cast<const Index*>(nullptr)}) {
    EXPECT_EQ(GetSubrec11Field2(e), -1);
    EXPECT_EQ(GetSubrec11Field6(e), -1);
    EXPECT_DOUBLE_EQ(GetSubrec11Size(e), -0.1);
    EXPECT_EQ(GetKsizehiSize1(e), -1.0);
    EXPECT_EQ(GetKsizehiSize2(e), -1.0);
    EXPECT_EQ(GetSubrec30Field3(e), -1);
    EXPECT_EQ(GetJointValue(e, 1), -1);
    EXPECT_EQ(GetSubrec34Value(e, 1), -1);
  }
}

TEST_F(FieldAccessorsTest, SecondZflagWriters) {
  Index* e = New();
  AddZflag(e, 1);
  // With one record present, the writer appends a second. 12.34 becomes 123 tenths in dat[4], and
  // the fields not written hold -1.
  ASSERT_EQ(SetSubrec11SizeSecond(e, 12.34), 0);
  ASSERT_EQ(CountSubrecords(e, kKindZflag), 2);
  ZflagRecord second = Zflag(e, 2);
  for (int i = 0; i < 10; ++i) EXPECT_EQ(second.dat[i], i == 4 ? 123 : -1) << i;
  EXPECT_EQ(Zflag(e, 1).dat[4], 5) << "the first instance is not touched";

  // The second instance is now rewritten in place.
  ASSERT_EQ(SetSubrec11Field0Second(e, 7), 0);
  // -12.39 gives -123.9 tenths and is stored as -123; rounding would give -124. The 7 written to
  // dat[0] just before has to survive, as only one field is replaced.
  ASSERT_EQ(SetSubrec11SizeSecond(e, -12.39), 0);  // truncated toward zero
  ASSERT_EQ(CountSubrecords(e, kKindZflag), 2);
  second = Zflag(e, 2);
  EXPECT_EQ(second.dat[0], 7);
  EXPECT_EQ(second.dat[4], -123);
  EXPECT_DOUBLE_EQ(GetSubrec11Size(e), -12.3);

  // Clearing puts -1 back in dat[4] of the second record and leaves the record and its other
  // fields in place.
  EXPECT_EQ(ClearSubrec11Field(e), 0);
  EXPECT_EQ(Zflag(e, 2).dat[4], -1);
  EXPECT_EQ(Zflag(e, 2).dat[0], 7);

  // With only one instance the clear changes nothing.
  Index* one = New();
  AddZflag(one, 1);
  EXPECT_EQ(ClearSubrec11Field(one), 0);
  EXPECT_EQ(CountSubrecords(one, kKindZflag), 1);
  EXPECT_EQ(Zflag(one, 1).dat[4], 5);

  // Without any `zflag` the append makes the first instance.
  Index* none = New();
  ASSERT_EQ(SetSubrec11Field0Second(none, 9), 0);
  ASSERT_EQ(CountSubrecords(none, kKindZflag), 1);
  EXPECT_EQ(Zflag(none, 1).dat[0], 9);
  EXPECT_EQ(Zflag(none, 1).dat[4], -1);
}

TEST_F(FieldAccessorsTest, NumberedNames) {
  Index* e = New();
  EXPECT_EQ(GetEntityName1(e), nullptr);
  EXPECT_EQ(SetEntityName1(e, ""), 0);
  EXPECT_EQ(CountSubrecords(e, kKindNumbername), 0) << "removing a missing name changes nothing";

  // Name 2 is stored first on purpose: name 1 must be found by its number and not by being the
  // first subrecord.
  ASSERT_EQ(SetEntityName2(e, "second"), 0);
  EXPECT_EQ(GetEntityName1(e), nullptr) << "name 2 is not name 1";
  ASSERT_EQ(SetEntityName1(e, "first"), 0);
  ASSERT_NE(GetEntityName1(e), nullptr);
  EXPECT_STREQ(GetEntityName1(e), "first");
  // A second set replaces the text in place, so the count below is still one subrecord for each
  // name.
  ASSERT_EQ(SetEntityName1(e, "again"), 0);
  EXPECT_STREQ(GetEntityName1(e), "again");
  EXPECT_EQ(CountSubrecords(e, kKindNumbername), 2);

  const std::string longest(63, 'a');
  const std::string tooLong(64, 'b');
  // 64 characters are one too many. The call still returns 0 and the old name stays, so the status
  // alone doesn't tell whether the name was taken.
  ASSERT_EQ(SetEntityName1(e, tooLong.c_str()), 0);
  EXPECT_STREQ(GetEntityName1(e), "again");
  ASSERT_EQ(SetEntityName1(e, longest.c_str()), 0);
  EXPECT_EQ(GetEntityName1(e), longest);

  // An empty string removes the subrecord of name 1 and doesn't store an empty name.
  ASSERT_EQ(SetEntityName1(e, ""), 0);
  EXPECT_EQ(GetEntityName1(e), nullptr);
  EXPECT_EQ(CountSubrecords(e, kKindNumbername), 1) << "name 2 stays";
}

TEST_F(FieldAccessorsTest, LinkedToLayerEntity) {
  Index* a = New();
  Index* b = New();
  Index* c = New();
  // Numbers are set before EntityIdOf is called and differ from each other, so that each reference
  // can match just one entity.
  a->no = 11;
  b->no = 12;
  c->no = 13;
  BuzaiindexRecord r1{}, r2{};
  r1.indexno = EntityIdOf(*a);
  r2.indexno = EntityIdOf(*b);
  Index* e = New();
  ASSERT_EQ(AddSubrecords(e, kKindBuzaiindex, {&r1, &r2}), 0);
  // The result is the position of the matching reference, counted from 1, and 0 means no match; it
  // is more than a yes or no.
  EXPECT_EQ(IsLinkedToLayerEntity(e, a), 1);
  EXPECT_EQ(IsLinkedToLayerEntity(e, b), 2);
  EXPECT_EQ(IsLinkedToLayerEntity(e, c), 0);
  EXPECT_EQ(IsLinkedToLayerEntity(e, nullptr), 0);
  // An unnumbered entity matches nothing, not even an empty reference.
  BuzaiindexRecord empty{};
  ASSERT_EQ(AddSubrecords(e, kKindBuzaiindex, {&empty}), 0);
  EXPECT_EQ(IsLinkedToLayerEntity(e, New()), 0);
}

TEST_F(FieldAccessorsTest, ChainColour) {
  // This chain is freed as a whole at the end, so its entities stay out of owned_.
  Index* chain = nullptr;
  Index* a = AllocEntity();
  Index* b = AllocEntity();
  const int32_t old = 5;
  ASSERT_EQ(AddSubrecords(a, kKindColor, {&old, &old}), 0);
  LinkEntityChain(&chain, b);
  LinkEntityChain(&chain, a);
  // 257 is above the accepted range. The call returns 0 but adds nothing, which the entity without
  // a colour shows.
  EXPECT_EQ(SetChainColorIndex(chain, 257), 0);
  EXPECT_EQ(CountSubrecords(b, kKindColor), 0);
  // 256 is still accepted. The entity that had no colour gets a subrecord, while the one with two
  // has its first overwritten.
  EXPECT_EQ(SetChainColorIndex(chain, 256), 0);
  for (Index* e : {a, b}) {
    int32_t colour = 0;
    ASSERT_EQ(GetSubrecord(e, kKindColor, 1, &colour), 0);
    EXPECT_EQ(colour, 256);
  }
  int32_t second = 0;
  ASSERT_EQ(GetSubrecord(a, kKindColor, 2, &second), 0);
  EXPECT_EQ(second, 5) << "only the first instance is overwritten";
  FreeEntityChain(chain);
}

// A dot-dashed centre line keeps its own style word; its primitives and
// every other entity get the new pen (line type); zero words stay zero.
TEST_F(FieldAccessorsTest, ChainPenAndLineTypeDeep) {
  Index* chain = nullptr;
  Index* centre = AllocEntity();
  centre->classNo = 51;
  // Pen 3 and "dotdashed" make the style word 0x0303, which both setters must leave alone.
  const StyleRecord centreStyle{static_cast<uint32_t>(MakeStyleCode(3, "dotdashed"))};
  ASSERT_EQ(AddSubrecords(centre, kKindStyle, {&centreStyle}), 0);
  // plain keeps style word 0, to show that a zero word is not given a pen or line type.
  PLine drawn{}, plain{};
  drawn.sty = 0x0102;
  ASSERT_EQ(AddSubrecords(centre, kKindPline, {&drawn, &plain}), 0);

  Index* body = AllocEntity();
  body->classNo = 76;
  const StyleRecord bodyStyle{0x0201};
  ASSERT_EQ(AddSubrecords(body, kKindStyle, {&bodyStyle}), 0);
  SCircle2 tube{};
  tube.head.sty = 0x0101;
  // A zero word between two nonzero ones shows that each word is judged by itself and not by the
  // first.
  tube.head.histy = 0;
  tube.head.hasty = 0x0303;
  ASSERT_EQ(AddSubrecords(body, kKindScircle2, {&tube}), 0);
  SArc2 bend{};
  bend.head.sty = 0x0101;
  bend.head.histy = 0x0101;
  bend.head.hasty = 0x0101;  // sarc2 has two style words: the third stays
  ASSERT_EQ(AddSubrecords(body, kKindSarc2, {&bend}), 0);
  // Linking puts entities at the head, so the centre line comes first and the walk must go on past
  // it to the body.
  LinkEntityChain(&chain, body);
  LinkEntityChain(&chain, centre);

  // These helpers read the subrecord afresh at each use, since a copy taken earlier would not show
  // what the later setters write.
  auto tubeOf = [&] {
    SCircle2 t{};
    EXPECT_EQ(GetSubrecord(body, kKindScircle2, 1, &t), 0);
    return t;
  };
  auto bendOf = [&] {
    SArc2 t{};
    EXPECT_EQ(GetSubrecord(body, kKindSarc2, 1, &t), 0);
    return t;
  };
  auto lineOf = [&](int n) {
    PLine l{};
    EXPECT_EQ(GetSubrecord(centre, kKindPline, n, &l), 0);
    return l;
  };

  // Pen 17 is out of range: the status is still 0 and nothing changes.
  EXPECT_EQ(SetChainPenDeep(chain, 17), 0);
  EXPECT_EQ(Style(body), 0x0201u);
  EXPECT_EQ(SetChainPenDeep(chain, 5), 0);
  EXPECT_EQ(Style(centre), centreStyle.style);
  EXPECT_EQ(lineOf(1).sty, 0x0502);
  EXPECT_EQ(lineOf(2).sty, 0);
  EXPECT_EQ(Style(body), 0x0501u);
  EXPECT_EQ(tubeOf().head.sty, 0x0501);
  EXPECT_EQ(tubeOf().head.histy, 0);
  // Only the high byte is replaced: 0x0303 becomes 0x0503 and keeps its line type 3.
  EXPECT_EQ(tubeOf().head.hasty, 0x0503);
  EXPECT_EQ(bendOf().head.sty, 0x0501);
  EXPECT_EQ(bendOf().head.histy, 0x0501);
  EXPECT_EQ(bendOf().head.hasty, 0x0101);

  // Line type 33 is out of range and is ignored in the same way as pen 17.
  EXPECT_EQ(SetChainLineTypeDeep(chain, 33), 0);
  EXPECT_EQ(Style(body), 0x0501u);
  EXPECT_EQ(SetChainLineTypeDeep(chain, 7), 0);
  EXPECT_EQ(Style(centre), centreStyle.style);
  // The low byte changes this time, and the pen 5 set above stays: 0x0502 becomes 0x0507.
  EXPECT_EQ(lineOf(1).sty, 0x0507);
  EXPECT_EQ(Style(body), 0x0507u);
  EXPECT_EQ(tubeOf().head.hasty, 0x0507);
  EXPECT_EQ(tubeOf().head.histy, 0);
  FreeEntityChain(chain);
}

// The section words and bytes are checked through the block layouts.
TEST(FieldAccessorsMarks, SolidSectionEnds) {
  constexpr uint32_t kMark = 0x40000000u;
  // Sections start with sur = 5, so the expected 0x40000005 shows that the mark is added to the
  // word and doesn't replace it. The attribute byte must become 125.
  auto marked = [](uint32_t sur, uint8_t atr) { return sur == (kMark | 0x5u) && atr == 125; };
  {
    SCircle c{};
    c.head.sur = 5;
    // A single section is its own end, so its own head takes the mark.
    MarkSolidSectionEnds(kKindScircle, &c);
    EXPECT_TRUE(marked(c.head.sur, c.head.atr));
    SFan f{};
    f.head.sur = 5;
    MarkSolidSectionEnds(kKindSfan, &f);
    EXPECT_TRUE(marked(f.head.sur, f.head.atr));
  }
  {
    SLine2 l{};
    l.s[0].sur = l.s[1].sur = 5;
    MarkSolidSectionEnds(kKindSline2, &l);
    EXPECT_TRUE(marked(l.s[0].sur, l.s[0].atr) && marked(l.s[1].sur, l.s[1].atr));
    // For a solid with two ends only the sections are marked; the head of the solid stays 0.
    EXPECT_EQ(l.head.sur, 0u);
  }
  // One SCircle2 block serves both kinds, so this relies on sellipse2 keeping its section words
  // where scircle2 does.
  for (const int32_t kind : {kKindScircle2, kKindSellipse2}) {
    SCircle2 c{};
    c.s[0].head.sur = c.s[1].head.sur = 5;
    MarkSolidSectionEnds(kind, &c);
    EXPECT_TRUE(marked(c.s[0].head.sur, c.s[0].head.atr) && marked(c.s[1].head.sur, c.s[1].head.atr)) << kind;
  }
  {
    SPolygon2 p{};
    p.s[0].head.sur = p.s[1].head.sur = 5;
    MarkSolidSectionEnds(kKindSpolygon2, &p);
    EXPECT_TRUE(marked(p.s[0].head.sur, p.s[0].head.atr) && marked(p.s[1].head.sur, p.s[1].head.atr));
  }
  {
    SArc2 a{};
    a.s[0].sur = a.s[1].sur = 5;
    MarkSolidSectionEnds(kKindSarc2, &a);
    EXPECT_TRUE(marked(a.s[0].sur, a.s[0].atr) && marked(a.s[1].sur, a.s[1].atr));
  }
  {
    SRectangle8 r{};
    // An srectangle8 holds its two end sections inside base, one level deeper than the srectangle2
    // below.
    r.base.s[0].head.sur = r.base.s[1].head.sur = 5;
    MarkSolidSectionEnds(kKindSrectangle8, &r);
    EXPECT_TRUE(marked(r.base.s[0].head.sur, r.base.s[0].head.atr) &&
                marked(r.base.s[1].head.sur, r.base.s[1].head.atr));
    SRectangle2 r2{};
    r2.s[0].head.sur = r2.s[1].head.sur = 5;
    MarkSolidSectionEnds(kKindSrectangle2, &r2);
    EXPECT_TRUE(marked(r2.s[0].head.sur, r2.s[0].head.atr) && marked(r2.s[1].head.sur, r2.s[1].head.atr));
    // One section of a box marked alone, as the builders do.
    SRectangle2 single{};
    single.s[1].head.sur = 5;
    MarkSolidSectionEnds(kKindSrectangle, &single.s[1]);
    EXPECT_TRUE(marked(single.s[1].head.sur, single.s[1].head.atr));
    // Given only the second section, the call must not reach the one stored before it.
    EXPECT_EQ(single.s[0].head.sur, 0u);
  }
  {
    SFan2 f{};
    f.s[0].head.sur = f.s[1].head.sur = 5;
    MarkSolidSectionEnds(kKindSfan2, &f);
    EXPECT_TRUE(marked(f.s[0].head.sur, f.s[0].head.atr) && marked(f.s[1].head.sur, f.s[1].head.atr));
  }
  {
    SRectCircle rc{};
    // The two ends have different shapes here and are the members r and c instead of an array, yet
    // both must be marked.
    rc.r.head.sur = rc.c.head.sur = 5;
    MarkSolidSectionEnds(kKindSrectcircle, &rc);
    EXPECT_TRUE(marked(rc.r.head.sur, rc.r.head.atr) && marked(rc.c.head.sur, rc.c.head.atr));
  }
  {
    PLine line{};
    line.sur = 5;
    const PLine before = line;
    MarkSolidSectionEnds(kKindPline, &line);
    // Comparing the whole block catches a change to the attribute byte as well as to sur.
    EXPECT_EQ(std::memcmp(&line, &before, sizeof line), 0) << "other kinds stay";
    // A null block of a known kind is accepted; the check is that the call returns.
    MarkSolidSectionEnds(kKindScircle, nullptr);
  }
  uint8_t state = 3;
  SetByteFF(&state);
  EXPECT_EQ(state, 255);
}

}  // namespace
