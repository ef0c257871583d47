// The VRML97 writer: file, unit, settings and the fixed parts of the file.
#include <cmath>
#include <cstdio>
#include <numbers>

#include "document/database.h"
#include "platform/atomic_file.h"
#include "platform/color_palette.h"
#include "platform/paths.h"
#include "platform/text.h"
#include "tools/open_vrml.h"

namespace {

// Palette colours of the world's background.
constexpr int kSkyZenith = kColorSkyZenith;    // 279
constexpr int kSkyHorizon = kColorSkyHorizon;  // 278
constexpr int kGround = kColorGround;          // 277

// The file's line ends are CR LF, as a text-mode stream writes them on the
// system the format came from: every "\n" the writers put becomes "\r\n"
// on its way to the file. The stream is a cookie stream over the atomic
// file's own; a failed write marks it, and Close then fails the file.
ssize_t WriteCrLf(void* cookie, const char* data, size_t size) {
  FILE* target = static_cast<FILE*>(cookie);
  size_t from = 0;
  for (size_t i = 0; i < size; ++i) {
    if (data[i] != '\n') continue;
    if (std::fwrite(data + from, 1, i - from, target) != i - from) return -1;
    if (std::fwrite("\r\n", 1, 2, target) != 2) return -1;
    from = i + 1;
  }
  if (std::fwrite(data + from, 1, size - from, target) != size - from) return -1;
  return static_cast<ssize_t>(size);
}

// The atomic file closes its own stream.
int KeepTarget(void* /*cookie*/) { return 0; }

FILE* OpenCrLfStream(FILE* target) {
  cookie_io_functions_t functions{};
  functions.write = WriteCrLf;
  functions.close = KeepTarget;
  return fopencookie(target, "w", functions);
}

// Model +y is the direction a VRML viewer looks in by default (VRML -z).
constexpr Point3d kViewDefault = {0.0, 1.0, 0.0};

constexpr double kDegree = std::numbers::pi / 180.0;

// A text as the contents of a VRML string: UTF-8 (from CP932), with its
// quotes and backslashes escaped so that it cannot end the string early.
// Done on the UTF-8 text, where no byte of a multi-byte character is ASCII.
std::string VrmlStringText(const char* sjis) {
  const std::string utf8 = SjisToUtf8(sjis ? sjis : "");
  std::string out;
  out.reserve(utf8.size());
  for (char c : utf8) {
    if (c == '"' || c == '\\') out += '\\';
    out += c;
  }
  return out;
}

}  // namespace

OpenVRML::OpenVRML(const VrmlVisibilityMap* visibility) : m_visibility(visibility) {}

// A destructor cannot report: a caller that must know whether the file
// was completed calls Close itself.
OpenVRML::~OpenVRML() { (void)Close(); }

bool OpenVRML::Open(const char* path, bool metres) {
  // Ends an earlier file; a caller that needs its outcome closes it first.
  (void)Close();
  if (!path || !*path) return false;
  // The unit is set before the open, so it holds also when the open fails.
  m_metres = metres;
  m_outputScale = metres ? 0.001 : 1.0;
  auto output = std::make_unique<AtomicFile>();
  if (!output->Open(path, /*replaceExisting=*/true)) return false;
  FILE* stream = OpenCrLfStream(output->Stream());
  if (!stream) return false;
  m_output = std::move(output);
  m_file = stream;
  return true;
}

bool OpenVRML::Close() {
  // The writers below write without looking at each result: a failed
  // write stays in the line-end stream's error flag (seen by its close)
  // or in the file's own (seen by the commit).
  bool written = true;
  if (m_file) written = std::fclose(m_file) == 0;
  m_file = nullptr;
  if (!m_output) return false;
  const bool committed = written ? m_output->Commit() : false;
  if (!written) m_output->Abandon();
  m_output.reset();
  return committed;
}

void OpenVRML::Abandon() {
  if (m_file) std::fclose(m_file);
  m_file = nullptr;
  m_output.reset();
}

bool OpenVRML::SetDivisionPitch(double pitch) {
  if (!(pitch > 0.0)) return false;
  m_divisionPitch = pitch;
  return true;
}

