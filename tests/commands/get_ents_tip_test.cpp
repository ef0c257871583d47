// The entity getter's tooltip: the count and modes while nothing is
// tentative, the candidate and the group while something is, and the
// detail lines of the group's representative (a route's floor levels and
// slope, a part head's name and joint, a text cut to its length).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "commands/mask_manager.h"
#include "platform/jtext.h"
#include "platform/text.h"
#include "store/class_table.h"
#include "store/dictionary.h"
#include "store/domain_records.h"
#include "tests/commands/get_ents_fixture.h"

namespace getentstest {
namespace {

class GetEntsTipTest : public GetEntsTest {
 protected:
  std::string Tip() const {
    std::string text;
    getter_->GetTipText(&text);
    return text;
  }
  // An entity of the class with a line under the click point (y 50) or
  // elsewhere (y 10), and the given 3D line (a route's run) behind it.
  Index* Entity(int classNo, bool underClick) {
    const double y = underClick ? 50 : 10;
    return AddLines(0, 1, {MakeLine(0, y, 50, y)}, classNo);
  }
  Index* Route(double length, double fromHeight, double toHeight) {
    PLine run = MakeLine(0, 50, length, 50);
    run.s[2] = fromHeight;
    run.e[2] = toHeight;
    Index* e = AddLines(0, 1, {run}, 91);
    JktypeRecord jktype{};
    EXPECT_EQ(AddSubrecords(e, kKindJktype, {&jktype}), 0);
    return e;
  }
  void AddText(Index* e, const std::string& sjis) {
    const std::string euc = SjisToEucText(sjis);
    PText text{};
    text.text = const_cast<char*>(euc.c_str());
    EXPECT_EQ(AddSubrecords(e, kKindPtext, {&text}), 0);
  }
  void Link(const std::vector<Index*>& chain) {
    for (size_t i = 0; i < chain.size(); ++i) {
      const GroupLinks links{i + 1 < chain.size() ? EntityIdOf(*chain[i + 1]) : 0,
                             i > 0 ? EntityIdOf(*chain[i - 1]) : 0};
      EXPECT_EQ(AddSubrecords(chain[i], kKindGroup, {&links}), 0);
    }
  }
  static std::string Caption(const Index* e) { return std::string("\"") + GetEntityCaption(e) + "\""; }
};

TEST_F(GetEntsTipTest, ARouteShowsItsFloorLevelsAndItsSlope) {
  struct Case {
    double length, from, to;
    std::string levels;
  };
  const std::vector<Case> cases = {
      {2000, 1000, 900, std::string("\nFL+900") + Jp("～") + "+1000 1/20"},
      {200, 1000, 900, std::string("\nFL+900") + Jp("～") + "+1000 63.43" + Jp("ﾟ")},
      {2000, 900, 1000, std::string("\nFL+1000") + Jp("～") + "+900 -1/20"},
      {2000, 1000.0004, 1000.0001, "\nFL+1000"},
      {0.0005, 1000, 900, std::string("\nFL+900") + Jp("～") + "+1000"},  // no run: no slope
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.length);
    getter_->Clear();
    db_->FreeEntities();
    Index* route = Route(c.length, c.from, c.to);
    Click(0, 50);
    ASSERT_EQ(getter_->GetTentative().GetCount(), 1);
    // The material line is empty without the material table.
    EXPECT_EQ(Tip(), "1/1 : " + Caption(route) + " [1" + Jp("ヶ]") + "\n" + c.levels);
  }
}

TEST_F(GetEntsTipTest, ATextIsCutAfterAHundredBytesButNotInsideACharacter) {
  const std::string wide = Jp("あ");
  ASSERT_EQ(wide.size(), 2u);
  struct Case {
    std::string text;
    std::string shown;
  };
  const std::vector<Case> cases = {
      {std::string(120, 'a'), std::string(100, 'a') + "..."},
      {std::string(100, 'a'), std::string(100, 'a')},
      {std::string(99, 'a') + wide + "bb", std::string(99, 'a') + wide + "..."},
      {"AB\\nCD", "AB\nCD"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text.size());
    getter_->Clear();
    db_->FreeEntities();
    Index* text = Entity(56, true);
    AddText(text, c.text);
    Click(20, 50);
    const std::string tip = Tip();
    const std::string expected = "\n" + std::string(Jp("｢")) + c.shown + Jp("｣");
    ASSERT_GE(tip.size(), expected.size());
    EXPECT_EQ(tip.substr(tip.size() - expected.size()), expected);
  }
}

TEST_F(GetEntsTipTest, AGroupIsDescribedByItsRepresentative) {
  // A part head and a text, the text first in the group: the part head.
  Index* text = Entity(56, false);
  AddText(text, "T");
  Index* head = Entity(77, true);
  const std::string name = SjisToEucText(Jp("バルブ"));
  ASSERT_EQ(AddSubrecords(head, kKindName, {name.c_str()}), 0);
  Link({text, head});
  Click(20, 50);
  ASSERT_EQ(getter_->GetTentative().GetCount(), 2);
  EXPECT_EQ(Tip(), std::string("1/1 : ") + Jp("グループ<2ヶ>") + " [2" + Jp("ヶ]") + "\n" + Jp("バルブ"));
}

TEST_F(GetEntsTipTest, TwoTextsNeitherFirstHaveNoRepresentative) {
  Index* line = Entity(51, false);
  Index* first = Entity(56, true);
  Index* second = Entity(56, false);
  AddText(first, "one");
  AddText(second, "two");
  Link({line, first, second});
  Click(20, 50);
  ASSERT_EQ(getter_->GetTentative().GetCount(), 3);
  EXPECT_EQ(Tip(), std::string("1/1 : ") + Jp("グループ<3ヶ>") + " [3" + Jp("ヶ]"));
  // A single text among them stands for the group.
  getter_->Clear();
  db_->FreeEntities();
  Index* only = Entity(56, true);
  AddText(only, "x");
  Index* other = Entity(51, false);
  Link({other, only});
  Click(20, 50);
  EXPECT_EQ(Tip(), std::string("1/1 : ") + Jp("グループ<2ヶ>") + " [2" + Jp("ヶ]") + "\n" + Jp("｢") + "x" + Jp("｣"));
}

TEST_F(GetEntsTipTest, WithoutATentativeGroupTheCountAndTheModes) {
  EXPECT_EQ(Tip(), std::string("[0") + Jp("ヶ]") + Jp(", グループ指定"));
  manager_->GetMaskManager().OnCommand(31342);  // group selection off
  manager_->GetMaskManager().SetDeselectMode(1);
  db_->SetLayerName(7, "L7");
  getter_->m_referenceLayer = 7;
  EXPECT_EQ(Tip(), std::string("[0") + Jp("ヶ]") + Jp(", 解除モード") + Jp(", 同レイヤー[") + "L7]");
  // During the default command the text starts with "*".
  ASSERT_TRUE(command_.Init(manager_.get(), kCmdIdDefault, nullptr));
  EXPECT_EQ(Tip().substr(0, 1), "*");
}

TEST_F(GetEntsTipTest, TheTipReachesTheSink) {
  struct Sink : GetterTipSink {
    void ShowTip(int slot, const std::string& text, int, int) override {
      if (slot == 1) last = text;
    }
    std::string last = "-";
  } sink;
  SetGetterTipSink(&sink);
  getter_->DispatchUpdate(1, 0);
  SetGetterTipSink(nullptr);
  EXPECT_EQ(sink.last, std::string("[0") + Jp("ヶ]") + Jp(", グループ指定"));
}

}  // namespace
}  // namespace getentstest
