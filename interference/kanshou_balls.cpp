/*
 * Turns the hits of the interference record into ball entities and drives the preview, area mark,
 * list narrowing and camera move for them. Building, narrowing and previewing gather the record's
 * nodes once, walk them by an index from 1, and ask the list filter which hits are shown. New
 * balls form a loose chain that is numbered and then added to the store; deletion ignores the
 * record and finds balls by class and variant. The current hit, the bar and the preview chain live
 * in the command, while the list filter is shared outside it.
 */
#include "interference/kanshou_balls.h"

#include <cmath>
#include <cstdlib>
#include <set>
#include <string>
#include <vector>

#include "commands/naro_cmd.h"
#include "geometry/clip.h"
#include "geometry/vector.h"
#include "interference/kanshou_command.h"
#include "interference/kanshou_results.h"
#include "interference/result_record.h"
#include "interference/results.h"
#include "platform/messages.h"
#include "platform/paths.h"
#include "platform/settings.h"
#include "platform/text.h"
#include "store/dictionary.h"
#include "store/entity_classes.h"
#include "store/entity_edits.h"
#include "store/primitives.h"
#include "store/search.h"
#include "store/store.h"

namespace {

constexpr int kBallStyle = 257;
// Draw codes of the highlighted preview copies.
constexpr int kPreviewDrawKind = 1;
constexpr int kPreviewDrawValue = 291;

// A size text of the bar as a number: 0 when it does not begin with one.
double SizeFromText(const std::string& text) {
  // strtod stops at the first character that is not part of a number, so "5mm" gives 5, while
  // "abc" leaves `end` at `begin` and gives 0. It also accepts "inf" and "nan", which the finite
  // test turns into 0.
  const char* begin = text.c_str();
  char* end = nullptr;
  const double value = std::strtod(begin, &end);
  if (end == begin || !std::isfinite(value)) return 0;
  return value;
}

// The sizes of the bar: ball radius, mark radius and the colour flag
// (preset 1, as the bar expects).
void ReadBallSizes(const UCmd_T_Kanshou* command, double* ballRadius, double* markRadius, int* colourFlag) {
  std::string ball, mark;
  int flag = 1;
  // Without a bar the texts stay empty and the flag keeps its preset, so callers must cope with a
  // size of 0.
  if (command && command->m_pBar) command->m_pBar->GetBallSize(ball, mark, flag);
  if (ballRadius) *ballRadius = SizeFromText(ball);
  if (markRadius) *markRadius = SizeFromText(mark);
  if (colourFlag) *colourFlag = flag;
}

// Searches by class return other surfaces too; the variant is what singles out the balls.
bool IsBall(const Index* entity) {
  return entity && entity->classNo == kClassSurface && entity->variant == kKanshouBallVariant;
}

// The fill word of the sphere: the colour's low 16 bits with bit 16 set,
// in the fill-colour bits, bits 30 and 31 clear.
uint32_t BallColourWord(int colour) {
  // Colour 3 becomes 0x10003 and, shifted by 5, 0x200060. Bits of the colour above the low 16 are
  // dropped before the shift.
  const uint32_t word = ((static_cast<uint32_t>(colour) & 0xFFFFu) | 0x10000u) << 5;
  return word & ~0xC0000000u;
}

Point3d PointOf(const double p[3]) { return {p[0], p[1], p[2]}; }

}  // namespace

void FillBallLabel(UCmd_T_Kanshou* /*command*/, int32_t number, const Point3d& position, double radius, PText* text,
                   char (&label)[kKanshouLabelSize]) {
  // The label is written before the null test, so it is filled even when no text record is wanted.
  FormatBounded(label, sizeof label, "%03d", static_cast<int>(number));
  if (!text) return;
  *text = PText{};
  // The record points into the caller's buffer, so the buffer must live as long as the record is
  // read.
  text->text = label;
  text->atr = 4;
  text->p[0] = position.x;
  text->p[1] = position.y;
  text->p[2] = position.z;
  text->angle_mode = 2;
  text->h = radius;
  text->w = radius;
}

