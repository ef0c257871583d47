// The two sweeps of an entity's primitive subrecords and the rules that
// choose the pens, brushes and hatches of its faces.
#include <cmath>
#include <cstring>

#include "canvas2d/canvas.h"
#include "document/database.h"
#include "document/ole_items.h"
#include "document/view_list.h"
#include "document/view_registry.h"
#include "platform/mode.h"
#include "store/index.h"
#include "store/primitives.h"
#include "store/store.h"

// The helpers keep a namespace of their own: the batched build compiles
// this file with its neighbours.
namespace dispatch_rules {
namespace {

constexpr int kMaxColour = 299;
constexpr int kMaxPenWidth = 29;
constexpr int kMaxLinePattern = 44;
constexpr int kPureTint = 100;
constexpr int kFillCategoryCount = 7;
constexpr double kHatchPi = 3.141592654;  // the drawing's own value of pi

bool PrimitiveDispatchInRange(int value, int high) { return value >= 1 && value <= high; }

// The first of `first`, `second` that lies in 1..high, else `fallback`.
int Choose(int first, int second, int fallback, int high) {
  if (PrimitiveDispatchInRange(first, high)) return first;
  if (PrimitiveDispatchInRange(second, high)) return second;
  return fallback;
}

// The record of a node when the node holds a whole one. A record read from
// a drawing may be cut short; such a node is not drawn.
template <typename Record>
const Record* RecordOf(const SubrecordNode& node) {
  if (node.data == nullptr || node.length < 0 || static_cast<size_t>(node.length) < sizeof(Record)) return nullptr;
  return static_cast<const Record*>(node.data);
}

// The view-substitute chain of a node's record (null: none).
const Index* SubstituteChainOf(const SubrecordNode& node) {
  const int offset = ChildChainOffset(static_cast<int32_t>(node.kind));
  if (offset < 0 || node.data == nullptr || node.length < offset + static_cast<int>(sizeof(Index*))) return nullptr;
  const Index* chain = nullptr;
  std::memcpy(&chain, static_cast<const char*>(node.data) + offset, sizeof chain);
  return chain;
}

// A millimetre value rounded to three decimals, halves away from zero.
double RoundToThousandths(double v) {
  const double scaled = v * 1000.0;
  return (scaled >= 0 ? std::floor(scaled + 0.5) : std::ceil(scaled - 0.5)) / 1000.0;
}

}  // namespace
}  // namespace dispatch_rules

// Runs `draw` with the node's record when the node holds a whole one.
#define VAMO_WITH_RECORD(Record, draw)                                        \
  do {                                                                        \
    if (const Record* record = dispatch_rules::RecordOf<Record>(*node)) draw; \
  } while (0)

