/*
 * Checks how a path is turned into a numeric file type, first from plain strings and then from the
 * external file name that a Database carries. Both ways look at the text after the last dot,
 * ignore case and give 0 when nothing matches. The second test resets the document layer before it
 * builds its Database and again after the inner scope has destroyed it.
 */
#include "document/file_types.h"

#include <gtest/gtest.h>

#include <string>

#include "document/database.h"
#include "document/file_state.h"
#include "document/layer_reset.h"
#include "platform/text.h"

namespace {

TEST(FileTypesTest, ExtensionsClassifyPaths) {
  struct Case {
    std::string path;
    int type;
  };
  const Case cases[] = {
      {"a.db", 1},
      {"a.frm", 2},
      {"a.rim", 3},
      {"C:\\w\\PLAN.DWG", 4},
      {"a.dxf", 5},
      {"a.ceq", 6},
      {"a.jwc", 7},
      {"a.txt", 9},
      {"a.csv", 10},
      {"a.sfc", 11},
      {"a.p21", 12},
      {"a.ifc", 13},
      {"a.jww", 14},
      {"a.pvb", 15},
      {"a.PVN", 15},
      {"a.vmo", 15},
      {"out.wrl", 16},
      {"/x/y/OUT.Wrl", 16},
      {"a.dwf", 17},
      // Not listed, or no extension.
      {"plan.tar.gz", 0},
      {"plan.", 0},
      {"plan", 0},
      {"", 0},
      {".wrl", 16},
      {"a.wrl2", 0},
      {"a.wr", 0},
      {"a.wrlx", 0},
      // The text after the last dot is taken whole, folders included.
      {"C:\\v1.2\\plan", 0},
      {"/data/v1.wrl/plan", 0},
      // An embedded NUL is part of the extension, not its end.
      {std::string("a.db\0x", 6), 0},
  };
  for (const Case& c : cases) EXPECT_EQ(GetFileTypeFromPath(c.path), c.type) << c.path;
}

TEST(FileTypesTest, DrawingExternalFileSelectsTheType) {
  ResetDocumentLayer();
  {
    Database db;
    // An empty name gives 0, the same answer as a null database below.
    EXPECT_EQ(GetFileTypeFromExtension(&db), 0);  // constructed empty
    // Jp puts the Japanese literal into the encoding that the drawing's names use.
    db.File().ExternalFile() = std::string(Jp("C:\\図面\\表.wrl"));
    EXPECT_EQ(GetFileTypeFromExtension(&db), 16);
    db.File().ExternalFile() = "C:\\export\\model.dxf";
    EXPECT_EQ(GetFileTypeFromExtension(&db), 5);
  }
  EXPECT_EQ(GetFileTypeFromExtension(nullptr), 0);
  ResetDocumentLayer();
}

}  // namespace
