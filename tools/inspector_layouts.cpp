// The subrecord layouts of the entity inspector and their one walk.
#include "tools/inspector_layouts.h"

#include <algorithm>
#include <array>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <initializer_list>

#include "platform/jtext.h"
#include "platform/text.h"
#include "store/dictionary.h"
#include "store/primitives.h"

namespace {

// A full-width space in CP932.
constexpr char kLayoutFullWidthSpace[] = "\x81\x40";

// The type fixes a member's size, alignment, rows and text lines. A new value needs a case in
// LayoutElementSize or in both LayoutAlign and LayoutSize, since LayoutPlace divides by the
// alignment and it must not be 0. It also needs cases in MemberRows and MemberText, whose defaults
// show nothing.
enum class LayoutType : uint8_t {
  kInt32,
  kUInt16,
  kInt16,
  kUInt8,
  kHex32,
  kHex8,
  kReal,
  kKey,
  kText,      // text[n], n in count
  kTextPtr,   // pointer to a separately held text (ptext)
  kKindText,  // the whole block of a text kind
  kBytes,     // bytes[n]
  kStyle,
  kSurface,
  kHatch,
  kMeasure,
  kDecoration,
  kSection,  // the section record of sline2
  kBlock,    // the block of another kind, embedded (the kind in count)
  kChildren,
  kPoints,      // pointer to the spolyline's point records
  kPointCount,  // the spolyline's point count (an int32)
  kSkip,        // count bytes not shown
  kZflag,       // int32[10] with the Hi and Low of element 7
};

// How a text member shows in the text lines.
enum class LayoutTextForm : uint8_t {
  kStored,      // " label = stored"
  kBoth,        // " original = stored", " ToSJIS   = converted"
  kSjisOnly,    // " label = converted"
  kNumberName,  // " name : original = ...", blanks, " ToSJIS   = ..."
};

// The text label of a member that has a row label but none in the lines.
constexpr char kLayoutNoTextLabel[] = "";

// A count of 0 means a single value and 1 or more an array, so a count of 1 would still show an
// element "[0]". The label pointers are kept as given, so the strings must live as long as the
// table.
struct LayoutMember {
  LayoutType type;
  uint16_t count = 0;               // elements of an array; bytes of text/bytes/skip; kind of a block
  const char* label = nullptr;      // UTF-8; null: no label
  const char* textLabel = nullptr;  // null: the row label; kLayoutNoTextLabel: none
  LayoutTextForm textForm = LayoutTextForm::kStored;
  uint32_t offset = 0;  // filled in when the table is built
};

// The members must stand in memory order because LayoutPlace derives their offsets from it. A
// different display sequence belongs in `order`, which does not affect the offsets.
struct LayoutKind {
  bool defined = false;
  std::vector<LayoutMember> members;
  std::vector<int> order;  // dump order (member indexes); empty: memory order
  int32_t size = 0;
};

// ---- Member shorthands ----------------------------------------------------

LayoutMember LayoutM(LayoutType type, const char* label, uint16_t count = 0) {
  LayoutMember m{type};
  m.label = label;
  m.count = count;
  return m;
}
LayoutMember LayI32(const char* l, uint16_t n = 0) { return LayoutM(LayoutType::kInt32, l, n); }
LayoutMember LayU16(const char* l) { return LayoutM(LayoutType::kUInt16, l); }
LayoutMember LayI16(const char* l) { return LayoutM(LayoutType::kInt16, l); }
LayoutMember LayU8(const char* l) { return LayoutM(LayoutType::kUInt8, l); }
LayoutMember LayH32(const char* l) { return LayoutM(LayoutType::kHex32, l); }
LayoutMember LayH8(const char* l) { return LayoutM(LayoutType::kHex8, l); }
LayoutMember LayR(const char* l, uint16_t n = 0) { return LayoutM(LayoutType::kReal, l, n); }
LayoutMember LayK(const char* l, uint16_t n = 0) { return LayoutM(LayoutType::kKey, l, n); }
LayoutMember LayTX(const char* l, uint16_t n) { return LayoutM(LayoutType::kText, l, n); }
LayoutMember LayBY(const char* l, uint16_t n) { return LayoutM(LayoutType::kBytes, l, n); }
LayoutMember LaySTY(const char* l) { return LayoutM(LayoutType::kStyle, l); }
LayoutMember LaySUR(const char* l) { return LayoutM(LayoutType::kSurface, l); }
LayoutMember LayHAT(const char* l) { return LayoutM(LayoutType::kHatch, l); }
LayoutMember LayMEA(const char* l) { return LayoutM(LayoutType::kMeasure, l); }
LayoutMember LayDEC(const char* l) { return LayoutM(LayoutType::kDecoration, l); }
LayoutMember LaySEC(const char* l) { return LayoutM(LayoutType::kSection, l); }
// The embedded kind travels in count, from which LayoutSize and Member look up its layout.
LayoutMember LayBLK(const char* l, int32_t kind) { return LayoutM(LayoutType::kBlock, l, static_cast<uint16_t>(kind)); }
LayoutMember LayCH() { return LayoutM(LayoutType::kChildren, nullptr); }
// Skipped bytes have alignment 1, so they cover exactly the n bytes after the preceding member.
LayoutMember LaySKIP(uint16_t n) { return LayoutM(LayoutType::kSkip, nullptr, n); }
// The member with another label in the text lines.
LayoutMember LayoutTextAs(LayoutMember m, const char* textLabel, LayoutTextForm form = LayoutTextForm::kStored) {
  // A null text label keeps the row label in the text lines, which lets a caller change the form
  // alone.
  m.textLabel = textLabel;
  m.textForm = form;
  return m;
}

using LayoutKinds = std::array<LayoutKind, 185>;
const LayoutKinds& LayoutTable();

// This is the size of one element. Blocks and whole-block texts fall to 0 because LayoutSize and
// LayoutAlign treat them separately.
uint32_t LayoutElementSize(LayoutType type) {
  switch (type) {
    case LayoutType::kInt32:
    case LayoutType::kHex32:
    case LayoutType::kSurface:
    case LayoutType::kHatch:
    case LayoutType::kMeasure:
    case LayoutType::kPointCount:
      return 4;
    case LayoutType::kUInt16:
    case LayoutType::kInt16:
    case LayoutType::kStyle:
      return 2;
    case LayoutType::kUInt8:
    case LayoutType::kHex8:
    case LayoutType::kText:
    case LayoutType::kBytes:
    case LayoutType::kSkip:
      return 1;
    case LayoutType::kReal:
    case LayoutType::kKey:
    case LayoutType::kTextPtr:
    case LayoutType::kChildren:
    case LayoutType::kPoints:
      return 8;
    case LayoutType::kDecoration:
      // The twelve bytes are a flag word at 0, the style at 4, the colour at 6 and one byte at 8,
      // followed by padding; MemberRows and MemberText read them at these offsets.
      return 12;
    case LayoutType::kSection:
      // This must equal the size of the member list in LayoutWalker::Member: four head words end
      // at 12, the nine reals of o, x and z run from 16 to 88, and w ends at 96.
      return 96;
    case LayoutType::kZflag:
      return 40;
    default:
      return 0;
  }
}

// For simple types the alignment equals the element size. The decoration and the zflag array are
// made of parts no wider than four bytes, while sections and the embedded kinds hold doubles and
// so start at a multiple of 8.
uint32_t LayoutAlign(const LayoutMember& m) {
  switch (m.type) {
    case LayoutType::kDecoration:
    case LayoutType::kZflag:
      return 4;
    case LayoutType::kSection:
    case LayoutType::kBlock:
      return 8;
    case LayoutType::kKindText:
      return 1;
    default:
      return LayoutElementSize(m.type);
  }
}

// The member's bytes; an embedded block's size comes from the table being
// built, where the embedded kinds are placed first.
uint32_t LayoutSize(const LayoutMember& m, const LayoutKinds& table) {
  switch (m.type) {
    case LayoutType::kText:
    case LayoutType::kBytes:
    case LayoutType::kSkip:
      return m.count;
    case LayoutType::kBlock:
      // An embedded kind that has not been placed yet would count as 0 bytes here and pull every
      // member behind it to a wrong offset.
      return static_cast<uint32_t>(table[m.count].size);
    case LayoutType::kKindText:
      // A text kind has no fixed length, so its layout size stays 0 as well.
      return 0;
    default:
      return LayoutElementSize(m.type) * (m.count > 0 ? m.count : 1);
  }
}

// Places the members at their natural alignment.
void LayoutPlace(LayoutKind* layout, const LayoutKinds& table) {
  uint32_t offset = 0;
  uint32_t widest = 1;
  for (LayoutMember& m : layout->members) {
    const uint32_t align = LayoutAlign(m);
    widest = std::max(widest, align);
    // Rounds up to the next multiple of the alignment: a two-byte member after a single byte goes
    // from 1 to 2, and an offset that already fits does not move.
    offset = (offset + align - 1) / align * align;
    m.offset = offset;
    offset += LayoutSize(m, table);
  }
  // The size is rounded up to the widest alignment, as a C struct pads its end. Kind 177 has an
  // int32 and a style, which end at byte 6, and so takes 8 bytes.
  layout->size = static_cast<int32_t>((offset + widest - 1) / widest * widest);
}

// The head words of the solid kinds with a hatch.
std::vector<LayoutMember> LayoutSolidHead() {
  // The head has eight members, so what follows starts at index 8 in the order lists. The child
  // pointer sits at byte 24 and the head ends at 32, where the first real or block can follow
  // without a gap.
  return {LayH8("atr  "),  LayU16("col  "), LaySTY("sty  "), LaySTY("histy"),
          LaySTY("hasty"), LaySUR("sur  "), LayHAT("hat  "), LayCH()};
}

// The table is indexed directly by kind, so slot 0 stays undefined. Members are listed first and
// placed only at the end, when every embedded kind is known.
LayoutKinds LayoutBuild() {
  LayoutKinds t{};
  // A second call for the same kind would replace the first definition entirely, so each kind
  // should appear once.
  auto def = [&t](int32_t kind, std::vector<LayoutMember> members, std::vector<int> order = {}) {
    t[kind].defined = true;
    t[kind].members = std::move(members);
    t[kind].order = std::move(order);
  };
  auto with = [](std::vector<LayoutMember> head, std::initializer_list<LayoutMember> rest) {
    head.insert(head.end(), rest.begin(), rest.end());
    return head;
  };

  // One unlabelled value or array.
  for (int32_t k : {1, 7, 15, 36, 38, 74, 83, 94, 107, 110, 111, 112, 113, 158, 159, 165, 166, 168})
    def(k, {LayI32(nullptr)});
  for (int32_t k : {22, 23, 24, 28, 49, 50, 76, 85, 102, 103, 104, 167, 169, 170}) def(k, {LayH32(nullptr)});
  // The four skipped bytes bring the block to 8 bytes although only the first four are shown.
  for (int32_t k : {106, 121}) def(k, {LayH32(nullptr), LaySKIP(4)});
  for (int32_t k : {4, 96, 97, 98, 108, 109, 118, 119, 120, 134}) def(k, {LayR(nullptr)});
  for (int32_t k : {9, 16, 17, 130, 139}) def(k, {LayK(nullptr)});
  for (int32_t k : {8, 18, 26, 66}) def(k, {LayI32(nullptr, 3)});
  // Each pair is a kind and its number of elements.
  const std::pair<int32_t, uint16_t> intArrays[] = {{30, 6}, {35, 20}, {39, 4},     {84, 22},
                                                    {90, 2}, {93, 2},  {127, 1550}, {171, 50}};
  for (const auto& [k, n] : intArrays) def(k, {LayI32(nullptr, n)});
  const std::pair<int32_t, uint16_t> realArrays[] = {{19, 10}, {29, 10}, {41, 10}, {88, 3},
                                                     {91, 3},  {137, 3}, {89, 2},  {92, 2}};
  for (const auto& [k, n] : realArrays) def(k, {LayR(nullptr, n)});
  const std::pair<int32_t, uint16_t> keyArrays[] = {{12, 4}, {14, 9}, {40, 3}, {60, 2}, {81, 2}, {105, 2}};
  for (const auto& [k, n] : keyArrays) def(k, {LayK(nullptr, n)});
  const std::pair<int32_t, uint16_t> byteArrays[] = {{114, 192}, {115, 1550}, {116, 64}, {117, 64}};
  for (const auto& [k, n] : byteArrays) def(k, {LayBY(nullptr, n)});
  // The style takes two bytes; the skip makes the block four bytes long.
  def(95, {LaySTY(nullptr), LaySKIP(2)});

  // One labelled member.
  const std::pair<int32_t, const char*> textKinds[] = {
      {99, "string"}, {100, "name"}, {101, "filename"}, {136, "entname"}, {179, "部材の表示名称"}};
  for (const auto& [k, label] : textKinds)
    def(k, {LayoutTextAs(LayoutM(LayoutType::kKindText, label), nullptr, LayoutTextForm::kBoth)});
  def(183, {LayoutTextAs(LayoutM(LayoutType::kKindText, "部品・部材コード"), "VamoCode")});
  // The marker suppresses the label in the text lines only; the rows still show it.
  def(178, {LayoutTextAs(LayR("ハゴイタの補正ベクトル", 3), kLayoutNoTextLabel)});
  def(180, {LayoutTextAs(LayI32("形状のグループ番号"), kLayoutNoTextLabel)});
  def(181, {LayoutTextAs(LayK("Vamoのグループ番号"), kLayoutNoTextLabel)});
  def(182, {LayoutTextAs(LayH32("Vamo[部材:1][部品:2]種別"), kLayoutNoTextLabel)});

  // Rows of equal arrays.
  def(86, {LayR("[0]", 3), LayR("[1]", 3), LayR("[2]", 3)});
  def(87, {LayR("[0]", 4), LayR("[1]", 4), LayR("[2]", 4), LayR("[3]", 4)});
  def(128, {LayR("[0]", 3), LayR("[1]", 3), LayR("[2]", 3)});
  def(155, {LayR("[0]", 3), LayR("[1]", 3)});
  def(156, {LayR("[0]", 2), LayR("[1]", 2)});
  def(11, {LayoutM(LayoutType::kZflag, nullptr)});

  // Labelled records. A text field is as wide as the store's record makes
  // it (several reach into the padding behind them): a stored text shows
  // whole, and an edited one is cut to what the store keeps.
  def(2, {LayI32("no", 2), LayR("size", 2)});
  // The name takes bytes 8 to 58 and abb 59 to 111, so haba starts at 112 with no gap. Changing
  // one text width without the other would shift what follows.
  def(3, {LayI32("kno "), LayI32("tno "), LayTX("name", 51), LayTX("abb ", 53), LayR("haba", 5)});
  // The skip holds bytes 4 to 7. Without it sheetno, which needs only a multiple of 4, would be
  // placed at 4 instead of 8.
  def(5, {LayH32("indexno"), LaySKIP(4), LayI32("sheetno"), LayTX("name   ", 52)});
  def(6, {LayK("GrpNo_A"), LayK("GrpNo_B"), LayI32("CtrNo_A1"), LayI32("CtrNo_A2"), LayI32("CtrNo_B1"),
          LayI32("CtrNo_B2"), LayI32("Setuzoku")});
  def(10, {LayTX("name", 52), LayI32("f   ", 3)});
  def(13, {LayR("ksize", 2), LayR("khi  ", 3)});
  def(20, {LayI32("no   "), LayR("size "), LayR("ssize"), LayR("ll   ")});
  def(21, {LayI32("no   "), LayTX("name ", 52), LayR("count")});
  def(25, {LayI32("type", 3), LayR("size", 4), LayK("bzi ")});
  def(27, {LayI32("type"), LayR("size", 10), LayK("bzi ")});
  for (int32_t k : {31, 32}) def(k, {LayK("kanidx "), LayK("shinidx", 6)});
  // Shown: type, sno, name, bnktype, jtype, r, kanidx, bziidx.
  def(33,
      {LayI32("type    "), LayI32("sno     "), LayK("kanidx  "), LayI32("bnktype "), LayTX("jtype   ", 11),
       LayTX("name    ", 57), LayR("r       "), LayK("bziidx  ")},
      {0, 1, 5, 3, 4, 6, 2, 7});
  // The last 32 bytes are not shown but still count towards the size.
  def(34, {LayI32("type    "), LayR("para    ", 20), LayTX("paraname", 56), LayK("bziidx  "), LaySKIP(32)});
  def(37, {LayR("size1"), LayR("size2"), LayR("jlong"), LayR("nlong"), LayI32("jtype")});
  for (int32_t k : {42, 43}) def(k, {LayI32("no   "), LayR("zathu", 2), LayR("osui ", 2)});
  def(44, {LayI32("no      "), LayR("ryuuryou"), LayR("athuson "), LayR("ryusoku "), LayR("ondo    ")});
  def(45, {LayI32("no    "), LayI32("syori "), LayI32("koubai"), LayR("tei   "), LayR("dai   ", 2), LayR("syou  ", 2),
           LayR("sen   ", 2), LayR("yoku  ", 2), LayR("sya   ", 2), LayR("sonota", 2)});
  def(46, {LayI32("no   "), LayR("zathu", 2), LayR("osu  ", 2), LayR("size ")});
  def(47, {LayI32("no       "), LayR("fuuryou  "), LayR("seiathu  "), LayR("fuusoku  "), LayR("asupekuto")});
  def(48, {LayI32("no  "), LayR("kazu")});
  for (int32_t k : {51, 52, 53}) def(k, {LayI32("type"), LayK("ino ")});
  for (int32_t k : {54, 55, 56}) def(k, {LayI32("type "), LayI32("xsize"), LayI32("ysize"), LayI32("zsize")});
  for (int32_t k : {57, 58, 59, 61, 62}) def(k, {LayI32("type "), LayI32("xsize"), LayI32("zsize")});
  def(63, {LayI32("type "), LayI32("xsize", 2), LayI32("zsize", 2)});
  def(64, {LayI32("sno    "), LayI32("eno    "), LayTX("name   ", 56), LayR("fuuryou"), LayR("fuusoku"),
           LayR("maru   "), LayR("haba   "), LayR("athumi "), LayR("douathu"), LayR("keisuu "), LayR("tani   "),
           LayR("nagasa "), LayR("tei    "), LayR("syotei ")});
  def(65, {LayI32("sno      "), LayI32("eno      "), LayTX("name     ", 56), LayR("tani     "), LayR("ryuuryou "),
           LayR("ryuusoku "), LayR("size     "), LayR("soutou   "), LayR("nagasa   "), LayR("allnagasa"),
           LayR("tei      ")});
  def(67, {LayI32("type", 2), LayI32("size", 3)});
  // The 256 bytes behind nagasa produce no row and no text line; they only make the block as long
  // as its record.
  def(68, {LayI32("no    ", 6), LayR("size  ", 2), LayR("nagasa"), LaySKIP(256)});
  def(69, {LayI32("kouno   "), LayI32("jointno "), LayTX("rakuname", 56), LayR("size    ", 2), LayR("kazu    ")});
  def(70, {LayI32("kouno   "), LayI32("daino   "), LayI32("typeno  "), LayI32("kno     "), LayI32("bzino   "),
           LayTX("rakuname", 52), LayR("size    "), LayR("kazu    ")});
  def(71, {LayI32("kouno   "), LayI32("bzino   "), LayI32("kakumaru"), LayTX("rakuname", 51), LayTX("sizename", 57),
           LayR("size    ", 3), LayR("kazu    ")});
  def(72, {LayI32("kouno   "), LayI32("bzino   "), LayI32("daino   "), LayTX("bziname ", 51), LayTX("codename", 57),
           LayR("kazu    ")});
  def(73,
      {LayI32("no       "), LayI32("kanno    "), LayR("size     ", 2), LayR("nagasa   ", 3), LayI32("kami1    "),
       LayTX("kaminame1", 52), LayI32("kami2    "), LayTX("kaminame2", 52), LayI32("kamidat  ", 2), LayI32("simo1    "),
       LayTX("simoname1", 52), LayI32("simo2    "), LayTX("simoname2", 52), LayI32("simodat  ", 2)});
  def(75, {LayI32("type ", 2), LayI32("siyou", 2), LayI32("koho "), LayI32("haze "), LayR("dat  ", 60)});
  for (int32_t k : {77, 78}) def(k, {LayI32("type"), LayH32("ino ")});
  def(79, {LayH32("type "), LayI32("asize"), LayI32("bsize"), LayI32("t1   "), LayI32("t2   ")});
  def(80, {LayI32("type "), LayI32("xsize"), LayI32("ysize"), LayI32("zsize", 4)});
  // Padding needs no entry: kigu ends at byte 28 and LayoutPlace moves kdat to 32, the next
  // multiple of 8.
  def(82, {LayR("x     "), LayR("y     "), LayI32("kuti  "), LayI32("kigu  ", 2), LayR("kdat  ", 4), LayR("takasa"),
           LayR("nagasa")});
  // Shown: arrow_w, arrow_h, dot, round, text_w .. text_lr, offset_u, offset_d.
  def(129,
      {LayR("dot     "), LayR("arrow_w "), LayR("arrow_h "), LaySKIP(48), LayR("offset_u"), LayR("offset_d"),
       LayR("round   "), LayR("text_w  "), LayR("text_h  "), LayR("text_ow "), LayR("text_oh "), LayR("text_lr "),
       LaySKIP(48)},
      {1, 2, 0, 6, 7, 8, 9, 10, 11, 4, 5});
  def(172, {LayI32("no  "), LayoutTextAs(LayTX("name", 64), nullptr, LayoutTextForm::kNumberName)});
  def(173, {LayoutTextAs(LayK("ino  "), "ino"), LayoutTextAs(LayR("p    ", 3), "p  ")});
  def(174, {LayoutTextAs(LayK("ino  "), "ino "), LayoutTextAs(LayH32("flag "), "flag")});
  def(175, {LayR("p           ", 3), LayI32("apflag      "), LayR("fsize       "), LayR("offset      "),
            LayR("vect        ", 3), LayR("offsethaba  "), LayR("vecthaba    ", 3), LayR("offsetathumi"),
            LayR("vectathumi  ", 3)});
  def(176, {LayI32("typ  "), LayI32("col  ")});
  def(177, {LayI32("typ  "), LaySTY("sty  ")});

  // Primitives.
  def(122, {LayH8("atr"), LayU16("col"), LaySTY("sty"), LayU16("typ"), LayR("p  ", 3)});
  def(123, {LayH8("atr  "), LayU16("col  "), LaySTY("sty  "), LaySTY("histy"), LayMEA("mea  "), LaySUR("sur  "),
            LayCH(), LayR("s    ", 3), LayR("e    ", 3)});
  def(124, {LayH8("atr  "), LayU16("col  "), LaySTY("sty  "), LaySTY("histy"), LaySUR("sur  "), LayCH(),
            LayR("o    ", 3), LayR("r    ", 2), LayR("a    "), LayR("x    ", 3), LayR("y    ", 3)});
  def(125, {LayH8("atr  "), LayU16("col  "), LaySTY("sty  "), LaySTY("histy"), LayMEA("mea  "), LaySUR("sur  "),
            LayCH(), LayR("o    ", 3), LayR("r    ", 2), LayR("a    "), LayR("x    ", 3), LayR("y    ", 3),
            LayR("s    "), LayR("e    ")});
  // Shown: atr, col, sty, histy, dec, sur, p, slope, thick, xv, yv, the
  // three modes, a .. ud, facename, text. The face name is the store's
  // field (kPTextFacenameSize bytes), which fills the block to its end.
  def(126,
      {LayoutTextAs(LayH8("atr        "), "atr     "),
       LayoutTextAs(LayU16("col        "), "col     "),
       LayoutTextAs(LaySTY("sty        "), "sty     "),
       LayoutTextAs(LaySTY("histy      "), "histy   "),
       LayoutTextAs(LayDEC("dec        "), "dec     "),
       LayoutTextAs(LaySUR("sur        "), "sur     "),
       LayCH(),
       LayoutTextAs(LayR("p          ", 3), "p       "),
       LayR("xv         ", 3),
       LayR("yv         ", 3),
       LayU8("angle_mode "),
       LayU8("vector_flag"),
       LayU8("size_mode  "),
       LayR("a       "),
       LayR("w       "),
       LayR("h       "),
       LayR("ow      "),
       LayR("oh      "),
       LayR("lr      "),
       LayR("ud      "),
       LayoutTextAs(LayoutM(LayoutType::kTextPtr, "text"), "text    ", LayoutTextForm::kSjisOnly),
       LayoutTextAs(LayI16("slope      "), "slope   "),
       LayoutTextAs(LayI16("thick      "), "thick   "),
       LayTX("facename", static_cast<uint16_t>(kPTextFacenameSize))},
      {0, 1, 2, 3, 4, 5, 7, 21, 22, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 23, 20});
  // The surface word ends at 12, so sta starts at 16. Kind 124 takes 120 bytes, which puts end at
  // 136 and makes the block 256 bytes long.
  def(131, {LayH8("atr"), LayU16("col"), LaySTY("sty"), LaySUR("sur"), LayBLK("sta", 124), LayBLK("end", 124)});
  def(132, {LayH8("atr"), LayU16("col"), LaySTY("sty"), LaySUR("sur"), LayBLK("cen", 125), LayBLK("sta", 124),
            LayBLK("end", 124)});
  // All eight points have their own members and are shown whatever cnt holds.
  def(133, {LayH8("atr "), LayU16("col "), LaySTY("sty "), LaySUR("sur "), LayU16("typ "), LayU8("cnt "),
            LayR("iv  ", 3), LayR("ov  ", 3), LayR("p[0]", 3), LayR("p[1]", 3), LayR("p[2]", 3), LayR("p[3]", 3),
            LayR("p[4]", 3), LayR("p[5]", 3), LayR("p[6]", 3), LayR("p[7]", 3)});
  def(138,
      {LayH8("atr"), LayU16("col"), LaySTY("sty"), LayR("min", 3), LayR("max", 3), LayR("x  ", 3), LayR("y  ", 3)});
  // Both kinds share a layout but keep separate entries, since composites embed either one by its
  // number.
  for (int32_t k : {140, 162})
    def(k, with(LayoutSolidHead(), {LayR("o    ", 3), LayR("x    ", 3), LayR("z    ", 3), LayR("r    ", 2)}));
  def(141, {LayH8("atr  "), LayU16("col  "), LaySTY("sty  "), LaySTY("histy"), LaySUR("sur  "), LayCH(),
            LayR("o    ", 3), LayR("x    ", 3), LayR("z    ", 3), LayR("r    ", 2), LayR("s    "), LayR("e    ")});
  def(142,
      with(LayoutSolidHead(), {LayR("o    ", 3), LayR("x    ", 3), LayR("z    ", 3), LayR("w    "), LayR("h    ")}));
  def(143, with(LayoutSolidHead(), {LayR("o    ", 3), LayR("x    ", 3), LayR("z    ", 3), LayR("r    ", 2),
                                    LayR("s    "), LayR("e    ")}));
  def(144,
      with(LayoutSolidHead(), {LayR("o    ", 3), LayR("x    ", 3), LayR("z    ", 3), LayR("r    "), LayI32("n    ")}));
  def(151, with(LayoutSolidHead(), {LayR("o    ", 3), LayR("r    ")}));
  {
    std::vector<LayoutMember> mesh = with(LayoutSolidHead(), {LayI32("c    ", 2)});
    // The labels stay where they are: the members point at them.
    static std::vector<std::string> labels;
    // The members of kind 152 point into these strings, so clearing them again would leave an
    // existing table with dangling labels. LayoutBuild must therefore run only once, as
    // LayoutTable sees to.
    labels.clear();
    labels.reserve(kSMeshGridSize * kSMeshGridSize);
    for (int i = 0; i < kSMeshGridSize; ++i)
      for (int j = 0; j < kSMeshGridSize; ++j)
        labels.push_back("p[" + std::to_string(i) + "][" + std::to_string(j) + "] ");
    // The addresses are taken only after the vector is complete; from here on neither the vector
    // nor its strings may change.
    for (const std::string& label : labels) mesh.push_back(LayR(label.c_str(), 3));
    def(152, std::move(mesh));
  }
  // The count has a type of its own so that its row carries kPointCount, which lets
  // WriteSubrecordField limit the typed number to the points it can hold.
  def(154, with(LayoutSolidHead(), {LayI32("flg  "), LayoutM(LayoutType::kPointCount, "cnt  "),
                                    LayoutTextAs(LayoutM(LayoutType::kPoints, "p"), "p    ")}));
  def(160, {LayH8("atr  "), LayU16("col  "), LaySTY("sty  "), LaySTY("histy"), LaySUR("sur  "), LayCH(),
            LayR("o    ", 3), LayR("r    ", 2), LayR("x    ", 3), LayR("y    ", 3)});
  def(161,
      {LayH8("atr  "), LayU16("col  "), LaySTY("sty  "), LaySTY("histy"), LayMEA("mea  "), LaySUR("sur  "), LayCH(),
       LayR("o    ", 3), LayR("r    ", 2), LayR("x    ", 3), LayR("y    ", 3), LayR("s    "), LayR("e    ")});
  def(163, {LayH8("atr  "), LayU16("col  "), LaySTY("sty  "), LaySTY("histy"), LaySUR("sur  "), LayCH(),
            LayR("o    ", 3), LayR("x    ", 3), LayR("z    ", 3), LayR("r    ", 2), LayR("s    "), LayR("e    ")});
  // This kind can be shown but not edited, because WriteSubrecordField accepts kinds only up to
  // 183.
  def(184, {LayH8("atr   "), LayU16("col   "), LaySTY("sty   "), LaySTY("histy "), LaySTY("hasty "), LaySTY("fileNo "),
            LaySUR("sur   "), LayR("matSet[0]  ", 4), LayR("matSet[1]  ", 4), LayR("matSet[2]  ", 4),
            LayR("matSet[3]  ", 4), LayU8("fMirror  "), LayTX("code  ", 55)});

  // Composites: the head (8 members), then l and r, then the sections.
  const std::pair<int32_t, int32_t> pairs[] = {{146, 140}, {147, 141}, {150, 144}};
  // In memory the two blocks come first, at bytes 32 and 152 for kind 146, with l at 272 and r at
  // 280. The order list shows l and r (indexes 10 and 11) before the blocks (8 and 9).
  for (const auto& [k, section] : pairs)
    def(k, with(LayoutSolidHead(), {LayBLK("s[0]", section), LayBLK("s[1]", section), LayI32("l    "), LayR("r    ")}),
        {0, 1, 2, 3, 4, 5, 6, 7, 10, 11, 8, 9});
  def(164,
      {LayoutTextAs(LayH8("atr     "), "atr  "), LayoutTextAs(LayU16("col     "), "col  "), LaySTY("sty  "),
       LaySTY("histy"), LaySTY("hasty"), LaySUR("sur  "), LayHAT("hat  "), LayCH(), LayBLK("s[0]", 162),
       LayBLK("s[1]", 162), LayI32("l    "), LayR("r    ")},
      {0, 1, 2, 3, 4, 5, 6, 7, 10, 11, 8, 9});
  // Each section takes 96 bytes, so the two start at 32 and 128 and l follows at 224. As with the
  // pairs above, l and r are shown first.
  def(145, with(LayoutSolidHead(), {LaySEC("s[0]"), LaySEC("s[1]"), LayI32("l    ", 2), LayR("r    ", 2)}),
      {0, 1, 2, 3, 4, 5, 6, 7, 10, 11, 8, 9});
  def(148,
      {LayH8("atr   "), LayU16("col   "), LaySTY("sty   "), LaySTY("histy "), LaySTY("hasty "), LaySUR("sur[0]"),
       LaySUR("sur[1]"), LaySUR("sur[2]"), LaySUR("sur[3]"), LayHAT("hat[0]"), LayHAT("hat[1]"), LayHAT("hat[2]"),
       LayHAT("hat[3]"), LayCH(), LayBLK("s[0]", 142), LayBLK("s[1]", 142), LayI32("l     ", 4), LayR("r     ", 4)},
      {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 16, 17, 14, 15});
  def(149,
      {LayH8("atr   "), LayU16("col   "), LaySTY("sty   "), LaySTY("histy "), LaySTY("hasty "), LaySUR("sur[0]"),
       LaySUR("sur[1]"), LaySUR("sur[2]"), LayHAT("hat[0]"), LayHAT("hat[1]"), LayHAT("hat[2]"), LayCH(),
       LayBLK("s[0]", 143), LayBLK("s[1]", 143), LayI32("l     "), LayR("r     ")},
      {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 14, 15, 12, 13});
  // Without an order list the display follows memory: r at byte 32 and c at 152, since kind 142
  // takes 120 bytes.
  def(153, with(LayoutSolidHead(), {LayBLK("r", 142), LayBLK("c", 140)}));
  def(157,
      {LayH8("atr    "),
       LayU16("col    "),
       LaySTY("sty    "),
       LaySTY("histy  "),
       LaySTY("hasty  "),
       LayoutTextAs(LaySUR("sur[0]"), "sur[0] "),
       LayoutTextAs(LaySUR("sur[1]"), "sur[1] "),
       LayoutTextAs(LaySUR("sur[2]"), "sur[2] "),
       LayoutTextAs(LaySUR("sur[3]"), "sur[3] "),
       LayoutTextAs(LayHAT("hat[0]"), "hat[0] "),
       LayoutTextAs(LayHAT("hat[1]"), "hat[1] "),
       LayoutTextAs(LayHAT("hat[2]"), "hat[2] "),
       LayoutTextAs(LayHAT("hat[3]"), "hat[3] "),
       LayCH(),
       LayBLK("s[0]", 142),
       LayBLK("s[1]", 142),
       LayI32("l      ", 4),
       LayR("r      ", 4),
       LayR("v[0][0]", 3),
       LayR("v[0][1]", 3),
       LayR("v[0][2]", 3),
       LayR("v[0][3]", 3),
       LayR("v[1][0]", 3),
       LayR("v[1][1]", 3),
       LayR("v[1][2]", 3),
       LayR("v[1][3]", 3)},
      {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 16, 17, 18, 22, 19, 23, 20, 24, 21, 25, 14, 15});

  // Embedded kinds first, so that a block's size is known where it is used.
  for (int32_t k : {124, 125, 140, 141, 142, 143, 144, 162}) LayoutPlace(&t[k], t);
  // The embedded kinds are placed a second time with the same result, because LayoutPlace starts
  // again from offset 0.
  for (int32_t k = 1; k <= 184; ++k)
    if (t[k].defined) LayoutPlace(&t[k], t);
  return t;
}

// The table is built at the first call and is constant afterwards. LayoutBuild hands its own
// unfinished table to LayoutPlace, as calling this function from there would re-enter the
// initialisation of the static.
const LayoutKinds& LayoutTable() {
  static const LayoutKinds table = LayoutBuild();
  return table;
}

// ---- Formatting -----------------------------------------------------------

std::string LayoutFormat(const char* format, ...) __attribute__((format(printf, 1, 2)));
std::string LayoutFormat(const char* format, ...) {
  char buffer[512];
  va_list args;
  va_start(args, format);
  const int n = std::vsnprintf(buffer, sizeof buffer, format, args);
  va_end(args);
  if (n < 0) return {};
  // The returned length leaves out the NUL, so 511 characters still fit the buffer and 512 do not.
  if (static_cast<size_t>(n) < sizeof buffer) return std::string(buffer, static_cast<size_t>(n));
  std::string big(static_cast<size_t>(n) + 1, '\0');
  // The first vsnprintf used up the argument list, so it has to be started again for the second
  // pass.
  va_start(args, format);
  std::vsnprintf(big.data(), big.size(), format, args);
  va_end(args);
  big.resize(static_cast<size_t>(n));
  return big;
}

// The high half comes first and the ":" only separates the halves: 4294967298 shows as
// 0x00000001:00000002, which HexStrToInt reads back to the same value.
std::string LayoutKeyText(uint64_t v) {
  return LayoutFormat("0x%08x:%08x", static_cast<unsigned>(v >> 32), static_cast<unsigned>(v & 0xFFFFFFFFu));
}

// A label of the table (UTF-8 in the source) in CP932.
std::string LayoutLabel(const char* utf8) { return utf8 ? Jp(utf8) : ""; }

// Copying the bytes works at any address, so a block held in a plain char buffer needs no
// particular alignment.
template <typename T>
T LayoutRead(const char* at) {
  T v;
  std::memcpy(&v, at, sizeof v);
  return v;
}

// Moves the part down to bit 0 and masks it: shift 21 and width 3 take 3 out of 0x00600000. The
// full width of 32 is handled apart because shifting by 32 is undefined. EditApply uses the same
// mask when it writes the part back.
unsigned LayoutBits(uint32_t word, int shift, int width) {
  return static_cast<unsigned>((word >> shift) & ((width >= 32 ? 0xFFFFFFFFu : (1u << width) - 1)));
}

struct LayoutBitPart {
  const char* name;
  uint8_t shift;
  uint8_t width;
};
// MemberText picks these entries by index and MemberRows uses a fixed count of 9, so adding or
// moving an entry means changing both. Bits 0 to 4 of the word belong to no part and are not
// shown.
constexpr LayoutBitPart kLayoutSurfaceParts[] = {{"s", 31, 1}, {"l", 30, 1},    {"h", 28, 2},
                                                 {"g", 27, 1}, {"f", 26, 1},    {"p", 25, 1},
                                                 {"e", 24, 1}, {"fill", 21, 3}, {"fill_col", 5, 16}};
// This table and the next hold three parts each, a number that both MemberRows and MemberText rely
// on.
constexpr LayoutBitPart kLayoutHatchParts[] = {{"c", 28, 4}, {"a", 20, 8}, {"p", 12, 8}};
constexpr LayoutBitPart kLayoutMeasureParts[] = {{"s", 19, 6}, {"e", 13, 6}, {"n", 27, 1}};

// Size, shift and width keep their defaults here; text fields and bit fields need them set by the
// caller, as EditApply depends on them.
InspectorField LayoutField(InspectorField::Form form, uint32_t offset,
                           InspectorField::Base base = InspectorField::kBlock) {
  InspectorField f;
  f.form = form;
  f.offset = offset;
  f.base = base;
  return f;
}

InspectorField LayoutBitField(uint32_t offset, uint8_t shift, uint8_t width) {
  InspectorField f = LayoutField(InspectorField::kBits, offset);
  f.shift = shift;
  f.width = width;
  return f;
}

// ---- The walk ---------------------------------------------------------------

class LayoutWalker {
 public:
  // One of the two targets may be null, and the walk then skips that kind of output. Since both
  // outputs use the same walk, they show the members in the same sequence.
  LayoutWalker(std::vector<InspectorRow>* rows, std::string* text) : m_rows(rows), m_text(text) {}

