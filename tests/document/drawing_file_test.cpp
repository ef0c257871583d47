/*
 * Checks that a drawing saved with WriteDrawingFile comes back whole through ReadDrawingFile, and
 * that damaged, interrupted or refused saves end in a defined state. A saved file is a 128-byte
 * header line whose pointer names a 56-byte trailer at the end; the trailer gives the positions of
 * the store text, the OLE items, the thumbnail and the property text lying between them. The base
 * fixture keeps one drawing current in a temporary folder, because the entity helpers work on
 * whichever store is current, and Read loads a file into a second drawing and then makes the first
 * current again. The derived fixture makes its changes through commands, so that deleted and
 * undone entities stay in the chain and their bitmap images can be followed across saves. Many
 * tests write a good file, compare or patch its raw bytes at trailer offsets, and read it again.
 */
#include "document/drawing_file.h"

#include <gtest/gtest.h>
#include <png.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "document/bitmap_names.h"
#include "document/database.h"
#include "document/drawing_tables.h"
#include "document/file_state.h"
#include "document/journal_file.h"
#include "document/layer_reset.h"
#include "document/view_registry.h"
#include "platform/clock.h"
#include "platform/paths.h"
#include "platform/recording_messages.h"
#include "platform/settings.h"
#include "platform/text.h"
#include "store/db_file.h"
#include "store/dictionary.h"
#include "store/entity_classes.h"
#include "store/index.h"
#include "store/status.h"
#include "store/store.h"
#include "store/store_context.h"
#include "tests/document/read_drawing_support.h"
#include "tests/support/temp_folder.h"

namespace {

// Class of the entities whose kKindFilename subrecord names a bitmap image. A save rewrites that
// name to a number in the file and to the placed image in memory, so the tests look these entities
// up by this class.
constexpr int32_t kBitmapClass = 60;

// Payload of the kKindLoc subrecord. AddSubrecords gets its address, so the layout has to stay
// three consecutive doubles.
struct DrawingFileLoc {
  double x, y, z;
};

// Little-endian fields of a file image.
uint64_t Le(const std::string& bytes, size_t at, int n) {
  // Starts at the highest byte and shifts down to the lowest: B3 A2 01 gives 0x01, 0x01A2, then
  // 0x01A2B3. The cast to unsigned char keeps bytes from 0x80 up from being sign-extended into the
  // higher bits, and at() throws when the field runs past the image.
  uint64_t v = 0;
  for (int i = n - 1; i >= 0; --i) v = v << 8 | static_cast<unsigned char>(bytes.at(at + static_cast<size_t>(i)));
  return v;
}
// Appends the low `n` bytes of `v`, lowest first, so 0x111 in 8 bytes becomes 11 01 followed by
// six zeros. Higher bits are dropped.
void PutLe(std::string* out, uint64_t v, int n) {
  for (int i = 0; i < n; ++i) out->push_back(static_cast<char>(v >> (8 * i) & 0xFF));
}

// A header line "CAD database Ver.2 " + `pointer`, spaces, '\n'.
std::string HeaderLine(const std::string& pointer) {
  // The prefix is 19 characters, so `pointer` starts at byte 19. Padding to 127 and adding the
  // newline makes the line exactly 128 bytes, which is why the store text behind it starts at 128.
  std::string line = "CAD database Ver.2 " + pointer;
  line.resize(127, ' ');
  return line + '\n';
}

// A trailer image whose fields are 1, 2, 3 ... (bytes 0..55 of `fill`
// otherwise), as a reader that stops early shows.
std::string NumberedTrailer(size_t bytes) {
  // Fields in order: storeTextEnd at 0, oleItemsPos at 8, oleItemCount at 16, thumbnailScreen at
  // 20, thumbnailPos at 24, thumbnailSize at 32, propertyTextPos at 40 and propertyTextSize at 48.
  // Four zero bytes follow each of the two sizes, at 36 and 52, for 56 bytes in total.
  std::string t;
  PutLe(&t, 0x111, 8);
  PutLe(&t, 0x222, 8);
  PutLe(&t, 3, 4);
  PutLe(&t, 4, 4);
  PutLe(&t, 0x555, 8);
  PutLe(&t, 6, 4);
  PutLe(&t, 0, 4);
  PutLe(&t, 0x777, 8);
  PutLe(&t, 8, 4);
  PutLe(&t, 0, 4);
  // Cuts or extends the image: 30 ends it inside thumbnailPos, 56 leaves it as built, and 80 adds
  // 24 filler bytes that a reader of 56 must not take for fields.
  t.resize(bytes, '\x7F');
  return t;
}

// The PNG's width and height as libpng reads them; false when it is no PNG.
struct PngReader {
  // Borrowed, so the string has to outlive the decoding.
  const std::string* bytes;
  size_t at = 0;
};
// Read callback for libpng, which has no file here but a string. It has to deliver exactly `n`
// bytes or fail.
void ReadPngBytes(png_structp png, png_bytep out, png_size_t n) {
  auto* r = static_cast<PngReader*>(png_get_io_ptr(png));
  // png_error does not return: it jumps to the setjmp point in DecodePng, so the copy below never
  // runs past the end of the string.
  if (r->at + n > r->bytes->size()) png_error(png, "short");
  std::memcpy(out, r->bytes->data() + r->at, n);
  r->at += n;
}
// Reports the size, and in `white` whether each colour byte of the image is 0xFF. A libpng error
// anywhere after setjmp, a short image included, ends in the false return.
bool DecodePng(const std::string& bytes, unsigned* width, unsigned* height, bool* white) {
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  // `reader` and `row` are constructed before setjmp. A jump back then skips no constructor or
  // destructor, and both are destroyed normally on the false return.
  PngReader reader{&bytes};
  std::vector<png_byte> row;
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_read_struct(&png, &info, nullptr);
    return false;
  }
  png_set_read_fn(png, &reader, ReadPngBytes);
  png_read_info(png, info);
  *width = png_get_image_width(png, info);
  *height = png_get_image_height(png, info);
  // These three transformations bring palette, grey and transparent images to plain RGB, so that
  // white is 0xFF in each byte whatever format the thumbnail has. They must be set before
  // png_read_update_info, which recomputes the row size that `row` is given below.
  png_set_expand(png);
  png_set_strip_alpha(png);
  png_set_gray_to_rgb(png);
  png_read_update_info(png, info);
  row.resize(png_get_rowbytes(png, info));
  *white = true;
  for (unsigned y = 0; y < *height; ++y) {
    png_read_row(png, row.data(), nullptr);
    for (png_byte b : row) *white = *white && b == 0xFF;
  }
  // Reads on to the end of the image, so damage behind the last row also counts as a failure.
  png_read_end(png, nullptr);
  png_destroy_read_struct(&png, &info, nullptr);
  return true;
}

