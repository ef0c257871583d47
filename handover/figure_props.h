#pragma once
// The 2D application's figure model: the property objects that the texts of
// a middle file are parsed into (drawing information, sheet groups and
// sheets, line fonts, layers, global properties, figures with their
// primitives, attributes and child figures).
//
// Every property text is a list of "key=value" lines; docs/design.md
// ("The middle file and its texts") gives the keys. Texts inside values are
// Shift-JIS (CP932). A text that does not parse gives no object; unknown
// keys are kept in the object's field bag so that converters can read
// attributes whose kinds have no class of their own yet. The Format*Text
// functions write an object back as its text (the typed members first,
// then the bag's fields of keys the object does not know), so that a
// parsed object formats to a text that parses to the same object.
//
// UI thread only; the objects are plain owned trees (a figure owns its
// primitives, attributes and child figures).
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

// ---- Values of the core library.

struct FPoint {
  double x = 0.0;
  double y = 0.0;
  double z = 0.0;

  FPoint() = default;
  FPoint(double px, double py, double pz = 0.0) : x(px), y(py), z(pz) {}
  FPoint operator+(const FPoint& o) const { return {x + o.x, y + o.y, z + o.z}; }
  FPoint operator-(const FPoint& o) const { return {x - o.x, y - o.y, z - o.z}; }
  FPoint operator*(double f) const { return {x * f, y * f, z * f}; }
  // Polar angle of (x, y) in degrees, -180..180 (atan2); 0 for the origin.
  double GetAngleXY() const;
  // The same in the other planes, each measured from its first axis towards
  // its second: XZ atan2(z, x), YZ atan2(z, y), ZX atan2(x, z); 0 when both
  // components are 0.
  double GetAngleXZ() const;
  double GetAngleYZ() const;
  double GetAngleZX() const;
  // Length of the vector.
  double Length() const;
  // The vector scaled to length 1; the zero vector stays zero.
  FPoint ToUnitVector() const;
};
using FPointArray = std::vector<FPoint>;

// Field bag: the "key=value" fields of a property text in file order. A
// key may repeat (lists); Get* read the first occurrence.
class OTFieldBag {
 public:
  // Adds a field with its value as written in the text (escapes kept).
  void Add(const std::string& key, const std::string& value);
  // Typed adds, formatted as the texts write them: numbers in the C locale
  // (doubles "%.17g"), points "x,y,z", point lists "x,y,z;x,y,z", texts
  // with their escapes.
  void AddInt(const std::string& key, int64_t value);
  void AddDouble(const std::string& key, double value);
  void AddPoint(const std::string& key, const FPoint& value);
  void AddPoints(const std::string& key, const FPointArray& value);
  void AddText(const std::string& key, const std::string& text);
  // Removes every field of the key.
  void Remove(const char* key);
  void Clear() { fields_.clear(); }
  bool Has(const char* key) const;
  // The first value of the key, or null.
  const std::string* Find(const char* key) const;
  // Every value of the key, in file order.
  std::vector<std::string> FindAll(const char* key) const;
  // Typed reads: true and the value when the key is present and its value
  // parses completely; `out` stays unchanged otherwise.
  bool GetInt(const char* key, int64_t* out) const;
  bool GetDouble(const char* key, double* out) const;
  bool GetPoint(const char* key, FPoint* out) const;        // "x,y" or "x,y,z"
  bool GetPoints(const char* key, FPointArray* out) const;  // "x,y[,z];x,y[,z];..."
  bool GetText(const char* key, std::string* out) const;    // escapes undone
  const std::vector<std::pair<std::string, std::string>>& Fields() const { return fields_; }

 private:
  std::vector<std::pair<std::string, std::string>> fields_;
};

// Parses a property text into its fields. False (bag emptied) when a
// non-empty line has no "=", an empty key or a key of other characters than
// letters, digits, '_', '.' and '-', or when the text holds a control byte
// other than TAB, LF and the CR of a CR LF. Lines end with LF or CR LF.
bool ParseFieldText(const std::string& text, OTFieldBag* bag);
// Writes fields back as a property text, one "key=value\n" line each, for
// the writer of middle files and for tests. A line feed or carriage return
// inside a value is written as its escape; a field whose key could not be
// read back is left out.
std::string FormatFieldText(const OTFieldBag& bag);

