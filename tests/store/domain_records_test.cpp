// Building-services subrecords (kinds 1 to 85 and 171): their store file
// form line by line, round trips, the read-failure rules, older forms and
// the remapping of their references.
#include "store/domain_records.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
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

// Gives each test one store file in a temporary folder and two ways to fill an entity from it.
// RoundTrip goes through the section writer and reader, while ReadLines hands chosen value lines
// straight to a kind's handler, so bad or older forms can be tried.
class DomainRecordsTest : public ::testing::Test {
 protected:
  // The handlers go in after the reset, so that the reset cannot undo their installation.
  // ReadLines and the section functions depend on them being there.
  void SetUp() override {
    ResetStoreLayer();
    InstallDomainRecordHandlers();
  }
  void TearDown() override { ResetStoreLayer(); }

  // The text of the file after its header line.
  std::string Body() const { return StoreFileBody(path_); }

  // Writes the node as a subrecord block (through the section writer and
  // the kind's handler), then reads the block back into `target`.
  DbStatus RoundTrip(const SubrecordNode* node, Index* target) {
    DbFile* out = OpenDbFile(path_.c_str(), 'W');
    if (!out) return -1;
    const DbStatus written = WriteDbSubrecord(out, node);
    // WriteDbSubrecord ends its block with the SE line, so the NE line that follows it in the file
    // has to be written here.
    WriteDbLine("NE\n", out);
    // CloseDbFile stands first in the condition, so the file is closed even after a failed write,
    // and before it is opened again for reading. A write error is returned as it is; -1 stands for
    // a failed close.
    if (CloseDbFile(out) != 0 || written != 0) return written != 0 ? written : -1;
    DbFile* in = OpenDbFile(path_.c_str(), 'r');
    if (!in) return -1;
    char line[kDbLineSize];
    // ReadDbSubrecord starts at the line with the kind's name, so the SS line that opens the block
    // must be taken off here first. Without this the reader would be one line out of step.
    DbStatus status = ReadDbLine(line, sizeof line, in) == 0 && std::strcmp(line, "SS") == 0 ? 0 : -1;
    if (status == 0) status = ReadDbSubrecord(in, target);
    CloseDbFile(in);
    return status;
  }

  // Writes the lines after a header line and lets the kind's handler read
  // them into `target`.
  DbStatus ReadLines(int32_t kind, const std::vector<std::string>& lines, Index* target) {
    DbFile* out = OpenDbFile(path_.c_str(), 'W');
    if (!out) return -1;
    // The lines come without line ends and without the SS and kind name lines, because the handler
    // starts at the first value. Callers put SE last themselves to end the values.
    for (const std::string& l : lines) WriteDbLine((l + "\n").c_str(), out);
    CloseDbFile(out);
    DbFile* in = OpenDbFile(path_.c_str(), 'r');
    if (!in) return -1;
    // A kind with no installed handler gives -1, which a test sees as a failure instead of a call
    // through a null pointer.
    const SubrecordHandler handler = LookupSubrecordHandler(kind);
    const DbStatus status = handler ? handler(kind, kSubrecordRead, in, target) : -1;
    CloseDbFile(in);
    return status;
  }

  // Must stay declared before path_, since members are initialised in order of declaration and
  // path_ is built from the folder.
  TempFolder folder_;
  std::string path_ = folder_.File("domain.db");
};

// Expected value lines, formatted as the store file defines them.
class Lines {
 public:
  // Returns the object, like the other methods here, so that a whole record can be written as one
  // chain in file order.
  Lines& I(int32_t v) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "I%d\n", v);
    return Add(buf);
  }
  // Adds a run of consecutive integers: Is(31, 3) gives I31, I32 and I33.
  Lines& Is(int32_t first, int count) {
    for (int k = 0; k < count; ++k) I(first + k);
    return *this;
  }
  // Fifteen significant digits are enough for the values used here, which are short sums of
  // halves, quarters and eighths, so they read back exactly and memcmp can compare the records.
  Lines& R(double v) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "R%.15g\n", v);
    return Add(buf);
  }
  Lines& Rs(double first, int count) {
    for (int k = 0; k < count; ++k) R(first + k);
    return *this;
  }
  // Appends the text directly instead of formatting it into a fixed buffer, so its length has no
  // limit here and a percent sign would have no effect.
  Lines& T(const char* text) {
    text_ += "T";
    text_ += text;
    text_ += "\n";
    return *this;
  }
  // Lower-case hexadecimal without a prefix: 0xdeadbeef becomes Xdeadbeef.
  Lines& X(uint32_t v) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "X%x\n", v);
    return Add(buf);
  }
  // FormatEntityNumber supplies both the tag and the line end, so unlike the other methods this
  // one adds neither.
  Lines& N(uint64_t id) {
    char buf[kEntityNumberTextSize];
    FormatEntityNumber(id, buf, sizeof buf);
    text_ += buf;
    return *this;
  }
  Lines& Ns(uint64_t first, int count) {
    for (int k = 0; k < count; ++k) N(first + k);
    return *this;
  }
  std::string str() const { return text_; }

 private:
  Lines& Add(const char* line) {
    text_ += line;
    return *this;
  }
  std::string text_;
};

// Fills an array with a rising run, the counterpart of Lines::Is with the same start and count.
// Equal values would hide elements stored in the wrong order.
void Ints(int32_t* a, int count, int32_t first) {
  for (int k = 0; k < count; ++k) a[k] = first + k;
}
void Reals(double* a, int count, double first) {
  for (int k = 0; k < count; ++k) a[k] = first + k;
}
// The counterpart of Lines::Ns for entity numbers.
void Ids(uint64_t* a, int count, uint64_t first) {
  for (int k = 0; k < count; ++k) a[k] = first + k;
}