// Holds the drawing under test as the current one from SetUp to TearDown, so AddEntity, CountLive
// and CurrentStore refer to it unless a test pushes another database.
class DrawingFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetDocumentLayer();
    // The settings home is redirected into the test's folder before the Database exists, so
    // nothing it does can reach the user's own settings.
    SetSettingsHomeForTest(folder_.path().c_str());
    drawing_ = std::make_unique<Database>();
    drawing_->PushCurrent(nullptr);
  }
  void TearDown() override {
    // The tests hand their OLE items to the drawing with new and do not delete them, so they are
    // released here while the drawing still exists. The drawing stops being current before it is
    // destroyed, which leaves no destroyed store current.
    DeleteDrawingOleItems(*drawing_);
    drawing_->PopCurrent();
    drawing_.reset();
    ResetDocumentLayer();
    SetSettingsHomeForTest(nullptr);
  }

  // Commits one new entity of the class into the current drawing.
  static Index* AddEntity(int32_t classNo, const char* fileName = nullptr, double x = 0) {
    // Fills the entity completely, then numbers it, and only then inserts it into the store:
    // EntityIdOf needs the number. It runs outside a command, unlike CommitBitmap. The checks are
    // EXPECT, since ASSERT cannot be used in a function that returns a value.
    Index* e = AllocEntity();
    EXPECT_EQ(SetEntityMode(e, 0, 1), 0);
    EXPECT_EQ(SetEntityClass(e, classNo), 0);
    e->layer = 1;
    const DrawingFileLoc loc{x, 0, 0};
    EXPECT_EQ(AddSubrecords(e, kKindLoc, {&loc}), 0);
    if (fileName) {
      EXPECT_EQ(AddSubrecords(e, kKindFilename, {fileName}), 0);
    }
    // Numbering and insertion work on chains, so the single entity becomes a chain of one.
    Index* chain = nullptr;
    LinkEntityChain(&chain, e);
    EXPECT_EQ(AssignEntityNumbers(chain), 0);
    InsertEntityChain(chain);
    return e;
  }
  static int CountLive() {
    // Deleted entities stay linked with kFlagsDelBit set, so walking the chain alone would count
    // them too.
    int n = 0;
    for (const Index* e = CurrentStore().StoreHead; e; e = e->next) n += !(e->flags & kFlagsDelBit);
    return n;
  }
  static std::string FileNameOf(Index* e) {
    // Subrecords are numbered from 1. A missing name comes back as an empty string, so comparisons
    // fail instead of reading through a null pointer.
    void* data = nullptr;
    if (GetSubrecordData(e, kKindFilename, 1, &data) != 0 || !data) return "";
    return static_cast<const char*>(data);
  }

  // Reads `path` into a drawing of its own (made current while it reads).
  struct ReadBack {
    // The drawing that was read. It is no longer current when Read returns, so a test that walks
    // its entities pushes it first and pops it afterwards.
    std::unique_ptr<Database> db = std::make_unique<Database>();
    int result = 0;
    int live = 0;
    ~ReadBack() {
      DeleteDrawingOleItems(*db);
      db->FreeEntities();
    }
  };
  std::unique_ptr<ReadBack> Read(const std::string& path) {
    auto back = std::make_unique<ReadBack>();
    // ReadDrawingFile takes no path: it uses the folder and name set in the drawing's File(), and
    // bitmap names are resolved against them as well.
    back->db->File().Folder() = PathFolder(path);
    back->db->File().FileName() = PathFileName(path);
    back->db->PushCurrent(nullptr);
    back->result = ReadDrawingFile(*back->db);
    // Counted before PopCurrent, since CountLive walks the current store. Afterwards the test's
    // own drawing is current again, which lets a test compare back->live with CountLive().
    back->live = CountLive();
    back->db->PopCurrent();
    return back;
  }

  TempFolder folder_;
  std::unique_ptr<Database> drawing_;
};

// ---- The writer and the reader together.

TEST_F(DrawingFileTest, RoundTripKeepsTheTextAndTheAppendix) {
  for (const bool packed : {true, false}) {
    SCOPED_TRACE(packed ? "packed" : "plain");
    const std::string path = folder_.File(packed ? "packed.db" : "plain.db");
    // The second pass starts from an empty drawing; entities and items left from the packed pass
    // would change the counts and positions expected below.
    drawing_->FreeEntities();
    DeleteDrawingOleItems(*drawing_);
    for (int i = 0; i < 5; ++i) AddEntity(kClassLine, nullptr, i);
    Index* kept = AddEntity(kClassOle);
    Index* gone = AddEntity(kClassOle);
    auto* live = new StoredOleItem;
    live->m_nEntityId = EntityIdOf(*kept);
    // The explicit length 14 (8 + 1 + 5) keeps the zero byte and what follows it. Without it the
    // string would end after "embedded", and the test would not show that item data is stored by
    // length.
    live->m_data = std::string("embedded\0bytes", 14);
    auto* dropped = new StoredOleItem;
    dropped->m_nEntityId = EntityIdOf(*gone);
    dropped->m_data = "never written";
    // The item that is to be dropped goes in first, so the writer has to skip it and still write
    // the one behind it.
    drawing_->Views().AddOleItem(dropped);
    drawing_->Views().AddOleItem(live);
    DeleteEntityByNumber(EntityIdOf(*gone));
    drawing_->Tables().PropertyName() = Jp("物件A");
    drawing_->Tables().Comment() = Jp("注記");
    drawing_->Tables().TrailerWord() = 3;

    ASSERT_EQ(WriteDrawingFile(*drawing_, path.c_str(), packed), 1);
    const std::string bytes = ReadWholeFile(path);
    DrawingTrailer t;
    ASSERT_TRUE(ReadDrawingTrailer(path.c_str(), &t));
    EXPECT_EQ(t.oleItemCount, 1);  // the item of the deleted entity is left out
    EXPECT_EQ(t.oleItemsPos, t.storeTextEnd);
    EXPECT_EQ(t.thumbnailScreen, 3);
    // An item takes 12 bytes in front of its data, with the data size in the last 4 of them. The
    // single 14-byte item therefore ends 26 bytes after oleItemsPos, where the thumbnail starts.
    EXPECT_EQ(t.thumbnailPos, t.oleItemsPos + 12 + 14);
    EXPECT_EQ(t.propertyTextPos, t.thumbnailPos + t.thumbnailSize);
    // The block is "BUKKEN:" (7), the property name, a zero byte, "COMMENT:" (8), the comment and
    // a second zero byte, hence 7 + 8 + 2 on top of the two texts.
    EXPECT_EQ(t.propertyTextSize, std::strlen(Jp("物件A")) + std::strlen(Jp("注記")) + 7 + 8 + 2);
    // The trailer directly follows the property text and is the last thing in the file.
    EXPECT_EQ(static_cast<size_t>(t.propertyTextPos + t.propertyTextSize + kDrawingTrailerSize), bytes.size());
    EXPECT_EQ(GetStoreTextLength(path.c_str()), t.storeTextEnd);

    unsigned width = 0, height = 0;
    bool white = false;
    ASSERT_TRUE(DecodePng(bytes.substr(static_cast<size_t>(t.thumbnailPos), t.thumbnailSize), &width, &height, &white));
    EXPECT_EQ(width, 128u);
    EXPECT_EQ(height, 128u);
    EXPECT_TRUE(white);

    // From here the values come from the second drawing, while CountLive() and `kept` still refer
    // to the one that was saved.
    auto back = Read(path);
    ASSERT_EQ(back->result, 1);
    EXPECT_EQ(back->live, CountLive());
    EXPECT_EQ(back->db->Tables().PropertyName(), Jp("物件A"));
    EXPECT_EQ(back->db->Tables().Comment(), Jp("注記"));
    EXPECT_EQ(back->db->Tables().TrailerWord(), 3);
    ASSERT_EQ(back->db->Views().OleItems().size(), 1u);
    // The list holds base pointers, so the cast also checks that the reader created a
    // StoredOleItem.
    auto* item = dynamic_cast<StoredOleItem*>(back->db->Views().OleItems()[0]);
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->m_nEntityId, EntityIdOf(*kept));
    EXPECT_EQ(item->m_data, live->m_data);
  }
}

TEST_F(DrawingFileTest, AnEmptyAppendixStillGetsItsTrailerAndPointer) {
  AddEntity(kClassLine);
  // With -1 the file is expected to have no thumbnail: its position and size are 0 below. No
  // property text is set either, so the store text runs right up to the trailer.
  drawing_->Tables().TrailerWord() = -1;
  const std::string path = folder_.File("empty.db");
  ASSERT_EQ(WriteDrawingFile(*drawing_, path.c_str()), 1);
  const std::string bytes = ReadWholeFile(path);
  ASSERT_GT(bytes.size(), 128u + kDrawingTrailerSize);
  const uint64_t at = bytes.size() - kDrawingTrailerSize;
  EXPECT_EQ(Le(bytes, at + 0, 8), at);            // storeTextEnd
  EXPECT_EQ(Le(bytes, at + 8, 8), at);            // oleItemsPos
  EXPECT_EQ(Le(bytes, at + 20, 4), 0xFFFFFFFFu);  // thumbnailScreen -1
  // Count of items (16), thumbnail position and size (24, 32), property text position and size
  // (40, 48) and the two unused words (36, 52). An absent part has position 0, not the place where
  // it would have been.
  for (const size_t field : {16, 24, 32, 36, 40, 48, 52}) EXPECT_EQ(Le(bytes, at + field, 4), 0u) << field;
  const std::string pointer = FormatString("DbHeader:Ver=1:Size=56:Pos=%" PRIX64, at);
  EXPECT_EQ(bytes.substr(0, 19), "CAD database Ver.2 ");
  EXPECT_EQ(bytes.substr(19, pointer.size()), pointer);
  // The rest of the header line up to its newline at byte 127 has to be spaces, so no remains of a
  // longer pointer are left behind the new one.
  EXPECT_EQ(bytes.substr(19 + pointer.size(), 127 - 19 - pointer.size()), std::string(127 - 19 - pointer.size(), ' '));
  EXPECT_EQ(bytes[127], '\n');

  auto back = Read(path);
  EXPECT_EQ(back->result, 1);
  // The trailer word is stored as 0xFFFFFFFF and has to come back as a signed -1.
  EXPECT_EQ(back->db->Tables().TrailerWord(), -1);
  EXPECT_TRUE(back->db->Tables().PropertyName().empty());
  EXPECT_TRUE(back->db->Views().OleItems().empty());
}

