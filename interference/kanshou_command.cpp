/*
 * Runs the interference check as an interactive command whose next step is chosen by the action
 * code in its bar. In each round NextArg asks for the input that the code needs, and Execute
 * carries the code out and sets the one for the next round. BarAction serves the codes that work
 * at once on the list, the view or the exclusions, and ends the current input for the rest. The
 * hits lie in the drawing's record, so balls and list are derived from it and are rebuilt after it
 * changes. The list filter at the end is shared by the whole process.
 */
#include "interference/kanshou_command.h"

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "document/database.h"
#include "document/shading.h"
#include "document/view_registry.h"
#include "interference/check_groups.h"
#include "interference/clearance.h"
#include "interference/connected_runs.h"
#include "interference/grouping_filter.h"
#include "interference/kanshou_balls.h"
#include "interference/kanshou_record.h"
#include "interference/kanshou_results.h"
#include "platform/messages.h"
#include "platform/mode.h"
#include "platform/settings.h"
#include "platform/text.h"
#include "store/store.h"

namespace {

// The software type under which the command runs inside the 2D CAD family:
// no prompts, no clearance gauge.
constexpr int kCadFamilySoftware = 5;
// The marker layer when "KanshouLay" is missing.
constexpr int kDefaultMarkerLayer = 280;
// Mode bits of the layer and colour drop-downs.
constexpr int kLayerColourModes = 273;
// Mode word of the command's inputs.
constexpr int kInputMode = 4;

// Action codes of the bar.
enum Action {
  // These values travel in the bar's m_nAction. ResetBarAction writes 0 and 10 as plain numbers,
  // so renumbering kCheckPicked or kPickBall must be matched there.
  kCheckPicked = 0,
  kGoToHit = 1,
  kCheckAll = 2,
  kClearance = 3,
  kGoToHitWithGauge = 4,
  kDeleteSelected = 5,
  kDeleteAll = 6,
  kNarrowByArea = 7,
  kReleaseNarrowing = 8,
  kNarrowByChoice = 9,
  kPickBall = 10,
  kShowBalls = 11,
  kToggleBalls = 12,
  kExcludeSelected = 13,
  kRemoveExclusion = 14,
  kClearExclusions = 15,
  kToggleColour = 16,
};

const char* Prompt(const char* japanese) { return GetSoftwareType() == kCadFamilySoftware ? "" : Jp(japanese); }

// A hit without its ball cannot be found in the view: the user must know
// that the markers are incomplete.
void ReportBallStatus(int status) {
  if (status == 0) return;
  MBErrorO(
      JpEn("干渉チェック", "Interference check"),
      JpEn("干渉位置のボールを作成できませんでした。", "The markers of the interference positions could not be made."));
}

}  // namespace

UCmd_T_Kanshou::UCmd_T_Kanshou(int commandId) : NaroCmd(false, true), m_nCommandId(commandId) {
  m_pBar = new UCmdBar_T_Kanshou();
  m_bPick3D = true;
  // Starts at 0, so grouping stays off if GetIniInt writes nothing.
  int grouping = 0;
  GetIniInt("KanshouGrouping", grouping);
  m_bGrouping = grouping;
}

UCmd_T_Kanshou::~UCmd_T_Kanshou() {
  // A command deleted without its last step (its drawing closed) still
  // has its bar's frame, which must go before the bar.
  NaroCmd::Terminate();
  delete m_pBar;
  m_pBar = nullptr;
  // The preview lets go of the copies before their chain is freed; in the other order it would
  // still refer to freed entities.
  m_preview.SetEntities(nullptr, 1);
  FreeEntityChain(m_pPreviewChain);
  m_pPreviewChain = nullptr;
  // Begin made this object the pick target, so the target must not outlive it.
  SetPickTarget(nullptr);
}

TessellationSettings CheckTessellation(const UCmd_T_Kanshou* command) {
  return command ? command->m_tessellation : TessellationSettings{};
}

