/*
 * Turns a tree of record nodes held in memory into the bytes of a middle file and puts them on the
 * disk. The Add and Set operations only fill lists and fields. Build then appends the records to
 * one growing string in a fixed section order and notes where each section starts. Sizes and
 * offsets are known only after the bytes they describe are there, so their places are reserved as
 * zeros and patched afterwards. WriteFile runs Build first and then sees to the companion file.
 */
#include "convert/middle_file_writer.h"

#include <cerrno>
#include <cstdio>

#include "convert/conveyance_attribute.h"
#include "platform/atomic_file.h"
#include "platform/paths.h"

namespace {

// Stores the value lowest byte first whatever the machine's byte order: 0x10000001 becomes 01 00
// 00 10. It overwrites in place, so the four bytes at `at` must already exist.
void PutU32(std::string* out, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) (*out)[at + i] = static_cast<char>((v >> (8 * i)) & 0xFF);
}

void PutU64(std::string* out, size_t at, uint64_t v) {
  PutU32(out, at, static_cast<uint32_t>(v));
  PutU32(out, at + 4, static_cast<uint32_t>(v >> 32));
}

std::string U32Bytes(uint32_t v) {
  std::string s(4, '\0');
  PutU32(&s, 0, v);
  return s;
}

// Appends the record with its children; its total is patched in once the
// children are written.
void WriteRecord(const MiddleFileNode& node, bool autoEnd, std::string* out) {
  const size_t start = out->size();
  node.position = static_cast<int64_t>(start);
  // Reserves the record head: total at 0, type at 4, value at 8, data size at 16; bytes 20 to 23
  // stay zero.
  out->append(24, '\0');
  PutU32(out, start + 4, static_cast<uint32_t>(node.type));
  PutU64(out, start + 8, static_cast<uint64_t>(node.value));
  PutU32(out, start + 16, static_cast<uint32_t>(node.data.size()));
  out->append(node.data);
  // The stored size is the unpadded one. For 13 bytes this adds 3; for 16 the inner result is 8,
  // which the outer % 8 turns into 0. Every record therefore starts at a multiple of 8.
  out->append((8 - node.data.size() % 8) % 8, '\0');
  for (const MiddleFileNode& child : node.children) WriteRecord(child, autoEnd, out);
  // Only the last child is looked at; a child figure got its own end record in its own call. The
  // added record goes into the output and not into the tree, so building twice gives the same
  // bytes.
  if (autoEnd && node.type == kMiddleFigure && (node.children.empty() || node.children.back().type != kMiddleItemEnd)) {
    MiddleFileNode end;
    end.type = kMiddleItemEnd;
    WriteRecord(end, false, out);
  }
  // A figure with a 5-byte text and no children gives 24 + 5 + 3 = 32 bytes, and 56 with the added
  // end record.
  const uint32_t total = node.totalOverride != 0 ? node.totalOverride : static_cast<uint32_t>(out->size() - start);
  PutU32(out, start, total);
}

}  // namespace

MiddleFileNode& MiddleFileNode::AddChild(int childType, const std::string& childData, int64_t childValue) {
  MiddleFileNode& child = children.emplace_back();
  child.type = childType;
  child.data = childData;
  child.value = childValue;
  return child;
}

MiddleFileNode& MiddleFileNode::AddSheet(const std::string& text, int64_t childValue) {
  return AddChild(kMiddleSheet, text, childValue);
}

MiddleFileNode& MiddleFileNode::AddFigure(const std::string& text, int64_t childValue) {
  return AddChild(kMiddleFigure, text, childValue);
}

MiddleFileNode& MiddleFileNode::AddChildFigure(const std::string& text, int64_t childValue) {
  return AddChild(kMiddleFigure, text, childValue);
}

MiddleFileNode& MiddleFileNode::AddPrimitive(const std::string& text) { return AddChild(kMiddlePrimitive, text); }

MiddleFileNode& MiddleFileNode::AddAttribute(const std::string& text) { return AddChild(kMiddleAttribute, text); }

MiddleFileNode& MiddleFileNode::AddConveyancePart(const ConveyancePartAttribute& part) {
  return AddAttribute(FormatConveyancePartText(part));
}

MiddleFileNode& MiddleFileNode::AddEnd(const std::string& text) { return AddChild(kMiddleItemEnd, text); }

MiddleFileWriter::MiddleFileWriter() { m_drawing.type = kMiddleDrawingInfo; }

void MiddleFileWriter::SetDrawingId(int32_t id) { m_drawingId = id; }

void MiddleFileWriter::SetDrawingText(const std::string& text) { m_drawing.data = text; }

MiddleFileNode& MiddleFileWriter::AddGlobalProperty(int kind, const std::string& text) {
  // Stands in for a node of a refused kind, so callers can still add children to the result. It
  // belongs to no section, is never written, and is emptied at each refused call.
  static MiddleFileNode ignored;
  if (kind < 0 || kind > 15) {
    ignored = MiddleFileNode();
    return ignored;
  }
  MiddleFileNode& node = m_globals[kind].emplace_back();
  node.type = kMiddleGlobalProperty;
  node.value = kind;
  node.data = text;
  return node;
}

