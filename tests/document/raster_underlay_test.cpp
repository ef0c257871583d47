// The raster underlay of a drawing: loading the ".g4" file beside it with
// the scale and ratio of its raster entity, saving it with the drawing,
// the display switches, the scale refresh, freeing it, and the drawings
// that must not touch a raster: one whose raster could not be read, and a
// second one while the library holds the first one's.
#include "document/raster_underlay.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "document/database.h"
#include "document/file_state.h"
#include "document/layer_reset.h"
#include "document/view_canvas.h"
#include "platform/paths.h"
#include "platform/recording_messages.h"
#include "platform/settings.h"
#include "store/dictionary.h"
#include "store/store.h"
#include "tests/document/read_drawing_support.h"
#include "tests/support/os_checks.h"
#include "tests/support/temp_folder.h"
#include "tests/support/tiff_test_images.h"

namespace {

// Turns pixels at a resolution into paper millimetres, as the drawing extents in the tests are
// worked out: 40 pixels at 200 per inch are 40 / 200 x 25.4 = 5.08 mm.
constexpr double kMmPerInch = 25.4;

// A view that records what the drawing asks of it.
class RecordingView : public ViewCanvas {
 public:
  // The value given here is what BeginDrawOnWindow returns. A view built with 0 stands for one
  // that cannot be drawn on, and the caller must then leave EndDraw out.
  explicit RecordingView(int drawable) : drawable_(drawable) {}
  int BeginDrawOnWindow() override {
    ++begins;
    return drawable_;
  }
  void EndDraw() override { ++ends; }
  void PostRefresh() override { ++refreshes; }
  int begins = 0;
  int ends = 0;
  int refreshes = 0;

 private:
  int drawable_;
};

// Gives each test a reset document layer, a settings home inside its own temporary folder,
// recorded messages and the drawings it adds. The raster library is shared by the whole process,
// so a raster still held from one test would make the next load be refused.
class RasterUnderlayTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetDocumentLayer();
    SetSettingsHomeForTest(folder_.File("home").c_str());
    messages_ = std::make_unique<RecordingMessages>();
    picture_ = tifftest::SamplePicture(40, 20);  // 200 dpi: 5.08 x 2.54 mm
  }
  // The drawings go first: closing one frees its raster, and that has to happen while the recorder
  // and the test's settings home are still in place. The layer is reset last, when no drawing is
  // left to refer to it.
  void TearDown() override {
    drawings_.clear();
    messages_.reset();
    SetSettingsHomeForTest(nullptr);
    ResetDocumentLayer();
  }

  // The drawing "<stem>.db" of the test folder (read from a file, not
  // current), with a raster entity of those values unless `raster` is off.
  Database& AddDrawing(const std::string& stem, bool raster = true, std::optional<double> size = {},
                       std::optional<double> ratio = {}) {
    // The drawing is held by pointer, so the returned reference stays valid when a later
    // AddDrawing makes the vector grow. It ends with CloseDrawing or TearDown.
    drawings_.push_back(std::make_unique<Database>());
    Database& db = *drawings_.back();
    // Entities are allocated in the current drawing's store, so the new drawing must be current
    // while its entities are made and is popped again before it is handed out.
    db.PushCurrent(nullptr);
    documenttest::StoreSystemEntity();
    if (raster) {
      Index* e = AllocEntity();
      EXPECT_EQ(SetEntityMode(e, 0, 0), 0);
      EXPECT_EQ(SetEntityClass(e, kClassRaster), 0);
      // Without a size the entity gets no kKindSize subrecord at all, which is how the tests reach
      // the loader's own scale of 1/20; a left out ratio leads to 1.0 in the same way.
      if (size) {
        EXPECT_EQ(AddSubrecords(e, kKindSize, {&*size}), 0);
      }
      if (ratio) {
        EXPECT_EQ(AddSubrecords(e, kKindReal, {&*ratio}), 0);
      }
      EXPECT_EQ(CommitEntity(e, kCommitAdd), 0);
    }
    db.PopCurrent();
    // The raster's path is derived from these two names, and the folder needs its closing slash.
    // No ".db" file is written, because the load only looks for the ".g4" beside it.
    db.File().Folder() = folder_.path() + "/";
    db.File().FileName() = stem + ".db";
    return db;
  }
  // Destroys the drawing, found by its address, and with it the raster state. The caller's
  // reference dangles afterwards, and the loop must stop at once because the erase invalidates its
  // iterator.
  void CloseDrawing(Database& db) {
    for (auto it = drawings_.begin(); it != drawings_.end(); ++it)
      if (it->get() == &db) {
        drawings_.erase(it);
        return;
      }
  }

  std::string RasterPath(const std::string& stem) const { return folder_.File(stem + ".g4"); }
  // Writes the 40 x 20 sample picture. The ASSERT leaves this helper only, so after a failed write
  // the calling test goes on with the failure recorded.
  void WriteRaster(const std::string& stem, const tifftest::TiffSpec& spec = {}) {
    ASSERT_TRUE(tifftest::WriteTiff(RasterPath(stem), picture_, spec));
  }
  // The outputs are passed as null because the status alone tells whether the library has a
  // raster, whichever drawing loaded it.
  static bool LibraryHoldsRaster() {
    return RZT_info(nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr) == kRztOk;
  }
  // Reads the extent from the library and not from a drawing, so the tests see the effect of scale
  // and origin on the raster itself.
  static RztPoint ExtentCentre() {
    RztPoint min, max;
    EXPECT_EQ(RZT_max_info(&min, &max), kRztOk);
    return {(min.x + max.x) / 2, (min.y + max.y) / 2};
  }
  static double ExtentWidth() {
    RztPoint min, max;
    EXPECT_EQ(RZT_max_info(&min, &max), kRztOk);
    return max.x - min.x;
  }
  // Searches for a part of a line, so a test can name just the reason and leave the rest open.
  // Lines stay recorded until Clear is called.
  bool HasLine(const std::string& utf8) const {
    for (const std::string& line : messages_->MessageBarUtf8())
      if (line.find(utf8) != std::string::npos) return true;
    return false;
  }

  // Declared first and therefore destroyed last, after the drawings and the recorder that may
  // still use its files.
  TempFolder folder_;
  std::unique_ptr<RecordingMessages> messages_;
  std::vector<std::unique_ptr<Database>> drawings_;
  tifftest::Picture picture_;
  // The width on paper. The tests multiply it by the scale: at 1/20 the raster is 5.08 x 20 =
  // 101.6 mm wide in the drawing.
  const double widthMm_ = 40 / 200.0 * kMmPerInch;
  const double heightMm_ = 20 / 200.0 * kMmPerInch;
};

