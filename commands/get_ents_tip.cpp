// The tooltip of the entity getter: the rectangle mode while a selection
// window is dragged; else the candidate number, the tentative group and a
// few lines on one representative entity (a route's material, floor levels
// and slope, a part head's name and joint, a text or dimension's text), or
// the count of selected entities with the modes that are on.
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "commands/cmd_manager.h"
#include "commands/get_ents.h"
#include "commands/naro_cmd.h"
#include "document/database.h"
#include "document/drawing_context.h"
#include "document/rubber.h"
#include "entitygeom/text_geometry.h"
#include "handover/conveyance_tables.h"
#include "handover/core_tables.h"
#include "handover/material_classes.h"
#include "platform/jtext.h"
#include "platform/text.h"
#include "store/class_table.h"
#include "store/dictionary.h"
#include "store/domain_records.h"
#include "store/index.h"
#include "store/primitives.h"
#include "store/store.h"
#include "store/value_records.h"

namespace {

// Null until SetGetterTipSink is called, and while it is null UpdateTooltip builds no text at all.
GetterTipSink* g_getterTipSinkSlot = nullptr;

constexpr int kTipTextClass = 56;
constexpr int kTipDimensionClass = 57;
constexpr int kTipPartHeadClass = 77;
constexpr int kTipRouteClass = 91;
constexpr size_t kTipTextLimit = 100;
// A line or arc of a dimension whose value text is made from it.
constexpr uint32_t kTipValueLine = 0x8000000u;
// Below this ratio of drop to run a slope reads as 1/n, above as an angle
// (tan 10 degrees).
constexpr double kTipSlopeAsRatio = 0.17632698;
constexpr double kTipPi = 3.141592654;

// Rounds half away from zero by working on the absolute value and putting the sign back: -1.25 at
// one place gives 12.5 + 0.5 = 13, so -1.3. A plain floor on the signed value would treat rises
// and falls differently.
double TipRound(double value, int places) {
  const double scale = std::pow(10.0, places);
  const double r = std::floor(std::fabs(value) * scale + 0.5) / scale;
  return value < 0 ? -r : r;
}

// For single numbers only: output beyond 63 characters is cut by vsnprintf. Longer text is
// appended to the string directly.
[[gnu::format(printf, 1, 2)]] std::string TipFormat(const char* format, ...) {
  char buffer[64];
  va_list args;
  va_start(args, format);
  std::vsnprintf(buffer, sizeof buffer, format, args);
  va_end(args);
  return buffer;
}

const PLine* TipLine(Index* e, int n) {
  void* data = nullptr;
  return GetSubrecordData(e, kKindPline, n, &data) == 0 ? static_cast<const PLine*>(data) : nullptr;
}

// A route's material name, floor levels and slope.
void TipRouteDetail(Index* e, std::string* text) {
  JktypeRecord jktype{};
  const int material = GetSubrecord(e, kKindJktype, 1, &jktype) == 0 ? jktype.dat[jktype_field::kMaterial] : 0;
  text->append("\n");
  if (const KanzaiTableRow* row = FindKanzaiTableRow(material)) text->append(row->name1);
  const int classBits = CheckMaterial(material, 3);
  const PLine* line = TipLine(e, 1);
  // Materials with a bit in either mask take their ends from the second line. The first line stays
  // in use when there is no second one.
  if ((classBits & 0xF00) || (classBits & 0xF000)) {
    if (const PLine* second = TipLine(e, 2)) line = second;
  }
  Point3d s{0, 0, 0}, t{0, 0, 0};
  if (line) {
    s = Point3d{line->s[0], line->s[1], line->s[2]};
    t = Point3d{line->e[0], line->e[1], line->e[2]};
  }
  if ((classBits & 0xF00) && line) {
    // A duct's floor level is its underside: half its height below.
    for (int n : {3, 4}) {
      if (const PLine* side = TipLine(e, n)) {
        const double half = std::fabs(side->e[2] - side->s[2]) / 2;
        s.z -= half;
        t.z -= half;
      }
    }
  }
  const double first = TipRound(s.z, 4);
  const double second = TipRound(t.z, 4);
  // Ends that agree within 0.001 after rounding count as level: one figure is shown and no slope.
  if (std::fabs(first - second) <= 0.001) {
    text->append(TipFormat("\nFL%+g", second));
    return;
  }
  text->append(TipFormat("\nFL%+g", second));
  text->append(Jp("～"));
  text->append(TipFormat("%+g", first));
  const double run = std::hypot(t.x - s.x, t.y - s.y);
  // Positive when the route falls from its start to its end. The end level is printed first and
  // the start level after it.
  const double drop = first - second;
  // A route with almost no horizontal run gets no slope text, which also keeps the division by run
  // below away from zero.
  if (std::fabs(run) <= 0.001 || std::fabs(drop) <= 0.001) return;
  if (std::fabs(drop / run) < kTipSlopeAsRatio) {
    // Run 10 and drop 0.1 have the ratio 0.01, so the text is " 1/100". A rising route has a
    // negative drop and reads " -1/100", with the sign moved in front of the fraction.
    const double ratio = TipRound(run / drop, 4);
    text->append(ratio < 0 ? TipFormat(" -1/%g", -ratio) : TipFormat(" 1/%g", ratio));
  } else {
    // The run is the first argument of atan2, so the angle is measured from the vertical: run 1
    // and drop 1.732 give 30. A rising route gives more than 90.
    text->append(TipFormat(" %g", TipRound(std::atan2(run, drop) * 180 / kTipPi, 2)));
    text->append(Jp("ﾟ"));
  }
}

// The name line is added even when the name is absent. The joint and the floor level depend on the
// head having a point subrecord.
void TipPartHeadDetail(Index* e, std::string* text) {
  void* name = nullptr;
  text->append("\n");
  if (GetSubrecordData(e, kKindName, 1, &name) == 0 && name)
    text->append(EucToSjisText(static_cast<const char*>(name)));
  void* point = nullptr;
  if (GetSubrecordData(e, kKindPpoint, 1, &point) == 0 && point) {
    void* joint = nullptr;
    int32_t code = 0;
    // Only the first four bytes of the subrecord are read. Without it the code stays 0 and is
    // looked up all the same; a code not in the table leaves the brackets empty.
    if (GetSubrecordData(e, kKindSheetno, 1, &joint) == 0 && joint) std::memcpy(&code, joint, sizeof code);
    const TugiteUnit* unit = TugiteTable::FindUnit(code);
    text->append(" (");
    if (unit) text->append(unit->name);
    text->append(")");
    text->append(TipFormat("\nFL%+g", TipRound(static_cast<const PPoint*>(point)->p[2], 3)));
  }
}

// A stored text wins. Otherwise the label is made from the first line or, when there is no line,
// from the first arc. If neither carries the value flag, the quotation marks enclose nothing.
void TipTextDetail(Index* e, std::string* text) {
  void* data = nullptr;
  std::string shown;
  if (GetSubrecordData(e, kKindPtext, 1, &data) == 0 && data) {
    const auto* ptext = static_cast<const PText*>(data);
    shown = ptext->text ? EucToSjisText(ptext->text) : std::string();
    // The stored "\n" pairs are line breaks.
    for (size_t at = shown.find("\\n"); at != std::string::npos; at = shown.find("\\n", at + 1))
      shown.replace(at, 2, "\n");
    // Cutting comes after the line breaks are replaced, so the cut cannot split a "\n" pair and
    // each break counts as one byte towards the limit.
    shown = CutTipText(shown, kTipTextLimit);
  } else {
    MeasureSizeRecord style = CurrentDrawingContext().MeasureSizeBlock;
    (void)GetSubrecord(e, kKindMeasuresize, 1, &style);  // absent: the drawing's settings stand
    char label[kDimensionLabelSize] = {};
    void* line = nullptr;
    void* arc = nullptr;
    if (GetSubrecordData(e, kKindPline, 1, &line) == 0 && line) {
      if (static_cast<const PLine*>(line)->mea & kTipValueLine)
        (void)FormatLengthLabel(*static_cast<const PLine*>(line), &style, label, sizeof label);  // bounded
    } else if (GetSubrecordData(e, kKindParc, 1, &arc) == 0 && arc) {
      if (static_cast<const PArc*>(arc)->mea & kTipValueLine)
        (void)FormatAngleLabel(*static_cast<const PArc*>(arc), &style, label, sizeof label);  // bounded
    }
    shown = EucToSjisText(label);
  }
  text->append("\n");
  text->append(Jp("｢"));
  text->append(shown);
  text->append(Jp("｣"));
}

// A dimension whose value text the tip can show.
bool TipDimensionHasValue(Index* e) {
  if (CountSubrecords(e, kKindPtext) > 0) return true;
  void* data = nullptr;
  for (int n = 1; GetSubrecordData(e, kKindPline, n, &data) == 0; ++n)
    if (data && (static_cast<const PLine*>(data)->mea & kTipValueLine)) return true;
  for (int n = 1; GetSubrecordData(e, kKindParc, n, &data) == 0; ++n)
    if (data && (static_cast<const PArc*>(data)->mea & kTipValueLine)) return true;
  return false;
}

}  // namespace

