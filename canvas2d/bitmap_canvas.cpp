#include "canvas2d/bitmap_canvas.h"

namespace {

constexpr DeviceColor kMergeBlack = 0x000000;
constexpr DeviceColor kMergeWhite = 0xFFFFFF;
// Palette entries the raster underlay is composed with.
constexpr int kPaperColorNumber = 299;
constexpr int kSelectionColorNumber = 290;

// A memory context of the device with a bitmap selected; the bitmap it
// held before goes back when the context goes.
class SelectedBitmap {
 public:
  SelectedBitmap(DeviceContext* device, DeviceBitmap* bitmap) {
    if (!device || !bitmap) return;
    m_context = device->CreateCompatibleContext();
    if (m_context) m_previous = m_context->SelectBitmap(bitmap);
  }
  ~SelectedBitmap() {
    if (m_context) (void)m_context->SelectBitmap(m_previous);  // answers our bitmap, which stays with its owner
  }
  SelectedBitmap(const SelectedBitmap&) = delete;
  SelectedBitmap& operator=(const SelectedBitmap&) = delete;
  DeviceContext* get() const { return m_context.get(); }
  explicit operator bool() const { return m_context != nullptr; }

 private:
  std::unique_ptr<DeviceContext> m_context;
  DeviceBitmap* m_previous = nullptr;
};

}  // namespace

BitmapCanvas::~BitmapCanvas() {
  // A canvas that goes while drawing gives its context back first, so that
  // no bitmap goes while it is selected.
  if (m_pMemoryDC) BitmapCanvas::EndDraw();
}

bool BitmapCanvas::CreateMainBitmap(DeviceContext* dc, int width, int height) {
  if (m_pMainBitmap || !dc) return false;
  std::unique_ptr<DeviceBitmap> bitmap = dc->CreateBitmap(width, height);
  if (!bitmap) return false;
  m_nDeviceResolution = dc->PixelsPerInchX();
  m_pMainBitmap = std::move(bitmap);
  m_nPixelLeft = 0;
  m_nPixelTop = 0;
  m_nPixelRight = width - 1;
  m_nPixelBottom = height - 1;
  return true;
}

bool BitmapCanvas::CreateBackBitmap(DeviceContext* dc) {
  if (m_pBackBitmap || !dc) return false;
  m_pBackBitmap = dc->CreateBitmap(m_nPixelRight + 1, m_nPixelBottom + 1);
  return m_pBackBitmap != nullptr;
}

bool BitmapCanvas::CopyToBackBitmap(DeviceContext* dc) {
  if (!m_pMainBitmap || !m_pBackBitmap || !dc) return false;
  SelectedBitmap main(dc, m_pMainBitmap.get());
  SelectedBitmap back(dc, m_pBackBitmap.get());
  if (!main || !back) return false;
  return back.get()->BitBlt(0, 0, m_nPixelRight + 1, m_nPixelBottom + 1, main.get(), 0, 0, BlitOp::kSrcCopy);
}

bool BitmapCanvas::DeleteBitmap() {
  if (m_pDC) return false;
  m_pMainBitmap.reset();
  return true;
}

bool BitmapCanvas::DeleteBackBitmap() {
  if (m_pDC && m_nBitmapMode == kBitmapDrawBack) return false;
  m_pBackBitmap.reset();
  return true;
}

bool BitmapCanvas::BeginDraw(DeviceContext* dc) {
  if (!m_pMainBitmap || (m_nBitmapMode == kBitmapDrawBack && !m_pBackBitmap) || m_pDC || !dc) return false;
  std::unique_ptr<DeviceContext> memory = dc->CreateCompatibleContext();
  if (!memory || !AttachDC(memory.get())) return false;
  DeviceBitmap* target = m_nBitmapMode == kBitmapDrawBack ? m_pBackBitmap.get() : m_pMainBitmap.get();
  m_pPrevBitmap = memory->SelectBitmap(target);
  m_pMemoryDC = std::move(memory);
  PrepareDrawing();
  return true;
}