// Ids of both number forms: a short one (mode 1, modeno 5) and a long one.
constexpr uint64_t kShortId = 0x4500000000000123;
constexpr uint64_t kLongId = 0x4500000000800000;

// EUC-JP "管" and a text that fills a field of `size` bytes to its last
// byte but one.
constexpr char kEucKan[] = "\xb4\xc9";
// For a size of 51 the two bytes of the character are followed by 48 fill characters, 50 bytes in
// all, which leaves one for the NUL. The size must be at least 3, because the count is unsigned
// and would wrap round below that.
std::string FilledText(size_t size, char c) {
  std::string t = kEucKan;
  t.append(size - 1 - t.size(), c);
  return t;
}

// ---------------------------------------------------------------------------
// Every kind: the exact value lines, then a round trip. A distinct value in
// every field makes any exchange of fields show, in the lines or in the
// record read back.

struct KindCase {
  // Kinds listed together share one record layout, one fill and one set of lines. The test runs
  // each of them separately.
  std::vector<int32_t> kinds;
  // Receives a zeroed buffer as large as the record, so whatever it leaves unset, padding
  // included, stays 0.
  void (*fill)(void* record);
  std::string (*lines)();
};

// Views the raw buffer as a record. The buffer must be aligned for doubles and 64-bit numbers,
// which the caller's alignas(8) provides.
template <typename Rec>
Rec& As(void* p) {
  return *static_cast<Rec*>(p);
}