TEST_F(DrawingFileTest, PointerNamesATrailerAt1A2B3) {
  AddEntity(kClassLine);
  // Leaves out the thumbnail, so the one-character comment is the last thing in front of the
  // trailer and its length alone moves the trailer.
  drawing_->Tables().TrailerWord() = -1;
  drawing_->Tables().Comment() = "x";
  const std::string path = folder_.File("far.db");
  ASSERT_EQ(WriteDrawingFile(*drawing_, path.c_str()), 1);
  // Grow the comment so that the trailer lands at 0x1A2B3.
  const int64_t first = static_cast<int64_t>(ReadWholeFile(path).size()) - kDrawingTrailerSize;
  // The difference is cast to size_t for append, so it has to be positive; a negative one would
  // turn into a huge length.
  ASSERT_LT(first, 0x1A2B3);
  // The comment is stored uncompressed, so each added character moves the trailer by one byte. The
  // target 0x1A2B3 is 107187 and gives five hexadecimal digits with a letter among them, which
  // shows that the position is written in upper case and without leading zeros.
  drawing_->Tables().Comment().append(static_cast<size_t>(0x1A2B3 - first), 'x');
  ASSERT_EQ(WriteDrawingFile(*drawing_, path.c_str()), 1);
  const std::string bytes = ReadWholeFile(path);
  ASSERT_EQ(bytes.size(), 0x1A2B3u + kDrawingTrailerSize);
  const std::string pointer = "DbHeader:Ver=1:Size=56:Pos=1A2B3";
  EXPECT_EQ(bytes.substr(19, pointer.size()), pointer);
  EXPECT_EQ(bytes.substr(19 + pointer.size(), 127 - 19 - pointer.size()), std::string(127 - 19 - pointer.size(), ' '));
  EXPECT_EQ(bytes[127], '\n');
}

TEST_F(DrawingFileTest, PropertyTextWithOnlyAComment) {
  AddEntity(kClassLine);
  drawing_->Tables().Comment() = "note";
  const std::string path = folder_.File("comment.db");
  ASSERT_EQ(WriteDrawingFile(*drawing_, path.c_str()), 1);
  DrawingTrailer t;
  ASSERT_TRUE(ReadDrawingTrailer(path.c_str(), &t));
  const std::string block = ReadWholeFile(path).substr(static_cast<size_t>(t.propertyTextPos), t.propertyTextSize);
  // The label of the empty property name is still written: 7 + 1 bytes for it, then 8 + 4 + 1 for
  // the comment, 21 in all.
  EXPECT_EQ(block, std::string("BUKKEN:\0COMMENT:note\0", 21));
}

