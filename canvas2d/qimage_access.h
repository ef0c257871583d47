#pragma once
// The images behind the image device contexts (canvas2d/image_device.h),
// for the window layer (app/) that shows them and for canvas2d's own .cpp
// files. The one canvas2d header that names a Qt type: it is never included
// by another header, nor by a folder that does not link Qt.
#include <cstdint>

class QImage;
class DeviceBitmap;
class ImageWindowDevice;

// The image of a bitmap made by an image context: Format_RGB32 for colour
// bitmaps, Format_RGB32 holding only black and white for monochrome ones.
// A bitmap of another kind of context answers a null image.
const QImage& ImageOf(const DeviceBitmap& bitmap);
// The same, to draw into (a caller that draws keeps to the pixel rules of
// canvas2d/image_device.h).
QImage* MutableImageOf(DeviceBitmap& bitmap);
// The client area of an image window device, as the widget shows it.
const QImage& SurfaceImage(const ImageWindowDevice& device);
