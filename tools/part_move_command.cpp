// The part move command: picked part, interference partner, preview,
// hand-over to the 2D application and the check after its answer.
#include "tools/part_move_command.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <utility>

#include "commands/cmd_manager.h"
#include "convert/read_request.h"
#include "document/database.h"
#include "document/file_state.h"
#include "document/shading.h"
#include "interference/clearance.h"
#include "interference/connected_runs.h"
#include "interference/kanshou_command.h"
#include "interference/kanshou_record.h"
#include "interference/result_record.h"
#include "platform/hand_back.h"
#include "platform/messages.h"
#include "platform/text.h"
#include "render3d/datum_axes.h"
#include "render3d/shading_build.h"
#include "store/dictionary.h"
#include "store/domain_records.h"
#include "store/entity_classes.h"
#include "store/primitives.h"
#include "store/search.h"
#include "store/store.h"
#include "store/value_records.h"
#include "tools/change_color_command.h"
#include "tools/tool_link.h"

namespace {

// Posted when the send step is over, after success as well as failure, so the number alone does
// not tell them apart; End looks at m_bSent for that.
constexpr int kPartMoveStepEndCancelled = 31202;
// The marker stands this far off the part's section.
constexpr double kPartMoveMarkerGap = 325.0;
// SelectGroupPart accepts this variant only together with kClassSurface, and the next one only
// together with kClassPart.
constexpr int32_t kPartMoveSurfaceVariant = 85;
constexpr int32_t kPartMove3DPartVariant = 92;

const char* PartMoveCaption() { return JpEn("部材移動", "Move Parts"); }

// Gives null for number 0 and for a number the store does not find, so callers can keep plain
// numbers between steps and test the entity when they need it.
Index* PartMoveStored(uint64_t id) {
  Index* entity = nullptr;
  if (id == 0 || FindEntityByNumber(id, &entity) != kDbOk) return nullptr;
  return entity;
}

// Decides the way SelectPart goes: a pipe or duct is resolved through its route, anything else
// through its group chain in SelectGroupPart.
bool PartMoveIsPart(const Index* entity) { return entity->classNo == kClassPipe || entity->classNo == kClassDuct; }

// The pipe and duct variants that can be moved.
bool PartMoveAcceptsVariant(int variant) {
  // Both ends of a range belong to it: 22 is accepted, 23 to 48 are refused, and a pair such as
  // {57, 57} admits a single variant.
  static constexpr std::pair<int, int> kRanges[] = {{1, 4},   {9, 22},  {49, 53}, {57, 57},
                                                    {63, 63}, {65, 68}, {73, 78}, {81, 82}};
  for (const auto& [low, high] : kRanges) {
    if (variant >= low && variant <= high) return true;
  }
  return false;
}

// The 2D primitives and part heads that group walks pass through.
bool PartMoveWalkSkips(const Index* entity) {
  // Skipped entities are merely left out of the collected sets. The walk still goes on through
  // them, and SelectGroupPart still reads their element links.
  return entity->classNo == kClassPartHead || (entity->classNo >= 50 && entity->classNo <= 56);
}

// Visits the stored entities along one direction of the figure's group
// chain (0 the first link, 1 the second), not the figure itself; an entity
// met twice ends the walk.
template <typename Visit>
void PartMoveWalkGroup(const Index* figure, int side, Visit visit) {
  // Seeded with the figure itself, so a closed chain ends when it comes back to the start. In a
  // ring A, B, C walked from A, the visits are B and C; the other side visits the same two in
  // reverse, which is harmless because the callers collect into sets.
  std::set<EntityId> seen{EntityIdOf(*figure)};
  const Index* at = figure;
  for (;;) {
    const Index* next = side == 0 ? GetGroupNext(at) : GetGroupPrev(at);
    if (!next || !seen.insert(EntityIdOf(*next)).second) return;
    visit(next);
    at = next;
  }
}

// Callers rely on the zero result: a zero m_axis makes ShowMovePreview keep the world directions.
Point3d PartMoveUnit(const Point3d& v) {
  Point3d unit{0, 0, 0};
  (void)NormalizeVector(v, &unit);  // a zero vector stays zero
  return unit;
}

Point3d PartMoveMinus(const Point3d& a, const Point3d& b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }

// An exact test, meant for vectors that were set to zero or left so by PartMoveUnit; a very short
// vector does not count as zero.
bool PartMoveIsZero(const Point3d& v) { return v.x == 0 && v.y == 0 && v.z == 0; }

// Copies the bytes because the record is known here only as raw data. The caller must pass an
// offset with eight readable bytes behind it.
double PartMoveReadDouble(const void* data, size_t offset) {
  double value = 0;
  std::memcpy(&value, static_cast<const char*>(data) + offset, sizeof value);
  return value;
}

void PartMoveAppend(std::string* bytes, const void* data, size_t size) {
  bytes->append(static_cast<const char*>(data), size);
}

// Little-endian on every target the program builds for.
static_assert(std::endian::native == std::endian::little, "the move file is little-endian");

// Process-wide state that outlives a command object: the answer to a hand-over is checked by a
// later run, which finds the move here.
struct PartMovePreviews {
  // The drawings are compared by address and never dereferenced through this set. Membership tells
  // Begin to leave the ruler of that drawing alone.
  std::set<const Database*> documents;
  PendingMove pending;
  MoveRulerColours colours;
};

PartMovePreviews& PartMoveState() {
  static PartMovePreviews state;
  return state;
}

// The numbers of an element's figures now: for a route the parts its
// entries lead to, for a branch its joint and duct parts, for any other
// figure every entity its group chain reaches (not the figure itself).
std::set<uint64_t> PartMoveElementNumbers(const Database& database, uint64_t element) {
  // A set, since several links of one element may lead to the same part.
  std::set<uint64_t> numbers;
  std::vector<uint64_t> linked;
  database.GetEntityLinks(element, &linked);
  for (const uint64_t id : linked) {
    Index* entity = PartMoveStored(id);
    if (!entity) continue;
    if (entity->classNo == kClassRoute) {
      // Subrecords are numbered from 1. An entry that cannot be read, or whose part number is 0,
      // is passed over without ending the loop.
      for (int32_t n = 1; n <= CountSubrecords(entity, kKindBziidx); ++n) {
        EntityId start = 0;
        if (GetSubrecord(entity, kKindBziidx, n, &start) != kDbOk) continue;
        if (const uint64_t part = RouteEntryPart(start)) numbers.insert(part);
      }
    } else if (entity->classNo == kClassBranch) {
      for (int32_t n = 1; n <= CountSubrecords(entity, kKindJoint); ++n) {
        JointRecord joint{};
        // A joint may name a part that is gone; its number counts only while it still leads to a
        // stored entity.
        if (GetSubrecord(entity, kKindJoint, n, &joint) == kDbOk && PartMoveStored(joint.bziidx))
          numbers.insert(joint.bziidx);
      }
      for (int32_t n = 1; n <= CountSubrecords(entity, kKindDuct); ++n) {
        DuctRecord duct{};
        if (GetSubrecord(entity, kKindDuct, n, &duct) == kDbOk && PartMoveStored(duct.bziidx))
          numbers.insert(duct.bziidx);
      }
    } else {
      for (int side = 0; side < 2; ++side)
        PartMoveWalkGroup(entity, side, [&](const Index* reached) { numbers.insert(EntityIdOf(*reached)); });
    }
  }
  return numbers;
}

// The search of a clearance needs a direction; a move handed over without a
// preview has none, and then the vertical one stands in.
Point3d PartMoveSearchDirection(const Point3d& direction) {
  return PartMoveIsZero(direction) ? Point3d{0, 0, 1} : direction;
}

}  // namespace

