// The shading and light dialogs in the main window: what they change in the
// render settings, what they refuse, and how the open drawings hear of it.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDoubleSpinBox>
#include <QSlider>
#include <QSpinBox>
#include <memory>

#include "app/document_list.h"
#include "app/main_menus.h"
#include "app/process_state.h"
#include "app/qt_app_commands.h"
#include "app/qt_main_frame.h"
#include "app/qt_render_dialogs.h"
#include "app/qt_window_system.h"
#include "app/render_commands.h"
#include "document/shading_settings.h"
#include "platform/recording_messages.h"
#include "render3d/render_property.h"
#include "tests/app/qt_application.h"

namespace {

// A drawing that counts what the broadcasts ask of it.
class CountingDocument : public OpenDocument {
 public:
  bool IsDrawing() override { return drawing; }
  bool StopDrawing() override { return false; }
  void RedrawCanvases(int) override {}
  bool HasShadingData() override { return true; }
  bool BuildShading(bool) override { return true; }
  // The light test reads this count to see whether a change reached the open drawings; the other
  // broadcast calls leave no trace here.
  void InvalidateShadingWindows() override { ++invalidated; }
  void CloseShadingWindows() override {}
  void SetShadingSimpleMode(bool) override {}
  void SetShadingSpeed(double) override {}
  void RemakeLabels() override {}
  int32_t GetDataMask() override { return 0; }
  void SetDataMask(int32_t) override {}
  void SetShadingSettings(const ShadingSettings&) override {}

  // Returned by IsDrawing, so a test can make the program look busy without any real drawing
  // running.
  bool drawing = false;
  int invalidated = 0;
};

class RenderDialogsTest : public QtFrameTest {
 protected:
  void SetUp() override {
    // The base set-up comes first because the commands below are built on frame_.
    QtFrameTest::SetUp();
    messages_ = std::make_unique<RecordingMessages>();
    commands_ = std::make_unique<ApplicationCommands>(*frame_);
    // The list gets a pointer to the fixture's own member, so what is sent to the open documents
    // arrives at document_ and can be counted.
    AddToDocumentList(&document_);
  }
  void TearDown() override {
    // Torn down in the reverse order of SetUp, so the commands go before the base class cleans up.
    commands_.reset();
    messages_.reset();
    QtFrameTest::TearDown();
  }

  std::unique_ptr<RecordingMessages> messages_;
  std::unique_ptr<ApplicationCommands> commands_;
  CountingDocument document_;
};

TEST_F(RenderDialogsTest, ShadingDialogTakesItsValuesOnOkAndRefusesClipsThatCross) {
  RenderPropertyDialog dialog(frame_.get());
  QList<QDoubleSpinBox*> doubles = dialog.findChildren<QDoubleSpinBox*>();
  // The boxes are picked by position below, so a changed count has to stop the test before a wrong
  // box is set.
  ASSERT_EQ(doubles.size(), 5);  // division length, scale, field of view, near, far
  doubles[2]->setValue(60.0);
  doubles[3]->setValue(5000.0);
  doubles[4]->setValue(100.0);
  dialog.accept();
  // Near beyond far: refused with a word, nothing taken.
  EXPECT_EQ(messages_->BoxTextsUtf8().size(), 1u);
  // The 60 typed above was acceptable by itself; still reading 45 shows that one bad pair holds
  // back the whole dialog.
  EXPECT_FLOAT_EQ(RenderViewProperty::s_fFovY, 45.0f);
  EXPECT_NE(dialog.result(), QDialog::Accepted);

  // Only far changes: the boxes still hold 60 and 5000 from the refused attempt, and 5000 < 200000
  // now lets all three through.
  doubles[4]->setValue(200000.0);
  dialog.accept();
  EXPECT_EQ(dialog.result(), QDialog::Accepted);
  EXPECT_FLOAT_EQ(RenderViewProperty::s_fFovY, 60.0f);
  EXPECT_FLOAT_EQ(RenderViewProperty::s_fZN, 5000.0f);
  EXPECT_FLOAT_EQ(RenderViewProperty::s_fZF, 200000.0f);
}

TEST_F(RenderDialogsTest, ShadingDialogRefusesMostDivisionsBelowFewest) {
  RenderPropertyDialog dialog(frame_.get());
  QList<QSpinBox*> ints = dialog.findChildren<QSpinBox*>();
  ASSERT_GE(ints.size(), 2);
  ints[0]->setValue(40);  // fewest
  ints[1]->setValue(20);  // most
  dialog.accept();
  EXPECT_EQ(messages_->BoxTextsUtf8().size(), 1u);
  EXPECT_NE(ProgramShadingSettings().division.minSegments, 40);
}

TEST_F(RenderDialogsTest, LightCommandTogglesItsDialogAndAChangeRedrawsEveryDrawing) {
  QAction* light = frame_->ActionFor(kCmdRenderLight);
  ASSERT_NE(light, nullptr);
  // The action's enabled and checked states are refreshed by this call, so it is repeated after
  // the trigger before they are read again.
  frame_->UpdateCommandStates();
  EXPECT_TRUE(light->isEnabled());
  EXPECT_FALSE(light->isChecked());

  light->trigger();
  auto* dialog = frame_->findChild<RenderLightDialog*>();
  ASSERT_NE(dialog, nullptr);
  EXPECT_TRUE(dialog->isVisible());
  frame_->UpdateCommandStates();
  EXPECT_TRUE(light->isChecked());

  // QSlider signals only a value that differs from its current one, so the redraw expected below
  // depends on the slider not already standing at 123.
  dialog->findChildren<QSlider*>().at(0)->setValue(123);
  EXPECT_EQ(RenderLightProperty::s_nAmbient, 123);
  EXPECT_EQ(document_.invalidated, 0);  // posted: the redraw comes after the input
  // Delivers the queued events at once, without running an event loop.
  QApplication::sendPostedEvents();
  EXPECT_EQ(document_.invalidated, 1);

  light->trigger();
  // The pointer found earlier is used again, so the second trigger must hide the dialog and not
  // delete it.
  EXPECT_FALSE(dialog->isVisible());
}

TEST_F(RenderDialogsTest, ExitIsDisabledWhileADrawingIsBeingDrawn) {
  QAction* exit = frame_->ActionFor(kCmdAppExit);
  ASSERT_NE(exit, nullptr);
  document_.drawing = true;
  frame_->UpdateCommandStates();
  EXPECT_FALSE(exit->isEnabled());
  document_.drawing = false;
  frame_->UpdateCommandStates();
  EXPECT_TRUE(exit->isEnabled());
}

}  // namespace
