/*
 * Drives CVidscoutDlg through its public calls, with a fake probe, a fake clipboard and recorded
 * message boxes in place of the machine. A test starts the dialog with OnInitDialog, reports the
 * page as loaded with OnDocumentComplete, then sends page events or menu commands. The results are
 * read back from the page's elements, the window's geometry, the dialog's state and the probe's
 * createCalls, which tells whether a check really ran. Texts of the dialog are Shift-JIS and pass
 * through SjisToUtf8 before they are compared.
 */
#include <gtest/gtest.h>

#include <optional>

#include "checktool/vidscout_dlg.h"
#include "platform/layer_reset.h"
#include "platform/recording_messages.h"
#include "platform/text.h"
#include "tests/checktool/fake_probe.h"

namespace {

// The log of a freshly loaded /NR page. The product name stands in it three times, so a test for
// /VM can look for a leftover "NARO".
const char* kIntro =
    "このチェックツールはNAROの3D描画を事前にチェックするためのものです。"
    "NAROが使用する Microsoft DirectX が、お使いのPCで動作するか否かを判定します。\n\n"
    "このチェックツールは機械的な動作判定を行いますが、NAROの3D描画を保障するものではありません。\n";

class SubDialogTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetPlatformLayer();
    messages_.emplace();
    probe_.devices = {GoodDevice()};
  }
  void TearDown() override { ResetPlatformLayer(); }

  // A dialog started with `args` whose page has loaded.
  CVidscoutDlg& Loaded(std::vector<std::string> args = {"/NR"}) {
    // A second call destroys the dialog of the first, so a reference returned earlier must not be
    // used after it.
    dlg_ = std::make_unique<CVidscoutDlg>(probe_, clipboard_);
    // EXPECT rather than ASSERT, because ASSERT returns without a value and does not compile in a
    // function that returns one.
    EXPECT_TRUE(dlg_->OnInitDialog(args));
    dlg_->OnDocumentComplete();
    return *dlg_;
  }
  // For ids that are on the page and have a "src": the element is dereferenced unchecked and at()
  // throws on a missing attribute. It reads dlg_, not a dialog a test made as a local.
  std::string Src(const char* id) const { return dlg_->Page().Find(id)->attributes.at("src"); }

  // Optional, so that the recorder is built in SetUp after the platform layer was reset, not with
  // the fixture.
  std::optional<RecordingMessages> messages_;
  FakeProbe probe_;
  FakeClipboard clipboard_;
  // Declared last and so destroyed first, while the probe and the clipboard it was given still
  // exist.
  std::unique_ptr<CVidscoutDlg> dlg_;
};

TEST_F(SubDialogTest, OnlyTheTwoSwitchesStartTheProgram) {
  // Near misses: no argument, wrong case, text too long or too short, a trailing space, and a
  // valid switch in second place, which shows that the first argument decides.
  const std::vector<std::vector<std::string>> refused = {{},     {"/vm"}, {"/nr"},   {"/VMX"},    {"/NR "},
                                                         {"/V"}, {""},    {"check"}, {"x", "/NR"}};
  for (const auto& args : refused) {
    // Drops the box of the previous round, so the count of one below belongs to this start.
    messages_->Clear();
    CVidscoutDlg dlg(probe_, clipboard_);
    EXPECT_FALSE(dlg.OnInitDialog(args));
    EXPECT_EQ(dlg.State(), DialogState::Refused);
    EXPECT_EQ(dlg.Mode(), 0);
    EXPECT_TRUE(dlg.Page().elements.empty());
    ASSERT_EQ(messages_->Boxes().size(), 1u);
    EXPECT_EQ(messages_->Boxes()[0].kind, BoxKind::Error);
    EXPECT_EQ(messages_->Boxes()[0].caption, "Vidscout");
    EXPECT_EQ(messages_->BoxTextsUtf8()[0], "Vidscoutを起動する必要があります。");
  }
  // Further arguments are ignored.
  CVidscoutDlg dlg(probe_, clipboard_);
  EXPECT_TRUE(dlg.OnInitDialog({"/VM", "anything"}));
  EXPECT_EQ(dlg.Mode(), 1);
}

