#pragma once
// The VRML97 writer: one "#VRML V2.0 utf8" world per export.
//
// The writer owns the output file, the unit and number format, and the
// switches that decide what is written (lines, texts, temporary colours,
// division pitch, text scale, transparency per layer). It writes the fixed
// parts of the file (header, world information, viewpoints, appearance
// blocks) and every entity of the store as VRML nodes: lines and curves as
// IndexedLineSets, surfaces and solids as IndexedFaceSets, balls as
// Spheres, texts as Text nodes.
//
// Model coordinates are millimetres with z up; VRML has y up. Every point
// goes through FormatPoint: (x, y, z) is written as (s x, s z, -s y), s
// being the output scale (0.001 for metres, 1 for millimetres).
//
// Texts passed in (titles, descriptions, info lines) are CP932; the file is
// UTF-8. Texts are always written as data, never as formats, their quotes
// and backslashes escaped. Lines end with CR LF. Every face of a closed
// solid faces out of it.
//
// Tessellation uses the kernel's fixed buffers and work meshes: writing a
// primitive allocates nothing except the triangle list of a placed part.
// Not re-entrant (the kernel's work meshes are process-wide).
#include <cstdint>
#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "geometry/tessellation_settings.h"
#include "geometry/vector.h"

class AtomicFile;
class Database;
struct Index;
struct MeasureSizeRecord;
struct PLine;
struct PArc;
struct PText;
struct SCircle;
struct SPolygon;
struct SBall;
struct SPolyline;
struct Brep;
struct SLine2;
struct SCircle2;
struct SArc2;
struct SRectangle2;
struct SFan2;
struct SPolygon2;
struct SRectCircle;
struct SRectangle8;

// The shading-visibility value of each exported entity copy: 1 write its
// lines and texts even when the options are off, -1 hide them, 0 (or no
// entry) follow the options.
using VrmlVisibilityMap = std::map<const Index*, int>;

// Longest text FormatPoint can produce (three "%.4f" of the largest double,
// two blanks, the NUL), so a point is never cut.
inline constexpr size_t kVrmlPointTextSize = 1024;

// One edge path of a band face: from `start` (leaving along `startDir`,
// section centre `startCentre`) to `end` (arriving along `endDir`, section
// centre `endCentre`), joined by `joint` (1 straight, 2 corner, 3 bend of
// the kernel's radius, 4 bend of `radius`, 5 curve, other values straight).
struct VrmlBandPath {
  Point3d start;
  Point3d startDir;
  Point3d startCentre;
  Point3d end;
  Point3d endDir;
  Point3d endCentre;
  int joint;
  double radius;
};

class OpenVRML {
 public:
  // Closed, with the default settings. `visibility` may be null (every
  // entity then follows the options); it is read, never written, and must
  // outlive the writer.
  explicit OpenVRML(const VrmlVisibilityMap* visibility);
  // Closes the file (as Close does).
  virtual ~OpenVRML();
  OpenVRML(const OpenVRML&) = delete;
  OpenVRML& operator=(const OpenVRML&) = delete;

  // ---- File and settings ------------------------------------------------

  // Closes a file still open, sets the unit (metres: scale 0.001 and four
  // decimals; else millimetres, two decimals), then starts the file for
  // `path` (CP932, '\' or '/'). The text goes to a temporary file beside
  // it (AtomicFile) that replaces an existing file of the name only at
  // Close. False for a null or empty path or when the file cannot be
  // created; the unit is set in both cases.
  bool Open(const char* path, bool metres);
  // Finishes the file: true when every write succeeded and the whole file
  // now has its name. False when a write, the flush or the rename failed
  // (no new file is left and an existing file of the name is as it was),
  // or when nothing was open.
  [[nodiscard]] bool Close();
  // Drops the file being written: nothing reaches the name.
  void Abandon();
  bool IsOpen() const { return m_file != nullptr; }

  // The drawing whose layer colours and palette apply; null: no colours
  // are looked up. Not owned.
  void SetDatabase(Database* drawing) { m_database = drawing; }
  // Store the value and answer true when it is above 0; else keep the old
  // value and answer false.
  bool SetDivisionPitch(double pitch);
  // The segment bounds of a full turn of every arc (8 and 180 unless set).
  void SetSegmentBounds(int minimum, int maximum) {
    m_minSegments = minimum;
    m_maxSegments = maximum;
  }
  bool SetTextScale(double scale);
  void SetOutputs(int lines, int texts2D, int texts3D);
  void SetTempColor(int on) { m_tempColor = on; }
  // The layer's transparency (replaces an earlier value of the layer).
  void SetLayerTransparency(int layer, double value);

  double DivisionPitch() const { return m_divisionPitch; }
  // The division pitch and the segment bounds, as the curves are divided.
  TessellationSettings Tessellation() const { return {m_divisionPitch, m_minSegments, m_maxSegments}; }
  double OutputScale() const { return m_outputScale; }
  double TextScale() const { return m_textScale; }
  double SizeFactor() const { return m_sizeFactor; }