// Value forms of the texts (docs/design.md): numbers in the C locale,
// doubles written "%.17g"; a point "x,y" or "x,y,z"; a point list of
// points separated by ";"; a text with "\n", "\r" and "\\" for line
// feed, carriage return and backslash (a CP932 double-byte character is
// copied as it is, so that a trail byte 0x5C is not an escape).
std::string FormatFieldNumber(double value);
std::string FormatFieldPoint(const FPoint& value);
std::string FormatFieldPoints(const FPointArray& value);
std::string EscapeFieldText(const std::string& text);
// Strict reads: true and the value when the whole value parses (doubles
// must be finite); `out` unchanged otherwise.
bool ParseFieldInt(const std::string& value, int64_t* out);
bool ParseFieldNumber(const std::string& value, double* out);
bool ParseFieldPoint(const std::string& value, FPoint* out);
bool ParseFieldPoints(const std::string& value, FPointArray* out);
bool UnescapeFieldText(const std::string& value, std::string* out);

// ---- Primitives (figure items of record type 5).

enum OTPrimitiveKind {
  kPrimPoint = 1,
  kPrimLine = 2,
  kPrimPolyline = 3,
  kPrimCircle = 4,
  kPrimArc = 5,
  kPrimEllipse = 6,
  kPrimEllipticArc = 7,
  kPrimText = 8,
};

// Group number of a primitive that belongs to the symbol group.
constexpr int kSymbolGroupNumber = 2147483647;

class OTPrimitiveProperty {
 public:
  virtual ~OTPrimitiveProperty();
  int GetKind() const { return kind; }
  // Puts every point of the primitive at the sheet elevation z.
  virtual void SetElevation(double z) = 0;
  // Scales points and lengths about the origin (sheet factor).
  virtual void Scale(double factor) = 0;
  // Moves the points by the drawing offset (x, y) and height.
  virtual void Offset(const FPoint& offset, double height) = 0;

  int kind = 0;
  uint32_t color = 0;     // RGB, red in the low byte
  int layer = 0;          // 2D layer number
  int lineFont = 0;       // 2D line font number
  int groupNumber = -1;   // figure group number; -1 none
  double penWidth = 0.0;  // drawing units
  OTFieldBag fields;      // every field of the text

 protected:
  explicit OTPrimitiveProperty(int k) : kind(k) {}
};

class OTPrimPointProperty : public OTPrimitiveProperty {
 public:
  OTPrimPointProperty() : OTPrimitiveProperty(kPrimPoint) {}
  void SetElevation(double z) override;
  void Scale(double factor) override;
  void Offset(const FPoint& offset, double height) override;
  FPoint position;
};

class OTPrimLineProperty : public OTPrimitiveProperty {
 public:
  OTPrimLineProperty() : OTPrimitiveProperty(kPrimLine) {}
  void SetElevation(double z) override;
  void Scale(double factor) override;
  void Offset(const FPoint& offset, double height) override;
  FPoint start, end;
};

class OTPrimPolylineProperty : public OTPrimitiveProperty {
 public:
  OTPrimPolylineProperty() : OTPrimitiveProperty(kPrimPolyline) {}
  void SetElevation(double z) override;
  void Scale(double factor) override;
  void Offset(const FPoint& offset, double height) override;
  FPointArray points;
  int closeFlag = 0;         // 0 closed, else open
  int fillIndicator = -1;    // below 0: outline
  int patternIndicator = 0;  // below 0 (with a fill): coloured region
};

class OTPrimCircleProperty : public OTPrimitiveProperty {
 public:
  OTPrimCircleProperty() : OTPrimitiveProperty(kPrimCircle) {}
  void SetElevation(double z) override;
  void Scale(double factor) override;
  void Offset(const FPoint& offset, double height) override;
  FPoint center;
  double radius = 0.0;
};

