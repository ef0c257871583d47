#pragma once
// Drawing files for the program-level tests: entities made and written the
// way the program's own store writer saves a drawing.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "app/store_info.h"
#include "convert/middle_file_writer.h"
#include "platform/figure_props.h"
#include "store/db_file.h"
#include "store/store.h"

// A new entity (not yet in the store) of the given number, mode, mode
// number and class on layer 1.
inline Index* NewTestEntity(uint64_t number, int mode, int modeNumber, int classNo) {
  Index* e = AllocEntity();
  const EntityId id = MakeEntityId(number, mode, modeNumber);
  e->no = static_cast<uint32_t>(id);
  e->flags = static_cast<uint32_t>(id >> 32);
  e->layer = 1;
  e->classNo = static_cast<uint16_t>(classNo);
  return e;
}

// Puts the entities into the current drawing's store, writes the store to
// `path` (mode 'W' plain, 'w' packed) and frees it again.
inline void WriteEntitiesToFile(const std::string& path, char mode, const std::vector<Index*>& entities) {
  for (Index* e : entities) {
    LinkEntityChain(&CurrentStore().StoreHead, e);
    IndexMapAdd(e);
  }
  DbFile* out = OpenDbFile(path.c_str(), mode);
  EXPECT_NE(out, nullptr);
  EXPECT_EQ(WriteDbSection(out), 0);
  EXPECT_EQ(CloseDbFile(out), 0);
  FreeStore();
}

// Starts a middle file as the 2D application writes one for a read of the
// sheet "1F" (drawing 7, sheet group "G", scale 1); the sheet's node, to
// which the caller adds the figures.
inline MiddleFileNode& StartOneSheetMiddleFile(MiddleFileWriter& writer) {
  writer.SetDrawingId(7);
  writer.SetDrawingText(FormatZumenText(OTZumenProperty()));
  OTSheetGroupProperty group;
  group.name = "G";
  OTSheetProperty sheet;
  sheet.name = "1F";
  sheet.floorName = "1F";
  sheet.scale = 1.0;
  return writer.AddSheetGroup(FormatSheetGroupText(group)).AddSheet(FormatSheetText(sheet));
}

// What `--info` prints about the file; the listing must answer `expected`.
inline std::string StoreInfoText(const std::string& path, int expected) {
  FILE* out = std::tmpfile();
  EXPECT_EQ(PrintStoreInfo(path.c_str(), out), expected);
  std::rewind(out);
  std::string text;
  char buf[512];
  while (std::fgets(buf, sizeof buf, out)) text += buf;
  std::fclose(out);
  return text;
}