// The table is built once, on the first call, and shared afterwards. Both the line test and its
// closing check on coverage rest on it, so a new domain kind needs an entry here.
const std::vector<KindCase>& KindCases() {
  static const std::vector<KindCase> cases = {
      {{kKindSheetno}, [](void* p) { As<SheetnoRecord>(p).sheetno = -7; }, [] { return Lines().I(-7).str(); }},
      {{kKindKntable},
       [](void* p) {
         auto& r = As<KntableRecord>(p);
         r.no[0] = 3;
         r.no[1] = -4;
         r.size[0] = 1.25;
         r.size[1] = -2.5;
       },
       [] { return Lines().I(3).I(-4).R(1.25).R(-2.5).str(); }},
      {{kKindKanno},
       [](void* p) {
         auto& r = As<KannoRecord>(p);
         r.kno = 11;
         r.tno = 12;
         // The text is sized from the field itself, while the expected line uses the literal 51. A
         // change of the field's size therefore shows up as a difference in the lines.
         std::strcpy(r.name, FilledText(sizeof r.name, 'n').c_str());
         std::strcpy(r.abb, "abb");
         Reals(r.haba, 5, 1.5);
       },
       [] { return Lines().I(11).I(12).T(FilledText(51, 'n').c_str()).T("abb").Rs(1.5, 5).str(); }},
      {{kKindPitch}, [](void* p) { As<PitchRecord>(p).pitch = 0.125; }, [] { return Lines().R(0.125).str(); }},
      {{kKindBuzaiindex},
       [](void* p) {
         auto& r = As<BuzaiindexRecord>(p);
         r.indexno = kLongId;
         r.sheetno = 9;
         std::strcpy(r.name, "buzai");
       },
       [] { return Lines().N(kLongId).I(9).T("buzai").str(); }},
      {{kKindJktable},
       [](void* p) {
         auto& r = As<JktableRecord>(p);
         // A group number is split into two signed 32-bit lines. 0x100000005 gives 5 on the first
         // line and 1 on the eighth, after the seven older lines. The other group, 0xfffffffe, has
         // its low half written as -2 and a high half of 0.
         r.GrpNo_A = 0x100000005;
         r.GrpNo_B = 0xfffffffe;
         r.CtrNo_A1 = 21;
         r.CtrNo_A2 = 22;
         r.CtrNo_B1 = 23;
         r.CtrNo_B2 = 24;
         r.Setuzoku = 25;
       },
       [] { return Lines().I(5).I(21).I(22).I(-2).I(23).I(24).I(25).I(1).I(0).I(0).str(); }},
      {{kKindType, kKindCount, kKindAcflg, kKindGaku},
       [](void* p) { Ints(As<TypeRecord>(p).dat, 3, 31); },
       [] { return Lines().Is(31, 3).str(); }},
      {{kKindCalname},
       [](void* p) {
         auto& r = As<CalnameRecord>(p);
         std::strcpy(r.name, "cal");
         Ints(r.f, 3, 41);
       },
       [] { return Lines().T("cal").Is(41, 3).str(); }},
      {{kKindZflag}, [](void* p) { Ints(As<ZflagRecord>(p).dat, 10, 51); }, [] { return Lines().Is(51, 10).str(); }},
      {{kKindBidx},
       [](void* p) {
         auto& r = As<BidxRecord>(p);
         r.ino[0] = kShortId;
         r.ino[1] = kLongId;
         // A reference of 0 still gets its own line, which keeps the number after it in its place.
         r.ino[2] = 0;
         r.ino[3] = 0x104;
       },
       [] { return Lines().N(kShortId).N(kLongId).N(0).N(0x104).str(); }},
      {{kKindKsizehi},
       [](void* p) {
         auto& r = As<KsizehiRecord>(p);
         Reals(r.ksize, 2, 1.5);
         Reals(r.khi, 3, 3.5);
       },
       [] { return Lines().Rs(1.5, 5).str(); }},
      {{kKindKidx}, [](void* p) { Ids(As<KidxRecord>(p).ino, 9, 0x101); }, [] { return Lines().Ns(0x101, 9).str(); }},
      {{kKindKazu, kKindKsan, kKindKigo},
       [](void* p) { Reals(As<KazuRecord>(p).dat, 10, 0.5); },
       [] { return Lines().Rs(0.5, 10).str(); }},
      {{kKindTalkan},
       [](void* p) {
         auto& r = As<TalkanRecord>(p);
         r.no = 61;
         r.size = 1.75;
         r.ssize = 2.75;
         r.ll = 3.75;
       },
       [] { return Lines().I(61).R(1.75).R(2.75).R(3.75).str(); }},
      {{kKindTalbzi},
       [](void* p) {
         auto& r = As<TalbziRecord>(p);
         r.no = 62;
         std::strcpy(r.name, FilledText(sizeof r.name, 't').c_str());
         r.count = 4.25;
       },
       [] { return Lines().I(62).T(FilledText(52, 't').c_str()).R(4.25).str(); }},
      {{kKindAcbzi},
       [](void* p) {
         auto& r = As<AcbziRecord>(p);
         Ints(r.type, 3, 71);
         Reals(r.size, 4, 1.5);
         r.bzi = 0x201;
       },
       [] { return Lines().Is(71, 3).Rs(1.5, 4).N(0x201).str(); }},
      {{kKindStbzi},
       [](void* p) {
         auto& r = As<StbziRecord>(p);
         r.type = 74;
         Reals(r.size, 10, 10.5);
         r.bzi = 0x202;
       },
       [] { return Lines().I(74).Rs(10.5, 10).N(0x202).str(); }},
      {{kKindJktype}, [](void* p) { Ints(As<JktypeRecord>(p).dat, 6, 81); }, [] { return Lines().Is(81, 6).str(); }},
      {{kKindMkan, kKindEkan},
       [](void* p) {
         auto& r = As<MkanRecord>(p);
         r.kanidx = 0x301;
         // The run goes on from kanidx, so Ns(0x301, 7) covers that number and the six of shinidx.
         Ids(r.shinidx, 6, 0x302);
       },
       [] { return Lines().Ns(0x301, 7).str(); }},
      {{kKindJoint},
       [](void* p) {
         auto& r = As<JointRecord>(p);
         r.type = 91;
         r.sno = 92;
         r.kanidx = 0x401;
         r.bnktype = 93;
         std::strcpy(r.jtype, FilledText(sizeof r.jtype, 'j').c_str());
         std::strcpy(r.name, FilledText(sizeof r.name, 'm').c_str());
         r.r = 6.5;
         r.bziidx = kLongId;
       },
       [] {
         return Lines()
             .I(91)
             .I(92)
             .N(0x401)
             .I(93)
             .T(FilledText(11, 'j').c_str())
             .T(FilledText(57, 'm').c_str())
             .R(6.5)
             .N(kLongId)
             .str();
       }},
      {{kKindDuct},
       [](void* p) {
         auto& r = As<DuctRecord>(p);
         r.type = 94;
         // The file splits this array. The first ten values, 100.5 to 109.5, come before the text
         // and the reference, and the other ten, 110.5 to 119.5, come after them. Writing all
         // twenty in one go would break the order of the lines.
         Reals(r.para, 20, 100.5);
         std::strcpy(r.paraname, "duct");
         r.bziidx = 0x501;
       },
       [] { return Lines().I(94).Rs(100.5, 10).T("duct").N(0x501).Rs(110.5, 10).str(); }},
      {{kKindKtype}, [](void* p) { Ints(As<KtypeRecord>(p).dat, 20, 201); }, [] { return Lines().Is(201, 20).str(); }},
      {{kKindKouji}, [](void* p) { As<KoujiRecord>(p).kouji = -123456; }, [] { return Lines().I(-123456).str(); }},
      {{kKindJsize},
       [](void* p) {
         auto& r = As<JsizeRecord>(p);
         r.size1 = 7.5;
         r.size2 = 8.5;
         r.jlong = 9.5;
         r.nlong = 10.5;
         r.jtype = 221;
       },
       [] { return Lines().Rs(7.5, 4).I(221).str(); }},
      {{kKindBuzai}, [](void* p) { Ints(As<BuzaiRecord>(p).dat, 4, 231); }, [] { return Lines().Is(231, 4).str(); }},
      {{kKindBzi}, [](void* p) { Ids(As<BziRecord>(p).ino, 3, 0x601); }, [] { return Lines().Ns(0x601, 3).str(); }},
      {{kKindKfuka, kKindHtani},
       [](void* p) {
         auto& r = As<KfukaRecord>(p);
         r.no = 241;
         Reals(r.zathu, 2, 1.5);
         Reals(r.osui, 2, 3.5);
       },
       [] { return Lines().I(241).Rs(1.5, 4).str(); }},
      {{kKindKryuuryou},
       [](void* p) {
         auto& r = As<KryuuryouRecord>(p);
         r.no = 242;
         r.ryuuryou = 5.5;
         r.athuson = 6.5;
         r.ryusoku = 7.5;
         r.ondo = 8.5;
       },
       [] { return Lines().I(242).Rs(5.5, 4).str(); }},
      {{kKindDfuuryou},
       [](void* p) {
         auto& r = As<DfuuryouRecord>(p);
         r.no = 243;
         r.fuuryou = 9.5;
         r.seiathu = 10.5;
         r.fuusoku = 11.5;
         r.asupekuto = 12.5;
       },
       [] { return Lines().I(243).Rs(9.5, 4).str(); }},
      {{kKindHryuuryou},
       [](void* p) {
         auto& r = As<HryuuryouRecord>(p);
         r.no = 251;
         r.syori = 252;
         r.koubai = 253;
         // The quarters run on across all the real fields, thirteen values from 0.25 to 12.25, so
         // each line can be traced to one array element.
         r.tei = 0.25;
         Reals(r.dai, 2, 1.25);
         Reals(r.syou, 2, 3.25);
         Reals(r.sen, 2, 5.25);
         Reals(r.yoku, 2, 7.25);
         Reals(r.sya, 2, 9.25);
         Reals(r.sonota, 2, 11.25);
       },
       [] { return Lines().Is(251, 3).R(0.25).Rs(1.25, 12).str(); }},
      {{kKindKsethuzoku},
       [](void* p) {
         auto& r = As<KsethuzokuRecord>(p);
         r.no = 254;
         Reals(r.zathu, 2, 1.5);
         Reals(r.osu, 2, 3.5);
         r.size = 5.5;
       },
       [] { return Lines().I(254).Rs(1.5, 5).str(); }},
      {{kKindSphed},
       [](void* p) {
         auto& r = As<SphedRecord>(p);
         r.no = 255;
         r.kazu = 13.5;
       },
       [] { return Lines().I(255).R(13.5).str(); }},
      {{kKindUpbzino, kKindDnbzino, kKindKbzino},
       [](void* p) {
         auto& r = As<UpbzinoRecord>(p);
         r.type = 256;
         r.ino = kLongId;
       },
       [] { return Lines().I(256).N(kLongId).str(); }},
      {{kKindUpstno, kKindDnstno},
       [](void* p) {
         auto& r = As<UpstnoRecord>(p);
         // The new form puts a zero N line between the type and the number, in the place where
         // older files hold their N line. A reader can thus skip the second line in either form
         // and take the number from the third, if there is one.
         r.type = 257;
         r.ino = 0x702;
       },
       [] { return Lines().I(257).N(0).N(0x702).str(); }},
      {{kKindKaku, kKindMaru, kKindFooting},
       [](void* p) {
         auto& r = As<KakuRecord>(p);
         r.type = 261;
         r.xsize = 262;
         r.ysize = 263;
         r.zsize = 264;
       },
       [] { return Lines().Is(261, 4).str(); }},
      {{kKindKabe, kKindHari, kKindKohari, kKindUphari, kKindDnhari},
       [](void* p) {
         auto& r = As<KabeRecord>(p);
         r.type = 265;
         r.xsize = 266;
         r.zsize = 267;
       },
       [] { return Lines().Is(265, 3).str(); }},
      {{kKindDorno, kKindChgidx},
       [](void* p) {
         auto& r = As<DornoRecord>(p);
         r.ino[0] = kLongId;
         r.ino[1] = kShortId;
       },
       [] { return Lines().N(kLongId).N(kShortId).str(); }},
      {{kKindSlant},
       [](void* p) {
         auto& r = As<SlantRecord>(p);
         r.type = 271;
         Ints(r.xsize, 2, 272);
         Ints(r.zsize, 2, 274);
       },
       [] { return Lines().Is(271, 5).str(); }},
      {{kKindDoor},
       [](void* p) {
         auto& r = As<DoorRecord>(p);
         Ints(r.type, 2, 276);
         Ints(r.size, 3, 278);
       },
       [] { return Lines().Is(276, 5).str(); }},
      {{kKindDsonshithu},
       [](void* p) {
         auto& r = As<DsonshithuRecord>(p);
         r.sno = 281;
         r.eno = 282;
         std::strcpy(r.name, "dson");
         // The eleven values follow the order of the lines, from 1.5 for fuuryou to 11.5 for
         // syotei. If writer and reader both exchanged two fields, the round trip would still
         // succeed, and the comparison of the lines is what would catch it.
         r.fuuryou = 1.5;
         r.fuusoku = 2.5;
         r.maru = 3.5;
         r.haba = 4.5;
         r.athumi = 5.5;
         r.douathu = 6.5;
         r.keisuu = 7.5;
         r.tani = 8.5;
         r.nagasa = 9.5;
         r.tei = 10.5;
         r.syotei = 11.5;
       },
       [] { return Lines().I(281).I(282).T("dson").Rs(1.5, 11).str(); }},
      {{kKindKsonshithu},
       [](void* p) {
         auto& r = As<KsonshithuRecord>(p);
         r.sno = 283;
         r.eno = 284;
         std::strcpy(r.name, FilledText(sizeof r.name, 'k').c_str());
         r.tani = 1.5;
         r.ryuuryou = 2.5;
         r.ryuusoku = 3.5;
         r.size = 4.5;
         r.soutou = 5.5;
         r.nagasa = 6.5;
         r.allnagasa = 7.5;
         r.tei = 8.5;
       },
       [] { return Lines().I(283).I(284).T(FilledText(56, 'k').c_str()).Rs(1.5, 8).str(); }},
      {{kKindTotalkan},
       [](void* p) {
         auto& r = As<TotalkanRecord>(p);
         Ints(r.no, 6, 291);
         Reals(r.size, 2, 1.5);
         r.nagasa = 3.5;
       },
       [] { return Lines().Is(291, 6).Rs(1.5, 3).str(); }},
      {{kKindTotaljoint},
       [](void* p) {
         auto& r = As<TotaljointRecord>(p);
         r.kouno = 301;
         r.jointno = 302;
         std::strcpy(r.rakuname, "raku");
         Reals(r.size, 2, 1.5);
         r.kazu = 3.5;
       },
       [] { return Lines().I(301).I(302).T("raku").Rs(1.5, 3).str(); }},
      {{kKindTotalben},
       [](void* p) {
         auto& r = As<TotalbenRecord>(p);
         r.kouno = 311;
         r.daino = 312;
         r.typeno = 313;
         r.kno = 314;
         r.bzino = 315;
         std::strcpy(r.rakuname, FilledText(sizeof r.rakuname, 'b').c_str());
         r.size = 1.5;
         r.kazu = 2.5;
       },
       [] { return Lines().Is(311, 5).T(FilledText(52, 'b').c_str()).Rs(1.5, 2).str(); }},
      {{kKindTotalduct},
       [](void* p) {
         auto& r = As<TotalductRecord>(p);
         r.kouno = 321;
         r.bzino = 322;
         r.kakumaru = 323;
         std::strcpy(r.rakuname, FilledText(sizeof r.rakuname, 'r').c_str());
         std::strcpy(r.sizename, FilledText(sizeof r.sizename, 's').c_str());
         // The three sizes take 1.5 to 3.5, and kazu continues the run with 4.5.
         Reals(r.size, 3, 1.5);
         r.kazu = 4.5;
       },
       [] {
         return Lines().Is(321, 3).T(FilledText(51, 'r').c_str()).T(FilledText(57, 's').c_str()).Rs(1.5, 4).str();
       }},
      {{kKindTotalbzi},
       [](void* p) {
         auto& r = As<TotalbziRecord>(p);
         r.kouno = 331;
         r.bzino = 332;
         r.daino = 333;
         std::strcpy(r.bziname, "bzi");
         std::strcpy(r.codename, "code");
         r.kazu = 1.5;
       },
       [] { return Lines().Is(331, 3).T("bzi").T("code").R(1.5).str(); }},
      {{kKindTotalkou},
       [](void* p) {
         auto& r = As<TotalkouRecord>(p);
         r.no = 341;
         r.kanno = 342;
         Reals(r.size, 2, 1.5);
         Reals(r.nagasa, 3, 3.5);
         // Numbers and names alternate from here on. The integers form one run from 343 to 350, so
         // a pair exchanged between the kami and simo halves shows. Of the four names the last one
         // fills its field, expected as 51 bytes in a field of 52.
         r.kami1 = 343;
         std::strcpy(r.kaminame1, "k1");
         r.kami2 = 344;
         std::strcpy(r.kaminame2, "k2");
         Ints(r.kamidat, 2, 345);
         r.simo1 = 347;
         std::strcpy(r.simoname1, "s1");
         r.simo2 = 348;
         std::strcpy(r.simoname2, FilledText(sizeof r.simoname2, 'z').c_str());
         Ints(r.simodat, 2, 349);
       },
       [] {
         return Lines()
             .Is(341, 2)
             .Rs(1.5, 5)
             .I(343)
             .T("k1")
             .I(344)
             .T("k2")
             .Is(345, 2)
             .I(347)
             .T("s1")
             .I(348)
             .T(FilledText(52, 'z').c_str())
             .Is(349, 2)
             .str();
       }},
      {{kKindTotalcam},
       [](void* p) {
         auto& r = As<TotalcamRecord>(p);
         Ints(r.type, 2, 351);
         Ints(r.siyou, 2, 353);
         r.koho = 355;
         r.haze = 356;
         // Six integers and sixty doubles make at least 504 bytes, close to the 512 of the buffer
         // that the test fills.
         Reals(r.dat, 60, 0.5);
       },
       [] { return Lines().Is(351, 6).Rs(0.5, 60).str(); }},
      {{kKindSteel},
       [](void* p) {
         auto& r = As<SteelRecord>(p);
         // The top bit is set on purpose: as a signed integer line this value would come out
         // negative, while the X line keeps it unsigned.
         r.type = 0xdeadbeef;
         r.asize = 361;
         r.bsize = 362;
         r.t1 = 363;
         r.t2 = 364;
       },
       [] { return Lines().X(0xdeadbeef).Is(361, 4).str(); }},
      {{kKindKaku2},
       [](void* p) {
         auto& r = As<Kaku2Record>(p);
         r.type = 371;
         r.xsize = 372;
         r.ysize = 373;
         Ints(r.zsize, 4, 374);
       },
       [] { return Lines().Is(371, 7).str(); }},
      {{kKindKutidt},
       [](void* p) {
         auto& r = As<KutidtRecord>(p);
         r.x = 1.5;
         r.y = 2.5;
         r.kuti = 381;
         Ints(r.kigu, 2, 382);
         // The four values 3.5 to 6.5 are followed by takasa with 7.5 and nagasa with 8.5, six
         // reals in a row after the three integers.
         Reals(r.kdat, 4, 3.5);
         r.takasa = 7.5;
         r.nagasa = 8.5;
       },
       [] { return Lines().Rs(1.5, 2).Is(381, 3).Rs(3.5, 6).str(); }},
      {{kKindAclay}, [](void* p) { Ints(As<AclayRecord>(p).dat, 22, 391); }, [] { return Lines().Is(391, 22).str(); }},
      {{kKindAccolor},
       [](void* p) { Ints(As<AccolorRecord>(p).dat, 50, 421); },
       [] { return Lines().Is(421, 50).str(); }},
  };
  return cases;
}

