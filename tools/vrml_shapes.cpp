// The VRML97 shapes of an entity, by primitive kind.
//
// Lines and curves become IndexedLineSets, surfaces and solids
// IndexedFaceSets tessellated by the geometry kernel, balls Spheres, texts
// Text nodes (vrml_text.cpp). All tessellation goes through fixed buffers
// and the kernel's work meshes, so nothing is allocated per primitive except
// the triangle list of a placed part.
#include <array>
#include <cmath>
#include <cstdio>
#include <utility>
#include <vector>

#include "document/database.h"
#include "entitygeom/primitive_style.h"
#include "entitygeom/text_geometry.h"
#include "entitygeom/transform.h"
#include "geometry/connection_mesh.h"
#include "geometry/connection_path.h"
#include "geometry/kernel.h"
#include "geometry/meshes.h"
#include "geometry/section_frame.h"
#include "geometry/tessellate.h"
#include "render3d/shading_model.h"
#include "store/index.h"
#include "store/primitives.h"
#include "store/value_records.h"
#include "tools/open_vrml.h"

namespace {

// Points of one tessellated arc, ring or path: the kernel never gives more.
constexpr int kArcBufferPoints = kMaxBodyPoints;
// A shape of a mesh holds fewer points than this.
constexpr int kMeshShapePointLimit = 510;
// Most vertices of a written polygon.
constexpr int kMaxPolygonVertices = 182;

// The colour word's bits.
constexpr uint32_t kNoFaces = kSurHidden;     // bit 31
constexpr uint32_t kPolylineAsLines = 0x10u;  // bit 4 of a spolyline's word

// Mark-word bits of lines and arcs.
constexpr uint32_t kDimensionText = kMeaN;        // bit 27
constexpr uint32_t kStartMarker = kMeaStartMask;  // bits 19-24
constexpr uint32_t kEndMarker = kMeaEndMask;      // bits 13-18

// Arc points (at most kArcBufferPoints) by the kernel's arc rule; 0 or a
// negative count when the kernel refuses the input.
int ArcPoints(const Point3d& centre, double start, double end, double radius, const Point3d& xdir,
              const Point3d& normal, const TessellationSettings& tessellation, Point3d* out) {
  return TessellateBentBody(centre, start, end, radius, xdir, normal, 0.0, tessellation.chordLength, UnitMatrix,
                            UnitMatrix, tessellation, out);
}

// Looks at every point, direction and length a matrix move would map.
class RangeFieldCheck : public SubrecordFieldVisitor {
 public:
  bool inRange = true;
  void Point(double p[3]) override { Take(p, 3); }
  void PlanePoint(double p[2]) override { Take(p, 2); }
  void Direction(double d[3]) override { Take(d, 3); }
  void Length(double* value) override { Take(value, 1); }
  void Rise(double* value) override { Take(value, 1); }
  void Text(void*) override {}

 private:
  void Take(const double* v, int n) {
    for (int i = 0; i < n; ++i) inRange = inRange && IsFloatRangeValue(v[i]);
  }
};

// False when a coordinate, direction or length of the primitive (or the
// placement of a part) is NaN or beyond the range the 3D view can show
// (kRenderFloatLimit, infinity included): such a primitive cannot be placed,
// its shapes would overflow into "nan" and "inf" in the file, which no
// viewer reads, and the 3D view leaves it out as well.
bool HasGeometryInRange(const SubrecordNode* node) {
  if (node->kind == static_cast<uint32_t>(kKindBrep)) {
    for (const auto& row : static_cast<const Brep*>(node->data)->matSet) {
      for (double v : row) {
        if (!IsFloatRangeValue(v)) return false;
      }
    }
    return true;
  }
  RangeFieldCheck check;
  // The walk only reads the fields.
  VisitSubrecordFields(const_cast<SubrecordNode*>(node), 1, check);
  return check.inRange;
}

// The face colour number of a colour word (bits 5-20).
int FaceColorNumber(uint32_t word) { return static_cast<int>((word & kSurFillColorMask) >> kSurFillColorShift); }

// The normal of a curve's plane from its two in-plane axes.
Point3d CurveNormal(const double x[3], const double y[3]) {
  Point3d n;
  UnitCrossProduct(PointFromArray(x), PointFromArray(y), &n);
  return n;
}

// The data of the first subrecord of a kind, or null.
const void* FirstSubrecordData(const Index* entity, uint32_t kind, size_t minimumSize) {
  for (const SubrecordNode* node = entity->firstSubrecord; node; node = node->next) {
    if (node->kind == kind) {
      if (!node->data || node->length < 0 || static_cast<size_t>(node->length) < minimumSize) {
        return nullptr;
      }
      return node->data;
    }
  }
  return nullptr;
}

// The two ends of a section pair in the order the body runs: from the
// second end to the first when the sections' directions point that way.
bool RunsBackwards(const double o0[3], const double z0[3], const double o1[3], const double z1[3]) {
  return SideOfViewDirection(PointFromArray(o0), PointFromArray(z0), PointFromArray(o1), PointFromArray(z1)) < 0;
}

// ---- Which way faces face ---------------------------------------------------
//
// A face's front is the side from which its points turn counter-clockwise
// (VRML's rule). The faces of a closed solid must all face out of it: the
// pieces of a solid (sides, bodies, end caps) are built by routines whose
// turning sense follows the data (the order of the corners, the sense of
// the arcs), so each piece is checked against the solid and turned over
// where it faces in.

Point3d Minus(const Point3d& a, const Point3d& b) { return Point3d{a.x - b.x, a.y - b.y, a.z - b.z}; }

// Twice the area vector of the polygon whose k-th corner is corner(k)
// (Newell's sum): it points to the polygon's front and is exact for
// non-planar polygons too.
template <typename Corner>
Point3d NewellSum(int n, Corner corner) {
  Point3d a{0.0, 0.0, 0.0};
  for (int k = 0; k < n; ++k) {
    const Point3d& p = corner(k);
    const Point3d& q = corner((k + 1) % n);
    a.x += (p.y - q.y) * (p.z + q.z);
    a.y += (p.z - q.z) * (p.x + q.x);
    a.z += (p.x - q.x) * (p.y + q.y);
  }
  return a;
}

// The polygon of the points named by `index`.
Point3d AreaVector(const Point3d* points, const int* index, int n) {
  return NewellSum(n, [&](int k) -> const Point3d& { return points[index[k]]; });
}

// The polygon whose corners are the first n points, in order.
Point3d AreaVector(const Point3d* points, int n) {
  return NewellSum(n, [&](int k) -> const Point3d& { return points[k]; });
}

// The directions out of a solid of two end sections, through each end, in
// the order the sections are stored. A section's direction lies along the
// body's axis at that end; its sign is taken from the way to the other
// end (into the body at the first section, out of it at the second). When
// that way runs across the axis (a body bent back on itself), the stored
// directions are taken to point from the first section to the second.
void EndOutwards(const double o0[3], const double z0[3], const double o1[3], const double z1[3], Point3d out[2]) {
  const Point3d run = Minus(PointFromArray(o1), PointFromArray(o0));
  const double runLength = std::sqrt(DotProduct(run, run));
  const double* z[2] = {z0, z1};
  for (int k = 0; k < 2; ++k) {
    Point3d d = PointFromArray(z[k]);
    const double length = std::sqrt(DotProduct(d, d));
    const double along = DotProduct(d, run);
    if (along < 0.0 && -along > 0.5 * length * runLength) d = Point3d{-d.x, -d.y, -d.z};
    out[k] = k == 0 ? Point3d{-d.x, -d.y, -d.z} : d;
  }
}

// The minimum size of each drawn kind's block.
size_t BlockSize(int32_t kind) {
  switch (kind) {
    case kKindPline:
      return sizeof(PLine);
    case kKindPcircle:
      return sizeof(PCircle);
    case kKindParc:
      return sizeof(PArc);
    case kKindPtext:
      return sizeof(PText);
    case kKindScircle:
    case kKindSrectangle:
      return sizeof(SCircle);
    case kKindSarc:
      return sizeof(SArc);
    case kKindSfan:
      return sizeof(SFan);
    case kKindSpolygon:
      return sizeof(SPolygon);
    case kKindSline2:
      return sizeof(SLine2);
    case kKindScircle2:
      return sizeof(SCircle2);
    case kKindSarc2:
      return sizeof(SArc2);
    case kKindSrectangle2:
      return sizeof(SRectangle2);
    case kKindSfan2:
      return sizeof(SFan2);
    case kKindSpolygon2:
      return sizeof(SPolygon2);
    case kKindSball:
      return sizeof(SBall);
    case kKindSrectcircle:
      return sizeof(SRectCircle);
    case kKindSpolyline:
      return sizeof(SPolyline);
    case kKindSrectangle8:
      return sizeof(SRectangle8);
    case kKindPellipse:
      return sizeof(PEllipse);
    case kKindPelliparc:
      return sizeof(PEllipArc);
    case kKindBrep:
      return sizeof(Brep);
    default:
      return 0;
  }
}

}  // namespace

