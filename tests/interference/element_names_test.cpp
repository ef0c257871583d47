// The list names of the interference check's elements, built on small
// drawings in both languages: the service word of the layer group, the sort
// name of the linked 2D element, the gas-group rule for the layer part, and
// the naming of pipes, ducts, steel, building frames, surfaces and 3D
// parts. Names are compared in UTF-8 through the text converters.
#include "interference/element_names.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <deque>
#include <functional>
#include <string>

#include "convert_arch_elec/entity_kind.h"
#include "document/drawing_tables.h"
#include "handover/core_tables.h"
#include "interference/element_test.h"
#include "parts/part_head.h"
#include "platform/mode.h"
#include "platform/text.h"
#include "store/domain_records.h"
#include "tests/interference/kanshou_store_support.h"

namespace {

using kanshoutest::Id;
using kanshoutest::SetGroup;
using kanshoutest::StoreEntity;

// Material codes registered for the tests.
constexpr int kRoundMaterial = 501;
constexpr int kSpiralMaterial = 502;
constexpr int kRectMaterial = 601;
constexpr int kRefrigerantMaterial = 900;

class ElementNamesTest : public kanshoutest::KanshouStoreTest {
 protected:
  void SetUp() override {
    KanshouStoreTest::SetUp();
    ResetCoreTables();
    ResetPartHeadTable();
    SetMaterialClass(kRoundMaterial, 3, 0xF000);
    SetMaterialClass(kSpiralMaterial, 3, 0xF000);
    SetMaterialClass(kRectMaterial, 3, 0x0F00);
    SetKanzaiFlags(kRefrigerantMaterial, kKanzaiHaikanReibaikan);
    SetKanzaiFlags(kSpiralMaterial, kKanzaiDuctMaruEnkei);
  }
  void TearDown() override {
    ResetCoreTables();
    ResetPartHeadTable();
    KanshouStoreTest::TearDown();
  }

  // Puts the layer into a new layer group and names it (UTF-8 texts).
  void GroupLayer(int layer, const char* group, const char* name) {
    const int index = database_->Tables().AddLayerGroup(Utf8ToSjis(group).c_str());
    database_->Tables().SetLayerGroupIndex(layer, index);
    NameLayer(layer, name);
  }
  void NameLayer(int layer, const char* name) { database_->SetLayerName(layer, Utf8ToSjis(name).c_str()); }

  static Index* Put(uint64_t number, int classNo, int variant = 0, int layer = 1) {
    Index* e = StoreEntity(number, classNo, variant);
    e->layer = layer;
    return e;
  }

  // Links the entity to a 2D element whose sort name is `sort`.
  void Sort(uint64_t number, const char* sort) {
    records_.emplace_back();
    records_.back().text1 = Utf8ToSjis(sort);
    const uint64_t element = 70000 + number;
    database_->AddEntityLink(element, Id(number));
    database_->SetEntityGroup(element, &records_.back());
  }

  // Kind attributes with a UTF-8 display name (stored in EUC-JP).
  static void Kind(Index* e, const char* name, int kind, int prefix, int suffix) {
    ASSERT_EQ(PackEntityKind(e, Utf8ToEuc(name).c_str(), "CODE", kind, prefix, suffix), 0);
  }
  static void Ino(Index* e, uint64_t number) {
    const EntityId id = Id(number);
    ASSERT_EQ(AddSubrecords(e, kKindIno, {&id}), 0);
  }
  static void HeadName(Index* head, const char* name) {
    ASSERT_EQ(AddSubrecords(head, kKindName, {Utf8ToEuc(name).c_str()}), 0);
  }
  // A run (class 91) with material and sizes.
  static Index* Run(uint64_t number, int material, double a, double b) {
    Index* run = Put(number, 91);
    JktypeRecord jk{};
    jk.dat[3] = material;
    EXPECT_EQ(AddSubrecords(run, kKindJktype, {&jk}), 0);
    if (a > 0) {
      KsizehiRecord size{};
      size.ksize[0] = a;
      size.ksize[1] = b;
      EXPECT_EQ(AddSubrecords(run, kKindKsizehi, {&size}), 0);
    }
    return run;
  }