class OTPrimArcProperty : public OTPrimitiveProperty {
 public:
  OTPrimArcProperty() : OTPrimitiveProperty(kPrimArc) {}
  void SetElevation(double z) override;
  void Scale(double factor) override;
  void Offset(const FPoint& offset, double height) override;
  FPoint start, end, center;
  double radius = 0.0;
};

class OTPrimEllipseProperty : public OTPrimitiveProperty {
 public:
  OTPrimEllipseProperty() : OTPrimitiveProperty(kPrimEllipse) {}
  void SetElevation(double z) override;
  void Scale(double factor) override;
  void Offset(const FPoint& offset, double height) override;
  FPoint center;
  double axisA = 0.0, axisB = 0.0;
  double rotation = 0.0;  // degrees
};

class OTPrimEllipticArcProperty : public OTPrimitiveProperty {
 public:
  OTPrimEllipticArcProperty() : OTPrimitiveProperty(kPrimEllipticArc) {}
  void SetElevation(double z) override;
  void Scale(double factor) override;
  void Offset(const FPoint& offset, double height) override;
  FPoint start, end, center;
  double axisA = 0.0, axisB = 0.0;
  double rotation = 0.0;  // degrees
};

class OTPrimTextProperty : public OTPrimitiveProperty {
 public:
  OTPrimTextProperty() : OTPrimitiveProperty(kPrimText) {}
  void SetElevation(double z) override;
  void Scale(double factor) override;
  void Offset(const FPoint& offset, double height) override;
  // P1 start of the base line, P2 its end, P3 opposite P1, P4 above P1.
  FPoint corners[4];
  std::string text;      // Shift-JIS, line feeds kept
  std::string fontName;  // Shift-JIS
  double height = 0.0, width = 0.0, spacing = 0.0, lineSpacing = 0.0;
  double slant = 0.0;  // degrees
  int vertical = 0;
};

// ---- Attributes (figure items of record type 6).

class OTAttributeProperty {
 public:
  explicit OTAttributeProperty(int k) : kind(k) {}
  virtual ~OTAttributeProperty();
  int GetKind() const { return kind; }
  // The attribute's own scaling operation (the converter calls it with the
  // sheet factor before it uses the sizes): scales the sizes only; the base
  // scales nothing.
  virtual void Scale(double factor);
  // Moves the attribute's points with its figure (the figure's Scale and
  // Offset call these); the base has no points.
  virtual void ScalePoints(double factor);
  virtual void Offset(const FPoint& offset, double height);

  int kind = 0;
  int id = 0;
  OTFieldBag fields;  // every field of the text
};

// Kind 1: an end mark at a line end.
class OTEndMarkAttribute : public OTAttributeProperty {
 public:
  OTEndMarkAttribute() : OTAttributeProperty(1) {}
  void Scale(double factor) override;        // L, L2, R
  void ScalePoints(double factor) override;  // P, Q
  void Offset(const FPoint& offset, double height) override;
  FPoint location;          // P
  FPoint direction;         // Q
  int code = 0;             // end-mark code 0..63
  double size = 0.0;        // L
  double angle = 0.0;       // A, degrees
  double secondSize = 0.0;  // L2
  double circleSize = 0.0;  // R
};

// Kind 2: the frame drawn around the figure's texts.
class OTTextFrameAttribute : public OTAttributeProperty {
 public:
  OTTextFrameAttribute() : OTAttributeProperty(2) {}
  void Scale(double factor) override;  // size 1, size 2
  int shape = 0;                       // 1 circle, 2 rectangle, 3 underline, 4 triangle, 5 diamond
  double size1 = 0.0, size2 = 0.0;
  uint32_t color = 0;
  int layer = 0;
  int lineFont = 0;
  double penWidth = 0.0;
};

// Kind 3: the colour of the whole figure.
class OTColorAttribute : public OTAttributeProperty {
 public:
  OTColorAttribute() : OTAttributeProperty(3) {}
  uint32_t color = 0;  // RGB
};

// Kinds of the equipment attributes (and the figure class of an equipment
// figure, which has the same number as its attribute).
constexpr int kEquipmentAttributeKind = 12289;
constexpr int kStandardPartAttributeKind = 12290;
constexpr int kRoundBodyAttributeKind = 16397;
constexpr int kEquipmentFigureKind = 12289;