TEST_F(DomainRecordsTest, EveryKindWritesItsLinesAndReadsBackWhole) {
  // Indexed by the kind itself, hence one element more than there are kinds; element 0 stays
  // unused.
  std::vector<bool> seen(kSubrecordKindCount + 1, false);
  for (const KindCase& c : KindCases()) {
    for (int32_t kind : c.kinds) {
      SCOPED_TRACE(GetSubrecordKindName(kind));
      seen[kind] = true;
      const int32_t size = GetSubrecordKindSize(kind);
      // Zeroed for each kind so that nothing is left from the record before and the padding is
      // known to be 0. The check below must come before the fill, which would otherwise write past
      // the end for a record larger than the buffer.
      alignas(8) unsigned char record[512] = {};
      ASSERT_LE(size, static_cast<int32_t>(sizeof record));
      c.fill(record);

      EntityPtr source(AllocEntity());
      ASSERT_EQ(AddSubrecords(source.get(), kind, {record}), 0);
      EntityPtr target(AllocEntity());
      ASSERT_EQ(RoundTrip(source->firstSubrecord, target.get()), 0);

      // Compares the whole file after its header, so an extra line, a missing one or a wrong frame
      // around the values fails as well as a wrong value.
      EXPECT_EQ(Body(), std::string("SS\nC") + GetSubrecordKindName(kind) + "\n" + c.lines() + "SE\nNE\n");
      ASSERT_EQ(CountNodes(target.get()), 1);
      const SubrecordNode* node = target->firstSubrecord;
      EXPECT_EQ(static_cast<int32_t>(node->kind), kind);
      ASSERT_EQ(node->length, size);
      // The comparison covers the padding too, so the reader has to deliver a record whose gaps
      // are 0, not just the right fields.
      EXPECT_EQ(std::memcmp(node->data, record, static_cast<size_t>(size)), 0);
    }
  }
  // Every kind of the range that is not a single value has a case.
  for (int32_t kind = 1; kind <= kSubrecordKindCount; ++kind) {
    // Works in both directions: a domain kind without a case fails, and so does a case for a kind
    // that IsDomainRecordKind does not accept.
    EXPECT_EQ(IsDomainRecordKind(kind), seen[kind]) << "kind " << kind;
  }
}

