#include "convert/read_command.h"

#include <algorithm>
#include <vector>

#include "convert/layer_converter.h"
#include "convert/middle_file.h"
#include "convert/open_vamo2d.h"
#include "convert/read_request.h"
#include "convert/startup_info.h"
#include "document/database.h"
#include "document/drawing_tables.h"
#include "handover/pen_tables.h"
#include "platform/messages.h"
#include "platform/mode.h"
#include "platform/settings.h"
#include "platform/text.h"
#include "platform/window_messages.h"
#include "store/db_file.h"
#include "store/number_maps.h"
#include "store/store.h"

namespace {

// Layers a read may hand out to the 2D layers: from the first read layer
// up to this one.
constexpr int kLastFreeLayer = 1024;

// The drawing's picked entity: the 3D window keeps none, so there is
// nothing to clear. (The walk camera is reset through the command's
// ResetRenderCamera.)
void ClearPickedEntity() {}

// Fills the converter's queue of layers that hold no entity yet, starting
// at the "ReadFileLay" default setting (1 when missing or smaller), and
// remembers that layer in the drawing.
void FillFreeLayers(Database* db, OpenVamo2D* converter) {
  std::vector<int32_t> model(kLayerTableSize, 0);
  std::vector<int32_t> paper(kLayerTableSize, 0);
  db->CountEntitiesByKind(model.data(), paper.data(), 0);
  int first = 1;
  GetDefInt("ReadFileLay", first);
  if (first < 1) first = 1;
  db->Tables().ReadFileLayer() = first;
  for (int layer = first; layer <= kLastFreeLayer; ++layer)
    if (model[static_cast<size_t>(layer)] == 0 && paper[static_cast<size_t>(layer)] == 0)
      converter->Context().m_freeLayers.push_back(layer);
}

}  // namespace

// ---------------------------------------------------------------------------
// The work-chain maps.

void EnableEntityDataMaps() {
  EntityDataMapContainerInstance().Clear();
  SetEntityDataMapsEnabled(true);
}

void DisableEntityDataMaps() {
  SetEntityDataMapsEnabled(false);
  EntityDataMapContainerInstance().Clear();
}

// ---------------------------------------------------------------------------
// Helpers of the read.

void ComputeShadingArea(const StartupInfo& info, double scaleFactor, float lowerLeft[2], float upperRight[2]) {
  const float s = static_cast<float>(scaleFactor);
  const float x1 = s * info.point1[0];
  const float y1 = s * info.point1[1];
  const float x3 = s * info.point3[0];
  const float y3 = s * info.point3[1];
  const float w = x3 - x1;
  const float h = y3 - y1;
  if (w > 0.0f && h > 0.0f) {
    lowerLeft[0] = x1 - 3.0f * w;
    lowerLeft[1] = y1 - 3.0f * h;
    upperRight[0] = x3 + 3.0f * w;
    upperRight[1] = y3 + 3.0f * h;
  } else {
    lowerLeft[0] = lowerLeft[1] = 0.0f;
    upperRight[0] = upperRight[1] = 0.0f;
  }
}

std::string PrepareStartupMessage(const std::string& errorMsg, bool* boxed) {
  const size_t start = errorMsg.find_first_not_of('*');
  std::string text = start == std::string::npos ? std::string() : errorMsg.substr(start);
  static const std::string kBreak = "<br>";
  for (size_t at = text.find(kBreak); at != std::string::npos; at = text.find(kBreak, at + 1))
    text.replace(at, kBreak.size(), "\n");
  if (boxed) *boxed = !text.empty() && !errorMsg.empty() && errorMsg[0] == '*';
  return text;
}

// ---------------------------------------------------------------------------
// The conversion.

