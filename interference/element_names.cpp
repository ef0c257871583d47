/*
 * Turns an entity number into the one-line name shown for that element, in CP932. GetElementName
 * finds the entity and picks a builder by its class. The builder gathers a name part, and where it
 * has them a layer and a size part, from the element, its run, its group or its refer chain, and
 * falls back to the caption or the layer when records are missing. JoinElementName then adds the
 * service word and the sort name and writes the finished text. EUC texts read from the store must
 * pass through EucToSjis before they are joined. Nothing is kept between calls.
 */
#include "interference/element_names.h"

#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <set>
#include <string_view>

#include "convert_arch_elec/entity_kind.h"
#include "document/database.h"
#include "handover/core_tables.h"
#include "interference/check_groups.h"
#include "interference/element_test.h"
#include "interference/kanshou_command.h"
#include "interference/pair_loops.h"
#include "interference/refer_list.h"
#include "parts/part_head.h"
#include "platform/mode.h"
#include "platform/text.h"
#include "store/class_table.h"
#include "store/dictionary.h"
#include "store/domain_records.h"
#include "store/entity_classes.h"
#include "store/search.h"
#include "store/store.h"

namespace {

// The material of a run whose size is not shown.
constexpr int kMaterialWithoutSize = 750;
// Material class bits of round ducts.
constexpr int kRoundMaterialBits = 0xF000;
// The software type of the CAD family's application.
constexpr int kFamilySoftwareType = 5;

// The command's own database goes before the current one. LayerGroupName, LayerName and
// GetSortName still test the result for null.
Database* DatabaseOf(const UCmd_T_Kanshou* command) {
  Database* database = command != nullptr ? command->GetDatabase() : nullptr;
  return database != nullptr ? database : GetCurrentDatabase();
}

// ---- Texts (CP932) ---------------------------------------------------------------------------

// The byte width of the character at `i`.
size_t SjisWidth(std::string_view s, size_t i) {
  // A lead byte that ends the text counts as one byte wide, so a loop stepping by this width never
  // runs past the end. `i` must be below the size.
  return IsSjisLeadByte(static_cast<unsigned char>(s[i])) && i + 1 < s.size() ? 2 : 1;
}

// Lower-cases the single-byte letters; double-byte characters (whose trail
// byte may look like a capital) stay as they are.
std::string LowerSjis(std::string_view s) {
  std::string out(s);
  // Stepping by character matters: katakana "ア" is 0x83 0x41, and a bytewise loop would take its
  // second byte for 'A' and turn it into another character.
  for (size_t i = 0; i < out.size();) {
    const size_t width = SjisWidth(out, i);
    if (width == 1 && out[i] >= 'A' && out[i] <= 'Z') out[i] = static_cast<char>(out[i] - 'A' + 'a');
    i += width;
  }
  return out;
}

// The byte position of `key` in `s` starting on a character boundary, or
// npos, so that a key never matches across two characters.
size_t FindSjis(std::string_view s, std::string_view key, size_t from = 0) {
  // An empty key matches at `from` itself, as std::string_view::find does.
  if (key.empty()) return from <= s.size() ? from : std::string_view::npos;
  // The scan starts at 0 even when `from` is larger, because character boundaries can be told only
  // by stepping from the start of the text.
  for (size_t i = 0; i < s.size(); i += SjisWidth(s, i)) {
    if (i >= from && s.compare(i, key.size(), key) == 0) return i;
  }
  return std::string_view::npos;
}

// Every occurrence of `from` (on character boundaries) replaced by `to`.
std::string ReplaceSjis(std::string_view s, std::string_view from, std::string_view to) {
  std::string out;
  size_t start = 0;
  // The search goes on behind the replaced piece of the source, never in the output, so a
  // replacement that contains the key (NameDuct puts "Rectangular Duct" for "Duct") is not
  // replaced again. An empty `from` ends the loop at once and the text is copied whole.
  for (size_t at = FindSjis(s, from); !from.empty() && at != std::string_view::npos; at = FindSjis(s, from, start)) {
    out.append(s.substr(start, at - start));
    out.append(to);
    start = at + from.size();
  }
  out.append(s.substr(start));
  return out;
}

// A template with "%s" places filled in order (fixed templates of this
// file; '%' is never a trail byte of CP932).
std::string Fill(const char* pattern, std::initializer_list<std::string_view> parts) {
  std::string out;
  auto next = parts.begin();
  for (const char* p = pattern; *p != '\0'; ++p) {
    // Inserted parts are not scanned again, so a "%s" inside an element's name stays as it is. A
    // place without a part is left empty and surplus parts are dropped.
    if (p[0] == '%' && p[1] == 's') {
      if (next != parts.end()) out.append(*next++);
      ++p;
    } else {
      out.push_back(*p);
    }
  }
  return out;
}

std::string EucToSjis(const std::string& euc) { return ConvertText(euc, TextCode::EucJp, TextCode::Cp932); }

std::string Caption(const Index* entity) {
  const char* caption = GetEntityCaption(entity);
  // A std::string must not be built from a null pointer, so a missing caption becomes an empty
  // text.
  return caption != nullptr ? caption : "";
}

// ---- Layers ------------------------------------------------------------------------------------

// True with the name of the layer's group (CP932); false when the layer has
// none or there is no drawing.
bool LayerGroupName(const Database* database, int layer, std::string* name) {
  if (database == nullptr) return false;
  const uint32_t index = database->GetLayerGroupIndex(layer);
  return database->GetLayerGroupName(static_cast<int>(index), name) != 0;
}

std::string LayerName(const Database* database, const Index* entity) {
  // An empty result makes JoinElementName leave out the layer together with its separator.
  if (database == nullptr || entity == nullptr) return std::string();
  return database->GetLayerName(entity->layer);
}

// The layer part of the conveyance names: the layer name unless the layer
// group is a gas group.
std::string LayerPartUnlessGas(const Database* database, const Index* entity) {
  return IsGasLayerGroup(database, entity) ? std::string() : LayerName(database, entity);
}

// ---- Entities ----------------------------------------------------------------------------------

Index* FindLive(uint64_t id) {
  Index* entity = nullptr;
  // Number 0 stands for "no reference" and is not looked up; a non-zero return of the search
  // counts as not found.
  if (id == 0 || FindEntityByNumber(id, &entity) != 0) return nullptr;
  return entity;
}

// The element's run: the entity named by its first `ino`.
Index* FindRun(const Index* element) {
  uint64_t ino = 0;
  // GetSubrecord reports success with 0, here and in the rest of the code. A null run can mean a
  // missing record, a zero number or an entity that is not found; NamePipe and NameDuct then use
  // the caption.
  if (GetSubrecord(element, kKindIno, 1, &ino) != 0) return nullptr;
  return FindLive(ino);
}

// The material code of a run (fourth integer of its `jktype`), 0 without.
int RunMaterial(const Index* run) {
  JktypeRecord record{};
  // The 0 doubles as "material unknown"; NameDuct does not ask for a material class in that case.
  if (GetSubrecord(run, kKindJktype, 1, &record) != 0) return 0;
  return record.dat[jktype_field::kMaterial];
}

// The first text of a text kind converted to CP932; empty when there is
// none.
std::string EntityText(const Index* entity, int32_t kind) {
  // `entity` is dereferenced without a test, so callers pass a found head.
  const SubrecordNode* node = FindNthSubrecord(entity->firstSubrecord, kind, 1);
  if (node == nullptr || node->length <= 0) return std::string();
  const auto* text = static_cast<const char*>(node->data);
  // The text ends at its first zero byte or at the node's length, whichever comes first, so a text
  // stored without a terminator is not read beyond its node.
  return EucToSjis(std::string(text, strnlen(text, static_cast<size_t>(node->length))));
}

// The first part head (class 77) among the element and its group members:
// the element itself, then the members along the next links, then those
// along the previous links, each visited once.
const Index* FindGroupPartHead(const Index* element) {
  if (element->classNo == kClassPartHead) return element;
  // Both walks share this set, which also ends a closed ring. For a ring A, B, C entered at A, the
  // next links give B and C and stop at A; the previous links then give C, already seen, and stop
  // too.
  std::set<const Index*> seen{element};
  for (int direction = 0; direction < 2; ++direction) {
    const Index* member = element;
    for (;;) {
      member = direction == 0 ? GetGroupNext(member) : GetGroupPrev(member);
      if (member == nullptr || !seen.insert(member).second) break;
      if (member->classNo == kClassPartHead) return member;
    }
  }
  return nullptr;
}

// Body and suffix of the display name (converted to CP932) of a kind.
bool NameParts(const Index* entity, int kind, std::string* body, std::string* suffix) {
  // Results go to locals first, so a failed attempt leaves the caller's texts untouched and
  // several attempts can be chained with && or ||.
  std::string b;
  std::string s;
  if (!GetEntityNameParts(entity, kind, &b, nullptr, &s, nullptr)) return false;
  *body = EucToSjis(b);
  *suffix = EucToSjis(s);
  return true;
}

// A size value as "%g" writes it.
std::string SizeText(double value) {
  char text[64];
  // Six significant digits without trailing zeros: 100.0 gives "100" and 12.5 gives "12.5".
  std::snprintf(text, sizeof text, "%g", value);
  return text;
}

}  // namespace

