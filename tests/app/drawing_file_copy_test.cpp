// --info and --copy on drawing files (store text with its appendix) and on
// bare store files.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "app/process_state.h"
#include "app/store_copy.h"
#include "app/store_info.h"
#include "document/database.h"
#include "document/drawing_file.h"
#include "document/drawing_tables.h"
#include "document/file_state.h"
#include "document/ole_items.h"
#include "document/view_registry.h"
#include "platform/paths.h"
#include "platform/recording_messages.h"
#include "platform/settings.h"
#include "store/dictionary.h"
#include "store/entity_classes.h"
#include "store/store.h"
#include "store/store_context.h"
#include "tests/app/app_test_support.h"
#include "tests/support/temp_folder.h"

namespace {

class DrawingFileCopyTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetProcessState();
    SetMessageBackend(&messages_);
    SetSettingsHomeForTest(folder_.path().c_str());
  }
  void TearDown() override { ResetProcessState(); }

  // A drawing of pipes numbered 10, 20, ... and one `ole` entity with its
  // item, a property name, a comment and a thumbnail of screen 2, written
  // as a drawing file (or as a bare store file).
  std::string WriteDrawing(const char* name, bool container) {
    Database db;
    db.PushCurrent(nullptr);
    std::vector<Index*> entities;
    for (int i = 1; i <= 3; ++i) entities.push_back(NewTestEntity(static_cast<uint64_t>(i) * 10, 1, 2, kClassRoute));
    Index* ole = NewTestEntity(40, 1, 2, kClassOle);
    const uint32_t compact = CompactOleId(EntityIdOf(*ole));
    EXPECT_EQ(AddSubrecords(ole, kKindUint, {&compact}), 0);
    entities.push_back(ole);
    for (Index* e : entities) {
      LinkEntityChain(&CurrentStore().StoreHead, e);
      IndexMapAdd(e);
    }
    auto* item = new StoredOleItem;
    item->m_nEntityId = EntityIdOf(*ole);
    item->m_data = "object";
    db.Views().AddOleItem(item);
    db.Tables().PropertyName() = "site";
    db.Tables().Comment() = "note";
    db.Tables().TrailerWord() = 2;
    const std::string path = folder_.File(name);
    if (container) {
      EXPECT_EQ(WriteDrawingFile(db, path.c_str()), 1);
    } else {
      DbFile* out = OpenDbFile(path.c_str(), 'w');
      EXPECT_NE(out, nullptr);
      EXPECT_EQ(WriteDbSection(out), 0);
      EXPECT_EQ(CloseDbFile(out), 0);
    }
    DeleteDrawingOleItems(db);
    db.FreeEntities();
    db.PopCurrent();
    return path;
  }

  std::string Info(const std::string& path) { return StoreInfoText(path, 0); }

  // What a read of the drawing file gives: the property texts, the OLE
  // item ids and the thumbnail screen.
  struct Appendix {
    int result = 0;
    std::string name, comment;
    std::vector<uint64_t> items;
    std::vector<uint64_t> oleEntities;
    int32_t screen = 0;
  };
  static Appendix ReadBack(const std::string& path) {
    Appendix a;
    Database db;
    db.File().Folder() = PathFolder(path);
    db.File().FileName() = PathFileName(path);
    db.PushCurrent(nullptr);
    a.result = ReadDrawingFile(db);
    a.name = db.Tables().PropertyName();
    a.comment = db.Tables().Comment();
    a.screen = db.Tables().TrailerWord();
    for (FOleClientItem* item : db.Views().OleItems()) a.items.push_back(item->m_nEntityId);
    for (Index* e = CurrentStore().StoreHead; e; e = e->next)
      if (e->classNo == kClassOle) a.oleEntities.push_back(EntityIdOf(*e));
    DeleteDrawingOleItems(db);
    db.FreeEntities();
    db.PopCurrent();
    return a;
  }

  TempFolder folder_;
  RecordingMessages messages_;
};

