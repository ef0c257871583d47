// Duct fittings become solids end to end: a handover with one rectangular
// supply duct joined by an end cap, canvas joint, fire and volume dampers,
// hopper, tee, S-duct, elbow and silencer elbow, and beside it one fitting
// of every other duct kind and sub type the shipped part tables name, each
// on its own between straight ducts, written as the 2D application hands
// it over, is read with the shipped tables. Every fitting gets its duct
// bodies and the conversion log names none of them; the fittings of the
// supply duct drawn single-line get their symbols; and every duct kind of
// the builder table, given to a fitting of the read whose routes suit it,
// reaches a builder (kFittingNoBuilder is left for no kind). Failures are
// told per kind, so that a missing builder is seen at once.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <iterator>
#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "app/process_state.h"
#include "app/read_drawing.h"
#include "app/startup.h"
#include "convert/handover_description.h"
#include "convert/open_vamo2d.h"
#include "convert/route_builder.h"
#include "convert_arch_elec/entity_kind.h"
#include "document/database.h"
#include "handover/core_tables.h"
#include "platform/paths.h"
#include "platform/recording_messages.h"
#include "platform/settings.h"
#include "platform/text.h"
#include "solids/common/fitting_record.h"
#include "store/db_file.h"
#include "store/domain_records.h"
#include "store/entity_classes.h"
#include "store/store.h"
#include "tests/app/app_test_support.h"
#include "tests/app/duct_handover_support.h"
#include "tests/app/handover_read_fixture.h"
#include "tests/document/read_drawing_support.h"
#include "tests/support/temp_folder.h"

