// Value, mask and attribute subrecords: layouts, handlers and their store
// file form.
#include "store/value_records.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "store/db_file.h"
#include "store/dictionary.h"
#include "store/index_map.h"
#include "store/layer_reset.h"
#include "store/status.h"
#include "store/store.h"
#include "store/value_lines.h"
#include "store_test_support.h"

namespace {

// Sends subrecords through a real file in a temporary folder. RoundTrip uses the general block
// writer and reader, while ReadLines and WrittenLines call one kind's handler directly, so that a
// test can fix the exact lines. All of them write to the same path, so a call replaces the file of
// the one before.
class ValueRecordsTest : public ::testing::Test {
 protected:
  // Reset on both sides, so a test neither starts from the layer state of another nor leaves its
  // own behind.
  void SetUp() override { ResetStoreLayer(); }
  void TearDown() override { ResetStoreLayer(); }

  // The text of the file after its header line.
  std::string Body() const { return StoreFileBody(path_); }

  // Writes one subrecord block of the node's kind, then reads the block
  // back into `target`.
  DbStatus RoundTrip(const SubrecordNode* node, Index* target, char mode = 'W') {
    DbFile* out = OpenDbFile(path_.c_str(), mode);
    if (!out) return -1;
    const DbStatus written = WriteDbSubrecord(out, node);
    // The same end line that closes the entities of a whole store file further below.
    WriteDbLine("NE\n", out);
    // The close comes first in the condition, so the file is closed even when writing failed. A
    // write error is returned in preference to a failed close, which gives -1.
    if (CloseDbFile(out) != 0 || written != 0) return written != 0 ? written : -1;
    DbFile* in = OpenDbFile(path_.c_str(), 'r');
    if (!in) return -1;
    char line[kDbLineSize];
    // The SS line that opens a block is consumed here, because ReadDbSubrecord starts with the
    // line after it.
    DbStatus status = ReadDbLine(line, sizeof line, in) == 0 && std::strcmp(line, "SS") == 0 ? 0 : -1;
    if (status == 0) status = ReadDbSubrecord(in, target);
    CloseDbFile(in);
    return status;
  }

  // Writes the lines (without line feeds) after a header line, then calls
  // the kind's handler to read them into `target`.
  DbStatus ReadLines(int32_t kind, const std::vector<const char*>& lines, Index* target) {
    DbFile* out = OpenDbFile(path_.c_str(), 'W');
    if (!out) return -1;
    // Callers pass the closing SE line themselves; none is added here.
    for (const char* l : lines) {
      WriteDbLine(l, out);
      WriteDbLine("\n", out);
    }
    CloseDbFile(out);
    DbFile* in = OpenDbFile(path_.c_str(), 'r');
    if (!in) return -1;
    const SubrecordHandler handler = LookupSubrecordHandler(kind);
    // When reading, the handler's last argument is the entity that receives the subrecord. A kind
    // without a handler gives -1.
    const DbStatus status = handler ? handler(kind, kSubrecordRead, in, target) : -1;
    CloseDbFile(in);
    return status;
  }

  // Writes the block with the kind's handler alone and answers the lines.
  std::string WrittenLines(int32_t kind, const void* block) {
    DbFile* out = OpenDbFile(path_.c_str(), 'W');
    if (!out) return "(open failed)";
    const SubrecordHandler handler = LookupSubrecordHandler(kind);
    // When writing, the last argument is the block itself instead of an entity. One signature
    // serves both directions, hence the cast that drops const.
    if (handler) handler(kind, kSubrecordWrite, out, const_cast<void*>(block));
    CloseDbFile(out);
    return Body();
  }