// The parts of a record that files do not carry read back as 0.
TEST_F(DomainRecordsTest, UncarriedBytesReadAsZero) {
  struct Case {
    int32_t kind;
    size_t from, to;
  };
  // Each range starts at a member that has no value in the file and runs to the end of the record,
  // so trailing padding is covered as well.
  for (const Case& c : {Case{kKindDuct, offsetof(DuctRecord, spare), sizeof(DuctRecord)},
                        Case{kKindTotalkan, offsetof(TotalkanRecord, spare), sizeof(TotalkanRecord)},
                        Case{kKindJktable, offsetof(JktableRecord, pad), sizeof(JktableRecord)}}) {
    SCOPED_TRACE(c.kind);
    std::vector<unsigned char> record(static_cast<size_t>(GetSubrecordKindSize(c.kind)), 0);
    // These bytes are non-zero in the source, so zeros in the target show that they were not
    // carried over. The fields in front of them stay 0.
    std::memset(record.data() + c.from, 0x5a, c.to - c.from);
    EntityPtr source(AllocEntity());
    ASSERT_EQ(AddSubrecords(source.get(), c.kind, {record.data()}), 0);
    EntityPtr target(AllocEntity());
    ASSERT_EQ(RoundTrip(source->firstSubrecord, target.get()), 0);
    const auto* data = static_cast<const unsigned char*>(target->firstSubrecord->data);
    for (size_t i = c.from; i < c.to; ++i) ASSERT_EQ(data[i], 0) << "byte " << i;
  }
}