// ---------------------------------------------------------------------------
// Loading.

TEST_F(RasterUnderlayTest, TheEntityGivesScaleAndRatioAndTheSizeGivesTheOrigin) {
  // The optional values go into the raster entity, the others are what the load must make of them.
  // The first case leaves both out and so pins the defaults 20 and 1.
  struct Case {
    const char* name;
    std::optional<double> size, ratio;
    double scale, expectedRatio;
    const char* line;
  } cases[] = {
      {"neither", {}, {}, 20.0, 1.0, "縮尺 1/20.000000, ラスタとベクタの比率 1.000000\r\n"},
      {"both", 50.0, 2.0, 50.0, 2.0, "縮尺 1/50.000000, ラスタとベクタの比率 2.000000\r\n"},
      {"scale only", 100.0, {}, 100.0, 1.0, "縮尺 1/100.000000, ラスタとベクタの比率 1.000000\r\n"},
  };
  WriteRaster("plan");
  // The cases share one raster file but get a new drawing each, since the library must be empty
  // before the next load can succeed.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    messages_->Clear();
    Database& db = AddDrawing("plan", true, c.size, c.ratio);
    ASSERT_EQ(db.File().LoadRasterUnderlay(), 1);
    ASSERT_NE(db.File().Raster(), nullptr);
    EXPECT_EQ(db.File().Raster()->m_szFile, RasterPath("plan"));
    EXPECT_EQ(db.File().Raster()->m_bDisplay, 1);
    EXPECT_EQ(db.File().Raster()->GetEditMode(), 0);
    EXPECT_EQ(LoadedRasterName, RasterPath("plan"));
    // Origin = size x scale / 2: the raster's lower left corner at 0, 0.
    const RztPoint centre = ExtentCentre();
    // For the first case this is 5.08 x 20 x 0.5 = 50.8 and 25.4 for the height. An origin taken
    // without the scale would fail here.
    EXPECT_NEAR(centre.x, widthMm_ * c.scale * 0.5, 1e-9);
    EXPECT_NEAR(centre.y, heightMm_ * c.scale * 0.5, 1e-9);
    // The ratio has no part in the extent: the case with size 50 and ratio 2 is 5.08 x 50 = 254
    // wide, and the 2 appears in RZT_ratio alone.
    EXPECT_NEAR(ExtentWidth(), widthMm_ * c.scale, 1e-9);
    EXPECT_DOUBLE_EQ(RZT_ratio(), c.expectedRatio);
    // Compares the whole list, which also fixes the order of the lines and shows that nothing else
    // is reported.
    EXPECT_EQ(messages_->MessageBarUtf8(),
              (std::vector<std::string>{c.line, "ラスタファイルを読み込みました\r\n",
                                        "サイズ(5.08,2.54),ピクセル数(40,20),解像度(200,200)\r\n"}));
    CloseDrawing(db);  // frees the library for the next case
    EXPECT_FALSE(LibraryHoldsRaster());
    EXPECT_EQ(LoadedRasterName, "");
  }
}

