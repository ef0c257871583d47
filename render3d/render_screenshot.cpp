// Screenshots of the 3D window (CRenderWndD3D::SaveScreenshot).
#include "render3d/render_screenshot.h"

#include <png.h>
// libjpeg's header needs the size types declared before it.
#include <jpeglib.h>

#include <algorithm>
#include <cctype>
#include <csetjmp>
#include <cstddef>
#include <cstdio>
#include <memory>

#include "platform/atomic_file.h"
#include "platform/messages.h"
#include "platform/paths.h"
#include "platform/text.h"
#include "render3d/render_property.h"
#include "render3d/render_wnd_d3d.h"

namespace {

// Turns the back buffer of the 3D window into a picture and hands it to a file encoder or to the
// clipboard callback. SaveScreenshot and CaptureClient read the pixels back, let PlanCapture
// settle the sizes and MakeCaptureImage resample them. WriteRenderImage picks an encoder by
// extension and WriteImageFile runs it through a function pointer, so every encoder keeps the same
// signature. The callback held here is process-wide and null until SetRenderClipboardWriter is
// called; copying fails until then.
RenderClipboardWriter g_clipboard = nullptr;

// For sizes that are not negative: 1001 becomes 1004 here and 1000 in RoundDown4, while 1000 stays
// 1000 in both.
int RoundUp4(int value) { return (value + 3) / 4 * 4; }
int RoundDown4(int value) { return value / 4 * 4; }

// Returns the extension with its dot, so "A.PNG" gives ".png". A dot before the last separator
// belongs to a folder: "dir.v2/picture" gives an empty string.
std::string LowerExtension(const std::string& path) {
  const size_t slash = path.find_last_of("/\\");
  const size_t dot = path.find_last_of('.');
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return std::string();
  std::string extension = path.substr(dot);
  // The unsigned char cast is needed because tolower is undefined for negative values, which
  // non-ASCII bytes are where char is signed.
  for (char& c : extension) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return extension;
}

bool WritePng(const RenderImage& image, FILE* file) {
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  if (!png) return false;
  png_infop info = png_create_info_struct(png);
  // libpng reports errors by jumping back to this setjmp, so a failure in any later png call ends
  // in this branch. The null test comes first because the jump target must not be used for a
  // half-made writer. Both pointers are set before the setjmp and not changed afterwards, so they
  // are still valid after a jump.
  if (!info || setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, info ? &info : nullptr);
    return false;
  }
  png_init_io(png, file);
  png_set_IHDR(png, info, static_cast<png_uint_32>(image.width), static_cast<png_uint_32>(image.height), 8,
               PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  // The text must be attached before png_write_info, which writes the chunks that precede the
  // pixels.
  png_text text{};
  text.compression = PNG_TEXT_COMPRESSION_NONE;
  text.key = const_cast<char*>("Software");
  text.text = const_cast<char*>("Vamo3D");
  png_set_text(png, info, &text, 1);
  png_write_info(png, info);
  // Rows are packed without padding: at width 4, row 2 starts at byte 24. The size_t cast widens
  // the product before it can overflow an int.
  for (int y = 0; y < image.height; ++y)
    png_write_row(png, const_cast<png_bytep>(image.rgb.data() + static_cast<size_t>(y) * image.width * 3));
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return true;
}

// Errors of libjpeg end the write through this jump instead of exit().
struct ScreenshotJpegError {
  // Must stay the first member: ScreenshotJpegFail casts libjpeg's pointer to the manager back to
  // the whole struct.
  jpeg_error_mgr manager;
  jmp_buf jump;
};

// libjpeg requires that error_exit does not return, hence the jump to the setjmp in
// WriteScreenshotJpeg.
void ScreenshotJpegFail(j_common_ptr info) {
  auto* error = reinterpret_cast<ScreenshotJpegError*>(info->err);
  longjmp(error->jump, 1);
}

// A baseline JPEG of quality 90 (the pictures are shaded models with
// smooth colours; 90 keeps edges clean at a fraction of a BMP's size).
bool WriteScreenshotJpeg(const RenderImage& image, FILE* file) {
  jpeg_compress_struct info{};
  ScreenshotJpegError error{};
  // The handler and the jump target are set up before jpeg_create_compress, because that call can
  // already report an error. The zeroed info lets jpeg_destroy_compress run even then.
  info.err = jpeg_std_error(&error.manager);
  error.manager.error_exit = ScreenshotJpegFail;
  if (setjmp(error.jump)) {
    jpeg_destroy_compress(&info);
    return false;
  }
  jpeg_create_compress(&info);
  jpeg_stdio_dest(&info, file);
  info.image_width = static_cast<JDIMENSION>(image.width);
  info.image_height = static_cast<JDIMENSION>(image.height);
  info.input_components = 3;
  info.in_color_space = JCS_RGB;
  // Chooses its defaults from in_color_space, so it follows that assignment, and it precedes
  // jpeg_set_quality, whose tables it would otherwise overwrite.
  jpeg_set_defaults(&info);
  jpeg_set_quality(&info, 90, TRUE);
  jpeg_start_compress(&info, TRUE);
  // jpeg_write_scanlines advances next_scanline itself, so the loop has no increment of its own.
  while (info.next_scanline < info.image_height) {
    JSAMPROW row = const_cast<JSAMPROW>(image.rgb.data() + static_cast<size_t>(info.next_scanline) * image.width * 3);
    jpeg_write_scanlines(&info, &row, 1);
  }
  jpeg_finish_compress(&info);
  jpeg_destroy_compress(&info);
  return std::ferror(file) == 0;
}

// Low byte first, as BMP wants it: 0x1234 is stored as 0x34, 0x12.
void Put16(std::vector<uint8_t>& out, uint32_t value) {
  out.push_back(static_cast<uint8_t>(value));
  out.push_back(static_cast<uint8_t>(value >> 8));
}
void Put32(std::vector<uint8_t>& out, uint32_t value) {
  Put16(out, value & 0xFFFF);
  Put16(out, value >> 16);
}

// A 24-bit bottom-up BMP.
bool WriteBmp(const RenderImage& image, FILE* file) {
  // BMP rows are padded to a multiple of 4 bytes: a width of 5 needs 15 bytes and takes 16.
  const uint32_t rowBytes = (static_cast<uint32_t>(image.width) * 3 + 3) / 4 * 4;
  const uint32_t pixelBytes = rowBytes * static_cast<uint32_t>(image.height);
  std::vector<uint8_t> out;
  // 54 is the 14-byte file header plus the 40-byte info header, and so also the offset of the
  // pixels written below.
  out.reserve(54 + pixelBytes);
  out.push_back('B');
  out.push_back('M');
  Put32(out, 54 + pixelBytes);
  Put32(out, 0);
  Put32(out, 54);
  Put32(out, 40);
  Put32(out, static_cast<uint32_t>(image.width));
  // A positive height declares the rows bottom-up, which is why the loop below starts with the
  // last row.
  Put32(out, static_cast<uint32_t>(image.height));
  Put16(out, 1);
  Put16(out, 24);
  Put32(out, 0);
  Put32(out, pixelBytes);
  Put32(out, 2835);  // 72 dpi
  Put32(out, 2835);
  Put32(out, 0);
  Put32(out, 0);
  for (int y = image.height - 1; y >= 0; --y) {
    const uint8_t* row = image.rgb.data() + static_cast<size_t>(y) * image.width * 3;
    for (int x = 0; x < image.width; ++x) {
      // BMP stores blue, green, red, the reverse of RenderImage.
      out.push_back(row[x * 3 + 2]);
      out.push_back(row[x * 3 + 1]);
      out.push_back(row[x * 3]);
    }
    for (uint32_t pad = static_cast<uint32_t>(image.width) * 3; pad < rowBytes; ++pad) out.push_back(0);
  }
  return std::fwrite(out.data(), 1, out.size(), file) == out.size();
}

// The picture is written whole beside the target and only then takes its
// name, so a failed write never leaves a broken file or loses the old one.
bool WriteImageFile(const RenderImage& image, const std::string& path, bool (*write)(const RenderImage&, FILE*)) {
  // Encoders only see the stream; whether the file is kept is decided here. Commit's result is
  // passed on, so a failure of the last step is reported as well.
  AtomicFile file;
  if (!file.Open(path.c_str(), true)) return false;
  if (!write(image, file.Stream())) {
    file.Abandon();
    return false;
  }
  return file.Commit();
}

}  // namespace