// One connection port of an equipment figure. Text: one "connection" field
// per port, "x,y,z;class;subClass;first;end;second;element", optionally
// followed by the run of the port ";x2,y2,z2;spec;s1,s2,s3,s4,s5;v1,v2,v3"
// (written only when hasRun is set, so texts without it stay as they are).
struct EquipmentConnection {
  FPoint position;          // model point (moves with the figure)
  int connectionClass = 0;  // 0, 2, 3, ... (port kind, see the converter)
  int subClass = 0;
  double firstValue = 0.0;
  int endFlag = 0;  // 2: the port is an end
  double secondValue = 0.0;
  uint64_t connectedElement = 0;  // element number of the connected figure; 0 none
  // The run of the port, which a duct box connects by (false: the text had
  // none and the fields below are unset).
  bool hasRun = false;
  FPoint endPosition;                           // far end of the run (moves with the figure)
  int specNumber = 0;                           // number of the spec entry of the conveyance
  double sizes[5] = {0.0, 0.0, 0.0, 0.0, 0.0};  // size block of the run
  int32_t values[3] = {0, 0, 0};                // link values of the connection
};

// One outline polyline of an equipment figure. Text: one "outline" field
// per polyline, "flag;x,y,z;x,y,z;..." (the flag alone: no points).
struct EquipmentOutline {
  int flag = 0;        // 0: not drawn
  FPointArray points;  // model points (move with the figure)
};

// Kind 12289: the equipment attribute of an equipment figure. Lengths in
// drawing units; the frame carries the figure's scale (each axis is 128
// units long at scale 1), so the sizes are multiplied by the frame scale
// where they are used, not by the sheet factor.
class EquipmentAttribute : public OTAttributeProperty {
 public:
  EquipmentAttribute() : OTAttributeProperty(kEquipmentAttributeKind) {}
  // Sizes only: L, W, H, the box offset and the box extension.
  void Scale(double factor) override;
  // Frame points, connection positions and outline points.
  void ScalePoints(double factor) override;
  void Offset(const FPoint& offset, double height) override;

  int groupFlag = 0;                             // "group": 1 groups child equipment figures
  double boxExtension = 0.0;                     // "boxExtension"
  double length = 0.0;                           // "length" L, along the frame's X axis
  double width = 0.0;                            // "width" W, along Y
  double height = 0.0;                           // "height" H, along Z
  FPoint boxOffset;                              // "boxOffset": box corner from the frame origin
  uint32_t color = 0;                            // "color" RGB
  int fillMode = 0;                              // "fill": non-zero, colour by the code
  std::string code;                              // "code" (Shift-JIS)
  std::string name;                              // "name"
  std::string classification;                    // "classification"
  std::string altName1;                          // "altName1"
  std::string altName2;                          // "altName2"
  FPointArray frame;                             // "frame": p0 origin, p1/p2/p3 ends of X/Y/Z
  std::vector<EquipmentConnection> connections;  // "connection" (repeated)
  std::vector<EquipmentOutline> outlines;        // "outline" (repeated)
  std::string normalizedCode;                    // "normalizedCode": set by the converter
};

// One vertex of a part shape triangle as the drawing's part store keeps it.
struct StandardPartVertex {
  FPoint position;
  double extra[3] = {0.0, 0.0, 0.0};
  int flag = 0;  // 0..255
};
struct StandardPartTriangle {
  StandardPartVertex v[3];
};

// Kind 12290: the shape of the equipment's standard part, the records the
// drawing's part store keeps under a part name. Text: one "triangle" field
// per triangle, "x,y,z,e0,e1,e2,flag;..." with exactly three vertices.
// Part coordinates: neither scaled nor moved with the figure.
class StandardPartAttribute : public OTAttributeProperty {
 public:
  StandardPartAttribute() : OTAttributeProperty(kStandardPartAttributeKind) {}
  std::vector<StandardPartTriangle> triangles;
};