// ---------------------------------------------------------------------------
// Fewer values than fields, failures and the two read rules.

TEST_F(DomainRecordsTest, MissingValuesReadAsZero) {
  EntityPtr e(AllocEntity());
  // The end line arrives after one value out of four. That counts as a short record, not as an
  // error: the status is 0 and the record is still added.
  ASSERT_EQ(ReadLines(kKindKntable, {"I3", "SE"}, e.get()), 0);
  ASSERT_EQ(CountNodes(e.get()), 1);
  const auto r = FirstBlock<KntableRecord>(e.get());
  EXPECT_EQ(r.no[0], 3);
  EXPECT_EQ(r.no[1], 0);
  EXPECT_EQ(r.size[0], 0.0);
  EXPECT_EQ(r.size[1], 0.0);
}

TEST_F(DomainRecordsTest, JktableGroupNumbersFromTwoHalves) {
  struct Case {
    const char* low;
    const char* high;
    uint64_t group;
  };
  // The low half must be taken as unsigned when the halves are joined. I-2 with a high half of 0
  // has to give 0xfffffffe; sign extension would turn the upper 32 bits into ones. In the third
  // case both halves are -1 and all 64 bits are set.
  for (const Case& c :
       {Case{"I5", "I1", 0x100000005}, Case{"I-2", "I0", 0xfffffffe}, Case{"I-1", "I-1", 0xffffffffffffffff}}) {
    SCOPED_TRACE(c.low);
    EntityPtr e(AllocEntity());
    // The low half is the first line and the high half the eighth. The fourth line is the low half
    // of the other group, which has to come out as 7 in each case.
    ASSERT_EQ(ReadLines(kKindJktable, {c.low, "I1", "I2", "I7", "I3", "I4", "I5", c.high, "I0", "I0", "SE"}, e.get()),
              0);
    const auto r = FirstBlock<JktableRecord>(e.get());
    EXPECT_EQ(r.GrpNo_A, c.group);
    EXPECT_EQ(r.GrpNo_B, 7u);
    EXPECT_EQ(r.Setuzoku, 5);
  }
  // A file from before the high halves: only the seven older lines.
  EntityPtr e(AllocEntity());
  // Without the later lines the high half is 0, so -3 becomes 0xfffffffd and not a number with all
  // its upper bits set.
  ASSERT_EQ(ReadLines(kKindJktable, {"I-3", "I1", "I2", "I7", "I3", "I4", "I5", "SE"}, e.get()), 0);
  EXPECT_EQ(FirstBlock<JktableRecord>(e.get()).GrpNo_A, 0xfffffffdu);
}