// ---- The move file ---------------------------------------------------------------------

std::string MoveData::Serialize() const {
  // Layout: seven doubles (56 bytes), a 32-bit sheet count, the sheet texts with their NULs, a
  // 32-bit item count, then 32 bytes per item (three doubles and a 64-bit element). With no sheets
  // and one item this makes 56 + 4 + 4 + 32 = 96 bytes.
  std::string bytes;
  // The values pass through a plain array of doubles so that neither the member order nor any
  // padding of the classes can reach the file.
  const double values[7] = {point.x, point.y, point.z, direction.x, direction.y, direction.z, distance};
  PartMoveAppend(&bytes, values, sizeof values);
  // The count is the number of NUL-ended texts that follow, so an empty sheet name must still add
  // its single NUL byte.
  const int32_t sheetCount = static_cast<int32_t>(sheets.size());
  PartMoveAppend(&bytes, &sheetCount, sizeof sheetCount);
  for (const std::string& sheet : sheets) {
    // A text ends at its first NUL, as the reader takes it.
    bytes.append(sheet.c_str());
    bytes.push_back('\0');
  }
  const int32_t itemCount = static_cast<int32_t>(items.size());
  PartMoveAppend(&bytes, &itemCount, sizeof itemCount);
  for (const MoveDataItem& item : items) {
    const double xyz[3] = {item.point.x, item.point.y, item.point.z};
    PartMoveAppend(&bytes, xyz, sizeof xyz);
    const int64_t element = static_cast<int64_t>(item.element);
    PartMoveAppend(&bytes, &element, sizeof element);
  }
  return bytes;
}