// ---- Joining ------------------------------------------------------------------------------------

void JoinElementName(UCmd_T_Kanshou* command, const Index* entity, const std::string& layerPart,
                     const std::string& namePart, const std::string& sizePart, std::string* out) {
  if (out == nullptr) return;
  const Database* database = DatabaseOf(command);
  const std::string separator = JpEn("，", ",");
  // Both texts stay empty when nothing is found, since the two calls below then write nothing.
  std::string service;
  std::string sortName;
  GetServiceWord(command, entity, &service);
  GetSortName(command, entity, &sortName);

  // Service word and sort name keep their places even when empty, while layer and size vanish with
  // their separators. With all parts the name reads "HVAC,S1,L1,Duct,100"; with only a name part
  // it reads ",,Duct".
  std::string name = service + separator + sortName;
  // The gas test is made here for each layer part, so it also drops the "group：layer" text of
  // NameByLayer and the system name NameByNameParts puts in the layer's place.
  if (!layerPart.empty() && !IsGasLayerGroup(database, entity)) name += separator + layerPart;
  name += separator + namePart;
  if (!sizePart.empty()) name += separator + sizePart;
  *out = name;
}

// `out` is left as it was when the layer has no group or no key matches, so the caller passes an
// empty string.
void GetServiceWord(UCmd_T_Kanshou* command, const Index* entity, std::string* out) {
  if (entity == nullptr || out == nullptr) return;
  std::string group;
  if (!LayerGroupName(DatabaseOf(command), entity->layer, &group)) return;
  const std::string lowered = LowerSjis(group);

  struct ServiceKey {
    const char* key;   // searched for
    const char* word;  // the service word it gives
  };
  // The first matching row wins, so a group holding two of the words gets the earlier one. With
  // the Japanese texts "電気" already catches "電気パイプ"; the separate row matters for the English
  // "Conduit Pipe", which does not contain "Electric".
  const ServiceKey keys[] = {
      {JpEn("空調", "HVAC"), JpEn("空調", "HVAC")},
      {JpEn("衛生", "Plumbing"), JpEn("衛生", "Plumbing")},
      {JpEn("電気", "Electric"), JpEn("電気", "Electric")},
      {JpEn("電気パイプ", "Conduit Pipe"), JpEn("電気", "Electric")},
      {JpEn("建築", "Architecture"), JpEn("建築", "Architecture")},
      {JpEn("ガス", "Gas"), JpEn("ガス", "Gas")},
      {JpEn("基本", "Base"), JpEn("基本", "Base")},
  };
  for (const ServiceKey& k : keys) {
    // The key is lowered like the group name, so "hvac supply" matches "HVAC"; the word written
    // out keeps its capitals.
    if (FindSjis(lowered, LowerSjis(k.key)) != std::string_view::npos) {
      *out = k.word;
      return;
    }
  }
}