// ---------------------------------------------------------------------------
// Shared pieces.

bool OpenVRML::LinesWanted() const {
  return m_currentVisibility != -1 && (m_outputLines != 0 || m_currentVisibility == 1);
}

void OpenVRML::ApplyColor(bool fixed, int number, uint32_t colourWord, double rgb[3]) const {
  if (fixed) return;
  if (number != 0) GetColor(number, rgb);
  const int face = FaceColorNumber(colourWord);
  if (face != 0) GetColor(face, rgb);
}

void OpenVRML::PutPoint(const Point3d& p, bool first) {
  char text[kVrmlPointTextSize];
  FormatPoint(p, text, sizeof text);
  std::fprintf(m_file, first ? "%s" : "\n\t\t\t,%s", text);
}

void OpenVRML::PutShapeHead(const char* geometry) {
  std::fputs("Shape {\n", m_file);
  std::fprintf(m_file, "\tgeometry %s {\n", geometry);
  std::fputs("\t\tcoord Coordinate {\n", m_file);
  std::fputs("\t\t\tpoint [ ", m_file);
}

// What follows a face set's coordinate index.
void OpenVRML::PutFaceTail(int layer, const double rgb[3]) {
  WriteFaceSetOptions();
  std::fputs("\t}\n", m_file);
  WriteAppearance(layer, rgb, 1, false);
  std::fputs("}\n", m_file);
}

// The rest of an IndexedLineSet of n points after its points: every
// segment (i - 1, i) is its own polyline, all in one colour.
void OpenVRML::PutLineSetTail(const double rgb[3], int n) {
  std::fputs("]\n\t\t}\n", m_file);
  std::fputs("\t\tcolor Color{\n", m_file);
  std::fprintf(m_file, "\t\t\tcolor [%f %f %f]\n", rgb[0], rgb[1], rgb[2]);
  std::fputs("\t\t}\n", m_file);
  std::fputs("\t\tcoordIndex [", m_file);
  for (int i = 1; i < n; ++i) std::fprintf(m_file, "\n\t\t\t%d %d -1", i - 1, i);
  std::fputs("]\n", m_file);
  std::fputs("\t\tcolorPerVertex  FALSE\n", m_file);
  std::fputs("\t\tcolorIndex [0", m_file);
  for (int i = 1; i < n; ++i) std::fputs(" 0", m_file);
  std::fputs(" -1]\n", m_file);
  std::fputs("\t}\n", m_file);
  std::fputs("}\n", m_file);
}

// ---------------------------------------------------------------------------
// The entity.

int OpenVRML::WriteEntity(const Index* entity) {
  if (!m_file || !entity) return 0;
  const int layer = entity->layer;

  // Colour number: the layer's, or the temporary colour (which also fixes
  // the colour of every primitive), or the entity's own.
  int number = m_database ? m_database->GetLayerColor(layer) : 0;
  bool fixed = false;
  const auto* temporary = static_cast<const TempColorRecord*>(
      m_tempColor ? FirstSubrecordData(entity, kKindTempcolor, sizeof(TempColorRecord)) : nullptr);
  if (temporary) {
    fixed = true;
    if (temporary->col > 0) number = temporary->col;
  } else if (const auto* own = static_cast<const int32_t*>(FirstSubrecordData(entity, kKindColor, sizeof(int32_t)))) {
    if (*own > 0) number = *own;
  }

  m_currentVisibility = 0;
  if (m_visibility) {
    const auto it = m_visibility->find(entity);
    if (it != m_visibility->end()) m_currentVisibility = it->second;
  }

  // A colour number that names no colour keeps VRML's default material
  // colour.
  double rgb[3] = {0.8, 0.8, 0.8};
  GetColor(number, rgb);

  const auto* measure =
      static_cast<const MeasureSizeRecord*>(FirstSubrecordData(entity, kKindMeasuresize, sizeof(MeasureSizeRecord)));
  m_measureSize = measure ? measure : &CurrentDrawingContext().MeasureSizeBlock;

  const bool figureGroup = FirstSubrecordData(entity, kKindFiggroupno, 0) != nullptr;

  for (const SubrecordNode* node = entity->firstSubrecord; node; node = node->next) {
    const int32_t kind = static_cast<int32_t>(node->kind);
    int flags = 0, colour = 0, lineType = 0, lineWidth = 0;
    if (GetPrimitiveStyle(kind, node->data, &flags, &colour, &lineType, &lineWidth) != 0) continue;
    if (flags & 1) continue;
    const size_t size = BlockSize(kind);
    if (size == 0 || node->length < 0 || static_cast<size_t>(node->length) < size) continue;
    if (!HasGeometryInRange(node)) continue;
    const void* data = node->data;
    double c[3] = {rgb[0], rgb[1], rgb[2]};
    switch (kind) {
      case kKindPline:
        WriteLine(layer, c, fixed, static_cast<const PLine*>(data));
        break;
      case kKindPcircle: {
        const auto& r = *static_cast<const PCircle*>(data);
        ApplyColor(fixed, r.col, 0, c);
        WriteArcLines(layer, c, PointFromArray(r.o), 0.0, k2Pi, r.r[0], PointFromArray(r.x), CurveNormal(r.x, r.y));
        break;
      }
      case kKindParc:
        WriteArc(layer, c, fixed, static_cast<const PArc*>(data));
        break;
      case kKindPtext:
        WriteText(layer, c, fixed, static_cast<const PText*>(data), figureGroup);
        break;
      case kKindScircle: {
        const auto& r = *static_cast<const SCircle*>(data);
        if (r.head.sur & kNoFaces) break;
        ApplyColor(fixed, r.head.col, r.head.sur, c);
        WriteFan(layer, c, PointFromArray(r.o), PointFromArray(r.z), PointFromArray(r.x), r.r[0], 0.0, 360.0);
        break;
      }
      case kKindSarc: {
        const auto& r = *static_cast<const SArc*>(data);
        if (r.sur & kNoFaces) break;
        ApplyColor(fixed, r.col, 0, c);
        WriteArcLines(layer, c, PointFromArray(r.o), r.s * kRadiansPerDegree, r.e * kRadiansPerDegree, r.r[0],
                      PointFromArray(r.x), PointFromArray(r.z));
        break;
      }
      case kKindSrectangle:
        WriteRectangle(layer, c, fixed, static_cast<const SCircle*>(data));
        break;
      case kKindSfan: {
        const auto& r = *static_cast<const SFan*>(data);
        if (r.head.sur & kNoFaces) break;
        ApplyColor(fixed, r.head.col, r.head.sur, c);
        WriteFan(layer, c, PointFromArray(r.o), PointFromArray(r.z), PointFromArray(r.x), r.r[0], r.s, r.e);
        break;
      }
      case kKindSpolygon:
        WritePolygon(layer, c, fixed, static_cast<const SPolygon*>(data));
        break;
      case kKindSline2:
        WriteSline2(layer, c, fixed, static_cast<const SLine2*>(data));
        break;
      case kKindScircle2:
        WriteScircle2(layer, c, fixed, static_cast<const SCircle2*>(data));
        break;
      case kKindSarc2:
        WriteSarc2(layer, c, fixed, static_cast<const SArc2*>(data));
        break;
      case kKindSrectangle2:
        WriteSrectangle2(layer, c, fixed, static_cast<const SRectangle2*>(data));
        break;
      case kKindSfan2:
        WriteSfan2(layer, c, fixed, static_cast<const SFan2*>(data));
        break;
      case kKindSpolygon2:
        WriteSpolygon2(layer, c, fixed, static_cast<const SPolygon2*>(data));
        break;
      case kKindSball:
        WriteSphere(layer, c, fixed, static_cast<const SBall*>(data));
        break;
      case kKindSrectcircle:
        WriteSrectcircle(layer, c, fixed, static_cast<const SRectCircle*>(data));
        break;
      case kKindSpolyline:
        WriteSpolyline(layer, c, fixed, static_cast<const SPolyline*>(data));
        break;
      case kKindSrectangle8:
        WriteSrectangle8(layer, c, fixed, static_cast<const SRectangle8*>(data));
        break;
      case kKindPellipse: {
        const auto& r = *static_cast<const PEllipse*>(data);
        ApplyColor(fixed, r.col, 0, c);
        WriteEllipseLines(layer, c, PointFromArray(r.o), 0.0, k2Pi, r.r[0], r.r[1], PointFromArray(r.x),
                          CurveNormal(r.x, r.y));
        break;
      }
      case kKindPelliparc: {
        const auto& r = *static_cast<const PEllipArc*>(data);
        ApplyColor(fixed, r.col, 0, c);
        WriteEllipseLines(layer, c, PointFromArray(r.o), r.s * kRadiansPerDegree, r.e * kRadiansPerDegree, r.r[0],
                          r.r[1], PointFromArray(r.x), CurveNormal(r.x, r.y));
        break;
      }
      case kKindBrep:
        WriteBrep(layer, c, fixed, static_cast<const Brep*>(data));
        break;
      default:
        break;
    }
  }
  return 1;
}

