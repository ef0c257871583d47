#pragma once
// A drawing in the store for the tests of connected runs, the referred-
// entity list and the conveyance helpers: entities numbered before they are
// stored, so that links between them can be written first; group chains;
// and a small route network of routes (class 91) and branches (class 92).
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "document/database.h"
#include "geometry/vector.h"
#include "parts/layer_reset.h"
#include "store/dictionary.h"
#include "store/domain_records.h"
#include "store/entity_classes.h"
#include "store/primitives.h"
#include "store/search.h"
#include "store/store.h"
#include "store/value_records.h"

namespace drawingtest {

class DrawingFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetPartsLayer();
    SetCurrentDatabase(&db_);
  }
  void TearDown() override {
    for (Index* e : kept_) FreeEntity(e);
    kept_.clear();
    for (Index* e : pending_) FreeEntity(e);
    pending_.clear();
    // The drawing's index would otherwise keep the records the reset frees.
    IndexMapRemoveAll();
    ResetPartsLayer();
  }

  // A new model entity (mode 1, mode number 1, layer 1), numbered now and
  // stored by StoreAll.
  Index* Make(int classNo, int variant = 0) {
    Index* e = AllocEntity();
    e->flags = 1u << 30 | 1u << 24;
    e->layer = 1;
    e->classNo = static_cast<uint16_t>(classNo);
    e->variant = static_cast<uint16_t>(variant);
    EXPECT_EQ(AssignEntityNumbers(e), 0);
    pending_.push_back(e);
    return e;
  }

  static EntityId Id(const Index* e) { return EntityIdOf(*e); }

  // Entities a step under test made and handed over (null ones passed
  // over): freed when the test ends.
  void Keep(Index* a, Index* b) {
    if (a != nullptr) kept_.push_back(a);
    if (b != nullptr) kept_.push_back(b);
  }

  // Where a route's line starts along x.
  static double StartOf(const Index* route) {
    PLine line{};
    EXPECT_EQ(GetSubrecord(route, kKindPline, 1, &line), 0);
    return line.s[0];
  }

  // A route's own records for the route and joint tests: its line from the
  // origin `length` along x, its start and end nodes (bidx), part code 31
  // and `material` (jktype), sizes 50 and 60 (ksizehi) and a ktype holding
  // `ktypeValue`; the start node names it in an mkan, the end node in an
  // ekan, each with the given port line id.
  static void AddRouteRecords(Index* r, Index* start, Index* end, double length, int material, int32_t ktypeValue,
                              EntityId startLine = 0, EntityId endLine = 0) {
    PLine line{};
    line.e[0] = length;
    EXPECT_EQ(AddSubrecords(r, kKindPline, {&line}), 0);
    BidxRecord bidx{};
    bidx.ino[2] = Id(start);
    bidx.ino[3] = Id(end);
    EXPECT_EQ(AddSubrecords(r, kKindBidx, {&bidx}), 0);
    JktypeRecord jk{};
    jk.dat[jktype_field::kPartCode] = 31;
    jk.dat[jktype_field::kMaterial] = material;
    EXPECT_EQ(AddSubrecords(r, kKindJktype, {&jk}), 0);
    KsizehiRecord size{};
    size.ksize[0] = 50;
    size.ksize[1] = 60;
    EXPECT_EQ(AddSubrecords(r, kKindKsizehi, {&size}), 0);
    KtypeRecord ktype{};
    ktype.dat[5] = ktypeValue;
    EXPECT_EQ(AddSubrecords(r, kKindKtype, {&ktype}), 0);
    MkanRecord m{};
    m.kanidx = Id(r);
    m.shinidx[0] = startLine;
    EXPECT_EQ(AddSubrecords(start, kKindMkan, {&m}), 0);
    m.shinidx[0] = endLine;
    EXPECT_EQ(AddSubrecords(end, kKindEkan, {&m}), 0);
  }

  // Stores every entity made since the last call, each as its own chain.
  void StoreAll() {
    for (Index* e : pending_) EXPECT_EQ(AddEntityChain(e), 0);
    pending_.clear();
  }

  static void SetGroup(Index* e, EntityId next, EntityId prev) {
    const GroupLinks links{next, prev};
    ASSERT_EQ(SetSubrecords(e, kKindGroup, {&links}), 0);
  }

  // Links the entities into one group in the order given (each names its
  // neighbours: the next one first, the previous one second).
  static void Chain(const std::vector<Index*>& members) {
    for (size_t i = 0; i < members.size(); ++i) {
      const EntityId next = i + 1 < members.size() ? Id(members[i + 1]) : 0;
      const EntityId prev = i > 0 ? Id(members[i - 1]) : 0;
      SetGroup(members[i], next, prev);
    }
  }

  static void AddTempColor(Index* e, int32_t mode, int32_t colour) {
    const TempColorRecord record{mode, colour};
    ASSERT_EQ(AddSubrecords(e, kKindTempcolor, {&record}), 0);
  }

  // The `tempcolor` subrecords of the stored version of `id`, in order.
  static std::vector<std::pair<int32_t, int32_t>> StoredTempColors(EntityId id) {
    std::vector<std::pair<int32_t, int32_t>> out;
    Index* e = nullptr;
    if (FindEntityByNumber(id, &e) != 0) return out;
    const int32_t count = CountSubrecords(e, kKindTempcolor);
    for (int32_t n = 1; n <= count; ++n) {
      TempColorRecord record{};
      EXPECT_EQ(GetSubrecord(e, kKindTempcolor, n, &record), 0);
      out.emplace_back(record.typ, record.col);
    }
    return out;
  }

  Database db_;
  std::vector<Index*> pending_;
  std::vector<Index*> kept_;
};