TEST_F(DrawingFileTest, TheUserIsSavedAsAuthorWithTheSaveTime) {
  // A fixed clock makes the save time predictable. It is a local variable, so it has to stay
  // installed no longer than this function runs.
  ManualClock clock({2026, 12, 17, 6, 30, 15, 0, 4});
  SetClock(&clock);
  // Takes the clock out again on every way out of the test, also when an ASSERT returns early. It
  // is declared after `clock` and so destroyed before it.
  struct ClockBack {
    ~ClockBack() { SetClock(nullptr); }
  } clockBack;
  // The same moment for mktime, which counts years from 1900 and months from 0: the clock's 2026
  // and 12 become 126 and 11. With tm_isdst at -1 mktime works out daylight saving itself, so the
  // test does not depend on the time zone it runs in.
  std::tm tm{};
  tm.tm_year = 126;
  tm.tm_mon = 11;
  tm.tm_mday = 17;
  tm.tm_hour = 6;
  tm.tm_min = 30;
  tm.tm_sec = 15;
  tm.tm_isdst = -1;
  const int32_t now = static_cast<int32_t>(std::mktime(&tm));
  // The save fills in the second time subrecord and leaves the first alone. When there is no
  // second one, none is added.
  struct Case {
    const char* name;
    std::vector<int32_t> times;  // the user's time subrecords before the save
    std::vector<int32_t> saved;  // as the file has them
  };
  const Case cases[] = {
      {"login and save time", {1000, 0}, {1000, now}},
      {"login time only", {1000}, {1000}},
      {"no time", {}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Leaves the user as the single entity, so that it is the store's head after the read.
    drawing_->FreeEntities();
    Index* user = AddEntity(11);
    for (const int32_t t : c.times) ASSERT_EQ(AddSubrecords(user, kKindTime, {&t}), 0);
    const std::string path = folder_.File("author.db");
    ASSERT_EQ(WriteDrawingFile(*drawing_, path.c_str()), 1);
    // A class 11 entity is written as class 10, but the drawing in memory must keep class 11 after
    // the save.
    EXPECT_EQ(user->classNo, 11);
    auto back = Read(path);
    ASSERT_EQ(back->result, 1);
    back->db->PushCurrent(nullptr);
    Index* author = CurrentStore().StoreHead;
    ASSERT_NE(author, nullptr);
    EXPECT_EQ(author->classNo, 10);
    // Sized by what the file holds, so a time that was added or lost shows as a difference in
    // length. The subrecords are numbered from 1, the vector from 0.
    std::vector<int32_t> saved(static_cast<size_t>(CountSubrecords(author, kKindTime)));
    for (size_t i = 0; i < saved.size(); ++i)
      EXPECT_EQ(GetSubrecord(author, kKindTime, static_cast<int32_t>(i + 1), &saved[i]), 0);
    back->db->PopCurrent();
    EXPECT_EQ(saved, c.saved);
  }
}

// ---- The trailer pointer as the reader finds it.

TEST_F(DrawingFileTest, TrailerPointerForms) {
  const std::string body(200, 'b');
  // The body ends at 128 + 200 = 328, so the pointers below that name the right place say Pos=148
  // in hexadecimal.
  const int64_t at = 128 + static_cast<int64_t>(body.size());
  const std::string pos = FormatString("%" PRIX64, static_cast<uint64_t>(at));
  // A pointer counts as found when its fields can be read and the bytes it promises are in the
  // file. The size is limited to the 56 bytes known here, -1 also means 56, and a smaller size
  // leaves the remaining fields at 0.
  struct Case {
    const char* name;
    std::string pointer;
    size_t trailerBytes;  // bytes behind the body
    bool found;
    size_t read;  // trailer bytes taken from the file
  };
  const Case cases[] = {
      {"size 56", "DbHeader:Ver=1:Size=56:Pos=" + pos, 56, true, 56},
      {"size 80 reads 56", "DbHeader:Ver=1:Size=80:Pos=" + pos, 80, true, 56},
      {"size -1 reads 56", "DbHeader:Ver=1:Size=-1:Pos=" + pos, 56, true, 56},
      {"size 0 reads nothing", "DbHeader:Ver=1:Size=0:Pos=" + pos, 56, true, 0},
      {"size 20 reads 20", "DbHeader:Ver=1:Size=20:Pos=" + pos, 56, true, 20},
      {"trailer cut short", "DbHeader:Ver=1:Size=56:Pos=" + pos, 30, false, 0},
      {"position beyond the file", "DbHeader:Ver=1:Size=56:Pos=FFFFFF", 56, false, 0},
      {"no position", "DbHeader:Ver=1:Size=56:", 56, false, 0},
      {"size beyond any number", "DbHeader:Ver=1:Size=99999999999:Pos=" + pos, 56, false, 0},
      {"bare store file", "", 56, false, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = folder_.File("pointer.db");
    WriteWholeFile(path, HeaderLine(c.pointer) + body + NumberedTrailer(c.trailerBytes));
    DrawingTrailer t;
    ASSERT_EQ(ReadDrawingTrailer(path.c_str(), &t), c.found);
    if (!c.found) {
      // Without a usable trailer the whole file counts as store text.
      EXPECT_EQ(GetStoreTextLength(path.c_str()), static_cast<int64_t>(ReadWholeFile(path).size()));
      continue;
    }
    // Each limit is the offset at which the field ends: storeTextEnd at 8, oleItemCount at 20,
    // thumbnailScreen at 24, propertyTextSize at 52. With size 20 the count is therefore 3 while
    // the screen stays 0.
    EXPECT_EQ(t.storeTextEnd, c.read >= 8 ? 0x111 : 0);
    EXPECT_EQ(t.oleItemCount, c.read >= 20 ? 3 : 0);
    EXPECT_EQ(t.thumbnailScreen, c.read >= 24 ? 4 : 0);
    EXPECT_EQ(t.propertyTextSize, c.read >= 52 ? 8u : 0u);
  }
}

TEST_F(DrawingFileTest, OlderPointerForm) {
  // This form holds a hexadecimal position in either case and a decimal item count, and both need
  // the comma behind them. "1F40,2" is therefore refused, while "1F40,2," gives 0x1F40 = 8000 and
  // 2 items.
  struct Case {
    const char* text;  // from byte 20
    bool found;
    int64_t pos;
    int32_t count;
  };
  const Case cases[] = {
      {"1F40,2,", true, 8000, 2}, {"1f40,0,", true, 8000, 0}, {"1F40,2", false, 0, 0},
      {"1F40", false, 0, 0},      {"XYZ,2,", false, 0, 0},    {"1F40,two,", false, 0, 0},
  };
  // Long enough that position 8000 lies inside the file, which has 9128 bytes.
  const std::string body(9000, 'b');
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    const std::string path = folder_.File("old.db");
    // The extra space fills byte 19, so the text starts at byte 20, where this form is expected.
    WriteWholeFile(path, HeaderLine(std::string(" ") + c.text) + body);
    DrawingTrailer t;
    ASSERT_EQ(ReadDrawingTrailer(path.c_str(), &t), c.found);
    // One position serves both as the end of the store text and as the start of the items. This
    // form says nothing of a thumbnail or property text, so their positions stay 0.
    EXPECT_EQ(t.storeTextEnd, c.pos);
    EXPECT_EQ(t.oleItemsPos, c.pos);
    EXPECT_EQ(t.oleItemCount, c.count);
    EXPECT_EQ(t.thumbnailPos, 0);
    EXPECT_EQ(t.propertyTextPos, 0);
    EXPECT_EQ(GetStoreTextLength(path.c_str()), c.found ? c.pos : 128 + 9000);
  }
}

TEST_F(DrawingFileTest, ShortFilesAndStoreTextEndZero) {
  const std::string path = folder_.File("short.db");
  DrawingTrailer t;
  // One byte short of a full header line, so the pointer is not used and the length is simply that
  // of the file.
  WriteWholeFile(path, HeaderLine("1F40,2,").substr(0, 127));
  EXPECT_FALSE(ReadDrawingTrailer(path.c_str(), &t));
  EXPECT_EQ(GetStoreTextLength(path.c_str()), 127);
  EXPECT_FALSE(ReadDrawingTrailer(folder_.File("missing.db").c_str(), &t));
  EXPECT_EQ(GetStoreTextLength(folder_.File("missing.db").c_str()), 0);

  // Pos=80 is hexadecimal for 128, right behind the header line. The trailer is found but its
  // storeTextEnd is 0, and that is not taken as a length: the answer is the full 128 + 56 = 184
  // bytes.
  std::string trailer(kDrawingTrailerSize, '\0');
  WriteWholeFile(path, HeaderLine("DbHeader:Ver=1:Size=56:Pos=80") + trailer);
  ASSERT_TRUE(ReadDrawingTrailer(path.c_str(), &t));
  EXPECT_EQ(GetStoreTextLength(path.c_str()), 128 + kDrawingTrailerSize);
}

// ---- Lengths and positions from the file are bounded by the file.

TEST_F(DrawingFileTest, DamagedAppendixIsBoundedByTheFile) {
  AddEntity(kClassLine);
  Index* ole = AddEntity(kClassOle);
  auto* item = new StoredOleItem;
  item->m_nEntityId = EntityIdOf(*ole);
  item->m_data = "abc";
  drawing_->Views().AddOleItem(item);
  drawing_->Tables().PropertyName() = "name";
  const std::string path = folder_.File("damaged.db");
  ASSERT_EQ(WriteDrawingFile(*drawing_, path.c_str()), 1);
  const std::string good = ReadWholeFile(path);
  // Start of the trailer; the offsets added to it in the table are those of the trailer's fields.
  const size_t at = good.size() - kDrawingTrailerSize;
  DrawingTrailer t;
  ASSERT_TRUE(ReadDrawingTrailer(path.c_str(), &t));

  // Damage to one part must not cost the others: the read succeeds in each case, and a bad
  // property text leaves the items readable and the other way round. The error box is expected
  // when the item list breaks off while it is read, not when its position already lies beyond the
  // file.
  struct Case {
    const char* name;
    size_t offset;  // into the file
    uint64_t value;
    int bytes;
    bool propertyRead;
    size_t items;
    bool errorBox;
  };
  const Case cases[] = {
      {"property size beyond the end", at + 48, 0xFFFFFFF0u, 4, false, 1, false},
      {"property position beyond the end", at + 40, good.size() + 10, 8, false, 1, false},
      {"property position negative", at + 40, static_cast<uint64_t>(-5), 8, false, 1, false},
      {"item size beyond the end", static_cast<size_t>(t.oleItemsPos) + 8, 0xFFFFFFFFu, 4, true, 0, true},
      {"item count beyond the items", at + 16, 1000000, 4, true, 1, true},
      {"items position beyond the end", at + 8, good.size() + 100, 8, true, 0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string bytes = good;
    // Overwrites the field in place, lowest byte first, so the file keeps its length. The count
    // 1000000 (0xF4240) becomes 40 42 0F 00.
    for (int i = 0; i < c.bytes; ++i) bytes[c.offset + static_cast<size_t>(i)] = static_cast<char>(c.value >> (8 * i));
    WriteWholeFile(path, bytes);
    RecordingMessages messages;
    auto back = Read(path);
    EXPECT_EQ(back->result, 1);
    EXPECT_EQ(back->db->Tables().PropertyName(), c.propertyRead ? "name" : "");
    // With the item count too high the one real item is still kept; with its size too large there
    // is none to keep.
    EXPECT_EQ(back->db->Views().OleItems().size(), c.items);
    EXPECT_EQ(messages.Boxes().size(), c.errorBox ? 1u : 0u);
  }
}

// ---- Status codes.

TEST_F(DrawingFileTest, ReadFailuresSetTheirStatus) {
  AddEntity(kClassLine);
  for (int i = 0; i < 300; ++i) AddEntity(kClassLine, nullptr, i);
  const std::string good = folder_.File("good.db");
  // Written plain, so that half of the store text is still readable text that stops in the middle,
  // not a broken packed stream.
  ASSERT_EQ(WriteDrawingFile(*drawing_, good.c_str(), /*packed=*/false), 1);
  const std::string text = ReadWholeFile(good);
  DrawingTrailer t;
  ASSERT_TRUE(ReadDrawingTrailer(good.c_str(), &t));
  // The header line is copied along, but its pointer now names a place beyond the end of the file.
  // The reader therefore treats what is left as store text and runs into the cut.
  WriteWholeFile(folder_.File("cut.db"), text.substr(0, static_cast<size_t>(t.storeTextEnd) / 2));
  WriteWholeFile(folder_.File("empty.db"), HeaderLine("") + "NE\n");

  // `escAt` is the progress step at which ESC is reported, 0 for no ESC. A file without an entity
  // has its own status, separate from a damaged one.
  struct Case {
    const char* name;
    std::string file;
    int escAt;
    int32_t status;
  };
  const Case cases[] = {
      {"missing file", "missing.db", 0, kDrawingStatusNoRead},
      {"text cut short", "cut.db", 0, kDrawingStatusReadError},
      {"no entity", "empty.db", 0, kDrawingStatusEmpty},
      {"ESC while reading", "good.db", 1, kDrawingStatusCancelled},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RecordingMessages messages;
    if (c.escAt) messages.EscAtProgressStep(c.escAt);
    auto back = Read(folder_.File(c.file));
    EXPECT_EQ(back->result, 0);
    EXPECT_EQ(back->db->File().Status(), c.status);
    if (c.status == kDrawingStatusReadError) {
      // A read error has a cause in the store, which is kept beside the drawing's own status.
      EXPECT_NE(back->db->File().StoreStatus(), 0);
    }
  }
}

TEST_F(DrawingFileTest, WriteFailuresKeepTheOldFile) {
  AddEntity(kClassLine);
  const std::string folderAsTarget = folder_.File("a-folder.db");
  // An existing folder of that name cannot be replaced by a file. The failure shows as an error on
  // closing, where a missing parent folder already fails on opening.
  ASSERT_EQ(mkdir(folderAsTarget.c_str(), 0700), 0);
  struct Case {
    const char* name;
    std::string path;
    int32_t status;
  };
  const Case cases[] = {
      {"folder missing", folder_.File("no-such-folder/x.db"), kDrawingStatusNoWrite},
      {"target is a folder", folderAsTarget, kDrawingStatusCloseError},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Cleared because the status belongs to the drawing and would otherwise still hold the value
    // of the previous case.
    drawing_->File().Status() = 0;
    EXPECT_EQ(WriteDrawingFile(*drawing_, c.path.c_str()), 0);
    EXPECT_EQ(drawing_->File().Status(), c.status);
  }
  EXPECT_TRUE(IsDirectory(folderAsTarget.c_str()));

  // The store refuses an entity whose class has no name: the drawing that
  // was there stays, and so do the names and classes of the entities.
  const std::string kept = folder_.File("kept.db");
  ASSERT_EQ(WriteDrawingFile(*drawing_, kept.c_str()), 1);
  const std::string before = ReadWholeFile(kept);
  // A save changes these two in memory while it runs: the user is written as class 10 and the
  // bitmap under a number. The failure caused by `broken` must undo both changes.
  Index* user = AddEntity(11);
  Index* picture = AddEntity(kBitmapClass, "C:\\pictures\\a.bmp");
  Index* broken = AddEntity(kClassLine);
  broken->classNo = 0;
  EXPECT_EQ(WriteDrawingFile(*drawing_, kept.c_str()), 0);
  EXPECT_EQ(drawing_->File().Status(), kDrawingStatusStoreError);
  EXPECT_EQ(drawing_->File().StoreStatus(), static_cast<int32_t>(kStWriteDbEntityUnnamedType));
  EXPECT_EQ(ReadWholeFile(kept), before);
  EXPECT_EQ(user->classNo, 11);
  EXPECT_EQ(FileNameOf(picture), "C:\\pictures\\a.bmp");
  broken->classNo = kClassLine;
  // Nothing of the attempts is left beside the targets.
  const std::string command = "ls -A '" + folder_.path() + "' | grep -v '^a-folder.db$' | grep -v '^kept.db$'";
  FILE* ls = popen(command.c_str(), "r");
  char line[256];
  std::string left;
  while (ls && std::fgets(line, sizeof line, ls)) left += line;
  if (ls) pclose(ls);
  EXPECT_EQ(left, "");
}

TEST_F(DrawingFileTest, AFullDiskIsAWriteError) {
  // Enough plain text to run past the 20000 bytes allowed below.
  for (int i = 0; i < 500; ++i) AddEntity(kClassLine, nullptr, i);
  const std::string path = folder_.File("full.db");
  // A file size limit stands for the full disk; the child alone has it.
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // By default exceeding the limit kills the process. With the signal ignored the write returns
    // an error instead, as it does on a full disk.
    signal(SIGXFSZ, SIG_IGN);
    rlimit limit{};
    getrlimit(RLIMIT_FSIZE, &limit);
    // Lowers the soft limit alone; the hard one keeps the value that getrlimit gave.
    limit.rlim_cur = 20000;
    setrlimit(RLIMIT_FSIZE, &limit);
    const int result = WriteDrawingFile(*drawing_, path.c_str(), /*packed=*/false);
    // _exit skips the exit handlers and the flushing of buffers inherited from the parent. The
    // exit code carries the drawing's status to the parent, and 100 stands for a save that
    // unexpectedly succeeded.
    _exit(result == 0 ? drawing_->File().Status() : 100);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), kDrawingStatusWriteError);
  // The part that was written before the error has to be gone as well.
  EXPECT_FALSE(FileExists(path.c_str()));
}

