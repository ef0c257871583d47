// A middle file (the 2D application's handover of a drawing) walked and
// parsed as the read command walks it: the drawing information, sheet
// groups and sheets, line fonts, global properties, layers by key, and every
// figure with its items and child figures, scaled and moved as the
// converter does. Whatever the bytes, every step ends with an answer.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "convert/middle_figure_items.h"
#include "convert/middle_file.h"
#include "fuzz/fuzz_support.h"
#include "handover/figure_props.h"
#include "platform/recording_messages.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  UseFuzzSettingsHome();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzInputFile input(data, size);
  if (!input.ok()) return 0;
  RecordingMessages messages;
  const int64_t handle = MiddleFileOpen(input.path());
  if (handle == 0) return 0;
  OTZumenProperty zumen;
  std::string text;
  MiddleFileGetDrawingText(handle, &text);
  zumen.Parse(text);
  int groupNo = 0;
  for (int64_t group = MiddleFileFirstSheetGroup(handle); group != 0; group = MiddleFileNextSheetGroup(group)) {
    ++groupNo;
    MiddleFileGetSheetGroupText(group, &text);
    const int groupIndex = zumen.AddSheetGrp(groupNo, text);
    if (groupIndex < 0) continue;
    int sheetNo = 0;
    for (int64_t sheet = MiddleFileFirstSheet(group); sheet != 0; sheet = MiddleFileNextSheet(sheet)) {
      MiddleFileGetSheetText(sheet, &text);
      zumen.AddSheet(groupIndex, ++sheetNo, text);
    }
  }
  zumen.SetDefaultReadSheet();
  for (int64_t font = MiddleFileFirstLineFont(handle); font != 0; font = MiddleFileNextLineFont(font)) {
    MiddleFileGetLineFontText(font, &text);
    zumen.AddLineFont(text);
  }
  zumen.SetDefaultLineFont(nullptr);
  for (int kind = 0; kind <= 15; ++kind) {
    for (int64_t p = MiddleFileFirstGlobalProperty(handle, kind); p != 0; p = MiddleFileNextGlobalProperty(p)) {
      if (MiddleFileGetGlobalPropertyText(p, &text)) otCreateGlobalProperty(text);
    }
  }
  for (uint32_t layer = 0; layer < 16; ++layer) {
    OTLayerProperty property;
    if (!MiddleFileGetTextByKey(handle, layer, &text)) text.clear();
    property.Parse(text);
  }
  groupNo = 0;
  for (int64_t group = MiddleFileFirstSheetGroup(handle); group != 0; group = MiddleFileNextSheetGroup(group)) {
    ++groupNo;
    int sheetNo = 0;
    for (int64_t sheet = MiddleFileFirstSheet(group); sheet != 0; sheet = MiddleFileNextSheet(sheet)) {
      OTSheetProperty* property = zumen.FindSheet(groupNo, ++sheetNo);
      const double scale = property ? property->scale : 0.0;
      const double factor = scale != 0.0 ? zumen.unitFactor / scale : zumen.scaleFactor;
      for (int64_t record = MiddleFileFirstFigure(sheet); record != 0; record = MiddleFileNextFigure(record)) {
        std::unique_ptr<OTEntityProperty> figure;
        if (MiddleFileGetFigureText(record, &text)) figure = otCreateEntityProperty(text);
        if (!figure) continue;
        AddMiddleFileChildItems(figure.get(), MiddleFileFirstItem(record));
        figure->Scale(factor);
        figure->Offset(FPoint(), 0.0);
      }
    }
  }
  MiddleFileClose(handle);
  ResetMiddleFileReader();
  return 0;
}
