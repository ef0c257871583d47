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
#include "handover/figure_props.h"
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
  sheet.floorName = sheet.name;
  sheet.scale = 1.0;
  return writer.AddSheetGroup(FormatSheetGroupText(group)).AddSheet(FormatSheetText(sheet));
}

// The equipment figure of the read tests, added to a sheet: element 5001,
// a fan with a box of 600 x 400 x 300 at (2000, 1000) (the box moved by
// `boxOffset`), whose symbol is a child figure (element 5002) holding the
// one primitive `symbolPrimitive`.
inline void AddFanFigure(MiddleFileNode& sheet, const FPoint& boxOffset, const std::string& symbolPrimitive) {
  OTEntityProperty figure;
  figure.kind = kEquipmentFigureKind;
  figure.category = 3;
  figure.elementNumber = 5001;
  MiddleFileNode& figureNode = sheet.AddFigure(FormatEntityText(figure));
  EquipmentAttribute equipment;
  equipment.code = "A3W11";
  equipment.name = "FAN";
  equipment.length = 600;
  equipment.width = 400;
  equipment.height = 300;
  equipment.boxOffset = boxOffset;
  const FPoint origin(2000, 1000, 0);
  equipment.frame = {origin, origin + FPoint(128, 0, 0), origin + FPoint(0, 128, 0), origin + FPoint(0, 0, 128)};
  figureNode.AddAttribute(FormatAttributeText(equipment));
  OTEntityProperty symbol;
  symbol.kind = 1;
  symbol.level = 1;  // a child of the equipment figure
  symbol.elementNumber = 5002;
  MiddleFileNode& symbolNode = figureNode.AddChildFigure(FormatEntityText(symbol));
  symbolNode.AddPrimitive(symbolPrimitive);
  symbolNode.AddEnd();
  figureNode.AddEnd();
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
