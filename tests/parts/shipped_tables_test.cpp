// The tables the program ships (data/base/table/ and data/base/parametric/
// of the source tree) read through their real readers: each answers the
// rows a conversion asks for with the standard values.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "handover/core_tables.h"
#include "handover/material_classes.h"
#include "parts/part_tables.h"
#include "parts/port_table.h"
#include "parts/size_tables.h"
#include "parts/symbol_tables.h"
#include "parts/table_files.h"
#include "platform/settings.h"
#include "platform/text.h"
#include "store/db_file.h"
#include "store/domain_records.h"
#include "store/store.h"
#include "store/value_lines.h"
#include "tests/parts/drawing_network_support.h"
#include "tests/support/temp_folder.h"

namespace {

const std::string kBase = std::string(VAMO_SOURCE_DIR) + "/data/base/";

class ShippedTablesTest : public drawingtest::DrawingFixture {
 protected:
  void SetUp() override {
    DrawingFixture::SetUp();
    SetSettingsHomeForTest(temp_.path().c_str());
    RegCtrl::SetRegString(kFolderSystemTables, (kBase + "table/").c_str());
    RegCtrl::SetRegString(kFolderInstallTables, (kBase + "table/").c_str());
    RegCtrl::SetRegString(kFolderSpecTexts, (kBase + "table/").c_str());
    RegCtrl::SetRegString(kFolderPlateParts, (kBase + "parametric/").c_str());
    // The shipped libraries are never user areas: the user root stays empty.
    RegCtrl::SetRegString(kFolderUserRoot, "");
  }

