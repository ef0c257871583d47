// Label templates of routes. A template is the user's text with
// placeholders; every value is worked out from the route's records first,
// then the placeholders are replaced in a fixed order, each in every place
// it occurs (text put in by an earlier replacement is seen only by the
// later ones, so a size format may itself hold "%サイズ1%").
#include "convert/label_templates.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

#include "convert_arch_elec/entity_kind.h"
#include "entitygeom/text_geometry.h"
#include "handover/core_tables.h"
#include "handover/material_classes.h"
#include "parts/route_links.h"
#include "parts/size_tables.h"
#include "parts/table_files.h"
#include "platform/jtext.h"
#include "platform/mode.h"
#include "platform/paths.h"
#include "platform/settings.h"
#include "platform/text.h"
#include "solids/routes/route_gathering.h"
#include "store/dictionary.h"
#include "store/domain_records.h"
#include "store/entity_classes.h"
#include "store/primitives.h"
#include "store/store.h"

namespace {

// Material class bits (CheckMaterial mode 3).
constexpr int kClassRefrigerantPair = 0x08;  // sizes of both pipes in reals 3 and 4
constexpr int kClassRefrigerantSingle = 0x20;
constexpr int kLabelTemplatesClassPipe = 0x00ff;
constexpr int kClassFlexible = 0x6004;
constexpr int kClassMeasured = 0xf0ff;  // pipes and round ducts: lengths, slopes, material names

// Ends of a line closer than this in height are level; a plan length this
// small is a vertical route.
constexpr double kTolerance = 0.1;

// The format keys of one material class.
struct FormatKeys {
  int bits;    // the class test: any of these bits
  bool exact;  // true: the one bit must be set (the same test for a single bit)
  const char* size;
  const char* height;
  const char* slope;
  const char* sizeDefault;    // UTF-8, null: empty
  const char* heightDefault;  // UTF-8, null: empty
};

// Tested in this order; the first that applies wins.
constexpr FormatKeys kFormatKeys[] = {
    {kClassRefrigerantPair, true, "ApKoshoReibaiFmt", "ApKoshoReibaiFmtH", "ApKoshoReibaiFmtS", nullptr, nullptr},
    {kClassRefrigerantSingle, true, "ApKoshoReibaiSFmt", "ApKoshoReibaiSFmtH", "ApKoshoReibaiSFmtS", "%サイズ1%",
     "FL%高さ(1)%"},
    {kLabelTemplatesClassPipe, false, "ApKoshoPipeFmt", "ApKoshoPipeFmtH", "ApKoshoPipeFmtS", nullptr, nullptr},
    {kMaterialClassRoundDuct, false, "ApKoshoMaruFmt", "ApKoshoMaruFmtH", "ApKoshoMaruFmtS", nullptr, nullptr},
    {kMaterialClassRectDuct, false, "ApKoshoKakuFmt", "ApKoshoKakuFmtH", "ApKoshoKakuFmtS", nullptr, nullptr},
};

struct ClassFormats {
  std::string size;
  std::string height;
  std::string slope;
};

std::string ReadFormat(const char* key, const char* utf8Default) {
  std::string value = utf8Default != nullptr ? Jp(utf8Default) : "";
  GetIniString(key, value);
  return value;
}

// Offset of the first `what` in `text` at or after `from` that starts on a
// character of the Shift-JIS text (a trail byte never starts a match).
size_t FindSjis(const std::string& text, std::string_view what, size_t from) {
  if (what.empty()) return std::string::npos;
  size_t i = 0;
  while (i < text.size()) {
    if (i >= from && text.compare(i, what.size(), what) == 0) return i;
    i += IsSjisLeadByte(static_cast<unsigned char>(text[i])) && i + 1 < text.size() ? 2 : 1;
  }
  return std::string::npos;
}

// Replaces every `what` by `with`; the inserted text is not searched again.
void ReplaceAll(std::string* text, std::string_view what, std::string_view with) {
  size_t at = FindSjis(*text, what, 0);
  while (at != std::string::npos) {
    text->replace(at, what.size(), with);
    at = FindSjis(*text, what, at + with.size());
  }
}

void ReplaceAll(std::string* text, const char* utf8What, std::string_view with) {
  ReplaceAll(text, std::string_view(Jp(utf8What)), with);
}

ClassFormats ReadClassFormats(int materialClass) {
  ClassFormats formats;
  for (const FormatKeys& keys : kFormatKeys) {
    const bool applies = keys.exact ? (materialClass & keys.bits) == keys.bits : (materialClass & keys.bits) != 0;
    if (!applies) continue;
    formats.size = ReadFormat(keys.size, keys.sizeDefault);
    formats.height = ReadFormat(keys.height, keys.heightDefault);
    formats.slope = ReadFormat(keys.slope, nullptr);
    if (keys.bits == kMaterialClassRoundDuct && IsEngMode()) ReplaceAll(&formats.size, "φ", "dia.");
    break;
  }
  return formats;
}

// x rounded to n decimals: mode 0 half away from zero, mode 2 every
// remainder away from zero. A scaled value within the noise of a double of
// a whole or a half number counts as that number, so that 1100 mm read as
// 1.1 m does not round up to 1.11 and 2750.45 does not round down.
double RoundValue(double x, int n, int mode) {
  const double scale = std::pow(10.0, n);
  double y = x * scale;
  const double half = std::round(y * 2.0) / 2.0;
  if (std::fabs(y - half) <= 1e-9 * std::max(1.0, std::fabs(y))) y = half;
  double whole = 0.0;
  const double fraction = std::modf(y, &whole);
  if (mode == 2) {
    if (fraction > 0.0) whole += 1.0;
    if (fraction < 0.0) whole -= 1.0;
  } else {
    if (fraction >= 0.5) whole += 1.0;
    if (fraction <= -0.5) whole -= 1.0;
  }
  const double rounded = whole / scale;
  return rounded == 0.0 ? 0.0 : rounded;  // no "-0"
}

// The three precisions of the height, slope and length placeholders:
// 0 ("%g"), 1 ("%.1f") and 2 ("%.2f") decimals.
std::string Number(double value, int decimals) {
  switch (decimals) {
    case 1:
      return FormatString("%.1f", value);
    case 2:
      return FormatString("%.2f", value);
    default:
      return FormatString("%g", value);
  }
}

std::string HeightText(double z, int decimals) {
  const double rounded = RoundValue(z, decimals, 0);
  return (rounded >= 0.0 ? "+" : "") + Number(rounded, decimals);
}

std::string SlopeText(double k, int decimals) {
  const double rounded = RoundValue(k, decimals, 0);
  return rounded >= 0.0 ? "1/" + Number(rounded, decimals) : "-1/" + Number(-rounded, decimals);
}

double PlanLength(const PLine& line) { return std::hypot(line.e[0] - line.s[0], line.e[1] - line.s[1]); }
double Length3D(const PLine& line) {
  return std::sqrt(std::pow(line.e[0] - line.s[0], 2) + std::pow(line.e[1] - line.s[1], 2) +
                   std::pow(line.e[2] - line.s[2], 2));
}

bool LabelTemplatesStartsWithNoCase(const std::string& text, const char* prefix) {
  for (size_t i = 0; prefix[i] != '\0'; ++i) {
    if (i >= text.size()) return false;
    const char a = text[i] >= 'a' && text[i] <= 'z' ? static_cast<char>(text[i] - 'a' + 'A') : text[i];
    if (a != prefix[i]) return false;
  }
  return true;
}

// The length and the sizes of a flexible run: the routes built together
// with the route are gathered from a copy; the first of them that carries a
// part group (`bziidx`) and whose group has a length gives them. False
// with `status` when the gathering failed; true with *length 0 when none
// gave a length.
bool FlexRunLength(const Index* route, double* length, double* size1, double* size2, int* status) {
  *length = 0.0;
  Index* routes = CloneEntity(route);
  if (routes == nullptr) {
    *status = static_cast<int>(kStNewEntityNoMemory);
    return false;
  }
  Index* spare = nullptr;
  Index* nodes = nullptr;
  const int gathered = CollectFlexRouteLinks(&routes, &spare, &nodes);
  if (gathered != 0) {
    *status = gathered;
  } else {
    for (Index* e = routes; e != nullptr && *length == 0.0; e = e->next) {
      if (CountSubrecords(e, kKindBziidx) <= 0) continue;
      KsizehiRecord sizes{};
      if (GetSubrecord(e, kKindKsizehi, 1, &sizes) == 0) {
        *size1 = sizes.ksize[0];
        *size2 = sizes.ksize[1];
      }
      double sum = 0.0;
      if (SumGroupRouteLength(e, &sum) == 0) *length = sum;
    }
  }
  FreeEntityChain(routes);
  FreeEntityChain(spare);
  FreeEntityChain(nodes);
  return gathered == 0;
}

// The length of the run a label on a route of another class stands for,
// as its label link measures it. False with `status` when collecting the
// linked parts failed.
bool LinkedRunLength(Index* route, double lineLength, double* length, int* status) {
  Index* lastRoute = nullptr;
  Index* lastNode = nullptr;
  double measured = 0.0;
  int kind = 0;
  if (GetLabelTargetParts(route, nullptr, &lastRoute, &lastNode, &measured, &kind) != 0) {
    *length = lineLength;
    return true;
  }
  if (kind == 1) {
    *length = measured;
    return true;
  }
  if (kind != -1) {
    *length = lineLength;
    return true;
  }
  // Both ends continue: the run is measured from a part linked to it.
  *length = 0.0;
  Index* routes = CloneEntity(route);
  if (routes == nullptr) {
    *status = static_cast<int>(kStNewEntityNoMemory);
    return false;
  }
  Index* nodes = nullptr;
  int result = CollectLinkedSymbol(routes, &nodes);
  if (result == 0) result = GetPartSymbolEntity(routes, &nodes);
  if (result == 0) result = CollectJointLinkedParts(&routes, &nodes);
  if (result == 0) {
    for (Index* e = routes; e != nullptr; e = e->next) {
      if (GetLabelTargetParts(e, nodes, &lastRoute, &lastNode, &measured, &kind) == 0 && kind == 1) {
        *length = measured;
        break;
      }
    }
  } else {
    *status = result;
  }
  FreeEntityChain(routes);
  FreeEntityChain(nodes);
  return result == 0;
}

}  // namespace