// Builds one ball from the ground up and hands it over only when complete. The label buffer and
// the text record that points into it are both locals here, so they stay valid through the last
// AddSubrecords call.
Index* BuildKanshouBall(UCmd_T_Kanshou* command, int layer, int colour, int surface, double radius, int32_t number,
                        const Point3d& position, int colourFlag) {
  Index* ball = nullptr;
  if (NewEntity(&ball) != 0 || !ball) return nullptr;

  PText text{};
  char label[kKanshouLabelSize];
  FillBallLabel(command, number, position, radius, &text, label);

  SBall sphere{};
  sphere.head.histy = static_cast<uint16_t>(surface);
  sphere.head.sur = colourFlag ? BallColourWord(colour) : 0;
  sphere.o[0] = position.x;
  sphere.o[1] = position.y;
  sphere.o[2] = position.z;
  // The sign marks a device size, not a model length: a radius of 5 is stored as -5.
  sphere.r = -radius;

  SetEntityClass(ball, kClassSurface);
  ball->variant = static_cast<uint16_t>(kKanshouBallVariant);
  SetEntityMode(ball, 1, 1);
  SetEntityLayer(ball, layer);

  const int32_t colourValue = colour;
  const int32_t style = kBallStyle;
  // After the first refusal the remaining calls are short-circuited, and the half-built entity is
  // freed, so a caller gets either a whole ball or null.
  bool ok = true;
  if (colour > 0) ok = AddSubrecords(ball, kKindColor, {&colourValue}) == 0;
  ok = ok && AddSubrecords(ball, kKindStyle, {&style}) == 0;
  ok = ok && AddSubrecords(ball, kKindSball, {&sphere}) == 0;
  ok = ok && AddSubrecords(ball, kKindNumber, {&number}) == 0;
  ok = ok && AddSubrecords(ball, kKindPtext, {&text}) == 0;
  if (!ok) {
    FreeEntity(ball);
    return nullptr;
  }
  return ball;
}

Index* BuildKanshouBalls(UCmd_T_Kanshou* command, bool* complete) {
  // Set before the early return, so a drawing without a record counts as complete.
  if (complete) *complete = true;
  double surface = 0;
  GetIniDouble("Surfaceinsensty", surface);
  const int layer = command ? command->GetCurLayer() : 1;
  const int colour = command ? command->GetCurColor() : 0;

  double radius = 0;
  int colourFlag = 1;
  ReadBallSizes(command, &radius, nullptr, &colourFlag);
  // A text that gave 0 lands here just as 0.0005 does. The test comes before the record lookup, so
  // the message appears even when there is nothing to build.
  if (!(radius > 0.001)) {
    FailMsg(Jp("干渉位置のボールサイズが小さすぎます。半径1ｍｍで作成します"), 20, 0);
    radius = 1;
  }

  Index* record = FindInterventionRecord();
  if (!record) return nullptr;
  // The hits in one walk along the record, not one from its head per hit.
  const KanshouRecordNodes nodes = GatherKanshouRecord(record);
  const KanshouListFilterView filter;
  const auto positions = static_cast<int32_t>(nodes.points.size());
  Index* chain = nullptr;
  for (int32_t i = 1; i <= positions; ++i) {
    int32_t number = 0;
    double position[3] = {0, 0, 0};
    // A hit whose number or position cannot be read is passed over without clearing `complete`;
    // only a ball that failed to build clears it.
    if (!KanshouRecordNodes::Read(nodes.numbers, i, &number, sizeof number)) continue;
    if (!filter.Passes(number)) continue;
    if (!KanshouRecordNodes::Read(nodes.points, i, position, sizeof position)) continue;
    Index* ball = BuildKanshouBall(command, layer, colour, static_cast<int>(surface), radius, number, PointOf(position),
                                   colourFlag);
    if (ball)
      LinkEntityChain(&chain, ball);
    else if (complete)
      *complete = false;
  }
  return chain;
}