TEST_F(SubDialogTest, ThePageShowsTheProductOfTheSwitch) {
  CVidscoutDlg& nr = Loaded({"/NR"});
  EXPECT_EQ(nr.Caption(), "Vidscout Ver.1.2.0 for NARO");
  EXPECT_EQ(nr.ProductName(), "NARO");
  EXPECT_EQ(Src("Img_Header"), "HEADER_U.gif");
  EXPECT_EQ(SjisToUtf8(nr.Log()), kIntro);
  EXPECT_EQ(SjisToUtf8(nr.Answer()), "判定開始ボタンでチェックを開始します");
  // The load sets these upper-case names. Before it the page holds "ch1.gif", as
  // MissingElementsSkipWhatNeedsThem shows.
  EXPECT_EQ(Src("Btn_Vidscout"), "CH1.gif");
  EXPECT_EQ(Src("Btn_Clip"), "CP1.gif");
  EXPECT_EQ(Src("Img_Anser"), "DEF.gif");
  const PageElement* log = nr.Page().Find("Text_DispLog");
  EXPECT_EQ(log->fontSize, 11);
  EXPECT_EQ(SjisToUtf8(log->fontFamily), "ＭＳ ゴシック");
  EXPECT_EQ(nr.Page().Find("Text_Anser")->fontSize, 12);
  EXPECT_TRUE(nr.PageLoaded());

  CVidscoutDlg& vm = Loaded({"/VM"});
  EXPECT_EQ(vm.Caption(), "Vidscout Ver.1.2.0 for Vamo MODUN");
  EXPECT_EQ(Src("Img_Header"), "Header.gif");
  EXPECT_NE(SjisToUtf8(vm.Log()).find("MODUNの3D描画"), std::string::npos);
  EXPECT_EQ(SjisToUtf8(vm.Log()).find("NARO"), std::string::npos);
}

TEST_F(SubDialogTest, TheWindowTakesThePageSize) {
  CVidscoutDlg& dlg = Loaded();
  // A reference, so the checks after FitWindowToPage see the new size without asking again.
  const DialogWindow& w = dlg.Window();
  EXPECT_TRUE(w.shown);
  EXPECT_EQ(w.ClientWidth(), 500);
  EXPECT_EQ(w.ClientHeight(), VidscoutPageHeight(dlg.Page()) - 3);
  EXPECT_EQ(w.left, 0);
  EXPECT_EQ(dlg.Page().Find("Img_Header")->attributes.at("width"), "500");
  EXPECT_EQ(dlg.Page().Find("Img_Footer")->attributes.at("width"), "500");
  // A longer verdict makes the page, and the window, taller.
  dlg.Page().Find("Text_Anser")->innerText = std::string(10, '\n');
  // Changing the text alone is not relied on to resize the window; the fit is asked for here, and
  // 0 means it worked.
  EXPECT_EQ(dlg.FitWindowToPage(), 0);
  EXPECT_EQ(w.ClientHeight(), VidscoutPageHeight(dlg.Page()) - 3);
  EXPECT_GT(VidscoutPageHeight(dlg.Page()), 450);
}