// Three ways to have no underlay: no raster entity, a deleted one, and a drawing without a file
// name. The ".g4" files do exist, so the result 0 cannot come from an absent raster.
TEST_F(RasterUnderlayTest, ADrawingWithoutARasterEntityOrAFileGetsNoState) {
  WriteRaster("plan");
  WriteRaster("new");
  Database& none = AddDrawing("plan", false);
  EXPECT_EQ(none.File().LoadRasterUnderlay(), 0);
  EXPECT_EQ(none.File().Raster(), nullptr);

  // A deleted raster entity is none either.
  Database& deleted = AddDrawing("plan");
  // The deletion goes by entity number in the current store, so the drawing is made current around
  // it.
  deleted.PushCurrent(nullptr);
  DeleteEntityByNumber(EntityIdOf(*FindRasterEntity(deleted.Store().StoreHead)));
  deleted.PopCurrent();
  EXPECT_EQ(FindRasterEntity(deleted.Store().StoreHead), nullptr);
  EXPECT_EQ(deleted.File().LoadRasterUnderlay(), 0);

  // A new drawing has no file beside which a raster could lie.
  Database& fresh = AddDrawing("new");
  fresh.File().Folder().clear();
  fresh.File().FileName().clear();
  EXPECT_EQ(fresh.File().LoadRasterUnderlay(), 0);
  EXPECT_EQ(fresh.File().Raster(), nullptr);

  // Checked once after the three attempts: none may load a raster or write a line to the message
  // bar.
  EXPECT_FALSE(LibraryHoldsRaster());
  EXPECT_TRUE(messages_->MessageBarUtf8().empty());
  // Nothing to save either.
  EXPECT_EQ(none.File().SaveRasterInPlace(), 0);
  // Without a state the save under another name is refused too, and no "other.g4" may appear from
  // it.
  EXPECT_EQ(none.File().SaveRasterAs(folder_.File("other.db").c_str()), 0);
  EXPECT_FALSE(FileExists(RasterPath("other").c_str()));
}