// ---- Bitmap images beside the drawing.

TEST_F(DrawingFileTest, BitmapsSharingAnImageGetOneNumberedFile) {
  const std::string oldPath = folder_.File("old.db");
  // The drawing counts as opened from old.db, which makes old000.bmp one of its own images and so
  // one that may be copied.
  drawing_->File().Folder() = PathFolder(oldPath);
  drawing_->File().FileName() = PathFileName(oldPath);
  WriteWholeFile(folder_.File("old000.bmp"), "BM picture");
  Index* a = AddEntity(kBitmapClass, folder_.File("old000.bmp").c_str());
  Index* b = AddEntity(kBitmapClass, folder_.File("old000.bmp").c_str());
  AddEntity(kClassLine);
  const std::string path = folder_.File("new.db");
  RecordingMessages messages;
  // Written plain, so that the names can be searched for in the text below.
  ASSERT_EQ(WriteDrawingFile(*drawing_, path.c_str(), /*packed=*/false), 1);
  EXPECT_EQ(ReadWholeFile(folder_.File("new000.bmp")), "BM picture");
  // Two entities naming the same image share one number, so no second file is made.
  EXPECT_FALSE(FileExists(folder_.File("new001.bmp").c_str()));
  // In memory both name the image beside the new file ...
  EXPECT_EQ(FileNameOf(a), folder_.File("new000.bmp"));
  EXPECT_EQ(FileNameOf(b), folder_.File("new000.bmp"));
  // ... in the file both name its number, and a read joins it to the file.
  const std::string text = ReadWholeFile(path);
  size_t count = 0;
  for (size_t at = text.find("000.bmp"); at != std::string::npos; at = text.find("000.bmp", at + 1)) ++count;
  EXPECT_EQ(count, 2u);
  // The file must not hold the folder it was saved in; otherwise the images would be lost when
  // drawing and images are moved together.
  EXPECT_EQ(text.find(folder_.path()), std::string::npos);
  auto back = Read(path);
  ASSERT_EQ(back->result, 1);
  back->db->PushCurrent(nullptr);
  int named = 0;
  for (Index* e = CurrentStore().StoreHead; e; e = e->next)
    if (e->classNo == kBitmapClass) named += FileNameOf(e) == folder_.File("new000.bmp");
  back->db->PopCurrent();
  EXPECT_EQ(named, 2);
  EXPECT_TRUE(messages.FailTextsUtf8().empty());
}

