// The probe of this machine. The machine may have no graphics device at all
// (Mesa's software renderer, or no EGL display): the check must still answer.
#include <gtest/gtest.h>

#include <optional>

#include "checktool/display_probe.h"
#include "checktool/vidscout_dlg.h"
#include "platform/layer_reset.h"
#include "platform/recording_messages.h"
#include "platform/text.h"
#include "tests/checktool/fake_probe.h"

namespace {

TEST(RealProbeTest, TheCheckOfThisMachineAnswers) {
  ResetPlatformLayer();
  std::optional<RecordingMessages> messages(std::in_place);
  std::unique_ptr<DisplayProbe> probe = MakeEglProbe();
  FakeClipboard clipboard;
  CVidscoutDlg dlg(*probe, clipboard);
  ASSERT_TRUE(dlg.OnInitDialog({"/NR"}));
  dlg.OnDocumentComplete();
  const bool notUsable = dlg.RunCheck();
  const std::string answer = SjisToUtf8(dlg.Answer());
  const std::string log = SjisToUtf8(dlg.Log());
  EXPECT_EQ(answer.rfind("【チェック結果】\n", 0), 0u) << answer;
  EXPECT_FALSE(log.empty());
  if (!notUsable) {
    EXPECT_EQ(dlg.DeviceFlags() & kAccelerationFlags, 0u) << log;
  }
  EXPECT_TRUE(messages->Boxes().empty());
  messages.reset();
  ResetPlatformLayer();
}

}  // namespace
