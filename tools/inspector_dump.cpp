// The entity inspector's tree, record header, node rows and dump text.
#include "tools/inspector_dump.h"

#include <cinttypes>
#include <cstdio>
#include <set>

#include "document/database.h"
#include "platform/jtext.h"
#include "platform/paths.h"
#include "platform/text.h"
#include "store/class_table.h"
#include "store/dictionary.h"
#include "store/entity_classes.h"
#include "store/search.h"
#include "store/store.h"

namespace {

// Child chains nest inside child entities; a tree deeper than this is no
// drawing's (and would only be a loop of chains).
constexpr int kDumpMaxChainDepth = 16;

// "%g" keeps six significant digits: 2800.5 stays "2800.5", while 1234567 becomes "1.23457e+06".
std::string DumpReal(double value) {
  char text[64];
  std::snprintf(text, sizeof text, "%g", value);
  return text;
}

// Pads to 16 upper-case hex digits, so ids have equal width: 42 gives "0x000000000000002A".
std::string DumpId(uint64_t id) {
  char text[32];
  std::snprintf(text, sizeof text, "0x%016" PRIX64, id);
  return text;
}

std::string DumpCaption(const Index& record) {
  const char* caption = GetEntityCaption(&record);
  return caption && *caption ? caption : Jp("不明");
}

std::string DumpClassName(const Index& record) {
  const char* name = GetEntityClassName(&record);
  return name && *name ? name : "---";
}

const char* DumpKindName(int32_t kind) {
  const char* name = GetSubrecordKindName(kind);
  return name ? name : Jp("不明");
}

// The mode lies in bits 30 and 31 of the flags and the mode number in the six bits below:
// 0x45000000 gives mode 1 and number 5.
int32_t DumpMode(const Index& record) { return static_cast<int32_t>(record.flags >> 30); }
int32_t DumpModeNumber(const Index& record) { return static_cast<int32_t>((record.flags >> 24) & 0x3F); }
// The cast to 16 bits keeps the sign, so a stored 0xFFFF reads as sheet -1.
int32_t DumpSheet(const Index& record) { return static_cast<int16_t>(record.spare); }

const char* DumpModeName(int32_t mode) {
  switch (mode) {
    case 0:
      return Jp("ドロー");
    case 1:
      return Jp("モデル");
    case 2:
      return Jp("パーツドロー");
    default:
      return Jp("パーツモデル");
  }
}

// The layer's group text ("汎用‐1（1）"), and the label and value of its
// detail line (none for the architecture and system layers, or a detail 0).
struct DumpLayer {
  std::string text;
  const char* detailLabel = nullptr;  // the row's label (UTF-8); null: no detail
  const char* detailLine = nullptr;   // the line's head (UTF-8)
};

DumpLayer DumpLayerOf(const Index& record) {
  const int32_t layer = record.layer;
  DumpLayer out;
  // Shows the number within the group and then the full layer number: layer 1030 with 1024 as
  // `first` gives 6, followed by 1030 in brackets.
  auto grouped = [layer](const char* group, int32_t first) {
    return std::string(Jp(group)) + std::to_string(layer - first) + Jp("（") + std::to_string(layer) + Jp("）");
  };
  if (layer >= 1 && layer <= 1024) {
    out.text = grouped("汎用‐", 0);
    if (record.layerHigh != 0) {
      out.detailLabel = "サブレイヤー";
      out.detailLine = "サブレイヤー　　　";
    }
  } else if (layer >= 1025 && layer <= 1280) {
    out.text = grouped("建築‐", 1024);
  } else if (layer >= 1281 && layer <= 1536) {
    out.text = grouped("空衛‐", 1280);
    if (record.layerHigh != 0) {
      out.detailLabel = "系統番号";
      out.detailLine = "系統番号　　　　　";
    }
  } else {
    // Takes each layer outside 1 to 1536, including 0, and shows its number without subtracting a
    // group start.
    out.text = std::string(Jp("システム（")) + std::to_string(layer) + Jp("）");
  }
  return out;
}

// Walks the list from its head, ordinal 1 being the first node. A null entity, an ordinal below 1
// or one past the end gives null, which DumpChainOf and the row functions accept.
SubrecordNode* DumpNthNode(const Index* entity, int ordinal) {
  if (!entity || ordinal < 1) return nullptr;
  SubrecordNode* node = entity->firstSubrecord;
  for (int i = 1; node && i < ordinal; ++i) node = node->next;
  return node;
}

// The lookup yields the address of the chain's head pointer inside the subrecord data; a kind
// without a chain and an empty chain both come back as null.
Index* DumpChainOf(SubrecordNode* node) {
  if (!node) return nullptr;
  Index** slot = nullptr;
  if (GetChildChainSlot(static_cast<int32_t>(node->kind), node->data, &slot) != kDbOk || !slot) return nullptr;
  return *slot;
}

// Declared ahead because the two functions call each other: subrecords open chains, and the
// entities of a chain have subrecords.
bool DumpAddSubrecordNodes(const Index* entity, InspectorNode* parent, int depth);

void DumpAddChildEntityNodes(Index* first, InspectorNode* parent, int depth) {
  uint64_t position = 1;
  for (Index* child = first; child; child = child->next, ++position) {
    InspectorNode node;
    node.text = ChildViewName(child);
    node.data = position;
    // The child's subtree is finished before the node is moved into the parent. The depth grows by
    // one per chain level, not per entity in the chain.
    DumpAddSubrecordNodes(child, &node, depth + 1);
    parent->children.push_back(std::move(node));
  }
}

bool DumpAddSubrecordNodes(const Index* entity, InspectorNode* parent, int depth) {
  if (!entity || !parent) return false;
  uint64_t ordinal = 1;
  for (SubrecordNode* sub = entity->firstSubrecord; sub; sub = sub->next, ++ordinal) {
    const auto kind = static_cast<int32_t>(sub->kind);
    InspectorNode node;
    node.text = DumpKindName(kind);
    node.data = ordinal;
    // Only known kinds are asked for a chain. At the depth limit the subrecords are still listed
    // but their chains stay closed, which ends the recursion.
    if (kind >= 1 && kind <= kSubrecordKindCount && depth < kDumpMaxChainDepth) {
      if (Index* chain = DumpChainOf(sub)) DumpAddChildEntityNodes(chain, &node, depth);
    }
    parent->children.push_back(std::move(node));
  }
  // Numbering has to wait until all siblings are present, because the first of a group gets its
  // [1] only when a second one is found.
  NumberDuplicateSiblings(&parent->children);
  return true;
}

// "\r\n" replaced by "\r\n" + indent.
std::string DumpIndentLines(const std::string& text, const std::string& indent) {
  std::string out;
  out.reserve(text.size() + text.size() / 8);
  for (size_t i = 0; i < text.size(); ++i) {
    out += text[i];
    if (text[i] == '\n' && i > 0 && text[i - 1] == '\r') out += indent;
  }
  return out;
}

}  // namespace

