// The converter's figure loop: the sheets to be read, the figures of each
// sheet parsed from the middle file, and their dispatch by class category.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "convert/architecture_converter.h"
#include "convert/conveyance_converter.h"
#include "convert/electric_converter.h"
#include "convert/equipment_converter.h"
#include "convert/layer_converter.h"
#include "convert/middle_figure_items.h"
#include "convert/middle_file.h"
#include "convert/open_vamo2d.h"
#include "convert/primitive_converter.h"
#include "convert/read_summary.h"
#include "convert/route_builder.h"
#include "convert_arch_elec/opening_editors.h"
#include "document/database.h"
#include "entitygeom/entity_transforms.h"
#include "geometry/kernel.h"
#include "geometry/vector.h"
#include "parts/conveyance_helpers.h"
#include "platform/color_palette.h"
#include "platform/jtext.h"
#include "platform/messages.h"
#include "platform/mode.h"
#include "platform/text.h"
#include "store/dictionary.h"
#include "store/search.h"
#include "store/store.h"
#include "store/value_records.h"

namespace {

// Figure kinds with a meaning for the loop.
constexpr int kKindFigureGroup = 16386;  // a group figure whose children convert on their own
// A figure of either mark kind still has content when one of its children does, because HasContent
// looks at the children first.
constexpr int kKindEmptyMarkA = 9228;    // figures whose own items are no content
constexpr int kKindEmptyMarkB = 9229;

// WriteFloorData looks for one entity of this class and refills it, and creates one only when the
// search finds none.
constexpr int kClassFloorData = 96;

const char* OpeningFileText() { return IsEngMode() ? Jp("Opening file …") : Jp("ファイルをオープン中"); }

// Calls `visit` (group number, sheet number, sheet position, sheet
// property) for each sheet of a read group that is marked as read and has a
// property; groups and sheets are numbered from 1 in file order. Stops and
// answers false as soon as `visit` does.
template <typename Visit>
bool ForEachReadSheet(const OTZumenProperty& zumen, int64_t handle, Visit visit) {
  // Both counters step before the filters, so a skipped group or sheet keeps its number. If group
  // 1 is not read, the second group is still number 2. The sheet counter starts again at 0 in each
  // group, so a sheet is identified by the pair of numbers.
  int groupNo = 0;
  for (int64_t group = MiddleFileFirstSheetGroup(handle); group != 0; group = MiddleFileNextSheetGroup(group)) {
    ++groupNo;
    if (!zumen.FindSheetGrp(groupNo) || !zumen.IsReadSheetGrp(groupNo)) continue;
    int sheetNo = 0;
    for (int64_t sheet = MiddleFileFirstSheet(group); sheet != 0; sheet = MiddleFileNextSheet(sheet)) {
      ++sheetNo;
      OTSheetProperty* property = zumen.FindSheet(groupNo, sheetNo);
      if (!property || !zumen.IsReadSheet(groupNo, sheetNo)) continue;
      // Returning from here leaves both loops, so later groups are not visited either.
      if (!visit(groupNo, sheetNo, sheet, property)) return false;
    }
  }
  return true;
}

}  // namespace

// Both editors are created in the initializer list, so the pointers are set from the start of the
// context's life.
ConversionContext::ConversionContext()
    : m_openWall(std::make_unique<OpenWall>()), m_openSlab(std::make_unique<OpenSlab>()) {}

// Defaulted here, where OpenWall and OpenSlab are complete types, which unique_ptr needs in order
// to delete them.
ConversionContext::~ConversionContext() = default;