void GetSortName(UCmd_T_Kanshou* command, const Index* entity, std::string* out) {
  const Database* database = DatabaseOf(command);
  if (database == nullptr || entity == nullptr || out == nullptr) return;

  // The sort record hangs on an element link, and the number that leads to it depends on the
  // class: the owner head for a surface, a group neighbour for a part, the entity itself
  // otherwise.
  uint64_t key = 0;
  if (entity->classNo == kClassSurface) {
    key = GetOwnerHead(command, entity, false);
  } else if (entity->classNo == kClassPart) {
    GroupLinks links{};
    if (GetSubrecord(entity, kKindGroup, 1, &links) == 0) {
      // The second number, else the first.
      key = links.prev != 0 ? links.prev : links.next;
    }
  } else {
    key = EntityIdOf(*entity);
  }

  // When that number is 0 or has no link, the run named by the first `ino` is tried instead, so an
  // element without a link of its own takes the sort name of its run.
  uint64_t element = key != 0 ? database->FindEntityLink(key) : 0;
  if (element == 0) {
    uint64_t ino = 0;
    if (GetSubrecord(entity, kKindIno, 1, &ino) == 0 && ino != 0) {
      element = database->FindEntityLink(ino);
    }
  }
  if (element == 0) return;
  NameTextRecord record;
  // `out` changes only when a sort record is found.
  if (database->GetSortRecord(element, &record)) *out = record.text1;
}