// The pointer is kept as given and never deleted here, so the caller must keep the sink alive
// until it sets another or null.
void SetGetterTipSink(GetterTipSink* sink) { g_getterTipSinkSlot = sink; }
GetterTipSink* GetGetterTipSink() { return g_getterTipSinkSlot; }

// Cuts by bytes but never inside a two-byte Shift-JIS character. A character that straddles the
// limit is kept whole, so the result can be one byte longer than the limit, plus the dots.
std::string CutTipText(const std::string& text, size_t limit) {
  if (text.size() <= limit) return text;
  size_t at = 0;
  while (at < limit) {
    const auto lead = static_cast<unsigned char>(text[at]);
    const bool wide = (lead >= 0x81 && lead <= 0x9F) || (lead >= 0xE0 && lead <= 0xFC);
    // A lead byte that ends the text counts as one byte, so the position never passes the end.
    at += wide && at + 1 < text.size() ? 2 : 1;
  }
  // Happens when the straddling character is the last one: with limit 100, a text of 101 bytes
  // whose final pair starts at 99 comes back whole, without dots.
  if (at >= text.size()) return text;
  return text.substr(0, at) + "...";
}

// Writes the caption or group count and picks the entity whose details follow. The representative
// stays null when nothing suits, and FormatEntityDetail then adds nothing.
void GetEnts::DescribeTentativeGroup(std::string* text, Index** representative) const {
  text->clear();
  *representative = nullptr;
  const int count = m_tentative.GetCount();
  if (count == 0) return;
  if (count == 1) {
    Index* e = UnitRecord(*m_tentative.Get(0));
    const char* caption = e ? GetEntityCaption(e) : nullptr;
    *text = "\"" + std::string(caption ? caption : "") + "\"";
    if (e && (e->classNo == kTipTextClass || e->classNo == kTipDimensionClass || e->classNo == kTipPartHeadClass ||
              e->classNo == kTipRouteClass))
      *representative = e;
    return;
  }
  *text = Jp("グループ<") + std::to_string(count) + Jp("ヶ>");
  Index* route = nullptr;
  Index* head = nullptr;
  Index* onlyText = nullptr;
  int texts = 0;
  Index* onlyDimension = nullptr;
  int dimensions = 0;
  Index* firstMember = UnitRecord(*m_tentative.Get(0));
  for (int i = 0; i < count; ++i) {
    Index* e = UnitRecord(*m_tentative.Get(i));
    if (!e) continue;
    if (e->classNo == kTipRouteClass) route = e;
    // A held head is replaced only while it has a real-number subrecord, so the first head without
    // one stays. With heads A (has one), B and C (have none), B is chosen.
    if (e->classNo == kTipPartHeadClass && (!head || CountSubrecords(head, kKindReal) > 0)) head = e;
    if (e->classNo == kTipTextClass) {
      ++texts;
      onlyText = e;
    }
    // Dimensions without a value are not counted, so a single one with a value is still found
    // among several.
    if (e->classNo == kTipDimensionClass && TipDimensionHasValue(e)) {
      ++dimensions;
      onlyDimension = e;
    }
  }
  // A route outranks a head, heads outrank texts and texts outrank dimensions. Several texts or
  // dimensions are represented by the first member, and only if it is of that class. With two
  // texts behind a leading dimension, the choice passes on to the dimensions.
  if (route) {
    *representative = route;
  } else if (head) {
    *representative = head;
  } else if (texts == 1) {
    *representative = onlyText;
  } else if (texts > 1 && firstMember && firstMember->classNo == kTipTextClass) {
    *representative = firstMember;
  } else if (dimensions == 1) {
    *representative = onlyDimension;
  } else if (dimensions > 1 && firstMember && firstMember->classNo == kTipDimensionClass &&
             TipDimensionHasValue(firstMember)) {
    *representative = firstMember;
  }
}