  // The list name of the element in UTF-8.
  static std::string NameOf(uint64_t number) {
    std::string out;
    EXPECT_TRUE(GetElementName(nullptr, Id(number), &out));
    return SjisToUtf8(out);
  }

  std::deque<NameTextRecord> records_;
};

// Both languages: English first.
constexpr bool kModes[] = {true, false};

// Runs a case in each language, the language traced in failures; the
// entity numbers of a language start after `base` (0, then 100), so both
// share one store.
void ForEachMode(const std::function<void(bool english, uint64_t base)>& body) {
  for (const bool english : kModes) {
    SCOPED_TRACE(english);
    SetEngMode(english);
    body(english, english ? 0 : 100);
  }
}

const char* Pick(bool english, const char* en, const char* jp) { return english ? en : jp; }

// ---- Service words, gas groups, joining --------------------------------------------------------

TEST_F(ElementNamesTest, ServiceWordIsTheFirstKeyInTheGroupName) {
  struct Case {
    bool english;
    const char* group;
    const char* word;  // null: the output stays as it was
  };
  const Case cases[] = {
      {true, "HVAC supply", "HVAC"},
      {true, "plumbing PIPE", "Plumbing"},
      {true, "Conduit pipe 2", "Electric"},
      {true, "Electric power", "Electric"},
      {true, "ARCHITECTURE", "Architecture"},
      {true, "City gas", "Gas"},
      {true, "base", "Base"},
      {true, "Gas for hvac", "HVAC"},  // the key order decides, not the place
      {true, "Misc", nullptr},
      {true, "空調", nullptr},
      {false, "空調ダクト", "空調"},
      {false, "衛生配管", "衛生"},
      {false, "電気パイプ", "電気"},
      {false, "建築", "建築"},
      {false, "都市ガス", "ガス"},
      {false, "基本", "基本"},
      {false, "HVAC", nullptr},
      // The trail bytes of "ガス" are capital letters in ASCII: lowering
      // them byte by byte would turn "ガス" into "ヌベ".
      {false, "ヌベ", nullptr},
  };
  int layer = 100;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.group);
    SetEngMode(c.english);
    GroupLayer(layer, c.group, "L");
    const Index* e = Put(static_cast<uint64_t>(layer), 80, 0, layer);
    std::string word = "<none>";
    GetServiceWord(nullptr, e, &word);
    EXPECT_EQ(SjisToUtf8(word), c.word != nullptr ? c.word : "<none>");
    ++layer;
  }
}

TEST_F(ElementNamesTest, GasGroupsBeginWithTheGasWord) {
  struct Case {
    bool english;
    const char* group;
    bool gas;
  };
  const Case cases[] = {
      {true, "Gas pipe", true},  {true, "gas", false},  {true, "LP Gas", false},    {true, "ガス", false},
      {false, "ガス配管", true}, {false, "Gas", false}, {false, "都市ガス", false},
  };
  int layer = 200;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.group);
    SetEngMode(c.english);
    GroupLayer(layer, c.group, "L");
    const Index* e = Put(static_cast<uint64_t>(layer), 75, 0, layer);
    EXPECT_EQ(IsGasLayerGroup(database_.get(), e), c.gas);
    EXPECT_EQ(IsGasLayerGroupOfLayer(database_.get(), layer), c.gas);
    ++layer;
  }
  const Index* e = Put(1, 75, 0, 200);
  EXPECT_FALSE(IsGasLayerGroup(nullptr, e));
  EXPECT_FALSE(IsGasLayerGroup(database_.get(), nullptr));
}

TEST_F(ElementNamesTest, WithoutLayerGroupTheNameBeginsWithTheSeparator) {
  // No layer group in the drawing: no service word, no group in the layer
  // part.
  Put(1, 80, 0, 3);
  NameLayer(3, "L3");
  for (const bool english : kModes) {
    SetEngMode(english);
    EXPECT_EQ(NameOf(1), Pick(english, ",,L3,ダクト記号", "，，L3，ダクト記号"));
  }
}

