// The label converter's walk over the store and the labels of routes: the
// route's size, service abbreviation and height (texts of the label
// templates), made relative to the floor of its sheet, laid along the route
// so that it reads upright, beside a pipe or on top of a duct.
#include "convert/kosho_label_converter.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "convert/gas_layer_group.h"
#include "convert/label_templates.h"
#include "convert_arch_elec/entity_kind.h"
#include "document/database.h"
#include "document/label_conversion.h"
#include "document/shading.h"
#include "geometry/plane2d.h"
#include "geometry/point_ops.h"
#include "geometry/vector.h"
#include "handover/core_tables.h"
#include "handover/material_classes.h"
#include "parts/conveyance_helpers.h"
#include "parts/field_accessors.h"
#include "parts/geometry_helpers.h"
#include "parts/table_files.h"
#include "platform/jtext.h"
#include "platform/settings.h"
#include "platform/text.h"
#include "store/dictionary.h"
#include "store/domain_records.h"
#include "store/entity_classes.h"
#include "store/index.h"
#include "store/primitives.h"
#include "store/search.h"
#include "store/status.h"
#include "store/store.h"

namespace {

constexpr int32_t kKoshoLabelConverterClassText = 56;
// The layer and mode number of labels made outside a conversion step (the
// step passes its own).
constexpr int kDefaultLayer = 102;
constexpr int kDefaultModeNumber = 31;
constexpr int32_t kKoshoLabelConverterClassFloorData = 96;

// Part head variants that get labels.
constexpr int kVariantPartHead3D = 24;
constexpr int kVariantParametricHead = 25;
constexpr int kVariantEquipmentHead = 26;
constexpr int kVariantValveHead = 28;

// Gas routes on layers up to this one show their display name.
constexpr int kLastGasRouteLayer = 1024;
// The material of routes that show no size on a sloping line.
constexpr int kMaterialNoSize = 750;

// Label texts: alignment bytes, orientation by the axes, the flags word.
constexpr uint8_t kAlignBottomCentre = 1;
constexpr uint8_t kAlignMiddleCentre = 4;
constexpr uint8_t kOrientByAxes = 2;
constexpr uint32_t kFlagOldPosition = 1u << 28;
constexpr uint32_t kFlagAxisLabel = 1u << 27;

// The longest label text (Shift-JIS bytes) and font name.
constexpr size_t kMaxLabelText = 1023;
// One byte less than 32, so that a face name copied into a zeroed field of that size keeps its end
// mark.
constexpr size_t kMaxFaceName = 31;

constexpr double kLevelTolerance = 0.1;
constexpr double kKoshoLabelConverterPlanTolerance = 0.1;
// The 0.1 margins settle the directions along Y: 90 degrees is left as it is and 270 is turned to
// 90, so such labels read the same way whichever end the route starts from.
constexpr double kUpsideDownStart = 90.1;
constexpr double kUpsideDownEnd = 270.1;

// The route's label line: `pline` 2, else 1.
DbStatus LabelLine(const Index* route, PLine* line) {
  if (GetSubrecord(route, kKindPline, 2, line) == 0) return 0;
  return GetSubrecord(route, kKindPline, 1, line);
}

// Shift-JIS text cut to `limit` bytes, never inside a two-byte character.
std::string CutSjis(const std::string& text, size_t limit) {
  if (text.size() <= limit) return text;
  // Walks from the start, because a trail byte cannot be told from a single byte when looked at
  // alone. For a one-byte character followed by a two-byte one, limit 2 gives 1 byte and limit 3
  // gives all 3.
  size_t end = 0;
  while (end < limit) {
    const size_t step = IsSjisLeadByte(static_cast<unsigned char>(text[end])) ? 2 : 1;
    if (end + step > limit) break;
    end += step;
  }
  return text.substr(0, end);
}

std::string FirstTextOf(const Index* entity, int32_t kind) {
  const SubrecordNode* node = FindNthSubrecord(entity->firstSubrecord, kind, 1);
  if (node == nullptr || node->data == nullptr) return std::string();
  const auto* text = static_cast<const char*>(node->data);
  // Bounded by the record's length, so a text without an end mark is not read past its data; a
  // length of zero or less gives an empty text.
  return std::string(text, strnlen(text, static_cast<size_t>(node->length > 0 ? node->length : 0)));
}

std::string Format(Database* db, Index* route, double z, const char* templ, int* status) {
  std::string out;
  const int st = FormatLabelTemplate(db, route, z, Jp(templ), &out);
  if (status) *status = st;
  return out;
}

}  // namespace