  TempFolder temp_;
};

TEST_F(ShippedTablesTest, PipeAndDuctSizeStepsGiveTheStandardSizes) {
  struct Case {
    int material;
    double drawn;
    double size;
    double outer;
  } cases[] = {
      {1, 50, 50, 60.5},       {2, 15, 15, 21.7},          {2, 300, 300, 318.5},
      {3, 100, 100, 114.3},    {11, 25, 25, 28.58},        {21, 20, 20, 22.22},
      {41, 50, 50, 60},        {41, 75, 75, 89},           {41, 100, 100, 114},
      {41, 125, 125, 140},     {41, 150, 150, 165},        {42, 100, 100, 114},
      {108, 9.52, 9.52, 9.52}, {108, 15.88, 15.88, 15.88}, {51, 50, 50, 63},
      {106, 200, 200, 201},    {30, 200, 200, 201},        {221, 150, 150, 160},
      {29, 200, 200, 210},     {1, 48, 50, 60.5},  // a drawn size between rows takes the nearest
  };
  for (const Case& c : cases) {
    double size = -1.0, outer = -1.0;
    const int status = GetSizeStepValue(c.material, c.drawn, &size, &outer);
    EXPECT_TRUE(status == 0 || status == -2) << c.material;
    EXPECT_DOUBLE_EQ(size, c.size) << c.material << " " << c.drawn;
    EXPECT_DOUBLE_EQ(outer, c.outer) << c.material << " " << c.drawn;
  }
  // Round ducts standardise to the next size up; rectangular sides step by 50.
  double first = 0.0, second = 0.0;
  ReadSizeStepTable(106, 180, &first, &second);
  EXPECT_DOUBLE_EQ(first, 200.0);
  for (int rect : {101, 103}) {
    double side = 0.0, extra = 0.0;
    ASSERT_EQ(GetSizeStep(rect, 800, 1, &side, &extra), 0) << rect;
    EXPECT_DOUBLE_EQ(side, 850.0) << rect;
    ASSERT_EQ(GetSizeStep(rect, 100, 38, &side, &extra), 0) << rect;
    EXPECT_DOUBLE_EQ(side, 2000.0) << rect;
  }
}

// The conversion and the solid builders hard-code the CAD family's material
// numbers (flanged ducts 101 and 106, the flangeless rectangular duct 103,
// the round duct 30 of the parts the conversion makes, the refrigerant pair
// 108): the shipped materials must be those, of the right class.
TEST_F(ShippedTablesTest, MaterialsTheProgramReliesOnHaveTheirClasses) {
  struct Case {
    int material;
    int classBits;
    bool rect;
    bool round;
    bool flexible;
    bool refrigerant;
  } cases[] = {
      {101, 0x0F00, true, false, false, false}, {103, 0x0F00, true, false, false, false},
      {106, 0x8000, false, true, false, false}, {30, 0x8000, false, true, false, false},
      {221, 0x4000, false, true, true, false},  {108, 0x0008, false, false, false, true},
      {1, 0x0001, false, false, false, false},  {41, 0x0001, false, false, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.material);
    MaterialInfo info;
    ASSERT_EQ(GetMaterialInfo(c.material, &info), 0);
    EXPECT_EQ(CheckMaterial(c.material, 3), c.classBits);
    EXPECT_EQ(IsKanzai_Duct_Kaku(c.material), c.rect);
    EXPECT_EQ(IsKanzai_Duct_Maru(c.material), c.round);
    EXPECT_EQ(IsKanzai_Duct_Maru_Flex(c.material), c.flexible);
    EXPECT_EQ(IsKanzai_Haikan_Reibaikan(c.material), c.refrigerant);
  }
}

// Every conveyance part names a shipped material; a pipe material's size
// step table ("uksiz%03d.sz" of its own number) is there and answers, and
// the pipe size table its material row names (what the route solids cut a
// straight run by) is found by that bare name and answers too. The
// refrigerant pair has none: it is laid whole from fitting to fitting.
TEST_F(ShippedTablesTest, EveryConveyancePartNamesAShippedMaterial) {
  TableFile parts;
  ASSERT_TRUE(parts.Open(kFolderSystemTables, "VamoHansouBuzai.tb"));
  std::string line;
  int rows = 0;
  while (parts.ReadLine(line)) {
    if (line.empty() || line[0] == '\'') continue;
    const std::string code = line.substr(0, line.find(','));
    const int material = std::atoi(line.c_str() + code.size() + 1);
    SCOPED_TRACE(code);
    ++rows;
    MaterialInfo info;
    ASSERT_EQ(GetMaterialInfo(material, &info), 0) << material;
    if (IsDuctMaterialClass(CheckMaterial(material, 3))) {
      EXPECT_EQ(info.text3, "non");
      continue;
    }
    // A missing table leaves the outputs as they were.
    double size = -1.0, outer = -1.0;
    GetSizeStepValue(material, 50.0, &size, &outer);
    EXPECT_GT(size, 0.0) << material;
    EXPECT_GT(outer, 0.0) << material;
    if (IsKanzai_Haikan_Reibaikan(material)) {
      EXPECT_EQ(info.text3, "non");
      continue;
    }
    char table[32];
    std::snprintf(table, sizeof table, "upipelen%03d.tb", material);
    EXPECT_EQ(info.text3, table);
    int part = 0, value = 0;
    std::string prefix, label;
    double lengths[10] = {};
    double tail[5] = {};
    EXPECT_EQ(ReadPipeSizeTable(info.text3.c_str(), size, &part, &prefix, &label, lengths, &value, tail, 1), 0)
        << table << " " << size;
    EXPECT_GT(lengths[1], 0.0) << table;
  }
  EXPECT_GT(rows, 100);
}

// The pipe size tables give per nominal size the standard length a straight
// run is cut into, the end length of each piece, the label name and the
// end parts' part head and name prefix, read the way the route builder
// reads them (the bare name of the material row, horizontal and vertical
// row selection alike).
TEST_F(ShippedTablesTest, PipeSizeTablesGiveStandardLengths) {
  struct Case {
    const char* table;
    double size;
    double standard;
    double endLength;
    const char* prefix;
    const char* label;
    int connection;
  } cases[] = {
      {"upipelen001.tb", 25, 5500, 15, "JSGPWSOC", "SGP-W", 1},
      {"upipelen001.tb", 65, 5500, 23, "JSGPWSOC", "SGP-W", 1},
      {"upipelen002.tb", 50, 5500, 20, "JSGPBSOC", "SGP-B", 1},
      {"upipelen002.tb", 80, 5500, 25, "JSGPBSOC", "SGP-B", 1},
      {"upipelen003.tb", 100, 5500, 2, "JSTPGSOC", "STPG", 2},
      {"upipelen011.tb", 20, 4000, 13, "JSUSSOC", "SUS", 4},
      {"upipelen021.tb", 32, 4000, 17, "JCUMSOC", "CUP-M", 4},
      {"upipelen041.tb", 50, 4000, 20, "JVPSOC", "VP", 4},
      {"upipelen042.tb", 100, 4000, 28, "JVUSOC", "VU", 4},
      {"upipelen051.tb", 50, 5000, 20, "JPESOC", "PE", 4},
  };
  for (const Case& c : cases) {
    for (int selector : {1, 2}) {
      SCOPED_TRACE(std::string(c.table) + " " + std::to_string(c.size) + " " + std::to_string(selector));
      int part = 0, value = 0;
      std::string prefix, label;
      double lengths[10] = {};
      double tail[5] = {};
      ASSERT_EQ(ReadPipeSizeTable(c.table, c.size, &part, &prefix, &label, lengths, &value, tail, selector), 0);
      EXPECT_EQ(part, 15);  // the socket's part head
      EXPECT_EQ(prefix, c.prefix);
      EXPECT_EQ(label, c.label);
      EXPECT_DOUBLE_EQ(lengths[0], c.size);
      EXPECT_DOUBLE_EQ(lengths[1], c.standard);
      for (int k = 2; k < 10; ++k) EXPECT_DOUBLE_EQ(lengths[k], 0.0) << k;
      EXPECT_EQ(value, c.connection);
      EXPECT_DOUBLE_EQ(tail[2], c.endLength);
      EXPECT_DOUBLE_EQ(tail[3], 0.0);  // nothing added to the label's length
      EXPECT_DOUBLE_EQ(tail[4], c.connection);
    }
  }

  // Every size the size steps standardise a pipe to has its row, so no
  // converted pipe misses its cut; every end length is positive, so that a
  // rounding rest of a run never becomes a piece of its own.
  for (int material : {1, 2, 3, 11, 21, 41, 42, 51}) {
    char steps[32];
    char table[32];
    std::snprintf(steps, sizeof steps, "uksiz%03d.sz", material);
    std::snprintf(table, sizeof table, "upipelen%03d.tb", material);
    TableFile file;
    ASSERT_TRUE(file.Open(kFolderSystemTables, steps)) << steps;
    std::string line;
    int rows = 0;
    while (file.ReadLine(line)) {
      double wall = 0.0, size = 0.0, outer = 0.0;
      if (line.empty() || line[0] == '\'' || std::sscanf(line.c_str(), "%lf %lf %lf", &wall, &size, &outer) != 3)
        continue;
      ++rows;
      int part = 0, value = 0;
      std::string prefix, label;
      double lengths[10] = {};
      double tail[5] = {};
      EXPECT_EQ(ReadPipeSizeTable(table, size, &part, &prefix, &label, lengths, &value, tail, 1), 0)
          << table << " " << size;
      EXPECT_GT(tail[2], 0.0) << table << " " << size;
    }
    EXPECT_GT(rows, 5) << steps;
  }
}

TEST_F(ShippedTablesTest, SizeSystemsInchNamesAndClearances) {
  int system = -1;
  EXPECT_EQ(ReadBsiztypeTable(1, &system), 0);
  EXPECT_EQ(system, 0);
  double out = 0.0;
  EXPECT_EQ(ReadKsizchTable(0, 50, 1, &out), 0);
  EXPECT_DOUBLE_EQ(out, 60.5);
  EXPECT_EQ(ReadKsizchTable(1, 114.3, 2, &out), 0);
  EXPECT_DOUBLE_EQ(out, 100.0);
  std::string inch;
  EXPECT_EQ(ReadInchTable(50, &inch), 0);
  EXPECT_EQ(inch, "2B");
  EXPECT_EQ(ReadInchTable(9.52, &inch), 0);
  EXPECT_EQ(inch, "3/8\"");
  ReadSpaceTable(101, 101, 800, &out);
  EXPECT_DOUBLE_EQ(out, 150.0);
  ReadSpaceTable(1, 1, 50, &out);
  EXPECT_DOUBLE_EQ(out, 50.0);
}

TEST_F(ShippedTablesTest, JointDimensionsAndInsulation) {
  const std::string elbow = kBase + "table/upipe0101.tb";
  int type = 0, value = 0;
  std::string prefix, label;
  double sizes[10] = {};
  double group[5] = {};
  ASSERT_EQ(ReadPipeSizeTable(elbow.c_str(), 50, &type, &prefix, &label, sizes, &value, group, 0), 0);
  EXPECT_EQ(type, 11);
  EXPECT_EQ(prefix, "JSGPWL90");
  EXPECT_DOUBLE_EQ(sizes[0], 50.0);
  EXPECT_DOUBLE_EQ(sizes[1], 57.0);  // centre to end
  EXPECT_DOUBLE_EQ(sizes[3], 75.0);  // bend radius
  EXPECT_DOUBLE_EQ(sizes[4], 60.5);  // body outer diameter
  EXPECT_EQ(value, 1);               // screwed
  const std::string tee = kBase + "table/upipe0303.tb";
  ASSERT_EQ(ReadPipeSizeTable(tee.c_str(), 150, &type, &prefix, &label, sizes, &value, group, 0), 0);
  EXPECT_DOUBLE_EQ(sizes[1], 143.0);
  EXPECT_EQ(value, 2);  // welded
  // The joint tables are numbered material * 100 + joint kind.
  const std::string refrigerant = kBase + "table/upipe10801.tb";
  ASSERT_EQ(ReadPipeSizeTable(refrigerant.c_str(), 9.52, &type, &prefix, &label, sizes, &value, group, 0), 0);
  EXPECT_EQ(prefix, "JCURL90");
  EXPECT_DOUBLE_EQ(sizes[4], 9.5);
  EXPECT_EQ(value, 4);  // brazed

  double thickness = 0.0;
  ReadInsulationThickness(1, 50, &thickness);
  EXPECT_DOUBLE_EQ(thickness, 20.0);
  ReadInsulationThickness(1, 400, &thickness);
  EXPECT_DOUBLE_EQ(thickness, 50.0);
  ReadInsulationThickness(2, 9.52, &thickness);
  EXPECT_DOUBLE_EQ(thickness, 10.0);

  int found = 0;
  for (int service : {2, 12, 14}) {
    ASSERT_EQ(IsUkaeriNumber(service, &found), 0);
    EXPECT_EQ(found, 1) << service;
  }
  ASSERT_EQ(IsUkaeriNumber(11, &found), 0);
  EXPECT_EQ(found, 0);
  int project = 0;
  std::string name;
  ReadKoujiTable(&project, &name);
  EXPECT_EQ(project, 1);
  EXPECT_EQ(name, "Standard");
}

TEST_F(ShippedTablesTest, SymbolAndMarkTables) {
  // Joint marks take their size group from "Mark.tb": the screwed joints are
  // the first group, the valves the fourth.
  SetIniDouble("Ksiz200", 3.0);
  SetIniDouble("Ksiz203", 6.0);
  int32_t kind = 0;
  double size = 0.0;
  ASSERT_EQ(ReadMarkTable(1001, &kind, &size), 0);
  EXPECT_EQ(kind, 100);
  EXPECT_DOUBLE_EQ(size, 3.0);
  ASSERT_EQ(ReadMarkTable(1301, &kind, &size), 0);
  EXPECT_DOUBLE_EQ(size, 6.0);

  int32_t symbol = 0;
  ASSERT_EQ(ReadUbenkigoTable(1, 1, &symbol), 0);
  EXPECT_EQ(symbol, 1301);
  ASSERT_EQ(ReadUbenkigoTable(8, 8, &symbol), 0);
  EXPECT_EQ(symbol, 1308);

  char text[1024];
  // The keys the labels of buried connections ask: the joint part, then
  // the material and size.
  ASSERT_EQ(ReadBuribziTable(3, 13, 0, 0, 0, text, sizeof text), 0);
  ASSERT_EQ(ReadBuribziTable(2, 51, 0, 50, 0, text, sizeof text), 0);
  EXPECT_STREQ(text, "PE-EF-50A");

  int32_t renumbered = 1009;
  ASSERT_EQ(ReadKigouchgTable(&renumbered), 0);
  EXPECT_EQ(renumbered, 1001);
  int32_t style = 0;
  ASSERT_EQ(ReadUtanstyTable(2, &style), 0);
  EXPECT_EQ(style, (1 << 8) | 2);

  double keys[kHeadSizeEntries] = {};
  double values[kHeadSizeEntries] = {};
  ASSERT_EQ(ReadHeadSizeTable(keys, values), 0);  // "sptable.tb"
  double pipe = 0.0;
  LookupHeadSizeTable(4, keys, values, &pipe);
  EXPECT_DOUBLE_EQ(pipe, 32.0);  // up to five heads on 32A
}

TEST_F(ShippedTablesTest, PortsOfTheShippedPartLibrary) {
  KutidtRecord port{};
  ASSERT_EQ(ReadUkutiTable(1, "AHU01", &port, 1), 0);
  EXPECT_DOUBLE_EQ(port.x, -1000.0);
  EXPECT_DOUBLE_EQ(port.takasa, 2000.0);  // the supply outlet on top
  EXPECT_EQ(port.kuti, 2);
  ASSERT_EQ(ReadUkutiTable(1, "FCU01", &port, 5), 0);
  EXPECT_DOUBLE_EQ(port.kdat[3], 15.88);
  EXPECT_EQ(ReadUkutiTable(1, "FCU01", &port, 6), kPortRowNotFound);
  ASSERT_EQ(ReadUkutiTable(13, "JSGPWTEE-50", &port, 3), 0);  // the branch
  EXPECT_DOUBLE_EQ(port.y, 57.0);
  EXPECT_EQ(port.kuti, 1);
  ASSERT_EQ(ReadUkutiTable(11, "JCURL90-9.52", &port, 1), 0);
  EXPECT_EQ(port.kuti, 3);  // a refrigerant port
}

TEST_F(ShippedTablesTest, SpecTextsAndParametricParts) {
  Index* head = AllocEntity();
  SetPartSpecTexts(0, 2, head);
  int texts = 0;
  for (const SubrecordNode* node = head->firstSubrecord; node != nullptr; node = node->next) ++texts;
  EXPECT_EQ(texts, 2);
  FreeEntity(head);

  struct Case {
    int number;
    int partClass;
    int third;
  } cases[] = {{1, 41, 1}, {2, 3, 2}, {3, 2, 3}, {4, 150, 0}};
  for (const Case& c : cases) {
    int32_t type[3] = {};
    GetParametricPart(0, c.number, type);
    EXPECT_EQ(type[1], c.partClass) << c.number;
    EXPECT_EQ(type[2], c.third) << c.number;
  }

  // Line k of the expression file feeds template k: one value per
  // placeholder, and the template reads whole with them.
  TableFile lines;
  ASSERT_TRUE(lines.Open(kFolderPlateParts, "t0000000.par"));
  std::string line;
  for (int k = 1; lines.ReadLine(line); ++k) {
    size_t values = 0;
    for (char c : line) values += c == ',' ? 1 : 0;
    std::string list = "part";
    for (size_t i = 0; i < values; ++i) list += ",10.00";
    char name[32];
    std::snprintf(name, sizeof name, "T000%04d.tnp", k);
    DbFile* file = OpenDbArchive(GetTableFilePath(kFolderPlateParts, name).c_str(), 'r');
    ASSERT_NE(file, nullptr) << name;
    ReadCommaValue(0, list.c_str());
    file->parameterMode = 1;
    Index* entities = nullptr;
    const DbStatus status = ReadDbEntities(file, &entities);
    double rest = 0.0;
    EXPECT_NE(ReadCommaValue(1, &rest), 0) << name << ": the line has more values than the template";
    ReadCommaValue(0, static_cast<const char*>(nullptr));
    CloseDbFile(file);
    EXPECT_EQ(status, 0) << name;
    EXPECT_NE(entities, nullptr) << name;
    FreeEntityChain(entities);
  }
}

}  // namespace

namespace {

TEST_F(ShippedTablesTest, ServiceTypesAndPipeSizesOfTheDropDowns) {
  // Every shipped service has a type its family's type table names.
  for (int service : {1, 4, 11, 21, 31, 41, 51, 61, 65, 106}) {
    SCOPED_TRACE(service);
    YoutoTable services;
    services.Initialize(0);
    int type = 0;
    ASSERT_TRUE(services.GetType(service, &type));
    YoutoTypeTable types;
    types.Initialize(IsDuctYoutoNumber(service) ? -2 : -1);
    std::string name;
    EXPECT_TRUE(types.GetName(type, &name));
  }
  KanSizeTable sizes;
  ASSERT_EQ(sizes.Initialize(1), 1);
  EXPECT_EQ(sizes.Sizes().front(), 15);
  EXPECT_EQ(sizes.Sizes().back(), 300);
  for (int table : {2, 3, 4}) EXPECT_EQ(sizes.Initialize(table), 1) << table;
}

}  // namespace