CapturePlan PlanCapture(int clientWidth, int clientHeight, int width, int height) {
  CapturePlan plan;
  // CaptureClient relies on this branch: it passes 0 x 0 to get the client area as it is.
  if (width < 16 || height < 16) {
    width = clientWidth;
    height = clientHeight;
    plan.fit = false;
  }
  // The client width is rounded as well: a window 1001 pixels wide gives a picture and a capture
  // of 1004, so the window is stretched slightly instead of padded.
  width = RoundUp4(width);
  plan.imageWidth = width;
  plan.imageHeight = height;
  // An empty client area also leaves here, before its width is used as a divisor.
  if (!plan.fit || clientWidth <= 0 || clientHeight <= 0) {
    plan.captureWidth = width;
    plan.captureHeight = height;
    return plan;
  }
  // The capture keeps the window's aspect and covers the picture asked
  // for; the picture is its centre.
  const double r = static_cast<double>(clientHeight) / clientWidth;
  if (r > 1) {
    plan.captureWidth = RoundDown4(height);
    plan.captureHeight = static_cast<int>(plan.captureWidth * r);
  } else {
    plan.captureHeight = width;
    plan.captureWidth = RoundDown4(static_cast<int>(width / r));
  }
  return plan;
}

// The buffer must hold width * height * 4 bytes; this is not checked. Alpha is dropped. Without a
// usable source or capture size the picture stays black.
RenderImage MakeCaptureImage(const std::vector<uint8_t>& rgba, int width, int height, const CapturePlan& plan) {
  RenderImage image;
  image.width = plan.imageWidth;
  image.height = plan.imageHeight;
  image.rgb.assign(static_cast<size_t>(image.width) * image.height * 3, 0);
  if (width <= 0 || height <= 0 || plan.captureWidth <= 0 || plan.captureHeight <= 0) return image;
  // A capture 800 wide and a picture 400 wide give an offset of 200, so picture column 0 shows
  // capture column 200.
  const int offsetX = plan.fit ? (plan.captureWidth - plan.imageWidth) / 2 : 0;
  const int offsetY = plan.fit ? (plan.captureHeight - plan.imageHeight) / 2 : 0;
  // Nearest-pixel stretch of the whole client area to the capture, of
  // which the picture takes its part (clamped to the capture's edges).
  for (int y = 0; y < image.height; ++y) {
    const int cy = std::clamp(y + offsetY, 0, plan.captureHeight - 1);
    // Scales a capture row back to a client row: with 500 client rows and a capture of 400, row
    // 399 reads row 498. The 64-bit product avoids an int overflow.
    const int sy = std::min(height - 1, static_cast<int>(static_cast<int64_t>(cy) * height / plan.captureHeight));
    for (int x = 0; x < image.width; ++x) {
      const int cx = std::clamp(x + offsetX, 0, plan.captureWidth - 1);
      const int sx = std::min(width - 1, static_cast<int>(static_cast<int64_t>(cx) * width / plan.captureWidth));
      const uint8_t* source = rgba.data() + (static_cast<size_t>(sy) * width + sx) * 4;
      uint8_t* target = image.rgb.data() + (static_cast<size_t>(y) * image.width + x) * 3;
      target[0] = source[0];
      target[1] = source[1];
      target[2] = source[2];
    }
  }
  return image;
}

