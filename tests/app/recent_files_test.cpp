#include "app/recent_files.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "app/process_state.h"
#include "platform/recording_messages.h"
#include "platform/settings.h"
#include "platform/text.h"
#include "tests/support/temp_folder.h"

namespace {

// A main frame that records what the list asks of its menus and opens the
// paths it is told to open, except those it is told to fail.
class RecordingRecentHost : public RecentFileHost {
 public:
  std::vector<std::string> calls;
  std::string failingPath;

  void RemoveRecentFileItems(int firstId, int lastId) override {
    calls.push_back("remove " + std::to_string(firstId) + ".." + std::to_string(lastId));
  }
  void SetDisabledItemText(int commandId, const char* text) override {
    calls.push_back("disable " + std::to_string(commandId) + " " + SjisToUtf8(text));
  }
  bool OpenDocumentFile(const std::string& path) override {
    calls.push_back("open " + path);
    return path != failingPath;
  }
};

std::string Path(int i) { return "/drawings/d" + std::to_string(i) + ".db"; }

class RecentFilesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetProcessState();
    messages_ = std::make_unique<RecordingMessages>();
    SetSettingsHomeForTest(home_.path().c_str());
  }
  void TearDown() override {
    store_.Delete();  // a store frees its values only when told
    messages_.reset();
    ResetProcessState();
  }
  // The store as an earlier run left it: `count` entries, d1 the most recent.
  void FillStore(int count) {
    for (int i = 1; i <= count; ++i) store_.SetString(("RecentFile" + std::to_string(i)).c_str(), Path(i).c_str());
  }
  std::string StoreEntry(int position) const {
    std::string value = "(none)";
    store_.GetString(("RecentFile" + std::to_string(position)).c_str(), value);
    return value;
  }

  TempFolder home_;
  std::unique_ptr<RecordingMessages> messages_;
  KeyedStore store_{"RecentTest"};
  RecordingRecentHost host_;
};

TEST_F(RecentFilesTest, ListKeepsTheMostRecentFirstWithinItsCapacity) {
  const struct {
    int capacity;
    int expected;
  } capacities[] = {{-3, 0}, {0, 0}, {3, 3}, {16, 16}, {40, 16}};
  for (const auto& c : capacities) EXPECT_EQ(RecentFileList(c.capacity).Capacity(), c.expected) << c.capacity;

  RecentFileList list(3);
  for (int i = 1; i <= 4; ++i) list.Add(Path(i));
  EXPECT_EQ(list.Entries(), (std::vector<std::string>{Path(4), Path(3), Path(2)}));
  list.Add(Path(2));  // listed already: moves up, nothing drops
  EXPECT_EQ(list.Entries(), (std::vector<std::string>{Path(2), Path(4), Path(3)}));
  list.Add("");
  list.Remove(3);
  list.Remove(-1);
  EXPECT_EQ(list.Size(), 3);
  list.Remove(1);
  EXPECT_EQ(list.Entries(), (std::vector<std::string>{Path(2), Path(3)}));
  EXPECT_EQ(list.Entry(2), "");

  RecentFileList none(0);
  none.Add(Path(1));
  EXPECT_EQ(none.Size(), 0);
}

TEST_F(RecentFilesTest, LoadAndSaveUseTheNumberedKeys) {
  FillStore(6);
  store_.SetString("RecentFile2", "");               // an empty key is passed over
  store_.SetString("RecentFile4", Path(1).c_str());  // a path listed twice counts once
  RecentFileList list(5);
  list.Load(store_);
  EXPECT_EQ(list.Entries(), (std::vector<std::string>{Path(1), Path(3), Path(5)}));

  // A shorter list removes the keys after its entries.
  list.Save(store_);
  EXPECT_EQ(StoreEntry(1), Path(1));
  EXPECT_EQ(StoreEntry(3), Path(5));
  EXPECT_EQ(StoreEntry(4), "(none)");
  EXPECT_EQ(StoreEntry(6), "(none)");
}

