// Architecture log lines, chain colours and the source text entity.
#include "convert_arch_elec/arch_log.h"

#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <iterator>

#include "parts/conveyance_helpers.h"
#include "platform/jtext.h"
#include "platform/mode.h"
#include "platform/paths.h"
#include "platform/text.h"
#include "store/dictionary.h"
#include "store/entity_classes.h"
#include "store/index.h"
#include "store/primitives.h"
#include "store/store.h"

namespace {

// Code 8192 is row 0 of kMemberTypes. A row is found by subtraction alone, so the table must stay
// in code order without gaps.
constexpr uint32_t kFirstMemberCode = 8192;
constexpr uint32_t kTrapezoidalBeamCode = 8199;
// Serves both as the row count of the suffix table and as the highest haunch kind accepted.
// Raising it without adding rows would leave null texts in the table.
constexpr int kHaunchKinds = 8;

constexpr int32_t kVariantSingleMemberSource = 87;
constexpr int32_t kVariantGroupFigureSource = 89;
// The software type that keeps the figure's text without the source word.
constexpr int kPlainTextSoftwareType = 5;

// Which values of the member attribute a member type shows.
enum class Values { Box2, Box3, Round, Section, Trapezoid, Arc13, TrapezoidBeam, Arc123, Slab, Opening };

// A row gives the member's name in both languages and, through Values, the numbers that follow it.
// Types with different names can so share one format: slab, ceiling and roof each print just the
// thickness.
struct MemberType {
  const char* japanese;
  const char* english;
  Values values;
};

// By class code from 8192 on.
constexpr MemberType kMemberTypes[] = {
    {"角柱", "Rectangular Column", Values::Box2},
    {"ユーザ柱", "Free Shape Column", Values::Box2},
    {"基礎", "Foundation", Values::Box3},
    {"丸柱", "Round Column", Values::Round},
    {"H鋼柱", "H-Steel Column", Values::Section},
    {"台形壁", "Trapezoidal Wall", Values::Trapezoid},
    {"円弧壁", "Arc Wall", Values::Arc13},
    {"台形梁", "Trapezoidal Beam", Values::TrapezoidBeam},
    {"H鋼梁", "H-Steel Beam", Values::Section},
    {"円弧梁", "Arc Beam", Values::Arc123},
    {"スラブ", "Slab", Values::Slab},
    {"天井", "Ceiling", Values::Slab},
    {"ドア", "Door", Values::Opening},
    {"窓", "Window", Values::Opening},
    {"Ｈ鋼基礎", "H-Steel Foundation", Values::Section},
    {"屋根", "Roof", Values::Slab},
};

// Haunch kinds 1..8 of the trapezoidal beam. The English texts are the
// ones users' logs have always shown, spelling included.
constexpr const char* kHaunchSuffixes[kHaunchKinds][2] = {
    {"-水平勾配片ハンチ", "-Horizontal Slope Hunch (one side)"},
    {"-水平ドロップ片ハンチ", "-Horizontal Drop Hunch (one side)"},
    {"-垂直勾配片ハンチ", "-Vertical Slope Hunch (one side)"},
    {"-垂直ドロップ片ハンチ", "-Vertical Drop Hunch (one side)"},
    {"-水平勾配両ハンチ", "-Horizontal Slope Hunch (both sidese)"},
    {"-水平ドロップ両ハンチ", "-Horizontal Drop Hunch (both sides)"},
    {"-垂直勾配両ハンチ", "-Vertical Slope Hunch (both sides)"},
    {"-垂直ドロップ両ハンチ", "-Vertical Drop Hunch (both sides)"},
};

// The element number and the category word: "12,,Architecture".
std::string LineHead(uint64_t element) {
  // The number is printed as signed, so an element number beyond the int64 range would come out
  // negative.
  return FormatString("%" PRId64, static_cast<int64_t>(element)) + JpEn(",,建築", ",,Architecture");
}

std::string UnknownLine(uint64_t element) {
  return FormatString("%" PRId64, static_cast<int64_t>(element)) + JpEn(",,不明(建築)", ",,Unknown(Architecture)");
}

bool IsFilledArea(const Index* e) { return e->classNo == kClassSurface && e->variant == kVariantColouredArea; }

int32_t ColourOf(const Index* e) {
  int32_t colour = 0;
  if (GetSubrecord(e, kKindColor, 1, &colour) != kDbOk) return 0;
  return colour;
}

}  // namespace

