// The bundled example handover is what its description makes: regenerating
// it gives the shipped files byte for byte, so the description stays the
// one source of the example.
#include <gtest/gtest.h>

#include <string>

#include "convert/handover_description.h"
#include "convert/layer_reset.h"
#include "tests/support/temp_folder.h"

namespace {

const std::string kExample = std::string(VAMO_SOURCE_DIR) + "/data/base/examples/office-floor/";

TEST(ExampleHandoverTest, BundledHandoverIsMadeFromItsDescription) {
  ResetConvertLayer();
  HandoverDescription description;
  ASSERT_TRUE(description.ReadFile(kExample + "office-2f.desc")) << description.Error();
  EXPECT_EQ(description.StartupName(), "vamo.ini");
  EXPECT_EQ(description.MiddleName(), "office-2f.mid");
  // A difference here means the description changed without the handover
  // being made again: run vamo2dgen office-2f.desc handover/.
  EXPECT_TRUE(description.StartupBytes() == ReadWholeFile(kExample + "handover/vamo.ini"));
  EXPECT_TRUE(description.Writer().Build() == ReadWholeFile(kExample + "handover/office-2f.mid"));
  ResetConvertLayer();
}

}  // namespace