// The equipment converter's context dereferences m_conveyance, so m_conveyance has to be built
// before it. Members initialise in the order the class declares them, whatever the order of this
// list. The conveyance context is handed m_equipment itself instead of the converter it points to,
// because that converter does not exist yet at that point. The layer context's lambda captures
// this object and several contexts take *this, so the object must stay at its address.
OpenVamo2D::OpenVamo2D()
    : m_layerConverter(std::make_unique<LayerConverter>(
          LayerContext{m_db,
                       m_readMode,
                       m_figureFlag1,
                       m_figureFlag2,
                       m_conduitFigure,
                       m_gasPipeFigure,
                       m_gasEquipmentFigure,
                       m_layerCache,
                       m_conduitLayerCache,
                       m_layerMarks,
                       m_recordedLayers,
                       m_freeLayers,
                       m_layers,
                       m_firstUnwrittenLayer,
                       m_serviceGroups,
                       m_firstUnwrittenServiceGroup,
                       m_highestServiceGroup,
                       m_partServices,
                       m_systemMap,
                       [this](uint32_t key, OTLayerProperty* property) { LoadPropertyByKey(key, property); }})),
      m_architecture(std::make_unique<ArchitectureConverter>(
          ArchitectureContext{m_db, *this, m_resultChain, m_logList, m_zumen, m_sheetLevel, m_sheetPenFactor,
                              m_archUndefined, m_archUnconvertible, m_archMemberColor, m_archFittingColor,
                              m_archCoreLineStyle, m_hasBrepDifference, m_openWall, m_openSlab})),
      m_electric(std::make_unique<ElectricConverter>(ElectricContext{
          m_db, *this, *this, m_resultChain, m_logList, m_sheetLevel, m_systemMap, m_checkMarkerKeyframes,
          m_elecUndefinedWays, m_elecUnconvertible, m_elecPartFillColor, m_elecEquipFillColor, m_cableWayLayers})),
      m_conveyance(std::make_unique<ConveyanceConverter>(
          ConveyanceContext{ConveyanceRun(), m_db, *this, m_equipment, m_resultChain, m_logList, m_zumen, m_globals,
                            m_sheetLevel, m_partServices, m_figureFlag1, m_conduitFigure, m_gasPipeFigure,
                            m_gasEquipmentFigure, m_pendingPartHeads, m_flowUnitFactor, m_overrideLayer})),
      m_equipment(std::make_unique<EquipmentConverter>(EquipmentContext{m_db,
                                                                        *this,
                                                                        *m_conveyance,
                                                                        m_resultChain,
                                                                        m_convertedParts,
                                                                        m_logList,
                                                                        m_sheetLevel,
                                                                        m_checkMarkerKeyframes,
                                                                        m_conveyanceMappingLines,
                                                                        m_fillColorCeramic,
                                                                        m_fillColorNozzle,
                                                                        m_fillColorOther,
                                                                        m_electricDefaultColor,
                                                                        m_parametricLines,
                                                                        m_conversionMessages,
                                                                        m_conversionMessageCounts,
                                                                        m_equipmentConverted,
                                                                        m_equipmentPartial,
                                                                        m_equipmentFailed,
                                                                        m_hasSupportBases,
                                                                        m_baseLayers})),
      m_routes(std::make_unique<RouteBuilder>(RouteContext{ConveyanceRun(), m_db, m_readMode, m_cancelled,
                                                           m_resultChain, m_logList, m_zumen, m_layers, m_serviceGroups,
                                                           m_highestServiceGroup, m_systemMap})),
      m_primitives(std::make_unique<PrimitiveConverter>(PrimitiveContext{
          m_db, *this, m_zumen, m_sheetLevel, m_sheetPenFactor, m_layers, m_hasSymbolLayer, m_fontNames, m_penWidths,
          m_renderColorCache, m_displayColorCacheFlagged, m_displayColorCache, m_penCache, m_drawingBox})) {}

// The body runs before the members are destroyed, so m_conveyance still exists for the call that
// frees its lists.
OpenVamo2D::~OpenVamo2D() {
  // A chain that was never handed to the caller is still ours.
  FreeEntityChain(m_resultChain);
  m_resultChain = nullptr;
  // So are the conveyance chains of a conversion that stopped half-way.
  m_conveyance->FreeConveyanceLists();
}

// Runs at the start of each ConvertFigures, so a second conversion does not begin with the
// converters' earlier state. The entity values cleared here are the colour numbers that
// ConvertByCategory stores by element number. m_db may be null, here and in the rest of the loop.
void OpenVamo2D::PrepareConversion() {
  if (m_db) m_db->ClearEntityValues();
  m_conveyance->ResetConveyanceConverter();
  m_equipment->PrepareEquipmentConversion();
  m_architecture->LoadArchSettings();
  m_electric->LoadElectricColors();
}