// ---- Names by class -----------------------------------------------------------------------------

void NameByLayer(UCmd_T_Kanshou* command, const Index* entity, std::string* out) {
  if (entity == nullptr || out == nullptr) return;
  const Database* database = DatabaseOf(command);
  std::string group;
  std::string layerPart = LayerName(database, entity);
  // Group "HVAC" and layer "L1" give "HVAC：L1"; without a group name the bare layer name remains.
  if (LayerGroupName(database, entity->layer, &group) && !group.empty()) {
    layerPart = Fill(Jp("%s：%s"), {group, layerPart});
  }
  JoinElementName(command, entity, layerPart, Caption(entity), std::string(), out);
}

void NameByNameParts(UCmd_T_Kanshou* command, const Index* entity, std::string* out, bool withLayer) {
  if (entity == nullptr || out == nullptr) return;
  const Database* database = DatabaseOf(command);
  std::string layerPart = withLayer ? LayerPartUnlessGas(database, entity) : std::string();
  std::string namePart;
  std::string sizePart;

  // A part head anywhere in the group opens further sources for the name. Without one, the
  // conveyance name, the part name and the caption of the entity itself are tried in this order.
  const Index* head = FindGroupPartHead(entity);
  if (head == nullptr) {
    if (!NameParts(entity, kEntityKindConveyance, &namePart, &sizePart) &&
        !NameParts(entity, kEntityKindPart, &namePart, &sizePart)) {
      namePart = Caption(entity);
    }
  } else {
    std::string body;
    std::string prefix;
    std::string suffix;
    // This assignment happens even when `withLayer` is false, and an empty prefix removes a layer
    // part set before.
    if (GetEntityNameParts(entity, kEntityKindConveyance, &body, &prefix, &suffix, nullptr)) {
      // The system name in front of the display name takes the place of
      // the layer.
      layerPart = EucToSjis(prefix);
      namePart = EucToSjis(body);
      sizePart = EucToSjis(suffix);
    } else if (!NameParts(entity, kEntityKindPart, &namePart, &sizePart) &&
               !NameParts(head, kEntityKindConveyance, &namePart, &sizePart)) {
      // A failed read puts the number back to -1, for which GetPartTableName gives an empty name.
      SheetnoRecord partNumber{-1};
      if (GetSubrecord(head, kKindSheetno, 1, &partNumber) != 0) partNumber.sheetno = -1;
      std::string tableName;
      // The return value can be ignored because the name is cleared before the lookup, so a
      // failure leaves it empty.
      GetPartTableName(command, partNumber.sheetno, &tableName);
      const std::string headName = EntityText(head, kKindName);
      namePart = tableName;
      if (!headName.empty()) {
        // For a surface or part the head's name belongs to the name itself, "Valve V1"; for other
        // classes it takes the size place, "Valve,V1". The space is added only behind a non-empty
        // table name.
        if (entity->classNo == kClassSurface || entity->classNo == kClassPart) {
          if (!namePart.empty()) namePart += ' ';
          namePart += headName;
        } else {
          sizePart = headName;
        }
      }
    }
  }
  JoinElementName(command, entity, layerPart, namePart, sizePart, out);
}