TEST_F(DrawingFileTest, BitmapNamesOutsideTheDrawingAreNeitherJoinedNorCopied) {
  // A stored name that this format never writes stays as it is on read.
  const std::string path = folder_.File("names.db");
  const std::string outside = folder_.File("elsewhere/secret.bmp");
  ASSERT_TRUE(MakeDirectories(folder_.File("elsewhere").c_str()));
  WriteWholeFile(outside, "secret");
  AddEntity(kBitmapClass, outside.c_str());
  RecordingMessages messages;
  ASSERT_EQ(WriteDrawingFile(*drawing_, path.c_str(), false), 1);
  // The source is no image of the drawing: not copied, reported once.
  EXPECT_FALSE(FileExists(folder_.File("names000.bmp").c_str()));
  // The save still succeeds, and the entity still gets the number 000 in the file, as the search
  // below relies on.
  EXPECT_EQ(messages.FailTextsUtf8().size(), 1u);

  std::string text = ReadWholeFile(path);
  const size_t at = text.find("000.bmp");
  ASSERT_NE(at, std::string::npos);
  text.replace(at, 7, "../x.bm");  // same length: the trailer stays where it was
  WriteWholeFile(path, text);
  auto back = Read(path);
  ASSERT_EQ(back->result, 1);
  back->db->PushCurrent(nullptr);
  std::string name;
  for (Index* e = CurrentStore().StoreHead; e; e = e->next)
    if (e->classNo == kBitmapClass) name = FileNameOf(e);
  back->db->PopCurrent();
  EXPECT_EQ(name, "../x.bm");
}

// ---- Images only undo can bring back, and the journal, around a save.

class BitmapWorkingCopyTest : public DrawingFileTest {
 protected:
  // The old drawing's folder and name are set here, so images named old000.bmp and so on belong to
  // the drawing, and a save to old_ is a save in place.
  void SetUp() override {
    DrawingFileTest::SetUp();
    ASSERT_NO_FATAL_FAILURE(documenttest::StoreSystemEntity());
    temp_ = RegCtrl::GetTempDirectory();
    old_ = folder_.File("old.db");
    drawing_->File().Folder() = PathFolder(old_);
    drawing_->File().FileName() = PathFileName(old_);
  }
  void TearDown() override {
    // The stream belongs to the test. The drawing's journal is emptied before the base TearDown
    // destroys the drawing, so the stream is not closed twice.
    if (journal_) std::fclose(journal_);
    drawing_->File().JournalFile() = {};  // closed here, not by the drawing
    DrawingFileTest::TearDown();
  }

  // One command that adds a bitmap entity naming `name`.
  Index* CommitBitmap(const std::string& name) {
    // Goes through BeginCommand, CommitEntity and EndCommand, so that a single Undo(1) takes the
    // entity back. Each call is a command of its own.
    EXPECT_EQ(drawing_->BeginCommand("put"), 1);
    Index* e = AllocEntity();
    EXPECT_EQ(SetEntityMode(e, 0, 1), 0);
    EXPECT_EQ(SetEntityClass(e, kBitmapClass), 0);
    e->layer = 1;
    EXPECT_EQ(AddSubrecords(e, kKindFilename, {name.c_str()}), 0);
    EXPECT_EQ(CommitEntity(e, kCommitAdd), 0);
    drawing_->EndCommand(0);
    return e;
  }
  // One command that deletes the entity; the version it hid.
  Index* DeleteInCommand(Index* e) {
    // The pointer stays valid after the deletion: the entity is kept for undo with kFlagsDelBit
    // set, and the tests go on reading its name.
    const EntityId id = EntityIdOf(*e);
    EXPECT_EQ(drawing_->BeginCommand("erase"), 1);
    DeleteEntityByNumber(id);
    drawing_->EndCommand(0);
    return e;
  }
  // An image of the old drawing ("old000.bmp" ...) holding `bytes`.
  std::string OldImage(const char* number, const std::string& bytes) {
    const std::string path = folder_.File(std::string("old") + number + ".bmp");
    WriteWholeFile(path, bytes);
    return path;
  }
  // The files of the temporary folder whose names end with `suffix`.
  std::vector<std::string> TempFiles(const std::string& suffix) const {
    std::vector<std::string> out;
    for (const auto& entry : std::filesystem::directory_iterator(temp_)) {
      const std::string name = entry.path().filename().string();
      // Compares the end of the name, so ".bmp" finds the staged copies but not the working
      // copies, which end in ".bmptmp". The result holds full paths, since temp_ ends with a
      // slash.
      if (name.size() >= suffix.size() && name.compare(name.size() - suffix.size(), suffix.size(), suffix) == 0)
        out.push_back(temp_ + name);
    }
    return out;
  }
  // A working copy: directly in the temporary folder, a journal stem of
  // the old drawing, a number and ".bmptmp".
  bool IsWorkingCopy(const std::string& path) const {
    // rfind with start position 0 can match at the beginning only, so this asks whether the name
    // starts with the stem.
    const std::string name = PathFileName(path);
    return PathFolder(path) == temp_ && name.rfind("$~old.T", 0) == 0 && HasJournalStem(name, ".bmptmp", 18, 22) &&
           IsTempBitmapPath(path.c_str());
  }

  void OpenJournal() {
    journal_ = std::fopen(folder_.File("journal.tmp").c_str(), "w");
    // A fatal failure returns from this function alone, so the test calls it inside
    // ASSERT_NO_FATAL_FAILURE.
    ASSERT_NE(journal_, nullptr);
    InitDbFileOnStream(&drawing_->File().JournalFile(), journal_);
    drawing_->File().Journaling() = 1;
  }
  std::string JournalText() {
    // The lines may still be in the stream's buffer, and the file is read through its name, not
    // through the stream.
    std::fflush(journal_);
    return ReadWholeFile(folder_.File("journal.tmp"));
  }

  std::string temp_;
  std::string old_;
  FILE* journal_ = nullptr;
};