// Kind 16397: a round equipment body.
class RoundBodyAttribute : public OTAttributeProperty {
 public:
  RoundBodyAttribute() : OTAttributeProperty(kRoundBodyAttributeKind) {}
  void Scale(double factor) override;  // diameter, height
  double diameter = 0.0;               // "diameter"
  double height = 0.0;                 // "height"
};

// Kinds of the architecture attributes (and of their figures, which carry
// the same number).
constexpr int kArchMemberAttributeKind = 16385;
constexpr int kArchGroupAttributeKind = 16386;

// Kind 16385: one architecture member (column, foundation, wall, beam,
// slab, ceiling, roof, door or window). The member type is the figure's
// class code. Every length is a drawing length: the points and the sizes
// scale with the figure (ScalePoints), the points move with it.
// Number lists are written "a,b,c"; a list may be shorter than its member
// (the rest stays 0), never longer.
class ArchMemberAttribute : public OTAttributeProperty {
 public:
  ArchMemberAttribute() : OTAttributeProperty(kArchMemberAttributeKind) {}
  void ScalePoints(double factor) override;
  void Offset(const FPoint& offset, double height) override;

  FPointArray outline;          // "outline": the definition points (their roles by member type)
  FPointArray referencePoints;  // "referencePoints": 0 the text position; 0 -> 2 the plan direction
  std::string text;             // "memberText": the source text (Shift-JIS)
  double sectionSizes[4] = {};  // "sectionSizes": depth, flange width, web and flange thickness
  int haunchKind = 0;           // "haunchKind" 0..65535 (0 none, 1..8)
  double haunchValues[7] = {};  // "haunchValues": L1, L2, S1, S2, S3, S4, D
  int arcMask = 0;              // "arcMask": bit n, corner n is an arc's middle point
  int levelFlag = 0;            // "levelFlag" 0..255
  int fittingKind = 0;          // "fittingKind" 0..255
  int fittingFlags = 0;         // "fittingFlags" 0..65535
  // Values the conversion log shows.
  double boxSizes[3] = {};      // "boxSizes"
  double roundSize = 0.0;       // "roundSize"
  double trapezoidWidth = 0.0;  // "trapezoidWidth"
  double beamValues[2] = {};    // "beamValues"
  double arcValues[3] = {};     // "arcValues"
  double slabThickness = 0.0;   // "slabThickness"
  double openingSizes[3] = {};  // "openingSizes"
};

// One outline record of an architecture group figure. Text: one "record"
// field per record, "lineWidth;layer;lineColor;lineFont;fillColor;hasFill"
// followed by ";x,y,z" per point (layer and colours unsigned 32-bit, line
// font 0..65535, hasFill 0..255).
struct ArchGroupRecord {
  double lineWidth = 0.0;  // drawing units
  uint32_t layer = 0;      // 2D layer number
  uint32_t lineColor = 0;  // RGB
  int lineFont = 0;
  uint32_t fillColor = 0;  // RGB
  int hasFill = 0;
  FPointArray points;  // the outline, closed implicitly
};

// Kind 16386: an architecture object given as outline records on 2D
// layers, named by a free category text ("Wall", "Slab", "Opening", ...).
class ArchGroupAttribute : public OTAttributeProperty {
 public:
  ArchGroupAttribute() : OTAttributeProperty(kArchGroupAttributeKind) {}
  void ScalePoints(double factor) override;  // points and line widths
  void Offset(const FPoint& offset, double height) override;

  std::vector<ArchGroupRecord> records;  // "record" (repeated), in drawing order
  std::vector<int> pieceBreaks;          // "pieceBreaks": record indices starting an opening piece, "3,5"
  std::string category;                  // "category" (Shift-JIS)
};

// Kinds of the electrical attributes (and of their figures, which carry
// the same number).
constexpr int kElecEquipmentAttributeKind = 20481;
constexpr int kCableWayAttributeKind = 20482;
constexpr int kElecLevelAttributeKind = 20483;