int DeleteKanshouBalls(UCmd_T_Kanshou* /*command*/) {
  Index* chain = nullptr;
  // Keeps an entity from entering the chain twice if the search returns its id again.
  std::set<EntityId> seen;
  EntityId id = 0;
  Index* cursor = nullptr;
  for (DbStatus status = FindEntity(kSearchFirst, 1, kClassSurface, 0, &id, &cursor); status == 0;
       status = FindEntity(kSearchNext, 1, kClassSurface, 0, &id, &cursor)) {
    if (!IsBall(cursor) || !seen.insert(id).second) continue;
    Index* copy = CloneEntity(cursor);
    if (copy) LinkEntityChain(&chain, copy);
  }
  if (!chain) return 1;
  Index* changed = nullptr;
  // The neighbours' links are worked out from the chain, so this runs before the chain is handed
  // to MarkEntitiesDeleted. The changed neighbours are a separate chain, freed here when the store
  // does not take it.
  if (RepairGroupLinks(chain, &changed) == 0 && changed) {
    if (AddEntityChain(changed) != 0) FreeEntityChain(changed);
  }
  MarkEntitiesDeleted(chain);
  return 1;
}

bool HasKanshouBalls(const UCmd_T_Kanshou* /*command*/) {
  EntityId id = 0;
  Index* cursor = nullptr;
  for (DbStatus status = FindEntity(kSearchFirst, 1, kClassSurface, 0, &id, &cursor); status == 0;
       status = FindEntity(kSearchNext, 1, kClassSurface, 0, &id, &cursor)) {
    // Stricter than DeleteKanshouBalls, which does not ask for a number: a drawing holding only
    // unnumbered balls counts as having none, and ToggleKanshouBalls then builds.
    if (IsBall(cursor) && CountSubrecords(cursor, kKindNumber) > 0) return true;
  }
  return false;
}

int AddKanshouBalls(UCmd_T_Kanshou* /*command*/, Index* chain) {
  if (!chain) return 0;
  DbStatus status = AssignEntityNumbers(chain);
  if (status == 0) status = AddEntityChain(chain);
  // Covers a failure of either step. The caller must not touch the chain after a non-zero status.
  if (status != 0) FreeEntityChain(chain);
  return static_cast<int>(status);
}

int StoreKanshouBalls(UCmd_T_Kanshou* command) {
  bool complete = true;
  Index* chain = BuildKanshouBalls(command, &complete);
  // A null chain gives 0 here, so when every ball failed to build it is `complete` that reports
  // it. A store error takes precedence over missing balls.
  const int status = AddKanshouBalls(command, chain);
  if (status != 0) return status;
  return complete ? 0 : kKanshouBallsMissing;
}

int RebuildKanshouBalls(UCmd_T_Kanshou* command) {
  // Old balls go first, otherwise the hits would end up with two markers each.
  DeleteKanshouBalls(command);
  return StoreKanshouBalls(command);
}

int ToggleKanshouBalls(UCmd_T_Kanshou* command) {
  if (!HasKanshouBalls(command)) return StoreKanshouBalls(command);
  DeleteKanshouBalls(command);
  return 0;
}