bool OpenVRML::SetTextScale(double scale) {
  if (!(scale > 0.0)) return false;
  m_textScale = scale;
  return true;
}

void OpenVRML::SetOutputs(int lines, int texts2D, int texts3D) {
  m_outputLines = lines;
  m_output2DTexts = texts2D;
  m_output3DTexts = texts3D;
}

void OpenVRML::SetLayerTransparency(int layer, double value) { m_transparency[layer] = value; }

const char* OpenVRML::FormatPoint(const Point3d& p, char* out, size_t size) const {
  if (!out || size == 0) return out;
  const double s = m_outputScale;
  // Model z (up) is VRML y; model y is VRML -z.
  if (m_metres) {
    std::snprintf(out, size, "%.4f %.4f %.4f", s * p.x, s * p.z, -s * p.y);
  } else {
    std::snprintf(out, size, "%.2f %.2f %.2f", s * p.x, s * p.z, -s * p.y);
  }
  return out;
}

std::string OpenVRML::FormatPoint(const Point3d& p) const {
  char text[kVrmlPointTextSize];
  return FormatPoint(p, text, sizeof text);
}

bool OpenVRML::GetColor(int number, double rgb[3]) const {
  if (!m_database || number < 1 || !rgb) return false;
  const uint32_t c = ColorPalette::GetRenderColor(number);
  rgb[0] = RenderColorRed(c) / 255.0;
  rgb[1] = RenderColorGreen(c) / 255.0;
  rgb[2] = RenderColorBlue(c) / 255.0;
  return true;
}

bool OpenVRML::WriteHeader() {
  if (!m_file) return false;
  std::fputs("#VRML V2.0 utf8\n", m_file);
  std::fprintf(m_file,
               "NavigationInfo {\n\tavatarSize      [0, 1.6, 0.75]\n\theadlight       TRUE\n"
               "\tspeed           %.1f\n\ttype            [\"WALK\", \"ANY\"]\n}\n",
               m_outputScale * 500.0);
  double zenith[3] = {0, 0, 0};
  double horizon[3] = {0, 0, 0};
  double ground[3] = {0, 0, 0};
  GetColor(kSkyZenith, zenith);
  GetColor(kSkyHorizon, horizon);
  GetColor(kGround, ground);
  std::fprintf(m_file,
               "Background {\n\tgroundAngle  [1.571]\n\tgroundColor  [%f %f %f, %f %f %f]\n"
               "\tskyAngle     [1.571]\n\tskyColor     [%f %f %f, %f %f %f]\n}\n",
               ground[0], ground[1], ground[2], ground[0], ground[1], ground[2], zenith[0], zenith[1], zenith[2],
               horizon[0], horizon[1], horizon[2]);
  return true;
}

bool OpenVRML::WriteWorldInfo(const char* title, const std::vector<std::string>& info) {
  if (!m_file) return false;
  std::fputs("WorldInfo {\n", m_file);
  std::fprintf(m_file, "\ttitle\t\"%s\"\n", VrmlStringText(title).c_str());
  if (!info.empty()) {
    std::fputs("\tinfo\t[\n", m_file);
    for (size_t i = 0; i < info.size(); ++i) {
      std::fprintf(m_file, "\t\t\t\"%s\"", VrmlStringText(info[i].c_str()).c_str());
      std::fputs(i + 1 < info.size() ? " ,\n" : "\n", m_file);
    }
    std::fputs("\t\t]\n", m_file);
  }
  std::fputs("}\n", m_file);
  return true;
}

