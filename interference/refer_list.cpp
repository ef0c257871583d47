#include "interference/refer_list.h"

FReferEntityList::FReferEntityList(const FReferEntityList& other) { AddAll(other); }

FReferEntityList::~FReferEntityList() { RemoveAll(); }

void FReferEntityList::Add(Index* entity) {
  if (entity == nullptr) return;
  Node* node = new Node{entity, m_tail, nullptr};
  if (m_tail != nullptr) {
    m_tail->next = node;
  } else {
    m_head = node;
  }
  m_tail = node;
  ++m_count;
}

void FReferEntityList::AddAll(const FReferEntityList& other) {
  // Counted, so that adding a list to itself stops at its old end.
  const Node* node = other.m_head;
  for (size_t n = other.m_count; n > 0 && node != nullptr; --n, node = node->next) Add(node->entity);
}

void FReferEntityList::RemoveAll() {
  Node* node = m_head;
  while (node != nullptr) {
    Node* next = node->next;
    delete node;
    node = next;
  }
  m_head = m_tail = nullptr;
  m_count = 0;
  m_position = nullptr;
}

Index* FReferEntityList::GetFirst() {
  m_position = m_head;
  return m_position != nullptr ? m_position->entity : nullptr;
}

Index* FReferEntityList::GetLast() {
  m_position = m_tail;
  return m_position != nullptr ? m_position->entity : nullptr;
}

Index* FReferEntityList::GetNext() {
  if (m_position == nullptr) return nullptr;
  m_position = m_position->next;
  return m_position != nullptr ? m_position->entity : nullptr;
}

