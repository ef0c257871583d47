// The colour change: the 2D element of a figure and the figures of an
// element, then the command's paint, restore and restore-all passes with
// the text and the element file handed to the 2D application.
#include "tools/change_color_command.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/color_palette.h"
#include "platform/hand_back.h"
#include "platform/messages.h"
#include "platform/recording_messages.h"
#include "tests/parts/drawing_network_support.h"

namespace {

using drawingtest::DrawingFixture;

// One captured hand-back. The file's bytes are taken inside the callback, because an answered
// hand-back has its file removed before the test can look at it.
struct SentHandBack {
  std::string target;
  std::string text;
  std::string file;  // the bytes of the named file when the text came
  std::string path;
};

// Redirects two pieces of process-wide state for each test, the hand-back function and
// XDG_RUNTIME_DIR, and TearDown puts both back, so hand-backs are recorded here and do not reach
// the 2D application.
class ChangeColorTest : public DrawingFixture {
 protected:
  void SetUp() override {
    DrawingFixture::SetUp();
    // mkdtemp writes the chosen name over the six X's in place, so this has to be a writable array
    // and not a pointer to a literal.
    char folder[] = "/tmp/vamo-h8-XXXXXX";
    ASSERT_NE(mkdtemp(folder), nullptr);
    runtime_ = folder;
    // The value is copied into a string, since the pointer from getenv may not outlive the setenv
    // below. The separate flag tells a variable that was unset from one that was set but empty,
    // which TearDown must restore differently.
    const char* old = getenv("XDG_RUNTIME_DIR");
    oldRuntime_ = old ? old : "";
    hadRuntime_ = old != nullptr;
    setenv("XDG_RUNTIME_DIR", folder, 1);
    // The lambda holds this fixture's pointer, so it must be taken out again before the fixture is
    // destroyed; TearDown does that first.
    SetPaintHandBack([this](const std::string& target, const std::string& text) {
      SentHandBack sent{target, text, "", ""};
      // The path is the last quoted field.
      const size_t end = text.rfind('"');
      // Searching back from just before the closing quote finds the opening one. For the text
      // "12","/x" the closing quote is at 8 and the opening one at 5, so the cut takes 2
      // characters from 6, giving /x.
      const size_t begin = text.rfind('"', end - 1);
      sent.path = text.substr(begin + 1, end - begin - 1);
      // Binary mode keeps a CR LF pair as it is, which the restore-all test compares byte for
      // byte.
      std::ifstream in(sent.path, std::ios::binary);
      std::stringstream bytes;
      bytes << in.rdbuf();
      sent.file = bytes.str();
      sent_.push_back(sent);
      // True counts as an answer from the 2D application, after which the command drops the file;
      // false leaves the file in place.
      return answers_;
    });
    // The number 12 and the name a.dwg come back as quoted fields of the text that the paint test
    // expects.
    db_.SetDrawingInfo(12, "/plans/a.dwg", "a.dwg", {});
  }
  void TearDown() override {
    SetPaintHandBack(nullptr);
    // Runs while XDG_RUNTIME_DIR still names the temporary folder; the variable is put back only
    // afterwards.
    RemoveAllHandBackFiles();
    if (hadRuntime_)
      setenv("XDG_RUNTIME_DIR", oldRuntime_.c_str(), 1);
    else
      unsetenv("XDG_RUNTIME_DIR");
    std::filesystem::remove_all(runtime_);
    DrawingFixture::TearDown();
  }

  // A route (class 91) linked to the element, naming the part by `bziidx`,
  // the part naming the route by its first `ino`.
  EntityId Duct(uint64_t element) {
    Index* route = Make(kClassRoute);
    Index* duct = Make(kClassDuct);
    const EntityId ductId = Id(duct), routeId = Id(route);
    // EXPECT and not ASSERT, because the ASSERT macros return without a value and cannot be used
    // in a function that returns an id.
    EXPECT_EQ(AddSubrecords(route, kKindBziidx, {&ductId}), 0);
    EXPECT_EQ(AddSubrecords(duct, kKindIno, {&routeId}), 0);
    if (element) db_.AddEntityLink(element, routeId);
    return ductId;
  }