void PLCanvas::DrawEntityList(const SubrecordNode* list) {
  for (const SubrecordNode* node = list; node != nullptr; node = node->next) {
    const auto kind = static_cast<int32_t>(node->kind);
    switch (kind) {
      case kKindPpoint:
        VAMO_WITH_RECORD(PPoint, DrawPpoint(*record));
        continue;
      case kKindPclip:
        VAMO_WITH_RECORD(PClip, DrawPclip(*record));
        continue;
      case kKindPline:
      case kKindPcircle:
      case kKindParc:
      case kKindPtext:
      case kKindScircle:
      case kKindSarc:
      case kKindSrectangle:
      case kKindSfan:
      case kKindSpolygon:
      case kKindSline2:
      case kKindScircle2:
      case kKindSarc2:
      case kKindSrectangle2:
      case kKindSfan2:
      case kKindSpolygon2:
      case kKindSball:
      case kKindSrectcircle:
      case kKindSpolyline:
      case kKindSrectangle8:
      case kKindPellipse:
      case kKindPelliparc:
        break;
      default:
        continue;  // no drawing of its own
    }
    // A view that shows a substitute for the primitive shows only that.
    if (const Index* chain = dispatch_rules::SubstituteChainOf(*node)) {
      if (DrawViewSubstitute(chain) != 0) continue;
    }
    // The hatch of a solid goes first, so that its outline lies on top.
    switch (kind) {
      case kKindPline:
        VAMO_WITH_RECORD(PLine, DrawPline(*record));
        break;
      case kKindPcircle:
        VAMO_WITH_RECORD(PCircle, DrawPcircle(*record));
        break;
      case kKindParc:
        VAMO_WITH_RECORD(PArc, DrawParc(*record));
        break;
      case kKindPtext:
        VAMO_WITH_RECORD(PText, DrawPtext(*record));
        break;
      case kKindScircle:
        VAMO_WITH_RECORD(SCircle, (HatchScircle(*record), OutlineScircle(*record)));
        break;
      case kKindSarc:
        VAMO_WITH_RECORD(SArc, OutlineSarc(*record));
        break;
      case kKindSrectangle:
        VAMO_WITH_RECORD(SRectangle, (HatchSrectangle(*record), OutlineSrectangle(*record)));
        break;
      case kKindSfan:
        VAMO_WITH_RECORD(SFan, (HatchSfan(*record), OutlineSfan(*record)));
        break;
      case kKindSpolygon:
        VAMO_WITH_RECORD(SPolygon, (HatchSpolygon(*record), OutlineSpolygon(*record)));
        break;
      case kKindSline2:
        VAMO_WITH_RECORD(SLine2, (HatchSline2(*record), OutlineSline2(*record)));
        break;
      case kKindScircle2:
        VAMO_WITH_RECORD(SCircle2, (HatchScircle2(*record), OutlineScircle2(*record)));
        break;
      case kKindSarc2:
        VAMO_WITH_RECORD(SArc2, (HatchSarc2(*record), OutlineSarc2(*record)));
        break;
      case kKindSrectangle2:
        VAMO_WITH_RECORD(SRectangle2, (HatchSrectangle2(*record), OutlineSrectangle2(*record)));
        break;
      case kKindSfan2:
        VAMO_WITH_RECORD(SFan2, (HatchSfan2(*record), OutlineSfan2(*record)));
        break;
      case kKindSpolygon2:
        VAMO_WITH_RECORD(SPolygon2, (HatchSpolygon2(*record), OutlineSpolygon2(*record)));
        break;
      case kKindSball:
        VAMO_WITH_RECORD(SBall, (HatchSball(*record), OutlineSball(*record)));
        break;
      case kKindSrectcircle:
        VAMO_WITH_RECORD(SRectCircle, (HatchSrectcircle(*record), OutlineSrectcircle(*record)));
        break;
      case kKindSpolyline:
        VAMO_WITH_RECORD(SPolyline, (HatchSpolyline(*record), OutlineSpolyline(*record)));
        break;
      case kKindSrectangle8:
        VAMO_WITH_RECORD(SRectangle8, (HatchSrectangle8(*record), OutlineSrectangle8(*record)));
        break;
      case kKindPellipse:
        VAMO_WITH_RECORD(PEllipse, DrawPellipse(*record));
        break;
      case kKindPelliparc:
        VAMO_WITH_RECORD(PEllipArc, DrawPelliparc(*record));
        break;
      default:
        break;
    }
  }
}

void PLCanvas::FillEntityList(const SubrecordNode* list) {
  for (const SubrecordNode* node = list; node != nullptr; node = node->next) {
    switch (static_cast<int32_t>(node->kind)) {
      case kKindScircle:
        VAMO_WITH_RECORD(SCircle, FillScircle(*record));
        break;
      case kKindSrectangle:
        VAMO_WITH_RECORD(SRectangle, FillSrectangle(*record));
        break;
      case kKindSfan:
        VAMO_WITH_RECORD(SFan, FillSfan(*record));
        break;
      case kKindSpolygon:
        VAMO_WITH_RECORD(SPolygon, FillSpolygon(*record));
        break;
      case kKindSline2:
        VAMO_WITH_RECORD(SLine2, FillSline2(*record));
        break;
      case kKindScircle2:
        VAMO_WITH_RECORD(SCircle2, FillScircle2(*record));
        break;
      case kKindSarc2:
        VAMO_WITH_RECORD(SArc2, FillSarc2(*record));
        break;
      case kKindSrectangle2:
        VAMO_WITH_RECORD(SRectangle2, FillSrectangle2(*record));
        break;
      case kKindSfan2:
        VAMO_WITH_RECORD(SFan2, FillSfan2(*record));
        break;
      case kKindSpolygon2:
        VAMO_WITH_RECORD(SPolygon2, FillSpolygon2(*record));
        break;
      case kKindSball:
        VAMO_WITH_RECORD(SBall, FillSball(*record));
        break;
      case kKindSrectcircle:
        VAMO_WITH_RECORD(SRectCircle, FillSrectcircle(*record));
        break;
      case kKindSpolyline:
        VAMO_WITH_RECORD(SPolyline, FillSpolyline(*record));
        break;
      case kKindSrectangle8:
        VAMO_WITH_RECORD(SRectangle8, FillSrectangle8(*record));
        break;
      default:
        break;  // an sarc has no face; the other kinds are not solids
    }
  }
}

#undef VAMO_WITH_RECORD

void PLCanvas::SetPrimitivePen(int colour, int width, int pattern) {
  const int c = dispatch_rules::Choose(m_nColorOverride, colour, m_nEntityColor, dispatch_rules::kMaxColour);
  const int w = dispatch_rules::Choose(m_nPenWidthOverride, width, m_nEntityPenWidth, dispatch_rules::kMaxPenWidth);
  const int p =
      dispatch_rules::Choose(m_nLinePatternOverride, pattern, m_nEntityLinePattern, dispatch_rules::kMaxLinePattern);
  // SetStyle keeps the numbers it accepts and makes the pen of them; an
  // entity style out of range leaves that number as it was.
  (void)SetStyle(c, w, p);
}

