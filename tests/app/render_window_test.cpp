// The 3D view of a drawing as the program shows it: the bundled office
// floor read by `vamo3d --read`, drawn without a window (EGL) and by the
// program in its window on a virtual X display. The picture shows the sky
// above the horizon and the ground below it in the palette's colours, the
// model at the centre of the initial view, and the window's picture is the
// one drawn without a window. A box of a known colour, seen face on from a
// camera the test sets, shows the lit colour of the renderer's lighting
// formula at its face and the sky or the ground just past its outline.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <glm/glm.hpp>
#include <glm/gtc/matrix_transform.hpp>
#include <string>
#include <vector>

#include "app/naro_doc.h"
#include "app/process_state.h"
#include "app/render_picture.h"
#include "platform/color_palette.h"
#include "platform/paths.h"
#include "platform/recording_messages.h"
#include "platform/settings.h"
#include "render3d/egl_context.h"
#include "render3d/render_property.h"
#include "render3d/render_screenshot.h"
#include "render3d/render_wnd_d3d.h"
#include "store/dictionary.h"
#include "store/entity_classes.h"
#include "store/index.h"
#include "store/primitives.h"
#include "store/store.h"
#include "tests/app/program_run.h"
#include "tests/app/source_tables_fixture.h"
#include "tests/support/os_checks.h"
#include "tests/support/temp_folder.h"

namespace {

using Rgb = std::array<int, 3>;

Rgb PaletteRgb(int number) {
  const uint32_t colour = ColorPalette::GetRenderColor(number);
  return {static_cast<int>(colour & 0xFF), static_cast<int>((colour >> 8) & 0xFF),
          static_cast<int>((colour >> 16) & 0xFF)};
}

Rgb Pixel(const RenderImage& image, int x, int y) {
  const uint8_t* p = image.rgb.data() + (static_cast<size_t>(y) * image.width + x) * 3;
  return {p[0], p[1], p[2]};
}

int Distance(const Rgb& a, const Rgb& b) {
  int distance = 0;
  for (int i = 0; i < 3; ++i) distance = std::max(distance, std::abs(a[i] - b[i]));
  return distance;
}

bool OnPath(const std::string& program) {
  const std::string command = "command -v " + program + " >/dev/null 2>&1";
  return std::system(command.c_str()) == 0;
}

// True when every channel of `p` lies between those of `a` and `b` (with a
// little room for the rasteriser's rounding).
bool Between(const Rgb& p, const Rgb& a, const Rgb& b) {
  for (int i = 0; i < 3; ++i)
    if (p[i] < std::min(a[i], b[i]) - 4 || p[i] > std::max(a[i], b[i]) + 4) return false;
  return true;
}

// The picture's bands: below the horizon the ground, shaded from the
// background colour at the horizon to the ground colour straight down;
// above it the sky, from the horizon colour to the zenith colour. The
// centre of the first view shows the model.
void ExpectSkyGroundAndModel(const RenderImage& image) {
  ASSERT_GT(image.width, 32);
  ASSERT_GT(image.height, 32);
  const Rgb background = PaletteRgb(275);
  const Rgb ground = PaletteRgb(277);
  const Rgb horizon = PaletteRgb(278);
  const Rgb zenith = PaletteRgb(279);
  for (int x : {2, image.width / 2, image.width - 3}) {
    SCOPED_TRACE(x);
    const Rgb bottom = Pixel(image, x, image.height - 2);
    const Rgb top = Pixel(image, x, 1);
    EXPECT_TRUE(Between(bottom, background, ground))
        << bottom[0] << "," << bottom[1] << "," << bottom[2] << " not between palette 275 and 277";
    EXPECT_TRUE(Between(top, horizon, zenith))
        << top[0] << "," << top[1] << "," << top[2] << " not between palette 278 and 279";
    EXPECT_GT(Distance(top, bottom), 20);
  }
  // The model lies at the centre of the first view: some pixels of the
  // middle band are neither sky nor ground.
  int model = 0;
  for (int y = image.height / 3; y < image.height * 2 / 3; ++y)
    for (int x = image.width / 4; x < image.width * 3 / 4; ++x) {
      const Rgb p = Pixel(image, x, y);
      if (Distance(p, ground) > 40 && Distance(p, horizon) > 40 && Distance(p, zenith) > 40) ++model;
    }
  EXPECT_GT(model, 200);
}

class RenderWindowTest : public SourceTablesTest {
 protected:
  // The office floor of the bundled example, read by the program.
  std::string MakeDrawing() {
    const std::string handover = work_.path() + "/handover";
    const std::string copy =
        "cp -r '" + std::string(VAMO_SOURCE_DIR) + "/data/base/examples/office-floor/handover' '" + handover + "'";
    EXPECT_EQ(std::system(copy.c_str()), 0);
    const std::string drawing = work_.path() + "/office.db";
    const ProgramRun run = RunBuiltProgram(work_.path(), {"--read", handover + "/vamo.ini", drawing});
    EXPECT_EQ(run.exitCode, 0) << run.out << run.err;
    return drawing;
  }