int FormatLabelTemplate(Database* /*db*/, Index* route, double z, const char* templ, std::string* out) {
  std::string output;
  const std::string templateText = templ != nullptr ? templ : "";

  // The records; the first missing one of the line, type and service
  // records is the status.
  PLine line{};
  JktypeRecord jktype{};
  KsizehiRecord sizes{};
  ZflagRecord zflag{};
  int s = 0;
  {
    int lineStatus = static_cast<int>(GetSubrecord(route, kKindPline, 2, &line));
    if (lineStatus != 0) lineStatus = static_cast<int>(GetSubrecord(route, kKindPline, 1, &line));
    const int jktypeStatus = static_cast<int>(GetSubrecord(route, kKindJktype, 1, &jktype));
    if (GetSubrecord(route, kKindKsizehi, 1, &sizes) != 0) sizes = KsizehiRecord{};
    const int zflagStatus = static_cast<int>(GetSubrecord(route, kKindZflag, 1, &zflag));
    s = lineStatus != 0 ? lineStatus : jktypeStatus != 0 ? jktypeStatus : zflagStatus;
  }

  // Parts that show their display name as the service abbreviation.
  std::string displayName;
  std::string code;
  const bool hasKind = GetEntityKind(route, 1, &displayName, &code, nullptr);
  if (hasKind && templateText == Jp("%用途の略号%") && IsNameAsServiceCode(code.c_str())) {
    output = EucToSjisText(displayName);  // stored EUC-JP; the label text is built in Shift-JIS
  } else {
    const int32_t material = jktype.dat[jktype_field::kMaterial];
    const int c = s == 0 ? CheckMaterial(material, 3) : 0;
    double size1 = sizes.ksize[0];
    double size2 = sizes.ksize[1];
    double length = 0.0;
    double slope = 0.0;
    std::string materialName;
    double centre = z, bottom = z, top = z;

    if (s == 0) {
      // The length of the labelled run.
      const double lineLength = Length3D(line);
      if ((c & kClassFlexible) != 0) {
        FlexRunLength(route, &length, &size1, &size2, &s);
        if (s == 0 && length == 0.0) length = lineLength;
      } else {
        LinkedRunLength(route, lineLength, &length, &s);
      }
    }
    if (s == 0) {
      // Sizes, material name, standard length, slope, and the heights.
      if (hasKind && LabelTemplatesStartsWithNoCase(code, "ELP")) size1 /= 10.0;
      if ((c & kClassMeasured) != 0) {
        MaterialInfo info;
        const int infoStatus = GetMaterialInfo(material, &info);
        if (infoStatus != 0) {
          s = infoStatus;
        } else {
          if (info.name2 != "non") materialName = info.name2;
          double standard = 0.0;
          if (GetFlexStandardLength(material, length, &standard) == 1) length = standard;
          if (std::fabs(line.s[2] - line.e[2]) > kTolerance) slope = PlanLength(line) / (line.s[2] - line.e[2]);
        }
      }
      const int halfStatus = GetRouteHalfSize(nullptr, route, z, &centre, &bottom, &top);
      if (s == 0) s = halfStatus;
    }

    // The service texts.
    const int service = zflag.dat[zflag_field::kUsage];
    YoutoTable youto;
    youto.Initialize(0);
    std::string abbreviation;
    if (const char* named = FindNumberName(route, 2)) {
      abbreviation = named;
    } else {
      youto.GetShortName(service, &abbreviation);
    }
    if (abbreviation == "-") abbreviation.clear();
    std::string serviceName;
    if (const char* named = FindNumberName(route, 1)) {
      serviceName = named;
    } else {
      youto.GetName(service, &serviceName);
    }

    if (s == 0) {
      // Rectangular ducts and unclassed routes print no length, slope or
      // material.
      if ((c & kClassMeasured) == 0) {
        length = 0.0;
        slope = 0.0;
        materialName.clear();
      }
      const ClassFormats formats = ReadClassFormats(c);
      output = templateText;
      ReplaceAll(&output, "%サイズ(自動)%", formats.size);
      ReplaceAll(&output, "%サイズ(㎜)%", Number(size1, 0));
      ReplaceAll(&output, "%サイズ1%", Number(size1, 0));
      if (FindSjis(output, Jp("%サイズ(インチ)%"), 0) != std::string::npos) {
        std::string inch;
        if (ReadInchTable(size1, &inch) != 0 || inch.empty()) inch = Number(size1 / 25.4, 2);
        ReplaceAll(&output, "%サイズ(インチ)%", inch);
      }
      ReplaceAll(&output, "%サイズ2%", Number(size2, 0));
      ReplaceAll(&output, "%管材%", materialName);
      ReplaceAll(&output, "%用途の略号%", abbreviation);
      ReplaceAll(&output, "%用途%", serviceName);
      ReplaceAll(&output, "%高さ(自動)%", formats.height);
      constexpr const char* kHeight[3] = {"%高さ(1)%", "%高さ(0.1)%", "%高さ(0.01)%"};
      constexpr const char* kTop[3] = {"%天端(1)%", "%天端(0.1)%", "%天端(0.01)%"};
      constexpr const char* kBottomOrInvert[3] = {"%下端・管底(1)%", "%下端・管底(0.1)%", "%下端・管底(0.01)%"};
      constexpr const char* kBottom[3] = {"%下端(1)%", "%下端(0.1)%", "%下端(0.01)%"};
      for (int i = 0; i < 3; ++i) ReplaceAll(&output, kHeight[i], HeightText(centre, i));
      for (int i = 0; i < 3; ++i) ReplaceAll(&output, kTop[i], HeightText(top, i));
      for (int i = 0; i < 3; ++i) {
        ReplaceAll(&output, kBottomOrInvert[i], HeightText(bottom, i));
        ReplaceAll(&output, kBottom[i], HeightText(bottom, i));
      }
      constexpr const char* kSlope[3] = {"%勾配(1)%", "%勾配(0.1)%", "%勾配(0.01)%"};
      if (slope != 0.0) {
        ReplaceAll(&output, "%勾配(自動)%", formats.slope);
        for (int i = 0; i < 3; ++i) ReplaceAll(&output, kSlope[i], SlopeText(slope, i));
      } else {
        // A template line holding only a slope goes with it.
        const std::string newline = "\n";
        ReplaceAll(&output, "\n%勾配(自動)%\n", newline);
        for (int i = 0; i < 3; ++i) {
          const std::string line = "\n" + std::string(Jp(kSlope[i])) + "\n";
          ReplaceAll(&output, std::string_view(line), newline);
        }
        ReplaceAll(&output, "%勾配(自動)%", "");
        for (int i = 0; i < 3; ++i) ReplaceAll(&output, kSlope[i], "");
      }
      constexpr const char* kMetres[3] = {"%長さ(1m)%", "%長さ(0.1m)%", "%長さ(0.01m)%"};
      constexpr const char* kMillimetres[3] = {"%長さ(1㎜)%", "%長さ(0.1㎜)%", "%長さ(0.01㎜)%"};
      for (int i = 0; i < 3; ++i) {
        ReplaceAll(&output, kMetres[i], Number(RoundValue(length / 1000.0, i, 2), i));
      }
      for (int i = 0; i < 3; ++i) {
        ReplaceAll(&output, kMillimetres[i], Number(RoundValue(length, i, 0), i));
      }
    }
  }

  if (out != nullptr) *out = output;
  return output.empty() ? -1 : s;
}