  // Has to be declared before path_: members are initialised in the order of declaration, and
  // path_ asks folder_ for its name.
  TempFolder folder_;
  std::string path_ = folder_.File("values.db");
};

// ---------------------------------------------------------------------------
// Layouts.

struct LayoutCase {
  int32_t kind;
  size_t size;
};

// The tests below allocate blocks by the dictionary's size and fill them through these structs. If
// the two disagreed, a write could run past the block or fields could be lost. Several kinds share
// a struct, such as the four that use Vec3Record.
TEST(ValueRecordLayoutTest, BlocksMatchTheDictionary) {
  const LayoutCase cases[] = {
      {kKindFilepointer, sizeof(FilePointerRecord)},
      {kKindStyle, sizeof(StyleRecord)},
      {kKindPartno, sizeof(PartNoRecord)},
      {kKindGroup, sizeof(GroupLinks)},
      {kKindMat3, sizeof(Mat3Record)},
      {kKindGrid, sizeof(Mat3Record)},
      {kKindMat4, sizeof(Mat4Record)},
      {kKindLoc, sizeof(Vec3Record)},
      {kKindVec, sizeof(Vec3Record)},
      {kKindDeptharea, sizeof(Vec3Record)},
      {kKindHagoita, sizeof(Vec3Record)},
      {kKindDloc, sizeof(Vec2Record)},
      {kKindDvec, sizeof(Vec2Record)},
      {kKindLoc2, sizeof(Loc2Record)},
      {kKindDloc2, sizeof(DLoc2Record)},
      {kKindPloc, sizeof(IntPairRecord)},
      {kKindPvec, sizeof(IntPairRecord)},
      {kKindTempcolor, sizeof(TempColorRecord)},
      {kKindTempstyle, sizeof(TempStyleRecord)},
      {kKindNumbername, sizeof(NumberName)},
      {kKindT2dgroupno, sizeof(T2dGroupNoRecord)},
      {kKindEntitymask, sizeof(EntityMaskRecord)},
      {kKindLayermask, sizeof(LayerMaskRecord)},
      {kKindModelmask, sizeof(ModelMaskRecord)},
      {kKindDrawmask, sizeof(DrawMaskRecord)},
      {kKindLayeratr, sizeof(LayerAttrRecord)},
      {kKindMeasuresize, sizeof(MeasureSizeRecord)},
      {kKindMeasurepnt, sizeof(MeasurePntRecord)},
      {kKindMeasurelink, sizeof(MeasureLinkRecord)},
      {kKindMeasureap, sizeof(MeasureApRecord)},
      {kKindGfirst, sizeof(EntityId)},
  };
  for (const LayoutCase& c : cases)
    EXPECT_EQ(static_cast<size_t>(GetSubrecordKindSize(c.kind)), c.size) << GetSubrecordKindName(c.kind);

  // A group of kinds whose blocks are one plain value of the same size.
  struct Family {
    const int32_t* kinds;
    size_t count;
    int32_t size;
  };
  // A text kind has size 1, the size of a character; how long a given text is stands in its node's
  // length.
  const Family families[] = {
      {kIntegerValueKinds, std::size(kIntegerValueKinds), 4}, {kRealValueKinds, std::size(kRealValueKinds), 8},
      {kHexValueKinds, std::size(kHexValueKinds), 4},         {kUnsignedValueKinds, std::size(kUnsignedValueKinds), 4},
      {kEntityRefKinds, std::size(kEntityRefKinds), 8},       {kEntityRef32Kinds, std::size(kEntityRef32Kinds), 4},
      {kTextValueKinds, std::size(kTextValueKinds), 1},
  };
  for (const Family& f : families)
    for (size_t i = 0; i < f.count; ++i)
      EXPECT_EQ(GetSubrecordKindSize(f.kinds[i]), f.size) << GetSubrecordKindName(f.kinds[i]);
}

// ---------------------------------------------------------------------------
// Round trips: every kind, distinct values in every field.

double Distinct(int i) { return (i % 2 ? -10.5 : 10.5) * (i + 1); }  // exact in the file's decimal form

// The fill function receives a zeroed block of the kind's size and may leave fields alone. Lambdas
// without captures convert to this plain function pointer.
struct ValueRecordsRoundTripCase {
  int32_t kind;
  void (*fill)(void* block);
};

// The values reach the limits of their types, such as the largest and smallest int, and both sides
// of 0x7fffff, where the N line changes its length. The smallest int is written as -2147483647 - 1
// because 2147483648 alone does not fit an int.
const ValueRecordsRoundTripCase kRoundTripCases[] = {
    {kKindPage, [](void* b) { *static_cast<int32_t*>(b) = 7; }},
    {kKindAtflg, [](void* b) { *static_cast<int32_t*>(b) = -15; }},
    {kKindAcflg2, [](void* b) { *static_cast<int32_t*>(b) = 2147483647; }},
    {kKindFl, [](void* b) { *static_cast<int32_t*>(b) = -2147483647 - 1; }},
    {kKindKai, [](void* b) { *static_cast<int32_t*>(b) = 83; }},
    {kKindColor, [](void* b) { *static_cast<int32_t*>(b) = 255; }},
    {kKindIndexcount, [](void* b) { *static_cast<int32_t*>(b) = 107; }},
    {kKindModecount, [](void* b) { *static_cast<int32_t*>(b) = 110; }},
    {kKindEntitycount, [](void* b) { *static_cast<int32_t*>(b) = 1000000; }},
    {kKindMode, [](void* b) { *static_cast<int32_t*>(b) = 3; }},
    {kKindModeno, [](void* b) { *static_cast<int32_t*>(b) = 63; }},
    {kKindRaster, [](void* b) { *static_cast<int32_t*>(b) = -1; }},
    {kKindVersion, [](void* b) { *static_cast<int32_t*>(b) = 20240101; }},
    {kKindInt, [](void* b) { *static_cast<int32_t*>(b) = -166; }},
    {kKindNumber, [](void* b) { *static_cast<int32_t*>(b) = 168; }},
    {kKindInt186, [](void* b) { *static_cast<int32_t*>(b) = -186; }},
    {kKindSize, [](void* b) { *static_cast<double*>(b) = 2.5; }},
    {kKindRadius, [](void* b) { *static_cast<double*>(b) = 1e20; }},
    {kKindAngle, [](void* b) { *static_cast<double*>(b) = -90; }},
    {kKindStartangle, [](void* b) { *static_cast<double*>(b) = 359.5; }},
    {kKindEndangle, [](void* b) { *static_cast<double*>(b) = 0.5; }},
    {kKindReal, [](void* b) { *static_cast<double*>(b) = -123456789012.5; }},
    {kKindHeight, [](void* b) { *static_cast<double*>(b) = 3000; }},
    {kKindWidth, [](void* b) { *static_cast<double*>(b) = 1e-3; }},
    {kKindDepth, [](void* b) { *static_cast<double*>(b) = -0.5; }},
    {kKindLsun, [](void* b) { *static_cast<double*>(b) = 185.5; }},
    {kKindModelno, [](void* b) { *static_cast<uint32_t*>(b) = 0xffffffffu; }},
    {kKindDrawno, [](void* b) { *static_cast<uint32_t*>(b) = 0x103u; }},
    {kKindTime, [](void* b) { *static_cast<uint32_t*>(b) = 0x65a1b2c3u; }},
    {kKindFilepointer, [](void* b) { *static_cast<uint64_t*>(b) = 0x123456789abcdef0ull; }},
    {kKindUint, [](void* b) { *static_cast<uint32_t*>(b) = 0x7fffffu; }},
    {kKindFlag, [](void* b) { *static_cast<uint32_t*>(b) = 0x800000u; }},
    {kKindSwitch, [](void* b) { *static_cast<uint32_t*>(b) = 0xffffffffu; }},
    {kKindFiggroupno, [](void* b) { *static_cast<uint32_t*>(b) = 180u; }},
    {kKindVamoKind, [](void* b) { *static_cast<uint32_t*>(b) = 0x80000001u; }},
    {kKindKanidx, [](void* b) { *static_cast<EntityId*>(b) = MakeEntityId(9, 1, 2); }},
    {kKindEdakanidx, [](void* b) { *static_cast<EntityId*>(b) = MakeEntityId(0x12345678, 1, 3); }},
    {kKindBziidx, [](void* b) { *static_cast<EntityId*>(b) = MakeEntityId(0x800001, 0, 0); }},
    {kKindIndex, [](void* b) { *static_cast<EntityId*>(b) = MakeEntityId(0x7fffff, 3, 63); }},
    {kKindIno, [](void* b) { *static_cast<EntityId*>(b) = MakeEntityId(0x7fffffffffffffull, 2, 5); }},
    {kKindCrosno, [](void* b) { *static_cast<uint32_t*>(b) = 22; }},
    {kKindShinno, [](void* b) { *static_cast<uint32_t*>(b) = 0x7fffff; }},
    {kKindKabeno, [](void* b) { *static_cast<uint32_t*>(b) = 0x800000; }},
    {kKindAcdor, [](void* b) { *static_cast<uint32_t*>(b) = 0xfedcba98; }},
    {kKindHbzino, [](void* b) { *static_cast<uint32_t*>(b) = 49; }},
    {kKindFbzino, [](void* b) { *static_cast<uint32_t*>(b) = 50; }},
    {kKindSbzino, [](void* b) { *static_cast<uint32_t*>(b) = 76; }},
    {kKindPartnew, [](void* b) { *static_cast<uint32_t*>(b) = 0x12345678; }},
    {kKindGfirst, [](void* b) { *static_cast<EntityId*>(b) = MakeEntityId(130, 1, 1); }},
    {kKindStyle, [](void* b) { static_cast<StyleRecord*>(b)->style = 0x0305; }},
    {kKindPartno, [](void* b) { static_cast<PartNoRecord*>(b)->partno = 0x9abcdef0; }},
    {kKindGroup,
     [](void* b) {
       *static_cast<GroupLinks*>(b) = {MakeEntityId(11, 1, 1), MakeEntityId(0x1000000, 1, 1)};
     }},
    {kKindMat3,
     [](void* b) {
       // Distinct gives 10.5, -21, 31.5 and so on, so neighbours differ in sign and size and
       // exchanged elements are noticed.
       for (int i = 0; i < 9; ++i) static_cast<double*>(b)[i] = Distinct(i);
     }},
    {kKindGrid,
     [](void* b) {
       // Positive values, unlike the matrices: the second row of a grid comes back from the file
       // as absolute values, so Distinct(3) = -42 in its first element would return as 42 and fail
       // the comparison.
       for (int i = 0; i < 9; ++i) static_cast<double*>(b)[i] = 1.5 * (i + 1);
     }},
    {kKindMat4,
     [](void* b) {
       for (int i = 0; i < 16; ++i) static_cast<double*>(b)[i] = Distinct(i);
     }},
    {kKindLoc,
     [](void* b) {
       for (int i = 0; i < 3; ++i) static_cast<double*>(b)[i] = Distinct(i);
     }},
    {kKindVec,
     [](void* b) {
       // The shifted index gives the kinds with this layout different numbers: loc starts at 10.5,
       // vec at -42, deptharea at 73.5 and hagoita at -105.
       for (int i = 0; i < 3; ++i) static_cast<double*>(b)[i] = Distinct(i + 3);
     }},
    {kKindDeptharea,
     [](void* b) {
       for (int i = 0; i < 3; ++i) static_cast<double*>(b)[i] = Distinct(i + 6);
     }},
    {kKindHagoita,
     [](void* b) {
       for (int i = 0; i < 3; ++i) static_cast<double*>(b)[i] = Distinct(i + 9);
     }},
    {kKindDloc,
     [](void* b) {
       for (int i = 0; i < 2; ++i) static_cast<double*>(b)[i] = Distinct(i);
     }},
    {kKindDvec,
     [](void* b) {
       for (int i = 0; i < 2; ++i) static_cast<double*>(b)[i] = Distinct(i + 2);
     }},
    {kKindLoc2,
     [](void* b) {
       for (int i = 0; i < 6; ++i) static_cast<double*>(b)[i] = Distinct(i);
     }},
    {kKindDloc2,
     [](void* b) {
       for (int i = 0; i < 4; ++i) static_cast<double*>(b)[i] = Distinct(i);
     }},
    {kKindPloc,
     [](void* b) {
       *static_cast<IntPairRecord*>(b) = {{-90, 93}};
     }},
    {kKindPvec,
     [](void* b) {
       *static_cast<IntPairRecord*>(b) = {{2147483647, -7}};
     }},
    {kKindTempcolor,
     [](void* b) {
       *static_cast<TempColorRecord*>(b) = {3, -176};
     }},
    {kKindTempstyle,
     [](void* b) {
       *static_cast<TempStyleRecord*>(b) = {-4, static_cast<int32_t>(0x80000305u)};
     }},
    {kKindNumbername,
     [](void* b) {
       // The block arrives zeroed, so leaving the last byte of the text alone keeps its
       // terminator.
       auto* r = static_cast<NumberName*>(b);
       r->id = -172;
       std::memset(r->text, 'n', sizeof r->text - 1);  // the longest name
     }},
    {kKindT2dgroupno, [](void* b) { static_cast<T2dGroupNoRecord*>(b)->t2dgroupno = 0xfedcba9876543210ull; }},
    {kKindEntitymask,
     [](void* b) {
       // The cast wraps at 256: the bytes run 1, 8, 15 and so on, and index 37 gives 260, stored
       // as 4. Neighbouring bytes differ, so a shifted mask does not compare equal.
       for (size_t i = 0; i < kEntityMaskSize; ++i) static_cast<uint8_t*>(b)[i] = uint8_t(i * 7 + 1);
     }},
    {kKindLayermask,
     [](void* b) {
       for (size_t i = 0; i < kLayerMaskSize; ++i) static_cast<uint8_t*>(b)[i] = uint8_t(i * 13 + 5);
     }},
    {kKindModelmask,
     [](void* b) {
       for (size_t i = 0; i < kModelMaskSize; ++i) static_cast<uint8_t*>(b)[i] = uint8_t(255 - i);
     }},
    {kKindDrawmask,
     [](void* b) {
       for (size_t i = 0; i < kDrawMaskSize; ++i) static_cast<uint8_t*>(b)[i] = uint8_t(i * 3);
     }},
    {kKindLayeratr,
     [](void* b) {
       auto* r = static_cast<LayerAttrRecord*>(b);
       // The product is cut to 32 bits, which fills high and low bits alike: entry 1 is 0x9e3779b9
       // and entry 2 is 0x3c6ef372.
       for (size_t i = 0; i < kLayerAttrCount; ++i) r->attr[i] = static_cast<uint32_t>(i * 0x9e3779b9u);
     }},
    {kKindMeasuresize,
     [](void* b) {
       auto* r = static_cast<MeasureSizeRecord*>(b);
       // Lists the 18 doubles of the record so that each gets its own value. This is not the order
       // of the lines in the file, which has a test of its own below.
       double* fields[] = {&r->dot,    &r->arrow_w, &r->arrow_h, &r->extra1,   &r->extra2,   &r->extra3,
                           &r->extra4, &r->extra5,  &r->extra6,  &r->offset_u, &r->offset_d, &r->round,
                           &r->text_w, &r->text_h,  &r->text_ow, &r->text_oh,  &r->text_lr,  &r->extra7};
       for (size_t i = 0; i < std::size(fields); ++i) *fields[i] = Distinct(static_cast<int>(i));
       r->extra_no = -129;
       std::memset(r->extra_name, 'm', sizeof r->extra_name - 1);
     }},
    {kKindMeasurepnt,
     [](void* b) {
       *static_cast<MeasurePntRecord*>(b) = {MakeEntityId(0x900000, 1, 4), {1.5, -2.5, 3.5}};
     }},
    {kKindMeasurelink,
     [](void* b) {
       *static_cast<MeasureLinkRecord*>(b) = {MakeEntityId(17, 1, 4), -174, 0};
     }},
    {kKindMeasureap,
     [](void* b) {
       auto* r = static_cast<MeasureApRecord*>(b);
       double* fields[] = {&r->p[0],         &r->p[1],          &r->p[2],          &r->fsize,
                           &r->offset,       &r->vect[0],       &r->vect[1],       &r->vect[2],
                           &r->offsethaba,   &r->vecthaba[0],   &r->vecthaba[1],   &r->vecthaba[2],
                           &r->offsetathumi, &r->vectathumi[0], &r->vectathumi[1], &r->vectathumi[2]};
       // Starts at Distinct(20) = 220.5, so none of these values repeats one of measuresize, which
       // ends at index 17.
       for (size_t i = 0; i < std::size(fields); ++i) *fields[i] = Distinct(static_cast<int>(i) + 20);
       r->apflag = -175;
     }},
};

// The slots install the handlers of every group of kinds at first use;
// nobody has to install these by hand.
TEST(ValueRecordHandlersTest, TheSlotsInstallEveryKind) {
  // This test has no fixture to reset the layer. Without the reset, handlers installed by an
  // earlier test could hide that the first lookup fails to install them.
  ResetStoreLayer();
  for (const ValueRecordsRoundTripCase& c : kRoundTripCases)
    EXPECT_NE(LookupSubrecordHandler(c.kind), nullptr) << GetSubrecordKindName(c.kind);
  // The text kinds are not in the table of round trips, so they are looked up separately.
  for (int32_t kind : kTextValueKinds) EXPECT_NE(LookupSubrecordHandler(kind), nullptr) << GetSubrecordKindName(kind);
  ResetStoreLayer();
}

TEST_F(ValueRecordsTest, EveryKindSurvivesAWriteAndARead) {
  for (const ValueRecordsRoundTripCase& c : kRoundTripCases) {
    SCOPED_TRACE(GetSubrecordKindName(c.kind));
    ASSERT_NE(LookupSubrecordHandler(c.kind), nullptr);
    // The vector zeroes the block, so whatever fill leaves unset has a known value when the blocks
    // are compared. The 8 extra bytes are room beyond the dictionary's size.
    std::vector<uint8_t> block(static_cast<size_t>(GetSubrecordKindSize(c.kind)) + 8);
    c.fill(block.data());
    EntityPtr source(AllocEntity());
    // The node in source is the reference for the comparison, not the local block, because it has
    // the length the store gave it.
    ASSERT_EQ(AddSubrecords(source.get(), c.kind, {block.data()}), 0);
    EntityPtr target(AllocEntity());
    ASSERT_EQ(RoundTrip(source->firstSubrecord, target.get()), 0);
    ASSERT_EQ(CountNodes(target.get()), 1);
    const SubrecordNode* node = target->firstSubrecord;
    EXPECT_EQ(node->kind, static_cast<uint32_t>(c.kind));
    ASSERT_EQ(node->length, source->firstSubrecord->length);
    // Compares the whole block and not just the fields that fill has set, so bytes left at zero
    // must come back as zero too.
    EXPECT_EQ(std::memcmp(node->data, source->firstSubrecord->data, static_cast<size_t>(node->length)), 0);
  }
}

TEST_F(ValueRecordsTest, EveryTextKindSurvivesAWriteAndARead) {
  // "漢字" in EUC-JP: texts pass as bytes.
  const char* const texts[] = {"plain text", "\xb4\xc1\xbb\xfa", "", "a b\tc", "x", "vamo-code 183"};
  // The same index picks the kind and its text, so a kind added to kTextValueKinds needs another
  // entry in texts.
  for (size_t i = 0; i < std::size(kTextValueKinds); ++i) {
    const int32_t kind = kTextValueKinds[i];
    SCOPED_TRACE(GetSubrecordKindName(kind));
    EntityPtr source(AllocEntity());
    ASSERT_EQ(AddSubrecords(source.get(), kind, {texts[i]}), 0);
    EntityPtr target(AllocEntity());
    ASSERT_EQ(RoundTrip(source->firstSubrecord, target.get()), 0);
    ASSERT_EQ(CountNodes(target.get()), 1);
    EXPECT_STREQ(static_cast<const char*>(target->firstSubrecord->data), texts[i]);
    // The terminator counts, so the empty text still makes a node of length 1 and is not lost on
    // the way.
    EXPECT_EQ(target->firstSubrecord->length, static_cast<int32_t>(std::strlen(texts[i]) + 1));
  }
}

// ---------------------------------------------------------------------------
// Line forms.

TEST_F(ValueRecordsTest, UnsignedValuesTakeTheShortOrTheLongNumberForm) {
  struct Case {
    uint32_t value;
    const char* lines;
  };
  // Up to 0x7fffff the line is N with 8 hex digits; from 0x800000 on it is N with 16. The cases
  // sit on both sides of that step and at the two ends of the range.
  const Case cases[] = {
      {0x7fffff, "N007fffff\n"},
      {0x800000, "N0000000000800000\n"},
      {0, "N00000000\n"},
      {0xffffffff, "N00000000ffffffff\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.lines);
    EXPECT_EQ(WrittenLines(kKindUint, &c.value), c.lines);
    std::string line(c.lines);
    // ReadLines adds the line feed itself, so the one in the expected text has to go before the
    // same line is read back.
    line.pop_back();
    EntityPtr e(AllocEntity());
    ASSERT_EQ(ReadLines(kKindUint, {line.c_str(), "SE"}, e.get()), 0);
    ASSERT_EQ(CountNodes(e.get()), 1);
    EXPECT_EQ(FirstBlock<uint32_t>(e.get()), c.value);
  }
  // Older files carry the value as an X line.
  EntityPtr e(AllocEntity());
  ASSERT_EQ(ReadLines(kKindFlag, {"X800000", "SE"}, e.get()), 0);
  EXPECT_EQ(FirstBlock<uint32_t>(e.get()), 0x800000u);
}

TEST_F(ValueRecordsTest, FilePointerKeepsAll64Bits) {
  // The low word stays on the first X line, which is all that older
  // programs read; the high word follows only when it is not 0.
  const uint64_t wide = 0x100000010ull;
  // 0x100000010 splits into the low word 0x10 and the high word 1, both written without leading
  // zeros.
  EXPECT_EQ(WrittenLines(kKindFilepointer, &wide), "X10\nX1\n");
  const uint64_t narrow = 0xfffffff0ull;
  // The largest digits still fit the low word, so the high word is 0 and no second line appears.
  EXPECT_EQ(WrittenLines(kKindFilepointer, &narrow), "Xfffffff0\n");

  struct Case {
    std::vector<const char*> lines;
    uint64_t value;
  };
  // The second X line is optional: when SE comes in its place, the high word is 0 and X10 alone
  // reads as 0x10. In the last case both words have their top bit set, so joining them with sign
  // extension would spoil the result.
  const Case cases[] = {
      {{"X10", "X1", "SE"}, 0x100000010ull},
      {{"X10", "SE"}, 0x10},  // a file of an older program
      {{"Xdeadbeef", "Xffffffff", "SE"}, 0xffffffffdeadbeefull},
  };
  for (const Case& c : cases) {
    EntityPtr e(AllocEntity());
    ASSERT_EQ(ReadLines(kKindFilepointer, c.lines, e.get()), 0);
    EXPECT_EQ(FirstBlock<uint64_t>(e.get()), c.value);
  }
}

TEST_F(ValueRecordsTest, StyleReadsItsThreeLineForms) {
  struct Case {
    const char* line;
    int32_t count;  // subrecords appended
    uint32_t style;
  };
  // A style can come as a name, as HEX with a 0x number, or as the bare X line that the writer
  // produces. Other lines leave the entity without a subrecord and still return 0, whereas the
  // kinds in AFailingValueAppendsNothing report a wrong tag.
  const Case cases[] = {
      {"STRING dotted", 1, 5},
      {"STRING solid", 1, 1},
      {"STRING wavy", 1, 0xffffffffu},  // unknown names store -1
      {"HEX 0x102", 1, 0x102},
      {"X1f03", 1, 0x1f03},
      {"I5", 0, 0},  // no style form: nothing, and no error
      {"SE", 0, 0},  // no value line at all
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    EntityPtr e(AllocEntity());
    ASSERT_EQ(ReadLines(kKindStyle, {c.line, "SE"}, e.get()), 0);
    ASSERT_EQ(CountNodes(e.get()), c.count);
    // Without a subrecord there is no block to look at.
    if (c.count) {
      EXPECT_EQ(FirstBlock<uint32_t>(e.get()), c.style);
    }
  }
  const StyleRecord style{0x0a05};
  // The leading zero of 0x0a05 is dropped.
  EXPECT_EQ(WrittenLines(kKindStyle, &style), "Xa05\n");
}

TEST_F(ValueRecordsTest, T2dGroupNoIsOneSixtyFourBitLine) {
  const T2dGroupNoRecord record{0x1234567890ull};
  // The value needs more than 32 bits and still stays on one line, unlike a filepointer, which is
  // split into two words.
  EXPECT_EQ(WrittenLines(kKindT2dgroupno, &record), "X1234567890\n");
  struct Case {
    const char* line;
    int32_t count;
    uint64_t value;
  };
  // X0 stores a zero while X without digits stores nothing, so the count is what tells the two
  // apart. A wrong tag is skipped without an error here too.
  const Case cases[] = {
      {"Xffffffffffffffff", 1, ~0ull}, {"X0", 1, 0}, {"X", 0, 0}, {"N12", 0, 0}, {"SE", 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    EntityPtr e(AllocEntity());
    ASSERT_EQ(ReadLines(kKindT2dgroupno, {c.line, "SE"}, e.get()), 0);
    ASSERT_EQ(CountNodes(e.get()), c.count);
    if (c.count) {
      EXPECT_EQ(FirstBlock<uint64_t>(e.get()), c.value);
    }
  }
}

TEST_F(ValueRecordsTest, MeasureSizeKeepsItsDefaultsWhenItEndsEarly) {
  EntityPtr e(AllocEntity());
  // The first line belongs to arrow_w, not to dot, the value set first in the test below. Ending
  // after one value is not an error.
  ASSERT_EQ(ReadLines(kKindMeasuresize, {"R7.5", "SE"}, e.get()), 0);
  const auto r = FirstBlock<MeasureSizeRecord>(e.get());
  EXPECT_EQ(r.arrow_w, 7.5);
  EXPECT_EQ(r.arrow_h, 0.0);
  EXPECT_EQ(r.dot, 0.0);
  // extra1 to extra6 have defaults other than 0, and they must survive when the file stops before
  // their lines. Zeroing the record before reading would lose them.
  EXPECT_EQ(r.extra1, 3.0);
  EXPECT_EQ(r.extra2, 45.0);
  EXPECT_EQ(r.extra3, 3.0);
  EXPECT_EQ(r.extra4, 0.8);
  EXPECT_EQ(r.extra5, 4.5);
  EXPECT_EQ(r.extra6, 1.2);
  EXPECT_EQ(r.extra7, 0.0);
  EXPECT_EQ(r.extra_name[0], '\0');
}

TEST_F(ValueRecordsTest, MeasureSizeLinesFollowTheirOwnOrder) {
  // The numbers follow the order of the lines except for the first three: arrow_w, arrow_h and
  // then dot come out as 2, 3, 1. Note also that text_oh precedes text_ow and that extra7 comes
  // before extra1. Reader and writer have to agree on this order, since a line does not name its
  // field.
  MeasureSizeRecord r{};
  r.dot = 1;
  r.arrow_w = 2;
  r.arrow_h = 3;
  r.text_w = 4;
  r.text_h = 5;
  r.round = 6;
  r.text_oh = 7;
  r.text_ow = 8;
  r.offset_u = 9;
  r.offset_d = 10;
  r.text_lr = 11;
  // Written as a hex X line, so 12 appears as Xc between the R lines of the doubles.
  r.extra_no = 12;
  std::strcpy(r.extra_name, "nm");
  r.extra7 = 13;
  r.extra1 = 14;
  r.extra2 = 15;
  r.extra3 = 16;
  r.extra4 = 17;
  r.extra5 = 18;
  r.extra6 = 19;
  EXPECT_EQ(WrittenLines(kKindMeasuresize, &r),
            "R2\nR3\nR1\nR4\nR5\nR6\nR7\nR8\nR9\nR10\nR11\nXc\nTnm\nR13\nR14\nR15\nR16\nR17\nR18\nR19\n");
}

TEST_F(ValueRecordsTest, TextsLongerThanTheirFieldAreCut) {
  const std::string longName(100, 'q');
  EntityPtr e(AllocEntity());
  // The joined string is a temporary, but it lives until the whole expression ends, so the pointer
  // is valid during the call.
  ASSERT_EQ(ReadLines(kKindNumbername, {"I4", ("T" + longName).c_str(), "SE"}, e.get()), 0);
  const auto r = FirstBlock<NumberName>(e.get());
  EXPECT_EQ(r.id, 4);
  // 100 characters are cut to 63, which leaves room for the terminator in the field. strnlen
  // limits the search to the field, so a missing terminator would show as a wrong text instead of
  // a read past the end.
  EXPECT_EQ(std::string(r.text, strnlen(r.text, sizeof r.text)), std::string(63, 'q'));
}

TEST_F(ValueRecordsTest, GridTakesTheAbsoluteValuesOfItsSecondRow) {
  const double values[9] = {-1, -2, -3, -4, -2.5, 6, -7, -8, -9};
  // Mat3 has the same layout but keeps its signs, which shows that the change belongs to the grid
  // kind and not to the record.
  for (int32_t kind : {kKindGrid, kKindMat3}) {
    SCOPED_TRACE(GetSubrecordKindName(kind));
    EntityPtr source(AllocEntity());
    ASSERT_EQ(AddSubrecords(source.get(), kind, {values}), 0);
    EntityPtr target(AllocEntity());
    ASSERT_EQ(RoundTrip(source->firstSubrecord, target.get()), 0);
    const auto m = FirstBlock<Mat3Record>(target.get());
    // Turns the expected second row into 4, 2.5, 6 for the grid and -4, -2.5, 6 for the matrix;
    // the 6 is positive in the input and equal in both.
    const double sign = kind == kKindGrid ? 1 : -1;
    const double secondRow[3] = {4 * sign, 2.5 * sign, 6};
    // The first and third rows keep their signs for both kinds.
    EXPECT_EQ(m.m[0][0], -1);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(m.m[1][i], secondRow[i]);
    EXPECT_EQ(m.m[2][2], -9);
  }
}

TEST_F(ValueRecordsTest, MasksStopAtABadLineLayerAttributesReadOn) {
  std::vector<std::string> lines;
  // Ten good lines, X101 to X10a. A mask stores them as 1 to 10, since it keeps 8 bits; a layer
  // attribute keeps the full value.
  for (int i = 1; i <= 10; ++i) {
    char line[16];
    std::snprintf(line, sizeof line, "X%x", 0x100 + i);  // a mask keeps the low 8 bits
    lines.push_back(line);
  }
  // Works like ReadLines, but puts the ten good lines in front, so the tail decides what happens
  // from the eleventh value on.
  auto withTail = [&](const std::vector<const char*>& tail, int32_t kind, Index* e) {
    DbFile* out = OpenDbFile(path_.c_str(), 'W');
    for (const std::string& l : lines) WriteDbLine((l + "\n").c_str(), out);
    for (const char* l : tail) WriteDbLine((std::string(l) + "\n").c_str(), out);
    CloseDbFile(out);
    DbFile* in = OpenDbFile(path_.c_str(), 'r');
    const SubrecordHandler handler = LookupSubrecordHandler(kind);
    const DbStatus s = in && handler ? handler(kind, kSubrecordRead, in, e) : -1;
    CloseDbFile(in);
    return s;
  };

  EntityPtr mask(AllocEntity());
  // The wrong tag fails the whole mask: even the ten good values before it are not stored.
  EXPECT_EQ(withTail({"I5", "SE"}, kKindLayermask, mask.get()), kStReadDbValueWrongTag);
  EXPECT_EQ(CountNodes(mask.get()), 0);

  EntityPtr shortMask(AllocEntity());
  // Ending early is allowed, in contrast to a bad line: the entries without a line stay 0.
  ASSERT_EQ(withTail({"SE"}, kKindModelmask, shortMask.get()), 0);
  const auto m = FirstBlock<ModelMaskRecord>(shortMask.get());
  EXPECT_EQ(m.mask[0], 1);
  EXPECT_EQ(m.mask[9], 10);
  EXPECT_EQ(m.mask[10], 0);

  EntityPtr attr(AllocEntity());
  // For layer attributes a bad line costs just its own entry and reading goes on: I5 uses up entry
  // 10, so X7 lands in entry 11 and does not move up.
  ASSERT_EQ(withTail({"I5", "X7", "SE"}, kKindLayeratr, attr.get()), 0);
  ASSERT_EQ(CountNodes(attr.get()), 1);
  const auto* a = static_cast<const LayerAttrRecord*>(attr->firstSubrecord->data);
  EXPECT_EQ(a->attr[0], 0x101u);
  EXPECT_EQ(a->attr[9], 0x10au);
  EXPECT_EQ(a->attr[10], 0u);  // the bad line
  EXPECT_EQ(a->attr[11], 7u);
  EXPECT_EQ(a->attr[12], 0u);
  EXPECT_EQ(a->attr[kLayerAttrCount - 1], 0u);
}

TEST_F(ValueRecordsTest, AFailingValueAppendsNothing) {
  struct Case {
    int32_t kind;
    std::vector<const char*> lines;
  };
  // The cases fail at different depths, so values read before the bad line must be dropped as
  // well: group fails on its second line, loc on its third. For measureap the early SE is itself
  // the wrong tag, as its values have no defaults to fall back on. A filepointer may lack its
  // second line, but another tag in that place is an error.
  const Case cases[] = {
      {kKindInt, {"R1.5", "SE"}},
      {kKindReal, {"I3", "SE"}},
      {kKindKanidx, {"T12", "SE"}},
      {kKindGroup, {"N5", "I6", "SE"}},
      {kKindLoc, {"R1", "R2", "X3", "SE"}},
      {kKindMeasureap, {"R1", "R2", "R3", "R4", "SE"}},
      {kKindFilepointer, {"X10", "R1", "SE"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(GetSubrecordKindName(c.kind));
    EntityPtr e(AllocEntity());
    EXPECT_EQ(ReadLines(c.kind, c.lines, e.get()), kStReadDbValueWrongTag);
    EXPECT_EQ(CountNodes(e.get()), 0);
  }
}

// ---------------------------------------------------------------------------
// Remapping references when the store is renumbered.

TEST_F(ValueRecordsTest, RemapRewritesOnlyReferences) {
  // The map knows oldId and old32 but not missing, so a reference to missing has nowhere to go.
  const EntityId oldId = MakeEntityId(10, 1, 1);
  const EntityId newId = MakeEntityId(20, 1, 1);
  const EntityId missing = MakeEntityId(11, 1, 1);
  const EntityId old32 = 0x1234;
  const EntityId new32 = MakeEntityId(0x5678, 1, 2);  // its low word is kept
  FUIntMap map;
  map.Add(oldId, newId);
  map.Add(old32, new32);

  // The block before and after as four 64-bit words, whatever the kind's real fields are, with the
  // number of references that found no new id.
  struct Case {
    int32_t kind;
    uint64_t before[4];
    uint64_t after[4];
    int32_t dangling;
  };
  const uint64_t two = 0x4000000000000000ull;  // 2.0
  // A reference found in the map gets the new id; one that is not found becomes 0 and counts as
  // dangling; one that is already 0 stays 0 and is not counted. Plain values and gfirst are left
  // alone even when they hold a mapped id. In a mixed record just the reference changes:
  // measurelink loses the missing id and keeps its 0x33.
  const Case cases[] = {
      {kKindKanidx, {0}, {0}, 0},
      {kKindIno, {oldId}, {newId}, 0},
      {kKindIndex, {missing}, {0}, 1},
      {kKindCrosno, {old32}, {0x5678}, 0},
      {kKindPartnew, {0x9999}, {0}, 1},
      {kKindPartno, {old32}, {0x5678}, 0},
      {kKindGfirst, {oldId}, {oldId}, 0},
      {kKindGroup, {oldId, missing}, {newId, 0}, 1},
      {kKindMeasurepnt, {oldId, two, two, two}, {newId, two, two, two}, 0},
      {kKindMeasurelink, {missing, 0x33}, {0, 0x33}, 1},
      {kKindInt, {oldId}, {oldId}, 0},
      {kKindLayeratr, {oldId}, {oldId}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(GetSubrecordKindName(c.kind));
    // The 4 extra words make room for the copy of four words even for a 4-byte kind, where the
    // division gives 0.
    std::vector<uint64_t> block(static_cast<size_t>(GetSubrecordKindSize(c.kind)) / 8 + 4, 0);
    std::copy(std::begin(c.before), std::end(c.before), block.begin());
    // A new pass for each case, so that dangling counts the references of this case alone.
    RemapPass pass;
    pass.map = &map;
    // For a remap the last argument is neither entity nor bare block but this pair of block and
    // pass; no file takes part, so the handler gets a null one.
    RemapCall call{block.data(), &pass};
    const SubrecordHandler handler = LookupSubrecordHandler(c.kind);
    ASSERT_NE(handler, nullptr);
    EXPECT_EQ(handler(c.kind, kSubrecordRemap, nullptr, &call), 0);
    // All four words are compared, so a write beyond the reference is noticed. For a 32-bit kind
    // the upper half of the first word must stay 0, although new32 has bits set there.
    for (int i = 0; i < 4; ++i) EXPECT_EQ(block[i], c.after[i]) << i;
    EXPECT_EQ(pass.dangling, c.dangling);
  }
}

// ---------------------------------------------------------------------------
// A chain of entities through a whole store file.

class ValueChainTest : public ValueRecordsTest, public ::testing::WithParamInterface<char> {};

// Builds an entity with eight subrecords whose contents largely follow from its number, so
// entities that are mixed up or read in the wrong order do not compare equal. The caller owns the
// result.
Index* MakeValueEntity(uint32_t number, int32_t layer) {
  Index* e = AllocEntity();
  e->no = number;
  e->flags = 0x41000000u;  // mode 1, modeno 1
  e->classNo = 1;
  e->layer = layer;
  const int32_t i = static_cast<int32_t>(number) * 3 - 1;
  const double r = number * 100.5;
  const EntityId ref = MakeEntityId(number + 0x800000, 1, 1);
  // Neighbouring numbers; for entity 1 the second link is made from number 0.
  const GroupLinks links{MakeEntityId(number + 1, 1, 1), MakeEntityId(number - 1, 1, 1)};
  LayerMaskRecord mask{};
  // Shifted by the number and wrapped at 256, so the masks of two entities differ in each byte.
  for (size_t k = 0; k < kLayerMaskSize; ++k) mask.mask[k] = static_cast<uint8_t>(k + number);
  LayerAttrRecord attr{};
  for (size_t k = 0; k < kLayerAttrCount; ++k) attr.attr[k] = static_cast<uint32_t>(k * number);
  MeasureSizeRecord size{};
  size.arrow_w = number;
  // Differs from the default of 45 that the reader starts with, so the value has to come from the
  // file.
  size.extra2 = 30;
  std::strcpy(size.extra_name, "dim");
  const std::string text = "entity " + std::to_string(number);
  // The sources from here on are locals of this function, so the entity can outlive them only
  // because the store keeps its own copies.
  EXPECT_EQ(AddSubrecords(e, kKindString, {text.c_str()}), 0);
  EXPECT_EQ(AddSubrecords(e, kKindInt, {&i}), 0);
  EXPECT_EQ(AddSubrecords(e, kKindReal, {&r}), 0);
  EXPECT_EQ(AddSubrecords(e, kKindKanidx, {&ref}), 0);
  EXPECT_EQ(AddSubrecords(e, kKindGroup, {&links}), 0);
  EXPECT_EQ(AddSubrecords(e, kKindLayermask, {&mask}), 0);
  EXPECT_EQ(AddSubrecords(e, kKindLayeratr, {&attr}), 0);
  EXPECT_EQ(AddSubrecords(e, kKindMeasuresize, {&size}), 0);
  return e;
}

// Compares identity, class and layer, then walks both subrecord lists in step, so their order
// counts as well.
void ExpectSameEntity(const Index* a, const Index* b) {
  EXPECT_EQ(EntityIdOf(*a), EntityIdOf(*b));
  EXPECT_EQ(a->classNo, b->classNo);
  EXPECT_EQ(a->layer, b->layer);
  const SubrecordNode* x = a->firstSubrecord;
  const SubrecordNode* y = b->firstSubrecord;
  for (; x && y; x = x->next, y = y->next) {
    EXPECT_EQ(x->kind, y->kind);
    // Has to hold before memcmp, which would otherwise read past the shorter block. ASSERT in a
    // helper leaves just the helper; the calling test goes on.
    ASSERT_EQ(x->length, y->length) << GetSubrecordKindName(static_cast<int32_t>(x->kind));
    EXPECT_EQ(std::memcmp(x->data, y->data, static_cast<size_t>(x->length)), 0)
        << GetSubrecordKindName(static_cast<int32_t>(x->kind));
  }
  // The loop stops at the end of the shorter list, so both pointers must be null here; one that is
  // not marks a surplus node on its side.
  EXPECT_EQ(x, nullptr);
  EXPECT_EQ(y, nullptr);
}

TEST_P(ValueChainTest, ChainSurvivesAPlainAndAPackedFile) {
  std::vector<EntityPtr> written;
  // The numbers are out of order, so the chain must follow the order of the file and not that of
  // the numbers. The layers become 13, 11 and 12.
  for (uint32_t n : {3u, 1u, 2u}) written.emplace_back(MakeValueEntity(n, static_cast<int32_t>(n + 10)));

  DbFile* out = OpenDbFile(path_.c_str(), GetParam());
  ASSERT_NE(out, nullptr);
  for (const EntityPtr& e : written) ASSERT_EQ(WriteDbEntity(out, e.get()), 0);
  // Ends the entities of the file; WriteDbEntity is called per entity and the end line is written
  // once, after the last.
  WriteDbLine("NE\n", out);
  ASSERT_EQ(CloseDbFile(out), 0);

  DbFile* in = OpenDbFile(path_.c_str(), 'r');
  ASSERT_NE(in, nullptr);
  // Both files are opened with 'r', so opening has to find out from the file itself whether it is
  // packed.
  EXPECT_EQ(in->packed, GetParam() == 'w' ? 1 : 0);
  Index* chain = nullptr;
  EXPECT_EQ(ReadDbEntities(in, &chain), 0);
  CloseDbFile(in);

  // The entity read last is the head: the tail is the first written.
  Index* e = GetChainTail(chain);
  for (const EntityPtr& w : written) {
    ASSERT_NE(e, nullptr);
    ExpectSameEntity(w.get(), e);
    e = e->prev;
  }
  // A node left over here would mean that more entities were read than written.
  EXPECT_EQ(e, nullptr);
  // The chain read from the file belongs to the test and is freed as a whole, while the EntityPtr
  // elements release the written ones.
  FreeEntityChain(chain);
}

INSTANTIATE_TEST_SUITE_P(PlainAndPacked, ValueChainTest, ::testing::Values('W', 'w'),
                         [](const ::testing::TestParamInfo<char>& info) {
                           // Gives the two runs readable names in place of an index; the names
                           // must be unique within the suite.
                           return std::string(info.param == 'W' ? "Plain" : "Packed");
                         });

}  // namespace