// An unsupported extension is refused before any file is opened. The error pointer may be null,
// and its text is left alone on success.
bool WriteRenderImage(const RenderImage& image, const std::string& path, std::string* error) {
  const std::string extension = LowerExtension(path);
  bool written = false;
  if (extension == ".png") {
    written = WriteImageFile(image, path, WritePng);
  } else if (extension == ".bmp") {
    written = WriteImageFile(image, path, WriteBmp);
  } else if (extension == ".jpg" || extension == ".jpeg") {
    written = WriteImageFile(image, path, WriteScreenshotJpeg);
  } else {
    if (error)
      *error = JpEn("この形式の画像は保存できません（.jpg、.png または .bmp を指定してください）。",
                    "Screenshots are saved as .jpg, .png or .bmp only.");
    return false;
  }
  if (!written && error)
    *error = JpEn("ファイルに画像を保存することができないためキャプチャできません。",
                  "Cannot capture as the screenshot cannot be saved.");
  return written;
}

bool ReadPngImage(const std::string& path, RenderImage* image) {
  png_image png{};
  png.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&png, NativePath(path).c_str())) return false;
  // Set between the two libpng calls so that the pixels are converted to 8-bit RGB whatever the
  // file holds; PNG_IMAGE_SIZE depends on it too.
  png.format = PNG_FORMAT_RGB;
  image->width = static_cast<int>(png.width);
  image->height = static_cast<int>(png.height);
  image->rgb.assign(PNG_IMAGE_SIZE(png), 0);
  // The stride of 0 means tightly packed rows, as RenderImage expects. On failure the image
  // already has its new size, so callers must go by the return value.
  if (!png_image_finish_read(&png, nullptr, image->rgb.data(), 0, nullptr)) {
    png_image_free(&png);
    return false;
  }
  return true;
}