bool AddEntityNode(std::vector<InspectorNode>* roots, const Index* record) {
  if (!roots || !record) return false;
  InspectorNode node;
  // The id in the text is for the reader; lookups use `data`, which holds the same number
  // unformatted.
  node.text = DumpCaption(*record) + "(" + DumpId(EntityIdOf(*record)) + ")";
  node.data = EntityIdOf(*record);
  DumpAddSubrecordNodes(record, &node, 0);
  roots->push_back(std::move(node));
  return true;
}

bool AddSubrecordNodes(const Index* entity, InspectorNode* parent) { return DumpAddSubrecordNodes(entity, parent, 0); }

void NumberDuplicateSiblings(std::vector<InspectorNode>* children) {
  if (!children) return;
  std::vector<std::string> texts;
  // Works on copies of the texts and writes them back at the end. For A, B, A, A the first round
  // gives A[1], B, A[2], A[3].
  for (const InspectorNode& node : *children) texts.push_back(node.text);
  for (size_t i = 0; i < texts.size(); ++i) {
    // Entries numbered in an earlier round hold "[" and are passed over here.
    if (texts[i].find('[') != std::string::npos) continue;
    // A copy is needed, since texts[i] itself gets its suffix while the inner loop still compares
    // with the plain text.
    const std::string base = texts[i];
    int number = 1;
    for (size_t j = i + 1; j < texts.size(); ++j) {
      if (texts[j] != base) continue;
      if (number == 1) texts[i] = base + "[1]";
      texts[j] = base + "[" + std::to_string(++number) + "]";
    }
  }
  for (size_t i = 0; i < texts.size(); ++i) (*children)[i].text = texts[i];
}