// ---- Label kind table -------------------------------------------------------------------------

void LabelKindTable::Load(const char* folder) {
  // Emptied before the file is opened, so a table that cannot be opened leaves no kinds and not
  // those of an earlier load.
  kinds.clear();
  modes.clear();
  names.clear();
  TableFile file;
  // Without a folder the system tables are used. A given folder is put before the file name as it
  // stands, with no separator added.
  const bool open = (folder == nullptr || folder[0] == '\0')
                        ? file.Open(kFolderSystemTables, kLabelKindTableFile)
                        : file.OpenPath((std::string(folder) + kLabelKindTableFile).c_str());
  if (!open) return;
  std::string line;
  while (file.ReadLine(line)) {
    int kind = 0;
    int mode = 0;
    char name[kMaxTableLine + 1];
    // A line counts only with two numbers and a name; others are skipped. The name ends at its
    // first white space. The width 8192 must not exceed kMaxTableLine, or the buffer would be too
    // small.
    if (std::sscanf(line.c_str(), "%d %d %8192s", &kind, &mode, name) != 3) continue;
    kinds.push_back(kind);
    modes.push_back(mode);
    names.emplace_back(name);
  }
}

bool LabelKindTable::Has(int kind, int mode) const {
  // The lists are parallel: a kind and a mode match only at the same index, that is, from the same
  // table line.
  for (size_t i = 0; i < kinds.size() && i < modes.size(); ++i) {
    if (kinds[i] == kind && modes[i] == mode) return true;
  }
  return false;
}

// ---- The converter ----------------------------------------------------------------------------

namespace {

// The shading settings the labels are made for: the drawing's (the
// defaults without a drawing).
const ShadingSettings& LabelSettingsOf(const Database* db) {
  // Static because a reference to it is returned and must outlive the call.
  static const ShadingSettings kDefaults;
  return db ? db->Shading().settings : kDefaults;
}

}  // namespace

KoshoLabelConverter::KoshoLabelConverter(Database* db, int mode)
    : db_(db),
      mode_(mode),
      labelLayer_(kDefaultLayer),
      modeNumber_(kDefaultModeNumber),
      viewHeight_(LabelSettingsOf(db).maxViewHeight),
      autoReverse_(LabelSettingsOf(db).autoReverse != 0),
      reverse_(LabelSettingsOf(db).reverse != 0),
      partTable_(std::make_unique<BuzaiTable>()),
      faceName_(Jp("ＭＳ ゴシック")) {}

KoshoLabelConverter::~KoshoLabelConverter() = default;

void KoshoLabelConverter::LoadLabelSettings() {
  GetIniString("CGKoshoFaceName", faceName_);
  GetIniDouble("CGKoshoWidth", charWidth_);
  GetIniDouble("CGKoshoHeight", charHeight_);
  int italic = 0;
  GetIniInt("CGKoshoItalic", italic);
  // The setting is a switch, not an amount: whatever is not 0 gives a slant of 15.
  slant_ = italic != 0 ? 15 : 0;
  int bold = 0;
  GetIniInt("CGKoshoBold", bold);
  bold_ = bold != 0 ? 1 : 0;
  GetIniDouble("CGKoshoLimit", minRouteLength_);
  GetIniDouble("CGKoshoLineLen", leaderLength_);
}

void KoshoLabelConverter::LoadFloorLevels() {
  floorLevels_.clear();
  EntityId id = 0;
  Index* floors = nullptr;
  if (FindEntity(kSearchFirst, 0, kKoshoLabelConverterClassFloorData, 0, &id, &floors) != 0 || floors == nullptr)
    return;
  const int32_t count = CountSubrecords(floors, kKindHeight);
  for (int32_t i = 1; i <= count; ++i) {
    double height = 0.0;
    if (GetSubrecord(floors, kKindHeight, i, &height) != 0) continue;
    // A height counts only if a string with the same number stands beside it.
    if (FindNthSubrecord(floors->firstSubrecord, kKindString, i) == nullptr) continue;
    if (!std::isfinite(height)) continue;
    // Clamped to 2e9 either way before the cast, because a double outside the range of int has no
    // defined conversion. The fraction is cut towards zero: 3500.7 becomes 3500.
    floorLevels_.push_back(static_cast<int>(std::trunc(std::fmax(std::fmin(height, 2e9), -2e9))));
  }
}