// ---------------------------------------------------------------------------
// Lines and curves.

int OpenVRML::WriteLine(int layer, const double rgb[3], bool fixed, const PLine* line) {
  if (!m_file || !line) return 1;
  if (!LinesWanted()) return 1;
  double c[3] = {rgb[0], rgb[1], rgb[2]};
  ApplyColor(fixed, line->col, 0, c);
  char text[kVrmlPointTextSize];
  PutShapeHead("IndexedLineSet");
  std::fprintf(m_file, "%s", FormatPoint(PointFromArray(line->s), text, sizeof text));
  std::fprintf(m_file, "\n\t\t\t,%s ]\n", FormatPoint(PointFromArray(line->e), text, sizeof text));
  std::fputs("\t\t}\n", m_file);
  std::fputs("\t\tcolor Color{\n", m_file);
  std::fprintf(m_file, "\t\t\tcolor [%f %f %f]\n", c[0], c[1], c[2]);
  std::fputs("\t\t}\n", m_file);
  std::fputs("\t\tcoordIndex [0 1 -1]\n", m_file);
  std::fputs("\t\tcolorIndex [0 0 -1]\n", m_file);
  std::fputs("\t}\n", m_file);
  std::fputs("}\n", m_file);

  if (line->mea & kDimensionText) {
    PText label;
    char labelText[kDimensionLabelSize];
    if (FillLengthDimensionRecord(line, m_measureSize, &label, labelText, sizeof labelText) == 0 &&
        WriteText(layer, c, fixed, &label, false) == 0) {
      return 0;
    }
  }
  if (line->mea & kStartMarker) WriteEndMarker(layer, c, PointFromArray(line->s));
  if (line->mea & kEndMarker) WriteEndMarker(layer, c, PointFromArray(line->e));
  return 1;
}

int OpenVRML::WriteArc(int layer, const double rgb[3], bool fixed, const PArc* arc) {
  if (!m_file || !arc) return 1;
  if (!LinesWanted()) return 1;
  double c[3] = {rgb[0], rgb[1], rgb[2]};
  ApplyColor(fixed, arc->col, 0, c);
  const Point3d centre = PointFromArray(arc->o);
  const Point3d xdir = PointFromArray(arc->x);
  const Point3d normal = CurveNormal(arc->x, arc->y);
  const double start = arc->s * kRadiansPerDegree;
  const double end = arc->e * kRadiansPerDegree;
  WriteArcLines(layer, c, centre, start, end, arc->r[0], xdir, normal);

  if (arc->mea & kDimensionText) {
    PText label;
    char labelText[kDimensionLabelSize];
    if (FillAngleDimensionRecord(arc, m_measureSize, UnitMatrix, UnitMatrix, &label, labelText, sizeof labelText) ==
            0 &&
        WriteText(layer, c, fixed, &label, false) == 0) {
      return 0;
    }
  }
  if (arc->mea & (kStartMarker | kEndMarker)) {
    Point3d dir = xdir, ref = normal, ps, pe;
    if (ProjectArcToFrame(centre, arc->r[0], &dir, &ref, start, end, &ps, &pe) == 0) {
      if (arc->mea & kStartMarker) WriteEndMarker(layer, c, ps);
      if (arc->mea & kEndMarker) WriteEndMarker(layer, c, pe);
    }
  }
  return 1;
}

int OpenVRML::WriteArcLines([[maybe_unused]] int layer, const double rgb[3], const Point3d& centre, double start,
                            double end, double radius, const Point3d& xdir, const Point3d& normal) {
  if (!m_file) return 1;
  if (!LinesWanted()) return 1;
  Point3d points[kArcBufferPoints];
  const int n = ArcPoints(centre, start, end, radius, xdir, normal, Tessellation(), points);
  if (n < 1) return 0;
  PutShapeHead("IndexedLineSet");
  for (int i = 0; i < n; ++i) PutPoint(points[i], i == 0);
  PutLineSetTail(rgb, n);
  return 1;
}

int OpenVRML::WriteEllipseLines([[maybe_unused]] int layer, const double rgb[3], const Point3d& centre, double start,
                                double end, double a, double b, const Point3d& xdir, const Point3d& normal) {
  if (!m_file) return 1;
  if (!LinesWanted()) return 1;
  Point3d points[kArcBufferPoints];
  int n;
  {
    n = TessellateEllipseArc3D(centre, xdir, normal, start, end, a, b, 0.0, 0.0, m_divisionPitch, UnitMatrix,
                               Tessellation(), points);
  }
  if (n < 1) return 0;
  PutShapeHead("IndexedLineSet");
  for (int i = 0; i < n; ++i) PutPoint(points[i], i == 0);
  PutLineSetTail(rgb, n);
  return 1;
}