bool FindSheetInfo(const Database* database, int sheetNumber, InspectorSheet* sheet) {
  if (!database) return false;
  std::vector<SheetMapEntry> list;
  database->CopyPartsList(&list);
  for (const SheetMapEntry& entry : list) {
    if (entry.sheetNumber != sheetNumber) continue;
    // The first entry with the number wins. `sheet` may be null when only the existence matters.
    if (sheet) *sheet = InspectorSheet{entry.name, entry.floorName, entry.floorLevel};
    return true;
  }
  return false;
}

uint64_t FindFigureNumber(const Database* database, const Index* record) {
  if (!database || !record) return 0;
  if (record->classNo == kClassPipe || record->classNo == kClassDuct) {
    EntityId route = 0;
    // For pipes and ducts the route decides alone: without an `ino` the result is 0, and neither
    // the record's own link nor its group is tried.
    if (GetSubrecord(record, kKindIno, 1, &route) != kDbOk) return 0;
    return database->FindEntityLink(route);
  }
  // A figure kept as drawn is linked itself.
  if (const uint64_t own = database->FindEntityLink(EntityIdOf(*record))) return own;
  for (int side = 0; side < 2; ++side) {
    // Each direction starts again at the record with a fresh set, so entities visited through
    // `next` do not stop the walk through `prev`.
    std::set<EntityId> seen{EntityIdOf(*record)};
    const Index* at = record;
    for (;;) {
      GroupLinks links{};
      if (GetSubrecord(at, kKindGroup, 1, &links) != kDbOk) break;
      const EntityId next = side == 0 ? links.next : links.prev;
      Index* found = nullptr;
      if (next == 0 || FindEntityByNumber(next, &found) != kDbOk || !found) break;
      // Ends a ring: for A, B, C and back to A, the set starts with A, B and C are added, and the
      // second A fails to insert.
      if (!seen.insert(EntityIdOf(*found)).second) break;
      if (const uint64_t link = database->FindEntityLink(EntityIdOf(*found))) return link;
      at = found;
    }
  }
  return 0;
}

// Appends to `text` and leaves its content in place, which lets DumpTreeText gather all records in
// one string.
void DumpRecordHeader(const Database* database, const Index& record, std::string* text) {
  if (!text) return;
  std::string& t = *text;
  t += Jp("インデックス番号　") + DumpId(EntityIdOf(record)) + "\r\n";
  t += Jp("タイプ　　　　　　") + DumpCaption(record) + "(" + DumpClassName(record) + Jp("：") +
       std::to_string(record.classNo) + Jp("：") + std::to_string(record.variant) + ")\r\n";
  const DumpLayer layer = DumpLayerOf(record);
  t += Jp("レイヤー　　　　　") + layer.text + "\r\n";
  if (layer.detailLine) t += Jp(layer.detailLine) + std::to_string(record.layerHigh) + "\r\n";
  t += Jp("モード　　　　　　") + std::string(DumpModeName(DumpMode(record))) + "\r\n";
  t += Jp("モード番号　　　　") + std::to_string(DumpModeNumber(record)) + "\r\n";
  t += Jp("Vamo シート番号　") + std::to_string(DumpSheet(record)) + "\r\n";
  InspectorSheet sheet;
  // The three sheet lines appear only when the drawing's list has the sheet; the sheet number
  // itself is written either way.
  if (FindSheetInfo(database, DumpSheet(record), &sheet)) {
    t += Jp("　シート名　　　") + sheet.name + "\r\n";
    t += Jp("　階名　　　　　") + sheet.floorName + "\r\n";
    t += Jp("　階高さ　　　　") + DumpReal(sheet.floorHeight) + "\r\n";
  }
  // Printed as a signed number, so a link with all 64 bits set appears as -1.
  t += Jp("Vamo 図形番号　　") + std::to_string(static_cast<int64_t>(FindFigureNumber(database, &record))) + "\r\n";
}