void GetEnts::FormatEntityDetail(Index* entity, std::string* text) {
  if (!entity) return;
  switch (entity->classNo) {
    case kTipRouteClass:
      TipRouteDetail(entity, text);
      break;
    case kTipPartHeadClass:
      TipPartHeadDetail(entity, text);
      break;
    case kTipTextClass:
    case kTipDimensionClass:
      TipTextDetail(entity, text);
      break;
    default:
      break;
  }
}

// The dragged rectangle takes precedence over a tentative group, and that over the plain count.
// The branches assign the text afresh, so the leading star can only be inserted after them.
void GetEnts::GetTipText(std::string* text) const {
  text->clear();
  if (m_windowRubber->IsVisible()) {
    *text = GetRectModeText();
  } else if (!m_tentative.IsEmpty()) {
    std::string group;
    Index* representative = nullptr;
    DescribeTentativeGroup(&group, &representative);
    *text = std::to_string(m_current) + "/" + std::to_string(m_groups) + " : " + group;
    if (m_removing) text->append(Jp(" 解除"));
    text->append(" [" + std::to_string(GetCount()) + Jp("ヶ]"));
    FormatEntityDetail(representative, text);
  } else {
    *text = "[" + std::to_string(GetCount()) + Jp("ヶ]");
    if (IsDeselectMode()) text->append(Jp(", 解除モード"));
    if (IsGroupSelection()) text->append(Jp(", グループ指定"));
    // A layer number outside this range leaves the note out. With no database the brackets are
    // still written, but empty.
    if (m_referenceLayer >= 1 && m_referenceLayer <= 1549) {
      const Database* db = GetManager() ? &GetManager()->GetDatabase() : GetCurrentDatabase();
      text->append(Jp(", 同レイヤー["));
      if (db) text->append(db->GetLayerName(m_referenceLayer));
      text->append("]");
    }
  }
  if (m_pCommand && m_pCommand->GetCommandId() == kCmdIdDefault) text->insert(0, "*");
}

bool GetEnts::UpdateTooltip() {
  if (!g_getterTipSinkSlot) return true;
  std::string text;
  GetTipText(&text);
  g_getterTipSinkSlot->ShowTip(1, text, -1, -1);
  return true;
}
