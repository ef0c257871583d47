// The part attribute of a conveyance figure, read from and written to the
// key=value fields of its attribute text.
//
// The text comes from the 2D application's hand-over file and is not
// trusted: every value must read whole and every list is bounded, and an
// attribute whose values do not read counts as missing, so that the figure
// is kept as 2D and logged rather than converted from half its data.
#include "convert/conveyance_attribute.h"

#include <charconv>
#include <cmath>
#include <limits>
#include <string_view>

namespace {

// Splits a value at the commas; false when it has more than `limit` parts.
bool SplitCommas(std::string_view value, size_t limit, std::vector<std::string_view>* parts) {
  // Cleared first because EachEntry passes the same vector for every field. The parts are views
  // into the value, so its text must outlive them.
  parts->clear();
  // An empty value gives no parts at all, not one empty part.
  if (value.empty()) return true;
  size_t start = 0;
  while (true) {
    // Tested before a part is added, so the list cannot outgrow the limit: with limit 2, "1,2,3"
    // stores 1 and 2 and fails on reaching 3.
    if (parts->size() >= limit) return false;
    const size_t comma = value.find(',', start);
    if (comma == std::string_view::npos) {
      parts->push_back(value.substr(start));
      return true;
    }
    parts->push_back(value.substr(start, comma - start));
    // After a trailing comma start equals the length, which find and substr accept; "1," therefore
    // gives "1" and an empty last part.
    start = comma + 1;
  }
}

// Parses in 64 bits and then checks the range, so 2147483648 is refused instead of wrapping to a
// negative number. On failure *out is left alone.
bool ReadInt32(std::string_view text, int32_t* out) {
  int64_t value = 0;
  if (!ParseFieldInt(std::string(text), &value)) return false;
  if (value < std::numeric_limits<int32_t>::min() || value > std::numeric_limits<int32_t>::max()) return false;
  *out = static_cast<int32_t>(value);
  return true;
}

bool ReadUint64(std::string_view text, uint64_t* out) {
  if (text.empty() || text.front() == '+' || text.front() == '-') return false;
  uint64_t value = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  // from_chars stops at the first character it cannot use without reporting an error, so "12x" is
  // caught only by comparing the end pointer; a value beyond 64 bits is caught by ec.
  if (ec != std::errc() || end != text.data() + text.size()) return false;
  *out = value;
  return true;
}

bool ReadNumber(std::string_view text, double* out) { return ParseFieldNumber(std::string(text), out); }

// A scalar key: absent leaves the default, present must read.
class FieldReader {
 public:
  // Only a reference to the bag is kept, so the bag must outlive the reader.
  explicit FieldReader(const OTFieldBag& bag) : bag_(bag) {}
  // Starts true and is never set back to true after a failure, so a caller can run all its reads
  // in a row and test once at the end.
  bool ok() const { return ok_; }