void HeaderRows(const Database* database, const Index& record, std::vector<InspectorRow>* rows) {
  if (!rows) return;
  // Each header row gets kind '0', the label kind that AddPendingEdit refuses. Labels are
  // converted here, while values must already be program text.
  auto row = [rows](std::string value, const char* label) {
    rows->push_back(InspectorRow{std::move(value), Jp(label), '0', {}});
  };
  row(DumpId(EntityIdOf(record)), "インデックス番号");
  row(DumpCaption(record) + "(" + DumpClassName(record) + ":" + std::to_string(record.classNo) + ":" +
          std::to_string(record.variant) + ")",
      "タイプ");
  row(std::to_string(record.classNo), "　要素タイプ");
  row(std::to_string(record.variant), "　サブタイプ");
  const DumpLayer layer = DumpLayerOf(record);
  row(layer.text, "レイヤー");
  // The label is null when the layer has no detail, and the row is then left out, so later header
  // rows have no fixed index.
  if (layer.detailLabel) row(std::to_string(record.layerHigh), layer.detailLabel);
  row(DumpModeName(DumpMode(record)), "モード");
  row(std::to_string(DumpModeNumber(record)), "モード番号");
  row(std::to_string(DumpSheet(record)), "Vamo シート番号");
  InspectorSheet sheet;
  if (FindSheetInfo(database, DumpSheet(record), &sheet)) {
    row(sheet.name, "　シート名");
    row(sheet.floorName, "　階名");
    row(DumpReal(sheet.floorHeight), "　階高さ");
  }
  row(std::to_string(static_cast<int64_t>(FindFigureNumber(database, &record))), "Vamo 図形番号");
}

// With three subrecords, ordinal 3 appends its block and returns 0, while ordinal 4 appends
// nothing and returns 3. A null entity, a null text and an entity without subrecords also give 0,
// so 0 alone does not prove that something was appended.
int DumpSubrecordText(const Index* entity, int ordinal, std::string* text) {
  if (!entity) return 0;
  SubrecordNode* node = DumpNthNode(entity, ordinal);
  if (!node) {
    int count = 0;
    for (SubrecordNode* n = entity->firstSubrecord; n; n = n->next) ++count;
    return count;
  }
  if (!text) return 0;
  const auto kind = static_cast<int32_t>(node->kind);
  *text += Jp("タイプ　　　") + std::string(DumpKindName(kind)) + Jp("（") + std::to_string(kind) + Jp("）") + "\r\n";
  *text += Jp("サイズ　　　") + std::to_string(node->length) + "\r\n";
  *text += Jp("データ") + std::string("\r\n");
  InspectorFieldText(kind, node->data, text);
  return 0;
}

bool SubrecordRows(const Index* entity, int ordinal, std::vector<InspectorRow>* rows) {
  SubrecordNode* node = DumpNthNode(entity, ordinal);
  if (!node || !rows) return false;
  const auto kind = static_cast<int32_t>(node->kind);
  // Three label rows always come first, so the field rows start at index 3; AddPendingEdit counts
  // such labels for each edit.
  rows->push_back(InspectorRow{
      DumpKindName(kind) + std::string(Jp("（")) + std::to_string(kind) + Jp("）"), Jp("タイプ"), '0', {}});
  rows->push_back(InspectorRow{std::to_string(node->length), Jp("サイズ"), '0', {}});
  rows->push_back(InspectorRow{"", Jp("データ"), '0', {}});
  InspectorFieldRows(kind, node->data, 0, rows);
  return true;
}

Index* ChildEntityAt(const Index* entity, int ordinal, int position) {
  Index* child = DumpChainOf(DumpNthNode(entity, ordinal));
  for (int i = 1; child && i < position; ++i) child = child->next;
  // The loop does not run for a position below 1 and would leave the first entity, so that case is
  // turned into null here.
  return position >= 1 ? child : nullptr;
}

std::string ChildViewName(const Index* child) {
  void* data = nullptr;
  // The cast only satisfies the lookup's parameter type; the data is just read. A null child falls
  // through to the placeholder name.
  if (child && GetSubrecordData(const_cast<Index*>(child), kKindEntname, 1, &data) == kDbOk && data)
    return EucToSjisText(static_cast<const char*>(data));
  return Jp("不明");
}