int OpenVRML::WritePolylineLines([[maybe_unused]] int layer, const double rgb[3], bool fixed,
                                 const SPolyline* polyline) {
  if (!polyline || polyline->cnt < 2 || !polyline->p || !(polyline->head.sur & kPolylineAsLines)) {
    return 0;
  }
  if (!m_file) return 1;
  if (!LinesWanted()) return 1;
  double c[3] = {rgb[0], rgb[1], rgb[2]};
  ApplyColor(fixed, polyline->head.col, 0, c);
  const bool closed = polyline->flg != 0;
  PutShapeHead("IndexedLineSet");
  const int count = polyline->cnt;
  for (int i = 0; i < count; ++i) {
    const SPolylinePoint& q = polyline->p[i];
    PutPoint(Point3d{q.x, q.y, q.z}, i == 0);
  }
  if (closed) {
    const SPolylinePoint& q = polyline->p[0];
    PutPoint(Point3d{q.x, q.y, q.z}, false);
  }
  PutLineSetTail(c, count + (closed ? 1 : 0));
  return 1;
}

int OpenVRML::WriteEndMarker(int layer, const double rgb[3], const Point3d& point) {
  const MeasureSizeRecord* measure = m_measureSize ? m_measureSize : &CurrentDrawingContext().MeasureSizeBlock;
  SBall ball{};
  ball.o[0] = point.x;
  ball.o[1] = point.y;
  ball.o[2] = point.z;
  ball.r = measure->dot / m_textScale;
  return WriteSphere(layer, rgb, false, &ball);
}

// ---------------------------------------------------------------------------
// Surfaces.

int OpenVRML::WriteFan(int layer, const double rgb[3], const Point3d& centre, const Point3d& normal,
                       const Point3d& xdir, double radius, double startDeg, double endDeg, const Point3d* outward) {
  if (!m_file) return 1;
  Point3d points[kArcBufferPoints + 1];
  int n = ArcPoints(centre, startDeg * kRadiansPerDegree, endDeg * kRadiansPerDegree, radius, xdir, normal,
                    Tessellation(), points);
  if (n < 0) n = 0;
  // The faces (centre, i, i + 1) turn as the arc does, about the centre.
  bool turned = false;
  if (outward && n >= 2) {
    points[n] = centre;
    int fan[kArcBufferPoints + 1];
    fan[0] = n;
    for (int i = 0; i < n; ++i) fan[i + 1] = i;
    turned = DotProduct(AreaVector(points, fan, n + 1), *outward) < 0.0;
  }
  PutShapeHead("IndexedFaceSet");
  for (int i = 0; i < n; ++i) PutPoint(points[i], i == 0);
  PutPoint(centre, n == 0);
  std::fputs(" ]\n", m_file);
  std::fputs("\t\t}\n", m_file);
  std::fputs("\tcoordIndex [ ", m_file);
  // A fan needs two arc points for its first face; without them only the
  // centre is written, and no face may name points that are not there.
  if (n >= 2) {
    std::fprintf(m_file, "%d %d %d -1", n, turned ? 1 : 0, turned ? 0 : 1);
    for (int i = 1; i <= n - 2; ++i)
      std::fprintf(m_file, "\n\t\t,%d %d %d -1", n, turned ? i + 1 : i, turned ? i : i + 1);
  }
  std::fputs(" ]\n", m_file);
  PutFaceTail(layer, rgb);
  return 1;
}

int OpenVRML::WriteRectangle(int layer, const double rgb[3], bool fixed, const SCircle* rect, const Point3d* outward) {
  if (!m_file || !rect) return 1;
  if (rect->head.sur & kNoFaces) return 1;
  double c[3] = {rgb[0], rgb[1], rgb[2]};
  ApplyColor(fixed, rect->head.col, rect->head.sur, c);
  Point3d corners[4];
  RectCornersInFrame(PointFromArray(rect->o), PointFromArray(rect->x), PointFromArray(rect->z), rect->r[0], rect->r[1],
                     corners);
  PutShapeHead("IndexedFaceSet");
  for (int i = 0; i < 4; ++i) PutPoint(corners[i], i == 0);
  std::fputs("]\n", m_file);
  std::fputs("\t\t}\n", m_file);
  const bool turned = outward && DotProduct(AreaVector(corners, 4), *outward) < 0.0;
  std::fputs(turned ? "\t\tcoordIndex [ 0 3 2 1 -1 ]\n" : "\t\tcoordIndex [ 0 1 2 3 -1 ]\n", m_file);
  PutFaceTail(layer, c);
  return 1;
}

int OpenVRML::WritePolygon(int layer, const double rgb[3], bool fixed, const SPolygon* polygon,
                           const Point3d* outward) {
  if (!m_file || !polygon) return 1;
  if (polygon->head.sur & kNoFaces) return 1;
  double c[3] = {rgb[0], rgb[1], rgb[2]};
  ApplyColor(fixed, polygon->head.col, polygon->head.sur, c);
  const int n = polygon->n > kMaxPolygonVertices ? kMaxPolygonVertices : polygon->n;
  Point3d vertices[kMaxPolygonVertices];
  // Fewer than three vertices make no face: nothing to write.
  if (RegularPolygonInFrame(PointFromArray(polygon->o), PointFromArray(polygon->x), PointFromArray(polygon->z),
                            polygon->r, n, vertices) != 0) {
    return 1;
  }
  PutShapeHead("IndexedFaceSet");
  PutPoint(PointFromArray(polygon->o), true);
  for (int i = 0; i < n; ++i) PutPoint(vertices[i], false);
  std::fputs("]\n", m_file);
  std::fputs("\t\t}\n", m_file);
  std::fputs("\t\tcoordIndex [ ", m_file);
  // The faces (vertex i - 1, centre, vertex i) turn against the vertices.
  const bool turned = outward && DotProduct(AreaVector(vertices, n), *outward) > 0.0;
  if (turned) {
    std::fprintf(m_file, "%d %d %d -1", 1, 0, n);
    for (int i = 1; i <= n - 1; ++i) std::fprintf(m_file, "\n\t\t,%d 0 %d -1", i + 1, i);
  } else {
    std::fprintf(m_file, "%d %d %d -1", n, 0, 1);
    for (int i = 1; i <= n - 1; ++i) std::fprintf(m_file, "\n\t\t,%d 0 %d -1", i, i + 1);
  }
  std::fputs(" ]\n", m_file);
  PutFaceTail(layer, c);
  return 1;
}

int OpenVRML::WriteSpolyline(int layer, const double rgb[3], bool fixed, const SPolyline* polyline) {
  if (!polyline) return 0;
  if (polyline->head.sur & kPolylineAsLines) return WritePolylineLines(layer, rgb, fixed, polyline);
  if ((polyline->cnt != 3 && polyline->cnt != 4) || !polyline->p) return 0;
  if (!m_file) return 1;
  if (polyline->head.sur & kNoFaces) return 1;
  double c[3] = {rgb[0], rgb[1], rgb[2]};
  ApplyColor(fixed, polyline->head.col, polyline->head.sur, c);
  PutShapeHead("IndexedFaceSet");
  for (int i = 0; i < polyline->cnt; ++i) {
    const SPolylinePoint& q = polyline->p[i];
    PutPoint(Point3d{q.x, q.y, q.z}, i == 0);
  }
  std::fputs("]\n", m_file);
  std::fputs("\t\t}\n", m_file);
  std::fputs(polyline->cnt == 3 ? "\t\tcoordIndex [ 0 1 2 -1 ]\n" : "\t\tcoordIndex [ 0 1 2 3 -1 ]\n", m_file);
  PutFaceTail(layer, c);
  return 1;
}

