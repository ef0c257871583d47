// The colour change command and the figure routines of the pick commands.
#include "tools/change_color_command.h"

#include <algorithm>
#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <set>
#include <utility>

#include "commands/cmd_manager.h"
#include "document/database.h"
#include "document/shading.h"
#include "interference/connected_runs.h"
#include "platform/color_palette.h"
#include "platform/hand_back.h"
#include "platform/messages.h"
#include "platform/text.h"
#include "store/dictionary.h"
#include "store/domain_records.h"
#include "store/entity_classes.h"
#include "store/primitives.h"
#include "store/search.h"
#include "store/store.h"
#include "store/value_records.h"

namespace {

constexpr int32_t kClassPaintList = 98;
constexpr int32_t kPaintModeInterference = 1;
constexpr int32_t kPaintModeUser = 2;
// The colour text of every restore.
constexpr uint32_t kRestoreColor = 0x80000000u;
// A route's `bziidx` entry reaches its part in at most this many steps.
constexpr int kRouteSteps = 3;
// The byte of a surface's first `spolyline` that marks it as a figure's face.
constexpr size_t kSurfaceMarkOffset = 32;

PaintHandBack& HandBackSender() {
  static PaintHandBack sender;
  return sender;
}

Index* ChangeColorStored(EntityId id) {
  Index* entity = nullptr;
  if (id == 0 || FindEntityByNumber(id, &entity) != kDbOk) return nullptr;
  return entity;
}

Index* ChangeColorCopy(EntityId id) {
  Index* copy = nullptr;
  if (id == 0 || CopyEntityByNumber(id, &copy) != kDbOk) return nullptr;
  return copy;
}

bool IsPart(const Index* entity) { return entity->classNo == kClassPipe || entity->classNo == kClassDuct; }

// Visits the stored entities along one direction of the figure's group
// chain (0 the first link, 1 the second), not the figure itself. An entity
// met twice ends the walk: a chain that closes on itself would not end.
template <typename Visit>
void WalkGroup(const Index* figure, int side, Visit visit) {
  std::set<EntityId> seen{EntityIdOf(*figure)};
  const Index* at = figure;
  for (;;) {
    const Index* next = side == 0 ? GetGroupNext(at) : GetGroupPrev(at);
    if (!next || !seen.insert(EntityIdOf(*next)).second) return;
    visit(next);
    at = next;
  }
}

// A surface that the conversion made as a face of a figure: 1 in the 32-bit
// field at byte 32 of its first `spolyline`.
bool IsMarkedSurface(Index* entity) {
  if (entity->classNo != kClassSurface) return false;
  void* data = nullptr;
  if (GetSubrecordData(entity, kKindSpolyline, 1, &data) != kDbOk || !data) return false;
  int32_t mark = 0;
  std::memcpy(&mark, static_cast<const char*>(data) + kSurfaceMarkOffset, sizeof mark);
  return mark == 1;
}

void AppendCopy(EntityId id, std::vector<Index*>* figures) {
  if (Index* copy = ChangeColorCopy(id)) figures->push_back(copy);
}

// The part a route's `bziidx` entry leads to, 0 when none.
EntityId RoutePart(EntityId start) {
  EntityId at = start;
  for (int step = 0; step < kRouteSteps; ++step) {
    Index* entity = ChangeColorStored(at);
    if (!entity) return 0;
    if (IsPart(entity)) return at;
    if (entity->classNo != kClassLine) return 0;
    GroupLinks links{};
    if (GetSubrecord(entity, kKindGroup, 1, &links) != kDbOk) return 0;
    // A line's link that names the line itself leads nowhere.
    if (links.next != 0 && links.next != at)
      at = links.next;
    else if (links.prev != 0 && links.prev != at)
      at = links.prev;
    else
      return 0;
  }
  return 0;
}

std::string ElementText(uint64_t element) {
  char text[32];
  std::snprintf(text, sizeof text, "%" PRId64, static_cast<int64_t>(element));
  return text;
}

std::string ColorText(uint32_t color) {
  char text[16];
  std::snprintf(text, sizeof text, "%lx", static_cast<unsigned long>(color));
  return text;
}

// Removes every paint-list entry that names the entity.
void UnlistPainted(EntityId entity, bool append) {
  EntityId listId = 0;
  Index* cursor = nullptr;
  if (FindEntity(kSearchFirst, 0, kClassPaintList, 0, &listId, &cursor) != kDbOk) {
    if (!append) return;
    Index* list = nullptr;
    if (NewEntity(&list) != kDbOk || !list) return;
    if (SetEntityClass(list, kClassPaintList) != kDbOk || CommitEntity(list, kCommitAdd) != kDbOk) {
      FreeEntity(list);
      return;
    }
    if (FindEntity(kSearchFirst, 0, kClassPaintList, 0, &listId, &cursor) != kDbOk) return;
  }
  Index* copy = ChangeColorCopy(listId);
  if (!copy) return;
  bool changed = false;
  for (int32_t n = CountSubrecords(copy, kKindIno); n >= 1; --n) {
    EntityId listed = 0;
    if (GetSubrecord(copy, kKindIno, n, &listed) == kDbOk && listed == entity &&
        DeleteSubrecord(copy, kKindIno, n) == kDbOk)
      changed = true;
  }
  if (append && AddSubrecords(copy, kKindIno, {&entity}) == kDbOk) changed = true;
  if (!changed || CommitEntity(copy, kCommitAdd) != kDbOk) FreeEntity(copy);
}

// Stores the copy as the entity's new version and shows it so.
void StoreFigure(Database* database, Index* copy) {
  if (database) ReplaceEntityShading(*database, copy);
  if (AddEntityChain(copy) != kDbOk) FreeEntity(copy);
}

// The figures a pick works on: a surface's connected run, else the figures
// of the pick's element. The copies are the caller's.
std::vector<Index*> PickedFigures(const Database& database, EntityId picked) {
  std::vector<Index*> figures;
  Index* copy = ChangeColorCopy(picked);
  if (!copy) return figures;
  if (copy->classNo == kClassSurface) {
    RunList run;
    CollectConnectedRun(copy, &run, nullptr);
    return run;
  }
  const uint64_t element = GetFigureElement(database, copy);
  CollectElementFigures(database, element, &figures);
  // A figure that came from no 2D element (or whose element names nothing
  // stored) is still the part the user picked: it is painted alone.
  if (figures.empty())
    figures.push_back(copy);
  else
    FreeEntity(copy);
  return figures;
}

int32_t FirstPaintMode(const Index* entity) {
  TempColorRecord paint{};
  if (GetSubrecord(entity, kKindTempcolor, 1, &paint) != kDbOk) return 0;
  return paint.typ;
}

}  // namespace