namespace {

using Part = DuctPart;

// The fittings of the read, by part code: the duct kind and sub type the
// shipped conveyance part table (VamoHansouBuzai.tb) gives each.
struct Fitting {
  int element;
  const char* code;
  int kind;
  int subType;
};
const Fitting kFittings[] = {
    {101, "DKAKUEND", 12, 0},  {102, "DKAKUCJ", 6, 0},      {103, "DKAKUFD", 4, 1026},
    {104, "DKAKUVD", 4, 1025}, {105, "DKAKUHOP", 3, 0},     {106, "DKAKUTEE", 2, 513},
    {108, "DKAKUSD", 8, 0},    {109, "DKAKUL90", 10, 2561}, {110, "DKAKUSLE", 11, 2817},
};

// The fittings of the other duct kinds the shipped table names, each on
// its own with a straight duct at every port, open at its far end, and the
// parameters the 2D application hands over with it (its length, then its
// size values, then its shape values), where the conversion reads them: a
// bend radius ratio r (a radius of r - 0.5 branch widths) as the first
// size value, which rectangular parts hand over 0.5 short: the split
// branch and the elbows 1 (the split elbow also for its second part, and
// the width of its first part, 200); a take-off or collar its collar
// length (100); the short duct and the drum their length (the drum widens
// the duct, as it must: a drum between two equal sections is refused), the
// VAV unit its length; the beam wrap, which the conversion reads as an
// S-duct, its length (1200) and, as it has no rise, the S-duct's straight
// rule (-1, handed over 0.5 short); the box and the chamber their
// size as shape values (length 800, width 1000, height 500). The coil's and
// the hagoita's values are not read: their builders take what they need
// from the routes.
enum class Shape {
  kInline,       // main and straight-on route in line
  kWidening,     // the same, the straight-on route larger
  kElbow,        // main and a branch at a right angle
  kSplitElbow,   // main and two branches at right angles, to either side
  kBranch,       // main, straight-on and a branch to one side
  kRoundBranch,  // the same with a round branch
};
struct Alone {
  Fitting fitting;
  const char* name;
  Shape shape;
  double length;
  const char* sizeValues;
  const char* shapeValues = "";
};
// clang-format off
const Alone kAlone[] = {
    {{111, "DKAKUYB", 1, 0}, "ズボン分岐", Shape::kBranch, 1, "0.5"},
    {{112, "DKAKUTOE", 2, 514}, "取出しカラー", Shape::kBranch, 100, "50,100"},
    {{113, "DKAKUTO", 2, 515}, "取出しカラー", Shape::kBranch, 100, ""},
    {{114, "DKAKUTOF", 2, 516}, "取出しカラー", Shape::kBranch, 100, "50"},
    {{115, "DKAKUCLH", 2, 517}, "はめ込みカラー", Shape::kRoundBranch, 100, ""},
    {{116, "DKAKUCLS", 2, 518}, "差込みカラー", Shape::kRoundBranch, 100, ""},
    {{117, "DKAKUSH", 5, 0}, "短管", Shape::kInline, 400, ""},
    {{118, "DKAKUCOIL", 7, 0}, "ダクトコイル", Shape::kInline, 700, "400,400"},
    // The read turns the beam wrap into an S-duct.
    {{119, "DKAKUBW", 8, 0}, "梁よけダクト", Shape::kInline, 1200, "-1.5"},
    {{120, "DKAKUL90W", 10, 2561}, "振分けエルボ", Shape::kSplitElbow, 1, "0.5,0.5,200"},
    {{121, "DKAKUSLE2", 11, 2818}, "消音エルボ", Shape::kElbow, 1, "0.5"},
    {{122, "DKAKUHGT", 13, 0}, "羽子板", Shape::kElbow, 600, "100,200"},
    {{123, "DKAKUBOX", 14, 0}, "ダクトボックス", Shape::kInline, 1000, "", "800,1000,500"},
    {{124, "DKAKUVAV", 16, 0}, "VAVユニット", Shape::kInline, 700, "600,400"},
    {{125, "DKAKUDRM", 17, 0}, "ドラム", Shape::kWidening, 400, ""},
    {{126, "DKAKUCHM", 18, 0}, "チャンバー", Shape::kInline, 1000, "", "800,1000,500"},
};
// clang-format on

std::string Xyz(double x, double y, double z) {
  std::ostringstream s;
  s << x << "," << y << "," << z;
  return s.str();
}

// The figures of a fitting of kAlone, the n-th, at x = 20000, y = 3000 n,
// centre height 3000: the fitting (its ports 200 from its centre, an
// elbow's 400, the duct's width) and its straights (1000 long, elements
// 300 + 4 n on).
std::vector<Part> AloneParts(const Alone& a, int n) {
  const double x = 20000, y = 3000.0 * n, z = 3000;
  const int element = a.fitting.element;
  const std::string main = "400,250,0,0,2000";
  const std::string side = "200,250,0,0,1000";
  const std::string branch = "200,200,0,0,500";
  const std::string round = "200,0,0";
  struct Port {
    double dx, dy;
    std::string size;
    bool round;
  };
  std::vector<Port> ports;
  switch (a.shape) {
    case Shape::kInline:
      ports = {{-200, 0, main, false}, {200, 0, main, false}};
      break;
    case Shape::kWidening:
      ports = {{-200, 0, main, false}, {200, 0, "600,300,0,0,2000", false}};
      break;
    case Shape::kElbow:
      ports = {{-400, 0, main, false}, {0, 400, main, false}};
      break;
    case Shape::kSplitElbow:
      ports = {{-400, 0, main, false}, {0, 400, side, false}, {0, -400, side, false}};
      break;
    case Shape::kBranch:
      ports = {{-200, 0, main, false}, {200, 0, main, false}, {0, 300, branch, false}};
      break;
    case Shape::kRoundBranch:
      ports = {{-200, 0, main, false}, {200, 0, main, false}, {0, 300, round, true}};
      break;
  }
  const auto connection = [](int own, int partner, const Port& p) {
    return std::string(p.round ? "R:" : "") + std::to_string(own) + "," + std::to_string(partner) + "," + p.size;
  };
  // The fitting names every port by a rectangular size (a round one by its
  // diameter square), as the 2D application does.
  const auto fittingSide = [](int i, int partner, const Port& p) {
    return std::to_string(i) + "," + std::to_string(partner) + "," + (p.round ? "200,200,0,0,500" : p.size);
  };
  Part fitting{element, a.fitting.code, a.name, a.length, Xyz(x, y, z), {fittingSide(0, -1, ports[0])}, {}};
  fitting.sizeValues = a.sizeValues;
  fitting.shapeValues = a.shapeValues;
  std::vector<Part> parts;
  for (size_t i = 0; i < ports.size(); ++i) {
    const Port& p = ports[i];
    const int own = static_cast<int>(i) + 1;
    const int straight = 300 + 4 * n + own;
    fitting.points += ";" + Xyz(x + p.dx, y + p.dy, z);
    fitting.connections.push_back(fittingSide(own, 0, p));
    fitting.links.push_back(std::to_string(straight) + ",0,0," + std::to_string(own) + ",0");
    // The straight runs on from the port, 1000 further out.
    const double l = std::hypot(p.dx, p.dy);
    const std::string points =
        Xyz(x + p.dx, y + p.dy, z) + ";" + Xyz(x + p.dx * (1 + 1000 / l), y + p.dy * (1 + 1000 / l), z);
    const std::string back = std::to_string(element) + "," + std::to_string(own) + ",0,0,0";
    Part duct{
        straight, p.round ? "DMARUST" : "DKAKUST", "直管", 1000, points, {connection(0, 1, p), connection(1, 0, p)},
        {back}};
    duct.sizeClass = p.round ? 3 : 2;
    parts.push_back(duct);
  }
  parts.insert(parts.begin(), fitting);
  return parts;
}

// Every fitting of the read: the chain's and those on their own.
std::vector<Fitting> AllFittings() {
  std::vector<Fitting> all(std::begin(kFittings), std::end(kFittings));
  for (const Alone& a : kAlone) all.push_back(a.fitting);
  return all;
}

// The supply duct at centre height 3000, 600 x 300 (4000 m3/h) from the end
// cap at x = -200 along y = 0 through the canvas joint (x = 1075), the fire
// damper (2200) and the volume damper (3200) to the hopper (4300), which
// makes it 400 x 250 (3000 m3/h); on through the tee at x = 5800, whose
// 200 x 200 branch (500 m3/h) leaves its 100 long stub at y = 300, runs
// 1000 along +y and stays open, and the
// S-duct at x = 7400 that lifts it to 3100; the elbow at (9000, 0) turns it
// along +y, the silencer elbow at (9000, 1800) along +x again, where it
// stays open. Fittings are drawn with their ports 200 from their centre
// (hopper and S-duct: half their length; elbows: the duct's width). They
// carry the parameters the 2D application hands over with them (their
// length, then their size values): a damper its length (its orientation,
// 1, is taken from its route), an elbow its bend radius ratio (1, handed
// over 0.5 short), the tee the length of its branch stub.
std::string Description() {
  const auto rect = [](int own, int partner, const char* size) {
    return std::to_string(own) + "," + std::to_string(partner) + "," + size;
  };
  const char* big = "600,300,0,0,4000";
  const char* run = "400,250,0,0,3000";
  const char* on = "400,250,0,0,2500";
  const char* branch = "200,200,0,0,500";
  const auto duct = [&](const char* size) { return std::vector<std::string>{rect(0, 1, size), rect(1, 0, size)}; };
  const auto inline3 = [&](const char* size) {
    return std::vector<std::string>{rect(0, -1, size), rect(1, 0, size), rect(2, 0, size)};
  };
  // clang-format off
  const std::vector<Part> parts = {
      {101, "DKAKUEND", "閉止板", 0, "-200,0,3000;0,0,3000", {rect(0, -1, big), rect(1, 0, big)}, {"201,0,0,1,0"}},
      {201, "DKAKUST", "直管", 1000, "0,0,3000;1000,0,3000", duct(big), {"101,1,0,0,0", "102,1,0,1,0"}},
      {102, "DKAKUCJ", "キャンバス継手", 150, "1075,0,3000;1000,0,3000;1150,0,3000", inline3(big),
       {"201,1,0,1,0", "202,0,0,2,0"}},
      {202, "DKAKUST", "直管", 850, "1150,0,3000;2000,0,3000", duct(big), {"102,2,0,0,0", "103,1,0,1,0"}},
      {103, "DKAKUFD", "防火ダンパー", 400, "2200,0,3000;2000,0,3000;2400,0,3000", inline3(big),
       {"202,1,0,1,0", "203,0,0,2,0"}, "1"},
      {203, "DKAKUST", "直管", 600, "2400,0,3000;3000,0,3000", duct(big), {"103,2,0,0,0", "104,1,0,1,0"}},
      {104, "DKAKUVD", "風量調整ダンパー", 400, "3200,0,3000;3000,0,3000;3400,0,3000", inline3(big),
       {"203,1,0,1,0", "204,0,0,2,0"}, "1"},
      {204, "DKAKUST", "直管", 600, "3400,0,3000;4000,0,3000", duct(big), {"104,2,0,0,0", "105,1,0,1,0"}},
      {105, "DKAKUHOP", "ホッパー", 600, "4300,0,3000;4000,0,3000;4600,0,3000",
       {rect(0, -1, big), rect(1, 0, big), rect(2, 0, run)}, {"204,1,0,1,0", "205,0,0,2,0"}},
      {205, "DKAKUST", "直管", 1000, "4600,0,3000;5600,0,3000", duct(run), {"105,2,0,0,0", "106,1,0,1,0"}},
      {106, "DKAKUTEE", "分岐", 100, "5800,0,3000;5600,0,3000;6000,0,3000;5800,300,3000",
       {rect(0, -1, run), rect(1, 0, run), rect(2, 0, on), rect(3, 0, branch)},
       {"205,1,0,1,0", "206,0,0,2,0", "207,0,0,3,0"}},
      {206, "DKAKUST", "直管", 1000, "6000,0,3000;7000,0,3000", duct(on), {"106,2,0,0,0", "108,1,0,1,0"}},
      {207, "DKAKUST", "直管", 1000, "5800,300,3000;5800,1300,3000", duct(branch), {"106,3,0,0,0"}},
      {108, "DKAKUSD", "Sダクト", 800, "7400,0,3050;7000,0,3000;7800,0,3100", inline3(on),
       {"206,1,0,1,0", "208,0,0,2,0"}},
      {208, "DKAKUST", "直管", 800, "7800,0,3100;8600,0,3100", duct(on), {"108,2,0,0,0", "109,1,0,1,0"}},
      {109, "DKAKUL90", "エルボ", 1, "9000,0,3100;8600,0,3100;9000,400,3100", inline3(on),
       {"208,1,0,1,0", "209,0,0,2,0"}, "0.5"},
      {209, "DKAKUST", "直管", 1000, "9000,400,3100;9000,1400,3100", duct(on), {"109,2,0,0,0", "110,1,0,1,0"}},
      {110, "DKAKUSLE", "消音エルボ", 1, "9000,1800,3100;9000,1400,3100;9400,1800,3100", inline3(on),
       {"209,1,0,1,0", "210,0,0,2,0"}, "0.5"},
      {210, "DKAKUST", "直管", 1000, "9400,1800,3100;10400,1800,3100", duct(on), {"110,2,0,0,0"}},
  };
  // clang-format on
  std::string text = DuctHandoverHead("fittings");
  for (const Part& p : parts) text += DuctFigure(p);
  int n = 1;
  for (const Alone& a : kAlone) {
    for (const Part& p : AloneParts(a, n)) text += DuctFigure(p);
    ++n;
  }
  return text;
}

// The copy of a fitting could not be made or changed (no status of the
// fitting framework).
constexpr int kCopyNotMade = 0x7E570001;

std::string Hex(int status) {
  char text[16];
  std::snprintf(text, sizeof text, "0x%X", static_cast<unsigned>(status));
  return text;
}

// A status as the fitting framework names it.
std::string StatusName(int status) {
  if (status == 0) return "0";
  if (status == kFittingNoBuilder) return "kFittingNoBuilder (0x45123006)";
  if (status == kFittingNoSolidKind) return "kFittingNoSolidKind";
  if (status == kFittingNoSingleLineKind) return "kFittingNoSingleLineKind";
  if (status == kCopyNotMade) return "no copy of the fitting";
  return std::to_string(status) + " (" + Hex(status) + ")";
}

std::string KindName(int kind, int subType) {
  std::string name = "kind " + std::to_string(kind);
  if (subType != 0) name += "/" + std::to_string(subType);
  return name;
}

// A fitting of the written drawing.
struct ReadFitting {
  EntityId id = 0;
  std::string code;
  bool hasDuct = false;  // its `duct` record survived
  int kind = 0;
  int subType = 0;
  int bodies = 0;          // duct bodies that name it (`ino`)
  bool mainFound = false;  // the entity its duct record names as its main body is in the drawing
};

// What the converter's fitting driver, as a read runs it (branch type,
// routes, checks, the builder, finishing, the `ino` links), makes of a copy
// of a stored fitting: its duct type set to `ductType` (0: as stored) and
// its single-line code to `singleLine`; the routes are taken from the
// current drawing.
struct Built {
  int status = 0;
  int entities = 0;  // in the chain made
  int bodies = 0;    // of those, duct bodies that name the copy
};
Built ConvertCopy(const Index* fitting, int ductType, int singleLine) {
  Built built;
  Index* copy = CloneEntity(fitting);
  if (copy == nullptr) {
    built.status = kCopyNotMade;
    return built;
  }
  JktypeRecord jk{};
  DuctRecord duct{};
  if (GetSubrecord(copy, kKindJktype, 1, &jk) != 0 || GetSubrecord(copy, kKindDuct, 1, &duct) != 0) {
    built.status = kCopyNotMade;
  } else {
    jk.dat[jktype_field::kSingleLineCode] = singleLine;
    if (ductType != 0) duct.type = ductType;
    if (ReplaceSubrecord(copy, kKindJktype, 1, &jk) != 0 || ReplaceSubrecord(copy, kKindDuct, 1, &duct) != 0) {
      built.status = kCopyNotMade;
    }
  }
  Index* routes = nullptr;
  Index* chain = nullptr;
  if (built.status == 0) {
    OpenVamo2D converter;
    built.status = converter.Routes().ConvertFittingSolids(copy, &routes, &chain);
  }
  const EntityId id = EntityIdOf(*copy);
  for (const Index* e = chain; e != nullptr; e = e->next) {
    ++built.entities;
    EntityId owner = 0;
    if (e->classNo == kClassDuct && GetSubrecord(e, kKindIno, 1, &owner) == 0 && owner == id) ++built.bodies;
  }
  FreeEntityChain(chain);
  FreeEntityChain(routes);
  FreeEntity(copy);
  return built;
}

class DuctFittingsEndToEndTest : public HandoverReadTest {
 protected:
  void Read() { ReadHandover(Description(), "fittings"); }