// An unreadable raster differs from no raster: the load returns 1 and leaves a state, but one with
// an empty file name. That empty name is what keeps later saves and the closing from touching the
// file.
TEST_F(RasterUnderlayTest, ARasterThatCannotBeReadIsReportedAndNeverTouched) {
  struct Case {
    const char* name;
    const char* content;  // null: no file
    bool tooLarge;
    double ratio;
    const char* reason;  // part of the reason line, or null for none checked
  } cases[] = {
      {"missing", nullptr, false, 1.0, nullptr},
      {"not a TIFF", "scanned on a machine we do not know", false, 1.0, "TIFF ファイルとして読めません"},
      {"absurd size", nullptr, true, 1.0, "画像が大きすぎます"},
      {"no usable ratio", nullptr, false, 0.0, "ラスタとベクタの比率が正しくありません"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    messages_->Clear();
    const std::string path = RasterPath("plan");
    // Clears away what the previous case left, so that the first case and the two without content
    // start from no file.
    RemoveFile(path.c_str());
    if (c.content) WriteWholeFile(path, c.content);
    if (c.tooLarge) {
      // The file claims 100000 x 100000 = 10,000,000,000 pixels, which must be refused for its
      // size.
      ASSERT_TRUE(tifftest::WriteClaimedSize(path, 100000, 100000));
    }
    // Here the file itself is good and the entity's ratio of 0 alone stops the load. The exact
    // comparison works because the value is the table's literal.
    if (c.ratio == 0.0) WriteRaster("plan");
    const bool exists = FileExists(path.c_str());
    // The bytes are kept to show after the saves and the closing that the user's file was not
    // rewritten.
    const std::string before = exists ? ReadWholeFile(path) : std::string();

    Database& db = AddDrawing("plan", true, {}, c.ratio);
    EXPECT_EQ(db.File().LoadRasterUnderlay(), 1);  // the drawing opens all the same
    EXPECT_TRUE(HasLine("ラスタファイル \"" + path + "\" を開くことができません\r\n"));
    if (c.reason) {
      EXPECT_TRUE(HasLine(c.reason));
    }
    // The size line belongs to a raster that was read, so its presence would mean that the load
    // went further than it may.
    EXPECT_FALSE(HasLine("サイズ("));
    ASSERT_NE(db.File().Raster(), nullptr);
    EXPECT_STREQ(db.File().Raster()->m_szFile, "");
    EXPECT_EQ(db.File().Raster()->m_bDisplay, 1);
    EXPECT_FALSE(LibraryHoldsRaster());

    // Neither save writes a raster, and the file beside the drawing stays.
    EXPECT_EQ(db.File().SaveRasterInPlace(), 0);
    EXPECT_EQ(db.File().SaveRasterAs(folder_.File("copy.db").c_str()), 0);
    // Repeated after the save under a new name, since that call must not have given the state a
    // file name which a save in place would then use.
    EXPECT_EQ(db.File().SaveRasterInPlace(), 0);
    EXPECT_FALSE(FileExists(RasterPath("copy").c_str()));
    EXPECT_NE(FindRasterEntity(db.Store().StoreHead), nullptr);
    // The file is compared after the closing, so that freeing the state is covered as well as the
    // saves.
    CloseDrawing(db);
    if (exists) {
      EXPECT_EQ(ReadWholeFile(path), before);
    } else {
      EXPECT_FALSE(FileExists(path.c_str()));
    }
  }
}

TEST_F(RasterUnderlayTest, ARasterPathTooLongForTheStateIsNotLoaded) {
  Database& db = AddDrawing("plan");
  // The folder name alone has kRasterPathSize characters, so the whole path exceeds that limit. A
  // path cut short could name some other file, hence the state's name stays empty.
  db.File().Folder() = folder_.path() + "/" + std::string(kRasterPathSize, 'd') + "/";
  EXPECT_EQ(db.File().LoadRasterUnderlay(), 1);
  ASSERT_NE(db.File().Raster(), nullptr);
  EXPECT_STREQ(db.File().Raster()->m_szFile, "");
  EXPECT_TRUE(HasLine("を開くことができません"));
  EXPECT_FALSE(LibraryHoldsRaster());
}

// The library holds one raster at a time. The second load returns 0 and leaves no state, unlike an
// unreadable file, which returns 1 with a state.
TEST_F(RasterUnderlayTest, ASecondDrawingWhileOneRasterIsHeldGetsNoState) {
  WriteRaster("a");
  // Stored with LZW because a save writes CCITT fax 4: had the second drawing saved over this
  // file, its bytes would differ even though the picture is the same.
  WriteRaster("b", [] {
    tifftest::TiffSpec s;
    s.compression = COMPRESSION_LZW;
    return s;
  }());
  const std::string bBefore = ReadWholeFile(RasterPath("b"));
  Database& a = AddDrawing("a");
  Database& b = AddDrawing("b");
  ASSERT_EQ(a.File().LoadRasterUnderlay(), 1);
  messages_->Clear();
  EXPECT_EQ(b.File().LoadRasterUnderlay(), 0);
  EXPECT_EQ(b.File().Raster(), nullptr);
  EXPECT_TRUE(HasLine("もうすでにラスタデータは使用されています"));
  EXPECT_EQ(LoadedRasterName, RasterPath("a"));
  // The second drawing's saves leave its own raster file alone.
  EXPECT_EQ(b.File().SaveRasterInPlace(), 0);
  EXPECT_EQ(ReadWholeFile(RasterPath("b")), bBefore);

  // Once the first drawing is closed the second can load its raster.
  CloseDrawing(a);
  EXPECT_FALSE(LibraryHoldsRaster());
  EXPECT_EQ(LoadedRasterName, "");
  // The refused load left nothing behind that stands in the way, so the same drawing can simply
  // try again.
  EXPECT_EQ(b.File().LoadRasterUnderlay(), 1);
  EXPECT_EQ(LoadedRasterName, RasterPath("b"));
}

// The failed drawing has a state but no hold on the library. Freeing by state alone would take the
// raster away from the other drawing, so the state's name has to decide.
TEST_F(RasterUnderlayTest, ClosingADrawingWhoseRasterFailedLeavesAnotherDrawingsRaster) {
  WriteWholeFile(RasterPath("broken"), "not an image");
  WriteRaster("good");
  Database& broken = AddDrawing("broken");
  Database& good = AddDrawing("good");
  ASSERT_EQ(broken.File().LoadRasterUnderlay(), 1);
  // This load succeeds although the broken drawing is still open, because its failed load did not
  // keep the library occupied.
  ASSERT_EQ(good.File().LoadRasterUnderlay(), 1);
  ASSERT_STREQ(good.File().Raster()->m_szFile, RasterPath("good").c_str());
  CloseDrawing(broken);
  EXPECT_TRUE(LibraryHoldsRaster());
  EXPECT_EQ(LoadedRasterName, RasterPath("good"));
  EXPECT_EQ(good.File().SaveRasterInPlace(), 1);
}

// ---------------------------------------------------------------------------
// Saving.

TEST_F(RasterUnderlayTest, SavingUnderANewNameSavesTheRasterBesideIt) {
  // Starting from LZW lets the test tell a rewritten file from an untouched one by its
  // compression.
  tifftest::TiffSpec lzw;
  lzw.compression = COMPRESSION_LZW;
  WriteRaster("plan", lzw);
  const std::string original = ReadWholeFile(RasterPath("plan"));
  Database& db = AddDrawing("plan");
  ASSERT_EQ(db.File().LoadRasterUnderlay(), 1);
  messages_->Clear();

  ASSERT_EQ(db.File().SaveRasterAs(folder_.File("new.db").c_str()), 1);
  EXPECT_EQ(messages_->MessageBarUtf8(), std::vector<std::string>{"ラスタの保存 :" + RasterPath("new") + "\r\n"});
  // The save under a new name moves both records of the name, the state's and LoadedRasterName.
  // They have to stay equal, since a state whose name differs from the loaded one is refused by
  // scaling and saving.
  EXPECT_STREQ(db.File().Raster()->m_szFile, RasterPath("new").c_str());
  EXPECT_EQ(LoadedRasterName, RasterPath("new"));
  const tifftest::ReadBack saved = tifftest::ReadTiff(RasterPath("new"));
  ASSERT_TRUE(saved.ok);
  EXPECT_EQ(saved.compression, COMPRESSION_CCITTFAX4);
  EXPECT_EQ(saved.picture.ink, picture_.ink);
  EXPECT_EQ(ReadWholeFile(RasterPath("plan")), original);

  // The save in place goes beside the drawing's own file (still plan.db).
  ASSERT_EQ(db.File().SaveRasterInPlace(), 1);
  EXPECT_STREQ(db.File().Raster()->m_szFile, RasterPath("plan").c_str());
  EXPECT_EQ(LoadedRasterName, RasterPath("plan"));
  const tifftest::ReadBack inPlace = tifftest::ReadTiff(RasterPath("plan"));
  ASSERT_TRUE(inPlace.ok);
  // The in-place save has now converted plan.g4 from LZW to fax 4, with the same ink.
  EXPECT_EQ(inPlace.compression, COMPRESSION_CCITTFAX4);
  EXPECT_EQ(inPlace.picture.ink, picture_.ink);

  // A raster that cannot be written: 0; the library keeps the raster.
  EXPECT_EQ(db.File().SaveRasterAs(folder_.File("no/such/folder.db").c_str()), 0);
  EXPECT_TRUE(LibraryHoldsRaster());
}

// ---------------------------------------------------------------------------
// The display switches and the scale refresh.

TEST_F(RasterUnderlayTest, TheDisplaySwitchesAndTheEditMode) {
  // The steps run on one state, so each expected display builds on the step before. Mode 0 hides,
  // 1 shows, 2 switches over, and the other modes tried return -1.
  struct Step {
    int mode;
    int result;
    int display;
  } steps[] = {
      {2, 0, 0},  {2, 0, 1},  // switched twice: as before
      {3, -1, 1},             // an unknown mode changes nothing
      {0, 0, 0},  {0, 0, 0}, {1, 0, 1}, {-1, -1, 1},
  };
  RasterState state;
  state.m_bDisplay = 1;
  for (const Step& s : steps) {
    SCOPED_TRACE(s.mode);
    EXPECT_EQ(state.SetDisplay(s.mode), s.result);
    EXPECT_EQ(state.m_bDisplay, s.display);
  }
  EXPECT_EQ(state.GetEditMode(), 0);
  state.SetEditMode(1);
  EXPECT_EQ(state.GetEditMode(), 1);
}

// The refresh reads the scale from the entity again, applies it to a shown raster and then
// refreshes the views, whether or not the scale was applied.
TEST_F(RasterUnderlayTest, TheScaleRefreshFollowsTheEntityWhileTheRasterIsShown) {
  WriteRaster("plan");
  Database& db = AddDrawing("plan");
  RecordingView drawable(1);
  RecordingView hidden(0);
  db.AddView(&drawable);
  db.AddView(&hidden);
  ASSERT_EQ(db.File().LoadRasterUnderlay(), 1);
  // Taken at the default 1/20, so the centre's x is 50.8.
  const RztPoint centre = ExtentCentre();
  Index* raster = FindRasterEntity(db.Store().StoreHead);
  const double forty = 40.0;
  // The entity was made without a size, so the first one is added here; the later change to 10
  // replaces it.
  ASSERT_EQ(AddSubrecords(raster, kKindSize, {&forty}), 0);

  db.File().RefreshRasterScale();
  EXPECT_NEAR(ExtentWidth(), widthMm_ * 40, 1e-9);
  // The centre stays where the load put it.
  EXPECT_NEAR(ExtentCentre().x, centre.x, 1e-9);
  EXPECT_EQ(drawable.begins, 1);
  EXPECT_EQ(drawable.ends, 1);
  EXPECT_EQ(hidden.begins, 1);
  // The begin returned 0 for this view, so there is no draw to end, yet it still gets its refresh
  // below.
  EXPECT_EQ(hidden.ends, 0);
  EXPECT_EQ(drawable.refreshes, 1);
  EXPECT_EQ(hidden.refreshes, 1);

  // Hidden, the raster keeps its scale; the views are refreshed all the same.
  ASSERT_EQ(db.File().Raster()->SetDisplay(0), 0);
  const double ten = 10.0;
  ASSERT_EQ(ReplaceSubrecord(raster, kKindSize, 1, &ten), 0);
  EXPECT_EQ(db.File().Raster()->SetDisplayScale(10.0), -1);
  db.File().RefreshRasterScale();
  EXPECT_NEAR(ExtentWidth(), widthMm_ * 40, 1e-9);
  EXPECT_EQ(drawable.refreshes, 2);
  // The views are locals, while the drawing lives on in drawings_ until TearDown, so they have to
  // be taken off before they go out of scope.
  db.RemoveView(&drawable);
  db.RemoveView(&hidden);
}

// Another drawing holds the library here, so a refresh that scaled whatever is loaded would show
// up as a changed width.
TEST_F(RasterUnderlayTest, WithoutARasterEntityTheRefreshOnlyRefreshesTheViews) {
  WriteRaster("other");
  Database& holder = AddDrawing("other");
  ASSERT_EQ(holder.File().LoadRasterUnderlay(), 1);
  const double width = ExtentWidth();
  Database& db = AddDrawing("plan", false);
  RecordingView view(1);
  db.AddView(&view);
  db.File().RefreshRasterScale();
  EXPECT_EQ(view.refreshes, 1);
  EXPECT_EQ(view.ends, 1);
  EXPECT_EQ(db.File().Raster(), nullptr);
  EXPECT_NEAR(ExtentWidth(), width, 1e-9);
  db.RemoveView(&view);
}

TEST_F(RasterUnderlayTest, AStateOnlyScalesTheRasterHeldForIt) {
  WriteRaster("a");
  Database& a = AddDrawing("a");
  ASSERT_EQ(a.File().LoadRasterUnderlay(), 1);
  const double width = ExtentWidth();
  // A state that is shown and has a file name, but the name of a raster the library does not hold.
  // Scaling, saving and freeing must each compare the names and leave drawing a's raster alone.
  RasterState stranger;
  stranger.m_bDisplay = 1;
  CopyBounded(stranger.m_szFile, sizeof stranger.m_szFile, RasterPath("b"));
  EXPECT_EQ(stranger.SetDisplayScale(5.0), -1);
  EXPECT_EQ(stranger.Save(""), -1);
  EXPECT_NEAR(ExtentWidth(), width, 1e-9);
  FreeRaster(&stranger);
  EXPECT_TRUE(LibraryHoldsRaster());
}

// ---------------------------------------------------------------------------
// Freeing.

TEST_F(RasterUnderlayTest, FreeingDeletesTheWorkingFileOnlyInTheTemporaryFolder) {
  struct Case {
    const char* stem;
    bool deleted;
  } cases[] = {
      {"plan", true}, {"$~plan", false},  // named like a recovery journal: left alone
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.stem);
    WriteRaster(c.stem);
    // The working file takes the raster's stem, for example "plan.tmp" for plan.g4, and is looked
    // for in the temporary folder.
    const std::string working = RegCtrl::GetTempDirectory() + c.stem + ".tmp";
    // A file with another stem, which shows that freeing removes one file by its name and does not
    // sweep the folder.
    const std::string other = RegCtrl::GetTempDirectory() + "other.tmp";
    WriteWholeFile(working, "work");
    WriteWholeFile(other, "work");
    EXPECT_EQ(RasterWorkingFile(RasterPath(c.stem).c_str()), working);
    Database& db = AddDrawing(c.stem);
    ASSERT_EQ(db.File().LoadRasterUnderlay(), 1);
    // Frees the state while the drawing stays open; the library is released and the ".g4" file
    // itself must survive.
    db.File().FreeRasterState();
    EXPECT_EQ(db.File().Raster(), nullptr);
    EXPECT_FALSE(LibraryHoldsRaster());
    EXPECT_EQ(FileExists(working.c_str()), !c.deleted);
    EXPECT_TRUE(FileExists(other.c_str()));
    EXPECT_TRUE(FileExists(RasterPath(c.stem).c_str()));
    RemoveFile(working.c_str());
  }
}