int KoshoLabelConverter::FloorBelow(double height, double* level) const {
  double found = 0.0;
  for (int floor : floorLevels_) {
    // Stops at the first level above the height, so it relies on ascending levels. With 0, 3500
    // and 7000, a height of 5000 gives 3500; below the first level, or without levels, the result
    // is 0.
    if (floor > height) break;
    found = floor;
  }
  if (level) *level = found;
  return 1;
}

bool KoshoLabelConverter::IsAboveViewHeight(double z) const {
  double floor = 0.0;
  FloorBelow(z, &floor);
  // Measured from the floor below and not from the drawing's zero: with a floor at 3500, a z of
  // 5000 counts as 1500.
  return z - floor > viewHeight_;
}

int KoshoLabelConverter::ClassifyAgainstViewHeight(double top, double bottom) const {
  double floor = 0.0;
  // The floor is looked up at mid-height, so a part that reaches slightly through a floor is
  // judged by the storey that holds its middle. The result is 0 when the whole part lies at or
  // below the view height, 1 when it lies at or above it and -1 when it straddles it.
  FloorBelow(bottom + (top - bottom) / 2.0, &floor);
  if (viewHeight_ >= top - floor) return 0;
  if (viewHeight_ <= bottom - floor) return 1;
  return -1;
}

