#include "canvas2d/picture_canvas.h"

#include "canvas2d/image_device.h"
#include "canvas2d/plan_view.h"
#include "document/drawing_file.h"

namespace {

// The whole paper shows, its aspect kept, centred.
constexpr int kFitWholePaper = 4;
constexpr int kFitCentred = 0;

}  // namespace

PictureCanvas::~PictureCanvas() { EndPicture(); }

void PictureCanvas::ClearBackground() {
  FreeSavedImage();
  if (IsRasterShown() && !IsRasterEditMode() && m_pDC)
    (void)DrawRaster(m_pDC, m_nRasterColor, PaletteColor(kColorPaper), PaletteColor(kColorSelected), 1,
                     0);  // an underlay that cannot be drawn leaves the paper as it is
}

void PictureCanvas::FreeSavedImage() { m_pSavedImage.reset(); }

bool PictureCanvas::CreateBitmap(DeviceContext* dc, int width, int height) {
  if (m_pPictureBitmap || !dc) return false;
  std::unique_ptr<DeviceBitmap> bitmap = dc->CreateBitmap(width, height);
  if (!bitmap) return false;
  m_pPictureBitmap = std::move(bitmap);
  m_nPixelLeft = 0;
  m_nPixelTop = 0;
  m_nPixelRight = width - 1;
  m_nPixelBottom = height - 1;
  return true;
}

bool PictureCanvas::BeginPicture(DeviceContext* dc, double paperWidth, double paperHeight) {
  if (!m_pPictureBitmap || m_pDC || !dc) return false;
  m_bAxes = 1;
  m_bDrawBackground = 1;
  m_bEndPixel = 0;
  m_linePattern = ApplicationLinePattern();
  m_penWidth = ApplicationPenWidth();
  m_linePattern.SetMode(kPenModeDisplay);
  m_penWidth.SetMode(kPenModeDisplay);
  m_pColorPalette = &m_palette;
  m_pLinePattern = &m_linePattern;
  m_pPenWidth = &m_penWidth;
  m_dPaperWidth = paperWidth;
  m_dPaperHeight = paperHeight;
  std::unique_ptr<DeviceContext> memory = dc->CreateCompatibleContext();
  if (!memory || !AttachDC(memory.get())) return false;
  m_pPrevBitmap = memory->SelectBitmap(m_pPictureBitmap.get());
  m_pMemoryDC = std::move(memory);
  return true;
}

void PictureCanvas::DrawScreen(int screen) {
  m_nScreen = screen;
  (void)FitPaperToBitmap(kFitWholePaper, kFitCentred);  // a paper of no size keeps the scale it had
  PrepareDrawing();
  PlanView plan;
  const bool planned = plan.ApplyTo(*this);  // only a sheet without any view of the model
  FillBackground();
  // The raster underlay is drawn by the full drawing itself, once its
  // colours are read (ClearBackground).
  (void)DrawAll(0);
  if (planned) {
    // The plan view goes with this drawing.
    m_views[0] = nullptr;
    m_nViews = 0;
  }
}

void PictureCanvas::EndPicture() {
  DeviceContext* dc = DetachDC();
  if (dc && dc == m_pMemoryDC.get()) {
    (void)dc->SelectBitmap(m_pPrevBitmap);  // answers the picture, which the canvas keeps
    m_pMemoryDC.reset();
    m_pPrevBitmap = nullptr;
  }
}

bool PictureCanvas::DeleteBitmap() {
  if (m_pDC) return false;
  m_pPictureBitmap.reset();
  return true;
}

bool PaintScreenPicture(Database& drawing, int screen, double paperWidth, double paperHeight, int width, int height,
                        std::vector<uint8_t>* rgb) {
  if (!rgb || width < 1 || height < 1) return false;
  // The screen's own device: an image context of the screen's resolution.
  ImageDeviceContext device;
  PictureCanvas canvas;
  canvas.m_pDatabase = &drawing;
  if (!canvas.CreateBitmap(&device, width, height)) return false;
  bool made = false;
  if (canvas.BeginPicture(&device, paperWidth, paperHeight)) {
    canvas.DrawScreen(screen);
    const DeviceBitmap& picture = *canvas.PictureBitmap();
    rgb->assign(static_cast<size_t>(width) * height * 3, 0);
    uint8_t* out = rgb->data();
    for (int y = 0; y < height; ++y) {
      for (int x = 0; x < width; ++x) {
        const DeviceColor c = picture.Pixel(x, y);
        *out++ = static_cast<uint8_t>(c);
        *out++ = static_cast<uint8_t>(c >> 8);
        *out++ = static_cast<uint8_t>(c >> 16);
      }
    }
    canvas.EndPicture();
    made = true;
  }
  (void)canvas.DeleteBitmap();  // no context is attached any more
  return made;
}

void InstallThumbnailPainter() { SetThumbnailPainter(PaintScreenPicture); }