// The route network of the walker tests, all routes in the plane z = 0:
//
//          bs1 (10,10)
//           |  s1 (down)
//   b0 --r1--> b1 --r2--> b2 --r3--> b3      the straight line along +x
//                          ^
//                          |  s2 (up)
//                         bs2 (20,-10)
//
// A route starts at its mkan-end branch (third `bidx` key), which names it
// as its `mkan`, and ends at its ekan-end branch (fourth key), which lists
// it among its `ekan`: b1 has the mkan r2 and the ekan r1 and s1; b2 the
// mkan r3 and the ekan r2 and s2; b3 only the ekan r3; b0, bs1 and bs2 only
// their mkan.
class NetworkFixture : public DrawingFixture {
 protected:
  void SetUp() override {
    DrawingFixture::SetUp();
    r1 = Route("r1", {0, 0, 0}, {10, 0, 0});
    r2 = Route("r2", {10, 0, 0}, {20, 0, 0});
    r3 = Route("r3", {20, 0, 0}, {30, 0, 0});
    s1 = Route("s1", {10, 10, 0}, {10, 0, 0});
    s2 = Route("s2", {20, -10, 0}, {20, 0, 0});
    b0 = Branch("b0");
    b1 = Branch("b1");
    b2 = Branch("b2");
    b3 = Branch("b3");
    bs1 = Branch("bs1");
    bs2 = Branch("bs2");
    Ends(r1, b0, b1);
    Ends(r2, b1, b2);
    Ends(r3, b2, b3);
    Ends(s1, bs1, b1);
    Ends(s2, bs2, b2);
    Connect(b0, r1, {});
    Connect(b1, r2, {r1, s1});
    Connect(b2, r3, {r2, s2});
    Connect(b3, nullptr, {r3});
    Connect(bs1, s1, {});
    Connect(bs2, s2, {});
  }

  // Stores the network (after a test has changed what it needs).
  void StoreNetwork() { StoreAll(); }

  Index* Route(const char* name, const Point3d& s, const Point3d& e) {
    Index* route = Make(kClassRoute);
    PLine line{};
    const double from[3] = {s.x, s.y, s.z};
    const double to[3] = {e.x, e.y, e.z};
    for (int k = 0; k < 3; ++k) {
      line.s[k] = from[k];
      line.e[k] = to[k];
    }
    EXPECT_EQ(AddSubrecords(route, kKindPline, {&line}), 0);
    names_[Id(route)] = name;
    return route;
  }

  Index* Branch(const char* name) {
    Index* branch = Make(kClassBranch);
    names_[Id(branch)] = name;
    return branch;
  }

  static void Ends(Index* route, const Index* mkanEnd, const Index* ekanEnd) {
    BidxRecord bidx{};
    bidx.ino[2] = mkanEnd != nullptr ? Id(mkanEnd) : 0;
    bidx.ino[3] = ekanEnd != nullptr ? Id(ekanEnd) : 0;
    ASSERT_EQ(SetSubrecords(route, kKindBidx, {&bidx}), 0);
  }

  static void Connect(Index* branch, const Index* mkan, const std::vector<const Index*>& ekan) {
    if (mkan != nullptr) {
      MkanRecord record{};
      record.kanidx = Id(mkan);
      ASSERT_EQ(AddSubrecords(branch, kKindMkan, {&record}), 0);
    }
    for (const Index* route : ekan) {
      EkanRecord record{};
      record.kanidx = Id(route);
      ASSERT_EQ(AddSubrecords(branch, kKindEkan, {&record}), 0);
    }
  }

  // The names of the entries of an entity list (GetFirst, GetNext) in order
  // ("?" for an entity that is not part of the network).
  template <typename List>
  std::vector<std::string> Listed(List& list) const {
    std::vector<std::string> out;
    for (Index* e = list.GetFirst(); e != nullptr; e = list.GetNext()) {
      const auto it = names_.find(Id(e));
      out.push_back(it != names_.end() ? it->second : "?");
    }
    return out;
  }

  Index *r1 = nullptr, *r2 = nullptr, *r3 = nullptr, *s1 = nullptr, *s2 = nullptr;
  Index *b0 = nullptr, *b1 = nullptr, *b2 = nullptr, *b3 = nullptr, *bs1 = nullptr, *bs2 = nullptr;
  std::map<EntityId, std::string> names_;
};

using NameList = std::vector<std::string>;

}  // namespace drawingtest