  // Loads the written drawing as the current one and lists its fittings
  // with the duct bodies that name them.
  void Load() {
    LoadDrawing();
    if (HasFatalFailure()) return;
    std::map<EntityId, size_t> byId;
    for (Index* e = CurrentStore().StoreHead; e != nullptr; e = e->next) {
      if ((e->flags & kFlagsDelBit) != 0 || e->classNo != kClassBranch) continue;
      ReadFitting f;
      if (!GetEntityKind(e, kEntityKindConveyance, nullptr, &f.code, nullptr)) continue;
      f.id = EntityIdOf(*e);
      DuctRecord duct{};
      f.hasDuct = GetSubrecord(e, kKindDuct, 1, &duct) == 0;
      if (f.hasDuct) {
        f.kind = GetDuctType_Kind(duct.type);
        f.subType = GetDuctType_SubType(duct.type);
        Index* main = nullptr;
        f.mainFound = duct.bziidx != 0 && FindEntityByNumber(duct.bziidx, &main) == 0 && main != nullptr;
      }
      byId[f.id] = fittings_.size();
      fittings_.push_back(f);
    }
    for (Index* e = CurrentStore().StoreHead; e != nullptr; e = e->next) {
      if ((e->flags & kFlagsDelBit) != 0 || e->classNo != kClassDuct) continue;
      for (int n = 1; n <= CountSubrecords(e, kKindIno); ++n) {
        EntityId owner = 0;
        if (GetSubrecord(e, kKindIno, n, &owner) != 0) continue;
        const auto f = byId.find(owner & ~kIdDelBit);
        if (f != byId.end()) ++fittings_[f->second].bodies;
      }
    }
  }

