/*
 * Describes the 186 subrecord kinds by name, id and block size in one constant table, and answers
 * look-ups from a kind to its name or size and from a name back to its kind. Look-ups by kind pass
 * one range check and then index the table directly, while the look-up by name scans the rows up
 * to a null name. Compile-time checks hold the table to what these look-ups rely on, such as ids
 * in row order and names without duplicates, and keep child-chain words inside their blocks, so a
 * bad edit to a row stops the build.
 */
#include <cstring>

#include "store/dictionary.h"
#include "store/primitives.h"
#include "store/value_lines.h"

// Each row gives the name, the id, the block size in bytes and an empty handler slot. The position
// matters: kind k is read from row k - 1, so "pline", 123, sits in row 122, and a new kind can
// only go at the end, before the last row, with kSubrecordKindCount raised by one. Size 1 is
// reserved for the text kinds. The last row, with its null name, ends the scan of
// FindSubrecordKind and has no valid kind of its own.
constexpr SubrecordKindEntry SubrecordDictionary[kSubrecordKindCount + 1] = {
    {"sheetno", 1, 4, nullptr},
    {"kntable", 2, 24, nullptr},
    {"kanno", 3, 152, nullptr},
    {"pitch", 4, 8, nullptr},
    {"buzaiindex", 5, 64, nullptr},
    {"jktable", 6, 40, nullptr},
    {"page", 7, 4, nullptr},
    {"type", 8, 12, nullptr},
    {"kanidx", 9, 8, nullptr},
    {"calname", 10, 64, nullptr},
    {"zflag", 11, 40, nullptr},
    {"bidx", 12, 32, nullptr},
    {"ksizehi", 13, 40, nullptr},
    {"kidx", 14, 72, nullptr},
    {"atflg", 15, 4, nullptr},
    {"edakanidx", 16, 8, nullptr},
    {"bziidx", 17, 8, nullptr},
    {"count", 18, 12, nullptr},
    {"kazu", 19, 80, nullptr},
    {"talkan", 20, 32, nullptr},
    {"talbzi", 21, 64, nullptr},
    {"crosno", 22, 4, nullptr},
    {"shinno", 23, 4, nullptr},
    {"kabeno", 24, 4, nullptr},
    {"acbzi", 25, 56, nullptr},
    {"acflg", 26, 12, nullptr},
    {"stbzi", 27, 96, nullptr},
    {"acdor", 28, 4, nullptr},
    {"ksan", 29, 80, nullptr},
    {"jktype", 30, 24, nullptr},
    {"mkan", 31, 56, nullptr},
    {"ekan", 32, 56, nullptr},
    {"joint", 33, 104, nullptr},
    {"duct", 34, 264, nullptr},
    {"ktype", 35, 80, nullptr},
    {"kouji", 36, 4, nullptr},
    {"jsize", 37, 40, nullptr},
    {"acflg2", 38, 4, nullptr},
    {"buzai", 39, 16, nullptr},
    {"bzi", 40, 24, nullptr},
    {"kigo", 41, 80, nullptr},
    {"kfuka", 42, 40, nullptr},
    {"htani", 43, 40, nullptr},
    {"kryuuryou", 44, 40, nullptr},
    {"hryuuryou", 45, 120, nullptr},
    {"ksethuzoku", 46, 48, nullptr},
    {"dfuuryou", 47, 40, nullptr},
    {"sphed", 48, 16, nullptr},
    {"hbzino", 49, 4, nullptr},
    {"fbzino", 50, 4, nullptr},
    {"upbzino", 51, 16, nullptr},
    {"dnbzino", 52, 16, nullptr},
    {"kbzino", 53, 16, nullptr},
    {"kaku", 54, 16, nullptr},
    {"maru", 55, 16, nullptr},
    {"footing", 56, 16, nullptr},
    {"kabe", 57, 12, nullptr},
    {"hari", 58, 12, nullptr},
    {"kohari", 59, 12, nullptr},
    {"dorno", 60, 16, nullptr},
    {"uphari", 61, 12, nullptr},
    {"dnhari", 62, 12, nullptr},
    {"slant", 63, 20, nullptr},
    {"dsonshithu", 64, 152, nullptr},
    {"ksonshithu", 65, 128, nullptr},
    {"gaku", 66, 12, nullptr},
    {"door", 67, 20, nullptr},
    {"totalkan", 68, 304, nullptr},
    {"totaljoint", 69, 88, nullptr},
    {"totalben", 70, 88, nullptr},
    {"totalduct", 71, 152, nullptr},
    {"totalbzi", 72, 128, nullptr},
    {"totalkou", 73, 288, nullptr},
    {"fl", 74, 4, nullptr},
    {"totalcam", 75, 504, nullptr},
    {"sbzino", 76, 4, nullptr},
    {"upstno", 77, 8, nullptr},
    {"dnstno", 78, 8, nullptr},
    {"steel", 79, 20, nullptr},
    {"kaku2", 80, 28, nullptr},
    {"chgidx", 81, 16, nullptr},
    {"kutidt", 82, 80, nullptr},
    {"kai", 83, 4, nullptr},
    {"aclay", 84, 88, nullptr},
    {"partnew", 85, 4, nullptr},
    {"mat3", 86, 72, nullptr},
    {"mat4", 87, 128, nullptr},
    {"loc", 88, 24, nullptr},
    {"dloc", 89, 16, nullptr},
    {"ploc", 90, 8, nullptr},
    {"vec", 91, 24, nullptr},
    {"dvec", 92, 16, nullptr},
    {"pvec", 93, 8, nullptr},
    {"color", 94, 4, nullptr},
    {"style", 95, 4, nullptr},
    {"size", 96, 8, nullptr},
    {"radius", 97, 8, nullptr},
    {"angle", 98, 8, nullptr},
    {"string", 99, 1, nullptr},
    {"name", 100, 1, nullptr},
    {"filename", 101, 1, nullptr},
    {"modelno", 102, 4, nullptr},
    {"drawno", 103, 4, nullptr},
    {"partno", 104, 4, nullptr},
    {"group", 105, 16, nullptr},
    {"index", 106, 8, nullptr},
    {"indexcount", 107, 4, nullptr},
    {"startangle", 108, 8, nullptr},
    {"endangle", 109, 8, nullptr},
    {"modecount", 110, 4, nullptr},
    {"entitycount", 111, 4, nullptr},
    {"mode", 112, 4, nullptr},
    {"modeno", 113, 4, nullptr},
    {"entitymask", 114, 192, nullptr},
    {"layermask", 115, 1550, nullptr},
    {"modelmask", 116, 64, nullptr},
    {"drawmask", 117, 64, nullptr},
    {"real", 118, 8, nullptr},
    {"height", 119, 8, nullptr},
    {"width", 120, 8, nullptr},
    {"filepointer", 121, 8, nullptr},
    {"ppoint", 122, 32, nullptr},
    {"pline", 123, 72, nullptr},
    {"pcircle", 124, 120, nullptr},
    {"parc", 125, 136, nullptr},
    {"ptext", 126, 216, nullptr},
    {"layeratr", 127, 6200, nullptr},
    {"grid", 128, 72, nullptr},
    {"measuresize", 129, 184, nullptr},
    {"gfirst", 130, 8, nullptr},
    {"ppipe", 131, 256, nullptr},
    {"ptube", 132, 392, nullptr},
    {"pspline", 133, 256, nullptr},
    {"depth", 134, 8, nullptr},
    {"spiral", 135, 136, nullptr},
    {"entname", 136, 1, nullptr},
    {"deptharea", 137, 24, nullptr},
    {"pclip", 138, 104, nullptr},
    {"ino", 139, 8, nullptr},
    {"scircle", 140, 120, nullptr},
    {"sarc", 141, 128, nullptr},
    {"srectangle", 142, 120, nullptr},
    {"sfan", 143, 136, nullptr},
    {"spolygon", 144, 120, nullptr},
    {"sline2", 145, 248, nullptr},
    {"scircle2", 146, 288, nullptr},
    {"sarc2", 147, 304, nullptr},
    {"srectangle2", 148, 344, nullptr},
    {"sfan2", 149, 336, nullptr},
    {"spolygon2", 150, 288, nullptr},
    {"sball", 151, 64, nullptr},
    {"smesh", 152, 1576, nullptr},
    {"srectcircle", 153, 272, nullptr},
    {"spolyline", 154, 48, nullptr},
    {"loc2", 155, 48, nullptr},
    {"dloc2", 156, 32, nullptr},
    {"srectangle8", 157, 536, nullptr},
    {"time", 158, 4, nullptr},
    {"raster", 159, 4, nullptr},
    {"pellipse", 160, 112, nullptr},
    {"pelliparc", 161, 128, nullptr},
    {"sellipse", 162, 120, nullptr},
    {"selliparc", 163, 128, nullptr},
    {"sellipse2", 164, 288, nullptr},
    {"version", 165, 4, nullptr},
    {"int", 166, 4, nullptr},
    {"uint", 167, 4, nullptr},
    {"number", 168, 4, nullptr},
    {"flag", 169, 4, nullptr},
    {"switch", 170, 4, nullptr},
    {"accolor", 171, 200, nullptr},
    {"numbername", 172, 68, nullptr},
    {"measurepnt", 173, 32, nullptr},
    {"measurelink", 174, 16, nullptr},
    {"measureap", 175, 136, nullptr},
    {"tempcolor", 176, 8, nullptr},
    {"tempstyle", 177, 8, nullptr},
    {"hagoita", 178, 24, nullptr},
    {"disp_name", 179, 1, nullptr},
    {"figgroupno", 180, 4, nullptr},
    {"t2dgroupno", 181, 8, nullptr},
    {"vamo_kind", 182, 4, nullptr},
    {"vamo_code", 183, 1, nullptr},
    {"brep", 184, 200, nullptr},
    {"lsun", 185, 8, nullptr},
    {"int186", 186, 4, nullptr},
    {nullptr, 0, 0, nullptr},
};