  TempFolder work_;
};

TEST_F(RenderWindowTest, DrawingWithoutAWindowShowsSkyGroundAndTheModel) {
  std::string error;
  if (!EglDisplayAvailable(&error)) GTEST_SKIP() << "no EGL display: " << error;
#ifndef VAMO3D_PATH
  GTEST_SKIP() << "the program is not built";
#else
  const std::string drawing = MakeDrawing();
  RecordingMessages messages;
  OffscreenRenderView view;
  ASSERT_TRUE(view.Open(drawing, 640, 480, &error)) << error;
  std::vector<uint8_t> rgba;
  int width = 0, height = 0;
  ASSERT_TRUE(view.ReadPicture(&rgba, &width, &height));
  EXPECT_EQ(width, 640);
  EXPECT_EQ(height, 480);
  CapturePlan plan = PlanCapture(width, height, 0, 0);
  const RenderImage image = MakeCaptureImage(rgba, width, height, plan);
  ExpectSkyGroundAndModel(image);

  // The centre of the model's box lies on the screen where the camera's
  // matrices put it, and the model is drawn there or near it.
  auto* window = dynamic_cast<CRenderWndD3D*>(view.Window());
  ASSERT_NE(window, nullptr);
  float minimum[3] = {}, maximum[3] = {};
  window->GetAreaMinMax(minimum, maximum);
  float p[4] = {(minimum[0] + maximum[0]) / 2, (minimum[1] + maximum[1]) / 2, (minimum[2] + maximum[2]) / 2, 1};
  const auto transform = [](const float in[4], const std::array<float, 16>& m, float out[4]) {
    for (int c = 0; c < 4; ++c) out[c] = in[0] * m[c] + in[1] * m[4 + c] + in[2] * m[8 + c] + in[3] * m[12 + c];
  };
  float viewed[4], clip[4];
  transform(p, window->ViewMatrix(), viewed);
  transform(viewed, window->ProjectionMatrix(), clip);
  ASSERT_GT(clip[3], 0);
  const int x = static_cast<int>((clip[0] / clip[3] + 1) / 2 * width);
  const int y = static_cast<int>((1 - clip[1] / clip[3]) / 2 * height);
  EXPECT_GT(x, width / 4);
  EXPECT_LT(x, width * 3 / 4);
  EXPECT_GT(y, height / 4);
  EXPECT_LT(y, height * 3 / 4);
#endif
}

// ---- One box of a known colour seen face on ----------------------------------

// The box (render coordinates): x 0..400, y -100..100, z -150..150. Its
// face y = -100 looks toward -y; the camera stands on that side.
constexpr double kBoxLength = 400, kBoxWidth = 200, kBoxHeight = 300;
constexpr double kFaceY = -kBoxWidth / 2;
// A palette entry the test gives its own colour (R 200, G 90, B 40), far
// from the sky's and the ground's.
constexpr int kBoxColour = 40;
constexpr uint32_t kBoxRgb = 200 | (90 << 8) | (40 << 16);

// One duct entity whose rectangular body runs along +x from x = 0 to the
// box's length, drawn in the box colour on layer 1 (shown).
void AddBox(CNARODoc& document) {
  document.MakeCurrent();
  Index* entity = AllocEntity();
  ASSERT_NE(entity, nullptr);
  EXPECT_EQ(SetEntityMode(entity, 1, 1), 0);
  entity->layer = 1;
  entity->classNo = static_cast<uint16_t>(kClassDuct);
  SRectangle2 box{};
  box.col = kBoxColour;
  for (int k = 0; k < 2; ++k) {
    SRectangle& section = box.s[k];
    section.head.col = kBoxColour;
    section.o[0] = k * kBoxLength;
    section.z[0] = 1;  // the body's path
    section.x[1] = 1;  // the width across it
    section.r[0] = kBoxWidth;
    section.r[1] = kBoxHeight;
  }
  for (int32_t& l : box.l) l = 1;
  EXPECT_EQ(AddSubrecords(entity, kKindSrectangle2, {&box}), 0);
  EXPECT_EQ(CommitEntity(entity, kCommitAdd), 0);
  document.ReleaseCurrent(false, false);
}

// The renderer's camera as glm computes it: the view T(-eye)·Rz(direction)·
// Rx(elevation + pi/2) for row vectors (the reverse product for glm's
// column vectors) and the left-handed perspective with depth 0..1.
struct Camera {
  glm::dvec3 eye;
  glm::dmat4 view;
  glm::dmat4 projection;
  int width, height;

