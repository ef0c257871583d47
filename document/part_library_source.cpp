// The readable source of a shipped part library and its archive.
#include "document/part_library_source.h"

#include <charconv>
#include <cmath>
#include <cstring>
#include <numbers>
#include <set>
#include <sstream>

namespace {

struct Vec {
  double x = 0.0, y = 0.0, z = 0.0;
};

Vec Sub(const Vec& a, const Vec& b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
Vec Add(const Vec& a, const Vec& b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
Vec Scale(const Vec& a, double s) { return {a.x * s, a.y * s, a.z * s}; }
Vec Cross(const Vec& a, const Vec& b) { return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x}; }
double Length(const Vec& a) { return std::sqrt(a.x * a.x + a.y * a.y + a.z * a.z); }

// What adding a shape came to: its triangles; none for a shape without
// extent; none for a shape whose corners or face normals overflow a double
// (finite numbers can, and the archive would get NaN normals).
enum class Made { kMade, kNoExtent, kTooLarge };

bool Finite(const Vec& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

// Appends one triangle with its face normal.
Made AddTriangle(const Vec& a, const Vec& b, const Vec& c, std::vector<PartTriangle>* out) {
  if (!Finite(a) || !Finite(b) || !Finite(c)) return Made::kTooLarge;
  const Vec n = Cross(Sub(b, a), Sub(c, a));
  if (!Finite(n)) return Made::kTooLarge;
  // Finite components can still have a length that overflows: edges around 1e100 give a normal
  // around 1e200, whose square is infinite.
  const double length = Length(n);
  if (!std::isfinite(length)) return Made::kTooLarge;
  // The cross product's length is twice the triangle's area, so repeated or collinear corners end
  // here. The corners (0,0,0), (1,0,0), (2,0,0) give length 0, which the division below could not
  // take.
  if (!(length > 1e-12)) return Made::kNoExtent;
  const Vec unit = Scale(n, 1.0 / length);
  PartTriangle t{};
  const Vec* corners[3] = {&a, &b, &c};
  for (int i = 0; i < 3; ++i) {
    t.v[i].x = corners[i]->x;
    t.v[i].y = corners[i]->y;
    t.v[i].z = corners[i]->z;
    t.v[i].extra[0] = unit.x;
    t.v[i].extra[1] = unit.y;
    t.v[i].extra[2] = unit.z;
  }
  out->push_back(t);
  return Made::kMade;
}

// Splits the quad along its a-c diagonal and keeps its winding. When the second triangle fails the
// first stays in `out`; ParsePartLibrarySource cuts the shape back.
Made AddQuad(const Vec& a, const Vec& b, const Vec& c, const Vec& d, std::vector<PartTriangle>* out) {
  const Made first = AddTriangle(a, b, c, out);
  return first != Made::kMade ? first : AddTriangle(a, c, d, out);
}

Made AddBox(const double v[6], std::vector<PartTriangle>* out) {
  // Sorting each axis lets the source give any two opposite corners, and keeps the face windings
  // below outward. X values 10 and 0 become x0 = 0 and x1 = 10.
  const double x0 = std::fmin(v[0], v[3]), x1 = std::fmax(v[0], v[3]);
  const double y0 = std::fmin(v[1], v[4]), y1 = std::fmax(v[1], v[4]);
  const double z0 = std::fmin(v[2], v[5]), z1 = std::fmax(v[2], v[5]);
  const Vec p[8] = {{x0, y0, z0}, {x1, y0, z0}, {x1, y1, z0}, {x0, y1, z0},
                    {x0, y0, z1}, {x1, y0, z1}, {x1, y1, z1}, {x0, y1, z1}};
  // Indices 0-3 go round the low z side and 4-7 repeat them at high z. Each face runs
  // counter-clockwise seen from outside, which turns its cross product outward; reordering a row
  // can flip its normals.
  const int faces[6][4] = {{0, 3, 2, 1}, {4, 5, 6, 7}, {0, 1, 5, 4}, {1, 2, 6, 5}, {2, 3, 7, 6}, {3, 0, 4, 7}};
  for (const auto& f : faces) {
    const Made made = AddQuad(p[f[0]], p[f[1]], p[f[2]], p[f[3]], out);
    if (made != Made::kMade) return made;
  }
  return Made::kMade;
}

Made AddCylinder(const double v[7], int sides, std::vector<PartTriangle>* out) {
  const Vec a{v[0], v[1], v[2]};
  const Vec b{v[3], v[4], v[5]};
  const double r = v[6];
  const Vec axis = Sub(b, a);
  const double length = Length(axis);
  if (!Finite(axis) || !std::isfinite(length)) return Made::kTooLarge;
  if (!(length > 1e-9) || !(r > 0.0)) return Made::kNoExtent;
  const Vec w = Scale(axis, 1.0 / length);
  // A side direction not parallel to the axis: the world axis least along it.
  const Vec helper = std::fabs(w.z) < 0.9 ? Vec{0.0, 0.0, 1.0} : Vec{1.0, 0.0, 0.0};
  Vec u = Cross(helper, w);
  // The 0.9 limit keeps this divisor well above zero: the helper and the unit axis never come
  // closer to parallel than a cosine of 0.9, so their cross product is at least about 0.44 long.
  u = Scale(u, 1.0 / Length(u));
  // u, s and w form a right-handed set of unit vectors, so the ring runs counter-clockwise seen
  // from beyond b looking back to a. The windings below depend on that.
  const Vec s = Cross(w, u);
  std::vector<Vec> ring(static_cast<size_t>(sides));
  for (int i = 0; i < sides; ++i) {
    const double angle = 2.0 * std::numbers::pi * i / sides;
    // Ring entries are offsets from the axis, so the same ring serves both ends.
    ring[static_cast<size_t>(i)] = Add(Scale(u, r * std::cos(angle)), Scale(s, r * std::sin(angle)));
  }
  for (int i = 0; i < sides; ++i) {
    const Vec& p = ring[static_cast<size_t>(i)];
    // The remainder closes the ring: with 3 sides, the last step joins point 2 to point 0.
    const Vec& q = ring[static_cast<size_t>((i + 1) % sides)];
    Made made = AddQuad(Add(a, p), Add(a, q), Add(b, q), Add(b, p), out);
    // The cap at a takes q before p and the cap at b takes p before q, because their outward
    // normals point opposite ways along the axis.
    if (made == Made::kMade) made = AddTriangle(a, Add(a, q), Add(a, p), out);
    if (made == Made::kMade) made = AddTriangle(b, Add(b, p), Add(b, q), out);
    if (made != Made::kMade) return made;
  }
  return Made::kMade;
}

// The whole word must be one finite number: "1e3" gives 1000, while "12mm" stops early, "1e999" is
// out of range, and "inf" parses but is not finite. A leading '+' is refused by from_chars.
bool ParseNumber(const std::string& word, double* value) {
  const char* first = word.data();
  const char* last = first + word.size();
  const auto [end, ec] = std::from_chars(first, last, *value);
  return ec == std::errc() && end == last && std::isfinite(*value);
}

std::vector<std::string> Words(const std::string& line) {
  std::vector<std::string> words;
  std::istringstream in(line);
  std::string word;
  while (in >> word) words.push_back(word);
  return words;
}

}  // namespace

bool ParsePartLibrarySource(const std::string& text, const std::string& fileName, PartLibrarySource* library,
                            std::string* error) {
  // Names and the triangle total start from what the library already holds, so both limits span
  // several sources parsed into one library.
  std::set<std::string> names;
  for (const auto& [name, shape] : library->parts) names.insert(name);
  size_t triangles = 0;
  for (const auto& [name, shape] : library->parts) triangles += shape.size();

  int lineNumber = 0;
  size_t start = 0;
  auto fail = [&](const std::string& what) {
    if (error) *error = fileName + ":" + std::to_string(lineNumber) + ": " + what;
    return false;
  };
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(start, end - start);
    // Without a final newline this passes the end of the text and stops the loop.
    start = end + 1;
    ++lineNumber;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.size() > kMaxPartSourceLine) return fail("line too long");
    const std::vector<std::string> words = Words(line);
    if (words.empty() || words[0][0] == '#') continue;
    const std::string& keyword = words[0];
    if (keyword == "part") {
      if (words.size() != 2) return fail("part takes one name");
      const std::string& name = words[1];
      if (name.size() < 2 || name[0] != '%' || name.size() > kMaxPartNameLength)
        return fail("a part name begins with '%' and has 1 to 254 more characters");
      if (!names.insert(name).second) return fail("part " + name + " is named twice");
      library->parts.emplace_back(name, std::vector<PartTriangle>());
      continue;
    }
    size_t count = 0;
    if (keyword == "box")
      count = 6;
    else if (keyword == "cylinder")
      count = 8;
    else if (keyword == "triangle")
      count = 9;
    else
      return fail("unknown statement '" + keyword + "'");
    if (library->parts.empty()) return fail(keyword + " before the first part");
    if (words.size() != count + 1) return fail(keyword + " takes " + std::to_string(count) + " numbers");
    double v[9] = {};
    for (size_t i = 0; i < count; ++i)
      if (!ParseNumber(words[i + 1], &v[i])) return fail("'" + words[i + 1] + "' is not a number");
    std::vector<PartTriangle>& shape = library->parts.back().second;
    // The shape functions append as they go, so a failed one can leave triangles behind. A box
    // flat in z fails after four: a part that held 12 is cut back from 16 to 12.
    const size_t before = shape.size();
    Made made = Made::kNoExtent;
    if (keyword == "box") {
      made = AddBox(v, &shape);
    } else if (keyword == "cylinder") {
      const double sides = v[7];
      // The range is checked while the count is still a double, since converting one too large for
      // an int is undefined. 12.0 passes; 12.5 does not.
      if (sides != std::floor(sides) || sides < 3 || sides > kMaxCylinderSides)
        return fail("a cylinder has 3 to 256 sides");
      made = AddCylinder(v, static_cast<int>(sides), &shape);
    } else {
      made = AddTriangle({v[0], v[1], v[2]}, {v[3], v[4], v[5]}, {v[6], v[7], v[8]}, &shape);
    }
    if (made != Made::kMade) {
      shape.resize(before);
      return fail(keyword + (made == Made::kTooLarge ? " is too large" : " has no extent"));
    }
    triangles += shape.size() - before;
    if (triangles > kMaxPartLibraryTriangles) return fail("too many triangles");
  }
  return true;
}