void NamePipe(UCmd_T_Kanshou* command, const Index* entity, std::string* out) {
  if (entity == nullptr || out == nullptr) return;
  const Index* run = FindRun(entity);
  // What follows reads sizes and material from a route; an element whose run has another class is
  // named by its name parts or group head.
  if (run != nullptr && run->classNo != kClassRoute) {
    NameByNameParts(command, entity, out, true);
    return;
  }
  const std::string layerPart = LayerPartUnlessGas(DatabaseOf(command), entity);
  std::string namePart;
  std::string sizePart;
  if (run == nullptr) {
    namePart = Caption(entity);
  } else if (!NameParts(entity, kEntityKindConveyance, &namePart, &sizePart)) {
    namePart = Caption(entity);
    KsizehiRecord size{};
    if (GetSubrecord(run, kKindKsizehi, 1, &size) == 0) {
      // Materials that pass this test show both values: 9.52 and 15.88 give "9.52(15.88)". Others
      // show the first with an "A": 100 gives "100A".
      if (IsKanzai_Haikan_Reibaikan(RunMaterial(run), 0)) {
        char text[96];
        std::snprintf(text, sizeof text, "%g(%g)", size.ksize[0], size.ksize[1]);
        sizePart = text;
      } else {
        sizePart = SizeText(size.ksize[0]) + "A";
      }
    }
  }
  JoinElementName(command, entity, layerPart, namePart, sizePart, out);
}

void NameDuct(UCmd_T_Kanshou* command, const Index* entity, std::string* out) {
  if (entity == nullptr || out == nullptr) return;
  const Index* run = FindRun(entity);
  // Without a run the result is the bare caption: JoinElementName is not called, so service word,
  // sort name and layer are absent.
  if (run == nullptr) {
    *out = Caption(entity);
    return;
  }
  if (run->classNo != kClassRoute) {
    NameByNameParts(command, entity, out, true);
    return;
  }

  const int material = RunMaterial(run);
  KsizehiRecord size{};
  const bool hasSize = GetSubrecord(run, kKindKsizehi, 1, &size) == 0;
  std::string namePart;
  std::string sizePart;
  if (NameParts(entity, kEntityKindConveyance, &namePart, &sizePart)) {
    // This material hides even a size that came with the display name.
    if (material == kMaterialWithoutSize) {
      sizePart.clear();
    } else if (sizePart.empty() && hasSize) {
      char text[64];
      // One tenth of the stored value with one decimal: 250 gives "25.0". It is used only when the
      // display name carries no size.
      std::snprintf(text, sizeof text, "%.1f", size.ksize[0] / 10.0);
      sizePart = text;
    }
  } else {
    const int materialClass = material != 0 ? CheckMaterial(material, 3) : 0;
    bool named = false;
    ZflagRecord attributes{};
    // The order of the conditions matters: `attributes` holds a usage number only once
    // GetSubrecord has succeeded, and the usage test reads it.
    if (GetSoftwareType() == kFamilySoftwareType && GetSubrecord(run, kKindZflag, 1, &attributes) == 0 &&
        !IsDuctYoutoNumber(attributes.dat[zflag_field::kUsage]) && IsKanzai_Duct_Maru_Enkei(material, 0)) {
      // A round spiral duct carrying a service that is no air service (a
      // pipe drawn as duct) is named by its service.
      YoutoTable services;
      services.Initialize(0);
      // A usage number without a name leaves `named` false, and the caption below is used. A duct
      // named here gets no size text.
      named = services.GetName(attributes.dat[zflag_field::kUsage], &namePart);
    }
    if (!named) {
      namePart = ReplaceSjis(Caption(entity), JpEn("ダクト", "Duct"), JpEn("角ダクト直管", "Rectangular Duct"));
      if (hasSize) {
        // One set bit out of the four is enough for the round form: 200 gives "200dia.", while 400
        // by 300 gives "400X300". A material of 0 has class 0 and takes the second form.
        if ((materialClass & kRoundMaterialBits) != 0) {
          sizePart = SizeText(size.ksize[0]) + JpEn("φ", "dia.");
        } else {
          sizePart = SizeText(size.ksize[0]) + JpEn("×", "X") + SizeText(size.ksize[1]);
        }
      }
    }
  }
  const std::string layerPart = LayerPartUnlessGas(DatabaseOf(command), entity);
  JoinElementName(command, entity, layerPart, namePart, sizePart, out);
}