void PLCanvas::SetFaceFill(int colour, int fill) {
  const int c = dispatch_rules::Choose(
      m_nColorOverride, fill,
      dispatch_rules::PrimitiveDispatchInRange(colour, dispatch_rules::kMaxColour) ? colour : m_nEntityColor,
      dispatch_rules::kMaxColour);
  // A face with a colour of its own shows it pure, unless an override (a
  // highlight) recolours the entity; every other face is tinted.
  const bool overridden = dispatch_rules::PrimitiveDispatchInRange(m_nColorOverride, dispatch_rules::kMaxColour);
  const int tint = (fill != 0 && !overridden) ? dispatch_rules::kPureTint : GetFillTintPercent();
  SetFillColor(c, tint);
}

void PLCanvas::SetHatch(int mode, int angle, int pitch, int count, double spacing) {
  m_nHatchMode = mode;
  m_dHatchAngle = angle * dispatch_rules::kHatchPi / 180.0;
  m_nHatchCount = count < 1 ? 1 : count;
  double p = pitch;
  double s = spacing;
  if (m_pCurrentView != nullptr) {
    const double hatchScale = m_pCurrentView->placement[0].scale;
    const double lengthScale = m_pCurrentView->placement[1].scale;
    // A view without a usable hatch scale hatches at the drawing's size.
    const double factor = (hatchScale != 0 && std::isfinite(hatchScale)) ? lengthScale / hatchScale : lengthScale;
    p *= factor;
    s *= factor;
  }
  m_dHatchSpacing = s;
  m_dHatchPitch = p + (m_nHatchCount - 1) * s;
}

bool PLCanvas::IsFillCategoryOn(int category) const {
  if (category < 1 || category > dispatch_rules::kFillCategoryCount) return false;
  return (GetFillMode() & (1 << (category - 1))) != 0;
}

int PLCanvas::GetFillMode() const {
  if (m_nFillSelector == 1) return 0;
  return m_nFillSelector == 2 ? GetDrawFillMode2() : GetDrawFillMode();
}

void PLCanvas::FitOleFrame(Index* entity) {
  if (entity == nullptr) return;
  int32_t fixed = 0;
  if (GetSubrecord(entity, kKindFlag, 1, &fixed) == kDbOk && (fixed & 1) != 0) return;
  uint32_t percent = 0;
  if (GetSubrecord(entity, kKindUint, 2, &percent) != kDbOk || percent == 0) percent = 100;

  // The frame: top edge from the top-left corner, right, bottom, left.
  PLine* edge[4] = {};
  for (int i = 0; i < 4; ++i) {
    void* data = nullptr;
    if (GetSubrecordData(entity, kKindPline, i + 1, &data) != kDbOk || data == nullptr) return;
    SubrecordNode* node = FindNthSubrecord(entity->firstSubrecord, kKindPline, i + 1);
    if (node == nullptr || node->length < static_cast<int32_t>(sizeof(PLine))) return;
    edge[i] = static_cast<PLine*>(data);
  }

  if (m_pDatabase == nullptr) return;
  const ViewRegistry& views = m_pDatabase->Views();
  const FOleClientItem* item = views.GetOleItem(views.FindOleItem(EntityIdOf(*entity)));
  if (item == nullptr) return;
  int32_t cx = 0;
  int32_t cy = 0;
  if (!item->GetCachedExtent(&cx, &cy)) return;

  // The extent is in hundredths of a millimetre, the frame in millimetres.
  const double scale = percent / 100.0;
  const double w = dispatch_rules::RoundToThousandths(scale * cx / 100.0);
  const double h = dispatch_rules::RoundToThousandths(scale * cy / 100.0);
  PLine& top = *edge[0];
  PLine& right = *edge[1];
  PLine& bottom = *edge[2];
  PLine& left = *edge[3];
  const double width = dispatch_rules::RoundToThousandths(bottom.s[0] - top.s[0]);
  const double height = dispatch_rules::RoundToThousandths(top.s[1] - bottom.s[1]);
  if (width == w && height == h) return;

  FillBackgroundRect(top.s[0], top.s[1], bottom.s[0], bottom.s[1]);
  // The top-left corner stays; the subrecords change in place, outside the
  // history, as the picture's size is not an edit of the drawing.
  const double x = top.s[0] + w;
  const double y = top.s[1] - h;
  top.e[0] = x;
  right.s[0] = right.e[0] = x;
  bottom.s[0] = x;
  right.e[1] = y;
  bottom.s[1] = bottom.e[1] = y;
  left.s[1] = y;
}