// The stored path is emptied before the attempt, so after a failed open it is empty and false is
// returned. The handle kept on success is what ConvertFigures walks.
bool OpenVamo2D::OpenMiddleFile(const std::string& path, bool /*flag*/) {
  SBarSetText(OpeningFileText());
  m_middleFilePath.clear();
  const int64_t handle = MiddleFileOpen(path);
  if (handle == 0) return false;
  m_middleFile = handle;
  m_middleFilePath = path;
  return true;
}

// Converts the sheets marked as read in two passes, one that counts and one that converts, then
// builds the routes and writes the reports. The caller owns the returned chain. Null comes back
// after a cancel or a failed figure, but also when no entity was made, so a null result alone does
// not mean failure.
Index* OpenVamo2D::ConvertFigures() {
  m_cancelled = false;
  FreeEntityChain(m_resultChain);
  m_resultChain = nullptr;
  PrepareConversion();
  ResetReadSummary();
  SBarSetText(JpEn("図形データを変換中（ESC:中止）", "Converting figure data <ESC>: Cancel"));

  // Counting pass: the sheets to be read enter the drawing's sheet map,
  // which numbers them, and their figures size the progress.
  int count = 0;
  // Uses the same sheet filter as the figure pass, so the count equals the number of progress
  // steps taken there. It must also come first because WriteFloorData reads the sheet entries, and
  // the figure pass looks up each current sheet by name among them.
  ForEachReadSheet(m_zumen, m_middleFile, [&](int, int, int64_t sheet, OTSheetProperty* property) {
    if (m_db) {
      SheetMapEntry entry;
      entry.name = property->name;
      entry.floorName = property->floorName;
      entry.floorLevel = property->floorLevel;
      m_db->SetNameMapText(property->name, entry);
    }
    for (int64_t figure = MiddleFileFirstFigure(sheet); figure != 0; figure = MiddleFileNextFigure(figure)) ++count;
    return true;
  });
  SBarStartProgress(0, count, 1);

  WriteFloorData();

  // Factors within 0.001 of 1 count as unscaled: 1.0005 leaves the figures alone, 1.01 scales
  // them.
  m_scaleFigures = std::fabs(m_zumen.scaleFactor - 1.0) > 0.001;
  m_offsetFigures = OTPropertyFormat::SetOffset(m_drawingOffset, m_drawingOffsetHeight);

  // In this mode the entities of the listed elements go before the figure pass. Deleting by
  // element number after it would also remove the entities just converted. Read mode 1 deletes
  // figure by figure instead.
  if (m_readMode == 2) {
    if (IsDebugMode()) {
      std::string line = "Delete No:";
      for (uint64_t number : m_deleteList) {
        char buffer[32];
        // Prints the low 32 bits as a signed number, so 4294967295 appears as -1. The longest
        // result, with its comma and space, is 13 characters and fits the buffer.
        std::snprintf(buffer, sizeof buffer, "%d, ", static_cast<int32_t>(static_cast<uint32_t>(number)));
        line += buffer;
      }
      MBarAddText("%s", line.c_str());
    }
    if (m_db) {
      for (uint64_t number : m_deleteList) m_db->DeleteLinkedEntities(number);
    }
  }

  // Figure pass. 0 carried on, 1 a figure failed, 2 cancelled.
  int stop = 0;
  ForEachReadSheet(m_zumen, m_middleFile, [&](int, int, int64_t sheet, OTSheetProperty* property) {
    const double scale = property->scale;
    // A scale of 0 skips the division and leaves the factor as it stood. Otherwise, with a unit
    // factor of 1 and a scale of 0.02, the scale factor becomes 50 and the sheet factor 50 * 0.02
    // = 1.
    if (scale != 0.0) m_zumen.scaleFactor = m_zumen.unitFactor / scale;
    m_zumen.sheetFactor = m_zumen.scaleFactor * scale;
    // The floor level is scaled but the drawing offset is not: level 3000 with factor 2 and an
    // offset z of 100 gives 6100.
    m_sheetLevel = m_zumen.scaleFactor * property->floorLevel + m_drawingOffset.z;
    // SetChainSheetNumber and RecordFigureSheet read this pointer while the sheet's figures
    // convert. Without a database it is null and both do nothing.
    m_currentSheet = m_db ? m_db->FindNameMapText(property->name) : nullptr;

    for (int64_t record = MiddleFileFirstFigure(sheet); record != 0; record = MiddleFileNextFigure(record)) {
      std::string text;
      std::unique_ptr<OTEntityProperty> figure;
      if (MiddleFileGetFigureText(record, &text)) figure = otCreateEntityProperty(text);
      // A record with no text, or one that gives no figure, is passed over without failing the
      // read, yet it still takes its progress step below.
      if (figure) {
        if (m_readMode == 1 && m_db) m_db->DeleteLinkedEntities(figure->elementNumber);
        // The child items are attached before scaling and offsetting, so the figure is complete
        // when it is transformed. Scale comes before offset to keep the offset itself unscaled: x
        // = 10 with factor 2 and offset 5 becomes 25, where the reverse order would give 30.
        AddChildItems(figure.get(), MiddleFileFirstItem(record));
        if (m_scaleFigures) figure->Scale(m_zumen.scaleFactor);
        if (m_offsetFigures) figure->Offset(m_drawingOffset, m_drawingOffsetHeight);
        // A 0 ends the whole read, not just this figure. A converter that merely leaves a figure
        // in 2D has to answer 1, as ConvertAs2DFigure does.
        if (!ConvertFigure(figure.get())) {
          stop = 1;
          return false;
        }
      }
      // A nonzero answer is treated as the user's cancel. It is tested after the figure is
      // converted, so that figure's entities are already in the chain freed below.
      if (SBarOffsetPosProgress(1) != 0) {
        stop = 2;
        return false;
      }
    }
    return true;
  });
  // The closing calls further down are not reached from here, so the conveyance work, the solid
  // library and the entities made so far are released in this branch. The message is shown for a
  // cancel only, and m_cancelled stays false after a failed figure.
  if (stop != 0) {
    MutableLastReadSummary().cancelledOrFailed = 1;
    SBarSetText("");
    SBarEndProgress();
    if (stop == 2) FailMsg(JpEn("処理が中止されました", "The process was canceled."), 20, 0);
    m_conveyance->FreeConveyanceWork();
    m_architecture->UnloadSolidLibrary();
    FreeEntityChain(m_resultChain);
    m_resultChain = nullptr;
    if (stop == 2) m_cancelled = true;
    return nullptr;
  }

  SBarSetText("");
  SBarEndProgress();
  SBarSetText(JpEn("搬送経路の作成中（ESC:中止）", "Creating data routes  <ESC>: Cancel"));
  // Runs after the figure pass, when the parts of all read sheets have been converted.
  m_routes->BuildRoutes();
  SBarSetText("");
  // A fitting whose solid could not be built keeps its 2D copy: it counts
  // as kept in 2D, not as converted.
  if (m_failedFittings > 0) {
    ReadCategoryCounts& conveyance = MutableLastReadSummary().categories[2];
    // Capped so that the converted count cannot fall below 0: 5 failed fittings against 3
    // converted moves 3 and leaves 0. Index 2 is the conveyance category, as in the switch of
    // ConvertByCategory.
    const int kept = std::min(m_failedFittings, conveyance.converted);
    conveyance.converted -= kept;
    if (kept > 0) conveyance.kept[KeptReason::kSolidNotBuilt] += kept;
  }
  m_routes->CountRoutesWithoutSolidInSummary();

  m_equipment->ReportEquipmentResults();
  m_architecture->FinishArchitecture();
  m_electric->ReportElectricResult();
  WriteConversionLog();

  // Ownership passes to the local pointer. With the member cleared, neither the destructor nor the
  // next ConvertFigures frees a chain the caller holds.
  Index* chain = m_resultChain;
  m_resultChain = nullptr;
  // A cancel in the figure pass has already returned above. This one catches a cancel flagged
  // while the routes were built, and the finished chain is dropped as well.
  if (m_cancelled) {
    FreeEntityChain(chain);
    return nullptr;
  }
  return chain;
}