TEST_F(ElementNamesTest, NameByLayerJoinsGroupAndLayer) {
  for (const bool english : kModes) {
    SCOPED_TRACE(english);
    SetEngMode(english);
    const int layer = english ? 5 : 6;
    GroupLayer(layer, Pick(english, "HVAC", "空調"), "D-2");
    const uint64_t n = static_cast<uint64_t>(layer);
    Put(n, 80, 0, layer);
    Sort(n, "S1");
    EXPECT_EQ(NameOf(n), Pick(english, "HVAC,S1,HVAC：D-2,ダクト記号", "空調，S1，空調：D-2，ダクト記号"));
  }
}

TEST_F(ElementNamesTest, UnknownElementsHaveNoName) {
  std::string out = "kept";
  EXPECT_FALSE(GetElementName(nullptr, Id(999), &out));
  EXPECT_EQ(out, "");
  out = "kept";
  EXPECT_FALSE(GetElementName(nullptr, 0, &out));
  EXPECT_EQ(out, "");
}

// ---- Sort names --------------------------------------------------------------------------------

TEST_F(ElementNamesTest, SortNameKeys) {
  // A 3D part: the second group number, else the first; a link of the
  // element's run serves when the key has none.
  Put(10, 59);
  SetGroup(Put(11, 59), 0, 10);
  Put(12, 59);
  Put(13, 59);
  Sort(10, "second");
  Sort(12, "first");
  SetGroup(Put(14, 59), 12, 0);
  SetGroup(Put(15, 59), 12, 10);
  Index* viaRun = Put(16, 59);
  Ino(viaRun, 13);
  Sort(13, "run");
  Index* pipe = Put(17, 75);
  Sort(17, "own");
  Ino(pipe, 13);
  Index* none = Put(18, 59);
  SetGroup(none, 0, 0);

  struct Case {
    uint64_t number;
    const char* sort;
  };
  const Case cases[] = {{11, "second"}, {14, "first"}, {15, "second"}, {16, "run"}, {17, "own"}, {18, "<none>"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.number);
    Index* e = kanshoutest::Live(c.number);
    std::string sort = "<none>";
    GetSortName(nullptr, e, &sort);
    EXPECT_EQ(SjisToUtf8(sort), c.sort);
  }
}

// ---- Pipes -------------------------------------------------------------------------------------

TEST_F(ElementNamesTest, PipeNames) {
  ForEachMode([&](bool english, uint64_t base) {
    const int plumbing = english ? 10 : 12;
    const int gas = plumbing + 1;
    GroupLayer(plumbing, Pick(english, "Plumbing pipe", "衛生配管"), "P-1");
    GroupLayer(gas, Pick(english, "Gas", "ガス"), "G-1");

    // Body and size from the display name, sort name of the pipe.
    Run(base + 1, 0, 25, 0);
    Index* pipe = Put(base + 2, 75, 0, plumbing);
    Ino(pipe, base + 1);
    Kind(pipe, "給水管 25A", 1, 0, 3);
    Sort(base + 2, "SORT-A");
    EXPECT_EQ(NameOf(base + 2), Pick(english, "Plumbing,SORT-A,P-1,給水管,25A", "衛生，SORT-A，P-1，給水管，25A"));

    // On a gas layer: no layer part.
    Index* gasPipe = Put(base + 3, 75, 0, gas);
    Ino(gasPipe, base + 1);
    Kind(gasPipe, "ABC 25A", 1, 0, 3);
    EXPECT_EQ(NameOf(base + 3), Pick(english, "Gas,,ABC,25A", "ガス，，ABC，25A"));

    // No display name: the caption and the run's size; the sort name of
    // the run, the pipe itself having no link.
    Run(base + 4, 0, 25, 0);
    Sort(base + 4, "RUN");
    Index* bare = Put(base + 5, 75, 0, plumbing);
    Ino(bare, base + 4);
    EXPECT_EQ(NameOf(base + 5), Pick(english, "Plumbing,RUN,P-1,配管,25A", "衛生，RUN，P-1，配管，25A"));

    // A refrigerant pair shows both sizes.
    Run(base + 6, kRefrigerantMaterial, 9.52, 15.88);
    Ino(Put(base + 7, 75, 0, plumbing), base + 6);
    EXPECT_EQ(NameOf(base + 7), Pick(english, "Plumbing,,P-1,配管,9.52(15.88)", "衛生，，P-1，配管，9.52(15.88)"));

    // No run: the caption without size.
    Put(base + 8, 75, 0, plumbing);
    EXPECT_EQ(NameOf(base + 8), Pick(english, "Plumbing,,P-1,配管", "衛生，，P-1，配管"));

    // A run without size record: no size part.
    Run(base + 9, 0, 0, 0);
    Ino(Put(base + 10, 75, 0, plumbing), base + 9);
    EXPECT_EQ(NameOf(base + 10), Pick(english, "Plumbing,,P-1,配管", "衛生，，P-1，配管"));
  });
}