void SetRenderClipboardWriter(RenderClipboardWriter writer) { g_clipboard = writer; }

bool CRenderWndD3D::CaptureClient(RenderImage* image) {
  std::vector<uint8_t> rgba;
  uint32_t clientWidth = 0, clientHeight = 0;
  if (!m_swapChain || !GpuSucceeded(m_swapChain->ReadBack(&rgba, &clientWidth, &clientHeight)) || clientWidth == 0 ||
      clientHeight == 0) {
    FailMsg(JpEn("バックバッファが取得できません。", "The backbuffer could not be acquired."), 30, 0);
    return false;
  }
  const int w = static_cast<int>(clientWidth), h = static_cast<int>(clientHeight);
  *image = MakeCaptureImage(rgba, w, h, PlanCapture(w, h, 0, 0));
  return true;
}

// A null path means the clipboard. The report flag silences only the success message of a file;
// failures and clipboard results are shown regardless.
bool CRenderWndD3D::SaveScreenshot(const char* path, int width, int height, bool report) {
  std::vector<uint8_t> rgba;
  uint32_t clientWidth = 0, clientHeight = 0;
  if (!m_swapChain || !GpuSucceeded(m_swapChain->ReadBack(&rgba, &clientWidth, &clientHeight)) || clientWidth == 0 ||
      clientHeight == 0) {
    FailMsg(JpEn("バックバッファが取得できません。", "The backbuffer could not be acquired."), 30, 0);
    return false;
  }
  const CapturePlan plan = PlanCapture(static_cast<int>(clientWidth), static_cast<int>(clientHeight), width, height);
  const RenderImage image = MakeCaptureImage(rgba, static_cast<int>(clientWidth), static_cast<int>(clientHeight), plan);
  if (!path) {
    if (!g_clipboard) {
      FailMsg(JpEn("クリップボードがオープンできないためキャプチャできません。\r\n",
                   "Cannot capture as the clipboard could not be opened.\r\n"),
              30, 0);
      return false;
    }
    if (!g_clipboard(image)) {
      FailMsg(JpEn("クリップボードに画像を貼り付けることができないためキャプチャできません。\r\n",
                   "Cannot capture as the screenshot cannot be copied on to clipboard.\r\n"),
              30, 0);
      return false;
    }
    MBarAddText("%s",
                JpEn("クリップボードに画像を貼り付けました。\r\n", "The screenshot was copied on to clipboard.\r\n"));
    return true;
  }
  std::string error;
  if (!WriteRenderImage(image, path, &error)) {
    FailMsg(error.c_str(), 30, 0);
    return false;
  }
  if (report) MBarAddText("%s", JpEn("ファイルに画像を保存しました。\r\n", "The screenshot was saved.\r\n"));
  return true;
}