int GetRouteHalfSize(Database* /*db*/, Index* route, double z, double* centre, double* bottom, double* top) {
  double c = z, b = z, t = z;
  auto publish = [&](int result) {
    if (centre != nullptr) *centre = c;
    if (bottom != nullptr) *bottom = b;
    if (top != nullptr) *top = t;
    return result;
  };
  PLine axis{};
  DbStatus status = GetSubrecord(route, kKindPline, 1, &axis);
  if (status != 0) return publish(static_cast<int>(status));
  const double plan = PlanLength(axis);
  const double full = Length3D(axis);
  if (plan <= kTolerance) return publish(0);  // vertical

  JktypeRecord jktype{};
  status = GetSubrecord(route, kKindJktype, 1, &jktype);
  if (status != 0) return publish(static_cast<int>(status));
  const int materialClass = CheckMaterial(jktype.dat[jktype_field::kMaterial], 3);
  double d = 0.0;
  if (IsDuctMaterialClass(materialClass)) {
    // The duct's vertical side: a side line that is not level.
    for (int n : {3, 4}) {
      PLine side{};
      if (GetSubrecord(route, kKindPline, n, &side) != 0) continue;
      if (std::fabs(side.s[2] - side.e[2]) > kTolerance) {
        d = Length3D(side) / 2.0;
        break;
      }
    }
  } else {
    KsizehiRecord sizes{};
    if (GetSubrecord(route, kKindKsizehi, 1, &sizes) == 0) {
      d = (materialClass & kClassRefrigerantPair) != 0 ? std::max(sizes.khi[0] / 2.0, sizes.khi[1] / 2.0)
                                                       : sizes.ksize[1] / 2.0;
    }
  }
  if (std::fabs(plan - full) > kTolerance) d = full * d / plan;  // sloping: the cut is longer
  b = z - d;
  t = z + d;
  return publish(0);
}

