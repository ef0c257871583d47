// Bend radii by size from the Ini settings: defaults, fallbacks for values
// of 0 or less, the upper limit and the threshold.
#include "parts/bend_radii.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "parts/layer_reset.h"
#include "platform/settings.h"

namespace {

// Settings are shared state, so the layer is reset on both sides of a test: no value leaks in from
// an earlier test or out to a later one.
class BendRadiiTest : public ::testing::Test {
 protected:
  void SetUp() override { ResetPartsLayer(); }
  void TearDown() override { ResetPartsLayer(); }
};

struct Case {
  const char* name;
  // Ini keys written before the lookup; an empty list leaves every key unset, so the row checks
  // the defaults.
  std::vector<std::pair<const char*, double>> settings;
  bool refrigerant;
  double size;
  double radius;
};

TEST_F(BendRadiiTest, RadiusBySettingsAndSize) {
  // A size equal to the threshold takes the large radius: 20 gives 150, 19.9 gives 80. An unset
  // key and a zero one can differ: the large refrigerant radius is 200 when unset but 150 when set
  // to 0. A threshold of -1 is not replaced by the default 20, or size 0 would give 80.
  const Case cases[] = {
      {"duct defaults, at threshold", {}, false, 20, 150},
      {"duct defaults, below", {}, false, 19.9, 80},
      {"refrigerant defaults, at threshold", {}, true, 38.1, 200},
      {"refrigerant defaults, below", {}, true, 38, 150},
      {"duct small 0", {{"Bendohankeis", 0}}, false, 10, 80},
      {"duct large -3", {{"Bendohankeil", -3}}, false, 30, 150},
      {"refrigerant small -5", {{"Reibaihankeis", -5}}, true, 10, 80},
      {"refrigerant large 0", {{"Reibaihankeil", 0}}, true, 40, 150},
      {"duct large limited", {{"Bendohankeil", 20000}}, false, 20, 10000},
      {"duct large limited, below keeps small", {{"Bendohankeil", 20000}}, false, 19, 80},
      {"refrigerant small limited", {{"Reibaihankeis", 12345}}, true, 1, 10000},
      {"duct negative threshold", {{"Bendosize", -1}}, false, 0, 150},
      {"duct own values", {{"Bendosize", 50}, {"Bendohankeis", 60}, {"Bendohankeil", 300}}, false, 49.9, 60},
      {"duct own values, above", {{"Bendosize", 50}, {"Bendohankeis", 60}, {"Bendohankeil", 300}}, false, 50, 300},
      {"duct keys do not reach refrigerant", {{"Bendohankeil", 999}}, true, 40, 200},
  };
  for (const Case& c : cases) {
    // Must precede the writes, or keys from the previous row would still apply to this one.
    ResetPartsLayer();
    for (const auto& [key, value] : c.settings) SetIniDouble(key, value);
    const double r = c.refrigerant ? GetRefrigerantPipeBendRadius(c.size) : GetDuctBendRadius(c.size);
    EXPECT_EQ(r, c.radius) << c.name;
  }
}

}  // namespace
