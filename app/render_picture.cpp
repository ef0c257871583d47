/*
 * Draws the 3D view of a drawing without a window and writes the picture to a file. Open loads a
 * document of its own and passes it to Show, which can also be given a caller's document; Show
 * makes sure a GPU factory is current and then builds the frame and its render window. ReadPicture
 * copies the pixels back from that window's swap chain, so it fails until Show has succeeded.
 */
#include "app/render_picture.h"

#include "app/child_frame.h"
#include "app/naro_doc.h"
#include "platform/messages.h"
#include "platform/paths.h"
#include "platform/text.h"
#include "render3d/gpu_gl.h"
#include "render3d/render_property.h"
#include "render3d/render_screenshot.h"
#include "render3d/render_wnd_d3d.h"

// The window system of a 3D face without a window: a fixed client area,
// nowhere to show the pictures (they stay in the swap chain).
class OffscreenRenderView::Host : public ChildFrameHost, public RenderWindowHost, public GpuPresentTarget {
 public:
  Host(int width, int height) : m_width(width), m_height(height) {}

  // ChildFrameHost
  void ClientRect(int* left, int* top, int* right, int* bottom) const override {
    *left = 0, *top = 0, *right = m_width, *bottom = m_height;
  }
  // The window goes to the caller but keeps a pointer to this host, so the host must outlive it.
  std::unique_ptr<CRenderWnd> MakeRenderWindow(Database& db, RenderProperty& property) override {
    auto window = std::make_unique<CRenderWndD3D>(&db, &property);
    window->SetHost(this);
    return window;
  }
  // RenderWindowHost (the frame's client area is the window's)
  GpuPresentTarget* PresentTarget() override { return this; }
  // GpuPresentTarget
  void ClientSize(int* width, int* height) const override {
    *width = m_width;
    *height = m_height;
  }
  bool IsOccluded() const override { return false; }

 private:
  int m_width;
  int m_height;
};

OffscreenRenderView::OffscreenRenderView() = default;

// The order matters: the frame was built on the document and goes first, and the factory goes last
// because the window drew through it. The global factory is cleared only if it is still the one
// made here. A document passed straight to Show is not closed, since m_document is set by Open
// alone.
OffscreenRenderView::~OffscreenRenderView() {
  m_frame.reset();
  if (m_document) m_document->OnCloseDocument();
  m_document.reset();
  if (m_factory && CurrentGpuFactory() == m_factory.get()) SetGpuFactory(nullptr);
  m_factory.reset();
}

bool OffscreenRenderView::Open(const std::string& drawingPath, int width, int height, std::string* error) {
  m_documentHost = std::make_unique<CommandLineDocumentHost>();
  m_document = std::make_unique<CNARODoc>(*m_documentHost);
  // After a failed open m_document stays set, so the destructor still calls OnCloseDocument on it.
  if (!m_document->OnOpenDocument(drawingPath.c_str())) {
    if (error) *error = "cannot open the drawing";
    return false;
  }
  return Show(*m_document, width, height, error);
}

bool OffscreenRenderView::Show(CNARODoc& document, int width, int height, std::string* error) {
  // One object shows one drawing. The frame is kept even when its render window could not be made,
  // so a second try on the same object also ends here, with the error text untouched.
  if (m_frame) return false;
  // A factory that is already current is used as it is; m_factory then stays empty and the
  // destructor leaves the global one in place.
  if (!CurrentGpuFactory()) {
    m_factory = GlGpuFactory::Offscreen(error);
    if (!m_factory) return false;
    SetGpuFactory(m_factory.get());
  }
  m_shown = &document;
  m_host = std::make_unique<Host>(width, height);
  m_frame = std::make_unique<CNAROFrame>(document, *m_host);
  if (!m_frame->CreateRenderWindow()) {
    if (error) *error = "cannot make the 3D view";
    return false;
  }
  return true;
}

CRenderWnd* OffscreenRenderView::Window() const { return m_frame ? m_frame->GetRenderWindow() : nullptr; }

bool OffscreenRenderView::Render() {
  CRenderWnd* window = Window();
  return window && window->Render();
}

bool OffscreenRenderView::ReadPicture(std::vector<uint8_t>* rgba, int* width, int* height) {
  // The cast gives null both when there is no window and when the window is of another kind, so
  // one test covers the two cases. Width and height are written only on success.
  auto* window = dynamic_cast<CRenderWndD3D*>(Window());
  if (!window || !window->SwapChain()) return false;
  uint32_t w = 0, h = 0;
  if (!GpuSucceeded(window->SwapChain()->ReadBack(rgba, &w, &h))) return false;
  *width = static_cast<int>(w);
  *height = static_cast<int>(h);
  return true;
}

int RunRenderPicture(const char* drawingPath, const char* outPath, int width, int height, FILE* out) {
  const char* caption = JpEn("3D表示の画像", "3D picture");
  OffscreenRenderView view;
  std::string error;
  if (!view.Open(drawingPath, width, height, &error)) {
    MBErrorO(caption, (std::string(JpEn("3D表示を作れません: ", "Cannot make the 3D view: ")) + error).c_str());
    return 1;
  }
  std::vector<uint8_t> rgba;
  int w = 0, h = 0;
  if (!view.ReadPicture(&rgba, &w, &h)) {
    MBErrorO(caption, JpEn("バックバッファが取得できません。", "The backbuffer could not be acquired."));
    return 1;
  }
  // The plan uses the size read back, not the size asked for. Capture and image sizes are equal,
  // so a back buffer of 800 x 600 gives a plan of 800 x 600 for both.
  CapturePlan plan;
  plan.fit = false;
  plan.imageWidth = plan.captureWidth = w;
  plan.imageHeight = plan.captureHeight = h;
  const RenderImage image = MakeCaptureImage(rgba, w, h, plan);
  if (!WriteRenderImage(image, outPath, &error)) {
    MBErrorO(caption, error.c_str());
    return 1;
  }
  std::fprintf(out, "%s: %d x %d\n", DisplayPath(outPath).c_str(), w, h);
  return 0;
}