int OpenVRML::WriteBrep(int layer, const double rgb[3], bool fixed, const Brep* brep) {
  if (!m_file || !brep) return 1;
  if (brep->sur & kNoFaces) return 1;
  double c[3] = {rgb[0], rgb[1], rgb[2]};
  ApplyColor(fixed, brep->col, brep->sur, c);
  std::vector<Point3d> triangles;
  if (GetPartInstanceFaces(brep, &triangles) != 0) return 1;
  return WriteTriangleShapes(layer, c, triangles.data(), triangles.size());
}

int OpenVRML::WriteTriangleShapes(int layer, const double rgb[3], const Point3d* points, size_t count) {
  if (!m_file || !points) return 1;
  for (size_t t = 0; t + 3 <= count; t += 3) {
    PutShapeHead("IndexedFaceSet");
    for (size_t k = 0; k < 3; ++k) PutPoint(points[t + k], k == 0);
    std::fputs("]\n", m_file);
    std::fputs("\t\t}\n", m_file);
    std::fputs("\t\tcoordIndex [ 0 1 2 -1 ]\n", m_file);
    PutFaceTail(layer, rgb);
  }
  return 1;
}

int OpenVRML::WriteSphere(int layer, const double rgb[3], bool fixed, const SBall* ball) {
  if (!m_file || !ball) return 1;
  if (ball->head.sur & kNoFaces) return 1;
  double c[3] = {rgb[0], rgb[1], rgb[2]};
  ApplyColor(fixed, ball->head.col, ball->head.sur, c);
  char text[kVrmlPointTextSize];
  std::fputs("Transform {\n", m_file);
  std::fprintf(m_file, "\ttranslation %s\n", FormatPoint(PointFromArray(ball->o), text, sizeof text));
  std::fputs("\tchildren [ Shape {\n", m_file);
  std::fputs("\t\tgeometry Sphere {\n", m_file);
  std::fprintf(m_file, "\t\t\tradius %g", ball->r * m_outputScale);
  std::fputs("\t\t}\n", m_file);
  WriteAppearance(layer, c, 2, false);
  std::fputs("\t} ]\n", m_file);
  std::fputs("}\n", m_file);
  return 1;
}

// ---------------------------------------------------------------------------
// Meshes and bands.

namespace {

// The faces between ring k (a points) and ring k + 1 (c points), in the
// order and with the corners they are written in: corner n is point
// row[n] of ring k (ring[n] 0) or of ring k + 1 (ring[n] 1); `count` is 3
// or 4. A longer ring is joined to a shorter one by spreading the shorter
// one's points evenly.
template <typename Face>
void RingPairFaces(int a, int c, Face face) {
  if (a == c) {
    for (int m = 0; m <= a - 2; ++m) {
      const int ring[4] = {0, 0, 1, 1};
      const int row[4] = {m, m + 1, m + 1, m};
      face(ring, row, 4);
    }
  } else if (c < a) {
    const double s = a <= 1 ? 1.0 : static_cast<double>(c - 1) / (a - 1);
    for (int m = 0; m <= a - 2; ++m) {
      const int x0 = static_cast<int>(std::floor(m * s + 0.5));
      const int x1 = static_cast<int>(std::floor((m + 1) * s + 0.5));
      const int ring[4] = {0, 0, 1, 1};
      const int row[4] = {m, m + 1, x1, x0};
      face(ring, row, x0 == x1 ? 3 : 4);
    }
  } else {
    const double s = c <= 1 ? 1.0 : static_cast<double>(a - 1) / (c - 1);
    for (int m = 0; m <= c - 2; ++m) {
      const int x0 = static_cast<int>(std::floor(m * s + 0.5));
      const int x1 = static_cast<int>(std::floor((m + 1) * s + 0.5));
      if (x0 == x1) {
        const int ring[4] = {0, 1, 1, 0};
        const int row[4] = {x0, m + 1, m, 0};
        face(ring, row, 3);
      } else {
        const int ring[4] = {0, 0, 1, 1};
        const int row[4] = {x0, x1, m + 1, m};
        face(ring, row, 4);
      }
    }
  }
}

}  // namespace

int OpenVRML::WriteRingMesh(int layer, const double rgb[3], const Point3d* mesh, int ringCount, const int* sizes,
                            bool outward) {
  if (!m_file || !mesh || !sizes || ringCount < 1) return 1;
  // A ring never holds more than a mesh column.
  const auto ringSize = [sizes](int r) {
    const int s = sizes[r];
    return s < 0 ? 0 : (s > kMeshRows ? kMeshRows : s);
  };
  // The faces all turn alike. Of a closed body's mesh they face out when
  // their summed flux away from the middle of its points is outwards: the
  // sides of a tube, straight or bent, enclose most of its volume.
  bool turned = false;
  if (outward) {
    Point3d middle{0.0, 0.0, 0.0};
    int count = 0;
    for (int r = 0; r < ringCount; ++r) {
      for (int i = 0; i < ringSize(r); ++i) {
        const Point3d& p = *MeshPoint(mesh, i, r);
        middle.x += p.x;
        middle.y += p.y;
        middle.z += p.z;
        ++count;
      }
    }
    if (count > 0) middle = Point3d{middle.x / count, middle.y / count, middle.z / count};
    double flux = 0.0;
    for (int k = 0; k + 1 < ringCount; ++k) {
      RingPairFaces(ringSize(k), ringSize(k + 1), [&](const int* ring, const int* row, int n) {
        Point3d corners[4];
        Point3d centre{0.0, 0.0, 0.0};
        for (int q = 0; q < n; ++q) {
          corners[q] = *MeshPoint(mesh, row[q], k + ring[q]);
          centre.x += corners[q].x / n;
          centre.y += corners[q].y / n;
          centre.z += corners[q].z / n;
        }
        flux += DotProduct(AreaVector(corners, n), Minus(centre, middle));
      });
    }
    turned = flux < 0.0;
  }
  bool firstPoint = true;
  int start = 0;
  for (;;) {
    PutShapeHead("IndexedFaceSet");
    int written = 0;
    int end = start;
    while (end < ringCount && written + ringSize(end) < kMeshShapePointLimit) {
      for (int i = 0; i < ringSize(end); ++i) {
        PutPoint(*MeshPoint(mesh, i, end), firstPoint);
        firstPoint = false;
      }
      written += ringSize(end);
      ++end;
    }
    std::fputs("]\n", m_file);
    std::fputs("\t\t}\n", m_file);
    std::fputs("\t\tcoordIndex [ ", m_file);
    bool firstFace = true;
    int b = 0;
    for (int k = start; k + 1 < end; ++k) {
      const int a = ringSize(k);
      RingPairFaces(a, ringSize(k + 1), [&](const int* ring, const int* row, int n) {
        int index[4];
        for (int q = 0; q < n; ++q) index[q] = b + (ring[q] ? a : 0) + row[q];
        if (turned) std::swap(index[1], index[n - 1]);
        if (!firstFace) std::fputs("\n\t\t\t,", m_file);
        firstFace = false;
        if (n == 4) {
          std::fprintf(m_file, "%d %d %d %d -1", index[0], index[1], index[2], index[3]);
        } else {
          std::fprintf(m_file, "%d %d %d -1", index[0], index[1], index[2]);
        }
      });
      b += a;
    }
    std::fputs(" ]\n", m_file);
    PutFaceTail(layer, rgb);
    // The next shape repeats this one's last ring, so that no faces are
    // lost between shapes; a shape that took a single ring makes no way.
    if (end >= ringCount || end <= start + 1) break;
    start = end - 1;
  }
  return 1;
}