int KoshoLabelConverter::Convert(int layer, int modeNumber) {
  // Run state is set afresh on each call, so a converter used twice carries nothing over from its
  // last layer or settings.
  headLift_ = 0.0;
  partTable_->Initialize();
  kindTable_.Load(nullptr);
  labelLayer_ = layer;
  modeNumber_ = modeNumber;
  colour_ = 0;
  style_ = 0;
  LoadLabelSettings();
  LoadFloorLevels();

  // Copies of the routes (and later of the heads) not seen before (mode 0)
  // or of all of them (mode 1), each prepended to the work chain.
  auto collect = [this](int32_t classNo, bool (*keep)(const KoshoLabelConverter&, const Index*)) {
    Index* copies = nullptr;
    EntityId id = 0;
    Index* cursor = nullptr;
    for (DbStatus st = FindEntity(kSearchFirst, 0, classNo, 0, &id, &cursor); st == 0 && cursor != nullptr;
         st = FindEntity(kSearchNext, 0, classNo, 0, &id, &cursor)) {
      // Tested before the entity is marked as checked, so a head refused now can still be labelled
      // by a later step.
      if (keep != nullptr && !keep(*this, cursor)) continue;
      if (db_ != nullptr) {
        // In mode 0 a number already marked was labelled before and is passed over; mode 1 takes
        // it again.
        if (mode_ == 0 && db_->HasCheckedNumber(id)) continue;
        // A remake marks what it labels too, so that the step after a later
        // read does not label it a second time.
        db_->AddCheckedNumber(id);
      }
      Index* copy = nullptr;
      if (CopyEntityByNumber(id, &copy) != 0 || copy == nullptr) continue;
      copy->next = copies;
      copy->prev = nullptr;
      if (copies != nullptr) copies->prev = copy;
      copies = copy;
    }
    return copies;
  };

  // Labels saved with the drawing by an earlier session: what their 2D
  // elements hold was labelled then, and a step of this session must not
  // label it again.
  if (mode_ == 0 && db_ != nullptr) {
    std::vector<uint64_t> linked;
    for (const int32_t classNo : {kKoshoLabelConverterClassText, kClassLine}) {
      EntityId id = 0;
      Index* cursor = nullptr;
      for (DbStatus st = FindEntityMasked(kSearchFirst, 0, 1, modeNumber_, classNo, labelLayer_, &id, &cursor);
           st == 0 && cursor != nullptr;
           st = FindEntityMasked(kSearchNext, 0, 1, modeNumber_, classNo, labelLayer_, &id, &cursor)) {
        const uint64_t element = db_->FindEntityLink(id);
        // A saved label without a 2D element tells nothing about which routes or heads it stands
        // for.
        if (element == 0) continue;
        db_->GetEntityLinks(element, &linked);
        // Everything linked to the label's element is marked, the route or head among it. This has
        // to happen before the first collect, which reads these marks.
        for (const uint64_t entity : linked) db_->AddCheckedNumber(entity);
      }
    }
  }

  int result = 0;
  Index* routes = collect(kClassRoute, nullptr);
  if (mode_ == 1 && db_ != nullptr) {
    // The labels of earlier sessions, saved with the drawing, are not
    // pending in this one: they go too, or a remake would double them.
    for (const int32_t classNo : {kKoshoLabelConverterClassText, kClassLine}) {
      EntityId id = 0;
      Index* cursor = nullptr;
      for (DbStatus st = FindEntityMasked(kSearchFirst, 0, 1, modeNumber_, classNo, labelLayer_, &id, &cursor);
           st == 0 && cursor != nullptr;
           st = FindEntityMasked(kSearchNext, 0, 1, modeNumber_, classNo, labelLayer_, &id, &cursor)) {
        db_->AddPendingNumber(id);
      }
    }
    // Deletes after the search has ended, not while its cursor is still in use. It also has to
    // come before the new labels are added as pending, or they would be deleted with the old ones.
    db_->DeletePendingGroups();
  }

  Index* labels = nullptr;
  LabelElementMap elements;
  // The status is not used: a route that cannot be labelled is left out and the others go on. The
  // map holds element numbers and no route pointers, so the copies can be freed right after.
  for (Index* route = routes; route != nullptr; route = route->next) BuildRouteLabel(route, &labels, &elements);
  FreeEntityChain(routes);

  if (labels != nullptr) {
    // Numbers come first, because the links and the pending list below store each label by its
    // number. If numbering fails, the whole chain is dropped and the heads are still handled.
    if (AssignEntityNumbers(labels) == 0) {
      for (Index* label = labels; label != nullptr; label = label->next) {
        const EntityId id = EntityIdOf(*label);
        if (db_ != nullptr) {
          // The map is keyed by the label's address, so it is read while the chain still belongs
          // to this method. Labels of routes without a 2D element are not in it.
          const auto found = elements.find(label);
          if (found != elements.end()) db_->AddEntityLink(found->second, id);
          db_->AddPendingNumber(id);
        }
      }
      InsertEntityChain(labels);
      result = 1;
    } else {
      FreeEntityChain(labels);
    }
  }

  Index* heads = collect(kClassPartHead, [](const KoshoLabelConverter& self, const Index* head) {
    switch (head->variant) {
      case kVariantPartHead3D:
      case kVariantParametricHead:
      case kVariantEquipmentHead:
        // Equipment and parts get a label only if IsLabelledPartKind accepts them and they hold at
        // least two names; valves and sleeves are all taken.
        return self.IsLabelledPartKind(head) && CountSubrecords(head, kKindName) >= 2;
      case kVariantValveHead:
      case kVariantSleeveHead:
        return true;
      default:
        return false;
    }
  });
  for (Index* head = heads; head != nullptr; head = head->next) {
    Index* chain = nullptr;
    // LabelHead may fail after building part of a chain, so whatever it left is freed before the
    // next head.
    if (LabelHead(head, &chain) != 0 || chain == nullptr) {
      FreeEntityChain(chain);
      continue;
    }
    // Each head's label is numbered and grouped as a chain of its own, so a failure costs that one
    // label only.
    if (AssignEntityNumbers(chain) != 0 || SetGroupLinks(chain) != 0) {
      FreeEntityChain(chain);
      continue;
    }
    InsertEntityChain(chain);
    EntityId key = 0;
    // The number in the head's own record is preferred for finding its 2D element; the entity's
    // number serves only when there is no such record.
    if (GetSubrecord(head, kKindIno, 1, &key) != 0) key = EntityIdOf(*head);
    const EntityId first = EntityIdOf(*chain);
    if (db_ != nullptr) {
      const uint64_t element = db_->FindEntityLink(key);
      // Only the first entity of the chain is linked and made pending; SetGroupLinks above has
      // tied the others to it.
      if (element != 0) db_->AddEntityLink(element, first);
      db_->AddPendingNumber(first);
    }
    result = 1;
  }
  FreeEntityChain(heads);
  return result;
}

int KoshoLabelConverter::LabelHead(Index* head, Index** chain) const {
  switch (head->variant) {
    case kVariantValveHead:
      return LabelValveHead(head, chain);
    case kVariantSleeveHead:
      return LabelSleeveHead(head, chain);
    // Takes the three part head variants, the only others that the filter in Convert lets through.
    default:
      return LabelPartHead(head, chain);
  }
}