// Lets the direction index be stepped past either end: 6 becomes 0, 7 becomes 1 and -1 becomes 5.
// Any negative index gives 5, so -2 does not become 4.
int NormalizeMoveDirection(int index) { return index < 0 ? 5 : index % 6; }

// Gives a unit direction and a second one square to it. The vertical directions 4 (down) and 5
// (up) take x as the second, because z would be parallel to them. The vectors belong to the part's
// own frame when it has an axis; ShowMovePreview turns them into the world.
void MoveDirectionVectors(int index, Point3d* direction, Point3d* second) {
  static constexpr Point3d kDirections[6][2] = {
      {{1, 0, 0}, {0, 0, 1}},  {{-1, 0, 0}, {0, 0, 1}}, {{0, 1, 0}, {0, 0, 1}},
      {{0, -1, 0}, {0, 0, 1}}, {{0, 0, -1}, {1, 0, 0}}, {{0, 0, 1}, {1, 0, 0}},
  };
  const int i = NormalizeMoveDirection(index);
  *direction = kDirections[i][0];
  *second = kDirections[i][1];
}

// Moves the marker off the part, away from where the picking ray is heading. The marker is moved
// even when no section size is found; the result then is false and Execute shows no preview. With
// a size of 100 and a ray going down, z grows by 100 + 325 = 425.
bool OffsetMarkerPoint(const Index* figure, const Point3d& ray, const Point3d& axis, Point3d* marker) {
  double size = 0;
  bool found = false;
  // The first subrecord of a known solid kind decides the size. A null figure skips the loop, and
  // the end of the subrecords leaves it through the break.
  for (int32_t n = 1; figure && !found; ++n) {
    int32_t kind = 0;
    void* data = nullptr;
    if (GetNthSubrecord(const_cast<Index*>(figure), n, &kind, &data) != kDbOk) break;
    if (!data) continue;
    switch (kind) {
      case kKindScircle2:
      case kKindSpolygon2:
        size = PartMoveReadDouble(data, 136);
        found = true;
        break;
      case kKindSarc2:
        size = PartMoveReadDouble(data, 128);
        found = true;
        break;
      case kKindSrectangle2:
        // Half of the stored value is used for this kind: 400 gives 200, and so a shift of 525.
        size = PartMoveReadDouble(data, 168) / 2;
        found = true;
        break;
      default:
        break;
    }
  }
  const double s = size + kPartMoveMarkerGap;
  // Towards the viewer: above the part for a ray that goes down (or level).
  marker->z += ray.z <= 0 ? s : -s;
  // On an exactly vertical part a shift in z runs along the part and would not clear it, so the
  // marker also goes sideways against the ray. With s = 425 and ray (-0.6, 0, -0.8) it moves by
  // +425 in x and +425 in z.
  if (axis.z == 1 || axis.z == -1) marker->x += ray.x < 0 ? s : -s;
  return found;
}

PendingMove& GetPendingMove() { return PartMoveState().pending; }

// A name here means that a hand-over is still waiting for its answer. Begin asks the user before
// it drops one, and Execute sets it ahead of the send.
std::string& PendingMoveTarget() { return GetPendingReadRequest().partMoveDrawing; }

bool ShowsMovePreview(const Database* database) { return PartMoveState().documents.count(database) > 0; }

// The colour source is kept: it is a setting made through SetMoveRulerColours, not part of a move.
void ResetPartMoveState() {
  PartMoveState().documents.clear();
  PartMoveState().pending = PendingMove{};
  PendingMoveTarget().clear();
}

// An empty source is allowed; ShowMovePreview then draws with its built-in colours.
void SetMoveRulerColours(MoveRulerColours source) { PartMoveState().colours = std::move(source); }

// ---- The bar ---------------------------------------------------------------------------

const char* UCmdBar_T_BuzaiMove::GetCaption() const { return PartMoveCaption(); }

void UCmdBar_T_BuzaiMove::SetOK(bool enable) {
  m_bOkEnabled = enable;
  Changed();
}

void UCmdBar_T_BuzaiMove::SetClear(bool enable) {
  m_bClearEnabled = enable;
  Changed();
}

void UCmdBar_T_BuzaiMove::SetDirection(bool enable) {
  m_bDirectionEnabled = enable;
  Changed();
}

// UpdateClearance and RecheckPendingMove start both values at 0 and widen them with max and min,
// so forward arrives as 0 or more and backward as 0 or less.
void UCmdBar_T_BuzaiMove::SetKansyo(double forward, double backward) {
  m_bHasClearance = true;
  m_dForward = forward;
  m_dBackward = backward;
  Changed();
}