int OpenVRML::NextBandFace(int* i, int* j, int nA, int nB, int face[4], bool* triangle) {
  if (nA == 0 || nB == 0) return -1;
  const int i0 = *i;
  const int j0 = *j;
  const double fa = static_cast<double>(i0 + 1) / nA;
  const double fb = static_cast<double>(j0 + 1) / nB;
  face[0] = i0;
  face[1] = nA + j0;
  if (fa == fb) {
    const int i1 = i0 + 1;
    const int j1 = j0 + 1;
    *i = i1;
    *j = j1;
    if (i1 >= nA) {
      face[2] = nA + j1;
      *triangle = true;
    } else if (j1 >= nB) {
      face[2] = i1;
      *triangle = true;
    } else {
      face[2] = nA + j1;
      face[3] = i1;
      *triangle = false;
    }
    return 0;
  }
  if (fa > fb && j0 < nB - 1) {
    const int j1 = j0 + 1;
    *j = j1;
    if (static_cast<double>(j1 + 1) / nB > fa && i0 < nA - 1) {
      const int i1 = i0 + 1;
      *i = i1;
      face[2] = nA + j1;
      face[3] = i1;
      *triangle = false;
    } else {
      face[2] = nA + j1;
      *triangle = true;
    }
    return 0;
  }
  if (fb > fa && i0 < nA - 1) {
    const int i1 = i0 + 1;
    *i = i1;
    if (static_cast<double>(i1 + 1) / nA > fb && j0 < nB - 1) {
      const int j1 = j0 + 1;
      *j = j1;
      face[2] = nA + j1;
      face[3] = i1;
      *triangle = false;
    } else {
      face[2] = i1;
      *triangle = true;
    }
    return 0;
  }
  return -1;
}

int OpenVRML::WriteBandPoints(int layer, const double rgb[3], const Point3d* a, int nA, const Point3d* b, int nB,
                              const Point3d* centre) {
  if (nA < 0) nA = 0;
  if (nB < 0) nB = 0;
  // The faces all turn alike (A forwards, over to B, B backwards): the
  // first one, beside the first section, tells which way they face.
  bool turned = false;
  if (centre && nA >= 1 && nB >= 1) {
    int i = 0, j = 0, f[4];
    bool triangle = false;
    if (NextBandFace(&i, &j, nA, nB, f, &triangle) == 0) {
      Point3d corners[4];
      const int count = triangle ? 3 : 4;
      Point3d middle{0.0, 0.0, 0.0};
      for (int k = 0; k < count; ++k) {
        corners[k] = f[k] < nA ? a[f[k]] : b[f[k] - nA];
        middle.x += corners[k].x / count;
        middle.y += corners[k].y / count;
        middle.z += corners[k].z / count;
      }
      turned = DotProduct(AreaVector(corners, count), Minus(middle, *centre)) < 0.0;
    }
  }
  PutShapeHead("IndexedFaceSet");
  for (int i = 0; i < nA; ++i) PutPoint(a[i], i == 0);
  for (int j = 0; j < nB; ++j) PutPoint(b[j], false);
  std::fputs("]\n", m_file);
  std::fputs("\t\t}\n", m_file);
  std::fputs("\t\tcoordIndex [ ", m_file);
  int i = 0, j = 0;
  bool first = true;
  while (i < nA - 1 || j < nB - 1) {
    int f[4];
    bool triangle = false;
    if (NextBandFace(&i, &j, nA, nB, f, &triangle) != 0) break;
    if (!first) std::fputs("\n\t\t\t,", m_file);
    first = false;
    if (turned) std::swap(f[1], triangle ? f[2] : f[3]);
    if (triangle) {
      std::fprintf(m_file, "%d %d %d -1", f[0], f[1], f[2]);
    } else {
      std::fprintf(m_file, "%d %d %d %d -1", f[0], f[1], f[2], f[3]);
    }
  }
  std::fputs(" ]\n", m_file);
  PutFaceTail(layer, rgb);
  return 1;
}

int OpenVRML::WriteBand(int layer, const double rgb[3], const VrmlBandPath& a, const VrmlBandPath& b, bool outward) {
  if (!m_file) return 1;
  Point3d* pathA = KernelPointBuffers[0];
  Point3d* pathB = KernelPointBuffers[1];
  const int nA = ConnectionPathPoints(a.start, a.startDir, a.startCentre, a.end, a.endDir, a.endCentre, a.radius,
                                      a.joint, m_divisionPitch, Tessellation(), UnitMatrix, UnitMatrix, pathA, nullptr);
  const int nB = ConnectionPathPoints(b.start, b.startDir, b.startCentre, b.end, b.endDir, b.endCentre, b.radius,
                                      b.joint, m_divisionPitch, Tessellation(), UnitMatrix, UnitMatrix, pathB, nullptr);
  return WriteBandPoints(layer, rgb, pathA, nA, pathB, nB, outward ? &a.startCentre : nullptr);
}

// ---------------------------------------------------------------------------
// Solids of two end sections.

int OpenVRML::WriteSline2(int layer, const double rgb[3], bool fixed, const SLine2* solid) {
  if (!m_file || !solid) return 1;
  if (solid->head.sur & kNoFaces) return 1;
  double c[3] = {rgb[0], rgb[1], rgb[2]};
  ApplyColor(fixed, solid->head.col, solid->head.sur, c);
  const SLine2Section* e0 = &solid->s[0];
  const SLine2Section* e1 = &solid->s[1];
  if (RunsBackwards(e0->o, e0->z, e1->o, e1->z)) std::swap(e0, e1);
  // Each end is a segment across the body, centred on the end point.
  Point3d first[2], second[2];
  const SLine2Section* ends[2] = {e0, e1};
  for (int k = 0; k < 2; ++k) {
    Point3d reference;
    UnitCrossProduct(PointFromArray(ends[k]->x), PointFromArray(ends[k]->z), &reference);
    CentredSegmentOnAxis(PointFromArray(ends[k]->o), PointFromArray(ends[k]->x), reference, ends[k]->w, &first[k],
                         &second[k]);
  }
  VrmlBandPath a{first[0],
                 PointFromArray(e0->z),
                 PointFromArray(e0->o),
                 first[1],
                 PointFromArray(e1->z),
                 PointFromArray(e1->o),
                 solid->l[0],
                 solid->r[0]};
  VrmlBandPath b{second[0],
                 PointFromArray(e0->z),
                 PointFromArray(e0->o),
                 second[1],
                 PointFromArray(e1->z),
                 PointFromArray(e1->o),
                 solid->l[1],
                 solid->r[1]};
  return WriteBand(layer, c, a, b);
}

int OpenVRML::WriteScircle2(int layer, const double rgb[3], bool fixed, const SCircle2* solid) {
  if (!m_file || !solid) return 1;
  if (!(solid->head.sur & kNoFaces)) {
    double c[3] = {rgb[0], rgb[1], rgb[2]};
    ApplyColor(fixed, solid->head.col, solid->head.sur, c);
    const SCircle* e0 = &solid->s[0];
    const SCircle* e1 = &solid->s[1];
    if (RunsBackwards(e0->o, e0->z, e1->o, e1->z)) std::swap(e0, e1);
    int columns = 0, pathCount = 0, cornerCount = 0;
    int rows[kMeshRows] = {};
    {
      ConnectionBodyViewMesh(PointFromArray(e0->o), PointFromArray(e0->z), e0->r[0], PointFromArray(e1->o),
                             PointFromArray(e1->z), e1->r[0], solid->r, solid->l, m_divisionPitch, Tessellation(),
                             UnitMatrix, UnitMatrix, KernelWorkMesh, &columns, rows, &pathCount, KernelPointBuffers[0],
                             &cornerCount, KernelPointBuffers[1]);
    }
    WriteRingMesh(layer, c, KernelWorkMesh, columns, rows, true);
  }
  Point3d outward[2];
  EndOutwards(solid->s[0].o, solid->s[0].z, solid->s[1].o, solid->s[1].z, outward);
  for (int k = 0; k < 2; ++k) {
    const SCircle& end = solid->s[k];
    if (end.head.sur & kNoFaces) continue;
    double c[3] = {rgb[0], rgb[1], rgb[2]};
    ApplyColor(fixed, solid->head.col, end.head.sur, c);
    WriteFan(layer, c, PointFromArray(end.o), PointFromArray(end.z), PointFromArray(end.x), end.r[0], 0.0, 360.0,
             &outward[k]);
  }
  return 1;
}