TEST_F(ElementNamesTest, PipeOfAnotherRunIsNamedByItsParts) {
  // A pipe whose `ino` names no run (a part) is named by the parts of its
  // display name, the system name in front of it taking the layer's place.
  ForEachMode([&](bool english, uint64_t base) {
    const int layer = english ? 10 : 11;
    GroupLayer(layer, Pick(english, "Plumbing", "衛生"), "P-1");
    Index* head = Put(base + 1, 77);
    SetGroup(head, base + 2, 0);
    Index* pipe = Put(base + 2, 75, 0, layer);
    SetGroup(pipe, 0, base + 1);
    Ino(pipe, base + 1);
    const std::string system = Utf8ToEuc("給水");
    Kind(pipe, "給水 ABC 25A", 1, static_cast<int>(system.size()), 3);
    EXPECT_EQ(NameOf(base + 2), Pick(english, "Plumbing,,給水,ABC,25A", "衛生，，給水，ABC，25A"));

    // Without any display name: the head's name is the size part of a
    // pipe, and the part table gives nothing.
    Index* other = Put(base + 3, 75, 0, layer);
    Index* otherHead = Put(base + 4, 77);
    SetGroup(other, base + 4, 0);
    HeadName(otherHead, "V-1");
    Ino(other, base + 4);
    EXPECT_EQ(NameOf(base + 3), Pick(english, "Plumbing,,P-1,,V-1", "衛生，，P-1，，V-1"));
  });
}

// ---- Ducts -------------------------------------------------------------------------------------

TEST_F(ElementNamesTest, DuctNames) {
  ForEachMode([&](bool english, uint64_t base) {
    const int layer = english ? 20 : 21;
    GroupLayer(layer, Pick(english, "HVAC duct", "空調ダクト"), "D-1");

    // Without run: the caption alone, not joined.
    Put(base + 1, 76, 0, layer);
    EXPECT_EQ(NameOf(base + 1), "ダクト");

    // A rectangular duct without display name.
    Run(base + 2, kRectMaterial, 400, 200);
    Ino(Put(base + 3, 76, 0, layer), base + 2);
    if (english) {
      // The class table's captions are Japanese: the English word is not
      // found in them and the caption stays.
      EXPECT_EQ(NameOf(base + 3), "HVAC,,D-1,ダクト,400X200");
    } else {
      EXPECT_EQ(NameOf(base + 3), "空調，，D-1，角ダクト直管，400×200");
    }

    // A round duct: the diameter.
    Run(base + 4, kRoundMaterial, 300, 0);
    Ino(Put(base + 5, 76, 0, layer), base + 4);
    EXPECT_EQ(NameOf(base + 5), Pick(english, "HVAC,,D-1,ダクト,300dia.", "空調，，D-1，角ダクト直管，300φ"));

    // A display name with its size.
    Index* named = Put(base + 6, 76, 0, layer);
    Ino(named, base + 2);
    Kind(named, "SA 400x200", 1, 0, 7);
    EXPECT_EQ(NameOf(base + 6), Pick(english, "HVAC,,D-1,SA,400x200", "空調，，D-1，SA，400x200"));

    // A display name without size: the run's first size in centimetres.
    Run(base + 7, kRoundMaterial, 250, 0);
    Index* damper = Put(base + 8, 76, 0, layer);
    Ino(damper, base + 7);
    Kind(damper, "VD", 1, 0, 0);
    EXPECT_EQ(NameOf(base + 8), Pick(english, "HVAC,,D-1,VD,25.0", "空調，，D-1，VD，25.0"));

    // Material 750 shows no size even with one in the display name.
    Run(base + 9, 750, 100, 0);
    Index* flexible = Put(base + 10, 76, 0, layer);
    Ino(flexible, base + 9);
    Kind(flexible, "FD 100", 1, 0, 3);
    EXPECT_EQ(NameOf(base + 10), Pick(english, "HVAC,,D-1,FD", "空調，，D-1，FD"));
  });
}