namespace {

// The counters whose growth tells what became of one figure.
struct FigureCounters {
  // Totals taken before the figure is converted. They only have meaning compared with the running
  // totals afterwards; failed is the sum that FailedFigureCount forms.
  int unlisted, noService, failed, kept, equipmentPartial;
};

}  // namespace

// Converts one top-level figure, books its outcome in the read summary, then numbers and appends
// the entities collected in the local chain. The outcome is read from which counters grew, since
// the converters report through counters and not through the return value. Children convert inside
// the same call, so a group counts as one figure, and one failed child is enough to book it as
// failed.
int OpenVamo2D::ConvertFigure(OTEntityProperty* figure) {
  Index* chain = nullptr;
  // Figures that could not be converted (each logged): conveyance parts,
  // equipment, architecture members and group figures, electrical figures.
  const auto FailedFigureCount = [this] {
    return m_failedParts + m_notConvertedParts + m_equipmentFailed + m_archUndefined + m_archUnconvertible +
           m_elecUndefinedWays + m_elecUnconvertible;
  };
  const FigureCounters before{m_unlistedParts, m_noServiceParts, FailedFigureCount(), m_keptAs2D, m_equipmentPartial};
  m_figureNotBuilt = false;
  const int result = ConvertByCategory(figure, &chain);
  if (figure) {
    int category = figure->GetClassCategory();
    // The category indexes the summary's array, so a value outside 0 to 5, such as 7, is booked
    // under 0.
    if (category < 0 || category > 5) category = 0;
    ReadCategoryCounts& counts = MutableLastReadSummary().categories[category];
    ++counts.figures;
    // The first matching reason wins, so the order matters: a figure that has both an unlisted
    // part and a failed one is booked as unlisted. Category 0 never reaches the converted branch,
    // because it is plain drawing by definition.
    if (m_figureNotBuilt) {
      ++counts.kept[KeptReason::kNotBuiltYet];
    } else if (m_unlistedParts > before.unlisted) {
      ++counts.kept[KeptReason::kUnlistedCode];
    } else if (m_noServiceParts > before.noService) {
      ++counts.kept[KeptReason::kNoService];
    } else if (FailedFigureCount() > before.failed) {
      ++counts.kept[KeptReason::kFailed];
    } else if (m_keptAs2D > before.kept || category == 0) {
      ++counts.kept[KeptReason::kPlainDrawing];
    } else {
      ++counts.converted;
      if (m_equipmentPartial > before.equipmentPartial) ++counts.partial;
    }
  }
  if (chain) {
    // Numbering comes before the group links and before the chain joins the result. When it fails,
    // the chain is freed but the result stays nonzero, so the read goes on with the next figure. A
    // result of 0 frees whatever was collected before the failure.
    if (result && AssignEntityNumbers(chain) != kDbOk) {
      FreeEntityChain(chain);  // unnumbered entities never enter the drawing
    } else if (result) {
      SetGroupLinks(chain);
      SetChainSheetNumber(chain);
      LinkEntityChain(&m_resultChain, chain);
    } else {
      FreeEntityChain(chain);
    }
  }
  return result;
}