TEST_F(BitmapWorkingCopyTest, ImagesOnlyUndoCanBringBackGetAWorkingCopy) {
  struct Case {
    const char* name;
    bool undone;  // true: the image's entity is undone (redo tail), else deleted
  };
  const Case cases[] = {{"deleted entity", false}, {"undone entity in front of the head", true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    drawing_->FreeEntities();
    // FreeEntities emptied the store, so the system entity from SetUp has to be stored again in
    // each round.
    ASSERT_NO_FATAL_FAILURE(documenttest::StoreSystemEntity());
    // Working copies of the previous round would show up in the exact file list compared below.
    for (const std::string& f : TempFiles(".bmptmp")) RemoveFile(f.c_str());
    const std::string kept = OldImage("000", "BM kept");
    const std::string gone = OldImage("001", "BM gone");
    Index* live = CommitBitmap(kept);
    Index* hidden = CommitBitmap(gone);
    if (c.undone)
      drawing_->Undo(1);
    else
      DeleteInCommand(hidden);
    // Undoing the addition and deleting the entity both leave it in the chain with the delete bit,
    // so the save has to find the image in either case.
    ASSERT_TRUE(hidden->flags & kFlagsDelBit);

    // Saving in place: the number the image had may now hold another.
    ASSERT_EQ(WriteDrawingFile(*drawing_, old_.c_str(), false), 1);
    EXPECT_EQ(FileNameOf(live), kept);
    const std::string copy = FileNameOf(hidden);
    EXPECT_TRUE(IsWorkingCopy(copy)) << copy;
    EXPECT_EQ(ReadWholeFile(copy), "BM gone");
    EXPECT_EQ(TempFiles(".bmptmp"), std::vector<std::string>{copy});
    EXPECT_EQ(TempFiles(".bmp"), std::vector<std::string>{});  // the staged copies went
    EXPECT_EQ(ReadWholeFile(folder_.File("old000.bmp")), "BM kept");
    // The working copy is known to the running program alone; its name must not get into the saved
    // drawing.
    EXPECT_EQ(ReadWholeFile(old_).find(".bmptmp"), std::string::npos);

    // Brought back and saved again: the image goes beside the drawing and
    // the working copy, which no entity names any more, goes.
    if (c.undone)
      drawing_->Redo(1);
    else
      drawing_->Undo(1);
    // Redo for the undone entity and Undo for the deleted one both make the same entity live
    // again, now naming the working copy.
    ASSERT_FALSE(hidden->flags & kFlagsDelBit);
    const std::string path = folder_.File("back.db");
    ASSERT_EQ(WriteDrawingFile(*drawing_, path.c_str(), false), 1);
    EXPECT_EQ(ReadWholeFile(FileNameOf(hidden)), "BM gone");
    EXPECT_EQ(PathFolder(FileNameOf(hidden)), PathFolder(path));
    EXPECT_EQ(ReadWholeFile(FileNameOf(live)), "BM kept");
    EXPECT_FALSE(FileExists(copy.c_str()));
  }
}

TEST_F(BitmapWorkingCopyTest, SavingInPlaceCopiesEveryImageBeforeItWritesOne) {
  // Numbered newest first, b's image becomes 000 and a's 001: 000 must not
  // be written over before a's image was read.
  Index* a = CommitBitmap(OldImage("000", "BM a"));
  Index* b = CommitBitmap(OldImage("001", "BM b"));
  // The newest entity of all, but deleted: it takes no number, so b still gets 000.
  Index* gone = CommitBitmap(OldImage("002", "BM gone"));
  DeleteInCommand(gone);
  RecordingMessages messages;
  ASSERT_EQ(WriteDrawingFile(*drawing_, old_.c_str(), false), 1);
  EXPECT_EQ(FileNameOf(b), folder_.File("old000.bmp"));
  EXPECT_EQ(FileNameOf(a), folder_.File("old001.bmp"));
  EXPECT_EQ(ReadWholeFile(FileNameOf(b)), "BM b");
  EXPECT_EQ(ReadWholeFile(FileNameOf(a)), "BM a");
  EXPECT_TRUE(IsWorkingCopy(FileNameOf(gone)));
  EXPECT_EQ(ReadWholeFile(FileNameOf(gone)), "BM gone");
  EXPECT_TRUE(messages.FailTextsUtf8().empty());
}

TEST_F(BitmapWorkingCopyTest, OneImageGetsOneCopy) {
  struct Case {
    const char* name;
    bool firstLive;  // the first of the two entities stays live
  };
  const Case cases[] = {{"both deleted", false}, {"one live, one deleted", true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each round needs its own system entity and a temporary folder without working copies, since
    // they are counted below.
    drawing_->FreeEntities();
    ASSERT_NO_FATAL_FAILURE(documenttest::StoreSystemEntity());
    for (const std::string& f : TempFiles(".bmptmp")) RemoveFile(f.c_str());
    const std::string image = OldImage("000", "BM shared");
    Index* first = CommitBitmap(image);
    Index* second = CommitBitmap(image);
    // With both deleted the two entities share one working copy. With the first one live, the
    // deleted one simply follows it to the image placed beside the new drawing.
    if (!c.firstLive) DeleteInCommand(first);
    DeleteInCommand(second);
    const std::string path = folder_.File("shared.db");
    ASSERT_EQ(WriteDrawingFile(*drawing_, path.c_str(), false), 1);
    EXPECT_EQ(FileNameOf(first), FileNameOf(second));
    if (c.firstLive) {
      // The image is placed beside the drawing anyway: no working copy.
      EXPECT_EQ(FileNameOf(second), folder_.File("shared000.bmp"));
      EXPECT_TRUE(TempFiles(".bmptmp").empty());
    } else {
      EXPECT_TRUE(IsWorkingCopy(FileNameOf(second)));
      EXPECT_EQ(TempFiles(".bmptmp").size(), 1u);
      EXPECT_FALSE(FileExists(folder_.File("shared000.bmp").c_str()));
    }
  }
}

TEST_F(BitmapWorkingCopyTest, TwoSavesWithinOneMillisecondKeepEachOthersCopies) {
  // The clock stands still, so the time in the names of both saves is the same and the number
  // behind it has to tell the copies apart.
  ManualClock clock({2026, 12, 17, 6, 30, 15, 0, 4});
  SetClock(&clock);
  struct ClockBack {
    ~ClockBack() { SetClock(nullptr); }
  } clockBack;
  Index* x = CommitBitmap(OldImage("000", "BM x"));
  Index* y = CommitBitmap(OldImage("001", "BM y"));
  DeleteInCommand(x);
  ASSERT_EQ(WriteDrawingFile(*drawing_, old_.c_str(), false), 1);
  const std::string copyOfX = FileNameOf(x);
  // y's image was placed beside the drawing by the first save and needs a working copy only now.
  // Its name must not be the one x's copy already has.
  DeleteInCommand(y);
  ASSERT_EQ(WriteDrawingFile(*drawing_, old_.c_str(), false), 1);
  EXPECT_EQ(FileNameOf(x), copyOfX);  // a working copy stays where it is
  EXPECT_NE(FileNameOf(y), copyOfX);
  EXPECT_TRUE(IsWorkingCopy(FileNameOf(y)));
  EXPECT_EQ(ReadWholeFile(copyOfX), "BM x");
  EXPECT_EQ(ReadWholeFile(FileNameOf(y)), "BM y");
}

TEST_F(BitmapWorkingCopyTest, AWorkingCopyGoesOnlyOnceItsImageIsPlaced) {
  // A live entity names a working copy (its deletion was undone after a
  // save); the save fails, or the image cannot be written beside the file.
  struct Case {
    const char* name;
    std::string path;
    bool blockTarget;  // a folder where the image should go
    int result;
  };
  const Case cases[] = {
      {"the drawing is not written", folder_.File("no-such-folder/x.db"), false, 0},
      {"the image is not written", folder_.File("blocked.db"), true, 1},
  };
  // Built like a real working copy name of old.db, so that the save recognises it as one and may
  // delete it.
  const std::string copy = temp_ + "$~old.T1261217063015000000.bmptmp";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    drawing_->FreeEntities();
    ASSERT_NO_FATAL_FAILURE(documenttest::StoreSystemEntity());
    WriteWholeFile(copy, "BM back");
    const std::string kept = OldImage("000", "BM kept");
    const std::string gone = OldImage("001", "BM gone");
    // Numbers go to the live entities, newest first: `live` becomes 000 and `back`, the oldest,
    // 001. `hidden` takes none. That is why the folder blocking the target is blocked001.bmp.
    Index* back = CommitBitmap(copy);
    Index* live = CommitBitmap(kept);
    Index* hidden = CommitBitmap(gone);
    DeleteInCommand(hidden);
    if (c.blockTarget) {
      ASSERT_TRUE(MakeDirectories(folder_.File("blocked001.bmp").c_str()));
    }
    RecordingMessages messages;
    EXPECT_EQ(WriteDrawingFile(*drawing_, c.path.c_str()), c.result);
    // In both cases this copy is the last place that holds the image, so it has to survive.
    EXPECT_EQ(ReadWholeFile(copy), "BM back");
    if (c.result == 0) {
      // Everything as it was, and no copy of the attempt left.
      EXPECT_EQ(FileNameOf(back), copy);
      EXPECT_EQ(FileNameOf(live), kept);
      EXPECT_EQ(FileNameOf(hidden), gone);
      EXPECT_TRUE(TempFiles(".bmp").empty());
      EXPECT_EQ(TempFiles(".bmptmp"), std::vector<std::string>{copy});
      EXPECT_TRUE(messages.FailTextsUtf8().empty());
    } else {
      EXPECT_EQ(FileNameOf(live), folder_.File("blocked000.bmp"));
      // The entity gets its new name although the image could not be written there; the failure is
      // reported once.
      EXPECT_EQ(FileNameOf(back), folder_.File("blocked001.bmp"));
      EXPECT_EQ(messages.FailTextsUtf8().size(), 1u);
      EXPECT_TRUE(TempFiles(".bmp").empty());
    }
  }
}

TEST_F(BitmapWorkingCopyTest, EachPlacedEntityGetsItsJournalLine) {
  const std::string shared = OldImage("000", "BM shared");
  Index* a = CommitBitmap(shared);
  Index* b = CommitBitmap(shared);
  Index* c = CommitBitmap(OldImage("001", "BM c"));
  Index* gone = CommitBitmap(OldImage("002", "BM gone"));
  DeleteInCommand(gone);
  // Opened after the commands above, so the journal holds what the save writes and nothing else.
  ASSERT_NO_FATAL_FAILURE(OpenJournal());
  const std::string path = folder_.File("journal.db");
  ASSERT_EQ(WriteDrawingFile(*drawing_, path.c_str(), false), 1);
  // Newest first: c's image is 000, the shared one 001.
  std::string expected;
  // Two lines for each placed entity: "BITMAP" with its short number in hexadecimal, then the new
  // name. The two entities sharing an image get their own lines, the deleted one gets none.
  for (Index* e : {c, b, a})
    expected +=
        FormatString("BITMAP %x\n", static_cast<unsigned>(ShortEntityId(EntityIdOf(*e)))) + FileNameOf(e) + "\n";
  EXPECT_EQ(JournalText(), expected);
  EXPECT_EQ(FileNameOf(c), folder_.File("journal000.bmp"));
  EXPECT_EQ(FileNameOf(a), folder_.File("journal001.bmp"));
}

TEST_F(BitmapWorkingCopyTest, ClearingANewDrawingDeletesOnlyItsWorkingCopies) {
  const std::string elsewhere = folder_.File("elsewhere/");
  ASSERT_TRUE(MakeDirectories(elsewhere.c_str()));
  const std::string stem = "$~old.T1261217063015000";
  // Last part of the temporary folder's path, without the slash, needed to spell the same folder
  // as "../" plus its name.
  const std::string tempName = PathFileName(temp_.substr(0, temp_.size() - 1));
  // A file may go when the entity names it directly in the temporary folder under a working copy
  // name and it is no link. An empty `file` stands for the link, which is made separately.
  struct Name {
    const char* what;
    std::string named;  // what the entity names
    std::string file;   // the file made for it
    bool deleted;       // when the drawing is new and unmodified
  };
  const Name names[] = {
      {"working copy", temp_ + stem + "000.bmptmp", temp_ + stem + "000.bmptmp", true},
      {"working copy of a hidden version", temp_ + stem + "001.bmptmp", temp_ + stem + "001.bmptmp", true},
      {"working copy of an undone version", temp_ + stem + "002.bmptmp", temp_ + stem + "002.bmptmp", true},
      {"working copy name elsewhere", elsewhere + stem + "003.bmptmp", elsewhere + stem + "003.bmptmp", false},
      {"a name this program never writes", temp_ + "picture.bmptmp", temp_ + "picture.bmptmp", false},
      {"an image, no working copy", temp_ + stem + "004.bmp", temp_ + stem + "004.bmp", false},
      {"spelt with ..", temp_ + "../" + tempName + "/" + stem + "005.bmptmp", temp_ + stem + "005.bmptmp", false},
      {"a link to a file elsewhere", temp_ + stem + "006.bmptmp", "", false},
  };
  // Origin 0 is a drawing that came from a file, 1 a new one.
  struct Case {
    const char* name;
    int32_t origin;
    bool modified;
    bool deletes;
  };
  const Case cases[] = {
      {"drawing file", 0, false, false},
      {"new, modified", 1, true, false},
      {"new, unmodified", 1, false, true},
  };
  WriteWholeFile(elsewhere + "target.bmp", "outside");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    drawing_->FreeEntities();
    ASSERT_NO_FATAL_FAILURE(documenttest::StoreSystemEntity());
    for (const Name& n : names) {
      if (!n.file.empty()) {
        WriteWholeFile(n.file, "BM");
      } else if (!FileExists(n.named.c_str())) {
        ASSERT_EQ(symlink((elsewhere + "target.bmp").c_str(), n.named.c_str()), 0);
      }
    }
    // Entries 1 and 2 are left out here because they get their entities through commands below, so
    // that one ends up deleted and the other undone.
    for (const Name& n : names)
      if (n.named != names[1].named && n.named != names[2].named) AddEntity(kBitmapClass, n.named.c_str());
    DeleteInCommand(CommitBitmap(names[1].named));
    CommitBitmap(names[2].named);
    // Takes back the last command, the adding of names[2], whose entity then stays in the chain as
    // an undone version.
    drawing_->Undo(1);
    drawing_->File().Origin() = c.origin;
    // The drawing counts as unmodified while its saved head is the store's present head, so this
    // has to follow the commands above. A null head makes it modified.
    drawing_->File().SavedHead() = c.modified ? nullptr : CurrentStore().StoreHead;
    drawing_->File().DeleteBitmapTemps();
    for (const Name& n : names) {
      SCOPED_TRACE(n.what);
      // The link is checked under its own name and the others under the file made for them, which
      // differs from the given name in the ".." case.
      EXPECT_EQ(FileExists(n.file.empty() ? n.named.c_str() : n.file.c_str()), !(c.deletes && n.deleted));
    }
    EXPECT_EQ(ReadWholeFile(elsewhere + "target.bmp"), "outside");
  }
  // The drawing no longer counts as new when TearDown clears it.
  drawing_->File().Origin() = 0;
}