int OpenVRML::WriteSarc2(int layer, const double rgb[3], bool fixed, const SArc2* solid) {
  if (!m_file || !solid) return 1;
  if (solid->head.sur & kNoFaces) return 1;
  double c[3] = {rgb[0], rgb[1], rgb[2]};
  ApplyColor(fixed, solid->head.col, solid->head.sur, c);
  const SArc* e0 = &solid->s[0];
  const SArc* e1 = &solid->s[1];
  if (RunsBackwards(e0->o, e0->z, e1->o, e1->z)) std::swap(e0, e1);
  int columns = 0, pathCount = 0, cornerCount = 0;
  int rows[kMeshRows] = {};
  {
    ConnectionBodyMesh(PointFromArray(e0->o), PointFromArray(e0->z), PointFromArray(e0->x), e0->r[0],
                       PointFromArray(e1->o), PointFromArray(e1->z), PointFromArray(e1->x), e1->r[0],
                       e0->s * kRadiansPerDegree, e0->e * kRadiansPerDegree, 0, solid->r, solid->l, m_divisionPitch,
                       Tessellation(), UnitMatrix, UnitMatrix, KernelWorkMesh, &columns, rows, &pathCount,
                       KernelPointBuffers[0], &cornerCount, KernelPointBuffers[1]);
  }
  return WriteRingMesh(layer, c, KernelWorkMesh, columns, rows);
}

int OpenVRML::WriteSfan2(int layer, const double rgb[3], bool fixed, const SFan2* solid) {
  if (!m_file || !solid) return 1;
  if (!(solid->sur[0] & kNoFaces)) {
    double c[3] = {rgb[0], rgb[1], rgb[2]};
    ApplyColor(fixed, solid->col, solid->sur[0], c);
    const SFan* e0 = &solid->s[0];
    const SFan* e1 = &solid->s[1];
    if (RunsBackwards(e0->o, e0->z, e1->o, e1->z)) std::swap(e0, e1);
    int columns = 0, pathCount = 0, cornerCount = 0;
    int rows[kMeshRows] = {};
    {
      ConnectionBodyMesh(PointFromArray(e0->o), PointFromArray(e0->z), PointFromArray(e0->x), e0->r[0],
                         PointFromArray(e1->o), PointFromArray(e1->z), PointFromArray(e1->x), e1->r[0],
                         e0->s * kRadiansPerDegree, e0->e * kRadiansPerDegree, 1, solid->r, solid->l, m_divisionPitch,
                         Tessellation(), UnitMatrix, UnitMatrix, KernelWorkMesh, &columns, rows, &pathCount,
                         KernelPointBuffers[0], &cornerCount, KernelPointBuffers[1]);
    }
    WriteRingMesh(layer, c, KernelWorkMesh, columns, rows, true);
  }
  Point3d outward[2];
  EndOutwards(solid->s[0].o, solid->s[0].z, solid->s[1].o, solid->s[1].z, outward);
  // Cap k takes the face colour of the solid's k-th colour word.
  for (int k = 0; k < 2; ++k) {
    const SFan& end = solid->s[k];
    if (end.head.sur & kNoFaces) continue;
    double c[3] = {rgb[0], rgb[1], rgb[2]};
    ApplyColor(fixed, solid->col, solid->sur[k], c);
    WriteFan(layer, c, PointFromArray(end.o), PointFromArray(end.z), PointFromArray(end.x), end.r[0], end.s, end.e,
             &outward[k]);
  }
  return 1;
}

int OpenVRML::WriteSpolygon2(int layer, const double rgb[3], bool fixed, const SPolygon2* solid) {
  if (!m_file || !solid) return 1;
  if (!(solid->head.sur & kNoFaces)) {
    double c[3] = {rgb[0], rgb[1], rgb[2]};
    ApplyColor(fixed, solid->head.col, solid->head.sur, c);
    const SPolygon* e0 = &solid->s[0];
    const SPolygon* e1 = &solid->s[1];
    if (RunsBackwards(e0->o, e0->z, e1->o, e1->z)) std::swap(e0, e1);
    // Both ends must have as many vertices as the sides joined.
    int n = e0->n < e1->n ? e0->n : e1->n;
    if (n > kMaxPolygonVertices) n = kMaxPolygonVertices;
    Point3d* v0 = KernelPointBuffers[2];
    Point3d* v1 = KernelPointBuffers[3];
    if (RegularPolygonInFrame(PointFromArray(e0->o), PointFromArray(e0->x), PointFromArray(e0->z), e0->r, n, v0) == 0 &&
        RegularPolygonInFrame(PointFromArray(e1->o), PointFromArray(e1->x), PointFromArray(e1->z), e1->r, n, v1) == 0) {
      for (int i = 0; i < n; ++i) {
        const int k = (i + 1) % n;
        const VrmlBandPath a{v0[i],
                             PointFromArray(e0->z),
                             PointFromArray(e0->o),
                             v1[i],
                             PointFromArray(e1->z),
                             PointFromArray(e1->o),
                             solid->l,
                             solid->r};
        const VrmlBandPath b{v0[k],
                             PointFromArray(e0->z),
                             PointFromArray(e0->o),
                             v1[k],
                             PointFromArray(e1->z),
                             PointFromArray(e1->o),
                             solid->l,
                             solid->r};
        WriteBand(layer, c, a, b, true);
      }
    }
  }
  double base[3] = {rgb[0], rgb[1], rgb[2]};
  ApplyColor(fixed, solid->head.col, 0, base);
  Point3d outward[2];
  EndOutwards(solid->s[0].o, solid->s[0].z, solid->s[1].o, solid->s[1].z, outward);
  WritePolygon(layer, base, fixed, &solid->s[0], &outward[0]);
  WritePolygon(layer, base, fixed, &solid->s[1], &outward[1]);
  return 1;
}

namespace {

// The corner paths of a box body: corner k of each end, leaving and
// entering along the given directions.
struct BoxEnds {
  const SCircle* end[2];
  Point3d corners[2][4];
  Point3d dirs[2][4];
};

}  // namespace