std::string FormatArchMemberLogLine(uint64_t element, const ArchMemberLogValues* member) {
  if (member == nullptr) return UnknownLine(element);
  const std::string head = LineHead(element);
  const uint32_t code = member->classCode;
  // The table covers 8192 to 8207. Any other code is logged as the bare number, for instance
  // "12,,Architecture,8208", so the figure still gets its line.
  if (code < kFirstMemberCode || code - kFirstMemberCode >= std::size(kMemberTypes)) {
    return head + FormatString(",%" PRIu32, code);
  }
  const MemberType& type = kMemberTypes[code - kFirstMemberCode];
  std::string name = JpEn(type.japanese, type.english);
  // A haunch kind outside 1 to 8 counts as no haunch, and a kind set on another member type is
  // ignored. The flag decides both the name suffix and the longer value list further down, which
  // keeps the two in step.
  const bool haunched = code == kTrapezoidalBeamCode && member->haunchKind >= 1 && member->haunchKind <= kHaunchKinds;
  if (haunched) {
    // Kinds count from 1 and rows from 0: kind 3 reads row 2, the vertical slope on one side.
    const char* const* suffix = kHaunchSuffixes[member->haunchKind - 1];
    name += JpEn(suffix[0], suffix[1]);
  }
  // These pointers look into name and head, so neither string may change from here on; the suffix
  // has to be appended before this point.
  const char* n = name.c_str();
  const char* h = head.c_str();
  const ArchMemberLogValues& m = *member;
  switch (type.values) {
    case Values::Box2:
      return FormatString("%s,%s,%g,%g", h, n, m.boxSizes[0], m.boxSizes[1]);
    case Values::Box3:
      return FormatString("%s,%s,%g,%g,%g", h, n, m.boxSizes[0], m.boxSizes[1], m.boxSizes[2]);
    case Values::Round:
      return FormatString("%s,%s,%g", h, n, m.roundSize);
    case Values::Section:
      return FormatString("%s,%s,%g,%g,%g,%g", h, n, m.sectionSizes[0], m.sectionSizes[1], m.sectionSizes[2],
                          m.sectionSizes[3]);
    case Values::Trapezoid:
      return FormatString("%s,%s,%g", h, n, m.trapezoidWidth);
    case Values::Arc13:
      // A wall leaves out the middle arc value, while the arc beam below prints all three.
      return FormatString("%s,%s,%g,%g", h, n, m.arcValues[0], m.arcValues[2]);
    case Values::TrapezoidBeam:
      if (haunched) {
        return FormatString("%s,%s,%g,%g,%g,%g", h, n, m.trapezoidWidth, m.haunchDepth, m.beamValues[0],
                            m.beamValues[1]);
      }
      return FormatString("%s,%s,%g,%g", h, n, m.trapezoidWidth, m.haunchDepth);
    case Values::Arc123:
      return FormatString("%s,%s,%g,%g,%g", h, n, m.arcValues[0], m.arcValues[1], m.arcValues[2]);
    case Values::Slab:
      return FormatString("%s,%s,%g", h, n, m.slabThickness);
    case Values::Opening:
      return FormatString("%s,%s,%g,%g,%g", h, n, m.openingSizes[0], m.openingSizes[1], m.openingSizes[2]);
  }
  return head;
}

// An empty category is not the same as a null one: it gives the normal line with nothing after the
// last comma, "12,,Architecture,".
std::string FormatArchGroupLogLine(uint64_t element, const std::string* category) {
  if (category == nullptr) return UnknownLine(element);
  return LineHead(element) + "," + *category;
}

// The first line entity is remembered only as a fallback. For area, line A, line B the answer is
// B's colour; for area, line A it is A's. When a second one exists its colour is returned even if
// that is 0, without going back to the first.
int32_t GetChainLineColor(const Index* chain) {
  const Index* first = nullptr;
  for (const Index* e = chain; e != nullptr; e = e->next) {
    if (IsFilledArea(e)) continue;
    if (first != nullptr) return ColourOf(e);
    first = e;
  }
  return first != nullptr ? ColourOf(first) : 0;
}

bool GetArchFaceColor(const Index* chain, int32_t* colour) {
  *colour = 0;
  // Only the first filled area is looked at; a later painted one does not make up for an unpainted
  // first.
  const Index* area = chain;
  while (area != nullptr && !IsFilledArea(area)) area = area->next;
  if (area == nullptr) return false;
  // Only the header is wanted: read it in place rather than copying the
  // vertices (and any child chain) out.
  const SubrecordNode* node = FindNthSubrecord(area->firstSubrecord, kKindSpolyline, 1);
  // The length test keeps the copy below inside the stored data. A record too short for the header
  // is treated like an unpainted area.
  if (node == nullptr || node->data == nullptr || node->length < static_cast<int32_t>(sizeof(SolidHeader))) {
    return false;
  }
  // Copying into a local header avoids relying on the alignment of the stored bytes.
  SolidHeader head{};
  std::memcpy(&head, node->data, sizeof head);
  if ((head.sur & kSurFillMask) == 0) return false;
  // A surface word of 0x200060, for example, has fill bit 21 set and 3 in bits 5 to 20, so the
  // area's own colour is 3.
  const int32_t own = static_cast<int32_t>((head.sur & kSurFillColorMask) >> kSurFillColorShift);
  *colour = own != 0 ? own : ColourOf(area);
  return true;
}

// The entity is completed before it is linked, so the caller's chain never holds a half-built one.
DbStatus AddSourceTextEntity(const Point3d& reference, const std::string& text, int layer, Index** chain,
                             bool groupFigure) {
  Index* e = nullptr;
  if (const DbStatus status = CreateEntity(kClassPartHead, layer, 1, 1, &e); status != kDbOk) return status;
  e->variant = static_cast<uint16_t>(groupFigure ? kVariantGroupFigureSource : kVariantSingleMemberSource);

  PPoint point{};
  point.p[0] = reference.x;
  point.p[1] = reference.y;
  point.p[2] = reference.z;
  DbStatus status = AddSubrecords(e, kKindPpoint, {&point});
  // The name is tried only after the point went in, so the status of a failed point is not
  // overwritten by a later success.
  if (status == kDbOk && !text.empty()) {
    std::string shown = text;
    // The suffix is added while the text is still CP932, because the conversion to EUC-JP below
    // takes the whole string at once.
    if (GetSoftwareType() != kPlainTextSoftwareType) shown += Jp("（KIRO・Vamo）");
    status = AddSubrecords(e, kKindName, {SjisToEucText(shown).c_str()});
  }
  if (status != kDbOk) {
    // The entity is not in the chain yet, so freeing it here is all the undoing needed.
    FreeEntity(e);
    return status;
  }
  LinkEntityChain(chain, e);
  return kDbOk;
}
