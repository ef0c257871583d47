// Stamping the fill code and fill colour into the surface words of solids.
#include <initializer_list>

#include "store/dictionary.h"
#include "store/entity_edits.h"
#include "store/index.h"
#include "store/primitives.h"

namespace {

// All the words given get the same code and colour, so the parts of a compound solid cannot
// differ.
void Stamp(std::initializer_list<uint32_t*> words, int32_t code, int32_t colour) {
  for (uint32_t* word : words) SetDrawCodeBits(word, code, colour);
}

template <typename T>
T& As(void* data) {
  return *static_cast<T*>(data);
}

}  // namespace

void SetDrawCodeBits(uint32_t* word, int32_t code, int32_t colour) {
  if (!word) return;
  uint32_t w = *word;
  if (code < 1 || code > 7) {
    *word = w & ~(kSurFillMask | kSurFillColorMask);
    return;
  }
  w = (w & ~kSurFillMask) | static_cast<uint32_t>(code) << kSurFillShift;
  w &= ~kSurFillColorMask;
  // The colour field is already zero here, so a colour outside 1..299 leaves it at 0: code 3 with
  // colour 400 stores code 3 and colour 0.
  if (colour >= 1 && colour <= 299) w |= static_cast<uint32_t>(colour) << kSurFillColorShift;
  *word = w;
}

// Edits the subrecord data in place, in every node of a listed kind.
void SetEntityDrawCodes(Index* entity, int32_t code, int32_t colour) {
  if (!entity) return;
  for (SubrecordNode* node = entity->firstSubrecord; node; node = node->next) {
    const int32_t kind = static_cast<int32_t>(node->kind);
    void* data = node->data;
    // A block shorter than its kind's size is skipped, since the casts below would reach past its
    // end.
    if (!data || node->length < GetSubrecordKindSize(kind)) continue;
    switch (kind) {
      case kKindScircle:
      case kKindSrectangle:
      case kKindSfan:
      case kKindSpolygon:
      case kKindSline2:
      case kKindSball:
      case kKindSpolyline:
      case kKindSellipse:
        // These kinds are all reached through a SolidHeader at the start of their block.
        Stamp({&As<SolidHeader>(data).sur}, code, colour);
        break;
      case kKindBrep:
        Stamp({&As<Brep>(data).sur}, code, colour);
        break;
      case kKindScircle2:
      case kKindSellipse2: {
        SCircle2& b = As<SCircle2>(data);
        // The compound's own word and those of its two nested solids are stamped together.
        Stamp({&b.head.sur, &b.s[0].head.sur, &b.s[1].head.sur}, code, colour);
        break;
      }
      case kKindSpolygon2: {
        SPolygon2& b = As<SPolygon2>(data);
        Stamp({&b.head.sur, &b.s[0].head.sur, &b.s[1].head.sur}, code, colour);
        break;
      }
      case kKindSrectcircle: {
        SRectCircle& b = As<SRectCircle>(data);
        Stamp({&b.head.sur, &b.r.head.sur, &b.c.head.sur}, code, colour);
        break;
      }
      case kKindSarc2: {
        SArc2& b = As<SArc2>(data);
        Stamp({&b.head.sur, &b.s[0].sur, &b.s[1].sur}, code, colour);
        break;
      }
      case kKindSrectangle2:
      case kKindSrectangle8: {
        SRectangle2& b = As<SRectangle2>(data);
        // Both kinds go through the SRectangle2 layout: four words of its own, then one in each of
        // its two nested solids.
        Stamp({&b.sur[0], &b.sur[1], &b.sur[2], &b.sur[3], &b.s[0].head.sur, &b.s[1].head.sur}, code, colour);
        break;
      }
      case kKindSfan2: {
        SFan2& b = As<SFan2>(data);
        Stamp({&b.sur[0], &b.sur[1], &b.sur[2], &b.s[0].head.sur, &b.s[1].head.sur}, code, colour);
        break;
      }
      default:
        break;
    }
  }
}