// Kind 20481: one piece of electrical equipment (light, switch, outlet,
// panel, ...). Every length is a drawing length: the points and the sizes
// scale with the figure (ScalePoints; sizes rounded to whole units), the
// points move with it.
class ElecEquipmentAttribute : public OTAttributeProperty {
 public:
  ElecEquipmentAttribute() : OTAttributeProperty(kElecEquipmentAttributeKind) {}
  void ScalePoints(double factor) override;
  void Offset(const FPoint& offset, double height) override;

  // "equipmentKind": 1 fluorescent light, 2 downlight, 3 switch, 4 outlet,
  // 5 panel; any other value is a component of another kind.
  int equipmentKind = 0;
  uint32_t lineColor = 0;  // "lineColor" RGB
  int fillColor = -1;      // "fillColor" RGB; -1 none
  int shape = 0;           // "shape": 1 rectangular, 2 circular
  int width = 0;           // "width", along the X direction
  int depth = 0;           // "depth", along the Y direction
  int height = 0;          // "height", along the up direction
  // "points": P0 insertion point; P1, P2, P3 on the X, Y and up directions
  // seen from P0.
  FPointArray points;
  std::string code;        // "code" (Shift-JIS)
  std::string name;        // "name"; may be empty
  std::string lookupCode;  // "lookupCode": written by the converter (the part list key)
};

// Kind 20482: a cable way (cable duct, tray, raceway, sleeve or busway),
// a straight run or a fitting. Lengths as for the equipment attribute.
class CableWayAttribute : public OTAttributeProperty {
 public:
  CableWayAttribute() : OTAttributeProperty(kCableWayAttributeKind) {}
  void ScalePoints(double factor) override;
  void Offset(const FPoint& offset, double height) override;

  // "wayKind": 1 cable duct, 2 cable tray, 3 raceway, 4 sleeve box, 5 sleeve
  // iron, 6 round sleeve iron, 7 busway.
  int wayKind = 0;
  uint32_t frameColor = 0;  // "frameColor" RGB: bodies and side rails
  int fitting = 0;          // "fitting" 1..18 (1 straight)
  int width = 0;            // "width": section width
  int height = 0;           // "height": section height
  int bendForm = 0;         // "bendForm": 1 rounded, 2 chamfered, 3 square
  int bendRadius = 0;       // "bendRadius": inner radius of bends
  int endLength = 0;        // "endLength": straight ends of fittings; first rung of trays
  int sideWidth = 0;        // "sideWidth": side rail thickness of a tray
  int rungWidth = 0;        // "rungWidth"
  int rungPitch = 0;        // "rungPitch"
  int rungHeight = 0;       // "rungHeight"
  uint32_t rungColor = 0;   // "rungColor" RGB
  int rungCount = 0;        // "rungCount": rungs of a curved tray fitting
  // "paletteFlags" "a,b,c,d", each 0..255: [0] paint flag and [2] second
  // flag of the frame colour's palette index, [1] and [3] the same for
  // the rung colour.
  int paletteFlags[4] = {0, 0, 0, 0};
  // "points": P0 start; P1 end or first port; the rest directions and
  // further ports, by fitting.
  FPointArray points;
};

// Kind 20483: an electrical figure drawn at a level; its own texts are
// raised to the level. The level is a height like the z of a point: it
// scales and moves with the figure.
class ElecLevelAttribute : public OTAttributeProperty {
 public:
  ElecLevelAttribute() : OTAttributeProperty(kElecLevelAttributeKind) {}
  void ScalePoints(double factor) override;
  void Offset(const FPoint& offset, double height) override;

  double level = 0.0;  // "level"
  int grey = 0;        // "grey" 0..255: 1 draws the texts grey
};

// Kind 8193: a conveyance part. The converter reads its fields from the
// bag (convert/conveyance_attribute.h); here only its ports and direction
// points ("points", "directions") move with the figure. Its "extraPoints"
// are a frame of unit vectors and never move.
constexpr int kConveyancePartKind = 8193;
class ConveyancePartProperty : public OTAttributeProperty {
 public:
  ConveyancePartProperty() : OTAttributeProperty(kConveyancePartKind) {}
  void ScalePoints(double factor) override;
  void Offset(const FPoint& offset, double height) override;
};