  void Int(const char* key, int* out) {
    const std::string* value = bag_.Find(key);
    if (value == nullptr) return;
    int32_t v = 0;
    if (!ReadInt32(*value, &v)) {
      ok_ = false;
      return;
    }
    *out = v;
  }
  // Read as a signed 64-bit number so that the whole unsigned 32-bit range fits: 4294967295 is
  // accepted, while -1 and 4294967296 fail.
  void Color(const char* key, uint32_t* out) {
    const std::string* value = bag_.Find(key);
    if (value == nullptr) return;
    int64_t v = 0;
    if (!ParseFieldInt(*value, &v) || v < 0 || v > 0xFFFFFFFFll) {
      ok_ = false;
      return;
    }
    *out = static_cast<uint32_t>(v);
  }
  void Number(const char* key, double* out) {
    const std::string* value = bag_.Find(key);
    if (value != nullptr && !ParseFieldNumber(*value, out)) ok_ = false;
  }
  void Text(const char* key, std::string* out) {
    const std::string* value = bag_.Find(key);
    if (value != nullptr && !UnescapeFieldText(*value, out)) ok_ = false;
  }
  // `limit`: the largest coordinate a point may have (0: any finite one).
  void Points(const char* key, FPointArray* out, double limit = 0.0) {
    const std::string* value = bag_.Find(key);
    if (value == nullptr) return;
    // Parsed into a local list, so *out is replaced only after the count and the coordinates have
    // passed.
    FPointArray points;
    if (!ParseFieldPoints(*value, &points) || points.size() > kMaxConveyanceListEntries) {
      ok_ = false;
      return;
    }
    // Each axis is compared on its own and by absolute value; this is not a limit on the distance
    // from the origin.
    if (limit > 0.0) {
      for (const FPoint& p : points) {
        if (std::fabs(p.x) > limit || std::fabs(p.y) > limit || std::fabs(p.z) > limit) {
          ok_ = false;
          return;
        }
      }
    }
    *out = std::move(points);
  }
  // Up to `count` numbers; the rest stay 0.
  void Numbers(const char* key, double* out, size_t count) {
    const std::string* value = bag_.Find(key);
    if (value == nullptr) return;
    std::vector<std::string_view> parts;
    // More than count parts fail the record, but fewer are accepted: "100,50" read with count 4
    // gives 100, 50, 0, 0.
    if (!SplitCommas(*value, count, &parts)) {
      ok_ = false;
      return;
    }
    // Cleared only once the key is known to be present and short enough. A present but empty value
    // thus sets all the numbers to 0, while an absent key keeps the defaults.
    for (size_t i = 0; i < count; ++i) out[i] = 0.0;
    for (size_t i = 0; i < parts.size(); ++i) {
      if (!ReadNumber(parts[i], &out[i])) ok_ = false;
    }
  }
  void NumberList(const char* key, std::vector<double>* out) {
    const std::string* value = bag_.Find(key);
    if (value == nullptr) return;
    std::vector<std::string_view> parts;
    if (!SplitCommas(*value, kMaxConveyanceListEntries, &parts)) {
      ok_ = false;
      return;
    }
    // Sized before reading, so that each number can be parsed straight into its place.
    out->assign(parts.size(), 0.0);
    for (size_t i = 0; i < parts.size(); ++i) {
      if (!ReadNumber(parts[i], &(*out)[i])) ok_ = false;
    }
  }
  // One entry per field of the key, split at commas into at most `most`
  // parts; parse fills the entry and returns false for a field that fails
  // the record (the entries stop there).
  template <typename Entry, typename Parse>
  void EachEntry(const char* key, size_t most, std::vector<Entry>* out, Parse parse) {
    // The strings are held here for the whole loop because the views in parts point into them.
    const std::vector<std::string> values = bag_.FindAll(key);
    if (values.size() > kMaxConveyanceListEntries) {
      ok_ = false;
      return;
    }
    // Unlike a scalar key, a key without any field does not keep earlier contents: the list ends
    // up empty.
    out->clear();
    std::vector<std::string_view> parts;
    for (const std::string& value : values) {
      Entry entry;
      // Entries already added stay in the list after a failure; this does no harm because
      // ReadConveyancePartFields discards the whole record when ok() is false.
      if (!SplitCommas(value, most, &parts) || !parse(parts, &entry)) {
        ok_ = false;
        return;
      }
      out->push_back(entry);
    }
  }
  // One entry per field of the key: two integers, then up to `reals`
  // numbers, of which the first `sizes` are sizes of the connection (at
  // most kMaxConveyanceLength either way).
  template <typename Entry, typename Fill>
  void Entries(const char* key, size_t reals, size_t sizes, std::vector<Entry>* out, Fill fill) {
    // For rectConnection (5 reals, 2 sizes) the field "1,2,300,200" gives own 1, partner 2 and the
    // numbers 300, 200, 0, 0, 0; an eighth part would fail the split.
    EachEntry(key, 2 + reals, out, [&](const std::vector<std::string_view>& parts, Entry* entry) {
      if (parts.size() < 2) return false;
      // Room for eight numbers, so reals must not exceed 8; the present callers pass 5, 3 and 4.
      double numbers[8] = {0, 0, 0, 0, 0, 0, 0, 0};
      // A bad number sets ok_ and reading goes on, while too few parts return false and stop the
      // list; either way the record fails.
      if (!ReadInt32(parts[0], &entry->own) || !ReadInt32(parts[1], &entry->partner)) ok_ = false;
      for (size_t i = 2; i < parts.size(); ++i) {
        if (!ReadNumber(parts[i], &numbers[i - 2])) ok_ = false;
        if (i - 2 < sizes && std::fabs(numbers[i - 2]) > kMaxConveyanceLength) ok_ = false;
      }
      fill(entry, numbers);
      return true;
    });
  }
  void Links(std::vector<ConveyanceLinkEntry>* out) {
    // All five parts are required here, whereas Entries lets trailing numbers be left out. The
    // element number is read as unsigned 64-bit, the other four as 32-bit integers.
    EachEntry("link", 5, out, [](const std::vector<std::string_view>& parts, ConveyanceLinkEntry* entry) {
      return parts.size() == 5 && ReadUint64(parts[0], &entry->element) && ReadInt32(parts[1], &entry->value3) &&
             ReadInt32(parts[2], &entry->value4) && ReadInt32(parts[3], &entry->connection) &&
             ReadInt32(parts[4], &entry->value6);
    });
  }