uint64_t GetFigureElement(const Database& database, const Index* figure) {
  if (!figure) return 0;
  if (IsPart(figure)) {
    EntityId route = 0;
    if (GetSubrecord(figure, kKindIno, 1, &route) != kDbOk) return 0;
    return database.FindEntityLink(route);
  }
  uint64_t element = database.FindEntityLink(EntityIdOf(*figure));
  for (int side = 0; side < 2; ++side) {
    WalkGroup(figure, side, [&](const Index* entity) {
      if (const uint64_t link = database.FindEntityLink(EntityIdOf(*entity))) element = link;
    });
  }
  return element;
}

uint64_t RouteEntryPart(uint64_t start) { return RoutePart(start); }

void CollectElementFigures(const Database& database, uint64_t element, std::vector<Index*>* figures) {
  // 0 is no element: the entities without one are no figure of each other.
  if (element == 0) return;
  if (void* head = database.FindEntityData(element)) {
    AppendCopy(EntityIdOf(*static_cast<const Index*>(head)), figures);
    return;
  }
  std::vector<uint64_t> linked;
  database.GetEntityLinks(element, &linked);
  std::sort(linked.begin(), linked.end());
  for (const uint64_t id : linked) {
    Index* entity = ChangeColorStored(id);
    if (!entity) continue;
    if (entity->classNo == kClassRoute) {
      const int32_t count = CountSubrecords(entity, kKindBziidx);
      for (int32_t n = 1; n <= count; ++n) {
        EntityId start = 0;
        if (GetSubrecord(entity, kKindBziidx, n, &start) != kDbOk) continue;
        if (const EntityId part = RoutePart(start)) AppendCopy(part, figures);
      }
    } else if (entity->classNo == kClassBranch) {
      const int32_t joints = CountSubrecords(entity, kKindJoint);
      for (int32_t n = 1; n <= joints; ++n) {
        JointRecord joint{};
        if (GetSubrecord(entity, kKindJoint, n, &joint) == kDbOk) AppendCopy(joint.bziidx, figures);
      }
      const int32_t ducts = CountSubrecords(entity, kKindDuct);
      for (int32_t n = 1; n <= ducts; ++n) {
        DuctRecord duct{};
        if (GetSubrecord(entity, kKindDuct, n, &duct) == kDbOk) AppendCopy(duct.bziidx, figures);
      }
    } else {
      const size_t before = figures->size();
      for (int side = 0; side < 2; ++side) {
        WalkGroup(entity, side, [&](const Index* reached) {
          if (IsMarkedSurface(const_cast<Index*>(reached))) AppendCopy(EntityIdOf(*reached), figures);
        });
      }
      if (figures->size() == before) AppendCopy(id, figures);
    }
  }
}