// ---- Figures (records of type 4, top level or child items).

class OTEntityProperty {
 public:
  OTEntityProperty();
  virtual ~OTEntityProperty();
  OTEntityProperty(const OTEntityProperty&) = delete;
  OTEntityProperty& operator=(const OTEntityProperty&) = delete;

  int GetKind() const { return kind; }
  // 1 dimension, 2 conveyance part, 3 equipment, 4 architecture, 5
  // electrical; 0 for any other class.
  int GetClassCategory() const { return category; }
  // The n-th (from 1) attribute of the kind, or null. `id` 0 matches any id.
  OTAttributeProperty* FindAttribute(int kind, int id, int n) const;
  // The first child figure of the kind, or null.
  OTEntityProperty* FindChildEntity(int kind) const;
  // The first polyline primitive, or null.
  OTPrimPolylineProperty* FindPrimPolyline() const;

  // Offers one item of the middle file (its text and record type) to the
  // figure. 1: the item is a child figure (the caller parses and adds it);
  // 2: the figure's items end here; 0: taken as a primitive or attribute of
  // this figure (an item that does not parse is dropped).
  // Type 9 (the end record) answers 2; type 5 a primitive, type 6 an
  // attribute. Type 4 answers 1, except that a figure text whose "level"
  // is at or above this figure's level (not deeper) answers 2: this
  // figure's end record is missing and the next figure of the sheet
  // begins, which must not become a child. A child deeper than
  // kMaxFigureLevel answers 0 (dropped). Any other type (a record that is
  // no figure item: the sheet, group or section after a figure whose end
  // record is missing) answers 2.
  int AddItemProperty(const std::string& text, int type);
  // Adds a child figure; its level (and its descendants') becomes this
  // figure's level + 1 where it is not deeper already.
  void AddChildEntity(std::unique_ptr<OTEntityProperty> child);

  // Scale and offset of the whole figure with its items and children:
  // primitives are scaled and moved, attributes' points move along (their
  // sizes stay for the attribute's own Scale).
  virtual void Scale(double factor);
  virtual void Offset(const FPoint& offset, double height);

  int kind = 0;
  int level = 0;  // nesting depth: 0 top-level figure, 1 its child, ...
  uint32_t classCode = 0;
  int category = 0;
  uint64_t elementNumber = 0;
  OTFieldBag fields;
  std::vector<std::unique_ptr<OTPrimitiveProperty>> primitives;
  std::vector<std::unique_ptr<OTAttributeProperty>> attributes;
  std::vector<std::unique_ptr<OTEntityProperty>> children;
};

// Deepest figure level taken (a deeper child figure is dropped).
constexpr int kMaxFigureLevel = 32;

// Parses a figure text (record type 4); null when it does not parse.
std::unique_ptr<OTEntityProperty> otCreateEntityProperty(const std::string& text);
// Parses one primitive or attribute text (record types 5 and 6); null when
// it does not parse.
std::unique_ptr<OTPrimitiveProperty> otCreatePrimitiveProperty(const std::string& text);
std::unique_ptr<OTAttributeProperty> otCreateAttributeProperty(const std::string& text);

// ---- Drawing-level properties.

// A global property (record type 8) of kind 0..15.
class OTGlobalProperty {
 public:
  virtual ~OTGlobalProperty();
  int kind = 0;
  OTFieldBag fields;
};
std::unique_ptr<OTGlobalProperty> otCreateGlobalProperty(const std::string& text);

// A 2D layer's property, filed in the middle file's index under the layer
// number.
class OTLayerProperty {
 public:
  // Fills the fields from a text; false (fields reset) when it does not
  // parse. An empty text gives an unnamed layer with zero state bytes.
  // The text may be the whole data of the layer's index entry (filed under
  // the layer number): a leading 4-byte key holding a zero byte is skipped
  // and gives the number when the text has none.
  bool Parse(const std::string& text);
  int number = 0;
  std::string name;  // Shift-JIS; may be empty
  int kind = 0;      // 0 base, 1 architecture, 3 electric, 4/5/7 accessory
  uint8_t state1 = 0;
  uint8_t state2 = 0;
  OTFieldBag fields;
};

