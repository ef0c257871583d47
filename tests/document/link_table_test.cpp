// The links between 2D elements and 3D entities kept in the drawing: the
// link table written with the drawing's tables and read back when the
// drawing is read, and the links kept through a renumbering.
#include "document/link_table.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "document/database.h"
#include "document/entity_links.h"
#include "document/layer_reset.h"
#include "platform/recording_messages.h"
#include "store/db_file.h"
#include "store/dictionary.h"
#include "store/history.h"
#include "store/renumber.h"
#include "store/search.h"
#include "store/store.h"
#include "store/value_records.h"
#include "tests/document/read_drawing_support.h"
#include "tests/support/temp_folder.h"

namespace {

using Ids = std::vector<uint64_t>;
using ElementSets = std::map<uint64_t, std::set<uint64_t>>;
using EntityElements = std::map<uint64_t, uint64_t>;

Index* LinkTable() { return FindEntityByClass(CurrentStore().StoreHead, 0, 0, kClassEntityLinkTable); }

int CountLive(int32_t classNo) {
  int n = 0;
  for (const Index* e = CurrentStore().StoreHead; e; e = e->next)
    if (!(e->flags & kFlagsDelBit) && e->classNo == classNo) ++n;
  return n;
}

// The table's subrecords in list order: 'E' and the element key, 'I' and
// the entity id.
std::vector<std::pair<char, uint64_t>> TableRows(const Index* table) {
  std::vector<std::pair<char, uint64_t>> rows;
  for (const SubrecordNode* n = table ? table->firstSubrecord : nullptr; n; n = n->next) {
    const bool element = n->kind == static_cast<uint32_t>(kKindT2dgroupno);
    if (!element && n->kind != static_cast<uint32_t>(kKindIno)) continue;
    uint64_t value = 0;
    std::memcpy(&value, n->data, sizeof value);
    rows.emplace_back(element ? 'E' : 'I', value);
  }
  return rows;
}

class LinkTableTest : public documenttest::ReadDrawingFixture {
 protected:
  // A committed drawn entity (a line on layer 1); its id.
  static uint64_t NewEntity() {
    Index* e = AllocEntity();
    EXPECT_EQ(SetEntityMode(e, 1, 1), 0);
    EXPECT_EQ(SetEntityClass(e, 51), 0);
    e->layer = 1;
    EXPECT_EQ(CommitEntity(e, kCommitAdd), 0);
    return EntityIdOf(*CurrentStore().StoreHead);
  }

  // Writes the current drawing (its tables first) as a store file; mode
  // 'W' plain, 'w' packed.
  std::string Write(Database& db, char mode = 'W') {
    EXPECT_TRUE(db.SaveDrawingTables());
    const std::string path = folder_.File(std::string("drawing") + std::to_string(++files_) + ".db");
    DbFile* out = OpenDbFile(path.c_str(), mode);
    EXPECT_NE(out, nullptr);
    EXPECT_EQ(WriteDbSection(out), 0);
    EXPECT_EQ(CloseDbFile(out), 0);
    return path;
  }

  // Reads a written drawing into `reopened_`, which becomes current.
  void Reopen(const std::string& path) {
    reopened_ = std::make_unique<Database>();
    SetCurrentDatabase(reopened_.get());
    DbFile* in = OpenDbFile(path.c_str(), 'r');
    ASSERT_NE(in, nullptr);
    ASSERT_EQ(LoadDbEntities(in), 0);
    CloseDbFile(in);
    reopened_->LoadDrawingTables();
  }

  void TearDown() override {
    if (reopened_) {
      reopened_->FreeEntities();
      reopened_.reset();
    }
    documenttest::ReadDrawingFixture::TearDown();
  }