 private:
  const OTFieldBag& bag_;
  bool ok_ = true;
};

// Writes all count values, zeros included, with commas only between them, so that SplitCommas gets
// the same number of parts back; a count of 0 gives an empty text.
std::string JoinNumbers(const double* values, size_t count) {
  std::string s;
  for (size_t i = 0; i < count; ++i) {
    if (i > 0) s += ',';
    s += FormatFieldNumber(values[i]);
  }
  return s;
}

// Forms the two leading integers that Entries expects before the numbers of a connection.
std::string EntryHead(int own, int partner) { return std::to_string(own) + "," + std::to_string(partner); }

// Every key the record writes (removed before it writes them again).
constexpr const char* kKeys[] = {"code",          "name",           "sizeClass",       "specIndex",
                                 "flag",          "sizeNumber",     "length",          "sizeValues",
                                 "shapeValues",   "partValues",     "elevationOffset", "elevationFlag",
                                 "numberFlag",    "gasColor",       "gasColorFlag",    "bendRadii",
                                 "defaultRadius", "extraSize",      "points",          "directions",
                                 "extraPoints",   "rectConnection", "roundConnection", "pairConnection",
                                 "link"};

}  // namespace

bool ReadConveyancePartFields(const OTAttributeProperty& attribute, ConveyancePartAttribute* out) {
  if (out == nullptr) return false;
  // Filled locally and moved to *out only when everything has read, so a failed read leaves the
  // caller's record untouched. Absent scalar keys keep the defaults of this fresh record.
  ConveyancePartAttribute part;
  FieldReader r(attribute.fields);
  r.Text("code", &part.partCode);
  r.Text("name", &part.partName);
  r.Int("sizeClass", &part.sizeClass);
  r.Int("specIndex", &part.specIndex);
  r.Int("flag", &part.flag);
  r.Int("sizeNumber", &part.sizeNumber);
  r.Number("length", &part.length);
  r.Numbers("sizeValues", part.sizeValues, 4);
  r.Numbers("shapeValues", part.shapeValues, 8);
  r.Numbers("partValues", part.partValues, 16);
  r.Int("elevationOffset", &part.elevationOffset);
  r.Int("elevationFlag", &part.elevationFlag);
  r.Int("numberFlag", &part.numberFlag);
  r.Color("gasColor", &part.gasColor);
  r.Int("gasColorFlag", &part.gasColorFlag);
  r.NumberList("bendRadii", &part.bendRadii);
  r.Number("defaultRadius", &part.defaultRadius);
  r.Number("extraSize", &part.extraSize);
  // Only these points are held to kMaxConveyanceLength; the directions and extra points below are
  // read without a coordinate limit.
  r.Points("points", &part.points, kMaxConveyanceLength);
  r.Points("directions", &part.directions);
  r.Points("extraPoints", &part.extraPoints);
  // The 5 is how many numbers may follow the two integers, and the 2 holds width and height to the
  // length limit. The order of v must match the order in which AddConveyancePartFields writes
  // them.
  r.Entries("rectConnection", 5, 2, &part.rectConnections, [](ConveyanceRectConnection* e, const double* v) {
    e->width = v[0];
    e->height = v[1];
    e->value3 = v[2];
    e->value4 = v[3];
    e->value5 = v[4];
  });
  r.Entries("roundConnection", 3, 1, &part.roundConnections, [](ConveyanceRoundConnection* e, const double* v) {
    e->diameter = v[0];
    e->value2 = v[1];
    e->value3 = v[2];
  });
  r.Entries("pairConnection", 4, 2, &part.pairConnections, [](ConveyancePairConnection* e, const double* v) {
    e->size1 = v[0];
    e->size2 = v[1];
    e->value3 = v[2];
    e->value4 = v[3];
  });
  r.Links(&part.links);
  // The one test for all the reads above: a single bad value rejects the whole part.
  if (!r.ok()) return false;
  *out = std::move(part);
  return true;
}