bool ConvertVamoDrawing(const StartupInfo& info, Database* db) {
  // The files of an earlier read that were never made safe stay where they
  // are; this read hands over its own only when it succeeds.
  ForgetReadHandover();
  if (GetPendingReadRequest().cancel) return true;
  // Everything below works on the drawing's tables and store.
  if (!db) return false;

  OpenVamo2D converter;
  converter.Context().m_linePatterns = &ApplicationLinePattern();
  converter.Context().m_penWidths = &ApplicationPenWidth();
  converter.Context().m_db = db;
  converter.Context().m_readMode = GetPendingReadRequest().mode;
  converter.ApplySkyColors(info);
  // The converter's list of the system's font names stays empty: the text
  // styles take their fonts by name from the styles themselves.
  if (!converter.LoadDeleteList(info)) {
    converter.ClearKeyframesAndActivate();
    return false;
  }

  // The name is a file of the handover folder: a name that climbs out of it
  // or names another folder fails as a middle file that does not open. The
  // two values are joined as they stand: the folder value ends with its
  // separator.
  if (!IsBareFileName(info.middleFileName) ||
      !converter.OpenMiddleFile(info.middleFilePath + info.middleFileName, true)) {
    converter.ClearKeyframesAndActivate();
    return false;
  }
  if (!converter.ReadDrawingInfo()) {
    converter.CloseMiddleFile();
    converter.ClearKeyframesAndActivate();
    return false;
  }
  converter.MarkReadSheets(info);
  FillFreeLayers(db, &converter);

  MarkOrRollbackStore(0);
  Index* chain = converter.ConvertFigures();
  if (!chain) {
    // A failed or cancelled figure pass leaves the store as it was.
    MarkOrRollbackStore(1);
    converter.CloseMiddleFile();
    converter.ClearKeyframesAndActivate();
    return false;
  }
  InsertEntityChain(chain);

  converter.CopyKeyframes();
  converter.Layers().AssignPartServiceGroups();
  converter.Layers().WriteLayerTables();
  // The files handed over are consumed by whoever makes the drawing safe
  // (ConsumeReadHandover): a delete list only goes with a replacing read.
  RememberReadHandover(converter.Context().m_middleFile,
                       GetPendingReadRequest().mode == kReadModeRep ? info.delList : std::string());
  converter.CloseMiddleFile();
  converter.ClearKeyframesAndActivate();

  // The visible area of the 2D view, widened, is where the 3D view looks
  // first.
  float lowerLeft[2];
  float upperRight[2];
  ComputeShadingArea(info, converter.Context().m_zumen.scaleFactor, lowerLeft, upperRight);
  SetShadingClientRects(*db, lowerLeft, upperRight);

  converter.StoreExtents();
  converter.ApplyElementColors();
  return true;
}

// ---------------------------------------------------------------------------
// The command.

UCmd_F_ReadVAMO_DDE::UCmd_F_ReadVAMO_DDE() : NaroCmd(false, true) {}

UCmd_F_ReadVAMO_DDE::~UCmd_F_ReadVAMO_DDE() = default;

NaroCmd* UCmd_F_ReadVAMO_DDE::CreateObject() { return new UCmd_F_ReadVAMO_DDE(); }

const char* UCmd_F_ReadVAMO_DDE::GetCommandName() const { return JpEn("図面読込", "Read drawing"); }

int UCmd_F_ReadVAMO_DDE::Begin(bool /*preselected*/) {
  // No entity input is ever asked for; the plain done step follows, and
  // the command ends after its one read.
  m_bRepeat = false;
  m_bRunsAgain = false;
  return 1;
}

int UCmd_F_ReadVAMO_DDE::Execute(int /*repeat*/) {
  // The program runs as its own main window: bringing it to the front and
  // redrawing it has no screen to act on.
  PendingReadRequest& request = GetPendingReadRequest();
  // The frame of the command's view unless the caller named one; a command
  // run without windows has none and posts nothing.
  Window* frame = m_pChildFrame ? m_pChildFrame : GetFrameWnd();
  Database* db = GetDatabase();
  m_bConverted = false;

  if (request.file.empty()) {
    m_bConverted = true;
    ResetRenderCamera();
    ClearPickedEntity();
  } else {
    // A handover of an earlier read that was never made safe is not this
    // read's to consume.
    ForgetReadHandover();
    StartupInfo info;
    InitStartupInfo(&info);
    EnableEntityDataMaps();
    if (!ReadStartupInfoFile(&info, request.file)) {
      FailMsg(Jp("Vamo3DViewer起動用情報ファイルの読み込みに失敗しました"), 0, 0);
      PostWindowMessage(frame, kWmClose, 0, 0);
      DisableEntityDataMaps();
      DestroyStartupInfo(&info);
      return 0;
    }

    m_bConverted = ConvertVamoDrawing(info, db);
    if (!m_bConverted) FailMsg(Jp("変換中にエラーが発生しました"), 0, 0);

    bool boxed = false;
    const std::string message = PrepareStartupMessage(info.errorMsg, &boxed);
    if (!message.empty()) {
      if (boxed) {
        ResetRenderCamera();
        MBInformationO(GetSoftwareName(1), message.c_str());
      }
      FailMsg(message.c_str(), 0, 0);
    }

    bool recordInfo = true;
    if (request.mode == kReadModeRep) {
      request.partMoveDrawing.clear();
      // A cancelled replacement leaves the drawing as the last read left it.
      if (request.cancel) recordInfo = false;
    }
    if (recordInfo) {
      if (db) {
        db->SetDrawingInfo(info.zumenId, info.zumenFilePath, info.zumenFileName, info.sheets);
        db->RunLabelConversion(0);
      }
      ResetRenderCamera();
      ClearPickedEntity();
    }
    DestroyStartupInfo(&info);
  }

  // The drawing's window shows it in 3D: the frame opens its 3D window,
  // whose making builds the shading data (a frame that has one already
  // keeps it; the end of the command bracket brings it up to date).
  ResetRenderCamera();
  if (request.mode == kReadModeRep && frame)
    PostWindowMessage(frame, kWmCommand, static_cast<uint64_t>(kPartMoveCommandId), 0);
  DisableEntityDataMaps();
  return 1;
}
