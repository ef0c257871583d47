#pragma once
// The part attribute of a conveyance figure (attribute kind 8193): what the
// 2D application tells about a pipe, duct, fitting, valve or sleeve — its
// part code and name, size class, spec index, points, connection lists and
// link entries. The figure model keeps the attribute's fields in its field
// bag; ReadConveyancePartAttribute reads them into this record and
// AddConveyancePartFields writes a record back (for the writer of middle
// files and for tests).
//
// Keys of the attribute text (docs/design.md, "The middle file and its
// texts"); absent keys give the defaults in brackets:
//   code, name              texts (empty)
//   sizeClass               int (0; 2 rectangular duct, 3 round duct)
//   specIndex               int (254: no spec entry)
//   flag, sizeNumber        ints (0)
//   length                  number (0)
//   sizeValues              up to 4 numbers "a,b,c,d" (zeros)
//   shapeValues             up to 8 numbers (zeros)
//   partValues              up to 16 numbers (zeros; written only when one
//                           is not 0): the part values, the steel section
//                           sizes among them
//   elevationOffset, elevationFlag, numberFlag   ints (0)
//   gasColor                RGB, red in the low byte (0); gasColorFlag int (0)
//   bendRadii               numbers "r1,r2,..." (none); defaultRadius (0)
//   extraSize               number (0)
//   points, directions, extraPoints   point lists "x,y,z;x,y,z" (none)
//   rectConnection          one per entry "own,partner,width,height,v3,v4,v5"
//   roundConnection         one per entry "own,partner,diameter,v2,v3"
//   pairConnection          one per entry "own,partner,size1,size2,v3,v4"
//   link                    one per entry "element,value3,value4,connection,value6"
// own, partner, connection and the link values are 32-bit integers, the
// link element an unsigned 64-bit number, the rest numbers. A list value
// may hold fewer numbers than its size (the rest 0) but not more. A value
// that does not read, a list longer than kMaxConveyanceListEntries, or a
// point of `points` with a coordinate or a connection with a size (width,
// height, diameter, size1, size2) beyond kMaxConveyanceLength either way
// makes the whole attribute unreadable (the figure counts as having none).
//
// Points move with the figure (the figure model's ScalePoints and Offset
// do not reach the field bag, so the reader takes them as the text holds
// them). UI thread only.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "handover/figure_props.h"

constexpr int kConveyancePartAttributeKind = 8193;
// The attribute of an attached figure: "owner" = the element number of the
// conveyance part the figure belongs to.
constexpr int kAttachedFigureAttributeKind = 8194;
// Spec index of a part without spec entry.
constexpr int kNoSpecIndex = 254;
// Longest list (entries, points, radii) a reader accepts.
constexpr size_t kMaxConveyanceListEntries = 4096;
// Largest coordinate of a part's point (drawing units, after the figure
// was scaled and moved) and largest size of a connection: the routes take
// a box of this size as holding every point, a run out to a farther point
// would be laid as millions of pipe pieces (or, farther still, never
// finish), and size labels show sizes as whole numbers.
constexpr double kMaxConveyanceLength = 1e8;

// A rectangular connection: own number, partner number, width, height and
// three further values (the fifth is the air flow).
struct ConveyanceRectConnection {
  int own = 0;
  int partner = 0;
  double width = 0.0;
  double height = 0.0;
  double value3 = 0.0;
  double value4 = 0.0;
  double value5 = 0.0;  // flow, in the drawing's flow unit
};

// A round connection: diameter and two further values.
struct ConveyanceRoundConnection {
  int own = 0;
  int partner = 0;
  double diameter = 0.0;
  double value2 = 0.0;
  double value3 = 0.0;
};

// A paired connection (refrigerant pipes: two sizes).
struct ConveyancePairConnection {
  int own = 0;
  int partner = 0;
  double size1 = 0.0;
  double size2 = 0.0;
  double value3 = 0.0;
  double value4 = 0.0;
};