  // The per-entity state that WriteEntity sets for each entity; set by hand
  // only to write a single shape or text outside WriteEntity.
  void SetCurrentVisibility(int value) { m_currentVisibility = value; }
  int CurrentVisibility() const { return m_currentVisibility; }
  void SetMeasureSizeRecord(const MeasureSizeRecord* record) { m_measureSize = record; }

  // ---- Helpers ------------------------------------------------------------

  // The point (s x, s z, -s y) in the writer's point format; writes at most
  // `size` bytes (always terminated) and answers `out`.
  const char* FormatPoint(const Point3d& p, char* out, size_t size) const;
  std::string FormatPoint(const Point3d& p) const;
  // The palette colour of `number` as three components 0..1. False, rgb
  // untouched, when no drawing is set or the number is below 1.
  bool GetColor(int number, double rgb[3]) const;

  // ---- Fixed parts of the file ------------------------------------------

  // "#VRML V2.0 utf8", NavigationInfo and Background. False when no file
  // is open.
  bool WriteHeader();
  // WorldInfo with the title and the info lines (CP932). False when no file
  // is open.
  bool WriteWorldInfo(const char* title, const std::vector<std::string>& info);
  // A viewpoint at `position` looking at `target`. Returns 1.
  int WriteNearViewpoint(const char* description, const Point3d& position, const Point3d& target);
  // Numbered viewpoints along a path, each looking back from where the
  // previous one stood. Returns 1.
  int WriteViewpoint(const std::vector<Point3d>& points);
  // The Appearance block, each line behind `indent` tabs; `textMaterial`
  // makes the colour emissive. Returns 1.
  int WriteAppearance(int layer, const double rgb[3], int indent, bool textMaterial);
  // "solid FALSE" and "creaseAngle 25" of every IndexedFaceSet. Returns 1.
  int WriteFaceSetOptions();

  // ---- Entities and shapes ------------------------------------------------

  // One entity: colour, visibility and measure-size record resolved, then
  // every drawn primitive subrecord by kind. 0 when no file is open (or no
  // entity), else 1.
  int WriteEntity(const Index* entity);

  // Shape writers. `rgb` is the entity colour; with `fixed` every primitive
  // keeps it, otherwise the primitive's colour number (and, for surfaces
  // and solids, its face colour) apply. All answer 1 when written or
  // skipped, unless said otherwise.
  int WriteLine(int layer, const double rgb[3], bool fixed, const PLine* line);  // 123
  int WriteArc(int layer, const double rgb[3], bool fixed, const PArc* arc);     // 125
  // Arc of radius r about `centre` from `start` to `end` (radians) in the
  // plane with normal `normal`, angle 0 along `xdir`. 0 when the kernel
  // gives no points (nothing written).
  int WriteArcLines(int layer, const double rgb[3], const Point3d& centre, double start, double end, double radius,
                    const Point3d& xdir, const Point3d& normal);
  // Elliptic arc with radius a along `xdir` and b across it.
  int WriteEllipseLines(int layer, const double rgb[3], const Point3d& centre, double start, double end, double a,
                        double b, const Point3d& xdir, const Point3d& normal);
  // A disc sector (triangle fan) from `startDeg` to `endDeg` (degrees).
  //
  // The end faces of a closed solid give `outward`, a direction pointing
  // out of the solid: their faces are then turned to face it (the turning
  // sense of the points shows the face's front), so that every face of a
  // closed solid faces out. Without it a face keeps the sense it is built
  // with.
  int WriteFan(int layer, const double rgb[3], const Point3d& centre, const Point3d& normal, const Point3d& xdir,
               double radius, double startDeg, double endDeg, const Point3d* outward = nullptr);
  int WriteRectangle(int layer, const double rgb[3], bool fixed, const SCircle* rect,
                     const Point3d* outward = nullptr);  // 142
  int WritePolygon(int layer, const double rgb[3], bool fixed, const SPolygon* polygon,
                   const Point3d* outward = nullptr);                              // 144
  int WriteSphere(int layer, const double rgb[3], bool fixed, const SBall* ball);  // 151
  // A ball marking a line end, sized by the measure-size record.
  int WriteEndMarker(int layer, const double rgb[3], const Point3d& point);
  // 0 for fewer than 2 points or a polyline not drawn as lines.
  int WritePolylineLines(int layer, const double rgb[3], bool fixed, const SPolyline* polyline);
  // 154; 0 for a polygon of other than 3 or 4 points.
  int WriteSpolyline(int layer, const double rgb[3], bool fixed, const SPolyline* polyline);
  int WriteBrep(int layer, const double rgb[3], bool fixed, const Brep* brep);  // 184
  // Every three points (in order) as one complete Shape with its own
  // appearance, in the given colour; a trailing rest of fewer than three
  // points is ignored. Returns 1.
  int WriteTriangleShapes(int layer, const double rgb[3], const Point3d* points, size_t count);
  int WriteSline2(int layer, const double rgb[3], bool fixed, const SLine2* solid);            // 145
  int WriteScircle2(int layer, const double rgb[3], bool fixed, const SCircle2* solid);        // 146
  int WriteSarc2(int layer, const double rgb[3], bool fixed, const SArc2* solid);              // 147
  int WriteSrectangle2(int layer, const double rgb[3], bool fixed, const SRectangle2* solid);  // 148
  int WriteSfan2(int layer, const double rgb[3], bool fixed, const SFan2* solid);              // 149
  int WriteSpolygon2(int layer, const double rgb[3], bool fixed, const SPolygon2* solid);      // 150
  int WriteSrectcircle(int layer, const double rgb[3], bool fixed, const SRectCircle* solid);  // 153
  int WriteSrectangle8(int layer, const double rgb[3], bool fixed, const SRectangle8* solid);  // 157