InspectorPosition PositionOf(const std::vector<InspectorNode>& roots, const std::vector<int>& path) {
  InspectorPosition position;
  // Four indexes reach a child's subrecord, the deepest place InspectorPosition can express;
  // longer paths give level -1.
  if (path.empty() || path.size() > 4) return position;
  const std::vector<InspectorNode>* level = &roots;
  int* slots[4] = {&position.entity, &position.subrecord, &position.child, &position.childSubrecord};
  for (size_t depth = 0; depth < path.size(); ++depth) {
    const int at = path[depth];
    // Returns a fresh position rather than the partly filled one, so a path that breaks off
    // halfway leaves no indexes behind.
    if (at < 0 || static_cast<size_t>(at) >= level->size()) return InspectorPosition{};
    const InspectorNode& node = (*level)[static_cast<size_t>(at)];
    *slots[depth] = depth == 0 ? at : static_cast<int>(node.data) - 1;
    level = &node.children;
  }
  // Set only after the whole path was walked, so a level of 0 or more proves that the indexes are
  // valid for this tree. Path {2, 4} whose second node has ordinal 5 gives entity 2, subrecord 4
  // and level 1.
  position.level = static_cast<int>(path.size()) - 1;
  return position;
}

// Positions count from 0 while the functions called here count from 1, hence each + 1. Rows are
// appended, so the caller clears the list first, as RefreshSelectedNode does.
void NodeRows(const Database* database, const Index* record, const InspectorPosition& position,
              std::vector<InspectorRow>* rows) {
  if (!record || !rows) return;
  switch (position.level) {
    case 0:
      HeaderRows(database, *record, rows);
      return;
    case 1:
      SubrecordRows(record, position.subrecord + 1, rows);
      return;
    case 2:
      if (Index* child = ChildEntityAt(record, position.subrecord + 1, position.child + 1))
        rows->push_back(InspectorRow{ChildViewName(child), Jp("ビュー名"), '0', {}});
      return;
    case 3:
      // A child that is not found arrives as null, and SubrecordRows then adds no rows.
      SubrecordRows(ChildEntityAt(record, position.subrecord + 1, position.child + 1), position.childSubrecord + 1,
                    rows);
      return;
    default:
      return;
  }
}

std::string DumpTreeText(const Database* database, const std::vector<InspectorNode>& roots, bool childDump) {
  const std::string two = std::string(Jp("　")) + Jp("　");
  const std::string four = two + two;
  std::string out;
  for (const InspectorNode& root : roots) {
    Index* record = nullptr;
    // The tree holds numbers, not pointers, so each record is looked up again; one that is gone is
    // left out with all its lines.
    if (FindEntityByNumber(root.data, &record) != kDbOk || !record) continue;
    DumpRecordHeader(database, *record, &out);
    for (const InspectorNode& sub : root.children) {
      const int ordinal = static_cast<int>(sub.data);
      std::string block;
      DumpSubrecordText(record, ordinal, &block);
      out += two + DumpIndentLines(block, two);
      for (size_t c = 0; c < sub.children.size(); ++c) {
        const InspectorNode& childNode = sub.children[c];
        Index* child = ChildEntityAt(record, ordinal, static_cast<int>(childNode.data));
        // The line ends in CR LF, so the indent of two stands after it and already begins the next
        // line.
        out += DumpIndentLines(Jp("ビュー名　　") + ChildViewName(child) + "\r\n", two);
        // Also skips the separator below; the next view name still starts on its own line, because
        // the previous one ended with a line break and the indent.
        if (!childDump) continue;
        for (size_t k = 0; k < childNode.children.size(); ++k) {
          std::string childBlock;
          DumpSubrecordText(child, static_cast<int>(childNode.children[k].data), &childBlock);
          // The first line needs only `two` here, as two more already stand before it from the
          // view name or the separator; the following lines get the full `four`.
          out += two + DumpIndentLines(childBlock, four);
          // Separates the blocks but not after the last one, so an entity's final block leaves no
          // extra indent for the next part.
          if (k + 1 < childNode.children.size()) out += "\r\n" + two;
        }
        if (c + 1 < sub.children.size()) out += "\r\n" + two;
      }
      out += "\r\n";
    }
    out += "\r\n";
  }
  return out;
}

bool WriteDumpTree(const Database* database, const std::vector<InspectorNode>& roots, bool childDump,
                   const std::string& path) {
  // The full text is built in memory before the write starts. An empty tree still goes through and
  // writes an empty text.
  return WriteFileAtomically(path, DumpTreeText(database, roots, childDump));
}