// A link entry: the six 32-bit values of the family's record, the first two
// being the connected figure's element number.
struct ConveyanceLinkEntry {
  uint64_t element = 0;  // values 1-2
  int32_t value3 = 0;    // the code
  int32_t value4 = 0;
  int32_t connection = 0;  // value 5: the point index it belongs to
  int32_t value6 = 0;      // the further value
};

struct ConveyancePartAttribute {
  std::string partCode;  // "code", CP932
  std::string partName;  // "name", CP932 (log lines, display names)
  int sizeClass = 0;     // 2 and 3 ducts, 3 a round duct
  int specIndex = kNoSpecIndex;
  int flag = 0;
  int sizeNumber = 0;  // appended to the part code for some figure kinds
  double length = 0.0;
  double sizeValues[4] = {0.0, 0.0, 0.0, 0.0};
  double shapeValues[8] = {0.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0};
  double partValues[16] = {};  // "&1".."&16" of the mapping table
  int elevationOffset = 0;
  int elevationFlag = 0;
  int numberFlag = 0;
  uint32_t gasColor = 0;  // RGB
  int gasColorFlag = 0;
  std::vector<double> bendRadii;
  double defaultRadius = 0.0;
  double extraSize = 0.0;
  FPointArray points;       // ports and vertices; the first is the origin
  FPointArray directions;   // 2 to 4 direction points D0..D3
  FPointArray extraPoints;  // orientation frame of equipment-made parts
  std::vector<ConveyanceRectConnection> rectConnections;
  std::vector<ConveyanceRoundConnection> roundConnections;
  std::vector<ConveyancePairConnection> pairConnections;
  std::vector<ConveyanceLinkEntry> links;
};

// The connection part of a port (the fields of the port's `jktable`
// record that ConveyanceConverter::ReadPortRecord fills; the caller presets them,
// -1 as "none", and sets the part's own element number itself).
struct ConveyancePortLink {
  int32_t own = -1;                   // bytes 16-19: the connection number n
  int32_t partner = -1;               // bytes 20-23: the partner's number
  uint64_t connected = ~uint64_t{0};  // bytes 8-15: link entry values 1-2
  int32_t values[3] = {-1, -1, -1};   // bytes 24-35: link values 3, 4 and 6
};

// Sizes of a port (the ten values of its `kazu` record, named by
// kazu_field) as ReadPortRecord sets them: kSize1 the width, diameter or
// first size, kSize2 the height or second size, kWaterFlow the third value,
// kAirflow the fourth value; for a rectangular connection kAirflow is its
// fifth value (the flow) divided by the flow unit factor.
inline constexpr int kPortSizeCount = 10;

// The figure kind of a conveyance figure (8704 HVAC duct, 8962 plumbing
// pipe ...: 0x1000 x category + n) is the figure's "class" code; its
// "kind" is the figure class that selects the converter (8193 conveyance
// part, 8194 attached figure).
inline int GetConveyanceFigureKind(const OTEntityProperty& figure) { return static_cast<int>(figure.classCode); }

// Fills `out` from the figure's first attribute of kind 8193; false (out
// untouched) when the figure has none or its fields do not read.
bool ReadConveyancePartAttribute(const OTEntityProperty& figure, ConveyancePartAttribute* out);
// The same from one attribute's fields (its kind is not checked).
bool ReadConveyancePartFields(const OTAttributeProperty& attribute, ConveyancePartAttribute* out);
// Writes the record's fields into the bag (replacing the keys above; other
// keys stay), so that reading them back gives the same record. Defaults
// and empty lists are written too, except empty texts and lists.
void AddConveyancePartFields(const ConveyancePartAttribute& part, OTFieldBag* bag);
// The attribute text (record type 6) of the record: "kind=8193", "id=0",
// then its fields.
std::string FormatConveyancePartText(const ConveyancePartAttribute& part);