void BitmapCanvas::EndDraw() {
  DeviceContext* dc = DetachDC();
  if (dc && dc == m_pMemoryDC.get()) {
    (void)dc->SelectBitmap(m_pPrevBitmap);  // answers the canvas's bitmap, which it keeps
    m_pMemoryDC.reset();
    m_pPrevBitmap = nullptr;
  }
}

bool BitmapCanvas::MergesSavedImage() const { return m_pSavedImage && IsRasterShown() && IsRasterEditMode(); }

bool BitmapCanvas::CopyRectTo(DeviceContext* dc, int x, int y, int width, int height, int srcX, int srcY, BlitOp op) {
  if (!dc) return false;
  const DeviceContext* source = m_pDC;
  std::unique_ptr<SelectedBitmap> temporary;
  if (!source) {
    if (!m_pMainBitmap) return false;
    DeviceBitmap* shown = m_pMainBitmap.get();
    if (m_nBitmapMode == kBitmapDrawMainShowBack) {
      if (!m_pBackBitmap) return false;
      shown = m_pBackBitmap.get();
    }
    temporary = std::make_unique<SelectedBitmap>(dc, shown);
    if (!*temporary) return false;
    source = temporary->get();
  }
  if (!MergesSavedImage()) return dc->BitBlt(x, y, width, height, source, srcX, srcY, op);
  std::unique_ptr<DeviceBitmap> merged;
  std::unique_ptr<DeviceContext> composed = MergeWithSavedImage(dc, source, srcX, srcY, width, height, true, &merged);
  if (!composed) return false;
  const bool copied = dc->BitBlt(x, y, width, height, composed.get(), 0, 0, op);
  (void)composed->SelectBitmap(nullptr);  // the merged picture goes with `merged`
  return copied;
}

bool BitmapCanvas::StretchRectTo(DeviceContext* dc, int x, int y, int width, int height, int srcX, int srcY,
                                 int srcWidth, int srcHeight, BlitOp op) {
  if (!dc) return false;
  const DeviceContext* source = m_pDC;
  std::unique_ptr<SelectedBitmap> temporary;
  if (!source) {
    if (!m_pMainBitmap) return false;
    temporary = std::make_unique<SelectedBitmap>(dc, m_pMainBitmap.get());
    if (!*temporary) return false;
    source = temporary->get();
  }
  if (!MergesSavedImage()) return dc->StretchBlt(x, y, width, height, source, srcX, srcY, srcWidth, srcHeight, op);
  std::unique_ptr<DeviceBitmap> merged;
  std::unique_ptr<DeviceContext> composed =
      MergeWithSavedImage(dc, source, srcX, srcY, srcWidth, srcHeight, false, &merged);
  if (!composed) return false;
  const bool copied = dc->StretchBlt(x, y, width, height, composed.get(), 0, 0, srcWidth, srcHeight, op);
  (void)composed->SelectBitmap(nullptr);  // the merged picture goes with `merged`
  return copied;
}