// ---- Route labels -----------------------------------------------------------------------------

int KoshoLabelConverter::BuildRouteLabel(Index* route, Index** labels, LabelElementMap* map) {
  // -1 means that no sheet floor is known yet. PlaceLabelAlongRoute reads this member, so without
  // the reset it would use the answer found for the previous route.
  flFlag_ = -1;
  PLine line;
  if (const DbStatus st = LabelLine(route, &line); st != 0) return st;
  const Point3d start = PointFromArray(line.s);
  const Point3d end = PointFromArray(line.e);
  const Point3d along{end.x - start.x, end.y - start.y, end.z - start.z};
  // A route that is too short gives 0 like a labelled one; the caller sees the difference only in
  // the list, which stays as it was.
  if (pointops::Length(along) < minRouteLength_) return 0;
  const Point3d middle{(start.x + end.x) / 2.0, (start.y + end.y) / 2.0, (start.z + end.z) / 2.0};
  const bool horizontal = std::fabs(end.z - start.z) < kLevelTolerance;
  const char* const kHeight = "%高さ(自動)%";

  std::string text;
  std::string service;
  int formatStatus = 0;
  // Only the low 16 bits of the layer are compared, so what the higher bits hold does not matter:
  // 0x10400 counts as 1024 and still passes.
  if (IsGasLayerGroup(db_, route) && (route->layer & 0xFFFF) <= kLastGasRouteLayer) {
    text = EucToSjisText(FirstTextOf(route, kKindDispName));  // stored EUC-JP
    // The height is added on level routes only, as in the branches below: on a sloping route the
    // height of the middle would not hold for its ends.
    if (horizontal) text += " " + Format(db_, route, middle.z, kHeight, &formatStatus);
  } else {
    // The abbreviation is tried first, then the full wording. No status is kept here, so a failure
    // leaves the service empty but does not prevent the label.
    service = Format(db_, route, middle.z, "%用途の略号%", nullptr);
    if (service.empty()) service = Format(db_, route, middle.z, "%用途%", nullptr);
    const int32_t material = GetSubrec30Field3(route);
    // These routes never show a size: a level one gets its height, and a sloping one keeps only
    // the service.
    if (!IsDuctYoutoNumber(GetSubrec11Field6(route)) && IsKanzai_Duct_Maru_Enkei(material, 0)) {
      if (horizontal) text = Format(db_, route, middle.z, kHeight, &formatStatus);
    } else {
      std::string code;
      const bool nameAsService =
          GetEntityKind(route, kEntityKindConveyance, nullptr, &code, nullptr) && IsNameAsServiceCode(code.c_str());
      const bool noSize = material == kMaterialNoSize;
      const char* templ = nullptr;
      // A level route shows size and height, or the height alone if its name serves as service or
      // its material shows no size. A sloping route shows its size, unless the material forbids it
      // and the name is no service. With no template the service alone can still make the label.
      if (horizontal) {
        templ = (nameAsService || noSize) ? kHeight : "%サイズ(自動)% %高さ(自動)%";
      } else if (!noSize || nameAsService) {
        templ = "%サイズ(自動)%";
      }
      if (templ != nullptr) text = Format(db_, route, middle.z, templ, &formatStatus);
    }
  }

  // A floor-relative height ("FL+3500") is told from the floor of the
  // route's sheet, and the sheet's floor name goes in front.
  std::string floorName;
  size_t at = text.find("FL+");
  if (at == std::string::npos) at = text.find("FL-");
  if (at != std::string::npos) {
    // Starts at the sign, two characters after "FL", so "FL-200" is read as -200.
    const double value = std::atof(text.c_str() + at + 2);
    NameTextRecord sheet;
    const uint64_t element = db_ != nullptr ? db_->FindEntityLink(EntityIdOf(*route)) : 0;
    if (element != 0 && db_->GetSortRecord(element, &sheet)) {
      floorName = sheet.text2;
      double level = 0.0;
      // The record holds the level as the raw bytes of a double, so they are copied and not
      // converted as a number.
      std::memcpy(&level, &sheet.value, sizeof level);
      // From here on the flag is 0 or 1, and the sheet's own floor decides whether the label is
      // turned, not the list of floor levels.
      flFlag_ = value - level > viewHeight_ ? 1 : 0;
      const double relative = std::round(value - level);
      char number[64];
      // A negative number brings its own sign. Rounding -0.3 gives negative zero, which passes the
      // >= test and would print as "+-0", so zero is written as a plain 0.
      std::snprintf(number, sizeof number, relative >= 0.0 ? "+%g" : "%g", relative == 0.0 ? 0.0 : relative);
      // With a value of 7500 and a floor at 4000, "FL+7500" becomes "FL+3500". Whatever followed
      // the number is dropped, which costs nothing since the height ends the templates used here.
      text = text.substr(0, at + 2) + number;
    }
  }
  // The service goes before the size and height, and the floor name in brackets before both. This
  // has to follow the height step, which cuts the text at its number.
  if (!service.empty()) text = text.empty() ? service : service + " " + text;
  if (!floorName.empty()) text = "(" + floorName + ")" + text;
  // A size or height that could not be formatted cancels the label, even when a service was found.
  if (formatStatus != 0 || text.empty()) return 0;

  Index* label = nullptr;
  if (const int st = CreateLabelText(text.c_str(), middle, labelLayer_, colour_, style_, 1, modeNumber_, &label);
      st != 0) {
    return st;
  }
  // The length in plan decides the placement: a riser has next to no direction in plan from which
  // a reading angle could be taken.
  const double plan = std::hypot(along.x, along.y);
  const int placed = plan < kKoshoLabelConverterPlanTolerance ? PlaceLabelOnVerticalRoute(label, route)
                                                              : PlaceLabelAlongRoute(label, route);
  if (placed != 0) {
    FreeEntity(label);
    return placed;
  }
  if (map != nullptr && db_ != nullptr) {
    const uint64_t element = db_->FindEntityLink(EntityIdOf(*route));
    if (element != 0) (*map)[label] = element;
  }
  label->next = *labels;
  label->prev = nullptr;
  if (*labels != nullptr) (*labels)->prev = label;
  *labels = label;
  return 0;
}

