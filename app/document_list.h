#pragma once
// The open drawings of the program, in the order they were made, and the
// small broadcasts that run one operation on each of them (redraw, shading
// rebuild, stop drawing, ...). A drawing's document puts itself on the list
// when it is made and takes itself off when it goes; the list never owns a
// document. Everything the broadcasts need of a document goes through
// OpenDocument, which the window system's document implements and tests
// replace by a recorder.
#include <cstdint>
#include <vector>

struct ShadingSettings;

// What the broadcasts ask of one open drawing.
class OpenDocument {
 public:
  virtual ~OpenDocument() = default;

  // True while one of the drawing's 2D canvases is in the middle of drawing.
  virtual bool IsDrawing() = 0;
  // Asks every canvas to stop drawing; true when one was drawing a rubber
  // band or had not been asked to stop yet.
  virtual bool StopDrawing() = 0;
  // Redraws every canvas that follows fill-mode selector `kind` (every
  // canvas for -1).
  virtual void RedrawCanvases(int kind) = 0;

  // True when the drawing holds shading data.
  virtual bool HasShadingData() = 0;
  // Builds the shading data: `rebuild` false builds it when there is none
  // yet, true makes it again when there is some. True when the drawing then
  // has shading data.
  virtual bool BuildShading(bool rebuild) = 0;
  // Every 3D window of the drawing redraws.
  virtual void InvalidateShadingWindows() = 0;
  // Closes the drawing's 3D windows.
  virtual void CloseShadingWindows() = 0;
  // Every 3D window's simple-drawing flag becomes the render settings'
  // simple switch, or false when `simpleOff`.
  virtual void SetShadingSimpleMode(bool simpleOff) = 0;
  // The navigation speed of every 3D window of the drawing.
  virtual void SetShadingSpeed(double value) = 0;
  // Makes the drawing's 3D labels again (one undo step).
  virtual void RemakeLabels() = 0;

  // The drawing's display data mask (ShadingSettings::dataMask bits).
  virtual int32_t GetDataMask() = 0;
  virtual void SetDataMask(int32_t mask) = 0;
  // The drawing takes a copy of the shading settings.
  virtual void SetShadingSettings(const ShadingSettings& settings) = 0;
  // The drawing's command manager selects the trigger again (its
  // drop-downs take the settings anew). A drawing without one does nothing.
  virtual void SelectTrigger([[maybe_unused]] int trigger) {}
};

// Appends the document (null is ignored; a document already on the list is
// appended again).
void AddToDocumentList(OpenDocument* document);
// Removes every entry of the document.
void RemoveFromDocumentList(OpenDocument* document);
// The open documents in the order they were added.
const std::vector<OpenDocument*>& DocumentList();
// Empties the list (process reset; the documents are not touched).
void ResetDocumentList();

// The broadcasts. Each calls its operation on every document of the list
// in order, once per entry. A document that leaves the list while a
// broadcast runs is not called after that; one added meanwhile waits for
// the next broadcast.

void RedrawAllCanvases(int kind);
// Every document selects the trigger (after the settings dialog's OK).
void SelectTriggerInAllDocuments(int trigger);
// Every document takes a copy of the shading settings.
void HandShadingSettings(const ShadingSettings& settings);
void InvalidateAllShading();
// Every document that has shading data builds it again; its 3D windows
// redraw when that worked and close when it did not. Documents without
// shading data are left alone.
void RebuildAllShading();
// Every 3D window takes the render settings' simple switch.
void ApplyShadingSimpleMode();
void SetAllShadingSpeed(double value);
void RemakeAllLabels();
// Asks every document to stop drawing; true when any of them answered that
// it was drawing.
bool StopAllDrawing();
// True when any document is drawing (stops at the first).
bool AnyDocumentDrawing();
// Hands the shading settings' data mask (without its bit 0x8000) to the
// documents: to every document when bit 0x8000 is set, else to `active`
// only (may be null). True when the mask of a document changed.
bool ApplyShadingDataMask(int32_t settingsMask, OpenDocument* active);