  // A block of `kind` at `data`, whose first byte lies at `origin` of the
  // top block.
  void Walk(int32_t kind, const char* data, uint32_t origin, int depth);

 private:
  // The kind is '0' for a label row without a value, '1' for integers, '3' for reals and '4' for
  // texts. Editing counts the rows other than '0', so a label pushed with another kind would shift
  // the ordinals behind it. The caller checks m_rows first.
  void Row(std::string value, std::string label, char kind, InspectorField field = {}) {
    m_rows->push_back(InspectorRow{std::move(value), std::move(label), kind, field});
  }
  void Line(const std::string& line) { *m_text += line; }
  void Member(const LayoutMember& m, const char* data, uint32_t origin, int depth);
  void MemberRows(const LayoutMember& m, const char* at, uint32_t field, int depth);
  void MemberText(const LayoutMember& m, const char* at);
  void TextRows(const std::string& label, int depth, bool labelled, const std::string& stored,
                InspectorField storedField);
  void ArrayText(const LayoutMember& m, const char* at, const std::string& label, bool labelled);

  std::vector<InspectorRow>* m_rows;
  std::string* m_text;
  // The separately held parts of the block being walked.
  const char* m_heldText = nullptr;
  // Walk sets these from the block before visiting its members, and the pointer members read them
  // later. They refer to memory of the block's owner, which must outlive the walk.
  const SPolylinePoint* m_points = nullptr;
  int32_t m_pointCount = 0;
};

void LayoutWalker::Walk(int32_t kind, const char* data, uint32_t origin, int depth) {
  // A spiral has no layout of its own here and is shown with that of a parc.
  if (kind == kKindSpiral) kind = kKindParc;
  // A kind outside the table or a null block produces no output at all; the check must precede the
  // table access, which is not bounds-checked.
  if (kind < 1 || kind > 184 || !data) return;
  const LayoutKind& layout = LayoutTable()[kind];
  if (!layout.defined) return;
  // Only the kinds that are embedded in composites show their depth.
  switch (kind) {
    case 124:
    case 125:
    case 140:
    case 141:
    case 142:
    case 143:
    case 144:
    case 162:
      break;
    default:
      depth = 0;
  }
  // The pointer is taken through the PText struct because a kTextPtr member's own position is not
  // used when its text is shown.
  if (kind == kKindPtext) m_heldText = LayoutRead<const char*>(data + offsetof(PText, text));
  if (kind == kKindSpolyline) {
    m_points = LayoutRead<const SPolylinePoint*>(data + offsetof(SPolyline, p));
    m_pointCount = LayoutRead<int32_t>(data + offsetof(SPolyline, cnt));
    // A null pointer or a negative count is treated as no points, so the loops over the points
    // need no further check.
    if (!m_points || m_pointCount < 0) m_pointCount = 0;
  }
  // The order list only changes the sequence of the visits; each member is still read at the
  // offset placed for it.
  if (layout.order.empty()) {
    for (const LayoutMember& m : layout.members) Member(m, data, origin, depth);
  } else {
    for (const int i : layout.order) Member(layout.members[static_cast<size_t>(i)], data, origin, depth);
  }
}

void LayoutWalker::Member(const LayoutMember& m, const char* data, uint32_t origin, int depth) {
  // These members only take up room in the layout, which keeps the offsets of the members behind
  // them right.
  if (m.type == LayoutType::kChildren || m.type == LayoutType::kSkip) return;
  const char* at = data + m.offset;
  if (m.type == LayoutType::kBlock || m.type == LayoutType::kSection) {
    const std::string title = LayoutLabel(m.label);
    if (m_rows) Row("", title, '0');
    if (m_text) Line(" " + title + " :\r\n");
    if (m.type == LayoutType::kBlock) {
      // The origin is passed down so that fields count from the top block, where an edit is
      // applied. In kind 131 the block end lies at 136, and its r, at 48 within kind 124, gets the
      // offset 184.
      Walk(m.count, at, origin + m.offset, 1);
      return;
    }
    // The section record of a sline2: its eight members one level deeper.
    static const std::vector<LayoutMember> section = [] {
      LayoutKind k;
      k.members = {LayH8("atr  "),   LayU16("col  "),  LaySTY("sty  "),  LaySUR("sur  "),
                   LayR("o    ", 3), LayR("x    ", 3), LayR("z    ", 3), LayR("w    ")};
      // The eight members are placed once, on first use. They contain no embedded block, so
      // LayoutPlace does not consult the table passed to it.
      LayoutPlace(&k, LayoutTable());
      return k.members;
    }();
    for (const LayoutMember& s : section) {
      // The offsets of the section and of the member within it are both added, since the section
      // has no entry in the table that Walk could visit.
      if (m_rows) MemberRows(s, at + s.offset, origin + m.offset + s.offset, 1);
      if (m_text) MemberText(s, at + s.offset);
    }
    return;
  }
  if (m_rows) MemberRows(m, at, origin + m.offset, depth);
  if (m_text) MemberText(m, at);
}

// Gives two value rows for the same bytes: one shows them as stored, the other converted to
// Shift_JIS. The fields differ only in their form, so an edit in the second row is converted back
// to EUC-JP. Each text therefore counts twice in the row ordinals.
void LayoutWalker::TextRows(const std::string& label, int depth, bool labelled, const std::string& stored,
                            InspectorField storedField) {
  if (labelled) Row("", label, '0');
  // For a member without a label the value -1 makes IndentLabel drop the leading full-width space,
  // as there is no label row to sit under.
  const int sub = labelled ? depth : -1;
  Row(stored, IndentLabel(Jp("　original"), sub), '4', storedField);
  InspectorField sjis = storedField;
  sjis.form = InspectorField::kTextSjis;
  Row(EucToSjisText(stored), IndentLabel(Jp("　ToSJIS"), sub), '4', sjis);
}

// Each value row carries the field that an edit of it writes, with `field` as the member's offset
// in the top block. An array gets a label row, if it has a label, and then one row per element.
// Adding or dropping a value row here changes the ordinals that WriteSubrecordField looks up.
void LayoutWalker::MemberRows(const LayoutMember& m, const char* at, uint32_t field, int depth) {
  const bool labelled = m.label != nullptr;
  const std::string label = IndentLabel(LayoutLabel(m.label), depth);
  const int sub = labelled ? depth : -1;
  auto subLabel = [sub](const std::string& cp932) { return IndentLabel(cp932, sub); };
  auto element = [&subLabel](int i) { return subLabel(kLayoutFullWidthSpace + LayoutFormat("[%d]", i)); };
  const int n = m.count;
  switch (m.type) {
    case LayoutType::kInt32:
    case LayoutType::kPointCount: {
      // Only the point count gets the special form; array elements are written as plain int32
      // values.
      const InspectorField::Form form =
          m.type == LayoutType::kPointCount ? InspectorField::kPointCount : InspectorField::kInt32;
      if (n == 0) {
        Row(LayoutFormat("%d", LayoutRead<int32_t>(at)), label, '1', LayoutField(form, field));
        return;
      }
      if (labelled) Row("", label, '0');
      for (int i = 0; i < n; ++i)
        Row(LayoutFormat("%d", LayoutRead<int32_t>(at + 4 * i)), element(i), '1',
            LayoutField(InspectorField::kInt32, field + 4 * static_cast<uint32_t>(i)));
      return;
    }
    case LayoutType::kUInt16:
      Row(LayoutFormat("%u", LayoutRead<uint16_t>(at)), label, '1', LayoutField(InspectorField::kInt16, field));
      return;
    case LayoutType::kInt16:
      // Signed and unsigned words share one form, because the edit is cut to 16 bits and the same
      // bits are stored either way.
      Row(LayoutFormat("%d", LayoutRead<int16_t>(at)), label, '1', LayoutField(InspectorField::kInt16, field));
      return;
    case LayoutType::kUInt8:
      Row(LayoutFormat("%u", LayoutRead<uint8_t>(at)), label, '1', LayoutField(InspectorField::kInt8, field));
      return;
    case LayoutType::kHex32:
      // The "0x" in the shown value makes IsHexText take the same text as hexadecimal when it is
      // typed back.
      Row(LayoutFormat("0x%08x", LayoutRead<uint32_t>(at)), label, '1', LayoutField(InspectorField::kInt32, field));
      return;
    case LayoutType::kHex8:
      Row(LayoutFormat("0x%02x", LayoutRead<uint8_t>(at)), label, '1', LayoutField(InspectorField::kInt8, field));
      return;
    case LayoutType::kReal:
      if (n == 0) {
        // %g shows six significant digits, so 1234567.8 appears as 1.23457e+06. The field still
        // holds the full value until an edit replaces it with what was typed.
        Row(LayoutFormat("%g", LayoutRead<double>(at)), label, '3', LayoutField(InspectorField::kReal, field));
        return;
      }
      if (labelled) Row("", label, '0');
      for (int i = 0; i < n; ++i)
        Row(LayoutFormat("%g", LayoutRead<double>(at + 8 * i)), element(i), '3',
            LayoutField(InspectorField::kReal, field + 8 * static_cast<uint32_t>(i)));
      return;
    case LayoutType::kKey:
      if (n == 0) {
        Row(LayoutKeyText(LayoutRead<uint64_t>(at)), label, '1', LayoutField(InspectorField::kInt64, field));
        return;
      }
      if (labelled) Row("", label, '0');
      for (int i = 0; i < n; ++i)
        Row(LayoutKeyText(LayoutRead<uint64_t>(at + 8 * i)), element(i), '1',
            LayoutField(InspectorField::kInt64, field + 8 * static_cast<uint32_t>(i)));
      return;
    case LayoutType::kBytes:
      if (labelled) Row("", label, '0');
      for (int i = 0; i < n; ++i)
        Row(LayoutFormat("%02X", LayoutRead<uint8_t>(at + i)), element(i), '1',
            LayoutField(InspectorField::kInt8, field + static_cast<uint32_t>(i)));
      return;
    case LayoutType::kText: {
      InspectorField f = LayoutField(InspectorField::kText, field);
      f.size = m.count;
      // A text may fill its field without a NUL, so the length is limited to the field; fields
      // behind it are not read.
      TextRows(label, depth, labelled, std::string(at, strnlen(at, m.count)), f);
      return;
    }
    case LayoutType::kKindText: {
      InspectorField f = LayoutField(InspectorField::kText, 0);
      // The size must match the text buffer that WriteSubrecordField provides for a text kind, and
      // the offset is 0 because the text is the block itself.
      f.size = 1024;
      TextRows(label, depth, labelled, at, f);
      return;
    }
    case LayoutType::kTextPtr: {
      // The text lies outside the block, so the offset counts from the held buffer. The size is
      // again that of the working buffer, not the length of the present text.
      InspectorField f = LayoutField(InspectorField::kText, 0, InspectorField::kHeldText);
      f.size = 1024;
      TextRows(label, depth, labelled, m_heldText ? m_heldText : "", f);
      return;
    }
    case LayoutType::kStyle: {
      const uint16_t word = LayoutRead<uint16_t>(at);
      if (labelled) Row("", label, '0');
      // One word holds two numbers: 0x0102 shows pw 1 and lp 2. Each has a form that rewrites only
      // its own byte.
      Row(LayoutFormat("%u", word >> 8), subLabel(Jp("　pw")), '1', LayoutField(InspectorField::kByteHigh, field));
      Row(LayoutFormat("%u", word & 0xFFu), subLabel(Jp("　lp")), '1', LayoutField(InspectorField::kByteLow, field));
      return;
    }
    case LayoutType::kSurface:
    case LayoutType::kHatch:
    case LayoutType::kMeasure: {
      const uint32_t word = LayoutRead<uint32_t>(at);
      if (labelled) Row("", label, '0');
      const LayoutBitPart* parts = m.type == LayoutType::kSurface ? kLayoutSurfaceParts
                                   : m.type == LayoutType::kHatch ? kLayoutHatchParts
                                                                  : kLayoutMeasureParts;
      // These are the lengths of the tables chosen above and must change with them.
      const int count = m.type == LayoutType::kSurface ? 9 : 3;
      for (int i = 0; i < count; ++i)
        Row(LayoutFormat("%u", LayoutBits(word, parts[i].shift, parts[i].width)),
            subLabel(kLayoutFullWidthSpace + std::string(parts[i].name)), '1',
            LayoutBitField(field, parts[i].shift, parts[i].width));
      return;
    }
    case LayoutType::kDecoration: {
      const uint32_t flags = LayoutRead<uint32_t>(at);
      const uint16_t sty = LayoutRead<uint16_t>(at + 4);
      if (labelled) Row("", label, '0');
      // s, old_p and ver are parts of the flag word at the member's start and so use bit fields
      // there, while the other values have bytes of their own further on.
      Row(LayoutFormat("%u", LayoutBits(flags, 29, 3)), subLabel(Jp("　s")), '1', LayoutBitField(field, 29, 3));
      Row(LayoutFormat("%u", LayoutRead<uint16_t>(at + 6)), subLabel(Jp("　col")), '1',
          LayoutField(InspectorField::kInt16, field + 6));
      Row("", subLabel(Jp("　sty")), '0');
      Row(LayoutFormat("%u", sty >> 8), subLabel(Jp("　　pw")), '1', LayoutField(InspectorField::kByteHigh, field + 4));
      Row(LayoutFormat("%u", sty & 0xFFu), subLabel(Jp("　　lp")), '1',
          LayoutField(InspectorField::kByteLow, field + 4));
      Row(LayoutFormat("%u", LayoutRead<uint8_t>(at + 8)), subLabel(Jp("　p")), '1',
          LayoutField(InspectorField::kInt8, field + 8));
      Row(LayoutFormat("%u", LayoutBits(flags, 27, 2)), subLabel(Jp("　old_p")), '1', LayoutBitField(field, 27, 2));
      Row(LayoutFormat("%u", LayoutBits(flags, 2, 1)), subLabel(Jp("　ver")), '1', LayoutBitField(field, 2, 1));
      return;
    }
    case LayoutType::kPoints:
      for (int i = 0; i < m_pointCount; ++i) {
        const SPolylinePoint& p = m_points[i];
        // Offsets count from the first point in the held buffer. Within a point, typ is at 0, the
        // style at 2 and the three coordinates from byte 8, which has to agree with
        // SPolylinePoint. Each point adds six value rows.
        const uint32_t base = static_cast<uint32_t>(i) * sizeof(SPolylinePoint);
        Row("", label + LayoutFormat("[%d]", i), '0');
        Row(LayoutFormat("%u", static_cast<uint16_t>(p.typ)), subLabel(Jp("　typ")), '1',
            LayoutField(InspectorField::kInt16, base, InspectorField::kHeldPoints));
        Row("", subLabel(Jp("　sty")), '0');
        Row(LayoutFormat("%u", p.sty >> 8), subLabel(Jp("　　pw")), '1',
            LayoutField(InspectorField::kByteHigh, base + 2, InspectorField::kHeldPoints));
        Row(LayoutFormat("%u", p.sty & 0xFFu), subLabel(Jp("　　lp")), '1',
            LayoutField(InspectorField::kByteLow, base + 2, InspectorField::kHeldPoints));
        Row("", subLabel(Jp("　loc")), '0');
        const double xyz[3] = {p.x, p.y, p.z};
        // The coordinates are indented one level deeper than typ and sty because they belong to
        // the loc label above them.
        for (int k = 0; k < 3; ++k)
          Row(LayoutFormat("%g", xyz[k]), IndentLabel(kLayoutFullWidthSpace + LayoutFormat("[%d]", k), depth + 1), '3',
              LayoutField(InspectorField::kReal, base + 8 + 8 * static_cast<uint32_t>(k), InspectorField::kHeldPoints));
      }
      return;
    case LayoutType::kZflag:
      for (int i = 0; i < 10; ++i) {
        Row(LayoutFormat("%d", LayoutRead<int32_t>(at + 4 * i)), LayoutFormat("[%d]", i), '1',
            LayoutField(InspectorField::kInt32, field + 4 * static_cast<uint32_t>(i)));
        // Element 7, at byte 28, is shown three times: as a whole and as two decimal parts. A
        // stored 12034 gives Hi 12 and Low 34. An edit of any of the three rows rewrites the same
        // int32, and the member has twelve value rows in all.
        if (i == 7) {
          const int32_t v = LayoutRead<int32_t>(at + 28);
          Row(LayoutFormat("%d", v / 1000), Jp("　Hi"), '1', LayoutField(InspectorField::kZflagHigh, field + 28));
          Row(LayoutFormat("%d", v % 1000), Jp("　Low"), '1', LayoutField(InspectorField::kZflagLow, field + 28));
        }
      }
      return;
    default:
      return;
  }
}

// Writes an array on one or more lines, with the continuation lines indented by blanks to the
// width of the prefix. Integers and reals break after five values, keys after each one and bytes
// after ten.
void LayoutWalker::ArrayText(const LayoutMember& m, const char* at, const std::string& label, bool labelled) {
  const std::string prefix = labelled ? " " + label + " = " : " ";
  const std::string blanks(prefix.size(), ' ');
  std::string line = prefix;
  const int n = m.count;
  for (int i = 0; i < n; ++i) {
    switch (m.type) {
      case LayoutType::kInt32:
        // The separator is written before a value rather than after it, so the last value has none
        // behind it. The break falls before elements 5, 10 and so on.
        if (i > 0) line += i % 5 == 0 ? " , \r\n" + blanks : " , ";
        line += LayoutFormat("%d", LayoutRead<int32_t>(at + 4 * i));
        break;
      case LayoutType::kReal:
        if (i > 0) line += i % 5 == 0 ? " , \r\n" + blanks : " , ";
        line += LayoutFormat("%g", LayoutRead<double>(at + 8 * i));
        break;
      case LayoutType::kKey:
        if (i > 0) line += " , \r\n" + blanks;
        line += LayoutKeyText(LayoutRead<uint64_t>(at + 8 * i));
        break;
      case LayoutType::kBytes:
        if (i > 0) line += i % 10 == 0 ? " , \r\n" + blanks : " , ";
        // Each line of bytes starts with the index of its first byte, so the second line begins
        // with "10 : ".
        if (i % 10 == 0) line += LayoutFormat("%d : ", i);
        line += LayoutFormat("%02X", LayoutRead<uint8_t>(at + i));
        break;
      default:
        break;
    }
  }
  Line(line + "\r\n");
}

void LayoutWalker::MemberText(const LayoutMember& m, const char* at) {
  const char* raw = m.textLabel ? m.textLabel : m.label;
  // The marker is recognised by its address and not by being empty, so a table entry has to pass
  // kLayoutNoTextLabel itself.
  const bool labelled = raw != nullptr && raw != kLayoutNoTextLabel;
  const std::string label = labelled ? LayoutLabel(raw) : std::string();
  auto scalar = [&](const std::string& value) {
    Line(labelled ? " " + label + " = " + value + "\r\n" : " " + value + "\r\n");
  };
  // A packed word: the prefix " label :" and its parts.
  auto packed = [&](const std::string& parts) { Line(labelled ? " " + label + " :" + parts : parts); };
  switch (m.type) {
    case LayoutType::kInt32:
    case LayoutType::kPointCount:
      if (m.count == 0)
        scalar(LayoutFormat("%d", LayoutRead<int32_t>(at)));
      else
        ArrayText(m, at, label, labelled);
      return;
    case LayoutType::kReal:
    case LayoutType::kKey:
      if (m.count == 0)
        scalar(m.type == LayoutType::kReal ? LayoutFormat("%g", LayoutRead<double>(at))
                                           : LayoutKeyText(LayoutRead<uint64_t>(at)));
      else
        ArrayText(m, at, label, labelled);
      return;
    case LayoutType::kBytes:
      ArrayText(m, at, label, labelled);
      return;
    case LayoutType::kUInt16:
      scalar(LayoutFormat("%u", LayoutRead<uint16_t>(at)));
      return;
    case LayoutType::kInt16:
      scalar(LayoutFormat("%d", LayoutRead<int16_t>(at)));
      return;
    case LayoutType::kUInt8:
      scalar(LayoutFormat("%u", LayoutRead<uint8_t>(at)));
      return;
    case LayoutType::kHex32:
      scalar(LayoutFormat("0x%08x", LayoutRead<uint32_t>(at)));
      return;
    case LayoutType::kHex8:
      scalar(LayoutFormat("0x%02x", LayoutRead<uint8_t>(at)));
      return;
    case LayoutType::kText:
    case LayoutType::kKindText:
    case LayoutType::kTextPtr: {
      std::string stored;
      // Only an embedded text has a known field length to stop at; the other two are read up to
      // their NUL, and a missing held text shows as empty.
      if (m.type == LayoutType::kText)
        stored.assign(at, strnlen(at, m.count));
      else if (m.type == LayoutType::kKindText)
        stored = at;
      else if (m_heldText)
        stored = m_heldText;
      switch (m.textForm) {
        case LayoutTextForm::kBoth:
          Line(" original = " + stored + "\r\n");
          Line(" ToSJIS   = " + EucToSjisText(stored) + "\r\n");
          return;
        case LayoutTextForm::kSjisOnly:
          scalar(EucToSjisText(stored));
          return;
        case LayoutTextForm::kNumberName:
          Line(" name : original = " + stored + "\r\n");
          // The blanks have the width of " name :", so the converted text lines up under the
          // original one.
          Line(std::string(std::strlen(" name :"), ' ') + " ToSJIS   = " + EucToSjisText(stored) + "\r\n");
          return;
        default:
          scalar(stored);
          return;
      }
    }
    case LayoutType::kStyle: {
      const uint16_t word = LayoutRead<uint16_t>(at);
      packed(LayoutFormat(" pw = %u , lp = %u\r\n", word >> 8u, word & 0xFFu));
      return;
    }
    case LayoutType::kHatch:
    case LayoutType::kMeasure: {
      const uint32_t w = LayoutRead<uint32_t>(at);
      const LayoutBitPart* parts = m.type == LayoutType::kHatch ? kLayoutHatchParts : kLayoutMeasureParts;
      packed(LayoutFormat(" %s = %u , %s = %u , %s = %u\r\n", parts[0].name,
                          LayoutBits(w, parts[0].shift, parts[0].width), parts[1].name,
                          LayoutBits(w, parts[1].shift, parts[1].width), parts[2].name,
                          LayoutBits(w, parts[2].shift, parts[2].width)));
      return;
    }
    case LayoutType::kSurface: {
      const uint32_t w = LayoutRead<uint32_t>(at);
      // The prefix is a blank, the label and " :", three characters more than the label; without a
      // label the continuation lines start at the margin.
      const std::string blanks(labelled ? label.size() + 3 : 0, ' ');
      auto b = [w](int i) { return LayoutBits(w, kLayoutSurfaceParts[i].shift, kLayoutSurfaceParts[i].width); };
      // The arguments follow the sequence of kLayoutSurfaceParts: indexes 0 to 3 on the first
      // line, 4 to 6 on the second, 7 and 8 on the third.
      packed(LayoutFormat(" s = %u , l = %u , h = %u , g = %u\r\n", b(0), b(1), b(2), b(3)) + blanks +
             LayoutFormat(" f = %u , p = %u , e = %u\r\n", b(4), b(5), b(6)) + blanks +
             LayoutFormat(" fill = %u , fill_col = %u\r\n", b(7), b(8)));
      return;
    }
    case LayoutType::kDecoration: {
      const uint32_t flags = LayoutRead<uint32_t>(at);
      const uint16_t sty = LayoutRead<uint16_t>(at + 4);
      // The same width as in the surface case, so that the second line starts under the first
      // part.
      const std::string blanks(labelled ? label.size() + 3 : 0, ' ');
      packed(LayoutFormat(" s = %u , col = %u , sty-pw = %u , sty-lp = %u\r\n", LayoutBits(flags, 29, 3),
                          LayoutRead<uint16_t>(at + 6), sty >> 8u, sty & 0xFFu) +
             blanks +
             LayoutFormat(" p = %u , old_p = %u , ver = %u\r\n", LayoutRead<uint8_t>(at + 8), LayoutBits(flags, 27, 2),
                          LayoutBits(flags, 2, 1)));
      return;
    }
    case LayoutType::kPoints: {
      const std::string prefix = labelled ? " " + label + " : " : " ";
      const std::string blanks(prefix.size(), ' ');
      std::string out = prefix;
      for (int i = 0; i < m_pointCount; ++i) {
        const SPolylinePoint& p = m_points[i];
        // The first point follows the prefix on its line; later points start with blanks of the
        // same width.
        if (i > 0) out += blanks;
        out += LayoutFormat("typ = %u , sty-pw = %u , sty-lp = %u\r\n", static_cast<uint16_t>(p.typ), p.sty >> 8u,
                            p.sty & 0xFFu);
        out += blanks + LayoutFormat("loc = %g , %g , %g\r\n", p.x, p.y, p.z);
      }
      // No points: the prefix alone would leave an open line.
      if (m_pointCount > 0) Line(out);
      return;
    }
    case LayoutType::kZflag:
      for (int i = 0; i < 10; ++i) {
        const int32_t v = LayoutRead<int32_t>(at + 4 * i);
        Line(LayoutFormat(" %d\r\n", v));
        // The two parts of element 7 follow directly behind its own line, as in the rows.
        if (i == 7) {
          Line(LayoutFormat(" Hi = %d\r\n", v / 1000));
          Line(LayoutFormat(" Low = %d\r\n", v % 1000));
        }
      }
      return;
    default:
      return;
  }
}

}  // namespace