  // Faces between consecutive rings of a point mesh (stride kMeshStride):
  // point i of ring r is mesh row i, column r; ring r has sizes[r] points.
  // Cut into shapes of at most 509 points, each later shape repeating the
  // last ring of the one before. `outward`: the mesh is the side of a
  // closed body (a tube, straight or bent); its faces are turned to face
  // out of it. Returns 1.
  int WriteRingMesh(int layer, const double rgb[3], const Point3d* mesh, int ringCount, const int* sizes,
                    bool outward = false);
  // The faces between two edge paths. `outward`: the band is a side of a
  // closed body whose first section is centred on `a.startCentre`; its
  // faces are turned to face away from that centre. Returns 1.
  int WriteBand(int layer, const double rgb[3], const VrmlBandPath& a, const VrmlBandPath& b, bool outward = false);
  // One step along two paths of nA and nB points: the next face between
  // point i of A (index i) and point j of B (index nA + j), advancing i and
  // j. face[0..2] (triangle) or face[0..3] (quad); *triangle tells which.
  // -1 when no face follows, else 0.
  static int NextBandFace(int* i, int* j, int nA, int nB, int face[4], bool* triangle);

  // ---- Texts (written in vrml_text.cpp) -----------------------------------

  // One `ptext` as a Transform with a Text node. 0 for a null record, else
  // 1 (also when the text is not written). `figureGroup`: the entity
  // carries a figure-group number.
  int WriteText(int layer, const double rgb[3], bool fixed, const PText* text, bool figureGroup);
  // `copy` := `record` with its anchor moved so that VRML's justification
  // reproduces the drawing's alignment. `copy` may not be `record`.
  void AdjustTextAnchor(const PText* record, PText* copy);
  // Makes an oriented text's baseline `u` and up `v` lie flat, reading
  // along +x or +y.
  static void LevelTextAxes(Point3d* u, Point3d* v);
  // Moves the copy's anchor to the column of its line justification.
  void MoveTextAnchorColumn(PText* copy);
  // The FontStyle node, each line behind `indent` tabs.
  void WriteFontStyle(const PText* copy, int indent);

 private:
  // Face-set and line-set pieces shared by the shape writers.
  void PutPoint(const Point3d& p, bool first);
  void PutShapeHead(const char* geometry);
  void PutFaceTail(int layer, const double rgb[3]);
  void PutLineSetTail(const double rgb[3], int n);
  // Colour rule of a primitive: colour number, then face colour of its
  // colour word; both through GetColor.
  void ApplyColor(bool fixed, int number, uint32_t colourWord, double rgb[3]) const;
  bool LinesWanted() const;
  // `centre` (may be null): turn the faces to face away from it.
  int WriteBandPoints(int layer, const double rgb[3], const Point3d* a, int nA, const Point3d* b, int nB,
                      const Point3d* centre);

  // Fields, in the order of the writer's data model.
  double m_divisionPitch = 20.0;  // chord of every arc tessellation (model units)
  int m_minSegments = 8;
  int m_maxSegments = 180;
  double m_outputScale = 1.0;                        // model millimetres to output units
  double m_textScale = 0.02;                         // paper size / text scale = model size
  double m_sizeFactor = 20.0;                        // factor of texts of size mode 2
  FILE* m_file = nullptr;                            // the stream of m_output while open
  std::unique_ptr<AtomicFile> m_output;              // the file being written
  const MeasureSizeRecord* m_measureSize = nullptr;  // of the entity being written
  Database* m_database = nullptr;
  const VrmlVisibilityMap* m_visibility = nullptr;
  std::map<int, double> m_transparency;  // layer -> transparency
  int m_tempColor = 0;
  int m_outputLines = 1;
  int m_output2DTexts = 1;
  int m_output3DTexts = 1;
  int m_currentVisibility = 0;
  bool m_metres = false;  // point format "%.4f %.4f %.4f" (else "%.2f %.2f %.2f")
};