TEST_F(BitmapWorkingCopyTest, AReadDrawingLooksForWorkingCopiesInTheTemporaryFolderAlone) {
  const std::string stem = "$~old.T1261217063015000";
  // A name with the form of a working copy loses its folder and is looked for in the temporary
  // folder. A number such as "000.bmp" is joined to the drawing's name, giving text000.bmp. Any
  // other name stays as stored.
  struct Case {
    const char* name;
    std::string stored;
    std::string resolved;
  };
  const Case cases[] = {
      {"working copy in the temporary folder", temp_ + stem + "000.bmptmp", temp_ + stem + "000.bmptmp"},
      {"working copy named elsewhere", folder_.File("elsewhere/") + stem + "001.bmptmp", temp_ + stem + "001.bmptmp"},
      {"bare working copy", stem + "002.bmptmp", temp_ + stem + "002.bmptmp"},
      {"other name", "../x.bmptmp", "../x.bmptmp"},
      {"stored image", "000.bmp", folder_.File("text000.bmp")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The bare store text names the file as given: no save renames it.
    drawing_->FreeEntities();
    AddEntity(kBitmapClass, c.stored.c_str());
    const std::string path = folder_.File("text.db");
    // The path is the same in each round, and the file is to be created new.
    RemoveFile(path.c_str());
    // Writes the store section alone, with no trailer; the reader then takes the whole file as
    // store text.
    DbFile* file = OpenNewDbFile(path.c_str(), 'W');
    ASSERT_NE(file, nullptr);
    ASSERT_EQ(WriteDbSection(file), 0);
    ASSERT_EQ(CloseDbFile(file), 0);
    auto back = Read(path);
    ASSERT_EQ(back->result, 1);
    back->db->PushCurrent(nullptr);
    std::string name;
    for (Index* e = CurrentStore().StoreHead; e; e = e->next)
      if (e->classNo == kBitmapClass) name = FileNameOf(e);
    back->db->PopCurrent();
    EXPECT_EQ(name, c.resolved);
  }
}

// ---- A save killed at any point leaves a drawing that opens whole.

TEST_F(DrawingFileTest, KilledSaveLeavesTheOldOrTheNewDrawing) {
  for (int i = 0; i < 2000; ++i) AddEntity(kClassLine, nullptr, i);
  drawing_->Tables().Comment() = "old";
  const std::string path = folder_.File("crash.db");
  ASSERT_EQ(WriteDrawingFile(*drawing_, path.c_str()), 1);
  // The child changes nothing but the comment and the packing, so each complete version of the
  // file has this number of live entities.
  const int entities = CountLive();

  std::mt19937 random(26);  // seeded: the same kill points every run
  for (int round = 0; round < 12; ++round) {
    SCOPED_TRACE(round);
    // Up to 150 ms, so the kill can come before the first save of a round, during one or between
    // two.
    const unsigned delayMicros = std::uniform_int_distribution<unsigned>(0, 150000)(random);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      // Saves over the file again and again until it is killed.
      for (int n = 0;; ++n) {
        drawing_->Tables().Comment() = n % 2 ? "odd" : "even";
        WriteDrawingFile(*drawing_, path.c_str(), n % 3 != 0);
      }
    }
    usleep(delayMicros);
    ASSERT_EQ(kill(child, SIGKILL), 0);
    int status = 0;
    // Waits until the child is really gone, so nothing writes to the file while it is read.
    ASSERT_EQ(waitpid(child, &status, 0), child);
    auto back = Read(path);
    ASSERT_EQ(back->result, 1);
    EXPECT_EQ(back->live, entities);
    const std::string& comment = back->db->Tables().Comment();
    // "old" is possible as long as no child has completed a save. Afterwards the comment is that
    // of the last completed one, perhaps from an earlier round.
    EXPECT_TRUE(comment == "old" || comment == "odd" || comment == "even") << comment;
  }
}

}  // namespace