// The rows are added to what the vector already holds, so the caller clears it if needed. `data`
// must be a block in the store's memory layout for the kind, as members are read at fixed offsets
// without a length check.
void InspectorFieldRows(int32_t kind, const void* data, int depth, std::vector<InspectorRow>* rows) {
  if (!rows) return;
  LayoutWalker walker(rows, nullptr);
  walker.Walk(kind, static_cast<const char*>(data), 0, depth);
}

// Appends to the text without clearing it, and always starts at depth 0, since the text lines are
// not indented by depth.
void InspectorFieldText(int32_t kind, const void* data, std::string* text) {
  if (!text) return;
  LayoutWalker walker(nullptr, text);
  walker.Walk(kind, static_cast<const char*>(data), 0, 0);
}

bool HasInspectorLayout(int32_t kind) {
  // The spiral is answered before the table is consulted, because Walk shows it through the parc's
  // entry.
  if (kind == kKindSpiral) return true;
  return kind >= 1 && kind <= 184 && LayoutTable()[kind].defined;
}

int32_t InspectorLayoutSize(int32_t kind) {
  if (kind == kKindSpiral) kind = kKindParc;
  // Returns 0 for a kind without a layout. The text kinds also give 0, as their length is not
  // fixed, so a 0 alone does not mean that nothing can be shown; HasInspectorLayout tells that.
  if (!HasInspectorLayout(kind)) return 0;
  return LayoutTable()[kind].size;
}

std::string IndentLabel(const std::string& label, int depth) {
  if (depth >= 0) {
    std::string out;
    for (int i = 0; i < depth; ++i) out += kLayoutFullWidthSpace;
    return out + label;
  }
  std::string out;
  for (size_t i = 0; i < label.size(); ++i) {
    const auto c = static_cast<unsigned char>(label[i]);
    if (IsSjisLeadByte(c) && i + 1 < label.size()) {
      // Double-byte characters are handled as pairs, so that a trail byte is not taken for the
      // start of a space. Only the pair 0x81 0x40 is left out.
      if (!(c == 0x81 && static_cast<unsigned char>(label[i + 1]) == 0x40)) out.append(label, i, 2);
      // Steps over the trail byte; the loop's own increment then moves on to the next character.
      ++i;
      continue;
    }
    out += label[i];
  }
  return out;
}