TEST_F(ElementNamesTest, SpiralDuctOfAnotherServiceIsNamedByTheService) {
  SetEngMode(0);
  GroupLayer(30, "空調", "D-1");
  SetYoutoName(12, Utf8ToSjis("給湯").c_str());
  Index* run = Run(1, kSpiralMaterial, 150, 0);
  ZflagRecord z{};
  z.dat[6] = 12;
  ASSERT_EQ(AddSubrecords(run, kKindZflag, {&z}), 0);
  Ino(Put(2, 76, 0, 30), 1);

  SetSoftwareType(5);
  EXPECT_EQ(NameOf(2), "空調，，D-1，給湯");
  // Outside the CAD family, or for an air service: the duct's own naming.
  SetDuctYoutoNumber(12, true);
  EXPECT_EQ(NameOf(2), "空調，，D-1，角ダクト直管，150φ");
  SetDuctYoutoNumber(12, false);
  SetSoftwareType(0);
  EXPECT_EQ(NameOf(2), "空調，，D-1，角ダクト直管，150φ");
  // A service without name in the table falls back to the same.
  SetSoftwareType(5);
  SetYoutoName(12, "");
  EXPECT_EQ(NameOf(2), "空調，，D-1，角ダクト直管，150φ");
}

// ---- Steel and building frames ---------------------------------------------------------------

TEST_F(ElementNamesTest, SteelNames) {
  struct Case {
    uint32_t type;
    const char* english;
    const char* japanese;
  };
  const Case cases[] = {
      {0x39, "Steel(Beam(Top) H-300)", "鉄骨(小梁(上) H-300)"},
      {0x09, "Steel(Girder(Bottom) H-300)", "鉄骨(大梁(下) H-300)"},
      {0x19, "Steel(Beam(Bottom) H-300)", "鉄骨(小梁(下) H-300)"},
      {0x31, "Steel(Column H-300)", "鉄骨(柱 H-300)"},
  };
  uint64_t n = 10;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.english);
    Index* steel = Put(n, 69);
    Index* head = Put(n + 1, 77);
    SetGroup(steel, n + 1, 0);
    SetGroup(head, 0, n);
    HeadName(head, "H-300");
    SteelRecord record{};
    record.type = c.type;
    ASSERT_EQ(AddSubrecords(head, kKindSteel, {&record}), 0);
    SetEngMode(1);
    EXPECT_EQ(NameOf(n), std::string(",,") + c.english);
    SetEngMode(0);
    EXPECT_EQ(NameOf(n), std::string("，，") + c.japanese);
    n += 2;
  }
  // Without head, or a head without steel record: the caption.
  Put(1, 69);
  Index* steel = Put(2, 69);
  Index* head = Put(3, 77);
  SetGroup(steel, 3, 0);
  HeadName(head, "H-300");
  EXPECT_EQ(NameOf(1), "，，鉄骨");
  EXPECT_EQ(NameOf(2), "，，鉄骨");
}

