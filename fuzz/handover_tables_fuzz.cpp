// The CAD family's tables that the program shares with the 2D application
// (the system table folder, settings folder 6): the first byte chooses the
// table, the rest is the file. Each is loaded as its first user loads it
// and looked up a little.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

#include "fuzz/fuzz_support.h"
#include "handover/conveyance_tables.h"
#include "handover/core_tables.h"
#include "handover/layer_reset.h"
#include "handover/material_classes.h"
#include "platform/recording_messages.h"
#include "platform/settings.h"

namespace {

// The position of a name here is also its case number in HandoverFuzzLoad, so both must keep the
// same order. A name added without a case would be written to disk but never loaded.
const char* const kHandoverFuzzTables[] = {
    kYoutoTableFile,      kYoutoTypeTableFile,  kKanSizeTableFile,      kKanzaiTableFile, kTypeChangeTableFile,
    kBuzaiClassTableFile, kVamoHansouBuzaiFile, kVamoKanYoutoKigouFile, kVamoYoutoFile,   kTugiteFile};
constexpr size_t kHandoverFuzzTableCount = sizeof kHandoverFuzzTables / sizeof kHandoverFuzzTables[0];

void HandoverFuzzLoad(size_t table) {
  switch (table) {
    case 0: {
      YoutoTable youto;
      youto.Initialize(0);
      std::string name;
      // Starts at -1 so that a negative service number is looked up too; the answers are dropped,
      // since only the lookups themselves are exercised.
      for (int service = -1; service < 70; ++service) {
        int type = 0;
        (void)youto.GetType(service, &type);
        (void)youto.GetName(service, &name);
        (void)youto.GetShortName(service, &name);
      }
      // The same file is loaded again into fresh objects, once for each negative argument of
      // Initialize.
      YoutoTable pipes;
      pipes.Initialize(-1);
      YoutoTable ducts;
      ducts.Initialize(-2);
      break;
    }
    case 1: {
      (void)LoadYoutoTypeTable();
      YoutoTypeTable types;
      types.Initialize(0);
      std::string name;
      // Looks up each type the file itself gave, so the lookups follow the input; a file that
      // yields no rows gets none.
      for (const YoutoTypeRow& row : types.Rows()) (void)types.GetName(row.type, &name);
      break;
    }
    case 2:
      for (int t = 0; t <= 5; ++t) {
        KanSizeTable sizes;
        sizes.Initialize(t);
      }
      break;
    case 3:
      (void)LoadKanzaiTable();
      break;
    case 4:
      (void)LoadTypeChangeTable();
      break;
    case 5:
      (void)LoadBuzaiClassTable();
      break;
    case 6:
      (void)VamoHansouBuzaiTable::Initialize();
      (void)VamoHansouBuzaiTable::FindUnit("1");
      break;
    case 7:
      (void)VamoKanYoutoKigouTable::Initialize();
      (void)VamoKanYoutoKigouTable::FindUnit("");
      break;
    case 8:
      (void)VamoYoutoTable::Initialize();
      (void)VamoYoutoTable::FindUnit(false, 1, 1);
      break;
    case 9:
      (void)TugiteTable::Initialize();
      for (int position = -1; position < 4; ++position) (void)TugiteTable::GetData(position);
      break;
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  // Any byte selects a table: 23 % 10 = 3 takes kKanzaiTableFile and case 3.
  const size_t table = data[0] % kHandoverFuzzTableCount;
  const std::string sandbox = ResetFuzzSandbox();
  // Also done before the load, because the return on a failed fopen skips the reset at the end.
  ResetHandoverLayer();
  RecordingMessages messages;
  const std::string folder = sandbox + "base/";
  // Must follow ResetFuzzSandbox, which resets the platform's state and sets S1, S3 and S7 but not
  // S6.
  RegCtrl::Store().SetString("S6", folder.c_str());
  FILE* f = std::fopen((folder + kHandoverFuzzTables[table]).c_str(), "wb");
  if (!f) return 0;
  // A one-byte input writes nothing here, so the table is loaded from an empty file.
  std::fwrite(data + 1, 1, size - 1, f);
  // Closing flushes the buffered bytes, so the loader finds the whole file.
  std::fclose(f);
  HandoverFuzzLoad(table);
  ResetHandoverLayer();
  return 0;
}