int NarrowListByArea(UCmd_T_Kanshou* command, const GetPnts& area, int /*action*/) {
  const ArgUnit* first = area.GetUnit(0);
  const Matrix4d* view = first ? first->GetViewMatrix() : nullptr;
  if (!view) return kNarrowNoView;
  Index* record = FindInterventionRecord();
  if (!record) return kNarrowNoView;
  // The hits are taken into the view, so the corners are taken where the
  // user picked them in it: their drawing points. (Their model points would
  // compare model lengths with the sheet's.)
  Point3d corner1{0, 0, 0}, corner2{0, 0, 0};
  const ArgUnit* second = area.GetUnit(1);
  if (!second || !first->GetDrawingPoint(&corner1) || !second->GetDrawingPoint(&corner2)) return kNarrowNoSecondPoint;

  // Decide every hit against the filter as it stands before adding: an
  // empty filter shows every hit, and it must not stop doing so halfway.
  std::vector<uint32_t> inside;
  const KanshouRecordNodes nodes = GatherKanshouRecord(record);
  const KanshouListFilterView shown;
  int32_t number = 0;
  // The walk ends at the first number that cannot be read, whereas a missing position only skips
  // its own hit.
  for (int32_t i = 1; KanshouRecordNodes::Read(nodes.numbers, i, &number, sizeof number); ++i) {
    double position[3] = {0, 0, 0};
    if (!shown.Passes(number)) continue;
    if (!KanshouRecordNodes::Read(nodes.points, i, position, sizeof position)) continue;
    Point3d onView{0, 0, 0};
    TransformPoint(PointOf(position), *view, &onView);
    // PointInRect2D answers 0 for a point inside.
    if (PointInRect2D(onView, corner1, corner2) == 0) inside.push_back(static_cast<uint32_t>(number));
  }
  std::vector<uint32_t>& filter = KanshouListFilter();
  filter.insert(filter.end(), inside.begin(), inside.end());
  FillResultList(command, 1);
  return kNarrowDone;
}

// The camera keeps its line of sight to the target and only its distance changes. With the eye at
// the origin and the target at (3000, 0, 0) the direction is (1, 0, 0) and the new eye stands at
// (1000, 0, 0); a target at 500 along x puts it at -1500, behind the old eye.
bool ComputeHitKeyframe(const Point3d& target, const RenderKeyframeData* current, RenderKeyframeData* out) {
  Point3d direction{0, 1, 0};
  if (current) {
    const Point3d eye = current->GetEye();
    const Point3d toTarget{target.x - eye.x, target.y - eye.y, target.z - eye.z};
    const double length = std::sqrt(toTarget.x * toTarget.x + toTarget.y * toTarget.y + toTarget.z * toTarget.z);
    // The camera already stands at the point: there is no direction to it.
    if (length < 0.1) return false;
    direction = {toTarget.x / length, toTarget.y / length, toTarget.z / length};
  }
  if (out) {
    const Point3d eye{target.x - kKanshouViewDistance * direction.x, target.y - kKanshouViewDistance * direction.y,
                      target.z - kKanshouViewDistance * direction.z};
    out->Set(eye, direction);
  }
  return true;
}

void LookAtCurrentHit(UCmd_T_Kanshou* command, int moving) {
  // Hit numbers count from 1, so anything lower means that no hit is current.
  if (!command || command->m_nCurrentHit < 1) return;
  FKanshouEntity record;
  if (!record.Load()) return;
  const KanshouPair* pair = record.FindById(command->m_nCurrentHit);
  if (!pair) return;
  RenderKeyframeData current;
  const bool hasCamera = command->GetRenderCamera(&current);
  RenderKeyframeData keyframe;
  if (!ComputeHitKeyframe(pair->position, hasCamera ? &current : nullptr, &keyframe)) return;
  // The view data's eye-to-target distance goes with the 3D window; without
  // one there is none to set.
  command->SetRenderCamera(keyframe, moving);
}