void KoshoLabelConverter::InitLabelStyle(PText* text) const {
  text->size_mode = 0;
  // Cleared first, then at most 31 bytes are copied, so the name is always followed by zeros.
  std::memset(text->facename, 0, sizeof text->facename);
  std::memcpy(text->facename, faceName_.data(), std::min(faceName_.size(), kMaxFaceName));
  text->w = charWidth_;
  text->h = charHeight_;
  text->slope = static_cast<int16_t>(slant_);
  text->thick = static_cast<int16_t>(bold_);
  text->ow = 0.0;
  text->oh = 0.0;
  text->lr = 0.0;
  text->ud = 0.0;
}

int KoshoLabelConverter::CreateLabelText(const char* text, const Point3d& base, int layer, int colour, int style,
                                         int mode, int modeNumber, Index** out) const {
  *out = nullptr;
  PText record;
  // Fields that are not set below, such as the axes and flags, must be zero and not left over from
  // the stack.
  std::memset(&record, 0, sizeof record);
  PointToArray(base, record.p);
  InitLabelStyle(&record);
  const std::string cut = CutSjis(text != nullptr ? text : "", kMaxLabelText);
  // Every Shift-JIS byte becomes at most two EUC-JP bytes.
  std::vector<char> euc(cut.size() * 2 + 1, '\0');
  SjisToEucString(cut.c_str(), euc.data());
  // The record only points to the buffer, which therefore has to live until AddSubrecords has
  // taken the record.
  record.text = euc.data();

  Index* entity = nullptr;
  if (const DbStatus st = CreateEntity(kKoshoLabelConverterClassText, layer, mode, modeNumber, &entity); st != 0)
    return st;
  DbStatus st = 0;
  // Zero style or colour adds no record at all. Once a step fails the later ones are skipped, and
  // the unfinished entity is freed with *out still null.
  if (style > 0) {
    const int32_t value = style;
    st = AddSubrecords(entity, kKindStyle, {&value});
  }
  if (st == 0 && colour >= 1) {
    const int32_t value = colour;
    st = AddSubrecords(entity, kKindColor, {&value});
  }
  if (st == 0) st = AddSubrecords(entity, kKindPtext, {&record});
  if (st != 0) {
    FreeEntity(entity);
    return st;
  }
  *out = entity;
  return 0;
}