// The new length of the list: what the menus are told, and the new list.
TEST_F(RecentFilesTest, SetCountRebuildsTheListAndTellsTheMenus) {
  const struct {
    const char* name;
    int before;  // length set first; -100: no list yet
    int count;
    bool listAfter;
    int capacity;
    int size;
    std::vector<std::string> calls;
  } cases[] = {
      {"first list", -100, 4, true, 4, 4, {}},
      {"too long", -100, 40, true, 16, 16, {}},
      {"negative is the longest", -100, -1, true, 16, 16, {}},
      // The shorter list written first is what the longer one reads.
      {"longer", 4, 16, true, 16, 4, {}},
      {"shorter", 16, 4, true, 4, 4, {"remove 57620..57631"}},
      {"none", 16, 0, false, 0, 0, {"remove 57617..57631", "disable 57616 最近使ったファイル"}},
      {"none without a list", -100, 0, false, 0, 0, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    store_.Delete();
    FillStore(20);
    RecentFiles recent(host_, store_);
    if (c.before != -100) recent.SetCount(c.before);
    host_.calls.clear();
    recent.SetCount(c.count);
    EXPECT_EQ(host_.calls, c.calls);
    ASSERT_EQ(recent.List() != nullptr, c.listAfter);
    if (!c.listAfter) continue;
    EXPECT_EQ(recent.List()->Capacity(), c.capacity);
    EXPECT_EQ(recent.List()->Size(), c.size);
    EXPECT_EQ(recent.List()->Entry(0), Path(1));
  }
}

// The old list is written before the new one is read, so nothing the user
// opened meanwhile is lost; no list means the store keeps its entries.
TEST_F(RecentFilesTest, OldListIsWrittenBeforeTheNewOneIsRead) {
  FillStore(3);
  RecentFiles recent(host_, store_);
  recent.Add(Path(9));  // no list yet: nothing is kept
  recent.SetCount(2);
  recent.Add(Path(9));
  recent.SetCount(4);
  EXPECT_EQ(recent.List()->Entries(), (std::vector<std::string>{Path(9), Path(1)}));
  EXPECT_EQ(StoreEntry(1), Path(9));
  EXPECT_EQ(StoreEntry(3), "(none)");

  recent.Add(Path(7));
  recent.SetCount(0);
  EXPECT_EQ(StoreEntry(1), Path(7));
  recent.SetCount(0);  // no list: nothing written
  recent.Save();
  EXPECT_EQ(StoreEntry(2), Path(9));
  recent.SetCount(16);
  EXPECT_EQ(recent.List()->Entries(), (std::vector<std::string>{Path(7), Path(9), Path(1)}));
}

TEST_F(RecentFilesTest, CommandsOpenTheirEntry) {
  const struct {
    int id;
    bool handled;
    std::vector<std::string> calls;
  } cases[] = {
      {57615, false, {}},
      {57616, true, {"open " + Path(1)}},
      {57618, true, {"open " + Path(3)}},
      {57619, true, {}},  // past the list's end: nothing, and no message
      {57631, true, {}},
      {57632, false, {}},
  };
  FillStore(3);
  RecentFiles recent(host_, store_);
  EXPECT_TRUE(recent.OnCommand(57616));  // no list yet
  EXPECT_TRUE(host_.calls.empty());
  recent.SetCount(8);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.id);
    host_.calls.clear();
    EXPECT_EQ(recent.OnCommand(c.id), c.handled);
    EXPECT_EQ(host_.calls, c.calls);
  }
  EXPECT_TRUE(messages_->Events().empty());

  // A drawing that does not open any more leaves the list.
  host_.failingPath = Path(2);
  EXPECT_TRUE(recent.OnCommand(57617));
  EXPECT_EQ(recent.List()->Entries(), (std::vector<std::string>{Path(1), Path(3)}));
}

}  // namespace