// Four side faces of a box body and its two end rectangles; `corner8`
// holds the eight corner directions of a srectangle8 (null: the sections'
// own directions).
static int WriteBoxBody(OpenVRML* writer, int layer, const double rgb[3], bool fixed, const SRectangle2* solid,
                        const double (*corner8)[4][3]) {
  const SCircle* e[2] = {&solid->s[0], &solid->s[1]};
  int ends[2] = {0, 1};
  if (RunsBackwards(e[0]->o, e[0]->z, e[1]->o, e[1]->z)) {
    ends[0] = 1;
    ends[1] = 0;
  }
  BoxEnds box;
  for (int k = 0; k < 2; ++k) {
    const SCircle* s = e[ends[k]];
    box.end[k] = s;
    RectCornersInFrame(PointFromArray(s->o), PointFromArray(s->x), PointFromArray(s->z), s->r[0], s->r[1],
                       box.corners[k]);
    for (int i = 0; i < 4; ++i) {
      box.dirs[k][i] = corner8 ? PointFromArray(corner8[ends[k]][i]) : PointFromArray(s->z);
    }
  }
  for (int i = 0; i < 4; ++i) {
    if (solid->sur[i] & kNoFaces) continue;
    double c[3] = {rgb[0], rgb[1], rgb[2]};
    if (!fixed) {
      // The colour rule with this side's own colour word.
      if (solid->col != 0) writer->GetColor(solid->col, c);
      const int face = FaceColorNumber(solid->sur[i]);
      if (face != 0) writer->GetColor(face, c);
    }
    const int k = (i + 1) % 4;
    const VrmlBandPath a{box.corners[0][i], box.dirs[0][i], PointFromArray(box.end[0]->o),
                         box.corners[1][i], box.dirs[1][i], PointFromArray(box.end[1]->o),
                         solid->l[i],       solid->r[i]};
    const VrmlBandPath b{box.corners[0][k], box.dirs[0][k], PointFromArray(box.end[0]->o),
                         box.corners[1][k], box.dirs[1][k], PointFromArray(box.end[1]->o),
                         solid->l[k],       solid->r[k]};
    writer->WriteBand(layer, c, a, b, true);
  }
  double base[3] = {rgb[0], rgb[1], rgb[2]};
  if (!fixed && solid->col != 0) writer->GetColor(solid->col, base);
  // Both ends are built from their corners in the same turning sense, so
  // one of them would face into the box.
  Point3d outward[2];
  EndOutwards(solid->s[0].o, solid->s[0].z, solid->s[1].o, solid->s[1].z, outward);
  writer->WriteRectangle(layer, base, fixed, &solid->s[0], &outward[0]);
  writer->WriteRectangle(layer, base, fixed, &solid->s[1], &outward[1]);
  return 1;
}

int OpenVRML::WriteSrectangle2(int layer, const double rgb[3], bool fixed, const SRectangle2* solid) {
  if (!m_file || !solid) return 1;
  return WriteBoxBody(this, layer, rgb, fixed, solid, nullptr);
}

int OpenVRML::WriteSrectangle8(int layer, const double rgb[3], bool fixed, const SRectangle8* solid) {
  if (!m_file || !solid) return 1;
  return WriteBoxBody(this, layer, rgb, fixed, &solid->base, solid->v);
}

int OpenVRML::WriteSrectcircle(int layer, const double rgb[3], bool fixed, const SRectCircle* solid) {
  if (!m_file || !solid) return 1;
  const SRectangle& rect = solid->r;
  const SCircle& circle = solid->c;
  if (!(solid->head.sur & kNoFaces)) {
    double c[3] = {rgb[0], rgb[1], rgb[2]};
    ApplyColor(fixed, solid->head.col, solid->head.sur, c);
    Point3d corners[4];
    RectCornersInFrame(PointFromArray(rect.o), PointFromArray(rect.x), PointFromArray(rect.z), rect.r[0], rect.r[1],
                       corners);
    // The circle's quarter points in its own frame: X along its first
    // direction, Y = normal x X.
    Point3d x, y, n;
    NormalizeVector(PointFromArray(circle.x), &x);
    NormalizeVector(PointFromArray(circle.z), &n);
    UnitCrossProduct(n, x, &y);
    const double radius = circle.r[0];
    Point3d quarter[4];
    for (int k = 0; k < 4; ++k) {
      const double cs = k == 0 ? 1.0 : k == 2 ? -1.0 : 0.0;
      const double sn = k == 1 ? 1.0 : k == 3 ? -1.0 : 0.0;
      quarter[k] = Point3d{circle.o[0] + radius * (cs * x.x + sn * y.x), circle.o[1] + radius * (cs * x.y + sn * y.y),
                           circle.o[2] + radius * (cs * x.z + sn * y.z)};
    }
    // The four quarter arcs share the mesh's first rows as buffers.
    int counts[4];
    for (int k = 0; k < 4; ++k) {
      counts[k] = ArcPoints(PointFromArray(circle.o), k * kHalfPi, (k + 1) * kHalfPi, radius, PointFromArray(circle.x),
                            PointFromArray(circle.z), Tessellation(), MeshPoint(KernelWorkMesh, k, 0));
      if (counts[k] < 0) counts[k] = 0;
    }
    PutShapeHead("IndexedFaceSet");
    for (int k = 0; k < 4; ++k) {
      PutPoint(corners[k], k == 0);
      PutPoint(quarter[k], false);
    }
    for (int k = 0; k < 4; ++k) {
      for (int j = 0; j < counts[k]; ++j) PutPoint(*MeshPoint(KernelWorkMesh, k, j), false);
    }
    std::fputs("]\n", m_file);
    std::fputs("\t\t}\n", m_file);
    // The side triangles: one from each rectangle side to its quarter
    // point, then a fan from each corner to the quarter arc before it.
    std::vector<Point3d> points;
    for (int k = 0; k < 4; ++k) {
      points.push_back(corners[k]);
      points.push_back(quarter[k]);
    }
    for (int k = 0; k < 4; ++k) {
      for (int j = 0; j < counts[k]; ++j) points.push_back(*MeshPoint(KernelWorkMesh, k, j));
    }
    std::vector<std::array<int, 3>> faces = {{2, 1, 0}, {4, 3, 2}, {6, 5, 4}, {0, 7, 6}};
    int firstIndex = 8;
    for (int k = 0; k < 4; ++k) {
      const int corner = 2 * ((k + 1) % 4);
      for (int j = 0; j <= counts[k] - 2; ++j) faces.push_back({firstIndex + j, corner, firstIndex + j + 1});
      firstIndex += counts[k];
    }
    // They all turn alike; seen from the middle of the two section centres
    // (inside the body) they face out when their summed flux is outwards.
    const Point3d inside{(rect.o[0] + circle.o[0]) / 2, (rect.o[1] + circle.o[1]) / 2, (rect.o[2] + circle.o[2]) / 2};
    double flux = 0.0;
    for (const std::array<int, 3>& f : faces) {
      const Point3d middle{(points[f[0]].x + points[f[1]].x + points[f[2]].x) / 3,
                           (points[f[0]].y + points[f[1]].y + points[f[2]].y) / 3,
                           (points[f[0]].z + points[f[1]].z + points[f[2]].z) / 3};
      flux += DotProduct(AreaVector(points.data(), f.data(), 3), Minus(middle, inside));
    }
    const bool turned = flux < 0.0;
    std::fputs("\t\tcoordIndex [ ", m_file);
    for (size_t i = 0; i < faces.size(); ++i) {
      const std::array<int, 3>& f = faces[i];
      std::fprintf(m_file, i == 0 ? "%d %d %d -1" : "\n\t\t\t,%d %d %d -1", f[0], turned ? f[2] : f[1],
                   turned ? f[1] : f[2]);
    }
    std::fputs(" ]\n", m_file);
    PutFaceTail(layer, c);
  }
  Point3d outward[2];
  EndOutwards(rect.o, rect.z, circle.o, circle.z, outward);
  if (!(circle.head.sur & kNoFaces)) {
    double c[3] = {rgb[0], rgb[1], rgb[2]};
    ApplyColor(fixed, solid->head.col, circle.head.sur, c);
    WriteFan(layer, c, PointFromArray(circle.o), PointFromArray(circle.z), PointFromArray(circle.x), circle.r[0], 0.0,
             360.0, &outward[1]);
  }
  WriteRectangle(layer, rgb, fixed, &rect, &outward[0]);
  return 1;
}