  // The fitting of a part code as listed; null when the drawing has none.
  const ReadFitting* FittingOf(const std::string& code) const {
    for (const ReadFitting& f : fittings_) {
      if (f.code == code) return &f;
    }
    return nullptr;
  }

  // The stored fitting of a part code; null when the drawing has none.
  Index* StoredFitting(const std::string& code) {
    for (const ReadFitting& f : fittings_) {
      Index* e = nullptr;
      if (f.code == code && FindEntityByNumber(f.id, &e) == 0) return e;
    }
    return nullptr;
  }

  // The log lines of an element (each starts with its element number).
  std::vector<std::string> LogLinesOf(int element) const {
    std::vector<std::string> lines;
    const std::string head = std::to_string(element) + ",";
    for (const std::string& line : log_) {
      if (line.compare(0, head.size(), head) == 0) lines.push_back(line);
    }
    return lines;
  }

  std::vector<ReadFitting> fittings_;
};

// Every fitting of the read, one of every duct kind and sub type (the
// split elbow an elbow with two branches), is built: it keeps its duct
// record of the kind its part code names, duct bodies name it, and the
// conversion log names none of the fittings (a fitting whose builder fails
// stays 2D and is logged). Each kind that fails is told with what the driver answers
// for it now.
TEST_F(DuctFittingsEndToEndTest, AReadOfOneFittingOfEachKindBuildsThemAll) {
  ASSERT_EQ(StartUp("NARO", false), 1);
  ASSERT_NO_FATAL_FAILURE(Read());
  ASSERT_NO_FATAL_FAILURE(Load());

  std::ostringstream failed;
  for (const Fitting& expected : AllFittings()) {
    const std::string kind = KindName(expected.kind, expected.subType);
    std::vector<std::string> faults;
    const ReadFitting* found = FittingOf(expected.code);
    if (found == nullptr) {
      faults.push_back("no fitting in the drawing");
    } else {
      if (!found->hasDuct) {
        faults.push_back("its duct record was dropped");
      } else if (found->kind != expected.kind || found->subType != expected.subType) {
        faults.push_back("stored as " + KindName(found->kind, found->subType));
      }
      if (found->hasDuct && found->bodies > 0 && !found->mainFound) {
        faults.push_back("its duct record names no main body of the drawing");
      }
      if (found->bodies == 0) {
        faults.push_back("no duct bodies");
        // Built again from the stored fitting, the driver tells why.
        if (found->hasDuct) {
          faults.push_back("the driver answers " + StatusName(ConvertCopy(StoredFitting(expected.code), 0, 0).status));
        }
      }
    }
    for (const std::string& line : LogLinesOf(expected.element)) faults.push_back("logged \"" + line + "\"");
    if (faults.empty()) continue;
    failed << "\n  " << kind << " " << expected.code << ":";
    for (const std::string& fault : faults) failed << " " << fault << ";";
  }
  EXPECT_TRUE(failed.str().empty()) << "fittings not built:" << failed.str() << "\nread: " << summary_;

  // The read counts no figure as kept 2D for want of its solid.
  EXPECT_EQ(summary_.find("変換できませんでした"), std::string::npos) << summary_;
}

// The fittings of the read drawn single-line: each stored fitting, its
// single-line code set, goes through the converter's fitting driver again
// (branch type, routes, checks, the builder of the single-line set,
// finishing, the `ino` links) with the installation's settings (symbols
// in the plan view only), and every kind draws its symbol as duct bodies
// that name it: those of the chain and those on their own, among them the
// drum between two sizes, whose larger route the read leaves ending behind
// the drum's first port. (The conversion gives every fitting it makes the
// single-line code 0, so a handover cannot carry a single-line fitting: the
// code is set on copies of the read's.)
TEST_F(DuctFittingsEndToEndTest, TheSameFittingsDrawnSingleLineGetTheirSymbols) {
  ASSERT_EQ(StartUp("NARO", false), 1);
  ASSERT_NO_FATAL_FAILURE(Read());
  ASSERT_NO_FATAL_FAILURE(Load());

  std::ostringstream failed;
  for (const Fitting& expected : AllFittings()) {
    Index* stored = StoredFitting(expected.code);
    const ReadFitting* found = FittingOf(expected.code);
    const std::string kind = KindName(expected.kind, expected.subType);
    if (stored == nullptr || found == nullptr || !found->hasDuct) {
      failed << "\n  " << kind << " " << expected.code << ": no stored fitting with its duct record;";
      continue;
    }
    const Built built = ConvertCopy(stored, 0, 1);
    if (built.status == 0 && built.bodies > 0) continue;
    failed << "\n  " << kind << " " << expected.code << ": " << StatusName(built.status) << ", " << built.bodies
           << " duct bodies;";
  }
  EXPECT_TRUE(failed.str().empty()) << "single-line symbols not drawn:" << failed.str();
}

// Every duct kind reaches a builder in both forms through the converter's
// fitting driver (the builder table, and the converter's own builders of
// branch stubs and collars). The kinds no shipped part code names are
// given to a copy of a read fitting whose routes the kind accepts: an
// inline fitting (two routes in line), the elbow (two at an angle) or the
// tee (main, straight-on and branch). Only the answer kFittingNoBuilder
// (or a kind without builders) fails here: a builder that refuses these
// routes or parameters has been reached. The collars of round branches
// (kind 2, sub types 517 and 518) need a round branch route, which a tee of
// this handover does not have: they are not tried here.
TEST_F(DuctFittingsEndToEndTest, NoDuctKindIsLeftWithoutABuilder) {
  ASSERT_EQ(StartUp("NARO", false), 1);
  ASSERT_NO_FATAL_FAILURE(Read());
  ASSERT_NO_FATAL_FAILURE(Load());

  struct Retyped {
    const char* from;  // the part code of the read fitting copied
    int joint;
    int kind;
    int subType;
  };
  // clang-format off
  const Retyped kinds[] = {
      {"DKAKUTEE", 1, 1, 0},    {"DKAKUTEE", 1, 2, 513},  {"DKAKUTEE", 1, 2, 514}, {"DKAKUTEE", 1, 2, 515},
      {"DKAKUTEE", 1, 2, 516},  {"DKAKUHOP", 2, 3, 0},    {"DKAKUVD", 2, 4, 1025}, {"DKAKUVD", 2, 5, 0},
      {"DKAKUCJ", 2, 6, 0},     {"DKAKUVD", 2, 7, 0},     {"DKAKUSD", 2, 8, 0},    {"DKAKUVD", 2, 9, 0},
      {"DKAKUL90", 3, 10, 2561}, {"DKAKUSLE", 3, 11, 2817}, {"DKAKUL90", 3, 11, 2818}, {"DKAKUEND", 2, 12, 0},
      {"DKAKUL90", 3, 13, 0},   {"DKAKUTEE", 1, 14, 0},   {"DKAKUVD", 2, 16, 0},   {"DKAKUHOP", 2, 17, 0},
      {"DKAKUTEE", 1, 18, 0},
  };
  // clang-format on
  std::ostringstream failed;
  std::ostringstream answers;  // every answer, for the failure message
  std::set<int> covered;
  for (const Retyped& r : kinds) {
    covered.insert(r.kind);
    Index* stored = StoredFitting(r.from);
    const std::string kind = KindName(r.kind, r.subType);
    if (stored == nullptr || CountSubrecords(stored, kKindDuct) == 0) {
      failed << "\n  " << kind << ": no stored " << r.from << " with its duct record to copy;";
      continue;
    }
    for (const int singleLine : {0, 1}) {
      const Built built = ConvertCopy(stored, MakeDuctType(r.joint, r.kind, r.subType), singleLine);
      const int status = built.status;
      answers << "\n  " << kind << (singleLine ? " single-line: " : " solid: ") << StatusName(status) << ", "
              << built.entities << " entities, " << built.bodies << " duct bodies";
      if (status != kFittingNoBuilder && status != kFittingNoSolidKind && status != kFittingNoSingleLineKind &&
          status != kCopyNotMade) {
        continue;
      }
      failed << "\n  " << kind << (singleLine ? " single-line" : " solid") << " (a copy of " << r.from
             << "): " << StatusName(status) << ";";
    }
  }
  // Kinds 1 to 18 but 15, which is no fitting.
  for (int k = 1; k <= 18; ++k) {
    if (k == 15) continue;
    EXPECT_EQ(covered.count(k), 1u) << "kind " << k << " is not tried";
  }
  EXPECT_TRUE(failed.str().empty()) << "kinds without a builder:" << failed.str() << "\nall answers:" << answers.str();
}

}  // namespace