// Dispatches a figure, and through convertChildren its children, by class category. A null or
// empty figure answers 1, meaning nothing to do, and 0 is passed up to stop the read. The figure
// flags are reset on every call, so after a child has been converted they no longer describe its
// parent.
int OpenVamo2D::ConvertByCategory(OTEntityProperty* figure, Index** chain) {
  m_figureFlag1 = 0;
  m_figureFlag2 = 0;
  m_conduitFigure = 0;
  if (!figure) return 1;
  // A group figure goes on even when nothing in it counts as content.
  if (!HasContent(figure) && figure->GetKind() != kKindFigureGroup) return 1;

  const uint64_t element = figure->elementNumber;
  // What an earlier read left for this element must go before new entities are linked to its
  // number. It is done at each level because a child has an element number of its own.
  if (m_readMode == 1) {
    m_architecture->RemoveOpeningElement(element);
    if (m_db) m_db->DeleteLinkedEntities(element);
  }

  // The cast gives null both for a missing attribute and for one of another type. The colour is
  // stored as the nearest palette number from 1 to 256; an answer below 1 is not stored.
  if (const auto* colour = dynamic_cast<const OTColorAttribute*>(figure->FindAttribute(3, 0, 1))) {
    const int number = ColorPalette::FindNearOfRenderPaintMode(colour->color, 1, 256);
    if (m_db && number >= 1) m_db->SetEntityValue(element, number);
  }

  // Children add to the same chain as their parent. The first 0 ends the loop and becomes the
  // result; a figure without children gives 1.
  auto convertChildren = [&]() {
    int result = 1;
    for (const auto& child : figure->children) {
      result = ConvertByCategory(child.get(), chain);
      if (!result) break;
    }
    return result;
  };

  // Categories 1 and 2 receive the chain that ConvertFigure will number. Categories 3, 4 and 5
  // receive only the figure; their converters hold the result chain through their contexts, so
  // their entities do not pass through the numbering in ConvertFigure.
  switch (figure->GetClassCategory()) {
    case 1:
      return ConvertDimensionCategory(figure, chain);
    case 2:
      return m_conveyance->ConvertConveyanceFigure(figure, chain);
    case 3:
      return m_equipment->ConvertEquipmentCategory(figure);
    case 4: {
      // The group itself goes first. Its children are then dispatched by their own categories, and
      // are skipped if the group fails.
      const int result = m_architecture->ConvertArchitecture(figure);
      if (result && figure->GetKind() == kKindFigureGroup) return convertChildren();
      return result;
    }
    case 5:
      return m_electric->ConvertElectric(figure);
    default: {
      // Null only means that the figure gave no entities of its own; its children are still
      // converted and may belong to any category.
      if (Index* own = m_primitives->ConvertFigurePrimitives(figure, 0, 1)) LinkEntityChain(chain, own);
      return convertChildren();
    }
  }
}

