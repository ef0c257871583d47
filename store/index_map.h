#pragma once
// Hash maps keyed by the 64-bit entity id.
#include <cstddef>
#include <cstdint>
#include <unordered_map>

struct Index;

// The entity index of a drawing: each visible id to its entity record. The
// key of an entity is its id (the record's first 64 bits) without the
// hidden bit, so that an entity can be removed after it was hidden.
class IndexMap {
 public:
  // Afterwards Find of its id returns it, replacing an earlier entry.
  void Add(Index* entity);
  // Every entity of the chain that is not hidden.
  void Adds(Index* head);
  Index* Find(uint64_t id) const;
  // Its id no longer finds anything (whichever version the entry holds:
  // a tombstone removes the id of the version it deletes).
  void Remove(Index* entity);
  void RemoveAll() { map_.clear(); }
  size_t Count() const { return map_.size(); }

  static uint64_t KeyOf(const Index* entity);

 private:
  std::unordered_map<uint64_t, Index*> map_;
};

// u64 keys to u64 values (the renumbering map and others).
class FUIntMap {
 public:
  // For a key not yet present; a present key keeps its value.
  void Add(uint64_t key, uint64_t value) { map_.emplace(key, value); }
  // Non-zero with the value written when present, 0 when absent.
  int Get(uint64_t key, uint64_t& value) const;
  void Set(uint64_t key, uint64_t value) { map_[key] = value; }
  void RemoveAll() { map_.clear(); }
  size_t Count() const { return map_.size(); }

 private:
  std::unordered_map<uint64_t, uint64_t> map_;
};