// A sheet of a sheet group.
class OTSheetProperty {
 public:
  bool Parse(const std::string& text);
  int number = 0;  // from 1 within its group
  std::string name;
  std::string floorName;
  double scale = 0.0;       // S
  double floorLevel = 0.0;  // drawing units
  int readFlag = 0;
  OTFieldBag fields;
};

class OTSheetGroupProperty {
 public:
  bool Parse(const std::string& text);
  int number = 0;  // from 1 in file order
  std::string name;
  int readFlag = 1;
  OTFieldBag fields;
  std::vector<std::unique_ptr<OTSheetProperty>> sheets;
};

// A line font of the 2D drawing: its number and the 3D line pattern
// number it maps to.
struct OTLineFont {
  int number = 0;
  int pattern = 0;  // 0: not mapped yet
  std::string name;
  std::vector<double> dashes;  // mm, drawn first; empty: solid
};
// Parses a line font text; false when it does not parse.
bool ParseLineFont(const std::string& text, OTLineFont* out);

class LinePattern;  // the application's line pattern table

// The drawing information with its sheet groups, sheets and line fonts.
class OTZumenProperty {
 public:
  // Parses the drawing information text; false when it does not parse.
  bool Parse(const std::string& text);
  // The answer of the Add calls below when nothing was added (a text that
  // does not parse, a group index out of range).
  static constexpr int kNotAdded = -1;
  // Adds a sheet group parsed from its text; its index, or kNotAdded.
  int AddSheetGrp(int number, const std::string& text);
  // Adds a sheet to the group of the index; its index or kNotAdded.
  int AddSheet(int groupIndex, int number, const std::string& text);
  OTSheetGroupProperty* FindSheetGrp(int number) const;
  OTSheetProperty* FindSheet(int groupNumber, int sheetNumber) const;
  bool IsReadSheetGrp(int number) const;
  bool IsReadSheet(int groupNumber, int sheetNumber) const;
  // Every group and sheet is read until the request marks them.
  void SetDefaultReadSheet();
  // Adds a line font parsed from its text; its index or kNotAdded.
  int AddLineFont(const std::string& text);
  // Line fonts without a pattern get the nearest pattern of the table (the
  // table may be null: solid line 1).
  void SetDefaultLineFont(const LinePattern* table);
  // The 3D line pattern number of a 2D line font; 1 for an unknown font.
  int GetLinePatterNumber(int lineFont) const;

  double unitFactor = 1.0;   // U
  double scaleFactor = 1.0;  // F, current
  double sheetFactor = 1.0;  // F * S, current
  int viewRotationKind = 0;
  double viewRotationAngle = 0.0;  // degrees
  OTFieldBag fields;
  std::vector<std::unique_ptr<OTSheetGroupProperty>> groups;
  std::vector<OTLineFont> lineFonts;
};

// The drawing offset applied to every figure when it is accepted (false
// when it is zero). Process-wide, as the core library keeps it.
class OTPropertyFormat {
 public:
  static bool SetOffset(const FPoint& offset, double height);
  static const FPoint& GetOffset();
  static double GetHeight();
};

// Puts the process-wide state of the figure model back (process reset).
void ResetFigureModel();

// ---- Texts of the objects (the inverse of the parses above), for the
// writer of middle files, tools and tests. Each writes the typed members,
// then the object's field bag without the keys the object knows.
std::string FormatZumenText(const OTZumenProperty& zumen);              // record 0
std::string FormatSheetGroupText(const OTSheetGroupProperty& group);    // 2
std::string FormatSheetText(const OTSheetProperty& sheet);              // record 3
std::string FormatEntityText(const OTEntityProperty& figure);           // record 4
std::string FormatPrimitiveText(const OTPrimitiveProperty& primitive);  // 5
std::string FormatAttributeText(const OTAttributeProperty& attribute);  // 6
std::string FormatLineFontText(const OTLineFont& font);                 // record 7
std::string FormatGlobalText(const OTGlobalProperty& global);           // record 8
std::string FormatLayerText(const OTLayerProperty& layer);              // index data text