namespace {

// What the placements read of a route and its label.
struct PlacementInput {
  PLine line;
  JktypeRecord jk;
  KsizehiRecord size;
  PText* text = nullptr;  // the label's own record, changed in place
};

DbStatus ReadPlacement(Index* label, const Index* route, PlacementInput* in) {
  if (const DbStatus st = LabelLine(route, &in->line); st != 0) return st;
  if (const DbStatus st = GetSubrecord(route, kKindJktype, 1, &in->jk); st != 0) return st;
  // The size may be missing, unlike the line and the type record. Zeros then give a pipe width of
  // 0 and leave the label on the route's line.
  if (GetSubrecord(route, kKindKsizehi, 1, &in->size) != 0) std::memset(&in->size, 0, sizeof in->size);
  void* data = nullptr;
  if (const DbStatus st = GetSubrecordData(label, kKindPtext, 1, &data); st != 0) return st;
  in->text = static_cast<PText*>(data);
  return 0;
}

// The width a label stands clear of beside a pipe: the pair's two sizes for
// a refrigerant pair, else the outer size.
double PipeWidth(const PlacementInput& in) {
  const int32_t material = in.jk.dat[jktype_field::kMaterial];
  return IsKanzai_Haikan_Reibaikan(material, 0) ? in.size.khi[0] + in.size.khi[1] : in.size.ksize[1];
}

bool IsRectangularDuct(const PlacementInput& in) {
  return (CheckMaterial(in.jk.dat[jktype_field::kMaterial], 3) & 0xf00) != 0;
}

// Writes the changed record back through the store, so the text behind the
// block is copied as a whole.
DbStatus StorePlacement(Index* label, const PText& text) {
  PText copy = text;
  // The text pointer may lead into the very record being replaced, so the string is copied before
  // the store touches it.
  std::string kept = text.text != nullptr ? text.text : "";
  copy.text = kept.data();
  return ReplaceSubrecord(label, kKindPtext, 1, &copy);
}

}  // namespace

int KoshoLabelConverter::PlaceLabelAlongRoute(Index* label, const Index* route) const {
  PlacementInput in;
  if (const DbStatus st = ReadPlacement(label, route, &in); st != 0) return st;
  PText text = *in.text;

  const Point3d start = PointFromArray(in.line.s);
  const Point3d end = PointFromArray(in.line.e);
  Point3d d;
  NormalizeVector(Point3d{end.x - start.x, end.y - start.y, end.z - start.z}, &d);
  double angle = NormalizeAngleDeg(VectorAngleDeg(d));
  // A text on a route at 200 degrees would stand on its head; it is laid along the opposite
  // direction, at 20 degrees. The axis has to be reversed with the angle, or the two would
  // disagree.
  if (angle > kUpsideDownStart && angle < kUpsideDownEnd) {
    d = Point3d{-d.x, -d.y, -d.z};
    angle = NormalizeAngleDeg(angle + 180.0);
  }
  Point3d v;
  // The text's up direction, level and a quarter turn left of the reading direction: 110 degrees
  // for a route at 20.
  MakeDirection2D(DegToRad(angle + 90.0), &v);

  bool reversed = reverse_;
  // The automatic choice replaces the fixed setting. It uses the sheet's floor when
  // BuildRouteLabel found one and otherwise the floor levels of the drawing.
  if (autoReverse_) reversed = flFlag_ == -1 ? IsAboveViewHeight(text.p[2]) : flFlag_ != 0;
  // Turning only the up direction makes the text face downwards, so it reads correctly from below.
  if (reversed) v = Point3d{-v.x, -v.y, -v.z};

  PointToArray(d, text.xv);
  PointToArray(v, text.yv);
  text.angle_mode = kOrientByAxes;
  text.dec.p = kAlignBottomCentre;

  if (!IsTansen(in.jk.dat[jktype_field::kSingleLineCode])) {
    Point3d base = PointFromArray(text.p);
    if (IsRectangularDuct(in)) {
      // On top of the duct (under it when reversed).
      Point3d n;
      // A quarter turn of the up direction about the route gives the normal of the duct's face; it
      // is then made to point upwards whichever way the turn went.
      RotateVector90AboutAxis(v, d, &n);
      if (n.z < 0.0) n = Point3d{-n.x, -n.y, -n.z};
      // Half the size puts the text on the duct's face and 1 more unit keeps it clear of it: a
      // size of 300 lifts it by 151, or lowers it by 151 when reversed.
      const double lift = (in.size.ksize[1] / 2.0 + 1.0) * (reversed ? -1.0 : 1.0);
      base = Point3d{base.x + n.x * lift, base.y + n.y * lift, base.z + n.z * lift};
      text.dec.p = kAlignMiddleCentre;
    } else {
      // The text stands on the pipe's edge: with a width of 100 its base moves 50 along the up
      // direction, to the other side if that was reversed.
      const double half = PipeWidth(in) / 2.0;
      base = Point3d{base.x + v.x * half, base.y + v.y * half, base.z + v.z * half};
    }
    PointToArray(base, text.p);
  }
  text.dec.flags = (text.dec.flags & ~kFlagOldPosition) | kFlagAxisLabel;
  return StorePlacement(label, text);
}