  // The stored paint list's entries.
  static std::vector<EntityId> PaintList() {
    std::vector<EntityId> entries;
    EntityId id = 0;
    Index* list = nullptr;
    // The list is the first entity of class 98. Before anything has been painted there is none,
    // and the result is empty, so a missing list and an emptied list look the same to the tests.
    if (FindEntity(kSearchFirst, 0, 98, 0, &id, &list) != 0) return entries;
    // Subrecords are numbered from 1, so the count itself is the last valid number.
    for (int32_t n = 1; n <= CountSubrecords(list, kKindIno); ++n) {
      EntityId entry = 0;
      EXPECT_EQ(GetSubrecord(list, kKindIno, n, &entry), 0);
      entries.push_back(entry);
    }
    return entries;
  }

  // Runs one pick of the command in the bar's mode.
  int Pick(UCmd_T_ChangeColor& command, EntityId entity, int mode) {
    // Mode and entity are both set before Execute, which gets neither as an argument. The
    // restore-all tests pass entity 0, as that mode works from the paint list and not from a pick.
    command.GetBar()->m_nMode = mode;
    command.SetPickedEntity(entity);
    return command.Execute(0);
  }

  // Keeps the order of the figures, so a comparison also checks the order in which they were
  // collected.
  static std::vector<EntityId> Ids(const std::vector<Index*>& figures) {
    std::vector<EntityId> ids;
    for (const Index* f : figures) ids.push_back(Id(f));
    return ids;
  }
  // The collected figures belong to the caller. Clearing the vector after freeing lets a test
  // collect into it again without keeping dead pointers.
  void FreeAll(std::vector<Index*>* figures) {
    for (Index* f : *figures) FreeEntity(f);
    figures->clear();
  }