// The flag has to be cleared along with the values, since 0 and 0 could also be a found clearance.
void UCmdBar_T_BuzaiMove::SetNoKansyo() {
  m_bHasClearance = false;
  m_dForward = 0;
  m_dBackward = 0;
  Changed();
}

// ---- The command -----------------------------------------------------------------------

UCmd_T_BuzaiMove::UCmd_T_BuzaiMove() : NaroCmd(false, true) { m_bPick3D = true; }

UCmd_T_BuzaiMove::~UCmd_T_BuzaiMove() {
  // The frame goes before the bar it shows.
  NaroCmd::Terminate();
  delete m_pBar;
  m_pBar = nullptr;
  // Undoes the registration made in Begin, so that picks are not sent to a destroyed command.
  SetPickTarget(nullptr);
}

NaroCmd* UCmd_T_BuzaiMove::CreateObject() { return new UCmd_T_BuzaiMove(); }

const char* UCmd_T_BuzaiMove::GetCommandName() const { return PartMoveCaption(); }

void UCmd_T_BuzaiMove::ShowPickGuide() {
  SetRenderGuide(
      JpEn("移動する部材を<Shift>キーを押しながら指定します。", "Hold <Shift> and specify figure to move parts."));
}

// Answers 0, before any state of this command is set up, when an unanswered move exists and the
// user does not agree to drop it.
int UCmd_T_BuzaiMove::Begin(bool /*preselected*/) {
  if (!PendingMoveTarget().empty()) {
    if (MBQuestionYN(PartMoveCaption(),
                     JpEn("前回のコマンドが終了していません。コマンドを無効にしますか？",
                          "Previous command was not finished. Do you want to cancel this command?"),
                     1) != kIdYes)
      return 0;
    MBarAddText("%s", JpEn("前回のコマンドが取り消されました\r\n", "Previous command was canceled.\r\n"));
    PendingMoveTarget().clear();
  }
  SetModes(0x111);
  BindGetter(&GetEntityGetter());
  m_bRunsAgain = true;
  Database* database = GetDatabase();
  // The ruler a hand-over left stays until its answer has been checked.
  if (database && !ShowsMovePreview(database)) ClearToolShading(*database, 1);
  m_pBar = new UCmdBar_T_BuzaiMove();
  CreateBarFrame(m_pBar);
  SetPickTarget(this);
  ShowPickGuide();
  // Comes last because it reports through m_pBar, which must exist by then.
  RecheckPendingMove();
  return 1;
}

// A move that was sent keeps its drawing in the preview documents, so the next Begin does not
// clear the ruler before the answer has been checked. In the other case the entry goes and the
// drawing counts as having no preview.
int UCmd_T_BuzaiMove::End(bool /*cancelled*/) {
  Database* database = GetDatabase();
  if (m_bSent) {
    // The arrow goes; the ruler stays with the move the 2D side works on.
    RestoreHighlights(false);
  } else {
    RestoreHighlights(true);
    PartMoveState().documents.erase(database);
  }
  m_bSent = false;
  return 1;
}

// The getter is pushed only while the stack is empty, so repeated calls do not pile it up. The
// buttons are derived afresh here: OK needs the distance state, Clear and Direction need a
// highlighted figure.
int UCmd_T_BuzaiMove::NextArg(int /*repeat*/, int stackCount) {
  if (stackCount == 0) {
    GetEntityGetter().m_strPrompt.clear();
    PushGetter(&GetEntityGetter());
  }
  if (m_pBar) {
    m_pBar->SetOK(m_pBar->m_nState == UCmdBar_T_BuzaiMove::kStateDistance);
    m_pBar->SetClear(!GetHighlights().empty());
    m_pBar->SetDirection(!GetHighlights().empty());
  }
  return 1;
}

// The hit is kept twice on purpose. m_model stays the picked point, used for the partner search,
// the ruler and the move file, while m_marker is later shifted off the part for the arrow.
void UCmd_T_BuzaiMove::SetPick(uint64_t entity, const Point3d& hit, const Point3d& ray) {
  m_nPicked = entity;
  m_model = hit;
  m_marker = hit;
  m_ray = ray;
}

int UCmd_T_BuzaiMove::OnPick3D(uint64_t entity, const double* hit) {
  const double* ray = LastPickRay();
  SetPick(entity, hit ? Point3d{hit[0], hit[1], hit[2]} : Point3d{0, 0, 0}, Point3d{ray[0], ray[1], ray[2]});
  // The selection itself is left to Execute, which runs on the posted step with the values stored
  // above.
  PostCmdID(kStepDoExecute);
  return 1;
}