MiddleFileNode& MiddleFileWriter::AddSheetGroup(const std::string& text, int64_t value) {
  MiddleFileNode& node = m_sheetGroups.emplace_back();
  node.type = kMiddleSheetGroup;
  node.value = value;
  node.data = text;
  return node;
}

MiddleFileNode& MiddleFileWriter::AddIndexEntry(uint32_t key, const std::string& text) {
  MiddleFileNode& node = m_index.emplace_back();
  node.type = kMiddleIndexEntry;
  // The key is part of the data, so the record's size counts it: a 10-byte text gives 14.
  node.data = U32Bytes(key) + text;
  return node;
}

MiddleFileNode& MiddleFileWriter::AddLineFont(const std::string& text) {
  MiddleFileNode& node = m_lineFonts.emplace_back();
  node.type = kMiddleLineFont;
  node.data = text;
  return node;
}

void MiddleFileWriter::SetCompanion(const std::string& name, bool createFile, const uint64_t values[4],
                                    uint32_t extra) {
  m_hasCompanion = true;
  m_createCompanion = createFile;
  m_companionName = name;
  for (int i = 0; i < 4; ++i) m_companionValues[i] = values != nullptr ? values[i] : 0;
  m_companionExtra = extra;
}

std::string MiddleFileWriter::Build() const {
  std::string out(128, '\0');
  PutU32(&out, 0, static_cast<uint32_t>(m_drawingId));
  WriteRecord(m_drawing, m_autoEnd, &out);
  for (int kind = 0; kind < 16; ++kind) {
    // A kind without records still gets an offset, equal to the start of what follows. The sixteen
    // slots run from 0x40 to 0x7F and end exactly where the header does.
    PutU32(&out, 0x40 + 4 * kind, static_cast<uint32_t>(out.size()));
    for (const MiddleFileNode& node : m_globals[kind]) WriteRecord(node, m_autoEnd, &out);
  }
  m_sheetGroupStart = static_cast<int64_t>(out.size());
  for (const MiddleFileNode& node : m_sheetGroups) WriteRecord(node, m_autoEnd, &out);
  m_indexStart = static_cast<int64_t>(out.size());
  for (const MiddleFileNode& node : m_index) WriteRecord(node, m_autoEnd, &out);
  m_lineFontStart = static_cast<int64_t>(out.size());
  for (const MiddleFileNode& node : m_lineFonts) WriteRecord(node, m_autoEnd, &out);
  // 0 in the header means there is no companion record; the member is cleared because an earlier
  // Build may have set it.
  m_companionOffset = 0;
  if (m_hasCompanion) {
    MiddleFileNode companion;
    companion.type = kMiddleCompanion;
    // The four 64-bit values fill bytes 0 to 31 and the extra value 32 to 35, so the name starts
    // at 36. A 5-character name with its ending zero makes 42 bytes of data.
    companion.data.assign(36, '\0');
    for (int i = 0; i < 4; ++i) PutU64(&companion.data, 8 * i, m_companionValues[i]);
    PutU32(&companion.data, 32, m_companionExtra);
    companion.data += m_companionName;
    companion.data.push_back('\0');
    m_companionOffset = static_cast<int64_t>(out.size());
    WriteRecord(companion, false, &out);
  }
  PutU32(&out, 0x18, static_cast<uint32_t>(m_indexStart));
  PutU32(&out, 0x1C, static_cast<uint32_t>(m_sheetGroupStart));
  PutU32(&out, 0x28, static_cast<uint32_t>(m_lineFontStart));
  PutU32(&out, 0x2C, static_cast<uint32_t>(m_companionOffset));
  return out;
}

namespace {

// An empty companion file, made only when none is there: an existing one
// (also one that appeared meanwhile) is kept.
bool CreateEmptyFile(const std::string& path) {
  AtomicFile file;
  if (!file.Open(path.c_str(), /*replaceExisting=*/false)) return false;
  return file.Commit() || file.Error() == EEXIST;
}

// The folder part of the path with its separator.
std::string FolderPart(const std::string& path) {
  const size_t cut = path.find_last_of("/\\");
  return cut == std::string::npos ? std::string() : path.substr(0, cut + 1);
}

}  // namespace

bool MiddleFileWriter::WriteFile(const std::string& path) const {
  // The companion is touched only after the middle file is written. When creating it fails, the
  // result is false although the middle file is already in place.
  if (!WriteFileAtomically(path, Build())) return false;
  if (m_hasCompanion && m_createCompanion && !m_companionName.empty()) {
    const std::string companion = FolderPart(path) + m_companionName;
    if (!FileExists(companion.c_str()) && !CreateEmptyFile(companion)) return false;
  }
  return true;
}