void NameSurface(UCmd_T_Kanshou* command, const Index* entity, std::string* out) {
  if (entity == nullptr || out == nullptr) return;
  std::string layerPart;
  std::string namePart;
  bool named = false;
  // Variants that find no name here leave `named` false and go on to the fallbacks below.
  switch (entity->variant) {
    case kVariantCableRack:
      namePart = JpEn("電気ラック", "Cable Tray/Duct");
      named = true;
      break;
    case kVariantElectricFigure:
    case kVariantArchitecture:
      named = GetPartHeadName(entity, &namePart);
      break;
    case kVariantShape:
      if (GetPartHeadName(entity, &namePart)) {
        // A head with an empty name still counts as named, so a fixed text fills the place that
        // would otherwise be blank.
        if (namePart.empty()) namePart = JpEn("名称なし", "Undefined Name");
        // Of the names joined at the end of this function, only those of shapes carry a layer.
        layerPart = LayerName(DatabaseOf(command), entity);
        named = true;
      }
      break;
    default:
      break;
  }
  // Shapes skip the display name: one without a head goes straight to NameByLayer.
  if (!named && entity->variant != kVariantShape) {
    std::string name;
    if (GetEntityKind(entity, kEntityKindPart, &name, nullptr, nullptr)) {
      namePart = EucToSjis(name);
      named = true;
    }
  }
  if (!named) {
    // Neither a head nor a display name: the plain name of the class and
    // the layer.
    NameByLayer(command, entity, out);
    return;
  }
  JoinElementName(command, entity, layerPart, namePart, std::string(), out);
}

void NameSteel(UCmd_T_Kanshou* command, const Index* entity, std::string* out) {
  if (entity == nullptr || out == nullptr) return;
  std::string namePart = Caption(entity);
  FReferEntityList chain;
  const Index* head = nullptr;
  // CollectChain reports failure with 0, the reverse of GetSubrecord. Without a chain, a head or a
  // steel record the caption stays as the name.
  if (chain.CollectChain(EntityIdOf(*entity)) != 0) head = chain.FindNth(kClassPartHead, 1);
  SteelRecord steel{};
  if (head != nullptr && GetSubrecord(head, kKindSteel, 1, &steel) == 0) {
    const std::string headName = EntityText(head, kKindName);
    // The low four bits select the form and the next two its words. Type 0x19 has 9 below, 0x10
    // set and 0x20 clear, so with head name "H1" it gives "Steel(Beam(Bottom) H1)"; a low part
    // other than 9 gives "Steel(Column H1)".
    if ((steel.type & 0xF) == 9) {
      namePart = Fill(JpEn("鉄骨(%s(%s) %s)", "Steel(%s(%s) %s)"),
                      {(steel.type & 0x10) != 0 ? JpEn("小梁", "Beam") : JpEn("大梁", "Girder"),
                       (steel.type & 0x20) != 0 ? JpEn("上", "Top") : JpEn("下", "Bottom"), headName});
    } else {
      namePart = Fill(JpEn("鉄骨(柱 %s)", "Steel(Column %s)"), {headName});
    }
  }
  JoinElementName(command, entity, std::string(), namePart, std::string(), out);
}