TEST_F(DomainRecordsTest, KindsThatReadEveryValueAddWhenTheLastOneReads) {
  // The third line has the wrong tag. Its number reads as 0, the reading goes on, and because the
  // ninth value is good the result is success and the record is added.
  std::vector<std::string> good = {"N1", "N2", "I3", "N4", "N5", "N6", "N7", "N8", "N9", "SE"};
  EntityPtr e(AllocEntity());
  EXPECT_EQ(ReadLines(kKindKidx, good, e.get()), 0);
  ASSERT_EQ(CountNodes(e.get()), 1);
  const auto r = FirstBlock<KidxRecord>(e.get());
  EXPECT_EQ(r.ino[1], 2u);
  EXPECT_EQ(r.ino[2], 0u);
  EXPECT_EQ(r.ino[8], 9u);

  // A bad last value decides against the record.
  std::vector<std::string> badLast = {"N1", "N2", "N3", "N4", "N5", "N6", "N7", "N8", "R9", "SE"};
  EntityPtr f(AllocEntity());
  // Here the first eight values are good, yet the error of the ninth is returned and no record is
  // added.
  EXPECT_EQ(ReadLines(kKindKidx, badLast, f.get()), kStReadDbValueWrongTag);
  EXPECT_EQ(CountNodes(f.get()), 0);
}

TEST_F(DomainRecordsTest, OtherKindsStopAtTheFirstBadValue) {
  EntityPtr e(AllocEntity());
  // The third line should be an N line. The error is returned although the last value, N5, would
  // read well, which is the difference from the kinds that go by their last value.
  EXPECT_EQ(ReadLines(kKindJoint, {"I1", "I2", "I3", "I4", "Tj", "Tn", "R1", "N5", "SE"}, e.get()),
            kStReadDbValueWrongTag);
  EXPECT_EQ(CountNodes(e.get()), 0);
}

// ---------------------------------------------------------------------------
// Text fields.

TEST_F(DomainRecordsTest, LongerTextIsCutToItsField) {
  EntityPtr e(AllocEntity());
  const std::string text(60, 'a');
  // Of the 60 characters the field of 52 bytes keeps 51 and a NUL. The rest of the line must be
  // dropped, or the integer after it would not start at its own line.
  ASSERT_EQ(ReadLines(kKindCalname, {"T" + text, "I41", "I42", "I43", "SE"}, e.get()), 0);
  const auto r = FirstBlock<CalnameRecord>(e.get());
  EXPECT_EQ(std::string(r.name), std::string(51, 'a'));
  EXPECT_EQ(r.f[0], 41);
  EXPECT_EQ(r.f[2], 43);
}

TEST_F(DomainRecordsTest, FieldWithoutItsNulIsWrittenCut) {
  CalnameRecord r{};
  // Fills the field to its last byte, so there is no NUL to stop at. The writer has to bound
  // itself by the field's size, or it would run on into the bytes behind the name.
  std::memset(r.name, 'a', sizeof r.name);
  Ints(r.f, 3, 41);
  EntityPtr source(AllocEntity());
  ASSERT_EQ(AddSubrecords(source.get(), kKindCalname, {&r}), 0);
  EntityPtr target(AllocEntity());
  ASSERT_EQ(RoundTrip(source->firstSubrecord, target.get()), 0);
  // The written text is one byte shorter than the field, the same length that a reader can store,
  // so writing the record again would give the same line.
  EXPECT_EQ(Body(), "SS\nCcalname\n" + Lines().T(std::string(51, 'a').c_str()).Is(41, 3).str() + "SE\nNE\n");
  const auto back = FirstBlock<CalnameRecord>(target.get());
  EXPECT_EQ(std::string(back.name), std::string(51, 'a'));
  EXPECT_EQ(back.f[0], 41);
}

// ---------------------------------------------------------------------------
// `kouji`: an I line now, the R line of older files still read.

TEST_F(DomainRecordsTest, KoujiReadsIAndOldRLines) {
  struct Case {
    const char* line;
    int32_t kouji;
  };
  // Older files carry the integer's bits as the low half of a double: a
  // subnormal number, which reads as 0.
  char subnormal[64];
  // Five times the smallest subnormal is the double whose 64 bits hold the integer 5. It is
  // formatted here because the file carries its decimal text, about 2.47e-323, and not the bits.
  std::snprintf(subnormal, sizeof subnormal, "R%.15g", 5 * 4.9406564584124654e-324);
  // A real is cut towards zero, so -7.9 gives -7, and the subnormal gives 0. 1e300 does not fit
  // into 32 bits and is read as 0 instead of being converted. The last case has no value line at
  // all and still adds a record.
  for (const Case& c : {Case{"I-5", -5}, Case{"I2147483647", 2147483647}, Case{subnormal, 0}, Case{"R12", 12},
                        Case{"R-7.9", -7}, Case{"R1e300", 0}, Case{"SE", 0}}) {
    SCOPED_TRACE(c.line);
    EntityPtr e(AllocEntity());
    ASSERT_EQ(ReadLines(kKindKouji, {c.line, "SE"}, e.get()), 0);
    ASSERT_EQ(CountNodes(e.get()), 1);
    // The record is a single 32-bit integer whichever form the line had, so the old real form must
    // not leave an 8-byte record behind.
    EXPECT_EQ(e->firstSubrecord->length, 4);
    EXPECT_EQ(FirstBlock<KoujiRecord>(e.get()).kouji, c.kouji);
  }
  EntityPtr e(AllocEntity());
  EXPECT_EQ(ReadLines(kKindKouji, {"X5", "SE"}, e.get()), kStReadDbValueWrongTag);
  EXPECT_EQ(CountNodes(e.get()), 0);
}