// Keeps a figure as drawn and answers 1 in every case, so the read continues. The counter grows
// first, which lets ConvertFigure book the figure as plain drawing even if no entity results. The
// chain goes straight to the result chain and not back to the caller, because it is numbered here
// and ConvertFigure would number it again. The figure must not be null.
int OpenVamo2D::ConvertAs2DFigure(OTEntityProperty* figure) {
  ++m_keptAs2D;
  Index* chain = ConvertFigureTree(figure, 0, 0);
  if (!chain) return 1;
  // On failure the chain has already been freed, so it must not be touched again. Numbering has to
  // precede the element links below, which need the entity ids.
  if (!NumberFigureChain(chain)) return 1;
  RaiseChain(chain, m_sheetLevel);
  SetChainSheetNumber(chain);
  // A figure kept as drawn is still its element's: an ADD read of the same
  // 2D drawing replaces it instead of drawing it a second time.
  if (m_db)
    for (const Index* e = chain; e; e = e->next) m_db->AddEntityLink(figure->elementNumber, EntityIdOf(*e));
  LinkEntityChain(&m_resultChain, chain);
  return 1;
}

void OpenVamo2D::AddChildItems(OTEntityProperty* figure, int64_t firstItem) {
  AddMiddleFileChildItems(figure, firstItem);
}

// Looks for content depth first. Attributes alone are enough: a figure with one attribute and no
// primitives has content, unless it is of an empty-mark kind.
bool OpenVamo2D::HasContent(const OTEntityProperty* figure) const {
  if (!figure) return false;
  for (const auto& child : figure->children) {
    if (HasContent(child.get())) return true;
  }
  const bool hasItems = !figure->primitives.empty() || !figure->attributes.empty();
  return hasItems && figure->GetKind() != kKindEmptyMarkA && figure->GetKind() != kKindEmptyMarkB;
}