int UCmd_T_Kanshou::Begin(bool /*preselected*/) {
  SetModes(kLayerColourModes);
  SetCurLayerFromIni("KanshouLay", kDefaultMarkerLayer);
  SetCurColorFromIni("KanshouColor");

  BindGetter(&m_runInput);
  BindGetter(&m_pairInput);
  BindGetter(&m_ballInput);
  BindGetter(&m_areaInput);

  Database* database = GetDatabase();
  // Copied once at the start: a later change of the drawing's division does not reach this run of
  // the command.
  if (database) m_tessellation = database->Shading().settings.drawingDivision;
  if (database && m_pBar) {
    int32_t number = 0;
    std::string path, name;
    std::vector<std::string> sheets;
    database->GetDrawingInfo(&number, &path, &name, &sheets);
    m_pBar->SetVamoInfo(number, path, name, sheets.empty() ? std::string() : sheets.front());
  }
  CreateBarFrame(m_pBar);

  m_runInput.m_nMode = kInputMode;
  m_runInput.m_nFlags |= kGetterNotifiesBar;
  m_runInput.m_strPrompt = Prompt("干渉を検査する[管路]を指定します。配管ダクトの芯線を選んでください");
  m_runInput.SetArgCount(1, -1);
  m_runInput.m_strKinds = "kan,bzi";

  m_pairInput.m_nMode = kInputMode;
  m_pairInput.m_strPrompt = Prompt("干渉している[２つの要素]を指定します。回避するほうを一本目に指定します");
  // Exactly two elements, and their order counts: the prompt asks for the one that is to give way
  // first.
  m_pairInput.SetArgCount(2, 2);
  m_pairInput.m_strKinds = "duct,pipe,kansyo,steel,3dbz,surface";

  m_ballInput.m_nMode = kInputMode;
  m_ballInput.m_nFlags |= kGetterNotifiesBar;
  m_ballInput.m_strPrompt = Prompt("[干渉箇所]を指定します");
  m_ballInput.SetArgCount(1, 1);
  m_ballInput.m_strKinds = "surface.80";

  // Prompt and argument count of this input are set in NextArg, just before it is pushed.
  m_areaInput.m_nMode = kInputMode;
  m_areaInput.m_nFlags |= kGetterNotifiesBar;

  // Every view of the drawing shows the rubbers.
  if (database) {
    database->Views().AddRubberToViews(&m_areaMark);
    database->Views().AddRubberToViews(&m_preview);
    database->Views().AddRubberToViews(&m_previewMark);
  }

  // Hits whose ball has gone are dropped before the list is filled, so the list does not show
  // them. This is done only while balls exist; with the balls hidden, a missing ball says nothing
  // about its hit.
  if (HasKanshouBalls(this)) DropPairsWithoutMarker(this);
  FillResultList(this, 0);
  FillExclusionList(this);
  // The filter may still hold numbers from an earlier run or from another open drawing, so the
  // button follows its content instead of starting disabled.
  if (m_pBar) m_pBar->EnableReleaseBtn(KanshouListFilter().empty() ? 0 : 1);
  SetPickTarget(this);
  return 1;
}

int UCmd_T_Kanshou::NextArg(int /*repeat*/, int depth) {
  // One input per round: with an input already stacked there is nothing more to ask for.
  if (depth > 0 || !m_pBar) return 1;
  m_pBar->UpdateData(1);
  switch (m_pBar->m_nAction) {
    case kCheckAll:
    case kDeleteSelected:
    case kDeleteAll:
    case kShowBalls:
    case kToggleBalls:
    case kExcludeSelected:
    // The codes up to here need no input from the drawing, so Execute can act on them directly.
    case kToggleColour:
      break;
    case kClearance:
      PushGetter(&m_pairInput);
      break;
    case kNarrowByArea:
      m_areaInput.m_strPrompt = Prompt("リストの内容を絞り込む[範囲]を指定します");
      m_areaInput.SetArgCount(0, 2);
      PushGetter(&m_areaInput);
      break;
    case kPickBall:
      PushGetter(&m_ballInput);
      break;
    // Codes without an input of their own ask for runs. After a deletion, for example, the code is
    // kGoToHit: this branch pushes m_runInput, and Execute's default branch then checks the runs
    // picked.
    default:
      PushGetter(&m_runInput);
      break;
  }
  return 1;
}

// One check: with `wholeDrawing` the range is the whole drawing, the
// current hit is reset and the next input follows the bar's page; else the
// bar's range and the picked runs, and the code becomes 0.
void UCmd_T_Kanshou::RunCheck(bool wholeDrawing) {
  DeleteKanshouBalls(this);
  KanshouSetting setting;
  m_pBar->GetKanshouFlag(setting);
  m_bWithinSystem = setting.withinSystem ? 1 : 0;
  // Shift inverts the option for this check only, as the bar's setting is untouched: option on
  // gives 1, and with Shift held 0.
  if (m_bShiftDown) m_bWithinSystem = !m_bWithinSystem;
  if (wholeDrawing) setting.range = 10;
  if (IsDebugMode()) MBarSetTime(1);
  const int checked = CollectKanshouGroups(this, m_runInput, setting);
  // Kept for callers, since RunCheck itself returns nothing.
  m_nCheckStatus = checked;
  if (IsDebugMode()) MBarSetTime(0);
  if (checked != kLoopDone) {
    // The hits found before the failure stay listed; the user must know
    // that the pairs after it were not checked.
    MBErrorO(JpEn("干渉チェック", "Interference check"),
             JpEn("干渉結果を記録できませんでした。検査は途中で終わっています。",
                  "The interference results could not be recorded; the check ended early."));
  }
  if (wholeDrawing) m_nCurrentHit = -1;
  const int balls = StoreKanshouBalls(this);
  // After a failed check the box above has said that the results are
  // incomplete; a second box for their markers would tell nothing new.
  if (checked == kLoopDone) ReportBallStatus(balls);
  FillResultList(this, 1);
  // The action is reset before the switch to page 1 below, because ResetBarAction reads the
  // current page. If hits were listed, FillResultList has turned to page 1 and the code becomes
  // 10, so a ball is asked for next; without hits it is page 0 and code 0, which asks for runs.
  // After ChangePage(1) the two cases would look alike.
  if (wholeDrawing)
    ResetBarAction(this);
  else
    m_pBar->m_nAction = kCheckPicked;
  m_pBar->ChangePage(1);
  m_pBar->SetListSelected(0);
}