  Camera(const RenderViewProperty& camera, int w, int h) : width(w), height(h) {
    eye = glm::dvec3(camera.eye[0], camera.eye[1], camera.eye[2]);
    view = glm::rotate(glm::dmat4(1.0), double(camera.elevation) + glm::half_pi<double>(), glm::dvec3(1, 0, 0)) *
           glm::rotate(glm::dmat4(1.0), double(camera.direction), glm::dvec3(0, 0, 1)) *
           glm::translate(glm::dmat4(1.0), -eye);
    projection = glm::perspectiveLH_ZO(glm::radians(double(RenderViewProperty::s_fFovY)), double(w) / h,
                                       double(RenderViewProperty::s_fZN), double(RenderViewProperty::s_fZF));
  }
  // Where a point lands in the picture (pixels, y down; the pixel (i, j)
  // covers [i, i + 1) x [j, j + 1)).
  glm::dvec2 Project(const glm::dvec3& p) const {
    const glm::dvec4 clip = projection * view * glm::dvec4(p, 1.0);
    return {(clip.x / clip.w + 1) / 2 * width, (1 - clip.y / clip.w) / 2 * height};
  }
  // The point of the plane y = `planeY` seen at the centre of pixel (x, y).
  glm::dvec3 OnPlaneY(int x, int y, double planeY) const {
    const glm::dmat4 back = glm::inverse(projection * view);
    const double nx = (x + 0.5) / width * 2 - 1, ny = 1 - (y + 0.5) / height * 2;
    glm::dvec4 a = back * glm::dvec4(nx, ny, 0, 1), b = back * glm::dvec4(nx, ny, 1, 1);
    const glm::dvec3 p = glm::dvec3(a) / a.w, q = glm::dvec3(b) / b.w;
    return p + (q - p) * ((planeY - p.y) / (q.y - p.y));
  }
  // The unit viewing vector (view space +z back in render coordinates).
  glm::dvec3 Forward() const { return glm::normalize(glm::dvec3(glm::inverse(view) * glm::dvec4(0, 0, 1, 0))); }
};

// The lit program's colour at a point of a face: palette colour c times the
// ambient plus c times the diffuse strength times N·L, plus the specular
// strength times the highlight weight (exponent 4) times the specular
// power / 255, clamped. The light is a point light at the eye, or (type
// non-zero) a directional light along the viewing vector; the viewer is at
// the eye.
Rgb LitColour(const Camera& camera, const glm::dvec3& point, const glm::dvec3& normal) {
  const double a = RenderLightProperty::s_nAmbient / 255.0;
  const double f = RenderLightProperty::s_nDiffuse / 255.0;
  const double s = (RenderLightProperty::s_nSpecular != 0 && RenderLightProperty::s_nSpecularPower != 0)
                       ? RenderLightProperty::s_nSpecular / 255.0
                       : 0.0;
  const double strength = RenderLightProperty::s_nSpecularPower / 255.0;
  const glm::dvec3 toEye = glm::normalize(camera.eye - point);
  const glm::dvec3 light = RenderLightProperty::s_nType == 0 ? toEye : -camera.Forward();
  const double nl = std::clamp(glm::dot(normal, light), 0.0, 1.0);
  const glm::dvec3 reflected = glm::normalize(2 * nl * normal - light);
  const double highlight = std::pow(std::clamp(glm::dot(reflected, toEye), 0.0, 1.0), 4.0);
  const Rgb c = PaletteRgb(kBoxColour);
  Rgb out;
  for (int i = 0; i < 3; ++i) {
    const double value = c[i] / 255.0 * (a + f * nl) + highlight * s * strength;
    out[i] = static_cast<int>(std::lround(std::clamp(value, 0.0, 1.0) * 255));
  }
  return out;
}

Rgb PixelOf(const std::vector<uint8_t>& rgba, int width, int x, int y) {
  const uint8_t* p = rgba.data() + (static_cast<size_t>(y) * width + x) * 4;
  return {p[0], p[1], p[2]};
}

std::string Text(const Rgb& c) {
  return std::to_string(c[0]) + "," + std::to_string(c[1]) + "," + std::to_string(c[2]);
}

TEST_F(RenderWindowTest, KnownBoxShowsItsLitColourInsideItsOutlineAndTheSkyOrGroundPastIt) {
  std::string error;
  if (!EglDisplayAvailable(&error)) GTEST_SKIP() << "no EGL display: " << error;
  ColorPalette::SetRenderColor(kBoxColour, kBoxRgb);
  CommandLineDocumentHost host;
  CNARODoc document(host);
  ASSERT_TRUE(document.OnNewDocument());
  AddBox(document);
  if (HasFatalFailure()) return;

  constexpr int kWidth = 640, kHeight = 480;
  OffscreenRenderView view;
  ASSERT_TRUE(view.Show(document, kWidth, kHeight, &error)) << error;
  ASSERT_NE(view.Window(), nullptr);
  // Level, looking along +y at the middle of the face from 600 before it.
  RenderViewProperty& property = view.Window()->Property()->View();
  property.eye[0] = static_cast<float>(kBoxLength / 2);
  property.eye[1] = static_cast<float>(kFaceY - 600);
  property.eye[2] = 0;
  property.direction = 0;
  property.elevation = 0;
  const Camera camera(property, kWidth, kHeight);
  const glm::dvec3 normal(0, -1, 0);

  // The face's outline in the picture.
  const glm::dvec2 centre = camera.Project({kBoxLength / 2, kFaceY, 0});
  const glm::dvec2 low = camera.Project({0, kFaceY, kBoxHeight / 2});  // left, bottom
  const glm::dvec2 high = camera.Project({kBoxLength, kFaceY, -kBoxHeight / 2});
  const int left = static_cast<int>(std::floor(low.x)), right = static_cast<int>(std::floor(high.x));
  const int top = static_cast<int>(std::floor(high.y)), bottom = static_cast<int>(std::floor(low.y));
  ASSERT_GT(left, 8);
  ASSERT_LT(right, kWidth - 8);
  ASSERT_GT(top, 8);
  ASSERT_LT(bottom, kHeight - 8);
  const int cx = static_cast<int>(std::floor(centre.x)), cy = static_cast<int>(std::floor(centre.y));
  // Inside: the centre, and near each corner (the light falls more slant
  // there and the highlight is weaker).
  const std::array<std::array<int, 2>, 5> inside = {
      {{cx, cy}, {left + 4, top + 4}, {right - 4, top + 4}, {left + 4, bottom - 4}, {right - 4, bottom - 4}}};
  // Just past each side of the outline: above it the sky, below it the
  // ground, beside it the horizon's band.
  struct Outside {
    int x, y;
    bool sky, ground;
  };
  const Outside outside[] = {{cx, top - 3, true, false},
                             {cx, bottom + 3, false, true},
                             {left - 3, cy, true, true},
                             {right + 3, cy, true, true}};

  struct Light {
    const char* name;
    int type, ambient, diffuse, specular, power;
  };
  const Light lights[] = {
      {"the default point light", 0, 80, 200, 60, 20},
      {"a dim point light with a strong highlight", 0, 30, 100, 120, 100},
      {"a point light without highlight", 0, 90, 150, 0, 20},
      {"a directional light", 1, 60, 140, 100, 150},
  };
  const Rgb background = PaletteRgb(275), ground = PaletteRgb(277);
  const Rgb horizon = PaletteRgb(278), zenith = PaletteRgb(279);
  for (const Light& light : lights) {
    SCOPED_TRACE(light.name);
    RenderLightProperty::s_nType = light.type;
    RenderLightProperty::s_nAmbient = light.ambient;
    RenderLightProperty::s_nDiffuse = light.diffuse;
    RenderLightProperty::s_nSpecular = light.specular;
    RenderLightProperty::s_nSpecularPower = light.power;
    ASSERT_TRUE(view.Render());
    std::vector<uint8_t> rgba;
    int width = 0, height = 0;
    ASSERT_TRUE(view.ReadPicture(&rgba, &width, &height));
    ASSERT_EQ(width, kWidth);
    ASSERT_EQ(height, kHeight);

    // At the face centre the light meets the face head on (N·L = 1).
    const Rgb atCentre = LitColour(camera, {kBoxLength / 2, kFaceY, 0}, normal);
    for (const auto& [x, y] : inside) {
      SCOPED_TRACE(std::to_string(x) + "," + std::to_string(y));
      const Rgb expected = LitColour(camera, camera.OnPlaneY(x, y, kFaceY), normal);
      const Rgb got = PixelOf(rgba, width, x, y);
      EXPECT_LE(Distance(got, expected), 2) << Text(got) << " expected " << Text(expected);
    }
    for (const Outside& o : outside) {
      SCOPED_TRACE(std::to_string(o.x) + "," + std::to_string(o.y));
      const Rgb got = PixelOf(rgba, width, o.x, o.y);
      EXPECT_GT(Distance(got, atCentre), 40) << Text(got) << " is the box's colour";
      EXPECT_TRUE((o.sky && Between(got, horizon, zenith)) || (o.ground && Between(got, background, ground)))
          << Text(got) << " is neither sky nor ground";
    }
  }
}

#ifdef VAMO3D_PATH
TEST_F(RenderWindowTest, TheWindowShowsThePictureDrawnWithoutAWindow) {
  if (!OnPath("xvfb-run")) GTEST_SKIP() << "xvfb-run missing";
  std::string error;
  if (!EglDisplayAvailable(&error)) GTEST_SKIP() << "no EGL display: " << error;
  const std::string drawing = MakeDrawing();
  const std::string grab = work_.path() + "/window.png";
  // The program opens the drawing on its own display, writes its 3D
  // window's picture and ends.
  const std::string home = work_.path();
  // (On the display xvfb-run makes, whatever platform this test program
  // draws on. Without the leak check: the window system's D-Bus connection
  // is kept to the end of the process.)
  const std::string command = "cd '" + home + "' && QT_QPA_PLATFORM=xcb HOME='" + home + "' XDG_RUNTIME_DIR='" + home +
                              "' VAMO3D_TEST_OPEN='" + drawing + "' VAMO3D_TEST_GRAB='" + grab +
                              "' ASAN_OPTIONS=detect_leaks=0 timeout 300 " + XvfbRunPrefix() + "'" + VAMO3D_PATH +
                              "' >'" + home + "/out.txt' 2>'" + home + "/err.txt'";
  const int status = std::system(command.c_str());
  ASSERT_EQ(status, 0) << ReadWholeFile(home + "/err.txt");
  RenderImage window;
  ASSERT_TRUE(ReadPngImage(grab, &window)) << ReadWholeFile(home + "/err.txt");
  ExpectSkyGroundAndModel(window);

  // The same drawing at the window's size without a window.
  const std::string picture = work_.path() + "/offscreen.png";
  const std::string size = std::to_string(window.width) + "x" + std::to_string(window.height);
  // (With the leak check: the program's exit is clean.)
  const std::string job = "cd '" + home + "' && HOME='" + home + "' ASAN_OPTIONS=detect_leaks=1 '" + VAMO3D_PATH +
                          "' --picture '" + drawing + "' '" + picture + "' " + size + " >'" + home +
                          "/picture.txt' 2>&1";
  ASSERT_EQ(std::system(job.c_str()), 0) << ReadWholeFile(home + "/picture.txt");
  RenderImage offscreen;
  ASSERT_TRUE(ReadPngImage(picture, &offscreen));
  ASSERT_EQ(offscreen.width, window.width);
  ASSERT_EQ(offscreen.height, window.height);
  int differing = 0;
  for (int y = 0; y < window.height; ++y)
    for (int x = 0; x < window.width; ++x)
      if (Distance(Pixel(window, x, y), Pixel(offscreen, x, y)) > 8) ++differing;
  // Both draw with the same renderer: at most a few edge pixels differ.
  EXPECT_LE(differing, window.width * window.height / 1000);
}
#endif

}  // namespace
