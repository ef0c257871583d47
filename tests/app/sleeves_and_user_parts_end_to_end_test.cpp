// Sleeves, parts drawn from equipment and user parts end to end: a handover
// with a pipe sleeve through a slab, a part of the equipment path (shape
// code 1100, its code completed by its port size) and a user part is read
// with the shipped tables, to which the test adds the conveyance-part rows
// of the sleeve and the equipment part and the mapping rows of the two
// parts. The sleeve becomes its body with its size label, the two others
// region boxes with part heads over their kept drawings; none is logged.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "app/process_state.h"
#include "app/read_drawing.h"
#include "app/startup.h"
#include "convert/handover_description.h"
#include "convert_arch_elec/entity_kind.h"
#include "document/database.h"
#include "platform/paths.h"
#include "platform/recording_messages.h"
#include "platform/settings.h"
#include "platform/text.h"
#include "store/db_file.h"
#include "store/dictionary.h"
#include "store/entity_classes.h"
#include "store/primitives.h"
#include "store/store.h"
#include "tests/app/handover_read_fixture.h"
#include "tests/document/read_drawing_support.h"
#include "tests/support/temp_folder.h"

namespace {

const char kDescription[] = R"(handover 1
startup vamo.ini
  ZumenFileName=parts.zmn
  ZumenID=1
  Action=NEW
  Sheet1=1F
middle parts.mid id=1
drawing
  unit=1
  scale=1
global 1
  kind=1
  specKind=8194
  pipeSpec=1,1,Water,CW
layer 10
  number=10
  name=Plumbing
  kind=5
group
  name=G
  read=1
sheet
  name=1F
  floorName=1F
  floorLevel=0
  read=1
figure
  kind=8193
  class=8962
  category=2
  element=501
prim
  kind=4
  layer=10
  lineFont=1
  center=0,0
  radius=50
attr
  kind=8193
  code=SLEBSDT000
  name=Sleeve
  specIndex=0
  points=0,0,0;0,0,300
  roundConnection=0,1,100
  roundConnection=1,0,100
end
figure
  kind=8193
  class=8962
  category=2
  element=502
prim
  kind=2
  layer=10
  lineFont=1
  start=1000,0
  end=1000,1000
attr
  kind=8193
  code=EQUNIT
  name=Unit
  specIndex=0
  points=1000,0,0;1000,1000,0;1000,0,500
  directions=1000,0,0;1000,1,0
  roundConnection=0,1,50
  roundConnection=1,0,50
end
figure
  kind=8193
  class=8962
  category=2
  element=503
prim
  kind=2
  layer=10
  lineFont=1
  start=2000,0
  end=2500,0
attr
  kind=8193
  code=UTMBOX0001
  name=Box
  specIndex=0
  points=2000,0,0
  directions=2000,0,0;2001,0,0
  roundConnection=0,-1,40
  roundConnection=1,-1,25
  roundConnection=2,-1,40
end
)";

class SleevesAndUserPartsEndToEndTest : public HandoverReadTest {
 protected:
  // The shipped tables with the rows of the three parts added.
  void WriteTables() {
    const std::string tables = temp_.File("table");
    std::filesystem::copy(BaseFolder() + "table", tables);
    const auto append = [&](const char* name, const std::string& rows) {
      const std::string path = tables + "/" + name;
      WriteWholeFile(path, ReadWholeFile(path) + rows);
    };
    append("VamoHansouBuzai.tb", "SLEBSDT000,0,0,0,1000,0,,Sleeve\nEQUNIT,0,0,0,1100,0,,Unit\n");
    append("KiroBuzaiMappingP.tb",
           "EQUNIT50,0,Unit,0,0,0,0,0,0,0,0,300,300,300\nUTMBOX0001,0,Box,0,0,0,0,0,0,0,0,500,300,200\n");
    RegCtrl::SetRegString(6, (tables + "/").c_str());
    RegCtrl::SetRegString(11, (tables + "/").c_str());
  }

  void Read() { ReadHandover(kDescription, "parts"); }
  void Load() { LoadDrawing(); }

  std::vector<Index*> OfClass(int classNo) const {
    std::vector<Index*> out;
    for (Index* e = CurrentStore().StoreHead; e != nullptr; e = e->next) {
      if ((e->flags & kFlagsDelBit) == 0 && e->classNo == classNo) out.push_back(e);
    }
    return out;
  }
};

TEST_F(SleevesAndUserPartsEndToEndTest, SleeveEquipmentPartAndUserPartAreBuilt) {
  ASSERT_EQ(StartUp("NARO", false), 1);
  ASSERT_NO_FATAL_FAILURE(WriteTables());
  ASSERT_NO_FATAL_FAILURE(Read());
  ASSERT_NO_FATAL_FAILURE(Load());

  // The sleeve: a round body 300 long with its display name, and its label.
  Index* sleeve = nullptr;
  std::vector<SRectangle2> boxes;
  for (Index* e : OfClass(kClassPart)) {
    std::string name;
    std::string code;
    if (GetEntityKind(e, 1, &name, &code, nullptr) && code == "SLEBSDT000") sleeve = e;
    SRectangle2 box{};
    if (GetSubrecord(e, kKindSrectangle2, 1, &box) == 0) boxes.push_back(box);
  }
  ASSERT_NE(sleeve, nullptr) << summary_;
  SCircle2 body{};
  ASSERT_EQ(GetSubrecord(sleeve, kKindScircle2, 1, &body), 0);
  EXPECT_DOUBLE_EQ(body.s[0].r[0], 50.0);
  EXPECT_DOUBLE_EQ(body.s[1].o[2] - body.s[0].o[2], 300.0);
  bool labelled = false;
  for (Index* e : OfClass(kClassPartHead)) {
    void* text = nullptr;
    if (GetSubrecordData(e, kKindName, 1, &text) == 0 && EucToUtf8(static_cast<const char*>(text)) == "100φx300L") {
      labelled = true;
    }
  }
  EXPECT_TRUE(labelled);

  // The region boxes of the equipment part (300 cube, found under its code
  // completed by its port size) and of the user part (500 x 300 x 200).
  ASSERT_EQ(boxes.size(), 2u) << summary_;
  std::vector<std::vector<double>> sizes;
  for (const SRectangle2& b : boxes) sizes.push_back({b.s[0].r[0], b.s[0].r[1], b.s[1].o[2] - b.s[0].o[2]});
  std::sort(sizes.begin(), sizes.end());
  EXPECT_EQ(sizes, (std::vector<std::vector<double>>{{300, 300, 300}, {500, 300, 200}}));

  // The user part's data: its class and its kind text with the sizes.
  bool userData = false;
  for (Index* e : OfClass(kClassPartHead)) {
    std::string name;
    int32_t userClass = 0;
    if (GetEntityKind(e, 1, &name, nullptr, nullptr) && GetSubrecord(e, kKindInt186, 1, &userClass) == 0) {
      EXPECT_EQ(name, "Water Box 40X25A");
      EXPECT_EQ(userClass, 1);
      userData = true;
    }
  }
  EXPECT_TRUE(userData);

  // No figure of the three is logged as not converted, and the read
  // reports no conveyance part it could not place or convert.
  EXPECT_EQ(summary_.find("搬送部材"), std::string::npos) << summary_;
  for (const char* element : {"501,", "502,", "503,"}) {
    EXPECT_EQ(LogText().find(std::string("\n") + element), std::string::npos) << LogText();
    EXPECT_NE(LogText().rfind(element, 0), 0u) << LogText();
  }
}

}  // namespace
