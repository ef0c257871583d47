#pragma once
// The 3D view of a drawing without a window: the drawing opened as the
// program opens it, its child frame's 3D face made on an offscreen GL
// context (EGL, no display needed) at a given size, and the first picture
// kept. The command-line job --picture and the benchmarks use it; the
// window's picture is the same within the rasteriser's rounding.
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

class CNARODoc;
class CNAROFrame;
class CRenderWnd;
class GpuFactory;
class DocumentHost;

// A drawing shown in a 3D face without a window.
class OffscreenRenderView {
 public:
  OffscreenRenderView();
  ~OffscreenRenderView();
  OffscreenRenderView(const OffscreenRenderView&) = delete;
  OffscreenRenderView& operator=(const OffscreenRenderView&) = delete;

  // Installs the offscreen GL factory (when none is installed) and opens
  // the drawing with its 3D face of width x height pixels; false with the
  // reason in `error`.
  bool Open(const std::string& drawingPath, int width, int height, std::string* error);
  // The same for a drawing already open (not owned; it outlives the view).
  bool Show(CNARODoc& document, int width, int height, std::string* error);
  // Draws one frame (full quality); false when it failed.
  bool Render();
  // The last frame: rows top first, RGBA.
  bool ReadPicture(std::vector<uint8_t>* rgba, int* width, int* height);
  CRenderWnd* Window() const;
  CNARODoc* Document() const { return m_shown; }

 private:
  class Host;
  std::unique_ptr<GpuFactory> m_factory;
  std::unique_ptr<DocumentHost> m_documentHost;
  std::unique_ptr<CNARODoc> m_document;
  CNARODoc* m_shown = nullptr;
  std::unique_ptr<Host> m_host;
  std::unique_ptr<CNAROFrame> m_frame;
};

// The job: the picture of DRAWING at width x height to OUT (.png or .bmp);
// 0 when written, 1 after the message saying why.
int RunRenderPicture(const char* drawingPath, const char* outPath, int width, int height, FILE* out);