std::unique_ptr<DeviceContext> BitmapCanvas::MergeWithSavedImage(DeviceContext* dc, const DeviceContext* source,
                                                                 int srcX, int srcY, int width, int height,
                                                                 bool whiteFirst,
                                                                 std::unique_ptr<DeviceBitmap>* merged) {
  *merged = dc->CreateBitmap(width, height);
  std::unique_ptr<DeviceContext> target = dc->CreateCompatibleContext();
  if (!*merged || !target) return nullptr;
  (void)target->SelectBitmap(merged->get());  // a fresh context holds no bitmap of its own
  if (whiteFirst) target->FillRect(DeviceRect{0, 0, width, height}, kMergeWhite);
  bool done = target->BitBlt(0, 0, width, height, source, srcX, srcY, BlitOp::kSrcCopy);
  SelectedBitmap saved(dc, m_pSavedImage.get());
  if (!saved) done = false;
  const DeviceColor paper = PaletteColor(kPaperColorNumber);
  // Raster pixels clear the picture under them first, unless the raster's
  // colour only adds to the paper's, where the OR alone shows it.
  if (done && (m_nRasterColor | paper) != m_nRasterColor) {
    std::unique_ptr<DeviceBitmap> maskBitmap = dc->CreateMonochromeBitmap(width, height);
    SelectedBitmap mask(dc, maskBitmap.get());
    if (!mask) {
      done = false;
    } else {
      const DeviceColor background = saved.get()->SetBkColor(kMergeBlack);
      done = mask.get()->BitBlt(0, 0, width, height, saved.get(), srcX, srcY, BlitOp::kSrcCopy);
      (void)saved.get()->SetBkColor(background);  // answers black, set just above
      const DeviceColor text = target->SetTextColor(kMergeBlack);
      const DeviceColor back = target->SetBkColor(kMergeWhite);
      done = done && target->BitBlt(0, 0, width, height, mask.get(), 0, 0, BlitOp::kSrcAnd);
      (void)target->SetTextColor(text);  // answers black, set just above
      (void)target->SetBkColor(back);    // answers white, set just above
    }
  }
  done = done && target->BitBlt(0, 0, width, height, saved.get(), srcX, srcY, BlitOp::kSrcPaint);
  if (!done) {
    (void)target->SelectBitmap(nullptr);  // the bitmap goes right after
    return nullptr;
  }
  return target;
}

void BitmapCanvas::ClearBackground() {
  FreeSavedImage();
  if (IsRasterShown() && !IsRasterEditMode() && m_pDC)
    (void)DrawRaster(m_pDC, m_nRasterColor, PaletteColor(kPaperColorNumber), PaletteColor(kSelectionColorNumber), 1,
                     0);  // an underlay that cannot be drawn leaves the paper as it is
}

int BitmapCanvas::SaveImage() {
  FreeSavedImage();
  if (!IsRasterShown() || !IsRasterEditMode() || !m_pDC) return 0;
  const int width = m_nPixelRight + 1;
  const int height = m_nPixelBottom + 1;
  std::unique_ptr<DeviceBitmap> image = m_pDC->CreateBitmap(width, height);
  SelectedBitmap raster(m_pDC, image.get());
  std::unique_ptr<DeviceBitmap> paperMask = m_pDC->CreateMonochromeBitmap(width, height);
  SelectedBitmap mask(m_pDC, paperMask.get());
  if (!raster || !mask) return 0;
  (void)raster.get()->BitBlt(0, 0, width, height, nullptr, 0, 0, BlitOp::kBlackness);  // needs no source
  // The pixels of the paper colour become 1, everything drawn 0.
  const DeviceColor paper = PaletteColor(kPaperColorNumber);
  const DeviceColor background = m_pDC->SetBkColor(paper);
  const bool masked = mask.get()->BitBlt(0, 0, width, height, m_pDC, 0, 0, BlitOp::kSrcCopy);
  (void)m_pDC->SetBkColor(background);  // answers the paper colour, set just above
  bool made = false;
  if (masked && DrawRaster(raster.get(), m_nRasterColor, paper, PaletteColor(kSelectionColorNumber), 1, 1) == 0) {
    // The raster stays only where the drawing shows paper.
    const DeviceColor text = raster.get()->SetTextColor(kMergeBlack);
    const DeviceColor back = raster.get()->SetBkColor(kMergeWhite);
    made = raster.get()->BitBlt(0, 0, width, height, mask.get(), 0, 0, BlitOp::kSrcAnd);
    (void)raster.get()->SetTextColor(text);  // answers black, set just above
    (void)raster.get()->SetBkColor(back);    // answers white, set just above
  }
  if (made) m_pSavedImage = std::move(image);
  return made ? 1 : 0;
}

void BitmapCanvas::FreeSavedImage() { m_pSavedImage.reset(); }