int UCmd_T_Kanshou::Execute(int /*repeat*/) {
  if (!m_pBar) return 1;
  m_pBar->UpdateData(1);
  switch (m_pBar->m_nAction) {
    case kCheckAll:
      RunCheck(true);
      break;
    case kClearance: {
      double upward = 0, downward = 0;
      if (IsDebugMode()) MBarSetTime(1);
      const int measured = MeasurePickedClearance(this, &m_pairInput, &upward, &downward);
      if (IsDebugMode()) MBarSetTime(0);
      if (measured != kClearanceFound)
        MBarAddText("%s", Jp("干渉していません\r\n"));
      else
        ReportVerticalClearance(this, upward, downward);
      MBarShow(1);
      // Leaves the clearance code, so that the next round does not ask for another pair.
      ResetBarAction(this);
      break;
    }
    case kDeleteSelected: {
      std::set<KanshouKey> selected;
      m_pBar->GetListSelectedAll(selected);
      DeleteSelectedHits(this, selected);
      // The balls are built again from the hits that remain.
      ReportBallStatus(RebuildKanshouBalls(this));
      m_pBar->m_nAction = kGoToHit;
      break;
    }
    case kDeleteAll:
      ClearKanshouResults(this);
      DeleteKanshouBalls(this);
      // ClearKanshouResults has emptied the filter, so there is no narrowing left to release.
      m_pBar->EnableReleaseBtn(0);
      m_pBar->m_nAction = kGoToHit;
      break;
    case kNarrowByArea:
      if (m_areaInput.IsComplete()) {
        // The old balls go before the filter changes and new ones are stored after it, so that the
        // balls match the narrowed list.
        DeleteKanshouBalls(this);
        NarrowListByArea(this, m_areaInput, kNarrowByArea);
        ReportBallStatus(StoreKanshouBalls(this));
        m_pBar->EnableReleaseBtn(KanshouListFilter().empty() ? 0 : 1);
        m_pBar->m_nAction = kGoToHit;
      } else {
        // Without a complete area the filter, the list and the balls stay as they were, and the
        // next round asks for runs.
        m_pBar->m_nAction = kCheckPicked;
      }
      break;
    case kPickBall: {
      // The code stays, so the user can pick ball after ball.
      const ArgUnit* unit = m_ballInput.GetUnit(0);
      Index* picked = nullptr;
      if (unit) FindEntityByNumber(unit->GetEntityRecord(), &picked);
      // `picked` is still null when no unit was given, and SelectPairByMarker then does nothing.
      SelectPairByMarker(this, picked);
      break;
    }
    case kExcludeSelected:
      // Excluding takes the pairs out of the hits as well, so the balls need the same rebuild as
      // under kShowBalls.
      ExcludeSelectedPairs(this);
      FillExclusionList(this);
      [[fallthrough]];
    case kShowBalls:
      // Rebuilds only balls that are already there; hidden balls stay hidden.
      if (HasKanshouBalls(this)) ReportBallStatus(RebuildKanshouBalls(this));
      m_pBar->m_nAction = kGoToHit;
      break;
    case kToggleBalls:
      ReportBallStatus(ToggleKanshouBalls(this));
      m_pBar->m_nAction = kGoToHit;
      break;
    case kToggleColour:
      ClearSettingsLinks(this);
      // The direction is decided by whether a coloured pair exists, not by m_nColourState.
      if (HasColouredPair()) {
        SetKanshouColour(this, 0);
        MBarAddText(
            "%s", JpEn("干渉しているデータの色を元に戻します\r\n", "Restored the colour of interfering figures.\r\n"));
      } else {
        SetKanshouColour(this, 1);
        MBarAddText("%s",
                    JpEn("干渉しているデータの色を変更します\r\n", "Changed the colour of interfering figures.\r\n"));
      }
      m_pBar->m_nAction = kCheckPicked;
      break;
    default:
      RunCheck(false);
      break;
  }
  return 1;
}