int GetFlexStandardLength(int32_t material, double length, double* out) {
  // Whenever no standard length is found the length stays as it is.
  if (out != nullptr) *out = length;
  const std::string file = GetFlexTableFile(material);
  if (file.empty() || file == "non") return 0;
  TableFile table;
  if (!table.OpenPath(file.c_str())) return 0;
  std::string line;
  while (table.ReadLine(line)) {
    if (!line.empty() && line[0] == '\'') continue;
    // The first line that is not a comment lists the lengths.
    double best = 0.0;
    bool found = false;
    for (int n = 1;; ++n) {
      std::string field;
      if (!GetCsvData2(line, n, &field)) break;
      double value = 0.0;
      if (!TextToDouble(field, &value)) continue;
      if (value > length && (!found || value < best)) {
        best = value;
        found = true;
      }
    }
    if (out != nullptr) *out = found ? best : length;
    return 1;
  }
  // Comments only: the table lists no length.
  return 0;
}

std::string GetFlexTableFile(int32_t material) {
  KanzaiTable table;
  if (!table.Load()) return {};
  const KanzaiUnit* unit = table.FindUnit(material);
  if (unit == nullptr || unit->name2 != "FLX") return {};
  const std::string& name = unit->text3;
  if (name.empty() || name == "non") return {};
  // A name that is not a full path lies below the base folder.
  if (name[0] == '/' || name[0] == '\\') return name;
  return JoinPath(RegCtrl::GetBaseDirectory(), name);
}