TEST_F(SubDialogTest, TheCheckButtonChecksOnceThenEnds) {
  dlg_ = std::make_unique<CVidscoutDlg>(probe_, clipboard_);
  ASSERT_TRUE(dlg_->OnInitDialog({"/NR"}));
  // Loaded() would run past this state, which lasts from OnInitDialog until the page is complete.
  EXPECT_EQ(dlg_->State(), DialogState::Loading);
  EXPECT_FALSE(dlg_->Window().shown);
  CVidscoutDlg& dlg = *dlg_;
  dlg.OnDocumentComplete();
  EXPECT_EQ(dlg.State(), DialogState::Ready);
  EXPECT_TRUE(dlg.DispatchPageEvent("Btn_Vidscout", PageEvent::MouseOver));
  EXPECT_EQ(Src("Btn_Vidscout"), "CH2.gif");
  EXPECT_TRUE(dlg.DispatchPageEvent("Btn_Vidscout", PageEvent::MouseOut));
  EXPECT_EQ(Src("Btn_Vidscout"), "CH1.gif");

  // The window is already shown since the load, so `shown` could not tell whether the check fitted
  // it again; the counter can.
  const int shownBefore = dlg.Window().showCount;
  EXPECT_TRUE(dlg.DispatchPageEvent("Btn_Vidscout", PageEvent::Click));
  EXPECT_EQ(dlg.State(), DialogState::Done);
  EXPECT_EQ(Src("Btn_Vidscout"), "CH3.gif");
  EXPECT_EQ(Src("Img_Anser"), "OK.gif");
  EXPECT_GT(dlg.Window().showCount, shownBefore);
  EXPECT_EQ(probe_.createCalls, 1);

  // After the check the button keeps its "end" image.
  dlg.DispatchPageEvent("Btn_Vidscout", PageEvent::MouseOver);
  EXPECT_EQ(Src("Btn_Vidscout"), "CH3.gif");
  dlg.DispatchPageEvent("Btn_Vidscout", PageEvent::MouseOut);
  EXPECT_EQ(Src("Btn_Vidscout"), "CH3.gif");

  EXPECT_TRUE(dlg.DispatchPageEvent("Btn_Vidscout", PageEvent::Click));
  EXPECT_EQ(dlg.State(), DialogState::Closed);
  EXPECT_EQ(dlg.EndResult(), kIdOk);
  // Still one call: the second click took the path that ends the dialog instead of checking again.
  EXPECT_EQ(probe_.createCalls, 1);
}

TEST_F(SubDialogTest, AnUnusableDisplayShowsTheNgImage) {
  probe_.devices = {GoodDevice("8 MB")};
  CVidscoutDlg& dlg = Loaded();
  dlg.DispatchPageEvent("Btn_Vidscout", PageEvent::Click);
  EXPECT_EQ(Src("Img_Anser"), "NG.gif");
}

TEST_F(SubDialogTest, TheCopyButtonCopiesTheLogInEveryState) {
  CVidscoutDlg& dlg = Loaded();
  dlg.DispatchPageEvent("Btn_Clip", PageEvent::MouseOver);
  EXPECT_EQ(Src("Btn_Clip"), "CP2.gif");
  dlg.DispatchPageEvent("Btn_Clip", PageEvent::Click);
  // The click itself puts the normal image back; no MouseOut was sent.
  EXPECT_EQ(Src("Btn_Clip"), "CP1.gif");
  ASSERT_EQ(clipboard_.texts.size(), 1u);
  EXPECT_EQ(SjisToUtf8(clipboard_.texts[0]), kIntro);

  dlg.DispatchPageEvent("Btn_Vidscout", PageEvent::Click);
  dlg.DispatchPageEvent("Btn_Clip", PageEvent::MouseOver);
  EXPECT_EQ(Src("Btn_Clip"), "CP2.gif");
  dlg.DispatchPageEvent("Btn_Clip", PageEvent::MouseOut);
  EXPECT_EQ(Src("Btn_Clip"), "CP1.gif");
  // A log longer than any fixed block is copied whole.
  probe_.devices.assign(300, GoodDevice());
  Loaded().DispatchPageEvent("Btn_Vidscout", PageEvent::Click);
  // Guards the test's own premise. `dlg` refers to a dialog that Loaded() has just replaced, so
  // from here on dlg_ is used.
  ASSERT_GT(dlg_->Log().size(), 20480u);
  EXPECT_TRUE(dlg_->OnCommand(kCmdCopyToClipboard));
  EXPECT_EQ(clipboard_.texts.back(), dlg_->Log());
  EXPECT_TRUE(messages_->Boxes().empty());
}