// The bar's state selects the step. Pick leads to Distance, Direction redraws and returns to
// Distance, Clear returns to Pick, and Send hands the move over and posts the end. The Distance
// state does nothing here; it waits for the bar to change it.
int UCmd_T_BuzaiMove::Execute(int /*repeat*/) {
  Database* database = GetDatabase();
  if (!database || !m_pBar) return 1;
  switch (m_pBar->m_nState) {
    case UCmdBar_T_BuzaiMove::kStatePick: {
      if (m_nPicked == 0) return 1;
      if (!SelectPart(m_nPicked)) {
        MBWarningO(PartMoveCaption(), JpEn("この部材は選択できません。", "You cannot specify this figure."));
        return 1;
      }
      if (GetHighlights().empty()) return 1;
      // Must run before the preview, because ShowMovePreview ends in UpdateClearance, which
      // measures against the partners found here.
      FindInterferencePartner();
      // Stops further 3D picks from replacing m_nPicked and the points while a distance is being
      // entered; the Clear step turns picking on again.
      m_bPick3D = false;
      // Without a known section size there is no arrow or ruler, yet the command goes on to ask
      // for the distance. The direction may then still be zero, which PartMoveSearchDirection
      // provides for.
      if (OffsetMarkerPoint(PartMoveStored(m_nPicked), m_ray, m_axis, &m_marker)) ShowMovePreview();
      m_pBar->m_nState = UCmdBar_T_BuzaiMove::kStateDistance;
      m_pBar->Changed();
      SetRenderGuide(JpEn("距離を指定してください。", "Specify distance."));
      return 1;
    }
    case UCmdBar_T_BuzaiMove::kStateSend: {
      std::string text;
      if (!WriteMoveDataFile(&text)) {
        MBWarningO(PartMoveCaption(), JpEn("データが準備できませんでした。", "Failed to prepare data."));
        PostCmdID(kPartMoveStepEndCancelled);
        return 0;
      }
      // The target and the pending move are recorded before the send, so they are in place when
      // the other application reacts. The unanswered branch below takes both back.
      PendingMoveTarget() = database->File().Title();
      SavePendingMove();
      m_lastText = text;
      const bool answered = ToolSend2D("APP_VAMO_2D:BZIMOVE", text);
      // An answer means the 2D application has read the file; an unanswered
      // one keeps it until exit.
      if (answered) RemoveHandBackFile(m_lastPath);
      if (answered) {
        MBarAddText("%s", JpEn("２Ｄへデータが転送されました\r\n", "The data was transferred to 2D.\r\n"));
        // Has to be set before the end step runs, since End uses it to keep the ruler.
        m_bSent = true;
        PostCmdID(kPartMoveStepEndCancelled);
        return 1;
      }
      PendingMoveTarget().clear();
      // Nobody will answer the move: it is no longer pending.
      GetPendingMove() = PendingMove{};
      MBWarningO(
          PartMoveCaption(),
          JpEn("修正する対象の図面が見つかりませんでした。\n\nVamo図面を開いて再度3D表示した後、部材移動を行って"
               "ください。",
               "Target drawing was not found.\n\nPlease open the Vamo drawing again and display 3D before moving "
               "the figure. "));
      PostCmdID(kPartMoveStepEndCancelled);
      return 0;
    }
    // Returns to picking with an empty selection. The bar's direction index is not reset here, so
    // the next preview starts from the direction chosen last.
    case UCmdBar_T_BuzaiMove::kStateClear:
      if (!GetHighlights().empty()) {
        RestoreHighlights(true);
        PartMoveState().documents.erase(database);
      }
      ResetSelection();
      m_bPick3D = true;
      m_nPicked = 0;
      m_pBar->m_nState = UCmdBar_T_BuzaiMove::kStatePick;
      m_pBar->Changed();
      ShowPickGuide();
      return 1;
    case UCmdBar_T_BuzaiMove::kStateDirection:
      ShowMovePreview();
      m_pBar->m_nState = UCmdBar_T_BuzaiMove::kStateDistance;
      m_pBar->Changed();
      return 1;
    default:
      return 1;
  }
}

