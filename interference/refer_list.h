#pragma once
// The referred-entity list of the interference check.
#include <cstddef>

struct Index;

// The ordered list of entity records the interference check works with
// (groups to test, picked elements, the drawing's sleeves). Only the part the
// sleeve tests and their callers need: appending and one iteration cursor.
// The list never owns the records it points to; duplicates are allowed.
//
// The cursor is an open field, as a position handle of a node: a caller may
// copy another list's cursor into it and walk the rest of that other list
// through this object with GetNext.
class FReferEntityList {
 public:
  struct Node {
    Index* entity;
    Node* prev;
    Node* next;
  };
  using Position = Node*;

  FReferEntityList() = default;
  // An empty list that receives every entry of the other, in order; the
  // cursor is none.
  FReferEntityList(const FReferEntityList& other);
  FReferEntityList& operator=(const FReferEntityList&) = delete;
  virtual ~FReferEntityList();

  // Appends the record; a null record is ignored.
  void Add(Index* entity);
  // Appends every entry of the other list in order.
  void AddAll(const FReferEntityList& other);
  // Removes every entry (the records are untouched); cursor none.
  void RemoveAll();

  // The first / last entry with the cursor on it, or null (cursor none) for
  // an empty list.
  Index* GetFirst();
  Index* GetLast();
  // The entry after the cursor (the cursor moves on to it); null when the
  // cursor is none or was on the last entry (the cursor becomes none).
  Index* GetNext();

  size_t GetCount() const { return m_count; }

  Position m_position = nullptr;  // iteration cursor; null = none

 private:
  Node* m_head = nullptr;
  Node* m_tail = nullptr;
  size_t m_count = 0;
};