TEST_F(SubDialogTest, TheContextMenuGreysTheCheckAfterItRan) {
  CVidscoutDlg& dlg = Loaded();
  auto menu = dlg.ShowContextMenu();
  ASSERT_EQ(menu.size(), 3u);
  EXPECT_EQ(menu[0].id, kCmdStartCheck);
  EXPECT_EQ(SjisToUtf8(menu[0].text), "チェックの開始(&S)");
  EXPECT_EQ(SjisToUtf8(menu[1].text), "クリップボードへのコピー(&C)");
  EXPECT_EQ(SjisToUtf8(menu[2].text), "終了(&E)");
  EXPECT_TRUE(menu[0].enabled);

  EXPECT_TRUE(dlg.OnCommand(kCmdStartCheck));
  EXPECT_TRUE(dlg.Checked());
  EXPECT_EQ(Src("Btn_Vidscout"), "CH3.gif");
  EXPECT_FALSE(dlg.ShowContextMenu()[0].enabled);
  // The greyed command is refused by OnCommand too, not just by the menu. Unlike a second click on
  // the button it does not end the dialog.
  EXPECT_FALSE(dlg.OnCommand(kCmdStartCheck));
  EXPECT_EQ(probe_.createCalls, 1);
  EXPECT_FALSE(dlg.Ended());

  EXPECT_TRUE(dlg.OnCommand(kCmdExit));
  EXPECT_TRUE(dlg.Ended());
  // Leaving by the menu gives 0, while the button's second click gives kIdOk.
  EXPECT_EQ(dlg.EndResult(), 0);
}

TEST_F(SubDialogTest, MissingElementsSkipWhatNeedsThem) {
  // Without the label the page keeps its first images and is not fitted.
  dlg_ = std::make_unique<CVidscoutDlg>(probe_, clipboard_);
  ASSERT_TRUE(dlg_->OnInitDialog({"/NR"}));
  // Removed between start and load: the page exists once OnInitDialog has returned, and
  // OnDocumentComplete is what looks for the element.
  dlg_->Page().Remove("Table_Text");
  dlg_->OnDocumentComplete();
  EXPECT_EQ(SjisToUtf8(dlg_->Log()), kIntro);
  EXPECT_EQ(Src("Btn_Vidscout"), "ch1.gif");
  EXPECT_FALSE(dlg_->Window().shown);

  // Without the check button the menu still runs the check.
  dlg_ = std::make_unique<CVidscoutDlg>(probe_, clipboard_);
  ASSERT_TRUE(dlg_->OnInitDialog({"/NR"}));
  dlg_->Page().Remove("Btn_Vidscout");
  dlg_->OnDocumentComplete();
  EXPECT_FALSE(dlg_->DispatchPageEvent("Btn_Vidscout", PageEvent::Click));
  EXPECT_TRUE(dlg_->OnCommand(kCmdStartCheck));
  EXPECT_TRUE(dlg_->Checked());
  EXPECT_TRUE(messages_->Boxes().empty());
}

TEST_F(SubDialogTest, AFailedFitIsToleratedOnTheFirstLoadOnly) {
  dlg_ = std::make_unique<CVidscoutDlg>(probe_, clipboard_);
  ASSERT_TRUE(dlg_->OnInitDialog({"/NR"}));
  // Without this element the fit cannot succeed, yet the first load still counts as complete.
  dlg_->Page().Remove("CVidscoutDlg");
  dlg_->OnDocumentComplete();
  EXPECT_TRUE(dlg_->PageLoaded());
  EXPECT_FALSE(dlg_->Ended());
  EXPECT_TRUE(messages_->Boxes().empty());

  // The same failure on a later load shows the error box and ends the dialog.
  dlg_->OnDocumentComplete();
  EXPECT_TRUE(dlg_->Ended());
  ASSERT_EQ(messages_->Boxes().size(), 1u);
  EXPECT_EQ(messages_->BoxTextsUtf8()[0], "サイズの更新に失敗しました。");
}

}  // namespace
