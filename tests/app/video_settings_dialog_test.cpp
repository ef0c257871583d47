// The video settings dialog: what it shows is the recording's settings,
// OK takes the edited ones, and settings that cannot be used are refused
// with a message while the dialog stays open.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QSpinBox>
#include <string>
#include <vector>

#include "app/process_state.h"
#include "app/qt_video_settings.h"
#include "platform/messages.h"
#include "platform/mode.h"
#include "platform/recording_messages.h"
#include "platform/settings.h"
#include "render3d/video_writer.h"
#include "tests/app/qt_application.h"
#include "tests/support/temp_folder.h"

namespace {

class VideoSettingsDialogTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetProcessState();
    EnsureQtApplication();
    SetMessageBackend(&messages_);
    SetSettingsHomeForTest(folder_.path().c_str());
    SetEngMode(true);
  }
  void TearDown() override {
    SetEngMode(false);
    ResetProcessState();
  }
  template <typename T>
  static T* Child(QDialog& dialog, const char* name) {
    T* widget = dialog.findChild<T*>(name);
    EXPECT_NE(widget, nullptr) << name;
    return widget;
  }
  TempFolder folder_;
  RecordingMessages messages_;
};

TEST_F(VideoSettingsDialogTest, OkTakesTheEditedSettingsAndRefusesOnesThatCannotBeUsed) {
  RenderVideoFileProperty::s_nFrame_msec = 200;
  RenderVideoFileProperty::s_selected_compressor = 1;
  QtVideoSettingsDialog dialog(nullptr);
  auto* compressor = Child<QComboBox>(dialog, "compressor");
  auto* interval = Child<QSpinBox>(dialog, "interval");
  auto* ask = Child<QCheckBox>(dialog, "askFile");
  auto* name = Child<QLineEdit>(dialog, "fileName");
  auto* folder = Child<QLineEdit>(dialog, "folder");
  ASSERT_TRUE(compressor && interval && ask && name && folder);
  // It opens on the settings in use; the two compressors are offered.
  ASSERT_EQ(compressor->count(), 2);
  EXPECT_EQ(compressor->currentIndex(), 1);
  EXPECT_EQ(interval->value(), 200);
  EXPECT_TRUE(ask->isChecked());
  EXPECT_FALSE(name->isEnabled()) << "the default file matters only when recordings do not ask";

  // Not asking without a file name is refused; the dialog stays.
  dialog.show();
  ask->setChecked(false);
  EXPECT_TRUE(name->isEnabled());
  name->clear();
  dialog.accept();
  EXPECT_TRUE(dialog.isVisible());
  EXPECT_EQ(messages_.BoxTextsUtf8(), std::vector<std::string>{"Enter a file name."});
  EXPECT_EQ(RenderVideoFileProperty::s_nDefFileNameSetMode, 1);

  compressor->setCurrentIndex(0);
  interval->setValue(40);
  folder->setText(QString::fromStdString(folder_.path()));
  name->setText("walkthrough");
  dialog.accept();
  EXPECT_FALSE(dialog.isVisible());
  EXPECT_EQ(dialog.result(), QDialog::Accepted);
  EXPECT_EQ(RenderVideoFileProperty::SelectedEncoder(), "mjpeg");
  EXPECT_EQ(RenderVideoFileProperty::s_nFrame_msec, 40);
  EXPECT_EQ(RenderVideoFileProperty::s_nDefFileNameSetMode, 0);
  EXPECT_EQ(RenderVideoFileProperty::s_strDefFolder, folder_.path());
  EXPECT_EQ(RenderVideoFileProperty::s_strDefFileName, "walkthrough");
}

}  // namespace