void UpdateKanshouAreaMark(UCmd_T_Kanshou* command) {
  if (!command || !command->m_pBar || command->m_pBar->m_nAction != 7) return;
  const GetPnts& area = command->m_areaInput;
  const ArgUnit* first = area.GetUnit(0);
  const ArgUnit* second = area.GetSnapUnit();
  if (!second) second = area.GetCurrentUnit();
  // Before the first pick the snapped point serves as the first corner and the cursor as the
  // second, so a rectangle can already be drawn.
  if (!first) {
    first = area.GetSnapUnit();
    second = area.GetCurrentUnit();
  }
  Point3d a{0, 0, 0}, b{0, 0, 0};
  if (!first || !second || !first->GetWorldPoint(&a) || !second->GetWorldPoint(&b)) {
    command->m_areaMark.SetVisible(0);
    return;
  }
  const Point3d centre{(a.x + b.x) / 2, (a.y + b.y) / 2, (a.z + b.z) / 2};
  // These defaults hold when the second corner has no view: the rectangle then lies along the
  // world axes with unscaled sides.
  Point3d xAxis{1, 0, 0}, yAxis{0, 1, 0};
  double width = std::fabs(b.x - a.x);
  double height = std::fabs(b.y - a.y);
  if (const Matrix4d* view = second->GetViewMatrix()) {
    MultiplyPointMatrix(Point3d{1, 0, 0}, *view, &xAxis);
    MultiplyPointMatrix(Point3d{0, 1, 0}, *view, &yAxis);
    NormalizeVector(xAxis, &xAxis);
    NormalizeVector(yAxis, &yAxis);
    // The sides are divided by the view's scale: with a factor of 0.02 a difference of 10 becomes
    // 500. A factor of 0 leaves them as they are.
    const double scale = MatrixScaleFactor(*view);
    if (scale != 0) {
      width /= scale;
      height /= scale;
    }
  }
  command->m_areaMark.SetRectangle(0, 0, centre, xAxis, yAxis, width, height);
  command->m_areaMark.SetVisible(1);
}

void UpdateKanshouPreview(UCmd_T_Kanshou* command) {
  if (!command) return;
  // The old preview is hidden and detached from its chain before the chain is freed, since it was
  // given those entities. Doing this ahead of the early returns means a hit that is no longer
  // shown leaves no preview behind.
  command->m_preview.SetVisible(0);
  command->m_preview.SetEntities(nullptr, 1);
  FreeEntityChain(command->m_pPreviewChain);
  command->m_pPreviewChain = nullptr;
  command->m_previewMark.SetVisible(0);

  Index* record = FindInterventionRecord();
  if (!record || CountSubrecords(record, kKindLoc) == 0) return;
  double markRadius = 0;
  ReadBallSizes(command, nullptr, &markRadius, nullptr);

  // One walk along the record to the current hit; the bar's values are
  // read once, at the first hit shown.
  const KanshouRecordNodes nodes = GatherKanshouRecord(record);
  const KanshouListFilterView filter;
  bool barRead = false;
  int32_t number = 0;
  for (int32_t i = 1; KanshouRecordNodes::Read(nodes.numbers, i, &number, sizeof number); ++i) {
    double position[3] = {0, 0, 0};
    if (!filter.Passes(number)) continue;
    if (!KanshouRecordNodes::Read(nodes.points, i, position, sizeof position)) continue;
    if (command->m_pBar && !barRead) command->m_pBar->UpdateData(1);
    barRead = true;
    if (number != command->m_nCurrentHit) continue;
    EntityId ids[2] = {0, 0};
    // Each hit has two ids in a row: hit position 1 uses 1 and 2, position 3 uses 5 and 6. An id
    // that cannot be read stays 0 and is skipped below, so one element can be previewed without
    // the other.
    KanshouRecordNodes::Read(nodes.ids, 2 * i - 1, &ids[0], sizeof ids[0]);
    KanshouRecordNodes::Read(nodes.ids, 2 * i, &ids[1], sizeof ids[1]);
    for (EntityId id : ids) {
      Index* copy = nullptr;
      if (id == 0 || CopyEntityByNumber(id, &copy) != 0 || !copy) continue;
      SetEntityMode(copy, 1, 1);
      SetEntityDrawCodes(copy, kPreviewDrawKind, kPreviewDrawValue);
      // The command holds the copies until the next call of this function frees them.
      LinkEntityChain(&command->m_pPreviewChain, copy);
    }
    command->m_preview.SetEntities(command->m_pPreviewChain, 1);
    command->m_previewMark.SetBall(1, 1, PointOf(position), markRadius, 1, 7);
    command->m_preview.SetVisible(1);
    command->m_previewMark.SetVisible(1);
    break;
  }
}
