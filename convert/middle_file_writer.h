#pragma once
// Builds a middle file (the binary hand-over file of the 2D application,
// read by convert/middle_file.h) from texts: the header, the drawing
// information, global properties per kind, sheet groups with sheets and
// figures (with nested items and child figures), keyed index entries, line
// fonts and an optional companion record. Used by tests of the whole read
// and by tools that hand a drawing over without the 2D application.
//
// Layout written: header (128 bytes), drawing information at 128, global
// property sections of kinds 0..15, sheet groups, index entries, line
// fonts, companion record. Every record's data is padded with zero bytes
// to a multiple of 8; a record's total covers its children.
//
// Usage:
//   MiddleFileWriter w;
//   w.SetDrawingId(7);
//   w.SetDrawingText(zumenText);
//   MiddleFileNode& sheet = w.AddSheetGroup(groupText).AddSheet(sheetText);
//   MiddleFileNode& fig = sheet.AddFigure(figureText);
//   fig.AddPrimitive(lineText);
//   fig.AddAttribute(attrText);
//   fig.AddChildFigure(childText).AddPrimitive(...);
//   fig.AddEnd();  // optional: added when missing (SetAutoEnd)
//   w.AddIndexEntry(0x10000001u, layerText);
//   w.WriteFile(path);
#include <cstdint>
#include <list>
#include <string>
#include <vector>

#include "convert/middle_file.h"

// One record of the tree with its children. References returned by the
// Add... operations stay valid while the node lives (children are a list).
struct MiddleFileNode {
  int type = 0;
  int64_t value = 0;  // written at record offset 8 (types 2, 3, 4, 8)
  std::string data;   // opaque bytes (texts are Shift-JIS)
  std::list<MiddleFileNode> children;
  // Set by MiddleFileWriter::Build: the record's file position (0 before).
  mutable int64_t position = 0;
  // When non-zero, written as the record's total instead of the real one
  // (to build damaged files in tests).
  uint32_t totalOverride = 0;

  // Appends a child record of any type and returns it.
  MiddleFileNode& AddChild(int childType, const std::string& childData, int64_t childValue = 0);
  // Type 3 under a sheet group.
  MiddleFileNode& AddSheet(const std::string& text, int64_t childValue = 0);
  // Type 4 under a sheet (a figure) or under a figure (a child figure).
  MiddleFileNode& AddFigure(const std::string& text, int64_t childValue = 0);
  MiddleFileNode& AddChildFigure(const std::string& text, int64_t childValue = 0);
  // Type 5 (a primitive item), 6 (an attribute item), 9 (the end record).
  MiddleFileNode& AddPrimitive(const std::string& text);
  MiddleFileNode& AddAttribute(const std::string& text);
  // The part attribute (kind 8193) of a conveyance figure, written as
  // FormatConveyancePartText writes it.
  MiddleFileNode& AddConveyancePart(const struct ConveyancePartAttribute& part);
  MiddleFileNode& AddEnd(const std::string& text = std::string());
};

class MiddleFileWriter {
 public:
  MiddleFileWriter();

  // The drawing identity at header offset 0 (default 1; 0 makes a file the
  // reader opens but the converter refuses).
  void SetDrawingId(int32_t id);
  void SetDrawingText(const std::string& text);
  // A type-8 record in the section of the kind (0..15; others ignored).
  MiddleFileNode& AddGlobalProperty(int kind, const std::string& text);
  // A type-2 record.
  MiddleFileNode& AddSheetGroup(const std::string& text, int64_t value = 0);
  // A type-1 record whose data is the 32-bit key (little-endian) followed
  // by the text; a lookup by key returns key and text together.
  MiddleFileNode& AddIndexEntry(uint32_t key, const std::string& text);
  // A type-7 record.
  MiddleFileNode& AddLineFont(const std::string& text);
  // The companion record (type 10) naming a file in the middle file's
  // folder; `values` are the four 64-bit values and `extra` the 32-bit one
  // (kept by the reader, not used). WriteFile creates that file (empty)
  // when createFile is true and it does not exist.
  void SetCompanion(const std::string& name, bool createFile = true, const uint64_t values[4] = nullptr,
                    uint32_t extra = 0);

  // On (the default), every figure (type 4, child figures included) whose
  // last child is not an end record (type 9) gets an empty one, so that a
  // reader's item walk stops at the figure's end. Off writes the tree as
  // built (for files without end records).
  void SetAutoEnd(bool on) { m_autoEnd = on; }

  // The file's bytes; sets every node's position.
  std::string Build() const;
  // Writes Build() to the path (and the companion file, see SetCompanion).
  // False when a file cannot be written.
  bool WriteFile(const std::string& path) const;

  // Header offsets of the last Build (for tests that damage files).
  int64_t IndexStart() const { return m_indexStart; }
  int64_t SheetGroupStart() const { return m_sheetGroupStart; }
  int64_t LineFontStart() const { return m_lineFontStart; }
  int64_t CompanionOffset() const { return m_companionOffset; }

  MiddleFileNode& DrawingNode() { return m_drawing; }

 private:
  int32_t m_drawingId = 1;
  bool m_autoEnd = true;
  MiddleFileNode m_drawing;
  std::list<MiddleFileNode> m_globals[16];
  std::list<MiddleFileNode> m_sheetGroups;
  std::list<MiddleFileNode> m_index;
  std::list<MiddleFileNode> m_lineFonts;
  bool m_hasCompanion = false;
  bool m_createCompanion = true;
  std::string m_companionName;
  uint64_t m_companionValues[4] = {0, 0, 0, 0};
  uint32_t m_companionExtra = 0;
  mutable int64_t m_indexStart = 0;
  mutable int64_t m_sheetGroupStart = 0;
  mutable int64_t m_lineFontStart = 0;
  mutable int64_t m_companionOffset = 0;
};