// For a pipe or duct the way is figure, route number, route entity, element link. The highlight,
// m_nElement and m_moved are touched only after the last check has passed, so a refused pick adds
// nothing to the selection.
bool UCmd_T_BuzaiMove::SelectPart(uint64_t picked) {
  Database* database = GetDatabase();
  Index* figure = PartMoveStored(picked);
  if (!database || !figure) return false;
  if (!PartMoveIsPart(figure)) return SelectGroupPart(picked);
  if (!PartMoveAcceptsVariant(figure->variant)) return false;
  EntityId routeId = 0;
  if (GetSubrecord(figure, kKindIno, 1, &routeId) != kDbOk) return false;
  Index* route = PartMoveStored(routeId);
  if (!route || database->HasMarkedNumber(routeId)) return false;
  Point3d reference{0, 0, 0};
  m_up = {0, 0, 1};
  if (route->classNo == kClassRoute) {
    PLine line{};
    if (GetSubrecord(route, kKindPline, 1, &line) == kDbOk) {
      const Point3d start{line.s[0], line.s[1], line.s[2]};
      const Point3d end{line.e[0], line.e[1], line.e[2]};
      reference = start;
      // The axis points from the line's end to its start: a line from (0, 0, 0) to (1000, 0, 0)
      // gives (-1, 0, 0).
      m_axis = PartMoveUnit(PartMoveMinus(start, end));
    }
  } else if (route->classNo == kClassBranch) {
    PPoint point{};
    if (GetSubrecord(route, kKindPpoint, 1, &point) == kDbOk) reference = {point.p[0], point.p[1], point.p[2]};
    // A branch is given no axis, so its preview uses the world directions.
    m_axis = {0, 0, 0};
  }
  const uint64_t element = database->FindEntityLink(routeId);
  if (element == 0) return false;
  // The element and the reference point travel with the highlight; WriteMoveDataFile reads them
  // back from there to build the items of the file.
  HighlightState state;
  state.value = element;
  state.point = reference;
  HighlightFigure(picked, &state);
  m_nElement = element;
  m_moved.insert(picked);
  return true;
}

bool UCmd_T_BuzaiMove::SelectGroupPart(uint64_t picked) {
  Database* database = GetDatabase();
  Index* figure = PartMoveStored(picked);
  if (!database || !figure) return false;
  const bool surface = figure->classNo == kClassSurface && figure->variant == kPartMoveSurfaceVariant;
  const bool part = figure->classNo == kClassPart && figure->variant == kPartMove3DPartVariant;
  if (!surface && !part) return false;
  // The set is the command's only once the part is accepted: a refused
  // pick leaves nothing behind for the next one.
  std::set<uint64_t> moved{picked};
  // The picked entity's own link is just the starting value. A link met on the chain replaces it,
  // and the last one met wins, with side 1 walked after side 0. `source` follows along, because
  // the frame must come from the entity that gave the element.
  uint64_t element = database->FindEntityLink(picked);
  uint64_t source = picked;
  for (int side = 0; side < 2; ++side) {
    PartMoveWalkGroup(figure, side, [&](const Index* reached) {
      const uint64_t id = EntityIdOf(*reached);
      if (const uint64_t link = database->FindEntityLink(id)) {
        element = link;
        source = id;
      }
      if (!PartMoveWalkSkips(reached)) moved.insert(id);
    });
  }
  if (element == 0) return false;
  Index* sourceEntity = PartMoveStored(source);
  Mat3Record frame{};
  if (!sourceEntity || GetSubrecord(sourceEntity, kKindMat3, 1, &frame) != kDbOk) return false;
  // The first three entries of the matrix rows are used as points, and the directions are
  // differences from p0. With p0 = (0, 0, 0) and p1 = (0, -1, 0) the axis becomes (0, 1, 0).
  const Point3d p0{frame.m[0][0], frame.m[0][1], frame.m[0][2]};
  const Point3d p1{frame.m[1][0], frame.m[1][1], frame.m[1][2]};
  const Point3d p2{frame.m[2][0], frame.m[2][1], frame.m[2][2]};
  m_nElement = element;
  m_axis = PartMoveUnit(PartMoveMinus(p0, p1));
  m_up = PartMoveUnit(PartMoveMinus(p0, p2));
  m_moved.insert(moved.begin(), moved.end());
  // All figures of the group get the same element and point, so the move file ends up with a
  // single item for them.
  for (const uint64_t id : moved) {
    HighlightState state;
    state.value = element;
    state.point = p0;
    HighlightFigure(id, &state);
  }
  return true;
}

// Looks through the recorded interference pairs for those touching the selection and keeps the
// partner whose position is nearest to the picked point. Of pairs at 800, 300 and 500 the one at
// 300 wins. Without a record or a match m_partners gains nothing.
void UCmd_T_BuzaiMove::FindInterferencePartner() {
  FKanshouEntity record;
  if (!record.Load()) return;
  uint64_t winner = 0;
  double nearest = 0;
  for (const KanshouPair* pair : record.pairs) {
    uint64_t candidate = 0;
    if (pair->id1 == m_nPicked)
      candidate = pair->id2;
    else if (pair->id2 == m_nPicked)
      candidate = pair->id1;
    else if (m_moved.count(pair->id1))
      candidate = pair->id2;
    else if (m_moved.count(pair->id2))
      candidate = pair->id1;
    if (candidate == 0) continue;
    const double distance = GetDistance3D(pair->position, m_model);
    // Number 0 marks that nothing has been chosen yet, so the first candidate is taken whatever
    // its distance. On equal distances the earlier pair stays.
    if (winner == 0 || distance < nearest) {
      winner = candidate;
      nearest = distance;
    }
  }
  const Index* partner = PartMoveStored(winner);
  if (!partner) return;
  // Added by hand because the group walk does not visit the entity it starts from.
  m_partners.insert(winner);
  for (int side = 0; side < 2; ++side) {
    PartMoveWalkGroup(partner, side, [&](const Index* reached) {
      if (!PartMoveWalkSkips(reached)) m_partners.insert(EntityIdOf(*reached));
    });
  }
}

