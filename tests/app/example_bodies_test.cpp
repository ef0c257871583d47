// The bundled example as a user looks at it: every interference hit it
// holds is one its description names, with the reason it is there.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "app/interference_check.h"
#include "store/dictionary.h"
#include "store/store.h"
#include "store/store_context.h"
#include "tests/app/example_drawing_fixture.h"

namespace {

using ElementPair = std::pair<uint64_t, uint64_t>;

ElementPair Ordered(uint64_t a, uint64_t b) { return a < b ? ElementPair{a, b} : ElementPair{b, a}; }

class ExampleBodiesTest : public ExampleDrawingTest {
 protected:
  // The 2D element an entity was made from: its own link, else that of an
  // entity it hangs together with: the route or branch node owning it (a
  // duct or pipe body names its owner in its `ino`) or a neighbour in its
  // group (a member and its part head: `group` holds the ids beside it).
  uint64_t ElementOf(EntityId start) const {
    std::vector<EntityId> queue = {start};
    std::set<EntityId> seen = {start};
    for (size_t i = 0; i < queue.size() && i < 64; ++i) {
      if (const uint64_t element = db_->FindEntityLink(queue[i]); element != 0) return element;
      Index* entity = nullptr;
      if (FindEntityByNumber(queue[i], &entity) != 0 || entity == nullptr) continue;
      std::vector<EntityId> next(2, 0);
      GetSubrecord(entity, kKindGroup, 1, next.data());
      EntityId owner = 0;
      if (GetSubrecord(entity, kKindIno, 1, &owner) == 0) next.push_back(owner);
      for (const EntityId id : next) {
        if (id != 0 && seen.insert(id).second) queue.push_back(id);
      }
    }
    return 0;
  }

  // The hits the description names: lines "# hit: A B reason" of the
  // example's description, A and B the 2D element numbers of the two
  // figures that meet.
  static std::set<ElementPair> DescribedHits() {
    std::set<ElementPair> hits;
    std::ifstream in(Base() + "examples/office-floor/office-2f.desc");
    std::string line;
    while (std::getline(in, line)) {
      if (line.rfind("# hit: ", 0) != 0) continue;
      std::istringstream fields(line.substr(7));
      uint64_t a = 0, b = 0;
      std::string reason;
      fields >> a >> b;
      std::getline(fields, reason);
      EXPECT_TRUE(a != 0 && b != 0 && reason.size() > 3) << "a hit line names two elements and why: " << line;
      hits.insert(Ordered(a, b));
    }
    return hits;
  }
};

// The example's interference list holds the clashes its description
// designs and the runs that really pass through a wall, each named there,
// and nothing that a misplaced body would add.
TEST_F(ExampleBodiesTest, InterferenceHitsAreTheDescribedOnes) {
  ASSERT_NO_FATAL_FAILURE(ReadExample());
  char* data = nullptr;
  size_t size = 0;
  FILE* out = open_memstream(&data, &size);
  ASSERT_EQ(RunInterferenceCheck(temp_.File("office-2f.vz").c_str(), nullptr, out), 0);
  std::fclose(out);
  const std::string list(data, size);
  std::free(data);

  std::set<ElementPair> found;
  std::istringstream lines(list);
  std::string line;
  while (std::getline(lines, line)) {
    // number, first element, its name, second element, its name, position
    std::vector<std::string> fields;
    std::istringstream tabs(line);
    std::string field;
    while (std::getline(tabs, field, '\t')) fields.push_back(field);
    ASSERT_EQ(fields.size(), 6u) << line;
    uint64_t ids[2] = {};
    for (int i = 0; i < 2; ++i) {
      const std::string& number = fields[1 + 2 * i];
      ASSERT_TRUE(number.size() == 9 && number[0] == 'N') << line;
      const EntityId id = EntityIdFromShort(static_cast<uint32_t>(std::stoul(number.substr(1), nullptr, 16)));
      ids[i] = ElementOf(id);
      EXPECT_NE(ids[i], 0u) << "no 2D element for " << number << " in " << line;
    }
    found.insert(Ordered(ids[0], ids[1]));
  }
  const std::set<ElementPair> described = DescribedHits();
  EXPECT_FALSE(described.empty());
  for (const ElementPair& hit : found) {
    EXPECT_EQ(described.count(hit), 1u) << "a hit the description does not name: " << hit.first << " " << hit.second
                                        << "\n" << list;
  }
  for (const ElementPair& hit : described) {
    EXPECT_EQ(found.count(hit), 1u) << "a described hit that is missing: " << hit.first << " "
                                    << hit.second << "\n" << list;
  }
}

}  // namespace