// ---- The bar ---------------------------------------------------------------------------

const char* UCmdBar_T_ChangeColor::GetCaption() const { return JpEn("色変更", "Change colour"); }

void UCmdBar_T_ChangeColor::SetCurrent() {
  m_nMode = kPaint;
  Changed();
}

// ---- The command -----------------------------------------------------------------------

void SetPaintHandBack(PaintHandBack sender) { HandBackSender() = std::move(sender); }

UCmd_T_ChangeColor::UCmd_T_ChangeColor() : NaroCmd(false, true) { m_bPick3D = true; }

UCmd_T_ChangeColor::~UCmd_T_ChangeColor() {
  // The frame goes before the bar it shows.
  NaroCmd::Terminate();
  delete m_pBar;
  m_pBar = nullptr;
  SetPickTarget(nullptr);
}

NaroCmd* UCmd_T_ChangeColor::CreateObject() { return new UCmd_T_ChangeColor(); }

const char* UCmd_T_ChangeColor::GetCommandName() const { return JpEn("色変更", "Change colour"); }

int UCmd_T_ChangeColor::Begin(bool /*preselected*/) {
  SetModes(0x111);
  BindGetter(&GetEntityGetter());
  m_pBar = new UCmdBar_T_ChangeColor();
  CreateBarFrame(m_pBar);
  SetPickTarget(this);
  SetRenderGuide(
      JpEn("色変更する部材を<Shift>キーを押しながら指定します。", "Hold <Shift> and specify figure to change colour."));
  return 1;
}

int UCmd_T_ChangeColor::NextArg(int /*repeat*/, int stackCount) {
  if (stackCount == 0) {
    GetEntityGetter().m_strPrompt.clear();
    PushGetter(&GetEntityGetter());
  }
  return 1;
}

int UCmd_T_ChangeColor::OnPick3D(uint64_t entity, const double* /*hit*/) {
  m_nPicked = entity;
  PostCmdID(kStepDoExecute);
  return 1;
}