void UCmd_T_BuzaiMove::ShowMovePreview() {
  Database* database = GetDatabase();
  if (!database || !m_pBar) return;
  // The wrapped index is written back to the bar, so the bar and the vectors below agree on the
  // direction.
  m_pBar->m_nDirection = NormalizeMoveDirection(m_pBar->m_nDirection);
  Point3d direction{}, second{};
  MoveDirectionVectors(m_pBar->m_nDirection, &direction, &second);
  if (!PartMoveIsZero(m_axis)) {
    // The directions are the part's own: x along its axis, y to its side.
    Point3d side{0, 0, 0};
    (void)PerpendicularToBoth(m_axis, m_up, &side);
    Matrix4d toFrame{}, toWorld{};
    MatrixIdentity(&toFrame);
    MatrixIdentity(&toWorld);
    AxisFrameMatrices(m_axis, side, &toFrame, &toWorld);
    direction = TransformedDirection(direction, toWorld);
    second = TransformedDirection(second, toWorld);
  }
  BuildMoveArrow(*database, m_marker, direction, second);
  // Stores the final world direction for UpdateClearance, the move file and the pending move; it
  // must be set before the clearance is measured below.
  m_data.direction = direction;
  uint32_t colours[kDatumColourCount] = {0x0000FF, 0x8080FF, 0x00C000, 0x80E080,
                                         0xFF0000, 0xFF8080, 0x000000, 0x000000};
  // The source may overwrite the defaults in place. It receives the whole array of
  // kDatumColourCount entries.
  if (PartMoveState().colours) PartMoveState().colours(colours);
  BuildDatumAxes(*database, m_model, direction, second, colours, kDatumOneAxis);
  PartMoveState().documents.insert(database);
  m_pBar->Changed();
  UpdateClearance();
}

// Takes the extremes over all pairs of moved and partner figures. Results (120, -40) and (80, -90)
// give forward 120 and backward -90. A pair with a nonzero answer has no clearance and is left
// out, and with none left the bar shows no clearance.
void UCmd_T_BuzaiMove::UpdateClearance() {
  if (!m_pBar) return;
  const TessellationSettings tessellation = CheckTessellation(nullptr);
  const Point3d direction = PartMoveSearchDirection(m_data.direction);
  bool any = false;
  double forward = 0, backward = 0;
  for (const uint64_t moved : m_moved) {
    for (const uint64_t partner : m_partners) {
      double up = 0, down = 0;
      if (FindClearanceDistance(moved, partner, &up, &down, direction, tessellation) != 0) continue;
      any = true;
      forward = std::max(forward, up);
      backward = std::min(backward, down);
    }
  }
  if (any)
    m_pBar->SetKansyo(forward, backward);
  else
    m_pBar->SetNoKansyo();
}