int OpenVRML::WriteNearViewpoint(const char* description, const Point3d& position, const Point3d& target) {
  if (!m_file) return 1;
  const Point3d d = {target.x - position.x, target.y - position.y, target.z - position.z};
  // The rotation that turns the default view direction (model +y) to d:
  // about (0, 1, 0) x d, which has no y component.
  Point3d axis = {kViewDefault.y * d.z - kViewDefault.z * d.y, kViewDefault.z * d.x - kViewDefault.x * d.z,
                  kViewDefault.x * d.y - kViewDefault.y * d.x};
  const bool noAxis = NormalizeVector(axis, &axis) != 0;  // a zero axis stays zero
  const double length = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
  double angle = 0.0;
  if (length > 0.0) {
    // Rounding can take the cosine a hair past 1 for a target straight
    // ahead; acos would then give NaN and spoil the file.
    const double c = std::fmax(-1.0, std::fmin(1.0, DotProduct(kViewDefault, d) / length));
    angle = std::acos(c);
  }
  // A target straight behind has no cross-product axis; a half turn about
  // the vertical looks at it (a zero axis would leave the view unturned).
  if (noAxis && angle > 0.0) axis = Point3d{0.0, 0.0, 1.0};
  char point[kVrmlPointTextSize];
  std::fputs("DEF near Viewpoint {\n", m_file);
  std::fprintf(m_file, "\tposition\t%s\n", FormatPoint(position, point, sizeof point));
  std::fprintf(m_file, "\tdescription\t\"%s\"\n", VrmlStringText(description).c_str());
  // Model (x, y, z) is VRML (x, z, -y); the axis' y is 0, so no sign to change.
  std::fprintf(m_file, "\torientation\t%g %g %g %g\n", axis.x, axis.z, axis.y, angle);
  std::fputs("}\n", m_file);
  return 1;
}

int OpenVRML::WriteViewpoint(const std::vector<Point3d>& points) {
  if (!m_file) return 1;
  char point[kVrmlPointTextSize];
  for (size_t i = 0; i < points.size(); ++i) {
    std::fputs("DEF near Viewpoint {\n", m_file);
    std::fprintf(m_file, "\tposition\t%s\n", FormatPoint(points[i], point, sizeof point));
    if (i > 0) {
      // Look along the way already walked, in plan.
      const double dx = points[i - 1].x - points[i].x;
      const double dy = points[i - 1].y - points[i].y;
      const double planDegrees = std::atan2(dy, dx) / kDegree;
      std::fprintf(m_file, "\torientation\t0 1 0 %g\n", (planDegrees + 90.0) * kDegree);
    }
    std::fprintf(m_file, "\tdescription\t\"%d\"\n", static_cast<int>(i));
    std::fputs("}\n", m_file);
  }
  return 1;
}

int OpenVRML::WriteAppearance(int layer, const double rgb[3], int indent, bool textMaterial) {
  if (!m_file) return 1;
  const auto tabs = [this, indent] {
    for (int i = 0; i < indent; ++i) std::fputc('\t', m_file);
  };
  tabs();
  std::fputs("appearance Appearance {\n", m_file);
  tabs();
  std::fputs("\tmaterial Material {\n", m_file);
  tabs();
  std::fprintf(m_file, "\t\tdiffuseColor %f %f %f\n", rgb[0], rgb[1], rgb[2]);
  if (textMaterial) {
    tabs();
    std::fprintf(m_file, "\t\temissiveColor %f %f %f\n", rgb[0], rgb[1], rgb[2]);
    tabs();
    std::fprintf(m_file, "\t\tspecularColor %f %f %f\n", rgb[0], rgb[1], rgb[2]);
    tabs();
    std::fputs("\t\tambientIntensity 0.7\n", m_file);
    tabs();
    std::fputs("\t\tshininess 1\n", m_file);
  } else {
    tabs();
    std::fputs("\t\tambientIntensity 0.7\n", m_file);
    tabs();
    std::fputs("\t\temissiveColor 0.2 0.2 0.2\n", m_file);
    tabs();
    std::fputs("\t\tshininess 1\n", m_file);
    tabs();
    std::fputs("\t\tspecularColor 0.7 0.7 0.7\n", m_file);
  }
  tabs();
  const auto it = m_transparency.find(layer);
  if (it != m_transparency.end()) {
    std::fprintf(m_file, "\t\ttransparency %g\n", it->second);
  } else {
    std::fputs("\t\ttransparency 0\n", m_file);
  }
  tabs();
  std::fputs("\t}\n", m_file);
  tabs();
  std::fputs("}\n", m_file);
  return 1;
}

int OpenVRML::WriteFaceSetOptions() {
  if (!m_file) return 1;
  std::fputs("\t\tsolid\tFALSE\n", m_file);
  std::fputs("\t\tcreaseAngle\t25\n", m_file);
  return 1;
}