TEST_F(DrawingFileCopyTest, InfoShowsTheAppendixOfADrawingFile) {
  const std::string drawing = WriteDrawing("plan.mdn", true);
  const std::string text = Info(drawing);
  EXPECT_NE(text.find("entities: 4 visible, 4 in all"), std::string::npos) << text;
  EXPECT_NE(text.find("1 OLE items"), std::string::npos) << text;
  EXPECT_NE(text.find("thumbnail: screen 2"), std::string::npos) << text;
  EXPECT_NE(text.find("property text: 25 bytes"), std::string::npos) << text;

  const std::string bare = Info(WriteDrawing("bare.mdn", false));
  EXPECT_NE(bare.find("entities: 4 visible, 4 in all"), std::string::npos) << bare;
  EXPECT_EQ(bare.find("drawing file"), std::string::npos) << bare;
  EXPECT_TRUE(messages_.Boxes().empty());
}

TEST_F(DrawingFileCopyTest, CopyKeepsTheAppendixInEitherForm) {
  const std::string from = WriteDrawing("plan.mdn", true);
  struct Case {
    const char* name;
    bool packed;
    bool renumber;
  };
  const Case cases[] = {{"plain.mdn", false, false}, {"packed-renumbered.mdn", true, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    StoreCopyOptions options;
    options.packed = c.packed;
    options.renumber = c.renumber;
    const std::string to = folder_.File(c.name);
    ASSERT_EQ(CopyStoreFile(from.c_str(), to.c_str(), options), 0);
    const Appendix a = ReadBack(to);
    ASSERT_EQ(a.result, 1);
    EXPECT_EQ(a.name, "site");
    EXPECT_EQ(a.comment, "note");
    EXPECT_EQ(a.screen, 2);
    // The item names its entity, whatever number the copy gave it.
    ASSERT_EQ(a.oleEntities.size(), 1u);
    EXPECT_EQ(a.items, a.oleEntities);
    EXPECT_EQ(GetIdNumber(a.oleEntities[0]), c.renumber ? 1u : 40u);
  }
  // The copy never replaces a file.
  EXPECT_EQ(CopyStoreFile(from.c_str(), folder_.File("plain.mdn").c_str(), StoreCopyOptions{}), 1);
  EXPECT_EQ(messages_.Boxes().size(), 1u);
  EXPECT_EQ(GetCurrentDatabase(), nullptr);
}

// A drawing whose OLE item runs past the end of the file: opening it keeps
// what could be read, but a copy would pass the rest off as the whole
// drawing, so none is written and the copy fails.
TEST_F(DrawingFileCopyTest, CopyOfADrawingWithDamagedOleItemsFails) {
  const std::string from = WriteDrawing("plan.mdn", true);
  DrawingTrailer trailer;
  ASSERT_TRUE(ReadDrawingTrailer(from.c_str(), &trailer));
  ASSERT_GT(trailer.oleItemsPos, 0);
  std::string bytes = ReadWholeFile(from);
  // The item's size (behind its 8-byte id) now reaches far past the end.
  const size_t sizeAt = static_cast<size_t>(trailer.oleItemsPos) + 8;
  ASSERT_LE(sizeAt + 4, bytes.size());
  bytes.replace(sizeAt, 4, "\xff\xff\xff\x00", 4);
  WriteWholeFile(from, bytes);

  const Appendix opened = ReadBack(from);
  EXPECT_EQ(opened.result, 1);
  EXPECT_TRUE(opened.items.empty());
  messages_.Clear();

  const std::string to = folder_.File("copy.mdn");
  EXPECT_EQ(CopyStoreFile(from.c_str(), to.c_str(), StoreCopyOptions{}), 1);
  EXPECT_FALSE(FileExists(to.c_str()));
  // The read's box names the damaged items, the copy's names the file.
  ASSERT_EQ(messages_.Boxes().size(), 2u);
  EXPECT_NE(messages_.Boxes().back().text.find(from), std::string::npos);
  EXPECT_EQ(GetCurrentDatabase(), nullptr);
}

TEST_F(DrawingFileCopyTest, CopyOfABareStoreFileStaysBare) {
  const std::string from = WriteDrawing("bare.mdn", false);
  const std::string to = folder_.File("copy.mdn");
  ASSERT_EQ(CopyStoreFile(from.c_str(), to.c_str(), StoreCopyOptions{}), 0);
  DrawingTrailer trailer;
  EXPECT_FALSE(ReadDrawingTrailer(to.c_str(), &trailer));
  EXPECT_EQ(ReadWholeFile(to), ReadWholeFile(from));
}

}  // namespace