int UCmd_T_ChangeColor::Execute(int /*repeat*/) {
  m_lastText.clear();
  m_lastElements.clear();
  Database* database = GetDatabase();
  if (!database || !m_pBar) return 1;
  std::string elements;
  std::string color;
  switch (m_pBar->m_nMode) {
    case UCmdBar_T_ChangeColor::kPaint: {
      Index* picked = ChangeColorStored(m_nPicked);
      if (!picked) return 1;  // gone since the pick: nothing to paint
      elements = ElementText(GetFigureElement(*database, picked));
      const int colorNo = m_pBar->GetColorNo();
      color = ColorText(ColorPalette::GetRenderColor(colorNo));
      for (Index* figure : PickedFigures(*database, m_nPicked)) {
        // The interference colouring stays in force over a paint.
        if (FirstPaintMode(figure) != kPaintModeInterference) {
          const TempColorRecord paint{kPaintModeUser, colorNo};
          if (SetSubrecords(figure, kKindTempcolor, {&paint}) == kDbOk) UnlistPainted(EntityIdOf(*figure), true);
        }
        StoreFigure(database, figure);
      }
      break;
    }
    case UCmdBar_T_ChangeColor::kRestorePicked: {
      if (!ChangeColorStored(m_nPicked)) return 1;
      for (Index* figure : PickedFigures(*database, m_nPicked)) {
        if (FirstPaintMode(figure) == kPaintModeUser) {
          color = ColorText(kRestoreColor);
          elements = ElementText(GetFigureElement(*database, figure));
          DeleteSubrecordsOfKind(figure, kKindTempcolor);
          UnlistPainted(EntityIdOf(*figure), false);
        }
        StoreFigure(database, figure);
      }
      break;
    }
    case UCmdBar_T_ChangeColor::kRestoreAll: {
      EntityId listId = 0;
      Index* list = nullptr;
      std::vector<EntityId> listed;
      if (FindEntity(kSearchFirst, 0, kClassPaintList, 0, &listId, &list) == kDbOk && list) {
        const int32_t count = CountSubrecords(list, kKindIno);
        for (int32_t n = 1; n <= count; ++n) {
          EntityId entry = 0;
          if (GetSubrecord(list, kKindIno, n, &entry) == kDbOk) listed.push_back(entry);
        }
      }
      if (!listed.empty() &&
          MBInformationYN(JpEn("色変更", "Change colour"),
                          JpEn("色変更した全図形の色を元の色に戻してもよいですか？",
                               "Do you want to restore the colours of all the figures whose colours were changed?"),
                          2) == kIdYes) {
        color = ColorText(kRestoreColor);
        for (const EntityId entry : listed) {
          if (Index* figure = ChangeColorCopy(entry)) {
            bool removed = false;
            for (int32_t n = CountSubrecords(figure, kKindTempcolor); n >= 1; --n) {
              TempColorRecord paint{};
              if (GetSubrecord(figure, kKindTempcolor, n, &paint) == kDbOk && paint.typ != kPaintModeInterference &&
                  DeleteSubrecord(figure, kKindTempcolor, n) == kDbOk)
                removed = true;
            }
            if (removed) {
              if (!elements.empty()) elements += "\n";
              elements += ElementText(GetFigureElement(*database, figure));
            }
            StoreFigure(database, figure);
          }
          // Entries of figures no longer stored go too.
          UnlistPainted(entry, false);
        }
      }
      m_pBar->SetCurrent();
      break;
    }
    default:
      return 1;
  }
  // The 3D windows show the new colours now, not at their next redraw.
  RefreshShadingWindows(*database);
  InvalidateShadingWindows(*database);
  if (elements.empty()) return 1;

  // The file holds the numbers one a line, CR LF between them and none
  // after the last.
  std::string bytes;
  for (const char c : elements) {
    if (c == '\n')
      bytes += "\r\n";
    else
      bytes += c;
  }
  std::string path;
  if (!WriteHandBackFile(bytes, &path)) return 0;

  int32_t number = 0;
  std::string drawingPath, drawingName;
  std::vector<std::string> sheets;
  database->GetDrawingInfo(&number, &drawingPath, &drawingName, &sheets);
  // The pieces are data, never a format.
  std::string text =
      "[THRDCON(101,\"" + drawingName + "\",\"" + std::to_string(number) + "\",\"" + color + "\",\"" + path + "\"";
  const PaintHandBack& sender = HandBackSender();
  const bool answered = sender ? sender("APP_VAMO_2D:3DPAIN", text) : DataSend2D("APP_VAMO_2D:3DPAIN", text.c_str());
  // An answer means the 2D application has read the file; an unanswered
  // one keeps it until exit, for a 2D application that reads it late.
  if (answered) RemoveHandBackFile(path);
  m_lastText = text;
  m_lastElements = elements;
  return 1;
}