// A missing attribute and an unreadable one both return false, so the caller cannot tell them
// apart.
bool ReadConveyancePartAttribute(const OTEntityProperty& figure, ConveyancePartAttribute* out) {
  const OTAttributeProperty* attribute = figure.FindAttribute(kConveyancePartAttributeKind, 0, 1);
  if (attribute == nullptr || out == nullptr) return false;
  return ReadConveyancePartFields(*attribute, out);
}

void AddConveyancePartFields(const ConveyancePartAttribute& part, OTFieldBag* bag) {
  if (bag == nullptr) return;
  // Old fields go first, since connections and links use one field each under a repeated key and
  // would otherwise pile up next to the new ones. A key added below must also be listed in kKeys;
  // keys not listed there stay in the bag.
  for (const char* key : kKeys) bag->Remove(key);
  if (!part.partCode.empty()) bag->AddText("code", part.partCode);
  if (!part.partName.empty()) bag->AddText("name", part.partName);
  bag->AddInt("sizeClass", part.sizeClass);
  bag->AddInt("specIndex", part.specIndex);
  bag->AddInt("flag", part.flag);
  bag->AddInt("sizeNumber", part.sizeNumber);
  bag->AddDouble("length", part.length);
  bag->Add("sizeValues", JoinNumbers(part.sizeValues, 4));
  bag->Add("shapeValues", JoinNumbers(part.shapeValues, 8));
  // The sixteen part values are written only if at least one is not 0; without the key, reading
  // leaves them at their defaults.
  bool anyPartValue = false;
  for (double v : part.partValues) anyPartValue = anyPartValue || v != 0.0;
  if (anyPartValue) bag->Add("partValues", JoinNumbers(part.partValues, 16));
  bag->AddInt("elevationOffset", part.elevationOffset);
  bag->AddInt("elevationFlag", part.elevationFlag);
  bag->AddInt("numberFlag", part.numberFlag);
  bag->AddInt("gasColor", part.gasColor);
  bag->AddInt("gasColorFlag", part.gasColorFlag);
  if (!part.bendRadii.empty()) bag->Add("bendRadii", JoinNumbers(part.bendRadii.data(), part.bendRadii.size()));
  bag->AddDouble("defaultRadius", part.defaultRadius);
  bag->AddDouble("extraSize", part.extraSize);
  if (!part.points.empty()) bag->AddPoints("points", part.points);
  if (!part.directions.empty()) bag->AddPoints("directions", part.directions);
  if (!part.extraPoints.empty()) bag->AddPoints("extraPoints", part.extraPoints);
  // One field per connection with seven parts, two integers and five numbers, which is exactly the
  // most that the reader accepts for this key.
  for (const ConveyanceRectConnection& c : part.rectConnections) {
    const double v[5] = {c.width, c.height, c.value3, c.value4, c.value5};
    bag->Add("rectConnection", EntryHead(c.own, c.partner) + "," + JoinNumbers(v, 5));
  }
  for (const ConveyanceRoundConnection& c : part.roundConnections) {
    const double v[3] = {c.diameter, c.value2, c.value3};
    bag->Add("roundConnection", EntryHead(c.own, c.partner) + "," + JoinNumbers(v, 3));
  }
  for (const ConveyancePairConnection& c : part.pairConnections) {
    const double v[4] = {c.size1, c.size2, c.value3, c.value4};
    bag->Add("pairConnection", EntryHead(c.own, c.partner) + "," + JoinNumbers(v, 4));
  }
  // The five parts must keep this order and number, because Links assigns them by position and
  // refuses any other count.
  for (const ConveyanceLinkEntry& l : part.links) {
    bag->Add("link", std::to_string(l.element) + "," + std::to_string(l.value3) + "," + std::to_string(l.value4) + "," +
                         std::to_string(l.connection) + "," + std::to_string(l.value6));
  }
}

// Fills a temporary attribute of the conveyance part kind, so the text holds only the fields
// written from this part.
std::string FormatConveyancePartText(const ConveyancePartAttribute& part) {
  OTAttributeProperty attribute(kConveyancePartAttributeKind);
  AddConveyancePartFields(part, &attribute.fields);
  return FormatAttributeText(attribute);
}