TEST_F(RasterUnderlayTest, ANewStateReplacesTheOldOneOnlyWhenAsked) {
  Database& db = AddDrawing("plan");
  EXPECT_EQ(db.File().NewRasterState(0), 0);
  ASSERT_NE(db.File().Raster(), nullptr);
  // Marks this state, so that a replacement can be told by the cleared field. Comparing addresses
  // would not do, since a new state may be allocated where the old one was.
  db.File().Raster()->m_bEditMode = 1;
  RasterState* first = db.File().Raster();
  EXPECT_EQ(db.File().NewRasterState(0), 0);
  EXPECT_EQ(db.File().Raster(), first);
  EXPECT_EQ(db.File().NewRasterState(1), 0);
  ASSERT_NE(db.File().Raster(), nullptr);
  EXPECT_EQ(db.File().Raster()->m_bEditMode, 0);
  // A bare new state is not displayed; the load is what switches the display on.
  EXPECT_EQ(db.File().Raster()->m_bDisplay, 0);
  db.File().FreeRasterState();
  EXPECT_EQ(db.File().Raster(), nullptr);
  db.File().FreeRasterState();  // nothing left: nothing happens
}

// The extension of the last path component is exchanged: "a.b.db" becomes "a.b.g4", and the dot in
// the folder "x.y" does not count. A path without a file name gives an empty result.
TEST(RasterFileNames, TheRasterFileIsTheDrawingsNameWithG4) {
  struct Case {
    const char* drawing;
    const char* raster;
  } cases[] = {
      {"C:\\w\\plan.db", "C:\\w\\plan.g4"},
      {"/home/u/x.y/new.db", "/home/u/x.y/new.g4"},
      {"/home/u/plan", "/home/u/plan.g4"},
      {"/home/u/a.b.db", "/home/u/a.b.g4"},
      {"", ""},
      {"/home/u/", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(RasterFileOfDrawing(c.drawing), c.raster) << c.drawing;
}

}  // namespace