namespace {

// Direct indexing by kind - 1 is right only while row i holds id i + 1. Sizes must be positive
// because GetSubrecordKindSize answers 0 for an unknown kind. The closing row is left out, as its
// id and size are 0.
constexpr bool IdsRunInOrder() {
  for (int32_t i = 0; i < kSubrecordKindCount; ++i)
    if (SubrecordDictionary[i].id != i + 1 || SubrecordDictionary[i].size <= 0) return false;
  return true;
}
static_assert(IdsRunInOrder());

// Does no range check of its own: callers pass 1 to kSubrecordKindCount. In a constant expression
// a kind such as 0 would index before the table and fail to compile.
constexpr int32_t SizeOf(int32_t kind) { return SubrecordDictionary[kind - 1].size; }

// The blocks whose layout the store itself relies on.
static_assert(SizeOf(kKindPline) == sizeof(PLine));
// A field added to one of these structs changes its sizeof and stops the build until the row is
// changed with it.
static_assert(SizeOf(kKindPtext) == sizeof(PText));
static_assert(SizeOf(kKindSpolyline) == sizeof(SPolyline));
static_assert(SizeOf(kKindNumbername) == sizeof(NumberName));
// Literal sizes catch what the sizeof checks cannot: a struct and its row changed together would
// still agree with each other, but no longer with these numbers.
static_assert(SizeOf(kKindPline) == 72 && SizeOf(kKindPtext) == 216 && SizeOf(kKindSfan2) == 336 &&
              SizeOf(kKindSrectangle8) == 536 && SizeOf(kKindBrep) == 200 && SizeOf(kKindSmesh) == 1576 &&
              SizeOf(kKindLayeratr) == 6200);

// Every kind with a child chain has its `children` word inside its block,
// 8-byte aligned.
constexpr bool ChildSlotsFit() {
  for (int32_t kind = 1; kind <= kSubrecordKindCount; ++kind) {
    const int offset = ChildChainOffset(kind);
    // A negative offset means the kind has no child chain, so there is nothing to fit.
    if (offset < 0) continue;
    // The word takes 8 bytes, so its end, not just its start, must lie within the block. For
    // kSfan2-sized blocks of 336 bytes with offset 40, 40 is a multiple of 8 and 48 is within 336.
    if (offset % 8 != 0 || offset + 8 > SizeOf(kind)) return false;
  }
  return true;
}
static_assert(ChildSlotsFit());

constexpr int CountChildChainKinds() {
  int count = 0;
  // Runs from -1 to 187, past both ends of the valid kinds, so that an offset wrongly given for an
  // invalid kind also raises the count. The comparison adds 1 for a kind with a chain and 0 for
  // one without.
  for (int32_t kind = -1; kind <= kSubrecordKindCount + 1; ++kind) count += ChildChainOffset(kind) >= 0;
  return count;
}
// Giving a kind a child chain, or taking one away, means changing this number along with
// ChildChainOffset.
static_assert(CountChildChainKinds() == 26);
// The count alone would miss a moved offset, or one kind gaining a chain while another loses it;
// these samples pin single offsets, and -1 for two kinds without a chain.
static_assert(ChildChainOffset(kKindPline) == 16 && ChildChainOffset(kKindSelliparc) == 16 &&
              ChildChainOffset(kKindPtext) == 24 && ChildChainOffset(kKindSellipse2) == 24 &&
              ChildChainOffset(kKindSfan2) == 40 && ChildChainOffset(kKindSrectangle2) == 48 &&
              ChildChainOffset(kKindSrectangle8) == 48 && ChildChainOffset(kKindBrep) == -1 &&
              ChildChainOffset(kKindPpoint) == -1);

// The text kinds are exactly these six.
constexpr bool TextKindsAre() {
  int count = 0;
  for (int32_t i = 0; i < kSubrecordKindCount; ++i) count += SubrecordDictionary[i].size == 1;
  // Six rows of size 1 and six named kinds of size 1 together mean that no other kind has that
  // size. A new kind with a one-byte block would therefore fail here.
  return count == 6 && SizeOf(kKindString) == 1 && SizeOf(kKindName) == 1 && SizeOf(kKindFilename) == 1 &&
         SizeOf(kKindEntname) == 1 && SizeOf(kKindDispName) == 1 && SizeOf(kKindVamoCode) == 1;
}
static_assert(TextKindsAre());

// Names are unique, so every kind survives a write and a read by name.
constexpr bool NamesEqual(const char* a, const char* b) {
  while (*a && *a == *b) ++a, ++b;
  // The loop stops at the first difference or at the end of `a`, so this comparison also tells a
  // prefix from the full name: for "kaku" and "kaku2" it compares the terminator with '2' and
  // gives false.
  return *a == *b;
}
// Compares each pair once, as `j` starts behind `i`. With a duplicate, FindSubrecordKind would
// return the lower id for both kinds.
constexpr bool NamesUnique() {
  for (int32_t i = 0; i < kSubrecordKindCount; ++i)
    for (int32_t j = i + 1; j < kSubrecordKindCount; ++j)
      if (NamesEqual(SubrecordDictionary[i].name, SubrecordDictionary[j].name)) return false;
  return true;
}
static_assert(NamesUnique());

// The range check shared by the look-ups of name and size. Kind 186 gives row 185, the last real
// one; 0, negative kinds and 187 give null, so the closing row is never handed out.
const SubrecordKindEntry* EntryOf(int32_t kind) {
  if (kind < 1 || kind > kSubrecordKindCount) return nullptr;
  return &SubrecordDictionary[kind - 1];
}

}  // namespace

// Null for an unknown kind, so the result needs a check before it is used as a string. A name
// found points to static text and must not be freed.
const char* GetSubrecordKindName(int32_t kind) {
  const SubrecordKindEntry* e = EntryOf(kind);
  return e ? e->name : nullptr;
}

// 0 stands for an unknown kind and cannot be mistaken for a real size, since every row's size is
// positive.
int32_t GetSubrecordKindSize(int32_t kind) {
  const SubrecordKindEntry* e = EntryOf(kind);
  return e ? e->size : 0;
}

// The handlers are installed at run time into the slots of the file layer;
// the constant table's column stays empty.
SubrecordHandler GetSubrecordHandler(int32_t kind) { return LookupSubrecordHandler(kind); }

// The match is exact and case-sensitive: "kaku2" gives 80, "Kaku2" gives 0. A null or unknown name
// also gives 0, which is no kind's id. The cost grows with the row's position, up to 186 string
// comparisons for an unknown name.
int32_t FindSubrecordKind(const char* name) {
  if (!name) return 0;
  for (const SubrecordKindEntry* e = SubrecordDictionary; e->name; ++e)
    if (std::strcmp(e->name, name) == 0) return e->id;
  return 0;
}