void NameBuildingFrame(UCmd_T_Kanshou* command, const Index* entity, std::string* out) {
  if (entity == nullptr || out == nullptr) return;
  FReferEntityList chain;
  // With no chain the bare caption is the whole result, without service word or sort name.
  if (chain.CollectChain(EntityIdOf(*entity)) == 0) {
    *out = Caption(entity);
    return;
  }
  // This caption survives when the head has no name, or when there is no head and no ceiling in
  // the chain.
  std::string namePart = Caption(entity);
  const Index* head = chain.FindNth(kClassPartHead, 1);
  if (head != nullptr) {
    const std::string headName = EntityText(head, kKindName);
    if (!headName.empty()) {
      HariRecord beam{};
      SlantRecord slant{};
      const bool hasBeam = GetSubrecord(head, kKindHari, 1, &beam) == 0;
      // The slant record is read only when there is no beam record, so the beam's type wins when a
      // head has both.
      const bool hasSlant = !hasBeam && GetSubrecord(head, kKindSlant, 1, &slant) == 0;
      if (!hasBeam && !hasSlant) {
        // The order decides for a head with several shape records: rectangular column, then round
        // column, then footing. A head with none of them is taken as a floor, whose text leaves
        // out the head's name.
        if (CountSubrecords(head, kKindKaku) > 0 || CountSubrecords(head, kKindKaku2) > 0) {
          namePart = Fill(JpEn("躯体(角柱 %s)", "Building Frame(Rectangular Column %s)"), {headName});
        } else if (CountSubrecords(head, kKindMaru) > 0) {
          namePart = Fill(JpEn("躯体(丸柱 %s)", "Building Frame(Round Column %s)"), {headName});
        } else if (CountSubrecords(head, kKindFooting) <= 0) {
          namePart = JpEn("躯体(床)", "Building Frame(Floor)");
        } else {
          namePart = Fill(JpEn("躯体(フーチング %s)", "Building Frame(Footing %s)"), {headName});
        }
      } else {
        // Both records use the same two bits. Type 0x30 with head name "B1" gives "Building
        // Frame(Beam(Ceiling) B1)"; type 0 gives "Building Frame(Girder(Under Floor) B1)". The low
        // four bits are not tested here, unlike in NameSteel.
        const int32_t type = hasBeam ? beam.type : slant.type;
        namePart = Fill(JpEn("躯体(%s(%s) %s)", "Building Frame(%s(%s) %s)"),
                        {(type & 0x10) != 0 ? JpEn("小梁", "Beam") : JpEn("大梁", "Girder"),
                         (type & 0x20) != 0 ? JpEn("天井", "Ceiling") : JpEn("床下", "Under Floor"), headName});
      }
    }
  } else {
    // Without a head, one entity of either ceiling class in the chain is enough to name the
    // element a ceiling.
    for (const int ceiling : {kClassCeiling, kClassArchCeiling}) {
      if (chain.FindNth(ceiling, 1) != nullptr) {
        namePart = JpEn("躯体(天井)", "Building Frame(Ceiling)");
        break;
      }
    }
  }
  JoinElementName(command, entity, std::string(), namePart, std::string(), out);
}

bool GetPartTableName(UCmd_T_Kanshou* /*command*/, int32_t partNumber, std::string* out) {
  if (out == nullptr) return false;
  out->clear();
  // No part number is a valid case: true with an empty name. False means a null `out` or a failed
  // lookup, the latter also with an empty name.
  if (partNumber == -1) return true;
  std::string name;
  if (GetPartHead(partNumber, &name, nullptr, nullptr, nullptr) != 0) return false;
  *out = EucToSjis(name);
  return true;
}

// ---- The dispatch ---------------------------------------------------------------------------------

bool GetElementName(UCmd_T_Kanshou* command, uint64_t number, std::string* out) {
  if (out == nullptr) return false;
  // Clearing first means that a false return leaves an empty name, not the text of an earlier
  // call.
  out->clear();
  const Index* entity = FindLive(number);
  // Class 0 is refused like an entity that is not found.
  if (entity == nullptr || entity->classNo == 0) return false;
  switch (entity->classNo) {
    case kClassSurface:
      NameSurface(command, entity, out);
      break;
    case kClassPart:
      // Parts are named without their layer; a system name found by NameByNameParts can still fill
      // that place.
      NameByNameParts(command, entity, out, false);
      break;
    case kClassBuildingData:
      NameBuildingFrame(command, entity, out);
      break;
    case kClassSteel:
      NameSteel(command, entity, out);
      break;
    case kClassPipe:
      NamePipe(command, entity, out);
      break;
    case kClassDuct:
      NameDuct(command, entity, out);
      break;
    default:
      // A class without a builder of its own is still named, by group, layer and caption, so the
      // function returns true for every entity with a non-zero class.
      NameByLayer(command, entity, out);
      break;
  }
  return true;
}