// Gathers the floors of all read sheets in one entity, as a height and a name for each sheet in
// rising order of level. The two kinds of subrecord are matched by position, so they must always
// be added in pairs. If no entity can be had, the read goes on without floor data.
void OpenVamo2D::WriteFloorData() {
  Index* entity = nullptr;
  EntityId id = 0;
  Index* cursor = nullptr;
  if (FindEntity(kSearchFirst, 0, kClassFloorData, 0, &id, &cursor) == 0 && cursor) {
    // If the copy fails, the function gives up instead of creating a second floor entity beside
    // the existing one.
    if (CopyEntityByNumber(id, &entity) != 0) entity = nullptr;
    if (entity) {
      // The old levels and names are removed first; otherwise each further read would append its
      // floors to them.
      DeleteSubrecordsOfKind(entity, kKindHeight);
      DeleteSubrecordsOfKind(entity, kKindString);
    }
  } else if (CreateEntity(kClassFloorData, 0, 0, 0, &entity) != 0) {
    entity = nullptr;
  }
  if (!entity) return;

  std::vector<SheetMapEntry> sheets;
  if (m_db) m_db->CopyPartsList(&sheets);
  // The sort is stable, so sheets on the same level keep their order: levels 3000, 0, 3000 become
  // 0, then the first 3000, then the other.
  std::stable_sort(sheets.begin(), sheets.end(),
                   [](const SheetMapEntry& a, const SheetMapEntry& b) { return a.floorLevel < b.floorLevel; });
  for (const SheetMapEntry& sheet : sheets) {
    // Floor names come as Shift-JIS; texts inside entities are EUC-JP.
    std::vector<char> euc(sheet.floorName.size() * 2 + 1, '\0');
    // The buffer allows two bytes for each source byte plus the terminator. Half-width katakana
    // needs this, taking one byte in Shift-JIS and two in EUC-JP: ten such characters need 21
    // bytes.
    SjisToEucString(sheet.floorName.c_str(), euc.data());
    const double level = sheet.floorLevel;
    // A level without its name would shift every later pair, so if either addition fails the whole
    // entity is dropped uncommitted.
    if (AddSubrecords(entity, kKindHeight, {&level}) != 0 || AddSubrecords(entity, kKindString, {euc.data()}) != 0) {
      FreeEntity(entity);
      return;
    }
  }
  if (CommitEntity(entity, kCommitAdd) != 0) FreeEntity(entity);
}

// The sheet number is kept in the entity's spare field. Without a current sheet the field is left
// as it was.
void OpenVamo2D::SetChainSheetNumber(Index* chain) {
  if (!m_currentSheet) return;
  for (Index* entity = chain; entity; entity = entity->next) entity->spare = m_currentSheet->sheetNumber;
}

// Ties an element to the text record of the current sheet, creating that record the first time the
// sheet is needed.
void OpenVamo2D::RecordFigureSheet(uint64_t element) {
  if (m_currentSheet == nullptr || m_db == nullptr) return;
  const NameTextRecord* sheet = m_db->FindNameText(m_currentSheet->name);
  if (sheet == nullptr) {
    NameTextRecord record;
    record.text1 = m_currentSheet->name;
    record.text2 = m_currentSheet->floorName;
    static_assert(sizeof record.value == sizeof m_currentSheet->floorLevel);
    // Copies the bytes of the level as they are, without numeric conversion, so a reader must copy
    // them back the same way. The assertion above guarantees that the sizes match.
    std::memcpy(&record.value, &m_currentSheet->floorLevel, sizeof record.value);
    m_db->SetNameText(m_currentSheet->name, record);
    // Looked up again so that the pointer refers to the database's record and not to the local
    // one, which ends with this block.
    sheet = m_db->FindNameText(m_currentSheet->name);
  }
  m_db->SetEntityGroup(element, sheet);
}

// Moves each entity of the chain up by the height, so z = 150 raised by 3000 becomes 3150. A
// height of 0 would change nothing and is skipped.
void RaiseChain(Index* chain, double height) {
  if (height == 0.0) return;
  Matrix4d move;
  MatrixTranslate(Point3d{0.0, 0.0, height}, 1, &move);
  for (Index* entity = chain; entity; entity = entity->next) TransformEntity(entity, 1, &move);
}

// Takes over the chain on failure: it is freed before false is returned, so the caller must drop
// its pointer. On true the chain still belongs to the caller.
bool NumberFigureChain(Index* chain) {
  if (AssignEntityNumbers(chain) != kDbOk) {
    FreeEntityChain(chain);
    return false;
  }
  // The entities carry their numbers; only a lack of memory fails the links,
  // and the figure is then kept ungrouped.
  (void)SetGroupLinks(chain);
  return true;
}