void UCmd_T_BuzaiMove::RecheckPendingMove() {
  PendingMove& pending = GetPendingMove();
  Database* database = GetDatabase();
  // The numbers of another drawing's move name other entities here: that
  // move stays for its own drawing's answer.
  if (pending.element == 0 || !database || pending.drawing != database) {
    if (m_pBar) m_pBar->SetNoKansyo();
    return;
  }
  // The figures are looked up afresh from the element, since the numbers saved at the hand-over
  // may no longer be those it has after the answer.
  const std::set<uint64_t> now = PartMoveElementNumbers(*database, pending.element);
  const TessellationSettings tessellation = CheckTessellation(nullptr);
  const Point3d direction = PartMoveSearchDirection(pending.direction);
  bool any = false;
  double forward = 0, backward = 0;
  std::set<std::pair<uint64_t, uint64_t>> resolved;
  for (const uint64_t number : now) {
    for (const uint64_t partner : pending.partners) {
      double up = 0, down = 0;
      if (FindClearanceDistance(number, partner, &up, &down, direction, tessellation) == 0) {
        any = true;
        forward = std::max(forward, up);
        backward = std::min(backward, down);
      } else {
        // The keys are built from the numbers saved at the hand-over, because the interference
        // record is searched for its old pairs. The smaller number goes first, so (7, 3) and (3,
        // 7) are one key.
        for (const uint64_t moved : pending.moved)
          resolved.insert({std::min(partner, moved), std::max(partner, moved)});
      }
    }
  }
  bool partnerStillHit = false;
  if (Index* record = FindInterventionRecord()) {
    // Hit h owns the numbers 2h - 1 and 2h, so hit 3 reads numbers 5 and 6. The count is read
    // again on each pass because a deletion shortens the record, and the step is left to the body
    // for the same reason.
    for (int32_t hit = 1; hit <= CountSubrecords(record, kKindNumber);) {
      EntityId a = 0, b = 0;
      if (GetSubrecord(record, kKindIno, 2 * hit - 1, &a) != kDbOk ||
          GetSubrecord(record, kKindIno, 2 * hit, &b) != kDbOk) {
        ++hit;
        continue;
      }
      const std::pair<uint64_t, uint64_t> key{std::min(a, b), std::max(a, b)};
      // A freed pair goes in place: the next one moves up to this hit.
      if (resolved.count(key) && DeleteHitSubrecords(record, hit, nullptr)) continue;
      // A remaining hit of a partner, even with a part outside this move, keeps the partners'
      // temporary colour.
      if (pending.partners.count(a) || pending.partners.count(b)) partnerStillHit = true;
      ++hit;
    }
  }
  if (any) {
    if (m_pBar) m_pBar->SetKansyo(forward, backward);
  } else {
    if (m_pBar) m_pBar->SetNoKansyo();
    if (!partnerStillHit) {
      Index* changes = nullptr;
      // Changed entities are gathered in one chain that this function holds until it is added to
      // the store.
      for (const uint64_t partner : pending.partners) (void)SetRunTempColor(&changes, partner, 0);
      for (Index* e = changes; e; e = e->next) ReplaceEntityShading(*database, e);
      // If the store refuses the chain it is still held here and has to be freed; after success it
      // must not be touched.
      if (changes && AddEntityChain(changes) != kDbOk) FreeEntityChain(changes);
      RefreshShadingWindows(*database);
      InvalidateShadingWindows(*database);
    }
  }
  // Marks the move as checked, so the next Begin does not evaluate it again.
  pending.element = 0;
}

// Gathers the move, writes it to a hand-back file and builds the command text that names this
// file. The drawing's name stands in when its path is empty, and a linked tool adds "@OUT" behind
// the file path. On failure `text` and the m_last fields keep their values.
bool UCmd_T_BuzaiMove::WriteMoveDataFile(std::string* text) {
  Database* database = GetDatabase();
  if (!database || !m_pBar) return false;
  m_data.sheets.clear();
  m_data.items.clear();
  int32_t number = 0;
  std::string drawingPath, drawingName;
  database->GetDrawingInfo(&number, &drawingPath, &drawingName, &m_data.sheets);
  m_data.point = m_model;
  m_data.distance = m_pBar->m_dDistance;
  std::set<uint64_t> elements;
  for (const auto& [entity, state] : GetHighlights()) {
    // Several highlighted figures can share an element; the first one met supplies the point and
    // the others are dropped.
    if (elements.insert(state.value).second) m_data.items.push_back({state.point, state.value});
  }
  const std::string body = m_data.Serialize();
  // The length in front does not count its own four bytes: a body of 96 bytes gives a file of 100
  // that starts with 96.
  const uint32_t length = static_cast<uint32_t>(body.size());
  std::string bytes(reinterpret_cast<const char*>(&length), sizeof length);
  bytes += body;
  std::string path;
  if (!WriteHandBackFile(bytes, &path)) return false;
  m_lastFile = bytes;
  // Execute needs this path after an answered send, to remove the file.
  m_lastPath = path;
  // The pieces are data, never a format.
  *text = "[THRDCON(102,\"" + (drawingPath.empty() ? drawingName : drawingPath) + "\",\"" + std::to_string(number) +
          "\",\"" + path + (ToolIsLinked() ? "@OUT" : "") + "\")]";
  return true;
}

// Copies the sets, because the command clears its own or is gone before the answer is checked. The
// drawing is kept as an address for RecheckPendingMove to compare. A move sent without a preview
// may save a zero direction.
void UCmd_T_BuzaiMove::SavePendingMove() {
  PendingMove& pending = GetPendingMove();
  pending.element = m_nElement;
  pending.moved = m_moved;
  pending.partners = m_partners;
  pending.direction = m_data.direction;
  pending.drawing = GetDatabase();
}

// Does not touch the highlights; the Clear step restores them before it calls this.
void UCmd_T_BuzaiMove::ResetSelection() {
  m_nElement = 0;
  m_moved.clear();
  m_partners.clear();
  if (m_pBar) m_pBar->SetNoKansyo();
}