std::string BuildPartArchive(const PartLibrarySource& library) {
  if (library.parts.empty()) return std::string();
  std::string out;
  auto put32 = [&out](uint32_t value) {
    char bytes[4];
    std::memcpy(bytes, &value, sizeof bytes);  // the archive is little-endian, as this machine
    out.append(bytes, sizeof bytes);
  };
  // The first block begins right after the entry table. One part named "%ab" gives 4 + 4 + 3 + 4 =
  // 15.
  uint64_t offset = 4;
  for (const auto& [name, shape] : library.parts) offset += 4 + name.size() + 4;
  put32(static_cast<uint32_t>(library.parts.size()));
  for (const auto& [name, shape] : library.parts) {
    put32(static_cast<uint32_t>(name.size()));
    out += name;
    put32(static_cast<uint32_t>(offset));
    // This must match what the loop below writes: the block's length word, the triangle count from
    // SerializePartRecords, then the triangles. A part without shapes still takes 8 bytes.
    offset += 4 + 4 + shape.size() * kPartTriangleSize;
  }
  for (const auto& [name, shape] : library.parts) {
    PartRecords records;
    records.records = shape;
    const std::string block = SerializePartRecords(records);
    // The length leaves out its own four bytes; ReadPartFromArchive reads it at the entry's offset
    // before the block.
    put32(static_cast<uint32_t>(block.size()));
    out += block;
  }
  return out;
}