  std::string runtime_, oldRuntime_;
  bool hadRuntime_ = false;
  bool answers_ = true;
  std::vector<SentHandBack> sent_;
};

// ---- The element of a figure --------------------------------------------------------------

TEST_F(ChangeColorTest, TheElementOfAFigureIsItsOwnLinkOrTheLastLinkMetAlongItsGroup) {
  Index* lone = Make(kClassSurface);
  db_.AddEntityLink(7, Id(lone));
  Index* a = Make(59);
  Index* b = Make(59);
  Index* c = Make(59);
  // Only c, the last of the three, gets a link, so a and b can reach element 8 only by way of the
  // group.
  Chain({a, b, c});
  db_.AddEntityLink(8, Id(c));  // b and a have no link of their own
  Index* route = Make(kClassRoute);
  db_.AddEntityLink(9, Id(route));
  Index* pipe = Make(kClassPipe);
  const EntityId routeId = Id(route);
  ASSERT_EQ(AddSubrecords(pipe, kKindIno, {&routeId}), 0);
  Index* bare = Make(kClassPipe);
  db_.AddEntityLink(10, Id(bare));  // a part's own link is not its element
  StoreAll();
  const struct {
    const char* name;
    const Index* figure;
    uint64_t element;
  } cases[] = {
      {"alone, its own link", lone, 7},  {"neighbour's link when its own is 0", a, 8},
      {"the middle of the chain", b, 8}, {"a pipe: its route's link", pipe, 9},
      {"a pipe without route", bare, 0},
  };
  for (const auto& c : cases) {
    Index* stored = nullptr;
    // The figure is looked up again by its number, so the check runs on the stored entity and not
    // on the one built above.
    ASSERT_EQ(FindEntityByNumber(Id(c.figure), &stored), 0);
    EXPECT_EQ(GetFigureElement(db_, stored), c.element) << c.name;
  }
}

// ---- The figures of an element ------------------------------------------------------------

TEST_F(ChangeColorTest, AnEquipmentHeadIsTheOnlyFigureOfItsElement) {
  Index* head = Make(kClassPartHead);
  Index* other = Make(59);
  StoreAll();
  Index* stored = nullptr;
  ASSERT_EQ(FindEntityByNumber(Id(head), &stored), 0);
  // Element 5 has both a head as its entity data and a linked figure. Only the head is expected,
  // so the entity data wins over the link.
  db_.SetEntityData(5, stored);
  db_.AddEntityLink(5, Id(other));
  std::vector<Index*> figures;
  CollectElementFigures(db_, 5, &figures);
  EXPECT_EQ(Ids(figures), std::vector<EntityId>{Id(head)});
  FreeAll(&figures);
}

TEST_F(ChangeColorTest, ARouteLineWhoseFirstLinkIsItselfLeadsOnByItsSecond) {
  Index* route = Make(kClassRoute);
  Index* line = Make(kClassLine);
  Index* duct = Make(kClassDuct);
  Index* stray = Make(kClassSurface);  // a route entry that is no part and no line
  // The first link names the line itself and would lead nowhere; the second names the duct. The
  // duct alone is expected, and neither the line, the stray surface nor the number without an
  // entity appears in the result.
  SetGroup(line, Id(line), Id(duct));
  const EntityId lineId = Id(line), strayId = Id(stray), missing = 99999;
  ASSERT_EQ(AddSubrecords(route, kKindBziidx, {&lineId}), 0);
  ASSERT_EQ(AddSubrecords(route, kKindBziidx, {&strayId}), 0);
  ASSERT_EQ(AddSubrecords(route, kKindBziidx, {&missing}), 0);
  db_.AddEntityLink(3, Id(route));
  StoreAll();
  std::vector<Index*> figures;
  CollectElementFigures(db_, 3, &figures);
  EXPECT_EQ(Ids(figures), std::vector<EntityId>{Id(duct)});
  FreeAll(&figures);
}

TEST_F(ChangeColorTest, ABranchGivesItsJointPartsThenItsDuctParts) {
  Index* branch = Make(kClassBranch);
  Index* p1 = Make(kClassPipe);
  Index* p2 = Make(kClassDuct);
  JointRecord joint{};
  joint.bziidx = Id(p2);
  DuctRecord duct{};
  duct.bziidx = Id(p1);
  // The duct record is added before the joint record, yet the joint's part p2 is expected first.
  // The order therefore comes from the kind of record and not from the order of adding.
  ASSERT_EQ(AddSubrecords(branch, kKindDuct, {&duct}), 0);
  ASSERT_EQ(AddSubrecords(branch, kKindJoint, {&joint}), 0);
  joint.bziidx = 88888;  // names nothing: skipped
  ASSERT_EQ(AddSubrecords(branch, kKindJoint, {&joint}), 0);
  db_.AddEntityLink(4, Id(branch));
  StoreAll();
  std::vector<Index*> figures;
  CollectElementFigures(db_, 4, &figures);
  EXPECT_EQ(Ids(figures), (std::vector<EntityId>{Id(p2), Id(p1)}));
  FreeAll(&figures);
}

TEST_F(ChangeColorTest, AnOtherFigureGivesTheMarkedSurfacesOfItsGroupElseItself) {
  // A surface is marked by 1 at byte 32 of its first spolyline.
  auto surface = [&](int32_t mark) {
    Index* s = Make(kClassSurface);
    SPolylinePoint points[2]{};
    SPolyline polyline{};
    polyline.cnt = 2;
    polyline.p = points;
    // The mark is copied in by byte offset, as an int32 in bytes 32 to 35, so it must be written
    // before the polyline is added to the surface.
    std::memcpy(reinterpret_cast<char*>(&polyline) + 32, &mark, sizeof mark);
    EXPECT_EQ(AddSubrecords(s, kKindSpolyline, {&polyline}), 0);
    return s;
  };
  Index* marked1 = surface(1);
  Index* start = Make(59);
  Index* plain = surface(0);
  Index* marked2 = surface(1);
  Chain({marked1, start, plain, marked2});
  db_.AddEntityLink(6, Id(start));
  Index* alone = Make(59);
  db_.AddEntityLink(11, Id(alone));
  StoreAll();
  std::vector<Index*> figures;
  CollectElementFigures(db_, 6, &figures);
  // The order is not that of the chain: marked2, which stands after start, comes before marked1,
  // which stands ahead of it. The unmarked surface and start itself are left out.
  EXPECT_EQ(Ids(figures), (std::vector<EntityId>{Id(marked2), Id(marked1)}));
  FreeAll(&figures);
  // This figure has no group and so no marked surface, which leaves the figure itself as the
  // result.
  CollectElementFigures(db_, 11, &figures);
  EXPECT_EQ(Ids(figures), std::vector<EntityId>{Id(alone)});
  FreeAll(&figures);
}

// ---- The command ---------------------------------------------------------------------

TEST_F(ChangeColorTest, APaintIsHandedBackWithItsTextAndElementFileWhichGoesOnceAnswered) {
  const EntityId duct = Duct(42);
  StoreAll();
  UCmd_T_ChangeColor command;
  ASSERT_EQ(command.Begin(false), 1);
  command.GetBar()->m_nColorNo = 3;
  ASSERT_EQ(Pick(command, duct, UCmdBar_T_ChangeColor::kPaint), 1);
  ASSERT_EQ(sent_.size(), 1u);
  char color[16];
  // The colour travels as lower-case hex without prefix or leading zeros, and it is the palette's
  // render colour for number 3, not the number itself.
  std::snprintf(color, sizeof color, "%lx", static_cast<unsigned long>(ColorPalette::GetRenderColor(3)));
  EXPECT_EQ(sent_[0].target, "APP_VAMO_2D:3DPAIN");
  EXPECT_EQ(sent_[0].text, "[THRDCON(101,\"a.dwg\",\"12\",\"" + std::string(color) + "\",\"" + sent_[0].path + "\"");
  // The element is written as decimal text with no line end after it.
  EXPECT_EQ(sent_[0].file, "42");
  EXPECT_EQ(sent_[0].path.rfind(HandBackFolder() + "/", 0), 0u);
  EXPECT_FALSE(std::filesystem::exists(sent_[0].path));  // answered: read and gone
  // The first number of the pair is 2 for a paint and the second is the colour number chosen in
  // the bar. An interference colour is stored with 1 instead.
  EXPECT_EQ(StoredTempColors(duct), (std::vector<std::pair<int32_t, int32_t>>{{2, 3}}));

  // Twice: still one entry.
  ASSERT_EQ(Pick(command, duct, UCmdBar_T_ChangeColor::kPaint), 1);
  EXPECT_EQ(PaintList(), std::vector<EntityId>{duct});
}

TEST_F(ChangeColorTest, AFigureWithoutElementSendsZeroAndAnInterferenceColourIsKeptButHandedBack) {
  Index* figure = Make(59);
  AddTempColor(figure, 1, 280);
  const EntityId id = Id(figure);
  StoreAll();
  UCmd_T_ChangeColor command;
  ASSERT_EQ(command.Begin(false), 1);
  ASSERT_EQ(Pick(command, id, UCmdBar_T_ChangeColor::kPaint), 1);
  ASSERT_EQ(sent_.size(), 1u);
  EXPECT_EQ(sent_[0].file, "0");
  // The stored pair is unchanged and no paint list entry is made, although the hand-back was sent.
  EXPECT_EQ(StoredTempColors(id), (std::vector<std::pair<int32_t, int32_t>>{{1, 280}}));
  EXPECT_TRUE(PaintList().empty());

  // Without an element the picked figure alone is painted; entities that
  // share "no element" are not its figures.
  Index* picked = Make(59);
  Index* unrelated = Make(59);
  // Links an unrelated figure to element 0, the value that also stands for no element. If the
  // command collected the figures of element 0, this one would be painted too.
  db_.AddEntityLink(0, Id(unrelated));
  const EntityId pickedId = Id(picked), unrelatedId = Id(unrelated);
  StoreAll();
  ASSERT_EQ(Pick(command, pickedId, UCmdBar_T_ChangeColor::kPaint), 1);
  ASSERT_EQ(sent_.size(), 2u);
  EXPECT_EQ(sent_[1].file, "0");
  // The colour number is 1 because this test never sets one, so it is what the bar holds after
  // Begin.
  EXPECT_EQ(StoredTempColors(pickedId), (std::vector<std::pair<int32_t, int32_t>>{{2, 1}}));
  EXPECT_TRUE(StoredTempColors(unrelatedId).empty());
  EXPECT_EQ(PaintList(), std::vector<EntityId>{pickedId});
}

TEST_F(ChangeColorTest, RestoresSendTheRestoreColourAndRestoreAllListsEveryNumberByCrLf) {
  const EntityId d1 = Duct(21);
  const EntityId d2 = Duct(22);
  StoreAll();
  // Declared before the command, so it is destroyed after it and is there for any box the command
  // raises.
  RecordingMessages messages;
  UCmd_T_ChangeColor command;
  ASSERT_EQ(command.Begin(false), 1);
  Pick(command, d1, UCmdBar_T_ChangeColor::kPaint);
  Pick(command, d2, UCmdBar_T_ChangeColor::kPaint);
  sent_.clear();

  ASSERT_EQ(Pick(command, d1, UCmdBar_T_ChangeColor::kRestorePicked), 1);
  ASSERT_EQ(sent_.size(), 1u);
  // A restore sends this fixed value in the colour field where a paint sends the palette colour.
  EXPECT_NE(sent_[0].text.find(",\"80000000\","), std::string::npos);
  EXPECT_EQ(sent_[0].file, "21");
  EXPECT_TRUE(StoredTempColors(d1).empty());
  EXPECT_EQ(PaintList(), std::vector<EntityId>{d2});

  // Painting d1 again puts it behind d2 in the list, which is why the file below reads 22 before
  // 21.
  Pick(command, d1, UCmdBar_T_ChangeColor::kPaint);
  sent_.clear();
  // The answer has to be queued before the pick, since the question is asked while Execute runs.
  messages.ScriptAnswers({kIdYes});
  ASSERT_EQ(Pick(command, 0, UCmdBar_T_ChangeColor::kRestoreAll), 1);
  ASSERT_EQ(sent_.size(), 1u);
  EXPECT_NE(sent_[0].text.find(",\"80000000\","), std::string::npos);
  // CR LF stands between the numbers only, with none after the last.
  EXPECT_EQ(sent_[0].file, "22\r\n21");
  EXPECT_TRUE(PaintList().empty());
  EXPECT_TRUE(StoredTempColors(d1).empty() && StoredTempColors(d2).empty());
  EXPECT_EQ(command.GetBar()->m_nMode, UCmdBar_T_ChangeColor::kPaint);
  ASSERT_EQ(messages.Boxes().size(), 1u);
  EXPECT_EQ(messages.Boxes()[0].value, 2);  // No has the focus
}

TEST_F(ChangeColorTest, RestoreAllWithNoOrNothingPaintedSendsNothingAndSetsTheBarBack) {
  const EntityId duct = Duct(30);
  Index* interfering = Make(59);
  AddTempColor(interfering, 1, 280);
  const EntityId interferingId = Id(interfering);
  StoreAll();
  RecordingMessages messages;
  UCmd_T_ChangeColor command;
  ASSERT_EQ(command.Begin(false), 1);

  ASSERT_EQ(Pick(command, 0, UCmdBar_T_ChangeColor::kRestoreAll), 1);  // no paint list yet
  // With no paint list there is nothing to confirm, so no question is asked, but the bar still
  // returns to painting.
  EXPECT_TRUE(messages.Boxes().empty());
  EXPECT_EQ(command.GetBar()->m_nMode, UCmdBar_T_ChangeColor::kPaint);

  Pick(command, duct, UCmdBar_T_ChangeColor::kPaint);
  sent_.clear();
  messages.ScriptAnswers({kIdNo});
  ASSERT_EQ(Pick(command, 0, UCmdBar_T_ChangeColor::kRestoreAll), 1);
  EXPECT_TRUE(sent_.empty());
  // Answering No keeps the list as it was; only the mode changes.
  EXPECT_EQ(PaintList(), std::vector<EntityId>{duct});
  EXPECT_EQ(command.GetBar()->m_nMode, UCmdBar_T_ChangeColor::kPaint);

  // An entry whose figure has only the interference colour goes, unsent.
  Index* copy = nullptr;
  ASSERT_EQ(CopyEntityByNumber(duct, &copy), 0);
  // Strips the temporary colours from a copy and stores it back, so the duct is still listed as
  // painted but has no paint left to restore. Its entry must go without a hand-back.
  DeleteSubrecordsOfKind(copy, kKindTempcolor);
  ASSERT_EQ(AddEntityChain(copy), 0);
  (void)interferingId;
  messages.ScriptAnswers({kIdYes});
  ASSERT_EQ(Pick(command, 0, UCmdBar_T_ChangeColor::kRestoreAll), 1);
  EXPECT_TRUE(sent_.empty());
  EXPECT_TRUE(PaintList().empty());
}

TEST_F(ChangeColorTest, AnUnansweredHandBackKeepsItsFileUntilTheEnd) {
  const EntityId duct = Duct(50);
  StoreAll();
  answers_ = false;
  UCmd_T_ChangeColor command;
  ASSERT_EQ(command.Begin(false), 1);
  // The pick still reports success when the hand-back gets no answer.
  ASSERT_EQ(Pick(command, duct, UCmdBar_T_ChangeColor::kPaint), 1);
  ASSERT_EQ(sent_.size(), 1u);
  EXPECT_TRUE(std::filesystem::exists(sent_[0].path));
  // The folder is open to its owner alone, 0700. Masking with perms::all compares just the nine
  // read, write and execute bits.
  EXPECT_EQ(std::filesystem::status(HandBackFolder()).permissions() & std::filesystem::perms::all,
            std::filesystem::perms::owner_all);
  RemoveAllHandBackFiles();
  EXPECT_FALSE(std::filesystem::exists(sent_[0].path));
}

}  // namespace