  TempFolder folder_;
  int files_ = 0;
  std::unique_ptr<Database> reopened_;
};

// ---------------------------------------------------------------------------
// Through a drawing file.

TEST_F(LinkTableTest, LinksComeBackWithTheDrawingPlainOrPacked) {
  const uint64_t a = NewEntity(), b = NewEntity(), c = NewEntity(), d = NewEntity(), gone = NewEntity();
  const uint64_t bigElement = 0xF000000000000123ull;  // the whole 64 bits
  db_.AddEntityLink(100, a);
  db_.AddEntityLink(100, b);
  db_.AddEntityLink(bigElement, c);
  // Linked again: c names element 300 and stays in the set of bigElement.
  db_.AddEntityLink(300, c);
  db_.AddEntityLink(300, gone);
  db_.AddEntityLink(0, d);  // element 0 is never asked for
  DeleteEntityByNumber(gone);
  const ElementSets sets = {{100, {a, b}}, {bigElement, {c}}, {300, {c}}};
  const EntityElements named = {{a, 100}, {b, 100}, {c, 300}};

  for (const char mode : {'W', 'w'}) {
    SCOPED_TRACE(mode);
    SetCurrentDatabase(&db_);
    const std::string path = Write(db_, mode);
    // The save changes nothing of the drawing's own maps.
    EXPECT_EQ(db_.FindEntityLink(gone), 300u);
    EXPECT_EQ(db_.FindEntityLink(d), 0u);

    Reopen(path);
    EXPECT_EQ(reopened_->Links().ElementToEntities(), sets);
    EXPECT_EQ(reopened_->Links().EntityToElement(), named);
    Ids ids;
    reopened_->GetEntityLinks(100, &ids);
    EXPECT_EQ(ids, (Ids{a, b}));
    reopened_->FreeEntities();
    reopened_.reset();
  }
}

// The fault a second read of the same 2D drawing showed: after the drawing
// was saved and opened again the element's entities were no longer known,
// so the read added a second copy instead of replacing them.
TEST_F(LinkTableTest, AReopenedDrawingDeletesTheEntitiesOfAnElementItReadsAgain) {
  const uint64_t box = NewEntity(), head = NewEntity(), other = NewEntity();
  db_.AddEntityLink(5001, box);
  db_.AddEntityLink(5001, head);
  db_.AddEntityLink(6001, other);
  Reopen(Write(db_));

  ASSERT_EQ(reopened_->BeginCommand("read"), 1);
  EXPECT_EQ(reopened_->DeleteLinkedEntities(5001), 1);
  reopened_->EndCommand(0);
  EXPECT_EQ(IndexMapFind(box), nullptr);
  EXPECT_EQ(IndexMapFind(head), nullptr);
  EXPECT_NE(IndexMapFind(other), nullptr);
  EXPECT_EQ(reopened_->Links().ElementToEntities(), (ElementSets{{6001, {other}}}));

  // Saved again, the table holds what is left.
  Reopen(Write(*reopened_));
  EXPECT_EQ(reopened_->Links().ElementToEntities(), (ElementSets{{6001, {other}}}));
  EXPECT_EQ(reopened_->FindEntityLink(other), 6001u);
}

TEST_F(LinkTableTest, TheTableIsWrittenInPlaceOutsideTheHistory) {
  ASSERT_EQ(db_.BeginCommand("read"), 1);
  const uint64_t a = NewEntity();
  db_.EndCommand(0);
  const int entitiesBefore = [] {
    int n = 0;
    for (const Index* e = CurrentStore().StoreHead; e; e = e->next) ++n;
    return n;
  }();

  // No links and no table: the drawing gets none.
  ASSERT_EQ(db_.Links().SaveEntityLinks(), 1);
  EXPECT_EQ(LinkTable(), nullptr);

  db_.AddEntityLink(100, a);
  ASSERT_EQ(db_.Links().SaveEntityLinks(), 1);
  Index* table = LinkTable();
  ASSERT_NE(table, nullptr);
  EXPECT_EQ(table->stat, 0);
  EXPECT_NE(GetEntityNumber(*table), 0u);
  EXPECT_EQ(TableRows(table), (std::vector<std::pair<char, uint64_t>>{{'E', 100}, {'I', a}}));
  // Saved again: the same entity, its links written once.
  ASSERT_EQ(db_.Links().SaveEntityLinks(), 1);
  EXPECT_EQ(LinkTable(), table);
  EXPECT_EQ(TableRows(table).size(), 2u);
  int entities = 0;
  for (const Index* e = CurrentStore().StoreHead; e; e = e->next) ++entities;
  EXPECT_EQ(entities, entitiesBefore + 1) << "one table entity, no history step";
  EXPECT_EQ(CountLive(kCommandBoundaryClass), 1);
  // It belongs to no command: undoing the read keeps it (and the links,
  // which an undo never touches, name an entity that is gone for now).
  db_.Undo(1);
  EXPECT_EQ(IndexMapFind(a), nullptr);
  EXPECT_EQ(LinkTable(), table);
  ASSERT_EQ(db_.Links().SaveEntityLinks(), 1);
  EXPECT_TRUE(TableRows(table).empty());
  db_.Redo(1);
  ASSERT_EQ(db_.Links().SaveEntityLinks(), 1);
  EXPECT_EQ(TableRows(table).size(), 2u);

  // The links gone: the table stays, empty, and reads as no links.
  db_.RemoveEntityLink(100, a);
  ASSERT_EQ(db_.Links().SaveEntityLinks(), 1);
  EXPECT_EQ(LinkTable(), table);
  EXPECT_TRUE(TableRows(table).empty());
  db_.AddEntityLink(200, a);
  db_.Links().LoadEntityLinks();
  EXPECT_TRUE(db_.Links().ElementToEntities().empty());
  EXPECT_TRUE(db_.Links().EntityToElement().empty());
}

// A table as another program may leave it: ids of entities it deleted, an
// id before any element, element 0, and a subrecord of another kind.
TEST_F(LinkTableTest, LoadingKeepsOnlyLinksToEntitiesOfTheDrawing) {
  const uint64_t a = NewEntity(), b = NewEntity();
  const uint64_t missing = a + 1000;
  Index* table = AllocEntity();
  ASSERT_EQ(SetEntityClass(table, kClassEntityLinkTable), 0);
  const T2dGroupNoRecord e100{100}, e0{0}, e200{200};
  const int32_t other = 7;
  ASSERT_EQ(AddSubrecords(table, kKindIno, {&b}), 0);
  ASSERT_EQ(AddSubrecords(table, kKindT2dgroupno, {&e100}), 0);
  ASSERT_EQ(AddSubrecords(table, kKindIno, {&missing}), 0);
  ASSERT_EQ(AddSubrecords(table, kKindIno, {&a}), 0);
  ASSERT_EQ(AddSubrecords(table, kKindInt, {&other}), 0);
  ASSERT_EQ(AddSubrecords(table, kKindT2dgroupno, {&e0}), 0);
  ASSERT_EQ(AddSubrecords(table, kKindIno, {&b}), 0);
  ASSERT_EQ(AddSubrecords(table, kKindT2dgroupno, {&e200}), 0);
  ASSERT_EQ(CommitEntity(table, kCommitAdd), 0);
  db_.AddEntityLink(999, b);  // replaced by what the drawing stores

  db_.Links().LoadEntityLinks();
  EXPECT_EQ(db_.Links().ElementToEntities(), (ElementSets{{100, {a}}}));
  EXPECT_EQ(db_.Links().EntityToElement(), (EntityElements{{a, 100}}));

  // A save rewrites the links and keeps the other subrecord.
  ASSERT_EQ(db_.Links().SaveEntityLinks(), 1);
  EXPECT_EQ(TableRows(table), (std::vector<std::pair<char, uint64_t>>{{'E', 100}, {'I', a}}));
  EXPECT_EQ(CountSubrecords(table, kKindInt), 1);
}

TEST_F(LinkTableTest, ADrawingWithoutATableKeepsItsLinks) {
  const uint64_t a = NewEntity();
  db_.AddEntityLink(100, a);
  db_.LoadDrawingTables();
  EXPECT_EQ(db_.FindEntityLink(a), 100u);
  EXPECT_EQ(LinkTable(), nullptr) << "loading writes no link table";
}

// ---------------------------------------------------------------------------
// Renumbering.

TEST_F(LinkTableTest, RemappingDropsIdsWithoutANewNumber) {
  db_.AddEntityLink(100, 5);
  db_.AddEntityLink(100, 6);
  db_.AddEntityLink(200, 7);
  db_.AddEntityLink(300, 6);
  db_.AddCheckedNumber(5);
  db_.AddCheckedNumber(7);
  db_.AddPendingNumber(6);
  db_.MarkNumber(7);
  db_.Links().RemapEntityLinks({{5, 50}, {6, 60}});
  EXPECT_EQ(db_.Links().ElementToEntities(), (ElementSets{{100, {50, 60}}, {300, {60}}}));
  EXPECT_EQ(db_.Links().EntityToElement(), (EntityElements{{50, 100}, {60, 300}}));
  EXPECT_EQ(db_.Links().CheckedNumbers(), (std::set<uint64_t>{50}));
  EXPECT_EQ(db_.Links().PendingNumbers(), (std::set<uint64_t>{60}));
  EXPECT_TRUE(db_.Links().MarkedNumbers().empty());
}

TEST_F(LinkTableTest, LinksFollowTheirEntitiesThroughARenumbering) {
  const uint64_t a = NewEntity(), b = NewEntity(), gone = NewEntity(), c = NewEntity();
  db_.AddEntityLink(100, a);
  db_.AddEntityLink(100, b);
  db_.AddEntityLink(200, gone);
  db_.AddEntityLink(300, c);
  db_.MarkNumber(c);
  // The table of the last save still names the entity deleted since.
  ASSERT_EQ(db_.Links().SaveEntityLinks(), 1);
  DeleteEntityByNumber(gone);

  std::memset(CurrentStore().MaxNumberTable, 0, sizeof CurrentStore().MaxNumberTable);
  std::map<uint64_t, Index*> byOldId;
  for (Index* e = CurrentStore().StoreHead; e; e = e->next) byOldId[EntityIdOf(*e)] = e;
  EXPECT_EQ(db_.Links().RenumberEntitiesKeepingLinks(CurrentStore().StoreHead, 0), 0);
  IndexMapRemoveAll();
  IndexMapAdds(CurrentStore().StoreHead);

  const uint64_t newA = EntityIdOf(*byOldId.at(a)), newB = EntityIdOf(*byOldId.at(b)),
                 newC = EntityIdOf(*byOldId.at(c));
  ASSERT_NE(newA, a);
  EXPECT_EQ(db_.Links().ElementToEntities(), (ElementSets{{100, {newA, newB}}, {300, {newC}}}));
  EXPECT_EQ(db_.Links().EntityToElement(), (EntityElements{{newA, 100}, {newB, 100}, {newC, 300}}));
  EXPECT_EQ(db_.Links().MarkedNumbers(), (std::set<uint64_t>{newC}));
  // The table was written afresh first: no reference of it was broken.
  EXPECT_TRUE(messages_->FailTextsUtf8().empty()) << ::testing::PrintToString(messages_->FailTextsUtf8());
  // The renumbering rewrote the table as well: it reads back as the maps.
  const ElementSets sets = db_.Links().ElementToEntities();
  const EntityElements named = db_.Links().EntityToElement();
  db_.Links().LoadEntityLinks();
  EXPECT_EQ(db_.Links().ElementToEntities(), sets);
  EXPECT_EQ(db_.Links().EntityToElement(), named);
}

// A copy renumbered without the drawing's maps (`--copy --renumber`): the
// store rewrites the table's ids with every other reference.
TEST_F(LinkTableTest, TheStoresRenumberingRewritesTheTable) {
  const uint64_t a = NewEntity(), b = NewEntity();
  db_.AddEntityLink(100, a);
  db_.AddEntityLink(200, b);
  const std::string path = Write(db_);

  Reopen(path);
  std::map<uint64_t, Index*> byOldId;
  for (Index* e = CurrentStore().StoreHead; e; e = e->next) byOldId[EntityIdOf(*e)] = e;
  std::memset(CurrentStore().MaxNumberTable, 0, sizeof CurrentStore().MaxNumberTable);
  RenumberEntities(CurrentStore().StoreHead, 0);
  IndexMapRemoveAll();
  IndexMapAdds(CurrentStore().StoreHead);
  const uint64_t newA = EntityIdOf(*byOldId.at(a)), newB = EntityIdOf(*byOldId.at(b));
  ASSERT_NE(newA, a);
  EXPECT_TRUE(messages_->FailTextsUtf8().empty()) << ::testing::PrintToString(messages_->FailTextsUtf8());

  reopened_->Links().LoadEntityLinks();
  EXPECT_EQ(reopened_->Links().ElementToEntities(), (ElementSets{{100, {newA}}, {200, {newB}}}));
}

}  // namespace