TEST_F(ElementNamesTest, BuildingFrameNames) {
  struct Case {
    int32_t kind;  // record of the head; 0 none
    int32_t type;  // its first int
    const char* english;
    const char* japanese;
  };
  const Case cases[] = {
      {kKindHari, 0x10, "Building Frame(Beam(Under Floor) B1)", "躯体(小梁(床下) B1)"},
      {kKindHari, 0x20, "Building Frame(Girder(Ceiling) B1)", "躯体(大梁(天井) B1)"},
      {kKindSlant, 0x30, "Building Frame(Beam(Ceiling) B1)", "躯体(小梁(天井) B1)"},
      {kKindKaku, 0, "Building Frame(Rectangular Column B1)", "躯体(角柱 B1)"},
      {kKindKaku2, 0, "Building Frame(Rectangular Column B1)", "躯体(角柱 B1)"},
      {kKindMaru, 0, "Building Frame(Round Column B1)", "躯体(丸柱 B1)"},
      {kKindFooting, 0, "Building Frame(Footing B1)", "躯体(フーチング B1)"},
      {0, 0, "Building Frame(Floor)", "躯体(床)"},
  };
  uint64_t n = 10;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.english);
    Index* frame = Put(n, 63);
    Index* head = Put(n + 1, 77);
    SetGroup(frame, n + 1, 0);
    SetGroup(head, 0, n);
    HeadName(head, "B1");
    if (c.kind != 0) {
      int32_t record[8] = {c.type};
      ASSERT_EQ(AddSubrecords(head, c.kind, {record}), 0);
    }
    SetEngMode(1);
    EXPECT_EQ(NameOf(n), std::string(",,") + c.english);
    SetEngMode(0);
    EXPECT_EQ(NameOf(n), std::string("，，") + c.japanese);
    n += 2;
  }

  // A head without name: the caption. No head: a ceiling in the chain
  // names it, else the caption.
  Index* frame = Put(1, 63);
  Index* head = Put(2, 77);
  SetGroup(frame, 2, 0);
  const int32_t beam[3] = {0x10, 0, 0};
  ASSERT_EQ(AddSubrecords(head, kKindHari, {beam}), 0);
  Index* ceilingFrame = Put(3, 63);
  Put(4, 73);
  SetGroup(ceilingFrame, 0, 4);
  Put(5, 63);
  SetEngMode(1);
  EXPECT_EQ(NameOf(1), ",,干渉物");
  EXPECT_EQ(NameOf(3), ",,Building Frame(Ceiling)");
  EXPECT_EQ(NameOf(5), ",,干渉物");
  SetEngMode(0);
  EXPECT_EQ(NameOf(3), "，，躯体(天井)");
}

// ---- Surfaces and 3D parts ---------------------------------------------------------------------

TEST_F(ElementNamesTest, SurfaceNames) {
  NameLayer(1, "S-1");
  // A cable rack.
  Put(1, 58, 59);
  // A 3D shape with a head without name, and one with a named head and a
  // sort name through its head.
  Index* shape = Put(2, 58, 89);
  Index* shapeHead = Put(3, 77, 89);
  SetGroup(shape, 0, 3);
  SetGroup(shapeHead, 2, 0);
  Index* tank = Put(4, 58, 89);
  Index* tankHead = Put(5, 77, 89);
  SetGroup(tank, 0, 5);
  SetGroup(tankHead, 4, 0);
  HeadName(tankHead, "タンク");
  Sort(5, "HEAD-SORT");
  // An electrical figure with a head, and one without but a display name.
  Index* figure = Put(6, 58, 85);
  Index* figureHead = Put(7, 77);
  SetGroup(figure, 0, 7);
  HeadName(figureHead, "Rack A");
  Kind(Put(8, 58, 85), "盤 1", 2, 0, 0);
  // Another variant with a display name of kind 2, and of kind 1.
  Kind(Put(9, 58, 0), "Panel", 2, 0, 0);
  Kind(Put(10, 58, 0), "Panel", 1, 0, 0);
  // A 3D shape without head.
  Put(11, 58, 89);

  struct Case {
    uint64_t number;
    const char* english;
    const char* japanese;
  };
  const Case cases[] = {
      {1, ",,Cable Tray/Duct", "，，電気ラック"},
      {2, ",,S-1,Undefined Name", "，，S-1，名称なし"},
      {4, ",HEAD-SORT,S-1,タンク", "，HEAD-SORT，S-1，タンク"},
      {6, ",,Rack A", "，，Rack A"},
      {8, ",,盤 1", "，，盤 1"},
      {9, ",,Panel", "，，Panel"},
      // Neither a head nor a display name of kind 2: class and layer.
      {10, ",,S-1,面", "，，S-1，面"},
      {11, ",,S-1,面（種別89）", "，，S-1，面（種別89）"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.number);
    SetEngMode(1);
    EXPECT_EQ(NameOf(c.number), c.english);
    SetEngMode(0);
    EXPECT_EQ(NameOf(c.number), c.japanese);
  }
}

