/*
 * Checks how an entity's subrecord list is changed: appending, overwriting in place or by a new
 * node, updating, deleting, inserting, copying, and the number names kept as one kind of
 * subrecord. Tests build their own entities, call the store on them and mostly compare the result
 * through List, which also checks the tail pointer. Status codes are signed, so they are cast to
 * uint32_t before they are compared with the hex codes. Memory shortage is simulated by a
 * countdown that belongs to no entity, so it affects whatever allocates next until it is set
 * again.
 */
#include <cstring>
#include <string>
#include <vector>

#include "store/list_node.h"
#include "store/number_name_index.h"
#include "store_test_support.h"

namespace {

// List makes a whole chain comparable in one step: count, order, kind and value. The expected
// L{...} stands in extra parentheses at the call sites because the macro would otherwise split it
// at its commas.
class storeSubrecordWrite : public StoreFixture {
 protected:
  // Every node of the list as "kind:value" (texts, loc x, color), checking
  // on the way that lastSubrecord is the list's last node.
  static std::vector<std::string> List(const Index* e) {
    std::vector<std::string> out;
    // Stays null for an empty list, so the check at the end then demands a null lastSubrecord as
    // well.
    const SubrecordNode* last = nullptr;
    for (const SubrecordNode* n = e->firstSubrecord; n; n = n->next) {
      const auto kind = static_cast<int32_t>(n->kind);
      // Stays empty for a kind that is neither text, loc nor color; such a node would show its
      // name alone.
      std::string v;
      if (IsTextSubrecordKind(kind))
        v = static_cast<const char*>(n->data);
      else if (kind == kKindLoc)
        v = std::to_string(static_cast<int>(static_cast<const Loc*>(n->data)->x));
      else if (kind == kKindColor)
        v = std::to_string(*static_cast<const int32_t*>(n->data));
      out.push_back(std::string(GetSubrecordKindName(kind)) + ":" + v);
      last = n;
    }
    // EXPECT, not ASSERT: the fatal form returns without a value and does not compile in a
    // function that returns a vector.
    EXPECT_EQ(e->lastSubrecord, last);
    return out;
  }
  using L = std::vector<std::string>;
};

TEST_F(storeSubrecordWrite, AddAppendsInOrder) {
  EntityPtr e = NewTestEntity();
  Loc a{1, 0, 0}, b{2, 0, 0};
  // The braces hold one pointer per new subrecord, so this call appends two nodes, in the order
  // given.
  EXPECT_EQ(AddSubrecords(e.get(), kKindLoc, {&a, &b}), 0);
  EXPECT_EQ(AddSubrecords(e.get(), kKindString, {"s"}), 0);
  // No values is a success that appends nothing.
  EXPECT_EQ(AddSubrecords(e.get(), kKindString, {}), 0);
  EXPECT_EQ(List(e.get()), (L{"loc:1", "loc:2", "string:s"}));
  EXPECT_EQ(static_cast<uint32_t>(AddSubrecords(nullptr, kKindLoc, {&a})), 0xd1005100u);
  // 187 is not accepted as a kind here, which has a code of its own, apart from that of the null
  // entity.
  EXPECT_EQ(static_cast<uint32_t>(AddSubrecords(e.get(), 187, {&a})), 0xd1005200u);
}

TEST_F(storeSubrecordWrite, AddOutOfMemoryLeavesTheEntityAsItWas) {
  EntityPtr e = NewTestEntity();
  ASSERT_EQ(AddSubrecords(e.get(), kKindString, {"keep"}), 0);
  // Two allocations succeed before one fails, so the call is cut off part way through its three
  // texts. Appending is all or nothing: what was already built may not turn up behind "keep".
  FailStoreAllocationsAfterForTest(2);
  EXPECT_EQ(static_cast<uint32_t>(AddSubrecords(e.get(), kKindString, {"a", "b", "c"})), 0xd1005300u);
  FailStoreAllocationsAfterForTest(-1);
  EXPECT_EQ(List(e.get()), (L{"string:keep"}));
}

TEST_F(storeSubrecordWrite, TextOverwriteInPlaceOrByReplacementAtTheSamePlace) {
  EntityPtr e = NewTestEntity();
  Loc a{1, 0, 0};
  ASSERT_EQ(AddSubrecords(e.get(), kKindLoc, {&a}), 0);
  // Six characters and the terminator give the node 7 bytes, the limit for a later overwrite in
  // place.
  ASSERT_EQ(AddSubrecords(e.get(), kKindString, {"sixsix"}), 0);
  ASSERT_EQ(AddSubrecords(e.get(), kKindLoc, {&a}), 0);
  // Tells an overwrite in place, which keeps this address, from a replacement. The node stands
  // between two locs, so a replacement has to be linked to both neighbours.
  SubrecordNode* node = e->firstSubrecord->next;

  // The 1 counts among the nodes of the given kind, from 1: the first string, although it is
  // second in the list.
  ASSERT_EQ(ReplaceSubrecord(e.get(), kKindString, 1, "ab"), 0);
  EXPECT_EQ(e->firstSubrecord->next, node);  // kept
  // "ab" needs 3 bytes, but the length stays 7 and the rest is zeroed, so nothing of "sixsix"
  // remains behind the new text.
  EXPECT_EQ(node->length, 7);
  EXPECT_EQ(std::memcmp(node->data, "ab\0\0\0\0\0", 7), 0);

  // Ten characters and the terminator need 11 bytes, more than the 7 there, so a new node takes
  // over the place in the list.
  ASSERT_EQ(ReplaceSubrecord(e.get(), kKindString, 1, "0123456789"), 0);
  EXPECT_EQ(e->firstSubrecord->next->length, 11);
  EXPECT_EQ(List(e.get()), (L{"loc:1", "string:0123456789", "loc:1"}));

  // The replaced node may also be the first or the last one.
  EntityPtr f = NewTestEntity();
  ASSERT_EQ(AddSubrecords(f.get(), kKindString, {"a"}), 0);
  // The single node is first and last at once, so both ends of the list must move to its
  // replacement.
  ASSERT_EQ(ReplaceSubrecord(f.get(), kKindString, 1, "longer"), 0);
  // Appending right after the replacement would lose this node if lastSubrecord still pointed to
  // the old one.
  ASSERT_EQ(AddSubrecords(f.get(), kKindName, {"b"}), 0);
  // The Nth form counts across kinds: 2 is the name, which is also the tail.
  ASSERT_EQ(ReplaceNthSubrecord(f.get(), 2, "longer too"), 0);
  EXPECT_EQ(List(f.get()), (L{"string:longer", "name:longer too"}));
}

TEST_F(storeSubrecordWrite, OverwriteDirectly) {
  EntityPtr e = NewTestEntity();
  ASSERT_EQ(AddSubrecords(e.get(), kKindString, {"abc", "def"}), 0);
  SubrecordNode* second = e->lastSubrecord;
  SubrecordNode* cursor = second;
  // The node is passed by address because a replacement moves the caller's pointer to the new
  // node. 0 means written in place, 1 means replaced; the last argument is the predecessor, needed
  // for relinking.
  EXPECT_EQ(OverwriteSubrecord(&cursor, 1, "xy", e.get(), e->firstSubrecord), 0);
  EXPECT_EQ(cursor, second);
  // "wider" takes 6 bytes and the node made for "def" has 4.
  EXPECT_EQ(OverwriteSubrecord(&cursor, 1, "wider", e.get(), e->firstSubrecord), 1);
  EXPECT_NE(cursor, second);
  EXPECT_EQ(e->lastSubrecord, cursor);
  EXPECT_EQ(List(e.get()), (L{"string:abc", "string:wider"}));

  // A wrong predecessor would corrupt the list by a replacement: refused.
  EXPECT_EQ(static_cast<uint32_t>(OverwriteSubrecord(&cursor, 1, "much wider", e.get(), nullptr)), 0xd0087100u);
  SubrecordNode* none = nullptr;
  // A null node is refused with the same code as a wrong predecessor.
  EXPECT_EQ(static_cast<uint32_t>(OverwriteSubrecord(&none, 1, "x", e.get(), nullptr)), 0xd0087100u);

  // Out of memory for the replacement: the old node stays.
  FailStoreAllocationsAfterForTest(0);
  EXPECT_EQ(static_cast<uint32_t>(OverwriteSubrecord(&cursor, 1, "much wider", e.get(), e->firstSubrecord)),
            0xd0087200u);
  FailStoreAllocationsAfterForTest(-1);
  EXPECT_EQ(List(e.get()), (L{"string:abc", "string:wider"}));
  // An empty text needs no more than its terminator, so it fits the existing node.
  EXPECT_EQ(static_cast<uint32_t>(ReplaceSubrecord(e.get(), kKindString, 2, "")), 0u);
  FailStoreAllocationsAfterForTest(0);
  // The calls that look up the node themselves report a failed replacement under their own codes,
  // not under that of OverwriteSubrecord.
  EXPECT_EQ(static_cast<uint32_t>(ReplaceSubrecord(e.get(), kKindString, 1, "much wider")), 0xd1032400u);
  EXPECT_EQ(static_cast<uint32_t>(ReplaceNthSubrecord(e.get(), 1, "much wider")), 0xd1070300u);
}

TEST_F(storeSubrecordWrite, PtextAndSpolylineOverwrite) {
  EntityPtr e = NewTestEntity();
  PText t{};
  t.text = const_cast<char*>("abcdef");
  SPolylinePoint pts[3] = {};
  pts[0].x = 1, pts[1].x = 2, pts[2].x = 3;
  SPolyline s{};
  s.cnt = 2;
  s.p = pts;
  ASSERT_EQ(AddSubrecords(e.get(), kKindPtext, {&t}), 0);
  ASSERT_EQ(AddSubrecords(e.get(), kKindSpolyline, {&s}), 0);
  SubrecordNode* tn = e->firstSubrecord;
  SubrecordNode* sn = e->lastSubrecord;

  // Shorter text and fewer points fit in place.
  t.text = const_cast<char*>("xyz");
  t.h = 3;
  s.cnt = 1;
  // Points at the third point, so the stored copy must start with x = 3, not 1.
  s.p = pts + 2;
  ASSERT_EQ(ReplaceSubrecord(e.get(), kKindPtext, 1, &t), 0);
  ASSERT_EQ(ReplaceSubrecord(e.get(), kKindSpolyline, 1, &s), 0);
  ASSERT_EQ(e->firstSubrecord, tn);
  ASSERT_EQ(e->lastSubrecord, sn);
  auto* storedText = static_cast<PText*>(tn->data);
  EXPECT_STREQ(storedText->text, "xyz");
  // Record and text share one block, the text starting 216 bytes in. The stored pointer must lead
  // there; taking over the caller's pointer would tie the entity to memory it does not own.
  EXPECT_EQ(storedText->text, reinterpret_cast<char*>(storedText) + 216);
  EXPECT_EQ(storedText->h, 3.0);
  auto* storedPoly = static_cast<SPolyline*>(sn->data);
  EXPECT_EQ(storedPoly->cnt, 1);
  // The points likewise follow directly behind the SPolyline, so p has to be set again for the
  // stored block.
  EXPECT_EQ(storedPoly->p, reinterpret_cast<SPolylinePoint*>(storedPoly + 1));
  EXPECT_EQ(storedPoly->p[0].x, 3.0);

  // Longer ones replace the node where it stood.
  t.text = const_cast<char*>("a text longer than before");
  s.cnt = 3;
  s.p = pts;
  ASSERT_EQ(ReplaceSubrecord(e.get(), kKindPtext, 1, &t), 0);
  ASSERT_EQ(ReplaceSubrecord(e.get(), kKindSpolyline, 1, &s), 0);
  EXPECT_NE(e->firstSubrecord, tn);
  EXPECT_NE(e->lastSubrecord, sn);
  // Both nodes were exchanged one after the other, so the new first node must link to the new last
  // one, not to the old sn.
  EXPECT_EQ(e->firstSubrecord->next, e->lastSubrecord);
  EXPECT_STREQ(static_cast<PText*>(e->firstSubrecord->data)->text, "a text longer than before");
  EXPECT_EQ(static_cast<SPolyline*>(e->lastSubrecord->data)->p[2].x, 3.0);

  // Writing a node's own data back onto it changes nothing.
  void* own = nullptr;
  ASSERT_EQ(GetSubrecordData(e.get(), kKindPtext, 1, &own), 0);
  // Source and destination are the same memory here: clearing the block before copying would wipe
  // out the text.
  ASSERT_EQ(ReplaceSubrecord(e.get(), kKindPtext, 1, own), 0);
  EXPECT_STREQ(static_cast<PText*>(e->firstSubrecord->data)->text, "a text longer than before");
}

TEST_F(storeSubrecordWrite, SetAndUpdateWalkTheExistingOnes) {
  Loc a{1, 0, 0}, b{2, 0, 0}, c{3, 0, 0};
  EntityPtr e = NewTestEntity();
  ASSERT_EQ(AddSubrecords(e.get(), kKindString, {"short"}), 0);
  ASSERT_EQ(AddSubrecords(e.get(), kKindLoc, {&a}), 0);
  // Values are paired with the existing nodes of the kind in list order and the surplus is
  // appended. One string exists, so it takes the first text at its place, while "two" and "three"
  // go behind the loc.
  EXPECT_EQ(SetSubrecords(e.get(), kKindString, {"a much longer text", "two", "three"}), 0);
  EXPECT_EQ(List(e.get()), (L{"string:a much longer text", "loc:1", "string:two", "string:three"}));

  // Pairs in the same way but drops the surplus: the single loc takes b, while c and a are
  // ignored.
  EXPECT_EQ(UpdateSubrecords(e.get(), kKindLoc, {&b, &c, &a}), 0);
  EXPECT_EQ(List(e.get()), (L{"string:a much longer text", "loc:2", "string:two", "string:three"}));
  // Without a color to update this succeeds and adds none.
  EXPECT_EQ(UpdateSubrecords(e.get(), kKindColor, {&a}), 0);
  EXPECT_EQ(CountSubrecords(e.get(), kKindColor), 0);

  EXPECT_EQ(static_cast<uint32_t>(SetSubrecords(nullptr, kKindLoc, {&a})), 0xd1021100u);
  EXPECT_EQ(static_cast<uint32_t>(SetSubrecords(e.get(), 0, {&a})), 0xd1021200u);
  EXPECT_EQ(static_cast<uint32_t>(UpdateSubrecords(nullptr, kKindLoc, {&a})), 0xd1020100u);
  EXPECT_EQ(static_cast<uint32_t>(UpdateSubrecords(e.get(), -3, {&a})), 0xd1020200u);
  FailStoreAllocationsAfterForTest(0);
  // The one loc can take a, but b needs a new node, which cannot be allocated.
  EXPECT_EQ(static_cast<uint32_t>(SetSubrecords(e.get(), kKindLoc, {&a, &b})), 0xd1021300u);
  // 31 bytes with the terminator against the 19 of "a much longer text", so the update needs a
  // replacement node.
  EXPECT_EQ(static_cast<uint32_t>(UpdateSubrecords(e.get(), kKindString, {"longer than it ever was before"})),
            0xd1020300u);
}

TEST_F(storeSubrecordWrite, DeleteKeepsFirstAndLastRight) {
  Loc a{1, 0, 0}, b{2, 0, 0};
  int32_t color = 4;
  EntityPtr e = NewTestEntity();
  ASSERT_EQ(AddSubrecords(e.get(), kKindLoc, {&a}), 0);
  ASSERT_EQ(AddSubrecords(e.get(), kKindColor, {&color}), 0);
  // The list is now loc, color, loc, loc. Deleting the locs has to move both ends and to pass two
  // neighbouring matches in a row.
  ASSERT_EQ(AddSubrecords(e.get(), kKindLoc, {&b, &a}), 0);
  EXPECT_EQ(DeleteSubrecordsOfKind(e.get(), kKindLoc), 0);
  EXPECT_EQ(List(e.get()), (L{"color:4"}));
  // Nothing left to delete is not an error for a whole kind, unlike the deletion of one numbered
  // subrecord below.
  EXPECT_EQ(DeleteSubrecordsOfKind(e.get(), kKindLoc), 0);
  EXPECT_EQ(DeleteSubrecordsOfKind(e.get(), kKindColor), 0);
  EXPECT_EQ(e->firstSubrecord, nullptr);
  EXPECT_EQ(e->lastSubrecord, nullptr);
  EXPECT_EQ(static_cast<uint32_t>(DeleteSubrecordsOfKind(nullptr, kKindLoc)), 0xd1007100u);

  ASSERT_EQ(AddSubrecords(e.get(), kKindLoc, {&a, &b}), 0);
  ASSERT_EQ(AddSubrecords(e.get(), kKindString, {"x", "y"}), 0);
  // Removes "y", the tail, so lastSubrecord has to step back to "x".
  EXPECT_EQ(DeleteSubrecord(e.get(), kKindString, 2), 0);
  EXPECT_EQ(List(e.get()), (L{"loc:1", "loc:2", "string:x"}));
  EXPECT_EQ(DeleteNthSubrecord(e.get(), 1), 0);
  EXPECT_EQ(List(e.get()), (L{"loc:2", "string:x"}));
  // "x" is the one string left, so there is no second.
  EXPECT_EQ(static_cast<uint32_t>(DeleteSubrecord(e.get(), kKindString, 2)), 0xd1095300u);
  EXPECT_EQ(static_cast<uint32_t>(DeleteSubrecord(e.get(), 0, 1)), 0xd1095200u);
  EXPECT_EQ(static_cast<uint32_t>(DeleteSubrecord(nullptr, kKindLoc, 1)), 0xd1095100u);
  EXPECT_EQ(static_cast<uint32_t>(DeleteNthSubrecord(e.get(), 3)), 0xd1096200u);
  EXPECT_EQ(static_cast<uint32_t>(DeleteNthSubrecord(nullptr, 1)), 0xd1096100u);
}

TEST_F(storeSubrecordWrite, RemoveNodeOnlyFromItsOwnList) {
  Loc a{1, 0, 0}, b{2, 0, 0};
  EntityPtr e = NewTestEntity();
  EntityPtr other = NewTestEntity();
  ASSERT_EQ(AddSubrecords(e.get(), kKindLoc, {&a, &b}), 0);
  ASSERT_EQ(AddSubrecords(other.get(), kKindLoc, {&a}), 0);
  // A node of another list is not found in this one: the status is 0 and both lists stay whole.
  // Unlinking it without a search would damage them.
  EXPECT_EQ(RemoveSubrecordNode(e.get(), other->firstSubrecord), 0);
  EXPECT_EQ(List(other.get()), (L{"loc:1"}));
  EXPECT_EQ(List(e.get()), (L{"loc:1", "loc:2"}));
  EXPECT_EQ(RemoveSubrecordNode(e.get(), e->lastSubrecord), 0);
  EXPECT_EQ(List(e.get()), (L{"loc:1"}));
  EXPECT_EQ(static_cast<uint32_t>(RemoveSubrecordNode(e.get(), nullptr)), 0xd0016100u);
  EXPECT_EQ(static_cast<uint32_t>(RemoveSubrecordNode(nullptr, e->firstSubrecord)), 0xd0016100u);
}

TEST_F(storeSubrecordWrite, InsertAndRemoveListNodes) {
  EntityPtr e = NewTestEntity();
  // AllocSubrecord makes loose nodes; they belong to no entity until they are inserted.
  SubrecordNode* x = AllocSubrecord(kKindString, 0, "x");
  SubrecordNode* y = AllocSubrecord(kKindString, 0, "y");
  SubrecordNode* z = AllocSubrecord(kKindString, 0, "z");
  // A null predecessor inserts at the head. In the empty list y becomes first and last, then x
  // goes before it and z after it.
  InsertSubrecordAfter(e.get(), nullptr, y);
  InsertSubrecordAfter(e.get(), nullptr, x);
  InsertSubrecordAfter(e.get(), y, z);
  EXPECT_EQ(List(e.get()), (L{"string:x", "string:y", "string:z"}));
  RemoveListNode(e.get(), z, x);  // not its predecessor: nothing changes
  EXPECT_EQ(List(e.get()), (L{"string:x", "string:y", "string:z"}));
  // Unlinks without releasing, so the node has to be freed separately afterwards.
  RemoveListNode(e.get(), z, y);
  FreeSubrecord(z);
  RemoveListNode(e.get(), x, nullptr);
  FreeSubrecord(x);
  EXPECT_EQ(List(e.get()), (L{"string:y"}));
  RemoveListNode(e.get(), y, nullptr);
  FreeSubrecord(y);
  EXPECT_EQ(e->firstSubrecord, nullptr);
  EXPECT_EQ(e->lastSubrecord, nullptr);
}

TEST_F(storeSubrecordWrite, CopySubrecordsAppendsCopies) {
  Loc a{1, 0, 0};
  EntityPtr src = NewTestEntity();
  EntityPtr dst = NewTestEntity();
  ASSERT_EQ(AddSubrecords(src.get(), kKindLoc, {&a}), 0);
  ASSERT_EQ(AddSubrecords(src.get(), kKindString, {"s"}), 0);
  ASSERT_EQ(AddSubrecords(dst.get(), kKindName, {"n"}), 0);
  EXPECT_EQ(CopySubrecords(dst.get(), src.get()), 0);
  EXPECT_EQ(List(dst.get()), (L{"name:n", "loc:1", "string:s"}));
  // Source and target are the same list, so the copying has to end at the original tail; otherwise
  // it would go on to copy its own copies. Two nodes become four.
  EXPECT_EQ(CopySubrecords(src.get(), src.get()), 0);
  EXPECT_EQ(List(src.get()), (L{"loc:1", "string:s", "loc:1", "string:s"}));
  // src has four nodes by now and one allocation succeeds, so the copy fails part way and dst must
  // keep its three nodes.
  FailStoreAllocationsAfterForTest(1);
  EXPECT_EQ(static_cast<uint32_t>(CopySubrecords(dst.get(), src.get())), 0xd1019200u);
  // Kind 0 counts nodes of any kind here, whereas the set and delete calls refuse it.
  EXPECT_EQ(CountSubrecords(dst.get(), 0), 3);
  EXPECT_EQ(static_cast<uint32_t>(CopySubrecords(nullptr, src.get())), 0xd1019100u);
}

TEST_F(storeSubrecordWrite, NumberNames) {
  EntityPtr e = NewTestEntity();
  // The result is the position among the number names, counted from 1, and 0 when nothing was set.
  // A number already present keeps its position and gets the new name.
  EXPECT_EQ(SetNumberName(e.get(), 10, "ten"), 1);
  EXPECT_EQ(SetNumberName(e.get(), 20, "twenty"), 2);
  EXPECT_EQ(SetNumberName(e.get(), 10, "TEN"), 1);
  EXPECT_EQ(FindNumberNameIndex(e.get(), 20), 2);
  NumberName nn{};
  ASSERT_EQ(GetSubrecord(e.get(), kKindNumbername, 1, &nn), 0);
  EXPECT_EQ(nn.id, 10);
  EXPECT_STREQ(nn.text, "TEN");

  const std::string max63(63, 'm');
  const std::string too64(64, 'x');
  EXPECT_EQ(SetNumberName(e.get(), 20, max63.c_str()), 2);
  ASSERT_EQ(GetSubrecord(e.get(), kKindNumbername, 2, &nn), 0);
  EXPECT_EQ(std::string(nn.text), max63);
  // With its terminator a 64-character name needs 65 bytes and is refused, not cut: 20 keeps its
  // old name and 30 gets no entry.
  EXPECT_EQ(SetNumberName(e.get(), 20, too64.c_str()), 0);
  EXPECT_EQ(SetNumberName(e.get(), 30, too64.c_str()), 0);
  ASSERT_EQ(GetSubrecord(e.get(), kKindNumbername, 2, &nn), 0);
  EXPECT_EQ(std::string(nn.text), max63);

  // A null name deletes the entry and returns the position it had; the second call finds nothing
  // and returns 0.
  EXPECT_EQ(SetNumberName(e.get(), 10, nullptr), 1);
  EXPECT_EQ(SetNumberName(e.get(), 10, nullptr), 0);
  EXPECT_EQ(CountSubrecords(e.get(), kKindNumbername), 1);
  // With 10 gone, 20 moves up from position 2 to 1, so positions must not be kept across a
  // deletion.
  EXPECT_EQ(FindNumberNameIndex(e.get(), 20), 1);
  EXPECT_EQ(SetNumberName(nullptr, 1, "x"), 0);
  EXPECT_EQ(FindNumberNameIndex(nullptr, 1), 0);
  FailStoreAllocationsAfterForTest(0);
  EXPECT_EQ(SetNumberName(e.get(), 40, "forty"), 0);
}

}  // namespace