// Files of the generation before also wrote "REAL <number>".
TEST_F(DomainRecordsTest, KoujiReadsTheOlderGenerationsRealLine) {
  {
    // Written as plain text because the file needs the older header. The stream has its own scope,
    // so that it is closed and its content is on disk before the file is opened for reading.
    std::ofstream f(path_, std::ios::binary);
    f << "START ENTITY\nREAL 12\nDE\n";
  }
  DbFile* in = OpenDbFile(path_.c_str(), 'r');
  ASSERT_NE(in, nullptr);
  // Makes sure that the file is recognised as the older generation; otherwise the read below would
  // not be testing that form.
  ASSERT_EQ(GetDbFileVersion(in), 1);
  char line[kDbLineSize];
  // Takes the START ENTITY line off, since the handler expects to stand at the value line.
  ASSERT_EQ(ReadDbLine(line, sizeof line, in), 0);
  EntityPtr e(AllocEntity());
  EXPECT_EQ(DomainRecordHandler(kKindKouji, kSubrecordRead, in, e.get()), 0);
  CloseDbFile(in);
  EXPECT_EQ(FirstBlock<KoujiRecord>(e.get()).kouji, 12);
}

// ---------------------------------------------------------------------------
// `upstno` / `dnstno`: older files hold an N line of no meaning.

TEST_F(DomainRecordsTest, StnoOldFormKeepsTypeOnly) {
  for (int32_t kind : {kKindUpstno, kKindDnstno}) {
    EntityPtr e(AllocEntity());
    // The N line is in second place and nothing follows it, so the type is kept as 7 and the
    // number is 0, not some part of what the old line held.
    ASSERT_EQ(ReadLines(kind, {"I7", "N4500000012345678", "SE"}, e.get()), 0);
    ASSERT_EQ(CountNodes(e.get()), 1);
    EXPECT_EQ(e->firstSubrecord->length, 8);
    const auto r = FirstBlock<UpstnoRecord>(e.get());
    EXPECT_EQ(r.type, 7);
    EXPECT_EQ(r.ino, 0);
  }
  // The new form carries `ino` whole, the sign bit too.
  UpstnoRecord r{3, -5};
  EntityPtr source(AllocEntity());
  ASSERT_EQ(AddSubrecords(source.get(), kKindUpstno, {&r}), 0);
  EntityPtr target(AllocEntity());
  ASSERT_EQ(RoundTrip(source->firstSubrecord, target.get()), 0);
  EXPECT_EQ(FirstBlock<UpstnoRecord>(target.get()).type, 3);
  // The formatter works on unsigned numbers, so a negative value returns as -5 only if its 32 bits
  // are restored with the sign.
  EXPECT_EQ(FirstBlock<UpstnoRecord>(target.get()).ino, -5);
}

// ---------------------------------------------------------------------------
// Remapping references when the store is renumbered.

TEST_F(DomainRecordsTest, RemapRewritesReferencesOnly) {
  // Maps old numbers to new ones. The pass points to this map and collects the count of dangling
  // references over all the calls below, so the totals add up from one record to the next.
  FUIntMap map;
  map.Add(0x101, 0x201);
  map.Add(kLongId, 0x4500000000000042);
  map.Add(0x702, 0x703);
  RemapPass pass;
  pass.map = &map;
  // The handler's data of a remap: the record and the pass.
  auto remap = [&pass](int32_t kind, void* record) {
    // The handler takes its arguments through the data pointer and needs no file, hence the null.
    // The call object has to live only until the handler returns.
    RemapCall call{record, &pass};
    return DomainRecordHandler(kind, kSubrecordRemap, nullptr, &call);
  };

  KidxRecord kidx{};
  kidx.ino[0] = 0x101;
  kidx.ino[1] = 0x999;  // not in the map
  kidx.ino[5] = kLongId;
  ASSERT_EQ(remap(kKindKidx, &kidx), 0);
  EXPECT_EQ(kidx.ino[0], 0x201u);
  // A number that the map does not hold is set to 0, so that it cannot point at some other entity
  // after the renumbering, and it is counted as dangling.
  EXPECT_EQ(kidx.ino[1], 0u);
  EXPECT_EQ(kidx.ino[2], 0u);
  EXPECT_EQ(kidx.ino[5], 0x4500000000000042u);
  // The six elements that were 0 from the start are no references and are not counted, so the
  // total is 1.
  EXPECT_EQ(pass.dangling, 1);

  JointRecord joint{};
  // The plain fields are given the mapped number too, 0x101 or 257 as a real. A remap that touched
  // more than the two references would change them.
  joint.type = 0x101;
  joint.sno = 0x101;
  joint.kanidx = 0x101;
  joint.r = 257.0;
  joint.bziidx = kLongId;
  ASSERT_EQ(remap(kKindJoint, &joint), 0);
  EXPECT_EQ(joint.type, 0x101);
  EXPECT_EQ(joint.sno, 0x101);
  EXPECT_EQ(joint.kanidx, 0x201u);
  EXPECT_EQ(joint.r, 257.0);
  EXPECT_EQ(joint.bziidx, 0x4500000000000042u);

  // An 8-byte record: only its own `ino` changes.
  struct {
    // Puts a 64-bit number directly behind the 8-byte record. The record's own number is 32 bits
    // wide and ends at byte 8, so handling it as a 64-bit reference would reach into the
    // neighbour. That one holds 0x101, which is in the map, so rewriting it would show.
    UpstnoRecord r;
    uint64_t behind;
  } stno{{5, 0x702}, 0x101};
  ASSERT_EQ(remap(kKindUpstno, &stno.r), 0);
  EXPECT_EQ(stno.r.type, 5);
  EXPECT_EQ(stno.r.ino, 0x703);
  EXPECT_EQ(stno.behind, 0x101u);

  // Kinds without references change nothing.
  TalkanRecord talkan{};
  // This value is in the map as well, so it stays the same only if the handler leaves the kind
  // alone.
  talkan.no = 0x101;
  ASSERT_EQ(remap(kKindTalkan, &talkan), 0);
  EXPECT_EQ(talkan.no, 0x101);
  // The total is still the one from the first record: the later remaps found their numbers in the
  // map or had none to look up.
  EXPECT_EQ(pass.dangling, 1);
}

}  // namespace