int UCmd_T_Kanshou::BarAction(int /*repeat*/, int /*index*/) {
  if (!m_pBar) return 1;
  m_pBar->UpdateData(1);
  switch (m_pBar->m_nAction) {
    case kGoToHit:
      m_nCurrentHit = m_pBar->GetListSelected();
      // Without a render window the selection is still remembered, only the view does not move.
      if (HasRenderWnd()) LookAtCurrentHit(this, 1);
      ResetBarAction(this);
      break;
    case kGoToHitWithGauge:
      m_nCurrentHit = m_pBar->GetListSelected();
      if (HasRenderWnd()) LookAtCurrentHit(this, 0);
      if (GetSoftwareType() != kCadFamilySoftware) {
        double upward = 0, downward = 0;
        // When no clearance is found, zeros are sent so that the gauge does not keep the values of
        // the hit before.
        if (FindHitClearance(this, m_nCurrentHit, &upward, &downward) == kClearanceFound)
          m_pBar->SetGaugeData(m_nCurrentHit, upward, downward);
        else
          m_pBar->SetGaugeData(m_nCurrentHit, 0, 0);
        ResetBarAction(this);
      }
      break;
    case kReleaseNarrowing:
    case kNarrowByChoice:
      if (m_pBar->m_nAction == kReleaseNarrowing) {
        // The filter must be empty before the list is filled, as FillResultList skips the numbers
        // that do not pass it.
        KanshouListFilter().clear();
        FillResultList(this, 1);
      } else {
        // Here the bar writes the chosen hit numbers straight into the shared filter.
        m_pBar->GetAdditional(KanshouListFilter());
      }
      m_pBar->EnableReleaseBtn(KanshouListFilter().empty() ? 0 : 1);
      // Set before the input is ended, so that Execute finds kShowBalls and rebuilds any shown
      // balls under the new filter.
      m_pBar->m_nAction = kShowBalls;
      m_nCurrentHit = m_pBar->GetListSelected();
      FinishAtArg(0);
      break;
    case kRemoveExclusion: {
      uint64_t a = 0, b = 0;
      // The pair leaves the record and its row leaves the bar together; with no row selected
      // neither changes.
      if (m_pBar->GetSelectedExlist(&a, &b)) {
        RemoveExclusion(this, KanshouKey(a, b));
        m_pBar->DelSelectedExlist();
      }
      break;
    }
    case kClearExclusions:
      ClearExclusions(this);
      m_pBar->ClearExlist();
      break;
    default:
      // The other codes need Execute or a different input, so the current input is ended and the
      // code is left in place.
      FinishAtArg(0);
      break;
  }
  return 1;
}

int UCmd_T_Kanshou::BarUpdate(int /*repeat*/, int /*index*/, int value) {
  UpdateKanshouAreaMark(this);
  if (value != 1) UpdateKanshouPreview(this);
  return 1;
}

int UCmd_T_Kanshou::OnPick3D(uint64_t entity, const double* /*hit*/) {
  if (m_pBar) m_pBar->ReceivePick3D(static_cast<uintptr_t>(entity));
  return 1;
}

const char* UCmd_T_Kanshou::GetCommandName() const { return ""; }

namespace {
std::vector<uint32_t>& ListFilterStorage() {
  // Created at the first call and kept until the process ends, so the filter outlives each
  // command.
  static std::vector<uint32_t> filter;
  return filter;
}
}  // namespace

std::vector<uint32_t>& KanshouListFilter() { return ListFilterStorage(); }

bool PassesListFilter(const UCmd_T_Kanshou* /*command*/, int32_t number) {
  const std::vector<uint32_t>& filter = ListFilterStorage();
  // With the filter {3, 7}, number 7 passes and 5 does not; with an empty filter both pass.
  return filter.empty() || std::find(filter.begin(), filter.end(), static_cast<uint32_t>(number)) != filter.end();
}

KanshouListFilterView::KanshouListFilterView() : m_sorted(ListFilterStorage()) {
  // binary_search needs ascending order. Only the copy is sorted, so the shared filter keeps its
  // own order.
  std::sort(m_sorted.begin(), m_sorted.end());
}

bool KanshouListFilterView::Passes(int32_t number) const {
  return m_sorted.empty() || std::binary_search(m_sorted.begin(), m_sorted.end(), static_cast<uint32_t>(number));
}

void ResetKanshouListFilter() { ListFilterStorage().clear(); }