int KoshoLabelConverter::PlaceLabelOnVerticalRoute(Index* label, const Index* route) const {
  PlacementInput in;
  if (const DbStatus st = ReadPlacement(label, route, &in); st != 0) return st;
  PText text = *in.text;

  text.angle_mode = kOrientByAxes;
  text.dec.p = kAlignBottomCentre;
  text.dec.flags = (text.dec.flags & ~kFlagOldPosition) | kFlagAxisLabel;
  Point3d y{0.0, 1.0, 0.0};
  // The text runs up the riser along Z, and its letters stand towards Y unless a duct side below
  // gives another direction.
  PointToArray(Point3d{0.0, 0.0, 1.0}, text.xv);
  PointToArray(y, text.yv);

  if (!IsTansen(in.jk.dat[jktype_field::kSingleLineCode])) {
    if (IsRectangularDuct(in)) {
      text.dec.p = kAlignMiddleCentre;
      PLine side3;
      PLine side4;
      // Without both side lines the label stays at the route's middle and keeps the Y direction.
      if (GetSubrecord(route, kKindPline, 3, &side3) == 0 && GetSubrecord(route, kKindPline, 4, &side4) == 0) {
        double a = NormalizeAngleDeg(PointAngleDeg(PointFromArray(side3.s), PointFromArray(side3.e)));
        // A line has no sense of direction here, so 200 degrees counts as 20.
        if (a > 180.0) a -= 180.0;
        // True when side 3 runs closer to X than to Y. The other side then gives the letters'
        // direction and side 3 the place: at 10 degrees side 4 guides, at 90 side 3 does.
        const bool guideIsFour = a <= 45.0 || a > 135.0;
        const PLine& guide = guideIsFour ? side4 : side3;
        const PLine& baseLine = guideIsFour ? side3 : side4;
        Point3d dir;
        NormalizeVector(Point3d{guide.e[0] - guide.s[0], guide.e[1] - guide.s[1], guide.e[2] - guide.s[2]}, &dir);
        // Kept pointing towards positive Y, so the letters do not depend on which way the side was
        // drawn.
        if (dir.y < 0.0) dir = Point3d{-dir.x, -dir.y, -dir.z};
        PointToArray(dir, text.yv);
        // Takes the end with the smaller x, so the label lands on the same corner however the line
        // was drawn.
        const double* basePoint = baseLine.s[0] < baseLine.e[0] ? baseLine.s : baseLine.e;
        std::memcpy(text.p, basePoint, sizeof text.p);
      }
    } else {
      const double half = PipeWidth(in) / 2.0;
      // The offset follows the fixed Y axis, so a pipe of width 100 moves the label by 50 in y
      // only.
      text.p[0] += y.x * half;
      text.p[1] += y.y * half;
      text.p[2] += y.z * half;
    }
  }
  return StorePlacement(label, text);
}

// ---- Hooks --------------------------------------------------------------------------------------

void FreeKoshoLabelCache() {}

namespace {

int ConvertLabels(Database* db, int mode, int layer, int modeNumber) {
  // A new converter for each call: what has been labelled is remembered between steps by the
  // drawing's checked and pending numbers, not by this object.
  KoshoLabelConverter converter(db, mode);
  return converter.Convert(layer, modeNumber);
}

}  // namespace

// Has to run before the first conversion step that wants labels, since this registration is what
// connects ConvertLabels to the document side.
void InstallLabelConverter() { SetLabelConverter(ConvertLabels); }
