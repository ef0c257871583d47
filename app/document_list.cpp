/*
 * Keeps one process-wide list of open drawings and runs an operation on each of them in turn. The
 * broadcasts go through ForEachDocument, which walks a copy of the list and checks each entry
 * against the live one before calling it. AnyDocumentDrawing repeats that walk by itself because
 * it stops at the first hit. Entries are plain pointers, so a document must be taken off before it
 * is destroyed.
 */
#include "app/document_list.h"

#include <algorithm>

namespace {

std::vector<OpenDocument*>& List() {
  static std::vector<OpenDocument*> documents;
  return documents;
}

bool OnList(const OpenDocument* document) {
  const std::vector<OpenDocument*>& list = List();
  return std::find(list.begin(), list.end(), document) != list.end();
}

// Calls `action` on every entry of the list as it is now, skipping a
// document that left the list in the meantime (an operation may close a
// drawing).
template <typename Action>
void ForEachDocument(Action action) {
  // The copy keeps the loop valid when an action adds or removes documents, which would invalidate
  // iterators into the live vector.
  const std::vector<OpenDocument*> snapshot = List();
  for (OpenDocument* document : snapshot) {
    if (OnList(document)) action(*document);
  }
}

constexpr int32_t kAllDocumentsBit = 0x8000;

}  // namespace

void AddToDocumentList(OpenDocument* document) {
  if (document) List().push_back(document);
}

// Compares pointers only; a document that is not listed changes nothing.
void RemoveFromDocumentList(OpenDocument* document) { std::erase(List(), document); }

const std::vector<OpenDocument*>& DocumentList() { return List(); }

void ResetDocumentList() {
  List().clear();
  List().shrink_to_fit();
}

void RedrawAllCanvases(int kind) {
  ForEachDocument([kind](OpenDocument& d) { d.RedrawCanvases(kind); });
}

void HandShadingSettings(const ShadingSettings& settings) {
  ForEachDocument([&settings](OpenDocument& d) { d.SetShadingSettings(settings); });
}

void InvalidateAllShading() {
  ForEachDocument([](OpenDocument& d) { d.InvalidateShadingWindows(); });
}

void RebuildAllShading() {
  ForEachDocument([](OpenDocument& d) {
    if (!d.HasShadingData()) return;
    if (d.BuildShading(true)) {
      d.InvalidateShadingWindows();
    } else {
      d.CloseShadingWindows();
    }
  });
}

void ApplyShadingSimpleMode() {
  // False means "not forced off": each window takes the render settings' simple switch.
  ForEachDocument([](OpenDocument& d) { d.SetShadingSimpleMode(false); });
}

void SetAllShadingSpeed(double value) {
  ForEachDocument([value](OpenDocument& d) { d.SetShadingSpeed(value); });
}

void RemakeAllLabels() {
  ForEachDocument([](OpenDocument& d) { d.RemakeLabels(); });
}

void SelectTriggerInAllDocuments(int trigger) {
  ForEachDocument([trigger](OpenDocument& d) { d.SelectTrigger(trigger); });
}

bool StopAllDrawing() {
  bool any = false;
  ForEachDocument([&any](OpenDocument& d) {
    // No early exit, since every document must be asked to stop.
    if (d.StopDrawing()) any = true;
  });
  return any;
}

bool AnyDocumentDrawing() {
  const std::vector<OpenDocument*> snapshot = List();
  for (OpenDocument* document : snapshot) {
    if (OnList(document) && document->IsDrawing()) return true;
  }
  return false;
}

bool ApplyShadingDataMask(int32_t settingsMask, OpenDocument* active) {
  // For example, 0x8003 gives mask 0x0003 for every document, while 0x0003 reaches only the active
  // one.
  const int32_t mask = settingsMask & ~kAllDocumentsBit;
  if (settingsMask & kAllDocumentsBit) {
    bool changed = false;
    ForEachDocument([mask, &changed](OpenDocument& d) {
      // Compared before the set, which would otherwise hide the difference.
      if (d.GetDataMask() != mask) changed = true;
      d.SetDataMask(mask);
    });
    return changed;
  }
  if (!active || active->GetDataMask() == mask) return false;
  active->SetDataMask(mask);
  return true;
}