TEST_F(ElementNamesTest, PartNames) {
  NameLayer(1, "P-9");
  SetPartHeadRow(4100, Utf8ToEuc("ポンプ").c_str(), 1, 10, 0);
  // No head: the display name of kind 2 (or 1) in body and size.
  Kind(Put(1, 59), "Pump 50A", 2, 0, 3);
  Kind(Put(2, 59), "Valve 20A", 1, 0, 3);
  Put(3, 59);
  // A head: the part table's name and the head's name; without part
  // number only the head's name.
  Index* part = Put(4, 59);
  Index* head = Put(5, 77);
  SetGroup(part, 0, 5);
  SetGroup(head, 4, 0);
  HeadName(head, "P-1");
  const SheetnoRecord partNumber{4100};
  ASSERT_EQ(AddSubrecords(head, kKindSheetno, {&partNumber}), 0);
  Index* plain = Put(6, 59);
  Index* plainHead = Put(7, 77);
  SetGroup(plain, 0, 7);
  HeadName(plainHead, "P-2");
  // A head with a display name of its own.
  Index* byHead = Put(8, 59);
  Index* namedHead = Put(9, 77);
  SetGroup(byHead, 0, 9);
  Kind(namedHead, "Fan 300", 1, 0, 3);

  struct Case {
    uint64_t number;
    const char* english;
    const char* japanese;
  };
  const Case cases[] = {
      {1, ",,Pump,50A", "，，Pump，50A"},
      {2, ",,Valve,20A", "，，Valve，20A"},
      {3, ",,３Ｄ部材", "，，３Ｄ部材"},
      {4, ",,ポンプ P-1", "，，ポンプ P-1"},
      {6, ",,P-2", "，，P-2"},
      {8, ",,Fan,300", "，，Fan，300"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.number);
    SetEngMode(1);
    EXPECT_EQ(NameOf(c.number), c.english);
    SetEngMode(0);
    EXPECT_EQ(NameOf(c.number), c.japanese);
  }
}

// ---- The part table ----------------------------------------------------------------------------

TEST_F(ElementNamesTest, PartTableNames) {
  SetPartHeadRow(7, Utf8ToEuc("仕切弁").c_str(), 3, 1001, 12);
  SetPartHeadRow(8, "bad", 3, 1002, 12);
  std::string name = "kept";
  EXPECT_TRUE(GetPartTableName(nullptr, 7, &name));
  EXPECT_EQ(SjisToUtf8(name), "仕切弁");
  EXPECT_TRUE(GetPartTableName(nullptr, -1, &name));
  EXPECT_EQ(name, "");
  name = "kept";
  EXPECT_FALSE(GetPartTableName(nullptr, 9, &name));
  EXPECT_EQ(name, "");
  EXPECT_FALSE(GetPartTableName(nullptr, 8, &name));

  std::string euc;
  int32_t library = -1;
  int32_t classValue = -1;
  int32_t third = -1;
  EXPECT_EQ(GetPartHead(7, &euc, &library, &classValue, &third), 0);
  EXPECT_EQ(EucToUtf8(euc), "仕切弁");
  EXPECT_EQ(library, 3);
  EXPECT_EQ(classValue, 1001);
  EXPECT_EQ(third, 12);
  // A class value above 1001 clears every output.
  EXPECT_EQ(GetPartHead(8, &euc, &library, &classValue, &third), kPartHeadBadClass);
  EXPECT_EQ(euc, "");
  EXPECT_EQ(library, 0);
  EXPECT_EQ(classValue, 0);
  EXPECT_EQ(GetPartHead(9, &euc, nullptr, nullptr, nullptr), kPartHeadNotFound);
  ResetPartHeadTable();
  EXPECT_EQ(GetPartHead(7, nullptr, nullptr, nullptr, nullptr), kPartHeadNotFound);
}

}  // namespace
